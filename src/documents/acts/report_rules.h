#pragma once
// What the two inspection reports share: the category scheme of a build, the queries of
// the planned works and of a structure's tracks, and the texts of a defect line (its
// category with the party mark, its measured values), of a group heading and of the
// works of a defect.
#include "platform/variant.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

class TDocDataModule;

// The category scheme of a build: preference 1 (rounded, halves to even) of 1 reads the
// instruction's categories (2003, "KAT"), any other value those of the 1991 guide
// ("KAT_1991"), whose column only a database that has it gives.
struct ReportCategoryScheme {
    int methodYear = 2003;
    QString field = QStringLiteral("KAT");
};
ReportCategoryScheme ChooseReportCategoryScheme(TDocDataModule& module, bool guide1991);

// A query text for the reports' database: without the 1991 column, every "KAT_1991" (any
// letter case) reads "KAT".
QString ReportSql(const QString& sql, bool guide1991);

// The joins of a defect (alias DEF of IPI0.I_DEF) to its qualities and steps: I_QUAL Q
// with S_QUAL SQ, I_STEPR T with S_STEPR SS (each dictionary of the date).
QString ReportGradeJoinsSql();
// Those and the defect's name S_DEF SD, its element S_ELEM SE, the top-level element
// S_ELEM EL2 and the unit of its step S_RAZ RAZ.
QString ReportDefectJoinsSql();
// The category columns of a defect row over I_DEF, S_QUAL and S_STEPR.
QString ReportCategorySql(const char* column);
// Which step rows (I_STEPR) of a defect the reports read: the defect lines those of the
// defect's latest date up to the date, whatever their step names; the crew totals of the
// second report those of the latest date of each step name.
enum class ReportSteps { LatestOfDefect, LatestOfEachName };
// The latest quality rows (I_QUAL) and the step rows chosen of a defect (aliases Q, T
// and SS of the defect DEF), as a condition.
QString ReportLatestRowsSql(ReportSteps steps);
// The same rows, each of the two conditions written COALESCE(condition, 1 = 0): a row
// whose condition is unknown is dropped either way, but PostgreSQL estimates an
// equality with a subquery's result at one row in 200 and a COALESCE at one in two;
// for a statement over a whole selection the first estimate left it one row to join,
// and it joined every table after by a loop over an index.
QString ReportLatestRowsEstimatedSql(ReportSteps steps);

// The planned works of the selection's defects: I_ZUVO, I_DEF, N_RWORK, VAL, N_RAZ.
QString ReportWorksSql();
// Which structures a part of a report is read for (the rows of table alias `a`): the
// one of :I_ZUVO, or, with `selection`, every structure of the selection.
QString ReportStructuresSql(const char* a, bool selection);
// The tracks of one structure (:I_ZUVO), or of every structure of the selection: NOM,
// SPC, ID_PUT, I_ZUVO, by structure, purpose, number and track.
QString ReportTrackSql(bool selection = false);

// One planned work.
struct ReportWork {
    QString name, unit;
    Variant volume;
};
// The works text of a defect: each work's name, with " (volume x unit)" for a volume
// above zero, joined by ", ".
QString ReportWorksText(const std::vector<ReportWork>& works);

// The category text: the category followed by the party mark ("2", "3*", "1+").
QString ReportCategoryText(int category, const QString& mark);
// One measured value of a defect row: ", " + step + "=" + value + unit.
QString ReportValuePiece(const Variant& step, const Variant& value, const Variant& unit);
// The values text of a defect from its pieces (the leading ", " dropped); empty when
// nothing is to be shown (nothing, or only "=").
QString ReportValuesText(const QString& pieces);

// The heading of a group of defects: the top-level element, its number, and the track
// where the defect lies on one (", путь <nom> (<purpose>)").
QString ReportGroupHeading(const QString& el2, const Variant& nEl, const Variant& elem, const QString* trackNom,
                           const QString* trackPurpose);
// Whether an element lies on a track (the deck and spans of a railway bridge, the deck
// of a bridge-pipe).
bool ReportElementOnTrack(double code);
