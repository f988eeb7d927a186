/*
 * Builds the structure books in two modes: service blanks for one form, or one three-sheet XML
 * book per structure. CollectBlanks drives both: it walks the structure ids, keeps the current one
 * in ZuvoId, VersionKey, FormIndex and card_, and hands over to the builders, which read their
 * rows through common() and cardRows(). The form index decides the book family, and the family
 * decides the card module, the queries and the name prefix. Defects take one path in both modes:
 * rows are read per inspection, filtered by element codes and gathered in DefectGroups. Parameters
 * are bound and the reads opened before a builder runs, since the builders rely on that shared
 * state.
 */
#include "passport/books/book_module.h"

#include "documents/common/qel_forms.h"
#include "passport/books/book_queries.h"
#include "passport/books/book_sql.h"
#include "passport/books/texts.h"
#include "passport/cards/pu_data_module.h"
#include "passport/qel/qel_send.h"
#include "passport/qel/qel_stages.h"
#include "passport/report/pictures.h"
#include "platform/db/query.h"
#include "platform/format.h"

#include <QScopeGuard>
#include <cmath>
#include <map>

namespace {

// The family of a form index: the bridge book (0-10), the tunnel book (11-18), the
// small-structure book (19-26); none for the inspection book, the card and no entry.
enum class BookFamily { None, Bridge, Tunnel, Small };

// The ranges are closed and touch each other, so 10 is still the bridge book and 11 already the
// tunnel book. Any other index, negative ones included, gives None: then no card module is made
// and prefix() falls back to the bridge text. A new form index has to be fitted in here first,
// because the other choices of book go through this function.
BookFamily familyOf(int formIndex)
{
    if (formIndex >= 0 && formIndex <= 10)
        return BookFamily::Bridge;
    if (formIndex >= 11 && formIndex <= 18)
        return BookFamily::Tunnel;
    if (formIndex >= 19 && formIndex <= 26)
        return BookFamily::Small;
    return BookFamily::None;
}

// openCardQueries asks the card module of the same family for each of these names, so this list
// and makeCardModule have to change together. The bridge list puts the volumes and the support
// details before the rows that sum them.
QStringList cardQueriesOf(BookFamily f)
{
    switch (f) {
    case BookFamily::Bridge:
        return {QStringLiteral("QueryCommon"), QStringLiteral("QueryV_MAT_PS"), QStringLiteral("QueryPS"),
                QStringLiteral("QueryMP"),     QStringLiteral("QueryV_MAT_OP"), QStringLiteral("QueryOP_DET"),
                QStringLiteral("QueryOP"),     QStringLiteral("QueryCXEMA"),    QStringLiteral("QueryWATER")};
    case BookFamily::Tunnel:
        return {QStringLiteral("QueryCommon"), QStringLiteral("QueryYCHTON"), QStringLiteral("QueryWATER"),
                QStringLiteral("QueryCXEMA")};
    case BookFamily::Small:
        return {QStringLiteral("QueryCommon"), QStringLiteral("QueryYCHTR"), QStringLiteral("QueryOP"),
                QStringLiteral("QueryV_MAT_OP"), QStringLiteral("QueryV_MAT")};
    case BookFamily::None: break;
    }
    return {};
}

// The books whose common row the template book looks for, in the order it looks.
constexpr BookFamily kTemplateFamilies[] = {BookFamily::Bridge, BookFamily::Tunnel, BookFamily::Small};

// The caller owns the new module. None gives a null pointer, which CollectBlanks checks before
// storing it; the template book passes only the three real families and so stores the result
// directly.
std::unique_ptr<TPUDataModule> makeCardModule(BookFamily f, const DocumentContext& context)
{
    switch (f) {
    case BookFamily::Bridge: return std::make_unique<TPU15DataModule>(context);
    case BookFamily::Tunnel: return std::make_unique<TPU16DataModule>(context);
    case BookFamily::Small: return std::make_unique<TSmallDataModule>(context);
    case BookFamily::None: break;
    }
    return nullptr;
}

// The element codes of the two-stage blanks, written without their trailing pairs of
// zeros (1010301 stands for 101030100000000).
const std::map<int, std::vector<qint64>>& elementCodesTable()
{
    // The keys are form indexes, the same eleven that buildQelBlanks sends to
    // buildDefectUpdateBlank. A form added there without an entry here gets an empty code list,
    // and with it no defect rows at all. The template book borrows the lists 2, 13 and 20 for its
    // defects sheet.
    static const std::map<int, std::vector<qint64>> codes{
        {2, {101,     10101,   1010101, 1010102, 1010103, 1010104, 1010105, 1010106, 1010107, 1010108,
             1010109, 1010110, 10102,   1010201, 1010202, 1010203, 1010204, 1010205, 10111,   10112}},
        {3, {10103,       1010301,     101030101,   101030102,   10103010201, 10103010202, 1010303,     101030301,
             10103030101, 10103030102, 10103030103, 101030302,   10103030201, 10103030202, 10103030203, 101030303,
             101030304,   10103030401, 10103030402, 10103030403, 10103030404, 1010304,     101030401,   10103040101,
             10103040102, 101030402,   101030403,   101030404,   1010305,     1010306,     10104,       10109,
             10110,       10113,       1011301,     1011302,     1011303}},
        {4, {10105, 1010501, 101050101, 101050102, 101050103, 101050104, 101050105, 101050106, 101050107}},
        {5, {10106, 1010601, 1010602, 1010603, 1010604, 1010605, 10107, 10108}},
        {13, {10602, 1060201, 1060202, 10605, 10607}},
        {14, {10603, 10604}},
        {15, {10606, 10608}},
        {16, {10601, 1060101, 10609, 106}},
        {20, {101,         10101,       1010101,     1010102,     1010103,     1010104,     1010105,     1010106,
              1010107,     1010108,     1010109,     1010110,     10102,       1010201,     1010202,     1010203,
              1010204,     1010205,     10103,       1010301,     101030101,   101030102,   10103010201, 10103010202,
              1010303,     101030301,   10103030101, 10103030102, 10103030103, 101030302,   10103030201, 10103030202,
              10103030203, 101030303,   101030304,   10103030401, 10103030402, 10103030403, 10103030404, 1010304,
              101030401,   10103040101, 10103040102, 101030402,   101030403,   101030404,   1010305,     1010306,
              1010307,     10104,       10105,       1010501,     101050101,   101050102,   101050103,   101050104,
              101050105,   101050106,   101050107,   10106,       1010601,     1010602,     1010603,     1010604,
              1010605,     10107,       10108,       10109,       10110,       10111,       10112,       10113,
              1011301,     1011302,     1011303,     111,         11101,       1110101,     1110102}},
        {21, {103,     10301, 1030101, 1030102, 1030103, 1030104, 10302,   10303, 10304, 1030401, 1030402, 10305,
              10306,   112,   11201,   1120101, 1120102, 1120103, 1120104, 11202, 114,   108,     10801,   1080101,
              1080102, 10802, 10803,   10804,   10805,   10806,   11102,   11103, 11104, 11105}},
        {24, {10106, 1010601, 1010602, 1010603, 10107, 10303, 10304, 1030401, 11203, 11106}},
    };
    return codes;
}

// Turns the shortened codes of a form into the full 15-digit values that C_ELEM is compared with.
// They come out as doubles because filtered() compares doubles; whole numbers of this size are
// held exactly, so equality works.
std::vector<double> elementCodesOf(int formIndex)
{
    std::vector<double> out;
    const auto& table = elementCodesTable();
    const auto it = table.find(formIndex);
    if (it == table.end())
        return out;
    for (qint64 c : it->second) {
        qint64 full = c;
        // Each step appends one pair of zeros until the number has 15 digits: 101 takes six steps
        // to 101000000000000, and 10103010201 takes two to 101030102010000. A code must therefore
        // be written with an odd number of digits; an even one would step over 15 digits to 16 and
        // match nothing meant by it.
        while (full < 100000000000000LL)
            full *= 100;
        out.push_back(double(full));
    }
    return out;
}

// Keeps the rows whose element code equals one of the codes, in their original order. The match is
// exact and not by prefix: 10301 in a list does not bring in 1030101, which is why the table
// spells out the sub-elements too. An empty code list returns no rows.
BookRows filtered(const BookRows& rows, const std::vector<double>& codes)
{
    BookRows out;
    for (const BookRow& r : rows) {
        const Variant c = BookValue(r, QStringLiteral("C_ELEM"));
        if (c.isClear())
            continue;
        if (std::find(codes.begin(), codes.end(), c.toDouble()) != codes.end())
            out.push_back(r);
    }
    return out;
}

// The text made here also serves as the key of a defect group and is read back with StrToDate, so
// both must keep to the same date format. The time of day is lost on the way.
QString shortDate(TDateTime d)
{
    return DateToStr(d);
}

// The book period's boolean: "true" or "false" in any letter case, or a number (0 is
// false); anything else counts as true.
bool periodFlag(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("false"))
        return false;
    if (t == QLatin1String("true"))
        return true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    // Text that is neither a word handled above nor a number leaves ok false and gives true, which
    // the constructor takes as the unlimited period. "0" and "0.0" both give false.
    return ok ? n != 0 : true;
}

}  // namespace

