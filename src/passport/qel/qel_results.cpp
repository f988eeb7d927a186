#include "passport/qel/qel_results.h"

#include "core/data/db_helpers.h"
#include "core/data/schema_names.h"
#include "passport/qel/qel_ports.h"
#include "passport/qel/qel_send.h"
#include "passport/qel/qel_stages.h"
#include "passport/qel/texts.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/format.h"

#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcQelStore, "zuvo.qel.store")

// The form-list index of every port of the book blanks and the inspection book; the
// card ports (and anything else) count as cards.
int portDocKind(const QString& portType)
{
    static const std::pair<const char*, int> kinds[] = {
        {"pu12", 0},      {"pu12_1", 1},    {"pu12_3", 2},    {"pu12_4", 3},    {"pu12_5", 4},    {"pu12_6", 5},
        {"pu12_18", 6},   {"pu12_19", 7},   {"pu12_20", 8},   {"pu12_21", 9},   {"pu12_22", 10},  {"pu12a_1", 11},
        {"pu12a_12", 12}, {"pu12a_14", 13}, {"pu12a_15", 14}, {"pu12a_16", 15}, {"pu12a_17", 16}, {"pu12a_21", 17},
        {"pu12a_22", 18}, {"pu13_7", 19},   {"pu13_8", 20},   {"pu13_10", 21},  {"pu13_18", 22},  {"pu13_19", 23},
        {"pu13_20", 24},  {"pu13_21", 25},  {"pu13_22", 26},  {"pu30", 27},
    };
    for (const auto& [port, kind] : kinds)
        if (portType == QLatin1String(port))
            return kind;
    return 28;
}

bool isClass(const SoapClass& cls, const char* name)
{
    return cls.inherits(QelMessageClass(QString::fromLatin1(name)));
}

TDateTime dateOf(const QString& text)
{
    return StrToDate(text);
}

// The tables whose rows a blank-19 request names as its source.
const QStringList& rowBlankTables()
{
    static const QStringList tables{QStringLiteral("IPI0.I_NASTIL"), QStringLiteral("IPI0.I_OXR"),
                                    QStringLiteral("IPI0.I_BEAM")};
    return tables;
}

// Writes the row: the update first, an insert when it changed nothing. Another session
// may insert the same row at that moment: its key then refuses this insert (inside a
// savepoint, so that the transaction goes on) and the update runs again. When that
// update still finds no row, the key that refused the insert is a narrower one than the
// update's condition (a table made by an older server), and Fallback, when given,
// overwrites the row that holds it.
void upsert(const QelStoreTarget& t, const QString& update, const QString& insert, const SqlParams& params,
            const QString& fallback = QString())
{
    if (ExecuteStatement(t.database, update, params, t.prepare) > 0)
        return;
    try {
        Transaction row(t.database);
        ExecuteStatement(t.database, insert, params, t.prepare);
        row.commit();
    } catch (const Exception& e) {
        if (!IsKeyConflict(e.message()))
            throw;
        if (ExecuteStatement(t.database, update, params, t.prepare) == 0 && !fallback.isEmpty())
            ExecuteStatement(t.database, fallback, params, t.prepare);
    }
}

// Runs Write; a database failure becomes Message (and the log), anything else raises.
template <typename F> void storing(QString& message, const QString& failure, F&& write)
{
    try {
        write();
    } catch (const EDatabaseError& e) {
        qCWarning(lcQelStore).noquote() << failure << e.message();
        message = failure;
    }
}

const QString kUpdateDocument = QStringLiteral(
    "UPDATE IPI0.I_ZUVO_QEL SET DOC_DATE = :DOC_DATE, DOC_ID = :DOC_ID, DOC_XML = :DOC_XML WHERE I_ZUVO = :I_ZUVO "
    "AND H_I_ZUVO = :H_I_ZUVO AND DOC_KIND = :DOC_KIND");
