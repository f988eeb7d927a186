/*
 * Runs SQL on the caller's session to give a new structure its kind row, to answer default values
 * and limits while a client edits, and to rebuild a structure's rows in ICP0.HG_ZUVO. The
 * statements go through openQuery, readValue and execute, which bind the values passed here, while
 * :CURR_DATE is left to the session. A row counts as current when DATE_ND <= :CURR_DATE and
 * DATE_KD > :CURR_DATE, so it is no longer current on its DATE_KD day. Table and column names
 * cannot be bound, so they come from constants or are checked before they enter the text.
 */
#include "structures/maintenance_defaults.h"

#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/schema/structure_kinds.h"
#include "core/sql/names.h"
#include "core/sql/sql_context.h"
#include "core/sql/sql_dialect.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/maintenance_sql.h"
#include "structures/maintenance_tracks.h"
#include "structures/texts.h"

#include <QRegularExpression>

#include <cstring>

using namespace maint;

namespace {

// Both lists are spliced into an INSERT as SQL text and pair up by position, so they need the same
// number of items in the same order.
struct KindTable {
    const char* table;
    // The columns after I_ZUVO and their values, before the key and the dates.
    const char* columns;
    const char* values;
};

// The kind table of a structure kind (core/schema/structure_kinds.h) with the figures a
// new structure's row starts with; table nullptr for a kind without one.
KindTable kindTableOf(int c)
{
    // Looked up by table name, not by kind number, so kinds that share a table share its figures.
    // In I_PTT the third value belongs to KOL_OTV, which therefore starts at 1 while the other
    // four start at 0.
    static const KindTable figures[] = {
        {"I_GDP", "DLINA_P, OXR, GAB", "0, 0, 0"},
        {"I_PEM", "DLINA_P", "0"},
        {"I_ADP", "L_POL", "0"},
        {"I_TRUBA", "L_TR, L_VP, L_VCP", "0, 0, 0"},
        {"I_PTT", "LP, GODP, KOL_OTV, H_TR, OTV", "0, 0, 1, 0, 0"},
        {"I_TONEL", "L_P, GODP, GAB, OXP, SM_KOL", "0, 0, 0, 0, 0"},
        {"I_POD_ST", "DL", "0"},
        {"I_MOSTTR", "KOL_OTV, L_TR, OTV, YEARTR", "1, 0, 0, 0"},
        {"I_AQUED", "L_POL", "0"},
    };
    const StructureKindRow* kind = StructureKindOf(c);
    if (kind && kind->table)
        for (const KindTable& k : figures)
            if (std::strcmp(k.table, kind->table) == 0)
                return k;
    // A kind whose table has no row in figures ends here too: KindTableOf then answers empty and
    // CreateZuvoDefaultData inserts nothing. A new kind table therefore needs its row above.
    return {nullptr, nullptr, nullptr};
}

// The same day as the literal '31.12.9999' in the INSERT of CreateZuvoDefaultData; the two must
// stay equal, since this date marks a row as not yet closed.
const TDateTime kOpenEnd = EncodeDate(9999, 12, 31);

}  // namespace

QString KindTableOf(int cZuvo)
{
    const KindTable k = kindTableOf(cZuvo);
    return k.table ? QString::fromLatin1(k.table) : QString();
}

Variant VersionKeyFromClient(const Variant& key)
{
    if (key.isArray())
        return Variant::fromBytes(key.toBytes());
    if (key.isString()) {
        // The key as the hexadecimal digits of its 13 bytes, or its characters as bytes.
        const QString text = key.toString().trimmed();
        // Two digits make one byte, so "0A" becomes the single byte 0x0A. A key sent as 13 plain
        // characters cannot be taken for digits, because only a text of exactly 26 matches.
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{26}$"));
        if (hex.match(text).hasMatch())
            return Variant::fromBytes(QByteArray::fromHex(text.toLatin1()));
        // Uses the untrimmed text, unlike the digit test: when the characters are themselves the
        // bytes, a blank at either end may belong to the key.
        return Variant::fromBytes(key.toString().toLatin1());
    }
    return key;
}

