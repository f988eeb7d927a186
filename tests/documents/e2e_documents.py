#!/usr/bin/python3
"""Documents end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL:
the server (with the test document kind standing for "Перечень" and its held form for
"Сводная ведомость 1") starts on a temporary home with the demo data, the demo
administrator logs in and

- asks for a document over a selection of current demo structures (RequestDocument),
  polls ThreadProgress until -9999 and reads ThreadResult once (a second read is
  empty);
- decodes the compressed record set: ten fields, one "XLGrid" record with its sheet,
  its 42-byte page setup and its horizontal page breaks;
- converts that sheet to an .xls workbook through the wire (a document object built
  over the same selection yields the same record, and its element the workbook), which
  python3-xlrd opens with the structures' numbers and ids as the database holds them and
  its page break, and LibreOffice converts;
- sees a build that fails inside (a version key that is no byte array) end with its
  message as the result and as the additional error information, reported, and a
  workbook that cannot hold every page break say so there;
- builds in two sessions at once, each sheet holding its own selection only;
- is refused a second request while one runs, and a document no rule knows; a session
  closed mid-job leaves no selection rows and no thread behind.

Usage: e2e_documents.py <zuvo-server-doctest executable>
"""
import asyncio
import os
import struct
import sys

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, on_private_pg_database, run_scenario, structure_array
from e2e_table_data import read_packet
from e2e_workbooks import libreoffice_csv, text_of

PASSWORD = "demo-pw-15"
FIELDS = ["DocName", "DocKind", "DocData", "PageSetup", "VPageBreaks", "HPageBreaks", "ZuvoArray",
          "ParentDocName", "I_ZUVO", "H_I_ZUVO"]
CR_OK, CR_UNKNOWN_ERROR = 0, 3
DF_EXCEL = 3
TITLE = "Тестовая ведомость сооружений"


def is_empty(value):
    return value is None or value == {"$type": "empty"}


def server_threads(home):
    """The threads of the server process that runs on `home`. A child the server forks
    shows the same command line (with one thread) until it runs its own program: the
    server is the process whose parent is not one of them."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
            with open("/proc/%s/stat" % pid) as f:
                parent = f.read().rsplit(")", 1)[1].split()[1]
        except (OSError, IndexError):
            continue
        if home.encode() in args and b"--home" in args:
            found[pid] = parent
    for pid, parent in found.items():
        if parent not in found:
            try:
                return len(os.listdir("/proc/%s/task" % pid))
            except OSError:
                continue
    raise AssertionError("no server runs on %s" % home)


async def wait_for_end(a):
    for _ in range(3000):
        if await a.result("ThreadProgress") == -9999:
            return
        await asyncio.sleep(0.01)
    raise AssertionError("the job did not end")


async def wait_until(probe, seconds=30):
    """Polls probe() until it is true; a loaded machine may take a while."""
    deadline = asyncio.get_running_loop().time() + seconds
    while not await probe():
        if asyncio.get_running_loop().time() > deadline:
            return False
        await asyncio.sleep(0.02)
    return True


async def login(ws, ip):
    a = Client(ws)
    answer = await a.result("ConnectAs", "admin", PASSWORD, ip, "e2e-docs")
    check(answer["items"][0] == 2, "the demo administrator is admitted")
    return a


async def current_structures(a):
    """(I_ZUVO, key, N_ZUVO) of the current demo structures, as the database holds them."""
    packet = await a.result("QueryExecute", "SELECT I_ZUVO, H_I_ZUVO, N_ZUVO FROM IPI0.I_ZUVO WHERE "
                            "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE ORDER BY I_ZUVO", None)
    _, _, rows = read_packet(as_bytes(packet))
    return [(v[0], v[1], v[2]) for _, v in rows]


async def request(a, name, chosen):
    """RequestDocument, polled to its end; the result, read once."""
    answer = await a.result("RequestDocument", name, structure_array([(i, k) for i, k, _ in chosen]), 0)
    check(is_empty(answer), "RequestDocument returns at once: %s" % answer)
    await wait_for_end(a)
    result = await a.result("ThreadResult")
    check(is_empty(await a.result("ThreadResult")), "a second read of the result is empty")
    return result


async def build_workbook(a, chosen, params=None):
    """The document object of "Перечень" built as an Excel workbook over `chosen`:
    (DataResult, BinaryResult, the element workbooks' bytes)."""
    slot = await a.result("InitializeDocuments")
    docs = (await a.result("Objects", slot))["id"]
    doc = (await a.result("#%d.Documents" % docs, 0))["id"]
    await a.result("#%d.CreateDocument" % doc, structure_array([(i, k) for i, k, _ in chosen]), params, DF_EXCEL)
    for _ in range(3000):
        if await a.result("#%d.Progress" % doc) == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("the build did not end")
    outcome = await a.result("#%d.DataResult" % doc)
    binary = await a.result("#%d.BinaryResult" % doc)
    books = []
    for n in range(await a.result("#%d.DataElementsCount" % doc)):
        element = (await a.result("#%d.DataElements" % doc, n))["id"]
        books.append(as_bytes(await a.result("#%d.Data" % element)))
    await a.result("ReleaseObject", slot)
    return outcome, binary, books


def open_sheet(home, name, workbook):
    path = os.path.join(home, name)
    with open(path, "wb") as f:
        f.write(workbook)
    return path, xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)


