/*
 * Turns a lookup name into the lines of a SELECT; nothing here runs a query. BuildLookupSql tries
 * its own names and the IPI0 classifier tables, then the dictionary entries, and last a bare class
 * number; the first match ends the search. The dictionary entries form one list, built on first
 * use and searched by name or by class number. LookupBuilder adds the parts the branches share:
 * railway condition, scope and dates. Some texts hold the current date as a quoted literal and
 * others leave a :CURR_DATE parameter, which must be bound before the query opens.
 */
#include "core/data/lookups.h"

#include "core/process/globals.h"
#include "platform/format.h"

namespace {

// Fixed texts of the catalogue lookups.
const char16_t kPutin[] =
    u"SELECT  PUT.I_ZUVO, PUT.PUTGL_ID AS PUT_ID,   PUT.C_DET,   PUT.N_DET,   PUTGL.NOM AS NOM FROM   IPI0.I_PUT_ZUVO "
    u"PUT,   IC01.PH_PUTGL PUTGL WHERE   PUT.PUTGL_ID = PUTGL.PUTGL_ID  AND (PUT.DATE_ND <= :CURR_DATE AND PUT.DATE_KD "
    u"> :CURR_DATE AND   PUTGL.DATE_ND <= :CURR_DATE AND PUTGL.DATE_KD > :CURR_DATE)  UNION ALL  SELECT   PUT.I_ZUVO,  "
    u" PUT.PUTST_ID AS PUT_ID,   PUT.C_DET,   PUT.N_DET,   PUTST.PUTST_NOMSTP AS NOM FROM   IPI0.I_PUT_ZUVO PUT,   "
    u"IC00.PUTST PUTST WHERE   PUT.PUTST_ID = PUTST.PUTST_ID   AND (PUT.DATE_ND <= :CURR_DATE AND PUT.DATE_KD > "
    u":CURR_DATE) ";
// The join through ELDEF adds the element's columns, so a definition tied to two elements gives
// two rows, and one without a valid ELDEF row is absent. ELDEF and S_DEF are tested against the
// date, S_ELEM is not.
const char16_t kSDef[] = u"SELECT DISTINCT    S_DEF.*,    S_ELEM.N_ELEM, S_ELEM.C_ELEM FROM    IPI0.S_DEF S_DEF,    "
                         u"IPI0.ELDEF ELDEF, IPI0.S_ELEM S_ELEM WHERE    ELDEF.C_ELEM = S_ELEM.C_ELEM AND    "
                         u"ELDEF.C_DEF = S_DEF.C_DEF AND ELDEF.DATE_ND<=:CURR_DATE AND ELDEF.DATE_KD > :CURR_DATE AND "
                         u"S_DEF.DATE_ND<=:CURR_DATE AND S_DEF.DATE_KD > :CURR_DATE ORDER BY S_DEF.N_DEF";
// Without the ELDEF join each valid definition appears, whether or not an element is tied to it.
const char16_t kSDefPure[] = u"SELECT DISTINCT    S_DEF.* FROM    IPI0.S_DEF S_DEF WHERE    S_DEF.DATE_ND<=:CURR_DATE "
                             u"AND S_DEF.DATE_KD > :CURR_DATE ORDER BY S_DEF.N_DEF";
// N_QUAL is replaced by a display text: a name 'X' with KAT 2 reads 'X, 2 категория'. CHAR without
// a length is one character in standard SQL, so this counts on a one-digit KAT.
const char16_t kSQual[] =
    u"SELECT    S_QUAL.C_QUAL,    (S_QUAL.N_QUAL || ', ' || CAST(S_QUAL.KAT AS CHAR) || ' категория') AS N_QUAL,    "
    u"S_QUAL.KAT,    S_QUAL.B_OTS,    S_QUAL.D_OTS,    S_QUAL.G_OTS,    S_QUAL.R_OTS,    S_QUAL.C_DEF FROM    "
    u"IPI0.S_QUAL S_QUAL WHERE    S_QUAL.DATE_ND<=:CURR_DATE AND S_QUAL.DATE_KD > :CURR_DATE ORDER BY S_QUAL.C_DEF, "
    u"S_QUAL.C_QUAL ";
const char16_t kSStepr[] =
    u"SELECT    S_STEPR.*,    S_RAZ.N_RAZ FROM    IPI0.S_STEPR S_STEPR LEFT OUTER JOIN    IPI0.S_RAZ S_RAZ ON "
    u"(S_STEPR.C_RAZ = S_RAZ.C_RAZ) WHERE    S_STEPR.DATE_ND<=:CURR_DATE AND S_STEPR.DATE_KD > :CURR_DATE AND "
    u"S_RAZ.DATE_ND<=:CURR_DATE AND S_RAZ.DATE_KD > :CURR_DATE ORDER BY S_STEPR.C_DEF, S_STEPR.C_STEPR ";
// N_STEPR becomes a range text with three forms: only MAX set ('менее'), only MIN set ('от ... и
// более'), otherwise 'от ... до ...'. Numbers lose their trailing zeros by turning zeros into
// blanks, trimming, and turning the inner blanks back: '10.50' becomes '1 .5', then '10.5'. '5.00'
// leaves '5.', and the outermost REPLACE drops that point together with the blank before the unit.
// The number's text must have a decimal point: a bare '10' would shrink to '1'. REAL_STEPR keeps
// the plain name.
const char16_t kSSteprD[] =
    u"SELECT    S_STEPR.C_STEPR,    CASE       WHEN (S_STEPR.MIN IS NULL AND S_STEPR.MAX IS NOT NULL) THEN "
    u"CAST(REPLACE(CAST((S_STEPR.N_STEPR || ' менее ' || REPLACE(REPLACE(LTRIM(REPLACE(RTRIM(REPLACE(CAST(S_STEPR.MAX "
    u"AS CHAR(12)), '0', ' ')), ' .', '0.')), ' ', '0'), '. ', ' ') || ' ' || S_RAZ.N_RAZ || ', ' || CAST(S_STEPR.KAT "
    u"AS CHAR) || ' категория' ) AS CHAR(80)), '. ', ' ') AS CHAR(80))       WHEN (S_STEPR.MIN IS NOT NULL AND "
    u"S_STEPR.MAX IS NULL) THEN CAST(REPLACE(CAST((S_STEPR.N_STEPR || ' от ' || "
    u"REPLACE(REPLACE(LTRIM(REPLACE(RTRIM(REPLACE(CAST(S_STEPR.MIN AS CHAR(12)), '0', ' ')), ' .', '0.')), ' ', '0'), "
    u"'. ', ' ') || ' ' || S_RAZ.N_RAZ || ' и более, ' || CAST(S_STEPR.KAT AS CHAR) || ' категория' ) AS CHAR(80)), '. "
    u"', ' ') AS CHAR(80))       ELSE CAST(REPLACE(CAST((S_STEPR.N_STEPR || ' от ' || "
    u"REPLACE(LTRIM(REPLACE(RTRIM(REPLACE(CAST(S_STEPR.MIN AS CHAR(12)), '0', ' ')), ' .', '0.')), ' ', '0') || ' до ' "
    u"|| REPLACE(REPLACE(LTRIM(REPLACE(RTRIM(REPLACE(CAST(S_STEPR.MAX AS CHAR(12)), '0', ' ')), ' .', '0.')), ' ', "
    u"'0'), '. ', ' ') || ' ' || S_RAZ.N_RAZ || ', ' || CAST(S_STEPR.KAT AS CHAR) || ' категория') AS CHAR(80)), '. ', "
    u"' ') AS CHAR(80))    END AS N_STEPR,    S_RAZ.N_RAZ,    S_STEPR.MIN,    S_STEPR.MAX,    S_STEPR.KAT,    "
    u"S_STEPR.B_OTS,    S_STEPR.D_OTS,    S_STEPR.G_OTS,    S_STEPR.R_OTS,    S_RAZ.C_RAZ,    S_STEPR.N_STEPR AS "
    u"REAL_STEPR, S_STEPR.C_DEF FROM    IPI0.S_STEPR S_STEPR LEFT OUTER JOIN    IPI0.S_RAZ S_RAZ ON (S_STEPR.C_RAZ = "
    u"S_RAZ.C_RAZ) WHERE    S_STEPR.DATE_ND<=:CURR_DATE AND S_STEPR.DATE_KD > :CURR_DATE ORDER BY S_STEPR.C_DEF, "
    u"S_STEPR.C_STEPR ";
// One row per definition, name and unit, with the MIN values of the group added up; SUM passes
// over Nulls. N_STEPR is returned a second time as DEFAULT_NAME.
const char16_t kStepr[] = u"SELECT    S_STEPR.N_STEPR,    S_RAZ.N_RAZ,    SUM(S_STEPR.MIN) AS VAL, S_STEPR.C_DEF, "
                          u"S_STEPR.N_STEPR AS DEFAULT_NAME FROM    IPI0.S_STEPR S_STEPR LEFT OUTER JOIN    IPI0.S_RAZ "
                          u"S_RAZ ON (S_STEPR.C_RAZ = S_RAZ.C_RAZ) WHERE     S_STEPR.DATE_ND<=:CURR_DATE AND "
                          u"S_STEPR.DATE_KD > :CURR_DATE GROUP BY    S_STEPR.C_DEF, S_STEPR.N_STEPR,    S_RAZ.N_RAZ ";
// ORDER BY 2 sorts on the name cut to 254 characters. The join to S_RAZ is an inner one, so a work
// without a unit is left out, whereas the S_RWORK$ lookup keeps it.
const char16_t kWorksSql[] =
    u"SELECT SR.C_RWORK, cast(SR.N_RWORK as char(254)) AS N_RWORK, SR.TRUD, SR.RAZR, SR.O_ZPL, SR.STOIM, SR.PRIM, "
    u"SR.N_GL, RAZ.N_RAZ, RAZ.C_RAZ FROM IPI0.S_RWORK SR, IPI0.S_RAZ RAZ WHERE SR.C_RAZ=RAZ.C_RAZ AND "
    u"SR.DATE_ND<=:CURR_DATE AND SR.DATE_KD > :CURR_DATE ORDER BY 2 ";

// A row counts from DATE_ND up to, but not including, DATE_KD, so of two versions that meet on one
// day only the later is read on that day. It starts with AND, so the text before it must already
// have a WHERE. ORDER BY 2 means the second selected column: the order of an entry's columns
// decides its sorting.
const QString kDateFilter = QStringLiteral(" AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY 2");

// For a name of the S_ family: S_TYPVO with class 1452 selects OBJECT_KOD AS C_TYPVO and
// OBJECT_NAME AS N_TYPVO where CLASS_ID = 1452. Both uses of %1 take the suffix in a single arg()
// call.
DictionaryEntry standardEntry(const char* name, int32_t classId)
{
    const QString n = QString::fromLatin1(name);
    const QString suffix = n.mid(2);  // S_TYPVO -> TYPVO
    return {n, classId,
            QStringLiteral(
                "Select distinct OBJECT_KOD AS C_%1, OBJECT_NAME AS N_%1 From IC00.H_DIC_OBJECTS Where CLASS_ID = %2")
                    .arg(suffix)
                    .arg(classId) +
                kDateFilter};
}

// For entries whose columns don't follow the C_/N_ pattern. The column list is placed after
// "Select" as it stands, so it brings its own "distinct" where one is wanted, and its second
// column is the one sorted on.
DictionaryEntry specialEntry(const char* name, int32_t classId, const char* columns)
{
    return {QString::fromLatin1(name), classId,
            QStringLiteral("Select %1 From IC00.H_DIC_OBJECTS Where CLASS_ID = %2")
                    .arg(QString::fromLatin1(columns))
                    .arg(classId) +
                kDateFilter};
}

// The order of the entries matters: several share a class number, and a search by number returns
// the first of them. Class 1453 therefore gives S_UNIT_REG and not S_UNIT, and class 1420 gives
// S_MT_PS.
std::vector<DictionaryEntry> makeDictionaryTable()
{
    std::vector<DictionaryEntry> t;
    // The stored code is shifted down by one: OBJECT_KOD 1 is returned as C_RP 0.
    t.push_back(specialEntry("S_RP", -2, "OBJECT_KOD - 1 AS C_RP, OBJECT_NAME AS N_RP"));
    // The expression swaps the codes 1 and 2 into a 1/0 pair: 1 * (-1) + 2 = 1 and 2 * (-1) + 2 =
    // 0. The two entries after it read the same class and differ only in their column names.
    t.push_back(specialEntry("S_PCH", -1, "distinct OBJECT_KOD*(-1) + 2 AS C_PCH, OBJECT_NAME AS N_PCH"));
    t.push_back(specialEntry("S_TEMPORAL", -1, "distinct OBJECT_KOD*(-1) + 2 AS TEMPORAL, OBJECT_NAME AS N_TEMPORAL"));
    t.push_back(specialEntry("S_YN", -1, "distinct OBJECT_KOD*(-1) + 2 AS C_YN, OBJECT_NAME AS N_YN"));
    t.push_back(
        specialEntry("RODBALLAST", 1454, "distinct OBJECT_KOD AS ID_RODBALLAST, OBJECT_NAME AS NAIM_RODBALLAST"));
    // Three columns here, with the short name second, so the rows come sorted by OBJECT_SNAME; the
    // same holds for S_UNIT.
    t.push_back(
        specialEntry("S_UNIT_REG", 1453,
                     "distinct OBJECT_KOD AS C_UNIT_REG, OBJECT_SNAME AS SN_UNIT_REG, OBJECT_NAME AS N_UNIT_REG"));
    t.push_back(
        specialEntry("S_UNIT", 1453, "distinct OBJECT_KOD AS C_UNIT, OBJECT_SNAME AS SN_UNIT, OBJECT_NAME AS N_UNIT"));
    static const std::pair<const char*, int32_t> standard[] = {
        {"S_TYPVO", 1452},  {"S_TYPPLAN", 1451}, {"S_TYPKO", 1450},   {"S_TPST", 1449},   {"S_TKOL", 1448},
        {"S_TIP_V", 1447},  {"S_TIP_S", 1446},   {"S_TIP_OP", 1445},  {"S_TIP_EL", 1444}, {"S_TGI", 1443},
        {"S_T_PS", 1442},   {"S_T_LES", 1441},   {"S_T_B", 1440},     {"S_SECH", 1439},   {"S_RASP", 1438},
        {"S_R_RN", 1437},   {"S_R_NAGR", 1436},  {"S_R_PCH", 1435},   {"S_R_GB", 1435},   {"S_PROP", 1434},
        {"SPAL", 1433},     {"S_POES", 1432},    {"S_OSNOV", 1431},   {"S_OGR", 1430},    {"S_NESK", 1429},
        {"S_NAGR", 1428},   {"S_ZS", 1427},      {"S_MS", 1427},      {"S_MET", 1426},    {"S_MATGI", 1425},
        {"S_MAT_R", 1424},  {"S_MAT_N", 1423},   {"S_KOD_MP", 1422},  {"S_KAT", 1421},    {"S_MT_PS", 1420},
        {"S_MKOL", 1420},   {"S_MAT_T", 1420},   {"S_MAT_STN", 1420}, {"S_MAT_ST", 1420}, {"S_MAT_POD", 1420},
        {"S_MAT_PN", 1420}, {"S_MAT_PK", 1420},  {"S_MAT_PER", 1420}, {"S_MAT_P", 1420},  {"S_MAT_O", 1420},
        {"S_MAT_F", 1420},  {"S_MAT", 1420},     {"S_KP", 1419},      {"S_GRUNT", 1418},  {"S_GAB", 1417},
        {"S_EVENT", 1416},  {"S_EP", 1415},      {"S_EL_T", 1414},    {"S_DET", 1413},    {"S_DERECT", 1412},
    };
    // For the two exceptions the class number is written again in the call and the one in the
    // array is not used, so a change of number has to be made in both places. They are handled
    // inside the loop, which keeps their place in the table.
    for (const auto& [name, cls] : standard) {
        // Two rows of the table name their columns differently from the family form.
        if (qstrcmp(name, "SPAL") == 0)
            t.push_back(specialEntry("SPAL", 1433, "distinct OBJECT_KOD AS ID_SPAL, OBJECT_NAME AS NAIM_SPAL"));
        else if (qstrcmp(name, "S_OGR") == 0)
            t.push_back(specialEntry("S_OGR", 1430, "distinct OBJECT_KOD AS C_VELOCE, OBJECT_NAME AS N_VELOCE"));
        else
            t.push_back(standardEntry(name, cls));
    }
    return t;
}

// Digits with an optional leading minus sign (at least one digit).
bool isClassNumber(const QString& s, int32_t& out)
{
    // Neither an empty text nor a lone "-" is a number. `out` is left as it was when the form is
    // wrong.
    if (s.isEmpty())
        return false;
    int i = s.startsWith(u'-') ? 1 : 0;
    if (i >= s.size())
        return false;
    // isDigit() also accepts the digits of other scripts, so the test against 127 keeps the text
    // to ASCII. A plus sign or a blank is refused as well, which is why callers that allow blanks
    // trim first.
    for (int k = i; k < s.size(); ++k)
        if (!s.at(k).isDigit() || s.at(k).unicode() > 127)
            return false;
    bool ok = false;
    // The form alone is not enough: "2147483648" consists of digits but doesn't fit 32 bits, and
    // toInt() reports that through `ok`.
    out = s.toInt(&ok);
    return ok;
}

// Builds the lines of one lookup.
class LookupBuilder {
public:
    // Lines go straight into the caller's list, which must outlive the builder. The date is
    // formatted once and quoted, ready to stand in the text, so `dateFormat` has to give a form
    // that the database reads as a date.
    LookupBuilder(QStringList& sql, QString railway, TDateTime date, const QString& dateFormat)
        : sql_(sql), railway_(std::move(railway)), d_(u'\'' + FormatDateTime(dateFormat, date) + u'\'')
    {
    }
    const QString& d() const { return d_; }
    void line(const QString& s) { sql_ << s; }
    // The railway condition; none for all railways.
    void railway(const QString& prefix)
    {
        // The prefix brings its own AND or WHERE, since only the caller knows whether a condition
        // came before. With code 17, "AND GS.DOR_KOD =" becomes "AND GS.DOR_KOD =17"; with "*" no
        // line is added, so no later line may rely on a WHERE that came from here.
        if (railway_ != QLatin1String("*"))
            sql_ << prefix + railway_;
    }
    // The structure scope line; returns whether one was added.
    bool scope(const Variant& scope, const QString& alias)
    {
        // No scope means no line and no WHERE; the returned false tells dates() to open the
        // condition itself.
        if (scope.isClear())
            return false;
        // A text scope is joined as one more item of the FROM list under the alias Z, so it must
        // be a table name or a bracketed SELECT that yields I_ZUVO. Because the line begins with a
        // comma, it has to follow the FROM clause directly, before any WHERE.
        if (scope.isString()) {
            sql_ << QStringLiteral(", ") + scope.toString() + QStringLiteral(" Z") + QStringLiteral(" WHERE ") + alias +
                        QStringLiteral("I_ZUVO=Z.I_ZUVO ");
            return true;
        }
        // Any other scope is read as the number of one I_ZUVO: 5 with the alias "D." gives "WHERE
        // D.I_ZUVO=5". The alias is passed with its dot.
        sql_ << QStringLiteral("WHERE ") + alias + QStringLiteral("I_ZUVO=") + QString::number(scope.toInt64());
        return true;
    }
    void dates(const QString& alias, bool afterScope)
    {
        // `afterScope` must be true exactly when a WHERE has been written; otherwise the statement
        // would have two of them or none.
        sql_ << (afterScope ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + alias +
                    QStringLiteral("DATE_ND<=") + d_;
        sql_ << QStringLiteral(" AND ") + alias + QStringLiteral("DATE_KD>") + d_;
    }
    // A structure-part table: select, scope, dates.
    void part(const QString& select, const QString& alias, const Variant& sc)
    {
        line(select);
        // scope() runs while the argument is evaluated, so its line is in the list before dates()
        // adds its own. `select` must therefore end with its FROM clause and have no WHERE.
        dates(alias, scope(sc, alias));
    }

private:
    // The caller's list, not a copy.
    QStringList& sql_;
    QString railway_;
    // The current date as a quoted literal, used in place of :CURR_DATE.
    QString d_;
};

}  // namespace

// The table is built on the first call and never changed afterwards, so the reference stays valid
// until the program ends, and concurrent first calls build it only once.
const std::vector<DictionaryEntry>& dictionaryTable()
{
    static const std::vector<DictionaryEntry> table = makeDictionaryTable();
    return table;
}

// The name is matched without regard to case, as the entries are held in upper case. When nothing
// matches, `sql` keeps its former value, unlike in the search by class.
bool FindDictionarySql(const QString& name, QString& sql)
{
    const QString n = name.toUpper();
    for (const DictionaryEntry& e : dictionaryTable()) {
        if (e.name == n) {
            sql = e.sql;
            return true;
        }
    }
    return false;
}

void FindDictionaryByClass(const QString& key, QString& sql)
{
    // Cleared first, so an empty text is the sign of "not found" for a key that is no number as
    // well as for an unknown class.
    sql.clear();
    int32_t cls = 0;
    if (!isClassNumber(key.trimmed(), cls))
        return;
    for (const DictionaryEntry& e : dictionaryTable()) {
        // The first entry of the class wins, so the column names returned are those of that entry:
        // 1435 gives C_R_PCH, although S_R_GB has the same class.
        if (e.classId == cls) {
            sql = e.sql;
            return;
        }
    }
}

QString BuildDictionarySql(int32_t classId)
{
    QString sql;
    // A class with an entry returns that entry's column names, for example C_TYPVO for 1452. Only
    // a class without one, such as 33, gets the plain OBJECT_KOD and OBJECT_NAME below, so a
    // caller can't count on fixed names.
    FindDictionaryByClass(QString::number(classId), sql);
    if (!sql.isEmpty())
        return sql;
    return QStringLiteral("Select distinct OBJECT_KOD, OBJECT_NAME From IC00.H_DIC_OBJECTS Where CLASS_ID = ") +
           QString::number(classId) + QStringLiteral(" AND DATE_ND <= :CURR_DATE ") +
           QStringLiteral("AND DATE_KD > :CURR_DATE ORDER BY 2");
}

// Meant to stand inside another statement: it is bracketed, has no ORDER BY, and leaves the alias
// to the caller. The columns are OBJECT_KOD and OBJECT_NAME for every class, even one with a
// dictionary entry. Without dates all versions are read, so an object whose name changed appears
// once per name.
QString DictionarySubquery(int32_t classId, bool withDates)
{
    return QStringLiteral("(Select distinct OBJECT_KOD, OBJECT_NAME From IC00.H_DIC_OBJECTS Where CLASS_ID = ") +
           QString::number(classId) +
           (withDates ? QStringLiteral(" AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE)") : QStringLiteral(")"));
}

// A name listed here is read from the IPI0 table of the same name, with columns made from the part
// after "S_". A new name needs a table with those columns and with DATE_ND and DATE_KD, or an
// exception in BuildLookupSql.
const QStringList& ipi0ClassifierNames()
{
    static const QStringList names = {
        QStringLiteral("S_ZUVO"),     QStringLiteral("S_KONST"),    QStringLiteral("S_KONTR"),
        QStringLiteral("S_NAPREG"),   QStringLiteral("S_PODXOD"),   QStringLiteral("S_RNNM"),
        QStringLiteral("S_RUS_P"),    QStringLiteral("S_SECHOP"),   QStringLiteral("S_SISTPS"),
        QStringLiteral("S_SMOTR"),    QStringLiteral("S_STOEK"),    QStringLiteral("S_TIP_F"),
        QStringLiteral("S_TIP_MP"),   QStringLiteral("S_TIP_OCH"),  QStringLiteral("S_TIP_OXR"),
        QStringLiteral("S_TIP_PRK"),  QStringLiteral("S_TIP_PRN"),  QStringLiteral("S_TIP_YP"),
        QStringLiteral("S_TR"),       QStringLiteral("S_TV"),       QStringLiteral("S_TYP"),
        QStringLiteral("S_TYPFTR"),   QStringLiteral("S_TYPFTR_K"), QStringLiteral("S_TYPFTR_N"),
        QStringLiteral("S_TYPOCH"),   QStringLiteral("S_TYPPRCH"),  QStringLiteral("S_TYPPREP"),
        QStringLiteral("S_TYPPRO"),   QStringLiteral("S_TYPPROOP"), QStringLiteral("S_TYPPS"),
        QStringLiteral("S_TYPREG"),   QStringLiteral("S_TYPUKL"),   QStringLiteral("S_TYP_OG_K"),
        QStringLiteral("S_TYP_OG_N"), QStringLiteral("S_T_K"),      QStringLiteral("S_U_EZD"),
        QStringLiteral("S_YKR"),      QStringLiteral("S_ZACH"),
    };
    return names;
}

// Returns true with the statement in `sql`, or false with an empty list for an unknown name. The
// entries must be joined with a blank or a line break, since some neither end nor begin with one.
// `scope` affects only the branches that go through part() or scope(), and the railway only those
// that call railway().
bool BuildLookupSql(const QString& name, QStringList& sql, const QString& railwayCode, TDateTime currentDate,
                    const QString& dateFormat, int32_t userId, const Variant& scope)
{
    sql.clear();
    // The railway code goes into the text: it is the user's own, read at login, but
    // anything other than a number or "*" is taken as no railway at all.
    QString railway = railwayCode.trimmed();
    int32_t railwayNumber = 0;
    // An empty code or one too large for 32 bits also ends up as "*". The number itself is not
    // used: the checked text goes into the SQL.
    if (railway != QLatin1String("*") && !isClassNumber(railway, railwayNumber))
        railway = QStringLiteral("*");
    LookupBuilder b(sql, railway, currentDate, dateFormat);
    const QString& D = b.d();
    // The comparison is case-sensitive, unlike the dictionary search at the end: "s_typvo" is
    // found there, but "stan" is found nowhere.
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };

