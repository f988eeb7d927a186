// The server window's widgets over its model: what it shows and what a change in a
// value list does. Runs on the offscreen platform and, as test_app_xvfb, on Xvfb.
#include "app/ui/server_runtime.h"
#include "app/ui/server_window.h"
#include "core/process/server_window_model.h"
#include "platform/datetime.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "support/qt_gui_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>

#include <thread>

namespace {

// Drives the real server window and its model in one process and checks what the widgets show
// against what the settings file holds. SetUp seeds kem3.ini in a temporary home, and open() then
// builds the model, creates it and puts the window on top, so a test must write extra settings
// before open(). Tests act through table items, cell widgets, buttons and the tray icon, then read
// back with cell() or iniValue(). Messages are collected in shown rather than opened as dialogs,
// and the connection checks can be replaced by lambdas.
struct Shown {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

class ServerWindowUi : public ::testing::Test {
protected:
    // Provider "0" is a value the model normalises, so the tests can tell shown from saved: the
    // window has "Microsoft" while the file keeps "0" until a save.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        setExeDir(home.path());
        ini = home.path() + QStringLiteral("/kem3.ini");
        IniFile f(ini);
        f.writeString(QStringLiteral("PELNO"), QStringLiteral("IP"), QStringLiteral("10.0.0.3"));
        f.writeString(QStringLiteral("Database"), QStringLiteral("Provider"), QStringLiteral("0"));
        f.writeString(QStringLiteral("DebugLog"), QStringLiteral("MaxLines"), QStringLiteral("500"));
    }
    void TearDown() override
    {
        // The window was built on a reference to the model and must go first. The executable
        // folder is reset as well, because the temporary home is about to be deleted.
        window.reset();
        model.reset();
        setExeDir(QString());
    }

    // Local mode is switched on by a value in zuvorecord.ini, which has to be written before the
    // model is created. It enables the database list and its test button.
    void open(bool localMode = false)
    {
        if (localMode)
            IniFile(home.path() + QStringLiteral("/zuvorecord.ini"))
                .writeString(QStringLiteral("ZuvoRecord"), QStringLiteral("ZuvoRecord"), QStringLiteral("1"));
        ServerWindowModel::Options o;
        o.settingsFileName = ini;
        o.registryFileName = home.path() + QStringLiteral("/zuvorecord.ini");
        o.homeDir = home.path() + QLatin1Char('/');
        o.debugLog = &log;
        // These tests need no exports server, so no port is taken.
        o.startFtpServer = false;
        model = std::make_unique<ServerWindowModel>(o);
        model->create();
        window = std::make_unique<ServerWindow>(*model, checks);
        // A modal message box would block the test until someone answered it; the sink records
        // icon, caption and text for later comparison.
        window->setMessageSink([this](QMessageBox::Icon i, const QString& c, const QString& t) {
            shown.push_back({i, c, t});
        });
    }
    // Returns the text of the value column whichever way the row is edited: pick list, line edit
    // or plain item. The widgets are tried first; qobject_cast gives null for a missing widget or
    // one of another class, so a plain row falls through to its item.
    QString cell(SettingList list, Setting id)
    {
        QTableWidget* t = window->valueList(list);
        const int r = window->rowOf(id);
        if (auto* combo = qobject_cast<QComboBox*>(t->cellWidget(r, 1)))
            return combo->currentText();
        if (auto* edit = qobject_cast<QLineEdit*>(t->cellWidget(r, 1)))
            return edit->text();
        return t->item(r, 1)->text();
    }
    // Opens the file anew on each call, so the result is what has been saved and not what the
    // window or model holds in memory.
    QString iniValue(const char* section, const char* key)
    {
        return IniFile(ini).readString(QString::fromLatin1(section), QString::fromLatin1(key));
    }

    QTemporaryDir home;
    QString ini;
    DebugLog log;
    ConnectionChecks checks;
    // Declared before window, so that even without TearDown the window would be destroyed ahead of
    // the model it refers to.
    std::unique_ptr<ServerWindowModel> model;
    std::unique_ptr<ServerWindow> window;
    std::vector<Shown> shown;
};

}  // namespace