// A second stage updates a document the service already holds: the row keeps the date
// of the document it stands for (the book reads it to tell which inspections a document
// of the form covers; the day of an update covers none).
const QString kUpdateDocumentUndated = QStringLiteral(
    "UPDATE IPI0.I_ZUVO_QEL SET DOC_DATE = COALESCE(DOC_DATE, :DOC_DATE), DOC_ID = :DOC_ID, DOC_XML = :DOC_XML "
    "WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND DOC_KIND = :DOC_KIND");
const QString kInsertDocument = QStringLiteral(
    "INSERT INTO IPI0.I_ZUVO_QEL (I_ZUVO, H_I_ZUVO, DOC_KIND, DOC_DATE, DOC_ID, DOC_XML) VALUES (:I_ZUVO, :H_I_ZUVO, "
    ":DOC_KIND, :DOC_DATE, :DOC_ID, :DOC_XML)");

SqlParams documentRow(int izuvo, const Variant& hzuvo, int kind, TDateTime date, qint64 docId, const QString& xml)
{
    return {{QStringLiteral("I_ZUVO"), Variant(izuvo)},
            {QStringLiteral("H_I_ZUVO"), hzuvo},
            {QStringLiteral("DOC_KIND"), Variant(kind)},
            {QStringLiteral("DOC_DATE"), Variant::fromDate(date)},
            {QStringLiteral("DOC_ID"), Variant(static_cast<long long>(docId))},
            {QStringLiteral("DOC_XML"), Variant(xml)}};
}

Variant keyOf(const QByteArray& bytes)
{
    return Variant::fromBytes(bytes);
}

// The source row of a blank-19 request: its table must be one of the row blanks'
// tables, its key fields columns of that table, one value per field. Its table and key
// fields; raises EQelError otherwise.
std::pair<QString, QStringList> blank19Key(const QelStoreTarget& t, const SoapObject& request)
{
    const QString table = request.text(u"SourceTable").trimmed().toUpper();
    if (!rowBlankTables().contains(table))
        throw EQelError(textOf(QelText::BadSourceTable).arg(request.text(u"SourceTable")));
    const QStringList columns = TableColumns(t.database, table.section(u'.', 0, 0), table.section(u'.', 1));
    QStringList names;
    for (const QString& part : request.text(u"PkFields").split(u';')) {
        const QString name = part.trimmed();
        if (!IsSqlIdentifier(name) || !columns.contains(name.toUpper()))
            throw EQelError(textOf(QelText::BadSourceKey).arg(name, table));
        names << name;
    }
    const Variant values = request.value(u"PkValues");
    const int count = values.isArray() ? values.elementCount() : 0;
    if (count != 2 * names.size())
        throw EQelError(textOf(QelText::BadSourceValues).arg(names.size()).arg(count / 2));
    return {table, names};
}

// Marks the row of a blank-19 request (see blank19Key).
void markBlank19Row(const QelStoreTarget& t, const SoapObject& request, qint64 docId)
{
    const auto [table, names] = blank19Key(t, request);
    const QString where = KeyFieldsToWhere(request.text(u"PkFields"));
    const Variant values = request.value(u"PkValues");
    SqlParams params{{QStringLiteral("QEL_DOC_ID"), Variant(static_cast<long long>(docId))}};
    for (int k = 0; k < names.size(); ++k)
        params.emplace_back(names[k], values.at(values.lowBound() + 2 * k + 1));
    ExecuteStatement(t.database,
                     QStringLiteral("UPDATE ") + table + QStringLiteral(" SET QEL_DOC_ID = :QEL_DOC_ID WHERE ") + where,
                     params, t.prepare);
}

}  // namespace

int QelRequestDocKind(const SoapClass& request)
{
    try {
        return portDocKind(QelPortOfClass(request).portType);
    } catch (const EQelError&) {
        return 28;
    }
}

