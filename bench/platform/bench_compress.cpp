// Compression of a 13 MB data packet (the size of the record set of "Перечень" of 10,000
// structures) into the "BZIP0001" form, and back, next to the `bzip2 -9` command on the
// same bytes in the same run: on the caller's thread alone (PackThreads 1) and in
// pieces on the built-in number of threads (the cores, at most 8). Prints time ratios
// (ours / command, threads / one thread) and the compression ratios.
#include "common/bench_report.h"
#include "platform/compress.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

// The exact length of the packet: makePacket writes whole rows until it is reached and then cuts.
constexpr qsizetype kPacketSize = 13157504;

// Bytes shaped like a data packet of structure rows: a field header, then rows of
// integers, 13-byte version keys, dates as doubles, numbers and Russian texts taken
// from small dictionaries (as reference data repeats), some of them null.
QByteArray makePacket()
{
    // The fixed seed gives the same bytes in each run, so that times and compression ratios can be
    // compared between runs.
    QRandomGenerator gen(20240501);
    const char* names[] = {
        "Мост через р. Кама", "Труба водопропускная",       "Путепровод", "Пешеходный мост", "Тоннель железнодорожный",
        "Подпорная стена",    "Мост через руч. Безымянный", "Лоток",      "Галерея",         "Акведук"};
    const char* materials[] = {"ж/б", "металл", "камень", "дерево", "сталежелезобетон"};
    QByteArray out;
    // The last row may run past the target before the cut. A row takes under 200 bytes, so the
    // reserve spares a reallocation at the end.
    out.reserve(kPacketSize + 4096);
    out += "ZPKT\x01";
    for (const char* field : {"I_ZUVO:I4", "H_I_ZUVO:B13", "DATE_ND:D", "DATE_KD:D", "KM:F8", "PK:I2", "NAME:S255",
                              "MATERIAL:S64", "LENGTH:F8", "KAT:I2"})
        out += QByteArray(field) + '\0';
    int id = 8300001;
    while (out.size() < kPacketSize) {
        const qint32 zuvo = id++;
        out.append(reinterpret_cast<const char*>(&zuvo), 4);
        // Uniformly random bytes do not compress, so these 13 bytes of each row limit the ratio
        // that can be reached.
        for (int i = 0; i < 13; ++i)
            out.append(char(gen.bounded(256)));
        // bounded() excludes its upper limit: the values are whole days from 36000 to 44999.
        const double dateNd = 36000 + gen.bounded(9000);
        const double dateKd = 2958465;  // 31.12.9999
        out.append(reinterpret_cast<const char*>(&dateNd), 8);
        out.append(reinterpret_cast<const char*>(&dateKd), 8);
        const double km = gen.bounded(3000) + gen.bounded(1000) / 1000.0;
        out.append(reinterpret_cast<const char*>(&km), 8);
        const qint16 pk = qint16(gen.bounded(10));
        out.append(reinterpret_cast<const char*>(&pk), 2);
        const QByteArray name = names[gen.bounded(10)];
        // One byte of length, counted in UTF-8 bytes and not in letters, then the text: "Лоток" is
        // written as 10 and ten bytes. A new name has to fit that single byte.
        out += char(name.size()) + name;
        // About one row in five has no material. The mark stands where the length would be and
        // cannot be mistaken for one, as the materials are far shorter than 255 bytes.
        if (gen.bounded(5) == 0) {
            out += '\xFF';  // null
        } else {
            const QByteArray m = materials[gen.bounded(5)];
            out += char(m.size()) + m;
        }
        const double length = gen.bounded(50000) / 100.0;
        out.append(reinterpret_cast<const char*>(&length), 8);
        out += char(1 + gen.bounded(3));
    }
    // This may cut the last row in the middle, which does no harm here: the packet is only packed,
    // unpacked and compared as bytes.
    out.truncate(kPacketSize);
    return out;
}

const QByteArray& packet()
{
    // Built at the first call and kept, so the benchmarks share the same bytes; main() makes that
    // first call before the timings.
    static const QByteArray p = makePacket();
    return p;
}

// Runs bzip2 with the input on its standard input and returns what it writes. An empty result
// tells the caller that the command did not start.
QByteArray runCommand(const QStringList& args, const QByteArray& input)
{
    QProcess proc;
    proc.start(QStringLiteral("bzip2"), args);
    if (!proc.waitForStarted())
        return {};
    // write() only fills QProcess's buffer. The waits below feed the command and collect its
    // output together, so neither side blocks on a full pipe while megabytes pass both ways.
    proc.write(input);
    // The end of input: without it bzip2 would wait for more, and the loop below, which has no
    // time limit, would not end.
    proc.closeWriteChannel();
    QByteArray out;
    while (proc.waitForReadyRead(-1))
        out += proc.readAllStandardOutput();
    proc.waitForFinished(-1);
    // Takes whatever arrived after the last read of the loop.
    out += proc.readAllStandardOutput();
    return out;
}

// Packed sizes in bytes under "ours", "threads" and "command", left by the packing benchmarks for
// the ratios main() prints.
std::map<std::string, double> g_sizes;

