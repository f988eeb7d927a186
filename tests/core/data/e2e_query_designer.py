#!/usr/bin/python3
"""The query designer end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- QueryTreeRequest lists the described tables and, with full, their fields, never a
  field marked "НЕ ИСПОЛЬЗУЕТСЯ";
- CreateSQLText turns the projects of a table of cases into their SQL;
- a project of three tables (structures, their defects, the defects' characteristics)
  grows field by field with AddFieldToQueryProject along the declared foreign keys, and
  its SQL is the one the joins, the condition and the sorts make;
- ExecuteQuery of that SQL answers the rows the database holds for the current version,
  with the captions ("|код" / "|значение") and the dictionary values; TranslateSQL
  shows the joins and the current-version filter; the available values of a coded
  field are its dictionary's, or only those in the result;
- a query that would write is refused and the table is unchanged; a result longer
  than [Limits] MaxQueryRows is refused; a runaway query ends at [Limits]
  StatementTimeout with the time-out text and the session goes on;
- SetProviderSQL changes the text of a provider the session handed out, and the text
  still only reads.

Usage: e2e_query_designer.py <zuvo-server executable>
"""
import datetime
import sys

import websockets

from e2e_common import TIME_FACTOR, Client, PgDb, SqliteDb, check, on_private_pg_database, run_scenario
from e2e_packets import as_bytes, read_packet

PASSWORD = "demo-pw-designer"
SETTINGS = "[Limits]\nStatementTimeout=%d\nMaxQueryRows=1000\n" % TIME_FACTOR
MARK = " " * 18 + "..\\ "
SHOW = "Показать"
TIMEOUT = "Запрос выполнялся дольше допустимого (%d с) и прерван" % TIME_FACTOR
READ_ONLY = "Операция только читает данные"
SEVERAL = "Текст запроса должен содержать одну инструкцию SQL"


def project(rows):
    """A project array: a header row, then the rows padded to the same width."""
    width = max(6, max(len(r) for r in rows))
    items = [[""] * width] + [list(r) + [""] * (width - len(r)) for r in rows]
    return {"$type": "array", "elem": "variant", "bounds": [[0, len(rows)], [0, width - 1]], "items": items}


def rows_of(answer):
    return [list(r) for r in answer["items"]]


def crlf(*lines):
    return "".join(line + "\r\n" for line in lines)


def packet(answer):
    _, fields, rows = read_packet(as_bytes(answer))
    norm = lambda v: "" if v is None else str(int(v)) if isinstance(v, float) and v == int(v) else str(v)
    return [f["label"] or f["name"] for f in fields], [tuple(norm(v) for v in values) for _, values in rows]


def error_of(answer):
    check("error" in answer, "an error answer: %s" % answer)
    return answer["error"]


