// Filling a 10,000 x 20 sheet as a statement does it: texts, numbers written into text
// cells, number cells with a display format, borders on every cell, bold and centred
// header lines, a merged caption every 50 rows; then reading every display text back.
// The reference in the same run is a plain std::vector<QVariant> grid of the same
// values. Prints time and memory, ours / reference.
#include <QVariant>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_report.h"
#include "xlsheet/xlsheet.h"

namespace {

// The fills and the read loops share these sizes, 200,000 cells in all, so a change here alters
// both sides of each ratio alike.
constexpr int kRows = 10000;
constexpr int kCols = 20;

// ValueAt indexes this list with % 8, so that divisor has to change together with the number of
// names. The strings are read as UTF-8.
const char* const kNames[] = {"Мост через р. Кама",
                              "Труба водопропускная",
                              "Путепровод",
                              "Пешеходный мост",
                              "Тоннель",
                              "Подпорная стена",
                              "Лоток",
                              "Галерея"};

// The value of a cell, as the fill writes it.
QVariant ValueAt(int col, int row)
{
    // The column alone picks the kind of value, so each column holds one kind from top to bottom.
    // In row 1, column 1 gives (37 + 1) % 1000 / 10.0 = 3.8, column 2 gives 1 * 20 + 2 = 22 and
    // column 3 gives the text "1+30".
    switch (col % 4) {
    case 0: return QString::fromUtf8(kNames[(row + col) % 8]);
    case 1: return (row * 37 + col) % 1000 / 10.0;
    case 2: return row * kCols + col;
    default: return QStringLiteral("%1+%2").arg(row % 3000).arg(col * 10);
    }
}

std::unique_ptr<TXLSheet> FillSheet()
{
    // Both counts are set before a cell is touched: index 0 takes the columns and index 1 the
    // rows.
    auto sheet = std::make_unique<TXLSheet>();
    sheet->SetCount(0, kCols);
    sheet->SetCount(1, kRows);
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    for (int row = 0; row < kRows; ++row) {
        const bool caption = row % 50 == 0;
        for (int col = 0; col < kCols; ++col) {
            // Caption rows write columns 0, 3, 6 and so on up to 18. The two columns after each of
            // them fall under its width, so they get neither a value nor a border of their own.
            if (caption && col % 3 != 0)
                continue;  // inside a merged caption
            // Only columns 1, 5, 9, 13 and 17 ask for a TXLCDouble cell. Columns with col % 4 == 2
            // also receive a number, but into the cell GetCell returns.
            TXLCell* cell =
                col % 4 == 1 ? sheet->CreateCell(TXLCDouble::StaticClass(), col, row) : sheet->GetCell(col, row);
            const QVariant v = ValueAt(col, row);
            if (col % 4 == 1) {
                cell->SetFormat(QStringLiteral("0.00"));
                cell->SetAsFloat(v.toDouble());
            } else if (col % 4 == 2) {
                cell->SetAsFloat(v.toDouble());
            } else {
                cell->SetAsString(v.toString());
            }
            // Each written cell draws just its left and top line. A neighbour's line closes the
            // other sides, and the last column adds the right edge.
            cell->SetBorder(sLeft, line);
            cell->SetBorder(sTop, line);
            if (col == kCols - 1)
                cell->SetBorder(sRight, line);
            if (caption) {
                // The width is cut at the sheet's edge: the caption at column 18 spans min(3, 20 -
                // 18) = 2 columns, the earlier ones 3.
                cell->SetWidth(std::min(3, kCols - col));
                cell->GetFont().SetStyle({fsBold});
                cell->SetHorzAlign(haCenter);
            } else if (col % 4 == 2) {
                cell->SetHorzAlign(haRight);
            }
        }
    }
    return sheet;
}

std::vector<QVariant> FillReference()
{
    // The grid is one row-major block, cell (col, row) at row * kCols + col. Allocating it at full
    // size keeps regrowth out of the reference time.
    std::vector<QVariant> grid(size_t(kRows) * kCols);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            grid[size_t(row) * kCols + col] = ValueAt(col, row);
    return grid;
}

void BM_SheetFill(benchmark::State& state)
{
    // The returned sheet is a temporary that dies inside the iteration, so the time covers tearing
    // it down as well as filling it. The reference below is measured the same way.
    for (auto _ : state)
        benchmark::DoNotOptimize(FillSheet());
}

void BM_ReferenceFill(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FillReference());
}

void BM_SheetReadTexts(benchmark::State& state)
{
    // The sheet is built before the loop and stays out of the timing; every iteration reads the
    // same one.
    const auto sheet = FillSheet();
    for (auto _ : state) {
        // Summing the lengths gives each text a use, so the compiler can't drop the reads.
        qsizetype total = 0;
        // The walk visits all 200,000 positions, including those the fill skipped inside captions,
        // to match the number of values the reference reads.
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col)
                total += sheet->GetCell(col, row)->GetDisplayText().size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_ReferenceReadTexts(benchmark::State& state)
{
    const auto grid = FillReference();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QVariant& v : grid)
            total += v.toString().size();
        benchmark::DoNotOptimize(total);
    }
}

// main builds these names from "BM_Sheet" or "BM_Reference" plus "Fill" or "ReadTexts", so
// renaming one side loses its comparison line.
BENCHMARK(BM_SheetFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetReadTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceReadTexts)->Unit(benchmark::kMillisecond);

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Measures what a build leaves on the heap: the result is still alive at the second reading, so
// its blocks count while temporaries already freed do not.
template <typename F> size_t MemoryOf(F&& build)
{
    const size_t before = HeapInUse();
    auto built = build();
    const size_t after = HeapInUse();
    benchmark::DoNotOptimize(built);
    // The values are unsigned, so a heap that shrank would wrap to a huge number; 0 is returned
    // instead.
    return after > before ? after - before : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter);

    // Memory is taken once per side, after the timed runs, so these builds don't disturb the
    // timings.
    const size_t sheetBytes = MemoryOf(FillSheet);
    const size_t referenceBytes = MemoryOf(FillReference);
    std::printf("\n%d x %d cells, ours / std::vector<QVariant>:\n", kRows, kCols);
    // A line is printed only when compare returns a result for the pair.
    for (const char* what : {"Fill", "ReadTexts"}) {
        if (const auto c =
                zuvo_bench::compare(reporter, std::string("BM_Sheet") + what, std::string("BM_Reference") + what))
            std::printf("%-10s sheet %.2f ms, reference %.2f ms, ratio %.2f\n", what, c.ours, c.ref, c.ratio());
    }
    // The ratio divides by the reference, so a reading of 0 leaves the memory line out.
    if (referenceBytes > 0)
        std::printf("%-10s sheet %.1f MB, reference %.1f MB, ratio %.2f\n", "Memory", sheetBytes / 1048576.0,
                    referenceBytes / 1048576.0, double(sheetBytes) / double(referenceBytes));
    return 0;
}
