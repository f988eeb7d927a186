/*
 * Implements free helpers around datasets, variants and text, and three small classes that build
 * query text and add up amounts. The helpers keep no state between calls; several of them answer
 * unusable input with an empty result or false instead of an exception. TQueryRecord collects
 * lines and is closed by one call to Finish. TMaterialTotals holds a sorted vector, and its
 * additions go through the same binary search, which both finds a key and tells where a new one
 * belongs.
 */
#include "core/sql/sql_utils.h"

#include "core/sql/sql_dialect.h"
#include "core/texts.h"
#include "platform/db/dataset.h"
#include "platform/format.h"
#include "platform/textcodec.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>

// --- Structure-id array -------------------------------------------------------

Variant DataSetToStructureArray(DataSet& dataSet)
{
    if (!dataSet.isActive())
        return Variant();
    Field* id = dataSet.findField(QStringLiteral("I_ZUVO"));
    Field* key = dataSet.findField(QStringLiteral("H_I_ZUVO"));
    if (!id || !key)
        return Variant();
    const int rows = dataSet.recordCount();
    Variant result = Variant::createArray(varVariant, {{1, rows}, {1, 2}});
    // The caller may have left the dataset on any row, so the walk starts by rewinding. The loop
    // below also stops at eof, in case fewer rows can be read than the count promised.
    dataSet.first();
    for (int row = 1; row <= rows && !dataSet.eof(); ++row) {
        // Null is stored as Null, which keeps a row without an id apart from one whose id is 0.
        result.set(row, 1, id->isNull() ? Variant::null() : Variant(id->asInteger()));
        result.set(row, 2, key->isNull() ? Variant::null() : Variant::fromBytes(key->asBytes()));
        dataSet.next();
    }
    dataSet.first();
    return result;
}

// --- Version keys and texts -----------------------------------------------------

QString CurrentVersionSql(QAnyStringView alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias.toString());
}

QString WorkshopMatchSql(QAnyStringView structure, QAnyStringView division)
{
    return QStringLiteral("%1.R_OTS = %2.PODR_ID AND %2.PODR_ID = BIGINT(%1.R_OTS) AND %2.ID_TYPE=502270 AND "
                          "%2.ID_VD=503770 AND %2.BOOL_DEL = 0")
        .arg(structure.toString(), division.toString());
}

QString VersionKeyToHex(const Variant& key)
{
    if (!key.isArray())
        return QString();
    QByteArray bytes;
    if (key.isByteArray()) {
        bytes = key.toBytes();
    } else {
        // Arrays of other element types are read as numbers and cut to their low byte: 255 and -1
        // both give FF, and 256 gives 00.
        for (const Variant& e : key.elements())
            bytes.append(char(e.toInt() & 0xFF));
    }
    return QString::fromLatin1(bytes.left(13).toHex().toUpper());
}

QString GetDelimitedToken(const QString& s, const QString& delimiter, int n)
{
    if (delimiter.isEmpty() || n < 1)
        return QString();
    // For "a;b;c" and ";" there are three pieces: n = 1 gives "a", n = 2 gives "b", and n = 3
    // gives an empty text because no delimiter follows "c". With "a;b;c;" the split adds an empty
    // last piece, so n = 3 gives "c".
    const QStringList pieces = s.trimmed().split(delimiter);
    // The last piece is not followed by the delimiter.
    if (n >= pieces.size())
        return QString();
    return pieces.at(n - 1).trimmed();
}

bool VarArraysEqual(const Variant& a, const Variant& b)
{
    if (!a.isArray() || !b.isArray())
        return false;
    // Two byte arrays are compared as a whole; a mixed pair falls through to the comparison by
    // element. Bounds are not compared, so arrays over 0..2 and 1..3 with the same three values
    // are equal.
    if (a.isByteArray() && b.isByteArray())
        return a.toBytes() == b.toBytes();
    const std::vector<Variant> ea = a.elements();
    const std::vector<Variant> eb = b.elements();
    if (ea.size() != eb.size())
        return false;
    for (size_t i = 0; i < ea.size(); ++i) {
        if (!(ea[i] == eb[i]))
            return false;
    }
    return true;
}

