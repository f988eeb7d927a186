// The card data modules on the installed schema: every query of every family opens, and
// reads a demo structure of its kind as its statement, run raw, reads it.
#include "card_db.h"

#include "core/schema/demo_data.h"
#include "passport/cards/pu_data_module.h"
#include "passport/report/pictures.h"

#include "passport/cards/card_sql.h"

#include <QImage>
#include <algorithm>
#include <map>
#include <set>

#include <cmath>

namespace {

const CardModuleKind kAllKinds[] = {CardModuleKind::Small, CardModuleKind::PU15,  CardModuleKind::PU15a,
                                    CardModuleKind::PU15b, CardModuleKind::PU15g, CardModuleKind::PU15v,
                                    CardModuleKind::PU16,  CardModuleKind::PU16a, CardModuleKind::PU17,
                                    CardModuleKind::PU17a, CardModuleKind::PU17b};

// The queries whose rows the calculated fields of others read come first.
QStringList openingOrder(TPUDataModule& m)
{
    QStringList first;
    QStringList rest;
    for (const QString& name : m.QueryNames())
        (name.startsWith(QLatin1String("QueryV_MAT_")) || name == QLatin1String("QueryOP_DET") ? first : rest) << name;
    return first + rest;
}

class CardModulesTest : public CardDbTest { };

TEST_P(CardModulesTest, EveryQueryOfEveryFamilyOpens)
{
    for (CardModuleKind kind : kAllKinds) {
        TPUDataModule m(kind, context());
        m.SetStructure(1, QByteArray(13, '\x01'));
        for (const QString& name : openingOrder(m)) {
            SCOPED_TRACE((m.ClassName() + QLatin1Char('.') + name).toStdString());
            try {
                m.Open({name});
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what() << "\n" << m.QuerySql(name).toStdString();
            }
        }
    }
}

// A module's texts and field objects are expanded once a process for each definition
// and then taken from there: every family made again, after the others and in the
// other order (an extending family after the one it extends and before it), has the
// texts and field objects its definitions expand to, the extending family's changed
// queries with their own text and the field objects they inherit and add.
TEST_P(CardModulesTest, EveryFamilyMadeAgainHasItsDefinitionsTexts)
{
    auto expected = [](CardModuleKind kind) {
        std::vector<const CardModuleDef*> chain;
        for (const CardModuleDef* d = &CardModuleDefOf(kind); d; d = d->parent)
            chain.insert(chain.begin(), d);
        std::map<QString, std::pair<QString, QStringList>> queries;
        for (const CardModuleDef* d : chain)
            for (const CardQueryDef& q : d->queries) {
                auto& [sql, fields] = queries[QString::fromLatin1(q.name)];
                sql = ExpandCardSql(QString::fromUtf8(q.sql));
                for (const CardFieldDef& f : ParseCardFields(QString::fromUtf8(q.fields), QString::fromLatin1(q.name)))
                    fields << QStringLiteral("%1 %2 %3 %4 %5")
                                  .arg(f.fieldName, f.object)
                                  .arg(int(f.type))
                                  .arg(f.size)
                                  .arg(f.calculated);
            }
        return queries;
    };
    std::vector<CardModuleKind> order(std::begin(kAllKinds), std::end(kAllKinds));
    for (int pass = 0; pass < 2; ++pass) {
        for (CardModuleKind kind : order) {
            TPUDataModule m(kind, context());
            const auto want = expected(kind);
            QStringList names = m.QueryNames();
            names.removeAll(QStringLiteral("QueryKTL"));
            EXPECT_EQ(size_t(names.size()), want.size()) << m.ClassName().toStdString();
            for (const QString& name : names) {
                SCOPED_TRACE((m.ClassName() + QLatin1Char('.') + name).toStdString());
                const auto it = want.find(name);
                ASSERT_NE(it, want.end());
                EXPECT_EQ(m.QuerySql(name), it->second.first);
                QStringList fields;
                for (const CardFieldDef& f : m.FieldObjects(name))
                    fields << QStringLiteral("%1 %2 %3 %4 %5")
                                  .arg(f.fieldName, f.object)
                                  .arg(int(f.type))
                                  .arg(f.size)
                                  .arg(f.calculated);
                EXPECT_EQ(fields, it->second.second);
            }
        }
        std::reverse(order.begin(), order.end());
    }
}

}  // namespace

ZUVO_CARD_DB_TEST_P(CardModulesTest);

