// The server object before and without a login: its small properties, the module
// references it hands out, the log switches and the settings it answers with.
#include "server_fixture.h"

#include "core/data/delta.h"
#include "core/process/settings.h"
#include "modules/document_context.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

// The object here has not logged in, and the tests that need a session call ConnectAs themselves.
// The engine is fixed, since little of this depends on it. home stands before app because app is
// built from its environment.
struct ServerObject : ::testing::Test {
    ServerHome home{DbEngine::SQLite};
    TZuvoServerApplication app{home.env, "10.0.0.1"};
};

// A per-session module of a later subsystem: which session made it, and the order in
// which modules went.
std::vector<std::string> g_dropped;
// The constructor takes the session, which is what module<T>() passes when it makes a module. The
// destructor writes to g_dropped, so the order of removal can be read after the objects are gone.
struct FirstModule {
    explicit FirstModule(TZuvoServerApplication& s) : session(&s) { }
    ~FirstModule() { g_dropped.push_back("first"); }
    TZuvoServerApplication* session;
};
// Asking for the first module inside the constructor makes it at that moment, before this one is
// complete. The reference stays valid for the whole life of this module because modules are
// dropped in the reverse order.
struct SecondModule {
    explicit SecondModule(TZuvoServerApplication& s) : first(s.module<FirstModule>()) { }
    ~SecondModule() { g_dropped.push_back("second"); }
    FirstModule& first;  // made before it, dropped after it
};

}  // namespace

TEST_F(ServerObject, AnswersWithoutALogin)
{
    EXPECT_EQ(call(app, "Version").value.toString(), "3.45.1000");
    EXPECT_EQ(call(app, "CheckForLocal").value.toBool(), true);
    EXPECT_EQ(call(app, "CheckForXuq").value.toBool(), false);
    // The settings file names no port yet, so this is the default.
    EXPECT_EQ(call(app, "GetPortNumber").value.toString(), "211");
    IniFile(home.env.settingsFile).writeString("Connection", "Port", "4211");
    EXPECT_EQ(call(app, "GetPortNumber").value.toString(), "4211");  // read anew
    EXPECT_EQ(call(app, "UserID").value.toInt(), -1);
    EXPECT_EQ(call(app, "DOR_KOD").value.toInt(), -1);
    EXPECT_TRUE(call(app, "MigrationServStatus").value.isNull());
    EXPECT_EQ(app.userNames().lastName, "Анонимный");
    // Without a user the names are placeholders, and the thread id tells one anonymous session
    // from another.
    EXPECT_EQ(app.userNames().middleName, "№" + QString::number(app.threadId()));
    EXPECT_FALSE(app.database().isOpen());
    EXPECT_EQ(app.threadProgress(), -9999);
    EXPECT_EQ(callError(app, "OnlineUsersList"),
              "Операция OnlineUsersList недоступна: пользователь не вошел в систему");
}

