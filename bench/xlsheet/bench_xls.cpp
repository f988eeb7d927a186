// Writing a 10,000 x 20 sheet as an Excel 97 workbook (.xls), next to libxlsxwriter
// writing the same cells to an .xlsx file in the same run. Prints the time ratios and
// the file sizes.
//
//   BM_XlsWorkbook      the BIFF8 writer alone (TBIFF8Stream, cells given as values)
//   BM_XlsFromSheet     the whole export of a filled TXLSheet (SaveSheetToXLSBytes)
//   BM_XlsxLibrary      libxlsxwriter, the same values, to a temporary .xlsx file
#include "common/bench_report.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/biff8/biff8_workbook.h"
#include "xlsheet/xlsheet.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 20;

// The cells of a statement: ids, kilometres and lengths as numbers, names and materials
// from small dictionaries (reference data repeats), remarks that are mostly unique.
struct CellValue {
    bool isNumber;
    double number;
    QString text;
};

const std::vector<CellValue>& cells()
{
    static const std::vector<CellValue> all = [] {
        const char* names[] = {"Мост через р. Кама",      "Труба водопропускная", "Путепровод", "Пешеходный мост",
                               "Тоннель железнодорожный", "Подпорная стена",      "Лоток",      "Галерея"};
        const char* materials[] = {"ж/б", "металл", "камень", "дерево", "сталежелезобетон"};
        std::vector<CellValue> v;
        v.reserve(size_t(kRows) * kCols);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                switch (c % 5) {
                case 0: v.push_back({true, double(8300000 + r), {}}); break;
                case 1: v.push_back({true, r * 0.125 + c, {}}); break;
                case 2: v.push_back({false, 0, QString::fromUtf8(names[(r + c) % 8])}); break;
                case 3: v.push_back({false, 0, QString::fromUtf8(materials[(r * 7 + c) % 5])}); break;
                default: v.push_back({false, 0, QStringLiteral("Примечание %1-%2").arg(r).arg(c)}); break;
                }
            }
        return v;
    }();
    return all;
}

std::map<std::string, double> g_sizes;

void BM_XlsWorkbook(benchmark::State& state)
{
    QByteArray file;
    TBIFF8Font font;
    font.Name = QStringLiteral("Arial");
    for (auto _ : state) {
        TBIFF8Stream wb(kCols, kRows);
        const auto& v = cells();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const CellValue& cell = v[size_t(r) * kCols + c];
                wb.SetCell(c, r, 0, xlAlignLeft | xlAlignBottom | xlAlignWrap, &font,
                           cell.isNumber ? TBIFF8Value::fromNumber(cell.number) : TBIFF8Value::fromText(cell.text));
            }
        file = wb.SaveToCompoundFile();
        benchmark::DoNotOptimize(file.data());
    }
    g_sizes["xls"] = double(file.size());
}

TXLSheet& filledSheet()
{
    static TXLSheet* sheet = [] {
        auto* s = new TXLSheet;
        s->SetCount(0, kCols);
        s->SetCount(1, kRows);
        const auto& v = cells();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const CellValue& cell = v[size_t(r) * kCols + c];
                if (cell.isNumber)
                    s->CreateCell(TXLCDouble::StaticClass(), c, r)->SetAsFloat(cell.number);
                else
                    s->GetCell(c, r)->SetAsString(cell.text);
            }
        return s;
    }();
    return *sheet;
}

void BM_XlsFromSheet(benchmark::State& state)
{
    TXLSheet& sheet = filledSheet();
    QByteArray file;
    for (auto _ : state) {
        file = SaveSheetToXLSBytes(sheet, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(file.data());
    }
    g_sizes["sheet"] = double(file.size());
}

void BM_XlsxLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QDir(dir.path()).filePath(QStringLiteral("bench.xlsx")).toUtf8();
    const auto& v = cells();
    // UTF-8 texts prepared outside the timing, as the writer above gets QStrings.
    std::vector<QByteArray> utf8(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        if (!v[i].isNumber)
            utf8[i] = v[i].text.toUtf8();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const size_t i = size_t(r) * kCols + c;
                if (v[i].isNumber)
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v[i].number, nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), utf8[i].constData(), nullptr);
            }
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    g_sizes["xlsx"] = double(QFileInfo(QString::fromUtf8(path)).size());
}

BENCHMARK(BM_XlsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_XlsFromSheet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_XlsxLibrary)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] {
        cells();
        filledSheet();  // built outside the timings
    });

    std::printf("\n%d x %d cells:\n", kRows, kCols);
    for (const char* name : {"BM_XlsWorkbook", "BM_XlsFromSheet"}) {
        if (const auto c = zuvo_bench::compare(reporter, name, "BM_XlsxLibrary"))
            std::printf("%-16s %.1f ms, libxlsxwriter %.1f ms, ratio ours/libxlsxwriter %.2f\n", name + 3, c.ours,
                        c.ref, c.ratio());
    }
    std::printf("file sizes: .xls %.0f bytes (from the sheet %.0f), .xlsx (libxlsxwriter) %.0f bytes, "
                "ratio .xls/.xlsx %.2f\n",
                g_sizes["xls"], g_sizes["sheet"], g_sizes["xlsx"],
                g_sizes["xlsx"] > 0 ? g_sizes["xls"] / g_sizes["xlsx"] : 0.0);
    return 0;
}
