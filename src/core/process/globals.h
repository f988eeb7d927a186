#pragma once
// Process-wide values that every part of the server reads. Each is set once at
// start-up (or, for the database kind, at each login) and read from any thread.
#include <QString>

#include <mutex>

// Serialises, across all server objects: debug-log writes, the online list, the
// client-update check, switching the change log and the debug log, clearing the debug
// log, writing user profiles and the clean-up transaction after each database
// connection. Recursive: a thread holding it may enter it again.
std::recursive_mutex& csOnline();

// Start-up: reads the locale from localization.ini and applies the process-wide limits
// of kem3.ini (the decompression limit). Called once by main before any window or
// connection exists, after the home folder is known.
void InitProcessGlobals();

// Full path of kem3.ini in the home folder.
QString SettingsFileName();
// Full path of localization.ini in the home folder.
QString LocalizationFileName();

// The deployment, 1 or 2 (localization.ini; read on first use when InitProcessGlobals
// has not run).
int LocaleNumber();

// The server uses its own database login instead of the user directory; set by the
// server window from the registry file at its creation.
bool LocalMode();
void setLocalMode(bool on);
// Edition flag IsXuqVersion: no tray icon; reported to clients by CheckForXuq.
bool XuqEdition();
void setXuqEdition(bool on);

// The database kind and the date format of SQL literals, set at every login
// ("yyyy-mm-dd" on SQL Server, the system's short date format on DB2).
bool UseMsSql();
void setUseMsSql(bool on);
QString SqlDateFormat();
void setSqlDateFormat(const QString& format);

// The database has the 1991 category column; set after every database connection.
bool AssessmentByGuide1991Available();
void setAssessmentByGuide1991Available(bool on);
