// The structure list kinds' records: each a consistent value that the one list module
// can run (its headers, the columns it frames, its reasons column under a reasons header,
// the lines of its scope), each registered once under its class name with its title as
// its document name.
#include "documents/common/document_kind.h"
#include "documents/lists/list_kinds.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

QString headerAt(const ListKind& kind, int column)
{
    return column >= 1 && column <= int(kind.columns.size()) ? QString::fromUtf8(kind.columns[column - 1].header)
                                                             : QString();
}

TEST(ListKinds, EveryRecordIsAValueTheListModuleCanRun)
{
    std::set<QString> classes;
    std::set<int> orders;
    for (const ListKind& kind : StructureListKinds()) {
        const QString name = QString::fromLatin1(kind.className);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(classes.insert(name).second);
        EXPECT_TRUE(orders.insert(kind.nameOrder).second);
        EXPECT_FALSE(kind.title.isEmpty());
        // Columns 1 to 9 (8 without the kind column) are the place columns.
        const int length = kind.kindColumn ? 9 : 8;
        EXPECT_EQ(headerAt(kind, 3), kind.kindColumn ? QStringLiteral("Тип сооружения") : QStringLiteral("Км"));
        EXPECT_EQ(headerAt(kind, length), QStringLiteral("Длина, м"));
        EXPECT_GE(kind.framedColumns(), int(kind.columns.size()));
        if (kind.reasons == ListReasons::None) {
            EXPECT_EQ(kind.reasonsColumn, 0);
        } else {
            // The reasons go under their own header, right after the length or after the
            // element columns.
            EXPECT_TRUE(headerAt(kind, kind.reasonsColumn) == QStringLiteral("Дефекты") ||
                        headerAt(kind, kind.reasonsColumn) == QStringLiteral("Причина дефектности"));
            EXPECT_TRUE(kind.reasonsColumn == length + 1 || kind.reasonsColumn == int(kind.columns.size()));
        }
        EXPECT_TRUE(bool(kind.rows));
        EXPECT_FALSE(kind.supportSql.isEmpty());
        EXPECT_FALSE(kind.spanSql.isEmpty());
        if (kind.scope == ListScope::Selection) {
            EXPECT_FALSE(kind.heading.isEmpty());
            // Only a railway list classifies a railway, describes the railway's defects or
            // reads the composite spans' reasons.
            EXPECT_TRUE(kind.reasons == ListReasons::None || kind.reasons == ListReasons::SelectionClassified);
        } else {
            EXPECT_TRUE(kind.heading.isEmpty());
            EXPECT_TRUE(kind.titleLine.startsWith(QStringLiteral("Перечень")));
            EXPECT_FALSE(kind.statementLine.isEmpty());
            EXPECT_GT(kind.sectionNumber, 0);
            EXPECT_FALSE(kind.sectionText.isEmpty());
            EXPECT_NE(kind.reasons, ListReasons::SelectionClassified);
            EXPECT_EQ(kind.describedDefects.isEmpty(), kind.reasons != ListReasons::RailwayClassified);
        }
    }
    EXPECT_EQ(classes.size(), 15U);
}

TEST(ListKinds, EachIsOneDocumentKindUnderItsClassNameNamedByItsTitle)
{
    DocumentKindRegistry registry;
    RegisterListKinds(registry);
    for (const ListKind& kind : StructureListKinds()) {
        const auto found = registry.kindForName(kind.title);
        ASSERT_TRUE(found.has_value()) << kind.title.toStdString();
        EXPECT_EQ(found->className, QString::fromLatin1(kind.className));
        EXPECT_EQ(found->family, QStringLiteral("lists"));
        EXPECT_TRUE(bool(found->maker));
        EXPECT_EQ(&StructureListKind(found->className), &kind);
    }
    EXPECT_EQ(registry.kindForName(QStringLiteral("Перечень"))->className, QStringLiteral("TListDataModule"));
    EXPECT_EQ(&BridgeListKind(), &StructureListKind(QStringLiteral("TBridgeListDataModule")));
    EXPECT_THROW(StructureListKind(QStringLiteral("TListDataModule")), std::invalid_argument);
}

}  // namespace
