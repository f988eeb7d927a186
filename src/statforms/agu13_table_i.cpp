// Table И: the defectiveness of the structures: for twenty-one kinds of elements the
// quantity at the report date (column 2) and the part of it that is defective (column 3).
// The latest category of every defect open at the date is worked out once into the
// session's defect table, which the defect queries then read.
//
// The figures are read in grouped statements, each table the sums read from once: the
// inventory of column 2 in one statement (a branch per table, its rows summed under the
// condition of each cell they may belong to, over the selection's versions current at
// the report date worked out once into a session table), and the defective parts of
// column 3 in two: the volumes of the defects (one pass over the selection's defects and
// their volumes, a sum for each part under its condition) and the parts that count an
// element's or a span's quantity once (a branch per part, its distinct rows summed under
// the part's key).
#include "statforms/agu13_module.h"
#include "platform/format.h"
#include "statforms/agu13_sql.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace agu13_i {

using namespace agu13_sql;

const QString kRailSpans = QStringLiteral("101030000000000 AND 101030600000000");
const QString kFootSpans = QStringLiteral("105010000000000 AND 105010205000000");
const QString kBlockingSpans = QStringLiteral("101030000000000 AND 101030102020000");
const QString kDeckElements = QStringLiteral("101000000000000 AND 101010600000000");

struct SpanTable {
    const char* table;
    QString range;  // the BETWEEN bounds of its spans' element codes
    bool fewSpans;  // a table of far fewer rows than the material rows of the register
};
const SpanTable kSpanTables[3] = {
    {"IPI0.I_PS", kRailSpans, false}, {"IPI0.I_ADPS", kRailSpans, true}, {"IPI0.I_PEPS", kFootSpans, true}};

struct SupportTable {
    const char* table;
    QString range;  // a condition on DEF.C_ELEM
};
const SupportTable kSupportTables[3] = {
    {"IPI0.I_OP", QStringLiteral("DEF.C_ELEM BETWEEN 101050000000000 AND 101050107000000 AND DEF.C_ELEM <> "
                                 "101050105000000")},
    {"IPI0.I_ADOP", QStringLiteral("DEF.C_ELEM BETWEEN 101050000000000 AND 101050107000000 AND DEF.C_ELEM <> "
                                   "101050105000000")},
    {"IPI0.I_PEOP", QStringLiteral("DEF.C_ELEM BETWEEN 105040000000000 AND 105040104000000")},
};

// The defects of the session table. It holds the defects of this selection only (filled
// for it just before the statements that read it), so a part that counts each of its rows
// once reads it without the selection: a structure version listed twice in the
// selection would only repeat rows that DISTINCT takes once. The volumes, which are
// summed row by row, are read with the selection (DefectParts::VolumesText).
QString defects()
{
    return QStringLiteral("SESSION.I_DEF_H DEF");
}
// A defect's volumes.
QString volumes()
{
    return QStringLiteral("IPI0.I_V_DEF V");
}
QString volumesOf()
{
    return QStringLiteral("V.I_ZUVO = DEF.I_ZUVO AND V.I_DEF = DEF.I_DEF AND ") + Window(QStringLiteral("V"));
}
// An element row (alias E) of `table` that the defect lies on.
QString onElement(const char* table, const QString& extra = QString())
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 E WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND "
                          "E.N_DET = DEF.N_EL AND ")
               .arg(QString::fromLatin1(table)) +
           Window(QStringLiteral("E")) + extra + QStringLiteral(")");
}

// The elements that carry a defect of category 3 in a range of element codes (`range`, a
// condition on D3.C_ELEM): a defect of category 2 on such an element does not count (its
// element is counted whole). The elements are read once for the statement, not for each
// defect (DefectParts::NotBlocked); a defect without an element number has none.
struct Blocking {
    QString range;
};
const Blocking kBlockingSpansOf{QStringLiteral("D3.C_ELEM BETWEEN ") + kBlockingSpans};
const Blocking kBlockingPiers{QStringLiteral("D3.C_ELEM BETWEEN 101050000000000 AND 101050107000000 AND D3.C_ELEM "
                                             "<> 101050105000000")};
const Blocking kBlockingFootPiers{QStringLiteral("D3.C_ELEM BETWEEN 105040000000000 AND 105040104000000")};

// The parts of column 3, each a sum read under its key by one of the two grouped
// statements: the volumes of the defects under a condition (one pass over the defects
// and their volumes), and the distinct rows of a part that counts an element's quantity
// or a span's length once (a branch of its own).
class DefectParts {
public:
    explicit DefectParts(bool postgres) : postgres_(postgres) { }

    // The volumes of the defects under `condition` (on DEF and V). The same condition is
    // one part.
    int Volumes(const QString& condition)
    {
        for (size_t i = 0; i < volumes_.size(); ++i)
            if (volumes_[i] == condition)
                return int(i);
        volumes_.push_back(condition);
        return int(volumes_.size()) - 1;
    }
    // A part of rows: `rows` selects the columns K, A, B, C (what tells the rows apart;
    // NULL where there is none) and Q (the quantity), with DISTINCT where the part counts
    // each once, "@K" standing for the part's key (distinctRows). The same text is one
    // part.
    int Rows(const QString& rows)
    {
        for (size_t i = 0; i < distinct_.size(); ++i)
            if (distinct_[i] == rows)
                return kDistinct + int(i);
        distinct_.push_back(rows);
        return kDistinct + int(distinct_.size()) - 1;
    }

