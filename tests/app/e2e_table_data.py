#!/usr/bin/python3
"""Table data end to end, spoken by a WebSocket client that is not ours
(python3-websockets) with its own reader and writer of the data packets of
docs/protocol.md: the server starts on a temporary home in local mode with the demo
data, the demo administrator logs in, and

- ProviderRequest, then a data request for one structure of a versioned table gives
  its current rows (as the database has them) and the caption packet, plain and
  compressed ("BZIP0001");
- ApplyUpdates of a modified row changes the row, and with the change log on writes
  one change row; FreeProvider releases the provider;
- QueryExecute with a pair array of parameters, GetSQLValue;
- a numeric and a text preference written and read back.

Usage: e2e_table_data.py <zuvo-server executable>
"""
import base64
import datetime
import os
import sqlite3
import sys

import websockets

from e2e_common import Client, check, run_scenario
from e2e_packets import as_bytes, read_packet, write_delta

PASSWORD = "demo-pw-8"

def db(home, schema="IPI0"):
    return sqlite3.connect("file:%s?mode=ro" % os.path.join(home, "DATA", schema + ".sqlite"), uri=True, timeout=10)


async def scenario(url, home):
    today = datetime.date.today().isoformat()
    con = db(home)
    # A structure with several versions whose current version has track rows.
    zuvo = con.execute("SELECT I_ZUVO FROM I_ZUVO GROUP BY I_ZUVO HAVING COUNT(*) > 1 ORDER BY I_ZUVO LIMIT 1").fetchone()[0]
    expected = sorted(con.execute("SELECT N, NOM FROM I_PUT_ZUVO WHERE I_ZUVO = ? AND DATE_ND <= ? AND DATE_KD > ?",
                                  (zuvo, today, today)).fetchall())
    all_rows = con.execute("SELECT COUNT(*) FROM I_PUT_ZUVO WHERE I_ZUVO = ?", (zuvo,)).fetchone()[0]
    structures = con.execute("SELECT COUNT(*) FROM I_ZUVO").fetchone()[0]
    con.close()
    check(expected and all_rows > len(expected), "structure %d has current and older track rows" % zuvo)

    async with websockets.connect(url, max_size=None) as ws:
        a = Client(ws)
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.50", "e2e-data")
        check(login["items"][0] == 2, "the demo administrator is admitted")

        name = await a.result("ProviderRequest")
        check(isinstance(name, str) and name.startswith("Provider"), "ProviderRequest names a provider: %s" % name)
        for compressed in (False, True):
            request = [zuvo, "I_PUT_ZUVO"] + (["", True] if compressed else [])
            answer = await a.result("AS_DataRequest", name, request)
            check(answer["bounds"] == [[1, 2]], "the data request answers an array 1..2")
            data, captions = as_bytes(answer["items"][0]), as_bytes(answer["items"][1])
            check((data[:8] == b"BZIP0001") == compressed and (captions[:8] == b"BZIP0001") == compressed,
                  "both packets %s" % ("compressed" if compressed else "plain"))
            flags, fields, rows = read_packet(data)
            names = [f["name"] for f in fields]
            got = sorted((v[names.index("N")], v[names.index("NOM")]) for _, v in rows)
            check(got == expected, "the current rows of the structure: %s" % got)
            check(flags & 2 and any(f.get("label") not in (None, "", f["name"]) for f in fields),
                  "the rows carry captions as field labels")
            _, cfields, crows = read_packet(captions)
            check([f["name"] for f in cfields] == ["CYRR", "FLL", "LAT", "TBL", "FIELD", "LOOK", "SPC_COND"],
                  "the caption packet has its columns")
            check(len(crows) > 0, "the caption packet describes the table's columns (%d rows)" % len(crows))

        # A modified row written back, with the change log on.
        await a.result("set_ChangeLogEnabled", True)
        log = db(home)
        changes_before = log.execute("SELECT COUNT(*) FROM I_CHANGE_LOG").fetchone()[0]
        log.close()
        flags, fields, rows = read_packet(as_bytes((await a.result("AS_DataRequest", name, [zuvo, "I_PUT_ZUVO"]))["items"][0]))
        names = [f["name"] for f in fields]
        original = rows[0][1]
        changed = ["unassigned"] * len(fields)
        changed[names.index("NOM")] = "e2e-7"
        delta = write_delta(fields, [(0, original), (1, changed)])
        applied = await a.result("AS_ApplyUpdates", name, {"$type": "bytes", "base64": base64.b64encode(delta).decode()}, 0)
        check(applied["out"]["ErrorCount"] == 0 and applied["result"] is None, "ApplyUpdates wrote the row")
        con = db(home)
        noms = [r[0] for r in con.execute("SELECT NOM FROM I_PUT_ZUVO WHERE I_ZUVO = ? AND N = ? AND DATE_KD > ?",
                                          (zuvo, original[names.index("N")], today))]
        changes_after = con.execute("SELECT COUNT(*) FROM I_CHANGE_LOG").fetchone()[0]
        con.close()
        check(noms == ["e2e-7"], "the row changed in the database")
        check(changes_after == changes_before + 1, "the change log has the change")

        await a.result("FreeProvider", name)
        gone = await a.call("AS_DataRequest", name, [zuvo, "I_PUT_ZUVO"])
        check("error" in gone and "не экспортирован" in gone["error"]["message"], "FreeProvider released it")

        # Queries with a pair array of parameters, and single values.
        packet = await a.result("QueryExecute", "SELECT N, NOM FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = :Z AND "
                                                "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY N", [3, zuvo])
        _, qfields, qrows = read_packet(as_bytes(packet))
        check([f["name"] for f in qfields] == ["N", "NOM"] and len(qrows) == len(expected),
              "QueryExecute with a parameter pair array")
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_ZUVO") == structures, "GetSQLValue")
        missing = await a.result("GetSQLValue", "SELECT NOM FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = -1")
        check(missing is None, "GetSQLValue of no row is Null")

        # Preferences written and read back.
        await a.result("SetUserPref", 100, 2.5)
        check(await a.result("GetUserPref", 100, 0) == 2.5, "a numeric preference read back")
        await a.result("SetUserPrefString", "UXML_TREE_ORDER", "1;3;2")
        check(await a.result("GetUserPrefString", "UXML_TREE_ORDER", "") == "1;3;2", "a text preference read back")


def main():
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-data-", scenario, "e2e table data")


if __name__ == "__main__":
    main()
