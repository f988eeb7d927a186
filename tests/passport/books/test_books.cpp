// The rules of the books that need no database: the pieces of an inspector's note and
// the description of a defect (place, quality, element, works and degrees); and the
// template book over the demo register, whose structures' rows are read in batches.
#include "core/schema/demo_data.h"
#include "documents/common/record_set.h"
#include "passport/books/book_module.h"
#include "passport/books/book_rows.h"
#include "passport/books/pu30_module.h"
#include "passport/books/texts.h"
#include "platform/db/query.h"
#include "support/test_schema_env.h"
#include "support/text_tables.h"

#include <QDomDocument>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

TEST(BookTexts, EveryNameHasItsOwnText)
{
    expectEveryTextPresentAndDistinct<BookText>();
}

TEST(SplitTextPieces, PiecesEndAtBreaksAndJoinToTheText)
{
    const struct {
        QString text;
        std::vector<int> sizes;
    } cases[] = {
        {QString(600, QLatin1Char('x')), {254, 254, 92}},  // no break character: cut at 254
        {QString(), {}},
        {QStringLiteral("короткая запись"), {15}},
        // A blank at 200: the first piece ends there, with the blank.
        {QString(200, QLatin1Char('a')) + QLatin1Char(' ') + QString(100, QLatin1Char('b')), {201, 100}},
        // The 255th character is a break: the piece stays 254 long.
        {QString(254, QLatin1Char('a')) + QStringLiteral(".b"), {254, 2}},
        // The piece's own last character is a break.
        {QString(253, QLatin1Char('a')) + QStringLiteral(";bbb"), {254, 3}},
    };
    for (const auto& c : cases) {
        QStringList pieces;
        SplitTextPieces(pieces, c.text);
        std::vector<int> sizes;
        for (const QString& p : pieces)
            sizes.push_back(int(p.size()));
        EXPECT_EQ(sizes, c.sizes) << c.text.left(20).toStdString();
        EXPECT_EQ(pieces.join(QString()), c.text);
    }
}

BookRow defectRow(int id, const char* stepName = nullptr, const Variant& val = Variant::null(),
                  const char* unit = nullptr)
{
    BookRow r;
    r.insert(QStringLiteral("I_ZUVO"), Variant(100001));
    r.insert(QStringLiteral("I_DEF"), Variant(id));
    r.insert(QStringLiteral("N_DEF"), Variant(QStringLiteral(" трещина ")));
    r.insert(QStringLiteral("N_STEPR"), stepName ? Variant(QString::fromUtf8(stepName)) : Variant::null());
    r.insert(QStringLiteral("VAL"), val);
    r.insert(QStringLiteral("N_RAZ"), unit ? Variant(QString::fromUtf8(unit)) : Variant::null());
    return r;
}

TEST(BuildDefectText, NameAloneWhenNothingElseIsKnown)
{
    BookRows defects{defectRow(1)};
    size_t i = 0;
    EXPECT_EQ(BuildDefectText(defects, i, {}, {}), QStringLiteral("трещина"));
    EXPECT_EQ(i, 0u);
}

