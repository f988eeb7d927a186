// The table of every document kind in docs/document-kinds.md and the registry agree:
// every registered kind has its row, whose names reach that kind and whose family,
// class and place in the document objects' collection are the kind's, and every row is
// a registered kind. A kind added to a family without its row fails here.
#include "documents/common/document_kind.h"
#include "remote/document_kinds.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace {

// Cells hold the page's text as written, with quotes and backticks kept, so a comparison has to
// add the same marks. The rows are built by position, so the order of the fields must stay that of
// the table's columns.
struct KindTableRow {
    QString names;  // the names RequestDocument takes, in double quotes; "—" when none
    QString family;
    QString className;  // in backticks
    QString object;     // "<index> "<caption>"", or "—"
    QString described;  // the links to the sections that describe the kind
};

// The rows of the table under "## Every document kind" of the page.
std::vector<KindTableRow> KindTableRows(const QString& page)
{
    std::vector<KindTableRow> rows;
    // The newlines on both sides make this match a whole heading line only. Without the heading
    // there are no rows.
    const qsizetype start = page.indexOf(QStringLiteral("\n## Every document kind\n"));
    if (start < 0)
        return rows;
    // The search starts one past the newline that opens this heading, or it would find the same
    // heading again. A "### " heading does not end the section. With no later heading, end is -1
    // and the section runs to the end of the page.
    const qsizetype end = page.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = page.mid(start, end < 0 ? -1 : end - start);
    for (const QString& line : section.split(QLatin1Char('\n'))) {
        // This also drops a separator line such as "|---|---|", which has no space after its first
        // bar.
        if (!line.startsWith(QStringLiteral("| ")) || !line.endsWith(QStringLiteral(" |")))
            continue;
        // Two characters go from each end: "| a | b |" has 9, so mid(2, 5) leaves "a | b", which
        // splits into two cells.
        const QStringList cells = line.mid(2, line.size() - 4).split(QStringLiteral(" | "));
        // The header is known by its first cell. A cell that itself holds " | " makes a sixth one,
        // so its row is dropped and its kind is later reported as having no row.
        if (cells.size() != 5 || cells[0].startsWith(QStringLiteral("name ")))
            continue;
        rows.push_back(
            {cells[0].trimmed(), cells[1].trimmed(), cells[2].trimmed(), cells[3].trimmed(), cells[4].trimmed()});
    }
    return rows;
}

QString DescribeKind(const DocumentKind& kind)
{
    // The rule's order is what identifies a kind that has names, so it is added to the class:
    // "TMore (rule 2)".
    return kind.className + (kind.rule ? QStringLiteral(" (rule %1)").arg(kind.rule->order) : QString());
}

