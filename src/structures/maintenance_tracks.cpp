/*
 * Keeps the links between structures and the tracks they lie on, together with the data derived
 * from them: the track tree, element lists, positions, tunnel parts and approach track choices.
 * Client packets arrive as variant arrays and are read as datasets, in which a missing field
 * raises EMaintenanceError; results go back as variant arrays or provider packets. The writers
 * unpack their packets before opening a Transaction and commit as their last step. Link rows live
 * in IPI0.I_PUT_ZUVO, and the structure row in IPI0.I_ZUVO repeats their track numbers as text, so
 * that text must be rebuilt after the links change. Checking a position against its bounds is a
 * separate call that the writers do not make themselves.
 */
#include "structures/maintenance_tracks.h"

#include "core/data/client_dataset.h"
#include "core/data/preferences.h"
#include "core/data/provider.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/sql/sql_context.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "structures/maintenance_defaults.h"
#include "structures/maintenance_sql.h"
#include "structures/texts.h"
#include "structures/trees.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <set>

using namespace maint;

namespace {

// The period is half open: a row counts from DATE_ND up to but not including DATE_KD. A row ending
// on a day and its successor starting on that same day are therefore never both current. Callers
// here pass no value for CURR_DATE, so the query helpers have to supply it.
const QString kCurrent = QStringLiteral("DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE");

// A client's data packet as a dataset of this operation.
std::unique_ptr<TClientDataSet> packetOf(TableDataSession& s, const Variant& data)
{
    // Anything but a variant array, null included, is refused here. Callers unpack before they
    // open their transaction, so a bad packet stops the operation before it has changed a row.
    if (!data.isArray())
        throw EMaintenanceError(textOf(StructText::TrackPacketBad));
    auto ds = std::make_unique<TClientDataSet>(s.database());
    ds->setData(data);
    return ds;
}

// Turns a missing field into an error that names it, where findField alone would hand back a null
// pointer. The reference belongs to the dataset and must not outlive it.
Field& fieldOf(DataSet& ds, const QString& name)
{
    Field* f = ds.findField(name);
    if (!f)
        throw EMaintenanceError(textOf(StructText::TrackPacketField).arg(name));
    return *f;
}

// Used where null has to stay distinct from zero: the value passes through paramValue, goes into
// SQL as a parameter, and callers test it with isNull. Where a null may count as zero, intOf is
// used instead.
Variant valueOf(DataSet& ds, const QString& name)
{
    return paramValue(fieldOf(ds, name).value());
}

// A null reads as 0, so callers cannot tell an empty id from a zero one. They rely on this with
// tests such as UP_ID > 0, which treat both as having no id.
int intOf(DataSet& ds, const QString& name)
{
    const Variant v = fieldOf(ds, name).value();
    return v.isClear() ? 0 : v.toInt();
}

// The tree of track sections: the same structures listed by distance and once more
// outside any distance. The main tracks are the track service's IC01.PH_PUTGL.
QString trackTreeSql(const QString& filter)
{
    // Both halves of the UNION start with these six columns, so the positions agree. The track
    // number falls back from the main track's NOM to the station track's NOM, then to N-K, and
    // finally to a fixed text when no track is joined. N-K is null if either part is null, which
    // lets the fallback go on.
    const QString columns = QStringLiteral(
        "SELECT DISTINCT I_ZUVO.LOCATION AS NAME, COALESCE(COALESCE(PUTGL.NOM, coalesce(PUTST.NOM, PUTST.N || '-' "
        "|| PUTST.K)), 'не задан') AS NOM, PUTGL.PUTGL_ID, PUTST.PUTST_ID, I_ZUVO.UP_ID, I_ZUVO.SPCSTANP_KOD, ");
    const QString tracks = QStringLiteral(
        "LEFT OUTER JOIN IC01.PH_PUTGL PUTGL ON (PI.PUTGL_ID = PUTGL.PUTGL_ID AND PUTGL.DATE_ND <= :CURR_DATE AND "
        "PUTGL.DATE_KD > :CURR_DATE AND PUTGL.COR_TIP <> 'D') "
        "LEFT OUTER JOIN ICP0.H_PUTST PUTST ON (PI.PUTST_ID = PUTST.PUTST_ID AND PUTST.DATE_ND <= :CURR_DATE AND "
        "PUTST.DATE_KD > :CURR_DATE) ");
    // Column order matters twice. ORDER BY counts from 1, so 8, 11, 7, 1, 2 sorts by DOR_KOD,
    // NOM_1, PRED_ID, NAME, NOM, while RequestTrackSectionTree reads the same columns by index
    // from 0. The second half puts -2 in PRED_ID, which is how the reader recognises rows outside
    // any distance. A column added in the middle shifts both uses.
    return columns +
           QStringLiteral("I_ZUVO.PRED_ID, I_ZUVO.DOR_KOD, PRED.SNAME || ' ' || PRED.SNAME2 AS PNAME, DOR.NAME AS "
                          "DNAME, PRED.NOM AS NOM_1 FROM IPI0.I_ZUVO I_ZUVO "
                          "LEFT OUTER JOIN IPI0.I_PUT_ZUVO PI ON (I_ZUVO.I_ZUVO=PI.I_ZUVO AND "
                          "I_ZUVO.H_I_ZUVO=PI.H_I_ZUVO) ") +
           tracks +
           QStringLiteral("LEFT OUTER JOIN IC00.H_PRED PRED ON (I_ZUVO.PRED_ID = PRED.PRED_ID AND PRED.DATE_ND <= "
                          ":CURR_DATE AND PRED.DATE_KD > :CURR_DATE AND PRED.COR_TIP <> 'D') "
                          "LEFT OUTER JOIN IC00.DOR DOR ON (I_ZUVO.DOR_KOD = DOR.DOR_KOD) "
                          "WHERE I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE AND (PI.DATE_ND <= "
                          ":CURR_DATE OR PI.DATE_ND IS NULL) AND (PI.DATE_KD > :CURR_DATE OR PI.DATE_KD IS NULL) ") +
           filter + QStringLiteral(" UNION ALL ") + columns +
           QStringLiteral("-2 AS PRED_ID, I_ZUVO.DOR_KOD, '' AS PNAME, DOR.NAME AS DNAME, -2 AS NOM_1 "
                          "FROM IPI0.I_ZUVO I_ZUVO "
                          "LEFT OUTER JOIN IPI0.I_PUT_ZUVO PI ON (I_ZUVO.I_ZUVO=PI.I_ZUVO AND "
                          "I_ZUVO.H_I_ZUVO=PI.H_I_ZUVO AND PI.DATE_ND <= :CURR_DATE AND PI.DATE_KD > :CURR_DATE) ") +
           tracks +
           QStringLiteral("LEFT OUTER JOIN IC00.DOR DOR ON (I_ZUVO.DOR_KOD = DOR.DOR_KOD) "
                          "WHERE I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE ") +
           filter + QStringLiteral(" ORDER BY 8, 11, 7, 1, 2");
}

QByteArray providerPacket(TDataSetProvider& p)
{
    Variant params;
    int recs = 0;
    // A count of -1 asks for all records. grMetaData puts the field definitions into the packet so
    // that the client can build a dataset from it, and grReset starts from the first record rather
    // than from where an earlier fetch stopped.
    return p.getRecords(-1, recs, grMetaData | grReset, QString(), params);
}

// Delphi's general format with `digits` significant digits: the value the position
// update stores for the metre.
double significant(double v, int digits)
{
    // The logarithm of zero has no finite value, and infinities or NaN have no usable exponent, so
    // these are returned unchanged.
    if (v == 0 || !std::isfinite(v))
        return v;
    // The exponent is the power of ten of the leading digit. For 123.456 with 5 digits it is 2, so
    // rounding is to 10^(2 - 5 + 1) = 10^-2 and gives 123.46; for 12.34567 it is 1 and gives
    // 12.346.
    const int exponent = int(std::floor(std::log10(std::fabs(v))));
    return RoundTo(v, exponent - digits + 1);
}

// The element kinds that can lie on a track, by structure kind: (kind, table, key).
struct ElementTable {
    // GetZuvoDetails compares this with OBJECT_KOD from the dictionary. The key is the column
    // whose distinct values become the element numbers, and both names are put straight into SQL
    // text, so they must stay constants of this code.
    int kind;
    const char* table;
    const char* key;
};

// Chooses the tables by the structure's C_ZUVO. For kinds 60, 85 and 290, codes 20 and 40 point at
// the same table, so both list the same numbers. A kind not named here gets an empty list, and its
// details then hold only the row for the structure itself.
std::vector<ElementTable> elementTablesOf(int cZuvo)
{
    if ((cZuvo >= 10 && cZuvo <= 55) || cZuvo == 80 || cZuvo == 90 || cZuvo == 100)
        return {{20, "I_PS", "N_DET"},
                {30, "I_OP", "N_DET"},
                {60, "I_OCH", "N_DET"},
                {70, "I_PODXOD", "N_DET"},
                {80, "I_LOOK", "N"}};
    if (cZuvo == 60)
        return {{20, "I_PEPS", "N_DET"}, {40, "I_PEPS", "N_DET"}, {30, "I_PEOP", "N_DET"}, {50, "I_PESXK", "N_DET"}};
    if (cZuvo == 85)
        return {{20, "I_ADPS", "N_DET"}, {40, "I_ADPS", "N_DET"}, {30, "I_ADOP", "N_DET"}, {60, "I_OCH", "N_DET"}};
    if (cZuvo == 290)
        return {
            {20, "I_AQUEDPS", "N_DET"}, {40, "I_AQUEDPS", "N_DET"}, {30, "I_AQUEDOP", "N_DET"}, {60, "I_OCH", "N_DET"}};
    if (cZuvo == 270)
        return {{40, "I_MP_B", "N_DET"}};
    return {};
}

// A track row of a structure version as it is kept while the rows are matched.
struct TrackRow {
    // The row's number within its structure version. It is left out of sameKey, because a track
    // sent by the client has no number until it is matched or inserted.
    int n = 0;
    Variant cDet, nDet, upId, stanId, putglId, putstId;
};

// Two nulls count as equal, unlike in SQL, so a link without a station matches a stored one
// without a station. Other values are compared as doubles, because the same id may come as an
// integer from the packet and as another numeric type from the database.
bool sameValue(const Variant& a, const Variant& b)
{
    if (a.isClear() || b.isClear())
        return a.isClear() && b.isClear();
    return a.toDouble() == b.toDouble();
}

// All six values must agree. A link that differs in just one of them is another link: the old row
// is deleted and a new one inserted rather than updated.
bool sameKey(const TrackRow& a, const TrackRow& b)
{
    return sameValue(a.cDet, b.cDet) && sameValue(a.nDet, b.nDet) && sameValue(a.upId, b.upId) &&
           sameValue(a.stanId, b.stanId) && sameValue(a.putglId, b.putglId) && sameValue(a.putstId, b.putstId);
}

// The number of a track in N_PUT ("name: number"): what follows ": ", at most
// `length` characters, trimmed; without ": " the text from its start.
QString trackNumberOf(const QString& label, int length, bool lastWhenNoColon)
{
    // Only the first ": " splits the label, so a later one stays part of the number.
    const int colon = label.indexOf(QStringLiteral(": "));
    // Labels without the separator are cut at the end the caller asks for. With length 7,
    // "123456789" gives "3456789" when the last characters are wanted and "1234567" otherwise.
    if (colon < 0)
        return (lastWhenNoColon ? label.right(length) : label.left(length)).trimmed();
    // The cut starts right after the colon, so the blank there takes up one of the `length`
    // characters before trimming. With length 7, "A: 12345678" is cut to " 123456" and yields
    // "123456".
    return label.mid(colon + 1, length).trimmed();
}

}  // namespace

