// The document-kind factory: which class a name chooses, and the refusals.
#include "core/users/user_record.h"
#include "documents/common/document_factory.h"
#include "documents/common/document_kind.h"
#include "documents/common/qel_forms.h"
#include "documents/lists/list_module.h"
#include "documents/texts.h"
#include "documents/checks/data_validate.h"
#include "remote/document_kinds.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

// Names are resolved in two ways, and the rows cover both. Plain kind names match in exact case,
// so "перечень" finds nothing. Names on the КЭЛ form list match in any case, so "карточка кэл
// тест" and "КНИГА ЗАПИСИ ОСМОТРОВ ЗУВО КЭЛ" still find their classes. When several rules match,
// the later one wins: "АГО-1, 26" also begins with "АГО-1" yet gives TAGO1_26Module, while "АГО-1
// А, Б" stays with TAGU13Datamodule.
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
        const std::optional<DocumentKind> kind = documentKindRegistry().kindForName(QString::fromUtf8(c.name));
        // An empty optional becomes an empty string, so a name without a rule is compared in the
        // same expectation as the others and is not dereferenced.
        EXPECT_EQ(kind ? kind->className : QString(), QString::fromUtf8(c.className)) << c.name;
    }
}

// The factory has two separate refusals, and callers see them only through their text: a name no
// rule matches is an unknown document, while a name whose rule matches but whose class has no
// maker is known and not built on this server.
TEST(DocumentFactory, UnknownAndNotBuiltDocumentsAreRefused)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    // The context holds a bare pointer to the connection, so the database is declared before it
    // and outlives it.
    const DocumentContext context{&db.connection, 1, 0};
    // Every kind the system names is built here: a kind registered without a maker stands
    // for one that is not.
    DocumentKindRegistry other;
    other.addFamily(QStringLiteral("other"),
                    {DocumentKind("TOtherServerModule").named(NameEquals(1, "Ведомость другого сервера"))});
    const struct {
        // A reference, so each row looks into the registry itself; both registries have to outlive
        // the table.
        const DocumentKindRegistry& kinds;
        const char* name;
        const char* text;
    } cases[] = {
        {documentKindRegistry(), "Неизвестная ведомость", "Неизвестный документ \"Неизвестная ведомость\""},
        {other, "Ведомость другого сервера", "Документ \"Ведомость другого сервера\" не реализован на этом сервере"},
    };
    for (const auto& c : cases) {
        try {
            // The call is expected to throw, so its result is dropped. If it returns, ADD_FAILURE
            // records the row and the loop goes on to the next one.
            CreateDocumentModuleByName(c.kinds, QString::fromUtf8(c.name), context);
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
        }
    }
}

// A module is made by two routes: by a document name, which the rules turn into a class, or
// directly by a class name. The dynamic_cast gives null both for a missing module and for one of
// another class, so one check covers both.
TEST(DocumentFactory, TheBuiltKindsMakeTheirModules)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    const DocumentContext context{&db.connection, 1, 0};
    auto list = CreateDocumentModuleByName(documentKindRegistry(), QString::fromUtf8("Перечень"), context);
    EXPECT_NE(dynamic_cast<TListDataModule*>(list.get()), nullptr);
    auto report =
        CreateDocumentModuleByName(documentKindRegistry(), QString::fromUtf8("Проверка целостности данных"), context);
    EXPECT_NE(dynamic_cast<TDataValidateModule*>(report.get()), nullptr);
    // The document objects reach it by its class.
    auto byClass = CreateDocumentModuleOfClassName(documentKindRegistry(), QStringLiteral("TDataValidateModule"),
                                                   QStringLiteral("Проверка"), context);
    // "Проверка" is not the kind's full name "Проверка целостности данных"; on this route the
    // class alone chooses the module.
    EXPECT_NE(dynamic_cast<TDataValidateModule*>(byClass.get()), nullptr);
}

