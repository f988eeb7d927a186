// The online list: entries, texts, arrays and the user-list file.
#include "core/process/server_instances.h"
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TServerInstance entry(const void* instance, const char* last, const char* login, TDateTime loginTime)
{
    TServerInstance e;
    e.Instance = instance;
    e.ThreadID = 77;
    e.UserID = 5;
    e.LastName = QString::fromUtf8(last);
    e.FirstName = QStringLiteral("Иван");
    e.MiddleName = QStringLiteral("Петрович");
    e.Login = QString::fromUtf8(login);
    e.IP = QStringLiteral("10.1.2.3");
    e.Host = QStringLiteral("WS-7");
    e.LoginTime = loginTime;
    e.LastActivity = 0;  // replaced by the login time
    return e;
}

const QString kHeadings =
    QStringLiteral("Фамилия\r\nИмя\r\nОтчество\r\nЛогин\r\nIP (хост)\r\nВремя входа\r\nПоследняя активность");

}  // namespace

TEST(ServerInstances, EmptyListIsTheHeadingsAndOneEmptyRow)
{
    TServerInstances list;
    const auto rows = list.gridRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], TServerInstances::columnHeadings());
    EXPECT_EQ(rows[1], QStringList(7, QString()));

    EXPECT_EQ(list.userListText(), QStringLiteral("2\r\n") + kHeadings + QStringLiteral("\r\n0\r\n0") +
                                       QStringLiteral("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0"));

    const Variant arrays = list.onlineUsersArray();
    ASSERT_EQ(arrays.highBound(), 1);
    const Variant texts = arrays.at(0);
    const Variant flags = arrays.at(1);
    EXPECT_EQ(texts.vtype(), varArray | varOleStr);
    EXPECT_EQ(texts.lowBound(1), 0);
    EXPECT_EQ(texts.highBound(1), 6);
    EXPECT_EQ(texts.highBound(2), 1);
    EXPECT_EQ(texts.at(6, 0).toString(), QStringLiteral("Последняя активность"));
    EXPECT_EQ(texts.at(3, 1).toString(), QString());
    EXPECT_EQ(flags.vtype(), varArray | varInteger);
    EXPECT_EQ(flags.highBound(1), 1);
    EXPECT_EQ(flags.highBound(2), 1);
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 1; ++c)
            EXPECT_EQ(flags.at(r, c).toInt(), 0);
}

TEST(ServerInstances, EntriesKeepLoginOrderAndRemoveOnlyTheirOwn)
{
    TServerInstances list;
    int changes = 0;
    list.setOnChanged([&] { ++changes; });
    int a = 0, b = 0, c = 0;
    const TDateTime t1 = EncodeDateTime(2024, 3, 5, 9, 7, 0, 0);
    const TDateTime t2 = EncodeDateTime(2024, 12, 25, 18, 30, 0, 0);
    EXPECT_EQ(list.add(entry(&a, "Петров", "petrov", t1)), 0);
    EXPECT_EQ(list.add(entry(&b, "Петров", "petrov", t2)), 1);  // the same user again
    EXPECT_EQ(list.add(entry(&c, "Сидоров", "sidorov", t2)), 2);
    EXPECT_EQ(changes, 3);

    const auto rows = list.gridRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Петрович"),
                                    QStringLiteral("petrov"), QStringLiteral("10.1.2.3 (WS-7)"),
                                    QStringLiteral("5.3.24, 09:07"), QStringLiteral("5.3.24, 09:07")}));
    EXPECT_EQ(rows[2][5], QStringLiteral("25.12.24, 18:30"));

    list.remove(&b);
    list.remove(&b);  // unknown now: nothing changes
    EXPECT_EQ(changes, 4);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.entries()[0].Instance, &a);
    EXPECT_EQ(list.entries()[1].Instance, &c);
    EXPECT_EQ(list.entries()[0].LastActivity, t1);
}

TEST(ServerInstances, OnlineUserTextOfASessionAndOfAStranger)
{
    TServerInstances list;
    int a = 0, stranger = 0;
    list.add(entry(&a, "Петров", "petrov", EncodeDateTime(2024, 3, 5, 9, 7, 0, 0)));
    EXPECT_EQ(list.onlineUserText(&a),
              QStringLiteral("Петров\r\nИван\r\nПетрович\r\npetrov\r\nWS-7\r\n5.3.24 09:07\r\n5.3.24 09:07"));
    EXPECT_EQ(list.onlineUserText(&stranger), QString());
}

TEST(ServerInstances, UserListFileHoldsTheGrid)
{
    QTemporaryDir dir;
    TServerInstances list;
    int a = 0;
    list.add(entry(&a, "Петров", "petrov", EncodeDateTime(2024, 3, 5, 9, 7, 0, 0)));
    const QString path = dir.path() + QStringLiteral("/kzusrlst.txt");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));  // an earlier, longer file is replaced
    old.close();
    list.writeUserList(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(f.readAll()),
        QStringLiteral("2\r\n") + kHeadings +
            QStringLiteral("\r\n0\r\n0\r\nПетров\r\nИван\r\nПетрович\r\npetrov\r\n10.1.2.3 (WS-7)\r\n5.3.24, 09:07\r\n"
                           "5.3.24, 09:07\r\n0\r\n0"));
    EXPECT_THROW(list.writeUserList(dir.path() + QStringLiteral("/no/such/dir/kzusrlst.txt")), Exception);
}
