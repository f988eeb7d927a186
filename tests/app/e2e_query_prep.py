#!/usr/bin/python3
"""The session's working date and the regional settings, end to end, by a WebSocket
client that is not ours (python3-websockets), on the demo data of a local-mode server:

- CurrentDate reads as today; set to another day it reads back as that day, and the
  session's queries read the versions current at it (CURR_DATE); a login keeps a date
  set before it; another session keeps its own date; a text that is not a date is
  refused as an argument;
- GetDecimalSeparator and GetShortDateFormat answer the server's regional settings;
- ChangesOK accepts any changes;
- unlike the date, the change-log switch is the server's: one session turns it on for all.

Usage: e2e_query_prep.py <zuvo-server executable>
"""
import datetime
import sys

import websockets

from e2e_common import Client, check, run_scenario

PASSWORD = "demo-pw-12"
CURRENT = ("SELECT COUNT(*) FROM IPI0.I_ZUVO WHERE DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE")


def day_of(value):
    assert isinstance(value, dict) and value.get("$type") == "date", value
    return value["value"][:10]


async def scenario(url, home):
    today = datetime.date.today().isoformat()
    async with websockets.connect(url, max_size=None) as ws, websockets.connect(url, max_size=None) as ws2:
        a = Client(ws)
        b = Client(ws2)
        check(day_of(await a.result("CurrentDate")) == today, "CurrentDate of a new session is today")
        # Set before the login; the login keeps it.
        check(await a.result("set_CurrentDate", {"$type": "date", "value": "1900-01-01"}) is None,
              "set_CurrentDate answers null")
        login = await a.result("ConnectAs", "admin", PASSWORD)
        check(login["items"][0] == 2, "the administrator logs in")
        check(day_of(await a.result("CurrentDate")) == "1900-01-01", "the date set before the login holds")
        check(await a.result("GetSQLValue", CURRENT) == 0, "no structure is current on 01.01.1900")

        await a.result("set_CurrentDate", "15.03.2024")
        check(day_of(await a.result("CurrentDate")) == "2024-03-15", "a date sent as dd.mm.yyyy text")
        await a.result("set_CurrentDate", today)
        current = await a.result("GetSQLValue", CURRENT)
        check(current > 0, "the demo structures are current today (%d)" % current)

        bad = await a.call("set_CurrentDate", "вчера")
        check(bad.get("error", {}).get("code") == -32602 and "Value" in bad["error"]["message"],
              "a text that is not a date is refused as the argument Value")
        check(day_of(await a.result("CurrentDate")) == today, "and the date stays")

        # Each session has its own date.
        await b.result("set_CurrentDate", {"$type": "date", "value": "2001-02-03"})
        check(day_of(await a.result("CurrentDate")) == today and
              day_of(await b.result("CurrentDate")) == "2001-02-03", "another session keeps its own date")

        # The change-log switch, unlike the date, is the server's: one session turns it
        # on for all.
        login = await b.result("ConnectAs", "admin", PASSWORD)
        check(login["items"][0] == 2, "a second session logs in")
        await a.result("set_ChangeLogEnabled", True)
        check(await b.result("ChangeLogEnabled") is True, "the change log switched on by one session is on for all")
        await b.result("set_ChangeLogEnabled", False)
        check(await a.result("ChangeLogEnabled") is False, "and off")

        check(await b.result("GetDecimalSeparator") == ",", "the decimal separator of the regional settings")
        check(await b.result("GetShortDateFormat") == "dd.MM.yyyy", "the short date format")
        check(await b.result("ChangesOK", None, "any changes", "IPI0.I_ZUVO") is True, "ChangesOK accepts them")


def main():
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-query-prep-", scenario, "e2e query prep")


if __name__ == "__main__":
    main()
