/*
 * Builds the blank sheets of the nine tables, ready for values to be written into their framed
 * cells. layoutOf describes one table as data: title, column headings and captioned rows, numbered
 * relative to the start of a block. BuildAgu13Template sizes the sheet and passes that description
 * to writeBlock, once at offset 0 for the single form or twice at the offsets in kTables for the
 * two-block form. The row numbers in kTables and those in layoutOf describe the same sheets, so a
 * row added or moved in one has to be checked against the other.
 */
#include "statforms/agu13_layouts.h"

#include "documents/common/doc_sheets.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlsheet.h"

#include <algorithm>
#include <vector>

namespace agu13_layouts {

// letter, key, upper, lower, compile column, rows, break, portrait, progress.
const Agu13TableInfo kTables[kAgu13TableCount] = {
    {"А", "A", 2, 17, 17, 15, 30, 16, false, 15, 15, 52}, {"Б", "B", 1, 24, 2, 22, 45, 24, false, 25, 20, 54},
    {"В", "V", 1, 30, 2, 28, 57, 30, false, 35, 24, 58},  {"Г", "G", 1, 24, 3, 24, 47, 26, false, 45, 28, 60},
    {"Д", "D", 1, 19, 2, 20, 38, 21, false, 55, 32, 64},  {"Е", "E", 1, 23, 2, 23, 45, 25, true, 65, 36, 68},
    {"Ж", "J", 1, 19, 2, 19, 37, 21, false, 75, 40, 72},  {"З", "Z", 1, 10, 4, 11, 20, 12, false, 80, 44, 76},
    {"И", "I", 1, 29, 2, 29, 57, 31, true, 90, 48, 84},
};

// One line of a table below the headings. The default for framed lets the lists in layoutOf give
// just a number and a caption for ordinary data rows.
struct Row {
    // Relative to the block: writeBlock adds the offset, so row 6 of table Б lands on sheet row 30
    // in the lower block (24 + 6).
    int row;
    const char* caption;
    bool framed = true;  // a row of data cells (false: a heading line of the table)
};

// What writeBlock needs to draw a table. The captions are plain pointers to string literals, so
// copying or returning a Layout never leaves them dangling.
struct Layout {
    const char* title;
    // Also the width in columns of the merged heading lines and of the unframed rows.
    int lastColumn;
    // Has to leave room above it for the two title lines. In these tables the first row sits at
    // headerRow + 2, straight after the column numbers.
    int headerRow;                     // the column headings; the row below holds the column numbers
    // Needs at least lastColumn entries, because writeBlock indexes it for each column without
    // checking the size.
    std::vector<const char*> headers;  // columns 1..lastColumn
    // Kept in ascending row order: the single-block form takes its height from the last element,
    // and table И patches one entry by its position.
    std::vector<Row> rows;
};

// Eighteen entries, matching the literal loop bound in table В; a change in the count must be made
// in both places and moves the total row after them.
const char* const kLengthClasses[] = {
    "Менее 3",         "3-12 исключит",    "12-16 исключит",   "16-20 исключит",   "20-25 исключит",   "25-30 исключит",
    "30-40 исключит",  "40-50 исключит",   "50-60 исключит",   "60-70 исключит",   "70-80 исключит",   "80-90 исключит",
    "90-100 исключит", "100-110 исключит", "110-130 исключит", "130-150 исключит", "150-160 исключит", "160 и более"};
// Eleven entries, matching the loop bound in table Г, where the two closing rows have fixed
// numbers right after them.
const char* const kYearRanges[] = {"До 1884",   "1884-1896", "1897-1907", "1908-1922", "1923-1932",     "1933-1940",
                                   "1941-1945", "1946-1955", "1956-1965", "1966-1970", "1971 и позднее"};

// Returns a fresh description of table `index`. The sheet variant changes the set of rows in
// tables А and Д and the wording in table И; ago12Module matters only for one caption of table И.
// Row numbers stay relative to the block in both variants.
Layout layoutOf(int index, Agu13TemplateKind kind)
{
    const bool ago = kind.ago1Sheet;
    switch (index) {
    case 0: {
        Layout l{"А. ОБЩАЯ ХАРАКТЕРИСТИКА МОСТОВ, ВИАДУКОВ, ПУТЕПРОВОДОВ, ПЕШЕХОДНЫХ МОСТОВ И ТОННЕЛЕЙ",
                 18,
                 4,
                 {"Наименование сооружений", "Общее кол-во соору- жений, шт.",
                  "Полная длина поверху между задними стенками, м", "Опоры: каменные и бетонные, м3",
                  "Опоры: железобетонные, м3", "в т.ч. предварительно напряженные, м3", "Опоры: деревянные, м3",
                  "Опоры: металлические, т", "Пролетные строения: металлические, шт.", "металлические, т",
                  "каменные и бетонные, шт.", "каменные и бетонные, м3", "железобетонные, шт.", "железобетонные, м3",
                  "в т.ч. предварительно напряженные, шт.", "в т.ч. предварительно напряженные, м3", "деревянные, шт.",
                  "деревянные, м3"},
                 {{6, "I.Постоянные Всего   в том числе:"},
                  {7, "а) металлич. на пост опорах"},
                  {8, "б) массивные"},
                  {9, "в) смешанные *)"},
                  {10, "II.Временные Всего**)          "}}};
        // Row 11 means different things on the two forms: the grand total here, the first of nine
        // further rows in the other branch. With the total as its last row, the upper block ends
        // at sheet row 13 (offset 2 + 11), above the "Составлено" line on row 15.
        if (ago) {
            l.rows.push_back({11, "ВСЕГО"});
        } else {
            l.rows.insert(l.rows.end(), {{11, "III.Путепроводы автодорожные на балансе ж.д. - Всего"},
                                         {12, "а) постоянные"},
                                         {13, "б) временные"},
                                         {14, "IV.Пешеходные мосты - Всего"},
                                         {15, "а) длина без сходов"},
                                         {16, "б) длина сходов"},
                                         {17, "V.Пешеходные тоннели - Всего"},
                                         {18, "а) длина без сходов"},
                                         {19, "б) длина сходов"}});
        }
        return l;
    }
    case 1:
        return {"Б. ХАРАКТЕРИСТИКА МОСТОВ, ВИАДУКОВ И ПУТЕПРОВОДОВ ПО ИХ ДЛИНЕ И КОЛИЧЕСТВУ ПУТЕЙ НА НИХ",
                7,
                4,
                {"Наименование", "Кол-во, шт.", "Полная длина, м.", "Металлические на массивных и металлических опорах",
                 "Массивные", "Смешанные", "Временные"},
                {{6, "ОБЩЕЕ КОЛИЧЕСТВО"},
                 {7, "в том числе по длине:", false},
                 {8, "менее 25 м"},
                 {9, "от 25 до 100 м включительно"},
                 {10, "от 101 до 300 м включительно"},
                 {11, "более 300 м"},
                 {12, "по количеству путей:", false},
                 {13, "однопутные"},
                 {14, "двухпутные"},
                 {15, "многопутные"},
                 {16,
                  "По строкам количества путей дается развернутая длина (полная длина, умноженная на число "
                  "путей)",
                  false}}};
    // After the span length, the headings run in pairs of pieces and tonnes through column 23;
    // column 24 alone holds a length.
    case 2: {
        Layout l{"В. МЕТАЛЛИЧЕСКИЕ ПРОЛЕТНЫЕ СТРОЕНИЯ ПО РАСЧЕТНЫМ НОРМАМ",
                 24,
                 5,
                 {"Длина пролета, м",
                  "Всего, шт.",
                  "Всего, т",
                  "До 1884 г включит., шт.",
                  "До 1884 г включит., т",
                  "1896 г., шт.",
                  "1896 г., т",
                  "1907 г., шт.",
                  "1907 г., т",
                  "1925 г., шт.",
                  "1925 г., т",
                  "Н7 по ТУ До 1947 г., шт.",
                  "Н7 по ТУ До 1947 г., т",
                  "Н7 по ТУ 1947 г., шт.",
                  "Н7 по ТУ 1947 г., т",
                  "Н8 по ТУ До 1947 г., шт.",
                  "Н8 по ТУ До 1947 г., т",
                  "Н8 по ТУ 1947 г., шт.",
                  "Н8 по ТУ 1947 г., т",
                  "С14, шт.",
                  "С14, т",
                  "Н6, ФД и неизвестных расчетных норм, шт.",
                  "Н6, ФД и неизвестных расчетных норм, т",
                  "Общая длина пролетных строений, м"},
                 {}};
        // Classes take rows 7 to 24, so the total below them is fixed at 25.
        for (int i = 0; i < 18; ++i)
            l.rows.push_back({7 + i, kLengthClasses[i]});
        l.rows.push_back({25, "ИТОГО:"});
        return l;
    }
    case 3: {
        Layout l{"Г. РАСПРЕДЕЛЕНИЕ ЖЕЛЕЗНОДОРОЖНЫХ МОСТОВ, ВИАДУКОВ И ПУТЕПРОВОДОВ ПО ГОДАМ ПОСТРОЙКИ",
                 11,
                 7,
                 {"Годы постройки", "Всего сооружений: Кол-во, шт.", "Всего сооружений: Полная длина, м",
                  "Металлические: Кол-во, шт.", "Металлические: Полная длина, м", "Массивные: Кол-во, шт.",
                  "Массивные: Полная длина, м", "Смешанные: Кол-во, шт.", "Смешанные: Полная длина, м",
                  "Временные: Кол-во, шт.", "Временные: Полная длина, м"},
                 {}};
        // Year ranges take rows 9 to 19; the unknown years and the total follow on 20 and 21.
        for (int i = 0; i < 11; ++i)
            l.rows.push_back({9 + i, kYearRanges[i]});
        l.rows.push_back({20, "Неизвестных лет постройки"});
        l.rows.push_back({21, "ИТОГО:"});
        return l;
    }
    case 4: {
        Layout l{"Д. ТРУБЫ И ЛОТКИ",
                 7,
                 5,
                 {"Наименование", "ВСЕГО", "металлические", "каменные и бетонные", "железобетонные ", "деревянные",
                  "смешанной конструкции"},
                 {{7, "ТРУБЫ", false},
                  {8, "Общее количество, шт."},
                  {9, "Общая длина, п.м."},
                  {10, "Общий объем, м3"},
                  {11, "Общий вес, т"},
                  {12, "Развернутая длина, п.м.*)"}}};
        // The trays section starts where the one before it ends: at 13 straight after the pipes,
        // or at 18 when the five rows 13 to 17 are inserted first. The two-block form depends on
        // the shorter list: its upper block then ends on sheet row 18, above the "Составлено" line
        // on row 20, while trays up to row 22 would run past it.
        const int trays = ago ? 13 : 18;
        if (!ago)
            l.rows.insert(l.rows.end(), {{13, "МОСТ-ТРУБЫ", false},
                                         {14, "Общее количество, шт."},
                                         {15, "Общая длина, п.м."},
                                         {16, "Общий объем, м3"},
                                         {17, "Общий вес, т"}});
        // Appended last in both variants, which keeps the rows ascending and the last element the
        // lowest row.
        l.rows.insert(l.rows.end(), {{trays, "ЛОТКИ ПОПЕРЕЧНЫЕ", false},
                                     {trays + 1, "Общее количество, шт."},
                                     {trays + 2, "Общая длина, п.м."},
                                     {trays + 3, "Общий объем, м3"},
                                     {trays + 4, "Общий вес, т"}});
        return l;
    }
    case 5:
        return {"Е. ТОННЕЛИ, ГАЛЕРЕИ И ПРОЧИЕ СООРУЖЕНИЯ",
                4,
                5,
                {"Наименование сооружений", "КОЛИЧЕСТВО СООРУЖЕНИЙ, шт ", "ОБЩАЯ ДЛИНА (полная), п.м.",
                 "ОБЩАЯ ДЛИНА (развернутая), п.м."},
                {{7, "Тоннели *) - Всего"},
                 {8, "однопутные"},
                 {9, "двухпутные"},
                 {10, "Галереи *) - Всего"},
                 {11, "однопутные"},
                 {12, "двухпутные"},
                 {13, "Сифоны"},
                 {14, "Дюкеры"},
                 {15, "Акведуки и акватоннели"},
                 {16, "Фильтрующие насыпи"},
                 {17, "Путепроводы тоннельного типа*) "},
                 {18, "Подпорные стенки"},
                 {19, "Коллекторы"},
                 {20, "Селеспуски"}}};
    case 6:
        return {"Ж. ПЕРЕСЕЧЕНИЯ ЖЕЛЕЗНЫХ ДОРОГ С  АВТОМОБИЛЬНЫМИ В РАЗНЫХ УРОВНЯХ, ПЕШЕХОДНЫЕ МОСТЫ И  ТОННЕЛИ",
                6,
                6,
                {"Наименование", "ВСЕГО", "железобетонные ", "металлические", "смешанные", "временные"},
                {{8, "Путепроводы железнодорожные через железные дороги, автомобильные дороги и трамвайные пути, шт."},
                 {9, "Путепроводы автодорожные, находящиеся на балансе железной дороги, шт."},
                 {10, "То же, находящиеся на балансе других организаций, шт."},
                 {11, "ПЕШЕХОДНЫЕ МОСТЫ, шт."},
                 {12, "Общая длина, п.м."},
                 {13, "Развернутая длина, п.м."},
                 {14, "ПЕШЕХОДНЫЕ ТОННЕЛИ, шт."},
                 {15, "Общая длина, п.м."},
                 {16, "Развернутая длина, п.м."},
                 {18, "Примечание:\tРазвернутая длина пешеходного моста (тоннеля) - длина моста (тоннеля) со сходами.",
                  false}}};
    case 7: {
        Layout l{"З. ОКРАСКА МЕТАЛЛИЧЕСКИХ ПРОЛЕТНЫХ СТРОЕНИЙ И ОПОР", 20, 5, {}, {}};
        // Filled to the full twenty columns first, because writeBlock reads a heading for each
        // column; those not named below stay framed but blank.
        l.headers.assign(20, "");
        l.headers[0] = "Дистанция";
        l.headers[1] = "Окрашено по годам, т ";
        l.headers[17] = "Запущенность по окраске, т";
        l.headers[18] = "Запущенность по окраске, %";
        l.headers[19] = "Итого";
        // Two framed rows without captions: the row names are not part of the template here.
        l.rows.push_back({7, ""});
        l.rows.push_back({8, ""});
        return l;
    }
    // Table И, index 8. Any other value would land here too, so the range of `index` is not
    // checked by this switch.
    default: {
        Layout l{
            "И. ДЕФЕКТНОСТЬ СООРУЖЕНИЙ",
            3,
            4,
            {"Наименование элементов", "Всего ", "В т.ч дефектных"},
            {{6, "Железобетонные пролетные строения, м3"},
             {7, "Бетонные и каменные пролетные строения, м3"},
             {8, "Металлические пролетные строения, т"},
             {9, "Опоры, м3"},
             {10, ago ? "Гидроизоляция балластных корыт, м2" : "Гидроизоляция балластных корыт, п.м."},
             {11, ago ? "Мостовые, мауэрлатные и подферменные брусья, тыс.п.м."
                      : "Мостовые, мауэрлатные и подферменные брусья, п.м."},
             {12, ago ? "Металлические поперечины, тыс.п.м." : "Металлические поперечины, п.м."},
             {13, ago ? "Железобетонные плиты безбалласного мостового полотна, тыс.п.м."
                      : "Железобетонные плиты безбалласного мостового полотна, п.м."},
             {14, ago ? "Мостовой настил - Всего,  тыс.м2 В том числе:" : "Мостовой настил - Всего,  м2 В том числе:"},
             {15, "деревянный:"},
             {16, "железобетонный:"},
             {17, "металлический:"},
             {18, ago ? "Охранные приспособления - всего, тыс.п.м. В том числе:"
                      : "Охранные приспособления - всего, п.м. В том числе:"},
             {19, "контррельсы:"},
             {20, "контруголки:"},
             {21, "охранные брусья:"},
             {22, "охранные уголки:"},
             {23, "Уравнительные приборы, шт."},
             {24, ""},
             {25, "Смотровые приспособления:", false},
             {26, "металлические, т:"},
             {27, ago ? "деревянные, м3:" : "деревянные, м2:"}}};
        // The caption depends on both flags, giving four wordings, so it is chosen here instead of
        // in the list above.
        const char* ballast = nullptr;
        if (kind.ago12Module)
            ballast = ago ? "Мостовые полотно на балласте, тыс.п.м." : "Мостовые полотно на балласте, п.м.";
        else
            ballast = ago ? "Мостовое полотно на балласте, тыс.п.м." : "Мостовое полотно с ездой на балласте, п.м.";
        // Element 18 is row 24, left blank in the list, since the rows run without gaps from 6 (6
        // + 18 = 24). Inserting a row before it would put the caption on the wrong line.
        l.rows[18].caption = ballast;
        return l;
    }
    }
}

constexpr int kCaptionWidth = 230;
constexpr int kColumnWidth = 62;

// Sets all four sides, so a cell's frame does not depend on its neighbours being framed as well.
void frame(TXLCell* cell)
{
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    for (TXLSide side : {sLeft, sTop, sRight, sBottom})
        cell->SetBorder(side, line);
}

// Formats a cell and returns it, so that callers can frame or widen it in the same expression.
// Column comes before row here, as in GetCell.
TXLCell* put(TXLSheet& sheet, int col, int row, const QString& text, int size, bool bold, THorzAlign align, bool wrap)
{
    TXLCell* cell = sheet.GetCell(col, row);
    cell->SetLayout(TXLLayout{align, vaCenter, 1, wrap ? wmWrapWords : wmClip});
    cell->GetFont().SetSize(size);
    if (bold)
        cell->GetFont().SetStyle(TFontStyles{fsBold});
    // An empty text leaves the value untouched, so a data cell gets its format and no value of its
    // own.
    if (!text.isEmpty())
        cell->SetValue(Variant(text));
    return cell;
}

// A row at least as tall as the wrapped lines of the text of its cell. Where no text can
// be measured (a process without the graphics subsystem) the row keeps its height: the
// heights only serve the look of the printed form.
void fitRow(TXLSheet& sheet, TXLCell& cell, int row, const QString& text)
{
    int height = 0;
    try {
        // Only grid errors count as "cannot be measured"; any other exception goes on to the
        // caller.
        height = CalcCellTextHeight(cell, text);
    } catch (const EXLGridError&) {
        return;
    }
    // Rows only ever grow here, so a shorter text fitted later cannot shrink a row that a longer
    // one needed.
    if (height > sheet.GetSize(row, 1))
        sheet.SetSize(row, 1, height);
}

// A heading line over the table's width: merged from column 1 to the last column, its
// row as tall as the heading's lines (the readers of the workbook wrap its text).
void heading(TXLSheet& sheet, const Layout& l, int row, const QString& text, THorzAlign align)
{
    TXLCell* cell = put(sheet, 1, row, text, 10, true, align, true);
    // Widened before fitRow, which hands this same cell to the measuring call.
    cell->SetWidth(l.lastColumn);
    fitRow(sheet, *cell, row, text);
}

// The block of the table at row offset `offset`; `number0` the first form column
// number of the AGO-1 form (0: the columns numbered from 1). Its two heading lines
// start `titleShift` rows below the offset (in the blank rows above the column
// headings), so that they follow a page break or a line of the block above.
void writeBlock(TXLSheet& sheet, const Layout& l, int offset, const QString& blockTitle, int number0,
                int titleShift = 0)
{
    // The single-block form passes no block title, so its table title goes to row 1 and nothing is
    // written to row 0.
    if (!blockTitle.isEmpty())
        heading(sheet, l, offset + titleShift, blockTitle, haCenter);
    heading(sheet, l, offset + titleShift + 1, QString::fromUtf8(l.title), haLeft);
    // Unlike the two titles, the column headings ignore titleShift: they and the rows below stay
    // at fixed distances from the offset, which is what lets data cells be addressed by offset
    // plus row.
    const int head = offset + l.headerRow;
    // A fixed height; the column headings wrap but are not passed to fitRow.
    sheet.SetSize(head, 1, 75);
    for (int c = 1; c <= l.lastColumn; ++c) {
        frame(put(sheet, c, head, QString::fromUtf8(l.headers[size_t(c - 1)]), 7, false, haCenter, true));
        // With number0 = 97 and three columns this gives 97, 98, 99; with 0 it gives 1, 2, 3.
        const int number = number0 > 0 ? number0 + c - 1 : c;
        frame(put(sheet, c, head + 1, QString::number(number), 7, false, haCenter, false));
    }
    for (const Row& r : l.rows) {
        const int row = offset + r.row;
        const QString text = QString::fromUtf8(r.caption);
        // An unframed row is a bold line without wrapping; a framed one is plain and wraps within
        // the caption column.
        TXLCell* caption = put(sheet, 1, row, text, 8, !r.framed, haLeft, r.framed);
        if (!r.framed)
            caption->SetWidth(l.lastColumn);
        // The readers of the workbook wrap a row name that is wider than its cell.
        fitRow(sheet, *caption, row, text);
        // An unframed row is one merged cell over the table's width, so it gets no data cells.
        if (!r.framed)
            continue;
        frame(caption);
        // Column 1 already holds the caption. The empty cells are right-aligned and framed now, so
        // values set later need no formatting of their own.
        for (int c = 2; c <= l.lastColumn; ++c)
            frame(put(sheet, c, row, QString(), 8, false, haRight, false));
    }
}

}  // namespace agu13_layouts

