#!/usr/bin/python3
"""The document objects end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL:
the server (with the test document kind standing for "Перечень" and its held form for
"Сводная ведомость 1") starts on a temporary home with the demo data; the demo
administrator logs in and

- creates the collection (InitializeDocuments, Objects), reads its 23 kinds;
- builds "Перечень" as an Excel workbook over current demo structures: polls Progress
  from 0 to -9999, reads DataResult, BinaryResult and the element's workbook, which
  python3-xlrd opens with the structures' numbers and ids as the database holds them
  and LibreOffice converts;
- builds it as an XLGrid (crUnsupportedFormat, the record set kept, no elements);
- adds, removes and clears elements, reads and writes a page setup;
- is refused a kind not built here, a second build while one runs, a released slot,
  dead references and unknown members.

Usage: e2e_document_objects.py <zuvo-server-doctest executable>
"""
import asyncio
import os
import sys

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, on_private_pg_database, run_scenario, structure_array
from e2e_table_data import read_packet
from e2e_workbooks import libreoffice_csv, text_of

PASSWORD = "demo-pw-16"
CR_OK, CR_UNSUPPORTED, CR_NO_DATA = 0, 1, 2
DF_XLGRID, DF_EXCEL, DF_EMPTY = 0, 3, 6
GONE = "не существует или уже освобожден"


def ref(value, cls):
    check(isinstance(value, dict) and value.get("$type") == "object" and value.get("class") == cls,
          "a reference to a %s: %s" % (cls, value))
    return value["id"]


class Objects:
    """Member calls "#N.Member" on the objects of one client."""

    def __init__(self, client):
        self.c = client

    async def get(self, obj, name, *args):
        return await self.c.result("#%d.%s" % (obj, name), *args)

    async def call(self, obj, name, *args):
        return await self.c.call("#%d.%s" % (obj, name), *args)

    async def wait(self, doc):
        seen = []
        for _ in range(3000):
            p = await self.get(doc, "Progress")
            seen.append(p)
            if p == -9999:
                return seen
            await asyncio.sleep(0.01)
        raise AssertionError("the build did not end")


