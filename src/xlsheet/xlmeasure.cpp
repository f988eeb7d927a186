#include "xlsheet/xlmeasure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "xlsheet/xlerror.h"
#include "xlsheet/xlfont.h"
#include "xlsheet/xltexts.h"

namespace {

std::once_flag g_fontsOnce;

// The Liberation family of a font name, as FamilyFor tells it.
QString LiberationFamily(const QString& fontName);

void LoadLiberationFonts()
{
    std::call_once(g_fontsOnce, [] {
        QString dir = qEnvironmentVariable("ZUVO_FONT_DIR");
        if (dir.isEmpty())
            dir = QStringLiteral("/usr/share/fonts/truetype/liberation");
        const QDir folder(dir);
        for (const QString& file : folder.entryList({QStringLiteral("Liberation*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(folder.filePath(file));
    });
}

void RequireGuiApplication()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EXLGridError(textOf(XlText::TextMeasureUnavailable));
}

// Fonts and metrics are built once per thread and font, when a measure is not known yet;
// QFontMetrics may be used from the thread that made it.
struct MetricsKey {
    QString family;
    int pixels;
    uint8_t style;
    bool operator==(const MetricsKey&) const = default;
};
size_t qHash(const MetricsKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.pixels, k.style);
}

QFont MakeQFont(const QString& family, int pixels, TFontStyles style)
{
    QFont f(family);
    f.setPixelSize(std::max(1, pixels));
    f.setBold(style.Contains(fsBold));
    f.setItalic(style.Contains(fsItalic));
    f.setUnderline(style.Contains(fsUnderline));
    f.setStrikeOut(style.Contains(fsStrikeOut));
    f.setKerning(false);  // the platform's text extents do not kern
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferMatch);
    return f;
}

// The key of a font's pixel metrics: its family, its height (the platform's default
// size, 8 points, for none) and its style.
MetricsKey MetricsKeyOf(const TXLFont& font)
{
    const int height = font.GetHeight();
    return MetricsKey{TXLQtTextMeasurer::FamilyFor(font.GetName()), height == 0 ? -11 : height,
                      font.GetStyle().ToBits()};
}

const QFontMetrics& MetricsFor(const MetricsKey& key)
{
    thread_local QHash<MetricsKey, QFontMetrics> cache;
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const TFontStyles style = TFontStyles::FromBits(key.style);
    const int height = key.pixels;
    int pixels = -height;
    if (height > 0) {
        // A positive height is the cell height (ascent + descent): find the em size
        // that gives it.
        const QFontMetrics probe(MakeQFont(key.family, height, style));
        pixels = probe.height() > 0 ? XLMulDiv(height, height, probe.height()) : height;
    }
    return *cache.insert(key, QFontMetrics(MakeQFont(key.family, pixels, style)));
}

// The design metrics of a font (no hinting), at an em of kDesignPixels.
constexpr int kDesignPixels = 1000;

const QFontMetricsF& DesignMetricsFor(const TXLFont& font)
{
    thread_local QHash<MetricsKey, QFontMetricsF> cache;
    const QString family = TXLQtTextMeasurer::FamilyFor(font.GetName());
    const MetricsKey key{family, kDesignPixels, font.GetStyle().ToBits()};
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QFont f = MakeQFont(family, kDesignPixels, font.GetStyle());
    f.setHintingPreference(QFont::PreferNoHinting);
    return *cache.insert(key, QFontMetricsF(f));
}

void Prepare()
{
    RequireGuiApplication();
    LoadLiberationFonts();
}

// Measures remembered for one set of metrics each: a document measures the same texts
// (and the same leading words of its texts, and the same characters) in row after row.
// Each thread remembers what it measured or looked up, and the process remembers what
// any thread measured: a document's job runs on a thread of its own, whose fonts Qt
// loads again (its font engines are the thread's), and a measure the process knows
// needs none of them. The fonts are the same in every thread, so are their measures.
// Each memo forgets everything when it is full.
constexpr int kMeasureMemoSize = 16384;

struct MeasureKey {
    MetricsKey font;
    // -1: the text's advance, -2: its design advance, -3: the font's height (no text),
    // else the wrapped height in that width
    int width;
    QString text;
    bool operator==(const MeasureKey&) const = default;
};
size_t qHash(const MeasureKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.font, k.width, k.text);
}

// The measures of every thread, behind the threads' own.
template <class V> class ProcessMemo {
public:
    std::optional<V> Find(const MeasureKey& key) const
    {
        std::shared_lock lock(mutex_);
        const auto it = memo_.constFind(key);
        return it == memo_.constEnd() ? std::nullopt : std::optional<V>(*it);
    }
    void Insert(const MeasureKey& key, V value)
    {
        std::unique_lock lock(mutex_);
        if (memo_.size() >= kMeasureMemoSize)
            memo_.clear();
        memo_.insert(key, value);
    }

private:
    mutable std::shared_mutex mutex_;
    QHash<MeasureKey, V> memo_;
};

// The measure of `key`: the thread's, else the process's, else measure() remembered by both.
template <class V, class Measure>
V Remembered(QHash<MeasureKey, V>& own, ProcessMemo<V>& shared, MeasureKey&& key, Measure&& measure)
{
    if (own.size() >= kMeasureMemoSize)
        own.clear();
    if (const auto it = own.constFind(key); it != own.constEnd())
        return *it;
    std::optional<V> value = shared.Find(key);
    if (!value) {
        value = measure();
        shared.Insert(key, *value);
    }
    own.insert(std::move(key), *value);
    return *value;
}

// The pixel measures: advances, the fonts' heights and wrapped heights.
QHash<MeasureKey, int>& ThreadPixels()
{
    thread_local QHash<MeasureKey, int> own;
    return own;
}
ProcessMemo<int>& ProcessPixels()
{
    static ProcessMemo<int> shared;
    return shared;
}
template <class Measure> int RememberedPixels(MeasureKey&& key, Measure&& measure)
{
    return Remembered(ThreadPixels(), ProcessPixels(), std::move(key), measure);
}

int Advance(const QFontMetrics& fm, const MetricsKey& font, const QString& text)
{
    return RememberedPixels(MeasureKey{font, -1, text}, [&] { return fm.horizontalAdvance(text); });
}

// Number of lines that one paragraph (no line breaks inside) takes in Width when broken
// between words. lineWidth(pos, scan, wordEnd) gives the width of text[pos, wordEnd):
// the line begun at pos, whose words up to scan the call before measured (scan == pos
// at a line's first word).
template <typename Width, typename LineWidth>
int GreedyLineCount(const QString& text, Width width, LineWidth&& lineWidth)
{
    if (text.isEmpty())
        return 1;
    int lines = 0;
    int pos = 0;
    const int n = int(text.size());
    while (pos < n) {
        ++lines;
        // Greedy: take words while the line (without its trailing blanks) fits.
        int lineEnd = -1;  // end of the last word that fits
        int scan = pos;
        while (scan < n) {
            int wordEnd = scan;
            while (wordEnd < n && text[wordEnd] == QLatin1Char(' '))
                ++wordEnd;
            while (wordEnd < n && text[wordEnd] != QLatin1Char(' '))
                ++wordEnd;
            const auto w = lineWidth(pos, scan, wordEnd);
            if (w > width && lineEnd >= 0)
                break;
            lineEnd = wordEnd;
            scan = wordEnd;
            if (w > width)
                break;  // a single word wider than the line stays whole
        }
        pos = lineEnd;
        while (pos < n && text[pos] == QLatin1Char(' '))
            ++pos;  // blanks at a break vanish
    }
    return lines;
}

// The same with every line measured whole by widthOf, in the unit of Width.
template <typename WidthOf, typename Width>
int WrappedLineCount(const WidthOf& widthOf, const QString& text, Width width)
{
    return GreedyLineCount(text, width,
                           [&](int pos, int, int wordEnd) { return widthOf(text.mid(pos, wordEnd - pos)); });
}

std::mutex g_defaultMutex;
std::shared_ptr<IXLTextMeasurer> g_default;

}  // namespace

