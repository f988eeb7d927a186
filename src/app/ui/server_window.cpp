/*
 * Builds and runs a fixed-size window with two tabs: a grid of server instances and a page of
 * setting lists that can be edited. Texts come from the model through refreshGrid() and
 * refreshLists(); its change callbacks only queue these two, so widgets are touched in the
 * window's own thread. An edit goes the other way, through rowEdited() into the model's settings,
 * and refreshing_ keeps texts the window sets itself from being saved as edits. Minimising hides
 * the window, and closing it shuts the model down once before closed() is emitted.
 */
#include "app/ui/server_window.h"

#include "app/texts.h"
#include "core/process/error_report.h"
#include "core/process/server_window_model.h"
#include "core/texts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kClientWidth = 615;
constexpr int kClientHeight = 372;
// Starting widths by column index. Both loops over TServerInstances::kColumns read this array, so
// it needs an entry for each column of the grid.
constexpr int kGridWidths[] = {111, 83, 104, 80, 132, 124, 114};
// What a cell adds to its text's width (the item view's margins on both sides).
constexpr int kCellMargins = 12;

// The heading above a list on the settings page; SettingList::None gives an empty text.
QString listHeading(SettingList list)
{
    switch (list) {
    case SettingList::Servers: return textOf(AppText::ServersList);
    case SettingList::Updates: return textOf(AppText::UpdatesList);
    case SettingList::Logs: return textOf(AppText::LogsList);
    case SettingList::Database: return textOf(AppText::DatabaseList);
    case SettingList::None: break;
    }
    return QString();
}

// A push button drawn as a link. It is made without a parent, and the layout it is added to gives
// it one. The disabled colour matters for the database test, whose button refreshLists() switches
// off together with its list.
QPushButton* linkButton(const QString& text)
{
    auto* b = new QPushButton(text);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: none; }"
                                    "QPushButton:disabled { color: palette(mid); }"));
    return b;
}

}  // namespace

// The order matters: the pages create the grid, the lists and the buttons that the refreshes write
// to, and the window is centred only after fitToContents() has set its final size. The model is
// held by reference and must outlive the window.
ServerWindow::ServerWindow(ServerWindowModel& model, ConnectionChecks checks, QWidget* parent)
    : QWidget(parent), model_(model), checks_(std::move(checks))
{
    setWindowTitle(model_.caption());
    setWindowIcon(serverIcon());

    refreshing_ = true;  // building the lists sets their cells: no saving yet
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch();
    auto* version = new QLabel(model_.versionPanelText());
    version->setObjectName(QStringLiteral("versionPanel"));
    version->setFrameShape(QFrame::Panel);
    version->setFrameShadow(QFrame::Sunken);
    top->addWidget(version);
    layout->addLayout(top);

    pages_ = new QTabWidget;
    pages_->setDocumentMode(true);  // flat tabs
    pages_->addTab(buildOnlinePage(), textOf(AppText::OnlinePage));
    pages_->addTab(buildSettingsPage(), textOf(AppText::Settings));
    layout->addWidget(pages_);

    auto* showOnline = new QAction(textOf(AppText::ShowOnline), this);
    showOnline->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    connect(showOnline, &QAction::triggered, this, [this] { pages_->setCurrentIndex(0); });
    auto* showSettings = new QAction(textOf(AppText::Settings), this);
    showSettings->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    connect(showSettings, &QAction::triggered, this, [this] { pages_->setCurrentIndex(1); });
    addActions({showOnline, showSettings});
    // Goes through the action's own handler, so the window opens on the same page that Ctrl+1
    // selects.
    showOnline->trigger();

    // The model may change from a session's thread (a client switching a log, a
    // login): the window refreshes in its own thread.
    model_.instances().setOnChanged([this] {
        // With the window as context object, a refresh still queued when the window is destroyed
        // is dropped instead of running on a dead object.
        QMetaObject::invokeMethod(
            this, [this] { refreshGrid(); }, Qt::QueuedConnection);
    });
    model_.settings().setOnChanged([this] {
        QMetaObject::invokeMethod(
            this, [this] { refreshLists(); }, Qt::QueuedConnection);
    });
    refreshGrid();
    // Fills the value cells that buildValueList() left empty and clears refreshing_ at its end;
    // from here on edits are saved.
    refreshLists();

    buildTray();
    fitToContents();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Sets the state only: nothing here calls show(). showFromTray() takes the minimised flag off
    // again.
    setWindowState(Qt::WindowMinimized);
}

