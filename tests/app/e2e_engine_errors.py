#!/usr/bin/python3
"""What a client is told when the database engine or a value's conversion fails, over
the wire (python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server):

- the engine's refusals (a column or table that is not there, a statement that does not
  parse, an empty NOT NULL column, a key that is taken), through the client's own SQL, a
  provider's condition and the value readers, come back in the system's words (the same
  text on both engines, the names in upper case); the engine's own text is in the debug
  log and in no answer;
- an argument that does not convert (a number too large for an integer, an array where
  a text is due) is refused in the system's words;
- MaxLength of a table with a schema answers 50 only for a table there is: a name that is
  no table is an error, as it is without a schema;
- the session goes on serving after each of them.

Usage: e2e_engine_errors.py <zuvo-server executable>
"""
import asyncio
import json
import os
import re
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines

PASSWORD = "demo-pw-engine-errors"
ARGUMENT = "Недопустимое значение аргумента %d (%s) операции %s: "
# The engine's texts that must stay in the log: (SQLite, PostgreSQL) per case.
CASES = [
    # (operation, arguments, the answer, the engine's text on SQLite, on PostgreSQL)
    ("GetSQLValue", ["SELECT E FROM IPI0.I_ZUVO"], "Поле 'E' не найдено",
     "no such column: E", 'column "e" does not exist'),
    ("GetSQLValue", ["SELECT z.e FROM IPI0.I_ZUVO z"], "Поле 'Z.E' не найдено",
     "no such column: z.e", "column z.e does not exist"),
    ("GetSQLValue", ["SELECT COUNT(*) FROM IPI0.NO_SUCH_TABLE"], "Таблица IPI0.NO_SUCH_TABLE не найдена в базе данных",
     "no such table: IPI0.NO_SUCH_TABLE", 'relation "ipi0.no_such_table" does not exist'),
    ("GetSQLValue", ["SELEC 1"], "Синтаксическая ошибка в запросе рядом с \"SELEC\"",
     'near "SELEC": syntax error', 'syntax error at or near "SELEC"'),
    ("ExecuteSQL", ["INSERT INTO IPI0.WORKDEF (C_DEF, USER_ID) VALUES (1, 1)"],
     "Не заполнено обязательное поле C_RWORK таблицы WORKDEF",
     "NOT NULL constraint failed: WORKDEF.C_RWORK", 'null value in column "c_rwork"'),
    ("ExecuteSQL", ["INSERT INTO IPI0.S_LEVEL (LEVEL_ID, LEVEL_NAME) VALUES (10, 'второй')"],
     "Запись с таким ключом уже есть в таблице S_LEVEL",
     "UNIQUE constraint failed: S_LEVEL.LEVEL_ID", "duplicate key value violates unique constraint"),
]


def error_of(answer):
    assert "error" in answer and "result" not in answer, answer
    return answer["error"]


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        log_file = os.path.join(home, "debug.txt")

        def log_text():
            with open(log_file, "rb") as f:
                return f.read().decode("utf-8", "replace")

        ws = await websockets.connect(url, max_size=None)
        c = Client(ws)
        items = (await c.result("ConnectAs", "admin", PASSWORD, "10.20.30.95", "e2e-engine-errors"))["items"]
        check(items[0] == 2 and items[2] == 30, "%s: the administrator logs in" % engine)
        english = re.compile(r"\b(no such|constraint|syntax error|does not exist|violates|Overflow|convert|variant)\b",
                             re.I)
        for method, args, expected, sqlite_text, pg_text in CASES:
            error = error_of(await c.call(method, *args))
            check(error["message"] == expected and not english.search(error["message"]) and
                  error.get("data", {}).get("class") == "EDatabaseError",
                  "%s: %s%r answers in the system's words: %s" % (engine, method, args, error))
            engine_text = sqlite_text if engine == "SQLite" else pg_text
            check(engine_text in log_text(), "%s: the engine's text %r is in the debug log" % (engine, engine_text))
        # The same refusal through a provider's condition.
        provider = await c.result("ProviderRequest2", "I_ZUVO", "E = 1")
        error = error_of(await c.call("AS_GetRecords", provider, -1, None, 3, "", {"$type": "empty"}))
        check(error["message"] == "Поле 'E' не найдено", "%s: a provider's condition: %s" % (engine, error))

        # Arguments that do not convert.
        error = error_of(await c.call("GetUserPref", 2 ** 40, 0))
        check(error["message"] == ARGUMENT % (1, "PrefID", "GetUserPref") +
              "Переполнение при преобразовании значения типа Int64 в тип Integer",
              "%s: a number too large for an integer: %s" % (engine, error))
        error = error_of(await c.call("GetUserPrefString", [1, 2], ""))
        check(error["message"] == ARGUMENT % (1, "PrefName", "GetUserPrefString") +
              "Значение типа Array Variant не может быть преобразовано в тип OleStr",
              "%s: an array where a text is due: %s" % (engine, error))
        error = error_of(await c.call("CurrentDate", "x"))
        check(not english.search(json.dumps(error, ensure_ascii=False)),
              "%s: a wrong count of arguments: %s" % (engine, error))

        # MaxLength: 50 for a table with a schema only when it is there.
        check(await c.result("MaxLength", "IPI0.I_PS", "ANYTHING") == 50,
              "%s: MaxLength of IPI0.I_PS is 50" % engine)
        for table in ("IPI0.NO_SUCH_TABLE", "NOSCHEMA.I_PS", "ipi0.i_ps; DROP TABLE IPI0.I_PS"):
            error = error_of(await c.call("MaxLength", table, "N_ZUVO"))
            check(error["message"].startswith("Таблица ") and error["message"].endswith(" не найдена в базе данных"),
                  "%s: MaxLength of %r is an error: %s" % (engine, table, error))
        longest = db.rows("SELECT MAX(LENGTH(N_ZUVO)) FROM IPI0.I_ZUVO")[0][0]
        check(await c.result("MaxLength", "I_ZUVO", "n_zuvo") == int(longest),
              "%s: MaxLength of a column without a schema reads it" % engine)

        # The session goes on serving.
        levels = int(db.rows("SELECT COUNT(*) FROM IPI0.S_LEVEL")[0][0])
        check(await c.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.S_LEVEL") == levels,
              "%s: the session goes on" % engine)
        await ws.close()
    return scenario


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: e2e_engine_errors.py <zuvo-server executable>")
    run_on_both_engines(sys.argv[1], PASSWORD, "engine-errors", scenario_on, "Engine errors",
                        settings="[DebugLog]\nOperate=Да\nFileName=debug.txt\n")


if __name__ == "__main__":
    main()