QString TXLQtTextMeasurer::FamilyFor(const QString& fontName)
{
    // Remembered by the thread: a sheet measures text after text in its few fonts, most
    // often in the font it measured last (a comparison of a short name, not a hash).
    thread_local QHash<QString, QString> families;
    thread_local QString lastName, lastFamily;
    if (!lastFamily.isEmpty() && fontName == lastName)
        return lastFamily;
    auto it = families.constFind(fontName);
    if (it == families.constEnd()) {
        if (families.size() >= 64)
            families.clear();
        it = families.insert(fontName, LiberationFamily(fontName));
    }
    lastName = fontName;
    lastFamily = *it;
    return lastFamily;
}

namespace {

QString LiberationFamily(const QString& fontName)
{
    const QString name = fontName.trimmed().toLower();
    if (name.startsWith(QLatin1String("times")) ||
        (name.contains(QLatin1String("serif")) && !name.contains(QLatin1String("sans"))))
        return QStringLiteral("Liberation Serif");
    if (name.startsWith(QLatin1String("courier")) || name.contains(QLatin1String("mono")) ||
        name == QLatin1String("lucida console"))
        return QStringLiteral("Liberation Mono");
    if (name == QLatin1String("arial narrow"))
        return QStringLiteral("Liberation Sans Narrow");
    return QStringLiteral("Liberation Sans");
}

}  // namespace