// What the table says that the registry does not hold, and the kinds it leaves out.
QStringList KindTableFaults(const std::vector<KindTableRow>& rows, const DocumentKindRegistry& registry)
{
    QStringList faults;
    // Both sets gather the kinds that rows have reached; they expose a second row at once and a
    // missing row in the last loop.
    std::set<int> namedRows;        // rule orders
    std::set<QString> unnamedRows;  // class names
    // Only the text between quotes counts, so words between names are free: "Много" and "Много
    // раз" give two names, a dash gives none.
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    const std::vector<DocumentKind> kinds = registry.kinds();
    for (const KindTableRow& row : rows) {
        // Faults are labelled with the row's own class cell, even where that cell is the wrong
        // one.
        const QString where = QStringLiteral("row %1: ").arg(row.className);
        QStringList names;
        for (auto it = quoted.globalMatch(row.names); it.hasNext();)
            names << it.next().captured(1);
        std::optional<DocumentKind> kind;
        if (names.isEmpty()) {
            // With no name to look up, the class cell finds the kind. A kind that has a rule is
            // passed over, so its row cannot omit the names.
            for (const DocumentKind& k : kinds)
                if (!k.rule && row.className == QLatin1Char('`') + k.className + QLatin1Char('`'))
                    kind = k;
            if (!kind) {
                faults << where + QStringLiteral("no name, and no kind without a name rule has this class");
                continue;
            }
            if (!unnamedRows.insert(kind->className).second)
                faults << where + QStringLiteral("a second row of the kind");
        } else {
            bool oneKind = true;
            for (const QString& name : names) {
                // A name need not be the rule's literal: "Много раз" reaches the kind whose rule
                // is the beginning "Много".
                const std::optional<DocumentKind> k = registry.kindForName(name);
                if (!k) {
                    faults << where + QStringLiteral("\"%1\" is the name of no kind").arg(name);
                    oneKind = false;
                } else if (kind && k->rule->order != kind->rule->order) {
                    faults << where + QStringLiteral("\"%1\" is the name of %2").arg(name, DescribeKind(*k));
                    oneKind = false;
                } else {
                    // The first name that is found sets the kind, and later ones must reach the
                    // same rule order. For "Один", "Много лет" the kind stays at rule 1 and the
                    // second name, at rule 2, is the fault.
                    kind = k;
                }
            }
            // A row with a bad name is compared no further and not entered in namedRows, so its
            // kind is also reported as having no row unless another row reaches it.
            if (!kind || !oneKind)
                continue;
            const DocumentNameRule& rule = *kind->rule;
            // For these two tests the literal itself must be among the names; an example that
            // merely begins with it is not enough.
            if ((rule.test == DocumentNameRule::Equal || rule.test == DocumentNameRule::BeginsWith) &&
                !names.contains(rule.literal))
                faults << where + QStringLiteral("does not name \"%1\"").arg(rule.literal);
            if (!namedRows.insert(rule.order).second)
                faults << where + QStringLiteral("a second row of %1").arg(DescribeKind(*kind));
        }
        if (row.family != kind->family)
            faults << where + QStringLiteral("family %1, the registry's %2").arg(row.family, kind->family);
        if (row.className != QLatin1Char('`') + kind->className + QLatin1Char('`'))
            faults << where + QStringLiteral("the names reach %1").arg(DescribeKind(*kind));
        // The expected cell is built in the table's own form, so index 0 and caption "Первый" give
        // 0 "Первый", and a kind without a place gives the dash.
        const QString object = kind->place
                                   ? QStringLiteral("%1 \"%2\"").arg(kind->place->index).arg(kind->place->caption)
                                   : QStringLiteral("—");
        if (row.object != object)
            faults << where + QStringLiteral("document object %1, the registry's %2").arg(row.object, object);
        // Checked both ways: the words must be there for a kind that writes the register and
        // absent for one that does not.
        if (row.described.contains(QStringLiteral("editing status")) != kind->writesRegister)
            faults << where + (kind->writesRegister ? QStringLiteral("does not say that it needs the editing status")
                                                    : QStringLiteral("says that it needs the editing status"));
        // These two characters join the text and target of a Markdown link; the target itself is
        // not checked.
        if (!row.described.contains(QStringLiteral("](")))
            faults << where + QStringLiteral("links to no section");
    }
    // The opposite direction: kinds that no accepted row has reached.
    for (const DocumentKind& kind : kinds) {
        const bool listed = kind.rule ? namedRows.count(kind.rule->order) > 0 : unnamedRows.count(kind.className) > 0;
        if (!listed)
            faults << QStringLiteral("%1 of the family %2 has no row").arg(DescribeKind(kind), kind.family);
    }
    return faults;
}

}  // namespace

