#pragma once
// The road heading of the summary, laying and painting statements: the railway or the
// track distance a statement was made for, written into the top row of its sheets.
#include <QString>

#include <vector>

class Query;
class TDocDataModule;
class TXLSheet;

// The national railway that heads a statement of the second deployment over several
// distances (road code, " - ", road name).
inline constexpr const char* kSecondDeploymentRailway = "68 - Казахстан темир жолы";

// The heading of the second deployment: the SNAME of the selection's one former
// distance (TDocDataModule::QueryKTL_KZ; empty for none), or the fixed railway name for
// several.
QString FormerDistanceHeading(TDocDataModule& module);

// The heading text: one distance of the selection gives its NAME (short name and second
// name), several give D_NAME (road code and name) and the deployment's unit word in
// locale 1, or in locale 2 the one former distance's SNAME or the fixed railway name.
// `distances` is the module's distance query (PRED_ID, NAME, D_NAME, Num), already
// prepared and open; it is left standing on its first row.
QString GetDorName(TDocDataModule& module, Query& distances, int locale);
// GetDorName written into each of the sheets.
void GetDorName(TDocDataModule& module, Query& distances, int locale, const std::vector<TXLSheet*>& sheets);

// Text into the heading cell (client column 1, row 0): spanning 4 columns, aligned to
// the top, the template's horizontal alignment, indent and wrapping kept.
void WriteDorName(TXLSheet& sheet, const QString& text);
