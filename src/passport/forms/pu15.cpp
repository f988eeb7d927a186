// The PU-15 card: the passport card of a railway bridge (kinds 10 to 55, 80, 90, 100),
// and its request PU15docRequest of the documentation service's port pu15.
#include "modules/document_context.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"
#include "platform/net/soap_message.h"

namespace pu15 {

using report::Band;

// Lays out the printed card: single values first, as lines one under another in the main band,
// then bands for the rows of two queries, the scheme, a page break, five tables and the closing
// band. The function itself reads no values; it names each field as query and column and gives it
// a width. A query used here must also stand in the queries of def(). The request is described
// separately there, so a changed column has to be followed up in both places.
void layout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainQRBand"));
    double y = kCardMainTop;
    // CardLine returns the position for the next line, and the lambda keeps it in y, which it
    // captures by reference. The calls therefore run in printed order: moving one moves its line,
    // and a new one pushes the later ones down. The number beside each text or field is its width,
    // and no line goes beyond 180 in all, as in 25 + 55 + 45 + 55 = 180 for the track numbers.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Основное пересекаемое препятствие", 60}, {"QueryCommon.T_PR", 120}});
    line({{"Номера путей", 25},
          {"QueryCommon.PUT", 55},
          {"Значимость основного пути", 45},
          {"QueryCommon.SPC_PUT", 55}});
    line({{"Год ввода в эксплуатацию", 45},
          {"QueryCommon.DAT_EXP", 20},
          {"Год последней реконструкции", 50},
          {"QueryCommon.DAT_R", 20}});
    line({{"Полная длина моста", 35},
          {"QueryCommon.DLINA_P", 20},
          {"м", 8},
          {"Отверстие моста", 30},
          {"QueryCommon.DLINA_C", 20},
          {"м", 8}});
    line({{"Число и величина расчетных пролетов, м", 65}, {"QueryCommon.CHEMA", 115}});
    line({{"Расстояние между шкафными стенками устоев", 75}, {"QueryCommon.DLINA_PC", 20}, {"м", 8}});
    // This distance comes from QueryDST, while the other lines of this block read QueryCommon. The
    // request field rasst_m_osiami names the same query and column, so the two must change
    // together.
    line({{"Минимальное расстояние между осями соседних путей", 85}, {"QueryDST.DST", 20}, {"м", 8}});
    line({{"Расстояние от подошвы рельса до уровня межени (минимальной отметки земли)", 125},
          {"QueryCommon.HPR", 20},
          {"м", 8}});
    // The card names R and R_DIRECT directly, so the radius is printed beside its direction
    // without the sign change that extra() makes for the request.
    line({{"Уклон, промилле", 28},
          {"QueryCommon.UKLON", 18},
          {"Радиус кривой и ее направление (по ходу км) ", 75},
          {"QueryCommon.R", 20},
          {"м,", 7},
          {"QueryCommon.R_DIRECT", 20}});

