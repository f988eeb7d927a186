#include "structures/element_tree.h"

#include "core/data/schema_names.h"
#include "core/data/table_data_host.h"
#include "core/data/table_data_session.h"
#include "core/sql/sql_context.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/db/column_names.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/textcodec.h"
#include "structures/element_templates.h"
#include "structures/trees.h"

#include <QScopeGuard>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

constexpr int kNameBytes = 64;
constexpr int kCodeBytes = 15;
const char kSignature[] = "TDH 1";
const QString kFolder = QStringLiteral("Дерево (дефекты)");
constexpr int kDocKind = 60;
constexpr int kPart = 120;

const QString kQueryTipZuvo = QStringLiteral(
    "SELECT Z.C_ZUVO, Z.N_ZUVO, S.N_ZUVO AS ZUVO FROM IPI0.I_ZUVO Z, IPI0.S_ZUVO S "
    "WHERE Z.I_ZUVO = :I_ZUVO AND Z.H_I_ZUVO = :H_I_ZUVO AND Z.DATE_ND <= :CURR_DATE AND Z.DATE_KD > :CURR_DATE "
    "AND S.C_ZUVO = Z.C_ZUVO AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE");
const QString kQueryTree =
    QStringLiteral("SELECT C_ELEM, N_ELEM FROM IPI0.S_ELEM WHERE (C_ELEM >= :ELEM1 AND C_ELEM <= :ELEM2) "
                   "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY 1, 2");

// The record queries the templates name, each with the tables it reads: an element
// whose records live in a table the database lacks has no records.
struct RecordQuery {
    const char* name;
    const char* tables;  // blank-separated
    const char* sql;
};
const RecordQuery kRecordQueries[] = {
    // Decks of a railway bridge per span and track: on sleepers (C_MAT_P 50), on
    // ballast (-2) and on a reinforced-concrete slab (-1).
    {"I_MPQuery", "I_MP_MB I_MP_B I_MP_GBP I_PUT_ZUVO",
     "SELECT M.I_ZUVO, 'ПС ' || CAST(M.N_DET AS VARCHAR(2)) || ', путь ' || "
     "COALESCE((SELECT MIN(T.NOM) FROM IPI0.I_PUT_ZUVO T WHERE T.I_ZUVO = M.I_ZUVO AND T.H_I_ZUVO = M.H_I_ZUVO "
     "AND (T.PUTGL_ID = M.ID_PUT OR T.PUTST_ID = M.ID_PUT) AND T.DATE_ND <= :CURR_DATE AND T.DATE_KD > :CURR_DATE), "
     "'не задан (снят)') AS NAME_DET, M.N_DET, M.ID_PUT, M.K_YP, M.C_MAT_P FROM ("
     "SELECT I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, K_YP, 50 AS C_MAT_P, DATE_ND, DATE_KD FROM IPI0.I_MP_MB "
     "UNION ALL SELECT I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, CAST(NULL AS INTEGER) AS K_YP, -2 AS C_MAT_P, DATE_ND, "
     "DATE_KD FROM IPI0.I_MP_B "
     "UNION ALL SELECT I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, K_YP, -1 AS C_MAT_P, DATE_ND, DATE_KD FROM IPI0.I_MP_GBP) M "
     "WHERE M.I_ZUVO = :I_ZUVO AND M.H_I_ZUVO = :H_I_ZUVO AND M.DATE_ND <= :CURR_DATE AND M.DATE_KD > :CURR_DATE "
     "ORDER BY M.N_DET, M.ID_PUT"},
    // Spans.
    {"I_PSQuery", "I_PS",
     "SELECT I_ZUVO, CAST(N_DET AS VARCHAR(3)) AS NAME_DET, N_DET, 0 AS ID_PUT, C_MT_PS, C_NESK, "
     "CAST(NULL AS INTEGER) AS C_MS FROM IPI0.I_PS WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "
     "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY N_DET"},
    // Piers.
    {"I_OPQuery", "I_OP",
     "SELECT I_ZUVO, CAST(N_DET AS VARCHAR(11)) AS NAME_DET, N_DET, 0 AS ID_PUT, CAST(NULL AS INTEGER) AS C_MAT_T, "
     "C_TIP_OP FROM IPI0.I_OP WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "
     "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY N_DET"},
    // Inspection devices, by their number N (the element number a defect on a device
    // names): the number, the kind and the element the device serves.
    {"I_LOOKQuery", "I_LOOK S_SMOTR",
     "SELECT L.I_ZUVO, CAST(L.N AS VARCHAR(11)) || ', ' || COALESCE(S.N_SMOTR, 'вид не указан') || ' (' || "
     "CASE L.C_DET WHEN 20 THEN 'ПС ' || CAST(L.N_DET AS VARCHAR(11)) "
     "WHEN 30 THEN 'опора ' || CAST(L.N_DET AS VARCHAR(11)) ELSE 'сооружение' END || ')' AS NAME_DET, "
     "L.N AS N_DET, 0 AS ID_PUT FROM IPI0.I_LOOK L LEFT OUTER JOIN IPI0.S_SMOTR S ON (S.C_SMOTR = L.C_SMOTR "
     "AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE) "
     "WHERE L.I_ZUVO = :I_ZUVO AND L.H_I_ZUVO = :H_I_ZUVO AND L.DATE_ND <= :CURR_DATE AND L.DATE_KD > :CURR_DATE "
     "ORDER BY L.N"},
    // The structure's tracks.
    {"QueryZUVOTracks", "I_PUT_ZUVO",
     "SELECT I_ZUVO, 'Путь ' || COALESCE(NOM, '') AS NAME_DET, 0 AS N_DET, COALESCE(PUTGL_ID, PUTST_ID, 0) AS ID_PUT "
     "FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "
     "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY N"},
    // The bridge itself.
    {"I_MOSTQuery", "I_ZUVO",
     "SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "
     "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"},
    // The number of guard-rail records.
    {"KONTRQuery", "I_KONTR",
     "SELECT count(*) AS NQ FROM IPI0.I_KONTR WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "
     "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"},
};

