/*
 * Adds bands to a form's report and fills them with captions and with texts bound to query
 * columns. The line helpers pass their pieces through addPiece, which decides between caption and
 * bound text, while CardTable builds its cells itself. The main band comes first, because lists,
 * page breaks and the closing band hang themselves on a master band in the order they are called.
 * The scheme band is returned unattached, so the caller must link it.
 */
#include "passport/forms/card_layout.h"

#include "core/process/locale.h"
#include "passport/forms/card_form.h"

using namespace report;

namespace {

const QFont& captionFont()
{
    // Built on the first call and shared by later ones, so the captions all refer to one font
    // object.
    static const QFont f = ReportFont(QStringLiteral("Arial"), 9);
    return f;
}

const QFont& dataFont()
{
    static const QFont f = ReportFont(QStringLiteral("Arial"), 9, true);
    return f;
}

// "Query.COLUMN" names a bound text; anything else is a caption.
bool isBound(const QString& text, QString* query, QString* column)
{
    if (!text.startsWith(QLatin1String("Query")))
        return false;
    // A dot is needed and a space rules the text out: "QueryCommon.KM" splits into QueryCommon and
    // KM, while a sentence that happens to start with Query stays a caption. The outputs are
    // written only when the result is true.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0 || text.contains(QLatin1Char(' ')))
        return false;
    *query = text.left(dot);
    *column = text.mid(dot + 1);
    return true;
}

// A name unique on its band: the band's, what it is, and the band's control count.
QString controlName(const Band& band, const char* what)
{
    // The count runs over all controls of the band, whatever their kind, so a number does not
    // repeat as long as controls are only added. A caption that comes fifth on MainQRBand is named
    // MainQRBand_Label5.
    return band.name + QLatin1Char('_') + QLatin1String(what) + QString::number(band.controls.size() + 1);
}

Label& addPiece(TCardForm& form, Band& band, const CardPiece& p, double x, double y, double h)
{
    QString query, column;
    if (isBound(p.text, &query, &column)) {
        // A bound text is named by query and column run together, such as QueryCommonKM; a caption
        // takes a counted name instead.
        auto& t = band.add<DataText>(query + column, QRectF(x, y, p.width, h));
        t.source = form.Source(query);
        t.field = column;
        t.font = dataFont();
        t.frameBottom = true;
        // Wrapping and stretching are switched together, because a text that may take several
        // lines must also be able to grow past h.
        t.wordWrap = p.wrap;
        t.autoStretch = p.wrap;
        return t;
    }
    auto& l = band.add<Label>(controlName(band, "Label"), QRectF(x, y, p.width, h));
    l.caption = p.text;
    l.font = captionFont();
    l.wordWrap = p.wrap;
    l.autoStretch = p.wrap;
    return l;
}

}  // namespace

Band& CardMainBand(TCardForm& form, const QString& name, const QString& metresSeparator)
{
    Report& r = form.Form();
    // The page number band is made once per report, so a form that calls this for a second main
    // band does not get it twice.
    if (!r.findBand(QStringLiteral("PageHeaderBand1"))) {
        Band& header = r.addBand(BandKind::PageHeader, QStringLiteral("PageHeaderBand1"), 5);
        auto& page = header.add<SysData>(QStringLiteral("QRSysData1"), QRectF(kCardWidth - 30, 0, 30, 4));
        page.kind = SysData::Kind::PageNumber;
        page.alignment = HAlign::Right;
        page.font = ReportFont(QStringLiteral("Arial"), 8);
    }
    // The band starts at the height of the common title lines. The location line added last ends
    // at 24 + 5.5 = 29.5, below 31, so it leaves the height alone and the form's own lines can
    // begin at kCardMainTop.
    Band& main = r.addBand(BandKind::Detail, name, kCardMainTop);
    main.forceNewPage = true;
    auto& title = main.add<Label>(QStringLiteral("TextTitle1"), QRectF(110, 0, 70, 5));
    title.caption = QString::fromUtf8(form.Def().title);
    title.alignment = HAlign::Right;
    title.font = ReportFont(QStringLiteral("Arial"), 11, true);
    auto& approved = main.add<Label>(QStringLiteral("TextTile2"), QRectF(110, 5, 70, 4));
    approved.caption = QStringLiteral("Утверждена МПС в 2000г.");
    approved.alignment = HAlign::Right;
    approved.font = ReportFont(QStringLiteral("Arial"), 8);

    auto& road = main.add<Label>(QStringLiteral("RoadLabel"), QRectF(0, 11, 35, 5));
    road.caption = GetLocalizedString(3, form.Deployment());
    road.font = captionFont();
    auto& roadName = main.add<DataText>(QStringLiteral("RoadDBText"), QRectF(35, 11, 90, 5));
    roadName.source = form.Source(QStringLiteral("QueryCommon"));
    roadName.field = QStringLiteral("DOR_NAME");
    roadName.font = dataFont();
    roadName.frameBottom = true;

    double x = 0;
    // The two widths add up to 100, which is where the card title starts on the same line; a wider
    // piece would run into it.
    const std::vector<CardPiece> distance{{QStringLiteral("Дистанция   № "), 25},
                                          {QStringLiteral("QueryCommon.PRED_NAME"), 75}};
    for (const CardPiece& p : distance) {
        addPiece(form, main, p, x, 17, 5);
        x += p.width;
    }
    // The card title ("Карточка №4. Железнодорожный тоннель") takes the line's rest after
    // the distance and gets smaller where the structure kind's name is long.
    auto& card = main.add<DataText>(QStringLiteral("QueryCommonN_CARD"), QRectF(100, 17, 80, 6));
    card.source = form.Source(QStringLiteral("QueryCommon"));
    card.field = QStringLiteral("N_CARD");
    card.alignment = HAlign::Right;
    card.shrinkToFit = true;
    card.font = ReportFont(QStringLiteral("Arial"), 11, true);
    CardLine(form, main, 24,
             {{QStringLiteral("Участок"), 16},
              {QStringLiteral("QueryCommon.UP_NAME"), 70},
              {QStringLiteral("км"), 7},
              {QStringLiteral("QueryCommon.KM"), 15},
              {QStringLiteral("ПК"), 7},
              {QStringLiteral("QueryCommon.PKT"), 10},
              {metresSeparator, 3},
              {QStringLiteral("QueryCommon.M"), 15},
              {QStringLiteral("м"), 5}});
    return main;
}

