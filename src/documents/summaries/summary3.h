#pragma once
// TCommon3DataModule: "Сводная ведомость 3", the condition figures of a selection by
// track distance: one row per distance and a row "Итого", 67 columns in five blocks,
// each printed on its own page width and starting with the distance column: counts and
// lengths of the structures (block 1), tunnels, overpasses, footbridges, pedestrian
// tunnels and pipes (2), piers and steel spans with their defective shares and their
// painting neglect (3), welded and designed spans, bridge timber, concrete spans (4),
// big bridges, the weak and defective structures at the year's end and in July, the
// unsatisfactory scores and the average score (5).
//
// The cells hold numbers (a sum over no value stays empty); the defects are those of
// the selection open at the statement's date, worked out into the session's defect table
// by the statement itself; the weak-structure tables are made from a copy of the
// selection, so that the statement's own selection stays the same from its first column
// to its last. With the user's preference 290 the structures on approach tracks leave
// columns 58 to 66: the weak structures (found in the copy without them) and the scores.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

class TDocWeakedModule;

class TCommon3DataModule : public TDocumentModule {
public:
    explicit TCommon3DataModule(const DocumentContext& context);
    ~TCommon3DataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    static constexpr int kColumns = 67;
    static constexpr int kFirstDataRow = 6;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    struct Distance {
        qlonglong predId = 0;
        QString label;
    };
    using Row = std::map<QString, std::optional<double>>;  // field -> value
    using Rows = std::map<qlonglong, Row>;

    void FillTemplate();
    void FillRowHeaders();
    Rows Run(const QStringList& lines);
    // Run with PostgreSQL keeping the joins in the order written (InWrittenJoinOrder):
    // the parts of the defect volumes (columns 31, 37, 52), which start from the session's
    // defect table and look the element, volume, structure and selection rows up by key.
    Rows RunDefectParts(const QStringList& lines);
    // The rows of a part a statement counted beside its whole (its fields named with the
    // prefix): the distances where the part has a row, as the part's own statement reads.
    static Rows Part(const Rows& rows, const QString& prefix);
    void Put(int col, const Rows& rows, const QString& field);
    void FillStructureCounts();
    void FillTunnelsOverpassesFootbridges();
    void FillPiersAndSteelSpans();
    void FillSpansBeamsConcrete();
    void FillBigBridgesDefectsScores();
    void FillTotalRow();
    void Share(int target, int numerator, int denominator);
    // The copy of the selection the weak-structure tables are made from, and its removal.
    void CopyWeakSelection();
    void DropWeakSelection();
    // The login's weak-structure table holding `weak`'s classification at its first (1)
    // or second (2) date (TDocWeakedModule::RecordWeakedFlagsAt), its name.
    static QString RecordWeakTable(TDocWeakedModule& weak, int date, bool flags);
    void ScoreDistances();
    void WriteCells();

    std::optional<double>& value(size_t d, int col) { return values_[d][size_t(col)]; }

    TXLSheet Sheet3;
    Query QueryPRED;
    std::vector<Distance> distances_;
    std::vector<std::vector<std::optional<double>>> values_;
    std::vector<double> roadScores_;
};
