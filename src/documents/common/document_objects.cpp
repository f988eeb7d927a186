/*
 * Gives clients document objects that build in the background and keep their result as data
 * elements with print settings. TDocuments makes one TDocument for each kind placed in the
 * collection. CreateDocument prepares a thread, registers the event, announces the build to the
 * session's DocumentJobs and starts it. The readers of progress, format and results call Collect
 * first, which takes a finished thread's outcome and passes it to StoreDocumentResult for
 * conversion, so the conversion runs on the thread of whoever reads next.
 */
#include "documents/common/document_objects.h"

#include "core/process/error_report.h"
#include "platform/db/client_errors.h"
#include "documents/texts.h"
#include "documents/common/document_jobs.h"
#include "documents/common/document_kind.h"

#include <cmath>

namespace {

void checkListIndex(int index, int count)
{
    // An empty list has its own text, since the range message would name -1 as the highest index.
    // With 3 elements, index 3 is refused and the message names 2.
    if (count == 0)
        throw Exception(textOf(DocText::EmptyList).arg(index));
    if (index < 0 || index >= count)
        throw Exception(textOf(DocText::IndexOutOfRange).arg(index).arg(count - 1));
}

}  // namespace

// ---- TDocPageSetup ---------------------------------------------------------------

TDocPageSetup::TDocPageSetup()
{
    // A new element's print settings: A4 portrait, one page high, margins 20/10/10/10.
    Data.PaperSize = 9;
    Data.ScalePercent = 0;
    Data.StartPageNumber = 0;
    Data.FitPageCountW = 0;
    Data.FitPageCountH = 1;
    Data.OPTIONS = 2;
    Data.PrintResolution = 0;
    Data.PrintResolutionVertical = 0;
    Data.HeaderMargin = 0.0;
    Data.FooterMargin = 0.0;
    Data.NumberOfCopies = 1;
    Data.LeftMargin = 20;
    Data.RightMargin = 10;
    Data.TopMargin = 10;
    Data.BottomMargin = 10;
}

// The position in this list is the field index used by Field and SetField. It must stay in step
// with wordField and doubleField: a field added in one place only would shift names against
// values.
const std::vector<QString>& TDocPageSetup::FieldNames()
{
    static const std::vector<QString> names = {
        "PaperSize",     "ScalePercent", "StartPageNumber", "FitPageCountW",
        "FitPageCountH", "OPTIONS",      "PrintResolution", "PrintResolutionVertical",
        "HeaderMargin",  "FooterMargin", "NumberOfCopies",  "LeftMargin",
        "RightMargin",   "TopMargin",    "BottomMargin",
    };
    return names;
}

namespace {

// The record's fields in order: a 16-bit field, or (nullptr) one of the two doubles.
uint16_t* wordField(TDocumentPageSetup& d, int index)
{
    // Needs an index from 0 to 14, and gives null at 8 and 9, so callers try doubleField first.
    uint16_t* words[] = {&d.PaperSize,     &d.ScalePercent, &d.StartPageNumber, &d.FitPageCountW,
                         &d.FitPageCountH, &d.OPTIONS,      &d.PrintResolution, &d.PrintResolutionVertical,
                         nullptr,          nullptr,         &d.NumberOfCopies,  &d.LeftMargin,
                         &d.RightMargin,   &d.TopMargin,    &d.BottomMargin};
    return words[index];
}

double* doubleField(TDocumentPageSetup& d, int index)
{
    return index == 8 ? &d.HeaderMargin : index == 9 ? &d.FooterMargin : nullptr;
}

}  // namespace

Variant TDocPageSetup::Field(int index) const
{
    // The cast is needed because the helpers return writable pointers; this method only reads
    // through them.
    auto& d = const_cast<TDocumentPageSetup&>(Data);
    if (const double* v = doubleField(d, index))
        return Variant(*v);
    return Variant(int(*wordField(d, index)));
}

void TDocPageSetup::SetField(int index, const Variant& value)
{
    // at() raises for an index outside the list, negative ones included, before a field pointer is
    // formed. The name is also used in the refusal texts.
    const QString name = FieldNames().at(size_t(index));
    if (double* v = doubleField(Data, index)) {
        // NaN and infinity count as numbers but are refused. The field is assigned only after the
        // check, so a refused value leaves the old one.
        if (!value.isNumeric() || !std::isfinite(value.toDouble()))
            throw Exception(textOf(DocText::BadPageSetupMargin).arg(name, value.debugText()));
        *v = value.toDouble();
        return;
    }
    // The range is checked on the 64-bit value before narrowing to 16 bits: 65535 is stored, while
    // 65536 is refused instead of wrapping to 0.
    if (!value.isOrdinal() || value.toInt64() < 0 || value.toInt64() > 0xFFFF)
        throw Exception(textOf(DocText::BadPageSetupValue).arg(name, value.debugText()));
    *wordField(Data, index) = uint16_t(value.toInt64());
}