    if (is({"STAN", "H_STAN"})) {
        // Both joined tables are tested against the date. A row with a Null COR_TIP is dropped
        // too, as a comparison with Null is not true.
        b.line(QStringLiteral("SELECT DISTINCT S.STAN_ID, S.VNAME, S.NAME, GS.PRED_ID, GS.DOR_KOD FROM IC00.H_STAN S, "
                              "ICP0.HS_PRED GS WHERE S.STAN_ID = GS.STAN_ID AND GS.DOR_KOD = S.DOR_KOD AND       "
                              "GS.DATE_ND <= ") +
               D + QStringLiteral(" AND GS.DATE_KD > ") + D + QStringLiteral(" ") +
               QStringLiteral("  AND S.DATE_ND <= ") + D + QStringLiteral(" AND S.DATE_KD > ") + D +
               QStringLiteral(" ") + QStringLiteral("  AND S.COR_TIP <> 'D'"));
        b.railway(QStringLiteral("AND GS.DOR_KOD ="));
        return true;
    }
    if (is({"PUTST", "H_PUTST"})) {
        // The label uses NOM or, when that is Null, N and K joined by a dash: 'A' and 'B' with the
        // object name 'X' give 'A-B (X) '.
        b.line(
            QStringLiteral("SELECT DISTINCT A.PUTST_ID, coalesce(A.NOM, A.N || '-' || A.K) || ' (' || "
                           "cast(B.OBJECT_NAME as varchar(18)) || ') ' AS PUTST_NOMSTP, A.STAN_ID, B.OBJECT_NAME AS "
                           "SPC, B.OBJECT_KOD AS SPC_ID, A.NOM AS PURE_NOM FROM ICP0.H_PUTST A, IC00.H_DIC_OBJECTS B, "
                           "ICP0.HS_PRED GS WHERE A.STAN_ID=GS.STAN_ID AND       GS.DATE_ND <= ") +
            D);
        b.line(QStringLiteral(" AND GS.DATE_KD > ") + D + QStringLiteral(" "));
        b.line(QStringLiteral("  AND A.DATE_ND <= ") + D + QStringLiteral(" AND A.DATE_KD > ") + D +
               QStringLiteral(" "));
        b.line(QStringLiteral("  AND B.DATE_ND <= ") + D + QStringLiteral(" AND B.DATE_KD > ") + D +
               QStringLiteral(" "));
        // The dictionary row is matched on OBJECT_ID, while the code returned as SPC_ID is its
        // OBJECT_KOD.
        b.line(QStringLiteral("  AND B.CLASS_ID=33 AND A.ID_TRA=B.OBJECT_ID "));
        // Has to come before the ORDER BY, which sorts by SPC and then by the label.
        b.railway(QStringLiteral("AND GS.DOR_KOD ="));
        b.line(QStringLiteral("ORDER BY 4, 2 "));
        return true;
    }
    if (is({"PUTGL"})) {
        b.line(
            QStringLiteral("SELECT DISTINCT PG.PUTGL_ID, PG.NOM, PG.UP_ID FROM IC01.PH_PUTGL PG, ICP0.HG_PRED GP WHERE "
                           "PG.PUTGL_ID = GP.PUTGL_ID AND       PG.DATE_ND <= ") +
            D + QStringLiteral(" AND PG.DATE_KD > ") + D + QStringLiteral(" AND ") +
            QStringLiteral("      GP.DATE_ND <= ") + D + QStringLiteral(" AND GP.DATE_KD > ") + D);
        // The railway is a column of HG_PRED, not of the track table, which is why that table is
        // joined; DISTINCT removes the repeats when several of its rows match.
        b.railway(QStringLiteral(" AND GP.DOR_KOD ="));
        return true;
    }
    if (is({"H_PODR", "ICP0.H_PODR"})) {
        b.line(QStringLiteral("SELECT DISTINCT PG.PODR_ID, PG.SNAME2 FROM ICP0.H_PODR PG WHERE       PG.DATE_ND <= ") +
               D + QStringLiteral(" AND PG.DATE_KD > ") + D + QStringLiteral(" AND PG.BOOL_DEL = 0 ") +
               QStringLiteral("      AND PG.ID_VD=503770 AND PG.ID_TYPE=502270 "));
        b.railway(QStringLiteral(" AND PG.DOR_KOD ="));
        return true;
    }
    if (is({"SPCSTANP", "SPC_PUT"})) {
        // Both names read the same rows and differ only in the name of the code column.
        b.line(name == QLatin1String("SPCSTANP") ? QStringLiteral("SELECT OBJECT_KOD AS SPCSTANP_KOD, OBJECT_NAME AS "
                                                                  "NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID=33")
                                                 : QStringLiteral("SELECT OBJECT_KOD AS SPC_PUT_ID, OBJECT_NAME AS "
                                                                  "NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID=33"));
        b.line(QStringLiteral(" AND DATE_ND<=") + D);
        b.line(QStringLiteral(" AND DATE_KD>") + D);
        return true;
    }
    if (is({"PRED", "H_PRED"})) {
        b.line(
            QStringLiteral("SELECT DISTINCT PRED.PRED_ID, coalesce((PRED.SNAME || ' ' || PRED.SNAME2), NAME) AS NAME, "
                           "PRED.DOR_KOD, PRED.NOM FROM IC01.PH_PRED  PRED"));
        // The brackets are needed: AND binds tighter than OR, so without them rows with GR_ID 25
        // would skip the railway, date and VD_ID conditions.
        b.line(QStringLiteral("WHERE (PRED.GR_ID=25 OR GR_ID=12)"));
        b.railway(QStringLiteral("AND PRED.DOR_KOD = "));
        b.line(QStringLiteral(" AND PRED.DATE_ND <= ") + D);
        // The trailing AND belongs to the next line, so the two must stay together.
        b.line(QStringLiteral(" AND PRED.DATE_KD > ") + D + QStringLiteral(" AND"));
        b.line(QStringLiteral("     PRED.VD_ID IN (802, 804, 12, 814)"));
        b.line(QStringLiteral(" ORDER BY PRED.NOM "));
        return true;
    }
    if (is({"DOR"})) {
        b.line(QStringLiteral("SELECT DOR_KOD, NAME FROM IC00.DOR "));
        // This is the only condition, hence the WHERE in the prefix; for all railways the table is
        // read whole.
        b.railway(QStringLiteral("WHERE DOR_KOD = "));
        return true;
    }
    // With any other locale number the name matches nothing further down, and the function returns
    // false.
    if (is({"KTL"}) && LocaleNumber() == 2) {
        b.line(QStringLiteral("SELECT DISTINCT PRED_ID, SNAME FROM IC00.H_PRED WHERE GR_ID = 12"));
        b.railway(QStringLiteral("AND DOR_KOD = "));
        b.line(QStringLiteral("ORDER BY 2"));
        return true;
    }
    if (is({"UP", "H_UP"})) {
        // Each part returns one row per UP_ID and PRED_ID with the smallest of its names. UNION
        // removes rows equal in all three columns, so a pair whose name differs between parts
        // still appears twice.
        const QString head = QStringLiteral("SELECT DISTINCT UP.UP_ID, MIN(UP.NAME) AS NAME, UP.PRED_ID");
        const QString group = QStringLiteral("GROUP BY UP.UP_ID, UP.PRED_ID ");
        b.line(head);
        b.line(QStringLiteral("FROM  ICP0.H_UP_PRED UP"));
        b.line(QStringLiteral("WHERE UP.DATE_ND <= ") + D + QStringLiteral(" AND UP.DATE_KD > ") + D);
        b.railway(QStringLiteral(" AND  UP.DOR_KOD = "));
        b.line(group);
        b.line(QStringLiteral("UNION"));
        b.line(head);
        b.line(QStringLiteral("FROM  ICP0.H_UP_PRED UP, IPI0.PRED_UPM I"));
        b.line(QStringLiteral("WHERE UP.UP_ID = I.MAP_UP_ID AND"));
        b.line(QStringLiteral("      UP.DATE_ND <= ") + D + QStringLiteral(" AND UP.DATE_KD > ") + D);
        b.railway(QStringLiteral(" AND  UP.DOR_KOD = "));
        b.line(group);
        b.line(QStringLiteral("UNION"));
        b.line(head);
        b.line(QStringLiteral("FROM  IPI0.UP_OTHER UP"));
        // UP_OTHER is read without dates, so the railway condition opens the WHERE here, where the
        // other parts add it with AND.
        b.railway(QStringLiteral("WHERE UP.DOR_KOD = "));
        b.line(group);
        return true;
    }
    if (is({"S_DET"})) {
        b.part(QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.C_DET, D.DET AS N_DET FROM IPI0.I_DETAILS D"),
               QStringLiteral("D."), scope);
        return true;
    }
    // The same column names as S_DET, but N_DET is the table's own N_DET and not its DET, and rows
    // are not made distinct.
    if (is({"N_DET", "I_DETAILS"})) {
        b.part(QStringLiteral("SELECT D.I_ZUVO, D.C_DET, D.N_DET FROM IPI0.I_DETAILS D"), QStringLiteral("D."), scope);
        return true;
    }
    if (is({"S_DET_B"})) {
        // The tests on C_DET and C_TIP_MP stand in the join and not in a WHERE, so details without
        // a match stay, with a Null C_TIP_MP.
        b.part(
            QStringLiteral("SELECT DISTINCT D.I_ZUVO, D.C_DET, D.DET AS N_DET, P.C_TIP_MP FROM IPI0.I_DETAILS D LEFT "
                           "OUTER JOIN IPI0.I_PS P ON (D.N_DET = P.N_DET AND D.C_DET = 20 AND P.C_TIP_MP=10)"),
            QStringLiteral("D."), scope);
        // Adds a fixed row, codes 10 and 10, for each I_ZUVO found in I_MOSTTR. Scope and dates
        // are written again, because each half of the UNION needs its own.
        b.part(QStringLiteral(" UNION SELECT MT.I_ZUVO, 10 AS C_DET, 'СООРУЖЕНИЕ' AS N_DET, 10 AS C_TIP_MP FROM "
                              "IPI0.I_MOSTTR MT"),
               QStringLiteral("MT."), scope);
        return true;
    }
    if (is({"N_PS_MP"})) {
        b.part(QStringLiteral("SELECT PS.I_ZUVO, PS.N_DET, PS.C_TIP_MP FROM IPI0.I_PS PS"), QStringLiteral("PS."),
               scope);
        return true;
    }
    if (is({"N_OP"})) {
        b.part(QStringLiteral("SELECT OP.I_ZUVO, OP.N_DET FROM IPI0.I_OP OP"), QStringLiteral("OP."), scope);
        return true;
    }
    if (is({"N_PEOP"})) {
        b.part(QStringLiteral("SELECT OP.I_ZUVO, OP.N_DET FROM IPI0.I_PEOP OP"), QStringLiteral("OP."), scope);
        return true;
    }
    if (is({"PUTIN"})) {
        // The text is fixed: scope and railway have no effect, and the date must be bound as
        // :CURR_DATE.
        b.line(QString::fromUtf16(kPutin));
        return true;
    }
    if (is({"PUTI_MB"})) {
        // Scope and dates are applied to I_MP_MB only; the dates of the other table are not
        // tested.
        b.part(QStringLiteral("SELECT DISTINCT P.I_ZUVO, P.PUT_ID, P.NOM, MP.N_DET FROM IPI0.I_PUT_ZUVO_V P INNER JOIN "
                              "IPI0.I_MP_MB MP ON (MP.I_ZUVO = P.I_ZUVO AND MP.ID_PUT = P.PUT_ID)"),
               QStringLiteral("MP."), scope);
        return true;
    }
    if (is({"PS_MB"})) {
        b.part(QStringLiteral("SELECT DISTINCT MP.I_ZUVO, MP.N_DET FROM IPI0.I_MP_MB MP"), QStringLiteral("MP."),
               scope);
        return true;
    }
    if (is({"PS_MP_AD"})) {
        b.part(QStringLiteral("SELECT DISTINCT PS.I_ZUVO, PS.N_DET FROM IPI0.I_ADPS PS "), QStringLiteral("PS."),
               scope);
        b.line(QStringLiteral("UNION ALL SELECT DISTINCT PS.I_ZUVO, PS.N_DET FROM IPI0.I_PS PS "));
        // part() can't be followed blindly by the extra condition, since the position of the WHERE
        // depends on the scope. With a scope it is already there; without one dates() writes it,
        // so the C_TIP_MP line has to come after.
        const bool scoped = b.scope(scope, QStringLiteral("PS."));
        if (scoped) {
            b.line(QStringLiteral(" AND PS.C_TIP_MP=40"));
            b.dates(QStringLiteral("PS."), true);
        } else {
            b.dates(QStringLiteral("PS."), false);
            b.line(QStringLiteral(" AND PS.C_TIP_MP=40"));
        }
        return true;
    }
    if (ipi0ClassifierNames().contains(name)) {
        // S_KONST gives C_KONST and N_KONST. S_TYPPRO has a third column, and S_TYPPROOP has
        // I_TYPPROOP in place of an N_ column.
        const QString x = name.mid(2);
        QString columns = QStringLiteral("C_%1, N_%1").arg(x);
        if (name == QLatin1String("S_TYPPRO"))
            columns = QStringLiteral("C_TYPPRO, N_TYPPRO, I_TYPPRO");
        else if (name == QLatin1String("S_TYPPROOP"))
            columns = QStringLiteral("C_TYPPROOP, I_TYPPROOP");
        b.line(QStringLiteral("SELECT %1 FROM IPI0.%2").arg(columns, name));
        b.line(QStringLiteral(" WHERE DATE_ND<=") + D);
        // Only S_TYPOCH is sorted; for the others the order of the rows is up to the database.
        b.line(QStringLiteral(" AND DATE_KD>") + D +
               (name == QLatin1String("S_TYPOCH") ? QStringLiteral(" ORDER BY N_TYPOCH") : QString()));
        return true;
    }
    if (is({"S_DEF"})) {
        b.line(QString::fromUtf16(kSDef));
        return true;
    }
    if (is({"S_DEF_PURE"})) {
        b.line(QString::fromUtf16(kSDefPure));
        return true;
    }
    if (is({"S_QUAL"})) {
        b.line(QString::fromUtf16(kSQual));
        return true;
    }
    if (is({"S_STEPR"})) {
        b.line(QString::fromUtf16(kSStepr));
        return true;
    }
    if (is({"S_STEPR_D"})) {
        b.line(QString::fromUtf16(kSSteprD));
        return true;
    }
    // The name must end in the caller's own user id: for user 7 only "S_RWORK$7" matches, and
    // another user's number ends in false. Rows with USER_ID 0 are shown to everyone, so a work
    // listed under both 0 and the user comes twice.
    if (name == QStringLiteral("S_RWORK$") + QString::number(userId)) {
        b.line(QStringLiteral(
                   "SELECT   SR.C_RWORK,   SR.N_RWORK,   SR.TRUD,   SR.RAZR,   SR.O_ZPL,   SR.STOIM,   SR.PRIM,   "
                   "SR.N_GL,   RAZ.N_RAZ, RAZ.C_RAZ, W.C_DEF FROM   IPI0.WORKDEF W,   IPI0.S_RWORK SR LEFT "
                   "OUTER JOIN IPI0.S_RAZ RAZ ON (SR.C_RAZ=RAZ.C_RAZ) WHERE   W.C_RWORK=SR.C_RWORK AND   "
                   "(W.USER_ID = ") +
               QString::number(userId) + QStringLiteral(" OR W.USER_ID = 0) AND ") +
               QStringLiteral("  SR.DATE_ND<=:CURR_DATE AND SR.DATE_KD > :CURR_DATE ") +
               QStringLiteral("ORDER BY W.C_DEF"));
        return true;
    }
    if (is({"STEPR"})) {
        b.line(QString::fromUtf16(kStepr));
        return true;
    }
    if (is({"WORKS_SQL"})) {
        b.line(QString::fromUtf16(kWorksSql));
        return true;
    }
    QString text;
    // Reached only by names no branch above has taken, so a dictionary entry with the same name as
    // one of them would not be used.
    if (FindDictionarySql(name, text)) {
        b.line(text);
        return true;
    }
    int32_t cls = 0;
    // A bare number is taken as a class: "1452" gives the same text as S_TYPVO. The name is not
    // trimmed here, so " 1452" is refused.
    if (isClassNumber(name, cls)) {
        b.line(BuildDictionarySql(cls));
        return true;
    }
    sql.clear();
    return false;
}
