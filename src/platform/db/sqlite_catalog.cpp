// The catalogue views as virtual tables. Each session used to keep its own copy of the
// catalogue in an in-memory database, filled at its first catalogue read (over a
// thousand rows for the system's schema, about 200 KB a session); now one copy serves
// every connection of the process that sees the same schema versions.
//
// The tables declare the same columns and types as DB2's views (the query layer types
// its fields by them) and list their rows in the order the catalogue was read (schema,
// then table name), as the tables they replace did. A lookup by table name (TABNAME =
// value) goes straight to that table's rows; the engine checks every condition again
// on the rows it gets, so the lookup only has to leave no matching row out.
#include "platform/db/sqlite_catalog.h"

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <mutex>

namespace sqlite_catalog {

void View::add(std::vector<Cell> row, int tableColumn)
{
    byTable[row[size_t(tableColumn)].text].push_back(int(rows.size()));
    rows.push_back(std::move(row));
}

namespace {

struct ViewDef {
    const char* arg;          // the module argument naming the view
    const char* declaration;  // its columns, as DB2 declares them
    int tableColumn;          // the TABNAME column
    const View Catalog::*view;
};

const ViewDef kViews[] = {
    {"tables",
     "CREATE TABLE x(TABSCHEMA VARCHAR(128) NOT NULL, TABNAME VARCHAR(128) NOT NULL, TYPE CHAR(1) NOT NULL, "
     "COLCOUNT SMALLINT NOT NULL, REMARKS VARCHAR(254))",
     1, &Catalog::tables},
    {"columns",
     "CREATE TABLE x(TABSCHEMA VARCHAR(128) NOT NULL, TABNAME VARCHAR(128) NOT NULL, COLNAME VARCHAR(128) NOT NULL, "
     "COLNO SMALLINT NOT NULL, TYPESCHEMA VARCHAR(128) NOT NULL, TYPENAME VARCHAR(18) NOT NULL, LENGTH INTEGER NOT "
     "NULL, SCALE SMALLINT NOT NULL, \"DEFAULT\" VARCHAR(254), NULLS CHAR(1) NOT NULL, KEYSEQ SMALLINT, REMARKS "
     "VARCHAR(254))",
     1, &Catalog::columns},
    {"references",
     "CREATE TABLE x(CONSTNAME VARCHAR(128) NOT NULL, TABSCHEMA VARCHAR(128) NOT NULL, TABNAME VARCHAR(128) NOT NULL, "
     "REFKEYNAME VARCHAR(128) NOT NULL, REFTABSCHEMA VARCHAR(128) NOT NULL, REFTABNAME VARCHAR(128) NOT NULL, "
     "COLCOUNT SMALLINT NOT NULL, DELETERULE CHAR(1) NOT NULL, UPDATERULE CHAR(1) NOT NULL, FK_COLNAMES VARCHAR(640) "
     "NOT NULL, PK_COLNAMES VARCHAR(640) NOT NULL)",
     2, &Catalog::references},
};

// Rows a full scan is assumed to read, and a lookup by table name.
constexpr double kScanRows = 2000;
constexpr double kLookupRows = 10;

struct CatalogTable : sqlite3_vtab {
    Source* source = nullptr;
    const ViewDef* def = nullptr;
};

struct CatalogCursor : sqlite3_vtab_cursor {
    std::shared_ptr<const Catalog> catalog;  // kept while the statement reads it
    const View* view = nullptr;
    const std::vector<int>* subset = nullptr;  // the rows of one table, or all rows
    size_t pos = 0;
    size_t count() const { return subset ? subset->size() : view ? view->rows.size() : 0; }
    int row() const { return subset ? (*subset)[pos] : int(pos); }
};

int connectTable(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    const ViewDef* def = nullptr;
    for (const ViewDef& d : kViews)
        if (argc > 3 && sqlite3_stricmp(argv[3], d.arg) == 0)
            def = &d;
    if (!def) {
        *err = sqlite3_mprintf("unknown catalogue view");
        return SQLITE_ERROR;
    }
    const int rc = sqlite3_declare_vtab(db, def->declaration);
    if (rc != SQLITE_OK)
        return rc;
    auto* t = new CatalogTable();
    t->source = static_cast<Source*>(aux);
    t->def = def;
    *out = t;
    return SQLITE_OK;
}

int disconnectTable(sqlite3_vtab* t)
{
    delete static_cast<CatalogTable*>(t);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab* vt, sqlite3_index_info* info)
{
    const auto* t = static_cast<CatalogTable*>(vt);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn == t->def->tableColumn &&
            sqlite3_stricmp(sqlite3_vtab_collation(info, i), "BINARY") == 0) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 0;  // checked again by the engine
            info->idxNum = 1;
            info->estimatedCost = kLookupRows;
            info->estimatedRows = sqlite3_int64(kLookupRows);
            return SQLITE_OK;
        }
    }
    info->idxNum = 0;
    info->estimatedCost = kScanRows;
    info->estimatedRows = sqlite3_int64(kScanRows);
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new CatalogCursor();
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* c)
{
    delete static_cast<CatalogCursor*>(c);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* vc, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<CatalogCursor*>(vc);
    const auto* t = static_cast<CatalogTable*>(vc->pVtab);
    c->catalog = t->source->current;
    c->view = c->catalog ? &((*c->catalog).*(t->def->view)) : nullptr;
    c->subset = nullptr;
    c->pos = 0;
    // A text is compared byte for byte (BINARY): only the rows filed under it can match.
    // Any other value is compared after conversions; the engine sorts those out itself.
    if (c->view && idxNum == 1 && argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (!p)
            return SQLITE_NOMEM;
        static const std::vector<int> none;
        const auto it = c->view->byTable.constFind(QByteArray::fromRawData(p, sqlite3_value_bytes(argv[0])));
        c->subset = it == c->view->byTable.cend() ? &none : &it.value();
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* vc)
{
    ++static_cast<CatalogCursor*>(vc)->pos;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* vc)
{
    const auto* c = static_cast<CatalogCursor*>(vc);
    return c->pos >= c->count();
}

int column(sqlite3_vtab_cursor* vc, sqlite3_context* ctx, int i)
{
    const auto* c = static_cast<CatalogCursor*>(vc);
    const Cell& cell = c->view->rows[size_t(c->row())][size_t(i)];
    switch (cell.kind) {
    case Cell::Null: sqlite3_result_null(ctx); break;
    case Cell::Int: sqlite3_result_int64(ctx, cell.i); break;
    // The cursor keeps the catalogue, so the text stays where it is while it is read.
    case Cell::Text: sqlite3_result_text(ctx, cell.text.constData(), int(cell.text.size()), SQLITE_STATIC); break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* vc, sqlite3_int64* out)
{
    *out = static_cast<CatalogCursor*>(vc)->row();
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m;
    std::memset(&m, 0, sizeof m);
    m.xCreate = connectTable;
    m.xConnect = connectTable;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnectTable;
    m.xDestroy = disconnectTable;
    m.xOpen = openCursor;
    m.xClose = closeCursor;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;  // no xUpdate: the views cannot be written
}

// The shared copies: per data folder the last catalogue offered, and a lock that one
// builder holds while it reads the catalogue, so that sessions asking at the same time
// wait for its copy instead of each reading its own.
struct Shared {
    std::weak_ptr<const Catalog> latest;
    std::shared_ptr<std::mutex> building = std::make_shared<std::mutex>();
};
std::mutex g_sharedLock;
std::map<QString, Shared>& sharedCatalogs()
{
    static std::map<QString, Shared> m;
    return m;
}

std::shared_ptr<const Catalog> sharedIfCurrent(const QString& key, const std::vector<int64_t>& versions,
                                               std::shared_ptr<std::mutex>* building)
{
    std::lock_guard<std::mutex> lock(g_sharedLock);
    auto& all = sharedCatalogs();
    auto it = all.find(key);
    if (it == all.end()) {
        // Forget the folders whose catalogue nobody uses any more (a test program opens
        // many).
        for (auto old = all.begin(); old != all.end();)
            old =
                old->second.latest.expired() && old->second.building.use_count() == 1 ? all.erase(old) : std::next(old);
        it = all.emplace(key, Shared{}).first;
    }
    if (building)
        *building = it->second.building;
    auto current = it->second.latest.lock();
    return current && current->versions == versions ? current : nullptr;
}

}  // namespace

int createViews(sqlite3* db, Source* source)
{
    static const sqlite3_module module = makeModule();
    int rc = sqlite3_create_module_v2(db, "zuvo_catalog", &module, source, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    for (const char* sql : {"CREATE VIRTUAL TABLE SYSCAT.TABLES USING zuvo_catalog(tables)",
                            "CREATE VIRTUAL TABLE SYSCAT.COLUMNS USING zuvo_catalog(columns)",
                            "CREATE VIRTUAL TABLE SYSCAT.\"REFERENCES\" USING zuvo_catalog(references)"}) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

std::shared_ptr<const Catalog> catalogFor(const QString& key, const std::vector<int64_t>& versions, bool share,
                                          const std::function<std::shared_ptr<Catalog>()>& build)
{
    std::shared_ptr<std::mutex> building;
    if (auto current = sharedIfCurrent(key, versions, &building))
        return current;
    if (!share)
        return build();
    std::lock_guard<std::mutex> turn(*building);
    if (auto current = sharedIfCurrent(key, versions, nullptr))
        return current;  // built meanwhile by the connection that had the turn
    std::shared_ptr<const Catalog> made = build();
    std::lock_guard<std::mutex> lock(g_sharedLock);
    sharedCatalogs()[key].latest = made;
    return made;
}

}  // namespace sqlite_catalog