TEST(BuildDefectText, PlaceQualityElementTrackWorksAndDegrees)
{
    BookRow d = defectRow(7, "ширина", Variant(0.3), "мм");
    d.insert(QStringLiteral("EL2"), Variant(QStringLiteral("Опоры")));
    d.insert(QStringLiteral("N_EL"), Variant(2.0));
    d.insert(QStringLiteral("ID_PUT"), Variant(55));
    d.insert(QStringLiteral("N_QUAL"), Variant(QStringLiteral("Без параметров")));
    d.insert(QStringLiteral("N_ELEM"), Variant(QStringLiteral("Ригель")));
    d.insert(QStringLiteral("MESTO"), Variant(QStringLiteral(" низ ")));
    BookRow d2 = d;
    d2.insert(QStringLiteral("N_STEPR"), Variant(QStringLiteral("длина")));
    d2.insert(QStringLiteral("VAL"), Variant(1.5));
    d2.insert(QStringLiteral("N_RAZ"), Variant(QStringLiteral("м")));
    BookRow other = defectRow(8);
    BookRows defects{d, d2, other};

    BookRow track;
    track.insert(QStringLiteral("I_ZUVO"), Variant(100001));
    track.insert(QStringLiteral("ID_PUT"), Variant(55));
    track.insert(QStringLiteral("NOM"), Variant(QStringLiteral("1")));
    track.insert(QStringLiteral("SPC"), Variant(QStringLiteral("главный")));

    auto work = [](const char* name, const char* unit, double val, const char* note) {
        BookRow w;
        w.insert(QStringLiteral("I_ZUVO"), Variant(100001));
        w.insert(QStringLiteral("I_DEF"), Variant(7));
        w.insert(QStringLiteral("N_RWORK"), Variant(QString::fromUtf8(name)));
        w.insert(QStringLiteral("N_RAZ"), unit ? Variant(QString::fromUtf8(unit)) : Variant::null());
        w.insert(QStringLiteral("VAL"), Variant(val));
        w.insert(QStringLiteral("PRIM"), note ? Variant(QString::fromUtf8(note)) : Variant::null());
        return w;
    };
    // A unit whose first word is a number multiplies the volume; a unit of one word
    // stands alone; no unit gives the volume.
    BookRows works{work("Инъектирование", "100 м2", 2.5, "срочно"), work("Окраска", "м2", 4, nullptr),
                   work("Очистка", nullptr, 3, nullptr)};
    size_t i = 0;
    EXPECT_EQ(BuildDefectText(defects, i, {track}, works),
              QStringLiteral("трещина (Опоры, №2, путь 1 (главный), Ригель, низ)\r\nРемонт: Инъектирование (срочно) "
                             "250 м2\r\nОкраска м2\r\nОчистка 3ширина=0,3мм, длина=1,5м"));
    EXPECT_EQ(i, 1u);  // left on the defect's last row
}

// The frame of a build on a database with the schema and no structures.
class BookFrame : public ::testing::Test {
protected:
    testenv::TestDatabase db{DbEngine::SQLite, testenv::Start::Schema};
    DocumentContext context() { return DocumentContext{&db.connection, 1, EncodeDate(2025, 6, 1)}; }
    static Variant noStructures() { return Variant::createArray(varVariant, {{1, 0}, {1, 2}}); }
};

TEST_F(BookFrame, AParameterThatIsNoArrayWritesNothing)
{
    for (const Variant& params : {Variant::null(), Variant(100001)}) {
        TBookBigAndMidReport book(context(), false, false, QString());
        TDocRecordSet records;
        EXPECT_FALSE(book.BuildDocument(params, records));
        EXPECT_EQ(records.RecordCount(), 0);
        EXPECT_FALSE(book.AdditionalErrorInfo.isEmpty());
    }
}

TEST_F(BookFrame, NoStructuresGiveTheTemplateRecordWithItsRootAndNoBlank)
{
    TBookBigAndMidReport book(context(), false, false, QString());
    TDocRecordSet records;
    ASSERT_TRUE(book.BuildDocument(noStructures(), records));
    ASSERT_EQ(records.RecordCount(), 1);
    const TDocRecord& r = records.Records().front();
    EXPECT_EQ(r.DocName, QStringLiteral("Книга большого и среднего моста"));
    EXPECT_EQ(r.DocKind, QStringLiteral("ExcelTempl"));
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(*r.DocData)));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("XLS_TEMPLATE_DOC"));
    EXPECT_FALSE(doc.documentElement().hasChildNodes());
    // The template workbook: a compound file.
    ASSERT_TRUE(r.VPageBreaks);
    EXPECT_TRUE(r.VPageBreaks->startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));

    TBookBigAndMidReport blanks(context(), true, true, QStringLiteral("Книга большого и среднего моста КЭЛ, бланк 0"));
    TDocRecordSet none;
    ASSERT_TRUE(blanks.BuildDocument(noStructures(), none));
    EXPECT_EQ(none.RecordCount(), 0);
}

