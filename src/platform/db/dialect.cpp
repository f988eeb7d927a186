#include "platform/db/dialect.h"

#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

#include <QHash>

#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

// The adapter's walk: each statement of the text gets the rewrites that hold for every
// statement, then those of its kind; the other files hold the rewrites by concern.

namespace dialect_detail {

std::vector<EngineStep> Adapter::run(const QString& text)
{
    const QString expanded = expandTableFunctions(text);
    const SqlTokens all = tokenizeSql(expanded);
    std::vector<SqlTokens> statements = splitStatements(all);
    if (ctx_.singleStatement && statements.size() > 1)
        throw EDatabaseError(severalStatementsMessage());
    for (SqlTokens& st : statements) {
        prepass(st);
        statement(st);
    }
    return std::move(steps_);
}

void Adapter::prepass(SqlTokens& t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        SqlToken& tok = t[i];
        if (tok.kind == SqlTok::String) {
            if (tok.text.size() >= 10 && tok.text.size() <= 40) {
                const QString iso = isoDateFromDb2Literal(tok.text.mid(1, tok.text.size() - 2));
                if (!iso.isEmpty())
                    tok.text = u'\'' + iso + u'\'';
            }
        } else if (pg_ && tok.kind == SqlTok::Word && (tok.text == u"X" || tok.text == u"x") && i + 1 < t.size() &&
                   t[i + 1].kind == SqlTok::String) {
            // DB2's binary string literal X'0A1B' is a bytea literal on PostgreSQL.
            const QString hex = t[i + 1].text.mid(1, t[i + 1].text.size() - 2);
            tok.text.clear();
            tok.kind = SqlTok::Space;
            t[i + 1].text = QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
        } else if (tok.kind == SqlTok::Word && tok.isWord(u"SESS") && opAt(t, i + 1, u".") &&
                   !opAt(t, prevSig(t, i), u".")) {
            tok.text = QStringLiteral("SESSION");
        }
    }
}

void Adapter::statement(SqlTokens& t)
{
    const size_t before = steps_.size();
    domains_.clear();
    tableRefs_.clear();
    if (!pg_ && ctx_.decimalColumns)
        collectTableRefs(t);
    statementBody(t);
    // PostgreSQL keeps CHAR(n) FOR BIT DATA as a domain over bytea per length, so
    // that the catalogue can tell the declared type; made on first use.
    std::vector<EngineStep> pre;
    for (const QString& d : domains_) {
        EngineStep s;
        s.sql = QStringLiteral("DO $zuvo$ BEGIN CREATE DOMAIN public.%1 AS bytea; "
                               "EXCEPTION WHEN duplicate_object THEN NULL; END $zuvo$")
                    .arg(d);
        pre.push_back(s);
    }
    steps_.insert(steps_.begin() + ptrdiff_t(before), pre.begin(), pre.end());
}

