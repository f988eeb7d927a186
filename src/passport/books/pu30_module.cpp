/*
 * Builds the PU-30 messages for one distance and location. CollectBlanks takes the pair from
 * StructureIds and, in QelMode, buildPU30Document reads four queries and writes the messages. Its
 * first pass fills the new book and adds same-day repairs to the list begun from the update query;
 * its second pass sorts that list and cuts it into one update message per document. The messages
 * gather in Blanks, which GetBlankName and GetBlankCount read, so in QelMode CollectBlanks must
 * run before them.
 */
#include "passport/books/pu30_module.h"

#include "documents/common/qel_forms.h"
#include "passport/books/book_queries.h"
#include "passport/books/book_rows.h"
#include "passport/books/book_sql.h"
#include "passport/books/texts.h"
#include "passport/qel/qel_send.h"
#include "platform/db/query.h"
#include "platform/format.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace {

QString bookName()
{
    return QelFormNames().at(27);
}

QString dotted(TDateTime d)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy"), d);
}

// One defect reported as repaired in an update of a book document (DocId -1: the new book).
struct RepairedDefect {
    // 0 when the query's DOC_ID is Null, which sorts after the new book's -1 and before positive
    // ids.
    qint64 docId;
    int zuvoId;
    Variant versionKey;
    int defectId;
    TDateTime repairDate;
};

}  // namespace

TPU30ReportModule::TPU30ReportModule(const DocumentContext& context, bool qelMode, bool testMode)
    : TBookReportModule(context, qelMode, testMode)
{
}

QString TPU30ReportModule::GetBlankName(int index) const
{
    if (!QelMode)
        return bookName();
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index; an
    // index out of range gets an empty name.
    return index >= 0 && index < int(Blanks.size()) ? Blanks[size_t(index)].name : QString();
}

int TPU30ReportModule::GetBlankCount() const
{
    return QelMode ? BlankCount : 1;
}

void TPU30ReportModule::CollectBlanks()
{
    const int low = StructureIds.lowBound(1);
    // An array without the distance and the location (an empty selection) names no
    // structure: no entry, as a distance and location without structures.
    if (StructureIds.highBound(1) < low + 1) {
        BlankCount = 0;
        return;
    }
    PredId = StructureIds.at(low).toInt();
    Location = StructureIds.at(low + 1).toString();
    if (QelMode)
        buildPU30Document();
}

