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

#include <mutex>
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

// The export programs running now, of every session of the process: a place is taken
// before an export is registered and given back when its program has ended (or did
// not start), so that one user, and all together, run at most so many at once.
class RunningExports {
public:
    static RunningExports& instance();
    RunningExports() = default;
    RunningExports(const RunningExports&) = delete;
    RunningExports& operator=(const RunningExports&) = delete;
    ~RunningExports();

    // A place for the user's next program; raises EExportError (the system's text)
    // when the user has maxPerUser running or the server maxInAll.
    quint64 reserve(int32_t userId, int maxPerUser, int maxInAll);
    // The place's program has started as the process pid, or did not start.
    void started(quint64 place, qint64 pid);
    void cancel(quint64 place);
    // Programs running (or about to) for the user, and in all.
    int running(int32_t userId);
    int running();

private:
    struct Place {
        quint64 id = 0;
        int32_t user = 0;
        int pidfd = -1;  // the program's process, once started
        qint64 pid = 0;  // where no descriptor could be had for it
        bool starting = true;
    };
    // Forgets the programs that have ended; under the lock.
    void reap();
    std::mutex lock_;
    std::vector<Place> places_;
    quint64 next_ = 0;
};

// One session's exports: its connection and user.
class SessionExports {
public:
    struct Options {
        QString exportsDir;     // the home folder's exports/, with or without "/"
        QString program;        // [Exports] Program; empty: exports are not possible
        int maxStructures = 0;  // [Limits] MaxExportStructures
        int maxPerUser = 2;     // [Limits] MaxUserExports: programs of one user running at once
        int maxInAll = 8;       // [Limits] MaxExports: programs running at once on the server
    };

    SessionExports(Connection& connection, int32_t userId, Options options);

    // startExport: registers the export and starts the program, after the row is
    // committed. Returns the new export's id, or 0 when the list is empty (nothing is
    // done). Without a configured program, when it cannot be started, or while the
    // user or the server has as many programs running as the limits allow
    // (RunningExports), raises and leaves no row.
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
