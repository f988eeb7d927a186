#pragma once
// The pieces a card form's layout is made of (sizes in millimetres, the printable width
// of a card is 180 mm). Each adds its band(s) to the form in print order:
//
//   Band& main = CardMainBand(form, "MainQRBand");          // the title lines of every card
//   double y = kCardMainTop;
//   y = CardLine(form, main, y, {{"Год ввода в эксплуатацию", 80}, {"QueryCommon.DAT_EXP", 30}});
//   main.child = &CardSchemeBand(form, "Схема моста ..."); // the scheme picture QRImage1
//   CardTable(form, main, {"GroupHeaderBand1", "PSSubDetail", "QueryPS", "Данные о ...",
//                          {{"Номер ПС", 8, "N_DET", true}, ...}});
//   CardClosingBand(form, main);                             // documents and DOP_INF
//
// Texts of a line are captions, or bound texts written "Query.COLUMN". Narrow column
// captions print vertically (TQRVerticalLabel); every table prints its header also when
// its query has no rows.
#include "passport/report/report.h"

#include <QString>

#include <vector>

class TCardForm;

inline constexpr double kCardWidth = 180;
// Where the form's own lines begin on the main band (below the common title lines).
inline constexpr double kCardMainTop = 31;

// The main band: the form's caption (TextTitle1, the definition's title), the approval
// note (TextTile2), the road (RoadLabel, RoadDBText), the distance, the card number and
// the location line ("Участок" ... "ПК" PKT, the separator, M "м"). A band printed once
// per card (with the form's lists as its sub-details); `height` grows with CardLine.
report::Band& CardMainBand(TCardForm& form, const QString& name, const QString& metresSeparator = QStringLiteral(","));

// One piece of a line: a caption, or "Query.COLUMN" for a bound text; its width; a
// frame under bound texts.
struct CardPiece {
    QString text;
    double width;
    bool wrap = false;  // several lines (the band's line height is then `lineHeight`)
};
// A line of pieces from the left at `y`; returns the y below it. The band grows to hold it.
double CardLine(TCardForm& form, report::Band& band, double y, const std::vector<CardPiece>& pieces,
                double lineHeight = 5.5);

// A sub-detail over `query` under `master` printing one line of pieces per row (the
// lists printed as lines: contra-rails, expansion devices). Prints a line with empty
// texts when the query has no rows.
report::Band& CardRowsBand(TCardForm& form, report::Band& master, const QString& name, const QString& query,
                           const std::vector<CardPiece>& pieces);

// The scheme band: the caption and the image control "QRImage1" (120 mm tall); the form
// hangs it where it prints (a child of the main band, or the footer of a list).
report::Band& CardSchemeBand(TCardForm& form, const QString& caption);

// A sub-detail without data that starts a new page.
report::Band& CardPageBreak(TCardForm& form, report::Band& master, const QString& name);

struct CardColumn {
    QString caption;  // "" for a column under a spanning caption only
    double width;
    QString field;  // the query's column printed in it
    bool vertical = false;
};
struct CardSpan {  // a caption over several columns (first column index, count)
    QString caption;
    int first;
    int count;
    int level = 0;  // 0: the top row of captions; 1: a row under a level-0 span
};
struct CardTableDef {
    QString headerName;  // the group header band
    QString bandName;    // the sub-detail band
    QString query;
    QString title;  // the line above the table ("Данные о пролетных строениях (ПС)")
    std::vector<CardColumn> columns;
    std::vector<CardSpan> spans{};
    double headerHeight = 30;  // of the column captions (vertical captions need room)
    double rowHeight = 5;
};
// A table: a group header with the title and framed column captions, and a sub-detail
// over the query with one framed row per query row (wrapped texts stretch the row).
report::Band& CardTable(TCardForm& form, report::Band& master, const CardTableDef& table);

// The closing band: "Имеющаяся техническая документация:", "Дополнительная информация:"
// and QueryCommon.DOP_INF.
report::Band& CardClosingBand(TCardForm& form, report::Band& master);