TEST(DocumentKindsTable, EveryRegisteredKindHasItsRow)
{
    // The page is read from the source tree, so the test needs ZUVO_SOURCE_DIR in its environment.
    QFile file(qEnvironmentVariable("ZUVO_SOURCE_DIR") + QStringLiteral("/docs/document-kinds.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const std::vector<KindTableRow> rows = KindTableRows(QString::fromUtf8(file.readAll()));
    ASSERT_FALSE(rows.empty());
    const QStringList faults = KindTableFaults(rows, documentKindRegistry());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // The counts add a check: two kinds with the same rule order, or two unnamed ones of the same
    // class, would both pass as listed by a single row.
    EXPECT_EQ(rows.size(), documentKindRegistry().kinds().size());
}

// The check itself: over a registry of three kinds, the table that describes them passes
// and each of its faults is found.
TEST(DocumentKindsTable, TheCheckFindsEveryFault)
{
    // The three kinds differ in what the check branches on: an exact name with a place, a
    // beginning that writes the register without a place, and a place without a name.
    DocumentKindRegistry registry;
    registry.addFamily(QStringLiteral("one"),
                       {DocumentKind("TOne").named(NameEquals(1, "Один")).placed(0, "Первый"),
                        DocumentKind("TMore").named(NameBeginsWith(2, "Много", DocumentNameRule::None)).writing()});
    registry.addFamily(QStringLiteral("two"), {DocumentKind("TNone").placed(1, "Без имени")});
    // The cases below address these rows by index, so their order matters.
    const std::vector<KindTableRow> good = {
        {QStringLiteral("\"Один\""), QStringLiteral("one"), QStringLiteral("`TOne`"), QStringLiteral("0 \"Первый\""),
         QStringLiteral("[Один](x.md)")},
        {QStringLiteral("\"Много\" and \"Много раз\""), QStringLiteral("one"), QStringLiteral("`TMore`"),
         QStringLiteral("—"), QStringLiteral("[Много](x.md); editing status")},
        {QStringLiteral("—"), QStringLiteral("two"), QStringLiteral("`TNone`"), QStringLiteral("1 \"Без имени\""),
         QStringLiteral("[Без имени](x.md)")},
    };
    // The unchanged table must pass first, so that a fault found below comes from the case's
    // change.
    EXPECT_TRUE(KindTableFaults(good, registry).isEmpty())
        << KindTableFaults(good, registry).join(QLatin1Char('\n')).toStdString();

    const struct {
        const char* what;
        size_t row;
        // Points to the field that the case overwrites; it is null, like the value, when the whole
        // row is removed.
        QString KindTableRow::*cell;
        const char* value;  // nullptr: the row is left out
        const char* fault;
    } cases[] = {
        {"a kind left out", 1, nullptr, nullptr, "TMore (rule 2) of the family one has no row"},
        {"a name of no kind", 0, &KindTableRow::names, "\"Одна\"", "row `TOne`: \"Одна\" is the name of no kind"},
        {"names of two kinds", 0, &KindTableRow::names, "\"Один\", \"Много лет\"",
         "row `TOne`: \"Много лет\" is the name of TMore (rule 2)"},
        {"a beginning without its literal", 1, &KindTableRow::names, "\"Много раз\"",
         "row `TMore`: does not name \"Много\""},
        {"another family", 0, &KindTableRow::family, "two", "row `TOne`: family two, the registry's one"},
        {"another class", 0, &KindTableRow::className, "`TMore`", "row `TMore`: the names reach TOne (rule 1)"},
        {"another object", 0, &KindTableRow::object, "1 \"Первый\"",
         "row `TOne`: document object 1 \"Первый\", the registry's 0 \"Первый\""},
        {"no object of a placed kind", 2, &KindTableRow::object, "—",
         "row `TNone`: document object —, the registry's 1 \"Без имени\""},
        {"the editing status not said", 1, &KindTableRow::described, "[Много](x.md)",
         "row `TMore`: does not say that it needs the editing status"},
        {"no link", 0, &KindTableRow::described, "Один", "row `TOne`: links to no section"},
        {"an unnamed row of no kind", 2, &KindTableRow::className, "`TOne`",
         "row `TOne`: no name, and no kind without a name rule has this class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the changes from adding up.
        std::vector<KindTableRow> rows = good;
        if (c.value)
            rows[c.row].*c.cell = QString::fromUtf8(c.value);
        else
            rows.erase(rows.begin() + std::ptrdiff_t(c.row));
        const QStringList faults = KindTableFaults(rows, registry);
        // Looks for the expected fault among others, since one change can cause several: the name
        // "Одна" also leaves TOne without a row.
        EXPECT_TRUE(faults.contains(QString::fromUtf8(c.fault))) << faults.join(QLatin1Char('\n')).toStdString();
    }
    // A second row of one kind.
    std::vector<KindTableRow> twice = good;
    twice.push_back(good[0]);
    EXPECT_TRUE(KindTableFaults(twice, registry).contains(QStringLiteral("row `TOne`: a second row of TOne (rule 1)")));
}