void TPU30ReportModule::buildPU30Document()
{
    if (TestMode) {
        // A test build is a single empty request and opens no query.
        AppendBlank(NewQelMessage("PU30Request"), bookName(), -1, Variant::null());
        BlankCount = 1;
        return;
    }
    Query defects(Database()), works(Database()), track(Database()), toUpdate(Database());
    defects.setSql(QString::fromUtf8(booksql::kPu30Defects));
    works.setSql(QString::fromUtf8(booksql::kPu30Works));
    track.setSql(QString::fromUtf8(booksql::kPu30Track));
    toUpdate.setSql(QString::fromUtf8(booksql::kPu30DefsToUpdate));
    for (Query* q : {&defects, &works, &track, &toUpdate}) {
        HookQuery(*q);
        SetBookParam(*q, "PRED_ID", Variant(PredId));
        SetBookParam(*q, "LOCATION", Variant(Location));
        SetBookParam(*q, "CURR_DATE", Variant::fromDate(CurrentDate));
    }
    // Declared after the queries, the guard runs before they are destroyed, on a normal return as
    // on an exception.
    auto closeAll = qScopeGuard([&] {
        for (Query* q : {&defects, &works, &track, &toUpdate})
            q->close();
    });

    std::vector<RepairedDefect> repaired;
    toUpdate.open();
    for (const BookRow& r : ReadBookRows(toUpdate))
        repaired.push_back(
            {BookValue(r, QStringLiteral("DOC_ID")).isClear() ? 0 : BookValue(r, QStringLiteral("DOC_ID")).toInt64(),
             int(BookInt(r, QStringLiteral("I_ZUVO"))), BookValue(r, QStringLiteral("H_I_ZUVO")),
             int(BookInt(r, QStringLiteral("I_DEF"))), BookDate(r, QStringLiteral("D_REM"))});
    toUpdate.close();

    defects.open();
    works.open();
    track.open();
    const BookRows rows = ReadBookRows(defects);
    const BookRows workRows = ReadBookRows(works);
    const BookRows trackRows = ReadBookRows(track);
    if (!rows.empty()) {
        auto book = NewQelMessage("PU30Request");
        SoapObject& b = *book;
        AppendBlank(std::move(book), bookName(), -1, Variant::null());
        b.setInt(u"PredId", PredId);
        b.setInt(u"p1int2", BookInt(rows.front(), QStringLiteral("DOR_KOD")));
        b.setInt(u"p2int6", BookInt(rows.front(), QStringLiteral("OTR_KOD")));
        b.setText(u"p3str50", CutText(Location, 50));
        b.setInt(u"p14int5", BookInt(rows.front(), QStringLiteral("KM")));
        Variant last = Variant::null();
        SoapObject* structure = nullptr;
        for (size_t i = 0; i < rows.size(); ++i) {
            const BookRow& r = rows[i];
            // A change of I_ZUVO starts a new structure, so the rows of one structure must come
            // together. When INSP_DATE is Null, last keeps its old value, so the structure's next
            // row is tested again here.
            if (BookValue(r, QStringLiteral("I_ZUVO")) != last) {
                if (BookValue(r, QStringLiteral("INSP_DATE")).isClear())
                    continue;
                structure = &b.append(u"row");
                structure->setText(u"p4date", dotted(BookDate(r, QStringLiteral("INSP_DATE"))));
                structure->setInt(u"p5int5", BookInt(r, QStringLiteral("KM")));
                structure->setInt(u"p6int2", BookInt(r, QStringLiteral("PKT")));
                structure->setInt(u"p7aint7", BookInt(r, QStringLiteral("I_ZUVO")));
                structure->setText(u"p7str100", RowText(r, QStringLiteral("N_ZUVO")));
                structure->setBytes(u"StructureKey", BookValue(r, QStringLiteral("H_I_ZUVO")).toBytes());
                last = BookValue(r, QStringLiteral("I_ZUVO"));
            }
            SoapObject& line = structure->append(u"row1");
            if (BookValue(r, QStringLiteral("I_DEF")).isClear()) {
                line.setInt(u"p8aint4", -1);
                line.setText(u"p8str640", textOf(BookText::NoFaultsFound));
            } else {
                // BuildDefectText moves i to the defect's last row, while the id and dates below
                // are read from its first. A defect with three degree parameters in rows 4 to 6
                // leaves i at 6, and the loop goes on with 7.
                const BookRow defect = r;
                // The service's field holds 640 characters: a longer description is cut.
                line.setText(u"p8str640", CutText(BuildDefectText(rows, i, trackRows, workRows), 640));
                line.setInt(u"p8aint4", BookInt(defect, QStringLiteral("I_DEF")));
                // The days are compared as dd.mm.yyyy text, so the time of day makes no
                // difference: a repair at 14:30 on 05.03.2024 matches an inspection dated
                // 05.03.2024. The -1 puts the defect in the new book's own update.
                if (!BookValue(defect, QStringLiteral("D_REM")).isClear() &&
                    dotted(BookDate(defect, QStringLiteral("D_REM"))) == structure->text(u"p4date"))
                    repaired.push_back({-1, int(BookInt(defect, QStringLiteral("I_ZUVO"))),
                                        BookValue(defect, QStringLiteral("H_I_ZUVO")),
                                        int(BookInt(defect, QStringLiteral("I_DEF"))),
                                        BookDate(defect, QStringLiteral("D_REM"))});
            }
            SetProgress(int(std::nearbyint(100.0 * double(i + 1) / double(rows.size()))));
        }
        // The KM of the last row, where p14int5 took the first row's: rows at KM 12, 15 and 18
        // give 12 and 18, so the order of the query's rows matters.
        b.setInt(u"p15int5", BookInt(rows.back(), QStringLiteral("KM")));
    }

    // The loop below compares neighbours only, so equal documents, and equal structures within
    // them, must be adjacent. Ids 7, -1, 0 become -1, 0, 7, and the stable sort keeps one
    // structure's defects in the order they were collected.
    std::stable_sort(repaired.begin(), repaired.end(), [](const RepairedDefect& a, const RepairedDefect& b) {
        return a.docId != b.docId ? a.docId < b.docId : a.zuvoId < b.zuvoId;
    });
    SoapObject* update = nullptr;
    SoapObject* structure = nullptr;
    for (size_t i = 0; i < repaired.size(); ++i) {
        const RepairedDefect& d = repaired[i];
        if (i == 0 || d.docId != repaired[i - 1].docId) {
            auto u = NewQelMessage("PU30_1Request");
            update = u.get();
            update->setInt(u"DocId", d.docId);
            AppendBlank(std::move(u), bookName() + textOf(BookText::InspectionBookUpdate), -1, Variant::null());
            // Without this reset, a structure that ends one document and begins the next would get
            // no row2 in the new message.
            structure = nullptr;
        }
        // At i = 0 structure is null, so repaired[i - 1] is not read.
        if (!structure || d.zuvoId != repaired[i - 1].zuvoId) {
            structure = &update->append(u"row2");
            structure->setInt(u"p7aint7", d.zuvoId);
            structure->setBytes(u"StructureKey", d.versionKey.toBytes());
        }
        SoapObject& row = structure->append(u"row3");
        row.setInt(u"p8aint4", d.defectId);
        row.setText(u"p9date", dotted(d.repairDate));
    }
    BlankCount = int(Blanks.size());
}