// The base class is constructed first, so Database() is ready when the query set is created from
// it. The queries only get their SQL here; the structure parameters come later from
// openCardQueries and setBookStructure, for each structure anew.
TBookBigAndMidReport::TBookBigAndMidReport(const DocumentContext& context, bool qelMode, bool testMode,
                                           const QString& documentName)
    : TBookReportModule(context, qelMode, testMode),
      DocumentName(documentName),
      q_(std::make_unique<Queries>(Database()))
{
    // On SQLite reading structures together saves no round trip, and a batch's rows
    // held at once cost more to allocate than the reads they save: one at a time.
    if (Database().engine() != DbEngine::PostgreSQL)
        TemplateBatch = 1;
    q_->defectGroups.setSql(QString::fromUtf8(booksql::kDefectGroups));
    q_->readXml.setSql(QString::fromUtf8(booksql::kReadXml));
    q_->qelDocs.setSql(QString::fromUtf8(booksql::kQelDocs));
    q_->works.setSql(QString::fromUtf8(booksql::kWorks));
    q_->defects.setSql(QString::fromUtf8(booksql::kDefects));
    q_->defectsQel.setSql(QString::fromUtf8(booksql::kDefectsQel));
    q_->track.setSql(QString::fromUtf8(booksql::kTrack));
    q_->worksDone.setSql(QString::fromUtf8(booksql::kWorksDone));
    q_->worksMaterials.setSql(QString::fromUtf8(booksql::kWorksMaterials));
    q_->inspectorsRemarks.setSql(QString::fromUtf8(booksql::kInspectorsRemarks));
    q_->query19.setSql(QString::fromUtf8(booksql::kQuery19));
    for (Query* q : q_->all())
        HookQuery(*q);

    // With the flag set the bounds run from date 0 to the end of 9999, so no inspection falls
    // outside. Otherwise they come from the preferences, with 1900-01-01 and today as defaults.
    // BuildDefectGroups counts both bounds as inside the period, so an inspection dated on the
    // last day stays.
    if (periodFlag(GetUserPrefString(QStringLiteral("UXML_BOOK_PERIOD"), QStringLiteral("true")))) {
        BookStart = 0;
        BookEnd = EncodeDate(9999, 12, 31);
    } else {
        BookStart =
            StrToDate(GetUserPrefString(QStringLiteral("UXML_DATE_BOOKSTART"), shortDate(EncodeDate(1900, 1, 1))));
        BookEnd = StrToDate(GetUserPrefString(QStringLiteral("UXML_DATE_BOOKEND"), shortDate(DateOf(CurrentDate))));
    }
}

TBookBigAndMidReport::~TBookBigAndMidReport() = default;

QString TBookBigAndMidReport::GetTemplateName(int) const
{
    return QStringLiteral("PU12_01_XLS");
}

// In template mode the name is the same for any index, and only the service blanks have names of
// their own. An index outside Blanks gives an empty text instead of reading past the vector.
QString TBookBigAndMidReport::GetBlankName(int index) const
{
    if (!QelMode)
        return textOf(BookText::BridgeBookRecord);
    return index >= 0 && index < int(Blanks.size()) ? Blanks[size_t(index)].name : QString();
}

// In template mode the count is 1 however many structures were asked for.
int TBookBigAndMidReport::GetBlankCount() const
{
    return QelMode ? BlankCount : 1;
}

int TBookBigAndMidReport::GetBlankZuvoId(int index) const
{
    return index >= 0 && index < int(Blanks.size()) ? Blanks[size_t(index)].zuvoId : -1;
}

// An index outside Blanks gives a null key here, as GetBlankZuvoId gives -1.
Variant TBookBigAndMidReport::GetBlankVersionKey(int index) const
{
    return index >= 0 && index < int(Blanks.size()) ? Blanks[size_t(index)].versionKey : Variant::null();
}

// Entry point of a build. StructureIds is a two-dimensional array: the first dimension runs over
// the structures, and the second holds the structure id at its low bound and the version key right
// after it. The bounds are asked for and not assumed to be zero, so r - low is the zero-based
// position used for the progress.
void TBookBigAndMidReport::CollectBlanks()
{
    FormIndex = QelFormIndex(DocumentName);
    const int low = StructureIds.lowBound(1);
    const int high = StructureIds.highBound(1);
    const int n = high - low + 1;
    // Runs on each way out, the early return of the template mode and an exception included. The
    // order matters: the queries are closed while their owners still exist, the borrowed pointers
    // card_ and slot_ are dropped, and slots_ goes before cardModules_ because the slots'
    // common-row queries hold raw pointers to those modules in their before-open handlers.
    auto atEnd = qScopeGuard([this] {
        SetProgress(100);
        for (auto& module : cardModules_)
            module->CloseAll();
        q_->inspectorsRemarks.close();
        q_->query19.close();
        card_ = nullptr;
        slot_ = nullptr;
        slots_.clear();
        cardModules_.clear();
    });
    if (!QelMode) {
        writeTemplateBooks(low, high);
        return;
    }
    // One card module serves the whole run of blanks and is pointed at the next structure by
    // openCardQueries. For a form without a family the list stays empty and card_ stays null,
    // which cardRows() and openCardQueries allow for.
    if (auto module = makeCardModule(familyOf(FormIndex), Context()))
        cardModules_.push_back(std::move(module));
    card_ = cardModules_.empty() ? nullptr : cardModules_.front().get();
    for (int r = low; r <= high; ++r) {
        // Id and version key are set first because the three calls below read them from the
        // members. The parameters must be bound before buildQelBlanks, whose builders only add
        // their own, such as the document kind.
        ZuvoId = StructureIds.at(r, StructureIds.lowBound(2)).toInt();
        VersionKey = StructureIds.at(r, StructureIds.lowBound(2) + 1);
        openCardQueries();
        setBookStructure();
        buildQelBlanks();
        // The share of structures done, rounded: three structures report 33, 67 and 100. With none
        // the loop does not run, so n is not a divisor of zero.
        SetProgress(int(std::nearbyint(100.0 * (r - low + 1) / n)));
    }
}

