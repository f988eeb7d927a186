// The PU-15b card: the passport card of a road overpass over the tracks (kind 85), and
// its request PU15bdocRequest of the documentation service's port pu15b.
#include "modules/document_context.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"

namespace pu15b {

using report::Band;

// Builds the printed card from top to bottom: text lines in the main band, the scheme as that
// band's child, a page break, then three tables and the closing band. def() keeps a pointer to
// this function beside the query names and the request fields, and MakeReportPU15b hands that
// definition to a new TCardForm. The print and the request draw on the same queries but name their
// columns separately, so a column renamed in a query has to be changed in both places.
void layout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainQRBand"));
    double y = kCardMainTop;
    // y is captured by reference and replaced by what CardLine returns, so a line starts where the
    // previous one ended. The order of the calls is the order on the card, and a line inserted
    // between two others shifts those after it.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    // A piece is a text with its width, and a text of the form Query.COLUMN stands for data
    // instead of a caption. The widths here make 60 + 50 + 70 = 180, which no line or table of
    // this card exceeds, so a new piece has to take its width from its neighbours.
    line({{"Основное пересекаемое препятствие", 60}, {"QueryCommon.N_TYPPREP", 50}, {"QueryCommon.T_PR", 70}});
    line({{"Номера путей", 25},
          {"QueryCommon.PUT", 55},
          {"Значимость основного пути", 45},
          {"QueryCommon.SPC_PUT", 55}});
    line({{"Год ввода в эксплуатацию", 45},
          {"QueryCommon.DAT_EXP", 20},
          {"Год последней реконструкции", 50},
          {"QueryCommon.DAT_R", 20}});
    line({{"Полная длина моста", 35},
          {"QueryCommon.L_POL", 20},
          {"м", 8},
          {"Угол пересечения препятствия", 50},
          {"QueryCommon.I", 20},
          {"м", 8}});
    line({{"Число и величина расчетных пролетов, м", 65}, {"QueryCommon.CXEMA", 115}});
    // H_PR_NK and H_K belong to QueryGD, not to QueryCommon like the lines above. Their request
    // entries P_16_fl5_2 and P_17_fl5_2 therefore name the query explicitly.
    line({{"Расстояние от ПР до низа конструкции", 70}, {"QueryGD.H_PR_NK", 20}, {"м", 8}});
    line({{"Расстояние от ПР до контактного провода", 70}, {"QueryGD.H_K", 20}, {"м", 8}});
    // Both values come from QueryMP, which this card uses for two single values and not for a
    // table. The request does the same in P_18_str20 and P_19_int3.
    line({{"Категория дороги", 30}, {"QueryMP.N_KAT", 60}, {"Количество полос", 30}, {"QueryMP.K_POL", 20}});
    line({{"Ограничение по скорости", 45}, {"QueryCommon.O_V", 20}, {"км/ч", 10}});
    line({{"Ограничение нагрузки на ось", 50},
          {"QueryCommon.OPO", 20},
          {"т", 8},
          {"Ограничение веса экипажа", 45},
          {"QueryCommon.OPA", 20},
          {"т", 8}});
    // The scheme hangs on the main band through this pointer. CardSchemeBand returns a reference
    // to the band it made, so the address taken here refers to that band and not to a local copy.
    main.child = &CardSchemeBand(f, QStringLiteral("Схема моста и опор с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    // The widths of the twelve columns add up to 180. A group heading gives its first column,
    // counted from 0, and the number of columns it spans: {6, 2} covers DLINA_P and DLINA_R.
    // Inserting a column before a group means raising that group's start by one. N_NESK and
    // N_MT_PS have empty captions because the heading {1, 2} speaks for both.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand1"),
               QStringLiteral("PSSubDetail"),
               QStringLiteral("QueryPS"),
               QStringLiteral("Данные о пролетных строениях (ПС)"),
               {{"Номер ПС", 8, "N_DET", true},
                {"", 30, "N_NESK"},
                {"", 20, "N_MT_PS"},
                {"Год расчетных норм\nили расчетная нагрузка", 12, "N_RNNM", true},
                {"Изготовления", 9, "DATA_IZG", true},
                {"Установки", 9, "DATA_UST", true},
                {"полная", 12, "DLINA_P", true},
                {"расчетная", 12, "DLINA_R", true},
                {"в пролете", 12, "HSTR", true},
                {"на опоре", 12, "HSTRO", true},
                {"Расстояние между осями \nкрайних главных балок, м", 14, "B0", true},
                {"Объем, м3 /\nдля металла - масса, т", 30, "QUANT", true}},
               {{"Тип пролетного строения и  вид материала", 1, 2},
                {"Год", 4, 2},
                {"Длина  пролетного строения, м", 6, 2},
                {"Строите-льная высота, м", 8, 2}},
               34});
    // The single heading {1, 2} spans N_KONST and N_TIP_OP, which have no captions of their own.
    // The card prints the materials from the one column MATTOP, while the request builds its text
    // from N_MAT_T and N_MAT_O.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand3"),
               QStringLiteral("OPSubDetail"),
               QStringLiteral("QueryOP"),
               QStringLiteral("Данные об опорах (ОП)"),
               {{"Номер ОП", 8, "N_DET", true},
                {"", 22, "N_KONST"},
                {"", 35, "N_TIP_OP"},
                {"Год постройки", 9, "GODP", true},
                {"Материал тела, облицовки, подферменника", 40, "MATTOP"},
                {"Фундамент", 25, "N_TIP_F"},
                {"Глубина заложения фунда-мента от обреза, м", 20, "H_F"},
                {"Объем, куб.м /  для металла - масса, т", 21, "QUANT"}},
               {{"Конструкция  и тип опоры", 1, 2}},
               24});
    // The heading over columns 2 and 3 joins the amount with its unit, just as P_43_str30 joins
    // QUANT and N_UNIT by a space in the request.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand5"),
               QStringLiteral("YKRSubDetail"),
               QStringLiteral("QueryYKR"),
               QStringLiteral("Укрепления:"),
               {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
               {{"Объем", 2, 2}},
               10});
    CardClosingBand(f, main);
}

