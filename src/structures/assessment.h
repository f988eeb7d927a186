#pragma once
// The condition assessment of a structure: its defects open at a date, graded by the
// category column of the method (1991: KAT_1991, 2003: KAT), become fourteen scores
// (condition score and class, safety, load capacity, durability, repairability and
// the count of defects of category 3 and above), each over all defects ("s") and
// over the defects of the bridge proper ("m": those with an empty PRZ).
//
// A big bridge divided into parts (IPI0.I_BL) and a tunnel divided into parts
// (IPI0.I_TONEL_PART) are assessed part by part; the whole then scores as its worst
// part, and its def3 counts add up.
//
// The tallies and the scores are plain functions (TallyDefect, ComputeScores), so
// that the arithmetic is tested apart from the database. TAssessmentModule reads the
// defect rows of one structure version through the session's table data; one module
// belongs to each session.
#include "platform/datetime.h"
#include "platform/variant.h"

#include <QString>

#include <QByteArray>
#include <QHash>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class Query;
class TableDataSession;
struct AssessmentProbedColumns;

// The two methods the assessment knows.
constexpr int kAssessMethod1991 = 1991;
constexpr int kAssessMethod2003 = 2003;

// The fourteen results, in the order of the interface's arguments.
struct AssessmentResults {
    double Ks = 5.0, Km = 5.0;
    int32_t Qs = 5, Qm = 5;
    double Kbs = 5.0, Kbm = 5.0;
    int32_t Kgs = 5, Kgm = 5, Kds = 5, Kdm = 5;
    double Krs = 5.0, Krm = 5.0;
    int32_t def3 = 0, def3m = 0;

    // Lowers each score to `part`'s where the part's is smaller and adds its def3
    // counts: the whole of a divided structure.
    void takeWorst(const AssessmentResults& part);
    // A variant array 0..13 of the results in their order.
    Variant toArray() const;
    bool operator==(const AssessmentResults&) const = default;
};

// Whether a defect with this mark (PRZ) is one of the bridge proper: the mark is blank
// once trimmed as the system trims (the characters up to code 32: blanks and control
// characters). A no-break space, U+0085 or any other Unicode space is a mark. Every path
// of the assessment (Assess one structure at a time, a loaded selection) decides by it.
bool IsBridgeProper(const QString& prz);

// One defect row as the tallies read it.
struct DefectGrades {
    int32_t category = 0;  // of the method's category column
    int32_t b = 0, d = 0, g = 0, r = 0;
    bool bridgeProper = true;  // IsBridgeProper of the row's PRZ
};

// The counters of one set of defects (all, or the bridge proper's).
struct DefectCounts {
    std::array<int32_t, 3> category{};  // value 1, 2, 3 and above
    std::array<int32_t, 3> safety{};    // of b_ots
    std::array<int32_t, 3> repair{};    // of r_ots
    int32_t maxD = 0, maxG = 0;

    void add(const DefectGrades& row);
};

struct AssessmentTallies {
    DefectCounts all, bridge;
};

// Adds one defect row to the tallies (values of 0 and below count nowhere).
void TallyDefect(AssessmentTallies& tallies, const DefectGrades& row);
// The scores of the tallies by the method (1991, 2003; another method leaves the
// condition score and class at 5.0 and 5). The arithmetic runs in extended precision
// and the results are stored as doubles; the class limits compare the stored double,
// so that a score lying on a limit (3.48, 2.5) gets the class the rules give it.
AssessmentResults ComputeScores(int method, const AssessmentTallies& tallies);

// The DB2 text that reads the defect rows of a whole structure version (parameters
// :i_zuvo, :h_i_zuvo and :aDate), for those that run it themselves (benchmarks).
QString AssessmentDefectRowsSql();

class TAssessmentModule {
public:
    // `guide1991`: the database has the 1991 category column; without it every
    // method grades by KAT.
    TAssessmentModule(TableDataSession& session, bool guide1991);
    // The same on queries made elsewhere (a document module's own, hooked to its date):
    // `makeQuery` returns a new query of that name on the connection to read.
    using QueryMaker = std::function<std::unique_ptr<Query>(const QString& name)>;
    TAssessmentModule(const QueryMaker& makeQuery, bool guide1991);
    ~TAssessmentModule();
    TAssessmentModule(const TAssessmentModule&) = delete;
    TAssessmentModule& operator=(const TAssessmentModule&) = delete;

    // The structure version at aDate: a divided big bridge part by part, else a
    // divided tunnel part by part, else as a whole.
    AssessmentResults Assess(int32_t zuvoId, const Variant& versionKey, TDateTime aDate, int method);
    // The big bridge's parts 1..n (n the number of distinct part numbers current at
    // aDate, at least 1): a variant array 1..n of arrays 0..13.
    Variant AssessParts(int32_t zuvoId, const Variant& versionKey, TDateTime aDate, int method);
    // The condition score and class (Ks, Qs) of Assess, from memory after either load.
    struct Condition {
        double Ks = 5.0;
        int32_t Qs = 5;
    };
    Condition AssessCondition(int32_t zuvoId, const Variant& versionKey, TDateTime aDate, int method);