bool IsIntegerStr(const QString& s)
{
    return IsIntegerLiteral(s);
}

bool IsFloatStr(const QString& s)
{
    if (s.isEmpty())
        return false;
    // When the settings hold no separator, the null check in the loop keeps a NUL character in the
    // text from being taken for one; it is then rejected as not a digit.
    const QChar sep = regionalSettings().decimalSeparator;
    bool seenSeparator = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'-') {
            if (i != 0)
                return false;
        } else if (!sep.isNull() && c == sep) {
            // With "," as the separator "-1,5" passes, while "1,5,2" fails here at its second
            // comma. IsDecimalLiteral differs on both points: it takes no sign and allows repeated
            // separators.
            if (seenSeparator)
                return false;
            seenSeparator = true;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

bool IsDateTimeStr(const QString& s)
{
    try {
        // The conversion itself is the test and its result is dropped. An exception of a type
        // other than Exception still reaches the caller.
        StrToDateTime(s);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool HasBlobField(const DataSet& dataSet)
{
    if (!dataSet.isActive())
        return false;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        switch (dataSet.field(i).dataType()) {
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob:
        case ftOraClob:
        case ftWideMemo: return true;
        default: break;
        }
    }
    return false;
}

void AddUniqueText(QStringList& list, const QString& s)
{
    for (const QString& item : list) {
        if (AnsiSameText(item, s))
            return;
    }
    list.append(s);
}

QString RemoveLineBreaks(const QString& s)
{
    QString r = s;
    r.remove(u'\r');
    r.remove(u'\n');
    return r;
}

QString FloatArrayToText(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts.append(FloatToStr(v));
    return parts.join(QStringLiteral(", "));
}

bool IsFloatInArray(double value, const std::vector<double>& values)
{
    // Exact comparison without a tolerance: 0.1 + 0.2 is not found in a list that holds 0.3, and
    // NaN is not found even when the list holds it.
    return std::find(values.begin(), values.end(), value) != values.end();
}

void PutIntegerGrowing(int index, int value, Variant& array)
{
    // The 50 spare places save a resize on each append. Index 3 on a value that is not an array
    // makes an array over 0..53; index 60 then extends it to 0..110. The qMax keeps the upper
    // bound valid for a negative index.
    if (!array.isArray())
        array = Variant::createArray(varInteger, {{0, qMax(index, 0) + 50}});
    else if (index > array.highBound())
        array.redim(index + 50);
    array.set(index, Variant(value));
}

// --- Local host ---------------------------------------------------------------

QString GetLocalHostName()
{
    return QHostInfo::localHostName();
}

QString GetLocalIpAddress()
{
    // The lookup blocks the calling thread until the resolver answers, so this does not belong in
    // a loop or a time-critical path.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses()) {
        bool ok = false;
        const quint32 v4 = a.toIPv4Address(&ok);
        if (ok)
            return QStringLiteral("%1.%2.%3.%4")
                .arg((v4 >> 24) & 0xFF)
                .arg((v4 >> 16) & 0xFF)
                .arg((v4 >> 8) & 0xFF)
                .arg(v4 & 0xFF);
    }
    throw Exception(textOf(CoreText::NoLocalIpAddress).arg(QHostInfo::localHostName()));
}

// --- SQL text builder ---------------------------------------------------------

TQueryRecord::TQueryRecord(bool distinct)
    : Select{distinct ? QStringLiteral("SELECT DISTINCT") : QStringLiteral("SELECT")},
      From{QStringLiteral("FROM")},
      Where{QStringLiteral("WHERE")},
      GroupBy{QStringLiteral("GROUP BY")},
      Having{QStringLiteral("HAVING")},
      OrderBy{QStringLiteral("ORDER BY")}
{
}

void TQueryRecord::AddUnique(QStringList& part, const QString& line)
{
    AddUniqueText(part, line);
}

void TQueryRecord::Finish()
{
    for (QStringList* part : {&Select, &From, &OrderBy, &GroupBy, &Having}) {
        // The comma must be the very last character: "A.ID," loses it, while a line with a blank
        // after its comma is left alone.
        if (!part->isEmpty() && part->last().endsWith(u','))
            part->last().chop(1);
    }
    // The cut does not look at what it removes: "X=1 AND" becomes "X=1 ". Each condition line must
    // therefore end in a three-character conjunction, and a second call to Finish would cut into
    // the condition. The size check protects the keyword line when there is no condition.
    if (Where.size() > 1)
        Where.last().chop(3);
}

void TQueryFieldInfo::Add(const QString& first, const QString& second, const QString& third)
{
    List1.append(first);
    List2.append(third);
    List3.append(second);
}

void TQueryFieldInfo::Clear()
{
    // All three lists: they are read by the same index, so leaving the third one
    // filled would pair later fields with the entries of earlier ones.
    List1.clear();
    List2.clear();
    List3.clear();
}

// --- Material totals ------------------------------------------------------------

int TMaterialTotals::find(const QString& key, bool& found) const
{
    // Binary search in the case-insensitive order the list is kept in.
    int lo = 0;
    int hi = int(items_.size()) - 1;
    found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = AnsiCompareText(items_[size_t(mid)].key, key);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                lo = mid;
                break;
            }
        }
    }
    // On a match this is the item's index, otherwise the place where the key must be inserted.
    // Looking for "d" in "a", "c", "e": the middle "c" is smaller, so lo becomes 2; "e" is
    // greater, so hi becomes 1, and the result is 2. An empty list gives 0.
    return lo;
}

