#pragma once
// SqlContext: what the database layer needs of the session whose statements it runs,
// and nothing more: the engine the SQL is written for (the dialect and the format of
// date literals), the date at which current rows are read, the last statement for
// error reports, and the debug-log trace. A session owns one and hands it to the
// hook of its queries; a document module or a test makes its own.
#include "platform/variant.h"

#include <QString>

#include <functional>

class Query;

// The session's current date: the date at which a session reads current rows.
// Starts at the date given; a stored 0 reads as today (set through set()). set()
// stores the value and hands it to the listener.
class CurrentDateProperty {
public:
    explicit CurrentDateProperty(TDateTime initial);
    TDateTime get();
    void set(TDateTime value);
    void setOnChange(std::function<void(TDateTime)> listener) { onChange_ = std::move(listener); }

private:
    TDateTime value_;
    std::function<void(TDateTime)> onChange_;
};

// The engine a session's SQL is prepared for, chosen by its login from the provider
// setting.
struct SqlEngine {
    // SQL Server: statements are translated from the DB2 dialect and CURR_DATE
    // parameters travel as text.
    bool msSql = false;
    // The format of date literals written into SQL text ("yyyy-mm-dd" on SQL Server,
    // the short date format of the regional settings on DB2).
    QString dateFormat = QStringLiteral("yyyy-mm-dd");
};

class SqlContext {
public:
    // initialDate: the current date to start with (0 reads as today).
    explicit SqlContext(TDateTime initialDate = 0);

    const SqlEngine& engine() const { return engine_; }
    void setEngine(SqlEngine engine) { engine_ = std::move(engine); }

    // CurrentDate: the date at which current versions are read ("DATE_ND <=
    // :CURR_DATE AND DATE_KD > :CURR_DATE"); a stored 0 reads as today.
    TDateTime currentDate() { return date_.get(); }
    void setCurrentDate(TDateTime date) { date_.set(date); }
    // Called with every new current date (the modules that keep a copy follow it).
    void setOnDateChange(std::function<void(TDateTime)> listener) { date_.setOnChange(std::move(listener)); }

    // LastSqlInfo: the last statement prepared, quoted by error reports.
    const QString& lastSqlInfo() const;
    void setLastSqlInfo(const QString& info)
    {
        lastSqlInfo_ = info;
        lastQueryName_.clear();
        lastQueryText_.clear();
        queryPending_ = false;
    }
    // The same of a query: its name and text, made into LastSqlInfo's text
    // (LastSqlInfoText) only when it is read: a query opened to read a few rows does
    // not pay for a copy of its text.
    void setLastSqlQuery(const QString& name, const QString& text)
    {
        lastQueryName_ = name;
        lastQueryText_ = text;
        queryPending_ = true;
    }

    // The debug-log trace of a prepared query (and whatever its owner adds to it,
    // such as waking its monitor). Nothing by default.
    void setTrace(std::function<void(Query&)> trace) { trace_ = std::move(trace); }
    void trace(Query& query) const
    {
        if (trace_)
            trace_(query);
    }

private:
    SqlEngine engine_;
    CurrentDateProperty date_;
    mutable QString lastSqlInfo_;
    QString lastQueryName_, lastQueryText_;
    mutable bool queryPending_ = false;
    std::function<void(Query&)> trace_;
};