// ---- TDocDataElement --------------------------------------------------------------

TDocDataElement::TDocDataElement(const QString& caption, const Variant& data)
    : Caption(caption), Data(data), PageSetup(std::make_shared<TDocPageSetup>())
{
}

// ---- TDocument --------------------------------------------------------------------

TDocument::TDocument(std::shared_ptr<DocumentObjectHost> host, const DocumentKind& kind)
    : host_(std::move(host)),
      className_(kind.className),
      caption_(kind.place ? kind.place->caption : kind.className),
      eventCode_(kind.eventCode),
      converter_(kind.converter)
{
}

TDocument::~TDocument()
{
    // The thread's result is not wanted any more; its clean-up still runs.
    if (thread_) {
        // Cancel comes before Wait, so the destructor waits for a build that has been asked to
        // stop, not for a full one.
        thread_->Cancel();
        thread_->Wait();
    }
}

// Returns as soon as the thread has started. Everything that can refuse the build happens before
// that, on the calling thread, and the thread stays local until then, so a failed start leaves no
// build in thread_.
void TDocument::CreateDocument(const Variant& zuvoArray, const Variant& params, int format)
{
    // Takes over this document's own finished build first, so its outcome is stored before a new
    // thread replaces it.
    Collect();
    DocumentJobs& jobs = host_->documentJobs();
    // One build per session: a thread delivers only into the document that started it.
    const QString running = jobs.RunningBuild();
    if (!running.isEmpty())
        throw Exception(textOf(DocText::TaskFailed).arg(caption_, textOf(DocText::JobRunning).arg(running)));
    zuvoArray_ = zuvoArray;
    auto thread = std::make_shared<TDocumentThread>();
    try {
        thread->CreateDocumentModuleOfClass(host_->documentKinds(), className_, caption_, zuvoArray, params,
                                            host_->documentContext());
        // The event keeps the structure ids (column 1 of the rows), as every event does.
        const int lo = zuvoArray.lowBound(1);
        // Shifts the row numbers to start at 0: rows 1 to 3 give an array with bounds 0 to 2, and
        // row i goes to i - 1.
        Variant structures = Variant::createArray(varVariant, {{0, zuvoArray.highBound(1) - lo}});
        for (int i = lo; i <= zuvoArray.highBound(1); ++i)
            structures.set(i - lo, zuvoArray.at(i, 1));
        // Comes after the module is made, so a refused document registers no event; if registering
        // raises, the build is not started.
        host_->registerEvent(eventCode_, structures);
        jobs.SetThreadPending(className_);
    } catch (const std::exception& e) {
        progress_ = -9999;
        host_->reportServerError(e, QStringLiteral("RequestDocument"), QString());
        throw Exception(textOf(DocText::TaskFailed).arg(caption_, ClientErrorText(e)));
    }
    // Kept for the conversion, which takes place only when the result is collected.
    requestedFormat_ = format;
    progress_ = 0;
    thread_ = std::move(thread);
    // Set before Start, so RunningBuild already sees this build when it begins. The session holds
    // it weakly; thread_ is the owner.
    jobs.SetObjectBuild(thread_);
    thread_->Start();
}

// Does nothing while the build still runs, so a poll does not wait for it.
void TDocument::Collect()
{
    if (!thread_ || !thread_->Finished())
        return;
    thread_->Wait();
    TDocumentThread::Outcome outcome = thread_->TakeOutcome();
    // Read before the reset below, because the failure report needs the name after the thread is
    // gone.
    const QString name = thread_->DocumentName();
    thread_.reset();
    // Must precede StoreDocumentResult, which reads this text to tell a failed build from a plain
    // text result and to append the conversion's notices.
    host_->errors().setAdditionalErrorInfo(outcome.additionalErrorInfo);
    if (outcome.failed)
        host_->reportServerError(Exception(outcome.errorMessage), textOf(DocText::ExecuteMethod) + name,
                                 outcome.lastSql);
    StoreDocumentResult(outcome.result);
    progress_ = -9999;
}

