#pragma once
// Version, date and size of files, and the version file DATA/version.txt.
//
// Linux binaries have no version resource. Ours carry their product version as a
// marker in their read-only data ("ZuvoFileVersion:" followed by four numbers), which
// is compiled into every executable that links this library; GetFileVersionText reads
// that marker from any file.
#include <QString>
#include <QtGlobal>

// The product version of the running build: 3.4.51.<build>.
QString ProductVersion();
// The product version a file carries as our builds mark it ("3.4.51.7"); an empty text
// for a file without one.
QString GetFileProductVersion(const QString& fileName);
// The product version of a file as "%d.%d.%d" built from the first, third and fourth
// numbers (3.4.51.7 gives "3.51.7"); an empty text for a file without a version.
QString GetFileVersionText(const QString& fileName);
// GetFileVersionText of the running executable.
QString GetExeVersionText();
// The file's last-write date and time (local time); 0 when no such file exists.
double GetFileDate(const QString& fileName);
// That date with the system's short date format (date only).
QString GetFileDateText(const QString& fileName);
// The file's size in bytes; -1 when no such file exists.
qint64 GetFileSize64(const QString& fileName);
// Writes DATA/version.txt (creating the folders): one line with the executable's file
// name, its version text, its date text and its size, separated by blanks. Every
// failure is swallowed.
void WriteVersionFile();
