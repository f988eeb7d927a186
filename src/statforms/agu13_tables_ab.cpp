// Tables А (general characteristics of the bridges, overpasses, pedestrian bridges and
// tunnels) and Б (railway bridges by length and by number of tracks).
#include "statforms/agu13_module.h"
#include "platform/format.h"
#include "statforms/agu13_sql.h"

#include <cmath>

namespace agu13_ab {

using namespace agu13_sql;

// Support and span material groups of table А: stone and concrete, reinforced concrete,
// prestressed, timber, metal.
const char* const kMaterialGroups[5] = {"20, 60, 70, 80, 90, 150", "30, 40, 140, 160", "40", "50, 100", "10, 120, 130"};

// The structures a row of table А counts: its own table (empty: the structure alone)
// and its condition.
struct RowSource {
    // Sheet row within one block, before RowOffset is applied; the AGO-1 form repeats the table in
    // an upper and a lower block.
    int row;
    const char* table;  // the kind's table, joined as GDP
    // SQL test on ZUVO with no leading AND; sourceCondition extends it, and the statements place
    // it after an AND of their own.
    QString condition;
    // Table the spans are read from, joined as PS in spanText; the railway, overpass and
    // pedestrian rows each name their own.
    const char* spanTable;
};

// Lists which rows of table А receive support and span figures. Both forms share rows 6 to 10,
// while rows 11 to 14 exist only when `ago` is false. In the AGO-1 form row 11 is the total that
// BuildTableA computes from the sheet, so a source must not be given for it there.
std::vector<RowSource> rowSources(bool ago)
{
    std::vector<RowSource> rows = {
        {6, "IPI0.I_GDP", Permanent(), "IPI0.I_PS"},        {7, nullptr, ClassCondition(Metal), "IPI0.I_PS"},
        {8, nullptr, ClassCondition(Massive), "IPI0.I_PS"}, {9, nullptr, ClassCondition(Mixed), "IPI0.I_PS"},
        {10, "IPI0.I_GDP", Temporary(), "IPI0.I_PS"},
    };
    if (!ago) {
        rows.push_back({11, "IPI0.I_ADP", QStringLiteral("ZUVO.OWNER = 1"), "IPI0.I_ADPS"});
        rows.push_back({12, "IPI0.I_ADP", Permanent() + QStringLiteral(" AND ZUVO.OWNER = 1"), "IPI0.I_ADPS"});
        rows.push_back({13, "IPI0.I_ADP", Temporary() + QStringLiteral(" AND ZUVO.OWNER = 1"), "IPI0.I_ADPS"});
        rows.push_back({14, "IPI0.I_PEM", Permanent(), "IPI0.I_PEPS"});
    }
    return rows;
}

// Builds the structure filter shared by supportText and spanText. The kind's table is tested with
// EXISTS instead of being joined: the callers sum MAT.QUANT, and a join matching two GDP rows
// would count the same quantity twice. A null table adds nothing, which leaves the class condition
// of rows 7 to 9 as it is.
QString sourceCondition(const RowSource& r)
{
    QString text = r.condition;
    if (r.table != nullptr)
        text += QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 GDP WHERE GDP.I_ZUVO = ZUVO.I_ZUVO AND GDP.H_I_ZUVO = "
                               "ZUVO.H_I_ZUVO AND ")
                    .arg(QString::fromLatin1(r.table)) +
                Window(QStringLiteral("GDP")) + QStringLiteral(")");
    return text;
}

