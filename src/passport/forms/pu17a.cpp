// The cards of one layout and one card data module (TPU17aDataModule):
// - PU-17a (kinds 165, 170, 180, 182, 184, 250), the card of a pedestrian tunnel, a
//   tray or a filtering embankment: slope, curve radius, obstacle, length, openings,
//   embankment heights, material volumes and ground, the scheme, the sections and the
//   reinforcements; request PU17AdocRequest of port pu17a;
// - PU-17g (kind 280): the same card with the reconstruction year, the openings' number
//   and width and the regulation works; request PU17GdocRequest;
// - PU-16v (kind 260), the card of a mudflow chute: the PU-17a card under its own
//   caption, and PU16vRequest made of the PU-17a request, the chute's two schemes and
//   its superstructure and support.
#include "modules/document_context.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"
#include "passport/qel/qel_ports.h"
#include "passport/qel/qel_send.h"
#include "platform/db/query.h"
#include "platform/net/soap_message.h"

#include <QScopeGuard>

#include <cmath>

namespace pu17a {

using report::Band;

// Shared by all three forms of this namespace, though not every form uses every query: QuerySX
// serves the PU-17a request fields, and QueryREG the PU-17g card and request. QuerySEL_SUPs is not
// listed, which is why the PU-16v request opens it by itself.
const QStringList kQueries = {"QueryCommon", "QueryCXEMA", "QueryYKR", "QueryYCHTR",
                              "QueryREG",    "QueryV_MAT", "QuerySX"};

// The card; PU-17g adds its reconstruction year, openings and regulation works.
void layout(TCardForm& f, bool withRegulation)
{
    // Everything down to the ground line goes into this one band. The scheme, the page break and
    // the tables follow as separate bands, in the order of the calls.
    Band& main = CardMainBand(f, QStringLiteral("MainBand"));
    double y = kCardMainTop;
    // Advances the shared y at each call, so a line skipped by one of the withRegulation branches
    // leaves no gap on the card.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Уклон, промилле", 30}, {"QueryCommon.UKLON", 20}, {"Радиус кривой", 30}, {"QueryCommon.R", 20}, {"м", 8}});
    line({{"Тип пересекаемого препятствия", 55}, {"QueryCommon.N_TYPPREP", 125}});
    line({{"Название препятствия", 40}, {"QueryCommon.T_PR", 140}});
    line({{"Номера путей", 25},
          {"QueryCommon.PUT", 55},
          {"Значимость основного пути", 45},
          {"QueryCommon.SPC_PUT", 55}});
    // Both variants print the commissioning year; with the flag the reconstruction year joins it
    // on the same line, so the lines below stand at the same place here.
    if (withRegulation)
        line({{"Год ввода в эксплуатацию", 45},
              {"QueryCommon.DAT_EXP", 20},
              {"Год последней реконструкции:", 50},
              {"QueryCommon.GODR", 20}});
    else
        line({{"Год ввода в эксплуатацию", 45}, {"QueryCommon.DAT_EXP", 20}});
    line({{"Полная длина сооружения", 45}, {"QueryCommon.L_TR", 25}, {"м", 8}});
    // The cross-section type is taken from QueryYCHTR, the query of the sections, so this line
    // shows the row that query stands on; the table further down lists the type of every section.
    line({{"Тип поперечного сечения", 45}, {"QueryYCHTR.N_TYP", 135}});
    line({{"Количество и размер отверстий", 55}, {"QueryCommon.SX", 60}, {"м", 8}});
    // This extra line moves all that follows it down on the PU-17g card. Its two columns also come
    // from the section query.
    if (withRegulation)
        line({{"Количество отверстий", 40},
              {"QueryYCHTR.KOL_OTV", 20},
              {"Размер отверстий по ширине", 50},
              {"QueryYCHTR.OTV", 20}});
    line({{"Высота насыпи до подошвы рельса: по профилю", 80},
          {"QueryCommon.H_NAS", 20},
          {"м", 8},
          {"над верхом сооружения", 40},
          {"QueryCommon.H_NAS1", 20},
          {"м", 8}});
    line({{"Объем железобетона", 45},
          {"QueryV_MAT.QUANT_GB", 25},
          {"куб.м.", 15},
          {"Тоннаж металла", 30},
          {"QueryV_MAT.QUANT_M", 25},
          {"т.", 10}});
    line({{"Объем бетона (каменной кладки)", 55},
          {"QueryV_MAT.QUANT_B", 25},
          {"куб.м.", 15},
          {"Объем дерева", 25},
          {"QueryV_MAT.QUANT_D", 25},
          {"куб.м.", 15}});
    line({{"Грунты в основании:", 35}, {"QueryCommon.N_GRUNT", 145}});
    main.child = &CardSchemeBand(f, QStringLiteral("Схема сооружения с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    // The ten widths total 180. The last two columns, N_FLOOR and N_WALLS at indexes 8 and 9,
    // share the caption given by {..., 8, 2}; PU-17g keeps both columns and prints "-" above them.
    // A column added before them means moving the 8.
    CardTable(
        f, main,
        {QStringLiteral("YchtrSubDetailHeader"),
         QStringLiteral("YchtrSubDetail"),
         QStringLiteral("QueryYCHTR"),
         QStringLiteral("Участки тоннеля"),
         {{"№", 9, "N_DET", true},
          {"Длина участка, м", 12, "L_TR", true},
          {"Номера путей над участком", 12, "N_PUT", true},
          {"Год постройки участка", 12, "YEARTR", true},
          {"Основной материал на участке", 30, "N_MAT"},
          {"Тип поперечного сечения", 27, "N_TYP"},
          {"Размер отверстия по высоте, м", 12, "H_TR", true},
          {"Схема отверстия тоннеля на участке", 30, "SXEMA_T"},
          {"", 18, "N_FLOOR"},
          {"", 18, "N_WALLS"}},
         {{withRegulation ? QStringLiteral("-") : QStringLiteral("Материал покрытия прохожей части / облицовки стен"),
           8, 2}},
         44});
    // The same definition as pu17::reinforcements(), written out again, so a change to the
    // reinforcement table has to be made in both places.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand2"),
               QStringLiteral("YkrSubDetail"),
               QStringLiteral("QueryYKR"),
               QStringLiteral("Укрепления:"),
               {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
               {{"Объем", 2, 2}},
               10});
    // The works table copies the column widths of the reinforcement table, 70, 60, 30 and 20, so
    // the two line up, and its last two columns share one caption in the same way.
    if (withRegulation)
        CardTable(
            f, main,
            {QStringLiteral("RegSubDetailHeader"),
             QStringLiteral("RegSubDetail"),
             QStringLiteral("QueryREG"),
             QStringLiteral("Регуляционные сооружения: "),
             {{"Тип", 70, "N_TYPREG"}, {"Расположение", 60, "N_NAPREG"}, {"", 30, "REG_LEN"}, {"", 20, "N_UNIT_REG"}},
             {{"Объем", 2, 2}},
             10});
    CardClosingBand(f, main);
}

// Builds the definition that PU-17a and PU-16v share; the class name and the title are all that
// differs. The element names matter beyond this request: TReportPU16v reads values back by names
// such as "kart", "p27" and "p30", so a rename here has to be repeated there.
CardFormDef tunnelDef(const char* className, const char* title)
{
    // In the lists ifEmpty stands in for an empty column of a real row, while whenEmpty fills the
    // single item sent when the query has no rows, as the closing true asks. A tunnel without
    // sections thus sends p29 "0" and p42 "отсутствуют", but a section with an empty N_PUT sends
    // p42 "-". p39 reads no column: its text is the same for every real section.
    return CardFormDef{
        .className = className,
        .title = title,
        .module = CardModuleKind::PU17a,
        .queries = kQueries,
        .requestClass = "PU17AdocRequest",
        .blocks = {.identity = CardIdentity("vmk_dor_id", "vmk_pred_id", "kart", "ychastok", "km", "pk", "m"),
                   .picture = "vrp",
                   .additional = {.field = "dop", .ifEmpty = "-"},
                   .techDocList = "Array3",
                   .techDocField = "p30"},
        .fields = {{.field = "yklon", .column = "UKLON"},
                   {.field = "radius", .column = "R"},
                   {.field = "nazvanie", .column = "T_PR", .ifEmpty = "-"},
                   {.field = "nomera", .column = "PUT", .ifEmpty = "-"},
                   {.field = "tip", .column = "N_TYPPREP", .ifEmpty = "-"},
                   {.field = "znachimost", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "god_vvoda", .column = "DAT_EXP"},
                   {.field = "polnaya_dlina", .column = "L_TR"},
                   {.field = "dlina_m", .query = "QuerySX", .column = "L_M"},
                   {.field = "dlina_pr", .query = "QuerySX", .column = "L_PR"},
                   {.field = "typ_s", .query = "QueryYCHTR", .column = "N_TYP", .ifEmpty = "-"},
                   {.field = "kol", .column = "SX", .ifEmpty = "-"},
                   {.field = "visota", .column = "H_NAS"},
                   {.field = "p20", .column = "H_NAS1"},
                   {.field = "kol_sx", .query = "QuerySX", .column = "CNT_SX"},
                   {.field = "kol_st", .query = "QuerySX", .column = "CNT_ST"},
                   {.field = "tonnaj", .query = "QueryV_MAT", .column = "QUANT_M"},
                   {.field = "obiem_jelezobetona", .query = "QueryV_MAT", .column = "QUANT_GB"},
                   {.field = "obiem_betona", .query = "QueryV_MAT", .column = "QUANT_B"},
                   {.field = "obiem_dereva", .query = "QueryV_MAT", .column = "QUANT_D"},
                   {.field = "grunti", .column = "N_GRUNT", .cut = 30, .ifEmpty = "нет данных"}},
        .lists = {{"Array1",
                   "QueryYCHTR",
                   {{.field = "p29", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "p40", .column = "YEARTR", .whenEmpty = "0"},
                    {.field = "p41", .column = "L_TR", .whenEmpty = "0"},
                    {.field = "p42", .column = "N_PUT", .ifEmpty = "-", .whenEmpty = "отсутствуют"},
                    {.field = "p43", .column = "SXEMA_T", .ifEmpty = "-", .whenEmpty = "-"},
                    {.field = "p44", .column = "H_TR", .whenEmpty = "0"},
                    {.field = "p45", .column = "N_TYP", .ifEmpty = "-", .whenEmpty = "отсутствует"},
                    {.field = "p46", .column = "N_MAT", .ifEmpty = "нет данных", .whenEmpty = "отсутствует"},
                    {.field = "p39", .whenEmpty = "отсутствует", .literal = "нет данных / нет данных"}},
                   true},
                  {"Array2",
                   "QueryYKR",
                   {{.field = "p27", .column = "N_YKR", .cut = 30, .ifEmpty = "нет данных", .whenEmpty = "отсутствуют"},
                    {.field = "p28", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных", .whenEmpty = "-"},
                    {.field = "p47", .cut = 20, .columns = {"QUANT", "N_UNIT"}, .separator = " ", .whenEmpty = "-"}},
                   true}},
        .layout = [](TCardForm& f) { layout(f, false); },
        .extra = {},
    };
}

// The overload without arguments keeps the one PU-17a definition, built on the first call, so that
// forms can hold a reference to it.
const CardFormDef& tunnelDef()
{
    static const CardFormDef d = tunnelDef("TReportPU17a", "Форма ПУ-17a");
    return d;
}

// A definition separate from PU-17a's, since the class name and title are part of it. Its request
// class is still PU17AdocRequest: that request is the raw material of the PU-16v one and is not
// what the form returns.
const CardFormDef& chuteDef()
{
    static const CardFormDef d = tunnelDef("TReportPU16v", "Форма ПУ-16в");
    return d;
}

// Numbered element names do not carry over from tunnelDef: p41 is a section's length there and the
// type of a regulation work here. The arrays shift as well: reinforcements are Array3 instead of
// Array2, and the technical documents Array4 instead of Array3.
const CardFormDef& kind280Def()
{
    // All three lists close with true and give each field a whenEmpty text, so a structure without
    // regulation works still sends one item, with p41 "отсутствуют" and "-" in the other two. The
    // layout lambda passes true, which turns on the PU-17g lines and table.
    static const CardFormDef d{
        .className = "TReportPU17g",
        .title = "Форма ПУ-17г",
        .module = CardModuleKind::PU17a,
        .queries = kQueries,
        .requestClass = "PU17GdocRequest",
        .blocks = {.identity = CardIdentity("vmk_dor_id", "vmk_pred_id", "kart", "ychastok", "km", "pk", "m"),
                   .picture = "vrp",
                   .additional = {.field = "dop", .ifEmpty = "-"},
                   .techDocList = "Array4",
                   .techDocField = "p26"},
        .fields =
            {{.field = "yklon", .column = "UKLON"},
             {.field = "radius", .column = "R"},
             {.field = "nazvanie", .column = "T_PR", .ifEmpty = "-"},
             {.field = "p45", .column = "PUT", .cut = 15, .ifEmpty = "-"},
             {.field = "tip", .column = "N_TYPPREP", .ifEmpty = "-"},
             {.field = "p46", .column = "SPC_PUT", .cut = 20, .ifEmpty = "-"},
             {.field = "god", .column = "DAT_EXP"},
             {.field = "god_posled", .column = "GODR"},
             {.field = "polnaya_dlina", .column = "L_TR"},
             {.field = "tip_poperechnogo", .query = "QueryYCHTR", .column = "N_TYP", .cut = 30, .ifEmpty = "-"},
             {.field = "kolichestvo_otv", .query = "QueryYCHTR", .column = "KOL_OTV"},
             {.field = "razmer_otv_po_shir", .query = "QueryYCHTR", .column = "OTV", .round = CardRound::Cents},
             {.field = "tonnaj", .query = "QueryV_MAT", .column = "QUANT_M", .round = CardRound::Cents},
             {.field = "obiem_jelezobetona", .query = "QueryV_MAT", .column = "QUANT_GB", .round = CardRound::Cents},
             {.field = "obiem_betona", .query = "QueryV_MAT", .column = "QUANT_B", .round = CardRound::Cents},
             {.field = "obiem_dereva", .query = "QueryV_MAT", .column = "QUANT_D", .round = CardRound::Cents},
             {.field = "grunti", .column = "N_GRUNT", .cut = 30, .ifEmpty = "нет данных"}},
        .lists =
            {{"Array1",
              "QueryYCHTR",
              {{.field = "p33", .column = "N_DET", .whenEmpty = "0"},
               {.field = "p34", .column = "YEARTR", .whenEmpty = "0"},
               {.field = "p35", .column = "L_TR", .whenEmpty = "0"},
               {.field = "p36", .column = "N_PUT", .cut = 30, .ifEmpty = "-", .whenEmpty = "отсутствуют"},
               {.field = "p37", .column = "SXEMA_T", .cut = 30, .ifEmpty = "-", .whenEmpty = "-"},
               {.field = "p38", .column = "H_TR", .whenEmpty = "0"},
               {.field = "p39", .column = "N_TYP", .cut = 30, .ifEmpty = "-", .whenEmpty = "отсутствует"},
               {.field = "p40", .column = "N_MAT", .cut = 30, .ifEmpty = "нет данных", .whenEmpty = "отсутствует"}},
              true},
             {"Array2",
              "QueryREG",
              {{.field = "p41", .column = "N_TYPREG", .cut = 30, .whenEmpty = "отсутствуют"},
               {.field = "p42", .column = "N_NAPREG", .cut = 30, .whenEmpty = "-"},
               {.field = "p43", .cut = 20, .columns = {"REG_LEN", "N_UNIT_REG"}, .separator = " ", .whenEmpty = "-"}},
              true},
             {"Array3",
              "QueryYKR",
              {{.field = "p24", .column = "N_YKR", .cut = 30, .ifEmpty = "нет данных", .whenEmpty = "отсутствуют"},
               {.field = "p44", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных", .whenEmpty = "-"},
               {.field = "p25", .cut = 20, .columns = {"QUANT", "N_UNIT"}, .separator = " ", .whenEmpty = "-"}},
              true}},
        .layout = [](TCardForm& f) { layout(f, true); },
        .extra = {},
    };
    return d;
}

// The type and material of the structure's first selected element of kind `kind` (20
// the superstructure, 30 the support), joined and fitted; empty when it has none.
QString elementText(Query& elements, int kind)
{
    // Starts from the first row at every call, so the caller can ask for the kinds in any order.
    // The query must be open, and its cursor is left on the row found or at the end.
    for (elements.first(); !elements.eof(); elements.next()) {
        // The null test has to come before asInteger, so that a row without a code is passed over
        // instead of being compared as a number.
        const Field& code = elements.fieldByName(QStringLiteral("C_DET"));
        if (code.isNull() || code.asInteger() != kind)
            continue;
        // Turns a null column into an empty text, so one missing part does not lose the other.
        auto text = [&elements](const char* name) {
            const Field& f = elements.fieldByName(QString::fromLatin1(name));
            return f.isNull() ? QString() : f.asString();
        };
        // A type "балка" with the material "бетон" gives "балка, бетон", fitted to 64 characters
        // as the S64 elements f16 and f17 take it. Returning here ignores any later element of the
        // same kind.
        return CutText(text("TIP_DET") + QStringLiteral(", ") + text("MAT_DET"), 64);
    }
    return {};
}

// PU-16v: the PU-17a card, and a request of its own made of the PU-17a request.
class TReportPU16v final : public TCardForm {
public:
    // The base class gets the chute definition, so the card, its title and the intermediate
    // request all come from it; this class changes the sending alone.
    TReportPU16v(const DocumentContext& context, int deployment) : TCardForm(chuteDef(), context, deployment) { }

    std::unique_ptr<SoapObject> BuildQelRequest(int32_t iZuvo, const QByteArray& versionKey) override
    {
        // The base class fills a complete PU-17a request first, with its fallback texts and cuts
        // applied. It serves below as a source of values and is discarded on return.
        std::unique_ptr<SoapObject> chute = TCardForm::BuildQelRequest(iZuvo, versionKey);
        // Without the source request there is nothing to convert, and the null goes on to the
        // caller, who has to expect it.
        if (!chute)
            return nullptr;
        std::unique_ptr<SoapObject> request = NewQelMessage("PU16vRequest");
        TPUDataModule& m = Module();
        // Their parameters are still this structure's.
        Query& common = m.GetQuery(QStringLiteral("QueryCommon"));
        // This query supplies the superstructure and the support, which the PU-17a request does
        // not have.
        Query& elements = m.GetQuery(QStringLiteral("QuerySEL_SUPs"));
        // Set up before the opens, so both queries are closed on every way out, also when an open
        // or a later step throws.
        auto close = qScopeGuard([&] {
            common.close();
            elements.close();
        });
        // Both must be open before the fills of f14 and f15, which read QueryCommon, and before
        // elementText walks the elements.
        common.open();
        elements.open();
        request->setInt(u"f1_INT2", chute->intValue(u"vmk_dor_id"));
        request->setInt(u"f2_INT6", chute->intValue(u"vmk_pred_id"));
        request->setText(u"f3_S7", chute->text(u"kart"));
        request->setText(u"f4_S50", chute->text(u"ychastok"));
        request->setInt(u"f5_INT4", chute->intValue(u"km"));
        request->setInt(u"f6_INT2", chute->intValue(u"pk"));
        request->setDouble(u"f7_F32", chute->doubleValue(u"m"));
        request->setDouble(u"f8_F52", chute->doubleValue(u"yklon"));
        // The source holds the radius as a fraction, and this element is whole. nearbyint rounds
        // where a plain cast would cut: 399.9999 becomes 400, not 399. In the default rounding
        // mode halves go to the even number, so 350.5 becomes 350.
        request->setInt(u"f9_I5", qint64(std::nearbyint(chute->doubleValue(u"radius"))));
        // An empty PUT or SPC_PUT is already "-" in the source, so no fallback is needed here.
        request->setText(u"f10_S15", chute->text(u"nomera"));
        request->setText(u"f11_S20", chute->text(u"znachimost"));
        request->setDouble(u"f12_F52", chute->doubleValue(u"polnaya_dlina"));
        request->setInt(u"f13_INT4", chute->intValue(u"god_vvoda"));
        // SX is also in the source request, as "kol", but with "-" for an empty value. Reading the
        // column again gives this request its own fallback, "нет данных", and its own limit of 64.
        cardfill::Fill(*request, m, QStringLiteral("QueryCommon"),
                       {.field = "f14_S64", .column = "SX", .cut = 64, .ifEmpty = "нет данных"});
        // SX_PROD is not among the PU-17a fields, so the query is its one source here.
        cardfill::Fill(*request, m, QStringLiteral("QueryCommon"),
                       {.field = "f15_S64", .column = "SX_PROD", .cut = 64, .ifEmpty = "нет данных"});
        // Code 20 picks the superstructure. Without such an element f16 is left out of the
        // request, unlike f14 and f15, which get a fallback text.
        const QString superstructure = elementText(elements, 20);
        if (!superstructure.isEmpty())
            request->setText(u"f16_S64", superstructure);
        // The second search rewinds the same query, so it does not matter where the first one
        // stopped.
        const QString support = elementText(elements, 30);
        if (!support.isEmpty())
            request->setText(u"f17_S64", support);
        // Copied by name, so the order differs from tunnelDef without harm: there the metal comes
        // before the reinforced concrete.
        request->setDouble(u"f18_F72", chute->doubleValue(u"obiem_jelezobetona"));
        request->setDouble(u"f19_F52", chute->doubleValue(u"tonnaj"));
        request->setDouble(u"f20_F72", chute->doubleValue(u"obiem_betona"));
        request->setDouble(u"f21_F52", chute->doubleValue(u"obiem_dereva"));
        request->setBytes(u"f22_B", chute->bytes(u"vrp"));
        request->setText(u"f27_S500", chute->text(u"dop"));
        // Array2 is sent even for a structure without reinforcements, as one item, so table1 then
        // gets one row too: "отсутствуют", "-" and "-".
        for (const auto& reinforcement : chute->items(u"Array2")) {
            // append returns a reference to the new item inside the request, which is filled in
            // place.
            SoapObject& item = request->append(u"table1");
            item.setText(u"f23_S50", reinforcement->text(u"p27"));
            item.setText(u"f24_S30", reinforcement->text(u"p28"));
            item.setText(u"f25_S30", reinforcement->text(u"p47"));
        }
        // Array3 and p30 are the technical document names set in tunnelDef's blocks; a change
        // there has to be followed here.
        for (const auto& document : chute->items(u"Array3"))
            request->append(u"table2").setText(u"f26_S500", document->text(u"p30"));
        // Ownership passes to the caller; the guard then closes the two queries and the source
        // request is freed.
        return request;
    }
};

}  // namespace pu17a

// The plain form class is enough here, because the definition covers both the card and the
// request.
std::unique_ptr<TCardForm> MakeReportPU17a(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu17a::tunnelDef(), context, deployment);
}

std::unique_ptr<TCardForm> MakeReportPU17g(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu17a::kind280Def(), context, deployment);
}

// The caller holds the form as a TCardForm; BuildQelRequest is virtual, so a call through that
// type still reaches the PU-16v conversion.
std::unique_ptr<TCardForm> MakeReportPU16v(const DocumentContext& context, int deployment)
{
    return std::make_unique<pu17a::TReportPU16v>(context, deployment);
}
