// The PU-16 family of passport cards:
// - PU-16 (kind 210), the card of a tunnel: clearance, portals, ventilation, lighting,
//   signalling, the scheme, the tunnel's sections and its reinforcements; request
//   PU16Request of the port pu16;
// - PU-16a (kind 230), the card of a retaining wall: material, position, type and
//   cross-section, foundation; request PU16aRequest;
// - PU-16b (kind 240), the card of a gallery: the PU-16 card under its own caption, and
//   PU16bRequest made of the PU-16 request and the gallery's parts.
#include "modules/document_context.h"
#include "passport/cards/pu_data_module.h"
#include "passport/forms/card_forms.h"
#include "passport/forms/card_layout.h"
#include "passport/qel/qel_ports.h"
#include "passport/qel/qel_send.h"
#include "platform/db/query.h"
#include "platform/net/soap_message.h"

namespace pu16 {

using report::Band;

// The reinforcements, printed by every card of the family.
CardTableDef reinforcements()
{
    // Returned by value, so each layout gets a table of its own, but the text is common: an edit
    // here changes the tunnel, the gallery and the retaining wall at once. The widths 70 + 60 + 30
    // + 20 make 180, and the heading {2, 2} covers QUANT and N_UNIT, counted from 0.
    return {QStringLiteral("GroupHeaderBand2"),
            QStringLiteral("YkrSubDetail"),
            QStringLiteral("QueryYKR"),
            QStringLiteral("Укрепления:"),
            {{"Тип", 70, "N_YKR"}, {"Укрепляемый элемент", 60, "W_YKR"}, {"", 30, "QUANT"}, {"", 20, "N_UNIT"}},
            {{"Объем", 2, 2}},
            10};
}

// Lays out the text lines, the scheme, a page break, the table of sections, the reinforcements and
// the closing band. The definitions of both PU-16 and PU-16b point to this function, so it must
// not print anything that holds for a tunnel but not for a gallery. N_GRUNT and OXP appear here
// and are absent from the request, while the rows of QueryWATER are sent and not printed.
void tunnelLayout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("DetailBand1"));
    double y = kCardMainTop;
    // Each call continues at the y left by the one before, so the heading line for the portals
    // must stay directly above its two value lines.
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Номера путей", 25},
          {"QueryCommon.PUT", 55},
          {"Значимость основного пути", 45},
          {"QueryCommon.SPC_PUT", 55}});
    line({{"Год ввода в эксплуатацию", 45}, {"QueryCommon.DAT_EXP", 20}});
    line({{"Какому габариту удовлетворяет", 55}, {"QueryCommon.N_GABF", 25}});
    line({{"Полная длина сооружения", 45}, {"QueryCommon.L_P", 25}, {"м", 8}});
    line({{"Наличие негабаритности", 45}, {"QueryCommon.GAB", 25}});
    line({{"Грунты", 20}, {"QueryCommon.N_GRUNT", 160}});
    line({{"Тип и материал обделки портала:", 60}});
    // Type and material are separate pieces with a literal comma of width 3 between them: 20 + 75
    // + 3 + 82 = 180. The comma is a fixed text and does not depend on either value. The next line
    // repeats the widths so that both portals align.
    line({{"в начале", 20}, {"QueryCommon.N_TIP_PRN", 75}, {",", 3}, {"QueryCommon.N_MAT_PN", 82}});
    line({{"в конце", 20}, {"QueryCommon.N_TIP_PRK", 75}, {",", 3}, {"QueryCommon.N_MAT_PK", 82}});
    line({{"Вентиляция", 30}, {"QueryCommon.N_TIP_V", 150}});
    line({{"Освещение", 30}, {"QueryCommon.N_TIP_EL", 150}});
    line({{"Сигнализация", 30}, {"QueryCommon.N_TIP_S", 150}});
    line({{"Наличие охраны", 30}, {"QueryCommon.OXP", 30}});
    main.child = &CardSchemeBand(f, QStringLiteral("Схема сооружения с указанием основных размеров"));
    CardPageBreak(f, main, QStringLiteral("PageBreak"));
    // Nine columns with a total width of 180. The headings at 4 and 6 span two columns each:
    // N_TKOL with N_MKOL, and N_TGI with N_MATGI. A column inserted before them shifts both
    // starts. N_ZACH is printed only here and has no field in table1 of the request.
    CardTable(f, main,
              {QStringLiteral("YchtrSubDetailHeader"),
               QStringLiteral("YchtrSubDetail"),
               QStringLiteral("QueryYCHTON"),
               QStringLiteral("Характеристика сооружения по участкам"),
               {{"Номер участка", 10, "N_DET", true},
                {"Длина участка", 14, "L", true},
                {"Тип поперечного сечения", 28, "N_TYP"},
                {"Количество колец в пределах участка", 12, "KKOL", true},
                {"", 28, "N_TKOL"},
                {"", 28, "N_MKOL"},
                {"", 22, "N_TGI"},
                {"", 22, "N_MATGI"},
                {"Тип обратного свода", 16, "N_ZACH", true}},
               {{"Тип и материал обделки", 4, 2}, {"Тип и материал гидроизоляции", 6, 2}},
               44});
    CardTable(f, main, reinforcements());
    CardClosingBand(f, main);
}

