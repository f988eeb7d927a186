/*
 * Checks one table record against the rules of its table and returns the messages of the failed
 * rules as one text. CheckTableRecord finds the rules by table name, joins the record, the
 * connection and the moment of the check in a CheckRun, and runs the rules in order; an empty
 * message means a pass. The helpers in between are tests for such rules. Those that look into
 * other tables either query the database or use lists read beforehand for many structures, when
 * the request carries them, so both ways have to apply the same conditions.
 */
#include "structures/checks.h"

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/db/query.h"
#include "structures/checks_rules.h"

#include <map>

namespace CheckTexts {
// The messages are UTF-8 and carry their own "\r\n" breaks, the same break appendMessage puts
// between two messages. FixedRule decodes them with fromUtf8; fromLatin1, used for field names
// here, would garble the Cyrillic.
const char* const kSpanNumber = "Проверьте номер пролетного строения - \r\nзначение должно быть больше нуля.";
const char* const kSpanMaterial =
    "Проверьте материал пролетного строения - \r\nзначение должно быть указано обязательно";
const char* const kSpanSystem =
    "Проверьте статическую схему пролетного строения - \r\nзначение должно быть указано обязательно.";
const char* const kSpanStructure =
    "Проверьте несущую конструкцию пролетного строения - \r\nзначение должно быть указано обязательно.";
const char* const kSpanYears = "Проверьте года установки и изготовления ПС.\r\nГод установки должен быть больше либо "
                               "равен\r\nгоду изготовления в пределах от 1850 до текущего года.";
const char* const kSpanLengths = "Проверьте длины ПС - полная длина должна быть\r\nбольше нуля и должно соблюдаться "
                                 "условие:\r\nL полная > L расчетная > L в свету.";
const char* const kSupportNumber = "Проверьте номер опоры - \r\nзначение не должно быть отрицательным.";
const char* const kSupportYear =
    "Проверьте год постройки опоры.\r\nОн должен быть указан в пределах\r\nот 1850 до текущего года.";
const char* const kSupportKind = "Конструкция и тип опоры должны быть\r\nуказаны обязательно!";
const char* const kSupportHeight = "Проверьте высоту опоры.\r\nОна должена быть больше 0.";
const char* const kSupportFoundation = "Проверьте глубину заложения фундамента.\r\nОна должена быть больше 0.";
const char* const kSupportMissing = "Проверьте номер опоры - возможно,\r\nуказанная опора не существует";
const char* const kMaterials = "Проверьте материалы - они должны быть указаны обязательно.";
const char* const kSizesInMetres = "Проверьте размеры - они должны\r\nбыть больше 0 и указаны в метрах.";
const char* const kTrackNotFound = "Проверьте идентификатор пути - \r\n- указанный путь на сооружении не найден!";
}  // namespace CheckTexts

// ---- the record --------------------------------------------------------------------

Field& CheckRecord::field(const char* name) const
{
    return ds_.fieldByName(QString::fromLatin1(name));
}

bool CheckRecord::has(const char* name) const
{
    // Asks whether the column exists at all, whatever its value. given is the test for a value and
    // needs the column to be there.
    return ds_.findField(QString::fromLatin1(name)) != nullptr;
}

bool CheckRecord::given(const char* name) const
{
    return !field(name).isNull();
}

int32_t CheckRecord::integer(const char* name) const
{
    Field& f = field(name);
    // A null reads as 0 here and in number, so a rule that must tell a missing value from a real
    // zero has to ask given first, as Positive and Between do.
    return f.isNull() ? 0 : f.asInteger();
}

double CheckRecord::number(const char* name) const
{
    Field& f = field(name);
    return f.isNull() ? 0.0 : f.asFloat();
}

QString CheckRecord::text(const char* name) const
{
    return field(name).asString();
}

TDateTime CheckRecord::date(const char* name) const
{
    return field(name).asDateTime();
}

// ---- one run -----------------------------------------------------------------------

