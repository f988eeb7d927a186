// Variant against Qt's QVariant in the same run: building a structure-id array of
// 100 000 rows (id and 13-byte key), copying it and changing one element, turning it
// into JSON text and back; FloatToStr against QString::number. Prints the ratios
// ours / Qt at the end.
#include "common/bench_report.h"
#include "platform/format.h"
#include "platform/variant.h"
#include "platform/variant_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kRows = 100000;

// Thirteen copies of the row's low seven bits: row 200 gives 72 in each byte. Keys repeat every
// 128 rows, and the value stays below 128, so it fits a char whether signed or not.
QByteArray keyOf(int row)
{
    return QByteArray(13, char(row & 0x7f));
}

Variant buildOurs()
{
    // Both dimensions count from 1: rows 1 to 100,000, with the id in column 1 and the key in
    // column 2. The ids run from 8300001 to 8400000.
    Variant a = Variant::createArray(varVariant, {{1, kRows}, {1, 2}});
    for (int r = 1; r <= kRows; ++r) {
        a.set(r, 1, 8300000 + r);
        a.set(r, 2, Variant::fromBytes(keyOf(r)));
    }
    return a;
}

QVariantList buildQt()
{
    // The same data as a list of two-element lists. Qt counts from 0, so row r is found at index r
    // - 1.
    QVariantList rows;
    rows.reserve(kRows);
    for (int r = 1; r <= kRows; ++r)
        rows.append(QVariant(QVariantList{8300000 + r, keyOf(r)}));
    return rows;
}

void BM_OursBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildOurs());
}
void BM_QtBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildQt());
}

void BM_OursCopyAndChange(benchmark::State& state)
{
    const Variant a = buildOurs();
    for (auto _ : state) {
        // The copy and the change are timed together, so the cost counts whether the storage is
        // duplicated at the copy or only at the first write.
        Variant b = a;
        b.set(kRows / 2, 1, -1);
        benchmark::DoNotOptimize(b);
    }
}
void BM_QtCopyAndChange(benchmark::State& state)
{
    const QVariantList a = buildQt();
    for (auto _ : state) {
        QVariantList b = a;
        // toList() returns a list of its own, so the changed row has to be put back into b. Index
        // kRows / 2 - 1 is 49999, the same row as number 50000 in the Variant benchmark.
        QVariantList row = b[kRows / 2 - 1].toList();
        row[0] = -1;
        b[kRows / 2 - 1] = row;
        benchmark::DoNotOptimize(b);
    }
}

void BM_OursJson(benchmark::State& state)
{
    const Variant a = buildOurs();
    for (auto _ : state) {
        // A QJsonDocument holds an array or an object at its top, so the value is wrapped in a
        // one-element array, and at(0) below takes it out again.
        const QByteArray text = QJsonDocument(QJsonArray{variantToJson(a)}).toJson(QJsonDocument::Compact);
        const Variant back = variantFromJson(QJsonDocument::fromJson(text).array().at(0));
        benchmark::DoNotOptimize(back);
    }
}
void BM_QtJson(benchmark::State& state)
{
    // Qt's own mapping (lossy: no bounds, byte arrays as base64 texts) as the reference.
    const QVariantList a = buildQt();
    for (auto _ : state) {
        const QByteArray text = QJsonDocument(QJsonArray::fromVariantList(a)).toJson(QJsonDocument::Compact);
        const QVariantList back = QJsonDocument::fromJson(text).array().toVariantList();
        benchmark::DoNotOptimize(back);
    }
}

// Spreads the values without a random generator: i = 1 gives 7919 / 37 - 1000, about -785.97, and
// the results lie between -1000 and about 1703. The largest product, 99999 * 7919, still fits an
// int; a much larger kRows would overflow it.
std::vector<double> numbers()
{
    std::vector<double> v;
    for (int i = 0; i < kRows; ++i)
        v.push_back((i * 7919 % 100003) / 37.0 - 1000);
    return v;
}
void BM_OursFloatToStr(benchmark::State& state)
{
    // The numbers are made before the loop; one iteration converts all 100,000, so the printed
    // milliseconds are for the whole set.
    const auto v = numbers();
    for (auto _ : state)
        for (double d : v)
            benchmark::DoNotOptimize(FloatToStr(d));
}
void BM_QtNumber(benchmark::State& state)
{
    const auto v = numbers();
    for (auto _ : state)
        for (double d : v)
            benchmark::DoNotOptimize(QString::number(d, 'g', 15));
}

BENCHMARK(BM_OursBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursCopyAndChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtCopyAndChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFloatToStr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtNumber)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter);
    std::printf("\n%d rows, ours / Qt:\n", kRows);
    // Each word completes both names, as in BM_OursBuild and BM_QtBuild, so a new pair has to
    // follow that pattern. FloatToStr is compared separately below because its partner is called
    // BM_QtNumber.
    for (const char* what : {"Build", "CopyAndChange", "Json"}) {
        if (const auto c = zuvo_bench::compare(reporter, std::string("BM_Ours") + what, std::string("BM_Qt") + what))
            std::printf("%-14s ours %.2f ms, QVariant %.2f ms, ratio %.2f\n", what, c.ours, c.ref, c.ratio());
    }
    if (const auto c = zuvo_bench::compare(reporter, "BM_OursFloatToStr", "BM_QtNumber"))
        std::printf("%-14s ours %.2f ms, QString::number %.2f ms, ratio %.2f\n", "FloatToStr", c.ours, c.ref,
                    c.ratio());
    return 0;
}
