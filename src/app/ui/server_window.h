#pragma once
// The server window: two pages (the online users and the settings' value lists), a
// version panel, and the tray icon through which it is shown. It shows a
// ServerWindowModel and hands every change of a row to it.
#include "core/process/settings.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <map>

class QCloseEvent;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class ServerSettingsModel;
class ServerWindowModel;

// The window's connection tests; each raises with the failure's text.
struct ConnectionChecks {
    std::function<void(const ServerSettingsModel&)> database;
    std::function<void(const QString& address)> ago1;
    std::function<void(const QString& address)> grivon;
};

class ServerWindow : public QWidget {
    Q_OBJECT
public:
    ServerWindow(ServerWindowModel& model, ConnectionChecks checks, QWidget* parent = nullptr);
    ~ServerWindow() override;

    // Shows the window from the tray (double-click on the icon, or "Показать").
    void showFromTray();
    // Hides the window and keeps only the tray icon.
    void hideToTray();

    // Where the test buttons' messages go (a message box unless replaced).
    using MessageSink = std::function<void(QMessageBox::Icon icon, const QString& caption, const QString& text)>;
    void setMessageSink(MessageSink sink) { messages_ = std::move(sink); }

    QSystemTrayIcon* trayIcon() const { return tray_; }
    QTabWidget* pages() const { return pages_; }
    QTableWidget* onlineGrid() const { return grid_; }
    QTableWidget* valueList(SettingList list) const;
    // The database list's last row: where the database in use lives (not a setting).
    QTableWidgetItem* databaseLocationItem() const { return location_; }
    QPushButton* databaseTestButton() const { return testDatabase_; }
    QPushButton* serversTestButton() const { return testServers_; }
    // The row of a setting in its value list, -1 when it has none.
    int rowOf(Setting id) const;

    static QIcon serverIcon();

signals:
    // The window was closed: the settings are saved and the server ends.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildOnlinePage();
    QWidget* buildSettingsPage();
    QTableWidget* buildValueList(SettingList list);
    void buildTray();
    void refreshGrid();
    void refreshLists();
    void fitToContents();
    void rowEdited(Setting id, const QString& value);
    void testDatabase();
    void testServers();
    void message(QMessageBox::Icon icon, const QString& caption, const QString& text);

    ServerWindowModel& model_;
    ConnectionChecks checks_;
    MessageSink messages_;
    QTabWidget* pages_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::map<SettingList, QTableWidget*> lists_;
    std::map<Setting, std::pair<QTableWidget*, int>> rows_;
    QPushButton* testDatabase_ = nullptr;
    QPushButton* testServers_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QTableWidgetItem* location_ = nullptr;  // the database list's row of the database in use
    bool refreshing_ = false;
    bool closing_ = false;
};
