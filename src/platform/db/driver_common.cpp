/*
 * Turns values and types between the platform's form and the engines'. On the way in, a parameter
 * becomes an integer, double, text or bytes, chosen by its declared type or, failing that, by the
 * variant it holds. On the way out, a declared type name is parsed into a field type, and a column
 * still without one is settled from its cells, so that step needs the rows already in the store
 * and may rewrite date texts there. Engine column names and two refusal messages are put into the
 * system's form as well. The only state kept between calls is one date text per thread.
 */
#include "platform/db/driver.h"

#include "platform/db/client_errors.h"
#include "platform/db/dbdate.h"
#include "platform/texts.h"

#include <cmath>
#include <limits>

namespace {

// The ISO text of a date (withTime: and its time of day, when it has one). Statements
// bind the same date again and again (the current date of every CURR_DATE): the last
// text of each thread is kept.
QByteArray isoText(TDateTime v, bool withTime)
{
    struct Last {
        TDateTime value = 0;
        bool withTime = false;
        QByteArray text;
    };
    thread_local Last last;
    // The empty text marks a cache not yet filled. Without that test a first call for day 0
    // without time would match the initial values and return nothing. The key is stored after the
    // conversion, so one that throws leaves the old text with its old key.
    if (last.text.isEmpty() || last.value != v || last.withTime != withTime) {
        last.text = (withTime ? dbdate::toIsoDateTime(v) : dbdate::toIsoDate(v)).toLatin1();
        last.value = v;
        last.withTime = withTime;
    }
    return last.text;
}

}  // namespace

// The declared type, not the variant's own, decides how the value is bound. A null returns before
// any conversion and leaves the BindValue as constructed, so a null never raises a conversion
// error, whatever the type.
BindValue toBindValue(const BoundParam& p, int index)
{
    BindValue b;
    const Variant& v = p.value;
    if (v.isClear())
        return b;
    FieldType t = p.type;
    // Without a declared type the variant's type stands in: a boolean is bound as an integer, a
    // date as date and time, and whatever is not listed as text. Byte arrays are asked for first
    // because baseType() is only consulted for the rest.
    if (t == ftUnknown) {
        if (v.isByteArray())
            t = ftVarBytes;
        else
            switch (v.baseType()) {
            case varSmallint:
            case varShortInt:
            case varByte:
            case varWord:
            case varInteger:
            case varLongWord:
            case varInt64:
            case varUInt64:
            case varBoolean: t = ftLargeint; break;
            case varSingle:
            case varDouble: t = ftFloat; break;
            case varCurrency: t = ftBCD; break;
            case varDate: t = ftDateTime; break;
            default: t = ftString;
            }
    }
    try {
        switch (t) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            b.kind = BindValue::Int;
            b.i = v.toInt64();
            break;
        case ftBoolean:
            b.kind = BindValue::Int;
            b.i = v.toBool() ? 1 : 0;
            break;
        case ftFloat:
        case ftFMTBcd:
            b.kind = BindValue::Double;
            b.d = v.toDouble();
            break;
        case ftCurrency:
        case ftBCD: {
            // Exact decimal text: the engines read it as the column's DECIMAL.
            const Currency c = v.toCurrency();
            b.kind = BindValue::Double;
            b.d = c.toDouble();
            break;
        }
        case ftDate:
            b.kind = BindValue::Text;
            b.data = isoText(v.toDate(), false);
            break;
        case ftTime:
            b.kind = BindValue::Text;
            // Times bypass isoText, which knows only the date and the date-time form.
            b.data = dbdate::toIsoTime(v.toDate()).toLatin1();
            break;
        case ftDateTime:
        case ftTimeStamp:
            b.kind = BindValue::Text;
            b.data = isoText(v.toDate(), true);
            break;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic:
        case ftTypedBinary:
        case ftOraBlob:
            b.kind = BindValue::Bytes;
            // A value that is not an array still binds as bytes: those of its text in UTF-8.
            b.data = v.isArray() ? v.toBytes() : v.toString().toUtf8();
            break;
        default:
            b.kind = BindValue::Text;
            // Numbers and dates that land in a text parameter are written in a fixed form.
            // QByteArray::number uses a decimal point whatever the locale; 17 digits bring a
            // double back exactly (0.1 becomes 0.10000000000000001), and a currency of 1.5 becomes
            // 1.5000.
            if (v.baseType() == varDouble || v.baseType() == varSingle)
                b.data = QByteArray::number(v.toDouble(), 'g', 17);  // SQL number format
            else if (v.baseType() == varCurrency)
                b.data = QByteArray::number(v.toCurrency().toDouble(), 'f', 4);
            else if (v.baseType() == varDate)
                b.data = dbdate::toIsoDateTime(v.toDate()).toLatin1();
            else
                b.data = v.toString().toUtf8();
        }
    } catch (const Exception& e) {
        // The index counts from 0 and the message from 1, so a failure at index 0 names parameter
        // 1. The first exception goes along as the cause.
        throw EDatabaseError(textOf(PlatformText::BadParamValue).arg(index + 1).arg(ClientErrorText(e)), QString(), e);
    }
    return b;
}