// The request is what the factory works out of the name and hands to a maker. To see it, the
// makers of two classes are replaced by ones that copy the request into a local variable and build
// nothing.
TEST(DocumentFactory, TheRequestCarriesTheTableListAndTheExportFlags)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    DocumentRequest seen;
    // The kinds' own makers come back afterwards.
    const DocumentModuleMaker agu13 = documentKindRegistry().makerOf(QStringLiteral("TAGU13Datamodule"));
    // Saved because documentKindRegistry() gives the same registry at every call: a maker replaced
    // here would stay replaced for the tests that run later in the process.
    const DocumentModuleMaker cards = documentKindRegistry().makerOf(QStringLiteral("TCardsDataModule"));
    for (const char* cls : {"TAGU13Datamodule", "TCardsDataModule"})
        documentKindRegistry().setMaker(QString::fromLatin1(cls),
                                        [&seen](const DocumentContext&, const DocumentRequest& r) {
                                            // The lambda holds a reference to the local variable,
                                            // so it must be out of the registry before the test
                                            // returns. The two setMaker calls at the end see to
                                            // that.
                                            seen = r;
                                            return std::unique_ptr<TDocumentModule>();
                                        });
    // The table list is what follows the kind's own name: "АГО-1 А, Б" gives "А, Б", "АГУ4_13 В"
    // gives "В", and a bare "АГО-1" gives an empty list. Both АГО-1 and АГУ4_13 reach one class,
    // so agoMode is what tells its module which form was asked for. The test mark is found in
    // capitals and in brackets too, as in "(ТЕСТ)".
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
        // Cleared for each row: if a maker were not called, the row would otherwise be compared
        // with the request left by the row before.
        seen = DocumentRequest();
        // The makers above make no module: the factory refuses, after asking them.
        DocumentContext editor{&db.connection, 1, 0};
        // The КЭЛ card names belong to a kind that writes the register and is refused to a viewer.
        // With an editor's status the exception expected below comes from the missing module and
        // not from the rights.
        editor.userStatusId = kStatusEditor;
        EXPECT_THROW(CreateDocumentModuleByName(documentKindRegistry(), QString::fromUtf8(c.name), editor), Exception);
        EXPECT_EQ(seen.tableList, QString::fromUtf8(c.tableList)) << c.name;
        EXPECT_EQ(seen.agoMode, c.ago) << c.name;
        EXPECT_EQ(seen.qelExport, c.qel) << c.name;
        EXPECT_EQ(seen.qelTest, c.test) << c.name;
    }
    // The checks above are EXPECT and not ASSERT, so a failed row does not return early and the
    // saved makers are put back all the same.
    documentKindRegistry().setMaker(QStringLiteral("TAGU13Datamodule"), agu13);
    documentKindRegistry().setMaker(QStringLiteral("TCardsDataModule"), cards);
}