    // These devices may take several rows, so they get a band over QueryKONTR instead of a line.
    // Nothing is attached to the band later, and the returned reference is not kept.
    CardRowsBand(f, main, QStringLiteral("KontrDetail"), QStringLiteral("QueryKONTR"),
                 {{"Тип и длина контрприспособлений", 55},
                  {"QueryKONTR.N_KONTR", 90},
                  {",", 3},
                  {"QueryKONTR.V_KP", 20},
                  {"м", 8}});
    // The reference is kept, unlike that of the band before, because the scheme is attached to
    // this band below. The widths follow the same limit: 70 + 80 + 3 + 15 + 8 = 176.
    Band& yr = CardRowsBand(f, main, QStringLiteral("YrSubDetail"), QStringLiteral("QueryYR"),
                            {{"Тип  и количество уравнительных устройств", 70},
                             {"QueryYR.N_TIP_YP", 80},
                             {",", 3},
                             {"QueryYR.K_YP", 15},
                             {"шт", 8}});
    // As the group footer of the QueryYR band, the scheme comes after the rows and not among them.
    // The footer is held as a pointer, so it must point to a band that outlives this function; a
    // local Band would leave it dangling.
    yr.groupFooter = &CardSchemeBand(f, QStringLiteral("Схема моста и опор с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));

    // The column widths add up to 180, so widening one column means narrowing another. The shared
    // headings give a first column, counted from 0, and a number of columns: "Год", 4, 2 covers
    // columns 4 and 5, DATA_IZG and DATA_UST. Inserting a column before them shifts these indexes,
    // and the headings would then stand over the wrong data.
    CardTable(
        f, main,
        {QStringLiteral("GroupHeaderBand1"),
         QStringLiteral("PSSubDetail"),
         QStringLiteral("QueryPS"),
         QStringLiteral("Данные о пролетных строениях (ПС)"),
         {{"Номер ПС", 8, "N_DET", true},
          {"Номер пути", 9, "NOM", true},
          {"Тип пролетного строения и  вид материала / типовой проект", 50, "TYPE_PS"},
          {"Расчетная \nнагрузка", 14, "N_R_NAGR", true},
          {"Изготовления", 9, "DATA_IZG", true},
          {"Установки", 9, "DATA_UST", true},
          {"полная", 10, "DLINA_P", true},
          {"расчетная", 10, "DLINA_R", true},
          {"в пролете", 9, "HSTR", true},
          {"на опоре", 9, "HSTRO", true},
          {"Расстояние между осями\nглавных балок (ферм), м", 11, "B0", true},
          {"Объем, куб.м /  \nдля металла - масса, т", 14, "QUANT", true},
          {"проезжей части", 9, "KLASS_PCH", true},
          {"главных балок", 9, "KLASS", true}},
         {{"Год", 4, 2}, {"Длина  пролетного строения, м", 6, 2}, {"Строите-льная высота, м", 8, 2}, {"Класс", 12, 2}},
         34});
    // The shared headings have two levels here, given by their last number. "Тротуары" at level 0
    // covers columns 5 to 7, and "Ширина, см" at level 1 covers only 6 and 7 within it. B_L and
    // B_P have no caption of their own, so this heading is what names them.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand2"),
               QStringLiteral("MPSubDetail"),
               QStringLiteral("QueryMP"),
               QStringLiteral("Данные о мостовом полотне "),
               {{"Номер ПС", 8, "N_DET", true},
                {"Номер пути", 9, "NOM", true},
                {"Вид мостового полотна", 35, "N_TIP_MP"},
                {"Уровень езды", 20, "N_U_EZD"},
                {"Тип и длина противоугонных (охранных) устройств", 48, "TIP_L_OXR"},
                {"Настил", 30, "N_MAT_N"},
                {"", 15, "B_L"},
                {"", 15, "B_P"}},
               {{"Тротуары", 5, 3, 0}, {"Ширина, см", 6, 2, 1}},
               24});
    // Columns 2 and 3, then 5 and 6, have empty captions and are named by the shared headings
    // alone. The two materials are separate columns here but a single field, material_tela_obl, in
    // the request.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand3"),
               QStringLiteral("OPSubDetail"),
               QStringLiteral("QueryOP"),
               QStringLiteral("Данные об опорах (ОП) "),
               {{"Номер опоры", 8, "N_DET", true},
                {"Номер пути", 9, "NOM", true},
                {"", 20, "N_KONST"},
                {"", 25, "N_TIP_OP"},
                {"Год постройки", 9, "GODP", true},
                {"", 20, "N_MAT_T"},
                {"", 19, "N_MAT_O"},
                {"Материал подфермен-ника (ригеля) ", 20, "N_MAT_POD"},
                {"Фундамент", 20, "N_TIP_F"},
                {"Глубина зало-жения фунда-мента от об-реза (для свай-ных -длина за-бивки свай), м", 17, "H_F"},
                {"Объем, м3/ для металла - масса,  т", 13, "QUANT"}},
               {{"Конструкция  и тип опоры", 2, 2}, {"Материал тела, облицовки ", 5, 2}},
               30});
    // The amount and its unit are two columns under the one heading "Объем", which starts at
    // column 2. The request joins the same two into obem_rs.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand4"),
               QStringLiteral("REGSubDetail"),
               QStringLiteral("QueryREG"),
               QStringLiteral("Регуляционные сооружения: "),
               {{"Тип", 70, "N_TYPREG"}, {"Расположение", 60, "N_NAPREG"}, {"", 30, "REG_LEN"}, {"", 20, "N_UNIT_REG"}},
               {{"Объем", 2, 2}},
               10});
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand5"),
               QStringLiteral("YKRSubDetail"),
               QStringLiteral("QueryYKR"),
               QStringLiteral("Укрепление дна у опор, конусов и прочее:"),
               {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
               {{"Объем", 2, 2}},
               10});
    // The closing band is added last, after every table has been given to the main band.
    CardClosingBand(f, main);
}