// ---- the template book's reads ----------------------------------------------------------

// One structure of the template book's batch: the common row reads of the three books,
// their card modules (each made when a structure of the place first is of its book), the
// book found with its common row, and the rows of its defects sheet. What a place holds
// is kept for the structures of the next batches.
struct TBookBigAndMidReport::TemplateSlot {
    int zuvoId = 0;
    Variant versionKey;
    std::unique_ptr<Query> commons[std::size(kTemplateFamilies)];
    std::unique_ptr<TPUDataModule> modules[std::size(kTemplateFamilies)];
    // Borrowed from modules above, not owned. It is null when none of the three books has a common
    // row for the structure, and the later steps skip the place on that test.
    TPUDataModule* card = nullptr;
    BookRow common;
    // Not a form that was asked for but the first index of the book found, 0, 11 or 19, so that
    // familyOf() gives the right family back.
    int formIndex = 0;
    std::unique_ptr<Query> inspections;
    std::unique_ptr<Query> tracks;
    std::vector<std::unique_ptr<Query>> defects;  // one per inspection
    std::vector<std::unique_ptr<Query>> works;
    BookRows trackRows;
    // Entry k belongs to the queries defects[k] and works[k]. Those two vectors may be longer,
    // since they keep the queries of earlier structures with more inspections.
    std::vector<InspectionRows> inspectionRows;
};

namespace {

// The card queries the template book's sheets show, and those their calculated fields
// read (the volumes and the support details before the rows that sum them).
QStringList templateQueriesOf(BookFamily f)
{
    // The common row is missing from these lists because findTemplateCards has already read it
    // into the slot. The lists must cover what the sheets read through cardRows(), so a new table
    // on a sheet needs its query here as well.
    switch (f) {
    case BookFamily::Bridge:
        return {QStringLiteral("QueryV_MAT_PS"), QStringLiteral("QueryPS"),     QStringLiteral("QueryMP"),
                QStringLiteral("QueryV_MAT_OP"), QStringLiteral("QueryOP_DET"), QStringLiteral("QueryOP"),
                QStringLiteral("QueryCXEMA")};
    case BookFamily::Tunnel: return {QStringLiteral("QueryCXEMA")};
    case BookFamily::Small: return {QStringLiteral("QueryOP")};
    case BookFamily::None: break;
    }
    return {};
}

}  // namespace

void TBookBigAndMidReport::writeTemplateBooks(int low, int high)
{
    // The structures go in batches: the reads of a batch's structures are sent together
    // (on PostgreSQL a round trip for the common rows, one for the cards with the
    // inspections and the tracks, one for the inspections' defects and works), then
    // their books are written one after another, in the request's order.
    const int n = high - low + 1;
    // A batch size below 1 would leave first where it is and the loop below would not end.
    const int batch = std::max(1, TemplateBatch);
    // One module per book, at the same index as its family in kTemplateFamilies; findTemplateCards
    // relies on that pairing. They supply the SQL and the before-open handling of the common rows,
    // while the modules that hold a structure's card data live in the slots.
    for (BookFamily f : kTemplateFamilies)
        cardModules_.push_back(makeCardModule(f, Context()));
    // Seven structures with a batch of 3 go as 3, 3 and 1. The last, shorter batch uses the first
    // slots and leaves the others untouched, so the steps below take count and do not look at
    // slots_.size().
    for (int first = low; first <= high; first += batch) {
        const size_t count = size_t(std::min(batch, high - first + 1));
        while (slots_.size() < count)
            slots_.push_back(std::make_unique<TemplateSlot>());
        for (size_t i = 0; i < count; ++i) {
            const int r = first + int(i);
            slots_[i]->zuvoId = StructureIds.at(r, StructureIds.lowBound(2)).toInt();
            slots_[i]->versionKey = StructureIds.at(r, StructureIds.lowBound(2) + 1);
        }
        // The cards come first: readTemplateRows chooses its queries by the card and form index
        // found here.
        findTemplateCards(count);
        readTemplateRows(count);
        for (size_t i = 0; i < count; ++i) {
            const TemplateSlot& s = *slots_[i];
            // The sheet writers take no structure argument, so the members are switched to this
            // slot before each book. slot_ also makes common() return the stored row and not ask
            // the card module, whose QueryCommon is not opened in this mode.
            ZuvoId = s.zuvoId;
            VersionKey = s.versionKey;
            card_ = s.card;
            slot_ = &s;
            // A structure without a common row in any book produces no document, but it still
            // counts in the progress.
            if (card_) {
                FormIndex = s.formIndex;
                writeBridgeBook();
            }
            SetProgress(int(std::nearbyint(100.0 * (first - low + int(i) + 1) / n)));
        }
        // The slots are refilled by the next batch, so neither pointer may outlast the books just
        // written.
        slot_ = nullptr;
        card_ = nullptr;
    }
}

void TBookBigAndMidReport::findTemplateCards(size_t count)
{
    // The template book reads the card data of the structure's own book: the bridge
    // book's when the structure is a bridge, else the tunnel book's or the
    // small-structure book's, whichever has its common row. On PostgreSQL the three
    // common rows of every structure of the batch are read in one round trip; on SQLite
    // one after another until one is found. The common rows are read by queries of
    // their own, each a copy of its book's (cardModules_, made once a build): a card
    // module is made for a place only when a structure there is of its book.
    const bool together = Database().engine() == DbEngine::PostgreSQL;
    // Makes the query of a place and book on first use and afterwards only binds it again. It is
    // closed before the parameters change, so that a row of the previous batch cannot be taken for
    // this structure's.
    auto commonOf = [this](TemplateSlot& s, size_t f) -> Query& {
        std::unique_ptr<Query>& q = s.commons[f];
        if (!q) {
            TPUDataModule* book = cardModules_[f].get();
            q = std::make_unique<Query>(Database());
            q->setName(QStringLiteral("QueryCommon"));
            q->setSql(book->QuerySql(QStringLiteral("QueryCommon")));
            q->setEnableBCD(false);
            // The query stands outside its card module, so the module's own preparation has to be
            // passed on by hand. The handler keeps a raw pointer, which is valid as long as
            // cardModules_ is kept.
            q->setBeforeOpen([book](DataSet& ds) { book->QueryBeforeOpen(ds); });
        }
        q->close();
        q->paramByName(QStringLiteral("I_ZUVO")).setAsInteger(s.zuvoId);
        q->paramByName(QStringLiteral("H_I_ZUVO")).setAsBytes(s.versionKey.toBytes());
        return *q;
    };
    if (together) {
        std::vector<DataSet*> commons;
        for (size_t i = 0; i < count; ++i)
            for (size_t f = 0; f < std::size(kTemplateFamilies); ++f)
                commons.push_back(&commonOf(*slots_[i], f));
        DataSet::openTogether(commons);
    }
    for (size_t i = 0; i < count; ++i) {
        TemplateSlot& s = *slots_[i];
        s.card = nullptr;
        s.common.clear();
        // The first family with a row wins, in the order bridge, tunnel, small, and the loop stops
        // there. When the rows were not read together, commonOf binds the query only now, so a
        // bridge costs one read and a small structure three.
        for (size_t f = 0; f < std::size(kTemplateFamilies) && !s.card; ++f) {
            Query& common = together ? *s.commons[f] : commonOf(s, f);
            common.open();
            if (!common.isEmpty()) {
                // The row is copied out before the common queries are closed below. Only the first
                // row counts.
                s.common = ReadBookRows(common).front();
                if (!s.modules[f])
                    s.modules[f] = makeCardModule(kTemplateFamilies[f], Context());
                s.card = s.modules[f].get();
                // A module kept from an earlier batch may still hold the rows of another
                // structure, so its queries are closed before the new one is set.
                s.card->CloseAll();
                s.card->SetStructure(s.zuvoId, s.versionKey.toBytes());
                s.formIndex = kTemplateFamilies[f] == BookFamily::Bridge   ? 0
                              : kTemplateFamilies[f] == BookFamily::Tunnel ? 11
                                                                           : 19;
            }
        }
        for (auto& common : s.commons)
            if (common)
                common->close();
    }
}