void TDocument::StoreDocumentResult(const Variant& result)
{
    // Stays dfEmpty on every path except a conversion that ends with crOk.
    format_ = dfEmpty;
    // A text that comes with additional error information counts as an error, and the method
    // returns before binaryResult_ and elements_ are touched. A text without it goes on and ends
    // as crUnsupportedFormat.
    if (result.isString() && !host_->errors().additionalErrorInfo().isEmpty()) {
        dataResult_ = crUnknownError;
        return;
    }
    binaryResult_ = result;
    // The elements are those of this result alone.
    elements_.clear();
    if (!result.isByteArray()) {
        // A text (the no-data message) holds no record set to convert.
        dataResult_ = crUnsupportedFormat;
        return;
    }
    TDocConversion conversion =
        converter_ ? converter_(result, requestedFormat_) : ConvertDocument(result, requestedFormat_);
    // Elements are added even when the conversion also reports an error, so whatever it produced
    // can be read beside the result code.
    for (const TDocDataElementData& e : conversion.elements)
        AddDataElement(e.caption, Variant::fromBytes(e.data));
    if (!conversion.error.isEmpty())
        host_->reportClientError(conversion.error, QStringLiteral("TDocDataModule.Convert"));
    // What the workbooks left out of the sheets: the client reads it where it reads
    // what went wrong with its document, after the notices of the build.
    if (!conversion.notices.isEmpty()) {
        // Joined, not overwritten: build text "A" and notices "B" become "A", a line break, then
        // "B".
        const QString build = host_->errors().additionalErrorInfo();
        host_->errors().setAdditionalErrorInfo(build.isEmpty() ? conversion.notices
                                                               : build + QStringLiteral("\r\n") + conversion.notices);
    }
    dataResult_ = conversion.result;
    if (dataResult_ == crOk)
        format_ = requestedFormat_;
}

int TDocument::Progress()
{
    Collect();
    // thread_ is still set here only if the build has not finished; after collection the stored
    // -9999 is returned.
    if (thread_)
        return thread_->GetProgress();
    return progress_;
}

int TDocument::Format()
{
    Collect();
    return format_;
}

int TDocument::DataResult()
{
    Collect();
    return dataResult_;
}

Variant TDocument::BinaryResult()
{
    Collect();
    return binaryResult_;
}

int TDocument::DataElementsCount()
{
    Collect();
    return int(elements_.size());
}

// An index out of range gives null here, whereas RemoveDataElement raises for the same index.
std::shared_ptr<TDocDataElement> TDocument::DataElements(int index)
{
    Collect();
    if (index < 0 || index >= int(elements_.size()))
        return nullptr;
    return elements_[size_t(index)];
}

// Returns the new element's index, which holds until an earlier element is removed or the list is
// cleared.
int TDocument::AddDataElement(const QString& caption, const Variant& data)
{
    elements_.push_back(std::make_shared<TDocDataElement>(caption, data));
    return int(elements_.size()) - 1;
}

void TDocument::RemoveDataElement(int index)
{
    Collect();
    checkListIndex(index, int(elements_.size()));
    // Later elements move down by one. A client still holding the removed element keeps it alive
    // through its shared pointer.
    elements_.erase(elements_.begin() + index);
}

// Empties the elements and the status but leaves binaryResult_. A build still running is not
// cancelled and fills the document when it is collected.
void TDocument::Clear()
{
    Collect();
    elements_.clear();
    dataResult_ = crNoData;
    format_ = dfEmpty;
}

// ---- TDocuments -------------------------------------------------------------------

TDocuments::TDocuments(std::shared_ptr<DocumentObjectHost> host)
{
    // Both lists grow together, so one index serves both. The client's index is the position in
    // this order, not the place number: places 0, 2 and 5 become 0, 1 and 2.
    for (const DocumentKind& kind : host->documentKinds().objectKinds()) {
        captions_.push_back(kind.place->caption);
        documents_.push_back(std::make_shared<TDocument>(host, kind));
    }
}

void TDocuments::checkIndex(int index) const
{
    checkListIndex(index, int(documents_.size()));
}

std::shared_ptr<TDocument> TDocuments::Documents(int index) const
{
    checkIndex(index);
    return documents_[size_t(index)];
}

QString TDocuments::DocumentCaptions(int index) const
{
    checkIndex(index);
    return captions_[size_t(index)];
}
