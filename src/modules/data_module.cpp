#include "modules/data_module.h"

#include "core/data/preferences.h"
#include "modules/texts.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/format.h"

#include <QRegularExpression>

#include <cmath>

Q_LOGGING_CATEGORY(lcModules, "zuvo.modules")

namespace {

// Inserts of a selection are committed in batches of this many rows.
constexpr int kSelectionBatch = 500;
// PostgreSQL's batches are larger: each COPY is a transaction of its own whose start,
// end and commit cost the server about as much as 500 of its rows, while a batch of
// 2,500 rows still holds the connection for a few milliseconds only.
constexpr int kPgSelectionBatch = 2500;
// Rows of the selection one INSERT writes on the embedded engine (four values each): a
// whole batch, one statement per transaction (2,000 parameters, within the engine's
// limits). PostgreSQL takes a batch in one COPY.
constexpr int kSelectionRowsPerInsert = kSelectionBatch;
// A selection of this many rows or more has the selections' table's statistics read
// again by the server's planner once written: the document reads it at once, before
// the server's own statistics would have caught up with it.
constexpr int kSelectionStatisticsRows = 1000;
// Before a selection of this many rows or more is written, the selections' table has
// the room of its deleted rows taken back: PostgreSQL keeps the rows every selection
// cleared in the table's pages until it is vacuumed, and every read of a selection
// goes through them (a document of 1,000 structures whose some 100 reads of the
// selection found the rows of 60 selections of 10,000 cleared before took 2.5 times
// as long); the rows written then take that room.
constexpr int kSelectionReclaimRows = kSelectionStatisticsRows;

bool hasVersionKey(const Variant& key)
{
    if (key.isClear())
        return false;
    return !(key.isArray() && key.elementCount() == 0) && !(key.isString() && key.toString().isEmpty());
}

}  // namespace

QString NoActualDataDate(TDateTime date)
{
    return FormatDateTime(QStringLiteral("dd mmm yyyy"), date) + textOf(ModuleText::YearSuffix);
}

TDocDataModule::TDocDataModule(const DocumentContext& context)
    : UserID(context.userId), CurrentDate(context.currentDate), context_(context), sql_(context.currentDate)
{
    if (!context_.database)
        throw Exception(textOf(ModuleText::ModuleWithoutConnection));
    sql_.setEngine(context.engine);
}

TDocDataModule::~TDocDataModule() = default;

DocumentContext TDocDataModule::Context() const
{
    // The kinds change their user and date after they are made (the thread sets them):
    // a module made from this one works for the same.
    DocumentContext c = context_;
    c.userId = UserID;
    c.currentDate = CurrentDate;
    return c;
}

void TDocDataModule::CheckCancelled() const
{
    if (OwnerThread && OwnerThread->Cancelled())
        throw EJobCancelled(textOf(ModuleText::JobCancelled));
}

void TDocDataModule::HookQuery(Query& query)
{
    query.setBeforeOpen([this](DataSet& ds) { beforeOpen(ds); });
}

void TDocDataModule::beforeOpen(DataSet& query)
{
    // CurrentDate and LastSqlInfo are the module's own fields, which its kinds read
    // and set: the context follows them.
    sql_.setCurrentDate(CurrentDate);
    QueriesBeforeOpen(sql_, query);
    LastSqlInfo = sql_.lastSqlInfo();
}

void TDocDataModule::SetProgress(int percent)
{
    CheckCancelled();
    if (OwnerThread)
        OwnerThread->SetProgress(percent);
}

Variant TDocDataModule::SelectValue(const QString& sql, const SqlParams& params)
{
    CheckCancelled();
    return ::SelectValue(*context_.database, sql, params, [this](Query& q) { beforeOpen(q); });
}

int TDocDataModule::Execute(const QString& sql, const SqlParams& params)
{
    CheckCancelled();
    return ExecuteAlways(sql, params);
}

int TDocDataModule::ExecuteAlways(const QString& sql, const SqlParams& params)
{
    return ExecuteStatement(*context_.database, sql, params, [this](Query& q) { beforeOpen(q); });
}

bool TDocDataModule::SetPlannerSetting(const char* name, const char* value)
{
    if (Database().engine() != DbEngine::PostgreSQL)
        return false;
    const QString setting = QString::fromLatin1(name);
    ExecuteAlways(value ? QStringLiteral("SET %1 = %2").arg(setting, QString::fromLatin1(value))
                        : QStringLiteral("RESET %1").arg(setting));
    return true;
}

