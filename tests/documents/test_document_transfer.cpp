// Document transfer in packets, called as a client calls it: a value saved in chunks into
// the BLOB column of the row a key names and loaded back byte for byte; calls out of
// order, names that are not the catalogue's, keys that name no row or several, packets
// the code page cannot carry and documents past the limit are refused clearly and lose
// nothing. On both engines.
#include "remote/server_fixture.h"
#include "support/structure_builder.h"

#include "platform/db/fieldtype.h"
#include "platform/textcodec.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace srvtest;
using namespace zuvo_test;

namespace {

class DocumentTransferTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        addStructure(home.db.connection, {101});
        addStructure(home.db.connection, {102});
        addFile(101, 1);
        addFile(101, 2);
        addFile(102, 1);
    }

    void login() { call(app, "ConnectAs", {"admin", "secret"}); }

    // A document row of a structure, its DOCUMENT null.
    void addFile(int id, int n)
    {
        ExecuteStatement(home.db.connection,
                         QStringLiteral("INSERT INTO IPI0.I_FILE (I_ZUVO, H_I_ZUVO, N, FOLDER, DATE_ND, DATE_KD) "
                                        "VALUES (:I, :H, :N, 'Паспорт', '2000-01-01', '9999-12-31')"),
                         {{"I", id}, {"H", Variant::fromBytes(versionKey(id))}, {"N", n}});
    }

    // The pair array of the key (I_ZUVO, H_I_ZUVO, N) of a document row.
    static QJsonValue fileKey(int id, int n)
    {
        return variantToJson(
            Variant::arrayOf({Variant(int(ftInteger)), Variant(id), Variant(int(ftBytes)),
                              Variant::fromBytes(versionKey(id)), Variant(int(ftInteger)), Variant(n)}));
    }

    // The row's DOCUMENT; "null" for Null.
    QByteArray stored(int id, int n)
    {
        const Variant v = SelectValue(home.db.connection,
                                      QStringLiteral("SELECT DOCUMENT FROM IPI0.I_FILE WHERE I_ZUVO = :I AND N = :N"),
                                      {{"I", id}, {"N", n}});
        return v.isNull() ? QByteArray("null") : v.toBytes();
    }

    // Saves bytes in packets of `chunk` into the row (id, n).
    void save(const QByteArray& bytes, int id, int n, int chunk)
    {
        EXPECT_EQ(call(app, "StartDocumentSave").value.toInt(), 0);
        for (int at = 0; at < bytes.size(); at += chunk) {
            const QString packet = fromCp1251(bytes.mid(at, chunk));
            EXPECT_EQ(call(app, "PushDocumentData", {packet}).value.toInt(), packet.size());
        }
        EXPECT_EQ(
            call(app, "CommitDocument", {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(id, n), "DOCUMENT"}).value.toInt(),
            0);
    }

    // Loads the row's value in packets of `chunk`; the size StartDocumentLoad announced
    // goes to `announced`.
    QByteArray load(int id, int n, int chunk, int* announced = nullptr)
    {
        const int size =
            call(app, "StartDocumentLoad", {"IPI0.I_FILE", "DOCUMENT", "I_ZUVO;H_I_ZUVO;N", fileKey(id, n)})
                .value.toInt();
        if (announced)
            *announced = size;
        QByteArray out;
        for (;;) {
            const QString packet = call(app, "PopDocumentData", {chunk}).value.toString();
            out += toCp1251(packet);
            if (packet.size() < chunk)
                break;
        }
        EXPECT_EQ(call(app, "PopDocumentData", {chunk}).value.toString(), QString());  // nothing after the end
        EXPECT_EQ(call(app, "FinalizeDocumentLoad").value.toInt(), 0);
        return out;
    }

    static QByteArray everyByte(int repeat)
    {
        QByteArray b;
        for (int r = 0; r < repeat; ++r)
            for (int i = 0; i < 256; ++i)
                b.append(char((i * 7 + r) & 0xFF));
        return b;
    }

    ServerHome home{GetParam()};
    TZuvoServerApplication app{home.env, "10.0.0.1"};
};

}  // namespace