// The callbacks hold a pointer to this window while the model lives on, so they are taken out
// before the window is gone.
ServerWindow::~ServerWindow()
{
    model_.instances().setOnChanged({});
    model_.settings().setOnChanged({});
}

QIcon ServerWindow::serverIcon()
{
    // An arch bridge over water.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2f, 0x6f, 0xb3));
    p.setPen(Qt::NoPen);
    p.drawRect(0, 24, 32, 8);
    p.setBrush(QColor(0x8a, 0x4b, 0x2a));
    p.drawRect(1, 9, 30, 5);
    p.setPen(QPen(QColor(0x8a, 0x4b, 0x2a), 3));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: 0 to 180 * 16
    // = 2880 is the upper half of the ellipse. Its box starts at y = 12 and is 24 high, so the arc
    // ends at y = 24, where the blue strip begins.
    p.drawArc(QRect(5, 12, 22, 24), 0, 180 * 16);
    p.drawLine(4, 14, 4, 26);
    p.drawLine(28, 14, 28, 26);
    // The painter has to release the pixmap before the icon takes it.
    p.end();
    return QIcon(pm);
}

QWidget* ServerWindow::buildOnlinePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(textOf(AppText::UsersHeading));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    // Starts with no rows; refreshGrid() adds them and widens the columns to their texts.
    grid_ = new QTableWidget(0, TServerInstances::kColumns);
    grid_->setObjectName(QStringLiteral("OnlineGrid"));
    grid_->setHorizontalHeaderLabels(TServerInstances::columnHeadings());
    grid_->verticalHeader()->hide();  // no fixed column
    grid_->verticalHeader()->setDefaultSectionSize(16);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < TServerInstances::kColumns; ++c)
        grid_->setColumnWidth(c, kGridWidths[c]);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(grid_);
    return page;
}

// Builds the two-column table of one list and notes in rows_ where each setting stands. The kind
// of value cell follows from the row: a combo box for a pick list, a masked line edit for the
// password, a plain item otherwise. The values themselves are left to refreshLists().
QTableWidget* ServerWindow::buildValueList(SettingList list)
{
    const std::vector<ServerSettingsModel::Row> rows = model_.settings().rows(list);
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 2);
    table->setHorizontalHeaderLabels({textOf(AppText::ParameterColumn), textOf(AppText::ValueColumn)});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(17);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setFixedHeight(18);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ServerSettingsModel::Row& row = rows[r];
        auto* caption = new QTableWidgetItem(row.caption);
        // Enabled alone leaves out the editable and selectable flags, so a caption can't be
        // changed in place.
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setToolTip(row.caption);
        table->setItem(r, 0, caption);
        // The place is kept as a plain row number, so nothing may sort the table or insert a row
        // above this one later.
        rows_[row.id] = {table, r};
        // The handlers below outlive rows, which is local to this call, so they capture this copy
        // and not the row.
        const Setting id = row.id;
        if (!row.pickList.isEmpty()) {
            auto* combo = new QComboBox;
            combo->addItems(row.pickList);
            // Connected after addItems(), because adding to an empty combo box selects the first
            // entry and would report it as a change.
            connect(combo, &QComboBox::currentTextChanged, this,
                    [this, id](const QString& text) { rowEdited(id, text); });
            table->setCellWidget(r, 1, combo);
        } else if (id == Setting::ConnectionPassword) {
            // A password is never shown on the screen.
            auto* edit = new QLineEdit;
            edit->setEchoMode(QLineEdit::Password);
            edit->setFrame(false);
            // Saves when Enter is pressed or the field loses focus, not at each key.
            connect(edit, &QLineEdit::editingFinished, this, [this, id, edit] { rowEdited(id, edit->text()); });
            table->setCellWidget(r, 1, edit);
        } else {
            table->setItem(r, 1, new QTableWidgetItem);
        }
    }
    if (list == SettingList::Database) {
        // Where the database in use lives (derived from the rows above; not edited).
        const int r = table->rowCount();
        table->insertRow(r);
        auto* caption = new QTableWidgetItem(textOf(AppText::DatabaseLocation));
        caption->setFlags(Qt::ItemIsEnabled);
        table->setItem(r, 0, caption);
        location_ = new QTableWidgetItem;
        location_->setFlags(Qt::ItemIsEnabled);
        table->setItem(r, 1, location_);
    }
    // Serves the plain items only; combo boxes and the line edit call rowEdited() themselves. The
    // signal also fires when code changes an item, hence the test of refreshing_, and captions in
    // column 0 are passed over.
    connect(table, &QTableWidget::itemChanged, this, [this, table](QTableWidgetItem* item) {
        if (refreshing_ || item->column() != 1)
            return;
        // rows_ is keyed by setting, so the cell is looked up backwards, by table and row number.
        for (const auto& [id, where] : rows_) {
            if (where.first == table && where.second == item->row()) {
                rowEdited(id, item->text());
                return;
            }
        }
    });
    lists_[list] = table;
    return table;
}

