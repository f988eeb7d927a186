// The lists of the inspection report 1's sheets (tracks, spans, piers, approaches, open
// defects) read for a whole selection in one statement each, against each structure's
// (each version's, for the defects) own read: every structure version current at the
// date of the demo register, with rows added that tie in a structure's order and that
// belong to versions outside the selection, on both engines.
#include "documents/support/list_fixture.h"

#include "documents/acts/report1_module.h"
#include "core/schema/demo_data.h"
#include "platform/db/query.h"
#include "platform/format.h"

#include <gtest/gtest.h>

#include <set>

using namespace zuvo_test;

namespace {

constexpr int kReport1User = 7;
using SheetPart = TReport1DataModule::Part;

QStringList partLines(const TReport1DataModule::PartRows& rows)
{
    QStringList out;
    for (const std::vector<Variant>& row : rows.rows) {
        QStringList cells;
        for (const Variant& v : row)
            cells << (v.isNull()    ? QStringLiteral("null")
                      : v.isArray() ? QString::fromLatin1(v.toBytes().toHex())
                                    : VarToStr(v));
        out << cells.join(u'|');
    }
    return out;
}

class Report1Parts : public ::testing::TestWithParam<DbEngine> {
protected:
    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(Report1Parts, TheSelectionsRowsAreEachStructuresOwnInItsOrder)
{
    DemoDataOptions o;
    o.structures = 300;
    o.adminPassword = QStringLiteral("демо");
    GenerateDemoData(c, o);
    // Rows kept under another version of their structure (one the selection does not
    // hold), current at the date too, with the number of a row already there and other
    // texts or values: a span of another material and length, a pier of another year,
    // an approach longer, a track of another number under the same id. A structure's
    // own read shows them (it reads by structure), and they tie with the first rows in
    // the number.
    const QString otherVersion = QStringLiteral(
        "(SELECT Z.H_I_ZUVO FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = X.I_ZUVO AND Z.H_I_ZUVO <> X.H_I_ZUVO ORDER BY "
        "Z.DATE_ND FETCH FIRST 1 ROWS ONLY)");
    const QString twoVersions =
        QStringLiteral(" AND X.DATE_ND <= '2024-03-15' AND X.DATE_KD > '2024-03-15' AND EXISTS (SELECT 1 FROM "
                       "IPI0.I_ZUVO Z WHERE Z.I_ZUVO = X.I_ZUVO AND Z.H_I_ZUVO <> X.H_I_ZUVO)");
    const QString added[] = {
        QStringLiteral("INSERT INTO IPI0.I_PS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, C_SISTPS, C_NESK, C_R_NAGR, "
                       "C_TIP_MP, C_U_EZD, DATA_UST, DLINA_P, DATE_ND, DATE_KD) SELECT X.I_ZUVO, %1, X.N_DET, "
                       "X.C_MT_PS + 1, X.C_SISTPS, X.C_NESK, X.C_R_NAGR, X.C_TIP_MP, X.C_U_EZD, X.DATA_UST, "
                       "X.DLINA_P + 1, '2000-01-01', '9999-12-31' FROM IPI0.I_PS X WHERE X.N_DET = 1"),
        QStringLiteral("INSERT INTO IPI0.I_OP (I_ZUVO, H_I_ZUVO, N_DET, GODP, DATE_ND, DATE_KD) SELECT X.I_ZUVO, "
                       "%1, X.N_DET, COALESCE(X.GODP, 1950) - 1, '2000-01-01', '9999-12-31' FROM IPI0.I_OP X WHERE "
                       "X.N_DET = 1"),
        QStringLiteral("INSERT INTO IPI0.I_PESXK (I_ZUVO, H_I_ZUVO, N_DET, C_KONS_SX, C_MT_PS, C_MAT_N, DL_PR, "
                       "DL_KS, DATE_ND, DATE_KD) SELECT X.I_ZUVO, %1, X.N_DET, X.C_KONS_SX, X.C_MT_PS, X.C_MAT_N, "
                       "X.DL_PR, COALESCE(X.DL_KS, 0) + 1, '2000-01-01', '9999-12-31' FROM IPI0.I_PESXK X WHERE "
                       "X.N_DET = 1"),
        QStringLiteral("INSERT INTO IPI0.I_PUT_ZUVO (I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, PUTGL_ID, PUTST_ID, NOM, "
                       "DATE_ND, DATE_KD) SELECT X.I_ZUVO, %1, X.N + 100, X.C_DET, X.N_DET, X.PUTGL_ID, X.PUTST_ID, "
                       "'99', '2000-01-01', '9999-12-31' FROM IPI0.I_PUT_ZUVO X WHERE X.N = (SELECT MIN(Y.N) FROM "
                       "IPI0.I_PUT_ZUVO Y WHERE Y.I_ZUVO = X.I_ZUVO AND Y.H_I_ZUVO = X.H_I_ZUVO)"),
    };
    for (const QString& sql : added)
        ExecuteStatement(c, sql.arg(otherVersion) + twoVersions);
    // The open defects of a current version copied to another version of its structure:
    // a version's own defects are its own alone.
    ExecuteStatement(
        c, QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, KAT, KAT_1991, N_EL, N_PUT, MESTO, "
                          "D_OBNAR, PRZ, C_ELEM, C_DEF) SELECT X.I_ZUVO, %1, X.I_DEF + 100000, X.KAT, X.KAT_1991, "
                          "X.N_EL, X.N_PUT, X.MESTO, X.D_OBNAR, X.PRZ, X.C_ELEM, X.C_DEF FROM IPI0.I_DEF X WHERE "
                          "X.D_OBNAR <= '2024-03-15' AND (X.D_REM IS NULL OR X.D_REM > '2024-03-15') AND EXISTS "
                          "(SELECT 1 FROM IPI0.I_ZUVO V WHERE V.I_ZUVO = X.I_ZUVO AND V.H_I_ZUVO = X.H_I_ZUVO AND "
                          "V.DATE_ND <= '2024-03-15' AND V.DATE_KD > '2024-03-15') AND EXISTS (SELECT 1 FROM "
                          "IPI0.I_ZUVO Z WHERE Z.I_ZUVO = X.I_ZUVO AND Z.H_I_ZUVO <> X.H_I_ZUVO)")
               .arg(otherVersion));