void Adapter::statementBody(SqlTokens& t)
{
    const size_t s0 = firstSig(t);
    if (s0 >= t.size())
        return;
    const size_t s1 = nextSig(t, s0);
    const size_t s2 = nextSig(t, s1);
    const size_t s3 = nextSig(t, s2);
    if (t[s0].isWord(u"DECLARE") && wordAt(t, s1, u"GLOBAL") && wordAt(t, s2, u"TEMPORARY") &&
        wordAt(t, s3, u"TABLE")) {
        declareTemp(t, nextSig(t, s3));
        return;
    }
    if (t[s0].isWord(u"CREATE") && wordAt(t, s1, u"TABLE")) {
        createTable(t, s2);
        return;
    }
    if (!pg_ && t[s0].isWord(u"CREATE") && wordAt(t, s1, u"VIEW")) {
        // SQLite keeps a view's text with the file of its schema: the tables it reads
        // are named without that schema (any reader of the file finds them then).
        const QName view = readName(t, s2);
        for (size_t i = view.end; !view.schema.isEmpty() && i < t.size(); ++i) {
            if (t[i].kind == SqlTok::Word && t[i].upper() == view.schema && opAt(t, nextSig(t, i), u".") &&
                !opAt(t, prevSig(t, i), u"."))
                blank(t, i, nextSig(t, i) + 1);
        }
        EngineStep step;
        step.sql = transform(t, 0, t.size(), Mode::Dml, &step.readsCatalog);
        steps_.push_back(std::move(step));
        return;
    }
    if (t[s0].isWord(u"CREATE") && (wordAt(t, s1, u"INDEX") || (wordAt(t, s1, u"UNIQUE") && wordAt(t, s2, u"INDEX")))) {
        createIndex(t, wordAt(t, s1, u"INDEX") ? s2 : s3);
        return;
    }
    const bool ddl = t[s0].isWord(u"ALTER") || t[s0].isWord(u"DROP");
    EngineStep step;
    step.sql = transform(t, 0, t.size(), ddl ? Mode::Ddl : Mode::Dml, &step.readsCatalog);
    if (!ddl)
        step.textColumns = textColumnsOf(tokenizeSql(step.sql));
    steps_.push_back(std::move(step));
}

void Adapter::addSql(const QString& sql)
{
    EngineStep s;
    s.sql = sql;
    steps_.push_back(s);
}

QString Adapter::transform(const SqlTokens& src, size_t from, size_t to, Mode mode, bool* readsCatalog)
{
    SqlTokens t(src.begin() + ptrdiff_t(from), src.begin() + ptrdiff_t(std::min(to, src.size())));
    castsAndTypes(t, mode);
    words(t, mode, readsCatalog);
    if (mode == Mode::Dml)
        labelledDurations(t);
    if (mode == Mode::Dml && !tableRefs_.empty())
        decimalTexts(t);
    if (!pg_)
        nullOrdering(t);
    return joinTokens(t);
}

// The items of the first select list whose outermost expression is a call that
// makes text (the engine cannot tell their type).
std::vector<int> Adapter::textColumnsOf(const SqlTokens& t)
{
    std::vector<int> out;
    size_t k = firstSig(t);
    while (k < t.size() && t[k].isOp(u"("))
        k = nextSig(t, k);
    if (!wordAt(t, k, u"SELECT"))
        return out;
    k = nextSig(t, k);
    if (wordAt(t, k, u"DISTINCT") || wordAt(t, k, u"ALL"))
        k = nextSig(t, k);
    int item = 0;
    size_t itemStart = k;
    auto finish = [&](size_t end) {
        const size_t f = itemStart;
        if (f < end && t[f].kind == SqlTok::Word &&
            (t[f].text == u"db2_char" || t[f].text == u"db2_varchar" || t[f].text == u"db2_dec_text") &&
            opAt(t, nextSig(t, f), u"(")) {
            // Only the call, then an optional alias.
            size_t after = nextSig(t, matchParen(t, nextSig(t, f)));
            if (wordAt(t, after, u"AS"))
                after = nextSig(t, after);
            if (after < end && (t[after].kind == SqlTok::Word || t[after].kind == SqlTok::QuotedIdent))
                after = nextSig(t, after);
            if (after >= end)
                out.push_back(item);
        }
    };
    int depth = 0;
    for (; k < t.size(); ++k) {
        if (t[k].isOp(u"("))
            ++depth;
        else if (t[k].isOp(u")"))
            --depth;
        else if (depth == 0 && t[k].isOp(u",")) {
            finish(k);
            ++item;
            itemStart = nextSig(t, k);
        } else if (depth == 0 && t[k].isWord(u"FROM")) {
            break;
        }
        if (depth < 0)
            break;
    }
    finish(k);
    return out;
}

}  // namespace dialect_detail

QString severalStatementsMessage()
{
    return textOf(PlatformText::SeveralStatements);
}