// The curve's radius with its direction: the register keeps a left-hand curve's radius
// negative (its direction reads "левая"); the service takes the radius itself, for a
// curve of either hand (0 on a straight).
void extra(TCardForm& f, SoapObject& request)
{
    // The definition runs this step through its extra member, because a plain field entry can only
    // name a column, while this value depends on two of them.
    TPUDataModule& m = f.Module();
    const Variant r = m.Value(QStringLiteral("QueryCommon"), QStringLiteral("R"));
    const Variant direction = m.Value(QStringLiteral("QueryCommon"), QStringLiteral("R_DIRECT"));
    // An empty radius is turned into 0 before any conversion, so the field is set on every path.
    const double radius = r.isClear() ? 0 : r.toDouble();
    // The direction text decides the hand of the curve, not the sign of R. It is trimmed first, so
    // padding around the word does not matter, and an empty direction counts as not left.
    const bool left = !direction.isClear() && direction.toString().trimmed() == QStringLiteral("левая");
    // Example: R = -600 with "левая" is sent as 600, and R = 600 with another direction is sent
    // unchanged as 600.
    request.setDouble(u"rad_krivoi", left ? -radius : radius);
}

// Ties the two outputs of the card together: the layout function for printing, and the field and
// list tables, with extra, for the request. Every form made by MakeReportPU15 gets this same
// description, so it must hold nothing that belongs to one card or one session.
const CardFormDef& def()
{
    // Built once, on the first call, and constant afterwards. Designated initializers must follow
    // the order in which the members are declared, so a new setting cannot be put just anywhere.
    // ifEmpty and whenEmpty are separate settings: tip_kontrprisp has "нет данных" for one and
    // "отсутствуют" for the other. Entries with several columns join them with the separator, so
    // an amount 12 with the unit "м" becomes "12 м". The field rasst_m_osiami names its own query;
    // the other single fields name none, and the card prints their columns from QueryCommon.
    static const CardFormDef d{
        .className = "TReportPU15",
        .title = "Форма ПУ-15 ",
        .module = CardModuleKind::PU15,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryDST", "QueryKONTR", "QueryYR", "QueryV_MAT_PS", "QueryPS",
                    "QueryMP", "QueryV_MAT_OP", "QueryOP_DET", "QueryOP", "QueryREG", "QueryYKR"},
        .requestClass = "PU15docRequest",
        .blocks = {.identity = CardIdentity("dor_kod", "struct_podr_kod", "card_numb", "uchastok", "km", "PK", "met"),
                   .picture = "shema_mosta",
                   .additional = {.field = "dopoln_inform", .ifEmpty = "-"},
                   .techDocList = "Mas8",
                   .techDocField = "teh_dokum"},
        .fields = {{.field = "osnovn_prepiat", .column = "T_PR", .ifEmpty = "-"},
                   {.field = "put_numb", .column = "PUT", .ifEmpty = "-"},
                   {.field = "znachimost_osnovn", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "god_vvoda", .column = "DAT_EXP"},
                   {.field = "god_reconstr", .column = "DAT_R"},
                   {.field = "poln_dlina", .column = "DLINA_P"},
                   {.field = "otverst_mosta", .column = "DLINA_C"},
                   {.field = "raschetn_proleti", .column = "CHEMA", .ifEmpty = "нет данных"},
                   {.field = "rasst_m_stenk", .column = "DLINA_PC"},
                   {.field = "rasst_m_osiami", .query = "QueryDST", .column = "DST"},
                   {.field = "rasst_podoshvi_megeni", .column = "HPR"},
                   {.field = "uklon", .column = "UKLON"}},
        .lists = {{"Mas1",
                   "QueryKONTR",
                   {{.field = "tip_kontrprisp",
                     .column = "N_KONTR",
                     .cut = 46,
                     .ifEmpty = "нет данных",
                     .whenEmpty = "отсутствуют"},
                    {.field = "dlina_kontrprisp", .column = "V_KP", .whenEmpty = "0"}},
                   true},
                  {"Mas2",
                   "QueryYR",
                   {{.field = "tip_ustr", .column = "N_TIP_YP", .cut = 21, .whenEmpty = "отсутствуют"},
                    {.field = "kol_ustr", .column = "K_YP", .whenEmpty = "0"}},
                   true},
                  {"Mas3",
                   "QueryPS",
                   {{.field = "nomer_ps", .column = "N_DET"},
                    {.field = "put", .column = "NOM", .cut = 7, .ifEmpty = "-"},
                    {.field = "tip_ps", .column = "TYPE_PS", .cut = 100},
                    {.field = "rasch_nagr", .column = "N_R_NAGR"},
                    {.field = "god_izgot", .column = "DATA_IZG"},
                    {.field = "god_ustan", .column = "DATA_UST"},
                    {.field = "poln_dlina_ps", .column = "DLINA_P"},
                    {.field = "rasch_dlina_ps", .column = "DLINA_R"},
                    {.field = "visota_prol", .column = "HSTR"},
                    {.field = "visota_opora", .column = "HSTRO"},
                    {.field = "rasst_m_osiami_balok", .column = "B0"},
                    {.field = "obem", .column = "QUANT", .cut = 20, .ifEmpty = "-"},
                    {.field = "klass_pch", .column = "KLASS_PCH"},
                    {.field = "klass_gf", .column = "KLASS"}},
                   true},
                  {"Mas4",
                   "QueryMP",
                   {{.field = "nomer_ps_4", .column = "N_DET"},
                    {.field = "put_4", .column = "NOM", .cut = 15, .ifEmpty = "-", .whenEmpty = "-"},
                    {.field = "vid_mp", .column = "N_TIP_MP", .cut = 27, .whenEmpty = "отсутствует"},
                    {.field = "uroven_ezdi", .column = "N_U_EZD", .cut = 10, .whenEmpty = "-"},
                    {.field = "tip_dlina_pu", .column = "TIP_L_OXR", .cut = 40},
                    {.field = "nastil_trot",
                     .column = "N_MAT_N",
                     .cut = 30,
                     .ifEmpty = "отсутствует",
                     .whenEmpty = "отсутствует"},
                    {.field = "shirina_lt", .column = "B_L", .round = CardRound::Whole},
                    {.field = "shirina_pt", .column = "B_P", .round = CardRound::Whole}},
                   true},
                  {"Mas5",
                   "QueryOP",
                   {{.field = "nomer_op", .column = "N_DET"},
                    {.field = "P_68_str15", .column = "NOM", .cut = 15, .ifEmpty = "-"},
                    {.field = "konstr_tip_opori", .column = "N_TIP_OP", .cut = 105},
                    {.field = "fundament", .column = "N_TIP_F", .cut = 40},
                    {.field = "god_postroiki", .column = "GODP"},
                    {.field = "material_tela_obl", .cut = 50, .columns = {"N_MAT_T", "N_MAT_O"}, .separator = "\r\n"},
                    {.field = "glub_zalog_fund", .column = "H_F"},
                    {.field = "mat_podferm", .column = "N_MAT_POD", .cut = 20},
                    {.field = "obem_5", .column = "QUANT", .cut = 20, .ifEmpty = "-"}},
                   true},
                  {"Mas6",
                   "QueryREG",
                   {{.field = "tip_rs", .column = "N_TYPREG", .cut = 30},
                    {.field = "raspolog_rs", .column = "N_NAPREG", .cut = 30},
                    {.field = "obem_rs", .cut = 20, .columns = {"REG_LEN", "N_UNIT_REG"}, .separator = " "}}},
                  {"Mas7",
                   "QueryYKR",
                   {{.field = "ukreplen_dna", .column = "N_YKR", .cut = 30, .ifEmpty = "нет данных"},
                    {.field = "ukrepliaem_element", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных"},
                    {.field = "obem_7", .cut = 20, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = layout,
        .extra = extra,
    };
    // The reference stays valid after the return because the object is static.
    return d;
}

}  // namespace pu15

// Each call makes a new form that the caller owns; only the constant description is shared between
// them.
std::unique_ptr<TCardForm> MakeReportPU15(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu15::def(), context, deployment);
}
