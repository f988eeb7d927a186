/*
 * Builds the plan of recommended repair works as one sheet: sections, their structures, the works
 * for each defect with labour and cost, the materials, and the totals. The constructor draws the
 * fixed head, PrepareSelection fills the user's selection, sets the two queries and works out the
 * price factor, and BuildPlan then reads the rows and writes them downwards from a running row
 * number. Material amounts gather per structure and are passed on to the plan's sum when the
 * structure is closed. FinishBuild closes the queries and adds the finished sheet to the document,
 * so it has to come after FillDocument.
 */
#include "documents/weak/works_plan.h"
#include "core/sql/sql_utils.h"

#include "core/process/locale.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_sheets.h"
#include "documents/weak/weak_texts.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows 0 to 10 belong to the head drawn by buildTemplate, whose last two rows are the table's
// column headings. The body starts right under them, so a change in the height of the head must be
// made here too.
constexpr int kFirstRow = 11;
// The number under which GetLocalizedString gives the currency name put into the head and the
// column headings.
constexpr int kCurrencyText = 9;
// The settings a user without a row of his own gets (and keeps).
constexpr double kDefaultEconomy[TDocWorksPlan::kEconomyValues] = {10, 17, 10, 1, 26};

// One row per structure, open defect and work. The outer joins keep a structure that has no defect
// or no work, with nulls in those columns and a volume of 0. A defect is open when it was found on
// or before the document date and is either not repaired or repaired after that date. Ordering by
// I_DEF and I_RWORK matters later, since readRows sorts stably on top of it.
QString worksSql()
{
    return QStringLiteral(
               "SELECT I.I_ZUVO, I.N_ZUVO, S.N_ZUVO AS N_KIND, I.KM, I.PKT, I.M, COALESCE(R.VAL, 0) AS VAL, "
               "R.C_RWORK, SR.N_RWORK, SR.TRUD, SR.O_ZPL, SR.STOIM, COALESCE(COALESCE(I.SPCSTANP_KOD, I.PCHM), "
               "UP.UP_ID) AS UP_ID, COALESCE(ST.NAME, UO.NAME, "
               "UP.NAME) AS NAME, SD.N_DEF, SE.N_ELEM, D.N_EL, RZ.N_RAZ, D.I_DEF, R.I_RWORK "
               "FROM TEMPO.IL_JULY IL INNER JOIN IPI0.I_ZUVO I ON (I.I_ZUVO = IL.I_ZUVO AND I.H_I_ZUVO = IL.H_I_ZUVO) "
               "LEFT OUTER JOIN IPI0.S_ZUVO S ON (S.C_ZUVO = I.C_ZUVO AND ") +
           CurrentVersionSql("S") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_UP UP ON (UP.UP_ID = I.UP_ID AND UP.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("UP") +
           QStringLiteral(") LEFT OUTER JOIN IC00.H_STAN ST ON (ST.STAN_ID = I.PCHM AND ST.COR_TIP <> 'D' AND ") +
           CurrentVersionSql("ST") +
           QStringLiteral(
               ") LEFT OUTER JOIN IPI0.UP_OTHER UO ON (UO.DOR_KOD = I.DOR_KOD AND UO.UP_ID = I.SPCSTANP_KOD) "
               "LEFT OUTER JOIN IPI0.I_DEF D ON (D.I_ZUVO = I.I_ZUVO AND D.H_I_ZUVO = I.H_I_ZUVO AND "
               "D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)) "
               "LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") +
           CurrentVersionSql("SD") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") +
           CurrentVersionSql("SE") +
           QStringLiteral(
               ") LEFT OUTER JOIN IPI0.I_WORKDEF WD ON (WD.I_ZUVO = D.I_ZUVO AND WD.H_I_ZUVO = D.H_I_ZUVO AND "
               "WD.I_DEF = D.I_DEF AND ") +
           CurrentVersionSql("WD") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.I_RWORK R ON (R.I_ZUVO = WD.I_ZUVO AND R.H_I_ZUVO = WD.H_I_ZUVO AND "
                          "R.I_RWORK = WD.I_RWORK AND ") +
           CurrentVersionSql("R") +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_RWORK SR ON (SR.C_RWORK = R.C_RWORK AND ") +
           CurrentVersionSql("SR") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ RZ ON (RZ.C_RAZ = SR.C_RAZ AND ") +
           CurrentVersionSql("RZ") + QStringLiteral(") ORDER BY I.I_ZUVO, D.I_DEF, R.I_RWORK");
}

// The material norms of the kinds of work found in the selection. DISTINCT is needed because the
// same kind of work may occur in many structures: without it readNorms would store its norm once
// per occurrence, and each work would then count its materials several times over. Rows without a
// kind of work are dropped, as the code is the key of the norms.
QString materialsSql()
{
    return QStringLiteral("SELECT DISTINCT R.C_RWORK, M.N_MAT, V.VOL_MAT, RZ.N_RAZ FROM TEMPO.IL_JULY IL INNER JOIN "
                          "IPI0.I_RWORK R ON (R.I_ZUVO = IL.I_ZUVO AND R.H_I_ZUVO = IL.H_I_ZUVO AND ") +
           CurrentVersionSql("R") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_VOLUME V ON (V.C_RWORK = R.C_RWORK AND ") +
           CurrentVersionSql("V") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_MAT_DEF M ON (M.C_MAT = V.C_MAT AND ") +
           CurrentVersionSql("M") + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ RZ ON (RZ.C_RAZ = M.C_RAZ AND ") +
           CurrentVersionSql("RZ") + QStringLiteral(") WHERE R.C_RWORK IS NOT NULL ORDER BY 1, 2");
}

constexpr TColor kMaterialColor = XLRGB(69, 69, 69);

QString sumText(double v)
{
    return FormatFloat(QStringLiteral("#0.00"), v);
}

// Fixed point with two decimals at seven significant digits.
QString fixedText(double v)
{
    return FloatToStrF(v, ffFixed, 7, 2);
}

// The sum as its "#0.00" text gives it back.
double shown(double v)
{
    // Rounds by way of the printed text, so that a figure derived from a total, such as its value
    // in current prices, starts from the number the reader sees.
    return StrToFloat(sumText(v));
}

// Used for the settings as well as for prices and volumes, so a missing value makes a product 0
// and adds nothing to a sum.
double orZero(const Variant& v)
{
    return v.isClear() ? 0.0 : v.toDouble();
}

// A price of two decimals times a volume of three: the double nearest to the exact
// product, as the server engine's decimal product read as a double is. The product is
// taken here rather than in the query: the embedded engine multiplies decimals as
// doubles (1520,75 * 10,1 = 15359,574999999999...), which rounds to another kopeck.
double amountOf(const Variant& price, const Variant& volume)
{
    // Both factors become whole numbers, in hundredths and in thousandths, and llround removes the
    // binary noise of the doubles. For 1520.75 and 10.1 that is 152075 * 10100 = 1535957500, and
    // dividing by 100000 gives 15359.575. Digits beyond two decimals of the price or three of the
    // volume are lost here. The product is taken in 128 bits because two 64-bit factors could
    // overflow 64.
    const __int128 units = __int128(std::llround(orZero(price) * 1e2)) * std::llround(orZero(volume) * 1e3);
    constexpr __int128 kExact = __int128(1) << 53;
    // Below 2^53 a whole number fits a double exactly, and so does 1e5, so the division is the
    // only rounding step. Larger products fall back to plain multiplication of doubles.
    if (units > -kExact && units < kExact)
        return double(units) / 1e5;  // both exact: one rounding
    return orZero(price) * orZero(volume);
}

// Writes one text cell, column first and row second, and returns it for further settings such as a
// border or indent. Amounts arrive here already formatted and are stored as text. Span and bold
// are set but not taken back: writing again to a cell of the head with the default arguments keeps
// the width, height and bold it had.
TXLCell* put(TXLSheet& sheet, int col, int row, const QString& text, int cols = 1, int rows = 1,
             THorzAlign align = haCenter, bool bold = false, int fontSize = 9)
{
    TXLCell* cell = sheet.GetCell(col, row);
    if (cols > 1)
        cell->SetWidth(cols);
    if (rows > 1)
        cell->SetHeight(rows);
    cell->SetLayout(TXLLayout{align, vaCenter, 0, wmWrapWords});
    cell->GetFont().SetSize(fontSize);
    if (bold)
        cell->GetFont().SetStyle(TFontStyles{fsBold});
    cell->SetValue(Variant(text));
    return cell;
}

// Draws what does not depend on the user or the data. In the sheet calls axis 0 means columns and
// 1 means rows. The cells that need the currency name are left to PrepareSelection, and the date,
// settings and totals to BuildPlan, so the positions used here must agree with both.
void buildTemplate(TXLSheet& sheet)
{
    sheet.ClearSections();
    sheet.Name = QStringLiteral("PlanSheet");
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, 12);
    sheet.SetCount(1, 13);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
    const int widths[12] = {6, 30, 291, 250, 58, 88, 84, 73, 70, 81, 105, 10};
    for (int c = 0; c < 12; ++c)
        sheet.SetSize(c, 0, widths[c]);
    sheet.SetSize(0, 1, 21);
    sheet.SetSize(1, 1, 19);
    for (int r = 2; r <= 6; ++r)
        sheet.SetSize(r, 1, 20);
    sheet.SetSize(9, 1, 63);
    sheet.SetSize(10, 1, 16);
    put(sheet, 2, 0, textOf(WorksText::Title), 9, 1, haCenter, true, 12);
    put(sheet, 2, 1, QString(), 9, 1, haCenter, false, 10);
    const WorksText labels[5] = {WorksText::Unforeseen, WorksText::Overhead, WorksText::PlanStock,
                                 WorksText::Territorial, WorksText::ScaleFactor};
    // The labels take rows 2 to 6 in the same order as the Economy values, which is why BuildPlan
    // can write value i beside label i at row 2 + i.
    for (int i = 0; i < 5; ++i)
        put(sheet, 2, 2 + i, textOf(labels[i]), 1, 1, haLeft);
    put(sheet, 4, 2, textOf(WorksText::Prices1991), 3, 1, haCenter, true);
    put(sheet, 7, 2, textOf(WorksText::CurrentPrices), 2, 1, haCenter, true);
    put(sheet, 4, 3, textOf(WorksText::MaterialCost), 2, 1, haLeft);
    put(sheet, 4, 4, textOf(WorksText::Salary), 2, 1, haLeft);
    put(sheet, 4, 5, QString(), 2, 1, haLeft);
    put(sheet, 4, 6, textOf(WorksText::Labour), 2, 1, haLeft);
    put(sheet, 7, 6, textOf(WorksText::ManHours), 1, 1, haLeft);
    put(sheet, 0, 9, QString(), 1, 2);
    const WorksText heads[6] = {WorksText::Number, WorksText::Defect, WorksText::Work,
                                WorksText::Volume, WorksText::Unit,   WorksText::LabourColumn};
    for (int i = 0; i < 6; ++i)
        put(sheet, 1 + i, 9, textOf(heads[i]), 1, 2, haCenter, true);
    // One heading stretches over the three cost columns 7 to 9. The names of these columns go into
    // row 9 above it once the currency is known.
    put(sheet, 7, 10, textOf(WorksText::In1991), 3, 1, haCenter, true);
    put(sheet, 10, 10, textOf(WorksText::InCurrent), 1, 1, haCenter, true);
    for (int c = 1; c <= 10; ++c)
        for (int r = 9; r <= 10; ++r)
            BoxCell(*sheet.GetCell(c, r));
}

// The height of a work row: the longer of its two texts, 16 pixels a line of 32.
int workRowHeight(const QString& defect, const QString& work)
{
    // The division drops the remainder and one line is added: 31 characters give 16 pixels, 40
    // give 32, and exactly 32 also give 32.
    return std::max({16, int(defect.size() / 32) * 16 + 16, int(work.size() / 32) * 16 + 16});
}

}  // namespace

// Kilometre, picket and metre are padded with blanks, or cut, to 4, 2 and 4 characters, so
// kilometre 12 becomes "12" and two blanks. The whole line is then cut to 52 characters, which
// means that a long number or kind pushes the end of the location out.
QString WorksPlanStructureHeading(const QString& number, const QString& kind, const Variant& km, const Variant& pk,
                                  const Variant& m)
{
    const QString text = number + u' ' + kind + u' ' + VarToStr(km).leftJustified(4, u' ', true) +
                         QStringLiteral(" км, ПК") + VarToStr(pk).leftJustified(2, u' ', true) + QStringLiteral(", ") +
                         VarToStr(m).leftJustified(4, u' ', true) + QStringLiteral(" м");
    return text.left(52);
}

TDocWorksPlan::TDocWorksPlan(const DocumentContext& context)
    : TDocumentModule(context), QueryI_RPWORK(Database()), QueryMAT(Database())
{
    HookQuery(QueryI_RPWORK);
    HookQuery(QueryMAT);
    buildTemplate(PlanSheet);
}

TDocWorksPlan::~TDocWorksPlan() = default;

// Readies all that BuildPlan relies on. The selection is filled first because both queries join to
// it. They are only given their text here, and are opened by readRows and readNorms.
void TDocWorksPlan::PrepareSelection(const Variant& params)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    QStringList lines{worksSql()};
    PrepareSql(lines);
    QueryI_RPWORK.close();
    QueryI_RPWORK.setSql(lines);
    QStringList materials{materialsSql()};
    PrepareSql(materials);
    QueryMAT.close();
    QueryMAT.setSql(materials);

    // The order is shared by kDefaultEconomy, the Economy array and the head of the sheet: three
    // percentages, then the territorial and the scale factor. Moving a column means moving it in
    // all of them.
    static const char* const kColumns[kEconomyValues] = {"UNFORESEEN_COSTS", "OVERHEAD_CHARGES", "PLAN_STOCK",
                                                         "TERRITORIAL_FACTOR", "SCALE_FACTOR"};
    const QString select = QStringLiteral("SELECT UNFORESEEN_COSTS, OVERHEAD_CHARGES, PLAN_STOCK, TERRITORIAL_FACTOR, "
                                          "SCALE_FACTOR FROM IPI0.I_PREF_ECONOMICS WHERE USER_ID = :USER_ID");
    Query economy(Database());
    HookQuery(economy);
    economy.setSql(select);
    economy.paramByName(QStringLiteral("USER_ID")).setValue(Variant(UserID));
    economy.open();
    // A user without settings gets a row with the defaults, and the query is opened again, so the
    // values below come from the table in both cases.
    if (economy.eof()) {
        economy.close();
        Execute(QStringLiteral("INSERT INTO IPI0.I_PREF_ECONOMICS (USER_ID, UNFORESEEN_COSTS, OVERHEAD_CHARGES, "
                               "PLAN_STOCK, TERRITORIAL_FACTOR, SCALE_FACTOR) VALUES (:USER_ID, :U, :O, :P, :T, :S)"),
                {{"USER_ID", UserID},
                 {"U", kDefaultEconomy[0]},
                 {"O", kDefaultEconomy[1]},
                 {"P", kDefaultEconomy[2]},
                 {"T", kDefaultEconomy[3]},
                 {"S", kDefaultEconomy[4]}});
        economy.open();
    }
    // Stored as read, since BuildPlan prints them. With the defaults the factor below is (100 + 10
    // + 17 + 10) * 26 * 1 / 100 = 35.62, so 1000 in 1991 prices becomes 35620. The percentages are
    // added to each other, not compounded, while a null territorial or scale factor makes every
    // amount in current prices 0.
    for (int i = 0; i < kEconomyValues; ++i)
        Economy[i] = economy.fieldByName(QLatin1String(kColumns[i])).value();
    economy.close();
    // A null setting counts as 0.
    PriceFactor = (100 + orZero(Economy[0]) + orZero(Economy[1]) + orZero(Economy[2])) * orZero(Economy[4]) *
                  orZero(Economy[3]) / 100;

    const QString currency = GetLocalizedString(kCurrencyText);
    // Rows 3 and 4 hold the cost of materials and the salary. Each has an amount in 1991 prices in
    // column 6 and one in current prices in column 8, with the currency name to the right of both.
    for (int r : {3, 4}) {
        put(PlanSheet, 7, r, currency, 1, 1, haLeft);
        put(PlanSheet, 9, r, currency, 1, 1, haLeft);
    }
    put(PlanSheet, 7, 9, textOf(WorksText::WorkCost) + currency, 1, 1, haCenter, true);
    put(PlanSheet, 8, 9, textOf(WorksText::SalaryCost) + currency, 1, 1, haCenter, true);
    put(PlanSheet, 9, 9, textOf(WorksText::MaterCost) + currency, 1, 1, haCenter, true);
    put(PlanSheet, 10, 9, textOf(WorksText::WorkCost) + currency, 1, 1, haCenter, true);
}

// Reads the whole result into memory before anything is written, because the plan needs it in
// another order than the query gives and BuildPlan needs the row count for its progress.
std::vector<TDocWorksPlan::WorkRow> TDocWorksPlan::readRows()
{
    std::vector<WorkRow> rows;
    QueryI_RPWORK.open();
    auto f = [this](const char* name) { return QueryI_RPWORK.fieldByName(QLatin1String(name)).value(); };
    for (; !QueryI_RPWORK.eof(); QueryI_RPWORK.next()) {
        WorkRow w;
        w.upId = f("UP_ID");
        w.iZuvo = f("I_ZUVO").toInt();
        w.section = VarToStr(f("NAME"));
        w.heading = WorksPlanStructureHeading(VarToStr(f("N_ZUVO")), VarToStr(f("N_KIND")), f("KM"), f("PKT"), f("M"));
        w.defect = VarToStr(f("N_DEF")) + QStringLiteral(" (") + VarToStr(f("N_ELEM")) + QStringLiteral(", ") +
                   VarToStr(f("N_EL")) + u')';
        // This is what remains of the pattern when the defect, its element and the element number
        // are all empty, as for a structure that the outer joins kept without a defect.
        if (w.defect == QStringLiteral(" (, )"))
            w.defect = textOf(WorksText::NoDefects);
        w.work = VarToStr(f("N_RWORK"));
        w.unit = VarToStr(f("N_RAZ"));
        w.volume = f("VAL");
        w.cRwork = f("C_RWORK");
        w.trud = amountOf(f("TRUD"), w.volume);
        w.zpl = amountOf(f("O_ZPL"), w.volume);
        w.stoim = amountOf(f("STOIM"), w.volume);
        rows.push_back(std::move(w));
        CheckCancelled();
    }
    QueryI_RPWORK.close();
    // Sections and structures in ascending order (no section first); equal keys keep
    // the order the database gave.
    std::stable_sort(rows.begin(), rows.end(), [](const WorkRow& a, const WorkRow& b) {
        // BuildPlan starts a new heading whenever the section changes, so the rows of a section
        // must stand together, while the query orders by structure alone. Nulls are settled first,
        // so that only real identifiers are compared as numbers. Stability keeps the defects and
        // works of a structure in the query's order.
        const bool an = a.upId.isClear(), bn = b.upId.isClear();
        if (an != bn)
            return an;
        if (!an && a.upId.toDouble() != b.upId.toDouble())
            return a.upId.toDouble() < b.upId.toDouble();
        return a.iZuvo < b.iZuvo;
    });
    return rows;
}

void TDocWorksPlan::readNorms()
{
    // Norms are appended to the list of their work, so those of an earlier build must go first or
    // they would count twice.
    norms_.clear();
    QueryMAT.open();
    auto f = [this](const char* name) { return QueryMAT.fieldByName(QLatin1String(name)).value(); };
    for (; !QueryMAT.eof(); QueryMAT.next())
        norms_[f("C_RWORK").toInt()].push_back({VarToStr(f("N_MAT")), VarToStr(f("N_RAZ")), f("VOL_MAT")});
    QueryMAT.close();
}

// Adds a line with the materials of one work under its row and counts them towards the structure.
// Works without a code or without norms take no extra row. It must be called right after the
// work's row is written, as the line goes into the next free row.
void TDocWorksPlan::WriteWorkMaterials(int workRow, const WorkRow& w)
{
    if (w.cRwork.isClear())
        return;
    const auto it = norms_.find(w.cRwork.toInt());
    if (it == norms_.end())
        return;
    QStringList parts;
    for (const Norm& n : it->second) {
        // Norm times volume of work: 4 units of work at 0.25 each need 1.00 of the material. The
        // text shows two decimals, but the unrounded amount is what gets summed.
        const double amount = orZero(w.volume) * orZero(n.volume);
        parts << n.name + QStringLiteral(" - ") + fixedText(amount) + u' ' + n.unit;
        // The unit is part of the key, so the same material measured in two units keeps two
        // separate sums.
        StructureMaterials.AddAmount(n.name + u'\t' + n.unit, amount);
    }
    const QString text = parts.join(QStringLiteral(", "));
    if (text.isEmpty())
        return;
    const int r = advance();
    // The other columns stretch over both rows, leaving the second row free only under columns 2
    // to 4, where the materials go.
    for (int c : {1, 5, 6, 7, 8, 9, 10})
        PlanSheet.GetCell(c, workRow)->SetHeight(2);
    TXLCell* cell = put(PlanSheet, 2, r, text, 3, 1, haCenter);
    cell->SetBorder(sTop, MakeXLBorder(kMaterialColor, 1));
    cell->GetFont().SetColor(kMaterialColor);
    PlanSheet.SetSize(r, 1, std::max(16, int(text.size() / 3)));
}

void TDocWorksPlan::WriteGrandTotalAndMaterials(double trud, double zpl, double stoim)
{
    const int g = advance();
    // The sum is rounded once, after adding. Salary 10.004 and materials 20.004 print as 10.00 and
    // 20.00, while their sum prints as 30.01. The amount in current prices is this rounded sum
    // times the factor.
    const double money = shown(zpl + stoim);
    put(PlanSheet, 1, g, textOf(WorksText::PlanTotal), 5, 1, haRight, true, 10);
    const double values[5] = {shown(trud), money, shown(zpl), shown(stoim), money * PriceFactor};
    for (int i = 0; i < 5; ++i)
        put(PlanSheet, 6 + i, g, fixedText(values[i]), 1, 1, haRight, true, 10);
    for (int c = 1; c <= 10; ++c)
        PlanSheet.GetCell(c, g)->SetBorder(sTop, MakeXLBorder(clBlack, 3));
    PlanSheet.SetSize(g, 1, 24);

    // The material needs of the whole plan.
    advance();
    // The row taken just before stays blank and parts the totals from the table of materials.
    const int title = advance();
    put(PlanSheet, 3, title, textOf(WorksText::MaterialNeeds), 4, 1, haCenter, true, 10);
    PlanSheet.SetSize(title, 1, 24);
    const int head = advance();
    put(PlanSheet, 3, head, textOf(WorksText::Material), 1, 1, haCenter, true, 10);
    put(PlanSheet, 4, head, textOf(WorksText::Volume), 2, 1, haCenter, true, 10);
    put(PlanSheet, 6, head, textOf(WorksText::Unit), 1, 1, haCenter, true, 10);
    for (int c = 3; c <= 6; ++c)
        BoxCell(*PlanSheet.GetCell(c, head));
    PlanSheet.SetSize(head, 1, 32);
    // PlanMaterials is complete only after the last structure has been closed, as
    // writeStructureTotal is what fills it.
    for (int i = 0; i < PlanMaterials.Count(); ++i) {
        const int r = advance();
        const QString name = PlanMaterials.MaterialName(i);
        put(PlanSheet, 3, r, name, 1, 1, haLeft, false, 10)->SetIndent(4);
        put(PlanSheet, 4, r, fixedText(PlanMaterials.MaterialAmount(i)), 2, 1, haRight, false, 10)->SetIndent(4);
        put(PlanSheet, 6, r, PlanMaterials.MaterialUnit(i), 1, 1, haLeft, false, 10)->SetIndent(4);
        for (int c = 3; c <= 6; ++c)
            BoxCell(*PlanSheet.GetCell(c, r));
        PlanSheet.SetSize(r, 1, std::max(16, int(name.size() / 4)));
    }
}

// Hands out the next free row and lengthens the sheet when needed. Every body row must be taken
// through it, otherwise two writers would share a row or write past the end.
int TDocWorksPlan::advance()
{
    const int row = row_++;
    if (row_ > PlanSheet.RowCount())
        PlanSheet.SetCount(1, row_);
    return row;
}

void TDocWorksPlan::writeStructureTotal(double trud, double zpl, double stoim)
{
    const int r = advance();
    // Taken even when there are no materials, because the label and the structure's total always
    // span two rows.
    advance();  // the row of the structure's materials
    put(PlanSheet, 1, r, textOf(WorksText::StructureTotal), 4, 2, haRight, true);
    const double money = shown(zpl + stoim);
    put(PlanSheet, 5, r, QString(), 1, 1, haRight, true);
    put(PlanSheet, 6, r, fixedText(shown(trud)), 1, 1, haRight, true);
    put(PlanSheet, 7, r, fixedText(money), 1, 1, haRight, true);
    put(PlanSheet, 8, r, fixedText(shown(zpl)), 1, 1, haRight, true);
    put(PlanSheet, 9, r, fixedText(shown(stoim)), 1, 1, haRight, true);
    put(PlanSheet, 10, r, fixedText(money * PriceFactor), 1, 1, haRight, true);
    const QString materials = StructureMaterials.AsText();
    if (!materials.isEmpty()) {
        TXLCell* cell = put(PlanSheet, 5, r + 1, materials, 6, 1, haCenter);
        cell->SetBorder(sTop, MakeXLBorder(kMaterialColor, 1));
        cell->GetFont().SetColor(kMaterialColor);
        PlanSheet.SetSize(r + 1, 1, std::max(16, int(materials.size() / 4)));
    }
    // The order matters: the text above is taken while the amounts are still there, they are then
    // passed to the plan, and only after that cleared for the next structure.
    StructureMaterials.AddTo(PlanMaterials);
    StructureMaterials.Clear();
}

void TDocWorksPlan::BuildPlan()
{
    const std::vector<WorkRow> rows = readRows();
    readNorms();
    StructureMaterials.Clear();
    PlanMaterials.Clear();
    row_ = kFirstRow;
    bool open = false;
    Variant section;
    bool sectionSet = false;
    int32_t structure = 0;
    double sTrud = 0, sZpl = 0, sStoim = 0, trud = 0, zpl = 0, stoim = 0;
    // Does nothing when no structure is open, so it can be called before the first row and twice
    // in a row, as happens when a new section starts.
    auto closeStructure = [&] {
        if (open)
            writeStructureTotal(sTrud, sZpl, sStoim);
        open = false;
        sTrud = sZpl = sStoim = 0;
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        const WorkRow& w = rows[k];
        // Two missing identifiers count as the same section. The flag tells the state before the
        // first row from a section without an identifier, which would otherwise get no heading.
        const bool sameSection = sectionSet && section.isClear() == w.upId.isClear() &&
                                 (section.isClear() || section.toDouble() == w.upId.toDouble());
        if (!sameSection) {
            closeStructure();
            const int r = advance();
            put(PlanSheet, 1, r, w.section, 10, 1, haCenter, true, 10);
            PlanSheet.SetSize(r, 1, 20);
            section = w.upId;
            sectionSet = true;
        }
        // A new section has already closed the structure, so its heading is written again there
        // even if the number is unchanged.
        if (!open || w.iZuvo != structure) {
            closeStructure();
            const int r = advance();
            put(PlanSheet, 1, r, QStringLiteral("     ") + w.heading, 10, 1, haLeft, true, 10);
            PlanSheet.SetSize(r, 1, 20);
            structure = w.iZuvo;
            open = true;
        }
        const int r = advance();
        // Numbering runs through the whole plan and does not restart with a section or structure.
        // A structure without defects takes a number as well.
        put(PlanSheet, 1, r, QString::number(k + 1));
        put(PlanSheet, 2, r, w.defect, 1, 1, haLeft);
        put(PlanSheet, 3, r, w.work, 1, 1, haLeft);
        put(PlanSheet, 4, r, VarToStr(w.volume), 1, 1, haRight);
        put(PlanSheet, 5, r, w.unit);
        put(PlanSheet, 6, r, sumText(w.trud), 1, 1, haRight);
        put(PlanSheet, 7, r, fixedText(w.zpl + w.stoim), 1, 1, haRight);
        put(PlanSheet, 8, r, sumText(w.zpl), 1, 1, haRight);
        put(PlanSheet, 9, r, sumText(w.stoim), 1, 1, haRight);
        put(PlanSheet, 10, r, fixedText((w.zpl + w.stoim) * PriceFactor), 1, 1, haRight);
        for (int c = 1; c <= 10; ++c)
            BoxCell(*PlanSheet.GetCell(c, r));
        PlanSheet.SetSize(r, 1, workRowHeight(w.defect, w.work));
        WriteWorkMaterials(r, w);
        // Both levels of totals add the unrounded amounts and round only when printed, so a total
        // can differ slightly from the sum of the printed rows.
        sTrud += w.trud;
        sZpl += w.zpl;
        sStoim += w.stoim;
        trud += w.trud;
        zpl += w.zpl;
        stoim += w.stoim;
        // Goes on from the 15 reached by PrepareSelection. Dividing by one more than the row count
        // keeps it below 100: with 4 rows the last one gives 4 / 5 * 85 + 15 = 83.
        SetProgress(int(std::nearbyint(double(k + 1) / double(rows.size() + 1) * 85)) + 15);
    }
    // No later row closes the last structure, and the grand total below needs its materials. With
    // no rows at all this writes nothing, and the totals come out as zeros.
    closeStructure();

    WriteGrandTotalAndMaterials(trud, zpl, stoim);

    // The header above the table.
    PlanSheet.GetCell(2, 1)->SetValue(Variant(textOf(WorksText::Date).arg(NoActualDataDate(CurrentDate))));
    // The first three settings are percentages and get the sign; the two factors after them are
    // printed bare.
    for (int i = 0; i < 3; ++i)
        put(PlanSheet, 3, 2 + i, VarToStr(Economy[i]) + textOf(WorksText::Percent), 1, 1, haLeft);
    put(PlanSheet, 3, 5, VarToStr(Economy[3]), 1, 1, haLeft);
    put(PlanSheet, 3, 6, VarToStr(Economy[4]), 1, 1, haLeft);
    // The head repeats the grand totals, which is why it is finished last. Current prices are
    // again taken from the rounded sum: 1000.00 at a factor of 35.62 shows 35620.00.
    put(PlanSheet, 6, 3, sumText(stoim), 1, 1, haRight);
    put(PlanSheet, 8, 3, fixedText(shown(stoim) * PriceFactor), 1, 1, haRight);
    put(PlanSheet, 6, 4, sumText(zpl), 1, 1, haRight);
    put(PlanSheet, 8, 4, fixedText(shown(zpl) * PriceFactor), 1, 1, haRight);
    put(PlanSheet, 6, 6, sumText(trud), 1, 1, haRight);
}

// The reading methods close their own query at the end; closing here as well covers one left open
// by a read that ended early.
void TDocWorksPlan::CloseQueries()
{
    QueryI_RPWORK.close();
    QueryMAT.close();
    ClearSelection();
}

bool TDocWorksPlan::BeginBuild(const Variant& params)
{
    return !params.isClear();
}

// PrepareSelection has to run first, as BuildPlan uses its query texts, Economy and PriceFactor.
// The record set is left alone here and receives the sheet in FinishBuild.
bool TDocWorksPlan::FillDocument(const Variant& params, TDocRecordSet&)
{
    PrepareSelection(params);
    BuildPlan();
    return true;
}

void TDocWorksPlan::FinishBuild(TDocRecordSet& docData, bool)
{
    CloseQueries();
    AppendSheetRecord(docData, textOf(WorksText::DocName), PlanSheet);
}

void TDocWorksPlan::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(93, 1, -1, kLandscape);
    StorePageSetup(docData, false, false);
}
