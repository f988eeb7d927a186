#pragma once
// The session a table-data benchmark runs in: a plain connection, the current date
// (15.03.2024 unless given), a user of status 30 on all railways, and nothing logged.
#include "core/data/table_data_host.h"
#include "core/sql/sql_context.h"
#include "platform/db/connection.h"

class BenchHost : public TableDataHost {
public:
    explicit BenchHost(Connection& c, TDateTime date = 45366) : conn(c), context(date) { }
    Connection& database() override { return conn; }
    SqlContext& sql() override { return context; }
    int32_t userId() const override { return 1; }
    int32_t userStatusId() const override { return 30; }
    QString railwayCode() const override { return QStringLiteral("*"); }
    void debugLog(const QString&) override { }
    void logDataChange(const QByteArray&, const QString&, int, const Variant&) override { }
    QString userPrefString(const QString&, const QString& d) override { return d; }
    void setUserPrefString(const QString&, const QString&) override { }
    double elementValue(int32_t, double, int32_t, int32_t) override { return 0; }
    void fillUserSelection(const Variant&) override { }
    void prepareSelectionSql(QStringList&) override { }
    Connection& conn;
    SqlContext context;  // 45366: 15.03.2024
};