// Fills the slots found by findTemplateCards in two rounds, because the second depends on the
// first: the inspection dates must be known before the defects and works of each date can be asked
// for. What the sheets need later is copied into the slot, except the card queries, which stay
// open in the slot's module.
void TBookBigAndMidReport::readTemplateRows(size_t count)
{
    // Creates the query on first use, and on later ones returns it closed and ready for new
    // parameters. The objects are kept because the same place is filled again by each batch.
    auto made = [this](std::unique_ptr<Query>& q, const char* sql) -> Query& {
        if (!q) {
            q = std::make_unique<Query>(Database());
            q->setSql(QString::fromUtf8(sql));
            HookQuery(*q);
        }
        q->close();
        return *q;
    };
    auto structureOf = [](Query& q, const TemplateSlot& s) {
        SetBookParam(q, "I_ZUVO", Variant(s.zuvoId));
        SetBookParam(q, "H_I_ZUVO", s.versionKey);
    };
    // The sheets' card queries with the inspections and the tracks (the common rows are
    // open already)...
    std::vector<DataSet*> sets;
    for (size_t i = 0; i < count; ++i) {
        TemplateSlot& s = *slots_[i];
        // Cleared before the card test, so a place that has no card this time does not keep the
        // rows of its previous structure.
        s.trackRows.clear();
        s.inspectionRows.clear();
        if (!s.card)
            continue;
        for (const QString& name : templateQueriesOf(familyOf(s.formIndex)))
            sets.push_back(&s.card->GetQuery(name));
        for (auto* q : {&made(s.inspections, booksql::kDefectGroups), &made(s.tracks, booksql::kTrack)}) {
            structureOf(*q, s);
            sets.push_back(q);
        }
    }
    DataSet::openTogether(sets);
    // ... then each inspection's defects and works.
    std::vector<DataSet*> perInspection;
    for (size_t i = 0; i < count; ++i) {
        TemplateSlot& s = *slots_[i];
        if (!s.card)
            continue;
        s.trackRows = ReadBookRows(*s.tracks);
        const BookRows dates = ReadBookRows(*s.inspections);
        s.tracks->close();
        s.inspections->close();
        // The lists grow but do not shrink: after a structure with 12 inspections one with 5 uses
        // the first five queries. Growing moves only the owning pointers, so the query addresses
        // already collected in perInspection stay valid.
        s.defects.resize(std::max(s.defects.size(), dates.size()));
        s.works.resize(std::max(s.works.size(), dates.size()));
        for (size_t k = 0; k < dates.size(); ++k) {
            InspectionRows rows;
            // The same date goes into the row set and into the GROUP_DATE parameter of both
            // queries, which ties their rows to this inspection.
            rows.date = BookDate(dates[k], QStringLiteral("INSP_DATE"));
            const Variant date = Variant::fromDate(rows.date);
            for (auto* q : {&made(s.defects[k], booksql::kDefects), &made(s.works[k], booksql::kWorks)}) {
                structureOf(*q, s);
                SetBookParam(*q, "GROUP_DATE", date);
                perInspection.push_back(q);
            }
            s.inspectionRows.push_back(std::move(rows));
        }
    }
    DataSet::openTogether(perInspection);
    // The places are walked in the same order and with the same k as when the queries were bound,
    // so each result lands at its own inspection. The queries are closed once their rows are
    // copied.
    for (size_t i = 0; i < count; ++i) {
        TemplateSlot& s = *slots_[i];
        for (size_t k = 0; k < s.inspectionRows.size(); ++k) {
            s.inspectionRows[k].defects = ReadBookRows(*s.defects[k]);
            s.inspectionRows[k].works = ReadBookRows(*s.works[k]);
            s.defects[k]->close();
            s.works[k]->close();
        }
    }
}

// Needs ZuvoId, VersionKey, FormIndex and card_ from CollectBlanks. The queries opened here stay
// open while the blanks of the structure are built and are closed when the next structure comes or
// the build ends.
void TBookBigAndMidReport::openCardQueries()
{
    // The blanks' reads of the structure go to the server together.
    const BookFamily family = familyOf(FormIndex);
    std::vector<DataSet*> sets;
    if (card_) {
        card_->CloseAll();
        card_->SetStructure(ZuvoId, VersionKey.toBytes());
        for (const QString& name : cardQueriesOf(family))
            sets.push_back(&card_->GetQuery(name));
    }
    if (family == BookFamily::Bridge || family == BookFamily::Small) {
        q_->query19.close();
        SetBookParam(q_->query19, "I_ZUVO", Variant(ZuvoId));
        SetBookParam(q_->query19, "H_I_ZUVO", VersionKey);
        sets.push_back(&q_->query19);
    }
    q_->inspectorsRemarks.close();
    SetBookParam(q_->inspectorsRemarks, "I_ZUVO", Variant(ZuvoId));
    SetBookParam(q_->inspectorsRemarks, "H_I_ZUVO", VersionKey);
    sets.push_back(&q_->inspectorsRemarks);
    DataSet::openTogether(sets);
}

// Only binds the structure; the builders open what they need. Queries left open for the previous
// structure are closed first. defectsQel and readXml are not in that list because
// CollectDefectGroups and addPreviousDocument close them through their own guards.
void TBookBigAndMidReport::setBookStructure()
{
    for (Query* q :
         {&q_->defectGroups, &q_->worksDone, &q_->worksMaterials, &q_->works, &q_->defects, &q_->track, &q_->qelDocs})
        q->close();
    for (Query* q : {&q_->works, &q_->defects, &q_->defectsQel, &q_->track, &q_->defectGroups, &q_->readXml,
                     &q_->qelDocs, &q_->worksDone, &q_->worksMaterials}) {
        SetBookParam(*q, "I_ZUVO", Variant(ZuvoId));
        SetBookParam(*q, "H_I_ZUVO", VersionKey);
    }
}

// Chooses the builder by form index. The eleven indexes that lead to buildDefectUpdateBlank are
// those with a list in elementCodesTable, and an index without a case makes no blank.
void TBookBigAndMidReport::buildQelBlanks()
{
    switch (FormIndex) {
    case 0: buildMainDataBlank(); break;
    case 1: buildSchemeHistoryBlank(); break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
    case 21:
    case 24: buildDefectUpdateBlank(FormIndex); break;
    case 6: buildPaintingBlank(1); break;
    case 7: buildDeckBlank(7); break;
    case 8: buildWatercourseBlank(); break;
    case 9: buildRepairWorksBlank(0); break;
    case 10:
    case 18:
    case 26: buildInspectorNotesBlank(FormIndex); break;
    case 11: buildTunnelSchemeHistoryBlank(); break;
    case 12: buildTunnelCharacteristicsBlank(); break;
    case 17: buildRepairWorksBlank(2); break;
    case 19: buildSmallCharacteristicsBlank(); break;
    case 22: buildPaintingBlank(0); break;
    case 23: buildDeckBlank(23); break;
    case 25: buildRepairWorksBlank(1); break;
    default: break;
    }
}

