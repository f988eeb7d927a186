/*
 * Runs a build from the checked parameter to the finished records. FillDocument resets the module,
 * lets the subclass's CollectBlanks fill the blank list or the structure document, and only then
 * asks how many records to write. In service mode each entry's request is sent or printed; in
 * template mode the records share one serialized document, each with a workbook from
 * BookTemplateWorkbook. The AddXml methods grow the document under the root that FillDocument
 * creates, and the positions they return are the indexes later calls take, so parents must be
 * added before their children.
 */
#include "passport/books/book_report.h"

#include "documents/common/record_set.h"
#include "passport/books/texts.h"
#include "passport/qel/qel_dispatch.h"
#include "passport/qel/qel_send.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/xlsheet.h"

#include <QHash>
#include <QXmlStreamWriter>
#include <algorithm>
#include <QMutex>
#include <QMutexLocker>
#include <memory>
#include <vector>

namespace {

// A value as the structure document writes it: texts as they are, numbers and dates by
// the regional settings, an empty or null value as an empty attribute.
QString attributeText(const Variant& v)
{
    return v.isClear() ? QString() : v.toString();
}

void setAttribute(QDomDocument& doc, QDomElement& e, const QString& name, const QString& value)
{
    // QDomAttr is a handle to a shared node, so the value set after attaching still reaches the
    // element.
    QDomAttr a = doc.createAttribute(name);
    e.setAttributeNode(a);
    a.setValue(value);
}

// The index counts child nodes of any kind, the same count the writers return as positions. A bad
// position raises here because writes to a null QDomElement would be lost without a sign.
QDomElement childAt(const QDomNode& parent, int index)
{
    const QDomNodeList children = parent.childNodes();
    if (index < 0 || index >= children.count() || !children.at(index).isElement())
        throw Exception(QStringLiteral("В структуре документа нет элемента с номером %1").arg(index));
    return children.at(index).toElement();
}

}  // namespace

// A test flag without service mode is dropped, so TestMode implies QelMode and FillDocument can
// test it alone. StructureIds stays Null until a build stores its parameter.
TBookReportModule::TBookReportModule(const DocumentContext& context, bool qelMode, bool testMode)
    : TDocumentModule(context), QelMode(qelMode), TestMode(qelMode && testMode), StructureIds(Variant::null())
{
}

TBookReportModule::~TBookReportModule() = default;

// A subclass that reports records in template mode has to override this as well, since
// BookTemplateWorkbook raises for a name it does not know.
QString TBookReportModule::GetTemplateName(int) const
{
    return {};
}

QString TBookReportModule::GetBlankName(int) const
{
    return {};
}

// FillDocument goes by this count and not by the size of Blanks, so entries appended by a subclass
// that leaves it at zero produce no records.
int TBookReportModule::GetBlankCount() const
{
    return 0;
}

// The entry keeps ownership of the request. The pointer stays good while Blanks grows, because the
// request lives on the heap, but not past the clearing at the next build. Null means an index out
// of range or an entry that holds text.
SoapObject* TBookReportModule::GetBlankRequest(int index) const
{
    return index >= 0 && index < int(Blanks.size()) ? Blanks[size_t(index)].request.get() : nullptr;
}

QString TBookReportModule::GetBlankText(int index) const
{
    return index >= 0 && index < int(Blanks.size()) ? Blanks[size_t(index)].text : QString();
}

int TBookReportModule::GetBlankZuvoId(int) const
{
    return -1;
}

Variant TBookReportModule::GetBlankVersionKey(int) const
{
    return Variant::null();
}

// Takes over the request. BlankCount is not touched here; the subclass has to bring it up to date
// once its blanks are appended.
void TBookReportModule::AppendBlank(std::unique_ptr<SoapObject> request, const QString& name, int zuvoId,
                                    const Variant& versionKey)
{
    Blanks.push_back(BlankEntry{std::move(request), QString(), name, zuvoId, versionKey});
}

// The null request is what marks a text entry: in test mode FillDocument then writes the stored
// text in place of a request's XML.
void TBookReportModule::AppendText(const QString& text, const QString& name, int zuvoId, const Variant& versionKey)
{
    Blanks.push_back(BlankEntry{nullptr, text, name, zuvoId, versionKey});
}

QDomElement TBookReportModule::documentElementAt(int docIndex) const
{
    return childAt(XMLDocStruct.documentElement(), docIndex);
}

int TBookReportModule::AddXmlDocument(const QString& tag, const QString& docName)
{
    QDomElement root = XMLDocStruct.documentElement();
    QDomElement e = XMLDocStruct.createElement(tag);
    root.appendChild(e);
    setAttribute(XMLDocStruct, e, QStringLiteral("DocName"), docName);
    // Taken after the append, hence the minus one: the first document gets 0. The other writers
    // take the count before appending, which gives the same kind of position.
    return root.childNodes().count() - 1;
}

