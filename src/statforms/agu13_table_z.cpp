// Table З: the painting of the metal spans and supports per track distance: the tonnes
// painted in each of the last fifteen years and before, the neglected tonnes (not
// repainted within their period) and the metal tonnage.
#include "core/schema/steel_elements.h"
#include "core/sql/params.h"
#include "platform/datetime.h"
#include "statforms/agu13_module.h"
#include "statforms/agu13_sql.h"
#include "xlsheet/xlcell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace agu13_z {

double round2(double v)
{
    return TAGU13Datamodule::RoundAway(v, 2);
}

}  // namespace agu13_z

using namespace agu13_z;
using namespace agu13_sql;

void TAGU13Datamodule::BuildTableZ(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    const int shift = std::lround(GetUserPref(2, 1)) == 1 ? 0 : -1;
    const QString filter =
        std::lround(GetUserPref(2005, 0)) == 0
            ? QStringLiteral(" ZUVO.C_ZUVO <> 100 AND (ZUVO.TEMPORAL = 0 OR ZUVO.TEMPORAL IS NULL) AND ")
            : QStringLiteral(" ");
    const int defaultPeriod = int(std::lround(GetUserPref(0, 8)));
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(7).lowerOffset : Agu13Table(7).upperOffset);
    const int reportYear = YearOf(CurrentDate);
    const int y = Ago12 ? reportYear - 1 : reportYear;
    const QString on = DateLiteral();
    const QString metal = QStringLiteral("TABLE(IPI0.F_METAL_DET(%1, %2, %3)) AS MD").arg(on).arg(UserID).arg(Modifier);
    // The header: before the first year, then the fifteen years.
    const int headerRow = 7;
    Put(sheet, 2, headerRow, Variant(QStringLiteral("до ") + QString::number(y - 14)));
    for (int k = 0; k < 15; ++k)
        Put(sheet, 3 + k, headerRow, Variant(QString::number(y - 14 + k)));

    auto pred = Prepared({QStringLiteral("SELECT DISTINCT ZUVO.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME, "
                                         "PRED.NOM FROM IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL, IC01.PH_PRED PRED"),
                          QStringLiteral("WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND "
                                         "PRED.PRED_ID = ZUVO.PRED_ID AND ") +
                              Window(QStringLiteral("ZUVO")) + QStringLiteral(" AND ") + Window(QStringLiteral("PRED")),
                          QStringLiteral("ORDER BY 3, 1")});
    // The painted tonnes of every distance of the selection and every year of the form
    // (those before the first year taken together as the year before it) in one
    // statement: the steel elements of the selection (IPI0.F_METAL_DET) are found once,
    // and not again for each distance and year (which on PostgreSQL planned the function
    // again at each run).
    const int firstYear = y - 14;
    const QString yearOf = QStringLiteral("CASE WHEN YEAR(REM.D_VP) < %1 THEN %2 ELSE YEAR(REM.D_VP) END")
                               .arg(firstYear)
                               .arg(firstYear - 1);
    auto painted = Prepared(
        {QStringLiteral("SELECT ZUVO.PRED_ID, ") + yearOf +
             QStringLiteral(" AS YEAR_VP, SUM(REM.VAL) AS QUANT FROM IPI0.I_RVWORK REM, ") + metal +
             QStringLiteral(", IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
         QStringLiteral("WHERE REM.I_ZUVO = IL.I_ZUVO AND REM.H_I_ZUVO = IL.H_I_ZUVO AND ZUVO.I_ZUVO = IL.I_ZUVO AND "
                        "ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND ") +
             Window(QStringLiteral("ZUVO")) + QStringLiteral(" AND ") + Window(QStringLiteral("REM")),
         // A painting work is recorded on the steel element's own code of the catalogue
         // (the element code IPI0.F_METAL_DET gives) and number.
         QStringLiteral("AND MD.I_ZUVO = REM.I_ZUVO AND REM.C_ELEM = MD.C_ELEM AND REM.N_EL = MD.N_DET"),
         QStringLiteral("AND ") + PaintingWorks(QStringLiteral("REM")),
         QStringLiteral("AND ZUVO.C_ZUVO >= 10 AND ZUVO.C_ZUVO <= 100 AND ZUVO.OWNER > 0 AND") + filter +
             QStringLiteral("MD.C_DET <> 50 AND REM.VAL > 0"),
         QStringLiteral("AND REM.D_VP >= :DATE1 AND REM.D_VP <= :DATE2"),
         QStringLiteral("GROUP BY ZUVO.PRED_ID, ") + yearOf});
    // (distance, year) -> the tonnes painted.
    std::map<std::pair<int, int>, double> paintedTonnes;
    SetAdoParamFromVariant(*painted, QStringLiteral("DATE1"), Variant::fromDate(EncodeDate(1900, 1, 1)));
    SetAdoParamFromVariant(*painted, QStringLiteral("DATE2"), Variant::fromDate(EncodeDate(y, 12, 31)));
    for (painted->open(); !painted->eof(); painted->next()) {
        const Variant q = painted->fieldByName(QStringLiteral("QUANT")).value();
        if (!q.isNull())
            paintedTonnes[{painted->fieldByName(QStringLiteral("PRED_ID")).asInteger(),
                           painted->fieldByName(QStringLiteral("YEAR_VP")).asInteger()}] = q.toDouble();
    }
    painted->close();
    // The metal tonnage of every distance in one statement (the steel elements found
    // once, as for the painted tonnes).
    auto total =
        Prepared({QStringLiteral("SELECT ZUVO.PRED_ID, SUM(MAT.QUANT) AS QUANT FROM IPI0.I_V_MAT MAT, ") + metal +
                      QStringLiteral(", IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
                  QStringLiteral("WHERE ") + Selected(QStringLiteral("MAT")) + QStringLiteral(" AND ") +
                      Window(QStringLiteral("MAT")),
                  QStringLiteral("AND MD.I_ZUVO = MAT.I_ZUVO AND MD.N_DET = MAT.N_DET AND MD.C_DET = MAT.C_DET"),
                  QStringLiteral("AND MAT.C_MAT = 10 AND MAT.C_DET IN (20, 30, 50) AND MAT.C_DET <> 50"),
                  QStringLiteral("AND ZUVO.OWNER > 0 AND") + filter + QStringLiteral("ZUVO.PRED_ID IS NOT NULL"),
                  QStringLiteral("GROUP BY ZUVO.PRED_ID")});
    std::map<int, double> metalTonnes;
    for (total->open(); !total->eof(); total->next())
        metalTonnes[total->fieldByName(QStringLiteral("PRED_ID")).asInteger()] =
            total->fieldByName(QStringLiteral("QUANT")).asFloat();
    total->close();
    // The neglected tonnes (the steel not painted within its period) of every distance
    // (PRED_ID, UNPAINTED), by one statement: a statement a distance read the selection's
    // steel again each time (SQLite) or was planned again at every run (PostgreSQL: 10-25
    // ms of planning and as much of running, 20-27 runs for 1,000 structures: 0.3 s).
    // Each distance's sums are the same: PostgreSQL sums decimals exactly in any order,
    // and SQLite adds a distance's rows in the order of the same grouping keys, after the
    // distance. On PostgreSQL its joins by hash: the steel elements of every distance,
    // estimated at one row, were compared one by one with every steel volume in nested
    // loops (1.0-1.5 s against 40-50 ms by hash).
    const QString year = QString::number(reportYear + shift);
    QStringList unpaintedText{
        QStringLiteral("SELECT UM.PRED_ID, SUM(CASE WHEN UM.QUANT < UM.PAINTED THEN 0 ELSE UM.QUANT - UM.PAINTED END) "
                       "AS UNPAINTED FROM (SELECT PE.PRED_ID, PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT, "
                       "(CASE PE.T WHEN 999 THEN PE.QUANT ELSE SUM(CASE WHEN (") +
            year +
            QStringLiteral(" - COALESCE(PE.T, %1)) < YEAR(COALESCE(PE.D_VP, DATE('31.12.1900'))) THEN "
                           "PE.VAL ELSE 0 END) END) AS PAINTED")
                .arg(defaultPeriod),
        QStringLiteral("FROM TABLE(IPI0.F_METAL_PAINT_ALL(%1, %2, %3)) AS PE").arg(on).arg(UserID).arg(Modifier) +
            QStringLiteral(", IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
        QStringLiteral("WHERE ZUVO.I_ZUVO = PE.I_ZUVO AND ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO "
                       "AND ") +
            Window(QStringLiteral("ZUVO")) + QStringLiteral(" AND ZUVO.OWNER > 0 AND") + filter +
            QStringLiteral("PE.C_DET <> 50"),
        QStringLiteral("GROUP BY PE.PRED_ID, PE.I_ZUVO, PE.C_DET, PE.N_DET, PE.MAT_DET, PE.QUANT, PE.T) AS UM"),
        QStringLiteral("GROUP BY UM.PRED_ID")};
    std::map<int, Variant> unpaintedOf;
    auto all = Prepared(unpaintedText);
    WithoutNestedLoops([&] {
        for (all->open(); !all->eof(); all->next())
            if (!all->fieldByName(QStringLiteral("PRED_ID")).isNull())
                unpaintedOf[all->fieldByName(QStringLiteral("PRED_ID")).asInteger()] =
                    all->fieldByName(QStringLiteral("UNPAINTED")).value();
        all->close();
        return true;
    });

    // A distance's row and the total framed on every side: the rows past the template's
    // were printed without lines when the sheet already had them.
    auto frameRow = [&sheet](int r) {
        for (int col = 1; col <= 20; ++col)
            for (TXLSide side : {sLeft, sTop, sRight, sBottom})
                sheet.GetCell(col, r)->SetBorder(side, MakeXLBorder(clBlack, 1));
    };
    double sums[17] = {};
    double neglect = 0;
    double metalSum = 0;
    double maintained = 0;
    int row = 8;
    pred->open();
    for (; !pred->eof(); pred->next()) {
        CheckCancelled();
        const int predId = pred->fieldByName(QStringLiteral("PRED_ID")).asInteger();
        const QString name = pred->fieldByName(QStringLiteral("NAME")).asString().trimmed();
        if (!Ago12) {
            LastSqlInfo =
                QStringLiteral("Sheet_Z.Cells[1, %1+%2].Value := Trim(%3);").arg(RowOffset).arg(row).arg(name);
            sheet.GetCell(1, row)->SetValue(Variant(name));
            std::fill(std::begin(sums), std::end(sums), 0.0);
        }
        for (int k = 1; k <= 16; ++k) {
            const int yk = y - 16 + k;
            const auto found = paintedTonnes.find({predId, yk});
            if (found != paintedTonnes.end())
                sums[k] += round2(found->second);
            const int cellRow = Ago12 ? 8 + RowOffset : row;
            TXLCell* cell = sheet.GetCell(k + 1, cellRow);
            if (sums[k] > 0) {
                cell->SetValue(Variant(round2(sums[k])));
                cell->SetFormat(QString());
            } else {
                cell->SetValue(Variant(QString()));
            }
        }
        const auto metalOf = metalTonnes.find(predId);
        const double t = metalOf == metalTonnes.end() ? 0.0 : metalOf->second;
        Variant u = Variant::null();
        if (const auto found = unpaintedOf.find(predId); found != unpaintedOf.end())
            u = found->second;
        double w = u.isNull() ? t : t - u.toDouble();
        w = std::min(w, t);
        maintained += w;
        if (!Ago12) {
            sheet.GetCell(18, row)->SetValue(Variant(round2(std::max(0.0, t - w))));
            if (t != 0)
                sheet.GetCell(19, row)->SetValue(Variant(round2(std::max(0.0, 100 - w / t * 100))));
            else
                sheet.GetCell(19, row)->SetValue(Variant(QStringLiteral("0")));
            sheet.GetCell(20, row)->SetValue(Variant(round2(t)));
            frameRow(row);
            ++row;
            if (sheet.RowCount() <= row) {
                sheet.SetCount(1, row + 1);
                for (int col = 1; col <= 20; ++col) {
                    TXLCell* above = sheet.GetCell(col, row - 1);
                    TXLCell* cell = sheet.GetCell(col, row);
                    cell->SetLayout(sheet.GetCell(1, row - 1)->GetLayout());
                    cell->GetFont().SetSize(above->GetFont().GetSize());
                    cell->GetFont().SetStyle(above->GetFont().GetStyle());
                    for (TXLSide side : {sRight, sLeft, sBottom})
                        cell->SetBorder(side, MakeXLBorder(clBlack, 1));
                }
            }
        } else {
            neglect += round2(t - w);
            metalSum += round2(t);
            sheet.GetCell(18, 8 + RowOffset)->SetValue(Variant(round2(neglect)));
            sheet.GetCell(20, 8 + RowOffset)->SetValue(Variant(round2(metalSum)));
        }
    }
    if (!Ago12) {
        // The total row: the sums of the distance rows; zeros are left empty, except the
        // neglected tonnes.
        sheet.GetCell(1, row)->SetValue(Variant(QStringLiteral("ВСЕГО")));
        for (int col = 2; col <= 20; ++col) {
            double sum = 0;
            for (int r = 8; r < row; ++r) {
                if (CellIsNumber(sheet, col, r)) {
                    sum = round2(sum + CellNumber(sheet, col, r));
                    if (CellNumber(sheet, col, r) == 0)
                        sheet.GetCell(col, r)->SetValue(Variant(QString()));
                }
            }
            TXLCell* cell = sheet.GetCell(col, row);
            cell->SetValue(sum == 0 && col != 18 ? Variant(QString()) : Variant(sum));
        }
        const bool both = CellIsNumber(sheet, 18, row) && CellIsNumber(sheet, 20, row);
        const double all = CellNumber(sheet, 20, row);
        sheet.GetCell(19, row)->SetValue(
            Variant(both && all > 0 ? round2(CellNumber(sheet, 18, row) * 100 / all) : 0.0));
        for (int col = 1; col <= 20; ++col)
            sheet.GetCell(col, row)->GetFont().SetStyle(TFontStyles{fsBold});
        frameRow(row);
    } else {
        const int data = 8 + RowOffset;
        const double all = CellNumber(sheet, 20, data);
        const bool number = CellIsNumber(sheet, 20, data);
        sheet.GetCell(19, data)->SetValue(
            Variant(number && all > 0 ? round2(std::max(0.0, 100 - maintained / all * 100)) : 0.0));
        sheet.GetCell(18, data)->SetValue(Variant(number ? round2(std::max(0.0, all - maintained)) : 0.0));
    }
    RowOffset = 0;
}
