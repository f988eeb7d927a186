// The report layer: bands laid out on pages, a test page with a title, page header and
// footer, detail rows with a child band and a sub-detail group, a summary, an image, a
// shape, Cyrillic text and a vertical label; saved, loaded, played to PDF (read back by
// pdftotext and pdftoppm) and to images.
#include "passport/report/report.h"
#include "passport/report/texts.h"
#include "platform/exception.h"
#include "support/qt_fonts_app.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace report;

// Rows of texts by field name.
class RowsSource : public DataSource {
public:
    explicit RowsSource(std::vector<std::map<QString, QString>> rows) : rows_(std::move(rows)) { }
    void first() override { i_ = 0; }
    void next() override { ++i_; }
    bool eof() const override { return i_ >= rows_.size(); }
    QString text(const QString& field) const override
    {
        return eof() ? QString() : rows_[i_].count(field) ? rows_[i_].at(field) : QString();
    }

private:
    std::vector<std::map<QString, QString>> rows_;
    size_t i_ = 0;
};

QImage testImage()
{
    QImage image(113, 76, QImage::Format_RGB32);  // 30 x 20 mm
    image.fill(QColor(0, 90, 200));
    QPainter p(&image);
    p.fillRect(20, 20, 40, 30, QColor(230, 40, 40));
    return image;
}

// The test page: a structure's spans over two pages.
struct TestReport {
    Report report;
    RowsSource spans;
    RowsSource supports{{{{"N", "1"}, {"MAT", "бетон"}}, {{"N", "2"}, {"MAT", "камень"}}}};

    static std::vector<std::map<QString, QString>> spanRows()
    {
        std::vector<std::map<QString, QString>> rows;
        for (int i = 1; i <= 40; ++i)
            rows.push_back({{"N_DET", QString::number(i)}, {"TYPE", QStringLiteral("Пролетное строение №%1").arg(i)}});
        return rows;
    }

