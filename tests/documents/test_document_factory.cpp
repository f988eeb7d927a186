// The document-kind factory: which class a name chooses, and the refusals.
#include "documents/common/document_factory.h"
#include "documents/common/qel_forms.h"
#include "documents/lists/list_module.h"
#include "documents/texts.h"
#include "documents/checks/data_validate.h"
#include "remote/document_kinds.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

TEST(DocumentFactory, TheLastMatchingRuleDecides)
{
    const struct {
        const char* name;
        const char* className;  // "" when no rule matches
    } cases[] = {
        {"Перечень", "TListDataModule"},
        {"перечень", ""},                 // literals compare case-sensitively
        {"АГО-1, 26", "TAGO1_26Module"},  // decides over the rule for names beginning with "АГО-1"
        {"АГО-1 А, Б", "TAGU13Datamodule"},
        {"АГУ4_13 В", "TAGU13Datamodule"},
        {"Книга ЗУВО", "TBookBigAndMidReport"},
        {"карточка кэл тест", "TCardsDataModule"},
        {"Карточка", "TCardsDataModule"},
        {"КНИГА ЗАПИСИ ОСМОТРОВ ЗУВО КЭЛ", "TPU30ReportModule"},
        {"Тоннельная книга КЭЛ, бланк 22 (тест)", "TBookBigAndMidReport"},
        {"Неизвестная ведомость", ""},
    };
    for (const auto& c : cases) {
        const DocumentRule* rule = MatchDocumentRule(QString::fromUtf8(c.name));
        EXPECT_EQ(rule ? rule->className : QString(), QString::fromUtf8(c.className)) << c.name;
    }
}

TEST(DocumentFactory, UnknownAndNotBuiltDocumentsAreRefused)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    const DocumentContext context{&db.connection, 1, 0};
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"Неизвестная ведомость", "Неизвестный документ \"Неизвестная ведомость\""},
        {"Ведомость окраски", "Документ \"Ведомость окраски\" не реализован на этом сервере"},
    };
    for (const auto& c : cases) {
        try {
            CreateDocumentModuleByName(documentModuleClasses(), QString::fromUtf8(c.name), context);
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
        }
    }
}

TEST(DocumentFactory, TheBuiltKindsMakeTheirModules)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    const DocumentContext context{&db.connection, 1, 0};
    auto list = CreateDocumentModuleByName(documentModuleClasses(), QString::fromUtf8("Перечень"), context);
    EXPECT_NE(dynamic_cast<TListDataModule*>(list.get()), nullptr);
    auto report =
        CreateDocumentModuleByName(documentModuleClasses(), QString::fromUtf8("Проверка целостности данных"), context);
    EXPECT_NE(dynamic_cast<TDataValidateModule*>(report.get()), nullptr);
    // The document objects reach it by its class.
    auto byClass = CreateDocumentModuleOfClassName(documentModuleClasses(), QStringLiteral("TDataValidateModule"),
                                                   QStringLiteral("Проверка"), context);
    EXPECT_NE(dynamic_cast<TDataValidateModule*>(byClass.get()), nullptr);
}

TEST(DocumentFactory, TheRequestCarriesTheTableListAndTheExportFlags)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    DocumentRequest seen;
    for (const char* cls : {"TAGU13Datamodule", "TCardsDataModule"})
        documentModuleClasses().add(QString::fromLatin1(cls),
                                    [&seen](const DocumentContext&, const DocumentRequest& r) {
                                        seen = r;
                                        return std::unique_ptr<TDocumentModule>();
                                    });
    const struct {
        const char* name;
        const char* tableList;
        bool ago, qel, test;
    } cases[] = {
        {"АГО-1 А, Б", "А, Б", true, false, false},     {"АГО-1", "", true, false, false},
        {"АГУ4_13 В", "В", false, false, false},        {"Карточка КЭЛ", "", false, true, false},
        {"Карточка КЭЛ (ТЕСТ)", "", false, true, true},
    };
    for (const auto& c : cases) {
        seen = DocumentRequest();
        // The makers above make no module: the factory refuses, after asking them.
        EXPECT_THROW(CreateDocumentModuleByName(documentModuleClasses(), QString::fromUtf8(c.name),
                                                DocumentContext{&db.connection, 1, 0}),
                     Exception);
        EXPECT_EQ(seen.tableList, QString::fromUtf8(c.tableList)) << c.name;
        EXPECT_EQ(seen.agoMode, c.ago) << c.name;
        EXPECT_EQ(seen.qelExport, c.qel) << c.name;
        EXPECT_EQ(seen.qelTest, c.test) << c.name;
    }
    documentModuleClasses().remove(QStringLiteral("TAGU13Datamodule"));
    documentModuleClasses().remove(QStringLiteral("TCardsDataModule"));
}

TEST(QelForms, IndexesAndPredicates)
{
    EXPECT_EQ(QelFormNames().size(), 29);
    EXPECT_EQ(QelFormIndex(QStringLiteral("Книга большого и среднего моста КЭЛ, бланк 3")), 2);
    EXPECT_EQ(QelFormIndex(QStringLiteral("Тоннельная книга КЭЛ, бланк 22")), 18);
    EXPECT_EQ(QelFormIndex(QStringLiteral("Книга малого ЗУВО КЭЛ, бланк 22")), 26);
    EXPECT_EQ(QelFormIndex(QStringLiteral("книга записи осмотров зуво кэл")), 27);
    EXPECT_FALSE(IsQelBookBlank(QStringLiteral("книга записи осмотров зуво кэл")));
    EXPECT_FALSE(IsQelTestRequest(QStringLiteral("Карточка КЭЛ")));
    EXPECT_TRUE(IsQelTestRequest(QStringLiteral("Карточка КЭЛ тест")));
    EXPECT_FALSE(IsQelTestRequest(QStringLiteral("тест")));
    EXPECT_EQ(QelFormIndex(QString()), 29);
}
