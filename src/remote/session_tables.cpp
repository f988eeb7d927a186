/*
 * Builds the SQL that creates three per-user temporary tables, in one form for SQL Server and
 * another for DB2, chosen by msSql. The three statement functions only compose text;
 * DeclareBallTempTable also runs its statement on a query the caller lends. The user id ends each
 * table name, so code that uses a table must be given the same id. The two forms of a table name
 * the same columns, so a column added to one form has to be added to the other.
 */
#include "remote/session_tables.h"

#include "platform/db/query.h"

#include <QStringList>

namespace {

// The defects of the bridges of I_MOSTTR with the condition columns. Only the
// definition is taken (no rows are copied), so the statement fixes the table's
// thirteen columns and their types.
const QString kDefectHistorySelect =
    QStringLiteral("SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, D.C_DEF, D.C_ELEM, D.N_EL, D.N_PUT, "
                   "D.KAT, D.B_OTS, D.D_OTS, D.G_OTS, D.R_OTS, D.PRZ "
                   "FROM IPI0.I_DEF D, IPI0.I_MOSTTR M "
                   "WHERE D.I_ZUVO = M.I_ZUVO AND D.H_I_ZUVO = M.H_I_ZUVO AND D.D_OBNAR <= CURRENT DATE "
                   "AND (D.D_REM IS NULL OR D.D_REM > CURRENT DATE)");

// Joins 23 column definitions: the two identifying columns, WEAK_1 and WEAK_2, DEF_3 to DEF_10,
// REASON_1 to REASON_10 and REASONS_ALL. Only the first two differ between the dialects. The
// SMALLINT columns default to 0, so an insert may name just the ones it sets.
QString weakColumns(bool msSql)
{
    QStringList cols;
    cols << (msSql ? QStringLiteral("I_ZUVO INT NOT NULL") : QStringLiteral("I_ZUVO INTEGER NOT NULL"));
    cols << (msSql ? QStringLiteral("H_I_ZUVO VARBINARY(13) NOT NULL")
                   : QStringLiteral("H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL"));
    cols << QStringLiteral("WEAK_1 SMALLINT NOT NULL DEFAULT 0")
         << QStringLiteral("WEAK_2 SMALLINT NOT NULL DEFAULT 0");
    // The SMALLINT columns are numbered 1 to 10 across two prefixes, WEAK_ for 1 and 2 and DEF_
    // from 3 on; the REASON_ columns use the same ten numbers.
    for (int i = 3; i <= 10; ++i)
        cols << QStringLiteral("DEF_%1 SMALLINT NOT NULL DEFAULT 0").arg(i);
    for (int i = 1; i <= 10; ++i)
        cols << QStringLiteral("REASON_%1 VARCHAR(64)").arg(i);
    cols << QStringLiteral("REASONS_ALL VARCHAR(3200)");
    return cols.join(QStringLiteral(", "));
}

}  // namespace

QString DefectHistoryTableStatement(int userId, bool msSql)
{
    if (msSql)
        return QStringLiteral(
                   "CREATE TABLE #I_DEF_H%1(I_ZUVO INT NOT NULL, H_I_ZUVO VARBINARY(13) NOT NULL, I_DEF INT NOT NULL, "
                   "C_DEF INT NOT NULL, C_ELEM DECIMAL(15), N_EL INT, N_PUT INT, KAT INT, B_OTS INT, D_OTS INT, "
                   "G_OTS INT, R_OTS INT, PRZ VARCHAR(1), PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF)); ")
            .arg(userId);
    // The id is filled in before the select is appended, so user 17 gets I_DEF_H17. ON COMMIT
    // PRESERVE ROWS keeps the rows through commits, where DB2 would by default empty the table,
    // and WITH REPLACE lets the same connection declare it again.
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_DEF_H%1 AS (").arg(userId) + kDefectHistorySelect +
           QStringLiteral(") DEFINITION ONLY ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
}

QString WeakElementsTableStatement(int userId, bool msSql)
{
    if (msSql)
        return QStringLiteral("CREATE TABLE #I_DEFWEAK_TMP%1 (").arg(userId) + weakColumns(true) +
               QStringLiteral(" );");
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_DEFWEAK_TMP%1 (").arg(userId) + weakColumns(false) +
           QStringLiteral(") ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE");
}

QString BallTableStatement(int userId, bool msSql)
{
    const QString name = QStringLiteral("I_ZUVO_BAL%1").arg(userId);
    if (msSql)
        return QStringLiteral("CREATE TABLE #") + name + QStringLiteral("  (") +
               QStringLiteral("I_ZUVO INT NOT NULL, ") +
               QStringLiteral("KS_1991 DECIMAL(6, 3), KM_1991 DECIMAL(6, 3), ") +
               QStringLiteral("QS_1991 INT, QM_1991 INT, KS_2003 DECIMAL(6, 3), ") +
               QStringLiteral("KM_2003 DECIMAL(6, 3), QS_2003 INT, QM_2003 INT, ") +
               QStringLiteral("KBS DECIMAL(6, 3), KBM NUMERIC(6, 3), KDS INT, ") +
               QStringLiteral("KDM INT, KGS INT, KGM INT, KRS DECIMAL(6, 3), ") +
               QStringLiteral("KRM DECIMAL(6, 3), DEF3 INT, ") + QStringLiteral("DEF3m INT, H_I_ZUVO VARBINARY(13)") +
               QStringLiteral(");");
    return QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE ") + name + QStringLiteral("  (") +
           QStringLiteral("I_ZUVO INTEGER NOT NULL, ") + QStringLiteral("KS_1991 NUMERIC(6, 3), ") +
           QStringLiteral("KM_1991 NUMERIC(6, 3), ") + QStringLiteral("QS_1991 INTEGER, ") +
           QStringLiteral("QM_1991 INTEGER, ") + QStringLiteral("KS_2003 NUMERIC(6, 3), ") +
           QStringLiteral("KM_2003 NUMERIC(6, 3), ") + QStringLiteral("QS_2003 INTEGER, ") +
           QStringLiteral("QM_2003 INTEGER, ") + QStringLiteral("KBS NUMERIC(6, 3), ") +
           QStringLiteral("KBM NUMERIC(6, 3), ") + QStringLiteral("KDS INTEGER, ") + QStringLiteral("KDM INTEGER, ") +
           QStringLiteral("KGS INTEGER, ") + QStringLiteral("KGM INTEGER, ") + QStringLiteral("KRS NUMERIC(6, 3), ") +
           QStringLiteral("KRM NUMERIC(6, 3), ") + QStringLiteral("DEF3  INTEGER, ") +
           QStringLiteral("DEF3m INTEGER, H_I_ZUVO CHAR(13) FOR BIT DATA NOT NULL") +
           QStringLiteral(") ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS  WITH REPLACE");
}

bool DeclareBallTempTable(Query& query, int userId, bool msSql) noexcept
{
    try {
        // Closed first, because the caller's query may still be open on an earlier statement.
        query.close();
        query.setSql(BallTableStatement(userId, msSql));
        query.execSql();
        return true;
    } catch (...) {
        // Every exception ends here: the function is noexcept, so one that escaped would terminate
        // the program. The caller learns only that the declaration failed, not why.
        return false;
    }
}
