#pragma once
// The version an executable carries, read the way the update of the sibling Сарвино
// server compares it: major × 1000000 + minor × 10000 + release × 100 + build.
//
// A Windows program carries it in its version resource: the fixed file info that
// follows the key "VS_VERSION_INFO" (its file version, two 32-bit numbers holding the
// four 16-bit ones). A Linux program has no resources; one built as ours are carries
// the same four numbers as its version marker ("ZuvoFileVersion:a.b.c.d", fileinfo.h).
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

using FileVersionNumbers = std::array<uint16_t, 4>;  // major, minor, release, build

// The file version of the first version resource in the bytes whose fixed file info
// carries its signature; nothing when there is none.
std::optional<FileVersionNumbers> VersionResourceNumbers(const QByteArray& bytes);

// The version of the executable: its version resource, else its version marker.
// Nothing when the file cannot be read or carries neither.
std::optional<double> ExecutableVersionNumber(const QString& path);

// The four numbers as one: major × 1000000 + minor × 10000 + release × 100 + build.
double VersionNumberOf(const FileVersionNumbers& v);