TEST_F(BookFrame, TheWritersAddressByPositionAndKeepTheirAttributesOrder)
{
    TBookBigAndMidReport book(context(), false, false, QString());
    TDocRecordSet records;
    ASSERT_TRUE(book.BuildDocument(noStructures(), records));
    EXPECT_EQ(book.AddXmlDocument(QStringLiteral("BOOK_BIG_AND_MID"), QStringLiteral("Книга моста №7")), 0);
    EXPECT_EQ(book.AddXmlDocument(QStringLiteral("BOOK_BIG_AND_MID"), QStringLiteral("Книга моста №8")), 1);
    EXPECT_EQ(book.AddXmlSimpleValue(1, 2, 3, Variant(QStringLiteral("a & b")), 1), 0);
    EXPECT_EQ(book.AddXmlTable(1, QStringLiteral("SUPPORTS"), 2, 26, 1), 1);
    EXPECT_EQ(book.AddXmlImage(1, 2, 12, Variant(QStringLiteral("FFD8")), 2), 2);
    EXPECT_EQ(book.AddXmlRow(1, 1, {Variant(1), Variant(2.5), Variant()}), 0);
    EXPECT_EQ(book.AddXmlRow(1, 1, {}), 1);
    EXPECT_THROW(book.AddXmlRow(1, 7, {}), Exception);
    EXPECT_THROW(book.AddXmlTable(5, QStringLiteral("T"), 1, 1, 1), Exception);
    const QString xml = QString::fromUtf8(book.StructureDocumentBytes());
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<SIMPLE_VALUE X=\"2\" Y=\"3\" Value=\"a &amp; b\" SheetNo=\"1\"/>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<SUPPORTS EL_TYPE=\"TABLE\" X=\"2\" Y=\"26\" SheetNo=\"1\">")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<IMAGE EL_TYPE=\"IMAGE\" X=\"2\" Y=\"12\" ImageData=\"FFD8\" SheetNo=\"2\"/>")));
    // Numbers by the regional settings; an empty value as an empty attribute.
    EXPECT_TRUE(xml.contains(QStringLiteral("<CELL_VALUE Value=\"2,5\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<CELL_VALUE Value=\"\"/>")));
}

TEST_F(BookFrame, AnInspectionBookTestIsOneEmptyBook)
{
    TPU30ReportModule book(context(), true, true);
    TDocRecordSet records;
    ASSERT_TRUE(book.BuildDocument(Variant::arrayOf({Variant(1001), Variant(QStringLiteral("x"))}), records));
    ASSERT_EQ(records.RecordCount(), 1);
    EXPECT_EQ(records.Records().front().DocName, QStringLiteral("Книга записи осмотров ЗУВО КЭЛ"));
    EXPECT_EQ(records.Records().front().DocKind, QStringLiteral("КЭЛ.1"));
    EXPECT_EQ(records.Records().front().I_ZUVO, -1);
    EXPECT_TRUE(QString::fromUtf8(*records.Records().front().DocData).contains(QStringLiteral("PU30Request")));
}

// The template book reads the rows of a batch of structures together and keeps the
// queries of each place in the batch for the next batches: each structure's book must be
// the one it gets when it is built alone, whatever the batch holds and whatever the
// batch before held in its place. The structures go from the most inspections to the
// fewest, so that a place's next structure has fewer groups of defects than its last;
// one of them is not in the register (no book), one comes twice.
class BookBatches : public ::testing::TestWithParam<DbEngine> {
protected:
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    DocumentContext context() { return DocumentContext{&db.connection, 1, EncodeDate(2025, 6, 20)}; }