// The saved tree's row of a version (the structure, its key and the open end bound).
QString rowCondition()
{
    return QStringLiteral(
               " WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO AND C_DOC_KIND=60 AND C_PART=120 AND FOLDER='") +
           kFolder + QStringLiteral("' AND DATE_KD = :DATE_KD");
}

// The structure, its version key, and the open end of a current row where the text
// asks for it.
void bindRow(Query& q, int32_t zuvoId, const Variant& key)
{
    q.paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId));
    q.paramByName(QStringLiteral("H_I_ZUVO")).setValue(key);
    if (q.findParam(QStringLiteral("DATE_KD")))
        q.paramByName(QStringLiteral("DATE_KD")).setValue(Variant::fromDate(EncodeDate(9999, 12, 31)));
}

// A name as the store keeps it: at most 64 bytes in Windows-1251.
QString storedName(const QString& name)
{
    if (name.size() <= kNameBytes)
        return name;  // a character is at most a byte there
    const QByteArray bytes = toCp1251(name);
    return bytes.size() <= kNameBytes ? name : fromCp1251(bytes.left(kNameBytes));
}

int leadingTabs(const QString& text)
{
    int n = 0;
    while (n < text.size() && text.at(n) == u'\t')
        ++n;
    return n;
}

// What a template's walk needs of each row, worked out once per template: the codes,
// sources and filters as strings and how many rows below each one descend from it.
struct TemplatePlan {
    std::vector<QString> codes, sources, filters, filterColumns;
    // A row's code as the number the dictionary's C_ELEM gives (-1 for a code that no
    // number prints as), and the rows of each such number.
    std::vector<qint64> codeNumbers;
    // Whether row r's filter holds, for the values 0 to 255 (the codes the filters
    // name), worked out at the row's first filter; other values are asked of the
    // filter itself.
    mutable std::vector<std::array<char, 256>> filterHolds;
    std::unique_ptr<std::once_flag[]> filterHoldsMade;
    QStringList readColumns;       // the columns of a record the walk reads: numbers, tracks and filters
    std::vector<int> descendants;  // over the whole template
    std::vector<int> levels;
    std::vector<char> undefinedType;
};

