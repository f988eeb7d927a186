#pragma once
// The report layer of the passport cards and books: a report form of bands and controls
// laid out on pages in millimetres, in place of the report components of the desktop
// platform.
//
// A form (Report) holds its bands in the order they print: a title, a page header and a
// page footer, detail bands that repeat for every row of their data source (each with
// an optional child band after it, and sub-detail bands with their group header and
// footer for the rows of a second source), and a summary after the last row. A detail
// band without a source prints once (with its sub-details); so does a sub-detail without
// one, and one over an empty source when it is set to print when empty. Prepare()
// lays the bands out top to bottom and starts a new page where a band would reach into
// the page footer; each prepared page is a recorded picture (report_pages.h).
//
// Coordinates are millimetres from the band's top-left corner; fonts are given in
// points and drawn from the Liberation families (metric twins of Arial, Arial Narrow
// and Times New Roman), which the install script installs, so a page has the same
// measures on every machine.
#include "passport/report/report_pages.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DataSet;
class QPainter;

namespace report {

// The rows a detail band repeats for, and the texts its data controls print.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The field's text in the current row ("" for null or a field it does not have).
    virtual QString text(const QString& field) const = 0;
};

// A dataset of the database layer as a data source (fields by name, displayed as their
// display text).
class DataSetSource : public DataSource {
public:
    explicit DataSetSource(DataSet& dataSet) : ds_(dataSet) { }
    void first() override;
    void next() override;
    bool eof() const override;
    QString text(const QString& field) const override;
    DataSet& dataSet() const { return ds_; }

private:
    DataSet& ds_;
};

// A font of the report: a family the layer knows ("Arial", "Arial Narrow", "Times New
// Roman" are drawn with their Liberation twins), a size in points and a style.
QFont ReportFont(const QString& family, double points, bool bold = false, bool italic = false);

enum class HAlign { Left, Right, Center };

class Band;
struct PaintContext;

// A control placed on a band.
class Control {
public:
    virtual ~Control() = default;
    QString name;
    QRectF rect;  // millimetres within the band
    QFont font = ReportFont(QStringLiteral("Arial"), 10);
    QColor color = Qt::black;
    bool transparent = true;
    QColor background = Qt::white;
    HAlign alignment = HAlign::Left;
    // Frame lines and their width in millimetres.
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
    double frameWidth = 0.2;
    bool enabled = true;  // printed at all
    // Takes the band's whole height below its top when the band stretches (the cells
    // of a table row keep one height, so that their frames meet).
    bool growWithBand = false;

    // The height the control needs at its width (more than its own when it stretches).
    virtual double neededHeight() const { return rect.height(); }
    virtual void paint(PaintContext& context, const QRectF& mm) const;

protected:
    void paintBackground(PaintContext& context, const QRectF& mm) const;
    void paintFrame(PaintContext& context, const QRectF& mm) const;
};

// A text: the caption, or what the print hook returns for this print.
class Label : public Control {
public:
    QString caption;
    bool wordWrap = false;
    bool autoStretch = false;  // grows downwards to hold its wrapped text
    // A one-line text wider than the label is printed in a smaller font that fits its
    // width (never below half its size; what is still wider is cut at the label's edge).
    bool shrinkToFit = false;
    // Called before each print with the caption; may change the text of this print.
    std::function<void(QString& text)> onPrint;

    virtual QString textToPrint() const;
    double neededHeight() const override;
    void paint(PaintContext& context, const QRectF& mm) const override;
};

// The drawing font, made smaller where the text is wider than widthUnits (report units),
// down to half its size; a text that fits keeps the font.
QFont FittedFont(const QFont& drawing, const QString& text, double widthUnits);

// A field's text of a data source.
class DataText : public Label {
public:
    DataSource* source = nullptr;
    QString field;
    QString textToPrint() const override;
};

// What the report knows itself: the date of printing or the page number.
class SysData : public Label {
public:
    enum class Kind { Date, PageNumber };
    Kind kind = Kind::Date;
    QString textToPrint() const override;
    // Set by the layout while it prints.
    int pageNumber = 0;
    QString date;
};

// A caption turned by 90 degrees, reading upwards, centred along the label's height.
class VerticalLabel : public Label {
public:
    void paint(PaintContext& context, const QRectF& mm) const override;
};

// A picture: a raster image or a recorded drawing.
class Image : public Control {
public:
    QImage image;
    QPicture picture;      // drawn when image is null
    bool stretch = false;  // fills the control, else drawn at its own size
    bool center = false;
    void paint(PaintContext& context, const QRectF& mm) const override;
    // Its own size in millimetres (3.7783375 pixels per millimetre).
    QSizeF naturalSize() const;
};

class Shape : public Control {
public:
    enum class Kind { Rectangle, HorizontalLine, VerticalLine, TopAndBottom, RightAndLeft, Circle };
    Kind kind = Kind::Rectangle;
    double penWidth = 0.2;  // millimetres
    void paint(PaintContext& context, const QRectF& mm) const override;
};

enum class BandKind { Title, PageHeader, PageFooter, Detail, Child, SubDetail, GroupHeader, GroupFooter, Summary };

class Band {
public:
    Band(BandKind kind, QString name, double height) : kind(kind), name(std::move(name)), height(height) { }
    BandKind kind;
    QString name;
    double height;  // millimetres
    bool enabled = true;
    bool forceNewPage = false;     // begins a new page (unless the page has nothing yet)
    bool printIfEmpty = false;     // a sub-detail over an empty source still prints once
    DataSource* source = nullptr;  // the rows of a detail or sub-detail band
    Band* child = nullptr;         // printed right after this band
    Band* groupHeader = nullptr;   // of a sub-detail
    Band* groupFooter = nullptr;
    std::vector<Band*> subDetails;  // of a detail band, printed after each of its rows
    // Called before each print; setting print false skips this print.
    std::function<void(Band& band, bool& print)> beforePrint;

    template <typename T> T& add(const QString& controlName, const QRectF& mm)
    {
        auto c = std::make_unique<T>();
        c->name = controlName;
        c->rect = mm;
        T& ref = *c;
        controls.push_back(std::move(c));
        return ref;
    }
    // The band's height for this print: stretching controls may make it taller.
    double printHeight() const;
    std::vector<std::unique_ptr<Control>> controls;
};

struct PageSetup {
    double width = 210;  // A4, millimetres
    double height = 297;
    double leftMargin = 20, rightMargin = 10, topMargin = 10, bottomMargin = 10;
};

class Report {
public:
    PageSetup page;
    bool firstPageHeader = true;  // the page header prints on the first page too
    bool lastPageFooter = true;   // the page footer prints on the last page too
    QString printDate;            // the text SysData dates print ("" takes today's)

    Band& addBand(BandKind kind, const QString& name, double height);
    Band* findBand(const QString& name) const;
    // A control of any band by name; nullptr when none.
    Control* findControl(const QString& name) const;
    template <typename T> T* find(const QString& name) const { return dynamic_cast<T*>(findControl(name)); }

    // Lays every band out on pages. Raises Exception when a single band is taller than
    // the page's printable height (it could never be placed).
    PreparedReport Prepare();

    std::vector<std::unique_ptr<Band>> bands;  // in the order they were added
};

// Draws a turned caption (reading upwards) centred along the rectangle's height,
// placed across its width by the alignment; painter coordinates are report units.
void DrawTurnedText(QPainter& painter, const QRectF& units, const QString& text, HAlign alignment);

}  // namespace report