    // The condition (for Volumes) that the defect's element carries no defect that
    // blocks it (`b`). The set of the blocking elements is read once for the statement:
    // on PostgreSQL as a list the defect's (structure version, element number) is not in
    // (a hashed subplan; a join needs row counts of the session table the planner does
    // not have, and it took 7 s in nested loops instead of 0.1 s), on SQLite joined to
    // the defects from the left (its NOT IN of three columns reads the whole list again
    // for each defect not in it, 0.3 s instead of 0.08 s): the elements of every range
    // in one pass over the session table, a row per element with a flag N<i> for each
    // range it is blocked in (VolumesText).
    QString NotBlocked(const Blocking& b)
    {
        if (postgres_)
            return QStringLiteral("(DEF.N_EL IS NULL OR (DEF.I_ZUVO, DEF.H_I_ZUVO, DEF.N_EL) NOT IN (SELECT "
                                  "D3.I_ZUVO, D3.H_I_ZUVO, D3.N_EL FROM SESSION.I_DEF_H D3 WHERE D3.KAT = 3 AND "
                                  "D3.N_EL IS NOT NULL AND ") +
                   b.range + QStringLiteral("))");
        size_t i = 0;
        while (i < blocking_.size() && blocking_[i] != b.range)
            ++i;
        if (i == blocking_.size())
            blocking_.push_back(b.range);
        return QStringLiteral("B.N%1 IS NULL").arg(i);
    }

    // The statement of the volumes: one row, a column P<i> per part. Every volume row of
    // a defect counts once for each row of the selection that lists its structure
    // version. On SQLite, when every part names its defect codes, only the defects of
    // those codes are read (the index SQLite makes of the session table for the join
    // holds only them: 67 to 60 ms for 10,000 structures); the rows are summed in the
    // same order, those left out added 0.
    QStringList VolumesText() const
    {
        QStringList sums;
        QList<qlonglong> codes;
        bool everyPartCoded = !postgres_;
        for (size_t i = 0; i < volumes_.size(); ++i) {
            sums << QStringLiteral("SUM(CASE WHEN %1 THEN V.V_DEF ELSE 0 END) AS P%2").arg(volumes_[i]).arg(i);
            everyPartCoded = everyPartCoded && defectCodes(volumes_[i], codes);
        }
        QString coded;
        if (everyPartCoded && !codes.isEmpty()) {
            std::sort(codes.begin(), codes.end());
            codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
            QStringList list;
            for (qlonglong c : codes)
                list << QString::number(c);
            coded = QStringLiteral(" AND DEF.C_DEF IN (") + list.join(QStringLiteral(", ")) + QStringLiteral(")");
        }
        QString from = QStringLiteral("FROM ") + defects();
        if (!blocking_.empty()) {
            // One row per blocked element, whichever ranges block it: the session table
            // read once and looked up once per volume row, where a list per range read it
            // and was looked up once per range (10,000 structures: 1-3 ms of about 50).
            QStringList flags, ranges;
            for (size_t i = 0; i < blocking_.size(); ++i) {
                flags << QStringLiteral("MAX(CASE WHEN %1 THEN 1 END) AS N%2").arg(blocking_[i]).arg(i);
                ranges << QStringLiteral("(") + blocking_[i] + QStringLiteral(")");
            }
            from += QStringLiteral(" LEFT JOIN (SELECT D3.I_ZUVO, D3.H_I_ZUVO, D3.N_EL, ") +
                    flags.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM SESSION.I_DEF_H D3 WHERE D3.KAT = 3 AND D3.N_EL IS NOT NULL AND (") +
                    ranges.join(QStringLiteral(" OR ")) +
                    QStringLiteral(") GROUP BY D3.I_ZUVO, D3.H_I_ZUVO, D3.N_EL) B ON B.I_ZUVO = DEF.I_ZUVO AND "
                                   "B.H_I_ZUVO = DEF.H_I_ZUVO AND B.N_EL = DEF.N_EL");
        }
        return {QStringLiteral("SELECT ") + sums.join(QStringLiteral(",\n")),
                from + QStringLiteral(", TEMPO.IL_JULY IL, ") + volumes(),
                QStringLiteral("WHERE DEF.I_ZUVO = IL.I_ZUVO AND DEF.H_I_ZUVO = IL.H_I_ZUVO AND ") + volumesOf() +
                    coded};
    }
    // The statement of the parts of rows: a row (K, SUM of Q) per part with rows.
    QStringList RowsText() const
    {
        QStringList branches;
        for (size_t i = 0; i < distinct_.size(); ++i)
            branches << QString(distinct_[i]).replace(QStringLiteral("@K"), QString::number(kDistinct + int(i)));
        return {QStringLiteral("SELECT X.K, SUM(X.Q) AS Q FROM ("), branches.join(QStringLiteral("\nUNION ALL\n")),
                QStringLiteral(") X GROUP BY X.K")};
    }

    static constexpr int kDistinct = 1000;  // the first key of the parts of rows

private:
    // Adds to `codes` the defect codes that `condition` keeps to: a conjunct of it (outside
    // any parentheses, the condition having no OR there) "DEF.C_DEF IN (<numbers>)" or
    // "DEF.C_DEF = <number>". False when it has none such.
    static bool defectCodes(const QString& condition, QList<qlonglong>& codes)
    {
        QStringList conjuncts;
        int depth = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i < condition.size(); ++i) {
            const QChar c = condition.at(i);
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            else if (depth == 0 && condition.mid(i, 4) == QLatin1String(" OR "))
                return false;
            else if (depth == 0 && condition.mid(i, 5) == QLatin1String(" AND ")) {
                conjuncts << condition.mid(start, i - start).trimmed();
                start = i + 5;
            }
        }
        conjuncts << condition.mid(start).trimmed();
        for (const QString& term : conjuncts) {
            QString list;
            if (term.startsWith(QLatin1String("DEF.C_DEF IN (")) && term.endsWith(u')'))
                list = term.mid(14, term.size() - 15);
            else if (term.startsWith(QLatin1String("DEF.C_DEF = ")))
                list = term.mid(12);
            else
                continue;
            QList<qlonglong> found;
            for (const QString& item : list.split(u',')) {
                bool ok = false;
                found << item.trimmed().toLongLong(&ok);
                if (!ok)
                    return false;
            }
            codes << found;
            return true;
        }
        return false;
    }