std::vector<EngineStep> adaptDb2Sql(const QString& db2Sql, const DialectContext& ctx)
{
    dialect_detail::Adapter a(ctx);
    return a.run(db2Sql);
}

namespace {

// The adapted texts used last, most recent first in `order`.
class AdaptedSqlCache {
public:
    struct Key {
        QString text;
        size_t tableFunctions = 0;
        uint8_t flags = 0;  // engine, singleStatement, whether decimal scales can be read
        bool operator==(const Key& o) const
        {
            return flags == o.flags && tableFunctions == o.tableFunctions && text == o.text;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept { return qHash(k.text, k.tableFunctions * 31 + k.flags); }
    };

    using Lookups = QHash<QString, QHash<QString, int>>;
    struct Entry {
        AdaptedSql steps;
        Lookups lookups;  // the catalogue's answers the text was adapted with
    };

    std::optional<Entry> find(const Key& k)
    {
        std::lock_guard g(mutex_);
        auto it = index_.find(k);
        if (it == index_.end())
            return std::nullopt;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }

    void count(bool hit)
    {
        std::lock_guard g(mutex_);
        ++(hit ? hits_ : misses_);
    }

    void keep(const Key& k, Entry e)
    {
        std::lock_guard g(mutex_);
        if (capacity_ == 0)
            return;
        if (auto it = index_.find(k); it != index_.end()) {
            it->second->second = std::move(e);  // the catalogue changed since
            return;
        }
        order_.emplace_front(k, std::move(e));
        index_.emplace(k, order_.begin());
        trim();
    }

    void setCapacity(size_t n)
    {
        std::lock_guard g(mutex_);
        capacity_ = n;
        trim();
    }

    AdaptedSqlCacheStats stats() const
    {
        std::lock_guard g(mutex_);
        return {hits_, misses_, index_.size()};
    }

private:
    void trim()
    {
        while (index_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    mutable std::mutex mutex_;
    size_t capacity_ = kDefaultAdaptedSqlCacheSize;
    std::list<std::pair<Key, Entry>> order_;
    std::unordered_map<Key, std::list<std::pair<Key, Entry>>::iterator, KeyHash> index_;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
};

AdaptedSqlCache& adaptedSqlCache()
{
    static AdaptedSqlCache cache;
    return cache;
}

}  // namespace

AdaptedSql adaptDb2SqlCached(const QString& db2Sql, const DialectContext& ctx)
{
    AdaptedSqlCache::Key key{db2Sql, ctx.tableFunctions && !ctx.tableFunctions->empty() ? ctx.tableFunctionsKey : 0,
                             uint8_t((ctx.engine == DbEngine::PostgreSQL ? 1 : 0) | (ctx.singleStatement ? 2 : 0) |
                                     (ctx.decimalColumns ? 4 : 0))};
    AdaptedSqlCache& cache = adaptedSqlCache();
    if (std::optional<AdaptedSqlCache::Entry> found = cache.find(key)) {
        // A text adapted with the scales of DECIMAL columns holds while the catalogue
        // gives the same scales (asked outside the cache's lock).
        bool same = true;
        for (auto it = found->lookups.cbegin(); same && it != found->lookups.cend(); ++it) {
            const qsizetype dot = it.key().indexOf(u'.');
            same = ctx.decimalColumns(it.key().left(dot), it.key().mid(dot + 1)) == it.value();
        }
        cache.count(same);
        if (same)
            return found->steps;
    } else {
        cache.count(false);
    }
    dialect_detail::Adapter a(ctx);
    auto steps = std::make_shared<const std::vector<EngineStep>>(a.run(db2Sql));
    if (!a.readClock())
        cache.keep(key, {steps, a.decimalLookups()});
    return steps;
}

void setAdaptedSqlCacheSize(size_t texts)
{
    adaptedSqlCache().setCapacity(texts);
}

AdaptedSqlCacheStats adaptedSqlCacheStats()
{
    return adaptedSqlCache().stats();
}