void TDocDataModule::FillUserSelection(const Variant& selection)
{
    Params = selection;
    SelectionRows = 0;
    const SqlParams key{{"USER_ID", UserID}, {"MODIFIER", Modifier}};
    // The old rows of this selection go first; a failure here does not stop the filling.
    try {
        ExecuteAlways(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER"),
                      key);
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception&) {
    }
    if (!selection.isArray())
        return;
    if (selection.dimCount() != 2 || selection.lowBound(2) > 1 || selection.highBound(2) < 2)
        throw Exception(textOf(ModuleText::BadStructureArray));
    int inserted = 0;
    const int low = selection.lowBound(1), high = selection.highBound(1);
    if (high - low + 1 >= kSelectionReclaimRows) {
        try {
            context_.database->reclaimSpace(QStringLiteral("IPI0"), QStringLiteral("I_USER_EXT"));
        } catch (const std::exception& e) {
            // The selection is still written; its reads only go slower.
            qCWarning(lcModules).noquote() << "room of the cleared selections not taken back:" << e.what();
        }
    }
    const QStringList columns{QStringLiteral("USER_ID"), QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO"),
                              QStringLiteral("MODIFIER")};
    const int batch = Database().engine() == DbEngine::PostgreSQL ? kPgSelectionBatch : kSelectionBatch;
    std::vector<BoundParam> values;
    values.reserve(size_t(batch) * 4);
    const Variant user(UserID), modifier(Modifier);
    for (int first = low; first <= high; first += batch) {
        CheckCancelled();
        const int last = std::min(high, first + batch - 1);
        // One batch holds the connection for its rows only; the session's own calls
        // run between batches. A batch is one statement (one INSERT, or one COPY on
        // PostgreSQL), written whole or not at all, and committed by itself.
        values.clear();
        for (int i = first; i <= last; ++i) {
            const Variant versionKey = selection.at(i, 2);
            if (!hasVersionKey(versionKey))
                continue;
            // A key of bytes is bound as it is (its bytes shared, not copied); an array of
            // anything else is refused as before.
            values.push_back({ftUnknown, user});
            values.push_back({ftUnknown, Variant(selection.at(i, 1).toInt())});
            values.push_back({ftUnknown, versionKey.isArray() && !versionKey.isByteArray()
                                             ? Variant::fromBytes(versionKey.toBytes())
                                             : versionKey});
            values.push_back({ftUnknown, modifier});
            ++inserted;
        }
        context_.database->insertRows(QStringLiteral("IPI0"), QStringLiteral("I_USER_EXT"), columns, values,
                                      kSelectionRowsPerInsert);
    }
    SelectionRows = inserted;
    SelectionWritten(inserted);
    if (inserted == 0 && low > 0)
        throw ENoActualDataError(textOf(ModuleText::NoActualData).arg(NoActualDataDate(CurrentDate)));
}

void TDocDataModule::SelectionWritten(int rows)
{
    if (rows < kSelectionStatisticsRows)
        return;
    try {
        context_.database->refreshStatistics(QStringLiteral("IPI0"), QStringLiteral("I_USER_EXT"));
    } catch (const std::exception& e) {
        // The selection is written; its reads only go slower.
        qCWarning(lcModules).noquote() << "statistics of the selections not read again:" << e.what();
    }
}

bool TDocDataModule::LargeSelection() const
{
    return SelectionRows >= kSelectionStatisticsRows;
}

void TDocDataModule::EmptySessionTable(const QString& name)
{
    // PostgreSQL never vacuums a session's tables: the rows a DELETE (or an UPDATE)
    // leaves dead keep their pages, the next rows go after them, and every read of the
    // table reads all of them. A table the login keeps and each build fills again grew
    // with every build (the weak structures' table to some 10 MB after a few
    // classifications of 10,000 structures, and a list that looks a structure's reasons
    // up in it took 0.8-1.0 s in place of 50 ms). TRUNCATE gives it back empty, in the
    // same transaction as a DELETE would.
    if (Database().engine() == DbEngine::PostgreSQL && !name.startsWith(u'#'))
        Execute(QStringLiteral("TRUNCATE TABLE ") + name);
    else
        Execute(QStringLiteral("DELETE FROM ") + name);
}

void TDocDataModule::ClearSelection()
{
    try {
        ExecuteAlways(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER"),
                      {{"USER_ID", UserID}, {"MODIFIER", Modifier}});
    } catch (const std::exception& e) {
        LastSqlInfo = QString::fromUtf8(e.what());
    }
}

void TDocDataModule::ClearAllSelections()
{
    // The user's selections one by one: a failure to list them is the caller's, one that
    // cannot be removed is noted in LastSqlInfo and logged, and the others still go.
    std::vector<int32_t> modifiers;
    {
        Query q(*context_.database);
        q.setSql(
            QStringLiteral("SELECT DISTINCT MODIFIER FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID ORDER BY MODIFIER"));
        q.paramByName(QStringLiteral("USER_ID")).setValue(Variant(UserID));
        HookQuery(q);
        q.open();
        for (q.first(); !q.eof(); q.next())
            modifiers.push_back(q.field(0).asInteger());
        q.close();
    }
    QStringList failures;
    for (const int32_t modifier : modifiers) {
        try {
            ExecuteAlways(
                QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER"),
                {{"USER_ID", UserID}, {"MODIFIER", modifier}});
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
            qCWarning(lcModules).noquote()
                << "selection" << modifier << "of user" << UserID << "not removed:" << failures.last();
        }
    }
    if (!failures.isEmpty())
        LastSqlInfo = failures.join(QStringLiteral("\r\n"));
}

int TDocDataModule::SelectionCount()
{
    return ::SelectValue(*context_.database,
                         QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND "
                                        "MODIFIER = :MODIFIER"),
                         {{"USER_ID", UserID}, {"MODIFIER", Modifier}})
        .toInt();
}

QString TDocDataModule::KtlKzSql()
{
    return QStringLiteral(
        "SELECT DISTINCT PRED.PRED_ID, PRED.SNAME, PRED.NOM FROM TEMPO.IL_JULY IL, IC01.PH_PRED PRED, IPI0.I_ZUVO ZUVO "
        "WHERE ZUVO.OLD_PK = PRED.PRED_ID AND PRED.DOR_KOD = ZUVO.DOR_KOD AND PRED.DATE_ND <= :CURR_DATE AND "
        "PRED.DATE_KD > :CURR_DATE AND ZUVO.DATE_ND <= :CURR_DATE AND ZUVO.DATE_KD > :CURR_DATE AND ZUVO.I_ZUVO = "
        "IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO ORDER BY 3, 1");
}