// Returns three things that belong together: the tree as tab-indented text, an array giving a row
// index for each text line, and the packet those indexes point into. The text and the packet must
// come from the same open query, or the indexes would not fit.
Variant RequestTrackSectionTree(TableDataSession& s, const TrackTreeUser& user)
{
    QString filter;
    // Level 10 leaves the filter empty and sees every structure. Otherwise an extraId of -1
    // selects by PRED_ID taken from levelId, and another extraId selects by the whole part of
    // R_OTS. The filter is used in both halves of the query, so it may name only columns of
    // I_ZUVO.
    if (user.levelId != 10)
        filter = user.extraId == -1 ? QStringLiteral("AND I_ZUVO.PRED_ID=%1").arg(user.levelId)
                                    : QStringLiteral("AND INT(I_ZUVO.R_OTS)=%1").arg(user.extraId);
    Query& q = s.query();
    q.close();
    // The query belongs to the session and is shared, so it has to be closed on each way out,
    // exceptions included. The guard runs after the return value is built, when the packet has
    // already been read.
    auto closeQuery = qScopeGuard([&q] { q.close(); });
    q.setSql(trackTreeSql(filter));
    q.open();

    QStringList lines;
    std::vector<int> map;
    // Text lines and map entries are added only through here, which keeps them the same length and
    // in step. An index of -1 marks a heading with no record behind it.
    auto add = [&](const QString& line, int index) {
        lines << line;
        map.push_back(index);
    };
    // Start values that are distinct from the -1 used for a null DOR_KOD and the -2 used for rows
    // outside a distance, so the first row opens its headings even when its DOR_KOD is null.
    int prevDor = -5, prevPred = -5;
    bool havePlace = false;
    QString prevPlace;
    bool prevInDistance = false, first = true;
    for (int row = 0; !q.eof(); q.next(), ++row) {
        const int predId = q.field(6).value().toInt();
        const Variant dorValue = q.field(7).value();
        const int dor = dorValue.isClear() ? -1 : dorValue.toInt();
        const bool inDistance = predId != -2;
        // Crossing between the two kinds of rows forgets the last distance and place. Without
        // this, a place that ends one part and begins the other would lose its heading in the
        // second.
        if (!first && inDistance != prevInDistance) {
            prevPred = -5;
            havePlace = false;
        }
        first = false;
        prevInDistance = inDistance;
        // A new top group also resets the levels below it, so that an equal distance or place name
        // under another group gets its own heading. For tracks 1 and 2 at one place in one
        // distance, the lines map to -1, -1, 0, 0, 1: group, distance, place, and the two tracks.
        if (dor != prevDor) {
            add(q.field(9).asString(), -1);
            prevDor = dor;
            prevPred = -5;
            havePlace = false;
        }
        if (inDistance && predId != prevPred) {
            add(QStringLiteral("\t") + q.field(8).asString(), -1);
            prevPred = predId;
            havePlace = false;
        }
        const QString indent = inDistance ? QStringLiteral("\t\t") : QStringLiteral("\t");
        const QString place = q.field(0).asString();
        if (!havePlace || place != prevPlace) {
            // The place line points at the first record of its group. An empty name is shown as
            // "-", but the raw name is remembered, so further rows with an empty name stay under
            // the same heading.
            add(indent + (place.isEmpty() ? QStringLiteral("-") : place), row);
            prevPlace = place;
            havePlace = true;
        }
        add(indent + QStringLiteral("\tпуть ") + q.field(1).asString(), row);
    }

    // The array is indexed from 1 while its values are record positions from 0: element 1 belongs
    // to the first text line and may hold record 0.
    Variant lineMap = Variant::createArray(varInteger, {{1, int(map.size())}});
    for (size_t i = 0; i < map.size(); ++i)
        lineMap.set(int(i) + 1, Variant(map[i]));
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // The walk above left the cursor at the end, so it is rewound before the packet is taken. The
    // packet must keep the order of the walk, since the line map refers to records by position.
    q.first();
    const QByteArray packet = providerPacket(s.queryProvider());
    return Variant::arrayOf({Variant(text), lineMap, Variant::fromBytes(packet)});
}