TEST_F(ServerObject, TreeCachingReachesTheChangeLog)
{
    // Caching is on unless a client turns it off, and the switch can be read and set without a
    // login.
    EXPECT_TRUE(call(app, "TreeCachingEnabled").value.toBool());
    call(app, "set_TreeCachingEnabled", {false});
    EXPECT_FALSE(call(app, "TreeCachingEnabled").value.toBool());
    EXPECT_FALSE(app.treeCachingEnabled());

    // What the switch decides: whether saved changes stamp the structure's change
    // moments (BAL_SOD, BAL_OTS of IPI0.I_ZUVO) that the tree cache compares with. The
    // switch set before the login holds after it, and a change of it reaches the
    // session's change log at once.
    for (DbEngine engine : testenv::configuredEngines()) {
        SCOPED_TRACE(engine == DbEngine::SQLite ? "SQLite" : "PostgreSQL");
        // Each engine gets a home and a server object of its own. The fixture's pair is always
        // SQLite and serves only the checks above.
        ServerHome h{engine};
        TZuvoServerApplication s(h.env, "10.0.0.1");
        const QByteArray key(13, 'k');
        ExecuteStatement(h.db.connection,
                         "INSERT INTO IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO, C_ZUVO, DATE_ND, DATE_KD) "
                         "VALUES (7, :H, 101, '2000-01-01', '9999-12-31')",
                         {{"H", Variant::fromBytes(key)}});
        // The column is null until a change stamps it. It is read from the table at each call, so
        // the same check works after every save.
        auto stamped = [&] {
            return !SelectValue(h.db.connection, "SELECT BAL_SOD FROM IPI0.I_ZUVO WHERE I_ZUVO = 7").isClear();
        };
        // A new bridge row of structure 7, as a provider's delta carries it.
        auto saveBridgeRow = [&] {
            // The values given to addInserted below must follow this order of fields.
            DeltaBuilder b({makePacketField("I_ZUVO", ftInteger), makePacketField("H_I_ZUVO", ftVarBytes, 13),
                            makePacketField("DATE_ND", ftDate), makePacketField("DATE_KD", ftDate)});
            // The dates are day numbers counted from 1899-12-30: 36526 is 2000-01-01 and 2958465
            // is 9999-12-31, the same period as the structure's row above.
            b.addInserted({7, Variant::fromBytes(key), Variant::fromDate(36526), Variant::fromDate(2958465)});
            call(s, "LogDataChange", {variantToJson(Variant::fromBytes(b.finish())), "IPI0.I_MOSTTR", 31, 7});
        };

        // The switch is set before ConnectAs on purpose: the login must not put it back to its
        // default.
        call(s, "set_TreeCachingEnabled", {false});
        ASSERT_EQ(call(s, "ConnectAs", {"admin", "secret"}).value.at(1).toInt(), 2);
        // The change log has to be on, or the saves would write no change rows for the counts
        // below.
        call(s, "set_ChangeLogEnabled", {true});
        saveBridgeRow();
        EXPECT_FALSE(stamped());
        // The change itself is logged either way.
        EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = 10"), 1);

        call(s, "set_TreeCachingEnabled", {true});
        saveBridgeRow();
        EXPECT_TRUE(stamped());
        // One save stamps both columns, though the lambda looks at only one of them.
        EXPECT_FALSE(SelectValue(h.db.connection, "SELECT BAL_OTS FROM IPI0.I_ZUVO WHERE I_ZUVO = 7").isClear());
        EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = 10"), 2);

        // The stamps of the previous save are cleared first. Otherwise stamped() would stay true
        // whatever the last save does.
        ExecuteStatement(h.db.connection, "UPDATE IPI0.I_ZUVO SET BAL_SOD = NULL, BAL_OTS = NULL");
        call(s, "set_TreeCachingEnabled", {false});
        saveBridgeRow();
        EXPECT_FALSE(stamped());
    }
}

TEST_F(ServerObject, FreeMeTakesOnlyReferencesTheObjectHandedOut)
{
    auto module = std::make_shared<int>(5);
    // The weak pointer watches the module without owning it, so it shows the moment the last owner
    // lets go.
    std::weak_ptr<int> watch = module;
    const qint64 ref = app.handOut(module);
    // With the test's own pointer gone, the server object is the only owner, and the module lives
    // until its reference is freed.
    module.reset();
    EXPECT_FALSE(watch.expired());

    TZuvoServerApplication other(home.env, "10.0.0.2");
    // A reference is valid only in the object that handed it out. The other session gets an error,
    // and the module stays alive.
    const QString foreign = callError(other, "FreeMe", {double(ref)});
    EXPECT_TRUE(foreign.startsWith("Недопустимая ссылка на модуль сервера")) << foreign.toStdString();
    // Zero, small and negative numbers and the neighbour of a real reference are all refused, so a
    // number is looked up among those handed out and never used as it comes.
    for (double bad : {0.0, 1.0, -1.0, double(ref + 1)})
        EXPECT_FALSE(callError(app, "FreeMe", {bad}).isEmpty());
    EXPECT_FALSE(watch.expired());

    call(app, "FreeMe", {double(ref)});
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(callError(app, "FreeMe", {double(ref)}).isEmpty());  // not twice
}

