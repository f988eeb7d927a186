// The card form frame and the cards document on both engines: the form a kind prints
// on; the PU-15 request by the fill rules (a left-hand and a right-hand curve, empty
// texts and lists, cut and joined texts, the placeholder elements, the lists left out);
// a card printed for a bridge without passport data; two cards in a row that do not
// share rows; the cards document's records, progress and refusals; the conversions of
// its records into page files, vector pages and JPEG pictures.
#include "passport/cards/card_db.h"

#include "core/data/db_helpers.h"
#include "documents/common/record_set.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/cards_document.h"
#include "passport/report/report_pages.h"
#include "platform/compress.h"
#include "platform/textcodec.h"
#include "platform/net/soap_message.h"
#include "support/qt_fonts_app.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace card_forms_test {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

// Each key is 13 bytes and goes with the id of the same name below. The four differ in their last
// digit alone, so mixed-up rows would show in the results.
const QByteArray kLeft("CARDFORMS0001", 13);
const QByteArray kRight("CARDFORMS0002", 13);
const QByteArray kBare("CARDFORMS0003", 13);
const QByteArray kOther("CARDFORMS0004", 13);
constexpr int kLeftId = 7700001;   // a bridge on a left-hand curve with a contra-rail
constexpr int kRightId = 7700002;  // on a right-hand curve, without any list
constexpr int kBareId = 7700003;   // a bridge without passport data
constexpr int kOtherId = 7700004;  // a kind without a card

// Needs no database: the form follows from the structure's kind and, for kind 190, from the second
// number.
TEST(CardForms, TheKindChoosesTheForm)
{
    using F = CardFormId;
    const struct {
        int kind, adc;
        // An empty optional means that the kind has no card, as for 56, 200, 500 and 0.
        std::optional<F> form;
    } cases[] = {
        {10, 0, F::PU15},   {55, 0, F::PU15},   {80, 0, F::PU15},   {90, 0, F::PU15},   {100, 0, F::PU15},
        {56, 0, {}},        {60, 0, F::PU15a},  {85, 0, F::PU15b},  {270, 0, F::PU15v}, {290, 0, F::PU15g},
        {210, 0, F::PU16},  {230, 0, F::PU16a}, {240, 0, F::PU16b}, {260, 0, F::PU16v}, {110, 0, F::PU17},
        {160, 0, F::PU17},  {165, 0, F::PU17a}, {184, 0, F::PU17a}, {250, 0, F::PU17a}, {190, 0, F::PU17v},
        {190, 2, F::PU17b}, {280, 0, F::PU17g}, {200, 0, {}},       {500, 0, {}},       {0, 0, {}},
    };
    // The failing kind and its second number are printed, since the compared values alone do not
    // name the case.
    for (const auto& c : cases)
        EXPECT_EQ(CardFormOf(c.kind, c.adc), c.form) << c.kind << " " << c.adc;
}