// Finds the structures with a current link to one of the given main tracks or station tracks.
// DISTINCT removes repeats when several links lead to the same output row, but a structure whose
// links have different UP names still comes back once for each name.
Variant GetZuvoByTrackID(TableDataSession& s, int predId, const QString& putglIds, const QString& putstIds)
{
    // The lists become numbers we write ourselves: a client's text never enters SQL.
    const QString main = inList(parseIdList(putglIds, QStringLiteral("putgl_str")));
    const QString station = inList(parseIdList(putstIds, QStringLiteral("putst_str")));
    QString sql =
        QStringLiteral("SELECT DISTINCT I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, I_ZUVO.KM, I_ZUVO.PKT AS "
                       "PK, I_ZUVO.M, COALESCE(UP.NAME, 'ст. ' || STAN.NAME) AS UP, I_ZUVO.PUT, I_ZUVO.T_PR, "
                       "I_ZUVO.C_ZUVO, I_ZUVO.PRED_ID "
                       "FROM IPI0.I_ZUVO I_ZUVO "
                       "INNER JOIN IPI0.I_PUT_ZUVO PI ON (I_ZUVO.I_ZUVO = PI.I_ZUVO AND I_ZUVO.H_I_ZUVO = PI.H_I_ZUVO "
                       "AND PI.DATE_ND <= :CURR_DATE AND PI.DATE_KD > :CURR_DATE) "
                       "LEFT OUTER JOIN IPI0.S_ZUVO S_ZUVO ON (I_ZUVO.C_ZUVO = S_ZUVO.C_ZUVO AND S_ZUVO.DATE_ND <= "
                       ":CURR_DATE AND S_ZUVO.DATE_KD > :CURR_DATE) "
                       "LEFT OUTER JOIN IC00.H_UP UP ON (PI.UP_ID = UP.UP_ID AND UP.DATE_ND <= :CURR_DATE AND "
                       "UP.DATE_KD > :CURR_DATE AND UP.COR_TIP <> 'D') "
                       "LEFT OUTER JOIN IC01.PH_PUTGL PUTGL ON (PI.PUTGL_ID = PUTGL.PUTGL_ID AND PUTGL.DATE_ND <= "
                       ":CURR_DATE AND PUTGL.DATE_KD > :CURR_DATE) "
                       "LEFT OUTER JOIN ICP0.H_PUTST PUTST ON (PI.PUTST_ID = PUTST.PUTST_ID AND PUTST.DATE_ND <= "
                       ":CURR_DATE AND PUTST.DATE_KD > :CURR_DATE) "
                       "LEFT OUTER JOIN IC00.H_STAN STAN ON (PI.STAN_ID = STAN.STAN_ID AND STAN.DATE_ND <= :CURR_DATE "
                       "AND STAN.DATE_KD > :CURR_DATE) "
                       "WHERE I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE "
                       "AND (PI.PUTGL_ID IN (%1) OR PI.PUTST_ID IN (%2)) ")
            .arg(main, station);
    SqlParams params;
    // Zero or a negative id means no restriction by distance. The parameter is added only together
    // with its condition, so the text and the bound values always agree.
    if (predId > 0) {
        sql += QStringLiteral(" AND I_ZUVO.PRED_ID=:PRED_ID");
        params.push_back({QStringLiteral("PRED_ID"), Variant(predId)});
    }
    Query& q = s.query();
    q.close();
    auto closeQuery = qScopeGuard([&q] { q.close(); });
    q.setSql(sql);
    BindParams(q, params);
    return Variant::fromBytes(providerPacket(s.queryProvider()));
}