const TemplatePlan& planOf(const ElementTemplate& t)
{
    static std::mutex mutex;
    static std::map<const ElementTemplate*, std::unique_ptr<const TemplatePlan>> plans;
    std::lock_guard g(mutex);
    std::unique_ptr<const TemplatePlan>& kept = plans[&t];
    if (!kept) {
        auto p = std::make_unique<TemplatePlan>();
        const size_t n = size_t(std::max(t.count, 0));
        p->codes.resize(n);
        p->sources.resize(n);
        p->filters.resize(n);
        p->filterColumns.resize(n);
        p->descendants.assign(n, 0);
        p->levels.assign(n, 0);
        p->undefinedType.assign(n, 0);
        const QString undefined = QStringLiteral("Тип не определен");
        for (size_t r = 0; r < n; ++r) {
            const ElementTemplateRow& row = t.rows[r];
            p->codes[r] = QString::fromLatin1(row.code);
            p->sources[r] = QString::fromLatin1(row.source);
            p->filters[r] = QString::fromLatin1(row.filter);
            p->filterColumns[r] = ElementFilterColumn(p->filters[r]);
            p->levels[r] = ElementCodeLevel(p->codes[r]);
            p->undefinedType[r] = QString::fromUtf8(row.name) == undefined;
            bool ok = false;
            const qint64 number = p->codes[r].toLongLong(&ok);
            p->codeNumbers.push_back(ok && QString::number(number) == p->codes[r] ? number : -1);
        }
        p->filterHolds.resize(n);
        p->filterHoldsMade = std::make_unique<std::once_flag[]>(n);
        p->readColumns = {QStringLiteral("N_DET"), QStringLiteral("ID_PUT")};
        for (const QString& c : p->filterColumns)
            if (!c.isEmpty() && !p->readColumns.contains(c, Qt::CaseInsensitive))
                p->readColumns << c;
        for (size_t r = 0; r < n; ++r) {
            int d = 0;
            while (r + 1 + size_t(d) < n && ElementCodeDescends(p->codes[r + 1 + size_t(d)], p->codes[r]))
                ++d;
            p->descendants[r] = d;
        }
        kept = std::move(p);
    }
    return *kept;
}

// The rows a record query read, kept for the walk: a source reads the same rows under
// every record above it (its parameters are the structure's), so it is read once.
struct Records {
    QStringList columns;
    std::vector<std::vector<Variant>> values;  // a null value is a clear Variant, told by `nulls`
    std::vector<std::vector<char>> nulls;
    std::vector<QString> names;  // NAME_DET as text, when the rows have it
    int nDet = -1, idPut = -1, name = -1;

    // The first column of the name, in any case; -1 when there is none.
    int column(const QString& c) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (sameColumnName(columns.at(i), c))
                return i;
        return -1;
    }
    // The column of template row r's filter (looked up at the row's first record).
    int filterColumn(int r, const QString& c) const
    {
        if (size_t(r) >= filterColumns.size())
            filterColumns.resize(size_t(r) + 1, -2);
        int& at = filterColumns[size_t(r)];
        if (at == -2)
            at = column(c);
        return at;
    }
    mutable std::vector<int> filterColumns;  // -2: not looked up yet
    bool empty() const { return values.empty(); }
    int size() const { return int(values.size()); }
};

// One record of a source's rows: the record above a row of the template.
struct RecordAt {
    const Records* records = nullptr;
    int row = 0;
};

class Walker {
public:
    Walker(TableDataSession& s, int32_t zuvoId, const Variant& key, const ElementTemplate& t,
           const std::vector<QString>& names, int lastRow, int maxNodes)
        : s_(s), zuvoId_(zuvoId), key_(key), plan_(planOf(t)), names_(names), lastRow_(lastRow), maxNodes_(maxNodes)
    {
        tabbed_.resize(names_.size());
        nameTabs_.resize(names_.size());
        for (size_t r = 0; r < names_.size(); ++r)
            nameTabs_[r] = leadingTabs(names_[r]);
    }

    void walk(std::vector<ElementTreeNode>& nodes)
    {
        nodes_ = &nodes;
        for (int r = 1; r <= lastRow_;)
            r += 1 + visit(r, false, nullptr).consumed;
    }

private:
    struct Visit {
        bool added = false;
        int consumed = 0;
    };