    std::vector<QString> volumes_;
    std::vector<QString> distinct_;
    bool postgres_;
    std::vector<QString> blocking_;  // the ranges of the flags N<i>
};

// The columns of a distinct part's rows: its key (@K), three that tell its rows apart
// and the quantity.
QString distinctRows(const QString& a, const QString& b, const QString& c, const QString& q)
{
    return QStringLiteral("SELECT DISTINCT @K AS K, ") + a + QStringLiteral(" AS A, ") + b + QStringLiteral(" AS B, ") +
           c + QStringLiteral(" AS C, ") + q + QStringLiteral(" AS Q FROM ");
}
const QString kNone = QStringLiteral("CAST(NULL AS INTEGER)");

// The quantity of each element (of the material row M of the element E) that carries a
// defect under `condition`, once per element and material row.
QString wholeCount(const char* table, const QString& elementCondition, const QString& materialCondition,
                   const QString& condition)
{
    return distinctRows(QStringLiteral("E.I_ZUVO"), QStringLiteral("E.N_DET"), QStringLiteral("M.N"),
                        QStringLiteral("M.QUANT")) +
           QString::fromLatin1(table) + QStringLiteral(" E, IPI0.I_V_MAT M, ") + defects() +
           QStringLiteral(" WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND ") +
           Window(QStringLiteral("E")) +
           QStringLiteral(" AND M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = E.H_I_ZUVO AND M.N_DET = E.N_DET AND ") +
           Window(QStringLiteral("M")) + QStringLiteral(" AND ") + elementCondition + QStringLiteral(" AND ") +
           materialCondition + QStringLiteral(" AND ") + condition;
}

// The full length of each span of `table` with a defect under `condition`, once.
QString spanLength(const char* table, const QString& condition, const QString& spanCondition = QString())
{
    return distinctRows(QStringLiteral("E.I_ZUVO"), QStringLiteral("E.N_DET"), kNone, QStringLiteral("E.DLINA_P")) +
           QString::fromLatin1(table) + QStringLiteral(" E, ") + defects() +
           QStringLiteral(" WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND ") +
           Window(QStringLiteral("E")) + spanCondition + QStringLiteral(" AND ") + condition;
}

// Rows 6 and 7: the concrete or stone spans of the three span tables with a defect of
// category 3, counted whole; with `partial` (row 6) also the volumes of the defects of
// category 2 of three codes on spans without one of category 3.
std::vector<int> concreteSpans(DefectParts& parts, const QString& materials, bool partial)
{
    std::vector<int> keys;
    for (const SpanTable& s : kSpanTables)
        keys.push_back(
            parts.Rows(wholeCount(s.table, QStringLiteral("E.C_MT_PS IN (") + materials + QStringLiteral(")"),
                                  QStringLiteral("M.C_DET = 20 AND M.C_MAT IN (") + materials + QStringLiteral(")"),
                                  QStringLiteral("DEF.KAT = 3 AND DEF.C_ELEM BETWEEN ") + s.range)));
    if (partial)
        for (const SpanTable& s : kSpanTables)
            keys.push_back(parts.Volumes(
                QStringLiteral("DEF.KAT = 2 AND DEF.C_DEF IN (1260, 1265, 1275) AND DEF.C_ELEM BETWEEN ") + s.range +
                QStringLiteral(" AND ") + parts.NotBlocked(kBlockingSpansOf) + QStringLiteral(" AND ") +
                onElement(s.table, QStringLiteral(" AND E.C_MT_PS IN (") + materials + QStringLiteral(")"))));
    return keys;
}

const char* const kDeckingDefects = "255, 260, 265, 785, 830, 835, 840, 845, 850, 855, 4465, 4470, 4475";

QString decking(const QString& materials)
{
    return QStringLiteral("DEF.C_DEF IN (") + QString::fromLatin1(kDeckingDefects) + QStringLiteral(") AND ") +
           QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_NASTIL E WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = "
                          "DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND ") +
           Window(QStringLiteral("E")) + QStringLiteral(" AND E.C_MAT_N IN (") + materials +
           QStringLiteral(") AND ((E.C_TIP_NAST = 1 AND DEF.C_ELEM IN (101010900000000, 101010500000000, "
                          "101130300000000, 105010104000000, 105010205000000, 105050300000000)) OR (E.C_TIP_NAST = 2 "
                          "AND DEF.C_ELEM IN (101010300000000, 101010400000000, 101010500000000))))");
}

// Guard rails and angles: the distinct (structure, defect, volume) rows of the defects
// on a track that has such a guard.
QString guardRails(const QString& kinds)
{
    return distinctRows(QStringLiteral("DEF.I_ZUVO"), QStringLiteral("DEF.I_DEF"), kNone, QStringLiteral("V.V_DEF")) +
           defects() + QStringLiteral(", ") + volumes() + QStringLiteral(" WHERE ") + volumesOf() +
           QStringLiteral(" AND DEF.C_DEF IN (660, 670, 675, 685, 700) AND EXISTS (SELECT 1 FROM IPI0.I_KONTR K "
                          "WHERE K.I_ZUVO = DEF.I_ZUVO AND K.H_I_ZUVO = DEF.H_I_ZUVO AND K.ID_PUT = DEF.N_PUT AND "
                          "K.C_KONTR ") +
           kinds + QStringLiteral(" AND ") + Window(QStringLiteral("K")) + QStringLiteral(")");
}