// Builds rows of code, name and element numbers. Row 1 stands for the structure itself; each later
// row comes from a dictionary entry that has a table for this kind of structure and at least one
// current element in it.
Variant GetZuvoDetails(TableDataSession& s, int zuvoId)
{
    const Variant kind =
        readValue(s, QStringLiteral("SELECT C_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = :I_ZUVO AND ") + kCurrent,
                  {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
    struct Entry {
        int code;
        QString name;
    };
    std::vector<Entry> dictionary;
    {
        auto q = openQuery(s, QStringLiteral("SELECT OBJECT_KOD, OBJECT_NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = "
                                             "1413  AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY 1"));
        for (; !q->eof(); q->next())
            dictionary.push_back({q->field(0).value().toInt(), q->field(1).asString()});
    }
    // Sized by the dictionary before it is known which entries have elements, and at least 1 so
    // that the structure's own row fits. Rows for entries without elements are not closed up by
    // shrinking: the filled rows come first and the rest stay as created.
    const int n = std::max<int>(1, int(dictionary.size()));
    Variant result = Variant::createArray(varVariant, {{1, n}, {1, 3}});
    result.set(1, 1, Variant(10));
    result.set(1, 2, Variant(QStringLiteral("сооружение")));
    result.set(1, 3, Variant(QStringLiteral("0")));
    if (dictionary.size() <= 1)
        return result;
    const std::vector<ElementTable> family = elementTablesOf(kind.isClear() ? 0 : kind.toInt());
    int row = 1;
    for (const Entry& e : dictionary) {
        for (const ElementTable& t : family) {
            if (t.kind != e.code)
                continue;
            // An element table the database does not hold yet holds no elements.
            if (!TableExists(s.database(), QStringLiteral("IPI0"), QString::fromLatin1(t.table)))
                continue;
            auto q = openQuery(s,
                               QStringLiteral("SELECT DISTINCT %1 FROM IPI0.%2 WHERE I_ZUVO = :I_ZUVO AND "
                                              "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY 1")
                                   .arg(QString::fromLatin1(t.key), QString::fromLatin1(t.table)),
                               {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
            QStringList numbers;
            for (; !q->eof(); q->next())
                numbers << q->field(0).asString();
            // Entries without elements take no row. The second test stops writing once all n rows
            // are used, which can happen because row 1 is filled without looking at the
            // dictionary.
            if (numbers.isEmpty() || row >= n)
                continue;
            ++row;
            result.set(row, 1, Variant(e.code));
            result.set(row, 2, Variant(e.name));
            result.set(row, 3, Variant(numbers.join(QStringLiteral("\r\n"))));
        }
    }
    return result;
}

// Makes the stored links of one structure version equal to the packet: matching rows stay, new
// ones are inserted, rows no longer named are deleted, and the remainder is renumbered without
// gaps. It then writes the position from the first row of comData and rebuilds the track text. An
// empty trackData packet removes all links of the version.
void SetZuvoTrackData(TableDataSession& s, int zuvoId, const Variant& versionKey, const Variant& trackData,
                      const Variant& comData)
{
    auto tracks = packetOf(s, trackData);
    auto com = packetOf(s, comData);
    const Variant key = VersionKeyValue(versionKey);
    Transaction t(s.database());

    // Read in order of N, so the last element holds the highest number. The inserts below depend
    // on this when they choose the next one.
    std::vector<TrackRow> rows;
    {
        auto q = openQuery(s,
                           QStringLiteral("SELECT N, C_DET, N_DET, UP_ID, STAN_ID, PUTGL_ID, PUTST_ID FROM "
                                          "IPI0.I_PUT_ZUVO WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO ORDER BY N"),
                           {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("H_I_ZUVO"), key}});
        for (; !q->eof(); q->next())
            rows.push_back({q->field(0).value().toInt(), q->field(1).value(), q->field(2).value(), q->field(3).value(),
                            q->field(4).value(), q->field(5).value(), q->field(6).value()});
    }
    // Numbers of the rows the packet still names, whether found or newly inserted. What is missing
    // here after the loop gets deleted.
    std::set<int> keep;
    QStringList numbers;
    const Variant dateNd = GetFieldDefaultValue(s, QStringLiteral("I_ZUVO"), QStringLiteral("DATE_ND"), zuvoId, 0);
    for (tracks->first(); !tracks->eof(); tracks->next()) {
        const int upId = intOf(*tracks, QStringLiteral("UP_ID"));
        const int stanId = intOf(*tracks, QStringLiteral("STAN_ID"));
        const Variant cDet = valueOf(*tracks, QStringLiteral("C_DET"));
        const Variant nDet = valueOf(*tracks, QStringLiteral("N_DET"));
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
        // One packet row can place the same element on several tracks, with one id per line and
        // any style of line end. Blank lines are skipped; any other text that is not a whole
        // number stops the operation before the commit.
        for (const QString& line : fieldOf(*tracks, QStringLiteral("PUT_ID")).asString().split(lineEnd)) {
            if (line.trimmed().isEmpty())
                continue;
            bool ok = false;
            const int track = line.trimmed().toInt(&ok);
            if (!ok)
                throw EMaintenanceError(textOf(StructText::IdListBad).arg(QStringLiteral("PUT_ID"), line.trimmed()));
            // UP_ID decides which kind of track the id means: non-zero puts it in PUTGL_ID, zero
            // or null in PUTST_ID, and the other one is null. UP_ID 12 with track 345 gives
            // PUTGL_ID 345; UP_ID 0 with STAN_ID 7 and track 345 gives PUTST_ID 345.
            TrackRow placed{0,
                            cDet,
                            nDet,
                            upId > 0 ? Variant(upId) : Variant::null(),
                            stanId > 0 ? Variant(stanId) : Variant::null(),
                            upId != 0 ? Variant(track) : Variant::null(),
                            upId != 0 ? Variant::null() : Variant(track)};
            // The search also covers rows inserted earlier in this loop, so a link named twice in
            // the packet is stored once.
            auto found = std::find_if(rows.begin(), rows.end(), [&](const TrackRow& r) { return sameKey(r, placed); });
            if (found != rows.end()) {
                keep.insert(found->n);
            } else {
                // One above the highest number, counting rows that will be deleted later, so a new
                // row cannot clash with one still in the table. Adding it at the end keeps the
                // list ascending for the next insert.
                placed.n = rows.empty() ? 1 : rows.back().n + 1;
                execute(s,
                        QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, PUTGL_ID, "
                                       "PUTST_ID, UP_ID, STAN_ID, DATE_ND, DATE_KD) VALUES (:I_ZUVO, :H_I_ZUVO, :N, "
                                       ":C_DET, :N_DET, :PUTGL_ID, :PUTST_ID, :UP_ID, :STAN_ID, :DATE_ND, "
                                       "'31.12.9999')"),
                        {{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                         {QStringLiteral("H_I_ZUVO"), key},
                         {QStringLiteral("N"), Variant(placed.n)},
                         {QStringLiteral("C_DET"), cDet},
                         {QStringLiteral("N_DET"), nDet},
                         {QStringLiteral("PUTGL_ID"), placed.putglId},
                         {QStringLiteral("PUTST_ID"), placed.putstId},
                         {QStringLiteral("UP_ID"), placed.upId},
                         {QStringLiteral("STAN_ID"), placed.stanId},
                         {QStringLiteral("DATE_ND"), dateNd}});
                rows.push_back(placed);
                keep.insert(placed.n);
            }
            // Only links with C_DET 10 add their number to the structure's track text, the same
            // condition UpdatePUTString uses.
            if (!cDet.isClear() && cDet.toInt() == 10) {
                const Variant label = tracks->findField(QStringLiteral("N_PUT"))
                                          ? tracks->fieldByName(QStringLiteral("N_PUT")).value()
                                          : Variant();
                numbers << trackNumberOf(label.isClear() ? QString() : label.toString(), 15, false);
            }
        }
    }
    QString joined = numbers.join(QStringLiteral(", "));
    joined.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // The text is held to 15 characters. "1, 2, 3, 4, 5, 6" has 16, so it becomes its first 12
    // characters and three dots: "1, 2, 3, 4, ...".
    if (joined.size() > 15)
        joined = joined.left(12) + QStringLiteral("...");

    // The rows no longer placed go; the rest are numbered 1, 2, 3 ... in their order
    // (through negative numbers, so that no two rows ever share a key).
    const SqlParams version{{QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("H_I_ZUVO"), key}};
    std::vector<int> kept;
    for (const TrackRow& r : rows) {
        if (keep.count(r.n)) {
            kept.push_back(r.n);
            continue;
        }
        SqlParams p = version;
        p.push_back({QStringLiteral("N"), Variant(r.n)});
        execute(s, QStringLiteral("DELETE FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO AND N=:N"),
                p);
    }
    std::sort(kept.begin(), kept.end());
    // Numbering starts at 1, unless the lowest kept number is already 1 or less; then that number
    // stays and counting goes on from it.
    int next = kept.empty() ? 1 : (kept.front() <= 1 ? kept.front() : 1);
    // Holds only the rows whose number changes. Kept numbers 2, 3, 5 give the pairs 2 to 1, 3 to 2
    // and 5 to 3, while 1, 2, 4 give only 4 to 3.
    std::vector<std::pair<int, int>> renumber;
    for (int n : kept) {
        if (n != next)
            renumber.push_back({n, next});
        ++next;
    }
    // The first pass moves each row to -1000000 minus its target, the second moves it from there
    // to the target. For 5 to 3 that is 5, then -1000003, then 3. The deletes must come before
    // this, since a target may be the number of a row that was to go.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [from, to] : renumber) {
            SqlParams p = version;
            p.push_back({QStringLiteral("FROM_N"), Variant(pass == 0 ? from : -1000000 - to)});
            p.push_back({QStringLiteral("TO_N"), Variant(pass == 0 ? -1000000 - to : to)});
            execute(s,
                    QStringLiteral("UPDATE IPI0.I_PUT_ZUVO SET N=:TO_N WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO "
                                   "AND N=:FROM_N"),
                    p);
        }

    // The structure's position.
    com->first();
    // When the packet gives no UP_ID, the lowest one currently recorded for the structure's own
    // distance is used. It may still be null if none is found.
    Variant upId = valueOf(*com, QStringLiteral("UP_ID"));
    if (upId.isNull())
        upId = paramValue(readValue(
            s,
            QStringLiteral("SELECT MIN(UP_ID) FROM ICP0.HG_PRED WHERE PRED_ID=(SELECT PRED_ID FROM IPI0.I_ZUVO WHERE "
                           "I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE) AND DATE_ND <= "
                           ":CURR_DATE AND DATE_KD > :CURR_DATE"),
            {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}}));
    const Variant stanId = positiveOrNull(valueOf(*com, QStringLiteral("STAN_ID")));
    const Variant putgl = valueOf(*com, QStringLiteral("PUTGL_ID"));
    const Variant putst = valueOf(*com, QStringLiteral("PUTST_ID"));
    // The track code is the sum of the two ids: no value when either has none.
    const Variant cKp = putgl.isNull() || putst.isNull()
                            ? Variant::null()
                            : Variant(static_cast<long long>(putgl.toInt64() + putst.toInt64()));
    // Null is kept as null rather than rounded, so an unknown metre does not turn into 0. Other
    // values are stored with 5 significant digits.
    const Variant m = valueOf(*com, QStringLiteral("M"));
    execute(s,
            QStringLiteral("UPDATE IPI0.I_ZUVO SET UP_ID=:UP_ID, C_KP=:C_KP, PCHM=:PCHM, PUT=:PUT, "
                           "SPC_PUT_ID=:SPC_PUT_ID, KM=:KM, PKT=:PKT, M=:M WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= "
                           ":CURR_DATE AND DATE_KD > :CURR_DATE"),
            {{QStringLiteral("UP_ID"), upId},
             {QStringLiteral("C_KP"), cKp},
             {QStringLiteral("PCHM"), stanId},
             {QStringLiteral("PUT"), joined.isEmpty() ? Variant::null() : Variant(joined)},
             {QStringLiteral("SPC_PUT_ID"), valueOf(*com, QStringLiteral("SPC_ID"))},
             {QStringLiteral("KM"), valueOf(*com, QStringLiteral("KM"))},
             {QStringLiteral("PKT"), valueOf(*com, QStringLiteral("PKT"))},
             {QStringLiteral("M"), m.isNull() ? m : Variant(significant(m.toDouble(), 5))},
             {QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
    // Has to follow the inserts and deletes, because it reads the links back from the table. It
    // writes PUT once more, so the text it builds is the one the commit keeps.
    UpdatePUTString(s, zuvoId);
    t.commit();
}

// Rebuilds the structure's track text from the current links with C_DET 10, ordered by element and
// then by row number. It opens no transaction of its own, so a caller that changes links in the
// same step should call it before committing.
void UpdatePUTString(TableDataSession& s, int zuvoId)
{
    QStringList numbers;
    {
        auto q = openQuery(
            s,
            QStringLiteral("SELECT COALESCE(PUTGL.NOM, COALESCE(PUTST.NOM, PUTST.N || '-' || PUTST.K)) AS NOM "
                           "FROM IPI0.I_PUT_ZUVO PI "
                           "LEFT OUTER JOIN IC01.PH_PUTGL PUTGL ON (PI.PUTGL_ID = PUTGL.PUTGL_ID AND PUTGL.DATE_ND <= "
                           ":CURR_DATE AND PUTGL.DATE_KD > :CURR_DATE) "
                           "LEFT OUTER JOIN ICP0.H_PUTST PUTST ON (PI.PUTST_ID = PUTST.PUTST_ID AND PUTST.DATE_ND <= "
                           ":CURR_DATE AND PUTST.DATE_KD > :CURR_DATE) "
                           "WHERE PI.I_ZUVO = :I_ZUVO AND PI.C_DET = 10 AND PI.DATE_ND <= :CURR_DATE AND PI.DATE_KD "
                           "> :CURR_DATE ORDER BY PI.C_DET, PI.N_DET, PI.N"),
            {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
        // Links whose track has no number at all are left out, so they leave no empty place
        // between commas.
        for (; !q->eof(); q->next())
            if (!q->field(0).value().isClear())
                numbers << q->field(0).asString().trimmed();
    }
    // Cut to 15 characters without dots. With no numbers the join is empty, and PUT is set to an
    // empty text.
    const QString put = numbers.join(QStringLiteral(", ")).left(15);
    execute(s,
            QStringLiteral("UPDATE IPI0.I_ZUVO SET PUT = :PUT WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND "
                           "DATE_KD > :CURR_DATE"),
            {{QStringLiteral("PUT"), Variant(put)}, {QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
}

// Returns an empty string when there is nothing to object to, otherwise the message for the user.
// It looks only at the first packet row and changes nothing; a caller that wants the bounds
// respected has to ask before saving.
QString ValidateTrackData(TableDataSession& s, int zuvoId, const Variant& trackData)
{
    auto tracks = packetOf(s, trackData);
    tracks->first();
    // Bounds are kept for main tracks only, so an empty packet or a first row without a positive
    // UP_ID passes unchecked.
    if (tracks->eof() || intOf(*tracks, QStringLiteral("UP_ID")) <= 0)
        return QString();
    const int km = intOf(*tracks, QStringLiteral("KM"));
    const int pkt = intOf(*tracks, QStringLiteral("PKT"));
    // -1 means that no bounds are known, and the kilometre test is then skipped.
    int kmn = -1, kmk = -1;
    {
        // Bounds come from the structure's own distance for this main track, or from the PRED_UPM
        // ranges that UpdatePRED_UPM stores. Only the first row of the result is used.
        auto q = openQuery(s,
                           QStringLiteral("SELECT KMN, KMK FROM ICP0.HG_PRED P, IPI0.I_ZUVO I WHERE I.I_ZUVO=:I_ZUVO "
                                          "AND I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE AND "
                                          "P.PRED_ID=I.PRED_ID AND P.PUTGL_ID=:PUTGL_ID AND P.DATE_ND <= :CURR_DATE "
                                          "AND P.DATE_KD > :CURR_DATE "
                                          "UNION "
                                          "SELECT DISTINCT I.KMN, I.KMK FROM IPI0.PRED_UPM I WHERE I.MAP_UP_ID = "
                                          ":UP_ID AND I.PRED_ID = :PRED_ID"),
                           {{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                            {QStringLiteral("PUTGL_ID"), valueOf(*tracks, QStringLiteral("PUTGL_ID"))},
                            {QStringLiteral("UP_ID"), valueOf(*tracks, QStringLiteral("UP_ID"))},
                            {QStringLiteral("PRED_ID"), valueOf(*tracks, QStringLiteral("PRED_ID"))}});
        if (!q->eof()) {
            const Variant a = q->field(0).value(), b = q->field(1).value();
            kmn = a.isClear() ? 0 : a.toInt();
            kmk = b.isClear() ? 0 : b.toInt();
            // Bounds of 0 and 0, which is also what two nulls become, count as not filled in.
            // Taken literally they would reject each kilometre above 0.
            if (kmn + kmk == 0)
                kmn = kmk = -1;
        }
    }
    // Both ends belong to the range: with bounds 10 and 25, kilometres 10 and 25 pass while 9 and
    // 26 are refused.
    if (kmk > -1 && (km < kmn || km > kmk))
        return textOf(StructText::KilometreOutOfBounds).arg(kmn).arg(kmk);
    if (pkt > 10)
        return textOf(StructText::PicketOutOfBounds);
    return QString();
}

// Stores kilometre, picket, metre and track number on links that already exist. It inserts
// nothing, so the links have to be saved first; packet rows without a matching link are passed
// over.
void SetZuvoLocationData(TableDataSession& s, int zuvoId, const Variant& locationData)
{
    auto rows = packetOf(s, locationData);
    Transaction t(s.database());
    for (rows->first(); !rows->eof(); rows->next()) {
        const Variant upId = valueOf(*rows, QStringLiteral("UP_ID"));
        const Variant stanId = valueOf(*rows, QStringLiteral("STAN_ID"));
        const Variant track = valueOf(*rows, QStringLiteral("PUT_ID"));
        // The counts below pick their parameters from this list by position: 0 is the structure, 1
        // UP_ID, 2 STAN_ID, 3 the track. Changing the order here would silently bind the wrong
        // values.
        const SqlParams where{{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                              {QStringLiteral("UP_ID"), upId},
                              {QStringLiteral("STAN_ID"), stanId},
                              {QStringLiteral("PUT_ID"), track}};
        // A null UP_ID matches nothing, since SQL equality with null is not true, so the count is
        // 0. The station count below behaves the same way with a null STAN_ID.
        const int onMain =
            readValue(s,
                      QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= "
                                     ":CURR_DATE AND DATE_KD > :CURR_DATE AND UP_ID=:UP_ID AND PUTGL_ID=:PUT_ID AND "
                                     "C_DET = 10"),
                      {where[0], where[1], where[3]})
                .toInt();
        const int onStation =
            readValue(s,
                      QStringLiteral("SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_ND <= "
                                     ":CURR_DATE AND DATE_KD > :CURR_DATE AND STAN_ID=:STAN_ID AND PUTST_ID=:PUT_ID "
                                     "AND C_DET = 10"),
                      {where[0], where[2], where[3]})
                .toInt();
        if (onMain == 0 && onStation == 0)
            continue;
        const Variant nomValue = fieldOf(*rows, QStringLiteral("NOM")).value();
        // A label without ": " gives its last 7 characters here, unlike in SetZuvoTrackData, which
        // takes the beginning.
        const QString nom = trackNumberOf(nomValue.isClear() ? QString() : nomValue.toString(), 7, true);
        const int km = intOf(*rows, QStringLiteral("KM"));
        const int pkt = intOf(*rows, QStringLiteral("PKT"));
        const Variant mValue = fieldOf(*rows, QStringLiteral("M")).value();
        const double m = mValue.isClear() ? 0 : mValue.toDouble();
        SqlParams p{{QStringLiteral("KM"), Variant(km)},         {QStringLiteral("PKT"), Variant(pkt)},
                    {QStringLiteral("M"), Variant(m)},           {QStringLiteral("NOM"), Variant(nom)},
                    {QStringLiteral("I_ZUVO"), Variant(zuvoId)}, {QStringLiteral("PUT_ID"), track}};
        // The station id alone chooses the update: null or below 1 means a main track, found by
        // UP_ID and PUTGL_ID, and anything else a station track, found by STAN_ID and PUTST_ID.
        if (stanId.isNull() || stanId.toInt() < 1) {
            p.push_back({QStringLiteral("UP_ID"), upId});
            execute(s,
                    QStringLiteral("UPDATE IPI0.I_PUT_ZUVO SET KM = :KM, PKT=:PKT, M=:M, NOM=:NOM WHERE "
                                   "I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND "
                                   "UP_ID=:UP_ID AND PUTGL_ID=:PUT_ID AND C_DET = 10"),
                    p);
        } else {
            p.push_back({QStringLiteral("STAN_ID"), stanId});
            // Station links also get the position as one distance in metres, with kilometres and
            // pickets counted from 1. Kilometre 3, picket 4, metre 25 gives 2000 + 300 + 25 =
            // 2325.
            p.push_back({QStringLiteral("MS"), Variant((km - 1) * 1000.0 + (pkt - 1) * 100.0 + m)});
            execute(s,
                    QStringLiteral("UPDATE IPI0.I_PUT_ZUVO SET KM = :KM, PKT=:PKT, M=:M, MS=:MS, NOM=:NOM WHERE "
                                   "I_ZUVO=:I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND "
                                   "STAN_ID=:STAN_ID AND PUTST_ID=:PUT_ID AND C_DET = 10"),
                    p);
        }
    }
    t.commit();
}

// Replaces all PRED_UPM rows of pred804 with the current HG_PRED combinations of the listed
// distances and the checked UP_IDs. The kilometre ranges come from the packet, and
// ValidateTrackData later reads them as bounds.
void UpdatePRED_UPM(TableDataSession& s, const QString& predList, const Variant& upsData, int pred804)
{
    // The list is checked first: a list that is no list of ids is refused whatever else
    // comes with it.
    const std::vector<int> preds = parseIdList(predList, QStringLiteral("predlist"));
    // Without a packet the stored rows stay as they are. This differs from a packet in which
    // nothing is checked, which goes on to the delete.
    if (!upsData.isArray())
        return;
    auto ups = packetOf(s, upsData);
    // The leading 0 keeps the IN list from being empty, which would not be valid SQL. Should it
    // find rows with UP_ID 0, the locate below drops those the packet does not contain.
    std::vector<int> checked{0};
    for (ups->first(); !ups->eof(); ups->next())
        if (intOf(*ups, QStringLiteral("CHECKED")) == 1)
            checked.push_back(intOf(*ups, QStringLiteral("UP_ID")));

    Transaction t(s.database());
    execute(s, QStringLiteral("DELETE FROM IPI0.PRED_UPM WHERE PRED_ID=:PRED_ID"),
            {{QStringLiteral("PRED_ID"), Variant(pred804)}});
    struct Mapping {
        Variant pred, up, putgl;
    };
    // The whole result is collected first, so the reading query is done before the inserts start.
    std::vector<Mapping> mappings;
    {
        auto q = openQuery(s, QStringLiteral("SELECT DISTINCT GP.PRED_ID, GP.UP_ID, GP.PUTGL_ID FROM ICP0.HG_PRED GP "
                                             "WHERE GP.PRED_ID IN (%1) AND GP.UP_ID IN (%2) AND GP.DATE_ND <= "
                                             ":CURR_DATE AND GP.DATE_KD > :CURR_DATE ORDER BY 1, 2, 3")
                                  .arg(inList(preds), inList(checked)));
        for (; !q->eof(); q->next())
            mappings.push_back({q->field(0).value(), q->field(1).value(), q->field(2).value()});
    }
    for (const Mapping& m : mappings) {
        // Besides testing for the UP_ID, locate moves the dataset to that row, and KMN and KMK in
        // the insert are read from there.
        if (!ups->locate(QStringLiteral("UP_ID"), m.up))
            continue;
        execute(s,
                QStringLiteral("INSERT INTO IPI0.PRED_UPM (PRED_ID, MAP_PRED_ID, MAP_UP_ID, MAP_PUTGL_ID, KMN, MN, "
                               "KMK, MK, DATE_ND, DATE_KD) VALUES (:PRED_ID, :MAP_PRED_ID, :MAP_UP_ID, :MAP_PUTGL_ID, "
                               ":KMN, 0, :KMK, 0, '01.01.1900', '31.12.9999')"),
                {{QStringLiteral("PRED_ID"), Variant(pred804)},
                 {QStringLiteral("MAP_PRED_ID"), m.pred},
                 {QStringLiteral("MAP_UP_ID"), m.up},
                 {QStringLiteral("MAP_PUTGL_ID"), m.putgl},
                 {QStringLiteral("KMN"), valueOf(*ups, QStringLiteral("KMN"))},
                 {QStringLiteral("KMK"), valueOf(*ups, QStringLiteral("KMK"))}});
    }
    t.commit();
}

// The approach tracks are kept as bit masks in the common numeric preferences, one
// bit per id (ApproachTrackIdsOf tells which). Two masks of 32 bits for 64 ids each made
// ids 32 apart share one bit: choosing 1 chose 33 too.
Variant OTS_GetApproachTrackIDs(TableDataSession& s)
{
    // The decoding of bits into ids is left to ApproachTrackIdsOf, which gets each mask through
    // the callback. It has to agree with the layout that OTS_SetApproachTrackIDs writes.
    const std::vector<int> ids =
        ApproachTrackIdsOf([&s](int prefId, double defaultValue) { return GetUserPref(s, prefId, defaultValue); });
    Variant result = Variant::createArray(varInteger, {{1, int(ids.size())}});
    for (size_t i = 0; i < ids.size(); ++i)
        result.set(int(i) + 1, Variant(ids[i]));
    return result;
}

// Stores the full choice, not a change to it: ids that are not passed lose their bit, and a value
// that is no array clears all four masks.
void OTS_SetApproachTrackIDs(TableDataSession& s, const Variant& ids)
{
    uint32_t masks[4] = {0, 0, 0, 0};  // 270, 272, 271, 273
    if (ids.isArray()) {
        for (int i = ids.lowBound(); i <= ids.highBound(); ++i) {
            const Variant v = ids.at(i);
            if (v.isClear())
                continue;
            const int id = v.toInt();
            // Four masks of 32 bits hold 128 ids. Others are ignored, since they would index past
            // the array.
            if (id < 1 || id > 128)
                continue;
            // Ids count from 1 and bits from 0. Id 33 has offset 32 and takes bit 0 of the second
            // mask; id 70 has offset 69 and takes bit 5 of the third, kept in preference 271.
            const int offset = id - 1;
            masks[offset / 32] |= 1u << (offset % 32);
        }
    }
    Transaction t(s.database());
    // The mask is stored as a signed 32-bit number, so id 32 alone sets the top bit and gives
    // -2147483648. A double holds each such value exactly. All four are written in one transaction
    // because together they form a single choice.
    SetUserPref(s, 270, double(int32_t(masks[0])));
    SetUserPref(s, 272, double(int32_t(masks[1])));
    SetUserPref(s, 271, double(int32_t(masks[2])));
    SetUserPref(s, 273, double(int32_t(masks[3])));
    t.commit();
}

// Replaces the current parts of a tunnel. Null or empty input only deletes; otherwise each array
// element lists the sections of one part, and the part's number is its place in the array counted
// from 1.
void OTS_TonelPartUpdate(TableDataSession& s, int zuvoId, const Variant& parts)
{
    // The sections of every part, read before anything changes.
    std::vector<std::vector<int>> sections;
    if (!parts.isNull() && !parts.isEmpty()) {
        if (!parts.isArray())
            throw EMaintenanceError(textOf(StructText::TunnelPartsBad));
        for (int i = parts.lowBound(); i <= parts.highBound(); ++i) {
            const Variant item = parts.at(i);
            sections.push_back(
                parseIdList(item.isClear() ? QString() : item.toString(), QStringLiteral("Data[%1]").arg(i)));
        }
    }
    Transaction t(s.database());
    execute(s,
            QStringLiteral("DELETE FROM IPI0.I_TONEL_PART WHERE I_ZUVO = :I_ZUVO AND DATE_ND <= :CURR_DATE AND "
                           "DATE_KD > :CURR_DATE"),
            {{QStringLiteral("I_ZUVO"), Variant(zuvoId)}});
    if (!parts.isNull() && !parts.isEmpty()) {
        // The new row takes its dates and keys from the section it refers to, through a subquery
        // for each column. Such a subquery must find at most one section row, and if it finds none
        // the column becomes null.
        const QString section = QStringLiteral(
            "(select %1 from ipi0.i_ychton where i_zuvo = :I_ZUVO and  n_det = :N_DET and date_nd <= :CURR_DATE and "
            "date_kd >= :CURR_DATE)");
        // A section table without element keys of its own leaves the part's key empty.
        const bool sectionKeys = TableColumns(s.database(), QStringLiteral("IPI0"), QStringLiteral("I_YCHTON"))
                                     .contains(QLatin1String("H_N_DET"));
        const QString sql =
            QStringLiteral("INSERT INTO IPI0.I_TONEL_PART (i_zuvo, n_det, n_part, date_nd, date_kd, h_i_zuvo, h_n_det) "
                           "VALUES (:I_ZUVO, :N_DET, :N_PART, %1, %2, %3, %4)")
                .arg(section.arg(QStringLiteral("date_nd")), section.arg(QStringLiteral("date_kd")),
                     section.arg(QStringLiteral("h_i_zuvo")),
                     sectionKeys ? section.arg(QStringLiteral("h_n_det")) : QStringLiteral("NULL"));
        // Sections 1, 2 in the first part and 3 in the second give the N_DET and N_PART pairs 1-1,
        // 2-1 and 3-2. A part without sections inserts nothing but still uses up its number.
        for (size_t part = 0; part < sections.size(); ++part)
            for (int nDet : sections[part])
                execute(s, sql,
                        {{QStringLiteral("I_ZUVO"), Variant(zuvoId)},
                         {QStringLiteral("N_DET"), Variant(nDet)},
                         {QStringLiteral("N_PART"), Variant(int(part) + 1)}});
    }
    t.commit();
}

// Makes sure the pair of C_DEF and C_ELEM exists. The result is true both when the pair was
// already there and when it was added, and false only when either code is zero, in which case the
// database is not touched.
bool ELDEF_CheckAndUpdate(TableDataSession& s, int cDef, double cElem)
{
    if (cDef == 0 || cElem == 0)
        return false;
    Transaction t(s.database());
    const int known = readValue(s,
                                QStringLiteral("SELECT COUNT(*) FROM IPI0.ELDEF WHERE C_DEF = :C_DEF AND C_ELEM = "
                                               ":C_ELEM"),
                                {{QStringLiteral("C_DEF"), Variant(cDef)}, {QStringLiteral("C_ELEM"), Variant(cElem)}})
                          .toInt();
    if (known == 0) {
        // The next number is one above the highest in the whole table, not per C_DEF. On an empty
        // table max(N) is null, which counts as 0, so the first row gets 1.
        const Variant last = readValue(s, QStringLiteral("SELECT max(N) FROM IPI0.ELDEF"));
        execute(s,
                QStringLiteral("INSERT INTO IPI0.ELDEF (N, C_ELEM, C_DEF, DATE_ND, DATE_KD) VALUES (:N, :C_ELEM, "
                               ":C_DEF, '01.01.1900', '31.12.9999')"),
                {{QStringLiteral("N"), Variant((last.isClear() ? 0 : last.toInt()) + 1)},
                 {QStringLiteral("C_ELEM"), Variant(cElem)},
                 {QStringLiteral("C_DEF"), Variant(cDef)}});
    }
    t.commit();
    return true;
}

// Returns an array of I_ZUVO and H_I_ZUVO pairs for the current structures of a distance, or null
// rather than an empty array when there are none, so callers must test for null before reading
// bounds.
Variant GetZuvoByPRED_ID(TableDataSession& s, int predId)
{
    const SqlParams p{{QStringLiteral("PRED_ID"), Variant(predId)}};
    const int n = readValue(s,
                            QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE PRED_ID=:PRED_ID AND DATE_ND <= "
                                           ":CURR_DATE AND DATE_KD > :CURR_DATE "),
                            p)
                      .toInt();
    if (n == 0)
        return Variant::null();
    auto q = openQuery(s,
                       QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE PRED_ID=:PRED_ID AND DATE_ND <= "
                                      ":CURR_DATE AND DATE_KD > :CURR_DATE "),
                       p);
    Variant result = Variant::createArray(varVariant, {{1, n}, {1, 2}});
    // The array was sized by a separate count, so the loop also stops at n in case the second
    // query returns more rows than were counted.
    for (int row = 1; !q->eof() && row <= n; q->next(), ++row) {
        result.set(row, 1, q->field(0).value());
        result.set(row, 2, q->field(1).value());
    }
    return result;
}
