#pragma once
// Small helpers shared by the SQL builders and the documents: the SQL text builder
// of the query designer, the structure-id array made from a result set, version
// keys as text, text and list checks, material totals of the works plans, and the
// local host's name and address.
#include "platform/variant.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DataSet;

// --- Structure-id array -------------------------------------------------------

// The structure-id array of the rows of an open dataset that has fields I_ZUVO and
// H_I_ZUVO: a two-dimensional variant array, rows 1..RecordCount in row order,
// column 1 I_ZUVO (integer), column 2 H_I_ZUVO (the 13-byte key as a byte array).
// Empty (unassigned) when the dataset is closed or lacks one of the fields. The
// dataset is left on its first row.
Variant DataSetToStructureArray(DataSet& dataSet);

// --- Version keys and texts -----------------------------------------------------

// The condition that a row of the table under `alias` is the version current at the
// query's date: "<alias>.DATE_ND <= :CURR_DATE AND <alias>.DATE_KD > :CURR_DATE".
QString CurrentVersionSql(QAnyStringView alias);

// The condition that the division under `division` (ICP0.H_PODR) is the workshop of
// the structure under `structure` (its version's dates are the caller's): the
// structure's R_OTS, a decimal, equals the division's integer PODR_ID, and the division
// is a workshop that is not deleted. The same equality again on whole numbers follows
// from the first and lets the engine find the division by its key for each structure
// instead of comparing every division's id as a decimal.
QString WorkshopMatchSql(QAnyStringView structure, QAnyStringView division);

// The first 13 bytes of a version key as 26 upper-case hexadecimal characters (fewer
// when the key is shorter); empty when the value is not an array.
QString VersionKeyToHex(const Variant& key);

// The N-th piece (from 1) of the trimmed text that is followed by the delimiter,
// trimmed; empty when there is no such piece (in particular when the text holds no
// delimiter).
QString GetDelimitedToken(const QString& s, const QString& delimiter, int n);

// Both are variant arrays with the same number of elements and equal contents.
bool VarArraysEqual(const Variant& a, const Variant& b);

// As IsIntegerLiteral.
bool IsIntegerStr(const QString& s);
// Digits, "-" only first, the process's decimal separator at most once.
bool IsFloatStr(const QString& s);
// The text converts to a date-time with the process's regional settings.
bool IsDateTimeStr(const QString& s);
// The dataset is open and one of its fields is a BLOB field (memo and graphic
// fields included), whatever its value.
bool HasBlobField(const DataSet& dataSet);
// Appends s unless an item equal to it ignoring case is present.
void AddUniqueText(QStringList& list, const QString& s);
// The text without CR and LF characters.
QString RemoveLineBreaks(const QString& s);
// The values joined with ", " (each written with the regional settings).
QString FloatArrayToText(const std::vector<double>& values);
bool IsFloatInArray(double value, const std::vector<double>& values);
// When index is beyond the array's upper bound the array grows to index + 50; then
// the value is stored at index as an integer. An array that is not yet one becomes
// a one-dimensional integer array from 0.
void PutIntegerGrowing(int index, int value, Variant& array);

// --- Local host ---------------------------------------------------------------

// The host name of this computer.
QString GetLocalHostName();
// The first IPv4 address the host name resolves to, as "a.b.c.d". Raises Exception
// when the name resolves to no IPv4 address.
QString GetLocalIpAddress();

// --- SQL text builder ---------------------------------------------------------

// The parts of a SELECT statement under construction, each a list of lines that
// starts with its keyword line.
class TQueryRecord {
public:
    explicit TQueryRecord(bool distinct = false);

    QStringList Select;
    QStringList From;
    QStringList Where;
    QStringList GroupBy;
    QStringList Having;
    QStringList OrderBy;

    // Adds a line to a part unless a line equal to it ignoring case is present.
    static void AddUnique(QStringList& part, const QString& line);
    // Removes a trailing comma from the last line of Select, From, OrderBy, GroupBy
    // and Having; when Where holds more than its keyword, cuts the last three
    // characters of its last line (the dangling conjunction).
    void Finish();
};

// The fields of a designed query, three lists kept in step.
class TQueryFieldInfo {
public:
    QStringList List1;
    QStringList List2;
    QStringList List3;

    // Appends First to List1, Third to List2 and Second to List3.
    void Add(const QString& first, const QString& second, const QString& third);
    void Clear();
    int Count() const { return int(List1.size()); }
};

// A boxed double.
class TFloatObject {
public:
    explicit TFloatObject(double value = 0) : Value(value) { }
    virtual ~TFloatObject() = default;
    virtual void Add(double delta) { Value += delta; }
    double Value;
};

// Amounts of materials keyed by "name" TAB "unit", kept sorted and matched without
// regard to letter case.
class TMaterialTotals {
public:
    // Trims the key; an empty key adds nothing; adds to the key's amount or makes a
    // new item holding the amount.
    void AddAmount(const QString& key, double amount);
    // Adds every item's amount into target.
    void AddTo(TMaterialTotals& target) const;
    void Clear();
    int Count() const { return int(items_.size()); }
    // The item's key ("name" TAB "unit").
    QString Key(int index) const;
    // Items in order: name + " - " + the amount (fixed, precision 7, two decimals)
    // + the unit, joined with ", ".
    QString AsText() const;
    // The text before the TAB (the whole key when it has none).
    QString MaterialName(int index) const;
    // The text after the TAB, at most 100 characters.
    QString MaterialUnit(int index) const;
    double MaterialAmount(int index) const;

private:
    struct Item {
        QString key;
        std::unique_ptr<TFloatObject> amount;
    };
    int find(const QString& key, bool& found) const;
    std::vector<Item> items_;
};