namespace {

// A demo structure of a kind and the module of its card.
struct KindCase {
    CardModuleKind module;
    int kind;
};
const KindCase kKindCases[] = {
    {CardModuleKind::Small, 110}, {CardModuleKind::PU15, 10},   {CardModuleKind::PU15a, 60},
    {CardModuleKind::PU15b, 85},  {CardModuleKind::PU15g, 290}, {CardModuleKind::PU15v, 270},
    {CardModuleKind::PU16, 210},  {CardModuleKind::PU16, 240},  {CardModuleKind::PU16a, 230},
    {CardModuleKind::PU17, 110},  {CardModuleKind::PU17a, 170}, {CardModuleKind::PU17a, 260},
    {CardModuleKind::PU17a, 280}, {CardModuleKind::PU17b, 190},
};

// The statement's values as the forms read them: a text cut to its field's size, a
// whole number rounded to the nearest (halves to even), a number compared as a number.
bool sameValue(const Variant& module, const Variant& raw, const CardFieldDef* f)
{
    if (module.isNull() || raw.isNull())
        return module.isNull() && raw.isNull();
    if (!f)
        return module == raw;  // the column as selected (a scheme's bytes among them)
    switch (f->type) {
    case CardFieldType::String: return module.toString() == VarToStr(raw).left(f->size);
    case CardFieldType::Integer:
    case CardFieldType::SmallInt: return module.toInt() == int(std::nearbyint(raw.toDouble()));
    case CardFieldType::Float: return std::abs(module.toDouble() - raw.toDouble()) < 1e-9;
    case CardFieldType::Date: return module.toDate() == raw.toDate();
    }
    return false;
}

class CardDemoTest : public CardModulesTest { };

TEST_P(CardDemoTest, DemoStructuresReadAsTheirStatementsRunRaw)
{
    DemoDataOptions o;
    o.structures = 400;
    o.railways = 1;
    o.adminPassword = QStringLiteral("demo");
    GenerateDemoData(conn(), o);
    int rowsCompared = 0;
    for (const KindCase& c : kKindCases) {
        Query live(conn());
        live.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, DATE_ND FROM IPI0.I_ZUVO WHERE C_ZUVO = :K AND DATE_KD = "
                                   "'9999-12-31' ORDER BY I_ZUVO"));
        live.paramByName(QStringLiteral("K")).setValue(Variant(c.kind));
        live.open();
        ASSERT_FALSE(live.eof()) << "no demo structure of kind " << c.kind;
        const int id = live.field(0).asInteger();
        const QByteArray key = live.field(1).asBytes();
        const TDateTime date = live.field(2).asDateTime();

        TPUDataModule m(c.module, context(date));
        m.SetStructure(id, key);
        for (const QString& name : openingOrder(m)) {
            SCOPED_TRACE((m.ClassName() + QLatin1Char('.') + name + QStringLiteral(" kind ") + QString::number(c.kind))
                             .toStdString());
            m.Open({name});
            Query raw(conn());
            raw.setSql(m.QuerySql(name));
            for (const char* p : {"I_ZUVO", "H_I_ZUVO", "CURR_DATE"})
                if (raw.findParam(QString::fromLatin1(p)))
                    raw.paramByName(QString::fromLatin1(p))
                        .setValue(p[0] == 'I'   ? Variant(id)
                                  : p[0] == 'H' ? Variant::fromBytes(key)
                                                : Variant::fromDate(date));
            raw.open();
            Query& q = m.GetQuery(name);
            if (name == QLatin1String("QueryCommon")) {
                EXPECT_EQ(q.recordCount(), 1);
            }
            ASSERT_EQ(q.recordCount(), raw.recordCount());
            // Statements without an ORDER BY may read their rows in another order each
            // time (PostgreSQL's synchronised scans): the rows are compared as multisets.
            const auto& objects = m.FieldObjects(name);
            std::vector<const CardFieldDef*> fields;
            for (const CardFieldDef& f : objects)
                if (!f.calculated)
                    fields.push_back(&f);
            std::vector<std::vector<Variant>> moduleRows;
            for (q.first(); !q.eof(); q.next()) {
                std::vector<Variant> row;
                if (objects.empty())
                    for (int i = 0; i < q.fieldCount(); ++i)
                        row.push_back(q.field(i).value());
                else
                    for (const CardFieldDef* f : fields)
                        row.push_back(m.Value(name, f->fieldName));
                moduleRows.push_back(std::move(row));
            }
            std::vector<bool> matched(moduleRows.size(), false);
            for (raw.first(); !raw.eof(); raw.next(), ++rowsCompared) {
                std::vector<Variant> want;
                QStringList shown;
                if (objects.empty())
                    for (int i = 0; i < raw.fieldCount(); ++i)
                        want.push_back(raw.field(i).value());
                else
                    for (const CardFieldDef* f : fields)
                        want.push_back(raw.fieldByName(f->fieldName).value());
                for (const Variant& v : want)
                    shown << (v.isByteArray() ? QString::fromLatin1(v.toBytes().toHex()) : VarToStr(v));
                bool found = false;
                for (size_t r = 0; r < moduleRows.size() && !found; ++r) {
                    if (matched[r] || moduleRows[r].size() != want.size())
                        continue;
                    bool same = true;
                    for (size_t i = 0; i < want.size() && same; ++i)
                        same = sameValue(moduleRows[r][i], want[i], objects.empty() ? nullptr : fields[i]);
                    if (same)
                        matched[r] = found = true;
                }
                EXPECT_TRUE(found) << "no row of the module reads as the statement's row "
                                   << shown.join(QStringLiteral(" | ")).toStdString();
            }
        }
    }
    EXPECT_GT(rowsCompared, 100);
}

