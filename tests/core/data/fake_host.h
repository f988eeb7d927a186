#pragma once
// A server object for the table-data services of the tests: a plain connection, a
// fixed current date and user, and a record of what the services asked of it.
#include "core/data/table_data_host.h"
#include "core/sql/sql_context.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"

#include <QHash>
#include <QStringList>

struct LoggedChange {
    QByteArray delta;
    QString table;
    int kind = 0;
    Variant ids;
};

class FakeHost : public TableDataHost {
public:
    explicit FakeHost(Connection& c) : conn(c) { }

    Connection& database() override { return conn; }
    SqlContext& sql() override { return context; }
    int32_t userId() const override { return user; }
    int32_t userStatusId() const override { return status; }
    QString railwayCode() const override { return railway; }
    void debugLog(const QString& text) override { log << text; }
    void notifyMonitor() override { ++monitorCalls; }
    void logDataChange(const QByteArray& delta, const QString& table, int kind, const Variant& ids) override
    {
        changes.push_back({delta, table, kind, ids});
    }
    void trackDataChanged(int32_t zuvoId) override { tracks << zuvoId; }
    QString userPrefString(const QString& key, const QString& def) override { return prefs.value(key.toUpper(), def); }
    void setUserPrefString(const QString& key, const QString& value) override { prefs[key.toUpper()] = value; }
    void assessmentMethodChanged(int method) override { methods << method; }
    bool assessmentByGuide1991Available() const override { return guide1991; }
    double elementValue(int32_t zuvoId, double cElem, int32_t nEl, int32_t nPut) override
    {
        return zuvoId + cElem + nEl + nPut;
    }

    void fillUserSelection(const Variant& zuvo) override
    {
        conn.execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = ?"), {Variant(user)});
        for (int i = zuvo.lowBound(1); i <= zuvo.highBound(1); ++i)
            conn.execute(QStringLiteral("INSERT INTO IPI0.I_USER_EXT VALUES (?, ?, ?, 0)"),
                         {Variant(user), zuvo.at(i, zuvo.lowBound(2)), zuvo.at(i, zuvo.lowBound(2) + 1)});
        ++selections;
    }
    void prepareSelectionSql(QStringList& lines) override
    {
        for (QString& l : lines)
            l.replace(QStringLiteral("TEMPO.IL_JULY"),
                      QStringLiteral("(SELECT * FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND MODIFIER=0)").arg(user));
    }

    Connection& conn;
    int selections = 0;
    SqlContext context{45366};  // current date 15.03.2024
    int32_t user = 7;
    int32_t status = 10;
    QString railway = QStringLiteral("*");
    QStringList log;
    std::vector<LoggedChange> changes;
    QList<int> tracks;
    QList<int> methods;
    QHash<QString, QString> prefs;
    bool guide1991 = false;
    int monitorCalls = 0;
};
