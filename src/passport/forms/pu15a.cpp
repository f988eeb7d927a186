// The PU-15a card: the passport card of a pedestrian bridge (kind 60), and its request
// PU15adocRequest of the documentation service's port pu15a.
#include "modules/document_context.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"

namespace pu15a {

using report::Band;

// Lays out the printed card in the same manner as the PU-15 one: lines of single values, a table
// of distances with the scheme under it, a page break, then the tables of spans, stairs and
// supports, and the closing band. The order of the calls matters for the lines, since each starts
// where the one before ended. Queries named here must also stand in the queries of def().
void layout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("DetailBand1"));
    double y = kCardMainTop;
    // Stores the position returned by CardLine back into y, so that the next call continues below
    // it. The widths of a line stay within 180, as in 30 + 150 for the first one.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Местоположение", 30}, {"QueryCommon.T_PR", 150}});
    line({{"Номера путей", 25}, {"QueryCommon.PUT", 55}});
    line({{"Число и величина расчетных пролетов, м", 65}, {"QueryCommon.CHEMA", 115}});
    line({{"Полная длина моста", 35},
          {"QueryCommon.DLINA_P", 20},
          {"м", 8},
          {"Отверстие моста", 30},
          {"QueryCommon.LP", 20},
          {"м", 8}});
    // Both lengths are taken from QuerySX_SUM, which gives one pair for the whole card. The
    // columns of the same names in QuerySX belong to the single stairs and are printed row by row
    // in the table further down, so the two queries are not interchangeable.
    line({{"Длина сходов: по косоурам", 45},
          {"QuerySX_SUM.DL_KS", 20},
          {"м", 8},
          {"по проекции", 22},
          {"QuerySX_SUM.DL_PR", 20},
          {"м", 8}});

    // The empty list means that this table has no shared headings; each of its five columns has
    // its own caption. The returned band is kept because the scheme is attached to it next.
    Band& distances = CardTable(f, main,
                                {QStringLiteral("Su_DisHeader"),
                                 QStringLiteral("SU_DISBand"),
                                 QStringLiteral("QueryDST"),
                                 QStringLiteral("Расстояния до конструкций  моста"),
                                 {{"Путь", 20, "NOM"},
                                  {"Значимость пути", 40, "SPEC"},
                                  {"Номер опоры", 20, "N_DET"},
                                  {"Расстояние от головки рельса до низа конструкции, м", 50, "H_DIST"},
                                  {"Минимальное  расстояние от оси пути до опоры , м", 50, "SU_DIST"}},
                                 {},
                                 10});
    // The scheme follows the distance rows as their group footer. Only a pointer is stored, so the
    // band must live on after this function returns.
    distances.groupFooter = &CardSchemeBand(f, QStringLiteral("Схема моста и опор с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    // The eleven widths add up to 180. The shared headings count columns from 0: the first covers
    // 1 and 2, N_NESK and N_MT_PS, which have no captions of their own, and "Год" covers 4 and 5.
    // Adding or removing a column before them means correcting these numbers.
    CardTable(f, main,
              {QStringLiteral("PSDetailHeader"),
               QStringLiteral("PSDetailBand"),
               QStringLiteral("QueryPS"),
               QStringLiteral("Данные о пролетных строениях (ПС)"),
               {{"Номер ПС", 8, "N_DET", true},
                {"", 30, "N_NESK"},
                {"", 22, "N_MT_PS"},
                {"Расчетная \nнагрузка", 12, "N_NAGR", true},
                {"Изготовления", 9, "DATA_IZG", true},
                {"Установки", 9, "DATA_UST", true},
                {"Полная длина ПС, м", 15, "DLINA_P"},
                {"Высота ПС (полная) посере-дине, м", 15, "HSTR"},
                {"Площадь настила, кв.м", 15, "PSN"},
                {"Материал настила", 25, "N_MAT_N"},
                {"Объем, куб.м /  для металла - масса, т", 20, "QUANT"}},
               {{"Тип пролетного строения и  вид материала", 1, 2}, {"Год", 4, 2}},
               30});
    // The heading over the lengths starts at column 4 because B_KS stands at 3; it covers DL_KS
    // and DL_PR. The widths again add up to 180.
    CardTable(f, main,
              {QStringLiteral("SxodDetailHeader"),
               QStringLiteral("SxodDetailBand"),
               QStringLiteral("QuerySX"),
               QStringLiteral("Данные о сходах моста"),
               {{"Номер схода", 8, "N_DET", true},
                {"", 25, "N_KONS_SX"},
                {"", 25, "N_MT_PS"},
                {"Расстояние между осями  несущих конструкций схода, м", 22, "B_KS"},
                {"полная", 14, "DL_KS", true},
                {"по проекции", 14, "DL_PR", true},
                {"Площадь настила, кв.м", 20, "S_SX"},
                {"Число ступеней, шт.", 20, "N_ST"},
                {"Объем, куб.м /  для металла - масса, т", 32, "QUANT"}},
               {{"Тип схода и  вид материала", 1, 2}, {"Длина  схода, м", 4, 2}},
               30});
    // The materials of a support are printed from the single column mattop, while the request
    // joins N_MAT_T, N_MAT_O and N_MAT_POD itself. A change in how materials are shown has to be
    // made on both sides.
    CardTable(f, main,
              {QStringLiteral("OPDetailHeader"),
               QStringLiteral("OPDetailBand"),
               QStringLiteral("QueryOP"),
               QStringLiteral("Данные об опорах (ОП)"),
               {{"Номер ОП", 8, "N_DET", true},
                {"", 22, "N_KONST"},
                {"", 35, "N_TIP_OP"},
                {"Год постройки", 9, "GODP", true},
                {"Материал тела, облицовки, подферменника", 40, "mattop"},
                {"Фундамент", 25, "N_TIP_F"},
                {"Глубина заложения фунда-мента от обреза, м", 20, "H_F"},
                {"Объем, куб.м /  для металла - масса, т", 21, "QUANT"}},
               {{"Конструкция  и тип опоры", 1, 2}},
               24});
    CardClosingBand(f, main);
}

// Reads a column as a number for the computed fields below, with 0 for an empty value. The caller
// therefore cannot tell an empty column from a stored 0. The query is passed in, so the helper is
// not tied to one list.
double number(TPUDataModule& m, const QString& query, const char* column)
{
    const Variant v = m.Value(query, QString::fromLatin1(column));
    return v.isClear() ? 0 : v.toDouble();
}

// The deck's width: its area over the span's length (0 for a span without length).
Variant deckWidth(TPUDataModule& m, const QString& query)
{
    // An empty length arrives here as exactly 0, so the plain comparison below catches both a
    // missing and a zero length before the division.
    const double length = number(m, query, "DLINA_P");
    // Example: an area of 45 over a length of 18 gives 2.5. A quotient such as 50 / 18 does not
    // end, and rounding is left to the round setting of the field P_27_fl3_2.
    return Variant(length == 0 ? 0.0 : number(m, query, "PSN") / length);
}

// The span's design length: the full length less 0.3 m.
Variant designLength(TPUDataModule& m, const QString& query)
{
    // Example: a full length of 18.3 gives 18. Neither 18.3 nor 0.3 is exact in binary, so the
    // result may be off by a tiny fraction, and the field P_29_fl5_2 has a round setting as well.
    // The value goes only into the request; the printed table has no column for it.
    return Variant(number(m, query, "DLINA_P") - 0.3);
}

// Describes the card for both printing and the request, once for all forms of this kind. Unlike
// PU-15 it sets no extra step: values that are not plain columns are produced by compute functions
// inside the list entries.
const CardFormDef& def()
{
    // Shared by the lists Mas2 and Mas4, so a change here reaches both. Mas3 has its own text and
    // is not affected. It has to be declared before the description, whose initializer uses it.
    static const char* const gone = "отсутствуют / демонтированы";
    // Initialized on the first call only. An entry takes its value in one of several ways: from a
    // column, from joined columns, from a compute function (P_27_fl3_2 and P_29_fl5_2) or from a
    // fixed literal (P_54_str15). An entry may also name another query than that of its list:
    // P_18_fl4_2 stands in the QueryDST list but reads H_K from QueryGD, so QueryGD must stay
    // among the queries although the layout does not use it. The members must keep their declared
    // order.
    static const CardFormDef d{
        .className = "TReportPU15a",
        .title = "Форма ПУ-15а",
        .module = CardModuleKind::PU15a,
        .queries = {"QueryCommon", "QueryDST", "QueryCXEMA", "QueryV_MAT_PS", "QueryV_MAT_SX", "QueryV_MAT_OP",
                    "QueryPS", "QuerySX", "QueryOP", "QuerySX_SUM", "QueryGD"},
        .requestClass = "PU15adocRequest",
        .blocks = {.identity = CardIdentity("P_1_int2", "P_2_int6", "P_3_str7", "P_4_str50", "P_5_int4", "P_6_int2",
                                            "P_7_fl3_2"),
                   .picture = "P_21_hBin512",
                   .additional = {.field = "P_48_str250", .onlyWhenSet = true}},
        .fields = {{.field = "P_8_str30", .column = "T_PR", .ifEmpty = "-"},
                   {.field = "P_9_str15", .column = "PUT", .ifEmpty = "-"},
                   {.field = "P_10_fl5_2", .column = "LP"},
                   {.field = "P_11_str60", .column = "CHEMA", .cut = 64, .ifEmpty = "нет данных"},
                   {.field = "P_12_fl5_2", .column = "DLINA_P"},
                   {.field = "P_13_fl5_2", .query = "QuerySX_SUM", .column = "DL_KS"},
                   {.field = "P_14_fl5_2", .query = "QuerySX_SUM", .column = "DL_PR"}},
        .lists = {{"Mas1",
                   "QueryDST",
                   {{.field = "P_15_str3", .column = "NOM", .cut = 7, .whenEmpty = "-"},
                    {.field = "P_16_str20", .column = "SPEC", .cut = 20, .whenEmpty = "отсуствует"},
                    {.field = "P_17_fl4_2", .column = "H_DIST", .whenEmpty = "0"},
                    {.field = "P_18_fl4_2", .query = "QueryGD", .column = "H_K", .whenEmpty = "0"},
                    {.field = "P_19_int3", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "P_20_fl4_2", .column = "SU_DIST", .whenEmpty = "0"}},
                   true},
                  {"Mas2",
                   "QueryPS",
                   {{.field = "P_22_int3", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "P_23_str50",
                     .cut = 50,
                     .columns = {"N_NESK", "N_MT_PS"},
                     .separator = ", ",
                     .whenEmpty = gone},
                    {.field = "P_24_str30", .column = "N_NAGR", .cut = 30, .whenEmpty = "-"},
                    {.field = "P_25_int4", .column = "DATA_IZG", .whenEmpty = "0"},
                    {.field = "P_26_int4", .column = "DATA_UST", .whenEmpty = "0"},
                    {.field = "P_27_fl3_2", .round = CardRound::Cents, .whenEmpty = "0", .compute = deckWidth},
                    {.field = "P_28_fl5_2", .column = "DLINA_P", .whenEmpty = "0"},
                    {.field = "P_29_fl5_2", .round = CardRound::Cents, .whenEmpty = "0", .compute = designLength},
                    {.field = "P_30_fl5_2", .column = "HSTR", .whenEmpty = "0"},
                    {.field = "P_55_str50", .column = "N_MAT_N"},
                    {.field = "P_31_fl5_2", .column = "PSN"},
                    {.field = "P_32_str15", .column = "QUANT", .cut = 15}},
                   true},
                  {"Mas3",
                   "QuerySX",
                   {{.field = "P_33_int2", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "P_34_str50",
                     .cut = 50,
                     .columns = {"N_KONS_SX", "N_MT_PS"},
                     .separator = ", ",
                     .whenEmpty = "отсутсвуют / демонтированы"},
                    {.field = "P_35_fl3_2", .column = "B_KS", .whenEmpty = "0"},
                    {.field = "P_36_fl5_2", .column = "DL_KS", .whenEmpty = "0"},
                    {.field = "P_37_fl5_2", .column = "DL_PR", .whenEmpty = "0"},
                    {.field = "P_53_str50", .column = "N_MAT_N", .whenEmpty = "-"},
                    {.field = "P_38_fl5_2", .column = "S_SX", .whenEmpty = "0"},
                    {.field = "P_39_int4", .column = "N_ST", .whenEmpty = "0"},
                    {.field = "P_40_str20", .column = "QUANT", .whenEmpty = "-"}},
                   true},
                  {"Mas4",
                   "QueryOP",
                   {{.field = "P_41_int3", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "P_54_str15", .whenEmpty = "-", .literal = "-"},
                    {.field = "P_42_str105",
                     .cut = 105,
                     .columns = {"N_KONST", "N_TIP_OP"},
                     .separator = ", ",
                     .whenEmpty = gone},
                    {.field = "P_43_str40", .column = "N_TIP_F", .cut = 40, .whenEmpty = "-"},
                    {.field = "P_44_int4", .column = "GODP", .whenEmpty = "0"},
                    {.field = "P_45_str50",
                     .cut = 70,
                     .columns = {"N_MAT_T", "N_MAT_O", "N_MAT_POD"},
                     .separator = " / ",
                     .whenEmpty = "-"},
                    {.field = "P_46_fl5_2", .column = "H_F", .whenEmpty = "0"},
                    {.field = "P_47_str20", .column = "QUANT", .whenEmpty = "-"}},
                   true}},
        .layout = layout,
    };
    // Returning a reference is sound because the static object lasts beyond the call.
    return d;
}

}  // namespace pu15a

// Makes a separate form for each call and hands it to the caller, with the shared description, the
// document's context and the deployment number passed on unchanged.
std::unique_ptr<TCardForm> MakeReportPU15a(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu15a::def(), context, deployment);
}
