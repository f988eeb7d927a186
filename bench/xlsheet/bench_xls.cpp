// Writing a 10,000 x 20 sheet as an Excel 97 workbook (.xls), next to libxlsxwriter
// writing the same cells to an .xlsx file in the same run. Prints the median time
// ratios, the peak heap of each writer (the highest heap use during one workbook above
// the use at its start, the largest of all iterations) and the file sizes.
//
//   BM_XlsWorkbook      the BIFF8 writer alone (TBIFF8Stream, cells given as values)
//   BM_XlsFromSheet     the whole export of a filled TXLSheet (SaveSheetToXLSBytes)
//   BM_XlsxLibrary      libxlsxwriter, the same values, to a temporary .xlsx file
#include "common/bench_fonts.h"
#include "common/bench_report.h"
#include "common/heap_peak.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/biff8/biff8_workbook.h"
#include "xlsheet/xlsheet.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 20;

// The cells of a statement: half of the columns numbers (ids, kilometres, lengths,
// counts), half texts drawn from 5,000 distinct values (names of structures with their
// numbers, as reference data repeats across rows).
struct CellValue {
    bool isNumber;
    double number;
    QString text;
};

constexpr int kDistinctTexts = 5000;

const std::vector<CellValue>& cells()
{
    static const std::vector<CellValue> all = [] {
        const char* names[] = {"Мост через р. Кама",      "Труба водопропускная", "Путепровод", "Пешеходный мост",
                               "Тоннель железнодорожный", "Подпорная стена",      "Лоток",      "Галерея"};
        std::vector<QString> texts;
        texts.reserve(kDistinctTexts);
        for (int i = 0; i < kDistinctTexts; ++i)
            texts.push_back(QStringLiteral("%1 №%2").arg(QString::fromUtf8(names[i % 8])).arg(i));
        std::vector<CellValue> v;
        v.reserve(size_t(kRows) * kCols);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                if (c % 2 == 0) {
                    const double n = c % 4 == 0 ? double(8300000 + r * 10 + c) : r * 0.125 + c / 1000.0;
                    v.push_back({true, n, {}});
                } else {
                    v.push_back({false, 0, texts[size_t(r * 37 + c * 1009) % kDistinctTexts]});
                }
            }
        return v;
    }();
    return all;
}

std::map<std::string, double> g_sizes;
std::map<std::string, double> g_peaks;

void notePeak(const char* name, const zuvo_bench::HeapPeak& peak)
{
    g_peaks[name] = std::max(g_peaks[name], double(peak.bytes()));
}

void BM_XlsWorkbook(benchmark::State& state)
{
    QByteArray file;
    TBIFF8Font font;
    font.Name = QStringLiteral("Arial");
    for (auto _ : state) {
        const zuvo_bench::HeapPeak peak;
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
        notePeak("xls", peak);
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
        file = QByteArray();
        const zuvo_bench::HeapPeak peak;
        file = SaveSheetToXLSBytes(sheet, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(file.data());
        notePeak("sheet", peak);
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
        const zuvo_bench::HeapPeak peak;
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
        notePeak("xlsx", peak);
    }
    g_sizes["xlsx"] = double(QFileInfo(QString::fromUtf8(path)).size());
}

BENCHMARK(BM_XlsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_XlsFromSheet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_XlsxLibrary)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarksInFonts(argc, argv, reporter, [] {
        cells();
        filledSheet();  // built outside the timings
    });

    std::printf("\n%d x %d cells:\n", kRows, kCols);
    for (const char* name : {"BM_XlsWorkbook", "BM_XlsFromSheet"}) {
        if (const auto c = zuvo_bench::compare(reporter, name, "BM_XlsxLibrary"))
            std::printf("%-16s %.1f ms, libxlsxwriter %.1f ms, ratio ours/libxlsxwriter %.2f\n", name + 3, c.ours,
                        c.ref, c.ratio());
    }
    const double mib = 1024.0 * 1024.0;
    std::printf("peak heap: .xls %.1f MiB (from the sheet %.1f MiB), libxlsxwriter %.1f MiB, "
                "ratio from the sheet/libxlsxwriter %.2f\n",
                g_peaks["xls"] / mib, g_peaks["sheet"] / mib, g_peaks["xlsx"] / mib,
                g_peaks["xlsx"] > 0 ? g_peaks["sheet"] / g_peaks["xlsx"] : 0.0);
    std::printf("file sizes: .xls %.0f bytes (from the sheet %.0f), .xlsx (libxlsxwriter) %.0f bytes, "
                "ratio .xls/.xlsx %.2f\n",
                g_sizes["xls"], g_sizes["sheet"], g_sizes["xlsx"],
                g_sizes["xlsx"] > 0 ? g_sizes["xls"] / g_sizes["xlsx"] : 0.0);
    return 0;
}