QString QelRequestCaption(const SoapObject& request, const QString& caption)
{
    const SoapClass& cls = request.soapClass();
    if (const QelStageForm* stage = QelStageFormOf(cls)) {
        const QString first = QString::fromUtf8(stage->caption);
        return IsQelStage1Request(cls) ? first : first + QStringLiteral(" обн.");
    }
    // The one-stage forms of the books and the inspection book (rows 13 to 19 and 24 to
    // 32 of the dispatcher's order).
    const auto& forms = QelOneStageForms();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::size_t row = i + 1;
        if (((row >= 13 && row <= 19) || row >= 24) && isClass(cls, forms[i].requestClass))
            return QString::fromUtf8(forms[i].caption);
    }
    return caption;
}

namespace {

// Where the date a document stands for is written: its text, its field and the row of
// the register it comes from (for messages); a document of the day it is sent has none.
struct DocDateSource {
    bool today = true;
    QString text;
    QString field;
    QString row;
};

DocDateSource docDateSource(const SoapObject& request)
{
    const SoapClass& cls = request.soapClass();
    auto at = [](const QString& text, const char* field, const QString& row = QString()) {
        return DocDateSource{false, text, QString::fromLatin1(field), row};
    };
    if (isClass(cls, "PU12_20docRequest"))
        return at(request.text(u"date1"), "date1", textOf(QelText::ObservationRow).arg(request.intValue(u"WaterN")));
    if (isClass(cls, "PU13_18docRequest"))
        return at(request.text(u"date1"), "date1", textOf(QelText::WorkRow).arg(request.intValue(u"RworkId")));
    for (const char* name : {"PU12_19docRequest", "PU13_19docRequest", "PU12_22docRequest", "PU13_22docRequest"})
        if (isClass(cls, name))
            return at(request.text(u"date1"), "date1");
    if (isClass(cls, "PU12_18Request"))
        return at(request.text(u"P_10_date"), "P_10_date", textOf(QelText::WorkRow).arg(request.intValue(u"RworkId")));
    if (isClass(cls, "PU12a_22Request"))
        return at(request.text(u"P_10_date"), "P_10_date");
    struct LastRow {
        const char* request;
        const char* rows;
        const char* date;
    };
    for (const LastRow& r :
         {LastRow{"PU12_21docRequest", "table1", "date2"}, LastRow{"PU13_21docRequest", "row", "p12date"},
          LastRow{"PU12a_21Request", "Table1", "P_12_date"}})
        if (isClass(cls, r.request)) {
            const auto& rows = request.items(QString::fromLatin1(r.rows));
            // A blank without rows stands for the day it is sent.
            if (rows.empty())
                return {};
            return at(rows.back()->text(QString::fromLatin1(r.date)), r.date,
                      textOf(QelText::WorkRow).arg(rows.back()->intValue(u"RworkId")));
        }
    if (IsQelStage1Request(cls))
        return at(request.text(u"data_osmotra"), "data_osmotra");
    return {};
}

}  // namespace

TDateTime QelRequestDocDate(const SoapObject& request)
{
    const DocDateSource source = docDateSource(request);
    return source.today ? Clock::today() : dateOf(source.text);
}

