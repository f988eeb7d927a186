#include "structures/maintenance_history.h"

#include "core/data/schema_names.h"
#include "core/sql/names.h"
#include "core/data/table_data_session.h"
#include "core/process/debug_log.h"
#include "core/process/error_report.h"
#include "core/sql/sql_context.h"
#include "modules/data_module.h"
#include "platform/datetime.h"
#include "platform/db/client_errors.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/maintenance_sql.h"
#include "structures/maintenance_tracks.h"
#include "structures/maintenance_versions.h"
#include "structures/texts.h"

#include <QScopeGuard>

#include <set>

using namespace maint;

namespace {

// The tables GetHistoryData leaves out.
const char* const kWithoutHistory[] = {"I_DEF",      "I_QUAL",     "I_STEPR",     "I_RWORK",     "I_RVWORK",
                                       "I_RPWORK",   "I_WORKDEF",  "I_WORKDEF_V", "I_WORKDEF_P", "I_ZUVO_BAL",
                                       "I_FILE",     "I_ZUVO_ABS", "I_ZUVO_PRI",  "I_DESKTOP",   "I_USER_EXT",
                                       "I_ZUVO_QEL", "I_DEF_QEL"};

// The status id from which a user may change structure data ("Редактирование").
constexpr int kEditorStatus = 20;

// The tables of IPI0.S_NAMES that hold dated rows of structures: names of IPI0 tables of
// the catalogue with the columns I_ZUVO, DATE_ND and DATE_KD (upper case).
QStringList datedTables(TableDataSession& s)
{
    QStringList out;
    QStringList names;
    {
        auto q = openQuery(s, QStringLiteral("SELECT DISTINCT TABLE_NAME FROM IPI0.S_NAMES"));
        for (; !q->eof(); q->next())
            names << q->field(0).asString().trimmed().toUpper();
    }
    for (const QString& name : names) {
        const QString prefix = SchemaPrefixOf(name);
        const QString table = TableNameOf(name);
        if ((!prefix.isEmpty() && prefix != QLatin1String("IPI0.")) || !IsSqlIdentifier(table) || out.contains(table))
            continue;
        const QStringList columns = TableColumns(s.database(), QStringLiteral("IPI0"), table);
        if (columns.contains(QLatin1String("I_ZUVO")) && columns.contains(QLatin1String("DATE_ND")) &&
            columns.contains(QLatin1String("DATE_KD")))
            out << table;
    }
    return out;
}

QString statusText(int status, const QString& text)
{
    return QString::number(status) + u' ' + text;
}

}  // namespace

QString GetHistoryData(TableDataSession& s, const Variant& zuvo)
{
    if (!zuvo.isArray())
        return QString();
    TDocDataModule module(DocumentContextOf(s.host()));
    module.UserID = s.host().userId();
    // A selection number of its own, so that the user's other selections stay.
    module.Modifier = readValue(s,
                                QStringLiteral("SELECT COALESCE(MAX(MODIFIER), 0) + 1 FROM IPI0.I_USER_EXT WHERE "
                                               "USER_ID = :U"),
                                {{QStringLiteral("U"), Variant(module.UserID)}})
                          .toInt();
    auto cleared = qScopeGuard([&] { module.ClearSelection(); });
    module.FillUserSelection(zuvo);
    std::set<QString> dates;
    for (const QString& table : datedTables(s)) {
        bool skip = false;
        for (const char* t : kWithoutHistory)
            skip = skip || table == QLatin1String(t);
        if (skip)
            continue;
        auto q =
            openQuery(s,
                      QStringLiteral("SELECT DISTINCT T.DATE_ND FROM IPI0.%1 T, IPI0.I_USER_EXT IL WHERE "
                                     "IL.USER_ID = :U AND IL.MODIFIER = :M AND T.I_ZUVO=IL.I_ZUVO")
                          .arg(table),
                      {{QStringLiteral("U"), Variant(module.UserID)}, {QStringLiteral("M"), Variant(module.Modifier)}});
        for (; !q->eof(); q->next()) {
            const Variant d = q->field(0).value();
            if (!d.isClear())
                dates.insert(DateTimeToQDate(d.toDate()).toString(QStringLiteral("yyyy.MM.dd")));
        }
    }
    QString text;
    for (const QString& d : dates)
        text += d + QStringLiteral("\r\n");
    return text;
}