// Four structures cover the cases: passport data with a contra-rail, passport data without lists,
// no passport data, and a kind without a card. The tests choose among them by id and key.
class CardFormsTest : public CardDbTest {
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped())
            return;
        const Values dates{{QStringLiteral("DATE_ND"), QStringLiteral("2000-01-01")},
                           {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}};
        // The additional information has blanks around it and doubled blanks inside, because the
        // request has to trim the former and keep the latter.
        auto bridge = [&](int id, const QByteArray& key, int kind, const char* number) {
            fixtures::addStructure(conn(), id,
                                   {{key,
                                     QStringLiteral("2000-01-01"),
                                     QStringLiteral("9999-12-31"),
                                     {{QStringLiteral("C_ZUVO"), kind},
                                      {QStringLiteral("N_ZUVO"), QString::fromUtf8(number)},
                                      {QStringLiteral("KM"), 123},
                                      {QStringLiteral("DAT_EXP"), 1961},
                                      {QStringLiteral("DOP_INF"), QStringLiteral("   Мост  через  реку   ")}}}});
        };
        bridge(kLeftId, kLeft, 10, "17");
        // Kind 30 is not in the table of the test above, but the cards document prints a card for
        // it.
        bridge(kRightId, kRight, 30, "18");
        bridge(kBareId, kBare, 10, "19");
        bridge(kOtherId, kOther, 500, "20");
        // Stores the passport row. The sign of r gives the side of the curve: -350 is "левая" on
        // the card and 350 in the request, 200 is "правая" and 200. The bare bridge and the one of
        // kind 500 get no such row.
        auto gdp = [&](int id, const QByteArray& key, double r) {
            addRow(conn(), QStringLiteral("IPI0.I_GDP"),
                   Values{{QStringLiteral("I_ZUVO"), id},
                          {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(key)},
                          {QStringLiteral("DLINA_P"), 44.25},
                          {QStringLiteral("R"), r}} +
                       dates);
        };
        gdp(kLeftId, kLeft, -350);
        gdp(kRightId, kRight, 200);
        // The repeated blanks here and in S_KP below are deliberate: the request joins both texts
        // and must reduce each run of blanks to one.
        addRow(conn(), QStringLiteral("IPI0.S_KONTR"),
               Values{{QStringLiteral("C_KONTR"), 1},
                      {QStringLiteral("N_KONTR"), QStringLiteral("Контруголки  стальные   с болтами")}} +
                   dates);
        addRow(conn(), QStringLiteral("IPI0.I_KONTR"),
               Values{{QStringLiteral("I_ZUVO"), kLeftId},
                      {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(kLeft)},
                      {QStringLiteral("N"), 1},
                      {QStringLiteral("C_KONTR"), 1},
                      {QStringLiteral("S_KP"), QStringLiteral("  125 x 80  на мосту")},
                      {QStringLiteral("V_KP"), 36.5}} +
                   dates);
    }

    // Builds the PU-15 request through a form that lives just for this call. The caller owns the
    // result, which is null for a structure without a passport row.
    std::unique_ptr<SoapObject> request(int id, const QByteArray& key)
    {
        auto form = MakeCardForm(CardFormId::PU15, context(), 1);
        return form->BuildQelRequest(id, key);
    }

    // The text of the first page (or of every page).
    static QString pdfText(const report::PreparedReport& pages, bool all = false)
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("card.pdf")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pages.toPdf());
        // pdftotext reads the file by name, so the data has to be flushed to disk before the
        // process starts.
        f.close();
        QProcess p;
        // "-f 1 -l 1" limits the conversion to page 1; with all set these arguments are left out
        // and the whole document is converted.
        const QStringList first{QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1")};
        p.start(QStringLiteral("pdftotext"),
                (all ? QStringList() : first) + QStringList{f.fileName(), QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// The left-hand bridge shows filled values and substitutes, the right-hand one shows what stands
// in for lists without rows, and the bare one yields no request.
TEST_P(CardFormsTest, Pu15RequestFollowsTheFillRules)
{
    const auto left = request(kLeftId, kLeft);
    // The request is a pointer and is used directly below, so a null has to end the test here.
    ASSERT_TRUE(left);
    EXPECT_EQ(left->soapClass().name(), QStringLiteral("PU15docRequest"));
    EXPECT_EQ(left->text(u"card_numb"), QStringLiteral("17"));
    EXPECT_EQ(left->intValue(u"km"), 123);
    EXPECT_EQ(left->intValue(u"god_vvoda"), 1961);
    EXPECT_DOUBLE_EQ(left->doubleValue(u"poln_dlina"), 44.25);
    // Empty texts get their substitutes; NULL numbers are 0.
    EXPECT_EQ(left->text(u"osnovn_prepiat"), QStringLiteral("-"));
    // The substitute depends on the field: this one gets "нет данных", the one above a dash.
    EXPECT_EQ(left->text(u"raschetn_proleti"), QStringLiteral("нет данных"));
    EXPECT_DOUBLE_EQ(left->doubleValue(u"otverst_mosta"), 0);
    EXPECT_EQ(left->intValue(u"god_reconstr"), 0);
    // The additional information without the blanks around it (inside kept as written).
    EXPECT_EQ(left->text(u"dopoln_inform"), QStringLiteral("Мост  через  реку"));
    // A left-hand curve of 350 m.
    EXPECT_DOUBLE_EQ(left->doubleValue(u"rad_krivoi"), 350);

    // The contra-rail: name and kind joined, blanks collapsed, cut to 46 characters.
    ASSERT_EQ(left->items(u"Mas1").size(), 1u);
    // The joined text has 48 characters, "Контруголки стальные с болтами 125 x 80 на мосту". Cut
    // to 46 it ends in "на мос", so the limit applies to the whole text and not to its two parts.
    EXPECT_EQ(left->items(u"Mas1")[0]->text(u"tip_kontrprisp"),
              QStringLiteral("Контруголки стальные с болтами 125 x 80 на мосту").left(46));
    EXPECT_DOUBLE_EQ(left->items(u"Mas1")[0]->doubleValue(u"dlina_kontrprisp"), 36.5);
    EXPECT_FALSE(left->bytes(u"shema_mosta").isEmpty());  // the placeholder picture
    // Mas8 has no rows in this fixture, so it too holds one placeholder element, with "нет данных"
    // as its text.
    ASSERT_EQ(left->items(u"Mas8").size(), 1u);
    EXPECT_EQ(left->items(u"Mas8")[0]->text(u"teh_dokum"), QStringLiteral("нет данных"));

    const auto right = request(kRightId, kRight);
    ASSERT_TRUE(right);
    // A right-hand curve carries its radius as well (not 0).
    EXPECT_DOUBLE_EQ(right->doubleValue(u"rad_krivoi"), 200);
    // Lists without rows: the placeholder elements where the form has them.
    ASSERT_EQ(right->items(u"Mas1").size(), 1u);
    // A placeholder carries text and zero numbers: "отсутствуют" with a length of 0 here, and with
    // a count of 0 in Mas2.
    EXPECT_EQ(right->items(u"Mas1")[0]->text(u"tip_kontrprisp"), QStringLiteral("отсутствуют"));
    EXPECT_DOUBLE_EQ(right->items(u"Mas1")[0]->doubleValue(u"dlina_kontrprisp"), 0);
    ASSERT_EQ(right->items(u"Mas2").size(), 1u);
    EXPECT_EQ(right->items(u"Mas2")[0]->text(u"tip_ustr"), QStringLiteral("отсутствуют"));
    EXPECT_EQ(right->items(u"Mas2")[0]->intValue(u"kol_ustr"), 0);
    ASSERT_EQ(right->items(u"Mas3").size(), 1u);
    EXPECT_EQ(right->items(u"Mas3")[0]->intValue(u"nomer_ps"), 0);
    // The placeholder of Mas3 has an empty text, unlike the others; the substitutes differ from
    // list to list.
    EXPECT_EQ(right->items(u"Mas3")[0]->text(u"tip_ps"), QString());
    ASSERT_EQ(right->items(u"Mas4").size(), 1u);
    // The reference points into the request held by right, which outlives it.
    const SoapObject& deck = *right->items(u"Mas4")[0];
    EXPECT_EQ(
        QStringList({deck.text(u"put_4"), deck.text(u"vid_mp"), deck.text(u"uroven_ezdi"), deck.text(u"nastil_trot")}),
        QStringList({"-", "отсутствует", "-", "отсутствует"}));
    ASSERT_EQ(right->items(u"Mas5").size(), 1u);
    // These two lists have no placeholder: without rows they are absent from the request and not
    // present with zero elements.
    EXPECT_FALSE(right->isPresent(u"Mas6"));
    EXPECT_FALSE(right->isPresent(u"Mas7"));

    // No passport row: no request at all.
    EXPECT_FALSE(request(kBareId, kBare));
}

// One form prints three cards in turn. Rows, queries or texts kept from an earlier card would show
// on the next.
TEST_P(CardFormsTest, CardsInARowPrintTheirOwnRows)
{
    auto form = MakeCardForm(CardFormId::PU15, context(), 1);
    form->MasterText = QStringLiteral("Сидоров С.С.");
    form->PrintCard(kLeftId, kLeft);
    // The pages are taken before the next PrintCard and converted only after it, so they must not
    // depend on the form's later state.
    const report::PreparedReport first = form->Pages();
    form->PrintCard(kRightId, kRight);
    const report::PreparedReport second = form->Pages();
    // The tables begin on the second page.
    EXPECT_GE(first.pageCount(), 2);
    // pdfText reads just the first page here; the values looked for below are expected on it.
    const QString a = pdfText(first);
    const QString b = pdfText(second);
    for (const char* s : {"Форма ПУ-15", "Утверждена МПС в 2000г.", "Контруголки стальные", "123", "1961", "левая"})
        EXPECT_TRUE(a.contains(QString::fromUtf8(s))) << s << "\n" << a.toStdString();
    // The length as the regional settings write a number (the server's use ".").
    EXPECT_TRUE(a.contains(QRegularExpression(QStringLiteral("36[.,]5")))) << a.toStdString();
    // The second bridge has no contra-rail, so this word could come only from the card before it.
    EXPECT_FALSE(b.contains(QStringLiteral("Контруголки"))) << b.toStdString();
    // The right-hand side has to replace the left-hand one: both the new word and the absence of
    // the old one are checked.
    EXPECT_TRUE(b.contains(QStringLiteral("правая"))) << b.toStdString();
    EXPECT_FALSE(b.contains(QStringLiteral("левая"))) << b.toStdString();
    // No query stays open between cards.
    EXPECT_FALSE(form->Module().GetQuery(QStringLiteral("QueryCommon")).isActive());
    // A bridge without passport data still prints its (empty) card.
    form->PrintCard(kBareId, kBare);
    EXPECT_GE(form->Pages().pageCount(), 1);
}

// Stands in for the thread that owns the build. It stores the reported percentages in order and
// never asks to cancel, so the build runs to its end.
class Progress : public IDocumentOwnerThread {
public:
    void SetProgress(int percent) override { seen.push_back(percent); }
    bool Cancelled() const override { return false; }
    std::vector<int> seen;
};

// Builds the selection the cards document takes: a two-dimensional array with a row per structure,
// the id in column 1 and the version key in column 2.
Variant ids(const std::vector<std::pair<int, QByteArray>>& rows, int lowBound = 1)
{
    // Both bounds are inclusive, hence the - 1: three rows from 1 give 1..3, one row from 0 gives
    // 0..0. The columns are 1..2 whatever the row bound is.
    Variant v = Variant::createArray(varVariant, {{lowBound, lowBound + int(rows.size()) - 1}, {1, 2}});
    for (size_t i = 0; i < rows.size(); ++i) {
        v.set(lowBound + int(i), 1, Variant(rows[i].first));
        v.set(lowBound + int(i), 2, Variant::fromBytes(rows[i].second));
    }
    return v;
}

// Three structures go in and two records come out: the one of kind 500 has no form and is passed
// over without failing the build.
TEST_P(CardFormsTest, TheCardsDocumentPrintsOneRecordPerCard)
{
    TCardsDataModule cards(context());
    Progress progress;
    cards.OwnerThread = &progress;
    TDocRecordSet set;
    ASSERT_TRUE(cards.BuildDocument(ids({{kLeftId, kLeft}, {kOtherId, kOther}, {kRightId, kRight}}), set));
    ASSERT_EQ(set.RecordCount(), 2);
    // The records follow the order of the selection, and each is named after the number of its
    // structure.
    EXPECT_EQ(set.Records()[0].DocName, QStringLiteral("Карточка №17"));
    EXPECT_EQ(set.Records()[1].DocName, QStringLiteral("Карточка №18"));
    for (const TDocRecord& r : set.Records()) {
        EXPECT_EQ(r.DocKind, QStringLiteral("QR"));
        // A printed card leaves the structure's id unset; the export records further below do set
        // it.
        EXPECT_FALSE(r.I_ZUVO);
        const TDocumentPageSetup page = TDocumentPageSetup::fromBytes(r.PageSetup.value());
        // The first four values are the margins of the card's page: 20 on the left and 10 on the
        // other sides.
        EXPECT_EQ(QList<int>({page.LeftMargin, page.RightMargin, page.TopMargin, page.BottomMargin, page.FitPageCountW,
                              page.FitPageCountH, page.OPTIONS}),
                  QList<int>({20, 10, 10, 10, 1, 65535, 2}));
        // The record's data has to load back as a prepared report; the conversions start from the
        // same bytes.
        const report::PreparedReport pages = report::PreparedReport::load(r.DocData.value());
        EXPECT_GE(pages.pageCount(), 2);
    }
    // The signatures unset: the hint to set them.
    EXPECT_TRUE(pdfText(report::PreparedReport::load(set.Records()[0].DocData.value()), true)
                    .contains(QStringLiteral("см. меню \"Карточка\"-\"Настройки\"")));
    // The first report is 5 and the last 100, although one of the three structures printed
    // nothing.
    EXPECT_EQ(progress.seen.front(), 5);
    EXPECT_EQ(progress.seen.back(), 100);
    // The build leaves no selection rows.
    EXPECT_EQ(SelectValue(conn(), QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);

    // One structure in an array from 0: the progress still ends at 100.
    TCardsDataModule one(context());
    Progress single;
    one.OwnerThread = &single;
    TDocRecordSet oneSet;
    // The array runs from 0 to 0, so code that counts rows from 1 would miss its single structure.
    ASSERT_TRUE(one.BuildDocument(ids({{kLeftId, kLeft}}, 0), oneSet));
    EXPECT_EQ(oneSet.RecordCount(), 1);
    EXPECT_EQ(single.seen.back(), 100);
}

// The signatures are stored one character per row. The document has to put them together for its
// own user and print them on the card.
TEST_P(CardFormsTest, TheSignaturesAreTheUsersPreferenceTexts)
{
    // One Windows-1251 character per preference, in the upper byte of 16 bits; another
    // user's texts are not this user's.
    auto store = [&](int user, int first, const QString& text) {
        // The text is encoded first, so that each character is one byte and takes one preference
        // number: the 12 characters of "Сидоров С.С." fill 3000 to 3011. "С" is byte 209 and is
        // stored as 209 * 256 = 53504. The cast to uint8_t matters because a plain char may be
        // signed, and Cyrillic bytes would then become negative.
        const QByteArray bytes = toCp1251(text);
        for (int i = 0; i < bytes.size(); ++i)
            addRow(conn(), QStringLiteral("IPI0.I_PREF_OTHER"),
                   Values{{QStringLiteral("USER_ID"), user},
                          {QStringLiteral("PREF_ID"), first + i},
                          {QStringLiteral("ZAPUSH"), double(uint8_t(bytes[i]) << 8)}});
    };
    // The master's text begins at preference 3000 and the manager's at 4000.
    store(1, 3000, QStringLiteral("Сидоров С.С."));
    store(1, 4000, QStringLiteral("Петрова П.П."));
    // Number 3100 lies between the two starts, so a read that ignored USER_ID could pick this text
    // up.
    store(2, 3100, QStringLiteral("Чужой"));
    DocumentContext user = context();
    user.userId = 1;
    TCardsDataModule cards(user);
    TDocRecordSet set;
    ASSERT_TRUE(cards.BuildDocument(ids({{kLeftId, kLeft}}), set));
    // The test never sets MasterText or ManagerText itself; BuildDocument fills them from the
    // preferences.
    EXPECT_EQ(cards.MasterText, QStringLiteral("Сидоров С.С."));
    EXPECT_EQ(cards.ManagerText, QStringLiteral("Петрова П.П."));
    const QString text = pdfText(report::PreparedReport::load(set.Records()[0].DocData.value()), true);
    EXPECT_TRUE(text.contains(QStringLiteral("Сидоров С.С."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Петрова П.П."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Чужой")));
}

// With both flags set the records hold each request's XML in place of printed pages.
TEST_P(CardFormsTest, ATestExportKeepsTheRequestsXml)
{
    TCardsDataModule cards(context(), true, true);
    TDocRecordSet set;
    ASSERT_TRUE(cards.BuildDocument(ids({{kLeftId, kLeft}, {kBareId, kBare}}), set));
    // The bare bridge keeps its record here, so the number of records equals the number of
    // structures selected.
    ASSERT_EQ(set.RecordCount(), 2);
    const TDocRecord& sent = set.Records()[0];
    EXPECT_EQ(sent.DocKind, QStringLiteral("КЭЛ.1"));
    // The id and key are set so that a record can be matched to its structure; there is no page
    // setup because nothing is printed.
    EXPECT_EQ(sent.I_ZUVO, kLeftId);
    EXPECT_EQ(sent.H_I_ZUVO, kLeft);
    EXPECT_FALSE(sent.PageSetup);
    const QString xml = QString::fromUtf8(sent.DocData.value());
    EXPECT_TRUE(xml.contains(QStringLiteral("<card_numb>17</card_numb>"))) << xml.left(600).toStdString();
    // The stored radius is -350; the XML carries it without the sign.
    EXPECT_TRUE(xml.contains(QStringLiteral("<rad_krivoi>350</rad_krivoi>"))) << xml.left(2000).toStdString();
    // A bridge without passport data builds no request: its record says so.
    EXPECT_EQ(QString::fromUtf8(set.Records()[1].DocData.value()),
              QStringLiteral("Невозможно отправить пустой запрос."));
}

TEST_P(CardFormsTest, ASelectionWithoutStructureRowsIsRefused)
{
    // A version key that no structure row has: the selection is stored but lists no
    // structure, and the document is refused (not delivered empty).
    TCardsDataModule cards(context());
    TDocRecordSet set;
    // The id exists but the 13-byte key does not, so both have to match for a structure to be
    // found.
    EXPECT_FALSE(cards.BuildDocument(ids({{kLeftId, QByteArray("NOSUCHVERSION", 13)}}), set));
    EXPECT_EQ(cards.AdditionalErrorInfo, QStringLiteral("Не удалось извлечь базовую информацию о сооружении."));
    // The selection rows are removed after a refusal as well, not just after a successful build.
    EXPECT_EQ(SelectValue(conn(), QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
    TCardsDataModule other(context());
    // A value that is no array is refused before any structure is looked up; the message ends with
    // the type that was passed.
    EXPECT_FALSE(other.BuildDocument(Variant(5), set));
    EXPECT_EQ(other.AdditionalErrorInfo, QStringLiteral("Массив идентификаторов сооружений пуст - Integer"));
    // Both refused builds used this set, and neither left a record in it.
    EXPECT_EQ(set.RecordCount(), 0);
}

// One printed card goes through the three supported formats, followed by the results for a wrong
// format, for no data and for damaged data.
TEST_P(CardFormsTest, CardRecordsConvertToPagesAndPictures)
{
    TCardsDataModule cards(context());
    TDocRecordSet set;
    ASSERT_TRUE(cards.BuildDocument(ids({{kLeftId, kLeft}}), set));
    // The converter takes the record set as it is delivered: written to a packet, then packed with
    // bzip.
    const Variant result = Variant::fromBytes(bzipPack(set.ToPacket()));
    // Loaded separately to give the page count that the page formats are compared with.
    const report::PreparedReport pages = report::PreparedReport::load(set.Records()[0].DocData.value());

    const TDocConversion qr = ConvertCardDocument(result, dfQuickReport);
    ASSERT_EQ(qr.result, crOk);
    ASSERT_EQ(qr.elements.size(), 1u);
    EXPECT_EQ(qr.elements[0].caption, QStringLiteral("Карточка №17"));
    // This format gives one element per record, and its bytes are the record's own data without
    // conversion.
    EXPECT_EQ(qr.elements[0].data, set.Records()[0].DocData.value());

    const TDocConversion vector = ConvertCardDocument(result, dfWindowsMetafile);
    ASSERT_EQ(vector.result, crOk);
    // The vector and JPEG formats give one element per page, so the caption gains ", стр." and a
    // page number counted from 1.
    ASSERT_EQ(int(vector.elements.size()), pages.pageCount());
    EXPECT_EQ(vector.elements[0].caption, QStringLiteral("Карточка №17, стр.1"));
    EXPECT_EQ(vector.elements[1].caption, QStringLiteral("Карточка №17, стр.2"));
    // The vector pages are delivered as PDF data even though the format asked for is
    // dfWindowsMetafile.
    EXPECT_TRUE(vector.elements[0].data.startsWith("%PDF"));

    const TDocConversion jpeg = ConvertCardDocument(result, dfJPEGPicture);
    ASSERT_EQ(jpeg.result, crOk);
    ASSERT_EQ(int(jpeg.elements.size()), pages.pageCount());
    QImage image;
    // Decoding the element proves that it is a real JPEG picture; the size check then shows that
    // the page was not turned.
    ASSERT_TRUE(image.loadFromData(jpeg.elements[0].data, "JPEG"));
    EXPECT_GT(image.height(), image.width());  // a portrait page

    // An unsupported format has its own result, distinct from the one for missing data.
    EXPECT_EQ(ConvertCardDocument(result, dfExcelWorkbook).result, crUnsupportedFormat);
    EXPECT_EQ(ConvertCardDocument(Variant(), dfQuickReport).result, crNoData);
    // A valid packet without records counts as no data, the same as an empty Variant.
    EXPECT_EQ(ConvertCardDocument(Variant::fromBytes(bzipPack(TDocRecordSet().ToPacket())), dfJPEGPicture).result,
              crNoData);
    // The data has a header but nothing that can be unpacked after it. The failure comes back as a
    // result with an error text, not as an exception.
    const TDocConversion damaged = ConvertCardDocument(Variant::fromBytes(QByteArray("BZIP0001junk")), dfJPEGPicture);
    EXPECT_EQ(damaged.result, crUnknownError);
    EXPECT_FALSE(damaged.error.isEmpty());
}

}  // namespace card_forms_test

using card_forms_test::CardFormsTest;
ZUVO_CARD_DB_TEST_P(CardFormsTest);