    TestReport() : spans(spanRows())
    {
        report.printDate = QStringLiteral("01.03.2008");
        Band& title = report.addBand(BandKind::Title, QStringLiteral("TitleBand"), 40);
        auto& caption = title.add<Label>(QStringLiteral("TitleLabel"), QRectF(0, 0, 150, 10));
        caption.caption = QStringLiteral("Карточка №1024. Железобетонный мост");
        caption.font = ReportFont(QStringLiteral("Arial"), 14, true);
        auto& picture = title.add<Image>(QStringLiteral("Scheme"), QRectF(150, 0, 30, 20));
        picture.image = testImage();
        auto& turned = title.add<VerticalLabel>(QStringLiteral("Turned"), QRectF(0, 12, 15, 26));
        turned.caption = QStringLiteral("Опоры");
        turned.frameLeft = turned.frameRight = turned.frameTop = turned.frameBottom = true;
        auto& box = title.add<Shape>(QStringLiteral("Box"), QRectF(20, 12, 60, 26));
        box.kind = Shape::Kind::Rectangle;

        Band& header = report.addBand(BandKind::PageHeader, QStringLiteral("Header"), 8);
        header.add<Label>(QStringLiteral("HeaderLabel"), QRectF(0, 0, 180, 6)).caption = QStringLiteral("Пролеты");

        Band& detail = report.addBand(BandKind::Detail, QStringLiteral("Detail"), 6);
        detail.source = &spans;
        auto& number = detail.add<DataText>(QStringLiteral("SpanNumber"), QRectF(0, 0, 20, 6));
        number.source = &spans;
        number.field = QStringLiteral("N_DET");
        auto& type = detail.add<DataText>(QStringLiteral("SpanType"), QRectF(20, 0, 160, 6));
        type.source = &spans;
        type.field = QStringLiteral("TYPE");

        Band& child = report.addBand(BandKind::Child, QStringLiteral("Child"), 1);
        child.add<Shape>(QStringLiteral("Rule"), QRectF(0, 0, 180, 1)).kind = Shape::Kind::HorizontalLine;
        detail.child = &child;

        Band& groupHeader = report.addBand(BandKind::GroupHeader, QStringLiteral("SupportsHeader"), 6);
        groupHeader.add<Label>(QStringLiteral("SupportsCaption"), QRectF(10, 0, 100, 6)).caption =
            QStringLiteral("Опоры пролета");
        Band& sub = report.addBand(BandKind::SubDetail, QStringLiteral("Supports"), 5);
        sub.source = &supports;
        auto& material = sub.add<DataText>(QStringLiteral("SupportMaterial"), QRectF(10, 0, 100, 5));
        material.source = &supports;
        material.field = QStringLiteral("MAT");
        sub.groupHeader = &groupHeader;
        detail.subDetails.push_back(&sub);
        // Only the first span lists its supports.
        sub.beforePrint = [this](Band&, bool& print) { print = spans.text(QStringLiteral("N_DET")) == "1"; };
        groupHeader.beforePrint = sub.beforePrint;

        Band& summary = report.addBand(BandKind::Summary, QStringLiteral("Signs"), 20);
        summary.add<Label>(QStringLiteral("Made"), QRectF(0, 2, 60, 6)).caption = QStringLiteral("Карточку составил:");
        auto& date = summary.add<SysData>(QStringLiteral("Date"), QRectF(60, 2, 40, 6));
        date.kind = SysData::Kind::Date;

        Band& footer = report.addBand(BandKind::PageFooter, QStringLiteral("Footer"), 6);
        auto& page = footer.add<SysData>(QStringLiteral("Page"), QRectF(0, 0, 40, 6));
        page.kind = SysData::Kind::PageNumber;
        page.caption = QStringLiteral("Стр. ");
        auto& brand = footer.add<Label>(QStringLiteral("Brand"), QRectF(100, 0, 80, 6));
        brand.caption = QStringLiteral("Сформировано в КЕМ ЗУВО");
        brand.alignment = HAlign::Right;
        brand.font = ReportFont(QStringLiteral("Arial Narrow"), 8);
        brand.color = Qt::gray;
    }
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The share of pixels that are not white in a region of an image.
double inked(const QImage& image, const QRect& region)
{
    int dark = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++dark;
    return double(dark) / (region.width() * region.height());
}

TEST(Report, TheTestPageGoesThroughSaveLoadPdfAndImages)
{
    TestReport t;
    const PreparedReport prepared = t.report.Prepare();
    ASSERT_EQ(prepared.pageCount(), 2);  // 40 rows of 7 mm after a 40 mm title

    const PreparedReport loaded = PreparedReport::load(prepared.save());
    ASSERT_EQ(loaded.pageCount(), 2);
    EXPECT_EQ(loaded.pageSize, QSizeF(210, 297));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(loaded.toPdf(QStringLiteral("Карточка")));
    }
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char* expected :
         {"Карточка №1024. Железобетонный мост", "Пролетное строение №1", "Пролетное строение №40", "Опоры пролета",
          "бетон", "камень", "Карточку составил:", "01.03.2008", "Стр. 1", "Стр. 2", "Сформировано в КЕМ ЗУВО"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The header is on both pages, the supports printed once.
    EXPECT_EQ(text.count(QStringLiteral("Пролеты")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Опоры пролета")), 1);
    // pdftotext reads the turned caption too (as a line of its own letters).
    EXPECT_TRUE(text.contains(QStringLiteral("Опоры")));

    EXPECT_EQ(run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), pdf,
                                               dir.filePath(QStringLiteral("page"))}),
              QString());
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 2);
    QImage fromPdf(dir.filePath(pngs[0]));
    ASSERT_FALSE(fromPdf.isNull());
    EXPECT_NEAR(fromPdf.width(), 210 / 25.4 * 50, 1);

    // Our own rendering at 100 dpi (3.937 dots per mm): the picture is blue and red where
    // it was placed (20 + 150 mm from the left, below the 10 mm margin and the 8 mm page
    // header), the vertical label has ink in its middle, the page's right margin none.
    const QImage page = loaded.toImage(0, 100);
    const double d = 100 / 25.4;
    const QRgb blue = page.pixel(qRound((170 + 2) * d), qRound((18 + 2) * d));
    EXPECT_GT(qBlue(blue), 150);
    EXPECT_LT(qRed(blue), 80);
    EXPECT_GT(inked(page, QRect(qRound(21 * d), qRound(31 * d), qRound(13 * d), qRound(24 * d))), 0.02);
    EXPECT_EQ(inked(page, QRect(qRound(201 * d), 0, qRound(8 * d), page.height())), 0.0);
    EXPECT_FALSE(QImage::fromData(loaded.toPng(1, 50), "PNG").isNull());
    EXPECT_FALSE(QImage::fromData(loaded.toJpeg(1, 50, 80), "JPEG").isNull());

    if (qEnvironmentVariableIsSet("ZUVO_KEEP_REPORT_PAGE"))
        loaded.toImage(0, 100).save(qEnvironmentVariable("ZUVO_KEEP_REPORT_PAGE"));
}

