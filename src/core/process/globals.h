#pragma once
// Process-wide values that every part of the server reads. Each is set once at
// start-up and read from any thread. What a login chooses (the database engine, the
// format of SQL dates, what the database offers) belongs to its session, never here.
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