def sheet_rows(sheet):
    """(number, id) of the data rows of the test statement."""
    return [(text_of(sheet.cell_value(r, 0)), int(sheet.cell_value(r, 1))) for r in range(1, sheet.nrows)]


async def document_and_workbook(a, home, structures):
    chosen = structures[:5]
    check(len(chosen) == 5, "five current demo structures")
    answer = await a.result("RequestDocument", "Перечень", structure_array([(i, k) for i, k, _ in chosen]), 0)
    check(is_empty(answer), "RequestDocument returns at once: %s" % answer)
    check(await a.result("ThreadPending") == "Перечень", "the pending status names the document")
    await wait_for_end(a)
    result = as_bytes(await a.result("ThreadResult"))
    check(result[:8] == b"BZIP0001", "the result is a compressed packet")
    check(is_empty(await a.result("ThreadResult")), "a second read is empty")

    _, rfields, records = read_packet(result)
    check([f["name"] for f in rfields] == FIELDS, "the record set has its ten fields in order")
    check(len(records) == 1, "one record for the one sheet")
    rec = records[0][1]
    check(rec[1] == "XLGrid" and rec[0] == TITLE, "an XLGrid record with its name")
    check(rec[2][:4] == b"TPF0", "DocData holds the sheet's stored form")
    check(len(rec[3]) == 42 and struct.unpack_from("<H", rec[3], 8)[0] == 65535,
          "the 42-byte page setup, not limited in height")
    check(rec[5][:6] == struct.pack("<HHH", 0x1B, 8, 1), "one horizontal page break")
    check(rec[4] is None and rec[8] is None, "the fields a sheet leaves are null")

    # The sheet converted through the wire: the document object's build over the same
    # selection holds the same record, and its element is that sheet as a workbook.
    outcome, binary, books = await build_workbook(a, chosen)
    check(outcome == CR_OK and len(books) == 1, "the sheet converts to one workbook")
    check(read_packet(as_bytes(binary))[2][0][1][:6] == rec[:6], "the converted record is the requested one")
    path, sheet = open_sheet(home, "document.xls", books[0])
    check(sheet.cell_value(0, 0) == "Номер" and sheet.cell_value(0, 1) == "Код", "the heading row")
    check(sheet_rows(sheet) == [(n, i) for i, _, n in chosen],
          "the numbers and ids of the chosen structures, as the database holds them: %s" % sheet_rows(sheet)[:2])
    check(sheet.horizontal_page_breaks == [(2, 0, 1)], "the page break travels into the workbook: %s" %
          sheet.horizontal_page_breaks)
    table = libreoffice_csv(path)
    if table is None:
        print("skipped: LibreOffice is not installed")
    else:
        check(table[0] == ["Номер", "Код"] and [(r[0], int(r[1])) for r in table[1:]] == [(n, i) for i, _, n in chosen],
              "LibreOffice converts the workbook: %s" % table[:2])


async def failures_and_notices(a, home, structures):
    chosen = structures[:3]
    # A version key that is no byte array: the build fails while filling its selection.
    bad = structure_array([(i, k) for i, k, _ in chosen])
    bad["items"][1][1] = {"$type": "array", "elem": "variant", "bounds": [[0, 1]], "items": ["сто", "два"]}
    await a.result("RequestDocument", "Перечень", bad, 0)
    await wait_for_end(a)
    message = await a.result("ThreadResult")
    check(isinstance(message, str) and message, "a failed build's result is its message: %s" % message)
    check(await a.result("GetAdditionalErrorInfo") == message, "and so is the additional error information")
    report = await a.result("GetLastError")
    check("Метод: DocumentThread.Execute: Перечень" in report and message in report,
          "the failure is reported with the document's name")
    check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
          "the failed build left no selection rows")

    # A single id, or a text, in place of the rows of structures is refused, as an array of
    # the wrong shape is, instead of building an empty statement.
    for scalar in (chosen[0][0], "%d" % chosen[0][0]):
        await a.result("RequestDocument", "Перечень", scalar, 0)
        await wait_for_end(a)
        refusal = await a.result("ThreadResult")
        check(isinstance(refusal, str) and refusal.startswith("Неверный массив сооружений"),
              "a scalar %r in place of the structures is refused: %r" % (scalar, str(refusal)[:200]))

    # A workbook holds 255 column breaks: the 300 of this sheet are cut, and said so.
    outcome, _, books = await build_workbook(a, chosen, 300)
    check(outcome == CR_OK, "a build with more breaks than a workbook holds still converts")
    check(await a.result("GetAdditionalErrorInfo") ==
          "Вертикальных разрывов страниц 300, книга Excel допускает не более 255: остальные не записаны",
          "what the workbook left out is in the additional error information")
    _, sheet = open_sheet(home, "breaks.xls", books[0])
    check(len(sheet.vertical_page_breaks) == 255, "the workbook holds the first 255 breaks")

    # The document object of a build that fails: crUnknownError, the message kept.
    slot = await a.result("InitializeDocuments")
    doc = (await a.result("#%d.Documents" % (await a.result("Objects", slot))["id"], 0))["id"]
    await a.result("#%d.CreateDocument" % doc, bad, None, DF_EXCEL)
    check(await wait_until(lambda: progress_is_idle(a, doc)), "the failing build ends")
    check(await a.result("#%d.DataResult" % doc) == CR_UNKNOWN_ERROR, "a failed build is crUnknownError")
    check(await a.result("GetAdditionalErrorInfo") == message, "with its message")
    await a.result("ReleaseObject", slot)


