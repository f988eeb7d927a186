#pragma once
// The rule mechanism behind the per-table checks: a read-only view of the checked
// record, the state of one check run (its queries, the date, the clock's year and day)
// and the rule lists of the table families (checks_bridges.cpp, checks_roads.cpp,
// checks_pipes.cpp).
#include "structures/checks.h"

#include <functional>
#include <memory>
#include <vector>

class Field;
class Query;

// The record a check reads. "Given" is not null; "as integer" and "as number" read an
// empty field as 0. A name the dataset lacks raises the dataset's missing-field error.
class CheckRecord {
public:
    explicit CheckRecord(DataSet& dataSet) : ds_(dataSet) { }
    bool has(const char* name) const;
    bool given(const char* name) const;
    bool empty(const char* name) const { return !given(name); }
    int32_t integer(const char* name) const;
    double number(const char* name) const;
    QString text(const char* name) const;
    TDateTime date(const char* name) const;
    Field& field(const char* name) const;

private:
    DataSet& ds_;
};

// One run of a table's check.
class CheckRun {
public:
    CheckRun(DataSet& record, Connection& connection, const CheckRequest& request);

    CheckRecord rec;
    Connection& db;
    const CheckRequest& request;
    int currentYear;  // of the server's clock, not the session's current date
    TDateTime today;  // midnight of the clock's day

    // The date text, as the rules write it between apostrophes.
    const QString& d() const { return request.dateText; }
    // An ad-hoc query, opened; it is closed and freed with the returned pointer. Each
    // field named in `fields` is bound, read as integer, to the parameters of its name
    // (:I_ZUVO): the same text serves every record, prepared once by the connection.
    std::unique_ptr<Query> open(const QString& sql, std::initializer_list<const char*> fields = {}) const;
    // Whether a row of the query has these fields equal to these values (compared as
    // numbers when both are numbers, else as texts; Null equals Null only).
    static bool locate(Query& q, const std::vector<std::pair<const char*, Variant>>& keys);
};

// A rule: the message it contributes when the record breaks it, empty when it passes.
using Rule = std::function<QString(CheckRun&)>;
using RuleList = std::vector<Rule>;

// A rule with a fixed message (UTF-8 source text).
Rule FixedRule(const char* message, std::function<bool(CheckRun&)> passes);

struct TableCheck {
    const char* name;
    RuleList rules;
};

// The five rules of a support of a railway bridge (shared by road and pedestrian
// supports).
RuleList RailwaySupportRules();

// The checks of each table family.
std::vector<TableCheck> BridgeTableChecks();
std::vector<TableCheck> RoadTableChecks();
std::vector<TableCheck> PipeTableChecks();

// ---- helpers of the rule tables -------------------------------------------------
// given, and lo < value < hi (as numbers)
bool Between(CheckRun& r, const char* f, double lo, double hi);
// empty, or lo < value < hi
bool EmptyOrBetween(CheckRun& r, const char* f, double lo, double hi);
// given and value > 0
bool Positive(CheckRun& r, const char* f);
// given, and 0 <= value < 2
bool ZeroOrOne(CheckRun& r, const char* f);
// given, and 1849 < value <= the current year
bool YearSince1850(CheckRun& r, const char* f);
// DATA_IZG and DATA_UST: each empty or a year from 1850 to now, and when DATA_IZG is
// given, DATA_UST is given and not before it.
bool MakeAndSetYears(CheckRun& r);
// DLINA_P given and > 0; when DLINA_C and DLINA_R are both given, P > R > C.
bool SpanLengths(CheckRun& r);

// The structure track rule: a record that names a track names one laid on the
// structure (its main and station tracks linked in I_PUT_ZUVO at the date). With the
// siding test a structure whose current row gives SPCSTANP_KOD passes at once.
bool TrackOnStructure(CheckRun& r, const char* trackField, bool sidingTest);

// The current elements of the structure with their kind codes (10 structure, 20 span,
// 30 support, 40 deck, 50 stairs, 60 bearings, 70 approach, 80 inspection device, 100
// pipe section): whether N_DET and C_DET of the record name one.
bool ElementOfStructure(CheckRun& r);

// Whether `pairs` holds for the structure the pair (a, b) (compared as locate does).
bool HasPair(const StructureElements& pairs, int32_t structure, const Variant& a, const Variant& b);
// Whether `values` holds for the structure the value (compared as locate does).
bool HasValue(const StructureValues& values, int32_t structure, const Variant& value);
// The value a read of the structure's rows would give first: Null when it has none, the
// value when all of them give the same (as number and as text); none when they differ,
// which row comes first then being the read's own to tell.
std::optional<Variant> FirstValueOf(const StructureValues& values, int32_t structure);

// The texts of the rules shared by several families.
namespace CheckTexts {
extern const char* const kSpanNumber;
extern const char* const kSpanMaterial;
extern const char* const kSpanSystem;
extern const char* const kSpanStructure;
extern const char* const kSpanYears;
extern const char* const kSpanLengths;
extern const char* const kSupportNumber;
extern const char* const kSupportYear;
extern const char* const kSupportKind;
extern const char* const kSupportHeight;
extern const char* const kSupportFoundation;
extern const char* const kSupportMissing;
extern const char* const kMaterials;
extern const char* const kSizesInMetres;
extern const char* const kTrackNotFound;
}  // namespace CheckTexts