std::unique_ptr<Query> TDocDataModule::QueryKTL_KZ()
{
    QStringList lines{KtlKzSql()};
    PrepareSql(lines);
    auto q = std::make_unique<Query>(Database());
    HookQuery(*q);
    q->setSql(lines);
    return q;
}

namespace {

// The columns of the defect table's rows: the defect's own, and each grade the larger of
// its measurement's (s) and its characteristic's (q), a mark's grade read as `grade`
// (%1 the mark's alias, %2 the grade's column), none as 0.
QString defectHistoryColumns(const QString& grade)
{
    QStringList cols{QStringLiteral("d.I_ZUVO"), QStringLiteral("d.H_I_ZUVO"), QStringLiteral("d.I_DEF"),
                     QStringLiteral("d.C_DEF"),  QStringLiteral("d.C_ELEM"),   QStringLiteral("d.N_EL"),
                     QStringLiteral("d.N_PUT")};
    for (const char* c : {"KAT", "B_OTS", "D_OTS", "G_OTS", "R_OTS"}) {
        const QString s = grade.arg(QStringLiteral("s"), QLatin1String(c));
        const QString q = grade.arg(QStringLiteral("q"), QLatin1String(c));
        cols << QStringLiteral("CASE WHEN COALESCE(%1, 0) > COALESCE(%2, 0) THEN COALESCE(%1, 0) ELSE COALESCE(%2, 0) "
                               "END AS %3")
                    .arg(s, q, QLatin1String(c));
    }
    cols << QStringLiteral("d.PRZ");
    return cols.join(QStringLiteral(", "));
}

}  // namespace

