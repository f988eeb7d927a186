#pragma once
// The work behind the log operations of a session's interface: the switches of the
// change log and the debug log, clearing the debug log and the client's action
// lines. The session passes what they act on: its own handle on kem3.ini, the server
// window (to load its lists again after a switch) and its monitor thread.
#include <QString>

class Kem3Settings;
class ServerWindowModel;
class TMonitorThread;

// ChangeLogEnabled (read): Database/ChangeLog is "Да".
bool ChangeLogEnabled(const Kem3Settings& settings);
// ChangeLogEnabled (write): under csOnline writes "Да" or "Нет" and has the window
// load its lists again (when there is a window).
void SetChangeLogEnabled(Kem3Settings& settings, bool on, ServerWindowModel* window);
// DebugLogEnabled: the same with DebugLog/Operate.
bool DebugLogEnabled(const Kem3Settings& settings);
void SetDebugLogEnabled(Kem3Settings& settings, bool on, ServerWindowModel* window);
// DebugLogClear: under csOnline deletes the file DebugLog/FileName names, when it
// exists; the next entry creates it again.
void DebugLogClear(const Kem3Settings& settings);

// The line of a client's action: "hh:nn:zzz" of now (hours, minutes, milliseconds),
// " КЛИЕНТ: " and the text.
QString ClientActionText(const QString& actionText);
// LogClientAction: the action line through LogAndNotifyMonitor (mode 0). The time
// mark is written whatever AddTimeMark says.
void LogClientAction(TMonitorThread* monitor, const QString& actionText, bool addTimeMark);
// LogClientAction2.
void LogClientAction2(TMonitorThread* monitor, const QString& action);