CheckRun::CheckRun(DataSet& record, Connection& connection, const CheckRequest& req)
    : rec(record), db(connection), request(req)
{
    // The clock is read once and both values come from that moment, so a run that passes midnight
    // at New Year cannot mix one year with the other year's date. A request with its own clock
    // fixes the moment for the whole run.
    const TDateTime moment = req.clock ? *req.clock : Clock::now();
    currentYear = YearOf(moment);
    today = DateOf(moment);
}

// Runs a query whose parameters are named after the record fields that fill them: {"I_ZUVO"} sets
// :I_ZUVO from the record's I_ZUVO. Values are bound as integers, so a null field goes in as 0.
// The caller owns the opened query.
std::unique_ptr<Query> CheckRun::open(const QString& sql, std::initializer_list<const char*> fields) const
{
    auto q = std::make_unique<Query>(db);
    q->setName(QStringLiteral("QueryCheck"));
    q->setParamCheck(fields.size() > 0);
    q->setSql(sql);
    for (const char* name : fields)
        q->paramByName(QString::fromLatin1(name)).setValue(Variant(rec.integer(name)));
    q->open();
    return q;
}

namespace {

// Null equals null and nothing else. Numbers and booleans compare as doubles, so an integer 20
// matches 20.0 even where their texts might differ; other pairs compare as text, so the string
// "20" also matches the number 20.
bool sameValue(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if ((a.isNumeric() || a.vtype() == varBoolean) && (b.isNumeric() || b.vtype() == varBoolean))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

}  // namespace

// Searches from the first row, wherever the query stood, and leaves it on the match or at the end
// when there is none. All keys must match in the same row.
bool CheckRun::locate(Query& q, const std::vector<std::pair<const char*, Variant>>& keys)
{
    // The fields are looked up once; their values follow the query as it moves from row to row.
    std::vector<Field*> fields;
    for (const auto& k : keys)
        fields.push_back(&q.fieldByName(QString::fromLatin1(k.first)));
    for (q.first(); !q.eof(); q.next()) {
        bool all = true;
        for (size_t i = 0; i < keys.size() && all; ++i)
            all = sameValue(fields[i]->value(), keys[i].second);
        if (all)
            return true;
    }
    return false;
}

// Turns a yes-or-no test into a rule. The returned function keeps its own copies of the decoded
// text and the test, so the rule does not depend on the arguments staying alive.
Rule FixedRule(const char* message, std::function<bool(CheckRun&)> passes)
{
    const QString text = QString::fromUtf8(message);
    return [text, passes = std::move(passes)](CheckRun& r) { return passes(r) ? QString() : text; };
}

// ---- helpers of the rule tables --------------------------------------------------

bool Between(CheckRun& r, const char* f, double lo, double hi)
{
    // A null fails rather than passes; EmptyOrBetween is the variant for optional fields. Both
    // limits are excluded: with 0 and 10, a value of 0 or 10 fails and 0.1 passes.
    if (!r.rec.given(f))
        return false;
    const double v = r.rec.number(f);
    return lo < v && v < hi;
}

bool EmptyOrBetween(CheckRun& r, const char* f, double lo, double hi)
{
    return r.rec.empty(f) || Between(r, f, lo, hi);
}

bool Positive(CheckRun& r, const char* f)
{
    return r.rec.given(f) && r.rec.number(f) > 0;
}

bool ZeroOrOne(CheckRun& r, const char* f)
{
    if (!r.rec.given(f))
        return false;
    const double v = r.rec.number(f);
    // The test is a range that includes 0 and stops short of 2; a null has already failed above.
    return 0 <= v && v < 2;
}

bool YearSince1850(CheckRun& r, const char* f)
{
    // 1850 is the first whole year that passes and the year of the check is the last. A null
    // fails, so optional years need the emptiness test that MakeAndSetYears adds.
    return r.rec.given(f) && r.rec.number(f) > 1849 && r.rec.number(f) <= r.currentYear;
}

// Each year may be empty on its own check, but a year in DATA_IZG requires one in DATA_UST that is
// not earlier. 1990 with 1990 passes, 1990 with 1985 fails, and 1990 with an empty DATA_UST fails;
// DATA_UST alone passes.
bool MakeAndSetYears(CheckRun& r)
{
    auto yearOk = [&](const char* f) { return r.rec.empty(f) || YearSince1850(r, f); };
    if (!yearOk("DATA_IZG") || !yearOk("DATA_UST"))
        return false;
    if (r.rec.given("DATA_IZG"))
        return r.rec.given("DATA_UST") && r.rec.number("DATA_UST") >= r.rec.number("DATA_IZG");
    return true;
}

bool SpanLengths(CheckRun& r)
{
    if (!Positive(r, "DLINA_P"))
        return false;
    // The order is tested when both other lengths are given, and strictly: 27.6 > 27 > 26.3
    // passes, while 27 > 27 > 26.3 fails. With one of them missing, a positive DLINA_P is enough.
    if (r.rec.given("DLINA_C") && r.rec.given("DLINA_R"))
        return r.rec.number("DLINA_P") > r.rec.number("DLINA_R") && r.rec.number("DLINA_R") > r.rec.number("DLINA_C");
    return true;
}

bool TrackOnStructure(CheckRun& r, const char* trackField, bool sidingTest)
{
    // With lists read beforehand no query is made. A structure missing from them has neither a
    // current row nor tracks, so the rule fails, as the queries below would make it fail.
    if (r.request.tracks) {
        const auto it = r.request.tracks->find(r.rec.integer("I_ZUVO"));
        if (it == r.request.tracks->end())
            return false;
        if (sidingTest && it->second.siding)
            return true;
        const Variant track(r.rec.integer(trackField));
        for (const Variant& t : it->second.tracks)
            if (sameValue(t, track))
                return true;
        return false;
    }
    const QString& d = r.d();
    if (sidingTest) {
        auto q = r.open(QStringLiteral("SELECT SPCSTANP_KOD FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND DATE_ND<='") + d +
                            QStringLiteral("' AND DATE_KD>'") + d + QStringLiteral("'"),
                        {"I_ZUVO"});
        // The first current row decides, and any value in SPCSTANP_KOD lets the record pass
        // without looking at its track. ReadStructureTracks takes the first row too, to give the
        // same answer.
        if (!q->isEmpty() && !q->field(0).isNull())
            return true;
    }
    const QString dates =
        QStringLiteral(" AND P.DATE_ND<='") + d + QStringLiteral("' AND P.DATE_KD>'") + d + QStringLiteral("'");
    auto q = r.open(
        QStringLiteral("SELECT DISTINCT P.PUTGL_ID AS ID_PUT FROM IPI0.I_PUT_ZUVO P WHERE P.I_ZUVO=:I_ZUVO") + dates +
            QStringLiteral(" UNION ALL SELECT DISTINCT P.PUTST_ID AS ID_PUT FROM IPI0.I_PUT_ZUVO P WHERE "
                           "P.I_ZUVO=:I_ZUVO") +
            dates,
        {"I_ZUVO"});
    // An empty track field is looked for as 0. Null ids in the union match nothing here, because
    // sameValue does not equate null with a number; TracksOfStructuresSql can therefore leave them
    // out.
    return CheckRun::locate(*q, {{"ID_PUT", Variant(r.rec.integer(trackField))}});
}

namespace {

// The current elements of the structures for which `where` holds, a union of every
// kind's table (" WHERE ..." put after each table's name).
QString elementsSql(const QString& where, const QString& dateText)
{
    struct Part {
        const char* select;
        const char* table;
    };
    // Several tables can feed one kind code, as the four span tables do for 20. The structure
    // itself counts as element 0 of kind 10, and I_LOOK numbers its rows in N, hence the alias.
    static const Part parts[] = {
        {"SELECT I_ZUVO, 0 AS N_DET, 10 AS C_DET  FROM ", "IPI0.I_ZUVO"},
        {"SELECT I_ZUVO, N_DET, 20 AS C_DET  FROM ", "IPI0.I_PS"},
        {"SELECT I_ZUVO, N_DET, 20 AS C_DET  FROM ", "IPI0.I_ADPS"},
        {"SELECT I_ZUVO, N_DET, 20 AS C_DET  FROM ", "IPI0.I_PEPS"},
        {"SELECT I_ZUVO, N_DET, 20 AS C_DET  FROM ", "IPI0.I_AQUEDPS"},
        {"SELECT I_ZUVO, N_DET, 30 AS C_DET  FROM ", "IPI0.I_OP"},
        {"SELECT I_ZUVO, N_DET, 30 AS C_DET  FROM ", "IPI0.I_ADOP"},
        {"SELECT I_ZUVO, N_DET, 30 AS C_DET  FROM ", "IPI0.I_PEOP"},
        {"SELECT I_ZUVO, N_DET, 30 AS C_DET  FROM ", "IPI0.I_AQUEDOP"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 40 AS C_DET  FROM ", "IPI0.I_MP_B"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 40 AS C_DET  FROM ", "IPI0.I_MP_MB"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 40 AS C_DET  FROM ", "IPI0.I_MP_GBP"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 50 AS C_DET  FROM ", "IPI0.I_PESXK"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 50 AS C_DET  FROM ", "IPI0.I_PETSXK"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 50 AS C_DET  FROM ", "IPI0.I_GDP_SX"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 60 AS C_DET  FROM ", "IPI0.I_OCH"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 70 AS C_DET  FROM ", "IPI0.I_PODXOD"},
        {"SELECT DISTINCT I_ZUVO, N AS N_DET, 80 AS C_DET  FROM ", "IPI0.I_LOOK"},
        {"SELECT DISTINCT I_ZUVO, N_DET, 100 AS C_DET  FROM ", "IPI0.I_YCHTR"},
    };
    QString sql;
    for (size_t i = 0; i < std::size(parts); ++i) {
        // The two separators differ in leading blanks alone, which SQL ignores.
        if (i == 1)
            sql += QStringLiteral("   UNION ALL ");
        else if (i > 1)
            sql += QStringLiteral("  UNION ALL ");
        // The text in where must already contain the WHERE, because the date test is joined on
        // with AND. The date enters as a quoted literal, not as a parameter.
        sql += QString::fromLatin1(parts[i].select) + QString::fromLatin1(parts[i].table) + where +
               QStringLiteral(" AND DATE_ND <= '") + dateText + QStringLiteral("' AND DATE_KD > '") + dateText +
               QStringLiteral("'");
    }
    return sql;
}

}  // namespace

QString ElementsOfStructuresSql(const QString& structures, const QString& dateText)
{
    // The ids go into the text as they come, separated by commas, and an empty list would leave
    // "IN ()", which standard SQL does not accept. The other builders that take such a list need
    // at least one id for the same reason.
    return elementsSql(QStringLiteral(" WHERE I_ZUVO IN (") + structures + QStringLiteral(")"), dateText);
}

StructureElements ReadStructureElements(DataSet& rows)
{
    // The number comes first and the kind second; ElementOfStructure hands them to HasPair in that
    // order, and swapping one side would break the match.
    return ReadStructurePairs(rows, "N_DET", "C_DET");
}

// Groups the rows by structure, keeping their order and any repeats. A structure without rows gets
// no entry, which the lookups treat as not found.
StructureElements ReadStructurePairs(DataSet& rows, const char* first, const char* second)
{
    StructureElements pairs;
    Field& id = rows.fieldByName(QStringLiteral("I_ZUVO"));
    Field& a = rows.fieldByName(QString::fromLatin1(first));
    Field& b = rows.fieldByName(QString::fromLatin1(second));
    for (rows.first(); !rows.eof(); rows.next())
        pairs[id.asInteger()].emplace_back(a.value(), b.value());
    return pairs;
}

QString CurrentValuesOfStructuresSql(const char* table, const char* column, const QString& structures,
                                     const QString& dateText)
{
    // The column is given without a table prefix, since "T." is added here; ReadStructureValues
    // can then be called with the same name.
    return QStringLiteral("SELECT T.I_ZUVO, T.") + QString::fromLatin1(column) + QStringLiteral(" FROM ") +
           QString::fromLatin1(table) + QStringLiteral(" T WHERE T.I_ZUVO IN (") + structures +
           QStringLiteral(") AND T.DATE_ND<='") + dateText + QStringLiteral("' AND T.DATE_KD>'") + dateText +
           QStringLiteral("'");
}

StructureValues ReadStructureValues(DataSet& rows, const char* column)
{
    // Nulls are kept in the lists: FirstValueOf tells a row with a null from one with a value, and
    // HasValue can look for a null.
    StructureValues values;
    Field& id = rows.fieldByName(QStringLiteral("I_ZUVO"));
    Field& value = rows.fieldByName(QString::fromLatin1(column));
    for (rows.first(); !rows.eof(); rows.next())
        values[id.asInteger()].push_back(value.value());
    return values;
}

// Has three outcomes: a null value when the structure has no rows, the value when its rows agree,
// and nullopt when they do not. The last tells the caller that the order of the rows would decide
// the answer: 5 and 5 give 5, but 5 and 7, or 5 and null, give nullopt.
std::optional<Variant> FirstValueOf(const StructureValues& values, int32_t structure)
{
    const auto it = values.find(structure);
    if (it == values.end() || it->second.empty())
        return Variant::null();
    const Variant& first = it->second.front();
    // Stricter than sameValue alone: values that are equal as numbers but read differently as text
    // also count as disagreeing.
    for (const Variant& v : it->second)
        if (!sameValue(v, first) || (!v.isNull() && v.toString() != first.toString()))
            return std::nullopt;
    return first;
}

bool HasValue(const StructureValues& values, int32_t structure, const Variant& value)
{
    const auto it = values.find(structure);
    if (it == values.end())
        return false;
    for (const Variant& v : it->second)
        if (sameValue(v, value))
            return true;
    return false;
}

bool HasPair(const StructureElements& pairs, int32_t structure, const Variant& a, const Variant& b)
{
    const auto it = pairs.find(structure);
    if (it == pairs.end())
        return false;
    // Both values must come from one row: the pairs (1, 20) and (2, 30) do not contain (1, 30).
    for (const auto& [x, y] : it->second)
        if (sameValue(x, a) && sameValue(y, b))
            return true;
    return false;
}

QString SleeperDecksOfStructuresSql(const QString& structures, const QString& dateText)
{
    QString sql;
    for (const char* table : {"IPI0.I_MP_MB", "IPI0.I_MP_GBP"}) {
        if (!sql.isEmpty())
            sql += QStringLiteral(" UNION ALL ");
        sql += QStringLiteral("SELECT MP.I_ZUVO, MP.N_DET, MP.ID_PUT FROM ") + QString::fromLatin1(table) +
               QStringLiteral(" MP WHERE MP.I_ZUVO IN (") + structures + QStringLiteral(") AND MP.DATE_ND<='") +
               dateText + QStringLiteral("' AND MP.DATE_KD>'") + dateText + QStringLiteral("'");
    }
    return sql;
}

QString BallastDecksOfStructuresSql(const QString& structures, const QString& dateText)
{
    // Rows of I_MOSTTR belong to the structure as a whole, so they come out as kind 10, number 0,
    // the same pair elementsSql uses for the structure itself. Spans with C_TIP_MP 10 keep their
    // own number under kind 20.
    return QStringLiteral("SELECT P.I_ZUVO, 20 AS C_DET, P.N_DET FROM IPI0.I_PS P WHERE P.I_ZUVO IN (") + structures +
           QStringLiteral(") AND P.C_TIP_MP=10 AND P.DATE_ND<='") + dateText + QStringLiteral("' AND P.DATE_KD>'") +
           dateText +
           QStringLiteral("' UNION ALL SELECT MT.I_ZUVO, 10 AS C_DET, 0 AS N_DET FROM IPI0.I_MOSTTR MT WHERE "
                          "MT.I_ZUVO IN (") +
           structures + QStringLiteral(") AND MT.DATE_ND<='") + dateText + QStringLiteral("' AND MT.DATE_KD>'") +
           dateText + QStringLiteral("'");
}

QString DeckTypesOfStructuresSql(const QString& structures, const QString& dateText)
{
    // The deck type is not read from these tables; the table a row comes from stands for it, and
    // the code beside the name becomes the C_TIP_MP column.
    const std::pair<const char*, const char*> decks[] = {
        {"IPI0.I_MP_B", "10"}, {"IPI0.I_MP_MB", "20"}, {"IPI0.I_MP_GBP", "30"}, {"IPI0.I_MP_AD", "40"}};
    QString sql;
    // Bound by reference, so the test below compares pointers from this same array and holds for
    // its first entry.
    for (const auto& [table, type] : decks) {
        if (!sql.isEmpty())
            sql += QStringLiteral(" UNION ALL ");
        // The join on both I_ZUVO and H_I_ZUVO limits the decks to the version of the structure
        // that is current at the date. Checking the deck's own dates alone would also let in decks
        // of other versions.
        sql += QStringLiteral("SELECT DISTINCT MP.I_ZUVO, MP.N_DET, ") + QString::fromLatin1(type) +
               QStringLiteral(" AS C_TIP_MP FROM ") + QString::fromLatin1(table) +
               QStringLiteral(" MP, IPI0.I_ZUVO I WHERE I.I_ZUVO=MP.I_ZUVO AND I.H_I_ZUVO=MP.H_I_ZUVO AND MP.I_ZUVO "
                              "IN (") +
               structures + QStringLiteral(") AND I.DATE_ND<='") + dateText + QStringLiteral("' AND I.DATE_KD>'") +
               dateText + QStringLiteral("' AND MP.DATE_ND<='") + dateText + QStringLiteral("' AND MP.DATE_KD>'") +
               dateText + QStringLiteral("'");
        // Only the records of a span count on ballast.
        if (table == decks[0].first)
            sql += QStringLiteral(" AND MP.C_DET=20");
    }
    return sql;
}

QString SpansOfStructuresSql(const QString& structures, const QString& dateText)
{
    return QStringLiteral("SELECT P.I_ZUVO, P.N_DET, P.C_TIP_MP FROM IPI0.I_PS P WHERE P.I_ZUVO IN (") + structures +
           QStringLiteral(") AND P.DATE_ND<='") + dateText + QStringLiteral("' AND P.DATE_KD>'") + dateText +
           QStringLiteral("'");
}

QString DetailsOfStructuresSql(const QString& structures, const QString& dateText)
{
    return QStringLiteral("SELECT D.I_ZUVO, D.C_DET, D.N_DET FROM IPI0.I_DETAILS D WHERE D.I_ZUVO IN (") + structures +
           QStringLiteral(") AND D.DATE_ND<='") + dateText + QStringLiteral("' AND D.DATE_KD>'") + dateText +
           QStringLiteral("'");
}

QString SidingsOfStructuresSql(const QString& structures, const QString& dateText)
{
    // Rows with a null SPCSTANP_KOD are kept on purpose: ReadStructureTracks needs them to record
    // that the structure is not on a siding.
    return QStringLiteral("SELECT I_ZUVO, SPCSTANP_KOD FROM IPI0.I_ZUVO WHERE I_ZUVO IN (") + structures +
           QStringLiteral(") AND DATE_ND<='") + dateText + QStringLiteral("' AND DATE_KD>'") + dateText +
           QStringLiteral("'");
}

QString TracksOfStructuresSql(const QString& structures, const QString& dateText)
{
    // Both halves of the union share this text, so they pick the same rows. A row with both track
    // ids set gives two result rows, and a row with one gives one.
    const QString where = QStringLiteral(" FROM IPI0.I_PUT_ZUVO P WHERE P.I_ZUVO IN (") + structures +
                          QStringLiteral(") AND P.DATE_ND<='") + dateText + QStringLiteral("' AND P.DATE_KD>'") +
                          dateText + QStringLiteral("'");
    return QStringLiteral("SELECT P.I_ZUVO, P.PUTGL_ID AS ID_PUT") + where +
           QStringLiteral(" AND P.PUTGL_ID IS NOT NULL UNION ALL SELECT P.I_ZUVO, P.PUTST_ID AS ID_PUT") + where +
           QStringLiteral(" AND P.PUTST_ID IS NOT NULL");
}

StructureTracks ReadStructureTracks(DataSet& sidings, DataSet& tracks)
{
    // The sidings have to be read before the tracks. try_emplace marks a row as the first one when
    // it creates the entry; if the tracks had already created it, the siding would not be set.
    StructureTracks links;
    Field& sidingOf = sidings.fieldByName(QStringLiteral("I_ZUVO"));
    Field& siding = sidings.fieldByName(QStringLiteral("SPCSTANP_KOD"));
    // A structure's first current row tells its siding, as the rule's own read does.
    for (sidings.first(); !sidings.eof(); sidings.next())
        if (links.try_emplace(sidingOf.asInteger()).second)
            links[sidingOf.asInteger()].siding = !siding.isNull();
    Field& trackOf = tracks.fieldByName(QStringLiteral("I_ZUVO"));
    Field& track = tracks.fieldByName(QStringLiteral("ID_PUT"));
    for (tracks.first(); !tracks.eof(); tracks.next())
        links[trackOf.asInteger()].tracks.push_back(track.value());
    return links;
}

bool ElementOfStructure(CheckRun& r)
{
    // The values are taken raw, not through integer, so a null number stays null and does not
    // match element 0.
    const Variant number = r.rec.field("N_DET").value();
    const Variant kind = r.rec.field("C_DET").value();
    if (r.request.elements)
        return HasPair(*r.request.elements, r.rec.integer("I_ZUVO"), number, kind);
    auto q = r.open(elementsSql(QStringLiteral(" WHERE I_ZUVO = :I_ZUVO"), r.d()), {"I_ZUVO"});
    return CheckRun::locate(*q, {{"N_DET", number}, {"C_DET", kind}});
}

// ---- the dispatcher ------------------------------------------------------------------

namespace {

// Changes just a to z, by the fixed distance of 32 between the cases ('a' is 97, 'A' is 65). Other
// letters stay as they are, and the result does not depend on the locale.
QString upperLatin(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// The message of a failed rule joined to the text so far.
void appendMessage(QString& text, const QString& message)
{
    // The first message is taken as it is; from the second on the joined text is trimmed as a
    // whole. "A" and then "B" give "A\r\nB".
    if (text.isEmpty()) {
        text = message;
        return;
    }
    text = Trim(text + QStringLiteral("\r\n") + message);
}

const std::map<QString, TableCheck>& checksByName()
{
    // Built on the first call and kept for the life of the program. The names go in as written,
    // while lookups convert theirs to upper case, so a check must be listed under an upper-case
    // name to be found.
    static const std::map<QString, TableCheck> checks = [] {
        std::map<QString, TableCheck> m;
        // When two families list the same table, emplace keeps the earlier one, so the order here
        // decides. The key is made from c.name before the check is moved, as std::move itself
        // moves nothing.
        for (auto family : {BridgeTableChecks, RoadTableChecks, PipeTableChecks})
            for (TableCheck& c : family())
                m.emplace(QString::fromLatin1(c.name), std::move(c));
        return m;
    }();
    return checks;
}

// Rules run in table order, and without stopAtFirst they go on after a failure. A rule therefore
// cannot assume that the ones before it passed and has to handle nulls itself.
QString runRules(const TableCheck& check, CheckRun& run, bool stopAtFirst)
{
    QString text;
    for (const Rule& rule : check.rules) {
        const QString message = rule(run);
        if (message.isEmpty())
            continue;
        appendMessage(text, message);
        if (stopAtFirst)
            break;
    }
    return text;
}

}  // namespace

QString CheckTableRecord(const QString& tableName, DataSet& record, Connection& connection, const CheckRequest& request)
{
    const auto& checks = checksByName();
    const auto it = checks.find(upperLatin(tableName));
    // A table without checks gives the same empty text as a record that passes; HasTableCheck
    // tells the two apart.
    if (it == checks.end())
        return {};
    CheckRun run(record, connection, request);
    return runRules(it->second, run, request.stopAtFirst);
}

bool HasTableCheck(const QString& tableName)
{
    return checksByName().count(upperLatin(tableName)) > 0;
}

QStringList TableCheckNames()
{
    QStringList names;
    // The map is ordered by key, so the names come out sorted, not in the order of the families.
    for (const auto& [name, check] : checksByName())
        names << name;
    return names;
}