TEST_F(ServerObject, LogSwitchesAreReadByAllAndWrittenAfterALogin)
{
    EXPECT_FALSE(call(app, "ChangeLogEnabled").value.toBool());
    EXPECT_FALSE(callError(app, "set_ChangeLogEnabled", {true}).isEmpty());
    EXPECT_FALSE(callError(app, "DebugLogClear").isEmpty());
    // The refused call must leave no trace in the settings file: the key still reads as the empty
    // default.
    EXPECT_EQ(Kem3Settings(home.env.settingsFile).ini().readString("Database", "ChangeLog", ""), "");

    call(app, "ConnectAs", {"admin", "secret"});
    call(app, "set_ChangeLogEnabled", {true});
    call(app, "set_DebugLogEnabled", {true});
    EXPECT_TRUE(call(app, "ChangeLogEnabled").value.toBool());
    EXPECT_TRUE(call(app, "DebugLogEnabled").value.toBool());
    // The settings are opened anew from the file, so this shows that the switch was saved and not
    // just kept in memory. It is stored as the words Да and Нет.
    EXPECT_EQ(Kem3Settings(home.env.settingsFile).ini().readString("Database", "ChangeLog", ""), "Да");
    call(app, "set_DebugLogEnabled", {false});
    EXPECT_EQ(Kem3Settings(home.env.settingsFile).ini().readString("DebugLog", "Operate", ""), "Нет");
}

TEST_F(ServerObject, ErrorTextsOfTheSession)
{
    call(app, "SetLastError", {"строка 1\r\nстрока 2"});
    // The stored text ends with a line break that the client did not send.
    EXPECT_EQ(call(app, "GetLastError").value.toString(), "строка 1\r\nстрока 2\r\n");
    call(app, "SetAdditionalErrorInfo", {"доп"});
    EXPECT_EQ(call(app, "GetAdditionalErrorInfo").value.toString(), "доп");
    // A failed operation leaves its report.
    callError(app, "FreeMe", {3});
    const QString report = call(app, "GetLastError").value.toString();
    EXPECT_TRUE(report.contains("Метод: FreeMe")) << report.toStdString();
    // The machine in the report is the peer address the object was made with, since no login has
    // given another.
    EXPECT_TRUE(report.contains("Машина: 10.0.0.1")) << report.toStdString();
}