    // The request: the versions current at the date, rows and columns from 1.
    Query q(c);
    q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= '2024-03-15' AND DATE_KD > "
                            "'2024-03-15' ORDER BY I_ZUVO"));
    q.open();
    Variant ids = Variant::createArray(varVariant, {{1, q.recordCount()}, {1, 2}});
    std::vector<std::pair<int, Variant>> versions;
    for (q.first(); !q.eof(); q.next()) {
        versions.emplace_back(q.field(0).asInteger(), Variant::fromBytes(q.field(1).asBytes()));
        ids.set(int(versions.size()), 1, q.field(0).value());
        ids.set(int(versions.size()), 2, versions.back().second);
    }
    q.close();
    ASSERT_GT(versions.size(), 250u);

    TReport1DataModule m(DocumentContext{&c, kReport1User, listDate()});
    m.FillUserSelection(ids);
    const char* names[] = {"tracks", "spans", "piers", "approaches", "defects"};
    for (const SheetPart part :
         {SheetPart::Tracks, SheetPart::Spans, SheetPart::Piers, SheetPart::Approaches, SheetPart::Defects}) {
        const char* name = names[int(part)];
        const std::map<TReport1DataModule::VersionKey, TReport1DataModule::PartRows> read = m.ReadSelectionPart(part);
        std::set<TReport1DataModule::VersionKey> requested;
        size_t rows = 0, several = 0, ties = 0;
        for (const auto& [id, key] : versions) {
            const TReport1DataModule::VersionKey k{id, part == SheetPart::Defects ? key.toBytes() : QByteArray()};
            const TReport1DataModule::PartRows own = m.ReadPart(part, id, key);
            const auto found = read.find(k);
            EXPECT_EQ(found == read.end() ? QStringList() : partLines(found->second), partLines(own))
                << name << " of " << id;
            if (!requested.insert(k).second)
                continue;
            rows += own.rows.size();
            several += own.rows.size() >= 2;
            // Rows of the same number one after the other.
            if (part == SheetPart::Spans || part == SheetPart::Piers || part == SheetPart::Approaches)
                for (size_t i = 1; i < own.rows.size(); ++i)
                    ties += own.value(i, "N_DET") == own.value(i - 1, "N_DET");
        }
        // Nothing else read: no structure outside the request, no version of a
        // structure's defects but the requested one.
        size_t total = 0;
        for (const auto& [k, r] : read) {
            EXPECT_TRUE(requested.count(k)) << name << " of " << k.first;
            total += r.rows.size();
        }
        EXPECT_EQ(total, rows) << name;
        // The order is put to the test: structures with several rows, some of them
        // tying in the number.
        EXPECT_GT(several, part == SheetPart::Approaches ? 1u : 10u) << name;
        if (part == SheetPart::Spans || part == SheetPart::Piers || part == SheetPart::Approaches)
            EXPECT_GT(ties, 0u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Report1Parts, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