    int descendants(int r) const { return std::max(0, std::min(plan_.descendants[size_t(r)], lastRow_ - r)); }

    bool add(const QString& name, const QString& c, int32_t nDet, int32_t idPut)
    {
        if (int(nodes_->size()) >= maxNodes_)
            return false;
        nodes_->push_back({storedName(name), c, nDet, idPut});
        return true;
    }

    // Row r's dictionary name, one tab further in below a record: made once per tree,
    // every node of the row under every record shares it.
    const QString& nameOf(size_t r, bool tabbed)
    {
        if (!tabbed)
            return names_[r];
        QString& t = tabbed_[r];
        if (t.isNull()) {
            t.reserve(names_[r].size() + 1);
            t += u'\t';
            t += names_[r];
        }
        return t;
    }

    static qint64 intOf(const RecordAt* record, int column)
    {
        if (!record || column < 0)
            return 0;
        const size_t r = size_t(record->row), c = size_t(column);
        return record->records->nulls[r][c] ? 0 : qint64(record->records->values[r][c].toInt());
    }

    // The rows of a source (read at its first use); nullptr when the source is unknown
    // or a table it reads is missing.
    const Records* recordsOf(const QString& source)
    {
        auto found = read_.find(source);
        if (found != read_.end())
            return found->second.get();
        std::unique_ptr<Records>& kept = read_[source];
        Query* q = recordQuery(source);
        if (!q)
            return nullptr;
        q->open();
        auto close = qScopeGuard([&] { q->close(); });
        auto out = std::make_unique<Records>();
        const int count = q->fieldCount();
        for (int c = 0; c < count; ++c)
            out->columns << q->field(c).fieldName();
        out->nDet = out->column(QStringLiteral("N_DET"));
        out->idPut = out->column(QStringLiteral("ID_PUT"));
        out->name = out->column(QStringLiteral("NAME_DET"));
        // Only the columns the walk reads are kept (the others read as null).
        std::vector<const Field*> read;
        std::vector<size_t> at;
        for (int c = 0; c < count; ++c)
            for (const QString& wanted : plan_.readColumns)
                if (sameColumnName(out->columns.at(c), wanted)) {
                    read.push_back(&q->field(c));
                    at.push_back(size_t(c));
                    break;
                }
        const Field* name = out->name >= 0 ? &q->field(out->name) : nullptr;
        for (; !q->eof(); q->next()) {
            std::vector<Variant>& values = out->values.emplace_back(size_t(count));
            std::vector<char>& nulls = out->nulls.emplace_back(size_t(count), char(1));
            for (size_t i = 0; i < read.size(); ++i) {
                const Field& f = *read[i];
                const size_t c = at[i];
                nulls[c] = f.isNull();
                if (!nulls[c])
                    values[c] = f.value();
            }
            if (name)
                out->names.push_back(name->asString());
        }
        kept = std::move(out);
        return kept.get();
    }