QWidget* ServerWindow::buildSettingsPage()
{
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    left->setSpacing(2);
    right->setSpacing(2);
    // Stacks heading, list and optional button. The stretch of 1 gives spare height to the lists,
    // not to the headings or buttons.
    auto addList = [this](QVBoxLayout* to, SettingList list, QPushButton* button) {
        to->addWidget(new QLabel(listHeading(list)));
        to->addWidget(buildValueList(list), 1);
        if (button)
            to->addWidget(button, 0, Qt::AlignRight);
    };
    testServers_ = linkButton(textOf(AppText::TestServers));
    testDatabase_ = linkButton(textOf(AppText::TestDatabase));
    connect(testServers_, &QPushButton::clicked, this, [this] { testServers(); });
    connect(testDatabase_, &QPushButton::clicked, this, [this] { testDatabase(); });
    addList(left, SettingList::Servers, testServers_);
    addList(left, SettingList::Updates, nullptr);
    addList(right, SettingList::Logs, nullptr);
    addList(right, SettingList::Database, testDatabase_);
    return page;
}

void ServerWindow::buildTray()
{
    // No icon object is made in this case, which is why closeEvent() tests tray_ before hiding it.
    if (model_.xuqEdition())
        return;  // the edition runs without a tray icon
    tray_ = new QSystemTrayIcon(serverIcon(), this);
    tray_->setToolTip(model_.caption());
    auto* menu = new QMenu(this);
    QAction* show = menu->addAction(textOf(AppText::TrayShow), this, [this] { showFromTray(); });
    menu->setDefaultAction(show);
    menu->addSeparator();
    // Takes the same way out as closing the window itself, through closeEvent().
    menu->addAction(textOf(AppText::TrayClose), this, [this] { close(); });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            showFromTray();
    });
    // Without a screen there is no notification area to show the icon in: Qt would
    // only wait for one to appear, warning that the platform has no way to tell it.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        tray_->show();
}

// Null for a list that was not built.
QTableWidget* ServerWindow::valueList(SettingList list) const
{
    auto it = lists_.find(list);
    return it == lists_.end() ? nullptr : it->second;
}

// The row within the setting's own list, or -1 if the setting has no row.
int ServerWindow::rowOf(Setting id) const
{
    auto it = rows_.find(id);
    return it == rows_.end() ? -1 : it->second.second;
}

void ServerWindow::showFromTray()
{
    // Removes only the minimised flag and keeps others, such as maximised. It comes before show(),
    // which would otherwise bring the window up minimised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void ServerWindow::hideToTray()
{
    hide();
}

// Hiding waits for the next turn of the event loop, so that the state change is fully handled
// first. The isVisible() test passes over the change the constructor makes before the window was
// ever shown.
void ServerWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising hides the window: only the tray icon remains.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        QTimer::singleShot(0, this, [this] { hideToTray(); });
}

