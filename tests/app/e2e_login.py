#!/usr/bin/python3
"""The client protocol end to end, spoken by a WebSocket client that is not ours
(python3-websockets): the server starts on a temporary home in local mode, fills its
embedded database with the demo data, and

- ConnectAs with the demo administrator returns the five-element result, status 2;
- a wrong password gives status 0 and no way to the database;
- the online list shows the admitted session;
- closing the socket closes the session row and removes the user from the list.

Usage: e2e_login.py <zuvo-server executable>
"""
import asyncio
import json
import os
import sqlite3
import sys

import websockets

from e2e_common import Client, check, run_scenario

PASSWORD = "demo-pw-7"



def session_rows(home):
    db = os.path.join(home, "DATA", "IPI0.sqlite")
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=10)
    try:
        return {row[0]: row[1] for row in con.execute("SELECT SESSION_ID, USER_LOGOUT FROM I_SESSIONS")}
    finally:
        con.close()


async def scenario(url, home):
    async with websockets.connect(url) as ws:
        a = Client(ws)
        check(await a.result("Version") == "3.45.1000", "Version answers before a login")
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.40", "e2e-host")
        check(login.get("$type") == "array" and login.get("bounds") == [[1, 5]], "login result has bounds 1..5")
        check(login["items"] == [2, 10, 30, 1, -1], "the demo administrator is admitted: %s" % login["items"])
        check(await a.result("UserID") == 1, "UserID after the login")
        info = await a.result("RequestUserInfo", "", "", 0, "", "", 0, "", False)
        session_id = info["out"]["SessionId"]
        check(session_rows(home).get(session_id, "missing") is None, "the session row is open")

        async with websockets.connect(url) as ws2:
            b = Client(ws2)
            refused = await b.result("ConnectAs", "admin", "wrong password", "10.20.30.41", "e2e-other")
            check(refused["items"][0] == 0, "a wrong password gives status 0: %s" % refused["items"])
            for method, params in (("OnlineUsersList", []), ("RegisterEvent", [1, None, "x", 0]),
                                   ("RequestUserInfoEx", [{}, "", "", ""])):
                answer = await b.call(method, *params)
                check("error" in answer and "не вошел в систему" in answer["error"]["message"],
                      "%s is refused without an admitted login" % method)
            check(await b.result("UserID") == -1, "the refused session has no user")

            online = json.dumps(await a.result("OnlineUsersList"), ensure_ascii=False)
            check("admin" in online and "10.20.30.40" in online, "the online list shows the session")
            check("10.20.30.41" not in online, "the refused session is not in the online list")

            c = await websockets.connect(url)
            cc = Client(c)
            await cc.result("ConnectAs", "ADMIN", PASSWORD.upper(), "10.20.30.42", "e2e-third")
            c_info = await cc.result("RequestUserInfo", "", "", 0, "", "", 0, "", False)
            c_session = c_info["out"]["SessionId"]
            online = json.dumps(await a.result("OnlineUsersList"), ensure_ascii=False)
            check("10.20.30.42" in online, "a second admitted session is listed too")
            await c.close()

            # The closed session leaves the list and its row gets the logout time.
            for _ in range(100):
                online = json.dumps(await a.result("OnlineUsersList"), ensure_ascii=False)
                if "10.20.30.42" not in online:
                    break
                await asyncio.sleep(0.1)
            check("10.20.30.42" not in online, "closing the socket removes the user from the list")
            check(session_rows(home).get(c_session) is not None, "closing the socket closes the session row")
            check(session_rows(home).get(session_id, "missing") is None, "the other session stays open")


def main():
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-", scenario, "e2e login")


if __name__ == "__main__":
    main()