    // The session's query of a source, its text set at its first use; nullptr when the
    // source is unknown or a table it reads is missing.
    Query* recordQuery(const QString& source)
    {
        const char* text = nullptr;
        QStringList tables;
        if (source.contains(QLatin1String("Query"))) {
            for (const RecordQuery& q : kRecordQueries)
                if (source == QLatin1String(q.name)) {
                    text = q.sql;
                    tables = QString::fromLatin1(q.tables).split(u' ');
                }
            if (!text)
                return nullptr;
        } else {
            tables = {source};
        }
        for (const QString& table : tables)
            if (!tableExists(table))
                return nullptr;
        Query& q = s_.keptQuery(QStringLiteral("ElementTree.") + source, source);
        if (q.sql().isEmpty())
            q.setSql(text ? QString::fromUtf8(text)
                          : QStringLiteral("SELECT * FROM IPI0.") + source +
                                QStringLiteral(" WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO=:H_I_ZUVO"));
        q.paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId_));
        q.paramByName(QStringLiteral("H_I_ZUVO")).setValue(key_);
        return &q;
    }

    bool tableExists(const QString& table)
    {
        auto found = tables_.find(table);
        if (found == tables_.end())
            found = tables_.emplace(table, TableExists(s_.database(), QStringLiteral("IPI0"), table)).first;
        return found->second;
    }

    // Whether row r's filter holds for a value (the same few values come again for
    // every record above).
    bool filterHolds(int r, qint64 value)
    {
        if (value >= 0 && value < 256) {
            const size_t row = size_t(r);
            std::call_once(plan_.filterHoldsMade[row], [this, row] {
                std::array<char, 256>& holds = plan_.filterHolds[row];
                for (int v = 0; v < 256; ++v)
                    holds[size_t(v)] = ElementFilterHolds(plan_.filters[row], v);
            });
            return plan_.filterHolds[row][size_t(value)];
        }
        const auto key = std::make_pair(r, value);
        auto found = filterHolds_.find(key);
        if (found == filterHolds_.end())
            found = filterHolds_.emplace(key, ElementFilterHolds(plan_.filters[size_t(r)], value)).first;
        return found->second;
    }

    // Visits row r at the top level or, `tabbed`, one tab further in below a record.
    Visit visit(int r, bool tabbed, const RecordAt* parent)
    {
        const size_t row = size_t(r);
        if (plan_.undefinedType[row])
            return {};
        const QString& text = nameOf(row, tabbed);
        const int level = nameTabs_[row] + (tabbed ? 1 : 0);
        int32_t nDet = 0, idPut = 0;
        if (parent && level > 1) {
            nDet = int32_t(intOf(parent, parent->records->nDet));
            idPut = int32_t(intOf(parent, parent->records->idPut));
        }
        const QString& source = plan_.sources[row];
        const QString& filter = plan_.filters[row];
        Visit v;
        if (source.isEmpty()) {
            const bool shown =
                filter.isEmpty() ||
                (parent && filterHolds(r, intOf(parent, parent->records->filterColumn(r, plan_.filterColumns[row]))));
            if (shown)
                v.added = add(text, plan_.codes[row], nDet, idPut);
        } else if (const Records* records = recordsOf(source); records && !records->empty()) {
            v.added = add(text, plan_.codes[row], nDet, idPut);
            if (v.added && level < 3 && records->nDet >= 0) {
                const int below = descendants(r);
                const QString indent(level + 1, u'\t');
                for (int i = 0; i < records->size(); ++i) {
                    const RecordAt at{records, i};
                    QString name = records->name >= 0 ? records->names[size_t(i)] : QString::number(i + 1);
                    if (name.trimmed().isEmpty())
                        name = QStringLiteral("Нет имени");
                    // An empty number or track reads as 0, as a column the record lacks.
                    if (!add(indent + name, plan_.codes[row], int32_t(intOf(&at, records->nDet)),
                             int32_t(intOf(&at, records->idPut))))
                        break;
                    for (int j = r + 1; j <= r + below;)
                        j += 1 + visit(j, true, &at).consumed;
                }
                v.consumed = below;
            }
        }
        if (!v.added)
            v.consumed = descendants(r);
        return v;
    }

    TableDataSession& s_;
    int32_t zuvoId_;
    Variant key_;
    const TemplatePlan& plan_;
    const std::vector<QString>& names_;
    std::vector<QString> tabbed_;  // "\t" + names_[r], made at its first use
    std::vector<int> nameTabs_;    // the leading tabs of names_[r]
    int lastRow_;
    int maxNodes_;
    std::vector<ElementTreeNode>* nodes_ = nullptr;
    std::map<QString, std::unique_ptr<Records>> read_;
    std::map<QString, bool> tables_;
    std::map<std::pair<int, qint64>, bool> filterHolds_;
};

// Whether a name is empty once trimmed.
bool blank(const QString& name)
{
    for (QChar c : name)
        if (!c.isSpace())
            return false;
    return true;
}

Variant resultOf(const std::vector<ElementTreeNode>& nodes)
{
    std::vector<const ElementTreeNode*> shown;
    shown.reserve(nodes.size());
    for (const ElementTreeNode& n : nodes)
        if (!blank(n.name))
            shown.push_back(&n);
    Variant result = Variant::createArray(varVariant, {{0, 3}, {0, int(shown.size()) - 1}});
    for (int i = 0; i < int(shown.size()); ++i) {
        result.set(0, i, Variant(shown[size_t(i)]->name));
        result.set(1, i, Variant(shown[size_t(i)]->code));
        result.set(2, i, Variant(shown[size_t(i)]->nDet));
        result.set(3, i, Variant(shown[size_t(i)]->idPut));
    }
    return result;
}