std::vector<int> guardBeams(DefectParts& parts, const QString& kinds)
{
    const QString guard = QStringLiteral("O.I_ZUVO = DEF.I_ZUVO AND O.H_I_ZUVO = DEF.H_I_ZUVO AND O.N_DET = "
                                         "DEF.N_EL AND O.ID_PUT = DEF.N_PUT AND O.C_TIP_OXR ") +
                          kinds + QStringLiteral(" AND ") + Window(QStringLiteral("O"));
    return {
        parts.Rows(
            distinctRows(QStringLiteral("DEF.I_ZUVO"), QStringLiteral("DEF.I_DEF"), kNone, QStringLiteral("V.V_DEF")) +
            defects() + QStringLiteral(", ") + volumes() + QStringLiteral(" WHERE ") + volumesOf() +
            QStringLiteral(" AND DEF.C_DEF IN (740, 750, 755) AND DEF.KAT < 3 AND EXISTS (SELECT 1 "
                           "FROM IPI0.I_OXR O WHERE ") +
            guard + QStringLiteral(")")),
        parts.Rows(distinctRows(QStringLiteral("O.I_ZUVO"), QStringLiteral("O.N"), kNone, QStringLiteral("O.L_OXR")) +
                   QStringLiteral("IPI0.I_OXR O, ") + defects() + QStringLiteral(" WHERE ") + guard +
                   QStringLiteral(" AND DEF.C_DEF IN (740, 750, 755) AND DEF.KAT = 3"))};
}

QString inspectionDevices(const QString& materials)
{
    return QStringLiteral("V.C_UNIT = 10 AND DEF.C_DEF = 3700 AND EXISTS (SELECT 1 FROM IPI0.I_LOOK L, IPI0.I_V_MAT "
                          "M WHERE L.I_ZUVO = DEF.I_ZUVO AND L.H_I_ZUVO = DEF.H_I_ZUVO AND L.N = "
                          "COALESCE(NULLIF(DEF.N_EL, 0), 1) AND ") +
           Window(QStringLiteral("L")) +
           QStringLiteral(
               " AND M.I_ZUVO = L.I_ZUVO AND M.H_I_ZUVO = L.H_I_ZUVO AND M.C_DET = 80 AND M.N_DET = L.N AND ") +
           Window(QStringLiteral("M")) + QStringLiteral(" AND M.C_MAT IN (") + materials + QStringLiteral("))");
}

// The selection's structure versions current at the report date, worked out once for the
// inventory of column 2 into a session table (a row for each row of the selection, as
// the join of the selection to the register gives them), which its branches read
// instead of joining the selection to the register again each.
const QString kCurrentSelection = QStringLiteral("SESSION.I_AGU13_SEL");

QString declareCurrentSelection()
{
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE ") + kCurrentSelection +
           QStringLiteral(" (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL) ON COMMIT PRESERVE "
                          "ROWS NOT LOGGED WITH REPLACE");
}

QStringList fillCurrentSelection()
{
    return {QStringLiteral("INSERT INTO ") + kCurrentSelection +
            QStringLiteral(" (I_ZUVO, H_I_ZUVO) SELECT IL.I_ZUVO, IL.H_I_ZUVO FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO "
                           "WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND ") +
            Window(QStringLiteral("ZUVO"))};
}

// The index of the current selection on SQLite, made once it is filled: the branches
// that read a table whole (the material rows of the spans, the waterproofing and the
// plates of the spans) look the selection up in it, where SQLite built an index of the
// selection for each of them (10,000 structures: the inventory 81-85 ms to 70 ms, the
// index 4 ms).
QString indexCurrentSelection()
{
    return QStringLiteral("CREATE INDEX SESSION.XI_AGU13_SEL ON ") + kCurrentSelection +
           QStringLiteral(" (I_ZUVO, H_I_ZUVO)");
}

// `alias` joined to the current selection (S).
QString currentSelected(const QString& alias)
{
    return QStringLiteral("%1.I_ZUVO = S.I_ZUVO AND %1.H_I_ZUVO = S.H_I_ZUVO").arg(alias);
}

// A branch of the inventory of column 2: one row of the branch's number (B) and the sums
// V0, V1, V2 of `value` over its rows under each of its conditions (a cell's key each;
// NULL where a branch has fewer), the rows of no cell not read. Each branch sums without
// grouping, so that no engine sorts or hashes its rows by a key.
class Inventory {
public:
    static constexpr int kSums = 3;

    explicit Inventory(bool sqlite) : sqlite_(sqlite) { }

    // A branch of `value` over `tables` (after FROM) under `where`, summed under each of
    // `cells` (a key and its condition; an empty condition sums every row).
    void Branch(const QString& value, const QString& tables, const QString& where,
                const std::vector<std::pair<int, QString>>& cells)
    {
        QStringList sums;
        std::array<int, kSums> keys{-1, -1, -1};
        for (int i = 0; i < kSums; ++i) {
            if (size_t(i) >= cells.size()) {
                sums << QStringLiteral("NULL AS V%1").arg(i);
                continue;
            }
            const auto& [key, condition] = cells[size_t(i)];
            keys[size_t(i)] = key;
            sums << (condition.isEmpty()
                         ? QStringLiteral("SUM(%1) AS V%2").arg(value).arg(i)
                         : QStringLiteral("SUM(CASE WHEN %1 THEN %2 END) AS V%3").arg(condition, value).arg(i));
        }
        branches_ << QStringLiteral("SELECT %1 AS B, ").arg(keys_.size()) + sums.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + tables + QStringLiteral(" WHERE ") + where;
        keys_.push_back(keys);
    }
    // A table's rows (T) of the current selection valid at the report date, under
    // `condition` (the rows of some cell). On SQLite the rows are looked up from the
    // selection's versions: with the index of the selection (indexCurrentSelection) it
    // would read the whole table for a small selection too.
    void Rows(const QString& table, const QString& value, const QString& condition,
              const std::vector<std::pair<int, QString>>& cells)
    {
        Branch(value,
               sqlite_ ? kCurrentSelection + QStringLiteral(" S CROSS JOIN ") + table + QStringLiteral(" T")
                       : table + QStringLiteral(" T, ") + kCurrentSelection + QStringLiteral(" S"),
               currentSelected(QStringLiteral("T")) + QStringLiteral(" AND ") + Window(QStringLiteral("T")) + condition,
               cells);
    }