// Every scheme picture of the demo data, in each of its stored formats, becomes a JPEG of
// the requests' size rule.
TEST_P(CardDemoTest, DemoSchemesBecomeRequestJpegs)
{
    DemoDataOptions o;
    o.structures = 200;
    o.railways = 1;
    o.adminPassword = QStringLiteral("demo");
    GenerateDemoData(conn(), o);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT CXEMA FROM IPI0.I_CXEMA WHERE N = 1"));
    q.open();
    std::set<pictures::PictureFormat> formats;
    for (; !q.eof(); q.next()) {
        const QByteArray stored = q.field(0).asBytes();
        QString notice;
        const QByteArray jpeg = pictures::BlobToJpeg(stored, &notice);
        EXPECT_LE(jpeg.size(), 512000);
        ASSERT_FALSE(QImage::fromData(jpeg, "JPEG").isNull());
        const pictures::PictureFormat format = pictures::SniffFormat(pictures::UnwrapPicture(stored, {}));
        formats.insert(format);
        EXPECT_NE(jpeg, pictures::LoadNoPicture());
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    }
    EXPECT_EQ(formats.size(), 7u);  // GIF, JPEG, PCX, BMP (also wrapped), WMF, DXF, EMF
}

// The CURR_DATE rule of the modules' queries.
class CardDateTest : public CardModulesTest { };

TEST_P(CardDateTest, EveryDateParameterGetsTheModulesDate)
{
    const TDateTime date = EncodeDate(2008, 3, 1);
    TPUDataModule m(CardModuleKind::PU17, context(date));
    Query q(conn());
    q.setSql(QStringLiteral("SELECT 1 FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND "
                            ":CURR_DATE IS NOT NULL AND :XCURR_DATEX IS NOT NULL"));
    m.QueryBeforeOpen(q);
    ASSERT_EQ(q.paramCount(), 4);
    for (const Param& p : q.params())
        EXPECT_EQ(p.value(), Variant::fromDate(date)) << p.name().toStdString();
    q.open();  // runs on the engine as given
}

TEST_P(CardDateTest, AQueryWithoutTheDateParameterIsLeftAlone)
{
    TPUDataModule m(CardModuleKind::PU17, context(EncodeDate(2008, 3, 1)));
    Query q(conn());
    q.setSql(QStringLiteral("SELECT 1 FROM IPI0.I_ZUVO WHERE DATE_ND <= :MY_CURR_DATE AND DATE_KD > :D"));
    q.paramByName(QStringLiteral("D")).setValue(Variant::fromDate(EncodeDateTime(2001, 2, 3, 10, 30, 0, 0)));
    m.QueryBeforeOpen(q);
    EXPECT_TRUE(q.paramByName(QStringLiteral("MY_CURR_DATE")).isNull());
    // Not even the date type's adjustment: the time of day stays.
    EXPECT_EQ(q.paramByName(QStringLiteral("D")).value(), Variant::fromDate(EncodeDateTime(2001, 2, 3, 10, 30, 0, 0)));
}

TEST_P(CardDateTest, OnSqlServerTheDateTravelsAsTextInTheConvertedText)
{
    DocumentContext c = context(EncodeDate(2008, 3, 1));
    c.engine.msSql = true;
    c.engine.dateFormat = QStringLiteral("yyyy-mm-dd");
    TPUDataModule m(CardModuleKind::PU17, c);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT 1 FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"));
    m.QueryBeforeOpen(q);
    EXPECT_EQ(q.sqlText().count(QStringLiteral("CONVERT(DATETIME, :FCURR_DATE)")), 2);
    for (const Param& p : q.params()) {
        EXPECT_EQ(p.name(), QStringLiteral("FCURR_DATE"));
        EXPECT_EQ(p.value(), Variant(QStringLiteral("2008-03-01")));
    }
}

}  // namespace

ZUVO_CARD_DB_TEST_P(CardDemoTest);
ZUVO_CARD_DB_TEST_P(CardDateTest);