QSize TXLQtTextMeasurer::TextExtent(const TXLFont& font, const QString& text)
{
    Prepare();
    const MetricsKey key = MetricsKeyOf(font);
    const int width =
        RememberedPixels(MeasureKey{key, -1, text}, [&] { return MetricsFor(key).horizontalAdvance(text); });
    return QSize(width, TextHeight(font, text));
}

int TXLQtTextMeasurer::TextHeight(const TXLFont& font, const QString&)
{
    // The last font's height, remembered by the thread: a row's cells, measured one by
    // one, share one or two fonts.
    thread_local TXLLastFontMeasure<int> last;
    return last.Get(font, [&] {
        Prepare();
        const MetricsKey key = MetricsKeyOf(font);
        return RememberedPixels(MeasureKey{key, -3, QString()}, [&] { return MetricsFor(key).height(); });
    });
}

int TXLQtTextMeasurer::WrappedTextHeight(const TXLFont& font, const QString& text, int width)
{
    if (text.isEmpty())
        return 0;
    Prepare();
    const MetricsKey metrics = MetricsKeyOf(font);
    return RememberedPixels(MeasureKey{metrics, std::max(width, 0), text}, [&] {
        const QFontMetrics& fm = MetricsFor(metrics);
        QString normalized = text;
        normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (normalized.endsWith(QLatin1Char('\n')))
            normalized.chop(1);  // a final break opens no line
        int lines = 0;
        const auto advance = [&](const QString& piece) { return Advance(fm, metrics, piece); };
        for (const QString& paragraph : normalized.split(QLatin1Char('\n')))
            lines += WrappedLineCount(advance, paragraph, std::max(width, 0));
        return lines * (fm.height() + std::max(0, fm.leading()));
    });
}

namespace {

// The point size that TextWidthPoints measures a font at.
int PointsOf(const TXLFont& font)
{
    return font.GetSize() > 0 ? font.GetSize() : 8;
}

// The design advance of a text (at an em of kDesignPixels), remembered like the pixel
// measures, by family, style and text.
double DesignAdvance(const TXLFont& font, const QString& text)
{
    thread_local QHash<MeasureKey, double> own;
    static ProcessMemo<double> shared;
    return Remembered(
        own, shared,
        MeasureKey{{TXLQtTextMeasurer::FamilyFor(font.GetName()), kDesignPixels, font.GetStyle().ToBits()}, -2, text},
        [&] { return DesignMetricsFor(font).horizontalAdvance(text); });
}

}  // namespace