QString QelUnstorableReason(const QelStoreTarget& target, const SoapObject& request)
{
    QString reason;
    // A date text as the stores read it; the first that cannot be read names the reason.
    auto date = [&](const QString& text, const QString& field, const QString& row) {
        if (!reason.isEmpty())
            return;
        try {
            dateOf(text);
        } catch (const std::exception&) {
            reason = row + textOf(QelText::NotADate).arg(text, field);
        }
    };
    const SoapClass& cls = request.soapClass();
    if (isClass(cls, "PU30Request")) {
        for (const auto& row : request.items(u"row"))
            date(row->text(u"p4date"), QStringLiteral("p4date"),
                 textOf(QelText::StructureRow).arg(row->intValue(u"p7aint7")));
    } else if (isClass(cls, "PU30_1Request")) {
        for (const auto& row : request.items(u"row2"))
            for (const auto& sub : row->items(u"row3"))
                date(sub->text(u"p9date"), QStringLiteral("p9date"),
                     textOf(QelText::StructureRow).arg(row->intValue(u"p7aint7")));
    } else {
        // The defect rows of a two-stage blank, as NextDefectResult reads them.
        if (IsQelStage1Request(cls)) {
            for (const auto& row : request.items(u"table1")) {
                if (row->intValue(u"t11a") <= -1)
                    break;
                const QString defect = textOf(QelText::DefectRow).arg(row->intValue(u"t11a"));
                if (!row->text(u"t12").isEmpty())
                    date(row->text(u"t12"), QStringLiteral("t12"), defect);
                else if (!request.text(u"data_osmotra").isEmpty())
                    date(request.text(u"data_osmotra"), QStringLiteral("data_osmotra"), defect);
            }
        } else if (IsQelStage2Request(cls)) {
            for (const auto& row : request.items(u"table2"))
                if (!row->text(u"t12").isEmpty())
                    date(row->text(u"t12"), QStringLiteral("t12"),
                         textOf(QelText::DefectRow).arg(row->intValue(u"t11a")));
        }
        const DocDateSource source = docDateSource(request);
        if (!source.today)
            date(source.text, source.field, source.row);
        // The source row of a blank 19, that the store marks.
        if (reason.isEmpty() && (isClass(cls, "PU12_19docRequest") || isClass(cls, "PU13_19docRequest"))) {
            try {
                blank19Key(target, request);
            } catch (const EQelError& e) {
                reason = e.message();
            }
        }
    }
    return reason.isEmpty() ? QString() : textOf(QelText::NotStorable).arg(reason);
}

qint64 QelResponseDocId(const SoapObject& response)
{
    return response.intValue(u"docid");
}

QString KeyFieldsToWhere(const QString& pkFields)
{
    QStringList lines;
    for (const QString& line : QString(pkFields).replace(u';', u'\n').split(u'\n')) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            lines << name + QStringLiteral(" = :") + name;
    }
    return lines.join(QStringLiteral(" AND "));
}

bool NextDefectResult(const SoapObject& request, int index, int& defectId, TDateTime& date)
{
    const SoapClass& cls = request.soapClass();
    if (IsQelStage1Request(cls)) {
        const auto& rows = request.items(u"table1");
        if (index < 0 || std::size_t(index) >= rows.size() || rows[std::size_t(index)]->intValue(u"t11a") <= -1)
            return false;
        const SoapObject& row = *rows[std::size_t(index)];
        defectId = int(row.intValue(u"t11a"));
        if (!row.text(u"t12").isEmpty())
            date = dateOf(row.text(u"t12"));
        else if (!request.text(u"data_osmotra").isEmpty())
            date = dateOf(request.text(u"data_osmotra"));
        else
            date = 0;
        return true;
    }
    if (IsQelStage2Request(cls)) {
        const auto& rows = request.items(u"table2");
        if (index < 0 || std::size_t(index) >= rows.size())
            return false;
        const SoapObject& row = *rows[std::size_t(index)];
        defectId = int(row.intValue(u"t11a"));
        date = row.text(u"t12").isEmpty() ? TDateTime(0) : dateOf(row.text(u"t12"));
        return true;
    }
    return false;
}