QString TDocDataModule::DefectHistorySql(const QString& defects) const
{
    // {date}: the module's current date (CURR_DATE, filled by the query hook like every
    // other CURR_DATE of the text). The selection's rows are joined on SQLite; on
    // PostgreSQL they are tested with EXISTS: a join on the two key columns makes its
    // planner expect one row and repeat the grade subqueries for every defect (20 s
    // instead of 0.2 s for a selection of 10,000 structures), while SQLite reads the
    // EXISTS form three times slower. The rows are the same either way: the grades are
    // maxima, so a version listed twice changes nothing, and each defect row comes once:
    // EXISTS takes it once however often its version is listed (PostgreSQL), or it is
    // read from the selection's distinct versions (SQLite), and the grades joined to it
    // are one row a defect. (A DISTINCT over the finished rows took about 15 ms of 90 on
    // SQLite and 40-60 ms of 100-160 on PostgreSQL for 10,000 structures.)
    const bool exists = context_.database && context_.database->engine() == DbEngine::PostgreSQL;
    const QString sel =
        QStringLiteral("(SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND MODIFIER=%2)").arg(UserID).arg(Modifier);
    // The tables a statement reads the selection's rows with (before the others) and the
    // condition that keeps the rows of `row` that are in it.
    auto selectionTable = [&](const QString& alias) {
        return exists ? QString() : sel + QStringLiteral(" ") + alias + QStringLiteral(", ");
    };
    auto inSelection = [&](const QString& alias, const QString& row) {
        if (!exists)
            return QStringLiteral("%2.I_ZUVO = %1.I_ZUVO AND %2.H_I_ZUVO = %1.H_I_ZUVO").arg(alias, row);
        return QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_USER_EXT %1 WHERE %1.USER_ID=%3 AND %1.MODIFIER=%4 AND "
                              "%1.I_ZUVO = %2.I_ZUVO AND %1.H_I_ZUVO = %2.H_I_ZUVO)")
            .arg(alias, row)
            .arg(UserID)
            .arg(Modifier);
    };
    const QString date = QStringLiteral(":CURR_DATE");
    auto latest = [&](const QString& marks, const QString& scale, const QString& code, const QString& extent) {
        // Per defect, the maxima over its rows of the latest date on or before {date}
        // (among the rows of the same extent grade, where the scale has grades). A mark
        // whose grade is NULL counts in none.
        const QString graded = extent.isEmpty() ? QString() : QStringLiteral(" AND t.%1 IS NOT NULL").arg(extent);
        if (exists) {
            // PostgreSQL: the latest date of each defect (and grade) as a window maximum
            // over its rows up to {date}, one pass over the marks, where the subquery
            // below ran once for every mark (10,000 index probes and an aggregate each:
            // 60 ms of the 130 ms fill for 10,000 structures). The same rows: a mark
            // whose grade is NULL has no rows of its grade in the subquery either.
            // SQLite reads the form below faster.
            const QString grade = extent.isEmpty() ? QString() : QStringLiteral(", t.%1").arg(extent);
            return QStringLiteral(
                       "(SELECT w.I_ZUVO, w.I_DEF, MAX(w.KAT) AS KAT, MAX(w.B_OTS) AS B_OTS, MAX(w.D_OTS) AS D_OTS, "
                       "MAX(w.G_OTS) AS G_OTS, MAX(w.R_OTS) AS R_OTS FROM (SELECT i.I_ZUVO, i.I_DEF, i.DATA, t.KAT, "
                       "t.B_OTS, t.D_OTS, t.G_OTS, t.R_OTS, MAX(i.DATA) OVER (PARTITION BY i.I_ZUVO, i.H_I_ZUVO, "
                       "i.I_DEF%5) AS LAST_DATA FROM %1 i, IPI0.%2 t WHERE %4 AND t.%3 = i.%3 AND i.DATA <= %6%7) w "
                       "WHERE w.DATA = w.LAST_DATA GROUP BY w.I_ZUVO, w.I_DEF)")
                .arg(marks, scale, code, inSelection(QStringLiteral("IL2"), QStringLiteral("i")), grade, date, graded);
        }
        // SQLite: the marks up to {date} with no later mark of the defect (of the same
        // grade) up to {date}, a probe of the defect's marks for each, where a subquery
        // aggregated them for each (the assessment marks 32 to 25 ms for 10,000
        // structures). The same rows: the marks of the latest date are those of no later
        // one, and a mark whose grade is NULL has none of its grade, so it counts in none
        // (the aggregate of an empty set was NULL). Grouped by the defect number first, the
        // order of the index SQLite makes for the join below.
        const QString sameGrade = extent.isEmpty() ? QString() : QStringLiteral(" AND t2.%1 = t.%1").arg(extent);
        return QStringLiteral(
                   "(SELECT i.I_ZUVO, i.I_DEF, MAX(t.KAT) AS KAT, MAX(t.B_OTS) AS B_OTS, MAX(t.D_OTS) AS D_OTS, "
                   "MAX(t.G_OTS) AS G_OTS, MAX(t.R_OTS) AS R_OTS "
                   "FROM %7%1 i, IPI0.%2 t "
                   "WHERE %4 AND t.%3 = i.%3 AND i.DATA <= %6%8 AND "
                   "NOT EXISTS (SELECT 1 FROM %1 i2, IPI0.%2 t2 WHERE i2.I_ZUVO = i.I_ZUVO AND "
                   "i2.H_I_ZUVO = i.H_I_ZUVO AND i2.I_DEF = i.I_DEF AND t2.%3 = i2.%3%5 AND i2.DATA > i.DATA AND "
                   "i2.DATA <= %6) "
                   "GROUP BY i.I_DEF, i.I_ZUVO)")
            .arg(marks, scale, code, inSelection(QStringLiteral("IL2"), QStringLiteral("i")), sameGrade, date,
                 selectionTable(QStringLiteral("IL2")), graded);
    };
    const QString cols = defectHistoryColumns(QStringLiteral("%1.%2"));
    const QString kept = defects.isEmpty() ? QString() : QStringLiteral(" AND (") + defects + QStringLiteral(")");
    if (!exists && !kept.isEmpty())
        return keptDefectsSql(kept);
    // The defects' rows: on SQLite those of the selection's distinct versions, each once.
    const QString rows =
        exists ? QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM ")
               : QStringLiteral("SELECT ") + cols +
                     QStringLiteral(" FROM (SELECT DISTINCT I_ZUVO, H_I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND "
                                    "MODIFIER=%2) IL, ")
                         .arg(UserID)
                         .arg(Modifier);
    return rows + QStringLiteral("IPI0.I_DEF d LEFT OUTER JOIN ") +
           latest(QStringLiteral("IPI0.I_STEPR"), QStringLiteral("S_STEPR"), QStringLiteral("C_STEPR"),
                  QStringLiteral("N_STEPR")) +
           QStringLiteral(" s ON (d.I_ZUVO = s.I_ZUVO and d.I_DEF = s.I_DEF) LEFT OUTER JOIN ") +
           latest(QStringLiteral("IPI0.I_QUAL"), QStringLiteral("S_QUAL"), QStringLiteral("C_QUAL"), QString()) +
           QStringLiteral(" q ON (d.I_ZUVO = q.I_ZUVO and d.I_DEF = q.I_DEF) WHERE ") +
           inSelection(QStringLiteral("IL"), QStringLiteral("d")) + QStringLiteral(" AND d.D_OBNAR <= ") + date +
           QStringLiteral(" and (d.D_REM IS NULL OR d.D_REM > ") + date + QStringLiteral(")") + kept;
}

