#pragma once
// Fixture builders of structures: a version of a structure in IPI0.I_ZUVO, and the
// structure-id array (rows 1..n, columns 1..2: I_ZUVO, H_I_ZUVO) that clients send.
#include "core/data/db_helpers.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zuvo_test {

// A 13-byte version key made from a structure id and a version number.
inline QByteArray versionKey(int id, int version = 0)
{
    QByteArray k(13, '\0');
    for (int i = 0; i < 4; ++i)
        k[i] = char((id >> (8 * i)) & 0xFF);
    k[4] = char(version);
    k[12] = char(0x5A);
    return k;
}

struct StructureVersion {
    int id;
    int version = 0;
    QString number{};  // N_ZUVO
    QString dateNd = QStringLiteral("2000-01-01");
    QString dateKd = QStringLiteral("9999-12-31");
    int kind = 1;  // C_ZUVO
};

inline void addStructure(Connection& c, const StructureVersion& s)
{
    // The dates are the builder's own constants, written as DB2 date literals.
    ExecuteStatement(
        c,
        QStringLiteral("INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, N_ZUVO, C_ZUVO, DATE_ND, DATE_KD) VALUES "
                       "(:I, :H, :N, :C, '%1', '%2')")
            .arg(s.dateNd, s.dateKd),
        {{"I", s.id},
         {"H", Variant::fromBytes(versionKey(s.id, s.version))},
         {"N", s.number.isEmpty() ? QString::number(s.id) : s.number},
         {"C", s.kind}});
}

// Rows (id, version key of `version`); a key of Null where nullKey is set.
inline Variant structureArray(const std::vector<int>& ids, int low = 1, bool nullKeys = false, int version = 0)
{
    Variant a = Variant::createArray(varVariant, {{low, low + int(ids.size()) - 1}, {1, 2}});
    for (size_t i = 0; i < ids.size(); ++i) {
        a.set(low + int(i), 1, Variant(ids[i]));
        a.set(low + int(i), 2, nullKeys ? Variant::null() : Variant::fromBytes(versionKey(ids[i], version)));
    }
    return a;
}

}  // namespace zuvo_test