void ServerWindow::closeEvent(QCloseEvent* event)
{
    // The shutdown runs once: a further close event is just accepted. The model is closed before
    // closed() is emitted, so whoever ends the event loop on that signal finds it already shut
    // down.
    if (!closing_) {
        closing_ = true;
        model_.close();
        if (tray_)
            tray_->hide();
        emit closed();
    }
    event->accept();
}

// Copies the model's rows into the grid, reusing the items already there.
void ServerWindow::refreshGrid()
{
    const std::vector<QStringList> rows = model_.instances().gridRows();
    // Row 0 of gridRows() is left out, since the table has its own headings: 4 rows from the model
    // give 3 in the grid, and model row 1 lands in grid row 0. The first row is counted on to be
    // there.
    grid_->setRowCount(static_cast<int>(rows.size()) - 1);
    for (int r = 1; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < TServerInstances::kColumns; ++c) {
            QTableWidgetItem* item = grid_->item(r - 1, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid_->setItem(r - 1, c, item);
            }
            // value() gives an empty text where a row has fewer entries than there are columns.
            item->setText(rows[r].value(c));
        }
    }
    // A column as wide as its design width, or as its widest text (a host name), with
    // the margins of a cell.
    const QFontMetrics fm = grid_->fontMetrics();
    for (int c = 0; c < TServerInstances::kColumns; ++c) {
        // Starts again from the design width each time, so a column shrinks back once a long text
        // is gone, and a width dragged by the user lasts until the next refresh. In the second
        // column (83), a text 130 wide gives 130 + 12 = 142.
        int width = kGridWidths[c];
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (const QTableWidgetItem* item = grid_->item(r, c))
                width = std::max(width, fm.horizontalAdvance(item->text()) + kCellMargins);
        grid_->setColumnWidth(c, width);
    }
}

// Writes the model's values into the cells without saving them back: refreshing_ silences the
// plain items' handler, and the signal blockers do the same for the embedded widgets. Settings
// without a row on the page are skipped.
void ServerWindow::refreshLists()
{
    refreshing_ = true;
    const ServerSettingsModel& settings = model_.settings();
    for (const ServerSettingsModel::Row& row : settings.rows()) {
        auto it = rows_.find(row.id);
        if (it == rows_.end())
            continue;
        QTableWidget* table = it->second.first;
        const int r = it->second.second;
        if (auto* combo = qobject_cast<QComboBox*>(table->cellWidget(r, 1))) {
            QSignalBlocker block(combo);
            // A combo box that isn't editable ignores setCurrentText() for a text it doesn't list,
            // so the value has to be added first.
            if (combo->findText(row.value) < 0)
                combo->addItem(row.value);  // a value the file holds beside the pick list
            combo->setCurrentText(row.value);
        } else if (auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(r, 1))) {
            QSignalBlocker block(edit);
            // Outside local mode the row holds "*", not a password.
            edit->setEchoMode(settings.localMode() ? QLineEdit::Password : QLineEdit::Normal);
            edit->setText(row.value);
        } else if (QTableWidgetItem* item = table->item(r, 1)) {
            item->setText(row.value);
        }
    }
    for (const auto& [list, table] : lists_)
        table->setEnabled(settings.listEnabled(list));
    // The test button follows its list: where the database settings can't be edited, the test
    // can't be started either.
    testDatabase_->setEnabled(settings.listEnabled(SettingList::Database));
    if (location_) {
        location_->setText(model_.databaseLocation());
        location_->setToolTip(location_->text());
    }
    refreshing_ = false;
    // New values may be wider than the old ones, so the sizes are worked out again.
    fitToContents();
}

