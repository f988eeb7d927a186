#pragma once
// The session's temporary tables, declared at login for a client that asked for them
// (IAmNotATask): the defect history I_DEF_H<n>, the weak elements I_DEFWEAK_TMP<n>
// and the score table I_ZUVO_BAL<n>, n being the user id. On DB2 (and on our engines,
// through the adapter) they live in schema SESSION for the life of the connection;
// on SQL Server they are "#" tables of the connection.
#include <QString>

class Query;

QString DefectHistoryTableStatement(int userId, bool msSql);
QString WeakElementsTableStatement(int userId, bool msSql);
QString BallTableStatement(int userId, bool msSql);

// DeclareBallTempTable: runs the score table's statement on the query. Never raises;
// returns whether the table was declared (the session keeps it as BallTableDeclared).
bool DeclareBallTempTable(Query& query, int userId, bool msSql) noexcept;
