#pragma once
// TCommon2DataModule: "Сводная ведомость 2", the structures of a selection by track
// distance and kind of track. Each distance has a row per track kind (main, approach,
// other tracks), a row per separately counted track section and a row "ВСЕГО"; a group
// of the same rows for the whole road closes the table. 128 columns in four blocks of
// 32, each printed on its own page width: for every kind of structure its count, full
// length and developed length.
//
// The track kinds are lists of track type codes (SPC_PUT_ID) in the common profile
// (UXML_COMMON2_MAIN, UXML_COMMON2_APPROACH, UXML_COMMON2_OTHERS); a list must be
// integers separated by commas, anything else refuses the build. The structures of a
// configured track section move into a selection of their own (SplitSelectionBySections
// mode 2) and count in that section's row, under the all-tracks list.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TCommon2DataModule : public TDocumentModule {
public:
    explicit TCommon2DataModule(const DocumentContext& context);
    ~TCommon2DataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    static constexpr int kColumns = 128;
    static constexpr int kFirstDataRow = 6;
    // The columns of "Всего сооружений по ПЧ".
    static constexpr int kGrandColumn = 125;

    // A profile list of track type codes made safe for the statement's texts: integers
    // separated by commas, written back as "1, 2, 3"; an empty value is "0". Raises
    // Exception naming the setting for anything else.
    static QString TrackCodeList(const QString& key, const QString& value);

    // One column query: its text with "%s" where the track codes go (and the selection
    // placeholder), and the first of its three columns.
    struct ColumnQuery {
        QString name;
        QStringList lines;
        int column = 0;
        std::unique_ptr<Query> query;
    };

    // The column queries in their working order (their texts as written, before the
    // selection and the track codes go in).
    const std::vector<ColumnQuery>& ColumnQueries() const { return queries_; }
    // The rows of the sheet the last build wrote (0 before a build).
    int OutputRowCount() const;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    struct Distance {
        Variant predId;
        QString label;
    };
    struct Values {
        double cnt = 0, len = 0, elen = 0;
        bool lenNull = true, elenNull = true;
    };
    using Rows = std::map<qlonglong, Values>;

    void ReadSettings();
    void ReadSections();
    void FillTemplate();
    void FillRowHeaders();
    // Prepares the texts of the kind (its selection and its track codes) and opens the
    // query; Kind advances by one.
    void ApplyTrackKind(int& kind, ColumnQuery& q, const std::function<void(Query&)>& params = {});
    Rows ReadRows(Query& q);
    // Runs a query for every track kind into its three columns (a distance without a
    // row keeps its cells empty).
    void RunColumn(ColumnQuery& q, int column, const std::function<void(Query&)>& params = {});
    // Two queries into one group: the first's values or 0, plus the second's.
    void RunPair(ColumnQuery& first, ColumnQuery& second, int column);
    void FillBridges();
    void FillOverpassesAndFootbridges();
    void FillPipes();
    void FillTraysTunnelsAndOthers();
    void FillTotals();
    void WriteValues();
    void CompactSheet();
    void CloseQueries();

    int rowOf(size_t distance, int kind) const { return kFirstDataRow + int(distance) * kinds() + kind; }
    int kinds() const { return sections_ + 4; }
    std::optional<double>& value(int row, int col) { return values_[size_t(row - kFirstDataRow)][size_t(col)]; }
    ColumnQuery& query(const QString& name);

    TXLSheet Sheet2;
    std::unique_ptr<TXLSheet> output_;
    Query QueryPRED;
    std::vector<ColumnQuery> queries_;
    QString main_, approach_, others_, all_;
    int sections_ = 0;
    QStringList sectionNames_;
    std::vector<Distance> distances_;
    std::vector<std::vector<std::optional<double>>> values_;
};