TEST_F(ServerWindowUi, StartsHiddenAndOpensFromTheTrayWithTheSettingsOfTheFile)
{
    open();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Автоматизированная система КЕМ ЗУВО"));
    ASSERT_NE(window->trayIcon(), nullptr);
    EXPECT_EQ(window->trayIcon()->toolTip(), window->windowTitle());

    // Stands in for a double click on the tray icon, which the offscreen platform cannot deliver.
    emit window->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // The design size, or more where the lists' texts need it.
    EXPECT_GE(window->width(), 615);
    EXPECT_GE(window->height(), 372);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("versionPanel"))->text(), QStringLiteral("Версия 3,451"));
    EXPECT_EQ(window->pages()->tabText(0), QStringLiteral("Пользователи-онлайн"));
    EXPECT_EQ(window->pages()->tabText(1), QStringLiteral("Настройки"));
    EXPECT_EQ(window->pages()->currentIndex(), 0);

    EXPECT_EQ(cell(SettingList::Servers, Setting::PelnoIP), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(cell(SettingList::Servers, Setting::GrivonServerIP), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(cell(SettingList::Database, Setting::Provider), QStringLiteral("Microsoft"));  // "0" normalised
    // Outside local mode the database name is shown as "*", and the list and its test button are
    // disabled.
    EXPECT_EQ(cell(SettingList::Database, Setting::DatabaseName), QStringLiteral("*"));
    EXPECT_EQ(cell(SettingList::Logs, Setting::DebugLogMaxLines), QStringLiteral("500"));
    EXPECT_EQ(cell(SettingList::Updates, Setting::UpdatePeriod), QStringLiteral("30"));
    EXPECT_FALSE(window->valueList(SettingList::Database)->isEnabled());
    EXPECT_FALSE(window->databaseTestButton()->isEnabled());
    EXPECT_TRUE(window->valueList(SettingList::Logs)->isEnabled());
    QTableWidget* servers = window->valueList(SettingList::Servers);
    EXPECT_EQ(servers->horizontalHeaderItem(0)->text(), QStringLiteral("Параметр"));
    EXPECT_EQ(servers->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    EXPECT_EQ(servers->item(window->rowOf(Setting::PelnoIP), 0)->text(), QStringLiteral("Сервер АГО-1"));
    EXPECT_EQ(iniValue("Database", "Provider"), QStringLiteral("0"));  // nothing saved by opening

    // Pictures of both pages are written only when the variable is set; an ordinary run skips
    // this.
    if (const char* dir = std::getenv("ZUVO_SCREENSHOT_DIR")) {
        window->pages()->setCurrentIndex(1);
        QApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/server-window-settings.png"));
        window->pages()->setCurrentIndex(0);
        QApplication::processEvents();
        window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/server-window-online.png"));
    }
}

TEST_F(ServerWindowUi, ChangeInAValueListIsSavedToTheFile)
{
    open();
    window->showFromTray();
    QTableWidget* servers = window->valueList(SettingList::Servers);
    // Setting the item's text is what an edit in the grid amounts to; the value must be in the
    // file by the time the call returns, with no separate save step.
    servers->item(window->rowOf(Setting::GrivonServerIP), 1)->setText(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(iniValue("GrivonServer", "IP"), QStringLiteral("10.0.0.7"));
    // The normalised rows went into the file with that save.
    EXPECT_EQ(iniValue("Database", "Provider"), QStringLiteral("Microsoft"));

    auto* mode = qobject_cast<QComboBox*>(
        window->valueList(SettingList::Updates)->cellWidget(window->rowOf(Setting::ClientUpdateMode), 1));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->count(), 3);
    mode->setCurrentText(QStringLiteral("Не проверять"));
    // The mode chosen in the pick list is stored as its text, under the key UpdatePeriod of
    // ClientUpdates.
    EXPECT_EQ(iniValue("ClientUpdates", "UpdatePeriod"), QStringLiteral("Не проверять"));

    auto* debug = qobject_cast<QComboBox*>(
        window->valueList(SettingList::Logs)->cellWidget(window->rowOf(Setting::DebugLogOperate), 1));
    ASSERT_NE(debug, nullptr);
    debug->setCurrentText(QStringLiteral("Да"));
    EXPECT_EQ(iniValue("DebugLog", "Operate"), QStringLiteral("Да"));
    // The change must also reach the DebugLog object handed over in open(), so that logging starts
    // at once and not at the next start.
    EXPECT_TRUE(log.isOn());
}

TEST_F(ServerWindowUi, LocalModeShowsTheDatabaseListAndHidesThePassword)
{
    // Written before open(), because the model reads the file when it is created.
    IniFile(ini).writeString(QStringLiteral("Connection"), QStringLiteral("Password"), QStringLiteral("s3cret"));
    open(true);
    EXPECT_TRUE(window->valueList(SettingList::Database)->isEnabled());
    EXPECT_TRUE(window->databaseTestButton()->isEnabled());
    auto* password = qobject_cast<QLineEdit*>(
        window->valueList(SettingList::Database)->cellWidget(window->rowOf(Setting::ConnectionPassword), 1));
    ASSERT_NE(password, nullptr);
    // The row holds the real text and only its display is masked, so text() still returns the
    // password.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), QStringLiteral("s3cret"));
    password->setText(QStringLiteral("n3w"));
    // setText() does not emit editingFinished, which Qt sends when the user presses Enter or
    // leaves the field, so the test emits it to trigger the save.
    emit password->editingFinished();
    EXPECT_EQ(iniValue("Connection", "Password"), QStringLiteral("n3w"));
}

TEST_F(ServerWindowUi, OnlineGridFollowsLoginsFromOtherThreads)
{
    open();
    QTableWidget* grid = window->onlineGrid();
    // An empty list still has one blank row. The first login fills it, so the count stays 1 below,
    // and the removal blanks it again.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->columnCount(), 7);
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), QStringLiteral("Последняя активность"));
    EXPECT_EQ(grid->columnWidth(4), 132);
    int session = 0;
    // Logins arrive on threads other than the one that owns the widgets. The test joins the thread
    // first and then runs the event loop, which gives the window its chance to update the grid on
    // its own thread.
    std::thread login([&] {
        TServerInstance e;
        // The address serves as the key of the entry: remove() is later called with the same
        // pointer. The value of session is not used.
        e.Instance = &session;
        e.LastName = QStringLiteral("Петров");
        e.Login = QStringLiteral("petrov");
        e.IP = QStringLiteral("10.1.2.3");
        e.Host = QStringLiteral("WS-7");
        e.LoginTime = EncodeDateTime(2024, 3, 5, 9, 7, 0, 0);
        model->instances().add(e);
    });
    login.join();
    QApplication::processEvents();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Петров"));
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("10.1.2.3 (WS-7)"));
    // Day and month have no leading zero, the year has two digits and the time is padded: 5 March
    // 2024, 9:07 becomes "5.3.24, 09:07".
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("5.3.24, 09:07"));
    model->instances().remove(&session);
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 0)->text(), QString());
}