void StoreDefectResults(const QelStoreTarget& target, int izuvo, const Variant& hzuvo, QString& message, int kind,
                        const SoapObject& response, const SoapObject& request)
{
    message.clear();
    const qint64 docId = QelResponseDocId(response);
    // Every date is read first: a text that cannot be read stops the store before it
    // writes anything.
    std::vector<std::pair<int, TDateTime>> defects;
    int defectId = 0;
    TDateTime date = 0;
    for (int index = 0; NextDefectResult(request, index, defectId, date); ++index)
        defects.emplace_back(defectId, date);
    storing(message, textOf(QelText::SaveDefectsFailed), [&] {
        Transaction t(target.database);
        for (const auto& [id, day] : defects) {
            const SqlParams row{{QStringLiteral("I_ZUVO"), Variant(izuvo)},
                                {QStringLiteral("H_I_ZUVO"), hzuvo},
                                {QStringLiteral("I_DEF"), Variant(id)},
                                {QStringLiteral("DOC_KIND"), Variant(kind)},
                                {QStringLiteral("DOC_DATE"), Variant::fromDate(day)},
                                {QStringLiteral("DOC_ID"), Variant(static_cast<long long>(docId))}};
            // One row per defect and form: another form that lists the same defect
            // keeps its own row (and does not send the defect again).
            upsert(target,
                   QStringLiteral("UPDATE IPI0.I_DEF_QEL SET DOC_DATE = :DOC_DATE, DOC_ID = :DOC_ID WHERE I_ZUVO = "
                                  ":I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND I_DEF = :I_DEF AND DOC_KIND = :DOC_KIND"),
                   QStringLiteral("INSERT INTO IPI0.I_DEF_QEL (I_ZUVO, H_I_ZUVO, I_DEF, DOC_KIND, DOC_DATE, DOC_ID) "
                                  "VALUES (:I_ZUVO, :H_I_ZUVO, :I_DEF, :DOC_KIND, :DOC_DATE, :DOC_ID)"),
                   row,
                   // A table of an older server, keyed by the defect alone: its one row
                   // is overwritten, as that server did.
                   QStringLiteral("UPDATE IPI0.I_DEF_QEL SET DOC_KIND = :DOC_KIND, DOC_DATE = :DOC_DATE, DOC_ID = "
                                  ":DOC_ID WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND I_DEF = :I_DEF"));
        }
        t.commit();
    });
}

void StoreQelResult(const QelStoreTarget& target, int izuvo, const Variant& hzuvo, QString& message, int kind,
                    const SoapObject& response, const SoapObject& request)
{
    message.clear();
    const TDateTime date = QelRequestDocDate(request);
    const qint64 docId = QelResponseDocId(response);
    const QString xml = RequestToXmlText(request);
    const SoapClass& cls = request.soapClass();
    Transaction t(target.database);
    storing(message, textOf(QelText::SaveDocumentFailed), [&] {
        // A second stage without a row of its form (its first stage was kept by no store
        // of this server) is dated the day it is sent.
        upsert(target, IsQelStage2Request(cls) ? kUpdateDocumentUndated : kUpdateDocument, kInsertDocument,
               documentRow(izuvo, hzuvo, kind, date, docId, xml));
    });
    if (!message.isEmpty())
        return;  // the guard rolls back

    if (isClass(cls, "PU12_19docRequest") || isClass(cls, "PU13_19docRequest")) {
        markBlank19Row(target, request, docId);
    } else {
        // The I_WATER row of blank 20, the I_RVWORK rows of blanks 18 and 21.
        QString table;
        std::vector<std::pair<QString, Variant>> rows;  // key column, value
        if (isClass(cls, "PU12_20docRequest")) {
            table = QStringLiteral("IPI0.I_WATER");
            rows.emplace_back(QStringLiteral("N"), Variant(int(request.intValue(u"WaterN"))));
        } else if (isClass(cls, "PU12_18Request") || isClass(cls, "PU13_18docRequest")) {
            table = QStringLiteral("IPI0.I_RVWORK");
            rows.emplace_back(QStringLiteral("I_RVWORK"), Variant(int(request.intValue(u"RworkId"))));
        } else {
            for (const auto& [name, list] :
                 {std::pair{"PU12_21docRequest", "table1"}, std::pair{"PU13_21docRequest", "row"},
                  std::pair{"PU12a_21Request", "Table1"}})
                if (isClass(cls, name)) {
                    table = QStringLiteral("IPI0.I_RVWORK");
                    for (const auto& row : request.items(QString::fromLatin1(list)))
                        rows.emplace_back(QStringLiteral("I_RVWORK"), Variant(int(row->intValue(u"RworkId"))));
                }
        }
        const QString failure = textOf(QelText::SaveSourceFailed) + QelRequestCaption(request, QString());
        storing(message, failure, [&] {
            // Every dated row of the key is marked, not only the first one found: a
            // blank reads the current row, which must not go out again.
            for (const auto& [column, value] : rows)
                // A row that is gone is skipped.
                ExecuteStatement(target.database,
                                 QStringLiteral("UPDATE ") + table +
                                     QStringLiteral(" SET QEL_DOC_ID = :QEL_DOC_ID WHERE I_ZUVO = :I_ZUVO AND "
                                                    "H_I_ZUVO = :H_I_ZUVO AND ") +
                                     column + QStringLiteral(" = :") + column,
                                 {{QStringLiteral("QEL_DOC_ID"), Variant(static_cast<long long>(docId))},
                                  {QStringLiteral("I_ZUVO"), Variant(izuvo)},
                                  {QStringLiteral("H_I_ZUVO"), hzuvo},
                                  {column, value}},
                                 target.prepare);
        });
        if (!message.isEmpty())
            return;
    }
    t.commit();
}

