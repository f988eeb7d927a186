#!/usr/bin/python3
"""Documents end to end, spoken by a WebSocket client that is not ours
(python3-websockets): the server (with the test document kind) starts on a temporary
home with the demo data, the demo administrator logs in and

- asks for a document over a selection of current demo structures (RequestDocument),
  polls ThreadProgress until -9999 and reads ThreadResult once (a second read is
  empty);
- decodes the compressed record set: ten fields, one "XLGrid" record with its sheet,
  its 42-byte page setup and its horizontal page breaks;
- a second request while one runs is refused; a document no rule knows fails clearly.

Usage: e2e_documents.py <zuvo-server-doctest executable>
"""
import asyncio
import base64
import bz2
import struct
import sys

import websockets

from e2e_common import Client, check, run_scenario
from e2e_table_data import read_packet

PASSWORD = "demo-pw-15"
FIELDS = ["DocName", "DocKind", "DocData", "PageSetup", "VPageBreaks", "HPageBreaks", "ZuvoArray",
          "ParentDocName", "I_ZUVO", "H_I_ZUVO"]


def as_bytes(value):
    assert isinstance(value, dict) and value.get("$type") == "bytes", value
    return base64.b64decode(value["base64"])


def structure_array(rows):
    """Rows (I_ZUVO, key bytes) as the two-dimensional array 1..n x 1..2."""
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(rows)], [1, 2]],
            "items": [[i, {"$type": "bytes", "base64": base64.b64encode(k).decode()}] for i, k in rows]}


async def wait_for_end(a):
    for _ in range(2000):
        if await a.result("ThreadProgress") == -9999:
            return
        await asyncio.sleep(0.01)
    raise AssertionError("the job did not end")


async def scenario(url, home):
    async with websockets.connect(url, max_size=None) as ws:
        a = Client(ws)
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.60", "e2e-docs")
        check(login["items"][0] == 2, "the demo administrator is admitted")
        check(await a.result("ThreadProgress") == -9999, "no job runs after the login")

        packet = await a.result("QueryExecute", "SELECT I_ZUVO, H_I_ZUVO, N_ZUVO FROM IPI0.I_ZUVO WHERE "
                                "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY I_ZUVO", None)
        _, fields, rows = read_packet(as_bytes(packet))
        chosen = [(v[0], v[1], v[2]) for _, v in rows[:5]]
        check(len(chosen) == 5, "five current demo structures")

        answer = await a.result("RequestDocument", "Перечень", structure_array([(i, k) for i, k, _ in chosen]), 0)
        check(answer == {"$type": "empty"} or answer is None, "RequestDocument returns at once: %s" % answer)
        check(await a.result("ThreadPending") == "Перечень", "the pending status names the document")
        await wait_for_end(a)
        result = as_bytes(await a.result("ThreadResult"))
        check(result[:8] == b"BZIP0001", "the result is a compressed packet")
        again = await a.result("ThreadResult")
        check(again in (None, {"$type": "empty"}), "a second read is empty: %s" % again)

        _, rfields, records = read_packet(result)
        check([f["name"] for f in rfields] == FIELDS, "the record set has its ten fields in order")
        check(len(records) == 1, "one record for the one sheet")
        rec = records[0][1]
        check(rec[1] == "XLGrid" and rec[0] == "Тестовая ведомость сооружений", "an XLGrid record with its name")
        check(rec[2][:4] == b"TPF0", "DocData holds the sheet's stored form")
        check(len(rec[3]) == 42 and struct.unpack_from("<H", rec[3], 8)[0] == 65535,
              "the 42-byte page setup, not limited in height")
        check(rec[5][:6] == struct.pack("<HHH", 0x1B, 8, 1), "one horizontal page break")
        check(rec[4] is None and rec[8] is None, "the fields a sheet leaves are null")
        numbers = [n for _, _, n in chosen if n]
        check(numbers and all(any(n.encode(c) in rec[2] for c in ("cp1251", "utf-16-le", "utf-8")) for n in numbers),
              "the sheet holds the numbers of the chosen structures")

        # One job at a time: the held kind waits until the session closes.
        await a.result("RequestDocument", "Сводная ведомость 1", structure_array([(i, k) for i, k, _ in chosen]), 0)
        for _ in range(2000):
            if await a.result("ThreadProgress") == 20:
                break
            await asyncio.sleep(0.01)
        refused = await a.call("RequestDocument", "Перечень", structure_array([(i, k) for i, k, _ in chosen]), 0)
        check("error" in refused and "еще выполняется" in refused["error"]["message"],
              "a second job while one runs is refused")
        unknown = await a.call("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT")
        check(unknown.get("result") == 5, "the session answers while its job runs")
    # The closed session cancelled its job: its selection rows are gone.
    async with websockets.connect(url, max_size=None) as ws:
        b = Client(ws)
        await b.result("ConnectAs", "admin", PASSWORD, "10.20.30.61", "e2e-docs-2")
        # The cancelled worker cleans up on its own; a loaded machine may take a while.
        deadline = asyncio.get_running_loop().time() + 30
        while True:
            left = await b.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT")
            if left == 0 or asyncio.get_running_loop().time() > deadline:
                break
            await asyncio.sleep(0.01)
        check(left == 0, "a session closed mid-job leaves no selection rows")
        failed = await b.call("RequestDocument", "Нет такого документа", structure_array(chosen and [(chosen[0][0], chosen[0][1])]), 0)
        check("error" in failed and failed["error"]["message"].startswith("Ошибка во время выполнения задачи Нет такого документа:"),
              "a document no rule knows fails clearly")


def main():
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-docs-", scenario, "e2e documents")


if __name__ == "__main__":
    main()
