// The system's own SQL texts (catalogue reads, session tables, DB2 functions and
// literals, change-log and selection statements) run against the installed schema
// and the demo data, with the same results on SQLite and PostgreSQL.
#include "core/schema/demo_data.h"
#include "core/sql/query_prep.h"
#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One statement of a case together with the values its text needs. A case runs any number of these
// as setup and one more for its result. Both kinds get their values through bind() and their
// current date through the query hook, so a text is written here with its DB2 spelling left in
// place.
struct Step {
    QString sql;
    // Values are matched to the text by parameter name. A text with :CURR_DATE lists no value for
    // it here, because the query hook fills it from the host's date just before the statement
    // runs.
    std::vector<std::pair<QString, Variant>> params;
};

// The cases of one engine share a database and run in list order, and nothing undoes a setup
// between them, so a later case sees the rows an earlier one left. For example, "selection of a
// user" adds 100 rows with USER_ID 1 and MODIFIER 0, and the desktop, copy and retired cases below
// it read them. Moving or removing a case can therefore change the results of those after it.
struct StoredSqlCase {
    // Also the key under which the test stores the rows for the comparison between engines, so it
    // has to be unique in the list.
    QString name;
    std::vector<Step> setup;  // executed in order
    Step select;              // its rows are the case's result
    // Set where the engines may return the rows in different orders; run() then sorts them as
    // text. A text with an ORDER BY keeps this off, since sorting here would hide a wrong order.
    bool sortRows = false;    // the text has no ORDER BY of its own
    // One string per row, with its cells written by canonical() and joined by " | ". An empty list
    // does not mean that no rows are expected: the test then asks for at least one row and leaves
    // the values to the comparison between engines.
    QStringList expected;     // when not empty: the result on every engine
    // Lifts the demand for at least one row when the expected list is empty. The engines must
    // still agree on the result.
    bool mayBeEmpty = false;  // an empty result is right for the demo data
};

// The SQL context of the cases: read at 01.06.2024.
class Host : public SqlContext {
public:
    // A fixed date keeps the :CURR_DATE cases independent of the day the test runs. Their texts
    // ask for DATE_ND <= date and DATE_KD > date, so a version that starts on 01.06.2024 counts as
    // current and one that ends that day does not.
    Host() : SqlContext(EncodeDate(2024, 6, 1)) { }
};

// Turns a field value into text that does not depend on how an engine stores it, so that rows from
// two engines can be compared as strings. The checks for null and bytes come first because the
// numeric fallback at the end takes whatever type is left.
QString canonical(const Variant& v)
{
    if (v.isClear())
        return QStringLiteral("NULL");
    // Two hex digits for each byte, so a 13-byte version key becomes 26 characters. Binary data
    // read as text could hold control characters or the cell separator.
    if (v.isByteArray())
        return QString::fromLatin1(v.toBytes().toHex());
    switch (v.vtype()) {
    // The time is written even when it is midnight, and down to the millisecond, so a lost
    // fraction shows up: the event case expects 10:11:12.345. In this format nn stands for
    // minutes, as mm is the month.
    case varDate: return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), v.toDate());
    // Text is neither trimmed nor changed in case, so a difference in CHAR padding between the
    // engines counts as a difference in the result.
    case varOleStr: return v.toString();
    // Integers, decimals and floats all pass through double, so the column type an engine reports
    // does not matter: 4.570 and 4.57 both give "4.57", and 7.0 gives "7". Twelve significant
    // digits are enough for 45444.54321 and the seven-digit ids, and they round off binary noise
    // further down. A number with more digits would be rounded.
    default: return QString::number(v.toDouble(), 'g', 12);
    }
}

// Has to come after setSql, because the parameters to be looked up exist once the text is parsed.
// Parameters that the step does not list stay unset for the hook.
void bind(Query& q, const Step& s)
{
    for (const auto& [name, value] : s.params)
        q.paramByName(name).setValue(value);
}