double CardLine(TCardForm& form, Band& band, double y, const std::vector<CardPiece>& pieces, double lineHeight)
{
    double x = 0;
    for (const CardPiece& p : pieces) {
        // Each text is half a millimetre shorter than the line, which leaves a gap between the
        // bottom frame of one line and the text of the next.
        addPiece(form, band, p, x, y, lineHeight - 0.5);
        x += p.width;
    }
    // The height only ever grows: a line of 5.5 at y = 40 makes the band at least 45.5 tall, and a
    // line placed higher up does not shrink it.
    band.height = qMax(band.height, y + lineHeight);
    return y + lineHeight;
}

Band& CardRowsBand(TCardForm& form, Band& master, const QString& name, const QString& query,
                   const std::vector<CardPiece>& pieces)
{
    Band& b = form.Form().addBand(BandKind::SubDetail, name, 5.5);
    b.source = form.Source(query);
    b.printIfEmpty = true;
    CardLine(form, b, 0, pieces);
    // The band takes its place after the lists already hung on the master, so the order of the
    // calls is the order of the list. The master keeps just the address, so the band must live as
    // long as the master uses it.
    master.subDetails.push_back(&b);
    return b;
}

Band& CardSchemeBand(TCardForm& form, const QString& caption)
{
    Band& b = form.Form().addBand(BandKind::Child, QStringLiteral("PicDetail"), 128);
    auto& l = b.add<Label>(QStringLiteral("SchemeCaption"), QRectF(0, 1, kCardWidth, 5));
    l.caption = caption;
    l.font = ReportFont(QStringLiteral("Arial"), 9, true);
    l.alignment = HAlign::Center;
    // The control is created without a picture. PrintCard places the picture by this name, so the
    // name must stay as it is. The image ends at 7 + 120 = 127, inside the band's 128.
    auto& image = b.add<Image>(QStringLiteral("QRImage1"), QRectF(0, 7, kCardWidth, 120));
    image.stretch = true;
    image.center = true;
    return b;
}

Band& CardPageBreak(TCardForm& form, Band& master, const QString& name)
{
    // No source is set and the height is next to nothing, so the band serves just to force the
    // page. It must be added between the two lists it is meant to separate.
    Band& b = form.Form().addBand(BandKind::SubDetail, name, 0.1);
    b.forceNewPage = true;
    master.subDetails.push_back(&b);
    return b;
}

