#pragma once
// TAGU12Datamodule: form AGU-4 table 12 ("АГУ4_12", the document object "АГУ-4, таблица
// 12"): the register of the structures of a selection, one line per structure with 29
// columns (location, kind, spans, lengths, the materials of the supports and spans, the
// years, the load class, the bridge deck, the regulation works and protections, later
// changes), under heading lines for the road, the track distance or workshop and the
// track section. One sheet, printed across on A4 two pages wide, with a page break
// before column 15.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <map>
#include <memory>
#include <vector>

class TAGU12Datamodule : public TDocumentModule {
public:
    explicit TAGU12Datamodule(const DocumentContext& context);
    ~TAGU12Datamodule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // The structures whose materials one statement reads (the first batch one fewer).
    static constexpr int kMaterialBatch = 50;
    // Cuts the ids into the material batches: "id, id, ..." texts.
    static QStringList SplitMaterialBatches(const std::vector<int>& ids);

    TXLSheet SheetAGU12;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    // The rows of a per-structure query, by structure, in the query's order.
    using Rows = std::vector<std::vector<Variant>>;
    struct Grouped {
        QStringList fields;
        std::map<int, Rows> rows;
        int index(const char* field) const { return int(fields.indexOf(QString::fromLatin1(field))); }
    };

    void OpenAgu12Queries(const Variant& params);
    void CloseAgu12Queries();
    Grouped ReadGrouped(const QStringList& sql, bool prepare = true);
    void ReadMaterials(const QString& batch);
    QString SpanTrackLabel(int id, const Variant& nDet) const;
    void NextAgu12Row(int& row);
    void FormatAgu12Row(int row);
    void WriteStructure(int row, int n);
    void HeadingLine(int& row, const QString& text, int fontSize);

    std::unique_ptr<Query> ListQuery;
    std::map<QString, Grouped> grouped_;
    Grouped materials_;
    std::map<int, std::vector<std::pair<int, QString>>> spanTracks_;  // id -> (N_DET, number)
    int structureCount_ = 0;
};
