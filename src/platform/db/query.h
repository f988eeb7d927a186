#pragma once
// A query: DB2-dialect SQL held as a list of lines, with :NAME parameters parsed
// from the text, in place of the platform's ADO query. Any change of the text
// closes the query and re-parses its parameters; parameter values survive the
// change by name.
#include "platform/db/dataset.h"
#include "platform/db/param.h"

#include <QString>
#include <QStringList>

#include <functional>

class Query;

// The lines of a query's SQL. Every change goes through these calls, so that the
// query can close and re-parse.
class SqlLines {
public:
    int count() const { return int(lines().size()); }
    bool isEmpty() const { return whole_ ? text_.isEmpty() : lines_.isEmpty(); }
    const QString& operator[](int i) const { return lines().at(i); }
    const QString& at(int i) const { return lines().at(i); }
    const QStringList& lines() const;

    void clear();
    void add(const QString& line);
    SqlLines& operator<<(const QString& line)
    {
        add(line);
        return *this;
    }
    void set(int i, const QString& line);  // replaces line i
    void insert(int i, const QString& line);
    void removeAt(int i);
    void setLines(const QStringList& lines);
    // The text: lines joined with CR LF (each line ends with one, as the
    // platform's string lists gave it).
    QString text() const;
    // Splits a text at its line ends into lines.
    void setText(const QString& text);

private:
    friend class Query;
    explicit SqlLines(Query& q) : q_(q) { }
    void changed();
    // Before a line is changed: the lines become the text's own.
    void toLines();

    Query& q_;
    // A text set whole is kept whole (as text() gives it, one copy for the process:
    // every session's modules set the same texts) and split into lines only when they
    // are asked for; a text changed line by line is kept as lines.
    bool whole_ = false;
    QString text_;
    mutable QStringList lines_;
    mutable bool split_ = false;  // lines_ holds text_'s lines
};

class Query : public DataSet {
public:
    explicit Query(Connection& connection);
    ~Query() override;

    SqlLines& sql() { return sql_; }
    const SqlLines& sql() const { return sql_; }
    // Replaces the whole text (split into lines): the server's own text.
    void setSql(const QString& text)
    {
        sql_.setText(text);
        setClientText(false);
    }
    void setSql(const QStringList& lines)
    {
        sql_.setLines(lines);
        setClientText(false);
    }
    // Replaces the whole text with one that holds a client's words (see
    // DataSet::setClientText).
    void setClientSql(const QString& text)
    {
        sql_.setText(text);
        setClientText(true);
    }
    void setClientSql(const QStringList& lines)
    {
        sql_.setLines(lines);
        setClientText(true);
    }
    QString sqlText() const { return sql_.text(); }

    // Parameters (parsed lazily after a change of the text).
    Params& params();
    Param& param(int i) { return params()[i]; }
    ParamGroup paramByName(const QString& name) { return params().paramByName(name); }
    Param* findParam(const QString& name) { return params().findParam(name); }
    int paramCount() { return params().count(); }
    // Whether :NAME references are parsed (on by default, as ParamCheck).
    void setParamCheck(bool v);
    bool paramCheck() const { return paramCheck_; }

    // Runs a statement that reads no rows; returns the rows affected. The BeforeOpen
    // hook is not run (callers that want it call it first).
    int execSql();

    // Called when the text changed (the query is already closed then).
    void setOnSqlChanged(std::function<void(Query&)> f) { onSqlChanged_ = std::move(f); }

protected:
    void doOpen(Fetched& out) override;
    bool openingRead(Connection::ExecRequest& req, std::vector<BoundParam>& params) override;
    QString detectUpdateTable() const override;

private:
    friend class SqlLines;
    void textChanged();
    void ensureParsed();
    std::vector<BoundParam> bindings() const;

    SqlLines sql_;
    Params params_;
    ParsedSql parsed_;
    bool dirty_ = true;
    bool paramCheck_ = true;
    std::function<void(Query&)> onSqlChanged_;
};

// The single table a SELECT reads ("SCHEMA.TABLE", upper case), when its FROM
// names exactly one table and it has no GROUP BY, UNION or DISTINCT; empty otherwise.
QString singleTableOfSelect(const QString& sql);