// Every caption and value of a value list shows whole: its column is as wide as its
// text (a pick list as its box), and the list and the window hold the columns.
void expectListFits(ServerWindow& window, SettingList list)
{
    QTableWidget* table = window.valueList(list);
    ASSERT_NE(table, nullptr);
    const QFontMetrics fm = table->fontMetrics();
    // The needed width is the size hint for a row with a widget and the text's advance for a plain
    // item. A row with neither needs 0 and passes. The text is kept only for the failure message.
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString caption = table->item(r, 0)->text();
        EXPECT_GE(table->columnWidth(0), fm.horizontalAdvance(caption)) << caption.toStdString();
        int value = 0;
        QString text;
        if (QWidget* w = table->cellWidget(r, 1))
            value = w->sizeHint().width();
        else if (table->item(r, 1))
            value = fm.horizontalAdvance(text = table->item(r, 1)->text());
        EXPECT_GE(table->columnWidth(1), value) << caption.toStdString() << ": " << text.toStdString();
    }
    // Nothing scrolled out of sight, nothing cut by the window.
    EXPECT_GE(table->viewport()->width(), table->columnWidth(0) + table->columnWidth(1) - 1);
    // length() is the sum of all row heights, so the comparison fails as soon as the list would
    // have to scroll. It needs a finished layout: show the window and process events before
    // calling this function.
    EXPECT_GE(table->viewport()->height(), table->verticalHeader()->length());
    // The table sits inside nested widgets, so its corner is mapped to window coordinates before
    // it is compared with the window's rectangle.
    const QRect inWindow(table->mapTo(&window, QPoint(0, 0)), table->size());
    EXPECT_TRUE(window.rect().contains(inWindow)) << int(list);
}