// Every document the system names, by RequestDocument or through the document objects,
// is either built here or refused as not built on this server; the table says which, so
// that a built kind that loses its maker, or a name that falls to another kind, shows.
TEST(DocumentFactory, AKindThatWritesTheRegisterIsBuiltOnlyForAnEditor)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    DocumentContext context{&db.connection, 1, 0};
    // The score calculation keeps its scores for everyone, and the books' and cards' exports
    // what the documentation service accepted (the template book and the printed cards only
    // read); the statements only read.
    std::vector<QString> writing;
    // The rule order is written beside the class because the class alone does not tell the kinds
    // apart: TCardsDataModule serves both the printed card, which only reads, and the export,
    // which writes.
    for (const DocumentKind& kind : documentKindRegistry().namedKinds())
        if (kind.writesRegister)
            writing.push_back(kind.className + QLatin1Char(' ') + QString::number(kind.rule->order));
    // The whole list is compared, sequence included. A new kind that writes, a changed rule order
    // or a lost writesRegister flag fails here, so such a change has to be made in this list as
    // well.
    EXPECT_EQ(writing, (std::vector<QString>{"TDocBallCalculate 22", "TBookBigAndMidReport 42", "TCardsDataModule 43",
                                             "TPU30ReportModule 44"}));
    const QString name = QStringLiteral("Подсчет балльности");
    // A template: arg() returns a new string and leaves %1 in place, so the same text serves the
    // score calculation here and the card export further down.
    const QString refused =
        QStringLiteral("Документ \"%1\" недоступен: недостаточно прав для изменения данных (пользователь с правом "
                       "просмотра)");
    // The limit is tested from both sides: 19 is still refused, and 20, in the last loop of this
    // test, is accepted.
    for (int status : {0, 10, 19}) {
        SCOPED_TRACE(status);
        context.userStatusId = status;
        try {
            CreateDocumentModuleByName(documentKindRegistry(), name, context);
            ADD_FAILURE() << "built by name";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), refused.arg(name));
        }
        try {
            // The route by class must check the rights as well, or a document object would get
            // round the refusal made by name. The text quotes the name passed in, not the class.
            CreateDocumentModuleOfClassName(documentKindRegistry(), QStringLiteral("TDocBallCalculate"), name, context);
            ADD_FAILURE() << "built by class";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), refused.arg(name));
        }
        // What only reads is built for anyone.
        EXPECT_TRUE(
            CreateDocumentModuleByName(documentKindRegistry(), QStringLiteral("Ведомость оценок текущих"), context));
    }
    // The cards: printed for anyone, by name and as a document object; exported only by
    // an editor.
    for (int status : {10, 20}) {
        SCOPED_TRACE(status);
        context.userStatusId = status;
        EXPECT_TRUE(CreateDocumentModuleByName(documentKindRegistry(), QStringLiteral("Карточка"), context));
        // The class is shared with the export kind that writes, yet a viewer with status 10 gets
        // the module here: a lookup by class must not take the export's restriction over to the
        // printed card.
        EXPECT_TRUE(CreateDocumentModuleOfClassName(documentKindRegistry(), QStringLiteral("TCardsDataModule"),
                                                    QStringLiteral("Карточка"), context));
        const QString exported = QStringLiteral("Карточка КЭЛ тест");
        if (status >= kStatusEditor) {
            EXPECT_TRUE(CreateDocumentModuleByName(documentKindRegistry(), exported, context));
            // The editor's round ends here; the refusal below is expected for status 10 only.
            continue;
        }
        try {
            CreateDocumentModuleByName(documentKindRegistry(), exported, context);
            ADD_FAILURE() << "exported by a viewer";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), refused.arg(exported));
        }
    }
    for (int status : {20, 30}) {
        context.userStatusId = status;
        EXPECT_TRUE(CreateDocumentModuleByName(documentKindRegistry(), name, context));
        EXPECT_TRUE(CreateDocumentModuleOfClassName(documentKindRegistry(), QStringLiteral("TDocBallCalculate"), name,
                                                    context));
    }
}