// The returned position counts the document's values and images too: a table added after two
// simple values gets 2, and that is the tableIndex to hand to AddXmlRow.
int TBookReportModule::AddXmlTable(int docIndex, const QString& tableName, int x, int y, int sheetNo)
{
    QDomElement doc = documentElementAt(docIndex);
    const int n = doc.childNodes().count();
    QDomElement e = XMLDocStruct.createElement(tableName);
    doc.appendChild(e);
    setAttribute(XMLDocStruct, e, QStringLiteral("EL_TYPE"), QStringLiteral("TABLE"));
    setAttribute(XMLDocStruct, e, QStringLiteral("X"), QString::number(x));
    setAttribute(XMLDocStruct, e, QStringLiteral("Y"), QString::number(y));
    setAttribute(XMLDocStruct, e, QStringLiteral("SheetNo"), QString::number(sheetNo));
    return n;
}

int TBookReportModule::AddXmlSimpleValue(int docIndex, int x, int y, const Variant& value, int sheetNo)
{
    QDomElement doc = documentElementAt(docIndex);
    const int n = doc.childNodes().count();
    // Unlike tables and images, a simple value carries no EL_TYPE; its tag alone tells it apart.
    QDomElement e = XMLDocStruct.createElement(QStringLiteral("SIMPLE_VALUE"));
    doc.appendChild(e);
    setAttribute(XMLDocStruct, e, QStringLiteral("X"), QString::number(x));
    setAttribute(XMLDocStruct, e, QStringLiteral("Y"), QString::number(y));
    setAttribute(XMLDocStruct, e, QStringLiteral("Value"), attributeText(value));
    setAttribute(XMLDocStruct, e, QStringLiteral("SheetNo"), QString::number(sheetNo));
    return n;
}

int TBookReportModule::AddXmlImage(int docIndex, int x, int y, const Variant& imageData, int sheetNo)
{
    QDomElement doc = documentElementAt(docIndex);
    const int n = doc.childNodes().count();
    QDomElement e = XMLDocStruct.createElement(QStringLiteral("IMAGE"));
    doc.appendChild(e);
    setAttribute(XMLDocStruct, e, QStringLiteral("EL_TYPE"), QStringLiteral("IMAGE"));
    setAttribute(XMLDocStruct, e, QStringLiteral("X"), QString::number(x));
    setAttribute(XMLDocStruct, e, QStringLiteral("Y"), QString::number(y));
    setAttribute(XMLDocStruct, e, QStringLiteral("ImageData"), attributeText(imageData));
    setAttribute(XMLDocStruct, e, QStringLiteral("SheetNo"), QString::number(sheetNo));
    return n;
}

// The tableIndex must be one that AddXmlTable returned for the same document: childAt checks that
// an element stands there, not that it is a table. Cells carry no column number, so their order is
// their place, and a blank cell has to be passed as an empty value or the following ones move
// left.
int TBookReportModule::AddXmlRow(int docIndex, int tableIndex, const std::vector<Variant>& values)
{
    QDomElement table = childAt(documentElementAt(docIndex), tableIndex);
    const int n = table.childNodes().count();
    QDomElement row = XMLDocStruct.createElement(QStringLiteral("ROW_DATA"));
    table.appendChild(row);
    for (const Variant& v : values) {
        QDomElement cell = XMLDocStruct.createElement(QStringLiteral("CELL_VALUE"));
        row.appendChild(cell);
        setAttribute(XMLDocStruct, cell, QStringLiteral("Value"), attributeText(v));
    }
    return n;
}

namespace {

// The attributes of the structure document in the order its writers create them (the
// DOM keeps no order of its own).
int attributeRank(const QString& name)
{
    static const QStringList order{QStringLiteral("DocName"), QStringLiteral("EL_TYPE"), QStringLiteral("X"),
                                   QStringLiteral("Y"),       QStringLiteral("Value"),   QStringLiteral("ImageData"),
                                   QStringLiteral("SheetNo")};
    // A listed name ranks by its place, X as 2 and Value as 4. A name not in the list gets 7, the
    // list's size, and so is written after the known ones.
    const int rank = int(order.indexOf(name));
    return rank < 0 ? int(order.size()) : rank;
}

void writeElement(QXmlStreamWriter& w, const QDomElement& e)
{
    w.writeStartElement(e.tagName());
    const QDomNamedNodeMap attributes = e.attributes();
    std::vector<QDomAttr> sorted;
    for (int i = 0; i < attributes.count(); ++i)
        sorted.push_back(attributes.item(i).toAttr());
    // The stable sort leaves attributes of equal rank, which can only be unlisted ones, in the
    // order the map gave them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QDomAttr& a, const QDomAttr& b) {
        return attributeRank(a.name()) < attributeRank(b.name());
    });
    for (const QDomAttr& a : sorted)
        w.writeAttribute(a.name(), a.value());
    // Only child elements are followed. Text nodes would be dropped, but the AddXml writers create
    // none: their data sits in attributes.
    for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        writeElement(w, child);
    w.writeEndElement();
}

}  // namespace

