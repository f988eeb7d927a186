#pragma once
// The document automation objects: a client builds documents through them instead of
// by name. TDocuments is the collection of the registered document kinds (one
// TDocument per kind, in the collection order of the kinds' records, document_kind.h); a TDocument builds its
// kind in a document thread (CreateDocument), is polled (Progress, -9999 once the
// build has ended) and then holds the result: the compressed record set
// (BinaryResult) and, for an Excel workbook, one TDocDataElement per sheet with the
// workbook's bytes and a TDocPageSetup of print settings.
//
// The objects live in the session's thread and are only touched there. The thread
// publishes progress and its result in its own state; the document takes the result
// over when it is next read, so neither side waits. A session runs one build at a time
// (a document build or a RequestDocument job): a CreateDocument while another build of
// the session runs is refused, so a thread only ever delivers into the document that
// started it. Destroying a document cancels its build and waits for the thread.
#include "documents/common/doc_convert.h"
#include "documents/common/document_kind.h"
#include "documents/common/document_thread.h"
#include "platform/variant.h"
#include "xlsheet/biff8/biff8_page.h"

#include <QString>

#include <exception>
#include <memory>
#include <vector>

class DocumentJobs;
struct DocumentKind;
class DocumentKindRegistry;
class SessionErrors;

// What the document objects need of their session.
class DocumentObjectHost {
public:
    virtual ~DocumentObjectHost() = default;
    virtual DocumentContext documentContext() = 0;
    // The document kinds the session builds.
    virtual const DocumentKindRegistry& documentKinds() = 0;
    virtual DocumentJobs& documentJobs() = 0;
    virtual SessionErrors& errors() = 0;
    // A server error report; never raises.
    virtual void reportServerError(const std::exception& e, const QString& method, const QString& extra) = 0;
    // A client error report (what a client would send with RegisterClientError); never raises.
    virtual void reportClientError(const QString& msg, const QString& method) = 0;
    // Registers a build as an event of the change log (the kind's code, now, the
    // structure ids as a one-dimensional array).
    virtual void registerEvent(int eventCode, const Variant& ids) = 0;
};

// The print settings of one data element: the 42-byte page-setup record.
class TDocPageSetup : public AutomationObject {
public:
    TDocPageSetup();
    QString className() const override { return QStringLiteral("TDocPageSetup"); }

    // The record's fields by name, in record order.
    static const std::vector<QString>& FieldNames();
    // A field's value (an integer, or a double for the two header and footer margins).
    Variant Field(int index) const;
    // Stores a value into a field; a value that the field cannot hold is refused.
    void SetField(int index, const Variant& value);

    TDocumentPageSetup Data;
};

class TDocDataElement : public AutomationObject {
public:
    TDocDataElement(const QString& caption, const Variant& data);
    QString className() const override { return QStringLiteral("TDocDataElement"); }

    QString Caption;
    Variant Data;
    const std::shared_ptr<TDocPageSetup> PageSetup;
};

class TDocument : public AutomationObject {
public:
    TDocument(std::shared_ptr<DocumentObjectHost> host, const DocumentKind& kind);
    ~TDocument() override;  // cancels a running build and waits for it
    QString className() const override { return QStringLiteral("TDocument"); }

    QString Caption() const { return caption_; }
    QString DocumentClass() const { return className_; }
    int Format();
    int DataElementsCount();
    // nullptr for an index outside the list.
    std::shared_ptr<TDocDataElement> DataElements(int index);
    bool DataCompressed() const { return false; }
    // Starts a build of the kind for the structure-id array (rows with columns 1 and 2:
    // I_ZUVO and H_I_ZUVO); Params goes to the module; Format is the output wanted.
    void CreateDocument(const Variant& zuvoArray, const Variant& params, int format);
    int Progress();
    int DataResult();
    // Appends an element with a new page setup; returns its index.
    int AddDataElement(const QString& caption, const Variant& data);
    // Removes the element at index (an index outside the list is refused).
    void RemoveDataElement(int index);
    // Drops every element; DataResult crNoData, Format dfEmpty; BinaryResult stays.
    void Clear();
    Variant BinaryResult();
    Variant ZuvoArray() const { return zuvoArray_; }

    bool Building() const { return bool(thread_); }

private:
    // Takes over the result of a finished build.
    void Collect();
    void StoreDocumentResult(const Variant& result);

    std::shared_ptr<DocumentObjectHost> host_;
    QString className_;
    QString caption_;
    int eventCode_;
    DocumentConverter converter_;  // the kind's, when it has its own
    int format_ = dfEmpty;
    int requestedFormat_ = dfEmpty;
    std::vector<std::shared_ptr<TDocDataElement>> elements_;
    int progress_ = -9999;
    int dataResult_ = crNoData;
    Variant binaryResult_;
    Variant zuvoArray_;
    std::shared_ptr<TDocumentThread> thread_;
};

class TDocuments : public AutomationObject {
public:
    explicit TDocuments(std::shared_ptr<DocumentObjectHost> host);
    QString className() const override { return QStringLiteral("TDocuments"); }

    int DocumentsCount() const { return int(documents_.size()); }
    // An index outside 0..DocumentsCount-1 is refused.
    std::shared_ptr<TDocument> Documents(int index) const;
    QString DocumentCaptions(int index) const;

private:
    void checkIndex(int index) const;

    std::vector<std::shared_ptr<TDocument>> documents_;
    std::vector<QString> captions_;
};