// Precision and scale are recorded in every case, even when the column is read as a float. With
// BCD on, DECIMAL(6,3) gives ftBCD of size 3, while DECIMAL(15,6) has too many decimals and
// DECIMAL(31,2) too many digits, so both give ftFMTBcd. For the BCD types the size is the scale.
void decimalFieldType(int precision, int scale, bool enableBCD, DeclaredType& out)
{
    out.precision = precision;
    out.scale = scale;
    if (!enableBCD) {
        out.type = ftFloat;
        out.size = 0;
    } else if (scale <= 4 && precision <= 18) {
        out.type = ftBCD;
        out.size = scale;
    } else {
        out.type = ftFMTBcd;
        out.size = scale;
    }
}

DeclaredType declaredFieldType(const QString& decl, bool enableBCD)
{
    DeclaredType d;
    QString s = decl.trimmed().toUpper();
    if (s.isEmpty())
        return d;
    // -1 stands for a number not given. toInt() yields 0 for text that is no number, and the tests
    // for a value above 0 below treat both alike.
    int a = -1, b = -1;
    const qsizetype open = s.indexOf(u'(');
    if (open >= 0) {
        const qsizetype close = s.indexOf(u')', open);
        const QStringList parts = s.mid(open + 1, close - open - 1).split(u',');
        a = parts.value(0).trimmed().toInt();
        if (parts.size() > 1)
            b = parts.value(1).trimmed().toInt();
        // What follows the bracket is dropped along with it, so a qualifier counts only when it
        // stands before it: CHAR_FOR_BIT_DATA(13) leaves CHAR_FOR_BIT_DATA with a = 13.
        s = s.left(open).trimmed();
    }
    if (s == u"INTEGER" || s == u"INT" || s == u"INT4") {
        d.type = ftInteger;
    } else if (s == u"SMALLINT" || s == u"INT2") {
        d.type = ftSmallint;
    } else if (s == u"BIGINT" || s == u"INT8") {
        d.type = ftLargeint;
    } else if (s == u"DECIMAL" || s == u"NUMERIC" || s == u"DEC") {
        // A bare DECIMAL is DECIMAL(5,0), as in DB2.
        decimalFieldType(a > 0 ? a : 5, b > 0 ? b : 0, enableBCD, d);
    } else if (s == u"DOUBLE" || s == u"FLOAT" || s == u"REAL" || s == u"DOUBLE PRECISION") {
        d.type = ftFloat;
    } else if (s == u"VARCHAR" || s == u"CHARACTER VARYING" || s == u"NVARCHAR") {
        d.type = ftString;
        // Size 0 means that no length was declared; the fixed-length types below take 1 instead,
        // the length of a bare CHAR.
        d.size = a > 0 ? a : 0;
    } else if (s == u"CHAR" || s == u"CHARACTER" || s == u"NCHAR") {
        d.type = ftFixedChar;
        d.size = a > 0 ? a : 1;
    } else if (s == u"CHAR_FOR_BIT_DATA") {
        d.type = ftBytes;
        d.size = a > 0 ? a : 1;
    } else if (s == u"VARCHAR_FOR_BIT_DATA") {
        d.type = ftVarBytes;
        d.size = a > 0 ? a : 0;
    } else if (s == u"DATE") {
        d.type = ftDate;
    } else if (s == u"TIMESTAMP" || s == u"DATETIME") {
        d.type = ftDateTime;
    } else if (s == u"TIME") {
        d.type = ftTime;
    } else if (s == u"BLOB") {
        d.type = ftBlob;
    } else if (s == u"CLOB" || s == u"TEXT") {
        d.type = ftMemo;
    } else if (s == u"BOOLEAN") {
        d.type = ftBoolean;
    }
    return d;
}

