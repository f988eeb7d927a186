#include "core/data/metadata.h"

#include "core/data/table_data_session.h"
#include "core/sql/sql_dialect.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

bool isInteger(const QString& t)
{
    return t == QLatin1String("INTEGER") || t == QLatin1String("BIGINT") || t == QLatin1String("SMALLINT");
}
bool isDecimal(const QString& t)
{
    return t == QLatin1String("DECIMAL") || t == QLatin1String("DOUBLE");
}
bool isText(const QString& t)
{
    return t == QLatin1String("CHARACTER") || t == QLatin1String("VARCHAR") || t == QLatin1String("LONG VARCHAR") ||
           t == QLatin1String("CLOB");
}

// Every operation closes Query first and leaves it closed, also after a failure.
class ScratchQuery {
public:
    explicit ScratchQuery(TableDataSession& s) : q_(s.query()) { q_.close(); }
    ~ScratchQuery()
    {
        q_.close();
        q_.setSql(QString());
    }
    Query& operator*() { return q_; }
    Query* operator->() { return &q_; }

private:
    Query& q_;
};

QString columnType(TableDataSession& s, const QString& table, const QString& field)
{
    ScratchQuery q(s);
    q->setSql(QStringLiteral("SELECT TYPENAME FROM SYSCAT.COLUMNS WHERE TABNAME = :T AND COLNAME = :C"));
    q->paramByName(QStringLiteral("T")).setValue(Variant(table.toUpper()));
    q->paramByName(QStringLiteral("C")).setValue(Variant(field.toUpper()));
    q->open();
    return q->isEmpty() ? QString() : q->field(0).asString().trimmed();
}

}  // namespace

Variant GetColumnDetails(TableDataSession& s, const QString& tabName, int)
{
    const int dot = int(tabName.indexOf(u'.'));
    const QString schema = (dot < 0 ? QStringLiteral("IPI0") : tabName.left(dot)).toUpper();
    const QString table = (dot < 0 ? tabName : tabName.mid(dot + 1)).toUpper();
    ScratchQuery q(s);
    q->setSql(QStringLiteral("SELECT COLNO, CAST(COLNAME AS VARCHAR(18)) AS COLNAME FROM SYSCAT.COLUMNS "
                             "WHERE TABSCHEMA = :S AND TABNAME = :T AND NULLS = 'N' ORDER BY 1"));
    q->paramByName(QStringLiteral("S")).setValue(Variant(schema));
    q->paramByName(QStringLiteral("T")).setValue(Variant(table));
    q->open();
    QStringList names;
    for (; !q->eof(); q->next())
        names << q->fieldByName(QStringLiteral("COLNAME")).asString().trimmed();
    if (names.isEmpty())
        return Variant();
    // Every such column is listed, however many the table has.
    Variant out = Variant::createArray(varOleStr, {{1, int(names.size())}});
    for (int i = 0; i < names.size(); ++i)
        out.set(i + 1, Variant(names[i]));
    return out;
}

bool TypesCompatible(const QString& a, const QString& b)
{
    static const std::pair<const char*, const char*> pairs[] = {
        {"DECIMAL", "DOUBLE"},         {"DOUBLE", "DECIMAL"},         {"DOUBLE", "INTEGER"},
        {"DECIMAL", "INTEGER"},        {"DOUBLE", "BIGINT"},          {"DECIMAL", "BIGINT"},
        {"DOUBLE", "SMALLINT"},        {"DECIMAL", "SMALLINT"},       {"BIGINT", "SMALLINT"},
        {"INTEGER", "SMALLINT"},       {"SMALLINT", "BIGINT"},        {"SMALLINT", "INTEGER"},
        {"BIGINT", "INTEGER"},         {"INTEGER", "BIGINT"},         {"CHARACTER", "VARCHAR"},
        {"VARCHAR", "CHARACTER"},      {"VARCHAR", "LONG VARCHAR"},   {"LONG VARCHAR", "VARCHAR"},
        {"LONG VARCHAR", "CHARACTER"}, {"CHARACTER", "LONG VARCHAR"}, {"LONG VARCHAR", "CLOB"},
        {"CLOB", "LONG VARCHAR"},
    };
    bool compatible = a == b;
    for (const auto& [x, y] : pairs)
        if (a == QLatin1String(x) && b == QLatin1String(y))
            compatible = true;
    return compatible && a != QLatin1String("BLOB") && b != QLatin1String("BLOB");
}

bool FieldsCompatible(TableDataSession& s, const QString& aTable, const QString& aField, const QString& bTable,
                      const QString& bField)
{
    ScratchQuery q(s);
    q->setSql(
        QStringLiteral("SELECT 1, TYPENAME FROM SYSCAT.COLUMNS WHERE TABNAME = :TA AND COLNAME = :CA UNION ALL "
                       "SELECT 2, TYPENAME FROM SYSCAT.COLUMNS WHERE TABNAME = :TB AND COLNAME = :CB ORDER BY 1"));
    q->paramByName(QStringLiteral("TA")).setValue(Variant(aTable.toUpper()));
    q->paramByName(QStringLiteral("CA")).setValue(Variant(aField.toUpper()));
    q->paramByName(QStringLiteral("TB")).setValue(Variant(bTable.toUpper()));
    q->paramByName(QStringLiteral("CB")).setValue(Variant(bField.toUpper()));
    q->open();
    // The first row's type, then the next row's (the last row stays current after
    // the end, so a missing column compares the other one with itself).
    const QString a = q->field(1).asString().trimmed();
    q->next();
    const QString b = q->field(1).asString().trimmed();
    return TypesCompatible(a, b);
}

bool ExpressionFitsType(const QString& t, const QString& opText, const QString& expr)
{
    const QString op = opText.toUpper();
    bool valid = false;
    if (op != QLatin1String("LIKE")) {
        if (isDecimal(t) && IsDecimalLiteral(expr))
            valid = true;
        else if (isInteger(t) && IsIntegerLiteral(expr))
            valid = true;
        else
            valid = !isInteger(t) && !isDecimal(t);
        if (isText(t) || t == QLatin1String("DATE"))
            valid = !expr.isEmpty() && expr.startsWith(u'\'') && expr.endsWith(u'\'');
    } else {
        valid = isText(t);
    }
    return (valid && t != QLatin1String("BLOB")) || op == QLatin1String("IS NULL") ||
           op == QLatin1String("IS NOT NULL");
}

bool ValidExpression(TableDataSession& s, const QString& aTable, const QString& aField, const QString& aOperator,
                     const QString& aExpression)
{
    return ExpressionFitsType(columnType(s, aTable, aField), aOperator, aExpression);
}

bool AggregateFitsType(const QString& t, const QString& function)
{
    const QString f = function.toUpper();
    const bool sumOrAvg = f == QStringLiteral("СУММА") || f == QStringLiteral("СРЕДНЕЕ");
    if ((sumOrAvg || f == QStringLiteral("МИНИМУМ") || f == QStringLiteral("МАКСИМУМ")) && isText(t))
        return false;
    if (sumOrAvg && t == QLatin1String("DATE"))
        return false;
    if (t == QLatin1String("BLOB"))
        return function.trimmed().isEmpty() || f.trimmed() == QStringLiteral("ПОКАЗАТЬ");
    return true;
}

bool ValidAgregateFunction(TableDataSession& s, const QString& tabName, const QString& fldName, const QString& fnName)
{
    return AggregateFitsType(columnType(s, tabName, fldName), fnName);
}