bool loadSaved(TableDataSession& s, int32_t zuvoId, const Variant& key, std::vector<ElementTreeNode>& nodes,
               int maxNodes)
{
    std::unique_ptr<Query> q = s.newQuery();
    q->setSql(QStringLiteral("SELECT BAL_OTS FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO AND "
                             "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"));
    bindRow(*q, zuvoId, key);
    q->open();
    const double changed = q->eof() || q->field(0).isNull() ? 0.0 : q->field(0).value().toDouble();
    q->close();
    q->setSql(QStringLiteral("SELECT DATE_ND, N_FOLD, DOCUMENT FROM IPI0.I_FILE ") + rowCondition());
    bindRow(*q, zuvoId, key);
    q->open();
    auto close = qScopeGuard([&] { q->close(); });
    if (q->eof())
        return false;
    const double stamp = q->field(0).value().toDate() + ElementTreeSaveFraction(q->field(1).value().toInt());
    if (changed > stamp)
        return false;
    return DecodeElementTree(q->field(2).value().toBytes(), nodes, maxNodes);
}

// The saved tree's row updated, or added when the version has none.
void save(TableDataSession& s, int32_t zuvoId, const Variant& key, const std::vector<ElementTreeNode>& nodes)
{
    const TDateTime today = s.host().sql().currentDate();
    const int32_t time = ElementTreeSaveTime(TimeOf(Clock::now()));
    const QByteArray document = EncodeElementTree(nodes);
    auto bindDocument = [&](Query& q) {
        bindRow(q, zuvoId, key);
        q.paramByName(QStringLiteral("DATE_ND")).setValue(Variant::fromDate(DateOf(today)));
        q.paramByName(QStringLiteral("N_FOLD")).setValue(Variant(time));
        q.paramByName(QStringLiteral("DOCUMENT")).setValue(Variant::fromBytes(document));
    };
    std::unique_ptr<Query> q = s.newQuery();
    q->setSql(QStringLiteral("UPDATE IPI0.I_FILE SET DATE_ND = :DATE_ND, N_FOLD = :N_FOLD, DOCUMENT = :DOCUMENT") +
              rowCondition());
    bindDocument(*q);
    if (q->execSql() > 0)
        return;
    q->setSql(QStringLiteral("SELECT max(n) FROM IPI0.I_FILE WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO"));
    bindRow(*q, zuvoId, key);
    q->open();
    const int n = (q->eof() || q->field(0).isNull() ? 0 : q->field(0).value().toInt()) + 1;
    q->close();
    q->setSql(QStringLiteral(
        "INSERT INTO IPI0.I_FILE (I_ZUVO, H_I_ZUVO, N, DATE_ND, DATE_KD, C_PART, N_DOC_PART, N_FOLD, FOLDER, "
        "N_DOC_FOLD, DOC_DESC, C_DOC_KIND, DOCUMENT) VALUES (:I_ZUVO, :H_I_ZUVO, :N, :DATE_ND, :DATE_KD, "
        ":C_PART, 0, :N_FOLD, :FOLDER, 0, :DOC_DESC, :C_DOC_KIND, :DOCUMENT)"));
    bindDocument(*q);
    q->paramByName(QStringLiteral("N")).setValue(Variant(n));
    q->paramByName(QStringLiteral("C_PART")).setValue(Variant(kPart));
    q->paramByName(QStringLiteral("FOLDER")).setValue(Variant(kFolder));
    q->paramByName(QStringLiteral("DOC_DESC")).setValue(Variant(kFolder));
    q->paramByName(QStringLiteral("C_DOC_KIND")).setValue(Variant(kDocKind));
    q->execSql();
}

