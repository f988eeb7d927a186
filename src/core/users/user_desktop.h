#pragma once
// The user's desktop: a saved list of structures (IPI0.I_DESKTOP), read by clients
// through the users module's providers:
//   DesktopProv, DesktopTableQProv - data request: the sorted desktop (the input is
//                                    the sort order), compressed ("BZIP0001");
//   DesktopZUVOProv, DesktopNAPRProv - the distinct kinds (ZUVO) and locations (UP)
//                                    of the desktop, read-only.
// Nothing is served before the session's user is known (DesktopReady).
#include "platform/variant.h"

#include <QString>

#include <memory>
#include <vector>

class Query;
class TableDataSession;
class TDataSetProvider;

class UserDesktop {
public:
    // Creates the queries and registers the providers in the session.
    explicit UserDesktop(TableDataSession& session);
    // Unregisters them.
    ~UserDesktop();
    UserDesktop(const UserDesktop&) = delete;
    UserDesktop& operator=(const UserDesktop&) = delete;

    // The user's id goes into the desktop queries (DesktopReady).
    void setUser(int userId);
    bool ready() const { return userId_ >= 0; }

    // The data request: the user's desktop in the given sort order as a compressed
    // data packet; Null before the user is known.
    Variant dataRequest(const Variant& sortOrder);

private:
    TableDataSession& s_;
    int userId_ = -1;
    std::vector<std::unique_ptr<Query>> queries_;
    std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};

// The ORDER BY of a desktop request from a client's sort order: desktop columns
// (optionally "D."-qualified, each optionally ASC or DESC) or column numbers, separated
// by commas; N_ZUVO sorts as a seven-character zero-padded text, so that number 12
// follows number 9. An empty order sorts by I_ZUVO. Anything else raises
// EDesktopError: the text goes into the statement only as columns of the desktop.
QString DesktopOrderBy(const QString& sortOrder);

#include "platform/exception.h"
ZUVO_DECLARE_EXCEPTION(EDesktopError, Exception)