QByteArray TBookReportModule::StructureDocumentBytes() const
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    // The tree is walked by hand because QDom's own output would not keep the attribute order that
    // writeElement restores.
    writeElement(w, XMLDocStruct.documentElement());
    w.writeEndDocument();
    return bytes;
}

// Returns false, with the reason in AdditionalErrorInfo, when the parameter is not an array; no
// record has been added by then. Errors raised while collecting or sending pass through to the
// caller.
bool TBookReportModule::FillDocument(const Variant& params, TDocRecordSet& docData)
{
    StructureIds = params;
    if (!params.isArray()) {
        AdditionalErrorInfo = textOf(BookText::NotAnArray);
        return false;
    }
    BlankCount = 0;
    Blanks.clear();
    // A new document with its root must be there before CollectBlanks runs, since each AddXml call
    // starts from the root element. Replacing it also keeps the sheets of an earlier build out of
    // this one.
    XMLDocStruct = QDomDocument();
    XMLDocStruct.appendChild(XMLDocStruct.createElement(QStringLiteral("XLS_TEMPLATE_DOC")));

    CollectBlanks();

    const int count = GetBlankCount();
    if (QelMode) {
        // One sending for the whole build: an inspection book's update takes the id its book got.
        std::optional<QelServer> server;
        // The server stays unset in test mode; it is dereferenced below only on the branch that
        // sends.
        if (!TestMode)
            server.emplace(QelServerOf(*this));
        // Blanks go out in the order they were appended, so an entry that relies on the result of
        // another must be appended after it.
        for (int i = 0; i < count; ++i) {
            TDocRecord& r = docData.Append();
            r.DocName = GetBlankName(i);
            r.DocKind = QStringLiteral("КЭЛ.") + (TestMode ? QLatin1Char('1') : QLatin1Char('0'));
            SoapObject* request = GetBlankRequest(i);
            QString data;
            if (TestMode)
                data = request ? RequestToXmlText(*request) : GetBlankText(i);
            else
                data = SendQelRequest(request, *server, GetBlankZuvoId(i), GetBlankVersionKey(i));
            r.DocData = data.toUtf8();
            r.I_ZUVO = GetBlankZuvoId(i);
            const Variant key = GetBlankVersionKey(i);
            // H_I_ZUVO is set only for a structure that has a version key, and the key is cut to
            // the field's size; a shorter one is kept as it is.
            if (!key.isClear())
                r.H_I_ZUVO = key.toBytes().left(TDocRecordSet::kVersionKeySize);
        }
    } else {
        // Serialized once, after CollectBlanks has finished: the records all hold the whole
        // document and differ in name and workbook.
        const QByteArray structure = StructureDocumentBytes();
        for (int i = 0; i < count; ++i) {
            TDocRecord& r = docData.Append();
            r.DocName = GetBlankName(i);
            r.DocKind = QStringLiteral("ExcelTempl");
            r.DocData = structure;
            // In ExcelTempl records the VPageBreaks field carries the template workbook's bytes,
            // not page breaks.
            r.VPageBreaks = BookTemplateWorkbook(GetTemplateName(i));
        }
    }
    return true;
}

// ---- the template workbooks -------------------------------------------------------