namespace {

bool AddsUpAtBlanks(QStringView text);
double PieceAdvance(const TXLFont& font, QStringView piece);

// The design advance of a text that adds up at its blanks: the sum of its pieces' (each
// a word with the blanks before it), the characters that stand alone added up from
// their remembered advances. A statement's texts differ row by row and are seldom
// measured twice; their words and characters repeat. The sum is the whole text's
// advance exactly (each advance a multiple of 1/64 of a design pixel).
double AddedUpAdvance(const TXLFont& font, QStringView text)
{
    double design = 0;
    const qsizetype n = text.size();
    for (qsizetype scan = 0; scan < n;) {
        qsizetype end = scan;
        while (end < n && text[end] == u' ')
            ++end;
        while (end < n && text[end] != u' ')
            ++end;
        design += PieceAdvance(font, text.mid(scan, end - scan));
        scan = end;
    }
    return design;
}

}  // namespace

double TXLQtTextMeasurer::TextWidthPoints(const TXLFont& font, const QString& text)
{
    Prepare();
    return DesignAdvance(font, text) * PointsOf(font) / kDesignPixels;
}

double XLTextWidthPoints(IXLTextMeasurer& measurer, const TXLFont& font, const QString& text)
{
    if (!TXLQtTextMeasurer::Is(measurer) || !AddsUpAtBlanks(text))
        return measurer.TextWidthPoints(font, text);
    Prepare();
    return AddedUpAdvance(font, text) * PointsOf(font) / kDesignPixels;
}

double IXLTextMeasurer::TextWidthPoints(const TXLFont& font, const QString& text)
{
    return TextExtent(font, text).width() * 72.0 / 96.0;
}

int IXLTextMeasurer::TextHeight(const TXLFont& font, const QString& text)
{
    return TextExtent(font, text).height();
}

namespace {

// A wrapped text's line count by the engine's own measurer, for a font, a width and a
// text: the same every time, so remembered by the thread (statements repeat their
// values row after row).
struct LineCountKey {
    QString family;
    int points;
    uint8_t style;
    double width;
    QString text;
    bool operator==(const LineCountKey&) const = default;
};
size_t qHash(const LineCountKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.points, k.style, k.width, k.text);
}

bool AddsUpAtBlanks(QStringView text);
int AddedUpLineCount(const TXLFont& font, const QString& text, double width);

int MeasuredWrappedLines(IXLTextMeasurer& measurer, const TXLFont& font, const QString& text, double widthPoints);

}  // namespace

int XLWrappedLineCount(IXLTextMeasurer& measurer, const TXLFont& font, const QString& text, double widthPoints)
{
    thread_local QHash<LineCountKey, int> memo;
    const bool remember = TXLQtTextMeasurer::Is(measurer);
    // A paragraph of plain characters is added up from the characters' remembered
    // advances, in less time than looking the text up (and remembering a text that a
    // statement's next rows do not repeat) would take.
    if (remember && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && AddsUpAtBlanks(text)) {
        Prepare();
        return AddedUpLineCount(font, text, std::max(widthPoints, 0.0));
    }
    LineCountKey key;
    if (remember) {
        key = {TXLQtTextMeasurer::FamilyFor(font.GetName()), font.GetSize(), font.GetStyle().ToBits(), widthPoints,
               text};
        if (auto it = memo.constFind(key); it != memo.constEnd())
            return *it;
        if (memo.size() >= kMeasureMemoSize)
            memo.clear();
    }
    const int lines = MeasuredWrappedLines(measurer, font, text, widthPoints);
    if (remember)
        memo.insert(std::move(key), lines);
    return lines;
}

namespace {

// Whether a text's design advance is the sum of the advances of any pieces it is cut
// into at its blanks: letters, digits and punctuation of the Latin and Cyrillic
// alphabets, which the fonts draw glyph by glyph (no kerning, no shaping across a
// blank). Tabs (whose advance depends on where they stand), soft hyphens, combining
// marks, format characters and other scripts are left to be measured whole.
bool AddsUpAtBlanks(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0x17F && u != 0xAD) ||
                           (u >= 0x400 && u <= 0x482) || (u >= 0x48A && u <= 0x4FF) || (u >= 0x2010 && u <= 0x201F) ||
                           u == 0x2026 || u == 0x2116;
        if (!plain)
            return false;
    }
    return true;
}