SQL_CASES = [
    ("one shown field", [["№" + MARK + "N_ZUVO", "I_ZUVO", SHOW]], False,
     crlf("SELECT", " I_ZUVO.N_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO")),
    ("one shown field, distinct", [["N_ZUVO", "I_ZUVO", SHOW]], True,
     crlf("SELECT DISTINCT", " I_ZUVO.N_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO")),
    ("a sum with a condition goes to HAVING",
     [["N_ZUVO", "I_ZUVO", SHOW], ["C_ZUVO", "I_ZUVO", SHOW], ["DLINA", "I_ZUVO", "Сумма", "", "", "> 100"]], False,
     crlf("SELECT", " I_ZUVO.N_ZUVO,", " I_ZUVO.C_ZUVO,", " sum(I_ZUVO.DLINA) AS DLINA", "FROM", " IPI0.I_ZUVO I_ZUVO",
          "GROUP BY", " I_ZUVO.N_ZUVO,", " I_ZUVO.C_ZUVO", "HAVING", " (", "    (sum(I_ZUVO.DLINA) > 100)", " ) ")),
    ("alternatives of one field by OR, fields by AND",
     [["C_ZUVO", "I_ZUVO", SHOW, "", "", "= 1", "= 2"], ["N_ZUVO", "I_ZUVO", "", "", "", "LIKE '1%'"]], False,
     crlf("SELECT", " I_ZUVO.C_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO", "WHERE", " (", "    (I_ZUVO.C_ZUVO = 1)",
          "   OR (I_ZUVO.C_ZUVO = 2)", " ) AND", " (", "    (I_ZUVO.N_ZUVO LIKE '1%')", " ) ")),
    ("a sorted row that is not output sorts by the next column",
     [["N_ZUVO", "I_ZUVO", "", "Обратная"], ["C_ZUVO", "I_ZUVO", SHOW]], False,
     crlf("SELECT", " I_ZUVO.C_ZUVO", "FROM", " IPI0.I_ZUVO I_ZUVO", "ORDER BY", " 1 desc")),
    ("INDEX in quotes in SELECT only", [["INDEX", "I_OBJ", SHOW, "", "", "= 5"]], False,
     crlf("SELECT", " I_OBJ.\"INDEX\"", "FROM", " IPI0.I_OBJ I_OBJ", "WHERE", " (", "    (I_OBJ.INDEX = 5)", " ) ")),
]


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        current = ("Z.DATE_ND <= '%s' AND Z.DATE_KD > '%s'" % (today, today))
        zuvo = int(db.rows(
            "SELECT Q.I_ZUVO FROM IPI0.I_QUAL Q, IPI0.I_ZUVO Z WHERE Q.I_ZUVO = Z.I_ZUVO AND Q.H_I_ZUVO = Z.H_I_ZUVO "
            "AND %s GROUP BY Q.I_ZUVO ORDER BY COUNT(*) DESC, Q.I_ZUVO LIMIT 1" % current)[0][0])
        expected = db.rows(
            "SELECT Z.C_ZUVO, COALESCE(SZ.N_ZUVO, ''), D.I_DEF, Q.C_QUAL, COALESCE(SQ.N_QUAL, '') "
            "FROM IPI0.I_ZUVO Z JOIN IPI0.I_DEF D ON D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO "
            "JOIN IPI0.I_QUAL Q ON Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND Q.I_DEF = D.I_DEF "
            "LEFT JOIN IPI0.S_ZUVO SZ ON SZ.C_ZUVO = Z.C_ZUVO LEFT JOIN IPI0.S_QUAL SQ ON SQ.C_QUAL = Q.C_QUAL "
            "WHERE Z.I_ZUVO = %d AND %s" % (zuvo, current))
        check(len(expected) > 1, "%s: the demo structure %d has characteristics of its defects" % (engine, zuvo))
        quals = db.rows("SELECT COUNT(*) FROM IPI0.I_QUAL")

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.80", "e2e-designer")
            check(login["items"][0] == 2, "%s: admitted" % engine)

            # The catalogue.
            tables = rows_of(await a.result("QueryTreeRequest", False))
            for row in (["\tОбщие данные", "I_ZUVO"], ["\tДефекты", "I_DEF"], ["\tХарактеристики дефектов", "I_QUAL"]):
                check(row in tables, "%s: the catalogue lists %s" % (engine, row[1]))
            check(all(line.startswith("\t") and not line.startswith("\t\t") for line, _ in tables),
                  "%s: without full only tables" % engine)
            full = rows_of(await a.result("QueryTreeRequest", True))
            at = full.index(["\tДефекты", "I_DEF"])
            check(["\t\tКод дефекта", "C_DEF"] in full[at:], "%s: with full the fields follow their table" % engine)
            check(all(name != "H_I_ZUVO" for _, name in full), "%s: hidden fields are not listed" % engine)

            # The SQL of projects.
            for what, rows, distinct, sql in SQL_CASES:
                got = await a.result("CreateSQLText", project(rows), distinct)
                check(got == sql, "%s: CreateSQLText, %s" % (engine, what))
            check(await a.result("CreateSQLText", None, False) is None, "%s: a Null project gives Null" % engine)

            # A project of three tables grows along the foreign keys.
            fields, tables_, links = [], [], []

            async def add(field, table):
                answer = rows_of(await a.result("AddFieldToQueryProject", field, table,
                                                fields or None, tables_ or None, links or None))
                n = len(fields)
                for j in range(n):
                    if answer[j][2]:
                        links[j] = answer[j][2]
                for text, t, link in answer[n:]:
                    fields.append(text), tables_.append(t), links.append(link)
                return answer

            first = await add("C_ZUVO", "I_ZUVO")
            check(first == [["Тип" + MARK + "C_ZUVO", "I_ZUVO", ""]], "%s: the first field stands alone" % engine)
            second = await add("I_DEF", "I_DEF")
            check(second == [["", "", ""], ["Код ЗУВО" + MARK + "I_ZUVO", "I_ZUVO", "I_DEF\\I_ZUVO"],
                             ["H_I_ZUVO", "I_ZUVO", "I_DEF\\H_I_ZUVO"], ["№ деф." + MARK + "I_DEF", "I_DEF", ""]],
                  "%s: the defects join the structure along their foreign key: %s" % (engine, second))
            third = await add("C_QUAL", "I_QUAL")
            check(third == [["", "", ""], ["", "", "I_QUAL\\I_ZUVO"], ["", "", "I_QUAL\\H_I_ZUVO"],
                            ["", "", "I_QUAL\\I_DEF"], ["Код ЗУВО" + MARK + "I_ZUVO", "I_DEF", "I_QUAL\\I_ZUVO"],
                            ["H_I_ZUVO", "I_DEF", "I_QUAL\\H_I_ZUVO"], ["Хар-ка" + MARK + "C_QUAL", "I_QUAL", ""]],
                  "%s: the characteristics join the defects and the structure: %s" % (engine, third))

            modes = {0: [SHOW, ""], 3: [SHOW, "Прямая"], 6: [SHOW, "Прямая"]}
            rows = []
            for i, (text, table, link) in enumerate(zip(fields, tables_, links)):
                mode, sort = modes.get(i, ["", ""])
                rows.append([text, table, mode, sort, link, "= %d" % zuvo if i == 1 else ""])
            the_project = project(rows)
            sql = await a.result("CreateSQLText", the_project, False)
            check(sql == crlf("SELECT", " I_ZUVO.C_ZUVO,", " I_DEF.I_DEF,", " I_QUAL.C_QUAL", "FROM",
                              " IPI0.I_ZUVO I_ZUVO,", " IPI0.I_DEF I_DEF,", " IPI0.I_QUAL I_QUAL", "WHERE",
                              " I_ZUVO.I_ZUVO=I_QUAL.I_ZUVO AND", " I_ZUVO.H_I_ZUVO=I_QUAL.H_I_ZUVO AND",
                              " I_DEF.I_DEF=I_QUAL.I_DEF AND", " I_DEF.I_ZUVO=I_QUAL.I_ZUVO AND",
                              " I_DEF.H_I_ZUVO=I_QUAL.H_I_ZUVO ", " AND (", " (", "    (I_ZUVO.I_ZUVO = %d)" % zuvo,
                              " ) ", " )", "ORDER BY", " 2,", " 3"),
                  "%s: the three tables' SQL: %r" % (engine, sql))

            translated = await a.result("TranslateSQL", sql)
            for part in ("I_ZUVO.C_ZUVO, S_ZUVO.N_ZUVO,", "I_QUAL.C_QUAL, S_QUAL.N_QUAL",
                         "LEFT OUTER JOIN IPI0.S_ZUVO S_ZUVO ON (I_ZUVO.C_ZUVO=S_ZUVO.C_ZUVO)",
                         "LEFT OUTER JOIN IPI0.S_QUAL S_QUAL ON (I_QUAL.C_QUAL=S_QUAL.C_QUAL)",
                         "I_ZUVO.DATE_ND<=:CURR_DATE AND I_ZUVO.DATE_KD>:CURR_DATE", "ORDER BY\r\n 3,\r\n 5"):
                check(part in translated, "%s: TranslateSQL has %s" % (engine, part))

            labels, got = packet(await a.result("ExecuteQuery", sql, None))
            check(labels == ["Тип|код", "Тип|значение", "№ деф.", "Хар-ка|код", "Хар-ка|значение"],
                  "%s: the columns carry their captions: %s" % (engine, labels))
            check(sorted(got) == sorted(tuple(r) for r in expected),
                  "%s: the rows with their dictionary values, current version only (%d rows)" % (engine, len(got)))
            check([r[2] for r in got] == sorted((r[2] for r in got), key=int), "%s: sorted by defect" % engine)

            # The values of the characteristic: in the result, and all of its dictionary.
            _, values = packet(await a.result("AvailableValuesRequestEx", "Хар-ка" + MARK + "C_QUAL", "I_QUAL",
                                              the_project, True))
            check(sorted(values) == sorted({(r[3], r[4]) for r in expected}),
                  "%s: the characteristics in the result" % engine)
            _, values = packet(await a.result("AvailableValuesRequest", "Тип" + MARK + "C_ZUVO", "I_ZUVO",
                                              the_project))
            check(sorted(values) == sorted(tuple(r) for r in db.rows("SELECT DISTINCT C_ZUVO, N_ZUVO FROM IPI0.S_ZUVO")),
                  "%s: all types of structures" % engine)
            e = error_of(await a.call("AvailableValuesRequest", "C_QUAL AS VALUE, 1 AS REMARK FROM IPI0.S_QUAL --",
                                      "I_QUAL", the_project))
            check("Недопустимое имя" in e["message"], "%s: a field that is no name is refused" % engine)

            # Queries only read.
            for text, words in (("SELECT Q.I_DEF FROM IPI0.I_QUAL Q; DELETE FROM IPI0.I_QUAL", SEVERAL),
                                ("UPDATE IPI0.I_QUAL SET C_QUAL = (SELECT MAX(C_QUAL) FROM IPI0.S_QUAL)", READ_ONLY),
                                # No SELECT in them at all: refused as well, not answered null.
                                ("DELETE FROM IPI0.I_QUAL", READ_ONLY),
                                ("delete from IPI0.I_QUAL where 1 = 1", READ_ONLY),
                                ("DROP TABLE IPI0.I_QUAL", READ_ONLY),
                                ("WITH X AS (DELETE FROM IPI0.I_QUAL RETURNING I_DEF) SELECT X.I_DEF FROM X", "")):
                e = error_of(await a.call("ExecuteQuery", text, None))
                check(words in e["message"], "%s: refused: %s" % (engine, e["message"]))
            check(db.rows("SELECT COUNT(*) FROM IPI0.I_QUAL") == quals, "%s: nothing was deleted" % engine)

            # The row limit, and a runaway query.
            e = error_of(await a.call("ExecuteQuery", "SELECT A.TABLE_NAME FROM IPI0.S_NAMES A, IPI0.S_NAMES B", None))
            check(e["message"].startswith("Запрос возвращает больше 1000 строк"), "%s: the row limit: %s"
                  % (engine, e["message"]))
            e = error_of(await a.call(
                "ExecuteQuery", "SELECT COUNT(*) AS N FROM IPI0.S_NAMES A, IPI0.S_NAMES B, IPI0.S_NAMES C, "
                "IPI0.S_NAMES D", None))
            check(e["message"] == TIMEOUT, "%s: a runaway query is stopped: %s" % (engine, e["message"]))
            labels, again = packet(await a.result("ExecuteQuery", sql, None))
            check(sorted(again) == sorted(got), "%s: the session goes on after the time-out" % engine)

            # A provider handed out gets a new text, which still only reads.
            name = await a.result("ProviderRequestQuery")
            check(await a.result("SetProviderSQL", name, "SELECT C_QUAL, N_QUAL FROM IPI0.S_QUAL ORDER BY 1") is None,
                  "%s: SetProviderSQL answers nothing" % engine)
            records = await a.result("AS_GetRecords", name, -1, None, 3, "", {"$type": "empty"})
            _, rows_ = packet(records["result"])
            check(sorted(rows_) == sorted(tuple(r) for r in db.rows(
                "SELECT C_QUAL, COALESCE(N_QUAL, '') FROM IPI0.S_QUAL")), "%s: the provider reads its new text" % engine)
            await a.result("SetProviderSQL", name, "DELETE FROM IPI0.I_QUAL")
            e = error_of(await a.call("AS_GetRecords", name, -1, None, 3, "", {"$type": "empty"}))
            check(READ_ONLY in e["message"] or "набор" in e["message"].lower(),
                  "%s: a provider text that writes is refused: %s" % (engine, e["message"]))
            check(db.rows("SELECT COUNT(*) FROM IPI0.I_QUAL") == quals, "%s: still nothing deleted" % engine)
            check(await a.result("SetProviderSQL", "Provider-none", "SELECT 1") is None,
                  "%s: an unknown provider is no error" % engine)
    return scenario


def main():
    server = sys.argv[1]
    convert = lambda v: "" if v is None else str(v)
    run_scenario(server, PASSWORD, "zuvo-e2e-designer-", scenario_on(SqliteDb(convert=convert), "SQLite"),
                 "e2e query designer, SQLite", SETTINGS)
    on_private_pg_database("zuvo_e2e_designer", lambda conninfo, settings: run_scenario(
        server, PASSWORD, "zuvo-e2e-designer-pg-", scenario_on(PgDb(conninfo, convert), "PostgreSQL"),
        "e2e query designer, PostgreSQL", settings + SETTINGS))


if __name__ == "__main__":
    main()