QString TDocDataModule::keptDefectsSql(const QString& kept) const
{
    // SQLite, the defects a condition keeps: each defect's marks looked up by its key and
    // graded for it, where the form above grades the marks of the whole selection and
    // joins them to the defects by an index SQLite builds for the statement, whatever
    // share of the defects is kept (10,000 structures, the 7,064 defects of the elements
    // summary statement 3 reads: 28 ms against 44, and 49 for all 12,907). The same
    // grades: the marks of the defect's number in any of the selection's versions of its
    // structure, of each the latest (of its extent grade, where the scale has grades) up
    // to the date, a mark whose grade is NULL in none, the maxima over the rows joined
    // (a defect's row once with each pair of a measurement and a characteristic row, NULL
    // where a mark is not the latest). The rows come in the order of the defects' key
    // (the structure, its version, the defect): the order they came in before wherever
    // the selection lists one version of a structure.
    const QString date = QStringLiteral(":CURR_DATE");
    auto inSelection = [&](const QString& marks) {
        return QStringLiteral("(%1.H_I_ZUVO = d.H_I_ZUVO OR EXISTS (SELECT 1 FROM IPI0.I_USER_EXT U2 WHERE "
                              "U2.USER_ID=%2 AND U2.MODIFIER=%3 AND U2.I_ZUVO = %1.I_ZUVO AND U2.H_I_ZUVO = "
                              "%1.H_I_ZUVO))")
            .arg(marks)
            .arg(UserID)
            .arg(Modifier);
    };
    return QStringLiteral("SELECT ") + defectHistoryColumns(QStringLiteral("MAX(%1.%2)")) +
           QStringLiteral(" FROM (SELECT DISTINCT I_ZUVO, H_I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND "
                          "MODIFIER=%2) IL CROSS JOIN IPI0.I_DEF d ")
               .arg(UserID)
               .arg(Modifier) +
           QStringLiteral("LEFT OUTER JOIN IPI0.I_STEPR si ON si.I_ZUVO = d.I_ZUVO AND si.I_DEF = d.I_DEF AND si.DATA "
                          "<= %1 AND %2 LEFT OUTER JOIN IPI0.S_STEPR s ON s.C_STEPR = si.C_STEPR AND s.N_STEPR IS "
                          "NOT NULL AND NOT EXISTS (SELECT 1 FROM IPI0.I_STEPR i2, IPI0.S_STEPR t2 WHERE i2.I_ZUVO = "
                          "si.I_ZUVO AND i2.H_I_ZUVO = si.H_I_ZUVO AND i2.I_DEF = si.I_DEF AND t2.C_STEPR = "
                          "i2.C_STEPR AND t2.N_STEPR = s.N_STEPR AND i2.DATA > si.DATA AND i2.DATA <= %1) ")
               .arg(date, inSelection(QStringLiteral("si"))) +
           QStringLiteral("LEFT OUTER JOIN IPI0.I_QUAL qi ON qi.I_ZUVO = d.I_ZUVO AND qi.I_DEF = d.I_DEF AND qi.DATA "
                          "<= %1 AND %2 LEFT OUTER JOIN IPI0.S_QUAL q ON q.C_QUAL = qi.C_QUAL AND NOT EXISTS (SELECT "
                          "1 FROM IPI0.I_QUAL i2, IPI0.S_QUAL t2 WHERE i2.I_ZUVO = qi.I_ZUVO AND i2.H_I_ZUVO = "
                          "qi.H_I_ZUVO AND i2.I_DEF = qi.I_DEF AND t2.C_QUAL = i2.C_QUAL AND i2.DATA > qi.DATA AND "
                          "i2.DATA <= %1) ")
               .arg(date, inSelection(QStringLiteral("qi"))) +
           QStringLiteral("WHERE d.I_ZUVO = IL.I_ZUVO AND d.H_I_ZUVO = IL.H_I_ZUVO AND d.D_OBNAR <= %1 and (d.D_REM IS "
                          "NULL OR d.D_REM > %1)")
               .arg(date) +
           kept + QStringLiteral(" GROUP BY d.I_ZUVO, d.H_I_ZUVO, d.I_DEF");
}

void TDocDataModule::FillDefectHistoryTemp(const QString& defects)
{
    const QString name = QStringLiteral("SESSION.I_DEF_H%1").arg(UserID);
    Variant count;
    try {
        count = SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + name);
    } catch (const EDatabaseError&) {
        // The login declared none (a client that is not a workstation): declare it now,
        // with the columns of the login's table.
        Execute(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_DEF_H%1 (I_ZUVO INTEGER NOT NULL, H_I_ZUVO "
                               "CHAR(13) FOR BIT DATA NOT NULL, I_DEF INTEGER NOT NULL, C_DEF INTEGER, C_ELEM "
                               "DECIMAL(15, 0), N_EL INTEGER, N_PUT INTEGER, KAT INTEGER, B_OTS INTEGER, D_OTS "
                               "INTEGER, G_OTS INTEGER, R_OTS INTEGER, PRZ VARCHAR(1)) ON COMMIT PRESERVE ROWS NOT "
                               "LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE")
                    .arg(UserID));
        count = Variant(0);
    }
    if (count.toInt() > 0)
        EmptySessionTable(name);
    Execute(QStringLiteral("INSERT INTO ") + name +
            QStringLiteral(" (I_ZUVO, H_I_ZUVO, I_DEF, C_DEF, C_ELEM, N_EL, N_PUT, KAT, B_OTS, D_OTS, G_OTS, R_OTS, "
                           "PRZ) ") +
            DefectHistorySql(defects));
}

