#pragma once
// The server's home folder: where kem3.ini, localization.ini, zuvorecord.ini and the
// folders DATA/, exports/ and UPROFILES/ lie. Paths end with "/", so that a file name
// can be appended directly.
#include <QString>

// The home folder with a trailing "/": the executable's folder, unless set otherwise
// with setExeDir().
QString GetExeDir();
// GetExeDir() followed by "DATA/".
QString GetDataDir();
// Sets the home folder (the server's --home option; tests). The path is made absolute
// and given its trailing "/". An empty path returns to the executable's folder.
void setExeDir(const QString& path);
// The running executable's full file name (from the system, not from argv).
QString GetExeFileName();