    QStringList Text() const { return {branches_.join(QStringLiteral("\nUNION ALL\n"))}; }
    // The key of sum `i` (0 to kSums - 1) of branch `branch`; -1 where it has none.
    int Key(int branch, int i) const
    {
        return branch >= 0 && size_t(branch) < keys_.size() ? keys_[size_t(branch)][size_t(i)] : -1;
    }

private:
    bool sqlite_;
    QStringList branches_;
    std::vector<std::array<int, kSums>> keys_;
};

// The span material of a span table: its rows under the key of their material group
// (`key` + the group's index) where the span and the material row are of one group;
// rows of materials of no group are not read. With `fromSelection` the spans are looked
// up from the current selection and their material rows from the spans (SQLite, for
// the tables of few spans: it would otherwise read every material row of the register
// and look up its span, 9-13 ms a table for 10,000 structures against 3-4 ms).
void spanMaterial(Inventory& inventory, const char* table, int key, const QString (&groups)[3], bool fromSelection)
{
    std::vector<std::pair<int, QString>> cells;
    for (int g = 0; g < 3; ++g)
        cells.push_back({key + g, QStringLiteral("MAT.C_MAT IN (%1) AND PS.C_MT_PS IN (%1)").arg(groups[g])});
    const QString all = groups[0] + QStringLiteral(", ") + groups[1] + QStringLiteral(", ") + groups[2];
    const QString from =
        fromSelection
            ? kCurrentSelection +
                  QStringLiteral(" S CROSS JOIN %1 PS CROSS JOIN IPI0.I_V_MAT MAT").arg(QString::fromLatin1(table))
            : QStringLiteral("%1 PS, IPI0.I_V_MAT MAT, ").arg(QString::fromLatin1(table)) + kCurrentSelection +
                  QStringLiteral(" S");
    inventory.Branch(QStringLiteral("MAT.QUANT"), from,
                     currentSelected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
                         QStringLiteral(" AND MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND MAT.N_DET = "
                                        "PS.N_DET AND MAT.C_DET = 20 AND ") +
                         Window(QStringLiteral("MAT")) + QStringLiteral(" AND MAT.C_MAT IN (") + all +
                         QStringLiteral(") AND PS.C_MT_PS IN (") + all + QStringLiteral(")"),
                     cells);
}

// The length of the spans of the selection with a row of `rows` (a per-span table),
// under `key`.
void spansWith(Inventory& inventory, int key, const char* rows, const QString& condition)
{
    inventory.Branch(
        QStringLiteral("PS.DLINA_P"),
        QStringLiteral("IPI0.I_PS PS, %1 B, ").arg(QString::fromLatin1(rows)) + kCurrentSelection +
            QStringLiteral(" S"),
        currentSelected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
            QStringLiteral(" AND B.I_ZUVO = PS.I_ZUVO AND B.H_I_ZUVO = PS.H_I_ZUVO AND B.N_DET = PS.N_DET") +
            condition + QStringLiteral(" AND ") + Window(QStringLiteral("B")),
        {{key, QString()}});
}

// The session's defect table: its columns as the login declares it.
QString declareDefectTable(int userId)
{
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_DEF_H%1 (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR "
                          "BIT DATA NOT NULL, I_DEF INTEGER NOT NULL, C_DEF INTEGER, C_ELEM DECIMAL(15, 0), N_EL "
                          "INTEGER, N_PUT INTEGER, KAT INTEGER, B_OTS INTEGER, D_OTS INTEGER, G_OTS INTEGER, R_OTS "
                          "INTEGER, PRZ VARCHAR(1)) ON COMMIT PRESERVE ROWS NOT LOGGED WITH REPLACE")
        .arg(userId);
}

}  // namespace agu13_i

using namespace agu13_i;

