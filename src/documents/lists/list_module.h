#pragma once
// TListDataModule: the register's statement of the chosen structures ("Перечень",
// "Ведомость искусственных сооружений"): one sheet listing every structure of the
// selection, of any kind, with its inventory and card numbers, location, track, kind,
// scheme, year of putting into service and length, under headings for its railway,
// its track distance (or workshop) and its section. The base of the family of
// structure lists, which keep its query and sheet members and fill them their own way.
#include "documents/common/doc_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlsheet.h"

#include <QHash>

#include <array>

class TListDataModule : public TDocumentModule {
public:
    explicit TListDataModule(const DocumentContext& context);
    ~TListDataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    Query ListQuery;
    TXLSheet ListSheet;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    // The query closed and the selection removed; the sheet appended once filled.
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
    // Prepares a query text for the selection and opens it with the module's date and
    // the parameters the text takes (a name it does not take is left out).
    void OpenWith(Query& query, QStringList sql, const SqlParams& params = {});
    // The vertical page breaks of every list: after columns 13, 29, 42 and 55, over
    // rows 0 to the sheet's last.
    void AddColumnBreaks(const TXLSheet& sheet);
    // The high bound of the selection's rows (the per-row progress divides by it).
    static int SelectionHighBound(const Variant& params);

private:
    // The heights the texts of one column's structure rows need. Those cells are all of
    // one format (the layout copied from the row above, the font of the column's
    // source, one column wide): their height is a function of the text alone while the
    // format is the one remembered, and the same for every text of one word. A column
    // whose other texts seldom repeat (places) stops remembering them.
    struct ColumnHeights {
        bool set = false;
        int oneWord = -1;  // the height of every text of one word, once measured
        bool remember = true;
        int32_t layout = 0;
        const TXLPersistent* fontSource = nullptr;
        int lookups = 0;
        int hits = 0;
        QHash<QString, int> byText;
    };

    // HeadingNext: the row made next (when more structures follow) takes a heading.
    void advance(int& row, bool headingNext);
    int textHeight(TXLCell& cell, int col);

    std::array<ColumnHeights, 10> heights_;
    // The layouts of the template's structure row, by column, and those of a heading's
    // row: its first cell's, centred, in every column (its merged area takes them).
    std::array<TXLLayout, 10> rowLayouts_{};
    std::array<TXLLayout, 10> headingLayouts_{};
};