// Two tables pin down the whole set of documents, one for those found by name and one for the
// document objects found by position. In both, a row passes if the module is made and marked as
// built, or if the factory refuses with the exact "not built" text and the row is marked so.
// Adding, renaming or moving a kind means changing the table and, for a named one, the count of
// 44.
TEST(DocumentFactory, EveryDocumentOfTheSystemIsBuiltOrAnswersNotBuilt)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    DocumentContext context{&db.connection, 1, 0};
    // The tables include kinds that write the register, which a lower status would be refused for
    // lack of rights.
    context.userStatusId = kStatusEditor;
    const struct {
        const char* name;
        const char* className;
        bool built;
    } names[] = {
        {"Перечень", "TListDataModule", true},
        {"АГУ4_12", "TAGU12Datamodule", true},
        {"АГУ4_13", "TAGU13Datamodule", true},
        {"АГУ4_13 А, Б", "TAGU13Datamodule", true},
        {"АГО-1", "TAGU13Datamodule", true},
        {"АГО-1 А", "TAGU13Datamodule", true},
        {"Сводная ведомость 1", "TCommon1DataModule", true},
        {"Сводная ведомость 2", "TCommon2DataModule", true},
        {"Сводная ведомость 3", "TCommon3DataModule", true},
        {"Ведомость окраски", "TPaintDocDataModule", true},
        {"Ведомость укладки охранных приспособлений", "TOxrDocDataModule", true},
        {"Ведомость укладки мостового бруса", "TMBDocDataModule", true},
        {"Ведомость укладки мостового настила", "TNastilDocDataModule", true},
        {"Акт осмотра", "TActDataModule", true},
        {"Отчет об осмотре 2", "TReport2DataModule", true},
        {"Отчет об осмотре 1", "TReport1DataModule", true},
        {"Карточка", "TCardsDataModule", true},
        {"Ведомость балльных оценок", "TDocBallModule", true},
        {"Ведомость оценок краткая", "TDocBallShort", true},
        {"Ведомость оценок текущих", "TDocBallCurrent", true},
        {"СДС", "TDocWeakedModule", true},
        {"ПланРекРабот", "TDocWorksPlan", true},
        {"АГО-1, 26", "TAGO1_26Module", true},
        {"Подсчет балльности", "TDocBallCalculate", true},
        {"Проверка целостности данных", "TDataValidateModule", true},
        {"Ведомость универсальных балловых оценок", "TDocBallLikeTrack", true},
        {"Оценка километра пути", "TDocComplexAssesment", true},
        {"Ведомость мостов, опор и пролетных строений", "TBridgeListDataModule", true},
        {"Ведомость а.д. путепроводов, опор и пролетных строений", "TABridgeListDataModule", true},
        {"Ведомость пеш. мостов, опор и пролетных строений", "TPBridgeListDataModule", true},
        {"Ведомость дефектных мостов", "TDefBridgeListDataModule", true},
        {"Ведомость дефектных труб", "TDefCulvertListDataModule", true},
        {"Перечень слабых и дефектных сооружений", "TDefZuvoListDataModule", true},
        {"Мосты с ПС 1907 г.", "TBridge1907ListDataModule", true},
        {"Мосты с ПС под Н7 и ниже", "TBridgeH7ListDataModule", true},
        {"Мосты со сталежелезобетонными ПС", "TBridgeCMListDataModule", true},
        {"Мосты со преднапряженными плитными ПС", "TBridgePSCListDataModule", true},
        {"Перечень а.д. путепроводов на балансе дороги", "TBridgeAutoListDataModule", true},
        {"Перечень пешеходных мостов", "TBridgePedastListDataModule", true},
        {"Перечень слабых и дефектных мостов", "TBridgeWeakedListDataModule", true},
        {"Перечень слабых и дефектных труб", "TCulvertWeakedListDataModule", true},
        {"Перечень слабых и дефектных ЗУВО", "TZuvoWeakedListDataModule", true},
        {"Книга ЗУВО", "TBookBigAndMidReport", true},
        {"Книга большого и среднего моста КЭЛ, бланк 3", "TBookBigAndMidReport", true},
        {"Тоннельная книга КЭЛ, бланк 22 тест", "TBookBigAndMidReport", true},
        {"Карточка КЭЛ", "TCardsDataModule", true},
        {"Книга записи осмотров ЗУВО КЭЛ", "TPU30ReportModule", true},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        const QString name = QString::fromUtf8(n.name);
        const std::optional<DocumentKind> kind = documentKindRegistry().kindForName(name);
        // ASSERT, because the optional is dereferenced on the next line.
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->className, QString::fromLatin1(n.className));
        try {
            EXPECT_TRUE(CreateDocumentModuleByName(documentKindRegistry(), name, context));
            EXPECT_TRUE(n.built);
        } catch (const Exception& e) {
            EXPECT_FALSE(n.built) << e.message().toStdString();
            // Any other refusal, for rights or for an unknown name, fails on this text.
            EXPECT_EQ(e.message(), QStringLiteral("Документ \"%1\" не реализован на этом сервере").arg(name));
        }
    }
    // The 41 literals and the three form-list rules, and nothing else.
    EXPECT_EQ(documentKindRegistry().namedKinds().size(), 44u);

    // The document objects' kinds, by index.
    const struct {
        // The position of a row is the kind's index, so the order of rows matters. Captions are
        // not the names used for requests: "Слабые и дефектные сооружения" here and "СДС" above
        // are the same TDocWeakedModule. "АГО-1, таблица 12" has a class of its own,
        // TAGO12Datamodule, whereas the name "АГО-1" leads to TAGU13Datamodule.
        const char* caption;
        const char* className;
        bool built;
    } objects[] = {
        {"Перечень", "TListDataModule", true},
        {"АГУ-4, таблица 12", "TAGU12Datamodule", true},
        {"АГУ-4, таблица 13", "TAGU13Datamodule", true},
        {"АГО-1, таблица 12", "TAGO12Datamodule", true},
        {"Сводная ведомость 1", "TCommon1DataModule", true},
        {"Сводная ведомость 2", "TCommon2DataModule", true},
        {"Сводная ведомость 3", "TCommon3DataModule", true},
        {"Ведомость окраски", "TPaintDocDataModule", true},
        {"Ведомость укладки охранных приспособлений", "TOxrDocDataModule", true},
        {"Ведомость укладки мостового бруса", "TMBDocDataModule", true},
        {"Ведомость укладки мостового настила", "TNastilDocDataModule", true},
        {"Акт осмотра", "TActDataModule", true},
        {"Отчет об осмотре 1", "TReport1DataModule", true},
        {"Отчет об осмотре 2", "TReport2DataModule", true},
        {"Карточка", "TCardsDataModule", true},
        {"Ведомость балльных оценок", "TDocBallModule", true},
        {"Ведомость оценок краткая", "TDocBallShort", true},
        {"Ведомость оценок текущих", "TDocBallCurrent", true},
        {"Слабые и дефектные сооружения", "TDocWeakedModule", true},
        {"План рекомендумеых работ", "TDocWorksPlan", true},
        {"АГО-1, таблица 26", "TAGO1_26Module", true},
        {"Подсчет балльности", "TDocBallCalculate", true},
        {"Проверка целостности данных", "TDataValidateModule", true},
    };
    const std::vector<DocumentKind> placed = documentKindRegistry().objectKinds();
    // The loop reads the table by the index of the registry's list, so different sizes must stop
    // the test before it reads past the end.
    ASSERT_EQ(placed.size(), std::size(objects));
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        const QString caption = QString::fromUtf8(objects[i].caption);
        // The list must come sorted by index and without gaps: 23 kinds hold the indexes 0 to 22.
        EXPECT_EQ(placed[i].place->index, int(i));
        EXPECT_EQ(placed[i].place->caption, caption);
        EXPECT_EQ(placed[i].className, QString::fromLatin1(objects[i].className));
        try {
            EXPECT_TRUE(CreateDocumentModuleOfClassName(documentKindRegistry(), placed[i].className, caption, context));
            EXPECT_TRUE(objects[i].built);
        } catch (const Exception& e) {
            EXPECT_FALSE(objects[i].built) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Документ \"%1\" не реализован на этом сервере").arg(caption));
        }
    }
}