async def scenario(url, home):
    async with websockets.connect(url, max_size=None) as ws:
        a = Client(ws)
        o = Objects(a)
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.70", "e2e-docobj")
        check(login["items"][0] == 2, "the demo administrator is admitted")

        packet = await a.result("QueryExecute", "SELECT I_ZUVO, H_I_ZUVO, N_ZUVO FROM IPI0.I_ZUVO WHERE "
                                "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY I_ZUVO", None)
        _, _, rows = read_packet(as_bytes(packet))
        chosen = [(v[0], v[1], v[2]) for _, v in rows[:4]]
        check(len(chosen) == 4, "four current demo structures")
        ids = structure_array([(i, k) for i, k, _ in chosen])

        slot = await a.result("InitializeDocuments")
        check(slot == 0, "the first collection takes slot 0")
        docs = ref(await a.result("Objects", slot), "TDocuments")
        check(await o.get(docs, "DocumentsCount") == 23, "23 document kinds")
        check(await o.get(docs, "DocumentCaptions", 19) == "План рекомендумеых работ",
              "caption 19 is spelled as the system spells it")
        bad = await o.call(docs, "Documents", 23)
        check("error" in bad and bad["error"]["code"] == -32000 and "23" in bad["error"]["message"],
              "an index past the collection is refused: %s" % bad.get("error"))

        doc = ref(await o.get(docs, "Documents", 0), "TDocument")
        check(await o.get(doc, "Caption") == "Перечень", "kind 0 is Перечень")
        check((await o.get(doc, "Progress"), await o.get(doc, "DataResult"), await o.get(doc, "Format"),
               await o.get(doc, "DataElementsCount"), await o.get(doc, "DataCompressed")) ==
              (-9999, CR_NO_DATA, DF_EMPTY, 0, False), "a new document holds nothing")

        # An Excel build, polled to its end.
        check(await o.get(doc, "CreateDocument", ids, None, DF_EXCEL) is None, "CreateDocument returns at once")
        check(await a.result("ThreadPending") == "TListDataModule", "the pending status names the class")
        seen = await o.wait(doc)
        check(seen[-1] == -9999 and (len(seen) == 1 or all(p >= 0 for p in seen[:-1])),
              "Progress runs from 0 up and ends at -9999: %s" % seen[:5])
        check(await o.get(doc, "DataResult") == CR_OK, "the build converted")
        check(await o.get(doc, "Format") == DF_EXCEL, "the document holds workbooks")
        binary = as_bytes(await o.get(doc, "BinaryResult"))
        check(binary[:8] == b"BZIP0001", "BinaryResult is the compressed record set")
        _, _, records = read_packet(binary)
        check(await o.get(doc, "DataElementsCount") == len(records) == 1, "one element per sheet")
        element = ref(await o.get(doc, "DataElements", 0), "TDocDataElement")
        check(await o.get(element, "Caption") == records[0][1][0] == "Тестовая ведомость сооружений",
              "the element is captioned with the sheet's DocName")
        workbook = as_bytes(await o.get(element, "Data"))
        path = os.path.join(home, "document.xls")
        with open(path, "wb") as f:
            f.write(workbook)
        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        check(sheet.cell_value(0, 0) == "Номер" and sheet.cell_value(0, 1) == "Код", "the heading row")
        expected = sorted(chosen)
        # A number-like text is written as a number, as the sheet holds it.
        check([text_of(sheet.cell_value(r + 1, 0)) for r in range(sheet.nrows - 1)] == [n for _, _, n in expected],
              "the numbers of the chosen structures, as the database holds them: %s / %s" % (
                  [sheet.cell_value(r + 1, 0) for r in range(sheet.nrows - 1)], expected))
        check([int(sheet.cell_value(r + 1, 1)) for r in range(sheet.nrows - 1)] == [i for i, _, _ in expected],
              "their ids")
        table = libreoffice_csv(path)
        if table is None:
            print("skipped: LibreOffice is not installed")
        else:
            check(table[0] == ["Номер", "Код"] and [r[0] for r in table[1:]] == [n for _, _, n in expected] and
                  [int(r[1]) for r in table[1:]] == [i for i, _, _ in expected],
                  "LibreOffice converts the workbook: %s" % table[:2])

        setup = ref(await o.get(element, "PageSetup"), "TDocPageSetup")
        values = [await o.get(setup, n) for n in ("PaperSize", "FitPageCountH", "OPTIONS", "NumberOfCopies",
                                                  "LeftMargin", "RightMargin", "TopMargin", "BottomMargin")]
        check(values == [9, 1, 2, 1, 20, 10, 10, 10], "a new page setup: %s" % values)
        await o.get(setup, "set_BottomMargin", 25)
        check(await o.get(setup, "BottomMargin") == 25 and await o.get(setup, "TopMargin") == 10,
              "writing BottomMargin changes it alone")
        refused = await o.call(setup, "set_BottomMargin", 70000)
        check("error" in refused and await o.get(setup, "BottomMargin") == 25, "a value past 16 bits is refused")

        # Clear keeps the record set; the cleared element is gone.
        await o.get(doc, "Clear")
        check(await o.get(doc, "DataElementsCount") == 0 and await o.get(doc, "DataResult") == CR_NO_DATA,
              "Clear drops the elements")
        check(as_bytes(await o.get(doc, "BinaryResult")) == binary, "BinaryResult stays after Clear")
        dead = await o.call(element, "Caption")
        check(dead["error"]["code"] == -32601 and GONE in dead["error"]["message"], "a cleared element is gone")

        # An XLGrid build keeps the record set and makes no elements.
        await o.get(doc, "CreateDocument", ids, None, DF_XLGRID)
        await o.wait(doc)
        check(await o.get(doc, "DataResult") == CR_UNSUPPORTED and await o.get(doc, "Format") == DF_EMPTY and
              await o.get(doc, "DataElementsCount") == 0, "dfXLGrid: crUnsupportedFormat, no elements")
        check(as_bytes(await o.get(doc, "BinaryResult"))[:8] == b"BZIP0001", "with the record set in BinaryResult")

        # Elements by hand.
        check(await o.get(doc, "AddDataElement", "первый", 1) == 0, "the first element gets index 0")
        check(await o.get(doc, "AddDataElement", "второй", 2) == 1, "the next one index 1")
        await o.get(doc, "RemoveDataElement", 0)
        moved = ref(await o.get(doc, "DataElements", 0), "TDocDataElement")
        check(await o.get(moved, "Caption") == "второй", "the second element moved down")
        out = await o.call(doc, "RemoveDataElement", 5)
        check("error" in out and await o.get(doc, "DataElementsCount") == 1, "an index past the list is refused")

        # A kind not built here.
        # (the test server leaves table 26 unbuilt: every kind is built on the real one)
        agu = ref(await o.get(docs, "Documents", 20), "TDocument")
        failed = await o.call(agu, "CreateDocument", ids, None, DF_EXCEL)
        check(failed["error"]["message"] == "Ошибка во время выполнения задачи АГО-1, таблица 26:\r\n"
              "Документ \"АГО-1, таблица 26\" не реализован на этом сервере", "a kind not built is refused clearly")
        check(await o.get(agu, "Progress") == -9999, "and stays idle")

        # One build at a time; releasing the collection mid-build cancels it.
        held = ref(await o.get(docs, "Documents", 4), "TDocument")
        await o.get(held, "CreateDocument", ids, None, DF_EXCEL)
        for _ in range(2000):
            if await o.get(held, "Progress") == 20:
                break
            await asyncio.sleep(0.01)
        second = await o.call(doc, "CreateDocument", ids, None, DF_EXCEL)
        check("error" in second and "еще выполняется" in second["error"]["message"],
              "a second build while one runs is refused")
        job = await a.call("RequestDocument", "Перечень", ids, 0)
        check("error" in job and "еще выполняется" in job["error"]["message"], "and so is a RequestDocument")
        check(await a.result("ReleaseObject", slot) is None, "ReleaseObject frees the slot")
        again = await a.result("Objects", slot)
        check(again is None or (again.get("$type") == "object" and again.get("id") is None),
              "Objects on a released id answers nil: %s" % again)
        gone = await o.call(held, "Progress")
        check(gone["error"]["code"] == -32601 and GONE in gone["error"]["message"], "the released document is gone")
        left = await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT")
        check(left == 0, "the cancelled build left no selection rows")

        slot2 = await a.result("InitializeDocuments")
        check(slot2 == 0, "the freed slot is taken again")
        docs2 = ref(await a.result("Objects", slot2), "TDocuments")
        check(docs2 != docs, "under a new reference")
        unknown = await o.call(docs2, "NoSuchMember")
        check(unknown["error"]["code"] == -32601 and "NoSuchMember" in unknown["error"]["message"],
              "an unknown member answers -32601")


def main():
    server = sys.argv[1]
    run_scenario(server, PASSWORD, "zuvo-e2e-docobj-", scenario, "e2e document objects on SQLite")
    on_private_pg_database("zuvo_e2e_docobj", lambda conninfo, settings: run_scenario(
        server, PASSWORD, "zuvo-e2e-docobj-pg-", scenario, "e2e document objects on PostgreSQL", settings))


if __name__ == "__main__":
    main()
