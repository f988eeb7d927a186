// The PU-15g card: the passport card of a bridge-type aqueduct (kind 290), and its
// request PU15gRequest of the documentation service's port pu15g, which also carries the
// decks and the regulation structures that the card does not print.
#include "modules/document_context.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"

namespace pu15g {

using report::Band;

// Lays out five text lines, the scheme, a page break, three tables and the closing band, in that
// order. def() ties this function to the queries and to the fields of PU15gRequest, and
// MakeReportPU15g creates the form from that definition. The request is wider than the print: it
// also reads columns and whole queries that have no place here, so a column missing from this
// function may still be in use.
void layout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainQRBand"));
    double y = kCardMainTop;
    // The running position y lives outside the lambda and is overwritten by each call, so the
    // calls must stay in the order in which the lines are to be printed.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    // Prints T_PR alone and gives it 120 of the 180 units. The request puts N_TYPPREP in front of
    // it in P_8, so the two texts differ by design of the definition below.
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
          {"QueryCommon.L_POL", 20},
          {"м", 8},
          {"Угол пересечения препятствия", 50},
          {"QueryCommon.I", 20},
          {"м", 8}});
    // The caption takes 65 and the value the remaining 115 of 180, the widest value piece after
    // the one for T_PR.
    line({{"Число и величина расчетных пролетов, м", 65}, {"QueryCommon.CXEMA", 115}});
    // Attached as the child of the main band, which keeps the scheme with the text lines and ahead
    // of the page break requested next.
    main.child = &CardSchemeBand(f, QStringLiteral("Схема моста и опор с указанием основных размеров"));
    // Has to stay between the scheme and the tables. The span table that follows is 180 wide over
    // ten columns, and its four headings start at columns 1, 3, 5 and 7, counted from 0, with two
    // columns each. Adding a column in front of one of them shifts its start.
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    // The design length prints in its own column (the full length printed twice before).
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand1"),
               QStringLiteral("PSSubDetail"),
               QStringLiteral("QueryPS"),
               QStringLiteral("Данные о пролетных строениях (ПС)"),
               {{"Номер ПС", 8, "N_DET", true},
                {"", 36, "N_NESK"},
                {"", 24, "N_MT_PS"},
                {"Изготовления", 10, "DATA_IZG", true},
                {"Установки", 10, "DATA_UST", true},
                {"полная", 14, "DLINA_P"},
                {"расчетная", 14, "DLINA_R"},
                {"в пролете", 14, "HSTR"},
                {"на опоре", 14, "HSTRO"},
                {"Объем, м3 /\nдля металла - масса, т", 36, "QUANT", true}},
               {{"Тип пролетного строения и  вид материала", 1, 2},
                {"Год", 3, 2},
                {"Длина  пролетного строения, м", 5, 2},
                {"Строительная высота, м", 7, 2}},
               30});
    // Eight columns with a total width of 180: 8 + 22 + 35 + 9 + 40 + 25 + 20 + 21. Widening one
    // means narrowing another. N_KONST and N_TIP_OP stand under the common heading {1, 2} here and
    // are joined by a comma in field P_36 of table8.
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
    // Widths 70 + 60 + 30 + 20 fill the same 180 as the other two tables. The amount and its unit
    // have no captions because the heading {2, 2} covers both.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand5"),
               QStringLiteral("YKRSubDetail"),
               QStringLiteral("QueryYKR"),
               QStringLiteral("Укрепления:"),
               {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
               {{"Объем", 2, 2}},
               10});
    // Comes after the last table, so a new table belongs above this call.
    CardClosingBand(f, main);
}