async def progress_is_idle(a, doc):
    return await a.result("#%d.Progress" % doc) == -9999


async def two_sessions(url, structures):
    """Two sessions of the user build at once; each sheet holds its own selection."""
    half = min(100, (len(structures) - 5) // 2)
    first, second = structures[5:5 + half], structures[5 + half:5 + 2 * half]
    check(half >= 4, "two selections of %d current demo structures" % half)
    async with websockets.connect(url, max_size=None) as w1, websockets.connect(url, max_size=None) as w2:
        a = await login(w1, "10.20.30.62")
        b = await login(w2, "10.20.30.63")
        builds = await asyncio.gather(build_workbook(a, first), build_workbook(b, second))
        for (outcome, _, books), chosen in zip(builds, (first, second)):
            check(outcome == CR_OK and len(books) == 1, "each session's build converts")
            sheet = xlrd.open_workbook(file_contents=books[0]).sheet_by_index(0)
            check(sheet_rows(sheet) == [(n, i) for i, _, n in chosen],
                  "a session's sheet holds its own structures only: %s" % sheet_rows(sheet)[:3])
        jobs = await asyncio.gather(request(a, "Перечень", first), request(b, "Перечень", second))
        for job, (_, binary, _) in zip(jobs, builds):
            check(read_packet(as_bytes(job))[2][0][1][:6] == read_packet(as_bytes(binary))[2][0][1][:6],
                  "each session's job delivers the sheet of its own selection")


async def closed_mid_job(url, home, structures):
    chosen = structures[:5]
    async with websockets.connect(url, max_size=None) as ws:
        b = await login(ws, "10.20.30.61")
        idle = server_threads(home)
        async with websockets.connect(url, max_size=None) as w:
            a = await login(w, "10.20.30.60")
            # One job at a time: the held kind waits until the session closes.
            ids = structure_array([(i, k) for i, k, _ in chosen])
            await a.result("RequestDocument", "Сводная ведомость 1", ids, 0)
            check(await wait_until(lambda: progress_is(a, 20)), "the held job runs")
            refused = await a.call("RequestDocument", "Перечень", ids, 0)
            check("error" in refused and "еще выполняется" in refused["error"]["message"],
                  "a second job while one runs is refused")
            rows = await a.call("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT")
            check(rows.get("result") == 5, "the session answers while its job runs")
            # Counted while the job runs: the pool threads the server keeps may come and
            # go meanwhile, so the job's own thread shows as one less once it ends.
            busy = server_threads(home)
        # The closed session cancelled its job.
        check(await wait_until(lambda: selection_rows_are(b, 0)), "a session closed mid-job leaves no selection rows")
        check(await wait_until(lambda: threads_back(home, min(idle, busy - 1))),
              "and no thread: %d, %d before, %d while the job ran" % (server_threads(home), idle, busy))
        failed = await b.call("RequestDocument", "Нет такого документа", structure_array([chosen[0][:2]]), 0)
        check("error" in failed and
              failed["error"]["message"].startswith("Ошибка во время выполнения задачи Нет такого документа:"),
              "a document no rule knows fails clearly")


async def progress_is(a, value):
    return await a.result("ThreadProgress") == value


async def selection_rows_are(a, count):
    return await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == count


async def threads_back(home, count):
    return server_threads(home) <= count


async def scenario(url, home):
    async with websockets.connect(url, max_size=None) as ws:
        a = await login(ws, "10.20.30.59")
        check(await a.result("ThreadProgress") == -9999, "no job runs after the login")
        structures = await current_structures(a)
        await document_and_workbook(a, home, structures)
        await failures_and_notices(a, home, structures)
    await two_sessions(url, structures)
    await closed_mid_job(url, home, structures)


def main():
    server = sys.argv[1]
    run_scenario(server, PASSWORD, "zuvo-e2e-docs-", scenario, "e2e documents on SQLite")
    on_private_pg_database("zuvo_e2e_docs", lambda conninfo, settings: run_scenario(
        server, PASSWORD, "zuvo-e2e-docs-pg-", scenario, "e2e documents on PostgreSQL", settings))


if __name__ == "__main__":
    main()