// The definition is built on the first call and lives until the program ends. Later calls return
// the same object, so it must stay free of anything that belongs to one form or one deployment.
const CardFormDef& def()
{
    // Serves as the whenEmpty text of the descriptive field in both Mas1 and Mas2, so the two
    // lists keep the same wording.
    static const char* const gone = "отсутствуют / демонтированы";
    // Designated initializers must follow the order in which the struct declares its members, or
    // the code does not compile. Entries without .query name columns that the layout prints from
    // QueryCommon. P_8_str30 joins two columns by a space under a limit of 30: texts of 20 and 15
    // characters make 36 and exceed it. Mas1 and Mas2 end in true and give each of their fields a
    // whenEmpty text, while Mas3 does neither. The documentation list Mas4 is set through .blocks,
    // not .lists.
    static const CardFormDef d{
        .className = "TReportPU15b",
        .title = "Форма ПУ-15б",
        .module = CardModuleKind::PU15b,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryV_MAT_PS", "QueryV_MAT_OP", "QueryPS", "QueryOP", "QueryMP",
                    "QueryGD", "QueryYKR"},
        .requestClass = "PU15bdocRequest",
        .blocks = {.identity = CardIdentity("P_1_int2", "P_2_int6", "P_3_str7", "P_4_str50", "P_5_int4", "P_6_int2",
                                            "P_7_fl3_2"),
                   .picture = "P_23_hBin512",
                   .additional = {.field = "P_46_str500", .onlyWhenSet = true},
                   .techDocList = "Mas4",
                   .techDocField = "P_45_str500"},
        .fields =
            {{.field = "P_8_str30", .cut = 30, .ifEmpty = "-", .columns = {"N_TYPPREP", "T_PR"}, .separator = " "},
             {.field = "P_9_str15", .column = "PUT", .ifEmpty = "-"},
             {.field = "P_10_str20", .column = "SPC_PUT", .ifEmpty = "-"},
             {.field = "P_11_int4", .column = "DAT_EXP"},
             {.field = "P_12_int4", .column = "DAT_R", .positiveOnly = true},
             {.field = "P_13_fl5_2", .column = "L_POL"},
             {.field = "P_14_int3", .column = "I"},
             {.field = "P_15_str40", .column = "CXEMA", .ifEmpty = "нет данных"},
             {.field = "P_16_fl5_2", .query = "QueryGD", .column = "H_PR_NK"},
             {.field = "P_17_fl5_2", .query = "QueryGD", .column = "H_K"},
             {.field = "P_18_str20", .query = "QueryMP", .column = "N_KAT", .ifEmpty = "нет данных"},
             {.field = "P_19_int3", .query = "QueryMP", .column = "K_POL"},
             {.field = "P_20_int3", .column = "O_V"},
             {.field = "P_21_fl5_2", .column = "OPO"},
             // read as a whole number
             {.field = "P_22_fl5_2", .column = "OPA", .round = CardRound::Whole}},
        .lists = {{"Mas1",
                   "QueryPS",
                   {{.field = "P_24_int3", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "P_25_str50",
                     .cut = 50,
                     .columns = {"N_NESK", "N_MT_PS"},
                     .separator = ", ",
                     .whenEmpty = gone},
                    {.field = "P_26_str30", .column = "N_RNNM", .cut = 30, .whenEmpty = "-"},
                    {.field = "P_27_int4", .column = "DATA_IZG", .whenEmpty = "0"},
                    {.field = "P_28_int4", .column = "DATA_UST", .whenEmpty = "0"},
                    {.field = "P_29_fl5_2", .column = "DLINA_P", .whenEmpty = "0"},
                    {.field = "P_30_fl5_2", .column = "DLINA_R", .whenEmpty = "0"},
                    {.field = "P_31_fl5_2", .column = "HSTR", .whenEmpty = "0"},
                    {.field = "P_32_fl5_2", .column = "HSTRO", .whenEmpty = "0"},
                    {.field = "P_33_str100", .whenEmpty = "-", .literal = "-"},
                    {.field = "P_34_fl5_2", .column = "QUANT", .ifEmpty = "-", .whenEmpty = "-"}},
                   true},
                  {"Mas2",
                   "QueryOP",
                   {{.field = "P_35_int3", .column = "N_DET", .whenEmpty = "0"},
                    {.field = "P_36_str105",
                     .cut = 105,
                     .columns = {"N_KONST", "N_TIP_OP"},
                     .separator = ", ",
                     .whenEmpty = gone},
                    {.field = "P_37_str40", .column = "N_TIP_F", .cut = 40, .whenEmpty = "-"},
                    {.field = "P_38_int4", .column = "GODP", .whenEmpty = "0"},
                    {.field = "P_39_str50",
                     .cut = 50,
                     .columns = {"N_MAT_T", "N_MAT_O"},
                     .separator = " / ",
                     .whenEmpty = "-"},
                    {.field = "P_40_fl5_2", .column = "H_F", .whenEmpty = "0"},
                    {.field = "P_41_str50", .column = "QUANT", .whenEmpty = "-"}},
                   true},
                  {"Mas3",
                   "QueryYKR",
                   {{.field = "P_42_str30", .column = "N_YKR", .cut = 30, .ifEmpty = "нет данных"},
                    {.field = "P_51_str30", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных"},
                    {.field = "P_43_str30", .cut = 30, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = layout,
    };
    return d;
}

}  // namespace pu15b

// Each call makes a separate form owned by the caller, while the definition behind them is shared.
std::unique_ptr<TCardForm> MakeReportPU15b(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu15b::def(), context, deployment);
}
