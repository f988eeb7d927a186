#pragma once
// Records for the data checks: a client dataset holding one row of named values, as
// CheckData receives a client's record, built from a base record of a table and the
// values a case changes.
#include "core/data/client_dataset.h"
#include "core/data/data_packet.h"
#include "platform/variant.h"

#include <memory>
#include <utility>
#include <vector>

namespace zuvo_test {

using CheckValues = std::vector<std::pair<const char*, Variant>>;

// The base values with the changes applied (a change of a name the base lacks adds it;
// a change to Empty drops the field).
inline CheckValues withChanges(CheckValues base, const CheckValues& changes)
{
    for (const auto& [name, value] : changes) {
        auto it = std::find_if(base.begin(), base.end(), [&](const auto& e) { return qstrcmp(e.first, name) == 0; });
        if (value.isEmpty()) {
            if (it != base.end())
                base.erase(it);
        } else if (it != base.end()) {
            it->second = value;
        } else {
            base.emplace_back(name, value);
        }
    }
    return base;
}

// The packet of one record: each field typed after its value (a Null value makes an
// integer field).
inline QByteArray recordPacket(const CheckValues& values)
{
    std::vector<PacketField> fields;
    for (const auto& [name, value] : values) {
        FieldType type = ftInteger;
        if (value.isString())
            type = ftWideString;
        else if (value.vtype() == varDate)
            type = ftDate;
        else if (value.isFloat())
            type = ftFloat;
        fields.push_back(makePacketField(QString::fromLatin1(name), type, type == ftWideString ? 100 : 0));
    }
    DataPacketWriter w(0, fields);
    w.beginRow();
    for (const auto& [name, value] : values) {
        if (value.isNull())
            w.addNull();
        else
            w.addValue(value);
    }
    w.endRow();
    return w.finish();
}

inline std::unique_ptr<TClientDataSet> recordOf(Connection& c, const CheckValues& values)
{
    auto ds = std::make_unique<TClientDataSet>(c);
    ds->loadFromBytes(recordPacket(values));
    return ds;
}

}  // namespace zuvo_test
