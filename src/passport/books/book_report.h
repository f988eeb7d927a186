#pragma once
// TBookReportModule: the document module behind the passport books. A build runs in one
// of two modes, fixed when the module is made:
//
// - template mode: the subclass writes an XML structure document (the values of a book's
//   template sheets, cell by cell and table by table) and each record holds that
//   document with the book's template workbook ("ExcelTempl");
// - service mode: the subclass collects the blanks of the technical-documentation
//   service; each becomes one record ("КЭЛ.0": sent at once, the record keeps the
//   sender's message, empty when the blank was accepted and its results kept; "КЭЛ.1",
//   a test: the request's XML, nothing sent).
//
// The subclass fills the blank list and the structure document in CollectBlanks and
// answers the questions of the records (name, count, structure, template).
#include "documents/common/doc_module.h"
#include "platform/net/soap_message.h"
#include "platform/variant.h"

#include <QDomDocument>
#include <QString>
#include <memory>
#include <vector>

class QelServer;

// One collected blank: its request (or none, with the stored text instead), the name of
// its record and the structure it was built for.
struct BlankEntry {
    std::unique_ptr<SoapObject> request;
    QString text;
    QString name;
    int zuvoId = -1;
    Variant versionKey;
};

class TBookReportModule : public TDocumentModule {
public:
    // Template mode unless QelMode; TestMode (service mode only): nothing is sent.
    TBookReportModule(const DocumentContext& context, bool qelMode = false, bool testMode = false);
    ~TBookReportModule() override;

    const bool QelMode;
    const bool TestMode;
    Variant StructureIds;  // the build's parameter
    int BlankCount = 0;    // the entries a service-mode build writes
    std::vector<BlankEntry> Blanks;
    QDomDocument XMLDocStruct;

    virtual QString GetTemplateName(int index) const;
    virtual QString GetBlankName(int index) const;
    virtual int GetBlankCount() const;
    SoapObject* GetBlankRequest(int index) const;
    QString GetBlankText(int index) const;
    virtual int GetBlankZuvoId(int index) const;
    virtual Variant GetBlankVersionKey(int index) const;
    virtual void CollectBlanks() { }

    // The writers of the structure document; each returns the position of what it
    // added among its parent's children. A position that names no element raises.
    int AddXmlDocument(const QString& tag, const QString& docName);
    int AddXmlTable(int docIndex, const QString& tableName, int x, int y, int sheetNo);
    int AddXmlSimpleValue(int docIndex, int x, int y, const Variant& value, int sheetNo);
    int AddXmlImage(int docIndex, int x, int y, const Variant& imageData, int sheetNo);
    int AddXmlRow(int docIndex, int tableIndex, const std::vector<Variant>& values);

    // The structure document as saved: UTF-8 with the XML declaration, each element's
    // attributes in the order its writer creates them.
    QByteArray StructureDocumentBytes() const;

    void SetPageSetup(TDocRecordSet&) override { }

protected:
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;

    // Appends an entry for the structure being processed (the subclass's CurrentZuvo).
    void AppendBlank(std::unique_ptr<SoapObject> request, const QString& name, int zuvoId, const Variant& versionKey);
    void AppendText(const QString& text, const QString& name, int zuvoId, const Variant& versionKey);

private:
    QDomElement documentElementAt(int docIndex) const;
};

// The template workbook of a book named by its resource type ("PU12_01_XLS"), written by
// our workbook writer the first time it is asked for: one worksheet per sheet the
// structure document addresses (SheetNo 1, 2, 3), with the captions beside the cells it
// fills. An unknown name raises.
QByteArray BookTemplateWorkbook(const QString& templateName);