// Whether the fonts draw a character with the same advance whatever stands beside it:
// blanks, digits, the Russian letters and the punctuation of numbers and places, for
// which the fonts have neither ligatures nor contextual forms (and kerning is off).
bool StandsAlone(char16_t u)
{
    return u == 0x20 || (u >= 0x30 && u <= 0x39) || (u >= 0x410 && u <= 0x44F) || u == 0x401 || u == 0x451 ||
           u == u',' || u == u'.' || u == u'-' || u == u'(' || u == u')' || u == u'/' || u == u':' || u == u';';
}

// The design advance of a piece of a line: a piece of characters that stand alone as
// the sum of their own advances (each measured once per font), any other measured
// whole. A statement's numbers and names differ row by row, their characters do not.
double PieceAdvance(const TXLFont& font, QStringView piece)
{
    for (const QChar c : piece)
        if (!StandsAlone(c.unicode()))
            return DesignAdvance(font, piece.toString());
    struct Advances {
        QString family;
        uint8_t style = 0;
        std::array<double, 0x460> of{};  // by character; 0: not measured yet
    };
    thread_local std::vector<Advances> fonts;
    const QString family = TXLQtTextMeasurer::FamilyFor(font.GetName());
    const uint8_t style = font.GetStyle().ToBits();
    auto it = std::find_if(fonts.begin(), fonts.end(),
                           [&](const Advances& a) { return a.style == style && a.family == family; });
    if (it == fonts.end()) {
        fonts.push_back(Advances{family, style, {}});
        it = fonts.end() - 1;
    }
    double design = 0;
    for (const QChar c : piece) {
        double& advance = it->of[c.unicode()];
        if (advance == 0)
            advance = DesignAdvance(font, QString(c));
        design += advance;
    }
    return design;
}

// The lines of one paragraph as WrappedLineCount breaks it by TextWidthPoints, the
// advance of a line's words added up word by word (each with the blanks before it)
// instead of measured again from the line's start for every word: a statement's texts
// differ row by row, their words much less. The sums are exact (the advances are
// multiples of 1/64 of a design pixel), so every comparison with the width is the one
// the whole line's measure would make.
int AddedUpLineCount(const TXLFont& font, const QString& text, double width)
{
    const int points = PointsOf(font);
    double design = 0;  // of the line's words measured so far
    return GreedyLineCount(text, width, [&](int pos, int scan, int wordEnd) {
        if (scan == pos)
            design = 0;
        design += PieceAdvance(font, QStringView(text).mid(scan, wordEnd - scan));
        return design * points / kDesignPixels;
    });
}

int MeasuredWrappedLines(IXLTextMeasurer& measurer, const TXLFont& font, const QString& text, double widthPoints)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normalized.endsWith(QLatin1Char('\n')))
        normalized.chop(1);
    const double width = std::max(widthPoints, 0.0);
    const bool qt = TXLQtTextMeasurer::Is(measurer);
    if (qt)
        Prepare();
    const auto advance = [&](const QString& piece) { return measurer.TextWidthPoints(font, piece); };
    int lines = 0;
    for (const QString& paragraph : normalized.split(QLatin1Char('\n')))
        lines += qt && AddsUpAtBlanks(paragraph) ? AddedUpLineCount(font, paragraph, width)
                                                 : WrappedLineCount(advance, paragraph, width);
    return lines;
}

}  // namespace

std::shared_ptr<IXLTextMeasurer> XLDefaultTextMeasurer()
{
    std::lock_guard lock(g_defaultMutex);
    if (!g_default)
        g_default = std::make_shared<TXLQtTextMeasurer>();
    return g_default;
}

void SetXLDefaultTextMeasurer(std::shared_ptr<IXLTextMeasurer> measurer)
{
    std::lock_guard lock(g_defaultMutex);
    g_default = std::move(measurer);
}
