// The PU-17 family of passport cards:
// - PU-17 (kinds 110 to 160), the card of a culvert pipe: slope, curve radius, the
//   obstacle, length and embankment heights, material volumes and ground, the scheme,
//   the pipe's sections and the reinforcements; request PU17docRequest of port pu17;
// - PU-17b (kind 190 with a road through it), a tunnel-type overpass over a road: the
//   road's lanes, category and clearances and the structure's figures; PU17BdocRequest;
// - PU-17v (kind 190 without a road), a tunnel-type overpass over a railway: the
//   clearances to the structure and to the contact wire, the contra-rails (the card
//   prints them all, the request carries the first); PU17VdocRequest.
#include "modules/document_context.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"
#include "platform/net/soap_message.h"

namespace pu17 {

using report::Band;

// All three layouts of this namespace hand this definition to CardTable. Its column widths 70, 60,
// 30 and 20 total 180, like those of the section table and the fullest card lines, so widening one
// column means narrowing another.
CardTableDef reinforcements()
{
    // The volume and its unit have no captions of their own: {"Объем", 2, 2} sets one caption over
    // two columns from index 2, counted from 0, which are QUANT and N_UNIT. A column inserted
    // before them means moving that index too.
    return {QStringLiteral("GroupHeaderBand2"),
            QStringLiteral("YkrSubDetail"),
            QStringLiteral("QueryYKR"),
            QStringLiteral("Укрепления:"),
            {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
            {{"Объем", 2, 2}},
            10};
}

// The material volumes and the ground, as every card of the family prints them.
double volumeLines(TCardForm& f, Band& main, double y)
{
    // CardLine takes the y of a line and returns the y for the following one, so the result must
    // be assigned back; a dropped result would leave the next call with the old y.
    y = CardLine(f, main, y,
                 {{"Объем железобетона", 45},
                  {"QueryV_MAT.QUANT_GB", 25},
                  {"куб.м.", 15},
                  {"Тоннаж металла", 30},
                  {"QueryV_MAT.QUANT_M", 25},
                  {"т.", 10}});
    y = CardLine(f, main, y,
                 {{"Объем бетона (каменной кладки)", 55},
                  {"QueryV_MAT.QUANT_B", 25},
                  {"куб.м.", 15},
                  {"Объем дерева", 25},
                  {"QueryV_MAT.QUANT_D", 25},
                  {"куб.м.", 15}});
    // The ground is read from QueryCommon and the volumes from QueryV_MAT, so a form that calls
    // this needs both in its query list.
    return CardLine(f, main, y, {{"Грунты в основании:", 35}, {"QueryCommon.N_GRUNT", 145}});
}

// The layout reads no data: it names queries and columns, and those queries have to stand in
// pipeDef's list. The order of the calls is the order of the card: lines, scheme, page break,
// tables, closing band.
void pipeLayout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainBand"));
    double y = kCardMainTop;
    // Captures y by reference, so every call moves y on for the next one and lines can be added or
    // moved without computing positions.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Уклон, промилле", 30}, {"QueryCommon.UKLON", 20}, {"Радиус кривой", 30}, {"QueryCommon.R", 20}, {"м", 8}});
    line({{"Тип пересекаемого препятствия", 55}, {"QueryCommon.N_TYPPREP", 125}});
    line({{"Название препятствия", 40}, {"QueryCommon.T_PR", 140}});
    line({{"Номера путей", 25},
          {"QueryCommon.PUT", 55},
          {"Значимость основного пути", 45},
          {"QueryCommon.SPC_PUT", 55}});
    line({{"Год ввода в эксплуатацию", 45},
          {"QueryCommon.DAT_EXP", 20},
          {"Полная длина трубы", 35},
          {"QueryCommon.L_TR", 20},
          {"м", 8}});
    line({{"Высота насыпи до подошвы рельса: по профилю", 80},
          {"QueryCommon.H_NAS", 20},
          {"м", 8},
          {"над верхом трубы", 30},
          {"QueryCommon.H_NAS1", 20},
          {"м", 8}});
    // The returned y is dropped because these are the main band's last lines. A line added below
    // them would have to start from it.
    volumeLines(f, main, y);
    main.child = &CardSchemeBand(f, QStringLiteral("Схема трубы с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    // The eight widths, 12 + 12 + 14 + 14 + 40 + 14 + 36 + 38, total 180. Each column has its own
    // caption, so the list of shared captions is empty.
    CardTable(f, main,
              {QStringLiteral("YchtrSubDetailHeader"),
               QStringLiteral("YchtrSubDetail"),
               QStringLiteral("QueryYCHTR"),
               QStringLiteral("Участки трубы"),
               {{"Номер участка", 12, "N_DET", true},
                {"Год постройки участка", 12, "YEARTR", true},
                {"Длина участка, м", 14, "L_TR", true},
                {"Номера путей над участком", 14, "N_PUT", true},
                {"Схема отверстия трубы на участке", 40, "SXEMA_T"},
                {"Размер отверстия по высоте, м", 14, "H_TR", true},
                {"Тип поперечного сечения", 36, "N_TYP"},
                {"Основной материал на участке", 38, "N_MAT"}},
               {},
               44});
    CardTable(f, main, reinforcements());
    CardClosingBand(f, main);
}

// The lines of the structure that PU-17b and PU-17v print alike.
double structureLines(TCardForm& f, Band& main, double y)
{
    y = CardLine(f, main, y, {{"Полная длина сооружения", 45}, {"QueryCommon.L_TR", 25}, {"м", 8}});
    y = CardLine(f, main, y, {{"Тип поперечного сечения", 45}, {"QueryCommon.N_TYP", 135}});
    // The card prints SX as one text. The road request sends the same column as d20, while the
    // railway request sends KOL_OTV and OTV in its place.
    y = CardLine(f, main, y, {{"Количество и размер отверстий", 55}, {"QueryCommon.SX", 60}, {"м", 8}});
    y = volumeLines(f, main, y);
    // The y returned here lets railwayLayout put the contra-rail heading below; roadLayout has
    // nothing more to add and drops it.
    return CardLine(f, main, y,
                    {{"Высота насыпи до подошвы рельса: по профилю", 80},
                     {"QueryCommon.H_NAS", 20},
                     {"м", 8},
                     {"над верхом сооружения", 40},
                     {"QueryCommon.H_NAS1", 20},
                     {"м", 8}});
}

// The opening lines of both overpass cards, which start them at kCardMainTop. The pipe card has
// the obstacle's type and name too, but below its slope line and without a reconstruction year, so
// it writes its own.
double obstacleLines(TCardForm& f, Band& main, double y)
{
    y = CardLine(f, main, y, {{"Тип пересекаемого препятствия", 55}, {"QueryCommon.N_TYPPREP", 125}});
    y = CardLine(f, main, y, {{"Название препятствия", 40}, {"QueryCommon.T_PR", 140}});
    // GODR is printed as the query gives it. The road request sends it only when positive, and the
    // railway request has no element for it.
    return CardLine(f, main, y,
                    {{"Год ввода в эксплуатацию", 45},
                     {"QueryCommon.DAT_EXP", 20},
                     {"Год последней реконструкции", 50},
                     {"QueryCommon.GODR", 20}});
}

void roadLayout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainBand"));
    // obstacleLines hands back the y below its three lines, and the road's own lines from QueryAD
    // go on from there.
    double y = obstacleLines(f, main, kCardMainTop);
    y = CardLine(f, main, y,
                 {{"Количество полос", 35}, {"QueryAD.K_POL", 15}, {"Категория дороги", 35}, {"QueryAD.N_KAT", 95}});
    y = CardLine(f, main, y, {{"Габарит проезжей части", 45}, {"QueryAD.N_GAB", 135}});
    y = CardLine(f, main, y, {{"Габарит по высоте", 35}, {"QueryAD.H_NK", 20}, {"cм", 8}});
    structureLines(f, main, y);
    main.child = &CardSchemeBand(f, QStringLiteral("Схема сооружения с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    CardTable(f, main, reinforcements());
    CardClosingBand(f, main);
}

// Differs from roadLayout in the lines between the obstacle and the structure, which come from
// QueryCommon and QueryGD, and in the contra-rail rows, which need a band of their own because
// their number depends on the data.
void railwayLayout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainBand"));
    double y = obstacleLines(f, main, kCardMainTop);
    y = CardLine(f, main, y,
                 {{"Значимость пути", 30}, {"QueryCommon.SPC_PUT", 55}, {"Номера путей", 25}, {"QueryCommon.PUT", 55}});
    y = CardLine(f, main, y, {{"Расстояние от ПР до низа конструкции", 70}, {"QueryGD.H_PR_NK", 20}, {"м", 8}});
    y = CardLine(f, main, y, {{"Расстояние от ПР до контактного провода", 70}, {"QueryGD.H_K", 20}, {"cм", 8}});
    y = CardLine(f, main, y, {{"Значимость пути в путепроводе", 55}, {"QueryGD.NAME", 125}});
    y = structureLines(f, main, y);
    // Only the heading belongs to the main band; the contra-rails themselves go into the rows band
    // made next, so this y is not needed.
    CardLine(f, main, y, {{"Контрприспособления:", 40}});
    // The band runs over QueryKONTR, one line for a contra-rail: its type, side and length.
    Band& kontr = CardRowsBand(
        f, main, QStringLiteral("QRSubDetail1"), QStringLiteral("QueryKONTR"),
        {{"тип и длина ", 25}, {"QueryKONTR.N_KONTR", 60}, {"QueryKONTR.S_KP", 50}, {"QueryKONTR.V_KP", 20}, {"м", 8}});
    // The scheme hangs on the contra-rail band as its footer, not on the main band as its child as
    // in the other two layouts. That puts it after the rows instead of between their heading and
    // the first of them.
    kontr.groupFooter = &CardSchemeBand(f, QStringLiteral("Схема сооружения с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    CardTable(f, main, reinforcements());
    CardClosingBand(f, main);
}

// One definition drives both the printed card, through pipeLayout, and the request, through the
// fields and lists. They are separate: a column added to the layout does not reach the request
// until a field names it, and the other way round.
const CardFormDef& pipeDef()
{
    // Built on the first call and kept until the program ends, so forms can share the returned
    // reference. The designated initializers must keep the order in which CardFormDef declares its
    // members. Fields that name no query use columns the card prints from QueryCommon, such as
    // UKLON. P_33 joins two columns: a QUANT of 12 and an N_UNIT of "м" go out as "12 м", within
    // 20 characters.
    static const CardFormDef d{
        .className = "TReportPU17",
        .title = "Форма ПУ-17",
        .module = CardModuleKind::PU17,
        .queries = {"QueryCommon", "QueryYCHTR", "QueryCXEMA", "QueryV_MAT", "QueryYKR"},
        .requestClass = "PU17docRequest",
        .blocks = {.identity = CardIdentity("vmk_dor_id", "vmk_pred_id", "P_3", "P_4", "P_5", "P_6", "P_7"),
                   .picture = "vrp",
                   .additional = {.field = "P_36", .ifEmpty = "-"},
                   .techDocList = "Array3",
                   .techDocField = "p35"},
        .fields = {{.field = "P_8", .column = "UKLON"},
                   {.field = "P_9", .column = "R"},
                   {.field = "P_10", .column = "T_PR", .ifEmpty = "-"},
                   {.field = "P_11", .column = "PUT", .ifEmpty = "-"},
                   {.field = "P_12", .column = "N_TYPPREP", .ifEmpty = "-"},
                   {.field = "P_13", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "P_14", .column = "DAT_EXP"},
                   {.field = "P_15", .column = "L_TR"},
                   {.field = "P_16", .column = "H_NAS"},
                   {.field = "P_17", .column = "H_NAS1"},
                   {.field = "P_18", .query = "QueryV_MAT", .column = "QUANT_GB"},
                   {.field = "P_19", .query = "QueryV_MAT", .column = "QUANT_M"},
                   {.field = "P_20", .query = "QueryV_MAT", .column = "QUANT_B"},
                   {.field = "P_21", .query = "QueryV_MAT", .column = "QUANT_D"},
                   {.field = "P_22", .column = "N_GRUNT", .cut = 30, .ifEmpty = "нет данных"}},
        // A pipe without sections still sends one section, of zeros and empty texts.
        .lists = {{"Array1",
                   "QueryYCHTR",
                   {{.field = "P_24", .column = "N_DET"},
                    {.field = "P_25", .column = "YEARTR"},
                    {.field = "P_26", .column = "L_TR"},
                    {.field = "P_27", .column = "N_PUT", .cut = 30, .ifEmpty = "-"},
                    {.field = "P_28", .column = "SXEMA_T", .cut = 30},
                    {.field = "P_29", .column = "H_TR"},
                    {.field = "P_30", .column = "N_TYP", .cut = 30},
                    {.field = "P_31", .column = "N_MAT", .cut = 30}},
                   true},
                  {"Array2",
                   "QueryYKR",
                   {{.field = "P_32", .column = "N_YKR", .cut = 30, .ifEmpty = "нет данных"},
                    {.field = "P_41", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных"},
                    {.field = "P_33", .cut = 20, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = pipeLayout,
        .extra = {},
    };
    return d;
}

// The module and the seven queries are the same as railwayDef's, so a change to either for one
// overpass form has to be weighed against the other.
const CardFormDef& roadDef()
{
    // The card and the request do not carry the same set: PUT and SPC_PUT are sent as d8 and d9
    // but not printed, and the embankment heights are printed but not sent. The reinforcement list
    // lacks the closing true that makes the pipe's section list send one item when it is empty.
    static const CardFormDef d{
        .className = "TReportPU17b",
        .title = "Форма ПУ-17б",
        .module = CardModuleKind::PU17b,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryYKR", "QueryV_MAT", "QueryAD", "QueryGD", "QueryKONTR"},
        .requestClass = "PU17BdocRequest",
        .blocks = {.identity = CardIdentity("vmk_dor_id", "vmk_pred_id", "d3", "d4", "d5", "d6", "d7"),
                   .picture = "vrp",
                   .additional = {.field = "d34", .ifEmpty = "-"},
                   .techDocList = "Array2",
                   .techDocField = "d32"},
        .fields = {{.field = "d8", .column = "PUT", .ifEmpty = "-"},
                   {.field = "d9", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "d10", .column = "T_PR", .ifEmpty = "-"},
                   {.field = "d11", .query = "QueryAD", .column = "K_POL"},
                   {.field = "d12", .column = "N_TYPPREP", .ifEmpty = "-"},
                   {.field = "d13", .query = "QueryAD", .column = "N_KAT", .ifEmpty = "-"},
                   {.field = "d14", .query = "QueryAD", .column = "N_GAB", .cut = 30, .ifEmpty = "-"},
                   {.field = "d15", .query = "QueryAD", .column = "H_NK"},
                   {.field = "d16", .column = "DAT_EXP"},
                   // The year of the last reconstruction only when there was one.
                   {.field = "d17", .column = "GODR", .positiveOnly = true},
                   {.field = "d18", .column = "L_TR"},
                   {.field = "d19", .column = "N_TYP", .ifEmpty = "-"},
                   {.field = "d20", .column = "SX", .ifEmpty = "-"},
                   {.field = "d24", .query = "QueryV_MAT", .column = "QUANT_GB"},
                   {.field = "d25", .query = "QueryV_MAT", .column = "QUANT_M"},
                   {.field = "d26", .query = "QueryV_MAT", .column = "QUANT_B"},
                   {.field = "d27", .query = "QueryV_MAT", .column = "QUANT_D"},
                   {.field = "d28", .column = "N_GRUNT", .ifEmpty = "нет данных"}},
        .lists = {{"Array1",
                   "QueryYKR",
                   {{.field = "d30", .column = "N_YKR", .ifEmpty = "нет данных"},
                    {.field = "d39", .column = "W_YKR", .ifEmpty = "нет данных"},
                    {.field = "d31", .cut = 30, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = roadLayout,
        .extra = {},
    };
    return d;
}

// The first contra-rail's type and side, trimmed ("отсутствуют" without one).
void railwayExtra(TCardForm& f, SoapObject& request)
{
    // Trimming comes before the test for emptiness: if both columns are empty, the separator
    // between them may be left, and a lone space would otherwise pass for a text.
    const QString text = cardfill::ColumnText(f.Module(), QStringLiteral("QueryKONTR"),
                                              CardField{.columns = {QStringLiteral("N_KONTR"), QStringLiteral("S_KP")},
                                                        .separator = " "})
                             .trimmed();
    // The element is set in either case, so the request has tip_kontr even without contra-rails.
    // The length travels apart from it, as dlina_kontr in the field list.
    request.setText(u"tip_kontr", text.isEmpty() ? QStringLiteral("отсутствуют") : text);
}

// The definition ties railwayExtra to the form: the field and list tables cover the plain columns,
// and the hook adds the one element that needs trimming before its fallback text.
const CardFormDef& railwayDef()
{
    // The four material volumes are rounded to cents here, while the pipe and road requests send
    // the same columns without a rounding setting. The list's item names p1, p41 and p2 are part
    // of this request alone; the road request calls the same three columns d30, d39 and d31.
    static const CardFormDef d{
        .className = "TReportPU17v",
        .title = "Форма ПУ-17v",
        .module = CardModuleKind::PU17b,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryYKR", "QueryV_MAT", "QueryAD", "QueryGD", "QueryKONTR"},
        .requestClass = "PU17VdocRequest",
        .blocks = {.identity = CardIdentity("vmk_dor_id", "vmk_pred_id", "kart", "ychastok", "km", "pk", "m"),
                   .picture = "vrp",
                   .additional = {.field = "dop", .ifEmpty = "-"},
                   .techDocList = "Array1",
                   .techDocField = "p35"},
        .fields =
            {{.field = "nazvanie", .column = "T_PR", .ifEmpty = "-"},
             {.field = "nomera", .column = "PUT", .ifEmpty = "-"},
             {.field = "tip", .column = "N_TYPPREP", .ifEmpty = "-"},
             {.field = "znachimost", .column = "SPC_PUT", .ifEmpty = "-"},
             {.field = "rasstoyanie_do_niza", .query = "QueryGD", .column = "H_PR_NK"},
             {.field = "rasstoyanie_do_kont", .query = "QueryGD", .column = "H_K"},
             {.field = "dlina_kontr", .query = "QueryKONTR", .column = "V_KP"},
             {.field = "znachimost2", .query = "QueryGD", .column = "NAME", .ifEmpty = "-"},
             {.field = "god", .column = "DAT_EXP"},
             {.field = "polnaya_dlina", .column = "L_TR"},
             {.field = "tip_poperechnogo", .column = "N_TYP"},
             {.field = "kolichestvo_otv", .column = "KOL_OTV"},
             {.field = "razmer_otv_po_shir", .column = "OTV"},
             {.field = "visota", .column = "H_NAS"},
             {.field = "nad_verhom", .column = "H_NAS1"},
             {.field = "obiem_jelezobetona", .query = "QueryV_MAT", .column = "QUANT_GB", .round = CardRound::Cents},
             {.field = "tonnaj", .query = "QueryV_MAT", .column = "QUANT_M", .round = CardRound::Cents},
             {.field = "obiem_betona", .query = "QueryV_MAT", .column = "QUANT_B", .round = CardRound::Cents},
             {.field = "obiem_dereva", .query = "QueryV_MAT", .column = "QUANT_D", .round = CardRound::Cents},
             {.field = "grunti", .column = "N_GRUNT"}},
        .lists = {{"Array_",
                   "QueryYKR",
                   {{.field = "p1", .column = "N_YKR", .ifEmpty = "нет данных"},
                    {.field = "p41", .column = "W_YKR", .ifEmpty = "нет данных"},
                    {.field = "p2", .cut = 30, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = railwayLayout,
        .extra = railwayExtra,
    };
    return d;
}

}  // namespace pu17

// The form gets a reference to the static definition, which outlives it. The structure's kind is
// not checked here or in the two functions below.
std::unique_ptr<TCardForm> MakeReportPU17(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu17::pipeDef(), context, deployment);
}

// Kind 190 is shared with PU-17v, so the caller has to have settled that a road, not a railway,
// passes through before calling this.
std::unique_ptr<TCardForm> MakeReportPU17b(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu17::roadDef(), context, deployment);
}

// Takes the same arguments as MakeReportPU17b; the definition alone makes the difference between
// the two forms, in layout, request class and extra step.
std::unique_ptr<TCardForm> MakeReportPU17v(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu17::railwayDef(), context, deployment);
}