TEST_F(ServerWindowUi, TheDatabaseListShowsTheEngineAndTheDatabaseInUseAndEveryTextFits)
{
    // The embedded database, the file naming none: the name the server objects use.
    open(true);
    window->showFromTray();
    window->pages()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(cell(SettingList::Database, Setting::DatabaseEngine), QStringLiteral("SQLite"));
    EXPECT_EQ(cell(SettingList::Database, Setting::DatabaseName), QStringLiteral("NRVK9476"));
    QTableWidget* database = window->valueList(SettingList::Database);
    EXPECT_EQ(database->item(window->rowOf(Setting::DatabaseEngine), 0)->text(), QStringLiteral("СУБД"));
    // The location row is reached through its item, not through rowOf(), and the row number is
    // then taken from that item.
    ASSERT_NE(window->databaseLocationItem(), nullptr);
    EXPECT_EQ(database->item(window->databaseLocationItem()->row(), 0)->text(), QStringLiteral("Размещение БД"));
    EXPECT_EQ(window->databaseLocationItem()->text(), home.path() + QStringLiteral("/DATA/"));
    for (SettingList list : {SettingList::Servers, SettingList::Updates, SettingList::Logs, SettingList::Database})
        expectListFits(*window, list);
    EXPECT_TRUE(iniValue("Database", "Engine").isEmpty());  // shown, not written

    // A PostgreSQL server of a long host name: its host, port and database, and neither
    // its login nor its password.
    window.reset();
    // Window and model are torn down in the same order as in TearDown. The new settings are picked
    // up by the fresh model that the next open() creates.
    model.reset();
    IniFile(ini).writeString(QStringLiteral("Database"), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    // The quoted password contains a space, so cutting the string at blanks would leave "pg'"
    // behind. No dbname is given, and the location text adds the default NRVK9476.
    IniFile(ini).writeString(QStringLiteral("Database"), QStringLiteral("PgConnection"),
                             QStringLiteral("host=bridge-register-database.central.railway.example port=5433 "
                                            "user=zuvo password='s3cret pg'"));
    open(true);
    window->showFromTray();
    window->pages()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(cell(SettingList::Database, Setting::DatabaseEngine), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(window->databaseLocationItem()->text(),
              QStringLiteral("host=bridge-register-database.central.railway.example port=5433 dbname=NRVK9476"));
    // The earlier pointer belonged to the window that was destroyed, so the table has to be
    // fetched again.
    database = window->valueList(SettingList::Database);
    for (int r = 0; r < database->rowCount(); ++r) {
        // Rows edited by a widget may have no item in the value column; those are skipped.
        if (database->item(r, 1)) {
            EXPECT_FALSE(database->item(r, 1)->text().contains(QStringLiteral("s3cret")));
        }
    }
    for (SettingList list : {SettingList::Servers, SettingList::Updates, SettingList::Logs, SettingList::Database})
        expectListFits(*window, list);

    // Choosing the engine in the list writes it.
    auto* engine = qobject_cast<QComboBox*>(database->cellWidget(window->rowOf(Setting::DatabaseEngine), 1));
    ASSERT_NE(engine, nullptr);
    engine->setCurrentText(QStringLiteral("SQLite"));
    EXPECT_EQ(iniValue("Database", "Engine"), QStringLiteral("SQLite"));
    QApplication::processEvents();
    // Switching the engine back also changes the location row, from the server's host and port to
    // the local data folder.
    EXPECT_EQ(window->databaseLocationItem()->text(), home.path() + QStringLiteral("/DATA/"));
}

TEST_F(ServerWindowUi, TheOnlineGridShowsAHostNameWhole)
{
    open();
    int session = 0;
    TServerInstance e;
    e.Instance = &session;
    e.LastName = QStringLiteral("Петров");
    e.Login = QStringLiteral("petrov");
    e.IP = QStringLiteral("10.1.2.3");
    e.Host = QStringLiteral("workstation-bridges-07.distance-12.railway.local");
    e.LoginTime = EncodeDateTime(2024, 3, 5, 9, 7, 0, 0);
    model->instances().add(e);
    QApplication::processEvents();
    QTableWidget* grid = window->onlineGrid();
    const QString host = grid->item(0, 4)->text();
    EXPECT_TRUE(host.endsWith(QStringLiteral("(workstation-bridges-07.distance-12.railway.local)")));
    EXPECT_GE(grid->columnWidth(4), grid->fontMetrics().horizontalAdvance(host));
    // Only the column that needs room grows: column 4 widens for the host name while column 0
    // stays at 111.
    EXPECT_EQ(grid->columnWidth(0), 111);  // a short text keeps the design width
    // The entry holds the address of a local variable, so it is taken out before that variable
    // goes out of scope.
    model->instances().remove(&session);
}

TEST_F(ServerWindowUi, TestButtonsTellTheOutcomeOfEachPeer)
{
    QStringList asked;
    checks.ago1 = [&](const QString& a) { asked << a; };
    // A check reports success by returning and failure by throwing; the exception's message
    // becomes the end of the text shown. This one records the address first, so the test sees that
    // it was asked.
    checks.grivon = [&](const QString& a) {
        asked << a;
        throw Exception(QStringLiteral("Connection refused"));
    };
    checks.database = [](const ServerSettingsModel&) { throw Exception(QStringLiteral("нет файла")); };
    // Local mode is needed for the last part, since the database test button is disabled
    // otherwise.
    open(true);
    window->serversTestButton()->click();
    // One click asks both peers in this order, with the address from the file and the default one,
    // and each produces a message of its own.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("10.0.0.3"), QStringLiteral("127.0.0.1")}));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(shown[0].text, QStringLiteral("Соединение c АГО-1 успешно!"));
    EXPECT_EQ(shown[1].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[1].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Ошибка соединения с Grivon: Connection refused"));

    window->databaseTestButton()->click();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[2].text,
              QStringLiteral("Не удалось соединится с базой данных.\r\nСообщение об ошибке: \r\nнет файла"));
    checks.database = [](const ServerSettingsModel&) {};
}

TEST_F(ServerWindowUi, MinimisingHidesAndClosingSavesAndEnds)
{
    open();
    window->showFromTray();
    QApplication::processEvents();
    window->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    // A second pass handles whatever the first one queued in response to the state change.
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());

    int closed = 0;
    QObject::connect(window.get(), &ServerWindow::closed, [&] { ++closed; });
    window->showFromTray();
    window->close();
    // Exactly one signal is expected for one close. The close also saves, which the normalised
    // provider in the file shows, while MaxLines keeps its 500.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(iniValue("Database", "Provider"), QStringLiteral("Microsoft"));
    EXPECT_EQ(iniValue("DebugLog", "MaxLines"), QStringLiteral("500"));
}

TEST_F(ServerWindowUi, ServersOwnChecksReachTheEmbeddedDatabaseAndTellUnreachablePeers)
{
    // The system picks a port and the probe is closed again, which leaves an address on which
    // nothing listens, so connecting to it fails.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    IniFile(ini).writeString(QStringLiteral("PELNO"), QStringLiteral("IP"), closed);
    // An address made only of blanks counts as not set and gets its own message below.
    IniFile(ini).writeString(QStringLiteral("GrivonServer"), QStringLiteral("IP"), QStringLiteral("  "));
    // Replaces the empty checks of the fixture by the ones the server really uses; this has to
    // precede open(), where they are handed to the window.
    checks = ServerRuntime::defaultChecks();
    open(true);
    window->databaseTestButton()->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Информация"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Соединение успешно!"));

    window->serversTestButton()->click();
    // One message from the database test plus one for each of the two peers.
    ASSERT_EQ(shown.size(), 3u);
    // Only the beginning is compared, because the rest is the error text of the failed connection.
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("Ошибка соединения с АГО-1: "))) << shown[1].text.toStdString();
    EXPECT_EQ(shown[2].text, QStringLiteral("Ошибка соединения с Grivon: адрес не задан"));
}