void TAGU13Datamodule::FillDefectHistoryTemp()
{
    const QString table = QStringLiteral("SESSION.I_DEF_H%1").arg(UserID);
    int rows = 0;
    try {
        rows = SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // The session began without its defect table: it is declared now, as at login.
        qCWarning(lcDocuments) << "the session's defect table is declared again:" << e.what();
        Execute(declareDefectTable(UserID));
    }
    if (rows > 0)
        EmptySessionTable(table);
    QStringList insert{QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ") + DefectHistorySql()};
    PrepareSql(insert);
    // Through the module's hook, which gives every CURR_DATE the report date.
    Execute(insert.join(QChar(u'\n')));
}

void TAGU13Datamodule::BuildTableI(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(8).lowerOffset : Agu13Table(8).upperOffset);
    const QString sessionTable = QStringLiteral("SESSION.I_DEF_H%1 ").arg(UserID);
    auto prepared = [&](const QStringList& lines) {
        QStringList text = lines;
        for (QString& line : text)
            line.replace(QStringLiteral("SESSION.I_DEF_H "), sessionTable);
        auto q = Prepared(text);
        q->open();
        return q;
    };
    // The sums of a statement of rows (K, V) by their keys; a key without a value sums 0.
    auto keyed = [&](const QStringList& lines) {
        std::map<int, double> sums;
        for (auto q = prepared(lines); !q->eof(); q->next())
            if (!q->field(0).isNull())
                sums[q->field(0).asInteger()] = q->field(1).asFloat();
        return sums;
    };
    auto column2 = [&](int row, double x) { Put(sheet, 2, row, Variant(Ago12 ? Text3(x / 1000) : Text2(x))); };

    // Column 2: the inventory, one statement over the selection's current versions.
    Execute(declareCurrentSelection());
    {
        QStringList fill = fillCurrentSelection();
        PrepareSql(fill);
        Execute(fill.join(QChar(u'\n')));
    }
    const bool sqlite = Database().engine() != DbEngine::PostgreSQL;
    if (sqlite)
        Execute(indexCurrentSelection());
    const QString concrete = QStringLiteral("30, 40");
    const QString stone = QStringLiteral("20, 60, 70, 80, 90, 150");
    const QString metal = QStringLiteral("10, 170");
    const QString groups[3] = {concrete, stone, metal};
    Inventory branches(sqlite);
    for (int t = 0; t < 3; ++t)
        spanMaterial(branches, kSpanTables[t].table, 100 + 10 * t, groups, sqlite && kSpanTables[t].fewSpans);
    branches.Rows(QStringLiteral("IPI0.I_V_MAT"), QStringLiteral("T.QUANT"), QStringLiteral(" AND T.C_DET IN (30, 80)"),
                  {{9, QStringLiteral("T.C_DET = 30 AND T.C_MAT NOT IN (10, 170)")},
                   {26, QStringLiteral("T.C_DET = 80 AND T.C_MAT = 10")},
                   {27, QStringLiteral("T.C_DET = 80 AND T.C_MAT IN (50, 100)")}});
    // Guard devices: counter-rails, counter-angles, guard beams, guard angles.
    branches.Rows(QStringLiteral("IPI0.I_KONTR"), QStringLiteral("T.V_KP"),
                  QStringLiteral(" AND T.C_KONTR IN (10, 20, 30)"),
                  {{19, QStringLiteral("T.C_KONTR = 30")}, {20, QStringLiteral("T.C_KONTR IN (10, 20)")}});
    branches.Rows(QStringLiteral("IPI0.I_OXR"), QStringLiteral("T.L_OXR"),
                  QStringLiteral(" AND T.C_TIP_OXR IN (10, 20, 30)"),
                  {{21, QStringLiteral("T.C_TIP_OXR = 30")}, {22, QStringLiteral("T.C_TIP_OXR IN (10, 20)")}});
    // Waterproofing of the ballast troughs and the deck on ballast; ballastless plates.
    spansWith(branches, 10, "IPI0.I_MP_B", QStringLiteral(" AND B.C_DET = 20"));
    spansWith(branches, 13, "IPI0.I_MP_GBP", QString());
    // Bridge timbers and metal cross-beams.
    branches.Rows(QStringLiteral("IPI0.I_BEAM"), QStringLiteral("T.N_B1 * T.D_B1"),
                  QStringLiteral(" AND T.C_MAT_P IN (10, 50)"),
                  {{11, QStringLiteral("T.C_MAT_P = 50")}, {12, QStringLiteral("T.C_MAT_P = 10")}});
    // Decking: timber, reinforced concrete, metal.
    branches.Rows(QStringLiteral("IPI0.I_NASTIL"), QStringLiteral("T.S"),
                  QStringLiteral(" AND T.C_MAT_N IN (10, 20, 30, 40)"),
                  {{15, QStringLiteral("T.C_MAT_N = 10")},
                   {16, QStringLiteral("T.C_MAT_N IN (20, 40)")},
                   {17, QStringLiteral("T.C_MAT_N = 30")}});
    // Expansion devices: pieces in both forms.
    branches.Rows(QStringLiteral("IPI0.I_MP_MB"), QStringLiteral("T.K_YP"), QString(), {{231, QString()}});
    branches.Rows(QStringLiteral("IPI0.I_MP_GBP"), QStringLiteral("T.K_YP"), QString(), {{232, QString()}});
    // The sums by key; a key without rows sums 0.
    std::map<int, double> inventory;
    for (auto q = prepared(branches.Text()); !q->eof(); q->next())
        for (int i = 0; i < Inventory::kSums; ++i) {
            const int key = branches.Key(q->field(0).asInteger(), i);
            if (key >= 0 && !q->field(1 + i).isNull())
                inventory[key] = q->field(1 + i).asFloat();
        }
    for (int g = 0; g < 3; ++g) {
        double sum = 0;
        for (int t = 0; t < 3; ++t)
            sum += inventory[100 + 10 * t + g];
        Put(sheet, 2, 6 + g, Variant(Text2(sum)));
    }
    for (int row : {9, 26, 27})
        Put(sheet, 2, row, Variant(Text2(inventory[row])));
    double guards = 0;
    for (int row : {19, 20, 21, 22}) {
        column2(row, inventory[row]);
        guards += CellNumber(sheet, 2, row + RowOffset);
    }
    Put(sheet, 2, 18, Variant(Ago12 ? Text3(guards) : Text2(guards)));
    const double ballast = inventory[10];
    Put(sheet, 2, 10, Variant(Text2(Ago12 ? ballast * 4.0 : ballast)));
    column2(24, ballast);
    for (int row : {11, 12, 13})
        column2(row, inventory[row]);
    double deck = 0;
    for (int row : {15, 16, 17}) {
        column2(row, inventory[row]);
        deck += CellNumber(sheet, 2, row + RowOffset);
    }
    Put(sheet, 2, 14, Variant(Ago12 ? Text3(deck) : Text2(deck)));
    const double devices = std::floor(inventory[231]) + std::floor(inventory[232]);
    Put(sheet, 2, 23, Variant(FloatToStr(devices)));

    // Column 3: the defective part, its parts read in two statements.
    CheckCancelled();
    FillDefectHistoryTemp();
    const bool pref2006 = std::lround(GetUserPref(2006, 0)) == 1;
    const bool pref2215 = std::lround(GetUserPref(2215, 0)) == 1;
    DefectParts parts(Database().engine() == DbEngine::PostgreSQL);
    std::vector<std::pair<int, std::vector<int>>> queries;
    queries.push_back({6, concreteSpans(parts, concrete, true)});
    queries.push_back({7, concreteSpans(parts, stone, false)});
    {
        // Metal spans: every span of a railway bridge of the old design norms and load
        // classes (with preference 2006), and the spans with a defect of category 3 or,
        // with preference 2215, of one of the codes of fatigue and cracks.
        QStringList spans;
        if (pref2006)
            spans << QStringLiteral("SELECT PS.I_ZUVO, PS.N_DET, M.N, M.QUANT FROM IPI0.I_PS PS, IPI0.I_V_MAT M, "
                                    "IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL WHERE ") +
                         Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") + Window(QStringLiteral("PS")) +
                         QStringLiteral(" AND PS.C_MT_PS IN (10, 170) AND M.I_ZUVO = PS.I_ZUVO AND M.H_I_ZUVO = "
                                        "PS.H_I_ZUVO AND M.N_DET = PS.N_DET AND M.C_DET = 20 AND M.C_MAT IN (10, 170) "
                                        "AND ") +
                         Window(QStringLiteral("M")) +
                         QStringLiteral(" AND (PS.C_R_RN BETWEEN 120 AND 150 OR PS.C_R_NAGR BETWEEN 100 AND 130)");
        for (const SpanTable& s : kSpanTables) {
            QString cond = QStringLiteral("(DEF.C_ELEM BETWEEN ") + s.range + QStringLiteral(" AND DEF.KAT = 3)");
            if (pref2215)
                cond = QStringLiteral("(") + cond +
                       QStringLiteral(" OR DEF.C_DEF IN (1950, 1955, 1960, 1965, 1970, 1980, 1985, 1990, 1995, 2000, "
                                      "2060))");
            spans << QStringLiteral("SELECT E.I_ZUVO, E.N_DET, M.N, M.QUANT FROM %1 E, IPI0.I_V_MAT M, ")
                             .arg(QString::fromLatin1(s.table)) +
                         defects() +
                         QStringLiteral(" WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = DEF.H_I_ZUVO AND E.N_DET = "
                                        "DEF.N_EL AND ") +
                         Window(QStringLiteral("E")) +
                         QStringLiteral(" AND E.C_MT_PS IN (10, 170) AND M.I_ZUVO = E.I_ZUVO AND M.H_I_ZUVO = "
                                        "E.H_I_ZUVO AND M.N_DET = E.N_DET AND M.C_DET = 20 AND M.C_MAT IN (10, 170) "
                                        "AND ") +
                         Window(QStringLiteral("M")) + QStringLiteral(" AND ") + cond;
        }
        // Each span (and material row) once, whichever member found it.
        queries.push_back(
            {8,
             {parts.Rows(distinctRows(QStringLiteral("U.I_ZUVO"), QStringLiteral("U.N_DET"), QStringLiteral("U.N"),
                                      QStringLiteral("U.QUANT")) +
                         QStringLiteral("(") + spans.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") U"))}});
    }
    {
        std::vector<int> keys;
        for (const SupportTable& s : kSupportTables)
            keys.push_back(parts.Rows(wholeCount(s.table, QStringLiteral("1 = 1"),
                                                 QStringLiteral("M.C_DET = 30 AND M.C_MAT NOT IN (10, 170)"),
                                                 QStringLiteral("DEF.KAT = 3 AND ") + s.range)));
        for (const SupportTable& s : kSupportTables) {
            const Blocking& blocking =
                QLatin1String(s.table) == QLatin1String("IPI0.I_PEOP") ? kBlockingFootPiers : kBlockingPiers;
            keys.push_back(parts.Volumes(QStringLiteral("DEF.KAT = 2 AND DEF.C_DEF IN (2360, 2670, 2685, 2778, "
                                                        "3100) AND ") +
                                         s.range + QStringLiteral(" AND ") + parts.NotBlocked(blocking) +
                                         QStringLiteral(" AND ") + onElement(s.table)));
        }
        queries.push_back({9, keys});
    }
    {
        std::vector<int> keys;
        for (const SpanTable& s : kSpanTables)
            keys.push_back(parts.Rows(spanLength(s.table, QStringLiteral("(DEF.C_DEF = 3915 OR (DEF.C_DEF = 1240 AND "
                                                                         "DEF.KAT >= 2)) AND (DEF.C_ELEM BETWEEN ") +
                                                              s.range + QStringLiteral(" OR DEF.C_ELEM BETWEEN ") +
                                                              kDeckElements + QStringLiteral(")"))));
        queries.push_back({10, keys});
    }
    const QString onTimber = QStringLiteral("EXISTS (SELECT 1 FROM %1 E WHERE E.I_ZUVO = DEF.I_ZUVO AND E.H_I_ZUVO = "
                                            "DEF.H_I_ZUVO AND E.N_DET = DEF.N_EL AND E.ID_PUT = DEF.N_PUT AND ") +
                             Window(QStringLiteral("E")) + QStringLiteral(")");
    queries.push_back({11,
                       {parts.Volumes(QStringLiteral("DEF.C_DEF IN (285, 290, 330) AND DEF.C_ELEM BETWEEN "
                                                     "101010300000000 AND 101010399999999 AND ") +
                                      onTimber.arg(QStringLiteral("IPI0.I_MP_MB")))}});
    queries.push_back({12,
                       {parts.Volumes(QStringLiteral("DEF.C_DEF IN (400, 405, 410, 415, 420) AND DEF.C_ELEM BETWEEN "
                                                     "101010400000000 AND 101010499999999 AND ") +
                                      onTimber.arg(QStringLiteral("IPI0.I_MP_MB")))}});
    {
        const QString plates = QStringLiteral("101010600000000 AND 101010699999999");
        queries.push_back(
            {13,
             {parts.Rows(
                  distinctRows(QStringLiteral("PS.I_ZUVO"), QStringLiteral("PS.N_DET"), kNone,
                               QStringLiteral("PS.DLINA_P")) +
                  QStringLiteral("IPI0.I_PS PS, IPI0.I_MP_GBP P, ") + defects() +
                  QStringLiteral(
                      " WHERE PS.I_ZUVO = DEF.I_ZUVO AND PS.H_I_ZUVO = DEF.H_I_ZUVO AND PS.C_TIP_MP = 30 AND ") +
                  Window(QStringLiteral("PS")) +
                  QStringLiteral(" AND P.I_ZUVO = PS.I_ZUVO AND P.H_I_ZUVO = PS.H_I_ZUVO AND P.N_DET = PS.N_DET AND ") +
                  Window(QStringLiteral("P")) +
                  QStringLiteral(" AND DEF.N_EL = P.N_DET AND DEF.N_PUT = P.ID_PUT AND DEF.KAT = 3 AND "
                                 "DEF.C_ELEM BETWEEN ") +
                  plates),
              parts.Volumes(QStringLiteral("DEF.KAT = 2 AND DEF.C_DEF IN (505, 540) AND DEF.C_ELEM BETWEEN ") + plates +
                            QStringLiteral(" AND ") + onTimber.arg(QStringLiteral("IPI0.I_MP_GBP")))}});
    }
    const int timberDeck = parts.Volumes(decking(QStringLiteral("10")));
    const int concreteDeck = parts.Volumes(decking(QStringLiteral("20, 40")));
    const int metalDeck = parts.Volumes(decking(QStringLiteral("30")));
    queries.push_back({14, {timberDeck, concreteDeck, metalDeck}});
    queries.push_back({15, {timberDeck}});
    queries.push_back({16, {concreteDeck}});
    queries.push_back({17, {metalDeck}});
    const int railsKr = parts.Rows(guardRails(QStringLiteral("= 30")));
    const int railsKu = parts.Rows(guardRails(QStringLiteral("< 30")));
    const int works = parts.Rows(
        QStringLiteral("SELECT @K AS K, ") + kNone + QStringLiteral(" AS A, ") + kNone + QStringLiteral(" AS B, ") +
        kNone +
        QStringLiteral(" AS C, W.VAL AS Q FROM IPI0.I_DEF D, IPI0.I_WORKDEF WD, IPI0.I_RWORK W, TEMPO.IL_JULY IL "
                       "WHERE D.I_ZUVO = IL.I_ZUVO AND D.H_I_ZUVO = IL.H_I_ZUVO AND D.C_DEF = 650 AND D.D_OBNAR <= "
                       ":CURR_DATE AND (D.D_REM IS NULL OR D.D_REM >= :CURR_DATE) AND WD.I_ZUVO = D.I_ZUVO AND "
                       "WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = D.I_DEF AND W.I_ZUVO = WD.I_ZUVO AND W.H_I_ZUVO = "
                       "WD.H_I_ZUVO AND W.I_RWORK = WD.I_RWORK"));
    const std::vector<int> beamsOb = guardBeams(parts, QStringLiteral("= 30"));
    const std::vector<int> beamsOu = guardBeams(parts, QStringLiteral("< 30"));
    queries.push_back({18, {railsKr, railsKu, works, beamsOb[0], beamsOb[1], beamsOu[0], beamsOu[1]}});
    queries.push_back({19, {railsKr}});
    queries.push_back({20, {railsKu, works}});
    queries.push_back({21, beamsOb});
    queries.push_back({22, beamsOu});
    queries.push_back({23,
                       {parts.Volumes(QStringLiteral("DEF.KAT = 3 AND DEF.C_DEF IN (550, 555, 560, 565, 570, 575, 580, "
                                                     "585, 590, 595, 600, 605, 610, 615)"))}});
    queries.push_back({24,
                       {parts.Rows(spanLength(
                           "IPI0.I_PS",
                           QStringLiteral("DEF.C_ELEM BETWEEN 101010000000000 AND 101010200000000 AND ((DEF.KAT >= "
                                          "2 AND DEF.C_DEF IN (50, 51, 185)) OR DEF.C_DEF IN (135, 140, 145, 150, "
                                          "160, 165, 175, 180))"),
                           QStringLiteral(" AND EXISTS (SELECT 1 FROM IPI0.I_MP_B B WHERE B.I_ZUVO = E.I_ZUVO "
                                          "AND B.H_I_ZUVO = E.H_I_ZUVO AND B.N_DET = E.N_DET AND ") +
                               Window(QStringLiteral("B")) + QStringLiteral(")")))}});
    queries.push_back({26, {parts.Volumes(inspectionDevices(QStringLiteral("10, 120, 130")))}});
    queries.push_back({27, {parts.Volumes(inspectionDevices(QStringLiteral("50, 100")))}});

    CheckCancelled();
    std::map<int, double> values;  // by part
    {
        auto q = prepared(parts.VolumesText());
        for (int f = 0; f < q->fieldCount(); ++f)
            values[f] = q->eof() ? 0.0 : q->field(f).asFloat();
    }
    CheckCancelled();
    for (const auto& [key, sum] : keyed(parts.RowsText()))
        values[key] = sum;
    for (const auto& [row, keys] : queries) {
        // Thousands in the AGO-1 form for the rows of running and square metres; the
        // expansion devices (row 23) stay pieces, as column 2 counts them.
        const bool thousands = Ago12 && row >= 11 && row <= 24 && row != 23;
        double sum = 0;
        for (int key : keys) {
            const double v = values[key];
            if (Ago12 && row == 10)
                sum += RoundAway(v * 4.0, 2);
            else if (thousands)
                sum += RoundAway(v / 1000, 3);
            else
                sum += RoundAway(v, 2);
        }
        Put(sheet, 3, row, Variant(RoundAway(sum, thousands ? 3 : 2)));
    }
    RowOffset = 0;
}