// Works column by column: one pass notes which kinds of cell occur, then the widest kind wins, in
// the order text, bytes, date, float, integer. Nulls have no say. Cells are changed only where
// texts prove to be dates; otherwise just the column description is.
void inferExpressionTypes(std::vector<ColumnDesc>& columns, RowStore& rows)
{
    const int n = rows.rowCount();
    for (int c = 0; c < int(columns.size()); ++c) {
        ColumnDesc& col = columns[size_t(c)];
        if (col.type != ftUnknown)
            continue;
        bool anyInt = false, anyDouble = false, anyText = false, anyBytes = false, anyDate = false, anyCurrency = false,
             allFit32 = true;
        int maxLen = 0;
        for (int r = 0; r < n; ++r) {
            switch (rows.tag(r, c)) {
            case CellTag::Int: {
                anyInt = true;
                const int64_t v = rows.intAt(r, c);
                // One value outside 32 bits, such as 2147483648, makes the whole column
                // ftLargeint.
                if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                    allFit32 = false;
                break;
            }
            case CellTag::Double: anyDouble = true; break;
            case CellTag::Currency: anyCurrency = true; break;
            case CellTag::Date: anyDate = true; break;
            case CellTag::Bytes:
                anyBytes = true;
                maxLen = std::max(maxLen, rows.lengthAt(r, c));
                break;
            case CellTag::Text: anyText = true; break;
            case CellTag::Null: break;
            }
        }
        // Texts that are all ISO dates (the embedded engine keeps dates as text).
        bool textDates = anyText && !anyInt && !anyDouble && !anyBytes && !anyCurrency && !col.textExpression;
        bool textTimes = false;
        // All or nothing: a single text that is no date keeps the column as text. This pass only
        // checks, because converting along the way would leave a column half dates and half texts
        // when a later row fails.
        if (textDates) {
            for (int r = 0; r < n && textDates; ++r) {
                if (rows.tag(r, c) != CellTag::Text)
                    continue;
                TDateTime v;
                bool hasTime = false;
                // A full ISO date such as 2024-05-17 has ten characters, so shorter texts are
                // ruled out before parsing.
                if (rows.lengthAt(r, c) < 10 || !dbdate::parseIso(rows.dataAt(r, c), rows.lengthAt(r, c), v, &hasTime))
                    textDates = false;
                else if (hasTime)
                    textTimes = true;
            }
        }
        if (textDates) {
            for (int r = 0; r < n; ++r) {
                if (rows.tag(r, c) != CellTag::Text)
                    continue;
                TDateTime v = 0;
                // The result needs no check: the pass above accepted this same text.
                dbdate::parseIso(rows.dataAt(r, c), rows.lengthAt(r, c), v);
                rows.setDate(r, c, v);
            }
            // One cell with a time of day makes the column ftDateTime for its plain dates too.
            col.type = textTimes ? ftDateTime : ftDate;
            continue;
        }
        if (anyText) {
            for (int r = 0; r < n; ++r)
                if (rows.tag(r, c) == CellTag::Text)
                    maxLen = std::max(maxLen, int(rows.textAt(r, c).size()));
            col.type = ftString;
            // A size the column already had is a lower bound, and the size is never 0: a longest
            // text of 3 with a known size of 10 gives 10, and nothing but empty texts with no
            // known size gives 1.
            col.size = std::max(maxLen, col.size > 0 ? col.size : 1);
        } else if (anyBytes) {
            col.type = ftVarBytes;
            col.size = std::max(maxLen, 1);
        } else if (anyDate) {
            // A date is a count of days with the time of day as its fraction: 45000.5 is noon,
            // 45000.0 a plain date. The first fraction found settles it.
            bool withTime = false;
            for (int r = 0; r < n && !withTime; ++r)
                if (rows.tag(r, c) == CellTag::Date && rows.doubleAt(r, c) != std::trunc(rows.doubleAt(r, c)))
                    withTime = true;
            col.type = withTime ? ftDateTime : ftDate;
        } else if (anyDouble || anyCurrency) {
            // Integers mixed with doubles or currency values end here too, since this test comes
            // before the integer one.
            col.type = ftFloat;
        } else if (anyInt) {
            col.type = allFit32 ? ftInteger : ftLargeint;
        } else {
            // A result without rows also ends here.
            col.type = ftString;  // only nulls
            col.size = std::max(col.size, 1);
        }
    }
}

QString db2ColumnName(const QString& engineName)
{
    // SQLite names a column that a parenthesised join holds twice (ZUVO.DOR_KOD and
    // DOR.DOR_KOD inside "(IPI0.I_ZUVO ZUVO LEFT OUTER JOIN IC00.DOR DOR ...)") "DOR_KOD:1"
    // when it is selected from there; DB2 names it by its column alone.
    const qsizetype colon = engineName.lastIndexOf(u':');
    // There must be a name before the colon and something after it; ":1" and "X:" are not suffixes
    // and stay as they are.
    if (colon > 0 && colon + 1 < engineName.size()) {
        bool digits = true;
        for (qsizetype i = colon + 1; i < engineName.size() && digits; ++i)
            digits = engineName.at(i).isDigit();
        // The recursion takes off repeated suffixes: "DOR_KOD:1:2" becomes "DOR_KOD:1", then
        // "DOR_KOD".
        if (digits)
            return db2ColumnName(engineName.left(colon));
    }
    // Only a name made wholly of these characters is folded: "dor_kod" becomes "DOR_KOD", while
    // "count(*)" or a name with a space or a non-ASCII letter comes back untouched.
    for (QChar ch : engineName) {
        const char16_t u = ch.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '$' || u == '#';
        if (!ok)
            return engineName;
    }
    return engineName.toUpper();
}

QString readOnlyRefusalMessage()
{
    return textOf(PlatformText::ReadOnlyRefusal);
}

QString statementTimeoutMessage(int timeoutMs)
{
    // Dividing by 1000.0 keeps parts of a second: 1500 ms reads 1.5 and 30000 ms reads 30.
    return textOf(PlatformText::StatementTimeout).arg(QString::number(timeoutMs / 1000.0, 'g', 6));
}