void TDocDataModule::PrepareSql(QStringList& sql) const
{
    // 1. The defect-history table becomes the selection's defect history.
    static const QString defH = QStringLiteral("IPI0.I_DEF_H");
    for (QString& line : sql) {
        const qsizetype p = line.indexOf(defH);
        if (p < 0)
            continue;
        const qsizetype blank = line.indexOf(u' ', p + defH.size());
        const QString rest = blank < 0 ? QString() : line.mid(blank);
        line = line.left(p) + QStringLiteral("(") + DefectHistorySql() + QStringLiteral(") AS ") + rest;
    }
    // 2. The session table of defect history without a user number gets the user's.
    static const QString sessionDefH = QStringLiteral("SESSION.I_DEF_H");
    for (QString& line : sql) {
        const qsizetype p = line.indexOf(sessionDefH);
        if (p < 0)
            continue;
        const qsizetype after = p + sessionDefH.size();
        if (after < line.size() && line.at(after).isDigit())
            continue;
        const qsizetype blank = line.indexOf(u' ', after);
        const QString rest = blank < 0 ? QString() : line.mid(blank);
        line = line.left(p) + QStringLiteral("SESSION.I_DEF_H") + QString::number(UserID) + QStringLiteral(" ") + rest;
    }
    // 3. The selection placeholders, the longer name first.
    const QString selection =
        QStringLiteral("(SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND MODIFIER=%2)").arg(UserID).arg(Modifier);
    QString text = sql.join(QChar(u'\n'));
    text.replace(QStringLiteral("TEMPO.IL_JULYST"), selection, Qt::CaseInsensitive);
    text.replace(QStringLiteral("TEMPO.IL_JULY"), selection, Qt::CaseInsensitive);
    sql = text.split(QChar(u'\n'));
    // 4. The selection number written after "AND MODIFIER=".
    static const QString modifierAt = QStringLiteral("AND MODIFIER=");
    for (QString& line : sql) {
        qsizetype from = 0;
        qsizetype p;
        while ((p = line.indexOf(modifierAt, from)) >= 0) {
            const qsizetype start = p + modifierAt.size();
            qsizetype end = line.indexOf(u')', start);
            if (end < 0)
                end = line.size();
            const QString value = QString::number(Modifier);
            line = line.left(start) + value + line.mid(end);
            from = start + value.size();
        }
    }
}

int TDocDataModule::AddArrayRows(Variant& arr, int count)
{
    if (count < 1)
        return -1;
    if (!arr.isArray()) {
        arr = Variant::createArray(varVariant, {{0, count - 1}, {0, 7}});
        return 0;
    }
    const int oldHigh = arr.highBound(1);
    Variant grown =
        Variant::createArray(varVariant, {{arr.lowBound(1), oldHigh + count}, {arr.lowBound(2), arr.highBound(2)}});
    for (int i = arr.lowBound(1); i <= oldHigh; ++i)
        for (int j = arr.lowBound(2); j <= arr.highBound(2); ++j)
            grown.set(i, j, arr.at(i, j));
    arr = grown;
    return oldHigh + 1;
}

QString TDocDataModule::GetUserPrefString(const QString& key, const QString& defaultValue) const
{
    const auto it = context_.profileStrings.find(key);
    return it == context_.profileStrings.end() ? defaultValue : it->second;
}

double TDocDataModule::GetUserPref(int prefId, double defaultValue)
{
    const Variant v = SelectValue(
        QStringLiteral("SELECT ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = :USER_ID AND PREF_ID = :PREF_ID"),
        {{"USER_ID", PrefIdClass(prefId) == 30 ? 0 : UserID}, {"PREF_ID", prefId}});
    return v.isClear() ? defaultValue : v.toDouble();
}

namespace {

// The selection's rows joined with the version they name.
const char* const kSameVersion = "I.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND I.H_I_ZUVO = IPI0.I_USER_EXT.H_I_ZUVO";

// On SQLite a condition of the selection's rows on their own version (alias I) is tested
// after the list of the structures with a version under `condition`, read once: SQLite
// looks up each row's version otherwise. PostgreSQL hashes the versions for the EXISTS
// alone.
QString structuresFirst(bool postgres, const QString& condition)
{
    if (postgres)
        return QString();
    return QStringLiteral("I_ZUVO IN (SELECT I.I_ZUVO FROM IPI0.I_ZUVO I WHERE ") + condition +
           QStringLiteral(") AND ");
}

// Preference ids of the configured sections; their rows of USER_ID -1 carry a section
// id in ZAPUSH (-1 for the first section of IPI0.UP_OTHER), not the special-track mark.
constexpr int kFirstSectionPref = 2010;
constexpr int kLastSectionPref = 2210;

}  // namespace

void TDocDataModule::DeleteNoTrackStructures()
{
    Query codes(*context_.database);
    HookQuery(codes);
    codes.setSql(QStringLiteral("SELECT PREF_ID FROM IPI0.I_PREF_OTHER WHERE USER_ID = -1 AND ZAPUSH = -1 AND "
                                "PREF_ID NOT BETWEEN %1 AND %2 ORDER BY PREF_ID")
                     .arg(kFirstSectionPref)
                     .arg(kLastSectionPref));
    CheckCancelled();
    codes.open();
    std::vector<int> list;
    for (; !codes.eof(); codes.next())
        list.push_back(codes.field(0).asInteger());
    codes.close();
    for (int code : list) {
        const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", Modifier}, {"KOD", code}};
        const int found =
            SelectValue(QStringLiteral("SELECT COUNT(E.I_ZUVO) FROM IPI0.I_USER_EXT E, IPI0.I_ZUVO I WHERE "
                                       "E.I_ZUVO = I.I_ZUVO AND E.H_I_ZUVO = I.H_I_ZUVO AND E.USER_ID = :USER_ID AND "
                                       "E.MODIFIER = :MODIFIER AND I.SPCSTANP_KOD = :KOD AND "
                                       "I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE"),
                        p)
                .toInt();
        if (found > 0)
            Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND "
                                   "I_ZUVO IN (SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE SPCSTANP_KOD = :KOD AND "
                                   "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE)"),
                    p);
    }
}

double TDocDataModule::ExcludeNoTrackStructures()
{
    DeleteNoTrackStructures();
    return SelectionNumber(UserID, Modifier);
}