// Statement for the quantity of support material in one cell of columns 4 to 8. `group` indexes
// kMaterialGroups and must be 0 to 4. C_DET = 30 here, against 20 in spanText, keeps support
// volumes apart from span volumes. COALESCE turns the null sum of an empty selection into 0, so
// the cell still gets a figure.
QStringList supportText(const RowSource& r, int group)
{
    return {
        QStringLiteral("SELECT COALESCE(SUM(MAT.QUANT), 0) AS QUANT"),
        QStringLiteral("FROM IPI0.I_V_MAT MAT, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
        QStringLiteral("WHERE ") + Selected(QStringLiteral("MAT")) + QStringLiteral(" AND ") +
            Window(QStringLiteral("MAT")),
        QStringLiteral("AND MAT.C_DET = 30 AND MAT.C_MAT IN (0, %1)").arg(QString::fromLatin1(kMaterialGroups[group])),
        QStringLiteral("AND ") + sourceCondition(r)};
}

// Spans counted once per structure and span number (a pair, not a product of the two
// that could overflow or make two spans one), with their material quantity.
QStringList spanText(const RowSource& r, int group)
{
    // Metal uses the same pair of tests as metalSpanRows of table В instead of its list in
    // kMaterialGroups. For the other groups a single arg call fills both %1 marks, so the volume
    // and the span itself are held to the same material list.
    const QString materials = group == 4 ? QStringLiteral("MAT.C_MAT = 10 AND PS.C_MT_PS IN (10, 170)")
                                         : QStringLiteral("MAT.C_MAT IN (%1) AND PS.C_MT_PS IN (%1)")
                                               .arg(QString::fromLatin1(kMaterialGroups[group]));
    // The inner query folds the volume rows of a span into one row before the outer one counts. A
    // span with volumes 12.5 and 7.5 becomes one row with Q = 20, giving CNT 1 and QUANT 20;
    // counting the joined rows directly would give 2 spans.
    return {QStringLiteral("SELECT COUNT(*) AS CNT, COALESCE(SUM(S.Q), 0) AS QUANT FROM ("),
            QStringLiteral("  SELECT PS.I_ZUVO, PS.N_DET, SUM(MAT.QUANT) AS Q"),
            QStringLiteral("  FROM %1 PS, IPI0.I_V_MAT MAT, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL")
                .arg(QString::fromLatin1(r.spanTable)),
            QStringLiteral("  WHERE ") + Selected(QStringLiteral("PS")) + QStringLiteral(" AND ") +
                Window(QStringLiteral("PS")),
            QStringLiteral("  AND MAT.I_ZUVO = PS.I_ZUVO AND MAT.H_I_ZUVO = PS.H_I_ZUVO AND MAT.N_DET = PS.N_DET AND "
                           "MAT.C_DET = 20 AND ") +
                Window(QStringLiteral("MAT")),
            QStringLiteral("  AND ") + materials,
            QStringLiteral("  AND ") + sourceCondition(r),
            QStringLiteral("  GROUP BY PS.I_ZUVO, PS.N_DET) S")};
}

// The length bands of table Б, by the full length: under 25 m, 25 to 100 m inclusive,
// over 100 to 300 m inclusive, over 300 m. Every length falls in exactly one band.
const char* const kLengthBands[4] = {"GDP.DLINA_P < 25", "GDP.DLINA_P >= 25 AND GDP.DLINA_P <= 100",
                                     "GDP.DLINA_P > 100 AND GDP.DLINA_P <= 300", "GDP.DLINA_P > 300"};
// The track bands: single (0 or 1 tracks), double, multiple; the number of tracks is the
// whole part of D_OTS, 1 when it is not given.
const int kTrackBands[3][2] = {{0, 2}, {2, 3}, {3, 300}};

// BuildTableB uses this expression both to choose the track band and to multiply the length, so
// the two agree: a bridge placed in the double band has its length taken exactly twice.
QString tracks()
{
    return QStringLiteral("INTEGER(COALESCE(ZUVO.D_OTS, 1))");
}

}  // namespace agu13_ab

using namespace agu13_ab;