// ---- defects by inspection ----------------------------------------------------------

void TBookBigAndMidReport::CollectDefectGroups(const std::vector<double>& elementCodes, bool forQel)
{
    // For the template variant q is the same object as q_->defects, so closing both below is only
    // a repetition; for the blanks they are two queries with their own parameters.
    Query& q = forQel ? q_->defectsQel : q_->defects;
    auto closeAll = qScopeGuard([&] {
        q_->defectGroups.close();
        q.close();
        q_->defects.close();
    });
    // The inspections and the tracks in one round trip, then each inspection's defects
    // and works in one.
    q_->defectGroups.close();
    q_->track.close();
    DataSet::openTogether({&q_->defectGroups, &q_->track});
    const BookRows dates = ReadBookRows(q_->defectGroups);
    const BookRows tracks = ReadBookRows(q_->track);
    std::vector<InspectionRows> inspections;
    for (const BookRow& row : dates) {
        q.close();
        q_->defects.close();
        q_->works.close();
        InspectionRows rows;
        rows.date = BookDate(row, QStringLiteral("INSP_DATE"));
        SetBookParam(q, "GROUP_DATE", Variant::fromDate(rows.date));
        SetBookParam(q, "CURR_DATE", Variant::fromDate(CurrentDate));
        // The blanks read the plain defects of the inspection as well. BuildDefectGroups needs
        // them to tell an inspection that found nothing from one whose defects are merely absent
        // from the blank's own query.
        if (forQel)
            SetBookParam(q_->defects, "GROUP_DATE", Variant::fromDate(rows.date));
        SetBookParam(q_->works, "GROUP_DATE", Variant::fromDate(rows.date));
        if (forQel)
            DataSet::openTogether({&q, &q_->defects, &q_->works});
        else
            DataSet::openTogether({&q, &q_->works});
        rows.defects = ReadBookRows(q);
        if (forQel)
            rows.plain = ReadBookRows(q_->defects);
        rows.works = ReadBookRows(q_->works);
        inspections.push_back(std::move(rows));
    }
    BuildDefectGroups(elementCodes, forQel, tracks, inspections);
}

void TBookBigAndMidReport::BuildDefectGroups(const std::vector<double>& elementCodes, bool forQel,
                                             const BookRows& tracks, const std::vector<InspectionRows>& inspections)
{
    // The result replaces the member DefectGroups, one group per inspection in the order given.
    // Callers read it right afterwards, before another structure or form overwrites it.
    DefectGroups.clear();
    for (const InspectionRows& rows : inspections) {
        const TDateTime groupDate = rows.date;
        const BookRows defects = filtered(rows.defects, elementCodes);
        const BookRows plain = forQel ? filtered(rows.plain, elementCodes) : BookRows();
        const BookRows& works = rows.works;
        DefectGroup group;
        group.key = shortDate(groupDate);
        for (size_t i = 0; i < defects.size(); ++i) {
            const BookRow& d = defects[i];
            TDefectData data;
            data.DefectId = int(BookInt(d, QStringLiteral("I_DEF")));
            data.RepairDate = BookDate(d, QStringLiteral("D_REM"));
            data.DocDate = BookDate(d, QStringLiteral("DOC_DATE"));
            // A defect without a document gets the id 0, so the conversion is not tried on a null
            // value.
            data.DocId =
                BookValue(d, QStringLiteral("DOC_ID")).isClear() ? 0 : BookValue(d, QStringLiteral("DOC_ID")).toInt64();
            // The index counts within the filtered list, so that list and not rows.defects has to
            // be passed with it.
            const QString text = BuildDefectText(defects, i, tracks, works);
            group.defects.emplace_back(text, data);
        }
        // In a blank an empty group later becomes a "no defects" row, so it is kept only when that
        // is true and still unsent. It is dropped if the plain query does have defects of these
        // elements, or if a document dated on or after the inspection exists. The template book
        // keeps its empty groups.
        if (forQel && group.defects.empty() && (!plain.empty() || hasQelDocSince(groupDate)))
            continue;
        DefectGroups.push_back(std::move(group));
    }
    // Walks from the last group to the first, because erasing moves only the groups behind the
    // index, and those have been checked already. The test g-- > 0 ends the loop without the
    // unsigned index running below zero.
    for (size_t g = DefectGroups.size(); g-- > 0;) {
        const TDateTime d = StrToDate(DefectGroups[g].key);
        if (d > BookEnd || d < BookStart)
            DefectGroups.erase(DefectGroups.begin() + std::ptrdiff_t(g));
    }
}

// Looks at the first row only and counts a document of the same day: one dated 10 March answers
// true for an inspection of 10 March. The query must have been opened for the right document kind
// beforehand, as buildDefectUpdateBlank does; a closed or empty one gives false.
bool TBookBigAndMidReport::hasQelDocSince(TDateTime date)
{
    if (!q_->qelDocs.isActive() || q_->qelDocs.isEmpty())
        return false;
    // The question is asked again for each empty group, so the query is put back to its first row
    // before reading.
    q_->qelDocs.first();
    const BookRows rows = ReadBookRows(q_->qelDocs);
    return !rows.empty() && !BookValue(rows.front(), QStringLiteral("DOC_DATE")).isClear() &&
           BookDate(rows.front(), QStringLiteral("DOC_DATE")) >= date;
}

// Puts the stored text of the structure's document of this kind in place of a new one, or a notice
// that none was formed before. The structure parameters are already bound by setBookStructure, so
// only the kind is added here. The builders shown call it in test mode when they had nothing to
// build.
void TBookBigAndMidReport::addPreviousDocument(const QString& name, int kind)
{
    auto closeIt = qScopeGuard([this] { q_->readXml.close(); });
    q_->readXml.close();
    SetBookParam(q_->readXml, "DOC_KIND", Variant(kind));
    q_->readXml.open();
    const BookRows rows = ReadBookRows(q_->readXml);
    QString text = rows.empty() ? QString() : RowText(rows.front(), QStringLiteral("DOC_XML"));
    if (text.isEmpty())
        text = textOf(BookText::NotFormedBefore);
    AppendText(text, name, ZuvoId, VersionKey);
}

// ---- helpers of the builders ----------------------------------------------------------

QString TBookBigAndMidReport::prefix() const
{
    switch (familyOf(FormIndex)) {
    case BookFamily::Tunnel: return textOf(BookText::TunnelPrefix);
    case BookFamily::Small: return textOf(BookText::SmallPrefix);
    default: return textOf(BookText::BridgePrefix);
    }
}

// In template mode the row was stored in the slot; in blank mode it is read from the card on each
// call, so a builder keeps it in a local variable. Without a row the result is an empty one and
// not an error.
BookRow TBookBigAndMidReport::common()
{
    if (slot_)
        return slot_->common;
    const BookRows rows = cardRows(QStringLiteral("QueryCommon"));
    return rows.empty() ? BookRow() : rows.front();
}

