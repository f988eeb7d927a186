#include "documents/common/document_transfer.h"

#include "core/data/schema_names.h"
#include "core/data/table_data_host.h"
#include "core/sql/params.h"
#include "core/sql/query_prep.h"
#include "documents/texts.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/textcodec.h"

namespace {

// The column's declared type is BLOB (a text or a fixed byte string would not give back
// the bytes it was given).
bool IsBlobColumn(Connection& c, const QString& schema, const QString& table, const QString& column)
{
    Query q(c);
    q.setSql(QStringLiteral("SELECT TYPENAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = :S AND TABNAME = :T AND "
                            "COLNAME = :C"));
    q.paramByName(QStringLiteral("S")).setValue(Variant(schema));
    q.paramByName(QStringLiteral("T")).setValue(Variant(table));
    q.paramByName(QStringLiteral("C")).setValue(Variant(column));
    q.open();
    return !q.eof() && q.field(0).asString().trimmed().toUpper() == QLatin1String("BLOB");
}

}  // namespace

// The row a key names: the table and column as checked names, the key condition with
// its parameters set from the pair array, and the key as the messages show it.
struct DocumentTransfer::KeyedRow {
    QString table;      // SCHEMA.TABLE
    QString field;      // the BLOB column
    QStringList names;  // the key columns, in order
    QString condition;  // "A = :A AND B = :B"
    std::unique_ptr<Query> select;

    QString keyText() const
    {
        QStringList parts;
        for (int i = 0; i < names.size(); ++i) {
            const Variant& v = select->param(i).value();
            parts << names.at(i) + QStringLiteral(" = ") +
                         (v.isByteArray()
                              ? QStringLiteral("X'%1'").arg(QString::fromLatin1(v.toBytes().toHex().toUpper()))
                              : VarToStr(v));
        }
        return parts.join(QStringLiteral(", "));
    }
};

DocumentTransfer::DocumentTransfer(TableDataHost& host, std::function<qint64()> maxSize)
    : host_(host), maxSize_(std::move(maxSize))
{
}

DocumentTransfer::~DocumentTransfer() = default;

void DocumentTransfer::drop()
{
    mode_ = Mode::None;
    stream_ = QByteArray();
    position_ = 0;
}

int DocumentTransfer::StartDocumentSave()
{
    drop();
    limit_ = maxSize_();
    mode_ = Mode::Save;
    return 0;
}

int DocumentTransfer::PushDocumentData(const QString& dataStr)
{
    if (mode_ != Mode::Save)
        throw EDocumentTransferError(textOf(DocText::NoSaveStream).arg(QStringLiteral("PushDocumentData")));
    // Checked as a whole before anything is appended: a refused packet leaves the
    // stream as it was, so the client may send it again in another form.
    for (int i = 0; i < dataStr.size(); ++i)
        if (!isCp1251Char(dataStr.at(i)))
            throw EDocumentTransferError(
                textOf(DocText::PacketCharacter)
                    .arg(QStringLiteral("U+%1").arg(uint(dataStr.at(i).unicode()), 4, 16, QChar(u'0')).toUpper())
                    .arg(i + 1));
    if (qint64(stream_.size()) + dataStr.size() > limit_)
        throw EDocumentTransferError(textOf(DocText::DocumentTooLarge).arg(limit_));
    stream_.append(toCp1251(dataStr));
    return int(dataStr.size());
}

DocumentTransfer::KeyedRow DocumentTransfer::keyedRow(const QString& tableName, const QString& keyFields,
                                                      const Variant& keyValues, const QString& fieldName)
{
    Connection& db = host_.database();
    const QString name = tableName.trimmed();
    const int dot = name.indexOf(u'.');
    const QString schema = dot < 0 ? QStringLiteral("IPI0") : name.left(dot).toUpper();
    const QString table = (dot < 0 ? name : name.mid(dot + 1)).toUpper();
    RequireTable(db, schema, table);

    KeyedRow row;
    row.table = schema + u'.' + table;
    row.field = fieldName.trimmed().toUpper();
    RequireColumn(db, schema, table, row.field);
    if (!IsBlobColumn(db, schema, table, row.field))
        throw EDocumentTransferError(textOf(DocText::NotBlobField).arg(row.table, row.field));

    // One condition per key name, trimmed; each must be a column of the table.
    QStringList conditions;
    for (const QString& part : keyFields.split(u';')) {
        const QString key = part.trimmed().toUpper();
        if (key.isEmpty() && keyFields.trimmed().isEmpty())
            throw EDocumentTransferError(textOf(DocText::EmptyKeyFields).arg(row.table));
        RequireColumn(db, schema, table, key);
        row.names << key;
        conditions << key + QStringLiteral(" = :") + key;
    }
    row.condition = conditions.join(QStringLiteral(" AND "));

    row.select = std::make_unique<Query>(db);
    row.select->setName(QStringLiteral("DocumentQuery"));
    row.select->setEnableBCD(false);
    AttachQueryHook(*row.select, host_.sql());
    // The table and its row are the client's choice: read and written as a client's
    // text, with the client's rights on the table (and on what the table runs).
    row.select->setClientSql(QStringLiteral("SELECT ") + row.field + QStringLiteral(" FROM ") + row.table +
                             QStringLiteral(" WHERE ") + row.condition);
    SetQueryParams(*row.select, keyValues);
    return row;
}

