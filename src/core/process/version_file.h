#pragma once
// The version file of an update: line 1 the update's date "dd.mm.yyyy", line 2 its
// build number. The client-update check compares updates by it.
#include <QString>
#include <optional>

struct VersionFileInfo {
    int year = 1900;
    int month = 1;
    int day = 1;
    int build = 0;
    bool operator==(const VersionFileInfo&) const = default;
};

// Reads the first 128 bytes of the file; nothing when the file does not exist or
// cannot be read. Each part that is not an integer takes its default: year 1900
// (also when not positive; at most 9999), month 1 (also when below 1; at most 12),
// day 1 (also when below 1; at most the days of that month), build 0.
std::optional<VersionFileInfo> ReadVersionFile(const QString& fileName);
// The same reading of a version file's bytes (of which the first 128 count).
VersionFileInfo ParseVersionFile(const QByteArray& bytes);