TEST_F(ServerObject, ModulesAreMadeOnFirstUseAndGoWithTheNextLogin)
{
    // The list is global and other objects may have added to it, so it is emptied before the order
    // is checked.
    g_dropped.clear();
    ASSERT_EQ(ints(call(app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    // Only the second module is asked for; the first comes into being through its constructor, as
    // the next lines show.
    SecondModule& second = app.module<SecondModule>();
    EXPECT_EQ(&app.module<SecondModule>(), &second);
    EXPECT_EQ(&app.module<FirstModule>(), &second.first);
    EXPECT_EQ(second.first.session, &app);
    EXPECT_TRUE(g_dropped.empty());
    // The next login starts without the previous one's modules, the last made first.
    ASSERT_EQ(ints(call(app, "ConnectAs", {"admin", "secret"}).value)[0], 2);
    // The login has destroyed both modules, so the reference held in second must not be used from
    // here on.
    EXPECT_EQ(g_dropped, (std::vector<std::string>{"second", "first"}));
    {
        TZuvoServerApplication other(home.env, "10.0.0.2");
        // Each session has its own instance. This line also makes a new first module in app, which
        // stays alive past the block, so just one more "first" is expected after it.
        EXPECT_NE(&other.module<FirstModule>(), &app.module<FirstModule>());
        EXPECT_EQ(other.module<FirstModule>().session, &other);
    }
    // The other session's module went with it.
    EXPECT_EQ(g_dropped, (std::vector<std::string>{"second", "first", "first"}));
}

TEST(Operations, EveryRegisteredOperationIsOneOfTheInterface)
{
    for (const OperationSpec* op : operationRegistry().all()) {
        QString name = op->name;
        // A property setter is registered as set_ and the property's name, while the interface
        // lists the bare name. Dropping four characters turns set_ChangeLogEnabled into
        // ChangeLogEnabled.
        if (op->kind == OperationKind::PropertyPut)
            name = name.mid(4);
        EXPECT_TRUE(interfaceOperationNames().contains(name, Qt::CaseInsensitive)) << name.toStdString();
    }
    // The loop above would also pass with an empty registry, so a sample of operations must be
    // found by name.
    for (const char* name : {"ConnectAs", "ConnectAsEx", "RegisterEvent", "FreeMe", "GetLastError", "DirectConnect",
                             "RequestUserInfo", "OnlineUsersList", "ChangeLogEnabled", "set_ChangeLogEnabled"})
        EXPECT_NE(operationRegistry().find(name), nullptr) << name;
}

TEST_F(ServerObject, TextPreferencesLiveInTheProfilesOfTheSession)
{
    EXPECT_EQ(app.userPrefString("GRID_WIDTH", "100"), "100");  // no session yet
    // Reading without a session falls back to the default, but writing has no profile to go to and
    // throws.
    EXPECT_THROW(app.setUserPrefString("GRID_WIDTH", "120"), Exception);

    call(app, "ConnectAs", {"admin", "secret"});
    app.setUserPrefString("GRID_WIDTH", "120");
    app.setUserPrefString("UXML_QEL_URL", "http://qel/");  // common: the administrator may
    EXPECT_EQ(app.userPrefString("GRID_WIDTH", "100"), "120");
    // The number in the file name is the user's id, here 1 for the administrator.
    QFile user(home.homeDir + "UPROFILES/uprofile1.xml");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_TRUE(user.readAll().contains("<GRID_WIDTH>120</GRID_WIDTH>"));
    QFile common(home.homeDir + "UPROFILES/commonprofile.xml");
    ASSERT_TRUE(common.open(QIODevice::ReadOnly));
    EXPECT_TRUE(common.readAll().contains("http://qel/"));

    // Another user (status 20) reads the common value and cannot change it.
    TZuvoServerApplication other(home.env, "10.0.0.3");
    call(other, "ConnectAs", {"дорожник", "пароль-3"});
    EXPECT_EQ(other.userPrefString("UXML_QEL_URL", ""), "http://qel/");
    // The call is expected to return without an exception, while the common profile keeps its
    // value.
    other.setUserPrefString("UXML_QEL_URL", "http://evil/");
    // The file was read to its end before, so it has to be rewound to be read again.
    common.seek(0);
    EXPECT_FALSE(common.readAll().contains("evil"));
}

// A document requested in a session knows the documentation service of the server's
// settings and the limits of a call, read when the document is requested.
TEST_F(ServerObject, DocumentsKnowTheDocumentationServiceOfTheSettings)
{
    EXPECT_TRUE(app.documentContext().qelConfiguredRoot.isEmpty());
    IniFile ini(home.env.settingsFile);
    ini.writeString("QEL", "ServiceUrl", "http://qel-test:9608");
    ini.writeString("QEL", "CaCertificates", "/etc/qel.pem");
    ini.writeString("Limits", "QelTimeout", "17");
    ini.writeString("Limits", "QelMaxResponseSize", "4096");
    // The context is taken after the settings are written. The limits are stored as text and come
    // back as numbers.
    const DocumentContext context = app.documentContext();
    EXPECT_EQ(context.qelConfiguredRoot, "http://qel-test:9608");
    EXPECT_EQ(context.qelOptions.timeoutSeconds, 17);
    EXPECT_EQ(context.qelOptions.maxResponseBytes, 4096);
    EXPECT_EQ(context.qelOptions.caCertificatesFile, "/etc/qel.pem");
    EXPECT_EQ(context.profileStrings.count("UXML_QEL_URL"), 0u) << "no profile before a login";
}