double TDocDataModule::SelectionNumber(int32_t userId, int32_t modifier)
{
    constexpr qint64 kScale = 10000000000LL;  // ten places: every 32-bit selection number
    const double number = double(userId) + (userId < 0 ? -1.0 : 1.0) * double(modifier) / double(kScale);
    // Read back, the pair must come out as it went in; past what a double holds
    // exactly (large user ids) two selections would share a number.
    const double whole = std::trunc(number);
    const qint64 back = qRound64(std::fabs(number - whole) * double(kScale));
    if (modifier < 0 || qint64(whole) != userId || back != modifier)
        throw Exception(textOf(ModuleText::SelectionNumber).arg(userId).arg(modifier));
    return number;
}

int TDocDataModule::DeleteSidingStructures()
{
    const QString onSiding =
        QStringLiteral("SELECT COUNT(*) FROM IPI0.I_ZUVO I, ICP0.H_UP_PRED U WHERE %1 AND U.BOOL_POD = 1 AND "
                       "U.UP_ID = I.UP_ID AND I.SPCSTANP_KOD IS NULL AND I.PCHM IS NULL AND "
                       "U.DATE_ND <= :CURR_DATE AND U.DATE_KD > :CURR_DATE AND (U.BOOL_DEL IS NULL OR U.BOOL_DEL = 0)")
            .arg(QString::fromLatin1(kSameVersion));
    // Removed without counting them first, as the retired ones are: the removal says how
    // many it took.
    return Execute(
        QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND (") +
            onSiding + QStringLiteral(") > 0"),
        {{"USER_ID", UserID}, {"MODIFIER", Modifier}});
}

void TDocDataModule::DeleteTechnoStructures()
{
    if (GetUserPref(2000, 0) != 0)
        return;
    // Removed without counting them first: SQLite counted them by looking up the versions
    // of each structure of the selection (10,000 structures in a document's job: 12 ms),
    // where the removal reads the structures of kind 90 once (1-2 ms).
    Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND "
                           "I_ZUVO IN (SELECT G.I_ZUVO FROM IPI0.I_ZUVO G WHERE G.C_ZUVO = 90 AND "
                           "G.DATE_ND <= :CURR_DATE AND G.DATE_KD > :CURR_DATE)"),
            {{"USER_ID", UserID}, {"MODIFIER", Modifier}});
}

void TDocDataModule::DeleteRetiredStructures()
{
    if (GetUserPref(2216, 1) != 0)
        return;
    // EXISTS rather than a count above 0: PostgreSQL joins it to the selection by hashing
    // instead of counting each row's version (10,000 structures in a document's job:
    // 10-20 ms against 38-41 ms). On SQLite the structures with a retired version are
    // listed first, so that it looks up the version of those rows only (9-11 ms to 2 ms).
    const QString retired =
        structuresFirst(Database().engine() == DbEngine::PostgreSQL, QStringLiteral("I.GOD_END <= :YEAR")) +
        QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_ZUVO I WHERE %1 AND I.GOD_END <= :YEAR)")
            .arg(QString::fromLatin1(kSameVersion));
    // Removed without counting them first: the count read the selection's versions as
    // the removal does, a second pass for nothing (10,000 structures: 4-7 ms on either
    // engine).
    Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND ") +
                retired,
            {{"USER_ID", UserID}, {"MODIFIER", Modifier}, {"YEAR", YearOf(CurrentDate)}});
}

void TDocDataModule::DeleteNotOwnedStructures()
{
    // The version (one row: its key is the table's) of owner 0 and of another kind than
    // 85, as one EXISTS, which PostgreSQL joins to the selection by hashing where it read
    // the version twice for each row of the selection (10,000 structures in a document's
    // job: 5-10 ms against 17-20 ms); on SQLite the structures with such a version listed
    // first, so that it looks up the version of those rows only (8 ms to 4 ms).
    const QString notOwned = QStringLiteral("I.OWNER = 0 AND (I.C_ZUVO <> 85 OR I.C_ZUVO IS NULL)");
    Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND ") +
                structuresFirst(Database().engine() == DbEngine::PostgreSQL, notOwned) +
                QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_ZUVO I WHERE %1 AND %2)")
                    .arg(QString::fromLatin1(kSameVersion), notOwned),
            {{"USER_ID", UserID}});
}

std::vector<int> TDocDataModule::ApproachTrackIds()
{
    // The masks the track operations (OTS_SetApproachTrackIDs) write.
    return ApproachTrackIdsOf([this](int prefId, double defaultValue) { return GetUserPref(prefId, defaultValue); });
}

QString TDocDataModule::GetApproachTrackIdList()
{
    QString text;
    for (int id : ApproachTrackIds())
        text += QStringLiteral(", ") + QString::number(id);
    return text.mid(1);
}

std::vector<std::pair<int, int>> TDocDataModule::ConfiguredSections()
{
    // In the order of their preference ids (the n of mode 2), each current unit once.
    Query q(*context_.database);
    HookQuery(q);
    q.setSql(QStringLiteral(
        "SELECT P.PREF_ID, U.UP_ID FROM IC00.H_UP U, IPI0.I_PREF_OTHER P WHERE P.USER_ID = -1 AND "
        "P.PREF_ID BETWEEN 2010 AND 2210 AND INT(P.ZAPUSH) = U.UP_ID AND U.DATE_ND <= :CURR_DATE AND "
        "U.DATE_KD > :CURR_DATE "
        "UNION ALL SELECT P.PREF_ID, -1*U.UP_ID AS UP_ID FROM IPI0.UP_OTHER U, IPI0.I_PREF_OTHER P WHERE "
        "P.USER_ID = -1 AND P.PREF_ID BETWEEN 2010 AND 2210 AND INT(P.ZAPUSH) = -1*U.UP_ID ORDER BY 1"));
    CheckCancelled();
    q.open();
    std::vector<std::pair<int, int>> out;
    for (; !q.eof(); q.next())
        out.emplace_back(q.field(0).asInteger(), q.field(1).asInteger());
    q.close();
    return out;
}

