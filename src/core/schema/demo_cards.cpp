/*
 * Walks the structure versions once and queues scheme pictures for a fifth of the live ones, plus
 * passport rows for kinds 290 and 260 in past and live versions alike. After the flush it sets
 * columns directly in the road span and support tables. Those updates have no condition, so they
 * reach the rows that the core and the earlier extensions have already stored and miss whatever is
 * added later.
 */
#include "core/schema/demo_cards.h"

#include "core/schema/demo_batch.h"
#include "core/schema/demo_pictures.h"

#include <cmath>

void AddDemoCardRows(Connection& c, const DemoDataContext& context)
{
    demo::Random rnd(context.seed ^ 0x43415244ull);  // "CARD"
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    demo::BatchInsert aqued(c, QStringLiteral("IPI0.I_AQUED"),
                            key + QStringList{"CXEMA", "L_POL", "H_M", "I", "DATE_ND", "DATE_KD"});
    demo::BatchInsert schemes(c, QStringLiteral("IPI0.I_CXEMA"), key + QStringList{"N", "CXEMA", "DATE_ND", "DATE_KD"});
    // Counts live versions; past ones fail the first half of the condition below and leave it
    // unchanged. The counter has already advanced when the format is chosen, so it is 1, 6, 11
    // there, and live / 5 % 8 gives formats 0, 1, 2. The ninth scheme, at 41, returns to format 0.
    int live = 0;
    demo::BatchInsert chute(c, QStringLiteral("IPI0.I_SELESPUSK"),
                            key + QStringList{"L", "SX_POPER", "SX_PROD", "DATE_ND", "DATE_KD"});
    auto dec = [](double v) { return Variant(std::round(v * 100) / 100); };
    for (const DemoStructureVersion& v : context.versions) {
        const Variant k = Variant::fromBytes(v.key);
        const Variant nd = Variant::fromDate(v.dateNd);
        const Variant kd = Variant::fromDate(v.dateKd);
        // Every fifth live structure keeps a scheme, in each stored format in turn.
        if (v.current && live++ % 5 == 0)
            schemes.add({Variant(v.id), k, Variant(1),
                         Variant::fromBytes(DemoSchemePicture(DemoPictureFormat(live / 5 % 8), v.id)), nd, kd});
        if (v.kind == 290)
            aqued.add({Variant(v.id), k, Variant(QStringLiteral("1x%1").arg(rnd.between(6, 24))),
                       dec(rnd.between(60, 400) / 10.0), dec(rnd.between(40, 90) / 10.0), Variant(rnd.between(2, 12)),
                       nd, kd});
        else if (v.kind == 260)
            chute.add({Variant(v.id), k, dec(rnd.between(100, 900) / 10.0),
                       Variant(QStringLiteral("%1x%2").arg(rnd.between(2, 4)).arg(rnd.between(10, 30) / 10.0)),
                       Variant(QStringLiteral("%1 пролета").arg(rnd.between(2, 6))), nd, kd});
    }
    aqued.flush();
    schemes.flush();
    chute.flush();
    // Every road span carries its design load and deck type (the checks ask for both).
    c.execute(QStringLiteral("INSERT INTO IPI0.S_RNNM (C_RNNM, N_RNNM, DATE_ND, DATE_KD) VALUES (10, 'Н-30', "
                             "'1900-01-01', '9999-12-31'), (20, 'А11', '1900-01-01', '9999-12-31')"));
    c.execute(QStringLiteral("INSERT INTO IPI0.S_TYPPRCH (C_TYPPRCH, N_TYPPRCH, DATE_ND, DATE_KD) VALUES (1, "
                             "'асфальтобетон', '1900-01-01', '9999-12-31')"));
    // The remainder picks one of the two codes inserted above: span 1 gets 10 + 10 * 1 = 20 and
    // span 2 gets 10.
    c.execute(QStringLiteral("UPDATE IPI0.I_ADPS SET C_RNNM = 10 + 10 * MOD(N_DET, 2), C_TYPPRCH = 1"));
    // A support's body and stand materials are its detail rows of the same element
    // version (the demo elements take their structure's version key).
    for (const char* table : {"IPI0.I_OP", "IPI0.I_OP_M", "IPI0.I_OP_S"})
        c.execute(QStringLiteral("UPDATE %1 SET H_N_DET = H_I_ZUVO").arg(QString::fromLatin1(table)));
}