// For I_PEM the text becomes INSERT INTO IPI0.I_PEM (I_ZUVO, DLINA_P, H_I_ZUVO, DATE_ND, DATE_KD)
// VALUES (:I_ZUVO, 0, :H_I_ZUVO, :DATE_ND, '31.12.9999'). DateOf drops the time of day, so the row
// is valid from the start of dateNd.
void CreateZuvoDefaultData(TableDataSession& s, int zuvoId, int cZuvo, const Variant& versionKey, TDateTime dateNd)
{
    const KindTable k = kindTableOf(cZuvo);
    if (!k.table)
        return;
    // The client's key and date are bound, never written into the text.
    execute(s,
            QStringLiteral("INSERT INTO IPI0.%1 (I_ZUVO, %2, H_I_ZUVO, DATE_ND, DATE_KD) VALUES (:I_ZUVO, %3, "
                           ":H_I_ZUVO, :DATE_ND, '31.12.9999')")
                .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.columns), QString::fromLatin1(k.values)),
            {{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
             {QStringLiteral("H_I_ZUVO"), VersionKeyFromClient(versionKey)},
             {QStringLiteral("DATE_ND"), Variant::fromDate(DateOf(dateNd))}});
}

int MaxLength(TableDataSession& s, const QString& table, const QString& field)
{
    // A table named with its schema answers 50 without a query, when it is a table.
    if (!SchemaPrefixOf(table).isEmpty()) {
        // Called only for its check, which raises for a name that is no table; the field plays no
        // part on this path.
        RequireClientTable(s.database(), table.trimmed(), s.host().userId());
        return 50;
    }
    Variant v;
    if (IsIntegerLiteral(table.trimmed())) {
        bool ok = false;
        const int cls = table.trimmed().toInt(&ok);
        // A text of digits can still be too large for an int: 3000000000 leaves ok false, and
        // without this test the query would look for class 0.
        if (!ok)
            throw ESchemaNameError(textOf(StructText::LookupNameBad).arg(table));
        v = readValue(s,
                      QStringLiteral("SELECT MAX(LENGTH(OBJECT_NAME)) FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = :CLS"),
                      {{QStringLiteral("CLS"), Variant(cls)}});
    } else {
        // The table and the column go into the text as names: they must be the catalogue's.
        const QString t = table.trimmed().toUpper();
        const QString f = field.trimmed().toUpper();
        RequireTable(s.database(), QStringLiteral("IPI0"), t);
        RequireColumn(s.database(), QStringLiteral("IPI0"), t, f);
        v = readValue(s, QStringLiteral("SELECT MAX(LENGTH(%1)) FROM IPI0.%2").arg(f, t));
    }
    // MAX over no rows, or over nothing but NULLs, is NULL, which is reported as length 0.
    return v.isClear() ? 0 : v.toInt();
}

Variant DamageVolumeRequired(int cDef)
{
    struct Unit {
        int code;
        const char* text;
        std::initializer_list<int> defects;
    };
    // Each list is only a view of an array that lives as long as this static table; a Unit copied
    // elsewhere would not own its numbers. The search returns the first match, so a defect belongs
    // under one unit only: 1265 gives [20, "куб. м"], and 100, being in no list, gives Null.
    static const Unit units[] = {
        {10, "т", {3700}},
        {20, "куб. м", {1260, 1265, 1275, 2360, 2670, 2685, 3100}},
        {30, "кв. м", {255, 260, 265, 785, 830, 835, 840, 845, 850, 855, 4465, 4470, 4475}},
        {50, "пог. м", {205, 285, 290, 330, 505, 540, 660, 670, 675, 685, 700, 740, 750, 755}},
        {210, "шт.", {550, 555, 560, 565, 570, 575, 580, 585, 590, 595, 600, 605, 610, 615}},
    };
    for (const Unit& u : units)
        for (int d : u.defects)
            if (d == cDef)
                return Variant::arrayOf({Variant(u.code), Variant(QString::fromUtf8(u.text))});
    return Variant::null();
}