TEST_P(DocumentTransferTest, SavedInChunksLoadsBackByteForByte)
{
    login();
    const QByteArray doc = everyByte(5);  // every byte value, 0x00 and 0x98 among them
    save(doc, 101, 2, 100);
    EXPECT_EQ(stored(101, 2), doc);
    EXPECT_EQ(stored(101, 1), QByteArray("null"));  // the other rows of the structure stay as they were

    int announced = 0;
    EXPECT_EQ(load(101, 2, 77, &announced), doc);
    EXPECT_EQ(announced, doc.size());
    // A packet larger than the document gives it whole.
    EXPECT_EQ(load(101, 2, 1 << 20), doc);

    // Key names with blanks around them, the table without its schema.
    EXPECT_EQ(call(app, "StartDocumentSave").value.toInt(), 0);
    call(app, "PushDocumentData", {QStringLiteral("второй")});
    call(app, "CommitDocument", {" I_FILE ", " I_ZUVO ; H_I_ZUVO;  N ", fileKey(102, 1), "document"});
    EXPECT_EQ(stored(102, 1), toCp1251(QStringLiteral("второй")));
}

TEST_P(DocumentTransferTest, EmptyAndMissingValuesAndAFreshStart)
{
    login();
    // Nothing stored yet, and a key that names no row: both load as nothing.
    int announced = -1;
    EXPECT_EQ(load(101, 1, 10, &announced), QByteArray());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(load(999, 1, 10, &announced), QByteArray());
    EXPECT_EQ(announced, 0);

    // A second start discards what was pushed before it.
    call(app, "StartDocumentSave");
    call(app, "PushDocumentData", {QStringLiteral("отброшено")});
    save("kept", 101, 1, 2);
    EXPECT_EQ(stored(101, 1), QByteArray("kept"));

    // A save without pushes writes an empty value over the old one.
    save(QByteArray(), 101, 1, 1);
    EXPECT_EQ(stored(101, 1), QByteArray());
    EXPECT_EQ(load(101, 1, 10, &announced), QByteArray());
    EXPECT_EQ(announced, 0);
}

TEST_P(DocumentTransferTest, CallsOutOfOrderAreRefused)
{
    login();
    const struct {
        const char* method;
        QJsonArray params;
        const char* message;
    } cases[] = {
        {"PushDocumentData",
         {"x"},
         "Операция PushDocumentData недоступна: сохранение документа не начато (сначала вызовите StartDocumentSave)"},
        {"CommitDocument",
         {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1), "DOCUMENT"},
         "Операция CommitDocument недоступна: сохранение документа не начато (сначала вызовите StartDocumentSave)"},
        {"PopDocumentData",
         {10},
         "Операция PopDocumentData недоступна: загрузка документа не начата (сначала вызовите StartDocumentLoad)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callError(app, c.method, c.params), QString::fromUtf8(c.message)) << c.method;

    // A load stream takes no pushes, a save stream gives no packets; a commit ends the save.
    call(app, "StartDocumentLoad", {"IPI0.I_FILE", "DOCUMENT", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1)});
    EXPECT_FALSE(callError(app, "PushDocumentData", {"x"}).isEmpty());
    call(app, "StartDocumentSave");
    EXPECT_FALSE(callError(app, "PopDocumentData", {10}).isEmpty());
    call(app, "CommitDocument", {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1), "DOCUMENT"});
    EXPECT_FALSE(
        callError(app, "CommitDocument", {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1), "DOCUMENT"}).isEmpty());
    call(app, "StartDocumentLoad", {"IPI0.I_FILE", "DOCUMENT", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1)});
    EXPECT_EQ(callError(app, "PopDocumentData", {-1}), QStringLiteral("Неверный размер пакета: -1"));
}