QString RestoreSavedHistory(TableDataSession& s, const Variant& zuvo, TDateTime dateH, int eventId)
{
    if (!zuvo.isArray())
        return statusText(0, textOf(StructText::HistoryNothing));
    if (s.host().userStatusId() < kEditorStatus)
        return statusText(9, textOf(StructText::HistoryFailed) + textOf(StructText::HistoryNoRight));
    const TDateTime saved = DateOf(dateH);
    TDocDataModule module(DocumentContextOf(s.host(), IncDay(saved, -1)));
    module.UserID = s.host().userId();
    module.Modifier = 0;
    auto cleared = qScopeGuard([&] { module.ClearSelection(); });
    module.FillUserSelection(zuvo);

    const SqlParams selection{{QStringLiteral("U"), Variant(module.UserID)},
                              {QStringLiteral("D"), Variant::fromDate(saved)}};
    // The dated tables the users see, and every table a save closes and copies: a table
    // the save changed is restored even when IPI0.S_NAMES does not describe it.
    QStringList tables = datedTables(s);
    for (const QString& table : VersionTables(s)) {
        const QStringList columns = TableColumns(s.database(), QStringLiteral("IPI0"), table);
        if (!tables.contains(table) && IsSqlIdentifier(table) && columns.contains(QLatin1String("DATE_ND")) &&
            columns.contains(QLatin1String("DATE_KD")))
            tables << table;
    }
    // A save later than the date stands in the way: nothing is changed.
    std::set<TDateTime> later;
    for (const QString& table : tables) {
        auto q = openQuery(s,
                           QStringLiteral("SELECT DISTINCT T.DATE_KD FROM IPI0.%1 T, IPI0.I_USER_EXT IL WHERE "
                                          "IL.USER_ID = :U AND IL.MODIFIER = 0 AND T.DATE_KD > :D AND T.DATE_KD < "
                                          "'31.12.9999' AND T.I_ZUVO=IL.I_ZUVO")
                               .arg(table),
                           selection);
        for (; !q->eof(); q->next())
            later.insert(DateOf(q->field(0).value().toDate()));
    }
    if (!later.empty()) {
        QString dates;
        for (TDateTime d : later)
            dates += DateTimeToQDate(d).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("; ");
        if (dates.size() > 50)
            dates = dates.left(50) + QStringLiteral("...");
        return statusText(1, textOf(StructText::HistoryLaterSaves) + dates);
    }

    try {
        Transaction t(s.database());
        const SqlParams event{{QStringLiteral("E"), Variant(eventId)}};
        if (readValue(s, QStringLiteral("SELECT EVENT_ID FROM IPI0.I_EVENTS WHERE EVENT_ID = :E"), event).isClear())
            throw EMaintenanceError(textOf(StructText::HistoryNoEvent));
        execute(s, QStringLiteral("DELETE FROM IPI0.I_EVENTS WHERE EVENT_ID = :E"), event);
        // The structure versions that began at the save go with every row of theirs.
        std::vector<std::pair<int, Variant>> versions;
        {
            auto q = openQuery(s,
                               QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO IN (SELECT "
                                              "IL.I_ZUVO FROM IPI0.I_USER_EXT IL WHERE IL.MODIFIER = 0 AND IL.USER_ID "
                                              "= :U) AND DATE_KD > :D AND DATE_ND >= :D"),
                               selection);
            for (; !q->eof(); q->next())
                versions.push_back({q->field(0).value().toInt(), Variant::fromBytes(q->field(1).value().toBytes())});
        }
        for (const auto& [id, key] : versions)
            DeleteVersionRows(s, id, key);
        for (const QString& table : tables) {
            // The rows recorded after the save: begun at it or later. Rows that began
            // before it and were never closed belong to the saved state and stay.
            execute(s,
                    QStringLiteral("DELETE FROM IPI0.%1 WHERE I_ZUVO IN (SELECT IL.I_ZUVO FROM IPI0.I_USER_EXT IL "
                                   "WHERE IL.MODIFIER = 0 AND IL.USER_ID = :U) AND DATE_KD > :D AND DATE_ND >= :D")
                        .arg(table),
                    selection);
            // The rows closed at the save are live again.
            execute(s,
                    QStringLiteral("UPDATE IPI0.%1 SET DATE_KD='31.12.9999' WHERE I_ZUVO IN (SELECT IL.I_ZUVO FROM "
                                   "IPI0.I_USER_EXT IL WHERE IL.MODIFIER = 0 AND IL.USER_ID = :U) AND DATE_KD = :D")
                        .arg(table),
                    selection);
        }
        t.commit();
    } catch (const Exception& e) {
        // The client reads the system's words; the engine's own text goes to the log.
        if (ExceptionMessage(e) != ClientErrorText(e))
            WriteDebugLog(textOf(StructText::HistoryFailed) + ExceptionMessage(e));
        return statusText(9, textOf(StructText::HistoryFailed) + ClientErrorText(e));
    }
    return statusText(5, textOf(StructText::HistoryRestored));
}
