/*
 * Carries values from variants into the parameters of queries and stored procedures by two routes.
 * By name, the type is worked out from the variant's type word and set before the value. By
 * position, a flat array brings a type and a value for each query parameter, so nothing is worked
 * out.
 */
#include "core/sql/params.h"

#include "core/sql/query_prep.h"
#include "core/texts.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"

namespace {

bool allBits(uint16_t word, uint16_t mask)
{
    return (word & mask) == mask;
}

}  // namespace

ParamTypeChoice ParamTypeForVariantType(uint16_t vt)
{
    // The order of the tests is the contract: later masks overlap earlier ones.
    if (vt & 0x2000)
        return {allBits(vt, 0x11) ? ftBytes : ftBlob, false};
    if (vt & 0x100)
        return {ftString, false};
    if (vt & 0x08)
        return {ftString, false};
    // A word of 7 also has every bit of masks 0x05 and 0x03, so tested later it would come out as
    // float or integer.
    if (allBits(vt, 0x07))
        return {ftDateTime, true};
    if (allBits(vt, 0x05))
        return {ftFloat, false};
    if (allBits(vt, 0x03))
        return {ftInteger, false};
    return {ftUnknown, false};
}

void SetParamByName(Params& params, const QString& name, const Variant& value)
{
    const ParamTypeChoice choice = ParamTypeForVariantType(value.vtype());
    for (Param& p : params) {
        if (p.name().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (choice.type != ftUnknown)
            p.setDataType(choice.type);
        p.setValue(value);
        // Comes after setValue, because SetAdoParamType cuts the time of day off the value already
        // stored.
        if (choice.dbDate)
            SetAdoParamType(p, adDBDate);
    }
}

void SetAdoParamFromVariant(DataSet& dataSet, const QString& name, const Variant& value)
{
    if (auto* q = dynamic_cast<Query*>(&dataSet))
        SetParamByName(q->params(), name, value);
    else if (auto* sp = dynamic_cast<StoredProc*>(&dataSet))
        SetParamByName(sp->params(), name, value);
}

void ApplyParamPairs(Query& query, const Variant& pairs)
{
    if (!pairs.isArray())
        return;
    Params& params = query.params();
    const int high = pairs.highBound();
    // For a zero-based array of four elements, i = 0 and 2 give parameters 0 and 1; with three
    // elements the upper bound is 2 and only parameter 0 is set.
    for (int i = pairs.lowBound(); i < high; i += 2) {
        const int index = (i + 1) / 2;
        if (index < 0 || index >= params.count())
            break;
        const int type = pairs.at(i).toInt();
        // Checked before the cast to FieldType. Pairs ahead of the bad one have been applied by
        // the time this raises.
        if (type < 0 || type > kLastFieldType)
            throw EDatabaseError(textOf(CoreText::UnknownParamTypeAt).arg(index).arg(type));
        Param& p = params[index];
        p.setDataType(FieldType(type));
        const Variant v = pairs.at(i + 1);
        if (!v.isNull())
            p.setValue(v);
    }
}

void SetQueryParams(Query& query, const Variant& pairs)
{
    // Parsed afresh: every parameter starts without a type or a value, whatever an
    // earlier use of the query left in it.
    for (Param& p : query.params()) {
        p.setDataType(ftUnknown);
        p.setValue(Variant());
        p.setDataType(ftUnknown);
    }
    ApplyParamPairs(query, pairs);
}
