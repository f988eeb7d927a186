/*
 * Keeps the list of logged-in sessions and renders it as a grid, a variant array and a text file.
 * Those three forms all come from gridRowsLocked(), so they agree on rows and columns. Methods
 * that touch the entries take csOnline, and some call each other while holding it, which works
 * only because that mutex is recursive. Adding or removing an entry ends in changed(), which runs
 * the callback after the method's own lock is released.
 */
#include "core/process/server_instances.h"

#include "core/process/globals.h"
#include "core/texts.h"
#include "platform/exception.h"
#include "platform/format.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

QString gridTime(TDateTime t)
{
    return FormatDateTime(QStringLiteral("d.m.yy, hh:nn"), t);
}

QString textTime(TDateTime t)
{
    return FormatDateTime(QStringLiteral("d.m.yy hh:mm"), t);
}

}  // namespace

const QStringList& TServerInstances::columnHeadings()
{
    static const QStringList headings = {textOf(CoreText::HeadingLastName),    textOf(CoreText::HeadingFirstName),
                                         textOf(CoreText::HeadingMiddleName),  textOf(CoreText::HeadingLogin),
                                         textOf(CoreText::HeadingHost),        textOf(CoreText::HeadingLoginTime),
                                         textOf(CoreText::HeadingLastActivity)};
    return headings;
}

int TServerInstances::add(TServerInstance entry)
{
    int index = 0;
    {
        std::lock_guard lock(csOnline());
        entry.LastActivity = entry.LoginTime;
        entries_.push_back(std::move(entry));
        // Taken under the lock, so it belongs to this entry; a later removal of an earlier entry
        // shifts it down.
        index = static_cast<int>(entries_.size()) - 1;
    }
    changed();
    return index;
}

void TServerInstances::remove(const void* instance)
{
    bool removed = false;
    {
        std::lock_guard lock(csOnline());
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [instance](const TServerInstance& e) { return e.Instance == instance; });
        if (it != entries_.end()) {
            entries_.erase(it);
            removed = true;
        }
    }
    // Notifies only after a real removal and outside the block above, so the callback does not run
    // under the lock taken here.
    if (removed)
        changed();
}

int TServerInstances::count() const
{
    std::lock_guard lock(csOnline());
    return static_cast<int>(entries_.size());
}

std::vector<TServerInstance> TServerInstances::entries() const
{
    std::lock_guard lock(csOnline());
    return entries_;
}

QString TServerInstances::onlineUserText(const void* instance) const
{
    std::lock_guard lock(csOnline());
    for (const TServerInstance& e : entries_) {
        if (e.Instance == instance) {
            return QStringList{
                e.LastName, e.FirstName, e.MiddleName, e.Login, e.Host, textTime(e.LoginTime), textTime(e.LastActivity)}
                .join(QStringLiteral("\r\n"));
        }
    }
    return {};
}

// The caller must hold csOnline, since the loop walks entries_ without locking.
std::vector<QStringList> TServerInstances::gridRowsLocked() const
{
    std::vector<QStringList> rows;
    rows.push_back(columnHeadings());
    for (const TServerInstance& e : entries_) {
        rows.push_back({e.LastName, e.FirstName, e.MiddleName, e.Login,
                        e.IP + QStringLiteral(" (") + e.Host + QLatin1Char(')'), gridTime(e.LoginTime),
                        gridTime(e.LastActivity)});
    }
    // Keeps one blank row below the headings, so the grid has at least two rows even when nobody
    // is online.
    if (entries_.empty())
        rows.push_back(QStringList(kColumns, QString()));
    return rows;
}

std::vector<QStringList> TServerInstances::gridRows() const
{
    std::lock_guard lock(csOnline());
    return gridRowsLocked();
}

Variant TServerInstances::onlineUsersArray() const
{
    std::lock_guard lock(csOnline());
    const std::vector<QStringList> rows = gridRowsLocked();
    const int n = static_cast<int>(rows.size());
    // Bounds are inclusive, and the two arrays differ in index order: texts is [column, row],
    // flags is [row, 0..1]. With three users n is 4, so texts spans 0..6 by 0..3 and flags 0..3 by
    // 0..1.
    Variant texts = Variant::createArray(varOleStr, {{0, kColumns - 1}, {0, n - 1}});
    Variant flags = Variant::createArray(varInteger, {{0, n - 1}, {0, 1}});
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < kColumns; ++col)
            texts.set(col, row, Variant(rows[row][col]));
    }
    return Variant::arrayOf({texts, flags});
}

QString TServerInstances::userListText() const
{
    std::lock_guard lock(csOnline());
    const std::vector<QStringList> rows = gridRowsLocked();
    // The count includes the heading row. One user gives "2" and then nine lines per row (seven
    // cells and two zeros), 19 lines in all, with no line break at the end.
    QString text = QString::number(rows.size());
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            text += QStringLiteral("\r\n") + cell;
        text += QStringLiteral("\r\n0\r\n0");
    }
    return text;
}

void TServerInstances::writeUserList(const QString& fileName) const
{
    std::lock_guard lock(csOnline());
    QSaveFile file(fileName);
    // The steps run in this order and stop at the first failure. QSaveFile replaces the target
    // only in commit(), so a failed write leaves the previous list in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(userListText().toUtf8()) < 0 || !file.commit())
        throw Exception(textOf(CoreText::FileNotWritten).arg(fileName, file.errorString()));
}

void TServerInstances::setOnChanged(std::function<void()> onChanged)
{
    std::lock_guard lock(csOnline());
    onChanged_ = std::move(onChanged);
}

void TServerInstances::changed()
{
    std::function<void()> fn;
    {
        std::lock_guard lock(csOnline());
        // Copied under the lock and called from the copy, so a setOnChanged() on another thread
        // cannot destroy the function while it runs.
        fn = onChanged_;
    }
    if (fn)
        fn();
}
