#include "documents/weak/weak_sql.h"
#include "core/sql/sql_utils.h"

#include "documents/weak/weak_texts.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The row belongs to the structure version Z.
QString of(const char* alias, const char* structure = "Z")
{
    return QStringLiteral("%1.I_ZUVO = %2.I_ZUVO AND %1.H_I_ZUVO = %2.H_I_ZUVO")
        .arg(QLatin1String(alias), QLatin1String(structure));
}

QString currentDefect(const char* alias)
{
    return QStringLiteral("%1.D_OBNAR <= :CURR_DATE AND (%1.D_REM IS NULL OR %1.D_REM > :CURR_DATE)")
        .arg(QLatin1String(alias));
}

QString currentRestriction(const char* alias)
{
    return CurrentVersionSql(alias) +
           QStringLiteral(" AND (%1.DATE_A IS NULL OR %1.DATE_A > :CURR_DATE)").arg(QLatin1String(alias));
}

QString literal(const QString& text)
{
    QString t = text;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

// The structure versions `structures` (alias IL: the selection, or a part of it) with
// their current road division.
QString selectionFrom(const QString& structures)
{
    return QStringLiteral(" FROM ") + structures +
           QStringLiteral(" JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO) "
                          "JOIN IC01.PH_PRED P ON (P.PRED_ID = Z.PRED_ID AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > "
                          ":CURR_DATE)");
}

const QString kSelection = selectionFrom(QStringLiteral("TEMPO.IL_JULY IL"));

const char* const kSpanCategory = "категория пролетного строения №%s по грузоподъемности = %s";
const char* const kRestriction = "ограничение: \"%s\", скорость %s км/ч, причина: \"%s\"";
const char* const kDefect = "дефект";
const char* const kLoadRestriction =
    "ограничение: скорость груз. = %s, скорость легк. = %s км/ч, нагрузка на ость = %s т, вес экипажа = %s т, "
    "вес в потоке = %s т, интервал = %s м.";
const char* const kBallast = "толщина балласта под шпалой = %s (в начале) и %s (в конце) на пролетном строении №%s";

QString text(const char* s)
{
    return literal(QString::fromUtf8(s));
}

// The speed of a restriction's speed code (km/h); the group-10 table reads code 4 as 40.
QString speed(const char* alias, int code4)
{
    return QStringLiteral("CASE %1.V WHEN 1 THEN 5 WHEN 2 THEN 15 WHEN 3 THEN 25 WHEN 4 THEN %2 WHEN 5 THEN 60 END")
        .arg(QLatin1String(alias))
        .arg(code4);
}

QString loadRestrictionPositive(const char* a)
{
    return QStringLiteral("(%1.OVG > 0 OR %1.OVA > 0 OR %1.OPO > 0 OR %1.OPA > 0 OR %1.OPK > 0 OR %1.O_S > 0)")
        .arg(QLatin1String(a));
}

// A source of a group's structures: the rows of a table (aliased, the row's structure
// version in its I_ZUVO and H_I_ZUVO) that make their structure a member.
struct GroupSource {
    QString from;       // the table and its alias, or the tables joined (CROSS JOIN, the first leading)
    const char* alias;  // the table whose key is the structure version's
    // The condition on the rows, without the key: its terms on the date (:CURR_DATE),
    // and those that hold whatever the date, written after them (before them when
    // `fixedFirst`); then its terms on the structure version Z.
    QString dated;
    QString fixed;
    QString structure = QString();
    // The part of the condition that holds whatever the date (a join of the first
    // tables), written before the rest; and whether the source is a working table
    // of the classification at two dates, whose rows say the dates they hold at.
    QString join = QString();
    bool tagged = false;
    bool fixedFirst = false;

    QString condition() const
    {
        QStringList terms = fixedFirst ? QStringList{fixed, dated} : QStringList{dated, fixed};
        terms << structure;
        terms.removeAll(QString());
        return terms.join(QStringLiteral(" AND "));
    }
};

// The groups of weakening defects (I_DEFWEAK).
constexpr int kWeakDefectGroups[] = {2, 3, 9};

// The source of groups 2, 3 and 9: a current defect of a weakening code and grade;
// `group` the condition on the group (of W.N_GROUP).
GroupSource weakDefectSource(const QString& group)
{
    return {QStringLiteral("IPI0.I_DEF D CROSS JOIN IPI0.I_DEFWEAK W"), "D", currentDefect("D"),
            QStringLiteral("D.C_DEF = W.C_DEF AND %1 AND D.KAT >= W.KAT").arg(group)};
}

// The sources of groups 1 to 10: a structure of the selection is a member when one of
// them has a row of it (group 1 adds the load restrictions, which make no structure a
// member, to its list; group 10 has the ballast of its bridge deck rows with the causes
// of its working tables; group 8's rule, rule(8), reads the structure's kind: its sources
// are the structure itself, of the two kinds that belong whatever their parts, and the
// spans, pier materials and pier structures that make a structure of kind 100 belong,
// the kind checked on the structure Z).
std::vector<GroupSource> groupSources(int group)
{
    switch (group) {
    case 8:
        return {{QStringLiteral("IPI0.I_ZUVO ZK"), "ZK", QString(), QStringLiteral("ZK.C_ZUVO IN (50, 160)")},
                {QStringLiteral("IPI0.I_PS PS"), "PS", CurrentVersionSql("PS"),
                 QStringLiteral("PS.C_MT_PS IN (50, 100)"), QStringLiteral("Z.C_ZUVO = 100")},
                {QStringLiteral("IPI0.I_OP_M OM"), "OM", CurrentVersionSql("OM"),
                 QStringLiteral("OM.C_MAT_T IN (50, 100)"), QStringLiteral("Z.C_ZUVO = 100")},
                {QStringLiteral("IPI0.I_OP_S OS"), "OS", CurrentVersionSql("OS"),
                 QStringLiteral("OS.C_MAT_ST IN (50, 100)"), QStringLiteral("Z.C_ZUVO = 100")}};
    case 10: {
        // A current deck row with deep ballast and a restriction (table A), a low span
        // category (B) or a defect (C) of the working tables; or any current deck row and
        // a defect of table D.
        struct Cause {
            const char* table;
            const char* alias;
            bool deepBallast;
        };
        static const Cause causes[] = {{"SESSION.I_WEAKED10A", "A", true},
                                       {"SESSION.I_WEAKED10B", "B", true},
                                       {"SESSION.I_WEAKED10C", "C", true},
                                       {"SESSION.I_WEAKED10D", "DD", false}};
        std::vector<GroupSource> sources;
        for (const Cause& c : causes)
            sources.push_back(
                {QStringLiteral("%1 %2 CROSS JOIN IPI0.I_MP_B M").arg(QLatin1String(c.table), QLatin1String(c.alias)),
                 c.alias, CurrentVersionSql("M"),
                 c.deepBallast ? QStringLiteral("(M.HB > 60 OR M.HB1 > 60) AND M.C_DET = 20") : QString(), QString(),
                 of("M", c.alias), true});
        return sources;
    }
    case 1:
        return {{QStringLiteral("IPI0.I_OGR O"), "O", currentRestriction("O"), QString()},
                {QStringLiteral("IPI0.I_PS PS"), "PS", CurrentVersionSql("PS"), QStringLiteral("PS.KATEGOR > 4")},
                {QStringLiteral("IPI0.I_DEF D"), "D", currentDefect("D"), QStringLiteral("D.C_DEF IN (2880, 1060)"),
                 QString(), QString(), false, true}};
    case 2:
    case 3:
    case 9: return {weakDefectSource(QStringLiteral("W.N_GROUP = %1").arg(group))};
    case 4: return {{QStringLiteral("IPI0.I_PS PS"), "PS", CurrentVersionSql("PS"), QStringLiteral("PS.C_NESK = 140")}};
    case 5:
        return {{QStringLiteral("IPI0.I_PS PS"), "PS", CurrentVersionSql("PS"), QStringLiteral("PS.C_SISTPS = 170")}};
    case 6:
        // Spans and supports of welded rail packs, of bridges and of pedestrian bridges;
        // a structure with several of them is one structure of the group.
        return {{QStringLiteral("IPI0.I_PS PS"), "PS", CurrentVersionSql("PS"), QStringLiteral("PS.C_SISTPS = 190")},
                {QStringLiteral("IPI0.I_PEPS PE"), "PE", CurrentVersionSql("PE"), QStringLiteral("PE.C_SISTPS = 190")},
                {QStringLiteral("IPI0.I_PEOP PO"), "PO", CurrentVersionSql("PO"), QStringLiteral("PO.C_KONST = 55")},
                {QStringLiteral("IPI0.I_OP OP"), "OP", CurrentVersionSql("OP"), QStringLiteral("OP.C_KONST = 55")}};
    case 7:
        return {{QStringLiteral("IPI0.I_PS PS"), "PS", CurrentVersionSql("PS"),
                 QStringLiteral("PS.C_MT_PS IN (10, 170) AND ((PS.C_R_RN > 110 AND PS.C_R_RN <> 160) OR "
                                "(PS.C_R_NAGR > 90 AND PS.C_R_NAGR <> 140))")}};
    }
    return {};
}

// The condition of membership in a group, on the structure version Z (groups 2 to 9).
QString rule(int group)
{
    switch (group) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9: {
        QStringList any;
        for (const GroupSource& s : groupSources(group)) {
            QString from = s.from;
            any << QStringLiteral("EXISTS (SELECT 1 FROM ") +
                       from.replace(QStringLiteral(" CROSS JOIN "), QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                       of(s.alias) + QStringLiteral(" AND ") +
                       (s.join.isEmpty() ? QString() : s.join + QStringLiteral(" AND ")) + s.condition() +
                       QStringLiteral(")");
        }
        return any.size() == 1 ? any.front() : u'(' + any.join(QStringLiteral(" OR ")) + u')';
    }
    case 8:
        return QStringLiteral("(Z.C_ZUVO IN (50, 160) OR (Z.C_ZUVO = 100 AND (EXISTS (SELECT 1 FROM IPI0.I_PS PS "
                              "WHERE ") +
               of("PS") + QStringLiteral(" AND ") + CurrentVersionSql("PS") +
               QStringLiteral(" AND PS.C_MT_PS IN (50, 100)) OR EXISTS (SELECT 1 FROM IPI0.I_OP_M OM WHERE ") +
               of("OM") + QStringLiteral(" AND ") + CurrentVersionSql("OM") +
               QStringLiteral(" AND OM.C_MAT_T IN (50, 100)) OR EXISTS (SELECT 1 FROM IPI0.I_OP_S OS WHERE ") +
               of("OS") + QStringLiteral(" AND ") + CurrentVersionSql("OS") +
               QStringLiteral(" AND OS.C_MAT_ST IN (50, 100)))))");
    }
    return QString();
}

// Groups 1 and 10: the FROM and WHERE of their list query.
QString group1From(const QString& selection = kSelection)
{
    return selection + QStringLiteral(" LEFT OUTER JOIN IPI0.I_OGR O ON (") + of("O") + QStringLiteral(" AND ") +
           currentRestriction("O") + QStringLiteral(") LEFT OUTER JOIN IPI0.I_PS PS ON (") + of("PS") +
           QStringLiteral(" AND ") + CurrentVersionSql("PS") +
           QStringLiteral(" AND PS.KATEGOR > 4) LEFT OUTER JOIN IPI0.I_DEF D ON (") + of("D") +
           QStringLiteral(" AND D.C_DEF IN (2880, 1060) AND ") + currentDefect("D") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_OGRA G ON (") + of("G") + QStringLiteral(" AND ") +
           CurrentVersionSql("G") + QStringLiteral(" AND ") + loadRestrictionPositive("G") +
           QStringLiteral(") WHERE (O.I_ZUVO IS NOT NULL OR PS.I_ZUVO IS NOT NULL OR D.I_ZUVO IS NOT NULL)");
}

QString group10From(const QString& selection = kSelection)
{
    return selection + QStringLiteral(" JOIN IPI0.I_MP_B M ON (") + of("M") + QStringLiteral(" AND ") +
           CurrentVersionSql("M") + QStringLiteral(") LEFT OUTER JOIN SESSION.I_WEAKED10A A ON (") + of("A") +
           QStringLiteral(") LEFT OUTER JOIN SESSION.I_WEAKED10B B ON (") + of("B") +
           QStringLiteral(") LEFT OUTER JOIN SESSION.I_WEAKED10C C ON (") + of("C") +
           QStringLiteral(") LEFT OUTER JOIN SESSION.I_WEAKED10D DD ON (") + of("DD") +
           QStringLiteral(") WHERE (((M.HB > 60 OR M.HB1 > 60) AND M.C_DET = 20 AND (A.I_ZUVO IS NOT NULL OR "
                          "B.I_ZUVO IS NOT NULL OR C.I_ZUVO IS NOT NULL)) OR DD.I_ZUVO IS NOT NULL)");
}

const QString kPerDivision = QStringLiteral(" GROUP BY Z.PRED_ID ORDER BY 1");

}  // namespace

QString WeakCountSql(int group)
{
    const QString head = QStringLiteral("SELECT Z.PRED_ID, COUNT(DISTINCT Z.I_ZUVO) AS CNT");
    if (group == 1)
        return head +
               QStringLiteral(" FROM SESSION.I_WEAKED1 W JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = W.I_ZUVO AND Z.H_I_ZUVO = "
                              "W.H_I_ZUVO) JOIN IC01.PH_PRED P ON (P.PRED_ID = Z.PRED_ID AND P.DATE_ND <= "
                              ":CURR_DATE AND P.DATE_KD > :CURR_DATE)") +
               kPerDivision;
    if (group == 10)
        return head + group10From() + kPerDivision;
    return head + kSelection + QStringLiteral(" WHERE ") + rule(group) + kPerDivision;
}

namespace {

// The FROM and WHERE of a group's list query over `selection` (selectionFrom): the rows
// of its structures and causes.
QString listFrom(int group, const QString& selection = kSelection)
{
    switch (group) {
    case 1: return group1From(selection);
    case 2:
    case 3:
    case 9:
        return selection + QStringLiteral(" JOIN IPI0.I_DEF D ON (") + of("D") + QStringLiteral(" AND ") +
               currentDefect("D") +
               QStringLiteral(") JOIN IPI0.I_DEFWEAK W ON (D.C_DEF = W.C_DEF AND W.N_GROUP = %1 AND D.KAT >= W.KAT)")
                   .arg(group);
    case 10: return group10From(selection);
    default: return selection + QStringLiteral(" WHERE ") + rule(group);
    }
}

}  // namespace

QString WeakListSql(int group, const QString& members)
{
    // The group's structure versions of the members' table in place of the selection:
    // the same rows, the group's rule still applied to each.
    const QString selection = members.isEmpty()
                                  ? kSelection
                                  : selectionFrom(QStringLiteral("(SELECT DISTINCT GM.I_ZUVO, GM.H_I_ZUVO FROM ") +
                                                  members + QStringLiteral(" GM WHERE GM.N_GROUP = %1) IL").arg(group));
    const QString title = literal(WeakGroupTitle(group)) + QStringLiteral(" AS REASON, Z.PRED_ID, Z.I_ZUVO");
    switch (group) {
    case 1:
        return QStringLiteral("SELECT DISTINCT ") + title + QStringLiteral(", ") + text(kSpanCategory) +
               QStringLiteral(" AS REASON1, 2 AS N_REASON1, PS.N_DET, PS.KATEGOR, ") + text(kRestriction) +
               QStringLiteral(" AS REASON2, 3 AS N_REASON2, O.NAG, ") + speed("O", 45) +
               QStringLiteral(" AS V, O.WHY, ") + text(kDefect) + QStringLiteral(" AS REASON3, D.I_DEF, ") +
               text(kLoadRestriction) +
               QStringLiteral(" AS REASON4, 6 AS N_REASON4, NULLIF(G.OVG, 0) AS OVG, NULLIF(G.OVA, 0) AS OVA, "
                              "NULLIF(G.OPO, 0) AS OPO, NULLIF(G.OPA, 0) AS OPA, NULLIF(G.OPK, 0) AS OPK, "
                              "NULLIF(G.O_S, 0) AS O_S, P.NOM, Z.H_I_ZUVO") +
               listFrom(group, selection) +
               // The order of the reasons, then every other column: a structure's rows in one order on
               // every engine.
               QStringLiteral(" ORDER BY 23, 2, 3, 6, 7, 10, 11, 12, 14, 1, 4, 5, 8, 9, 13, 15, 16, 17, 18, 19, 20, "
                              "21, 22, 24");
    case 2:
    case 3:
    case 9:
        return QStringLiteral("SELECT DISTINCT ") + title + QStringLiteral(", ") + text(kDefect) +
               QStringLiteral(" AS REASON1, D.I_DEF, P.NOM, Z.H_I_ZUVO") + listFrom(group, selection) +
               QStringLiteral(" ORDER BY 6, 2, 3, 5, 1, 4, 7");
    case 10:
        return QStringLiteral("SELECT DISTINCT ") + title + QStringLiteral(", ") + text(kBallast) +
               QStringLiteral(" AS REASON0, 3 AS N_REASON0, M.HB, M.HB1, M.N_DET, B.REASON1, B.N_REASON1, "
                              "B.N_DET AS N_DET1, B.KATEGOR, A.REASON2, A.N_REASON2, A.NAG, A.V, A.WHY, C.REASON3, "
                              "C.I_DEF, DD.REASON4, DD.I_DEF AS I_DEF4, P.NOM, Z.H_I_ZUVO") +
               listFrom(group, selection) +
               QStringLiteral(" ORDER BY 22, 2, 3, 6, 7, 10, 11, 12, 14, 1, 4, 5, 8, 9, 13, 15, 16, 17, 18, 19, 20, "
                              "21, 23");
    default:
        return QStringLiteral("SELECT DISTINCT ") + title + QStringLiteral(", P.NOM, Z.H_I_ZUVO") +
               listFrom(group, selection) + QStringLiteral(" ORDER BY 4, 2, 3, 1, 5");
    }
}

WeakWorkTable WeakMembersTable()
{
    WeakWorkTable t;
    t.name = QStringLiteral("SESSION.I_WEAKED_M");
    t.declare = QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED_M (N_GROUP SMALLINT NOT NULL, I_ZUVO "
                               "INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL) ON COMMIT PRESERVE ROWS NOT "
                               "LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
    t.declareMs = QStringLiteral(
        "CREATE TABLE #I_WEAKED_M (N_GROUP SMALLINT NOT NULL, I_ZUVO INT NOT NULL, H_I_ZUVO VARBINARY(13) NOT NULL)");
    // A group with sources reads each of them from its own rows, the structure, its
    // selection row and its division looked up by key (CROSS JOIN keeps that order on
    // SQLite, which otherwise read the whole selection once for every group and source);
    // a structure found in two sources is two rows of the group, which the table's
    // readers take as one.
    QStringList groups;
    for (int g = 1; g <= kWeakGroups; ++g) {
        const std::vector<GroupSource> sources = groupSources(g);
        if (sources.empty())
            groups << QStringLiteral("SELECT DISTINCT %1 AS N_GROUP, Z.I_ZUVO, Z.H_I_ZUVO").arg(g) + listFrom(g);
        for (const GroupSource& s : sources)
            groups << QStringLiteral("SELECT DISTINCT %1 AS N_GROUP, Z.I_ZUVO, Z.H_I_ZUVO FROM ").arg(g) + s.from +
                          QStringLiteral(
                              " CROSS JOIN TEMPO.IL_JULY IL CROSS JOIN IPI0.I_ZUVO Z CROSS JOIN IC01.PH_PRED P "
                              "WHERE ") +
                          of(s.alias, "IL") +
                          QStringLiteral(" AND Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND P.PRED_ID = "
                                         "Z.PRED_ID AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE AND ") +
                          (s.join.isEmpty() ? QString() : s.join + QStringLiteral(" AND ")) + s.condition();
    }
    t.fill = QStringLiteral("INSERT INTO SESSION.I_WEAKED_M (N_GROUP, I_ZUVO, H_I_ZUVO) ") +
             groups.join(QStringLiteral(" UNION ALL "));
    return t;
}

namespace {

// A condition of the one-date classification at the n-th of the two dates.
QString atDate(const QString& condition, int n)
{
    return QString(condition).replace(QStringLiteral(":CURR_DATE"), QStringLiteral(":WEAK_DATE_%1").arg(n));
}

// The columns AT_1 and AT_2 of a row that holds at the first date when `first` holds,
// at the second when `second` holds.
QString tagColumns(const QString& first, const QString& second)
{
    return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END AS AT_1, CASE WHEN %2 THEN 1 ELSE 0 END AS AT_2")
        .arg(first, second);
}

// The tags of a row and its condition of holding at either date: a row holds at a date
// when `condition` (a one-date condition) holds at it.
QString dateTags(const QString& condition)
{
    return tagColumns(atDate(u'(' + condition + u')', 1), atDate(u'(' + condition + u')', 2));
}

QString atEitherDate(const QString& condition)
{
    return QStringLiteral("(%1 OR %2)").arg(atDate(u'(' + condition + u')', 1), atDate(u'(' + condition + u')', 2));
}

const QString kTwoDatesTail =
    QStringLiteral(" ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");

WeakWorkTable twoDatesTable(const QString& name, const QString& from, const QString& join, const QString& condition)
{
    const QString shortName = name.mid(name.indexOf(u'.') + 1);
    WeakWorkTable t;
    t.name = name;
    t.declare = QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE ") + name +
                QStringLiteral(" (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, AT_1 SMALLINT NOT "
                               "NULL, AT_2 SMALLINT NOT NULL)") +
                kTwoDatesTail;
    t.declareMs = QStringLiteral("CREATE TABLE #") + shortName +
                  QStringLiteral(" (I_ZUVO INT NOT NULL, H_I_ZUVO VARBINARY(13) NOT NULL, AT_1 SMALLINT NOT NULL, AT_2 "
                                 "SMALLINT NOT NULL)");
    // The key of the selection's row (the source's by the join): with the source's, SQLite
    // read the source in its key's order for the DISTINCT, a lookup of each row (4 ms for
    // the defects against 1).
    t.fill = QStringLiteral("INSERT INTO %1 (I_ZUVO, H_I_ZUVO, AT_1, AT_2) SELECT DISTINCT IL.I_ZUVO, IL.H_I_ZUVO, ")
                 .arg(name) +
             dateTags(condition) + QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + join +
             QStringLiteral(" AND ") + atEitherDate(condition);
    return t;
}

// A branch of the members at two dates: the structure versions of the selection that
// source `s` makes members of the group `group` (a number or a column of the source),
// each tagged by the dates it holds at: the source's row, the structure's division and
// (group 10) the cause's row all at that date.
QString twoDatesBranch(const QString& group, const GroupSource& s, const QString& groups = QString(),
                       const QString& ofGroup = QString())
{
    // The source's own terms on each date (with the cause's tag), and with the division's:
    // the first, which reads the source's rows alone, leaves out the rows that hold at
    // neither date before the structure and its division are looked up (SQLite evaluates
    // a condition once all its tables are read: the division's dates in every term had it
    // look up all of a source's rows, 110 ms against 60 ms for two one-date readings).
    // The terms that hold whatever the date stand outside both: SQLite looks the second
    // table of a source (the weakening codes of a defect) up by them once, not by each
    // date's alternative.
    QStringList source[2], held[2];
    for (int n = 1; n <= 2; ++n) {
        if (!s.dated.isEmpty())
            source[n - 1] << atDate(s.dated, n);
        if (s.tagged)
            source[n - 1] << QStringLiteral("%1.AT_%2 = 1").arg(QLatin1String(s.alias)).arg(n);
        held[n - 1] << atDate(QStringLiteral("P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE"), n) << source[n - 1];
    }
    const QString both = QStringLiteral("(%1) OR (%2)");
    QStringList where;
    if (!s.join.isEmpty())
        where << s.join;
    if (!s.fixed.isEmpty())
        where << s.fixed;
    if (!s.structure.isEmpty())
        where << s.structure;
    if (!source[0].isEmpty())
        where << u'(' + both.arg(source[0].join(QStringLiteral(" AND ")), source[1].join(QStringLiteral(" AND "))) +
                     u')';
    where << of(s.alias, "IL")
          << QStringLiteral("Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND P.PRED_ID = Z.PRED_ID")
          << u'(' + both.arg(held[0].join(QStringLiteral(" AND ")), held[1].join(QStringLiteral(" AND "))) + u')';
    if (!ofGroup.isEmpty())
        where << ofGroup;
    return QStringLiteral("SELECT DISTINCT %1 AS N_GROUP, Z.I_ZUVO, Z.H_I_ZUVO, ").arg(group) +
           tagColumns(u'(' + held[0].join(QStringLiteral(" AND ")) + u')',
                      u'(' + held[1].join(QStringLiteral(" AND ")) + u')') +
           QStringLiteral(" FROM ") + s.from +
           QStringLiteral(" CROSS JOIN TEMPO.IL_JULY IL CROSS JOIN IPI0.I_ZUVO Z CROSS JOIN IC01.PH_PRED P") +
           (groups.isEmpty() ? QString() : QStringLiteral(" CROSS JOIN ") + groups) + QStringLiteral(" WHERE ") +
           where.join(QStringLiteral(" AND "));
}

// The branch of the sources of several groups that read the same rows on the same
// dates (the spans of groups 1 and 4 to 8): each row read once, its structure and
// division looked up once, and joined to the numbers of the groups whose own terms it
// meets.
QString twoDatesBranch(const std::vector<std::pair<int, GroupSource>>& sources)
{
    GroupSource any = sources.front().second;
    QStringList numbers, fixed, ofGroup;
    bool everyRow = false;
    for (const auto& [g, s] : sources) {
        numbers << QStringLiteral("SELECT %1 AS N").arg(g);
        everyRow = everyRow || s.fixed.isEmpty();
        fixed << u'(' + s.fixed + u')';
        QStringList terms{QStringLiteral("G.N = %1").arg(g), s.fixed, s.structure};
        terms.removeAll(QString());
        ofGroup << u'(' + terms.join(QStringLiteral(" AND ")) + u')';
    }
    // A row is read on when it meets the terms on its own table of one of the groups. (The
    // numbers selected from no table: both engines take that; SYSIBM.SYSDUMMY1 has SQLite
    // read its catalogue again after the working tables' declarations.)
    any.fixed = everyRow ? QString() : u'(' + fixed.join(QStringLiteral(" OR ")) + u')';
    any.structure.clear();
    return twoDatesBranch(QStringLiteral("G.N"), any,
                          u'(' + numbers.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") G"),
                          u'(' + ofGroup.join(QStringLiteral(" OR ")) + u')');
}

}  // namespace

std::vector<WeakWorkTable> WeakCauseTablesAtTwoDates()
{
    // The rows of WeakWorkTables' group-10 tables, the same rules with the key of each
    // row alone: a restriction, a span of a low category on deep ballast, a defect of
    // groups 1 and 10 (its latest characteristic of 36 or 40 at the date for table D).
    return {
        twoDatesTable(QStringLiteral("SESSION.I_WEAKED10A"), QStringLiteral("IPI0.I_OGR O CROSS JOIN TEMPO.IL_JULY IL"),
                      of("O", "IL"), currentRestriction("O")),
        twoDatesTable(QStringLiteral("SESSION.I_WEAKED10B"),
                      QStringLiteral("IPI0.I_PS PS CROSS JOIN TEMPO.IL_JULY IL CROSS JOIN IPI0.I_MP_B M"),
                      of("PS", "IL") + QStringLiteral(" AND PS.KATEGOR > 4 AND ") + of("M", "PS") +
                          QStringLiteral(" AND M.N_DET = PS.N_DET AND (M.HB > 60 OR M.HB1 > 60) AND M.C_DET = 20"),
                      CurrentVersionSql("PS") + QStringLiteral(" AND ") + CurrentVersionSql("M")),
        twoDatesTable(QStringLiteral("SESSION.I_WEAKED10C"), QStringLiteral("IPI0.I_DEF D CROSS JOIN TEMPO.IL_JULY IL"),
                      of("D", "IL") + QStringLiteral(" AND D.C_DEF IN (2880, 1060)"), currentDefect("D")),
        twoDatesTable(QStringLiteral("SESSION.I_WEAKED10D"),
                      QStringLiteral("IPI0.I_DEF D CROSS JOIN TEMPO.IL_JULY IL CROSS JOIN IPI0.I_QUAL Q"),
                      of("D", "IL") +
                          QStringLiteral(" AND D.C_DEF IN (160, 165) AND Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = "
                                         "D.H_I_ZUVO AND Q.I_DEF = D.I_DEF AND Q.C_QUAL IN (36, 40)"),
                      currentDefect("D") +
                          QStringLiteral(" AND Q.DATA = (SELECT MAX(Q2.DATA) FROM IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = "
                                         "D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = D.I_DEF AND Q2.DATA <= "
                                         ":CURR_DATE)"))};
}

WeakWorkTable WeakMembersTableAtTwoDates()
{
    WeakWorkTable t;
    t.name = QStringLiteral("SESSION.I_WEAKED_M2");
    t.declare = QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED_M2 (N_GROUP SMALLINT NOT NULL, I_ZUVO "
                               "INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, AT_1 SMALLINT NOT NULL, "
                               "AT_2 SMALLINT NOT NULL)") +
                kTwoDatesTail;
    t.declareMs = QStringLiteral("CREATE TABLE #I_WEAKED_M2 (N_GROUP SMALLINT NOT NULL, I_ZUVO INT NOT NULL, H_I_ZUVO "
                                 "VARBINARY(13) NOT NULL, AT_1 SMALLINT NOT NULL, AT_2 SMALLINT NOT NULL)");
    // WeakMembersTable's branches, each row tagged by the dates it holds at: the source's
    // row, the structure's division and (group 10) the cause's row all at that date.
    QStringList groups;
    std::vector<std::pair<QString, std::vector<std::pair<int, GroupSource>>>> shared;
    for (int g = 1; g <= kWeakGroups; ++g) {
        const std::vector<GroupSource> sources = groupSources(g);
        if (sources.empty())
            for (int n = 1; n <= 2; ++n)
                groups << QStringLiteral("SELECT DISTINCT %1 AS N_GROUP, Z.I_ZUVO, Z.H_I_ZUVO, %2 AS AT_1, %3 AS AT_2")
                                  .arg(g)
                                  .arg(n == 1 ? 1 : 0)
                                  .arg(n == 2 ? 1 : 0) +
                              atDate(listFrom(g), n);
        if (g == kWeakDefectGroups[0]) {
            // The groups of weakening defects from one reading of the defects, each defect's
            // group that of its code. The groups' term is no key of the codes' table (the
            // unary plus): SQLite then looks a defect's code up once in an index of its own
            // making, not once per group in the table's key (4 ms against 10), and
            // PostgreSQL looks the selection up by key for the few defects it keeps (2.5 ms
            // against 7).
            QStringList list;
            for (int d : kWeakDefectGroups)
                list << QString::number(d);
            groups << twoDatesBranch(
                QStringLiteral("W.N_GROUP"),
                weakDefectSource(QStringLiteral("+W.N_GROUP IN (") + list.join(QStringLiteral(", ")) + u')'));
        }
        if (std::find(std::begin(kWeakDefectGroups), std::end(kWeakDefectGroups), g) != std::end(kWeakDefectGroups))
            continue;
        for (const GroupSource& s : sources) {
            // The sources that read the same rows on the same dates together, at the place
            // of the first of them.
            const QString key = s.from + u'|' + s.dated + u'|' + s.join + (s.tagged ? u'T' : u'U');
            auto same = std::find_if(shared.begin(), shared.end(), [&](const auto& b) { return b.first == key; });
            if (same == shared.end())
                same = shared.insert(same, {key, {}});
            same->second.push_back({g, s});
        }
    }
    for (const auto& [key, sources] : shared)
        groups << (sources.size() == 1 ? twoDatesBranch(QString::number(sources.front().first), sources.front().second)
                                       : twoDatesBranch(sources));
    t.fill = QStringLiteral("INSERT INTO SESSION.I_WEAKED_M2 (N_GROUP, I_ZUVO, H_I_ZUVO, AT_1, AT_2) ") +
             groups.join(QStringLiteral(" UNION ALL "));
    return t;
}

WeakWorkTable WeakReasonsTable()
{
    WeakWorkTable t;
    t.name = QStringLiteral("SESSION.I_WEAKED_R");
    const QString columns = QStringLiteral("REASON VARCHAR(64), REASON_ALL VARCHAR(%1)").arg(kWeakReasonsAllKept);
    t.declare = QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED_R (N_GROUP SMALLINT NOT NULL, I_ZUVO "
                               "INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL, N INTEGER NOT NULL, ") +
                columns + QStringLiteral(") ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
    t.declareMs = QStringLiteral("CREATE TABLE #I_WEAKED_R (N_GROUP SMALLINT NOT NULL, I_ZUVO INT NOT NULL, H_I_ZUVO "
                                 "VARBINARY(13) NOT NULL, N INT NOT NULL, ") +
                  columns + QStringLiteral(")");
    t.withReasons = true;
    return t;
}

const std::vector<WeakWorkTable>& WeakWorkTables()
{
    static const std::vector<WeakWorkTable> tables = [] {
        const QString tail = QStringLiteral(" ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
        const QString key = QStringLiteral("I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL");
        const QString keyMs = QStringLiteral("I_ZUVO INT NOT NULL, H_I_ZUVO VARBINARY(13) NOT NULL");
        std::vector<WeakWorkTable> t;
        t.push_back(
            {QStringLiteral("SESSION.I_WEAKED1"),
             QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED1 AS (SELECT I_ZUVO, H_I_ZUVO "
                            "FROM IPI0.I_OGRA) DEFINITION ONLY") +
                 tail,
             QStringLiteral("CREATE TABLE #I_WEAKED1 (") + keyMs + QStringLiteral(", PRIMARY KEY (I_ZUVO, H_I_ZUVO))"),
             QStringLiteral("INSERT INTO SESSION.I_WEAKED1 (I_ZUVO, H_I_ZUVO) SELECT DISTINCT IL.I_ZUVO, "
                            "IL.H_I_ZUVO FROM TEMPO.IL_JULY IL WHERE EXISTS (SELECT 1 FROM IPI0.I_OGR O WHERE ") +
                 of("O", "IL") + QStringLiteral(" AND ") + currentRestriction("O") +
                 QStringLiteral(") OR EXISTS (SELECT 1 FROM IPI0.I_PS PS WHERE ") + of("PS", "IL") +
                 QStringLiteral(" AND ") + CurrentVersionSql("PS") +
                 QStringLiteral(" AND PS.KATEGOR > 4) OR EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE ") + of("D", "IL") +
                 QStringLiteral(" AND D.C_DEF IN (2880, 1060) AND ") + currentDefect("D") +
                 QStringLiteral(") OR EXISTS (SELECT 1 FROM IPI0.I_OGRA G WHERE ") + of("G", "IL") +
                 QStringLiteral(" AND ") + CurrentVersionSql("G") + QStringLiteral(" AND ") +
                 loadRestrictionPositive("G") + QStringLiteral(")"),
             true});
        t.push_back({QStringLiteral("SESSION.I_WEAKED10A"),
                     QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED10A (") + key +
                         QStringLiteral(", REASON2 VARCHAR(254), N_REASON2 INTEGER, NAG DECIMAL(8, 2), V INTEGER, "
                                        "WHY VARCHAR(254))") +
                         tail,
                     QStringLiteral("CREATE TABLE #I_WEAKED10A (") + keyMs +
                         QStringLiteral(", REASON2 VARCHAR(254), N_REASON2 INT, NAG DECIMAL(8, 2), V INT, WHY "
                                        "VARCHAR(254))"),
                     QStringLiteral("INSERT INTO SESSION.I_WEAKED10A (I_ZUVO, H_I_ZUVO, REASON2, N_REASON2, NAG, V, "
                                    "WHY) SELECT O.I_ZUVO, O.H_I_ZUVO, ") +
                         text(kRestriction) + QStringLiteral(", 3, O.NAG, ") + speed("O", 40) +
                         QStringLiteral(", O.WHY FROM IPI0.I_OGR O CROSS JOIN TEMPO.IL_JULY IL WHERE ") +
                         of("O", "IL") + QStringLiteral(" AND ") + currentRestriction("O")});
        t.push_back(
            {QStringLiteral("SESSION.I_WEAKED10B"),
             QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED10B (") + key +
                 QStringLiteral(", REASON1 VARCHAR(254), N_REASON1 INTEGER, N_DET INTEGER, KATEGOR INTEGER)") + tail,
             QStringLiteral("CREATE TABLE #I_WEAKED10B (") + keyMs +
                 QStringLiteral(", REASON1 VARCHAR(254), N_REASON1 INT, N_DET INT, KATEGOR INT)"),
             QStringLiteral("INSERT INTO SESSION.I_WEAKED10B (I_ZUVO, H_I_ZUVO, REASON1, N_REASON1, N_DET, "
                            "KATEGOR) SELECT DISTINCT PS.I_ZUVO, PS.H_I_ZUVO, ") +
                 text(kSpanCategory) +
                 QStringLiteral(", 2, PS.N_DET, PS.KATEGOR FROM IPI0.I_PS PS CROSS JOIN TEMPO.IL_JULY IL CROSS JOIN "
                                "IPI0.I_MP_B M WHERE ") +
                 of("PS", "IL") + QStringLiteral(" AND ") + CurrentVersionSql("PS") +
                 QStringLiteral(" AND PS.KATEGOR > 4 AND ") + of("M", "PS") +
                 QStringLiteral(" AND M.N_DET = PS.N_DET AND ") + CurrentVersionSql("M") +
                 QStringLiteral(" AND (M.HB > 60 OR M.HB1 > 60) AND M.C_DET = 20")});
        t.push_back({QStringLiteral("SESSION.I_WEAKED10C"),
                     QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED10C (") + key +
                         QStringLiteral(", REASON3 VARCHAR(254), I_DEF INTEGER)") + tail,
                     QStringLiteral("CREATE TABLE #I_WEAKED10C (") + keyMs +
                         QStringLiteral(", REASON3 VARCHAR(254), I_DEF INT)"),
                     QStringLiteral("INSERT INTO SESSION.I_WEAKED10C (I_ZUVO, H_I_ZUVO, REASON3, I_DEF) SELECT "
                                    "D.I_ZUVO, D.H_I_ZUVO, ") +
                         text(kDefect) +
                         QStringLiteral(", D.I_DEF FROM IPI0.I_DEF D CROSS JOIN TEMPO.IL_JULY IL WHERE ") +
                         of("D", "IL") + QStringLiteral(" AND D.C_DEF IN (2880, 1060) AND ") + currentDefect("D")});
        t.push_back({QStringLiteral("SESSION.I_WEAKED10D"),
                     QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.I_WEAKED10D (") + key +
                         QStringLiteral(", REASON4 VARCHAR(254), I_DEF INTEGER)") + tail,
                     QStringLiteral("CREATE TABLE #I_WEAKED10D (") + keyMs +
                         QStringLiteral(", REASON4 VARCHAR(254), I_DEF INT)"),
                     QStringLiteral("INSERT INTO SESSION.I_WEAKED10D (I_ZUVO, H_I_ZUVO, REASON4, I_DEF) SELECT "
                                    "DISTINCT D.I_ZUVO, D.H_I_ZUVO, ") +
                         text(kDefect) +
                         QStringLiteral(", D.I_DEF FROM IPI0.I_DEF D CROSS JOIN TEMPO.IL_JULY IL CROSS JOIN "
                                        "IPI0.I_QUAL Q WHERE ") +
                         of("D", "IL") + QStringLiteral(" AND D.C_DEF IN (160, 165) AND ") + currentDefect("D") +
                         QStringLiteral(" AND Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND Q.I_DEF = D.I_DEF "
                                        "AND Q.C_QUAL IN (36, 40) AND Q.DATA = (SELECT MAX(Q2.DATA) FROM IPI0.I_QUAL "
                                        "Q2 WHERE Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO AND Q2.I_DEF = "
                                        "D.I_DEF AND Q2.DATA <= :CURR_DATE)")});
        return t;
    }();
    return tables;
}

QString WeakDivisionSql()
{
    return QStringLiteral("SELECT DISTINCT P.PRED_ID, P.SNAME, P.SNAME2, P.DOR_KOD, P.NOM FROM TEMPO.IL_JULY IL, "
                          "IPI0.I_ZUVO Z, IC01.PH_PRED P WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND "
                          "P.PRED_ID = Z.PRED_ID AND P.DATE_ND < Z.DATE_KD AND P.DATE_KD >= Z.DATE_KD ORDER BY 5, 1");
}

namespace {

// The heading columns of structure versions `from` (Z the structure), `where`.
QString structureHeadingSql(const QString& columns, const QString& from, const QString& where)
{
    return QStringLiteral("SELECT ") + columns +
           QStringLiteral("Z.N_ZUVO, S.N_ZUVO AS N_KIND, COALESCE(ST.NAME, UO.NAME, UP.NAME) AS UP, Z.KM, "
                          "Z.PKT AS PK, Z.M, Z.PUT FROM ") +
           from + QStringLiteral(" LEFT OUTER JOIN IPI0.S_ZUVO S ON (S.C_ZUVO = Z.C_ZUVO AND ") +
           CurrentVersionSql("S") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_UP UP ON (UP.UP_ID = Z.UP_ID AND UP.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("UP") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_STAN ST ON (ST.STAN_ID = Z.PCHM AND ST.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("ST") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.UP_OTHER UO ON (UO.DOR_KOD = Z.DOR_KOD AND UO.UP_ID = "
                          "Z.SPCSTANP_KOD)") +
           where;
}

}  // namespace

QString WeakStructuresSql()
{
    return structureHeadingSql(QStringLiteral("Z.I_ZUVO, Z.H_I_ZUVO, "),
                               QStringLiteral("TEMPO.IL_JULY IL JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = IL.I_ZUVO AND "
                                              "Z.H_I_ZUVO = IL.H_I_ZUVO)"),
                               QString());
}

QString WeakDefectSql()
{
    auto latest = [](const char* table, const char* a) {
        return QStringLiteral("(%2.DATA IS NULL OR %2.DATA = (SELECT MAX(X.DATA) FROM IPI0.%1 X WHERE X.I_ZUVO = "
                              "D.I_ZUVO AND X.H_I_ZUVO = D.H_I_ZUVO AND X.I_DEF = D.I_DEF AND X.DATA <= :CURR_DATE))")
            .arg(QLatin1String(table), QLatin1String(a));
    };
    return QStringLiteral("SELECT SD.N_DEF, D.C_ELEM, SE.N_ELEM, D.N_EL, D.MESTO, SQ.N_QUAL, SS.N_STEPR, T.VAL, "
                          "SR.N_RAZ FROM IPI0.I_DEF D LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") +
           CurrentVersionSql("SD") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") +
           CurrentVersionSql("SE") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_QUAL Q ON (Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND "
                          "Q.I_DEF = D.I_DEF AND ") +
           latest("I_QUAL", "Q") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_QUAL SQ ON (SQ.C_QUAL = Q.C_QUAL AND ") +
           CurrentVersionSql("SQ") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_STEPR T ON (T.I_ZUVO = D.I_ZUVO AND T.H_I_ZUVO = D.H_I_ZUVO AND "
                          "T.I_DEF = D.I_DEF AND ") +
           latest("I_STEPR", "T") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_STEPR SS ON (SS.C_STEPR = T.C_STEPR AND ") +
           CurrentVersionSql("SS") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ SR ON (SR.C_RAZ = SS.C_RAZ AND ") +
           CurrentVersionSql("SR") +
           QStringLiteral(") WHERE D.I_ZUVO = :I_ZUVO AND D.H_I_ZUVO = :H_I_ZUVO AND D.I_DEF = :I_DEF ORDER BY T.N, "
                          "Q.N");
}

QString WeakElementNameSql()
{
    return QStringLiteral("SELECT N_ELEM FROM IPI0.S_ELEM WHERE C_ELEM = :C_ELEM AND DATE_ND <= :CURR_DATE AND "
                          "DATE_KD > :CURR_DATE");
}

QString WeakResultsTableName(int userId, bool msSql)
{
    return (msSql ? QStringLiteral("#") : QStringLiteral("SESSION.")) + QStringLiteral("I_DEFWEAK_TMP%1").arg(userId);
}

QString WeakResultsTableDeclaration(int userId, bool msSql)
{
    QStringList cols;
    cols << (msSql ? QStringLiteral("I_ZUVO INT NOT NULL") : QStringLiteral("I_ZUVO INTEGER NOT NULL"));
    cols << (msSql ? QStringLiteral("H_I_ZUVO VARBINARY(13) NOT NULL")
                   : QStringLiteral("H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL"));
    cols << QStringLiteral("WEAK_1 SMALLINT NOT NULL DEFAULT 0")
         << QStringLiteral("WEAK_2 SMALLINT NOT NULL DEFAULT 0");
    for (int i = 3; i <= 10; ++i)
        cols << QStringLiteral("DEF_%1 SMALLINT NOT NULL DEFAULT 0").arg(i);
    for (int i = 1; i <= 10; ++i)
        cols << QStringLiteral("REASON_%1 VARCHAR(64)").arg(i);
    cols << QStringLiteral("REASONS_ALL VARCHAR(3200)");
    if (msSql)
        return QStringLiteral("CREATE TABLE #I_DEFWEAK_TMP%1 (").arg(userId) + cols.join(QStringLiteral(", ")) +
               QStringLiteral(")");
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_DEFWEAK_TMP%1 (").arg(userId) +
           cols.join(QStringLiteral(", ")) +
           QStringLiteral(") ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
}