Band& CardTable(TCardForm& form, Band& master, const CardTableDef& t)
{
    Report& r = form.Form();
    // The first 7 mm hold the table's title, which ends at 6. The 7 in the positions below is this
    // same offset.
    Band& header = r.addBand(BandKind::GroupHeader, t.headerName, 7 + t.headerHeight);
    auto& title = header.add<Label>(t.headerName + QStringLiteral("Title"), QRectF(0, 1, kCardWidth, 5));
    title.caption = t.title;
    title.font = ReportFont(QStringLiteral("Arial"), 9, true);

    // Left edges are running sums of the widths: 8, 20 and 15 give 0, 8 and 28. The header and the
    // rows both use them, which keeps captions and cells in line.
    std::vector<double> left;
    double x = 0;
    for (const CardColumn& c : t.columns) {
        left.push_back(x);
        x += c.width;
    }
    // Spanning captions take a row of their own each (level 0 on top, level 1 under
    // it); the columns under spans print in the rest of the header.
    int levels = 0;
    for (const CardSpan& sp : t.spans)
        levels = qMax(levels, sp.level + 1);
    // The header is divided between the span rows and the column captions, with at most 10 mm for
    // a span row. Height 30 with one level gives min(10, 15) = 10; height 20 with two levels gives
    // about 6.7.
    const double spanHeight = levels == 0 ? 0 : qMin(10.0, t.headerHeight / (levels + 1));
    // For each column, the number of span rows to leave free above its own caption; 0 means the
    // caption starts right under the title.
    std::vector<int> depth(t.columns.size(), 0);
    for (const CardSpan& sp : t.spans) {
        double w = 0;
        // The span must lie within the columns, since first + count is used as an index without a
        // check.
        for (int i = sp.first; i < sp.first + sp.count; ++i) {
            w += t.columns[size_t(i)].width;
            // The maximum makes the order of the spans irrelevant: a column under levels 0 and 1
            // ends up with 2 either way.
            depth[size_t(i)] = qMax(depth[size_t(i)], sp.level + 1);
        }
        auto& l = header.add<Label>(controlName(header, "Span"),
                                    QRectF(left[size_t(sp.first)], 7 + sp.level * spanHeight, w, spanHeight));
        l.caption = sp.caption;
        l.font = ReportFont(QStringLiteral("Arial Narrow"), 7);
        l.wordWrap = true;
        l.alignment = HAlign::Center;
        l.frameLeft = l.frameTop = l.frameRight = l.frameBottom = true;
    }
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const CardColumn& c = t.columns[i];
        // With header height 30 and spanHeight 10, a column under one span starts at 17 and is 20
        // tall, and a column without a span starts at 7 and is 30 tall. Both end at the same
        // bottom edge.
        const double top = 7 + depth[i] * spanHeight;
        const QRectF rect(left[i], top, c.width, 7 + t.headerHeight - top);
        if (c.vertical) {
            // A turned caption of several lines: one turned line beside the other, the
            // column framed once.
            const QStringList lines = c.caption.split(QLatin1Char('\n'));
            auto& frame = header.add<Label>(controlName(header, "Col"), rect);
            frame.frameLeft = frame.frameTop = frame.frameRight = frame.frameBottom = true;
            // split returns at least one element even for an empty caption, so the divisor is
            // never 0. Two lines in a column of 8 mm get 4 mm each.
            const double w = rect.width() / lines.size();
            for (int k = 0; k < lines.size(); ++k) {
                auto& l = header.add<VerticalLabel>(controlName(header, "Col"),
                                                    QRectF(rect.left() + k * w, rect.top(), w, rect.height()));
                l.caption = lines[k].trimmed();
                l.font = ReportFont(QStringLiteral("Arial Narrow"), 7);
                l.alignment = HAlign::Center;
            }
            // The turned column is complete here; going on would lay a horizontal caption over it.
            continue;
        }
        auto& l = header.add<Label>(controlName(header, "Col"), rect);
        l.caption = c.caption;
        l.font = ReportFont(QStringLiteral("Arial Narrow"), 7);
        l.wordWrap = true;
        l.alignment = HAlign::Center;
        l.frameLeft = l.frameTop = l.frameRight = l.frameBottom = true;
    }

    Band& rows = r.addBand(BandKind::SubDetail, t.bandName, t.rowHeight);
    rows.source = form.Source(t.query);
    rows.printIfEmpty = true;
    // The header is linked through its rows and is not put among the master's sub-details, so it
    // belongs to this table alone.
    rows.groupHeader = &header;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const CardColumn& c = t.columns[i];
        auto& d = rows.add<DataText>(t.query + c.field, QRectF(left[i], 0, c.width, t.rowHeight));
        d.source = rows.source;
        d.field = c.field;
        d.font = ReportFont(QStringLiteral("Arial Narrow"), 8);
        d.wordWrap = true;
        d.autoStretch = true;
        d.growWithBand = true;
        d.alignment = HAlign::Center;
        // There is no top frame, because the bottom line of the header or of the row above already
        // closes the cell.
        d.frameLeft = d.frameRight = d.frameBottom = true;
    }
    master.subDetails.push_back(&rows);
    return rows;
}

Band& CardClosingBand(TCardForm& form, Band& master)
{
    Band& b = form.Form().addBand(BandKind::SubDetail, QStringLiteral("DopInfoBand"), 24);
    auto& docs = b.add<Label>(QStringLiteral("QRLabelDocs"), QRectF(0, 3, kCardWidth, 5));
    docs.caption = QStringLiteral("Имеющаяся техническая документация:");
    docs.font = ReportFont(QStringLiteral("Arial"), 9, true);
    auto& add = b.add<Label>(QStringLiteral("QRLabelDop"), QRectF(0, 11, kCardWidth, 5));
    add.caption = QStringLiteral("Дополнительная информация:");
    add.font = docs.font;
    auto& dop = b.add<DataText>(QStringLiteral("QueryCommonDOP_INF"), QRectF(0, 17, kCardWidth, 5));
    // The band itself has no source, so this text names its query directly.
    dop.source = form.Source(QStringLiteral("QueryCommon"));
    dop.field = QStringLiteral("DOP_INF");
    dop.font = captionFont();
    // One line ends at 17 + 5 = 22, inside the band's 24; longer information depends on wrapping
    // and stretching.
    dop.wordWrap = true;
    dop.autoStretch = true;
    master.subDetails.push_back(&b);
    return b;
}