// The wall's card has no page break and no table of its own kind: eight text lines, the scheme,
// the shared reinforcements and the closing band. The foundation columns N_TIP_F and N_MAT_F are
// sent by wallDef() and have no line here.
void wallLayout(TCardForm& f)
{
    Band& main = CardMainBand(f, QStringLiteral("MainBand"));
    double y = kCardMainTop;
    auto line = [&](std::vector<CardPiece> pieces) { y = CardLine(f, main, y, pieces); };
    line({{"Год ввода в эксплуатацию", 45},
          {"QueryCommon.DAT_EXP", 20},
          {"Год последней реконструкции", 50},
          {"QueryCommon.GODR", 20}});
    line({{"Значимость пути", 30}, {"QueryCommon.SPC_PUT", 55}, {"Номера путей", 25}, {"QueryCommon.PUT", 55}});
    line({{"Полная длина сооружения", 45}, {"QueryCommon.DL", 25}, {"м", 8}});
    line({{"Материал:", 20}, {"QueryCommon.N_MAT", 160}});
    line({{"Высотное расположение", 45}, {"QueryCommon.N_RASP", 135}});
    line({{"Поперечное расположение", 45}, {"QueryCommon.N_RP", 135}});
    line({{"Тип подпорной стенки", 45}, {"QueryCommon.N_TPST", 135}});
    line({{"Тип сечения подпорной стенки", 50}, {"QueryCommon.N_SECH", 130}});
    // Set before the tables are added, so the scheme belongs to the main band and the table comes
    // after it.
    main.child = &CardSchemeBand(f, QStringLiteral("Схема сооружения с указанием основных размеров"));
    CardTable(f, main, reinforcements());
    CardClosingBand(f, main);
}