// Times bzipPack with the given thread setting and files the packed size under key. The setting
// outlasts the loop, so it is put back to 0 before the next benchmark can run with it.
void packWith(benchmark::State& state, int threads, const char* key)
{
    const QByteArray& raw = packet();
    setPackThreads(threads);
    QByteArray packed;
    for (auto _ : state) {
        packed = bzipPack(raw);
        benchmark::DoNotOptimize(packed.data());
    }
    setPackThreads(0);
    // Unpacking to compare takes place after the loop, so it is not timed.
    if (bzipUnpack(packed) != raw)
        state.SkipWithError("the packed form gives other bytes");
    // Throughput counts the uncompressed bytes, here and in the unpacking benchmarks, so that the
    // figures of both directions compare.
    state.SetBytesProcessed(state.iterations() * raw.size());
    g_sizes[key] = double(packed.size());
}

void BM_BzipPack(benchmark::State& state)
{
    packWith(state, 1, "ours");
}

void BM_BzipPackThreads(benchmark::State& state)
{
    packWith(state, kDefaultPackThreads, "threads");
}

void BM_Bzip2CommandPack(benchmark::State& state)
{
    const QByteArray& raw = packet();
    QByteArray packed;
    for (auto _ : state) {
        packed = runCommand({"-9", "-c"}, raw);
        benchmark::DoNotOptimize(packed.data());
    }
    if (packed.isEmpty())
        state.SkipWithError("bzip2 command not available");
    state.SetBytesProcessed(state.iterations() * raw.size());
    g_sizes["command"] = double(packed.size());
}

void BM_BzipUnpack(benchmark::State& state)
{
    const QByteArray packed = bzipPack(packet());
    for (auto _ : state) {
        const QByteArray raw = bzipUnpack(packed);
        benchmark::DoNotOptimize(raw.data());
    }
    state.SetBytesProcessed(state.iterations() * packet().size());
}

void BM_Bzip2CommandUnpack(benchmark::State& state)
{
    // The signature in front is not part of the bzip2 stream; with it cut off, the command can
    // read the rest.
    const QByteArray stream = bzipPack(packet()).mid(kBzipSignatureSize);
    for (auto _ : state) {
        const QByteArray raw = runCommand({"-d", "-c"}, stream);
        benchmark::DoNotOptimize(raw.data());
        if (raw.size() != packet().size())
            state.SkipWithError("bzip2 -d gave other bytes");
    }
    state.SetBytesProcessed(state.iterations() * packet().size());
}

// Wall time, because the work is done partly in other threads or in the bzip2 process. The
// iterations are fixed at a few, as each handles the whole packet.
BENCHMARK(BM_BzipPack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BzipPackThreads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Bzip2CommandPack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BzipUnpack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Bzip2CommandUnpack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    zuvo_bench::RecordingReporter reporter;
    zuvo_bench::runBenchmarks(argc, argv, reporter, [] { packet(); });  // built outside the timings

    // ours + 3 skips the "BM_" of the name, so "BM_BzipPack" is printed as "BzipPack".
    auto ratio = [&](const char* ours, const char* ref) {
        if (const auto c = zuvo_bench::compare(reporter, ours, ref))
            std::printf("%-12s ours %.1f ms, bzip2 command %.1f ms, ratio ours/command %.2f\n", ours + 3, c.ours, c.ref,
                        c.ratio());
    };
    std::printf("\n%lld-byte data packet (Pack: one thread; PackThreads: up to %d threads of %u cores):\n",
                static_cast<long long>(kPacketSize), kDefaultPackThreads, std::thread::hardware_concurrency());
    ratio("BM_BzipPack", "BM_Bzip2CommandPack");
    ratio("BM_BzipPackThreads", "BM_Bzip2CommandPack");
    ratio("BM_BzipUnpack", "BM_Bzip2CommandUnpack");
    // Here the one-thread run is the reference: 300 ms against 1200 ms gives 0.25, and a value
    // below 1 means the threads were faster.
    if (const auto c = zuvo_bench::compare(reporter, "BM_BzipPackThreads", "BM_BzipPack"))
        std::printf("PackThreads  threads %.1f ms, one thread %.1f ms, ratio threads/one %.2f\n", c.ours, c.ref,
                    c.ratio());
    // A benchmark that did not run has no size; operator[] then gives 0, and the tests print 0.00
    // instead of dividing by it. A packed size of 3,289,376 bytes would print as 4.00:1.
    if (g_sizes.count("ours"))
        std::printf("compression ratio: one thread %.2f:1 (%.0f bytes incl. 8-byte signature), threads %.2f:1 "
                    "(%.0f bytes), bzip2 -9 %.2f:1 (%.0f bytes)\n",
                    kPacketSize / g_sizes["ours"], g_sizes["ours"],
                    g_sizes["threads"] > 0 ? kPacketSize / g_sizes["threads"] : 0.0, g_sizes["threads"],
                    g_sizes["command"] > 0 ? kPacketSize / g_sizes["command"] : 0.0, g_sizes["command"]);
    return 0;
}