    using Ids = std::vector<std::pair<Variant, Variant>>;

    // Each book of the structure document, as saved.
    QStringList books(const Ids& ids, int batch)
    {
        TBookBigAndMidReport book(context(), false, false, QString());
        book.TemplateBatch = batch;
        Variant params = Variant::createArray(varVariant, {{1, int(ids.size())}, {1, 2}});
        for (size_t i = 0; i < ids.size(); ++i) {
            params.set(int(i) + 1, 1, ids[i].first);
            params.set(int(i) + 1, 2, ids[i].second);
        }
        TDocRecordSet records;
        EXPECT_TRUE(book.BuildDocument(params, records)) << book.AdditionalErrorInfo.toStdString();
        QStringList out;
        if (records.RecordCount() != 1)
            return out;
        QDomDocument doc;
        EXPECT_TRUE(bool(doc.setContent(*records.Records().front().DocData)));
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            QString text;
            QTextStream stream(&text);
            e.save(stream, 0);
            out << text;
        }
        return out;
    }
};

TEST_P(BookBatches, EachStructuresBookIsTheOneItGetsAlone)
{
    DemoDataOptions o;
    o.structures = 120;
    o.adminPassword = QStringLiteral("демо");
    GenerateDemoData(db.connection, o);
    // The test's own count of each structure's inspections and whether it is a bridge
    // (the bridge book's common row needs the structure's current I_GDP row).
    Query q(db.connection);
    q.setSql(QStringLiteral(
        "SELECT Z.I_ZUVO, Z.H_I_ZUVO, (SELECT COUNT(*) FROM IPI0.I_INSPECTED D WHERE D.I_ZUVO = Z.I_ZUVO AND "
        "D.H_I_ZUVO = Z.H_I_ZUVO) AS INSPECTIONS FROM IPI0.I_ZUVO Z WHERE Z.DATE_ND <= '2025-06-20' AND "
        "Z.DATE_KD > '2025-06-20' ORDER BY 3 DESC, 1"));
    q.open();
    struct Row {
        Variant id, key;
        int inspections;
    };
    std::vector<Row> rows;
    for (q.first(); !q.eof() && rows.size() < 40; q.next())
        rows.push_back({q.field(0).value(), q.field(1).value(), q.field(2).asInteger()});
    ASSERT_EQ(rows.size(), 40u);
    ASSERT_GE(rows.front().inspections, 2);
    Ids ids;
    for (const Row& r : rows)
        ids.emplace_back(r.id, r.key);
    ids.insert(ids.begin() + 5, {Variant(999999999), rows.front().key});
    ids.insert(ids.begin() + 9, ids[2]);

    QStringList alone;
    std::set<QString> kinds;
    size_t withDefects = 0;
    for (const auto& id : ids) {
        const QStringList own = books({id}, 1);
        EXPECT_EQ(own.size(), id.first.toInt() == 999999999 ? 0 : 1) << id.first.toInt();
        for (const QString& b : own) {
            kinds.insert(b.section(QLatin1Char('"'), 1, 1).section(QStringLiteral("№"), 0, 0));
            // The defects table comes last in a book.
            withDefects += b.section(QStringLiteral("<MP_DEFECTS"), 1).contains(QStringLiteral("<ROW_DATA"));
        }
        alone << own;
    }
    // The three books and defects among them.
    EXPECT_EQ(kinds.size(), 3u) << QStringList(kinds.begin(), kinds.end()).join(u',').toStdString();
    EXPECT_GE(withDefects, 3u);
    for (int batch : {1, 2, 3, 7, 64}) {
        const QStringList together = books(ids, batch);
        ASSERT_EQ(together.size(), alone.size()) << batch;
        for (qsizetype i = 0; i < alone.size(); ++i)
            EXPECT_EQ(together[i].toStdString(), alone[i].toStdString()) << "batch " << batch << ", book " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BookBatches, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