bool TDocDataModule::SplitSelectionBySections(int mode, int modifier, int newModifier)
{
    if (mode < 0 || mode > 2)
        return true;
    const bool allowed = mode == 0   ? GetUserPref(2001, 1) != 1
                         : mode == 1 ? GetUserPref(2001, 1) == 1 && GetUserPref(2002, 1) == 1
                                     : GetUserPref(2003, 1) == 1;
    if (!allowed)
        return false;
    if (mode == 1 && newModifier == modifier)
        throw Exception(textOf(ModuleText::SplitIntoItself).arg(modifier));
    // A current structure version (I) of one of the sections `units`: on the section's
    // distance without a special position, or in the section's special position.
    auto inSections = [](const std::vector<int>& units) {
        QStringList unit, special;
        for (const int u : units) {
            unit << QString::number(u);
            special << QString::number(-u);
        }
        return QStringLiteral("I.PCHM IS NULL AND I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE AND ((I.UP_ID "
                              "IN (%1) AND (I.SPCSTANP_KOD IS NULL OR I.SPCSTANP_KOD = 0)) OR I.SPCSTANP_KOD IN (%2))")
            .arg(unit.join(QStringLiteral(", ")), special.join(QStringLiteral(", ")));
    };
    // The selection's structures that meet `where` (over I, their version) copied into
    // the selection :T, those it holds already left out, and removed from :MODIFIER.
    auto copyInto = [](const QString& where) {
        return QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) "
                              "SELECT DISTINCT E.USER_ID, E.I_ZUVO, E.H_I_ZUVO, :T FROM IPI0.I_USER_EXT E, "
                              "IPI0.I_ZUVO I WHERE E.USER_ID = :USER_ID AND E.MODIFIER = :MODIFIER AND "
                              "I.I_ZUVO = E.I_ZUVO AND I.H_I_ZUVO = E.H_I_ZUVO AND NOT EXISTS (SELECT 1 FROM "
                              "IPI0.I_USER_EXT X WHERE X.USER_ID = E.USER_ID AND X.MODIFIER = :T AND X.I_ZUVO = "
                              "E.I_ZUVO AND X.H_I_ZUVO = E.H_I_ZUVO) AND ") +
               where;
    };
    auto removeFrom = [](const QString& where) {
        return QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND "
                              "EXISTS (SELECT 1 FROM IPI0.I_ZUVO I WHERE %1 AND ")
                   .arg(QString::fromLatin1(kSameVersion)) +
               where + QStringLiteral(")");
    };
    const std::vector<std::pair<int, int>> sections = ConfiguredSections();
    if (mode < 2) {
        // Modes 0 and 1 treat every section alike: the structures of all of them are
        // copied (mode 1) and removed in one statement each, where a count, a copy and a
        // removal a section read the selection nine times for three sections (the AGO-1
        // form's track blocks of 10,000 structures: 80-95 ms on SQLite). A structure
        // of two sections is copied and removed once either way.
        if (sections.empty())
            return true;
        std::vector<int> units;
        for (const auto& section : sections)
            units.push_back(section.second);
        const QString inAnySection = inSections(units);
        const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", modifier}};
        if (mode == 1) {
            SqlParams copy = p;
            copy.emplace_back(QStringLiteral("T"), Variant(newModifier));
            // A structure the target holds already is not copied again.
            Execute(copyInto(inAnySection), copy);
        }
        Execute(removeFrom(inAnySection), p);
        return true;
    }
    for (size_t row = 0; row < sections.size(); ++row) {
        const QString inSection = inSections({sections[row].second});
        const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", modifier}};
        const int found =
            SelectValue(QStringLiteral("SELECT COUNT(I.I_ZUVO) FROM IPI0.I_ZUVO I, IPI0.I_USER_EXT IL WHERE "
                                       "I.I_ZUVO = IL.I_ZUVO AND I.H_I_ZUVO = IL.H_I_ZUVO AND IL.USER_ID = :USER_ID "
                                       "AND IL.MODIFIER = :MODIFIER AND ") +
                            inSection,
                        p)
                .toInt();
        if (found == 0)
            continue;
        // Mode 2's selection of a section is its own: rows left there by an earlier
        // statement go. (Mode 1, above, adds to its target, which may already hold a
        // selection of the caller's: the forms' structures on access tracks.)
        const int target = modifier + int(row) + 1;
        Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :USER_ID AND MODIFIER = :T"),
                {{"USER_ID", UserID}, {"T", target}});
        SqlParams copy = p;
        copy.emplace_back(QStringLiteral("T"), Variant(target));
        Execute(copyInto(inSection), copy);
        Execute(removeFrom(inSection), p);
    }
    return true;
}

void TDocDataModule::AddUserSortOrder(QStringList& sql, const Variant& orderList)
{
    const int i = int(GetUserPref(2217, 0));
    if (orderList.isArray() && i >= orderList.lowBound() && i <= orderList.highBound())
        sql << QStringLiteral("ORDER BY ") + orderList.at(i).toString();
}
