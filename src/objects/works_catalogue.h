#pragma once
// The works catalogue as a client browses it (TWorksCatalogue, made by
// InitializeWorksCatalogue): every work of IPI0.S_WORKS with its costs and unit
// (TWork), the works in five chapters by their code ranges, the structure elements of
// IPI0.S_ELEM as an indented tree, and for every element the works that the element or
// its sub-elements are linked to through defects (IPI0.ELDEF, IPI0.WORKDEF). It reads
// everything once, when it is made, and serves it from memory. Associate records for
// the current user that a work repairs a defect.
//
// A chapter is its code range: its works are the works whose codes lie in it, so the
// works of codes no chapter counts (1000 to 1999) are in Works but in no chapter.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TableDataSession;

class TWork : public AutomationObject {
public:
    QString className() const override { return QStringLiteral("TWork"); }

    int WorkCode = 0;
    QString WorkName;
    double CostLabour = 0;
    int CostRank = 0;
    double CostSalary = 0;
    double CostMaterial = 0;
    int UnitCode = 0;
    QString UnitName;
    int Index = 0;
};

// TWorksChapter of the automation model.
enum TWorksChapter {
    wcMainteanceWorks = 0,
    wcRepairWorks = 1,
    wcTrackMaintenance = 2,
    wcAnalogRepair = 3,
    wcComplexWorks = 4,
};

class TWorksCatalogue : public AutomationObject {
public:
    static std::shared_ptr<TWorksCatalogue> Create(TableDataSession& session);
    QString className() const override { return QStringLiteral("TWorksCatalogue"); }

    std::shared_ptr<TWork> Works(int index) const;
    int WorksCount() const { return int(works_.size()); }
    // nullptr when no element has that code.
    std::shared_ptr<TWork> WorksByElement(double elementId, int index) const;
    int WorksByElementCount(double elementId) const;
    // nullptr for a position at or past the chapter's count.
    std::shared_ptr<TWork> WorksByChapter(int chapter, int index) const;
    int WorksByChapterCount(int chapter) const;
    QString WorksByElementAsText(double elementId) const;
    QString WorksByChapterAsText(int chapter) const;
    QString WorksAsText() const;
    // Records for the current user that the work repairs the defect (once).
    void Associate(int defectCode, int workCode);
    double ElementId(int index) const;
    QString ElementName(int index) const;
    QString ElementNameByID(double elementId) const;
    int ElementCount() const { return int(elementIds_.size()); }
    int FindWork(int workCode) const;
    QString ElementTree() const;
    QString ChaptersList() const;
    // The positions within the chapter of its works whose names contain the text
    // (letter case ignored): an array of integers, or Null when there is none.
    Variant FindWorksInChapter(int chapter, const QString& text) const;

    static const std::array<const char*, 5>& ChapterNames();
    // The codes of a chapter: [first, last].
    static std::pair<int, int> ChapterRange(int chapter);
    // The last code of an element's sub-elements: its first "00" level made "99".
    static double ElementBound(double elementId);
    // The levels an element code uses (its two-digit groups before the first "00").
    static int ElementLevels(double elementId);

private:
    explicit TWorksCatalogue(TableDataSession& session) : session_(session) { }
    void Load();
    int elementAt(double elementId) const;
    void checkChapter(int chapter) const;
    std::vector<std::shared_ptr<TWork>> chapterWorks(int chapter) const;

    TableDataSession& session_;
    std::vector<std::shared_ptr<TWork>> works_;
    std::vector<std::vector<std::shared_ptr<TWork>>> worksOfElement_;
    std::vector<double> elementIds_;
    QStringList elementNames_;
};