    // Reads the inputs of the assessment of every structure version of a selection
    // (the rows of IPI0.I_USER_EXT of the user and selection number) at aDate in two
    // statements: the part counts of each version and the defect rows of all of them.
    // Assess and AssessParts of such a version at that date (by either method) then
    // answer from memory with the same results; other versions and dates are read as before.
    // What is read stays until ForgetSelection.
    void LoadSelection(int32_t userId, int32_t modifier, TDateTime aDate);
    // The same for the condition score and class alone (AssessCondition): on SQLite the
    // category grades and the parts of each defect are read, not its other grades nor
    // its mark (a third of the cells). Assess and AssessParts of a version loaded so
    // read it by itself.
    void LoadSelectionConditions(int32_t userId, int32_t modifier, TDateTime aDate);
    void ForgetSelection() { loaded_.clear(); }
    // Versions answered from memory and read one by one since the module was made.
    uint64_t assessedFromSelection() const { return fromSelection_; }
    uint64_t assessedOneByOne() const { return oneByOne_; }

    // The category column the last method chose ("KAT_1991" or "KAT").
    const QString& categoryField() const { return categoryField_; }

private:
    // One defect row of a loaded selection: the columns of the single version's
    // query, and the part the defect has in a divided bridge and in a divided tunnel.
    struct LoadedRow {
        int32_t iDef = 0;
        std::array<double, 6> values{};   // KAT, B_OTS, D_OTS, G_OTS, R_OTS, KAT_1991 as read
        std::array<int32_t, 6> grades{};  // the same as the tallies read them
        QString prz;
        bool przNull = false;
        int32_t bridgePart = 1, tunnelPart = 1;
    };
    struct LoadedVersion {
        int bridgeParts = 0;         // distinct part numbers of the bridge's elements
        int tunnelParts = 0;         // the tunnel's sections
        bool conditionOnly = false;  // its rows hold the category grades and parts alone
        std::vector<LoadedRow> rows;
    };
    using LoadedKey = std::pair<int32_t, QByteArray>;
    struct LoadedKeyHash {
        size_t operator()(const LoadedKey& k) const noexcept { return qHashMulti(0, k.first, k.second); }
    };
    std::unique_ptr<Query> query(const char* name, const QString& sql) const;
    // LoadSelection's defect rows on SQLite (the probed form, a row for each defect's pair
    // of latest marks) read into their versions, each defect's rows made one.
    void loadSelection(int32_t userId, int32_t modifier, TDateTime aDate, bool conditionOnly);
    void loadProbed(Query& q, const AssessmentProbedColumns& columns,
                    std::unordered_map<LoadedKey, LoadedVersion, LoadedKeyHash>& versions);
    // The rows of a loaded version as its single query's DISTINCT leaves them, ordered
    // by the part that `partOf` gives.
    static std::vector<const LoadedRow*> distinctRows(const LoadedVersion& v, int (*partOf)(const LoadedRow&));
    // `conditionOnly`: also a version loaded for its condition alone.
    const LoadedVersion* findLoaded(int32_t zuvoId, const Variant& versionKey, TDateTime aDate,
                                    bool conditionOnly = false) const;
    AssessmentResults assessLoaded(const LoadedVersion& v) const;
    // The big bridge's parts of a loaded version, as AssessParts reads them one by one.
    Variant loadedParts(const LoadedVersion& v) const;
    AssessmentResults scoreRows(const std::vector<const LoadedRow*>& rows) const;

    void setMethod(int method);
    void bind(Query& q, int32_t zuvoId, const Variant& versionKey) const;
    int countOf(Query& q, int32_t zuvoId, const Variant& versionKey);
    AssessmentResults assessWhole(int32_t zuvoId, const Variant& versionKey);
    // Part -1: every part, the whole taking each score's worst.
    AssessmentResults assessParts(Query& q, int32_t zuvoId, const Variant& versionKey, int part);
    DefectGrades gradesOf(Query& q) const;

    bool guide1991_;
    int method_ = kAssessMethod2003;
    TDateTime assessDate_ = 0;
    // Another method keeps the column of the call before it; before any call, KAT.
    QString categoryField_ = QStringLiteral("KAT");
    std::unique_ptr<Query> whole_, tunnelParts_, bridgeParts_, bridgeCount_, tunnelCount_;
    // The selection's latest grades looked up defect by defect in the marks' key
    // (SQLite), else by windows.
    bool probedLatest_ = false;
    QueryMaker makeQuery_;
    // The loaded selections, by date (days).
    std::map<int, std::unordered_map<LoadedKey, LoadedVersion, LoadedKeyHash>> loaded_;
    uint64_t fromSelection_ = 0, oneByOne_ = 0;
};