int DocumentTransfer::CommitDocument(const QString& tableName, const QString& keyFields, const Variant& keyValues,
                                     const QString& fieldName)
{
    if (mode_ != Mode::Save)
        throw EDocumentTransferError(textOf(DocText::NoSaveStream).arg(QStringLiteral("CommitDocument")));
    KeyedRow row = keyedRow(tableName, keyFields, keyValues, fieldName);
    Connection& db = host_.database();

    // The key must name exactly one row: writing into one of several, or inserting a
    // row that carries nothing but the value, would put the document where nobody
    // finds it.
    Transaction tx(db, true);
    Query count(db);
    count.setName(QStringLiteral("DocumentQuery"));
    AttachQueryHook(count, host_.sql());
    count.setClientSql(QStringLiteral("SELECT COUNT(*) FROM ") + row.table + QStringLiteral(" WHERE ") + row.condition);
    for (int i = 0; i < row.select->paramCount(); ++i) {
        count.param(i).setDataType(row.select->param(i).dataType());
        count.param(i).setValue(row.select->param(i).value());
    }
    count.open();
    const int found = count.field(0).asInteger();
    if (found == 0)
        throw EDocumentTransferError(textOf(DocText::KeyRowNotFound).arg(row.table, row.keyText()));
    if (found > 1)
        throw EDocumentTransferError(textOf(DocText::KeyNotUnique).arg(row.table, row.keyText()));

    Query update(db);
    update.setName(QStringLiteral("DocumentQuery"));
    AttachQueryHook(update, host_.sql());
    update.setClientSql(QStringLiteral("UPDATE ") + row.table + QStringLiteral(" SET ") + row.field +
                        QStringLiteral(" = :DOCUMENT_DATA WHERE ") + row.condition);
    // The document first, then the key parameters by position.
    update.param(0).setDataType(ftBlob);
    update.param(0).setValue(Variant::fromBytes(stream_.isNull() ? QByteArray("", 0) : stream_));
    for (int i = 0; i < row.select->paramCount(); ++i) {
        update.param(i + 1).setDataType(row.select->param(i).dataType());
        update.param(i + 1).setValue(row.select->param(i).value());
    }
    update.callBeforeOpen();
    update.execSql();
    tx.commit();
    drop();
    return 0;
}

int DocumentTransfer::StartDocumentLoad(const QString& tableName, const QString& fieldName, const QString& keyFields,
                                        const Variant& keyValues)
{
    drop();
    const qint64 limit = maxSize_();
    KeyedRow row = keyedRow(tableName, keyFields, keyValues, fieldName);
    row.select->open();
    QByteArray value;
    if (!row.select->eof())
        value = row.select->field(0).asBytes();
    row.select->close();
    if (value.size() > limit)
        throw EDocumentTransferError(textOf(DocText::DocumentTooLarge).arg(limit));
    stream_ = value;
    position_ = 0;
    mode_ = Mode::Load;
    return int(stream_.size());
}

QString DocumentTransfer::PopDocumentData(int packetSize)
{
    if (mode_ != Mode::Load)
        throw EDocumentTransferError(textOf(DocText::NoLoadStream).arg(QStringLiteral("PopDocumentData")));
    if (packetSize < 0)
        throw EDocumentTransferError(textOf(DocText::BadPacketSize).arg(packetSize));
    const int n = std::min(packetSize, int(stream_.size()) - position_);
    const QString packet = fromCp1251(stream_.mid(position_, n));
    position_ += n;
    return packet;
}

int DocumentTransfer::FinalizeDocumentLoad()
{
    drop();
    return 0;
}
