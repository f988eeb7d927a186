#pragma once
// The data-integrity report ("Проверка целостности данных"): over the user's selection it
// runs five groups of checks, headed А to Д (links to tracks, bridge decks, required
// child records, damaged volumes the statistical tables need, and the per-table field
// checks over every current row of 44 tables) and writes each finding as one line of a
// sheet, under a header line of the structure it concerns.
#include "documents/common/doc_module.h"
#include "xlsheet/xlsheet.h"

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

class Query;

class TDataValidateModule : public TDocumentModule {
public:
    explicit TDataValidateModule(const DocumentContext& context);
    ~TDataValidateModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // The sheet the report fills (its template when nothing was built yet).
    TXLSheet& Report() { return *report_; }

    // Line kinds: 16 an error (red), 48 a warning (blue), others navy.
    static constexpr int kError = 16;
    static constexpr int kWarning = 48;

protected:
    // The report's sections over the selection; its sheet appended also after a failure.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    void sectionTracks();
    void sectionDecks();
    void sectionRequiredData();
    void sectionDefectVolumes();
    void sectionFieldChecks();

    void writeSectionTitle(const QString& text);
    void writeTableTitle(const QString& tableName);
    void writeZuvoHeader();
    void addCheckLine(const QString& text, int zuvoId, int kind);
    // Writes the text into column 1 of the last row, fits the row to it, adds a row.
    void writeLine(const QString& text, int points, bool bold, TColor color, int indent);

    // A step of a section: the query, prepared for the selection and opened.
    // Opens a check's query ordered by its first `ordered` columns (every column of the
    // query's rows, or a key of them): the lines of a section come in one order on every
    // engine.
    std::unique_ptr<Query> openCheck(const QString& sql, int ordered = 0);
    // The same, not opened yet; openChecks opens several at once (on PostgreSQL their
    // reads go to the server together: one round trip for all of them).
    std::unique_ptr<Query> makeCheck(const QString& sql, int ordered = 0);
    void openChecks(const std::vector<std::unique_ptr<Query>>& checks);
    // The progress after step k of n of the current section (n: the section's end).
    void stepDone(int k, int n);
    void sectionDone();

    QString putglText(const Variant& putglId);
    QString readPutglText(const Variant& putglId);
    QString upText(const Variant& upId);
    QString smotrText(const Variant& cSmotr);
    QString defectText(const Variant& cDef);
    QString lookup(const QString& sql, const QString& param, const Variant& value, bool trimmed = false);
    // The text a catalogue read gives for a value, read once in a build: many lines of
    // the report name the same defect kind, track or division.
    QString lookedUp(const QString& key, const Variant& value, const std::function<QString()>& read);

    std::unique_ptr<TXLSheet> report_;
    std::unique_ptr<Query> desktopData_;
    // The row of desktopData_ of each structure (its first), for the structures' headers.
    std::unordered_map<int, int> desktopRows_;
    // The header text of each structure, built when first written (every section that
    // has lines of a structure writes its header again).
    std::unordered_map<int, QString> headers_;
    // The texts read by lookedUp, by the read and the value's text.
    std::map<std::pair<QString, QString>, QString> lookups_;
    // The height of a line's row for its text in the format writeLine gives it: the
    // same messages recur over the structures, and the measuring is what a line costs.
    std::map<std::tuple<QString, int, bool, TColor, int>, int> lineHeights_;
    std::unique_ptr<Query> tableNames_;
    int lastZuvoId_ = 0;
    int progressBase_ = 15;
    int progressSpan_ = 15;
    QString sqlDateFormat_;  // the session engine's format of date literals
};

// The stored template of the report's sheet: three client columns and rows, the title.
std::unique_ptr<TXLSheet> DataValidateTemplate();