using namespace agu13_layouts;

// `index` must be 0 to 8, as the array is read without a check. The reference is to a constant
// with static storage, so it may be kept.
const Agu13TableInfo& Agu13Table(int index)
{
    return kTables[index];
}

// Sizes and default dimensions are set first, then the blocks are drawn, then the lines that
// belong to one form only. `index` must be 0 to 8 because it is used directly on kTables.
void BuildAgu13Template(TXLSheet& sheet, int index, Agu13TemplateKind kind)
{
    const Layout l = layoutOf(index, kind);
    const Agu13TableInfo& t = kTables[index];
    // The final digit tells the two forms of a table apart: table А gives "Sheet_A1" for the
    // two-block form and "Sheet_A0" for the other.
    sheet.Name = QStringLiteral("Sheet_%1%2").arg(QString::fromLatin1(t.sheetKey)).arg(kind.ago1Sheet ? 1 : 0);
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.PrintGridLines = false;
    sheet.SetDefSize(0, kColumnWidth);
    // This is also the height that fitRow starts from, so it has to be set before the blocks are
    // written.
    sheet.SetDefSize(1, 17);
    // The index of the last row, not a count: one below the second "Составлено" line, or two below
    // the last caption. Table А gives 31 (30 + 1) on the two-block form and 21 (19 + 2) on the
    // other.
    const int lastRow = kind.ago1Sheet ? t.compileRow2 + 1 : l.rows.back().row + 2;
    // Two more than the table's columns: a narrow margin column 0 on the left and one after
    // lastColumn on the right, both given width 10 below.
    sheet.SetCount(0, l.lastColumn + 2);
    // One more than lastRow because rows count from 0.
    sheet.SetCount(1, lastRow + 1);
    sheet.SetSize(0, 0, 10);
    sheet.SetSize(1, 0, kCaptionWidth);
    sheet.SetSize(l.lastColumn + 1, 0, 10);
    if (!kind.ago1Sheet) {
        writeBlock(sheet, l, 0, QString(), 0);
        // Row 2 is free on this form: the title is on row 1 and the column headings start at row 4
        // or lower.
        put(sheet, 1, 2, QStringLiteral("Форма АГУ-4, Таблица №13"), 8, false, haLeft, false);
    } else {
        // Only table И continues a numbering, on both of its blocks; the others number their
        // columns from 1.
        const int number0 = index == 8 ? 97 : 0;
        writeBlock(sheet, l, t.upperOffset,
                   QStringLiteral("Таблица 12.  ИСКУССТВЕННЫЕ СООРУЖЕНИЯ (главные и станционные пути)"), number0);
        // The lower block's headings begin on the page after the break, below the
        // "Составлено" line of the upper block.
        const int lowerShift = std::max(0, std::max(t.breakRow, t.compileRow1 + 1) - t.lowerOffset);
        // The second title line sits at lowerShift + 1 and must stay above the column headings.
        // Table И is the tightest: shift 2 gives 3, against a headerRow of 4. The check is
        // compiled out when Qt assertions are disabled, so new offsets need a run with them on.
        Q_ASSERT(lowerShift + 1 < l.headerRow);
        writeBlock(sheet, l, t.lowerOffset, QStringLiteral("Таблица 12.  ИСКУССТВЕННЫЕ СООРУЖЕНИЯ (подъездные пути)"),
                   number0, lowerShift);
        // Both lines use absolute sheet rows, with no block offset added.
        for (int row : {t.compileRow1, t.compileRow2}) {
            // The label over the two columns before the date's (one when the first is the
            // wide column of the row names).
            const int labelColumn = std::max(1, t.compileColumn - 2);
            // Table А has its date in column 17, so the label starts at 15 and spans two columns;
            // table Б has it in column 2, so the label starts at 1 and spans one. Either way it
            // ends right before the date.
            put(sheet, labelColumn, row, QStringLiteral("Составлено"), 8, false, haRight, false)
                ->SetWidth(t.compileColumn - labelColumn);
            // Left empty: the date is written into this cell when a document is built. It spans
            // two columns to give the text room.
            put(sheet, t.compileColumn, row, QString(), 8, false, haLeft, false)->SetWidth(2);
        }
    }
    // Applies to one sheet only: table А in its single-block form, made for the table-12 module.
    // The cell lies in the margin, outside the table.
    if (kind.ago12Module && index == 0 && !kind.ago1Sheet)
        sheet.GetCell(0, 0)->SetValue(Variant(QStringLiteral("7")));
}