// Runs the setup statements, then reads the whole result of the select into one string per row. An
// error in any statement leaves as an exception, which the test reports under the case's name;
// setup steps that ran before it stay in the database.
QStringList run(Connection& c, Host& host, const StoredSqlCase& sc)
{
    for (const Step& s : sc.setup) {
        // A new query for each step, so no parameter value or type carries over from the text
        // before.
        Query q(c);
        q.setSql(s.sql);
        bind(q, s);
        // The setup statements are executed and not opened, so the hook is called by hand here. It
        // supplies :CURR_DATE, which the inserts into the session table and the user's selection
        // need.
        QueryBeforeOpen(host, q);
        q.execSql();
    }
    Query q(c);
    q.setSql(sc.select.sql);
    bind(q, sc.select);
    // The select takes the other way to the same hook: it is attached, and open() runs it. Between
    // them the two paths cover a direct call and an attached one.
    AttachQueryHook(q, host);
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << canonical(q.field(i).value());
        // The columns keep the order of the select list, so "100 | 100 | 0" is one row with a
        // count and two sums.
        rows << cells.join(QStringLiteral(" | "));
    }
    // The sort is by characters and not by number, which is why the expected table ids run "1",
    // "2", "201" and so on up to "250", and then "30". An expected list for a sorted case has to
    // be written in that order.
    if (sc.sortRows)
        rows.sort();
    return rows;
}

// The version key of structure 100001. The first argument is the seed that the test gives the demo
// data generator and has to change together with it, or the key no longer matches the generated
// version that the score and delete cases work on.
const QByteArray kKey = DemoVersionKey(5, 100001, 0);

