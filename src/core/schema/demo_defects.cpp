/*
 * Gives the demo's current structure versions defects that can be shown in full: volumes, photos,
 * works, plan rows and the links between them. AddDemoDefectRows first reads back the defects
 * already stored, then adds one for each kind that has none on a current version, and only then
 * walks the joined list to write the dependent rows. The stored defects and the structure versions
 * in the context must therefore exist before it runs. One random generator drives the choices, so
 * the order of the rows and of the draws decides the result. The pictures come from
 * DemoDefectPhoto, which uses no random numbers.
 */
#include "core/schema/demo_defects.h"

#include "core/schema/demo_batch.h"

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <map>
#include <set>
#include <vector>

namespace {

using Rows = demo::BatchInsert;

// The works that remove a defect code (codes of the demo works catalogue).
int workOfDefect(int defectCode)
{
    // Codes not listed fall to 310, so every defect gets a work code; the defects added below with
    // code 205 take this path.
    switch (defectCode) {
    case 3700: return 1151;
    case 505: return 320;
    default: return 310;
    }
}

// Units of volumes: the demo's dictionary class 1453.
constexpr int kUnits[] = {10, 20, 30, 50, 210};

// One entry of the list that joins stored and added defects, so that both get their dependent rows
// from the same loop. The number is unique only within a structure version, which is why id and
// key travel with it.
struct DemoDefect {
    int zuvo = 0;
    QByteArray key;
    int number = 0;
    int code = 0;
    TDateTime found = 0;
    int kind = 0;
};

}  // namespace

// Draws the picture in memory and compresses it with libjpeg. Only variant % 3 enters the drawing,
// so variant 3 gives the same picture as variant 0.
QByteArray DemoDefectPhoto(int variant)
{
    constexpr int kWidth = 24, kHeight = 16;
    // Rows are packed without padding, 24 * 3 = 72 bytes each, 1152 bytes in all; the scanline
    // pointers below rely on this.
    std::vector<unsigned char> pixels(size_t(kWidth * kHeight * 3));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &pixels[size_t((y * kWidth + x) * 3)];
            // Grey concrete with a dark crack across it, tinted per variant.
            const bool crack = std::abs(y - (x * kHeight / kWidth + variant % 3)) <= 0;
            // The crack is one pixel high per column: for variant 1 and x = 12 it lies at y = 12 *
            // 16 / 24 + 1 = 9. Elsewhere the grey runs from 150 to 169, so even with the tint of
            // 40 a channel reaches at most 209.
            const int base = crack ? 40 : 150 + (x + y) % 20;
            p[0] = (unsigned char)std::min(255, base + (variant % 3 == 0 ? 40 : 0));
            p[1] = (unsigned char)std::min(255, base + (variant % 3 == 1 ? 40 : 0));
            p[2] = (unsigned char)std::min(255, base + (variant % 3 == 2 ? 40 : 0));
        }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be set before jpeg_create_compress, which already reports its
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null pointer with size 0 makes jpeg_mem_dest allocate the buffer itself. Both variables
    // are final only after jpeg_finish_compress, and the buffer is then the caller's to free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above and would overwrite a quality chosen
    // earlier, so the quality follows them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop after 16 rows. Row 2, for
    // example, starts at byte 2 * 72 = 144.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[size_t(info.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied here, so the library's buffer can be freed right after.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

void AddDemoDefectRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd(context.seed ^ 0xDEFEC7D0C5ull);
    // The current versions, and the defects the core gave them.
    std::map<std::pair<int, QByteArray>, const DemoStructureVersion*> current;
    // Past versions are left out, so their defects find no match below and get no dependent rows.
    // The map points into context.versions, which must stay unchanged while it is in use.
    for (const DemoStructureVersion& v : context.versions)
        if (v.current)
            current[{v.id, v.key}] = &v;
    std::vector<DemoDefect> defects;
    std::set<int> kindsWithDefects;
    {
        Query q(c);
        q.setSql(
            QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, D_OBNAR FROM IPI0.I_DEF ORDER BY I_ZUVO, I_DEF"));
        // The sort fixes the order in which defects meet the random draws; without it the same
        // seed could give different rows on another engine.
        q.open();
        for (; !q.eof(); q.next()) {
            const auto it = current.find({q.field(0).value().toInt(), q.field(1).value().toBytes()});
            if (it == current.end())
                continue;
            // A defect without a date of discovery takes the start of its version, since the work
            // dates below are counted from this value.
            const Variant found = q.field(4).value();
            defects.push_back({it->second->id, it->second->key, q.field(2).value().toInt(), q.field(3).value().toInt(),
                               found.isClear() ? it->second->dateNd : found.toDate(), it->second->kind});
            kindsWithDefects.insert(it->second->kind);
        }
    }
    // Taken before the next loop appends to the list: indexes from here on are defects added by
    // this function.
    const std::vector<DemoDefect>::size_type coreDefects = defects.size();

    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    Rows def(c, QStringLiteral("IPI0.I_DEF"),
             key + QStringList{"I_DEF", "KAT", "KAT_1991", "N_EL", "N_PUT", "MESTO", "D_OBNAR", "D_VYP", "PRZ", "B_OTS",
                               "D_OTS", "G_OTS", "R_OTS", "C_ELEM", "C_DEF"});
    Rows qual(c, QStringLiteral("IPI0.I_QUAL"), key + QStringList{"I_DEF", "N", "C_QUAL", "DATA"}, &def);
    Rows stepr(c, QStringLiteral("IPI0.I_STEPR"), key + QStringList{"I_DEF", "N", "C_STEPR", "VAL", "DATA"}, &def);
    // A kind without a defect: one on its first current structure, on the root of the
    // kind's element tree (every tree shows its root).
    std::set<int> kindsDone;
    // The order of the tests matters: a kind is marked as done only by a current version of a kind
    // without defects, so a past version cannot use up the kind's turn.
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current || kindsWithDefects.count(v.kind) || !kindsDone.insert(v.kind).second)
            continue;
        // The defect is not found before its version begins: a version from 2009 gives 2015-06-01,
        // one from 2018-03-01 gives that day.
        const TDateTime found = std::max(v.dateNd, EncodeDate(2015, 6, 1));
        // Number 1 is free, because no current version of this kind has a defect. The element is
        // the tree's root times 10^12, so root 101 gives 101000000000000, too large for 32 bits
        // but exact in a double.
        def.add({Variant(v.id), Variant::fromBytes(v.key), Variant(1), Variant(2), Variant(2), Variant(1), Variant(1),
                 Variant(QStringLiteral("пролет 1")), Variant::fromDate(found), Variant::fromDate(found + 365),
                 Variant::null(), Variant(2), Variant(3), Variant(2), Variant(2),
                 Variant(double(demo::treeRootOfKind(v.kind) * 1000000000000ll)), Variant(205)});
        qual.add(
            {Variant(v.id), Variant::fromBytes(v.key), Variant(1), Variant(1), Variant(10), Variant::fromDate(found)});
        stepr.add({Variant(v.id), Variant::fromBytes(v.key), Variant(1), Variant(1), Variant(20), Variant(0.5),
                   Variant::fromDate(found)});
        defects.push_back({v.id, v.key, 1, 205, found, v.kind});
    }
    // The defects are written before the rows that carry their numbers, here and in the tables
    // below.
    def.flush();
    qual.flush();
    stepr.flush();

    const QStringList dates = {QStringLiteral("DATE_ND"), QStringLiteral("DATE_KD")};
    // The version key is the last column here, unlike in the other tables, and the values added
    // below follow that order.
    Rows volumes(c, QStringLiteral("IPI0.I_V_DEF"),
                 QStringList{"I_ZUVO", "I_DEF", "C_UNIT", "V_DEF", "DATE_ND", "DATE_KD", "H_I_ZUVO"});
    Rows photos(c, QStringLiteral("IPI0.I_FOTODEF"), key + QStringList{"I_DEF", "N", "FOTO"} + dates);
    const QStringList workColumns =
        key + QStringList{"I_RWORK", "TIP", "VAL", "D_PL", "D_VP", "C_RWORK", "REM", "W_TYPE", "PRIM"} + dates;
    Rows works(c, QStringLiteral("IPI0.I_RWORK"), workColumns);
    Rows plan(c, QStringLiteral("IPI0.I_RPWORK"), workColumns + QStringList{"I_RWORK2", "PRZ"});
    Rows links(c, QStringLiteral("IPI0.I_WORKDEF"), key + QStringList{"I_DEF", "I_RWORK"} + dates);
    // Compressed once and reused for all photo rows.
    const QByteArray pictures[] = {DemoDefectPhoto(0), DemoDefectPhoto(1), DemoDefectPhoto(2)};

    // Per structure version: the last work number given.
    std::map<std::pair<int, QByteArray>, int> lastWork;
    std::set<int> kindsWithAll;
    for (size_t i = 0; i < defects.size(); ++i) {
        const DemoDefect& d = defects[i];
        // The lookup always finds its entry: stored defects were matched through this map and
        // added ones lie on current versions.
        const DemoStructureVersion& v = *current[{d.zuvo, d.key}];
        const Variant k = Variant::fromBytes(d.key);
        const Variant nd = Variant::fromDate(v.dateNd), kd = Variant::fromDate(v.dateKd);
        // The first defect of each kind has all of it; the others some.
        const bool all = kindsWithAll.insert(d.kind).second || i >= coreDefects;
        // The draw is skipped when `all` is set, so a change to these conditions shifts the random
        // values of every later row.
        if (all || rnd.chance(60))
            volumes.add({Variant(d.zuvo), Variant(d.number), Variant(kUnits[rnd.below(int(std::size(kUnits)))]),
                         Variant(rnd.between(1, 5000) / 100.0), nd, kd, k});
        if (all || rnd.chance(20))
            for (int n = 1, photosOf = all ? 2 : 1; n <= photosOf; ++n)
                photos.add({Variant(d.zuvo), k, Variant(d.number), Variant(n),
                            Variant::fromBytes(pictures[size_t(rnd.below(3))]), nd, kd});
        if (all || rnd.chance(40)) {
            // A version's first lookup starts from 0, so its works are numbered 1, 2, 3 without
            // gaps, across all its defects.
            const int number = ++lastWork[{d.zuvo, d.key}];
            const bool done = rnd.chance(30);
            // The values follow workColumns exactly, since the same list also begins the plan row.
            // The completion date stays null for a work not yet done.
            const std::vector<Variant> work = {Variant(d.zuvo),
                                               k,
                                               Variant(number),
                                               Variant(rnd.between(1, 2)),
                                               Variant(rnd.between(1, 2000) / 10.0),
                                               Variant::fromDate(d.found + 365),
                                               done ? Variant::fromDate(d.found + rnd.between(30, 700))
                                                    : Variant::null(),
                                               Variant(workOfDefect(d.code)),
                                               Variant(rnd.below(2)),
                                               Variant(1),
                                               Variant(QStringLiteral("по результатам осмотра")),
                                               nd,
                                               kd};
            works.add(work);
            links.add({Variant(d.zuvo), k, Variant(d.number), Variant(number), nd, kd});
            if (all || rnd.chance(50)) {
                std::vector<Variant> planned = work;
                // The plan row repeats the work's number in I_RWORK2, which ties it to the row in
                // I_RWORK; regular works leave that column null.
                planned.push_back(Variant(number));
                planned.push_back(Variant(0));
                plan.add(std::move(planned));
            }
        }
    }
    // Regular works: plan works that remove no defect, on some current structures.
    for (const auto& [id, v] : current) {
        if (!rnd.chance(5))
            continue;
        // Continues the numbering of the defect works: a version whose defects took 1 and 2 gets 3
        // here, so the numbers do not collide in the plan.
        const int number = ++lastWork[id];
        plan.add({Variant(v->id), Variant::fromBytes(v->key), Variant(number), Variant(1),
                  Variant(rnd.between(1, 500) / 10.0), Variant::fromDate(EncodeDate(2024, rnd.between(1, 12), 1)),
                  Variant::null(), Variant(rnd.chance(50) ? 1151 : 2193), Variant(0), Variant(2),
                  Variant(QStringLiteral("текущее содержание")), Variant::fromDate(v->dateNd),
                  Variant::fromDate(v->dateKd), Variant::null(), Variant(1)});
    }
    // Links go after the works they name; the defects they name were written earlier.
    volumes.flush();
    photos.flush();
    works.flush();
    links.flush();
    plan.flush();
}