TDateTime GetDateNDForZuvo(TableDataSession& s, int zuvoId)
{
    const Variant v = readValue(s,
                                QStringLiteral("SELECT DATE_ND FROM IPI0.I_ZUVO WHERE I_ZUVO = :I_ZUVO AND DATE_ND <= "
                                               ":CURR_DATE AND DATE_KD > :CURR_DATE"),
                                {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
    // Clear covers two cases, no current row and a current row whose DATE_ND is NULL.
    return v.isClear() ? s.host().sql().currentDate() : v.toDate();
}

Variant GetFieldDefaultValue(TableDataSession& s, const QString& tableName, const QString& fieldName, int zuvoId,
                             int nDet)
{
    s.host().debugLog(QStringLiteral("GetFieldDefaultValue(%1, %2)").arg(tableName, fieldName));
    const QString field = fieldName.trimmed().toUpper();
    // A lambda so that the query runs only for the fields that need it: H_I_ZUVO itself, and
    // H_N_DET when the table has no parent table for it.
    auto versionKey = [&] {
        return readValue(s,
                         QStringLiteral("SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= "
                                        ":CURR_DATE AND DATE_KD > :CURR_DATE"),
                         {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
    };
    if (field == QLatin1String("H_I_ZUVO"))
        return versionKey();
    if (field == QLatin1String("H_N_DET")) {
        QString refSchema, refTable;
        {
            // Finds the parent table through the database's own foreign keys. FK_COLNAMES holds
            // all columns of a key in one text, hence LIKE instead of equality. Only the first row
            // found is used.
            auto q = openQuery(s,
                               QStringLiteral("SELECT REF.REFTABSCHEMA, REF.REFTABNAME, REF.PK_COLNAMES FROM "
                                              "SYSCAT.REFERENCES REF WHERE REF.TABSCHEMA = :TAB_SCHEMA AND "
                                              "REF.TABNAME = :TAB_NAME AND REF.FK_COLNAMES LIKE '%H_N_DET%'"),
                               {{QStringLiteral("TAB_SCHEMA"), Variant(QStringLiteral("IPI0"))},
                                {QStringLiteral("TAB_NAME"), Variant(TableNameOf(tableName.trimmed().toUpper()))}});
            if (!q->eof()) {
                refSchema = q->field(0).asString().trimmed();
                refTable = q->field(1).asString().trimmed();
            }
        }
        // Without such a foreign key the structure's version key serves as the default.
        if (refTable.isEmpty())
            return versionKey();
        // The names come from the catalogue; they still enter the text only as names.
        if (!IsSqlIdentifier(refSchema) || !IsSqlIdentifier(refTable))
            throw ESchemaNameError(textOf(StructText::TreeTableUnknown).arg(refSchema + u'.' + refTable));
        // Reads the key of element nDet from the parent's current row. readValue hands back the
        // first column only, so N_DET is not part of the result, which is Null when the element
        // has no current row.
        return readValue(s,
                         QStringLiteral("SELECT REF.H_N_DET, REF.N_DET FROM %1.%2 REF WHERE REF.I_ZUVO=:I_ZUVO AND "
                                        "REF.N_DET=:N_DET AND REF.DATE_ND <= :CURR_DATE AND REF.DATE_KD > :CURR_DATE")
                             .arg(refSchema, refTable),
                         {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("N_DET"), Variant(nDet)}});
    }
    if (field == QLatin1String("DATE_KD"))
        return Variant::fromDate(kOpenEnd);
    if (field == QLatin1String("DATE_ND"))
        return Variant::fromDate(GetDateNDForZuvo(s, zuvoId));
    if (field == QLatin1String("I_ZUVO"))
        return Variant(zuvoId);
    if (field == QLatin1String("C_WALLS") || field == QLatin1String("C_FLOOR") ||
        field == QLatin1String("WALLS_AREA") || field == QLatin1String("FLOOR_AREA"))
        return Variant(0);
    return Variant::null();
}

Variant GetI_ZUVO(TableDataSession& s)
{
    std::vector<int> ids;
    auto q = openQuery(s, QStringLiteral("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > "
                                         ":CURR_DATE"));
    for (; !q->eof(); q->next())
        ids.push_back(q->field(0).value().toInt());
    // The ids are collected first because the array's bounds are fixed when it is created. Ids 7
    // and 9 give [1]=7 and [2]=9; the loop index starts at 0, hence the + 1 below.
    Variant result = Variant::createArray(varInteger, {{1, int(ids.size())}});
    for (size_t i = 0; i < ids.size(); ++i)
        result.set(int(i) + 1, Variant(ids[i]));
    return result;
}

// Replaces the rows instead of updating them, so positions that no longer exist disappear; a
// structure without a current position ends with no rows at all. The join on H_I_ZUVO ties each
// position to its own structure version, which supplies DOR_KOD, PRED_ID and C_ZUVO.
void UpdateHG_ZUVO(TableDataSession& s, int zuvoId)
{
    const SqlParams id{{QStringLiteral("I_ZUVO"), Variant(zuvoId)}};
    Transaction t(s.database());
    // The positions of the structure's current version (one row per main track).
    auto position =
        openQuery(s,
                  QStringLiteral("SELECT I.*, I1.DOR_KOD, I1.PRED_ID, I1.C_ZUVO FROM (SELECT * FROM IPI0.I_ZUVO_PUTGL "
                                 "WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE) AS I, "
                                 "IPI0.I_ZUVO I1 WHERE I1.I_ZUVO=I.I_ZUVO AND I1.H_I_ZUVO=I.H_I_ZUVO"),
                  id);
    if (!readValue(s, QStringLiteral("SELECT ID_ZUVO FROM ICP0.HG_ZUVO WHERE ID_ZUVO=:I_ZUVO"), id).isClear())
        execute(s, QStringLiteral("DELETE FROM ICP0.HG_ZUVO WHERE ID_ZUVO=:I_ZUVO"), id);
    for (; !position->eof(); position->next()) {
        // One Null in any column of the joined row, even one that is not copied, leaves that
        // position out while the others are still written.
        bool complete = true;
        for (int i = 0; i < position->fieldCount(); ++i)
            complete = complete && !position->field(i).value().isClear();
        if (!complete)
            continue;
        // Reads by column name because the order of I.* follows the table. Several names change on
        // the way: KM_OS goes to KM, KM_N to KMN and C_ZUVO to ID_TYP.
        auto v = [&](const char* name) { return position->fieldByName(QString::fromLatin1(name)).value(); };
        execute(s,
                QStringLiteral("INSERT INTO ICP0.HG_ZUVO (ID_ZUVO, PUTGL_ID, KM, M, KMN, MN, KMK, MK, ID_TYP, "
                               "PRED_ID, DOR_KOD, DATE_ND, DATE_KD) VALUES (:I_ZUVO, :PUTGL_ID, :KM_OS, :M_OS, :KM_N, "
                               ":M_N, :KM_K, :M_K, :C_ZUVO, :PRED_ID, :DOR_KOD, :DATE_ND, :DATE_KD)"),
                {{QStringLiteral("I_ZUVO"), v("I_ZUVO")},
                 {QStringLiteral("PUTGL_ID"), v("PUTGL_ID")},
                 {QStringLiteral("KM_OS"), v("KM_OS")},
                 {QStringLiteral("M_OS"), v("M_OS")},
                 {QStringLiteral("KM_N"), v("KM_N")},
                 {QStringLiteral("M_N"), v("M_N")},
                 {QStringLiteral("KM_K"), v("KM_K")},
                 {QStringLiteral("M_K"), v("M_K")},
                 {QStringLiteral("C_ZUVO"), v("C_ZUVO")},
                 {QStringLiteral("PRED_ID"), v("PRED_ID")},
                 {QStringLiteral("DOR_KOD"), v("DOR_KOD")},
                 {QStringLiteral("DATE_ND"), v("DATE_ND")},
                 {QStringLiteral("DATE_KD"), v("DATE_KD")}});
    }
    // The cursor reads within this transaction, so it is closed before the commit ends it.
    position->close();
    t.commit();
}