// The expected numbers follow from the demo options in the test below. 300 structures over 3
// railways make 100 for each, the count that the cases for railway 1 and unit 10 expect. Ids start
// at the railway number times 100000, so the largest is 17 * 100000 + 100 = 1700100 and the next
// free id is 1700101. Changing the options means changing these cases.
std::vector<StoredSqlCase> cases()
{
    // Bound as bytes because H_I_ZUVO is a binary column, declared CHAR(13) FOR BIT DATA in the
    // session tables. The insert, update, delete and count statements share this value so that
    // they hit the same version.
    const Variant key = Variant::fromBytes(kKey);
    // Some results depend on steps within a case. In the change-log case the two inserts get ids 1
    // and 2, the update gives row 1 the code 20, and so the largest id still holding -4242 is 2.
    // The last case has to stay last: it deletes structure 100001, which cases above it read and
    // update, and expects the track and score rows to go with it.
    return {
        {"metadata: versioned tables of S_NAMES",
         {},
         {"SELECT DISTINCT S.TABLE_ID FROM SYSCAT.COLUMNS C, IPI0.S_NAMES S WHERE C.COLNAME='DATE_ND' AND C.TABNAME = "
          "S.TABLE_NAME",
          {}},
         true,
         {"1",   "2",   "201", "202", "203", "204", "205", "206", "207", "208", "209",
          "210", "211", "212", "213", "214", "215", "216", "240", "241", "242", "250",
          "30",  "31",  "32",  "33",  "34",  "35",  "36",  "40",  "60",  "70"}},
        {"after connect: the 1991 category column",
         {},
         {"SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE COLNAME = 'KAT_1991' AND TABNAME = 'S_STEPR'", {}},
         false,
         {"1"}},
        {"after connect: repair of table 15",
         {{"UPDATE IPI0.S_NAMES SET TABLE_NAME = 'IPI0.I_ZUVO_BAL' WHERE TABLE_ID = 15", {}}},
         {"SELECT COUNT(*) FROM IPI0.S_NAMES WHERE TABLE_ID = 15 AND TABLE_NAME = 'SESS.I_ZUVO_BAL'", {}},
         false,
         {"0"}},
        {"DB2 client check", {}, {"SELECT N_STEPR FROM IPI0.S_STEPR WHERE C_STEPR = 10", {}}, false, {}},
        {"railway units",
         {},
         {"SELECT DISTINCT CAST(I_ZUVO.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS NAME, I_ZUVO.DOR_KOD FROM IPI0.I_ZUVO "
          "I_ZUVO, IC00.DOR DOR WHERE I_ZUVO.DOR_KOD=DOR.DOR_KOD AND I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > "
          ":CURR_DATE ORDER BY 2",
          {}},
         false,
         {}},
        {"enterprises",
         {},
         {"SELECT DISTINCT PRED.SNAME || ' ' || PRED.SNAME2 AS NAME, I_ZUVO.PRED_ID, I_ZUVO.DOR_KOD, PRED.NOM FROM "
          "IPI0.I_ZUVO I_ZUVO, IC00.H_PRED PRED WHERE I_ZUVO.PRED_ID=PRED.PRED_ID AND I_ZUVO.DATE_ND <= :CURR_DATE AND "
          "I_ZUVO.DATE_KD > :CURR_DATE AND PRED.COR_TIP <> 'D' AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > "
          ":CURR_DATE ORDER BY 3, 4",
          {}},
         false,
         {}},
        {"structures of the enterprises subordinate to a unit",
         {},
         {"SELECT COUNT(*) FROM IPI0.I_ZUVO I_ZUVO WHERE I_ZUVO.PRED_ID IN (SELECT SV.PRED_N_ID FROM IC00.H_VERTSV_MPS "
          "SV, IC00.H_PRED PR WHERE SV.PRED_V_ID = :DOR_KOD AND SV.PRED_N_ID = PR.PRED_ID AND PR.GR_ID=25 AND PR.VD_ID "
          "IN (802, 804) AND SV.DATE_ND <= :CURR_DATE AND SV.DATE_KD > :CURR_DATE AND PR.DATE_ND <= :CURR_DATE AND "
          "PR.DATE_KD > :CURR_DATE AND SV.COR_TIP <> 'D' AND PR.COR_TIP <> 'D') AND I_ZUVO.DATE_ND <= :CURR_DATE AND "
          "I_ZUVO.DATE_KD > :CURR_DATE",
          {{"DOR_KOD", Variant(10)}}},
         false,
         {"100"}},
        {"local login: railway of an enterprise",
         {},
         {"SELECT DOR_KOD FROM IC01.PH_PRED  WHERE PRED_ID=17002 AND DATE_ND <= CURRENT DATE AND DATE_KD > CURRENT "
          "DATE",
          {}},
         false,
         {"17"}},
        {"next free structure id",
         {},
         {"SELECT MAX(I_ZUVO.I_ZUVO)+1 AS I_ZUVO FROM IPI0.I_ZUVO I_ZUVO WHERE I_ZUVO > (:DOR_KOD * 100000)",
          {{"DOR_KOD", Variant(10)}}},
         false,
         {"1700101"}},  // ids of later railways are above it too: the text takes the largest
        {"valid-from date of the current version",
         {},
         {"SELECT DATE_ND FROM IPI0.I_ZUVO WHERE I_ZUVO = :I_ZUVO AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE",
          {{"I_ZUVO", Variant(100002)}}},
         false,
         {}},
        {"current structures at a literal date",
         {},
         {"SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <='01.06.2024'\r\nAND DATE_KD >'01.06.2024'", {}},
         true,
         {}},
        {"rows valid at a date, first only",
         {},
         {"SELECT I_ZUVO FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO=100001 AND DATE_ND <= '01.03.2030' AND (DATE_KD > "
          "'01.03.2030' or DATE_KD IS NULL) FETCH FIRST 1 ROW ONLY OPTIMIZE FOR 1 ROW ",
          {}},
         false,
         {"100001"}},
        {"weak-element session table",
         {{"DECLARE GLOBAL TEMPORARY TABLE I_DEFWEAK_TMP1 (I_ZUVO INTEGER NOT NULL, H_I_ZUVO CHAR(13) FOR BIT DATA NOT "
           "NULL, WEAK_1 SMALLINT NOT NULL DEFAULT 0, WEAK_2 SMALLINT NOT NULL DEFAULT 0, DEF_3 SMALLINT NOT NULL "
           "DEFAULT 0, REASON_1 VARCHAR(64), REASONS_ALL VARCHAR(3200)) ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK "
           "DELETE ROWS WITH REPLACE",
           {}},
          {"INSERT INTO SESSION.I_DEFWEAK_TMP1 (I_ZUVO, H_I_ZUVO, WEAK_1) SELECT I_ZUVO, H_I_ZUVO, 1 FROM IPI0.I_ZUVO "
           "WHERE DOR_KOD = 1 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE",
           {}}},
         {"SELECT COUNT(*), SUM(WEAK_1), SUM(WEAK_2) FROM SESSION.I_DEFWEAK_TMP1", {}},
         false,
         {"100 | 100 | 0"}},
        {"score session table",
         {{"DECLARE GLOBAL TEMPORARY TABLE I_ZUVO_BAL1  (I_ZUVO INTEGER NOT NULL, KS_1991 NUMERIC(6, 3), KM_1991 "
           "NUMERIC(6, 3), QS_1991 INTEGER, QM_1991 INTEGER, KS_2003 NUMERIC(6, 3), KM_2003 NUMERIC(6, 3), QS_2003 "
           "INTEGER, QM_2003 INTEGER, KBS NUMERIC(6, 3), KBM NUMERIC(6, 3), KDS INTEGER, KDM INTEGER, KGS INTEGER, KGM "
           "INTEGER, KRS NUMERIC(6, 3), KRM NUMERIC(6, 3), DEF3  INTEGER, DEF3m INTEGER, H_I_ZUVO CHAR(13) FOR BIT "
           "DATA "
           "NOT NULL) ON COMMIT PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS  WITH REPLACE",
           {}},
          {"INSERT INTO SESSION.I_ZUVO_BAL1  (I_ZUVO, H_I_ZUVO) VALUES (:I_ZUVO, :H_I_ZUVO)",
           {{"I_ZUVO", Variant(100001)}, {"H_I_ZUVO", key}}}},
         {"SELECT COUNT(*) FROM SESSION.I_ZUVO_BAL1 WHERE I_ZUVO=:I_ZUVO", {{"I_ZUVO", Variant(100001)}}},
         false,
         {"1"}},
        {"defect-history session table, definition only",
         {{"DECLARE GLOBAL TEMPORARY TABLE I_DEF_H1 AS (SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, D.C_DEF, D.C_ELEM, "
           "D.N_EL, "
           "D.N_PUT, D.KAT, D.B_OTS, D.D_OTS, D.G_OTS, D.R_OTS, D.PRZ FROM IPI0.I_DEF D, IPI0.I_MOSTTR M WHERE "
           "D.I_ZUVO = M.I_ZUVO AND D.H_I_ZUVO = M.H_I_ZUVO AND D.D_OBNAR <= CURRENT_DATE) DEFINITION ONLY ON COMMIT "
           "PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE",
           {}}},
         {"SELECT COUNT(*) FROM SESSION.I_DEF_H1", {}},
         false,
         {"0"}},
        {"selection of a user",
         {{"INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT 1, I_ZUVO, H_I_ZUVO, 0 FROM "
           "IPI0.I_ZUVO WHERE DOR_KOD = 1 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE",
           {}}},
         {"SELECT COUNT(*) FROM IPI0.I_USER_EXT I WHERE I.USER_ID=:USER_ID AND\r\nI.MODIFIER=:MODIFIER",
          {{"USER_ID", Variant(1)}, {"MODIFIER", Variant(0)}}},
         false,
         {"100"}},
        {"desktop of the selection, numbers sorted as padded texts",
         {},
         {"SELECT DISTINCT I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, I_ZUVO.KM, I_ZUVO.PKT AS PK, I_ZUVO.M, "
          "I_ZUVO.LOCATION AS NAPR, I_ZUVO.PUT, I_ZUVO.T_PR, I_ZUVO.C_ZUVO, I_ZUVO.PRED_ID, SUBSTR(('0000000' || "
          "I_ZUVO.N_ZUVO), 7+LENGTH(I_ZUVO.N_ZUVO)-6, 7) AS NN, I_ZUVO.H_I_ZUVO FROM IPI0.I_USER_EXT IL, IPI0.S_ZUVO "
          "S_ZUVO, IPI0.I_ZUVO I_ZUVO WHERE IL.USER_ID = 1 AND IL.MODIFIER = 0 AND I_ZUVO.I_ZUVO = IL.I_ZUVO AND "
          "I_ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND S_ZUVO.C_ZUVO=I_ZUVO.C_ZUVO AND I_ZUVO.DATE_ND <= :CURR_DATE AND "
          "I_ZUVO.DATE_KD > :CURR_DATE ORDER BY NN",
          {}},
         false,
         {}},
        {"copy of a selection by section",
         {{"INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT DISTINCT E.USER_ID, E.I_ZUVO, "
           "E.H_I_ZUVO, 1 FROM IPI0.I_USER_EXT E, IPI0.I_ZUVO I WHERE E.USER_ID = 1 AND E.MODIFIER = 0 AND       "
           "I.I_ZUVO = E.I_ZUVO AND I.H_I_ZUVO=E.H_I_ZUVO AND I.PCHM IS NULL AND       I.DATE_ND <= :CURR_DATE AND "
           "I.DATE_KD > :CURR_DATE AND       ((I.UP_ID = 10012 AND (I.SPCSTANP_KOD IS NULL or I.SPCSTANP_KOD=0)) OR "
           "I.SPCSTANP_KOD = (-1*10012)) ",
           {}}},
         {"SELECT I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID = 1 AND MODIFIER = 1", {}},
         true,
         {}},
        {"retired structures of a selection",
         {},
         {"SELECT COUNT(*) FROM IPI0.I_USER_EXT E WHERE (SELECT COUNT(*) FROM IPI0.I_ZUVO I  WHERE E.USER_ID=1 AND "
          "E.MODIFIER=0    AND E.I_ZUVO=I.I_ZUVO AND E.H_I_ZUVO=I.H_I_ZUVO AND I.GOD_END <= 2024) > 0",
          {}},
         false,
         {}},
        {"structures not kept by the railway",
         {},
         {"SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_USER_EXT E WHERE E.USER_ID=1 AND (SELECT OWNER FROM IPI0.I_ZUVO I WHERE "
          "I.I_ZUVO=E.I_ZUVO AND I.H_I_ZUVO=E.H_I_ZUVO) = 0 AND (SELECT COUNT(*) FROM IPI0.I_ZUVO I WHERE "
          "I.I_ZUVO=E.I_ZUVO AND I.H_I_ZUVO=E.H_I_ZUVO AND I.C_ZUVO=85) = 0",
          {}},
         true,
         {},
         true},
        {"session row",
         {{"INSERT INTO IPI0.I_SESSIONS (SESSION_ID, USER_ID, USER_LOGIN, USER_LOGOUT, APPLICATION_ID, HOST_NAME, "
           "IP_ADDRESS) VALUES(1, 1, '2024-06-01 10:11:12', NULL, 4242, 'host', '10.0.0.1')",
           {}},
          {"UPDATE IPI0.I_SESSIONS SET USER_LOGOUT='2024-06-01 18:00:00' WHERE SESSION_ID=1", {}}},
         {"SELECT MAX(SESSION_ID), MIN(USER_LOGIN), MIN(USER_LOGOUT) FROM IPI0.I_SESSIONS WHERE "
          "APPLICATION_ID=:THREAD_ID",
          {{"THREAD_ID", Variant(4242)}}},
         false,
         {"1 | 2024-06-01 10:11:12.000 | 2024-06-01 18:00:00.000"}},
        {"event row with a DB2 time literal",
         {{"INSERT INTO IPI0.I_EVENTS VALUES (1, 1, -4242, '2024-06-01-10.11.12.345', null, null)", {}},
          {"UPDATE IPI0.I_EVENTS SET C_EVENT = 1004, E_MESSAGE = 'Удалено ЗУВО №100001' WHERE EVENT_ID = 1", {}}},
         {"SELECT EVENT_ID, C_EVENT, EVENT_TIME, E_MESSAGE FROM IPI0.I_EVENTS WHERE EVENT_ID=:EVENT_ID",
          {{"EVENT_ID", Variant(1)}}},
         false,
         {"1 | 1004 | 2024-06-01 10:11:12.345 | Удалено ЗУВО №100001"}},
        {"change-log rows",
         {{"INSERT INTO IPI0.I_CHANGE_LOG VALUES (COALESCE((SELECT MAX(CHANGE_ID)+1 FROM IPI0.I_CHANGE_LOG), 1), 1, 3, "
           "-4242, null)",
           {}},
          {"INSERT INTO IPI0.I_CHANGE_LOG VALUES (COALESCE((SELECT MAX(CHANGE_ID)+1 FROM IPI0.I_CHANGE_LOG), 1), 1, 3, "
           "-4242, null)",
           {}},
          {"UPDATE IPI0.I_CHANGE_LOG SET C_CHANGE = :C_CHANGE, PK_VALUES = :PK_VALUES WHERE CHANGE_ID = :CHANGE_ID",
           {{"C_CHANGE", Variant(20)},
            {"PK_VALUES", Variant(QString(QChar(2)) + "12" + QChar(2) + "AB")},
            {"CHANGE_ID", Variant(1)}}}},
         {"SELECT MAX(CHANGE_ID) FROM IPI0.I_CHANGE_LOG WHERE C_CHANGE = :THREAD_ID", {{"THREAD_ID", Variant(-4242)}}},
         false,
         {"2"}},
        {"tables that cascade from the structure table",
         {},
         {"SELECT REF.TABSCHEMA, REF.TABNAME, REF.FK_COLNAMES, REF.PK_COLNAMES FROM SYSCAT.REFERENCES REF WHERE "
          "REF.REFTABSCHEMA = :TAB_SCHEMA AND REF.REFTABNAME = :TAB_NAME AND REF.DELETERULE LIKE :DELETE_RULE AND "
          "REF.UPDATERULE LIKE :UPDATE_RULE AND REF.PK_COLNAMES LIKE :UPDATED_FIELD",
          {{"TAB_SCHEMA", Variant("IPI0")},
           {"TAB_NAME", Variant("I_DEF")},
           {"DELETE_RULE", Variant("C")},
           {"UPDATE_RULE", Variant("%")},
           {"UPDATED_FIELD", Variant("%")}}},
         true,
         {}},
        {"order of tables in a version change",
         {},
         {"SELECT DISTINCT R.REFTABNAME FROM SYSCAT.REFERENCES R, SYSCAT.COLUMNS C WHERE  R.TABNAME = 'I_QUAL' AND "
          "C.COLNAME='I_ZUVO' AND R.REFTABSCHEMA=C.TABSCHEMA AND R.REFTABNAME=C.TABNAME AND R.TABSCHEMA = 'IPI0' AND "
          "R.REFTABSCHEMA = 'IPI0'",
          {}},
         false,
         {"I_DEF"}},
        {"key columns a data request looks for",
         {},
         {"SELECT CAST(COLNAME AS VARCHAR(18)) AS COLNAME FROM SYSCAT.COLUMNS WHERE TABNAME='I_PUT_ZUVO' AND "
          "TABSCHEMA='IPI0' AND COLNAME IN ('I_ZUVO', 'H_I_ZUVO', 'DATE_ND', 'DATE_KD')",
          {}},
         true,
         {"DATE_KD", "DATE_ND", "H_I_ZUVO", "I_ZUVO"}},
        {"designer catalogue",
         {},
         {"SELECT S_NAMES.TABLE_ID AS C_NAMED, S_NAMES.TABLE_NAME AS N_NAMED, S_NAMES.TABLE_DESC AS A_NAMED, "
          "S_NAMES.FIELD_DESC AS FLL, S_NAMES.FIELD_NAME AS LAT FROM IPI0.S_NAMES S_NAMES WHERE DATE_ND <= :CURR_DATE "
          "AND DATE_KD > :CURR_DATE AND (NSI_NAME <> 'НЕ ИСПОЛЬЗУЕТСЯ' OR NSI_NAME IS NULL) ORDER BY "
          "S_NAMES.TABLE_ID, S_NAMES.FIELD_ID",
          {}},
         false,
         {}},
        {"captions of one table",
         {},
         {"SELECT FIELD_SDESC AS CYRR, FIELD_DESC AS FLL, FIELD_NAME AS LAT, NSI_NAME AS TBL, NSI_FIELD AS FIELD, "
          "NSI_LOOK AS LOOK FROM IPI0.S_NAMES WHERE TABLE_NAME=:TAB_NAME AND DATE_ND <= :CURR_DATE AND DATE_KD > "
          ":CURR_DATE AND (NSI_NAME <> 'НЕ ИСПОЛЬЗУЕТСЯ' OR NSI_NAME IS NULL)",
          {{"TAB_NAME", Variant("I_ZUVO")}}},
         true,
         {}},
        {"longest name of a dictionary class",
         {},
         {"SELECT MAX(LENGTH(OBJECT_NAME)) FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 1413", {}},
         false,
         {"24"}},
        {"element kinds",
         {},
         {"SELECT OBJECT_KOD, OBJECT_NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 1413  AND DATE_ND <= :CURR_DATE AND "
          "DATE_KD > :CURR_DATE ORDER BY 1",
          {}},
         false,
         {}},
        {"numeric preferences in scientific notation and INT()",
         {{"INSERT INTO IPI0.I_PREF_OTHER (ZAPUSH, USER_ID, PREF_ID) VALUES (1.50000000000000E+000, 1, 270) ", {}},
          {"INSERT INTO IPI0.I_PREF_OTHER (ZAPUSH, USER_ID, PREF_ID) VALUES (7, 1, 271) ", {}},
          {"UPDATE IPI0.I_PREF_OTHER SET ZAPUSH = 2.25000000000000E+000 WHERE USER_ID = 1 AND PREF_ID = 270", {}}},
         {"SELECT PREF_ID, ZAPUSH, INT(ZAPUSH) FROM IPI0.I_PREF_OTHER WHERE USER_ID = 1 AND (PREF_ID BETWEEN 270 AND "
          "271) "
          "ORDER BY PREF_ID",
          {}},
         false,
         {"270 | 2.25 | 2", "271 | 7 | 7"}},
        {"scores of a structure version",
         // The demo data's own score row of the structure goes first: the statements
         // make a new one.
         {{"DELETE FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO",
           {{"I_ZUVO", Variant(100001)}, {"H_I_ZUVO", key}}},
          {"INSERT INTO IPI0.I_ZUVO_BAL (I_ZUVO, H_I_ZUVO) VALUES (:I_ZUVO,  :H_I_ZUVO)",
           {{"I_ZUVO", Variant(100001)}, {"H_I_ZUVO", key}}},
          {"UPDATE IPI0.I_ZUVO_BAL SET KS_1991 = 4.57,     KM_1991 = 3.00,     QS_1991 = 4,     QM_1991 = 3,     DEF3  "
           "= 0,     DEF3M = 1 WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO",
           {{"I_ZUVO", Variant(100001)}, {"H_I_ZUVO", key}}}},
         {"SELECT COUNT(*), MAX(KS_1991), MAX(QM_1991), MAX(DEF3M) FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO=:I_ZUVO AND  "
          "H_I_ZUVO=:H_I_ZUVO",
          {{"I_ZUVO", Variant(100001)}, {"H_I_ZUVO", key}}},
         false,
         {"1 | 4.57 | 3 | 1"}},
        {"change stamps of a structure",
         {{"UPDATE IPI0.I_ZUVO SET BAL_SOD = 45444.54321 WHERE I_ZUVO=100001 AND DATE_ND <= :CURR_DATE AND DATE_KD > "
           ":CURR_DATE",
           {}},
          {"UPDATE IPI0.I_ZUVO SET BAL_OTS = 45444.54321 WHERE I_ZUVO=100001 AND DATE_ND <= :CURR_DATE AND DATE_KD > "
           ":CURR_DATE",
           {}}},
         {"SELECT BAL_OTS FROM IPI0.I_ZUVO WHERE I_ZUVO=100001 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE", {}},
         false,
         {"45444.54321"}},
        {"track text of a structure",
         {{"UPDATE IPI0.I_ZUVO SET PUT = CAST('1, 2, 3' AS VARCHAR(15)) WHERE I_ZUVO=100001 AND DATE_ND <= :CURR_DATE "
           "AND DATE_KD > :CURR_DATE",
           {}}},
         {"SELECT PUT FROM IPI0.I_ZUVO WHERE I_ZUVO=100001 AND DATE_KD = '31.12.9999'", {}},
         false,
         {"1, 2, 3"}},
        {"main-track rows of a structure",
         {},
         {"SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO=100001 AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE "
          "AND UP_ID=10011 AND PUTGL_ID=100111 AND C_DET = 10",
          {}},
         false,
         {}},
        {"user row with TIMESTAMP_FORMAT",
         {{"UPDATE IPI0.I_USERS SET ERRORS_COUNT=0, BLOCKED=0, REG_DATE=TIMESTAMP_FORMAT('2024-06-01 10:11:12', "
           "'YYYY-MM-DD HH24:MI:SS') WHERE USER_ID=1",
           {}}},
         {"SELECT I_USERS.USER_ID, BLOCKED, \"LOGIN\", I_USERS.LEVEL_ID, S_LEVEL.LEVEL_NAME, I_USERS.STATUS_ID, "
          "S_STATUS.STATUS_NAME, "
          "REG_DATE FROM IPI0.I_USERS I_USERS LEFT OUTER JOIN IPI0.S_LEVEL S_LEVEL ON (I_USERS.LEVEL_ID = "
          "S_LEVEL.LEVEL_ID) LEFT OUTER JOIN IPI0.S_STATUS S_STATUS ON (I_USERS.STATUS_ID = S_STATUS.STATUS_ID) WHERE "
          "I_USERS.USER_ID = :USER_ID",
          {{"USER_ID", Variant(1)}}},
         false,
         {"1 | 0 | admin | 10 | Управление дороги | 30 | Администратор | 2024-06-01 10:11:12.000"}},
        {"nulls sort after values",
         {},
         {"SELECT GOD_END FROM IPI0.I_ZUVO WHERE DATE_KD = '31.12.9999' ORDER BY GOD_END DESC, I_ZUVO FETCH FIRST 1 "
          "ROWS "
          "ONLY",
          {}},
         false,
         {"NULL"}},
        {"upper case of the kind names",
         {},
         {"SELECT UCASE(N_ZUVO) FROM IPI0.S_ZUVO WHERE C_ZUVO = 270", {}},
         false,
         {"МОСТ-ТРУБА"}},
        {"structure deleted with its rows",
         {{"DELETE FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND H_I_ZUVO=:H_I_ZUVO",
           {{"I_ZUVO", Variant(100001)}, {"H_I_ZUVO", key}}}},
         {"SELECT (SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = 100001 AND H_I_ZUVO = :H_I_ZUVO), (SELECT "
          "COUNT(*) FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO = 100001) FROM IC00.DOR WHERE DOR_KOD = 1",
          {{"H_I_ZUVO", key}}},
         false,
         {"0 | 0"}},
    };
}

