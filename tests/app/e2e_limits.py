#!/usr/bin/python3
"""The server's limits and its refusals, as a WebSocket client that is not ours
(python3-websockets) meets them. The server starts on a temporary home in local mode
with the demo data and small limits in kem3.ini [Limits]; then

- a data-request condition, a query and a statement that carry a second statement
  after ";" are refused before anything runs (the table is still there, unchanged);
- a query that would write where the operation only reads is refused;
- a query that runs past the statement time-out is stopped, and the session goes on;
- frames that are valid JSON but no request answer -32600, broken JSON -32700;
- a message above the largest message size ends the connection (close code 1009);
- a text frame that is not UTF-8 ends the connection of a logged-in session (close code
  1007), the session's row gets its logout time, and another session goes on;
- past the number of logged-in sessions a connection is told why and closed (close code
  1008), and a place that becomes free is taken by the next login; connections that
  have not logged in take no place.

Usage: e2e_limits.py <zuvo-server executable>
"""
import asyncio
import json
import os
import sqlite3
import sys

import websockets

from e2e_common import TIME_FACTOR, Client, check, logout_of, run_scenario

PASSWORD = "demo-pw-limits"
SETTINGS = "[Limits]\nMaxSessions=3\nMaxMessageSize=1048576\nStatementTimeout=%d\n" % TIME_FACTOR
SEVERAL = "Текст запроса должен содержать одну инструкцию SQL"
READ_ONLY = "Операция только читает данные"
ENDLESS = ("WITH RECURSIVE N (X) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL "
           "SELECT X + 1 FROM N WHERE X < 2000000000) SELECT COUNT(*) FROM N")


def track_rows(home):
    con = sqlite3.connect("file:%s?mode=ro" % os.path.join(home, "DATA", "IPI0.sqlite"), uri=True, timeout=10)
    try:
        return con.execute("SELECT COUNT(*), SUM(LENGTH(NOM)) FROM I_PUT_ZUVO").fetchone()
    finally:
        con.close()


def error_of(answer):
    assert "error" in answer, answer
    return answer["error"]


async def raw(ws, text):
    await ws.send(text)
    return json.loads(await ws.recv())


async def closed_with(ws):
    try:
        while True:
            await asyncio.wait_for(ws.recv(), 30)
    except websockets.ConnectionClosed as e:
        return e.rcvd.code if e.rcvd else None