void ServerWindow::fitToContents()
{
    // Every caption and value shows whole: each list's columns take their texts'
    // widths (a pick list's its box's), the list that width, and the window grows
    // from its design size to hold them.
    for (const auto& [list, table] : lists_) {
        const QFontMetrics fm = table->fontMetrics();
        int widths[2] = {fm.horizontalAdvance(table->horizontalHeaderItem(0)->text()) + kCellMargins,
                         fm.horizontalAdvance(table->horizontalHeaderItem(1)->text()) + kCellMargins};
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c < 2; ++c) {
                if (const QWidget* w = table->cellWidget(r, c))
                    widths[c] = std::max(widths[c], w->sizeHint().width());
                else if (const QTableWidgetItem* item = table->item(r, c))
                    widths[c] = std::max(widths[c], fm.horizontalAdvance(item->text()) + kCellMargins);
            }
        }
        table->setColumnWidth(0, widths[0]);
        table->setColumnWidth(1, widths[1]);
        const int frame = 2 * table->frameWidth();
        // Room for the vertical scroll bar is always included, so that it would not cover the
        // values if it appeared.
        table->setMinimumWidth(widths[0] + widths[1] + frame + table->verticalScrollBar()->sizeHint().width());
        // Tall enough for all rows without scrolling: with 5 rows of 17, a header of 18 and a
        // frame of 2, that is 18 + 85 + 2 = 105.
        table->setMinimumHeight(table->horizontalHeader()->height() +
                                table->rowCount() * table->verticalHeader()->defaultSectionSize() + frame);
    }
    if (!layout())
        return;
    // Makes the layout take in the minimum sizes just set before its total is read.
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    // Each side is taken separately: a need of 700 by 350 gives 700 by 372. The user can't resize
    // the window; only a later call here does.
    setFixedSize(std::max(kClientWidth, needed.width()), std::max(kClientHeight, needed.height()));
}

// Every edit ends here, whichever kind of cell it came from. A failed save goes to the message
// service and the log; no box is shown. As the model's change callback only queues refreshLists(),
// the cells are not rewritten while the edit's own signal is still being handled.
void ServerWindow::rowEdited(Setting id, const QString& value)
{
    if (refreshing_)
        return;
    try {
        model_.settings().setValue(id, value);
    } catch (const std::exception& e) {
        MessageServiceEndpoint endpoint;
        endpoint.host = MessageServiceHost(model_.settings().fileName());
        ApplicationEventsException(ServerIdentity::local(), e, endpoint);
        qWarning().noquote() << "settings not saved:" << ExceptionMessage(e);
    }
}

// A handler in messages_ replaces the box altogether. Without one the call returns only when the
// user has closed the box.
void ServerWindow::message(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    if (messages_) {
        messages_(icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

// The check runs in the window's thread, so the window does not respond until it returns. An unset
// check is thrown as an exception to reach the user by the same path as a failed connection.
void ServerWindow::testDatabase()
{
    try {
        if (!checks_.database)
            throw Exception(textOf(AppText::DatabaseTestUnavailable));
        checks_.database(model_.settings());
        message(QMessageBox::Information, textOf(AppText::Information), textOf(AppText::ConnectionOk));
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, textOf(AppText::Error),
                textOf(CoreText::DatabaseConnectFailed) + ExceptionMessage(e));
    }
}

// Tests the two peers in turn, with a message after each. The try block stands inside the loop, so
// a failure of the first does not keep the second from being tested.
void ServerWindow::testServers()
{
    struct Peer {
        const std::function<void(const QString&)>& check;
        Setting row;
        QString ok;
        QString failed;
    } peers[] = {
        {checks_.ago1, Setting::PelnoIP, textOf(AppText::Ago1Ok), textOf(AppText::Ago1Failed)},
        {checks_.grivon, Setting::GrivonServerIP, textOf(AppText::GrivonOk), textOf(AppText::GrivonFailed)},
    };
    for (const Peer& peer : peers) {
        try {
            if (!peer.check)
                throw Exception(textOf(AppText::CheckUnavailable));
            // The address is the one held by the settings model, not the text in the cell, so an
            // edit not yet committed isn't tested.
            peer.check(model_.settings().value(peer.row));
            message(QMessageBox::Information, textOf(AppText::Information), peer.ok);
        } catch (const std::exception& e) {
            message(QMessageBox::Warning, textOf(AppText::Error), peer.failed + ExceptionMessage(e));
        }
    }
}