// Builds the same demo database on each configured engine, runs the list there and checks each
// case by itself. Once both engines are done, it compares their rows case by case.
TEST(StoredSqlTexts, SameResultsOnBothEngines)
{
    // One slot for each engine in the order of the run, so the configured list may hold at most
    // two.
    std::map<QString, QStringList> results[2];
    const std::vector<StoredSqlCase> all = cases();
    int e = 0;
    for (DbEngine engine : testenv::configuredEngines()) {
        // A new database for each engine that goes away at the end of the loop body; the rows kept
        // in results are all that outlives it. The schema has to be installed before the demo
        // data, which fills its tables.
        testenv::TestDatabase db(engine);
        InstallSchema(db.connection);
        DemoDataOptions o;
        // A fixed seed gives both engines the same data, without which the final comparison would
        // mean nothing.
        o.seed = 5;
        o.structures = 300;
        o.railways = 3;
        o.adminPassword = QStringLiteral("secret");
        GenerateDemoData(db.connection, o);
        Host host;
        for (const StoredSqlCase& sc : all) {
            QStringList rows;
            try {
                rows = run(db.connection, host, sc);
            } catch (const Exception& ex) {
                // Records the failure and goes on, so one bad text does not hide the state of the
                // others. The case leaves no entry in results for this engine.
                ADD_FAILURE() << db.name().toStdString() << ": " << sc.name.toStdString() << ": "
                              << ex.message().toStdString();
                continue;
            }
            // An exact match, including the number and order of rows.
            if (!sc.expected.isEmpty()) {
                EXPECT_EQ(rows, sc.expected) << db.name().toStdString() << ": " << sc.name.toStdString();
            } else if (!sc.mayBeEmpty) {
                // Guards against a text that runs but finds nothing. A select of COUNT(*) returns
                // a row even when the count is 0, so for those cases it is the comparison between
                // engines that checks the number.
                EXPECT_FALSE(rows.isEmpty()) << db.name().toStdString() << ": " << sc.name.toStdString();
            }
            results[e][sc.name] = rows;
        }
        ++e;
    }
    // With a single engine configured there is nothing to compare, and the checks made in the loop
    // are the whole test.
    if (e < 2)
        return;
    // Cases with an expected list are compared again here, which does no harm. A case that threw
    // on one engine reads as an empty list, since the map creates missing entries, and so differs
    // from the rows of the other engine.
    for (const StoredSqlCase& sc : all)
        EXPECT_EQ(results[0][sc.name], results[1][sc.name]) << sc.name.toStdString();
}

}  // namespace