void TMaterialTotals::AddAmount(const QString& key, double amount)
{
    // Trimming also removes a TAB at the end, so a name with an empty unit gets the same key as
    // the bare name.
    const QString k = key.trimmed();
    if (k.isEmpty())
        return;
    bool found = false;
    const int at = find(k, found);
    if (found) {
        items_[size_t(at)].amount->Add(amount);
        return;
    }
    // Inserting at the position found keeps the order the binary search depends on. The item keeps
    // the letter case of the first key added.
    items_.insert(items_.begin() + at, Item{k, std::make_unique<TFloatObject>(amount)});
}

void TMaterialTotals::AddTo(TMaterialTotals& target) const
{
    if (&target == this) {
        // Doubling into itself: read every amount before writing.
        for (auto& item : const_cast<TMaterialTotals*>(this)->items_)
            item.amount->Add(item.amount->Value);
        return;
    }
    for (const Item& item : items_)
        target.AddAmount(item.key, item.amount->Value);
}

void TMaterialTotals::Clear()
{
    items_.clear();
}

QString TMaterialTotals::Key(int index) const
{
    // The checked access of at() throws std::out_of_range for an index past the end, and for a
    // negative one, which becomes a huge size_t. The other accessors by index behave the same way.
    return items_.at(size_t(index)).key;
}

QString TMaterialTotals::MaterialName(int index) const
{
    const QString& k = items_.at(size_t(index)).key;
    const int tab = k.indexOf(u'\t');
    return tab < 0 ? k : k.left(tab);
}

QString TMaterialTotals::MaterialUnit(int index) const
{
    const QString& k = items_.at(size_t(index)).key;
    const int tab = k.indexOf(u'\t');
    return tab < 0 ? QString() : k.mid(tab + 1, 100);
}

double TMaterialTotals::MaterialAmount(int index) const
{
    const Item& item = items_.at(size_t(index));
    return item.amount ? item.amount->Value : 0.0;
}

QString TMaterialTotals::AsText() const
{
    QStringList parts;
    // The unit follows the number without a blank: "Sand" TAB "t" with 2.5 gives "Sand - 2.50t"
    // when the decimal separator is a point.
    for (int i = 0; i < Count(); ++i)
        parts.append(MaterialName(i) + QStringLiteral(" - ") + FloatToStrF(MaterialAmount(i), ffFixed, 7, 2) +
                     MaterialUnit(i));
    return parts.join(QStringLiteral(", "));
}