TEST(Report, AVerticalLabelReadsUpwardsCentredAlongItsHeight)
{
    // A label 15 units wide and 73 high with a short caption: the ink lies in the middle
    // of its height, taller than wide.
    QImage image(150, 730, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(ReportFont(QStringLiteral("Arial"), 40));
    QFont f = p.font();
    f.setPixelSize(100);
    p.setFont(f);
    DrawTurnedText(p, QRectF(0, 0, 150, 730), QStringLiteral("ЖЖЖЖ."), HAlign::Left);
    p.end();
    int top = image.height(), bottom = 0, left = image.width(), right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(top, bottom);
    EXPECT_GT(bottom - top, 2 * (right - left));  // turned: runs along the height
    EXPECT_NEAR((top + bottom) / 2.0, 365, 30);   // centred along the height
    EXPECT_LT(left, 40);                          // aligned left
    // Reading upwards with the baseline on the right: the closing full stop is the top
    // of the ink, and it sits in the right half of the line.
    int stopLeft = image.width();
    for (int y = top; y < top + 8; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                stopLeft = std::min(stopLeft, x);
    EXPECT_GT(stopLeft, (left + right) / 2);
    // An empty caption draws nothing.
    QImage empty(150, 730, QImage::Format_RGB32);
    empty.fill(Qt::white);
    QPainter q(&empty);
    DrawTurnedText(q, QRectF(0, 0, 150, 730), QString(), HAlign::Left);
    q.end();
    EXPECT_EQ(inked(empty, empty.rect()), 0.0);
}

TEST(Report, ABandTallerThanThePageAndABrokenPageFileAreRefused)
{
    Report r;
    r.addBand(BandKind::Detail, QStringLiteral("Huge"), 400);
    EXPECT_THROW(r.Prepare(), Exception);
    for (const QByteArray& bad : {QByteArray(), QByteArray("ZQRP"), QByteArray("XXXX0000000000000000"),
                                  TestReport().report.Prepare().save().left(200)})
        EXPECT_THROW(PreparedReport::load(bad), Exception);
}

TEST(Report, StretchingLabelsGrowTheirBand)
{
    Report r;
    Band& b = r.addBand(BandKind::Detail, QStringLiteral("Text"), 5);
    auto& l = b.add<Label>(QStringLiteral("Long"), QRectF(0, 0, 30, 5));
    l.caption = QString(40, QChar(u'ж')).replace(10, 1, QChar(u' ')).replace(25, 1, QChar(u' '));
    l.wordWrap = true;
    EXPECT_DOUBLE_EQ(b.printHeight(), 5);
    l.autoStretch = true;
    EXPECT_GT(b.printHeight(), 9);
}

}  // namespace

TEST(Report, ALongOneLineTextShrinksToItsLabelsWidth)
{
    const QFont drawing = [] {
        QFont f(ReportFont(QStringLiteral("Arial"), 11, true));
        f.setPixelSize(388);  // 11 points in report units
        return f;
    }();
    const QString title = QStringLiteral("Карточка №4. Железнодорожный тоннель");
    const double full = QFontMetricsF(drawing).horizontalAdvance(title);
    ASSERT_GT(full, 0);
    struct Case {
        double width;  // share of the text's own width
        bool shrinks;
    };
    for (const Case& c : {Case{1.2, false}, Case{0.8, true}, Case{0.55, true}}) {
        const double width = full * c.width;
        const QFont f = FittedFont(drawing, title, width);
        const double advance = QFontMetricsF(f).horizontalAdvance(title);
        EXPECT_LE(advance, width) << c.width;
        if (!c.shrinks) {
            EXPECT_EQ(f.pixelSize(), drawing.pixelSize());
            continue;
        }
        EXPECT_LT(f.pixelSize(), drawing.pixelSize()) << c.width;
        // As large as fits: one unit more is wider than the label.
        QFont larger(f);
        larger.setPixelSize(f.pixelSize() + 1);
        EXPECT_GT(QFontMetricsF(larger).horizontalAdvance(title), width) << c.width;
    }
    // Never below half the size: a label far too narrow keeps half and cuts the rest.
    EXPECT_EQ(FittedFont(drawing, title, full * 0.1).pixelSize(), drawing.pixelSize() / 2);
    EXPECT_EQ(FittedFont(drawing, QString(), 10).pixelSize(), drawing.pixelSize());
}