async def scenario(url, home):
    before = track_rows(home)
    check(before[0] > 0, "the demo data has track rows (%d)" % before[0])
    async with websockets.connect(url, max_size=None) as ws:
        a = Client(ws)
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.60", "e2e-limits")
        check(login["items"][0] == 2, "the demo administrator is admitted")
        name = await a.result("ProviderRequest")
        zuvo = 1

        # One statement per client text.
        e = error_of(await a.call("AS_DataRequest", name, [zuvo, "I_PUT_ZUVO", "1=1; DROP TABLE IPI0.I_PUT_ZUVO"]))
        check(SEVERAL in e["message"], "a condition with a second statement is refused: %s" % e["message"])
        e = error_of(await a.call("QueryExecute", "SELECT 1 FROM SYSIBM.SYSDUMMY1; DELETE FROM IPI0.I_PUT_ZUVO", None))
        check(SEVERAL in e["message"], "a query with a second statement is refused")
        e = error_of(await a.call("ExecuteSQL", "UPDATE IPI0.I_PUT_ZUVO SET NOM = 'x' WHERE 1=0; "
                                                "DROP TABLE IPI0.I_PUT_ZUVO"))
        check(SEVERAL in e["message"], "a statement with a second one is refused")
        # Reading operations only read.
        e = error_of(await a.call("QueryExecute", "DELETE FROM IPI0.I_PUT_ZUVO RETURNING N", None))
        check(READ_ONLY in e["message"], "a query that would write is refused: %s" % e["message"])
        e = error_of(await a.call("GetSQLValue", "UPDATE IPI0.I_PUT_ZUVO SET NOM = 'x' RETURNING NOM"))
        check(READ_ONLY in e["message"], "a value read that would write is refused")
        check(track_rows(home) == before, "the table is there and unchanged")
        answer = await a.result("AS_DataRequest", name, [zuvo, "I_PUT_ZUVO", "1=1;"])
        check(answer["bounds"] == [[1, 2]], "a condition closed by one \";\" still runs")

        # The statement time-out stops a runaway query; the session goes on.
        e = error_of(await a.call("QueryExecute", ENDLESS, None))
        check(e["message"] == "Запрос выполнялся дольше допустимого (%d с) и прерван" % TIME_FACTOR,
              "a runaway query is stopped: %s" % e["message"])
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO") == before[0],
              "the session goes on after the time-out")

        # Valid JSON that is no request, and broken JSON.
        for frame in ("42", '"x"', "null", "true"):
            reply = await raw(ws, frame)
            check(reply["error"]["code"] == -32600 and reply["id"] is None, "frame %s answers -32600" % frame)
        batch = await raw(ws, "[1, \"x\", null]")
        check([r["error"]["code"] for r in batch] == [-32600] * 3, "a batch of non-objects answers -32600 each")
        check((await raw(ws, "{\"jsonrpc\":"))["error"]["code"] == -32700, "broken JSON answers -32700")
        check(await a.result("UserID") is not None, "the session goes on after refused frames")

    # A message above the largest message size ends the connection.
    async with websockets.connect(url, max_size=None) as ws:
        b = Client(ws)
        check((await b.call("UserID"))["id"] == 1, "a second connection is served")
        try:
            # The server may close while the message is still being sent.
            await ws.send(json.dumps({"jsonrpc": "2.0", "id": 2, "method": "GetSQLValue",
                                      "params": ["SELECT '" + "x" * (1100 * 1024) + "' FROM SYSIBM.SYSDUMMY1"]}))
            code = await closed_with(ws)
        except websockets.ConnectionClosed as e:
            code = e.rcvd.code if e.rcvd else None
        check(code == 1009, "a message above the limit ends the connection (close code %s)" % code)

    # A text frame that is not UTF-8 ends even a logged-in session; the others go on.
    async with websockets.connect(url) as other_ws:
        other = Client(other_ws)
        await other.result("ConnectAs", "admin", PASSWORD, "10.20.30.61", "e2e-limits-other")
        async with websockets.connect(url) as ws:
            c = Client(ws)
            await c.result("ConnectAs", "admin", PASSWORD, "10.20.30.62", "e2e-limits-utf8")
            session = (await c.result("RequestUserInfo", "", "", 0, "", "", 0, "", False))["out"]["SessionId"]
            check(logout_of(home, session) is None, "the session %d is open" % session)
            request = '{"jsonrpc":"2.0","id":9,"method":"UserID","params":["'.encode() + b"\xff\xfe" + b'"]}'
            await ws.write_frame(True, 0x1, request)  # a text frame, as the library would not send it
            code = await closed_with(ws)
            check(code == 1007, "a text frame that is not UTF-8 ends the connection (close code %s)" % code)
        for _ in range(100):
            if logout_of(home, session) is not None:
                break
            await asyncio.sleep(0.1)
        check(logout_of(home, session) is not None, "and ends its session: the session row has its logout time")
        check(await other.result("UserID") is not None, "the other session goes on serving")
        check((await other.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO")) == before[0],
              "and reads the database")

    # Connections that have not logged in take no place of the logged-in sessions.
    idle = [await websockets.connect(url) for _ in range(4)]
    # Past the number of sessions a connection is refused with the reason.
    sessions = [await admitted(url) for _ in range(3)]
    check(True, "three logins are admitted besides four connections that did not log in")
    for ws in idle:
        await ws.close()
    async with websockets.connect(url) as extra:
        reply = json.loads(await asyncio.wait_for(extra.recv(), 30))
        check("достигнуто наибольшее число подключений (3)" in reply["error"]["message"],
              "the fourth connection reads why: %s" % reply["error"]["message"])
        code = await closed_with(extra)
        check(code == 1008, "and is closed as a policy violation (close code %s)" % code)
    await sessions.pop().close()
    sessions.append(await admitted(url))
    check(True, "a place that became free is taken by the next connection")
    for s in sessions:
        await s.close()


async def admitted(url):
    """A connection whose session logged in: its login is answered (a refused one reads
    the refusal, with a null id, instead). Sessions that just ended may still hold
    their places for a moment."""
    for _ in range(100):
        ws = await websockets.connect(url)
        try:
            await ws.send(json.dumps({"jsonrpc": "2.0", "id": 1, "method": "ConnectAs",
                                      "params": ["admin", PASSWORD, "10.20.30.70", "e2e-limits-place"]}))
            reply = json.loads(await asyncio.wait_for(ws.recv(), 30))
            if reply.get("id") == 1 and reply["result"]["items"][0] == 2:
                return ws
        except websockets.ConnectionClosed:
            pass
        await ws.close()
        await asyncio.sleep(0.1)
    raise AssertionError("no session was admitted")


def main():
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-limits-", scenario, "e2e limits", SETTINGS)


if __name__ == "__main__":
    main()
