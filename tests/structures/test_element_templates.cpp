// The element templates of the structure kinds, the kind map and the filter grammar.
#include <gtest/gtest.h>

#include "core/schema/structure_kinds.h"
#include "structures/element_templates.h"

#include <QSet>

namespace {

TEST(ElementTemplates, KindsMapToTheirTemplates)
{
    const std::pair<int, int> cases[] = {
        {10, 101},  {55, 101},  {80, 101},  {100, 101}, {290, 101}, {60, 105},  {110, 103},
        {160, 103}, {165, 108}, {170, 112}, {184, 112}, {280, 112}, {190, 107}, {210, 106},
        {230, 113}, {240, 115}, {260, 115}, {250, 114}, {270, 111},
    };
    for (const auto& [kind, root] : cases) {
        const ElementTemplate* t = ElementTemplateOfKind(kind);
        ASSERT_NE(t, nullptr) << kind;
        EXPECT_EQ(t->root, root) << kind;
    }
    for (int kind : {0, 57, 56, 79, 101, 175, 200, 300, 500}) {
        EXPECT_EQ(ElementTemplateOfKind(kind), nullptr) << kind;
    }
}

// The one table of structure kinds: no code in two rows, each row's caption the name of
// its tree's root, and the kind tables of the new structures' rows.
TEST(StructureKinds, OneRowPerCodeWithItsTableTreeAndCaption)
{
    for (int code = 0; code <= 1000; ++code) {
        int rows = 0;
        for (const StructureKindRow& k : StructureKinds())
            rows += k.holds(code) ? 1 : 0;
        EXPECT_LE(rows, 1) << code;
    }
    for (const StructureKindRow& k : StructureKinds()) {
        SCOPED_TRACE(k.caption);
        if (!k.treeRoot)
            continue;
        const ElementTemplate* t = ElementTemplateOfKind(k.codes.front().from);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->rows[0].name, k.caption);
    }
    const struct {
        int code;
        const char* table;
        int root;
    } cases[] = {
        {10, "I_GDP", 101},    {85, "I_ADP", 101},     {290, nullptr, 101},   {60, "I_PEM", 105},
        {130, "I_TRUBA", 103}, {165, "I_TRUBA", 108},  {182, "I_TRUBA", 112}, {190, "I_PTT", 107},
        {210, "I_TONEL", 106}, {230, "I_POD_ST", 113}, {240, "I_TONEL", 115}, {260, "I_TRUBA", 115},
        {250, "I_TRUBA", 114}, {270, "I_MOSTTR", 111}, {500, "I_AQUED", 0},
    };
    for (const auto& c : cases) {
        const StructureKindRow* k = StructureKindOf(c.code);
        ASSERT_NE(k, nullptr) << c.code;
        EXPECT_STREQ(k->table ? k->table : "", c.table ? c.table : "") << c.code;
        EXPECT_EQ(k->treeRoot, c.root) << c.code;
    }
    EXPECT_EQ(StructureKindOf(56), nullptr);
}

// Every template: its root first, codes of its own kind, 15 digits, in tree order,
// unique but for the one repeated code of kind 107, at most 75 rows.
TEST(ElementTemplates, RowsAreInTreeOrderUnderTheirRoot)
{
    int count = 0;
    const ElementTemplate* const* all = ElementTemplates(&count);
    ASSERT_EQ(count, 11);
    QSet<int> roots;
    for (int i = 0; i < count; ++i) {
        const ElementTemplate& t = *all[i];
        roots.insert(t.root);
        ASSERT_LE(t.count, 75) << t.name;
        EXPECT_EQ(QString::fromLatin1(t.rows[0].code), QString::number(t.root) + QString(12, u'0')) << t.name;
        QSet<QString> codes;
        for (int r = 0; r < t.count; ++r) {
            const QString code = QString::fromLatin1(t.rows[r].code);
            EXPECT_EQ(code.size(), 15) << t.name << r;
            EXPECT_TRUE(code.startsWith(QString::number(t.root))) << t.name << r;
            if (r > 0) {
                EXPECT_TRUE(ElementCodeDescends(code, QString::fromLatin1(t.rows[0].code))) << t.name << r;
                EXPECT_GE(code, QString::fromLatin1(t.rows[r - 1].code)) << t.name << r;
            }
            if (codes.contains(code)) {
                EXPECT_EQ(code, QStringLiteral("107070000000000")) << t.name << r;
            }
            codes.insert(code);
        }
    }
    EXPECT_EQ(roots, (QSet<int>{101, 103, 105, 106, 107, 108, 111, 112, 113, 114, 115}));
    EXPECT_EQ(ElementTemplateOfKind(10)->count, 75);
    EXPECT_EQ(ElementTemplateOfKind(250)->count, 1);
}