void StorePu30Results(const QelStoreTarget& target, const SoapObject& request, const SoapObject& response,
                      QString& message)
{
    const qint64 docId = QelResponseDocId(response);
    const SoapClass& cls = request.soapClass();
    const QString failure = textOf(QelText::SavePu30Failed);
    if (isClass(cls, "PU30Request")) {
        struct Row {
            int izuvo;
            QByteArray key;
            TDateTime date;
            QString xml;
        };
        std::vector<Row> rows;
        for (const auto& row : request.items(u"row"))
            rows.push_back({int(row->intValue(u"p7aint7")), row->bytes(u"StructureKey"), dateOf(row->text(u"p4date")),
                            RequestToXmlText(*row)});
        storing(message, failure, [&] {
            Transaction t(target.database);
            for (const Row& r : rows)
                upsert(target, kUpdateDocument, kInsertDocument,
                       documentRow(r.izuvo, keyOf(r.key), 27, r.date, docId, r.xml));
            t.commit();
        });
        return;
    }
    if (!isClass(cls, "PU30_1Request"))
        return;
    struct Row {
        int izuvo;
        QByteArray key;
        TDateTime date;
        QString xml;
    };
    std::vector<Row> rows;
    for (const auto& row : request.items(u"row2")) {
        TDateTime latest = EncodeDate(1899, 12, 31);
        for (const auto& sub : row->items(u"row3"))
            latest = std::max(latest, dateOf(sub->text(u"p9date")));
        rows.push_back({int(row->intValue(u"p7aint7")), row->bytes(u"StructureKey"), latest, RequestToXmlText(*row)});
    }
    storing(message, failure, [&] {
        Transaction t(target.database);
        for (const Row& r : rows)
            // A structure that has no row of the updated document is skipped.
            ExecuteStatement(target.database,
                             QStringLiteral("UPDATE IPI0.I_ZUVO_QEL SET DOC_DATE = :DOC_DATE, DOC_ID = :NEW_DOC_ID, "
                                            "DOC_XML = :DOC_XML WHERE DOC_ID = :DOC_ID AND DOC_KIND = 27 AND I_ZUVO = "
                                            ":I_ZUVO AND H_I_ZUVO = :H_I_ZUVO"),
                             {{QStringLiteral("DOC_DATE"), Variant::fromDate(r.date)},
                              {QStringLiteral("NEW_DOC_ID"), Variant(static_cast<long long>(docId))},
                              {QStringLiteral("DOC_XML"), Variant(r.xml)},
                              {QStringLiteral("DOC_ID"), Variant(static_cast<long long>(request.intValue(u"DocId")))},
                              {QStringLiteral("I_ZUVO"), Variant(r.izuvo)},
                              {QStringLiteral("H_I_ZUVO"), keyOf(r.key)}},
                             target.prepare);
        t.commit();
    });
}

void FillPu30UpdateDocId(SoapObject& request, std::optional<qint64> bookDocId)
{
    if (request.intValue(u"DocId") != -1 || request.items(u"row2").empty())
        return;
    if (!bookDocId)
        throw EQelError(textOf(QelText::BookNotAccepted));
    request.setInt(u"DocId", *bookDocId);
}