TEST_P(DocumentTransferTest, NamesAndKeysThatAreNotTheRowsOnesAreRefusedAndTheStreamStays)
{
    login();
    call(app, "StartDocumentSave");
    call(app, "PushDocumentData", {QStringLiteral("документ")});
    const QJsonValue key = fileKey(101, 1);
    const struct {
        QJsonArray params;
        const char* message;
    } cases[] = {
        {{"IPI0.I_FILE WHERE 1=1; --", "I_ZUVO", key, "DOCUMENT"},
         "Таблица IPI0.I_FILE WHERE 1=1; -- не найдена в базе данных"},
        {{"IPI0.NO_SUCH", "I_ZUVO", key, "DOCUMENT"}, "Таблица IPI0.NO_SUCH не найдена в базе данных"},
        {{"IPI0.I_FILE", "I_ZUVO = 1 OR 1", key, "DOCUMENT"}, "Поле I_ZUVO = 1 OR 1 не найдено в таблице IPI0.I_FILE"},
        {{"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", key, "DOCUMENT = NULL, N"},
         "Поле DOCUMENT = NULL, N не найдено в таблице IPI0.I_FILE"},
        {{"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", key, "FOLDER"}, "Поле FOLDER таблицы IPI0.I_FILE не является полем BLOB"},
        {{"IPI0.I_FILE", "", key, "DOCUMENT"}, "Не указаны ключевые поля таблицы IPI0.I_FILE"},
        {{"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 9), "DOCUMENT"},
         "Запись таблицы IPI0.I_FILE с ключом I_ZUVO = 101, H_I_ZUVO = X'6500000000000000000000005A', N = 9 не "
         "найдена: документ не сохранен"},
        {{"IPI0.I_FILE", "I_ZUVO", key, "DOCUMENT"},
         "Ключ I_ZUVO = 101 указывает на несколько записей таблицы IPI0.I_FILE: документ не сохранен"},
    };
    for (const auto& c : cases) {
        const QString error = callError(app, "CommitDocument", c.params);
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
    }
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_FILE WHERE DOCUMENT IS NOT NULL"), 0);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM IPI0.I_FILE"), 3);
    // The stream was kept through every refusal: the right key commits it.
    call(app, "CommitDocument", {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", key, "DOCUMENT"});
    EXPECT_EQ(stored(101, 1), toCp1251(QStringLiteral("документ")));
    // The same names are checked on the way out.
    EXPECT_EQ(callError(app, "StartDocumentLoad", {"IPI0.I_FILE", "FOLDER", "I_ZUVO;H_I_ZUVO;N", key}),
              QStringLiteral("Поле FOLDER таблицы IPI0.I_FILE не является полем BLOB"));
}

TEST_P(DocumentTransferTest, PacketsTheCodePageCannotCarryAreRefusedWhole)
{
    login();
    call(app, "StartDocumentSave");
    call(app, "PushDocumentData", {QStringLiteral("ab")});
    EXPECT_EQ(callError(app, "PushDocumentData", {QStringLiteral("cd\u4e2d")}),
              QStringLiteral("Пакет документа содержит символ U+4E2D (позиция 3), которого нет в кодовой странице "
                             "Windows-1251"));
    call(app, "CommitDocument", {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1), "DOCUMENT"});
    EXPECT_EQ(stored(101, 1), QByteArray("ab"));
}

TEST_P(DocumentTransferTest, DocumentsPastTheLimitAreRefused)
{
    IniFile(home.homeDir + "kem3.ini").writeString("Limits", "MaxDocumentSize", "16");
    login();
    call(app, "StartDocumentSave");
    EXPECT_EQ(call(app, "PushDocumentData", {QStringLiteral("0123456789")}).value.toInt(), 10);
    EXPECT_EQ(callError(app, "PushDocumentData", {QStringLiteral("0123456789")}),
              QStringLiteral("Размер документа превышает допустимый (16 байт)"));
    EXPECT_EQ(call(app, "PushDocumentData", {QStringLiteral("abcdef")}).value.toInt(), 6);  // exactly the limit
    call(app, "CommitDocument", {"IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", fileKey(101, 1), "DOCUMENT"});
    EXPECT_EQ(stored(101, 1), QByteArray("0123456789abcdef"));

    // A stored value past the limit is not loaded.
    ExecuteStatement(home.db.connection, QStringLiteral("UPDATE IPI0.I_FILE SET DOCUMENT = :D WHERE I_ZUVO = 102"),
                     {{"D", Variant::fromBytes(QByteArray(17, 'x'))}});
    EXPECT_EQ(callError(app, "StartDocumentLoad", {"IPI0.I_FILE", "DOCUMENT", "I_ZUVO;H_I_ZUVO;N", fileKey(102, 1)}),
              QStringLiteral("Размер документа превышает допустимый (16 байт)"));
    EXPECT_FALSE(callError(app, "PopDocumentData", {10}).isEmpty());  // and no stream is left open
}

TEST_P(DocumentTransferTest, NeedsALogin)
{
    EXPECT_EQ(callError(app, "StartDocumentSave"),
              QStringLiteral("Операция StartDocumentSave недоступна: пользователь не вошел в систему"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentTransferTest, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
