/*
 * Adds demo documents to structure versions that are already in the database. AddDemoQelRows asks
 * withRows which current versions have defects or repair works, stores a document for each through
 * addDocument, and then ties the defects or works to it by the document id. The defect and work
 * rows and context.versions must therefore be filled first; with none of them, nothing is written.
 */
#include "core/schema/demo_qel.h"

#include "core/data/db_helpers.h"
#include "platform/db/query.h"

#include <set>

namespace {

constexpr qint64 kFirstDocId = qint64(1) << 32;
constexpr int kStructures = 6;

// The integer division keeps the digits above the last five: 1712345 gives dor_id 17. Both places
// of %1 get the request name, so the opening and closing tags agree.
QString demoXml(const char* request, int izuvo)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n<NS1:%1 xmlns:NS1=\"NS1\"><NS2:test xmlns:NS2=\"test\">"
                          "<dor_id>%2</dor_id></NS2:test></NS1:%1>")
        .arg(QString::fromLatin1(request))
        .arg(izuvo / 100000);
}

// The current versions that have rows in Table, in the order the core wrote them.
std::vector<const DemoStructureVersion*> withRows(Connection& c, const DemoDataContext& context, const QString& table,
                                                  int count)
{
    // The key is the pair of id and version hash, since one I_ZUVO can have several versions. The
    // pointers returned point into context.versions and hold only while it is unchanged.
    std::set<std::pair<int, QByteArray>> keys;
    Query q(c);
    q.setSql(QStringLiteral("SELECT DISTINCT I_ZUVO, H_I_ZUVO FROM ") + table);
    q.open();
    for (; !q.eof(); q.next())
        keys.insert({q.field(0).asInteger(), q.field(1).value().toBytes()});
    std::vector<const DemoStructureVersion*> out;
    for (const DemoStructureVersion& v : context.versions)
        if (v.current && keys.count({v.id, v.key}) && int(out.size()) < count)
            out.push_back(&v);
    return out;
}

// The date goes into the SQL text as a literal, so it must be a plain yyyy-mm-dd string; the other
// values are bound.
void addDocument(Connection& c, const DemoStructureVersion& v, int kind, qint64 docId, const QString& date,
                 const char* request)
{
    ExecuteStatement(
        c,
        QStringLiteral("INSERT INTO IPI0.I_ZUVO_QEL (I_ZUVO, H_I_ZUVO, DOC_KIND, DOC_DATE, DOC_ID, DOC_XML) "
                       "VALUES (:I_ZUVO, :H_I_ZUVO, :DOC_KIND, '%1', :DOC_ID, :DOC_XML)")
            .arg(date),
        {{QStringLiteral("I_ZUVO"), Variant(v.id)},
         {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(v.key)},
         {QStringLiteral("DOC_KIND"), Variant(kind)},
         {QStringLiteral("DOC_ID"), Variant(static_cast<long long>(docId))},
         {QStringLiteral("DOC_XML"), Variant(demoXml(request, v.id))}});
}

}  // namespace

void AddDemoQelRows(Connection& c, const DemoDataContext& context)
{
    int n = 0;
    for (const DemoStructureVersion* v : withRows(c, context, QStringLiteral("IPI0.I_DEF"), kStructures)) {
        ++n;
        const QString date = QStringLiteral("2025-03-%1").arg(n, 2, 10, QLatin1Char('0'));
        addDocument(c, *v, 28, kFirstDocId + n, date, "PU15docRequest");
        // The offsets 0, 1000 and 2000 keep the ids of the three document kinds apart as long as n
        // stays below 1000.
        const qint64 blank3 = kFirstDocId + 1000 + n;
        addDocument(c, *v, 2, blank3, date, "PU12_3doc1Request");
        // The SELECT yields one row per defect of this version, with the kind and id of the
        // document just added.
        ExecuteStatement(
            c,
            QStringLiteral("INSERT INTO IPI0.I_DEF_QEL (I_ZUVO, H_I_ZUVO, I_DEF, DOC_KIND, DOC_DATE, DOC_ID) "
                           "SELECT I_ZUVO, H_I_ZUVO, I_DEF, 2, '%1', :DOC_ID FROM IPI0.I_DEF WHERE I_ZUVO = "
                           ":I_ZUVO AND H_I_ZUVO = :H_I_ZUVO")
                .arg(date),
            {{QStringLiteral("DOC_ID"), Variant(static_cast<long long>(blank3))},
             {QStringLiteral("I_ZUVO"), Variant(v->id)},
             {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(v->key)}});
    }
    // Numbering restarts for a separate choice of versions, which may overlap the first.
    n = 0;
    for (const DemoStructureVersion* v : withRows(c, context, QStringLiteral("IPI0.I_RVWORK"), 3)) {
        ++n;
        const qint64 blank21 = kFirstDocId + 2000 + n;
        addDocument(c, *v, 9, blank21, QStringLiteral("2025-04-01"), "PU12_21docRequest");
        // Marks all the works of the version, not a single one.
        ExecuteStatement(c,
                         QStringLiteral("UPDATE IPI0.I_RVWORK SET QEL_DOC_ID = :DOC_ID WHERE I_ZUVO = :I_ZUVO AND "
                                        "H_I_ZUVO = :H_I_ZUVO"),
                         {{QStringLiteral("DOC_ID"), Variant(static_cast<long long>(blank21))},
                          {QStringLiteral("I_ZUVO"), Variant(v->id)},
                          {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(v->key)}});
    }
}