// Returns a copy, and an empty list when the form has no card module.
BookRows TBookBigAndMidReport::cardRows(const QString& query)
{
    if (!card_)
        return {};
    return ReadBookRows(card_->GetQuery(query));
}

QString TBookBigAndMidReport::number()
{
    return RowText(common(), QStringLiteral("N_ZUVO"));
}

// Gives the same text as stage1Name in buildDefectUpdateBlank: prefix, number, then the form's
// entry in quotes.
QString TBookBigAndMidReport::previousName(int formIndex)
{
    return prefix() + number() + QStringLiteral(", \"") + QelFormNames().at(formIndex) + QStringLiteral("\"");
}

void TBookBigAndMidReport::append(std::unique_ptr<SoapObject> request, const QString& name)
{
    AppendBlank(std::move(request), name, ZuvoId, VersionKey);
}

QByteArray TBookBigAndMidReport::schemeJpeg()
{
    // The small-structure module keeps no scheme: its book shows the placeholder.
    const BookRows rows =
        card_ && card_->FindQuery(QStringLiteral("QueryCXEMA")) ? cardRows(QStringLiteral("QueryCXEMA")) : BookRows();
    const QByteArray stored = rows.empty() ? QByteArray() : BookValue(rows.front(), QStringLiteral("CXEMA")).toBytes();
    QString notice;
    QByteArray jpeg = pictures::BlobToJpeg(stored, &notice);
    // A scheme that cannot be read goes as the placeholder, and the document says so.
    if (!notice.isEmpty())
        Notices << prefix() + number() + QStringLiteral(": ") + notice;
    return jpeg;
}

// The limit covers the whole text with its brackets. With the opening "(" the parts A and B give
// A(B), and a text over the limit loses its end, the closing bracket included.
QString TBookBigAndMidReport::obstacle(const BookRow& c, const QString& opening, int limit)
{
    return CutText(RowText(c, QStringLiteral("T_PR")) + opening + RowText(c, QStringLiteral("N_TYPPREP")) +
                       QStringLiteral(")"),
                   limit);
}

// The nine names must come in this fixed order, because each place is tied to its column: DOR_KOD,
// OTR_KOD, UP_NAME, KM, PKT, M, the obstacle text, PUT, SPC_PUT. This lets messages with different
// field names share one filling. Empty texts become a dash, and noDataSection changes that
// substitute for UP_NAME alone.
void TBookBigAndMidReport::fillHeader(SoapObject& r, const QStringList& names, const QString& obstacleText,
                                      bool noDataSection)
{
    const BookRow c = common();
    auto cut = [&](const char* col, int n, const QString& subst) {
        const QString t = CutText(RowText(c, QString::fromLatin1(col)), n);
        return t.isEmpty() ? subst : t;
    };
    const QString dash = QStringLiteral("-");
    r.setInt(names[0], BookInt(c, QStringLiteral("DOR_KOD")));
    r.setInt(names[1], BookInt(c, QStringLiteral("OTR_KOD")));
    r.setText(names[2], cut("UP_NAME", 50, noDataSection ? textOf(BookText::NoData) : dash));
    r.setInt(names[3], BookInt(c, QStringLiteral("KM")));
    r.setInt(names[4], BookInt(c, QStringLiteral("PKT")));
    r.setDouble(names[5], BookFloat(c, QStringLiteral("M")));
    r.setText(names[6], obstacleText);
    r.setText(names[7], cut("PUT", 15, dash));
    r.setText(names[8], cut("SPC_PUT", 20, dash));
}

// ---- the two-stage blanks -------------------------------------------------------------

std::unique_ptr<SoapObject> TBookBigAndMidReport::createStage1Request(int formIndex)
{
    // An index that is missing from QelStageForms ends in an exception, so the code below can use
    // form without another test.
    const QelStageForm* form = nullptr;
    for (const QelStageForm& f : QelStageForms())
        if (f.formIndex == formIndex)
            form = &f;
    if (!form)
        throw Exception(textOf(BookText::UnknownDocumentType));
    const BookRow c = common();
    std::unique_ptr<SoapObject> r;
    // The three small-structure forms go through an adaptor that also takes the number and the
    // ZUVO text; the others are plain messages named by their class. The second stage in
    // buildDefectUpdateBlank has to make the same choice.
    if (formIndex == 20 || formIndex == 21 || formIndex == 24)
        r = std::make_unique<QelStage1Adaptor>(QString::fromLatin1(form->stage1Class),
                                               RowText(c, QStringLiteral("N_ZUVO")),
                                               RowText(c, QStringLiteral("ZUVO")));
    else
        r = NewQelMessage(QString::fromLatin1(form->stage1Class));
    fillHeader(*r,
               {QStringLiteral("dor_id"), QStringLiteral("dist_id"), QStringLiteral("ychastok"), QStringLiteral("km"),
                QStringLiteral("pk"), QStringLiteral("m"), QStringLiteral("opp"), QStringLiteral("n_putey"),
                QStringLiteral("znach_put")},
               obstacle(c, QStringLiteral("("), 65));
    return r;
}

// Makes up to two kinds of request per inspection. A defect already tied to a document of that
// inspection's date and since repaired goes to the second stage, which carries only its id and
// repair date; the other defects go with their text to the first stage.
void TBookBigAndMidReport::buildDefectUpdateBlank(int formIndex)
{
    const QelStageForm* form = nullptr;
    for (const QelStageForm& f : QelStageForms())
        if (f.formIndex == formIndex)
            form = &f;
    if (!form)
        throw Exception(textOf(BookText::UnknownDocumentType));
    // The document kind is bound before CollectDefectGroups runs, and qelDocs stays open until it
    // returns, because hasQelDocSince reads it for the empty groups.
    SetBookParam(q_->defectsQel, "DOC_KIND", Variant(formIndex));
    q_->qelDocs.close();
    SetBookParam(q_->qelDocs, "DOC_KIND", Variant(formIndex));
    q_->qelDocs.open();
    SetBookParam(q_->readXml, "DOC_KIND", Variant(formIndex));
    // The blanks take the inspections of all dates, so the period of the user's preferences is
    // overwritten here. The members stay wide for the structures that follow.
    BookStart = 0;
    BookEnd = EncodeDate(9999, 12, 31);
    CollectDefectGroups(elementCodesOf(formIndex), true);
    q_->qelDocs.close();

    const QString entry = QelFormNames().at(formIndex);
    const QString stage1Name = prefix() + number() + QStringLiteral(", \"") + entry + QStringLiteral("\"");
    const QString stage2Name =
        prefix() + number() + QStringLiteral(", \"") + entry + textOf(BookText::UpdateSuffix) + QStringLiteral("\"");
    const size_t n = DefectGroups.size();
    for (size_t i = 0; i < n; ++i) {
        const DefectGroup& g = DefectGroups[i];
        std::unique_ptr<SoapObject> stage1 = createStage1Request(formIndex);
        // One second-stage request per document of the service: each carries one docid,
        // so that repairs of defects sent in different documents reach their own.
        std::vector<std::pair<qint64, std::unique_ptr<SoapObject>>> stage2;
        const TDateTime groupDate = StrToDate(g.key);
        // The end of the time this inspection answers for: the next inspection's day with nearly
        // all of its hours, or its own day for the last one. With inspections on 10 March and 5
        // June, a repair on 5 June is still shown under 10 March, and one on 20 July is not. With
        // no groups the loop does not run, so n - 1 cannot wrap round.
        const TDateTime nextDate = StrToDate(DefectGroups[std::min(i + 1, n - 1)].key) + 0.99;
        stage1->setText(u"data_osmotra", g.key);
        bool stage1Rows = false;
        // An inspection without defects is still reported, by one row with the id -1 and the "none
        // found" text.
        if (g.defects.empty()) {
            SoapObject& row = stage1->append(u"table1");
            row.setInt(u"t11a", -1);
            row.setText(u"t11", textOf(BookText::NoDefectsFound));
            stage1Rows = true;
        }
        for (const auto& [text, d] : g.defects) {
            if (d.DocDate == groupDate && d.RepairDate > 0) {
                const auto docId = d.DocId;  // clang 14 cannot capture a structured binding in a lambda
                auto it = std::find_if(stage2.begin(), stage2.end(), [&](const auto& p) { return p.first == docId; });
                if (it == stage2.end()) {
                    std::unique_ptr<SoapObject> s2;
                    if (formIndex == 20 || formIndex == 21 || formIndex == 24)
                        s2 = std::make_unique<QelStage2Adaptor>(QString::fromLatin1(form->stage2Class));
                    else
                        s2 = NewQelMessage(QString::fromLatin1(form->stage2Class));
                    s2->setInt(u"docid", d.DocId);
                    stage2.emplace_back(d.DocId, std::move(s2));
                    // Adding to the vector may move its elements and make the old iterator
                    // invalid, so it is taken anew from the end.
                    it = stage2.end() - 1;
                }
                SoapObject& row = it->second->append(u"table2");
                row.setInt(u"t11a", d.DefectId);
                row.setText(u"t12", shortDate(d.RepairDate));
            } else {
                SoapObject& row = stage1->append(u"table1");
                // The service's field holds 640 characters: a longer description is cut.
                row.setText(u"t11", CutText(text, 640));
                row.setInt(u"t11a", d.DefectId);
                // A repair after the next inspection is left out here although the defect itself
                // is listed: at the time this blank describes it was not yet repaired.
                if (d.RepairDate > 0 && d.RepairDate < nextDate)
                    row.setText(u"t12", shortDate(d.RepairDate));
                stage1Rows = true;
            }
        }
        for (auto& [docId, s2] : stage2)
            append(std::move(s2), stage2Name);
        // The first-stage request is made before it is known whether it gets rows; if all defects
        // went to the second stage, it is dropped unsent.
        if (stage1Rows)
            append(std::move(stage1), stage1Name);
    }
    if (TestMode && n == 0)
        addPreviousDocument(stage1Name, formIndex);
    finish();
}