// Fills one block of table А: lengths and counts first, then supports and spans by material, then
// the AGO-1 total, which reads back cells already written. Put takes rows relative to RowOffset
// while CellNumber takes absolute ones, so the offset is set before the first Put and returned to
// 0 at the end for the next table.
void TAGU13Datamodule::BuildTableA(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(0).lowerOffset : Agu13Table(0).upperOffset);
    // Rows 6 to 10: the railway bridges by class.
    for (int k = 0; k < 5; ++k) {
        auto q = Prepared(RailwayBridgeText(k));
        q->open();
        Put(sheet, 2, 6 + k, Variant(q->fieldByName(QStringLiteral("CNT")).asString()));
        Put(sheet, 3, 6 + k, Variant(q->fieldByName(QStringLiteral("LEN")).asString()));
    }
    if (!Ago12) {
        // Rows 11 to 13: the road overpasses on the railway's books.
        const QString adpConditions[3] = {QStringLiteral("1 = 1"), Permanent(), Temporary()};
        // Row 11 takes every overpass, row 12 the permanent and row 13 the temporary ones; "1 = 1"
        // lets the first share the same statement text.
        for (int k = 0; k < 3; ++k) {
            auto q = Prepared({QStringLiteral("SELECT COUNT(ADP.I_ZUVO) AS CNT, COALESCE(SUM(ADP.L_POL), 0) AS LEN"),
                               QStringLiteral("FROM IPI0.I_ADP ADP, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
                               QStringLiteral("WHERE ") + Selected(QStringLiteral("ADP")) + QStringLiteral(" AND ") +
                                   Window(QStringLiteral("ADP")),
                               QStringLiteral("AND ZUVO.OWNER = 1 AND ") + adpConditions[k]});
            q->open();
            Put(sheet, 2, 11 + k, Variant(q->fieldByName(QStringLiteral("CNT")).asString()));
            Put(sheet, 3, 11 + k, Variant(q->fieldByName(QStringLiteral("LEN")).asString()));
        }
        // Rows 14 to 16: the pedestrian bridges and their approaches.
        auto pem = Prepared({QStringLiteral("SELECT COUNT(PEM.I_ZUVO) AS CNT, COALESCE(SUM(PEM.DLINA_P), 0) AS LEN"),
                             QStringLiteral("FROM IPI0.I_PEM PEM, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
                             QStringLiteral("WHERE ") + Selected(QStringLiteral("PEM")) + QStringLiteral(" AND ") +
                                 Window(QStringLiteral("PEM"))});
        // Bridges and approaches are summed by separate statements. In a joined one, a bridge with
        // two approach rows would have its own length added twice.
        pem->open();
        auto approaches = Prepared({QStringLiteral("SELECT COUNT(SX.I_ZUVO) AS CNT, COALESCE(SUM(SX.DL_KS), 0) AS LEN"),
                                    QStringLiteral("FROM IPI0.I_PESXK SX, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
                                    QStringLiteral("WHERE ") + Selected(QStringLiteral("SX")) +
                                        QStringLiteral(" AND ") + Window(QStringLiteral("SX"))});
        approaches->open();
        const double bridges = pem->fieldByName(QStringLiteral("LEN")).asFloat();
        const double ways = approaches->fieldByName(QStringLiteral("LEN")).asFloat();
        Put(sheet, 2, 14, Variant(pem->fieldByName(QStringLiteral("CNT")).asString()));
        Put(sheet, 3, 15, Variant(pem->fieldByName(QStringLiteral("LEN")).asString()));
        // Row 14 holds the full length, rows 15 and 16 its two parts: bridges of 120.5 and
        // approaches of 30 give 150.5.
        Put(sheet, 3, 14, Variant(FloatToStr(bridges + ways)));
        Put(sheet, 3, 16, Variant(approaches->fieldByName(QStringLiteral("LEN")).asString()));
        // Rows 17 to 19: the pedestrian tunnels and their approaches.
        auto pet = Prepared(
            {QStringLiteral("SELECT COUNT(TR.I_ZUVO) AS CNT, COALESCE(SUM(TR.L_TR), 0) AS LEN,"),
             QStringLiteral("  COALESCE(SUM(TR.L_TR), 0) + COALESCE(SUM((SELECT SUM(SX.DL_PR) FROM IPI0.I_PETSXK SX "
                            "WHERE SX.I_ZUVO = TR.I_ZUVO AND SX.H_I_ZUVO = TR.H_I_ZUVO AND ") +
                 Window(QStringLiteral("SX")) + QStringLiteral(")), 0) AS ELEN"),
             QStringLiteral("FROM IPI0.I_TRUBA TR, IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL"),
             QStringLiteral("WHERE ") + Selected(QStringLiteral("TR")) + QStringLiteral(" AND ") +
                 Window(QStringLiteral("TR")) + QStringLiteral(" AND ZUVO.C_ZUVO = 165")});
        pet->open();
        const double len = pet->fieldByName(QStringLiteral("LEN")).asFloat();
        const double elen = pet->fieldByName(QStringLiteral("ELEN")).asFloat();
        Put(sheet, 2, 17, Variant(pet->fieldByName(QStringLiteral("CNT")).asString()));
        Put(sheet, 3, 17, Variant(pet->fieldByName(QStringLiteral("ELEN")).asString()));
        Put(sheet, 3, 18, Variant(pet->fieldByName(QStringLiteral("LEN")).asString()));
        // The approaches are what the extended length has beyond the tunnels: ELEN 95.4 less LEN
        // 80 leaves 15.4. A tunnel without approaches yields a null subquery, which SUM skips, so
        // it adds nothing here.
        Put(sheet, 3, 19, Variant(Text2(elen - len)));
    }
    // The supports and the spans by material.
    for (const RowSource& r : rowSources(Ago12)) {
        for (int g = 0; g < 5; ++g) {
            // Each pass runs two statements, 50 in all for the AGO-1 form and 90 for the other, so
            // cancelling is checked in every pass.
            CheckCancelled();
            auto support = Prepared(supportText(r, g));
            support->open();
            Put(sheet, 4 + g, r.row, Variant(support->fieldByName(QStringLiteral("QUANT")).asString()));
            auto spans = Prepared(spanText(r, g == 4 ? 4 : g));
            spans->open();
            // The span columns: metal first, then stone, reinforced, prestressed, timber.
            const int spanColumn = g == 4 ? 9 : 11 + 2 * g;
            Put(sheet, spanColumn, r.row, Variant(spans->fieldByName(QStringLiteral("CNT")).asString()));
            Put(sheet, spanColumn + 1, r.row, Variant(spans->fieldByName(QStringLiteral("QUANT")).asString()));
        }
    }
    if (Ago12) {
        for (int col = 2; col <= 18; ++col) {
            // Only rows 6 and 10 enter the total; the class rows 7 to 9 are not added again. With
            // 12 and 3 the cell shows 15, and a sum of 0 leaves it blank.
            const double sum = CellNumber(sheet, col, 6 + RowOffset) + CellNumber(sheet, col, 10 + RowOffset);
            Put(sheet, col, 11, Variant(sum > 0 ? FloatToStr(sum) : QString()));
        }
    }
    RowOffset = 0;
}

// Recomputes the total row of both AGO-1 blocks from the cells as they stand. It adds the offsets
// itself and does not depend on RowOffset. Row 11 is never an input, so a repeated run gives the
// same totals.
void TAGU13Datamodule::FinishTableA(TXLSheet& sheet)
{
    for (int offset : {Agu13Table(0).upperOffset, Agu13Table(0).lowerOffset})
        for (int col = 2; col <= 13; ++col)
            sheet.SetCellAsFloat(col, 11 + offset,
                                 CellNumber(sheet, col, 6 + offset) + CellNumber(sheet, col, 10 + offset));
}

// Fills one block of table Б: the totals in row 6, then the length bands and the track bands
// through one shared lambda. RowOffset follows the same rule as in BuildTableA.
void TAGU13Datamodule::BuildTableB(TXLSheet*& sheetRef)
{
    TXLSheet& sheet = *sheetRef;
    RowOffset = !Ago12 ? 0 : (TrackKind == 2 ? Agu13Table(1).lowerOffset : Agu13Table(1).upperOffset);
    // Row 6: every bridge, then each class.
    double counts[5];
    double lengths[5];
    for (int k = 0; k < 5; ++k) {
        auto q = Prepared(RailwayBridgeText(k));
        q->open();
        // Read as numbers, not text, because row 6 adds classes 0 and 4 to get every bridge: 40
        // and 2 give 42.
        counts[k] = q->fieldByName(QStringLiteral("CNT")).asFloat();
        lengths[k] = q->fieldByName(QStringLiteral("LEN")).asFloat();
    }
    // Count and full length of every bridge, then the count of each class (columns 4 to 7).
    Put(sheet, 2, 6, Variant(QString::number(std::llround(counts[0] + counts[4]))));
    Put(sheet, 3, 6, Variant(Text2(lengths[0] + lengths[4])));
    for (int k = 1; k < 5; ++k)
        Put(sheet, 3 + k, 6, Variant(int32_t(counts[k])));
    // Rows 8 to 11 by length, rows 13 to 15 by tracks (the developed length).
    auto band = [&](int row, const QString& condition, bool developed) {
        const int classes[5] = {AnyBridge, Metal, Massive, Mixed, Temporal};
        for (int k = 0; k < 5; ++k) {
            CheckCancelled();
            // The condition comes without a leading AND, which is added here. Class 0 of this loop
            // supplies the count and length of the whole band, the other four only their counts in
            // columns 4 to 7.
            QStringList text = RailwayBridgeText(classes[k], QStringLiteral(" AND ") + condition);
            // Replaces the select line, so RailwayBridgeText must keep it as element 0, and the
            // aliases CNT and LEN must stay because they are read below. A 40 m bridge with 2
            // tracks adds 80.
            if (developed)
                text[0] = QStringLiteral("SELECT COUNT(GDP.I_ZUVO) AS CNT, COALESCE(SUM(GDP.DLINA_P * ") + tracks() +
                          QStringLiteral("), 0) AS LEN");
            auto q = Prepared(text);
            q->open();
            if (k == 0) {
                Put(sheet, 2, row, Variant(q->fieldByName(QStringLiteral("CNT")).asString()));
                Put(sheet, 3, row, Variant(Text2(q->fieldByName(QStringLiteral("LEN")).asFloat())));
            } else {
                Put(sheet, 3 + k, row, Variant(q->fieldByName(QStringLiteral("CNT")).asString()));
            }
        }
    };
    for (int b = 0; b < 4; ++b)
        band(8 + b, QString::fromLatin1(kLengthBands[b]), false);
    for (int b = 0; b < 3; ++b)
        band(13 + b,
             tracks() + QStringLiteral(" >= %1 AND ").arg(kTrackBands[b][0]) + tracks() +
                 QStringLiteral(" < %1").arg(kTrackBands[b][1]),
             true);
    RowOffset = 0;
}

// Recomputes the totals of both AGO-1 blocks. Column 2 of the band rows must be done first, since
// the second loop sums that column into row 6.
void TAGU13Datamodule::FinishTableB(TXLSheet& sheet)
{
    for (int offset : {Agu13Table(1).upperOffset, Agu13Table(1).lowerOffset}) {
        for (int row : {8, 9, 10, 11, 13, 14, 15}) {
            double sum = 0;
            for (int col = 4; col <= 7; ++col)
                sum += CellNumber(sheet, col, row + offset);
            sheet.SetCellAsFloat(2, row + offset, sum);
        }
        for (int col = 2; col <= 7; ++col) {
            double sum = 0;
            // Only the length bands are added up: rows 13 to 15 divide the same bridges again by
            // tracks, and including them would count bridges twice.
            for (int row = 8; row <= 11; ++row)
                sum += CellNumber(sheet, col, row + offset);
            sheet.SetCellAsFloat(col, 6 + offset, sum);
        }
    }
}