// Returns one object shared by all forms of this card. Being a function-local static, it is
// initialised once even when several threads make the first call together.
const CardFormDef& def()
{
    // Used for the descriptive field of table6, table7 and table8: the spans, the decks and the
    // supports.
    static const char* const gone = "отсутствуют / демонтированы";
    // The query list serves the print and the request together: QueryMP and QueryREG feed table7
    // and table9 and nothing in layout(), so they must not be dropped as unprinted. P_17 and P_21
    // have a literal and no column, which makes them constants. The three lists that end in true
    // give a whenEmpty text to each field; table9 and table10 have neither. P_39 joins N_MAT_T and
    // N_MAT_O by " / " with a limit of 50. The number and spelling of a field name are part of the
    // message, so they are not to be tidied.
    static const CardFormDef d{
        .className = "TReportPU15g",
        .title = "Форма ПУ-15г",
        .module = CardModuleKind::PU15g,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryV_MAT_PS", "QueryV_MAT_OP", "QueryPS", "QueryOP", "QueryMP",
                    "QueryREG", "QueryGD", "QueryYKR"},
        .requestClass = "PU15gRequest",
        .blocks = {.identity = CardIdentity("vmk_dor_id", "vmk_pred_id", "P_3", "P_4", "P_5", "P_6", "P_7"),
                   .picture = "vrp",
                   .additional = {.field = "P_49", .onlyWhenSet = true},
                   .techDocList = "table11",
                   .techDocField = "P_48"},
        .fields = {{.field = "P_8", .cut = 30, .ifEmpty = "-", .columns = {"N_TYPPREP", "T_PR"}, .separator = " "},
                   {.field = "P_9", .column = "PUT", .ifEmpty = "-"},
                   {.field = "P_10", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "P_11", .column = "DAT_EXP"},
                   {.field = "P_12", .column = "DAT_R", .positiveOnly = true},
                   {.field = "P_13", .column = "L_POL"},
                   {.field = "P_14", .column = "H_M"},
                   {.field = "P_15", .column = "CXEMA", .ifEmpty = "нет данных"},
                   {.field = "P_16", .column = "I"},
                   {.field = "P_17", .literal = "0"}},
        .lists =
            {{"table6",
              "QueryPS",
              {{.field = "P_19", .column = "N_DET", .whenEmpty = "0"},
               {.field = "P_20", .cut = 50, .columns = {"N_NESK", "N_MT_PS"}, .separator = ", ", .whenEmpty = gone},
               {.field = "P_21", .whenEmpty = "-", .literal = "-"},
               {.field = "P_22", .column = "DATA_IZG", .whenEmpty = "0"},
               {.field = "P_23", .column = "DATA_UST", .whenEmpty = "0"},
               {.field = "P_24", .column = "DLINA_P", .whenEmpty = "0"},
               {.field = "P_25", .column = "DLINA_R", .whenEmpty = "0"},
               {.field = "P_26", .column = "HSTR", .whenEmpty = "0"},
               {.field = "P_27", .column = "HSTRO", .whenEmpty = "0"},
               {.field = "P_29", .column = "QUANT", .cut = 20, .ifEmpty = "-", .whenEmpty = "-"}},
              true},
             {"table7",
              "QueryMP",
              {{.field = "P_30", .column = "N_DET", .whenEmpty = "0"},
               {.field = "P_31", .column = "N_TYP", .cut = 30, .whenEmpty = gone},
               {.field = "p_32", .column = "B", .whenEmpty = "0"},
               {.field = "P_33", .column = "H", .whenEmpty = "0"},
               {.field = "P_34", .cut = 60, .columns = {"N_TGI", "N_MATGI"}, .separator = ", ", .whenEmpty = "-"}},
              true},
             {"table8",
              "QueryOP",
              {{.field = "P_35", .column = "N_DET", .whenEmpty = "0"},
               {.field = "P_36", .cut = 105, .columns = {"N_KONST", "N_TIP_OP"}, .separator = ", ", .whenEmpty = gone},
               {.field = "P_37", .column = "N_TIP_F", .cut = 40, .whenEmpty = "-"},
               {.field = "P_38", .column = "GODP", .whenEmpty = "0"},
               {.field = "P_39", .cut = 50, .columns = {"N_MAT_T", "N_MAT_O"}, .separator = " / ", .whenEmpty = "-"},
               {.field = "P_40", .column = "H_F", .whenEmpty = "0"},
               {.field = "P_41", .column = "QUANT", .whenEmpty = "-"}},
              true},
             {"table9",
              "QueryREG",
              {{.field = "P_42", .column = "N_TYPREG", .cut = 30},
               {.field = "P_43", .column = "N_NAPREG", .cut = 30},
               {.field = "P_44", .cut = 20, .columns = {"REG_LEN", "N_UNIT_REG"}, .separator = " "}}},
             {"table10",
              "QueryYKR",
              {{.field = "P_45", .column = "N_YKR", .cut = 30, .ifEmpty = "нет данных"},
               {.field = "P_46", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных"},
               {.field = "P_47", .cut = 20, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = layout,
    };
    return d;
}

}  // namespace pu15g

// The caller owns the form. The definition passed to it is a static object and outlives it during
// normal running.
std::unique_ptr<TCardForm> MakeReportPU15g(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu15g::def(), context, deployment);
}