// ---- inspector notes --------------------------------------------------------------------

void TBookBigAndMidReport::buildInspectorNotesBlank(int formIndex)
{
    // The query was opened for this structure by openCardQueries, so it is only read here. One
    // blank is made per note date.
    const BookRows notes = ReadBookRows(q_->inspectorsRemarks);
    const BookRow c = common();
    const QString dash = QStringLiteral("-");
    auto cut = [&](const char* col, int n, const QString& subst) {
        const QString t = CutText(RowText(c, QString::fromLatin1(col)), n);
        return t.isEmpty() ? subst : t;
    };
    const QString name = prefix() + number() + textOf(BookText::NotesSuffix);
    size_t i = 0;
    // Joins neighbouring rows with the same DATE_ND into one blank: dates A, A, B give two blanks.
    // It relies on equal dates standing together in the query's result. The inner loop takes at
    // least the row that gave the key, so the outer one moves on each time.
    while (i < notes.size()) {
        const QString key = RowText(notes[i], QStringLiteral("DATE_ND"));
        QStringList pieces;
        for (; i < notes.size() && RowText(notes[i], QStringLiteral("DATE_ND")) == key; ++i)
            SplitTextPieces(pieces, RowText(notes[i], QStringLiteral("DOCUMENT")));
        const QString section = cut("UP_NAME", 50, textOf(BookText::NoData));
        // The tunnel form takes the tunnel's name and leaves an empty one empty; the others take
        // T_PR and put a dash for it.
        const QString opp =
            formIndex == 18 ? CutText(RowText(c, QStringLiteral("TONNEL_NAME")), 30) : cut("T_PR", 30, dash);
        std::unique_ptr<SoapObject> r;
        // The tunnel message has field names of its own, so it is filled separately. Forms 10 and
        // 26 share the rest, and only 26 adds the number and the ZUVO text.
        if (formIndex == 18) {
            r = NewQelMessage("PU12a_22Request");
            r->setInt(u"P_1_int2", BookInt(c, QStringLiteral("DOR_KOD")));
            r->setInt(u"P_2_int6", BookInt(c, QStringLiteral("OTR_KOD")));
            r->setText(u"P_3_str50", section);
            r->setInt(u"P_4_int5", BookInt(c, QStringLiteral("KM")));
            r->setInt(u"P_5_int2", BookInt(c, QStringLiteral("PKT")));
            r->setDouble(u"P_6_fl3_2", BookFloat(c, QStringLiteral("M")));
            r->setText(u"P_7_str30", opp);
            r->setText(u"P_8_str15", cut("PUT", 15, dash));
            r->setText(u"P_9_str20", cut("SPC_PUT", 20, dash));
            r->setText(u"P_10_date", key);
            for (const QString& p : pieces)
                r->append(u"table1").setText(u"P_11_str254", p);
        } else {
            r = NewQelMessage(formIndex == 26 ? "PU13_22docRequest" : "PU12_22docRequest");
            r->setInt(u"dor_id", BookInt(c, QStringLiteral("DOR_KOD")));
            r->setInt(u"dist_id", BookInt(c, QStringLiteral("OTR_KOD")));
            if (formIndex == 26) {
                r->setText(u"num_kart", cut("N_ZUVO", 7, dash));
                r->setText(u"tip_soorujeniya", RowText(c, QStringLiteral("ZUVO")));
            }
            r->setText(u"ychastok", section);
            r->setInt(u"km", BookInt(c, QStringLiteral("KM")));
            r->setInt(u"pk", BookInt(c, QStringLiteral("PKT")));
            r->setDouble(u"m", BookFloat(c, QStringLiteral("M")));
            r->setText(u"opp", opp);
            r->setText(u"n_putey", cut("PUT", 15, dash));
            r->setText(u"znach_put", cut("SPC_PUT", 20, dash));
            r->setText(u"date1", key);
            for (const QString& p : pieces)
                r->append(u"table1").setText(u"sod", p);
        }
        append(std::move(r), name);
    }
    if (TestMode && notes.empty())
        addPreviousDocument(name, formIndex);
    finish();
}

// ---- the template-mode book -------------------------------------------------------------

void TBookBigAndMidReport::writeBridgeBook()
{
    // Serves all three books in spite of its name: the sheets ask the family where they differ.
    // The document index returned here ties the three sheets together, and slot_ must be set
    // because the defects sheet reads its rows from it.
    const int doc = AddXmlDocument(QStringLiteral("BOOK_BIG_AND_MID"), prefix() + number());
    writeMainDataSheet(doc);
    writeSchemeHistorySheet(doc);
    writeDefectsSheet(doc);
}

namespace {

// With KM 12, PKT 3 and M 45 the text reads "12 км, ПК3 45 м".
QString placeText(const BookRow& c)
{
    return RowText(c, QStringLiteral("KM")) + QStringLiteral(" км, ПК") + RowText(c, QStringLiteral("PKT")) +
           QStringLiteral(" ") + RowText(c, QStringLiteral("M")) + QStringLiteral(" м");
}

QString trimmedText(const BookRow& r, const char* col)
{
    return RowText(r, QString::fromLatin1(col)).trimmed();
}

}  // namespace

