#pragma once
// Exports of the register: a client asks for the data of a selection of structures
// (with or without the reference data) as database files that it later fetches from
// the exports FTP server. The server registers the export in IPI0.I_EXPORTS and starts
// the export program, an outside executable named in kem3.ini ([Exports] Program),
// which writes the files into the exports folder and stores their name and number in
// the row. A client also deletes its own exports, row and files.
//
// The export program reads the database: it is told which one through its environment
// (ZUVO_EXPORT_ENGINE, ZUVO_EXPORT_DATABASE), which only its own user can read, never on
// its command line, where every user of the computer could see the password.
#include "platform/db/connection.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <vector>

ZUVO_DECLARE_EXCEPTION(EExportError, Exception)

// What the client asked for (startExport's arguments read).
struct ExportRequest {
    std::vector<int32_t> zuvoIds;  // the structures, in the order of the list's rows
    bool globalNsi = false;        // /nsimain: the global reference data
    bool ownNsi = false;           // /nsizuvo: the system's own reference data
    bool zuvoData = false;         // /zuvodata: the structure data
    int historyDepth = 0;          // /histp: 0 to 255
};

// Reads startExport's arguments: zuvoList a two-dimensional array whose element
// [row, 1] is a structure id, Params an array of exactly four elements (indexes 0 to
// 3). An empty list gives no ids. Raises EExportError (the system's text) for a
// malformed Params, a list that is not a two-dimensional array, more structures than
// maxStructures or a history depth outside 0..255.
ExportRequest ReadExportRequest(const Variant& zuvoList, const Variant& params, int maxStructures);

// "Экспорт данных [глобальная НСИ, данные КЕМ ЗУВО] от 05.12.2026 (сооружений 3)".
QString ExportDescription(const ExportRequest& request, TDateTime today);

// The result files' path without extension: the exports folder and
// "d<day><month><year>_t<hour><minute><second>_<id>". The numbers have no leading
// zeros, as the clients know the names; the export id keeps two exports of one
// moment (or of moments whose numbers run together alike) apart.
QString ExportFileBase(const QString& exportsDir, TDateTime now, int exportId);

// The program's arguments after its name (the database is not among them).
QStringList ExportProgramArguments(int exportId, const ExportRequest& request, const QString& fileBase);

// The result files of a row: FILENAME + ".mdb", then FILENAME + "_part<k>.mdb" for k from
// 2 to fileCount, as paths in the exports folder. Raises EExportError when FILENAME
// would lead out of the folder (absolute, "..", a link that points elsewhere).
QStringList ExportFiles(const QString& exportsDir, const QString& fileName, int fileCount);

// One session's exports: its connection and user.
class SessionExports {
public:
    struct Options {
        QString exportsDir;     // the home folder's exports/, with or without "/"
        QString program;        // [Exports] Program; empty: exports are not possible
        int maxStructures = 0;  // [Limits] MaxExportStructures
    };

    SessionExports(Connection& connection, int32_t userId, Options options);

    // startExport: registers the export and starts the program, after the row is
    // committed. Returns the new export's id, or 0 when the list is empty (nothing is
    // done). Without a configured program, or when it cannot be started, raises and
    // leaves no row.
    int startExport(const Variant& zuvoList, const Variant& params);
    // deleteExport: the user's row with the id, and its files in the exports folder.
    // A row of another user, or none, is left alone.
    void deleteExport(int32_t exportId);

private:
    int insertRow(const QString& name);
    void deleteRow(int exportId);

    Connection& c_;
    int32_t userId_;
    Options options_;
};