namespace {

// One labelled cell of a template: column and row counted from 1, as the structure
// document addresses them.
struct TemplateLabel {
    int x;
    int y;
    const char* text;
};

// The bridge book's template: one worksheet per sheet the structure document addresses,
// each with its heading and the captions beside the cells it fills. Sheet 1, the main
// data; sheet 2, the scheme (the picture's upper left cell at B12) and the history;
// sheet 3, the defects by inspection (its table from B14 down).
constexpr TemplateLabel kBridgeBookMainData[] = {
    {1, 1, "ТЕХНИЧЕСКАЯ КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА"},
    {1, 2, "Дорога:"},
    {1, 4, "Дистанция:"},
    {1, 6, "Основные данные"},
    {1, 9, "Участок:"},
    {7, 9, "Место:"},
    {1, 10, "Препятствие:"},
    {1, 11, "Пути:"},
    {7, 11, "Значение:"},
    {1, 12, "Длина, м:"},
    {8, 12, "Развёрнутая длина, м:"},
    {1, 13, "Расчётные пролёты:"},
    {1, 17, "Пролётные строения"},
    {2, 17, "№"},
    {3, 17, "Путь"},
    {4, 17, "Тип"},
    {5, 17, "Нагрузка"},
    {1, 21, "Мостовое полотно"},
    {1, 25, "Опоры"},
    {1, 29, "Отметки 1"},
    {1, 30, "Отметки 2"},
    {1, 32, "Ограничения"},
};
// The picture's caption stands at column 1, row 12, directly left of B12 where the picture begins.
// Moving either one means moving the other.
constexpr TemplateLabel kBridgeBookScheme[] = {
    {1, 1, "СХЕМА СООРУЖЕНИЯ"}, {1, 2, "Дорога:"}, {1, 4, "Дистанция:"}, {1, 7, "Участок:"}, {10, 7, "Место:"},
    {1, 8, "Препятствие:"},     {1, 9, "Пути:"},   {10, 9, "Значение:"}, {1, 12, "Схема:"},  {1, 15, "История:"},
};
// The headings in row 13, columns 2 to 4, sit right above the table that starts at B14, so its
// rows need three cells in this order.
constexpr TemplateLabel kBridgeBookDefects[] = {
    {1, 1, "ДЕФЕКТЫ ПО ОСМОТРАМ"}, {1, 2, "Дорога:"}, {1, 4, "Дистанция:"}, {1, 7, "Участок:"},      {10, 7, "Место:"},
    {1, 8, "Препятствие:"},        {1, 9, "Пути:"},   {10, 9, "Значение:"}, {2, 13, "Дата осмотра"}, {3, 13, "Дефект"},
    {4, 13, "Дата устранения"},
};

// Borrows a static label array; the count travels beside it because the pointer has lost the
// array's length.
struct TemplateSheet {
    const char* name;
    const TemplateLabel* labels;
    size_t count;
};

// A worksheet of the labels, three columns and rows beyond the last one labelled.
void fillTemplateSheet(TXLSheet& sheet, const TemplateSheet& t)
{
    // The size follows from the largest label position: in the main data sheet the largest column
    // is 8 and the largest row 32, which gives 12 columns and 36 rows.
    int cols = 1;
    int rows = 1;
    for (size_t i = 0; i < t.count; ++i) {
        cols = std::max(cols, t.labels[i].x + 4);
        rows = std::max(rows, t.labels[i].y + 4);
    }
    // The first argument picks the dimension, 0 for columns and 1 for rows. The sheet is sized
    // before its cells are fetched below, where the labels' positions from 1 become indexes from
    // 0.
    sheet.SetCount(0, cols);
    sheet.SetCount(1, rows);
    for (size_t i = 0; i < t.count; ++i)
        sheet.GetCell(t.labels[i].x - 1, t.labels[i].y - 1)->SetValue(Variant(QString::fromUtf8(t.labels[i].text)));
}

QByteArray writeTemplate(const std::vector<TemplateSheet>& sheets)
{
    // Owns the sheets while the other list holds plain pointers to them. The sheets keep their
    // addresses as this vector grows, and it must outlive the save call.
    std::vector<std::unique_ptr<TXLSheet>> made;
    std::vector<std::pair<QString, TXLSheet*>> named;
    for (const TemplateSheet& t : sheets) {
        made.push_back(std::make_unique<TXLSheet>());
        fillTemplateSheet(*made.back(), t);
        named.emplace_back(QString::fromUtf8(t.name), made.back().get());
    }
    return SaveSheetsToXLSBytes(named);
}

}  // namespace

// Workbooks are kept by name for the life of the process. The lock is held while one is being
// written, so two threads asking at once do not build it twice. An unknown name raises before
// anything is stored, so it raises again on the next call.
QByteArray BookTemplateWorkbook(const QString& templateName)
{
    static QMutex lock;
    static QHash<QString, QByteArray> made;
    QMutexLocker guard(&lock);
    if (const auto it = made.constFind(templateName); it != made.constEnd())
        return *it;
    QByteArray bytes;
    if (templateName == QLatin1String("PU12_01_XLS"))
        bytes = writeTemplate({{"Основные данные", kBridgeBookMainData, std::size(kBridgeBookMainData)},
                               {"Схема", kBridgeBookScheme, std::size(kBridgeBookScheme)},
                               {"Дефекты", kBridgeBookDefects, std::size(kBridgeBookDefects)}});
    else
        throw Exception(textOf(BookText::NoTemplate).arg(templateName));
    made.insert(templateName, bytes);
    return bytes;
}