// The spans of a bridge come from their query: the row carries it as its source, and
// its own rows have no filter that no record can pass.
TEST(ElementTemplates, BridgeSpansComeFromTheSpanQuery)
{
    const ElementTemplate& t = *ElementTemplateOfKind(10);
    EXPECT_STREQ(t.rows[18].code, "101030000000000");
    EXPECT_STREQ(t.rows[18].source, "I_PSQuery");
    EXPECT_STREQ(t.rows[18].filter, "");
    for (int r = 0; r < t.count; ++r) {
        const QString filter = QString::fromUtf8(t.rows[r].filter);
        if (!filter.isEmpty()) {
            EXPECT_FALSE(filter.contains(QLatin1String("Query"))) << r;
        }
    }
}

TEST(ElementTemplates, CodeLevelsAndDescent)
{
    EXPECT_EQ(ElementCodeLevel("101000000000000"), 0);
    EXPECT_EQ(ElementCodeLevel("101030000000000"), 1);
    EXPECT_EQ(ElementCodeLevel("101030100000000"), 2);
    EXPECT_EQ(ElementCodeLevel("101030102000000"), 3);
    EXPECT_EQ(ElementCodeLevel("101030102010000"), 4);
    EXPECT_EQ(ElementCodeLevel("101011000000000"), 2);
    EXPECT_EQ(ElementCodeLevel("101130300000000"), 2);

    EXPECT_TRUE(ElementCodeDescends("101030102010000", "101030000000000"));
    EXPECT_TRUE(ElementCodeDescends("101030100000000", "101030000000000"));
    EXPECT_FALSE(ElementCodeDescends("101040000000000", "101030000000000"));
    EXPECT_FALSE(ElementCodeDescends("101030000000000", "101030000000000"));
    // Child 10 of 101010000000000 is no child of child 1 of it.
    EXPECT_TRUE(ElementCodeDescends("101011000000000", "101010000000000"));
    EXPECT_FALSE(ElementCodeDescends("101011000000000", "101010100000000"));
}

TEST(ElementTemplates, FiltersReadTheirColumn)
{
    EXPECT_EQ(ElementFilterColumn("C_MAT_P = -2"), "C_MAT_P");
    EXPECT_EQ(ElementFilterColumn("C_NESK NOT IN (60, 70)"), "C_NESK");
    EXPECT_EQ(ElementFilterColumn("NQ = 0"), "NQ");
}

TEST(ElementTemplates, FiltersHoldAsTheirGrammarSays)
{
    struct Case {
        const char* filter;
        qint64 value;
        bool holds;
    };
    const Case cases[] = {
        {"C_MAT_P = -2", -2, true},
        {"C_MAT_P = -2", 2, false},
        {"C_MAT_P = 50", 50, true},
        {"K_YP > 0", 1, true},
        {"K_YP > 0", 0, false},
        {"K_YP < 3", 2, true},
        {"K_YP < 3", 3, false},
        {"C_MT_PS IN (30, 40)", 30, true},
        {"C_MT_PS IN (30, 40)", 40, true},
        {"C_MT_PS IN (30, 40)", 35, false},
        {"C_NESK NOT IN (60, 70)", 60, false},
        {"C_NESK NOT IN (60, 70)", 0, true},
        {"C_NESK NOT IN (60, 70)", 300, true},
        // Outside 0 to 255 a value is in no list, even one that names it.
        {"C_MT_PS IN (300)", 300, false},
        {"C_MT_PS IN (30, 40)", -30, false},
        // A list without its closing parenthesis is read the same.
        {"C_MAT IN (20, 60, 70, 80, 90, 140, 150, 160", 160, true},
        {"C_MAT IN (20, 60, 70, 80, 90, 140, 150, 160", 20, true},
        {"C_MAT IN (20, 60, 70, 80, 90, 140, 150, 160", 16, false},
        {"C_MAT_T NOT IN (10, 30, 40, 50, 100, 170", 170, false},
        {"C_MAT_T NOT IN (10, 30, 40, 50, 100, 170", 20, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElementFilterHolds(QString::fromLatin1(c.filter), c.value), c.holds) << c.filter << " " << c.value;
    }
}

// The listed values of the unclosed kind-112 list pass; nothing else between 0 and 255.
TEST(ElementTemplates, UnclosedListAcceptsExactlyItsValues)
{
    const ElementTemplate& t = *ElementTemplateOfKind(170);
    const QString filter = QString::fromUtf8(t.rows[3].filter);
    ASSERT_FALSE(filter.contains(u')'));
    const QSet<int> listed{20, 60, 70, 80, 90, 140, 150, 160};
    for (int v = 0; v <= 255; ++v) {
        EXPECT_EQ(ElementFilterHolds(filter, v), listed.contains(v)) << v;
    }
}

}  // namespace