// PU-16 and PU-16b print the same card under their own captions.
CardFormDef tunnelDef(const char* className, const char* title)
{
    // The field and list names below have a second reader: TReportPU16b::BuildQelRequest takes
    // values out of the finished message by these names. Renaming one, changing its type or moving
    // it to another list requires the same change there. Module and requestClass are the same for
    // both cards, so the gallery's form first produces a PU16Request too. table1 and table2 end in
    // true and have a whenEmpty text in each field; table3 has neither. f14_S62 joins portal type
    // and material by ", " under a limit of 62.
    return CardFormDef{
        .className = className,
        .title = title,
        .module = CardModuleKind::PU16,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryYKR", "QueryYCHTON", "QueryWATER"},
        .requestClass = "PU16Request",
        .blocks = {.identity = CardIdentity("f1_INT2", "f2_INT6", "f3_S7", "f4_S50", "f5_INT5", "f6_INT2", "f7_F32"),
                   .picture = "f19_B",
                   .additional = {.field = "f34_z_S500", .ifEmpty = "-"},
                   .techDocList = "table4",
                   .techDocField = "iv33_z_S500"},
        .fields = {{.field = "f11_S15", .column = "PUT", .ifEmpty = "-"},
                   {.field = "f8_S20", .column = "SPC_PUT", .ifEmpty = "-"},
                   {.field = "f9_INT4", .column = "DAT_EXP"},
                   {.field = "f10_F52", .column = "L_P"},
                   {.field = "f12_S30", .column = "N_GABF", .cut = 30},
                   {.field = "f13_S10", .column = "GAB", .cut = 10},
                   {.field = "f14_S62", .cut = 62, .columns = {"N_TIP_PRN", "N_MAT_PN"}, .separator = ", "},
                   {.field = "f15_S62", .cut = 62, .columns = {"N_TIP_PRK", "N_MAT_PK"}, .separator = ", "},
                   {.field = "f16_S50", .column = "N_TIP_V", .cut = 50, .ifEmpty = "-"},
                   {.field = "f17_S50", .column = "N_TIP_EL", .cut = 50, .ifEmpty = "-"},
                   {.field = "f18_S50", .column = "N_TIP_S", .cut = 50, .ifEmpty = "-"}},
        .lists =
            {{"table1",
              "QueryYCHTON",
              {{.field = "i20_INT4", .column = "N_DET", .whenEmpty = "0"},
               {.field = "i21_S50", .column = "N_TYP", .cut = 50, .ifEmpty = "нет данных", .whenEmpty = "отсутствуют"},
               {.field = "i22_s50", .cut = 50, .columns = {"N_TKOL", "N_MKOL"}, .separator = ", ", .whenEmpty = "-"},
               {.field = "i23_S50", .cut = 50, .columns = {"N_TGI", "N_MATGI"}, .separator = ", ", .whenEmpty = "-"},
               {.field = "i24_INT5", .column = "KKOL", .whenEmpty = "0"},
               {.field = "i25_F52", .column = "L", .whenEmpty = "0"}},
              true},
             {"table2",
              "QueryWATER",
              {{.field = "ii26_INT4", .column = "N", .whenEmpty = "0"},
               {.field = "ii27_S50", .column = "N_TV", .whenEmpty = "отсутствуют"},
               {.field = "ii28_S100", .column = "W_WHERE", .whenEmpty = "-"},
               {.field = "ii29_F52", .column = "L_W", .whenEmpty = "0"}},
              true},
             {"table3",
              "QueryYKR",
              {{.field = "iii30_z_S50", .column = "N_YKR", .cut = 50, .ifEmpty = "нет данных"},
               {.field = "iii31_z_S30", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных"},
               {.field = "iii32_z_S30", .cut = 30, .columns = {"QUANT", "N_UNIT"}, .separator = " "}}}},
        .layout = tunnelLayout,
        .extra = {},
    };
}

// Overload without arguments: it calls the two-argument builder once and keeps the result, so that
// forms can refer to a definition that does not go away.
const CardFormDef& tunnelDef()
{
    static const CardFormDef d = tunnelDef("TReportPU16", "Форма ПУ-16");
    return d;
}

// A separate static object, since class name and title differ from the tunnel's. Everything else
// comes from the same builder, and a change for the gallery alone cannot be made there without
// affecting PU-16.
const CardFormDef& galleryDef()
{
    static const CardFormDef d = tunnelDef("TReportPU16b", "Форма ПУ-16б");
    return d;
}

const CardFormDef& wallDef()
{
    // The identity is spelled out here instead of coming from CardIdentity, which allows UP_NAME
    // its own limit of 50 and the "-" for an empty value. The text fields in .fields set both a
    // limit and an ifEmpty text, while the numeric ones set neither. table1 ends in true, so its
    // three fields carry whenEmpty texts: "отсутствуют" for the type and "-" for the other two.
    static const CardFormDef d{
        .className = "TReportPU16a",
        .title = "Форма ПУ-16a",
        .module = CardModuleKind::PU16a,
        .queries = {"QueryCommon", "QueryCXEMA", "QueryYKR"},
        .requestClass = "PU16aRequest",
        .blocks = {.identity = {{.field = "f1_INT2", .column = "DOR_KOD"},
                                {.field = "f2_INT6", .column = "OTR_KOD"},
                                {.field = "f3_S7", .column = "N_ZUVO"},
                                {.field = "f4_S50", .column = "UP_NAME", .cut = 50, .ifEmpty = "-"},
                                {.field = "f5_INT4", .column = "KM"},
                                {.field = "f6_INT2", .column = "PKT"},
                                {.field = "f7_F32", .column = "M"}},
                   .picture = "f18_z_B",
                   .additional = {.field = "f23_z_S500", .cut = 500, .ifEmpty = "-"},
                   .techDocList = "table2",
                   .techDocField = "f22_z_S500"},
        .fields = {{.field = "f8_S50", .column = "N_MAT", .cut = 50, .ifEmpty = "нет данных"},
                   {.field = "f9_F52", .column = "DL"},
                   {.field = "f10_S15", .column = "PUT", .cut = 15, .ifEmpty = "-"},
                   {.field = "f11_S20", .column = "SPC_PUT", .cut = 20, .ifEmpty = "-"},
                   {.field = "f12_INT4", .column = "DAT_EXP"},
                   {.field = "f13_S50", .column = "N_RASP", .cut = 50, .ifEmpty = "-"},
                   {.field = "f14_INT4", .column = "GODR"},
                   {.field = "f15_S50", .column = "N_RP", .cut = 50, .ifEmpty = "-"},
                   {.field = "f16_S50", .column = "N_TPST", .cut = 50, .ifEmpty = "-"},
                   {.field = "f17_S50", .column = "N_SECH", .cut = 50, .ifEmpty = "-"},
                   {.field = "f28_S50", .column = "N_TIP_F", .cut = 50, .ifEmpty = "-"},
                   {.field = "f29_S25", .column = "N_MAT_F", .cut = 25, .ifEmpty = "-"}},
        .lists =
            {{"table1",
              "QueryYKR",
              {{.field = "f19_z_S30",
                .column = "N_YKR",
                .cut = 30,
                .ifEmpty = "нет данных",
                .whenEmpty = "отсутствуют"},
               {.field = "f20_z_S30", .column = "W_YKR", .cut = 30, .ifEmpty = "нет данных", .whenEmpty = "-"},
               {.field = "f21_z_S30", .cut = 20, .columns = {"QUANT", "N_UNIT"}, .separator = " ", .whenEmpty = "-"}},
              true}},
        .layout = wallLayout,
        .extra = {},
    };
    return d;
}

// The gallery's parts, by part number.
const char* const kPartsSql =
    "SELECT P.N_PART, P.L_PART, S.N_TIP_SUPERS,  M1.OBJECT_SNAME AS MAT_SUPERS,  G1.OBJECT_SNAME AS TIP_GI, "
    "G2.OBJECT_SNAME AS MAT_GI,  SUP.N_TIP_SUPPORT, M2.OBJECT_SNAME AS MAT_SUPPORT,  OP.OBJECT_SNAME AS N_WALL, "
    "M3.OBJECT_SNAME AS MAT_WALL FROM IPI0.I_GALLERY_PARTS P LEFT OUTER JOIN      IPI0.S_TIP_SUPERS S ON "
    "(P.C_SUPERS=S.C_TIP_SUPERS)        LEFT OUTER JOIN      IPI0.S_TIP_SUPPORT SUP ON "
    "(P.C_TIP_SUPPORT=SUP.C_TIP_SUPPORT)        LEFT OUTER JOIN IC00.H_DIC_OBJECTS M1 ON      (M1.CLASS_ID=1420 "
    "AND M1.OBJECT_KOD=P.C_SUPER_MAT AND       M1.DATE_ND <= :CURR_DATE AND M1.DATE_KD > :CURR_DATE)        LEFT "
    "OUTER JOIN IC00.H_DIC_OBJECTS M2 ON      (M2.CLASS_ID=1420 AND M2.OBJECT_KOD=P.C_MAT_SUPPORT AND       "
    "M2.DATE_ND <= :CURR_DATE AND M2.DATE_KD > :CURR_DATE)        LEFT OUTER JOIN IC00.H_DIC_OBJECTS M3 ON      "
    "(M3.CLASS_ID=1420 AND M3.OBJECT_KOD=P.C_MAT_WALL AND       M3.DATE_ND <= :CURR_DATE AND M3.DATE_KD > "
    ":CURR_DATE)        LEFT OUTER JOIN IC00.H_DIC_OBJECTS G2 ON      (G2.CLASS_ID=1425 AND G2.OBJECT_KOD=P.C_MAT_GI "
    "AND       G2.DATE_ND <= :CURR_DATE AND G2.DATE_KD > :CURR_DATE)        LEFT OUTER JOIN IC00.H_DIC_OBJECTS G1 ON "
    "     (G1.CLASS_ID=1443 AND G1.OBJECT_KOD=P.C_TIP_GI AND       G1.DATE_ND <= :CURR_DATE AND G1.DATE_KD > "
    ":CURR_DATE)        LEFT OUTER JOIN IC00.H_DIC_OBJECTS OP ON      (OP.CLASS_ID=1448 AND "
    "OP.OBJECT_KOD=P.C_TIP_WALL AND       OP.DATE_ND <= :CURR_DATE AND OP.DATE_KD > :CURR_DATE) WHERE "
    "P.I_ZUVO=:I_ZUVO AND P.H_I_ZUVO=:H_I_ZUVO AND       P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE ORDER "
    "BY 1 ";

// Two columns of the parts' row joined by ", ", fitted to 64 characters.
QString partText(Query& q, const char* first, const char* second)
{
    // A null column becomes an empty string, so the caller never has to test for null before
    // joining.
    auto text = [&q](const char* name) {
        const Field& f = q.fieldByName(QString::fromLatin1(name));
        return f.isNull() ? QString() : f.asString();
    };
    // The separator is added whatever the two sides hold: a null first column and "бетон" give ",
    // бетон", and two nulls give ", ". The limit applies to the joined text, not to each part: 40
    // + 2 + 30 = 72 characters are over 64.
    return CutText(text(first) + QStringLiteral(", ") + text(second), 64);
}

// PU-16b: the PU-16 card, and a request of its own made of the PU-16 request.
class TReportPU16b final : public TCardForm {
public:
    // The definition is fixed by the class, so a caller cannot combine this request with another
    // card's layout.
    TReportPU16b(const DocumentContext& context, int deployment) : TCardForm(galleryDef(), context, deployment) { }

    // The tunnel's figures (not its ventilation), drainage, reinforcements and
    // documentation, and the gallery's parts in place of the tunnel's sections.
    std::unique_ptr<SoapObject> BuildQelRequest(int32_t iZuvo, const QByteArray& versionKey) override
    {
        // The base class fills a complete PU16Request from the shared definition. It serves only
        // as a source of values here and is not what the caller receives.
        std::unique_ptr<SoapObject> tunnel = TCardForm::BuildQelRequest(iZuvo, versionKey);
        // Without a tunnel request there is nothing to copy from. The null is passed on before a
        // message is created or the parts are queried.
        if (!tunnel)
            return nullptr;
        std::unique_ptr<SoapObject> request = NewQelMessage("PU16bRequest");
        // These names and their types are identical in both messages, so a plain loop will do. The
        // fields are grouped by type because integers, doubles and texts have their own getter and
        // setter.
        for (const char* f : {"f1_INT2", "f2_INT6", "f5_INT5", "f6_INT2", "f9_INT4"})
            request->setInt(QString::fromLatin1(f), tunnel->intValue(QString::fromLatin1(f)));
        for (const char* f : {"f7_F32", "f10_F52"})
            request->setDouble(QString::fromLatin1(f), tunnel->doubleValue(QString::fromLatin1(f)));
        // f16_S50 is left out on purpose: the name exists in both messages but holds different
        // things. In the tunnel's message it is N_TIP_V, in the gallery's it receives the value of
        // N_TIP_S below. Adding it to this list would put the ventilation there until the next
        // statement replaced it.
        for (const char* f :
             {"f3_S7", "f4_S50", "f8_S20", "f11_S15", "f12_S30", "f13_S10", "f14_S62", "f15_S62", "f17_S50"})
            request->setText(QString::fromLatin1(f), tunnel->text(QString::fromLatin1(f)));
        request->setText(u"f16_S50", tunnel->text(u"f18_S50"));  // signalling
        // From here on source and target names differ, as the gallery's numbering runs one lower:
        // f19_B becomes f18_B, and f34_z_S500 becomes f33_S500.
        request->setBytes(u"f18_B", tunnel->bytes(u"f19_B"));
        request->setText(u"f33_S500", tunnel->text(u"f34_z_S500"));
        // The drainage keeps its list name table2, but its fields are renumbered from 26 to 29 in
        // the source to 25 to 28 in the target. The rows are copied in their existing order, one
        // new item for each.
        for (const auto& water : tunnel->items(u"table2")) {
            SoapObject& item = request->append(u"table2");
            item.setInt(u"f25_INT4", water->intValue(u"ii26_INT4"));
            item.setText(u"f26_S50", water->text(u"ii27_S50"));
            item.setText(u"f27_S100", water->text(u"ii28_S100"));
            item.setDouble(u"f28_F52", water->doubleValue(u"ii29_F52"));
        }
        // The list numbers cross over: reinforcements move from table3 to table4, and the
        // documentation below moves from table4 to table3. Copying by equal list names would mix
        // the two up.
        for (const auto& reinforcement : tunnel->items(u"table3")) {
            SoapObject& item = request->append(u"table4");
            item.setText(u"f30_S50", reinforcement->text(u"iii30_z_S50"));
            item.setText(u"f31_S30", reinforcement->text(u"iii31_z_S30"));
            item.setText(u"f32_S30", reinforcement->text(u"iii32_z_S30"));
        }
        // Each document has a single text, so the new item is filled in the same expression that
        // appends it.
        for (const auto& document : tunnel->items(u"table4"))
            request->append(u"table3").setText(u"f29_S500", document->text(u"iv33_z_S500"));

        TPUDataModule& m = Module();
        // The query is a local one that borrows the connection of the module's QueryCommon, so the
        // parts are read from the same database connection as the rest of the card.
        Query parts(m.GetQuery(QStringLiteral("QueryCommon")).connection());
        // The dictionaries are attached by left outer joins, so a part with an unknown code still
        // yields a row, with null in place of the name. Parts and dictionary entries count as
        // valid when DATE_ND <= CURR_DATE < DATE_KD: an entry whose DATE_KD equals the current
        // date is already out. ORDER BY 1 sorts by N_PART.
        parts.setSql(QString::fromUtf8(kPartsSql));
        // Must be in place before open(). The statement also uses :CURR_DATE, which is not set in
        // this function, and this hook is where the module gets to work on the query before it
        // runs. The lambda holds m by reference, which is sound because the query ends with this
        // call.
        parts.setBeforeOpen([&m](DataSet& ds) { m.QueryBeforeOpen(ds); });
        // Both values are needed to select the parts: the object's number and the key of its
        // version. They are the same two arguments the base class received, so the parts belong to
        // the version whose figures were copied above.
        parts.paramByName(QStringLiteral("I_ZUVO")).setAsInteger(iZuvo);
        parts.paramByName(QStringLiteral("H_I_ZUVO")).setAsBytes(versionKey);
        parts.open();
        // With no rows the loop does not run and no item is added to table1; the request is still
        // returned with everything copied so far.
        for (; !parts.eof(); parts.next()) {
            SoapObject& item = request->append(u"table1");
            const Field& number = parts.fieldByName(QStringLiteral("N_PART"));
            const Field& length = parts.fieldByName(QStringLiteral("L_PART"));
            // The number and the length are tested for null and sent as 0 and 0.0, so each item
            // has both fields.
            item.setInt(u"f19_INT3", number.isNull() ? 0 : number.asInteger());
            // The four texts pair a type with its material: superstructure, waterproofing, support
            // and wall. The column names must match the aliases in kPartsSql, since fieldByName
            // looks them up by name.
            item.setText(u"f20_S64", partText(parts, "N_TIP_SUPERS", "MAT_SUPERS"));
            item.setText(u"f21_S64", partText(parts, "TIP_GI", "MAT_GI"));
            item.setText(u"f22_S64", partText(parts, "N_TIP_SUPPORT", "MAT_SUPPORT"));
            item.setText(u"f23_S64", partText(parts, "N_WALL", "MAT_WALL"));
            item.setDouble(u"f24_F52", length.isNull() ? 0.0 : length.asFloat());
        }
        // Ownership passes to the caller, and the intermediate tunnel request is released on
        // leaving the function.
        return request;
    }
};

}  // namespace pu16

// A plain TCardForm is enough for the tunnel, because its request follows entirely from the
// definition.
std::unique_ptr<TCardForm> MakeReportPU16(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu16::tunnelDef(), context, deployment);
}

// The wall also needs no class of its own: wallDef() names its layout, its module kind and its
// request.
std::unique_ptr<TCardForm> MakeReportPU16a(const DocumentContext& context, int deployment)
{
    return std::make_unique<TCardForm>(pu16::wallDef(), context, deployment);
}

std::unique_ptr<TCardForm> MakeReportPU16b(const DocumentContext& context, int deployment)
{
    // Must create the derived class: a plain TCardForm with galleryDef() would print the same card
    // but build a PU16Request, without the gallery's parts.
    return std::make_unique<pu16::TReportPU16b>(context, deployment);
}