void TBookBigAndMidReport::writeMainDataSheet(int doc)
{
    const BookRow c = common();
    // The last argument is 1 throughout this sheet, 2 and 3 on the other two, and the coordinates
    // belong to the cells of the template named by GetTemplateName.
    auto value = [&](int x, int y, const Variant& v) { AddXmlSimpleValue(doc, x, y, v, 1); };
    value(2, 2, RowText(c, QStringLiteral("DOR_NAME")));
    value(2, 4, RowText(c, QStringLiteral("PRED_NAME")));
    value(3, 9, RowText(c, QStringLiteral("UP_NAME")));
    value(8, 9, placeText(c));
    value(6, 10, RowText(c, QStringLiteral("T_PR")));
    value(4, 11, RowText(c, QStringLiteral("PUT")));
    value(9, 11, RowText(c, QStringLiteral("SPC_PUT")));
    // The tunnel book names its length L_P.
    const QString lengthColumn =
        c.contains(QStringLiteral("DLINA_P")) ? QStringLiteral("DLINA_P") : QStringLiteral("L_P");
    value(7, 12, Variant(BookFloat(c, lengthColumn)));
    // The length multiplied by D_OTS, so a length of 50 and a D_OTS of 6 give 300. Both cells must
    // use the same length column.
    value(10, 12, Variant(BookFloat(c, lengthColumn) * BookFloat(c, QStringLiteral("D_OTS"))));
    value(2, 14, RowText(c, QStringLiteral("CHEMA")));
    // Only the bridge card has these two queries opened by readTemplateRows, so the tables are
    // added for that book alone.
    if (familyOf(FormIndex) == BookFamily::Bridge) {
        const int ps = AddXmlTable(doc, QStringLiteral("SUPERSTRUCTURES"), 2, 18, 1);
        for (const BookRow& r : cardRows(QStringLiteral("QueryPS")))
            AddXmlRow(doc, ps,
                      {Variant(BookInt(r, QStringLiteral("N_DET"))), RowText(r, QStringLiteral("NOM")),
                       trimmedText(r, "TYPE_PS"), trimmedText(r, "N_R_RN")});
        const int mp = AddXmlTable(doc, QStringLiteral("BRIDGE_FLOOR"), 2, 22, 1);
        for (const BookRow& r : cardRows(QStringLiteral("QueryMP")))
            AddXmlRow(doc, mp,
                      {Variant(BookInt(r, QStringLiteral("N_DET"))), RowText(r, QStringLiteral("NOM")),
                       trimmedText(r, "N_TIP_MP"), trimmedText(r, "N_U_EZD")});
    }
    // The supports table is added for all three books but gets no rows for a tunnel, whose list in
    // templateQueriesOf has no QueryOP.
    const int op = AddXmlTable(doc, QStringLiteral("SUPPORTS"), 2, 26, 1);
    if (familyOf(FormIndex) != BookFamily::Tunnel)
        for (const BookRow& r : cardRows(QStringLiteral("QueryOP")))
            AddXmlRow(doc, op,
                      {Variant(BookInt(r, QStringLiteral("N_DET"))), RowText(r, QStringLiteral("NOM")),
                       trimmedText(r, "N_KONST") + QStringLiteral(", ") + trimmedText(r, "N_TIP_OP"),
                       trimmedText(r, "N_TIP_F"),
                       trimmedText(r, "N_MAT_T") + QStringLiteral(", ") + trimmedText(r, "N_MAT_O"),
                       trimmedText(r, "N_MAT_POD")});
    // Both level tables get one row of seven zeros, whatever the structure.
    const std::vector<Variant> zeros(7, Variant(0));
    AddXmlRow(doc, AddXmlTable(doc, QStringLiteral("LEVELS1"), 4, 29, 1), zeros);
    AddXmlRow(doc, AddXmlTable(doc, QStringLiteral("LEVELS2"), 4, 30, 1), zeros);
    value(2, 33, textOf(BookText::NoDataCapital));
}

void TBookBigAndMidReport::writeSchemeHistorySheet(int doc)
{
    const BookRow c = common();
    auto value = [&](int x, int y, const Variant& v) { AddXmlSimpleValue(doc, x, y, v, 2); };
    value(2, 2, RowText(c, QStringLiteral("DOR_NAME")));
    value(2, 4, RowText(c, QStringLiteral("PRED_NAME")));
    value(3, 7, RowText(c, QStringLiteral("UP_NAME")));
    value(11, 7, placeText(c));
    value(6, 8, RowText(c, QStringLiteral("T_PR")));
    value(4, 9, RowText(c, QStringLiteral("PUT")));
    value(11, 9, RowText(c, QStringLiteral("SPC_PUT")));
    // The picture goes into the XML as upper-case hex text, two characters per byte, so a JPEG
    // begins with FFD8.
    AddXmlImage(doc, 2, 12, QString::fromLatin1(schemeJpeg().toHex().toUpper()), 2);
    value(2, 15, textOf(BookText::NoDataCapital) + QStringLiteral("\r\n"));
}

void TBookBigAndMidReport::writeDefectsSheet(int doc)
{
    const BookRow c = common();
    auto value = [&](int x, int y, const Variant& v) { AddXmlSimpleValue(doc, x, y, v, 3); };
    value(2, 2, RowText(c, QStringLiteral("DOR_NAME")));
    value(2, 4, RowText(c, QStringLiteral("PRED_NAME")));
    value(3, 7, RowText(c, QStringLiteral("UP_NAME")));
    value(11, 7, placeText(c));
    value(6, 8, RowText(c, QStringLiteral("T_PR")));
    value(4, 9, RowText(c, QStringLiteral("PUT")));
    value(11, 9, RowText(c, QStringLiteral("SPC_PUT")));
    // The defects of the structure's first book blank of defects: blank 3 of the bridge
    // book, blank 14 of the tunnel book, blank 8 of the small-structure book.
    const int codesOf = familyOf(FormIndex) == BookFamily::Tunnel  ? 13
                        : familyOf(FormIndex) == BookFamily::Small ? 20
                                                                   : 2;
    // Its rows were read with the batch's (readTemplateRows).
    BuildDefectGroups(elementCodesOf(codesOf), false, slot_->trackRows, slot_->inspectionRows);
    // The groups just built are already limited to the user's book period, since this mode leaves
    // BookStart and BookEnd as the constructor set them.
    const int table = AddXmlTable(doc, QStringLiteral("MP_DEFECTS"), 2, 14, 3);
    const size_t n = DefectGroups.size();
    for (size_t g = 0; g < n; ++g) {
        // The same limit as in buildDefectUpdateBlank, counted from the next group that is left
        // after the period filter.
        const TDateTime next = StrToDate(DefectGroups[std::min(g + 1, n - 1)].key) + 0.99;
        const DefectGroup& group = DefectGroups[g];
        for (size_t j = 0; j < group.defects.size(); ++j) {
            const TDefectData& d = group.defects[j].second;
            const QString repair = d.RepairDate > 0 && d.RepairDate < next ? shortDate(d.RepairDate) : QString();
            // The inspection date stands only in the first row of its group, and the rows below
            // leave that cell empty.
            AddXmlRow(doc, table, {j == 0 ? group.key : QString(), group.defects[j].first, repair});
        }
        // An empty row parts one inspection from the next; none follows the last.
        if (g + 1 < n)
            AddXmlRow(doc, table, {QString(), QString(), QString()});
    }
}