// The records of one class agree on its event code; the document objects register their
// builds with it.
TEST(DocumentFactory, EventCodesAreTheClassesOwn)
{
    // The code does not identify the class: 1021 belongs to both TCommon1DataModule and
    // TReport2DataModule, and 1032 to TDocBallCurrent and TDocBallCalculate. The rule holds one
    // way only: a class has one code, whichever of its kinds is asked.
    const struct {
        const char* className;
        int code;
    } cases[] = {
        {"TListDataModule", 0},      {"TCommon1DataModule", 1021},   {"TReport2DataModule", 1021},
        {"TActDataModule", 1010},    {"TReport1DataModule", 1011},   {"TCardsDataModule", 1003},
        {"TDocBallModule", 1013},    {"TDocBallShort", 1031},        {"TDocBallCurrent", 1032},
        {"TDocBallCalculate", 1032}, {"TDocWeakedModule", 1015},     {"TDocWorksPlan", 1014},
        {"TAGO1_26Module", 1033},    {"TNastilDocDataModule", 1027}, {"TDataValidateModule", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // Counts the kinds found, since a class that is misspelt or no longer registered would
        // otherwise pass without a single comparison.
        int seen = 0;
        for (const DocumentKind& kind : documentKindRegistry().kinds())
            if (kind.className == QString::fromLatin1(c.className)) {
                EXPECT_EQ(kind.eventCode, c.code);
                ++seen;
            }
        EXPECT_GT(seen, 0);
    }
    // No class has two codes.
    std::map<QString, int> codes;
    for (const DocumentKind& kind : documentKindRegistry().kinds()) {
        // emplace leaves an entry that is already there and returns it, so the first code met for
        // a class is the one its later kinds are compared with.
        auto [it, added] = codes.emplace(kind.className, kind.eventCode);
        EXPECT_EQ(it->second, kind.eventCode) << kind.className.toStdString();
    }
}

// RequestCosts prices a name by exact comparison with the kinds' names.
TEST(DocumentFactory, CostPerStructureByTheExactName)
{
    // Pricing does not follow the rules that choose the class. "АГО-1" costs 600, but "АГО-1 А"
    // gets the default of 15, though the same class builds both; "Карточка" costs 260, while
    // "карточка" and "Карточка КЭЛ" cost 15.
    const struct {
        const char* name;
        int cost;
    } cases[] = {
        {"Перечень", 5},
        {"АГУ4_12", 12},
        {"АГУ4_13", 90},
        {"АГО-1", 600},
        {"Сводная ведомость 1", 12},
        {"Сводная ведомость 2", 45},
        {"Сводная ведомость 3", 70},
        {"Ведомость окраски", 7},
        {"Ведомость укладки охранных приспособлений", 7},
        {"Ведомость укладки мостового бруса", 7},
        {"Ведомость укладки мостового настила", 7},
        {"Ведомость балльных оценок", 325},
        {"Акт осмотра", 25},
        {"Отчет об осмотре 2", 25},
        {"Отчет об осмотре 1", 40},
        {"Карточка", 260},
        {"СДС", 40},
        {"ПланРекРабот", 25},
        {"АГО-1, 26", 7},
        // Names priced by no kind: the cost of any other name.
        {"АГО-1 А", 15},
        {"АГУ4_13 В", 15},
        {"Ведомость оценок краткая", 15},
        {"Карточка КЭЛ", 15},
        {"карточка", 15},
        {"", 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(documentKindRegistry().costPerStructure(QString::fromUtf8(c.name)), c.cost) << c.name;
}

// A family that registers a rule order or a collection index another kind holds is a
// fault of the program, found when the registry is made.
TEST(DocumentFactory, TwoKindsInOnePlaceAreRefused)
{
    DocumentKindRegistry kinds;
    // This kind takes both places at once, rule order 1 and collection index 0, so that each clash
    // below can be tried on its own.
    kinds.addFamily(QStringLiteral("one"), {DocumentKind("TA").named(NameEquals(1, "А")).placed(0, "А")});
    EXPECT_THROW(kinds.addFamily(QStringLiteral("two"), {DocumentKind("TB").named(NameEquals(1, "Б"))}),
                 std::logic_error);
    // Here only the index 0 clashes, as the kind has no name rule; before it, only the order 1
    // did, although the two names differed.
    EXPECT_THROW(kinds.addFamily(QStringLiteral("two"), {DocumentKind("TB").placed(0, "Б")}), std::logic_error);
    kinds.addFamily(QStringLiteral("two"), {DocumentKind("TB").named(NameEquals(2, "Б")).placed(1, "Б")});
    // Two kinds, not more: the refused calls left nothing of theirs behind, and the family name
    // "two" could still be used. ASSERT guards the access to the second element below.
    ASSERT_EQ(kinds.kinds().size(), 2u);
    EXPECT_EQ(kinds.kinds()[1].family, QStringLiteral("two"));
    EXPECT_EQ(kinds.kindForName(QStringLiteral("Б"))->className, QStringLiteral("TB"));
}

TEST(QelForms, IndexesAndPredicates)
{
    // The size also serves as the answer for "not a form": indexes run from 0 to 28, and the empty
    // name at the end of this test gives 29. A form added to the list moves that value too.
    EXPECT_EQ(QelFormNames().size(), 29);
    EXPECT_EQ(QelFormIndex(QStringLiteral("Книга большого и среднего моста КЭЛ, бланк 3")), 2);
    EXPECT_EQ(QelFormIndex(QStringLiteral("Тоннельная книга КЭЛ, бланк 22")), 18);
    // The blank's number does not decide the form: this book and the tunnel book above both have
    // "бланк 22", yet their indexes are 26 and 18.
    EXPECT_EQ(QelFormIndex(QStringLiteral("Книга малого ЗУВО КЭЛ, бланк 22")), 26);
    EXPECT_EQ(QelFormIndex(QStringLiteral("книга записи осмотров зуво кэл")), 27);
    // Being on the form list does not make a name a book blank: the inspection book has index 27
    // and is still not one.
    EXPECT_FALSE(IsQelBookBlank(QStringLiteral("книга записи осмотров зуво кэл")));
    EXPECT_FALSE(IsQelTestRequest(QStringLiteral("Карточка КЭЛ")));
    EXPECT_TRUE(IsQelTestRequest(QStringLiteral("Карточка КЭЛ тест")));
    // The word alone is not enough; a test request is a form's name with the word added to it.
    EXPECT_FALSE(IsQelTestRequest(QStringLiteral("тест")));
    EXPECT_EQ(QelFormIndex(QString()), 29);
}