// A node's name in Windows-1251 at `out`, cut to 64 bytes; returns its length. ASCII
// and the Russian letters are written as they come, any other text goes through the
// code page's converter.
int encodeName(const QString& name, char* out)
{
    const int n = int(std::min<qsizetype>(name.size(), kNameBytes));
    for (int i = 0; i < n; ++i) {
        const char16_t c = name.at(i).unicode();
        if (c < 0x80)
            out[i] = char(c);
        else if (c >= 0x410 && c <= 0x44f)
            out[i] = char(0xc0 + (c - 0x410));  // А..я
        else {
            const QByteArray text = toCp1251(name);
            const int len = int(std::min<qsizetype>(text.size(), kNameBytes));
            std::memcpy(out, text.constData(), size_t(len));
            return len;
        }
    }
    return n;
}

}  // namespace

QByteArray EncodeElementTree(const std::vector<ElementTreeNode>& nodes)
{
    const int n = int(nodes.size());
    // The signature, the count, then four arrays each after its byte length: names and
    // codes as a length byte and the text padded with zeros, then the two numbers.
    const qsizetype size = 5 + 4 + 4 * 4 + qsizetype(n) * (kNameBytes + 1 + kCodeBytes + 1 + 4 + 4);
    QByteArray out(size, '\0');
    char* p = out.data();
    std::memcpy(p, kSignature, 5);
    p += 5;
    auto put = [&p](int32_t v) {
        qToLittleEndian<qint32>(v, p);
        p += 4;
    };
    put(n);
    put(n * (kNameBytes + 1));
    for (const ElementTreeNode& node : nodes) {
        const int len = encodeName(node.name, p + 1);
        *p = char(len);
        p += kNameBytes + 1;
    }
    put(n * (kCodeBytes + 1));
    for (const ElementTreeNode& node : nodes) {
        // Latin-1, "?" for a character it lacks.
        const int len = int(std::min<qsizetype>(node.code.size(), kCodeBytes));
        *p = char(len);
        for (int i = 0; i < len; ++i) {
            const char16_t c = node.code.at(i).unicode();
            p[1 + i] = c > 0xff ? '?' : char(c);
        }
        p += kCodeBytes + 1;
    }
    put(n * 4);
    for (const ElementTreeNode& node : nodes)
        put(node.nDet);
    put(n * 4);
    for (const ElementTreeNode& node : nodes)
        put(node.idPut);
    return out;
}

bool DecodeElementTree(const QByteArray& document, std::vector<ElementTreeNode>& nodes, int maxNodes)
{
    nodes.clear();
    if (document.size() <= 8 || !document.startsWith(kSignature))
        return false;
    qsizetype at = 5;
    auto readInt = [&](int32_t& v) {
        if (at + 4 > document.size())
            return false;
        v = qFromLittleEndian<qint32>(document.constData() + at);
        at += 4;
        return true;
    };
    int32_t n = 0, bytes = 0;
    if (!readInt(n) || n < 0 || n > maxNodes)
        return false;
    nodes.resize(size_t(n));
    // Each array: its byte length, then its entries; an array longer than the store
    // or than the document is no tree.
    auto readArray = [&](int entry, const std::function<void(ElementTreeNode&, const char*)>& take) {
        if (!readInt(bytes) || bytes != n * entry || at + bytes > document.size())
            return false;
        for (int i = 0; i < n; ++i)
            take(nodes[size_t(i)], document.constData() + at + qsizetype(i) * entry);
        at += bytes;
        return true;
    };
    const bool ok =
        readArray(kNameBytes + 1,
                  [](ElementTreeNode& node, const char* p) {
                      node.name = fromCp1251(QByteArray(p + 1, std::min<int>(quint8(p[0]), kNameBytes)));
                  }) &&
        readArray(kCodeBytes + 1,
                  [](ElementTreeNode& node, const char* p) {
                      node.code = QString::fromLatin1(p + 1, std::min<int>(quint8(p[0]), kCodeBytes));
                  }) &&
        readArray(4, [](ElementTreeNode& node, const char* p) { node.nDet = qFromLittleEndian<qint32>(p); }) &&
        readArray(4, [](ElementTreeNode& node, const char* p) { node.idPut = qFromLittleEndian<qint32>(p); });
    if (!ok)
        nodes.clear();
    return ok;
}

