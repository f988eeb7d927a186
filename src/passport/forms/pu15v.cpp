// The PU-15v card: the passport card of a bridge-pipe under an embankment (kind 270),
// and its request PU15vdocRequest of the documentation service's port pu15v.
#include "modules/document_context.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"

namespace pu15v {

using report::Band;

// Prints a small label and eleven text lines in the main band, then the scheme, two tables and the
// closing band, with no page break between them. def() pairs this function with the fields of
// PU15vdocRequest, and MakeReportPU15v builds the form from the pair. The same columns are named
// once here for the print and once there for the request, so a change to one usually needs the
// other.
void layout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainBand"), QStringLiteral("+"));
    // The label has a fixed rectangle at the band's origin, 40 wide and 5 high. It is placed
    // outside the chain of lines and does not move y.
    auto& ministry = main.add<report::Label>(QStringLiteral("QRLabelMPS"), QRectF(0, 0, 40, 5));
    ministry.caption = QStringLiteral("МПС РФ");
    ministry.font = report::ReportFont(QStringLiteral("Arial"), 9, true);
    double y = kCardMainTop;
    // Passes the current y to CardLine and stores the result back, so the lines stack in call
    // order without coordinates of their own.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Уклон, промилле", 30}, {"QueryCommon.UKLON", 20}, {"Радиус кривой", 28}, {"QueryCommon.R", 20}, {"м", 8}});
    line({{"Тип пересекаемого препятствия", 50},
          {"QueryCommon.N_TYPPREP", 45},
          {"Название препятствия", 35},
          {"QueryCommon.T_PR", 50}});
    line({{"Номера путей", 25},
          {"QueryCommon.PUT", 55},
          {"Значимость основного пути", 45},
          {"QueryCommon.SPC_PUT", 55}});
    line({{"Год ввода в эксплуатацию", 45},
          {"QueryCommon.DAT_EXP", 20},
          {"Полная длина сооружения", 45},
          {"QueryCommon.L_TR", 20},
          {"м", 8}});
    line({{"Тип поперечного сечения", 45}, {"QueryCommon.N_TYP", 80}});
    line({{"Количество и размер отверстий", 55}, {"QueryCommon.SX", 50}, {"м", 8}});
    line({{"Высота насыпи до подошвы рельса по профилю", 80}, {"QueryCommon.H_NAS", 20}, {"м", 8}});
    // The four quantities here and in the next line come from QueryV_MAT. Both lines begin with
    // the widths 55, 20, 12, 35, 20, so their values stand under one another; change the two
    // together.
    line({{"Объем железобетона", 55},
          {"QueryV_MAT.QUANT_GB", 20},
          {"куб.м.", 12},
          {"Тоннаж металла", 35},
          {"QueryV_MAT.QUANT_M", 20},
          {"т.", 8}});
    line({{"Объем бетона (каменной кладки)", 55},
          {"QueryV_MAT.QUANT_B", 20},
          {"куб.м.", 12},
          {"Объем дерева", 35},
          {"QueryV_MAT.QUANT_D", 20},
          {"куб.м.", 12}});
    // The caption and the value take 35 + 145 = 180, the full width used by this card, since the
    // soil description is free text.
    line({{"Грунты в основании:", 35}, {"QueryCommon.N_GRUNT", 145}});
    main.child = &CardSchemeBand(f, QStringLiteral("Схема сооружения с указанием основных размеров"));
    // The headings are nested, and their last number is the level. Level 0 spans columns 4 to 6
    // (N_MAT_N, B_L, B_P), and level 1 spans 5 and 6 inside it, so the two widths stand under both
    // headings. Moving these columns means changing both starts. N_U_EZD and TIP_L_OXR are printed
    // here but are not among the fields of Mas1.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand2"),
               QStringLiteral("MPSubDetail"),
               QStringLiteral("QueryMP"),
               QStringLiteral("Данные о мостовом полотне "),
               {{"Путь", 10, "NOM", true},
                {"Вид мостового полотна", 35, "N_TIP_MP"},
                {"Уровень езды", 25, "N_U_EZD"},
                {"Тип и длина охранных устройств", 50, "TIP_L_OXR"},
                {"Настил", 30, "N_MAT_N"},
                {"лев.", 15, "B_L", true},
                {"прав.", 15, "B_P", true}},
               {{"Тротуары", 4, 3, 0}, {"Ширина, см", 5, 2, 1}},
               24});
    // Same four columns as in the sister cards, 180 wide in total, with the heading {2, 2} over
    // the amount and its unit.
    CardTable(f, main,
              {QStringLiteral("GroupHeaderBand5"),
               QStringLiteral("YKRSubDetail"),
               QStringLiteral("QueryYKR"),
               QStringLiteral("Укрепление дна у опор, конусов и прочее:"),
               {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
               {{"Объем", 2, 2}},
               10});
    CardClosingBand(f, main);
}