int32_t ElementTreeSaveTime(double dayFraction)
{
    const double f = std::clamp(dayFraction, 0.0, 1.0);
    return int32_t(std::min(999999999.0, std::floor(f * 1e9)));
}

double ElementTreeSaveFraction(int32_t saveTime)
{
    return saveTime / 1e9;
}

Variant BuildDefectTree(TableDataSession& s, int32_t zuvoId, bool rebuild, const Variant& key,
                        const ElementTreeErrorReport& report, const ElementTreeOptions& options)
{
    const Variant keyValue = key.isClear() ? Variant() : VersionKeyValue(key);
    std::vector<ElementTreeNode> nodes;
    if (!rebuild) {
        try {
            if (loadSaved(s, zuvoId, keyValue, nodes, options.maxNodes))
                return resultOf(nodes);
        } catch (const std::exception& e) {
            if (report)
                report(e, QStringLiteral("NewDefTreeNeeded"));
        }
        nodes.clear();
    }

    // The tree's reads ask the schema what tables it has once.
    std::optional<Connection::SchemaBatch> batch(std::in_place, s.database());
    Query& tip = s.keptQuery(QStringLiteral("ElementTree.QueryTipZuvo"), QStringLiteral("QueryTipZuvo"));
    if (tip.sql().isEmpty())
        tip.setSql(kQueryTipZuvo);
    tip.paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId));
    tip.paramByName(QStringLiteral("H_I_ZUVO")).setValue(keyValue);
    tip.open();
    auto closeTip = qScopeGuard([&] { tip.close(); });
    const int kind = tip.eof() ? 0 : tip.field(0).value().toInt();
    const ElementTemplate* t = ElementTemplateOfKind(kind);
    if (!t)
        return Variant();

    Query& tree = s.keptQuery(QStringLiteral("ElementTree.QueryTree"), QStringLiteral("QueryTree"));
    if (tree.sql().isEmpty())
        tree.setSql(kQueryTree);
    tree.paramByName(QStringLiteral("ELEM1")).setValue(Variant(t->firstCode));
    tree.paramByName(QStringLiteral("ELEM2")).setValue(Variant(t->lastCode));
    tree.open();
    auto closeTree = qScopeGuard([&] { tree.close(); });
    // The dictionary's names by code; a template row takes the name of its own code
    // (the template's when the dictionary lacks it). Rows past the dictionary's count
    // are not walked. The codes are compared as the numbers they print as.
    const TemplatePlan& plan = planOf(*t);
    std::vector<QString> names(size_t(t->count));
    int dictionaryRows = 0;
    struct Named {
        bool found = false;  // the first row of the code gives the name
        QString name;
    };
    std::unordered_map<qint64, Named> byCode;
    byCode.reserve(size_t(t->count));
    for (qint64 number : plan.codeNumbers)
        if (number >= 0)
            byCode.emplace(number, Named());
    const Field& code = tree.field(0);
    const Field& name = tree.field(1);
    for (; !tree.eof(); tree.next(), ++dictionaryRows) {
        const auto found = byCode.find(qint64(std::llround(code.value().toDouble())));
        if (found != byCode.end() && !found->second.found)
            found->second = {true, name.asString()};
    }
    for (int r = 1; r < t->count; ++r) {
        const qint64 number = plan.codeNumbers[size_t(r)];
        const auto found = number >= 0 ? byCode.find(number) : byCode.end();
        QString& out = names[size_t(r)];
        out = QString(plan.levels[size_t(r)], u'\t');
        out += found != byCode.end() && found->second.found ? found->second.name : QString::fromUtf8(t->rows[r].name);
    }
    const QString root =
        tip.field(1).asString() + QLatin1Char(' ') + tip.fieldByName(QStringLiteral("ZUVO")).asString();
    nodes.push_back({storedName(root), plan.codes[0], 0, 0});
    Walker(s, zuvoId, keyValue, *t, names, std::min(dictionaryRows, t->count - 1), options.maxNodes).walk(nodes);

    batch.reset();
    try {
        save(s, zuvoId, keyValue, nodes);
    } catch (const std::exception& e) {
        if (report)
            report(e, QStringLiteral("WriteDefTree"));
    }
    return resultOf(nodes);
}