// Builds the definition on first use and afterwards returns a reference to that same object.
const CardFormDef& def()
{
    // T_PR and N_TYPPREP go out as two separate fields, P_10_str30 and P_12_str30. The quantity
    // fields P_21 to P_24 must name QueryV_MAT, as the other single fields give no query and use
    // QueryCommon columns. B_L and B_P are sent as whole numbers through CardRound::Whole. Mas1
    // ends in true and has a whenEmpty text in each field; Mas2 has neither. The additional text
    // has "-" as its ifEmpty value and is not marked onlyWhenSet.
    static const CardFormDef d{
        .className = "TReportPU15v",
        .title = "Форма ПУ-15в",
        .module = CardModuleKind::PU15v,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryYKR", "QueryYCHTR", "QueryV_MAT", "QueryMP"},
        .requestClass = "PU15vdocRequest",
        .blocks = {.identity = CardIdentity("P_1_int2", "P_2_int6", "P_3_str7", "P_4_str50", "P_5_int5", "P_6_int2",
                                            "P_7_fl3_2"),
                   .picture = "P_26_hBin512",
                   .additional = {.field = "P_36_str500", .ifEmpty = "-"},
                   .techDocList = "Mas3",
                   .techDocField = "P_35_str500"},
        .fields = {{.field = "P_8_fl2_1", .column = "UKLON"},
                   {.field = "P_9_fl5_2", .column = "R"},
                   {.field = "P_10_str30", .column = "T_PR", .ifEmpty = "-"},
                   {.field = "P_11_str15", .column = "PUT", .ifEmpty = "-"},
                   {.field = "P_12_str30", .column = "N_TYPPREP", .ifEmpty = "-"},
                   {.field = "P_13_str20", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "P_14_int4", .column = "DAT_EXP"},
                   {.field = "P_15_fl5_2", .column = "L_TR"},
                   {.field = "P_16_str25", .column = "N_TYP", .ifEmpty = "нет данных"},
                   {.field = "P_17_str3", .column = "SX", .cut = 60, .ifEmpty = "-"},
                   {.field = "P_19_fl5_2", .column = "H_NAS"},
                   {.field = "P_21_fl5_2", .query = "QueryV_MAT", .column = "QUANT_GB"},
                   {.field = "P_22_fl5_2", .query = "QueryV_MAT", .column = "QUANT_M"},
                   {.field = "P_23_fl5_2", .query = "QueryV_MAT", .column = "QUANT_B"},
                   {.field = "P_24_fl5_2", .query = "QueryV_MAT", .column = "QUANT_D"},
                   {.field = "P_25_str50", .column = "N_GRUNT", .ifEmpty = "нет данных"}},
        .lists = {{"Mas1",
                   "QueryMP",
                   {{.field = "P_28_str3", .column = "NOM", .cut = 15, .ifEmpty = "-", .whenEmpty = "-"},
                    {.field = "P_29_str30", .column = "N_TIP_MP", .whenEmpty = "отсутствует"},
                    {.field = "P_30_str30", .column = "N_MAT_N", .ifEmpty = "отсутствует", .whenEmpty = "-"},
                    {.field = "P_27_int4", .column = "B_L", .round = CardRound::Whole, .whenEmpty = "0"},
                    {.field = "P_31_int4", .column = "B_P", .round = CardRound::Whole, .whenEmpty = "0"}},
                   true},
                  {"Mas2",
                   "QueryYKR",
                   {{.field = "P_32_str30", .column = "N_YKR", .ifEmpty = "нет данных"},
                    {.field = "P_41_str30", .column = "W_YKR", .ifEmpty = "нет данных"},
                    {.field = "P_33_str30", .cut = 30, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = layout,
    };
    return d;
}

}  // namespace pu15v

// Creates a new form on each call and passes ownership to the caller; the definition itself is
// shared.
std::unique_ptr<TCardForm> MakeReportPU15v(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu15v::def(), context, deployment);
}
