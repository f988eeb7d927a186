#!/usr/bin/python3
"""The structure books and the PU-30 inspection book end to end, spoken by a WebSocket
client that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG names a
server, on PostgreSQL, against the technical-documentation service played by the
tests' SOAP peer (python3-spyne, tests/passport/qel/qel_services.py), which validates
every envelope against the schema of its port.

The administrator picks a demo bridge, tunnel and small structure without defects and
gives them, through ExecuteSQL, two inspections, defects of the books' elements (one
not repaired, two sent in two documents of the service and repaired since), inspector
notes on two dates, painting and repair works, a replaced deck plank and bridge beam and
a watercourse observation. Then:

- template mode ("Книга ЗУВО"): one "ExcelTempl" record whose structure document holds
  one book per structure, its cells checked against the database (place, obstacle,
  tracks, length, superstructures and supports, the defects by inspection with their
  repair dates), and whose template workbook is read by xlrd and converted by
  LibreOffice;
- service mode: every blank of each book is requested; the peer receives, in order,
  the requests the book's dispatch names for the structure (the classes, the header
  against the database, the defect rows of both stages with one second stage per
  document, the rows of the row blanks), and the stores hold the answers (the document
  rows, the defects' documents with 64-bit ids, the marks of the rows sent); a second
  export sends nothing the service has, and a test export returns the stored XML;
- blank 5 of the bridge with defects of its elements repaired at various times: one
  I_DEF_QEL row per defect, each dated as the test's own SQL works out from the
  inspections and repair dates; exporting again updates a repair in a second stage and
  a new inspection in a first one, each overwriting the defect's row and the blank's
  document row, and sends and changes nothing when the service holds everything; a
  document row the database refuses after the defects' rows were written leaves both
  tables as they were, and the next export keeps the answer;
- blanks 10 and 20 of a small structure, whose elements overlap, with one defect of a
  shared element: each form sends it once and keeps its own row, so that exporting
  either again sends nothing; its repair goes once to each form's document as a second
  stage, which leaves the document row's date as it was; an inspection without defects
  recorded after that (dated before today) goes to both forms;
- PU-30 for a distance and location made for the test: a structure inspected without
  defects, one not inspected, one with a defect repaired on the day of the inspection
  (listed, and in the first update, whose id is the new book's), and repairs in two
  earlier documents (two updates);
- a viewer is refused a sending export.

Usage: e2e_books.py <zuvo-server executable>
"""
import asyncio
import datetime
import os
import sqlite3
import sys
import tempfile
import xml.etree.ElementTree as ET

import websockets
import xlrd

from e2e_common import Client, SpynePeer, SqliteDb, as_bytes, check, psql, run_on_both_engines, structure_array
from e2e_packets import read_packet

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "documents"))
from e2e_workbooks import libreoffice_csv, libreoffice_sheets_csv, run_document_job  # noqa: E402

PASSWORD = "demo-pw-46"
HERE = os.path.dirname(os.path.abspath(__file__))
TODAY = datetime.date.today().isoformat()
D1 = datetime.date(2024, 5, 10)
D2 = datetime.date(2025, 4, 15)
BIG = 5000000001  # above 2**32: the service's ids keep 64 bits
VIEWER = ("booksviewer", "look-only-46", 10)

BRIDGE = "Книга большого и среднего моста КЭЛ, "
TUNNEL = "Тоннельная книга КЭЛ, "
SMALL = "Книга малого ЗУВО КЭЛ, "
PU30 = "Книга записи осмотров ЗУВО КЭЛ"


def dotted(d):
    return d.strftime("%d.%m.%Y")


def date_arg(d):
    days = (d - datetime.date(1899, 12, 30)).days
    return {"$type": "date", "value": d.isoformat() + "T00:00:00.000", "days": days}


def sql_date(d):
    return "'%s'" % d.isoformat()


class Peer(SpynePeer):
    """tests/support/spyne_peer.py serving every port of the service."""

    def __init__(self):
        super().__init__(os.path.join(HERE, "..", "qel", "qel_services.py"))

    def answer_ids(self, ids):
        self.command(cmd="script", answers=[{"fields": {"code": 0, "description": "", "docid": i}} for i in ids])


def records_of(result):
    check(isinstance(result, dict) and result.get("$type") == "bytes", "a record set: %r" % str(result)[:400])
    _, fields, rows = read_packet(as_bytes(result))
    names = [f["name"] for f in fields]
    return [dict(zip(names, values)) for _, values in rows]


def text(value):
    if isinstance(value, bytes):
        return value.decode("utf-8")
    return value or ""


class Register:
    """What the test reads of the database, by its own SQL."""

    def __init__(self, db):
        self.db = db

    def rows(self, sql):
        return self.db.rows(sql)

    def one(self, sql):
        rows = self.rows(sql)
        check(len(rows) == 1, "one row of %s: %s" % (sql, rows))
        return rows[0]

    def cur(self, alias):
        return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, TODAY, alias, TODAY)

    def pick(self, table, extra=""):
        clean = ("NOT EXISTS (SELECT 1 FROM IPI0.%s X WHERE X.I_ZUVO = Z.I_ZUVO)")
        rows = self.rows(
            "SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z JOIN IPI0.%s G ON G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = "
            "Z.H_I_ZUVO AND %s WHERE %s AND %s ORDER BY 1"
            % (self.db.hex("Z.H_I_ZUVO"), table, self.cur("G"), self.cur("Z"),
               " AND ".join(clean % t for t in ("I_DEF", "I_WATER", "I_RVWORK", "I_FILE", "I_ZUVO_QEL",
                                                   "I_INSPECTED")) + extra))
        check(rows, "a demo structure of %s without defects" % table)
        return int(rows[0][0]), bytes.fromhex(rows[0][1])

    def header(self, izuvo):
        """(DOR_KOD, OTR_KOD, KM, PKT, M, PUT, T_PR) of the structure's current version."""
        r = self.one("SELECT Z.DOR_KOD, P.OTR_KOD, Z.KM, Z.PKT, Z.M, Z.PUT, Z.T_PR FROM IPI0.I_ZUVO Z LEFT JOIN "
                     "IC00.H_PRED P ON P.PRED_ID = Z.PRED_ID AND %s WHERE Z.I_ZUVO = %d AND %s"
                     % (self.cur("P"), izuvo, self.cur("Z")))
        return (int(r[0]), int(r[1]), int(r[2]), int(r[3]), float(r[4]), r[5] if r[5] not in (None, "None") else "",
                r[6] if r[6] not in (None, "None") else "")

    def number(self, izuvo):
        """The structure's number as the cards name it (N_ZUVO: its id within the railway)."""
        return str(izuvo % 100000)


async def execute(a, sql):
    await a.result("ExecuteSQL", sql)


def version_of(izuvo):
    return ("(SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s')"
            % (izuvo, TODAY, TODAY))


async def add_inspections(a, izuvo, dates, first_id):
    for k, d in enumerate(dates):
        await execute(a, "INSERT INTO IPI0.I_INSPECTIONS (I_INSPECTION, PRED_ID, DATE_START, DATE_END, ACOMMENT, "
                         "I_GROUP) VALUES (%d, NULL, %s, %s, 'e2e-books', -1)" % (first_id + k, sql_date(d), sql_date(d)))
        await execute(a, "INSERT INTO IPI0.I_INSPECTED (I_INSPECTION, I_ZUVO, H_I_ZUVO, INSP_DATE) SELECT %d, I_ZUVO, "
                         "H_I_ZUVO, %s FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
                      % (first_id + k, sql_date(d), izuvo, TODAY, TODAY))


async def add_defect(a, izuvo, idef, c_elem, c_def, mesto, found, repaired=None):
    await execute(a, "INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, C_ELEM, C_DEF, MESTO, D_OBNAR, D_REM, PRZ) "
                     "SELECT I_ZUVO, H_I_ZUVO, %d, %d, %d, '%s', %s, %s, 'B' FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND "
                     "DATE_ND <= '%s' AND DATE_KD > '%s'"
                  % (idef, c_elem, c_def, mesto, sql_date(found), sql_date(repaired) if repaired else "NULL", izuvo,
                     TODAY, TODAY))


async def add_sent_defect(a, izuvo, idef, kind, doc_date, doc_id):
    await execute(a, "INSERT INTO IPI0.I_DEF_QEL (I_ZUVO, H_I_ZUVO, I_DEF, DOC_KIND, DOC_DATE, DOC_ID) SELECT I_ZUVO, "
                     "H_I_ZUVO, %d, %d, %s, %d FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND "
                     "DATE_KD > '%s'" % (idef, kind, sql_date(doc_date), doc_id, izuvo, TODAY, TODAY))


async def add_rows_of_row_blanks(a, izuvo, first):
    """Two painting works (one with materials), two repair works, a replaced deck plank and
    bridge beam, a watercourse observation and inspector notes on two dates."""
    def version(cols):
        return ("SELECT I_ZUVO, H_I_ZUVO, %s FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
                % (cols, izuvo, TODAY, TODAY))
    works = [(first, 102, "2024-06-01", "2024-06-20", "краска по металлу", None),
             (first + 1, 5, "2024-07-01", "2024-07-03", None, None),
             (first + 2, 310, "2024-08-01", "2024-08-15", "швы", "выполнено"),
             (first + 3, 320, "2024-09-01", "2024-09-30", None, "по проекту")]
    for rv, work, planned, done, location, note in works:
        await execute(a, "INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, D_VP, VAL, "
                         "PRIM, D_PL, EL_LOCATION, DATE_ND, DATE_KD) " +
                      version("%d, %d, 101010100000000, 2, '%s', 12.5, %s, '%s', %s, '1990-01-01', '9999-12-31'"
                              % (rv, work, done, "'%s'" % note if note else "NULL", planned,
                                 "'%s'" % location if location else "NULL")))
    await execute(a, "INSERT INTO IPI0.I_NASTIL (I_ZUVO, H_I_ZUVO, C_DET, N_DET, N, C_TIP_NAST, C_MAT_N, S, C_MAT, "
                     "N_SECTION, ID_PUT, N_NASTIL, YEAR_REPLACED, DATE_ND, DATE_KD) " +
                  version("20, 1, 91, 1, 10, 12.5, 10, '20 x 22', 0, 3, 2023, '2023-05-01', '9999-12-31'"))
    await execute(a, "INSERT INTO IPI0.I_BEAM (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, G_B1, D_B1, N_B1, C_MAT_P, C_T_B, "
                     "S_B1, C_MAT, YEAR_REPLACED, DATE_ND, DATE_KD) " +
                  version("1, 0, 92, 1, 3.25, 40, 10, 10, '20 x 24', 20, 2022, '2023-06-01', '9999-12-31'"))
    await execute(a, "INSERT INTO IPI0.I_WATER (I_ZUVO, H_I_ZUVO, N, C_EVENT, DT, PAR, PRIM, DATE_ND, DATE_KD) " +
                  version("7, 10, '2024-04-02', 1.75, 'ледоход', '1990-01-01', '9999-12-31'"))
    notes = [(1, "2024-05-11", "Осмотр пролётного строения: " + "трещина " * 40),
             (2, "2024-05-11", "Повторить осмотр весной."),
             (3, "2025-04-16", "Замечаний нет.")]
    for n, d, note in notes:
        await execute(a, "INSERT INTO IPI0.I_FILE (I_ZUVO, H_I_ZUVO, N, C_PART, C_DOC_KIND, DOC_DESC, DOCUMENT, "
                         "DATE_ND, DATE_KD) " + version("%d, 5, 30, 'запись', '%s', '%s', '9999-12-31'" % (n, note, d)))
    return notes


def split_pieces(text):
    """The pieces of at most 254 characters, each ending at a break character where one lies in it."""
    breaks = "\t\n\r ,.;"
    out = []
    while text:
        piece = text[:254]
        if len(text) > 254 and text[254] not in breaks and piece[-1] not in breaks:
            last = max(piece.rfind(c) for c in breaks)
            if last >= 0:
                piece = piece[:last + 1]
        out.append(piece)
        text = text[len(piece):]
    return out


def fields_of(record):
    check(record.get("status") == 200 and record.get("fields"),
          "the peer accepted %s: %s" % (record.get("path"), str(record)[:600]))
    return record["fields"]["class"], record["fields"]["fields"]


def check_header(fields, names, header, label):
    dor, otr, km, pkt, m, put, _ = header
    check([fields[names[0]], fields[names[1]], fields[names[3]], fields[names[4]]] == [dor, otr, km, pkt],
          "%s: road, distance, km and picket %s" % (label, [fields[n] for n in names[:5]]))
    check(abs(fields[names[5]] - m) < 1e-9, "%s: metre %s = %s" % (label, fields[names[5]], m))
    check(fields[names[7]] == (" ".join(put.split())[:15] or "-"), "%s: tracks %r" % (label, fields[names[7]]))


SHORT = ["dor_id", "dist_id", "ychastok", "km", "pk", "m", "opp", "n_putey", "znach_put"]
P9 = ["P_1_int2", "P_2_int6", "P_3_str50", "P_4_int5", "P_5_int2", "P_6_fl3_2", "P_7_str65", "P_8_str15", "P_9_str20"]


async def add_long_works(a, reg, izuvo, idef):
    """Three repair works of the defect with long notes; their lines of the description."""
    lines = ""
    for k in (1, 2, 3):
        note = ("работа %d: " % k) + "заделка швов и трещин кладки " * 8
        note = note[:240].strip()
        for table, cols, values in (
                ("I_RWORK", "I_RWORK, TIP, VAL, C_RWORK, PRIM, DATE_ND, DATE_KD",
                 "%d, 1, 2, 310, '%s', '1990-01-01', '9999-12-31'" % (k, note)),
                ("I_WORKDEF", "I_DEF, I_RWORK, DATE_ND, DATE_KD", "%d, %d, '1990-01-01', '9999-12-31'" % (idef, k))):
            await execute(a, "INSERT INTO IPI0.%s (I_ZUVO, H_I_ZUVO, %s) SELECT I_ZUVO, H_I_ZUVO, %s FROM IPI0.I_ZUVO "
                             "WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
                          % (table, cols, values, izuvo, TODAY, TODAY))
        work, unit = reg.one("SELECT S.N_RWORK, R.N_RAZ FROM IPI0.S_RWORK S LEFT JOIN IPI0.S_RAZ R ON R.C_RAZ = "
                             "S.C_RAZ WHERE S.C_RWORK = 310 AND %s" % reg.cur("S"))
        unit = (unit if unit not in (None, "None") else "").strip()
        lines += "\r\n" + ("Ремонт: " if k == 1 else "") + work.strip() + " (" + note + ")"
        word, blank, rest = unit.partition(" ")
        if not unit:
            lines += " 2"
        elif blank and word.replace(",", ".").replace(".", "", 1).isdigit():
            lines += " %s %s" % (("%.9g" % (2 * float(word.replace(",", ".")))).replace(".", ","), rest.strip())
        else:
            lines += " " + unit
    return lines


def defect_text(reg, c_elem, c_def, mesto):
    """The description of a defect without works, quality or degrees: the defect, in
    brackets the first-level element and the element with its place on it."""
    name = reg.one("SELECT N_DEF FROM IPI0.S_DEF WHERE C_DEF = %d AND %s" % (c_def, reg.cur("S_DEF")))[0].strip()
    el2 = reg.rows("SELECT N_ELEM FROM IPI0.S_ELEM WHERE C_ELEM = %d" % ((c_elem // 10 ** 10) * 10 ** 10))
    elem = reg.rows("SELECT N_ELEM FROM IPI0.S_ELEM WHERE C_ELEM = %d" % c_elem)
    place = el2[0][0] if el2 else ""
    element = (elem[0][0] if elem else "") + ", " + mesto
    return "%s (%s, %s)" % (name, place, element)


async def export(a, name, ids, label):
    result = await run_document_job(a, name, structure_array(ids))
    return records_of(result) if isinstance(result, dict) and result.get("$type") == "bytes" else result


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        peer = Peer()
        try:
            await run(url, home, Register(db), engine, peer)
        finally:
            peer.close()
    return scenario


async def run(url, home, reg, engine, peer):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    login = await a.result("ConnectAs", "admin", PASSWORD, "10.46.0.1", "e2e-books")
    check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
    await a.result("SetUserPrefString", "UXML_QEL_URL", "http://127.0.0.1:%d" % peer.port)

    bridge = reg.pick("I_GDP", " AND EXISTS (SELECT 1 FROM IPI0.I_PS P WHERE P.I_ZUVO = Z.I_ZUVO AND %s)"
                      % reg.cur("P"))
    tunnel = reg.pick("I_TONEL")
    small = reg.pick("I_TRUBA")
    c_def = int(reg.rows("SELECT C_DEF FROM IPI0.S_DEF WHERE %s ORDER BY 1" % reg.cur("S_DEF"))[0][0])
    # The works groups of the books: 20 painting (a work with materials), 2 repair works
    # (the groups the demo data does not hold already).
    for group, work in ((20, 102), (2, 310), (2, 320)):
        await execute(a, "INSERT INTO IPI0.S_WORKGR (I_WORKGROUP, I_WORK) SELECT DISTINCT %d, %d FROM IPI0.S_DEF WHERE "
                         "NOT EXISTS (SELECT 1 FROM IPI0.S_WORKGR WHERE "
                         "I_WORKGROUP = %d AND I_WORK = %d)" % (group, work, group, work))

    # The bridge: defect A (not repaired), B and C sent in two documents of D1 and repaired since.
    b_id = bridge[0]
    await add_inspections(a, b_id, [D1, D2], 4601)
    await add_defect(a, b_id, 1, 101010100000000, c_def, "ось 1", D1)
    await add_defect(a, b_id, 2, 101010100000000, c_def, "ось 2", D1, datetime.date(2024, 9, 1))
    await add_defect(a, b_id, 3, 101010100000000, c_def, "ось 3", D1, datetime.date(2024, 10, 1))
    await add_sent_defect(a, b_id, 2, 2, D1, BIG)
    await add_sent_defect(a, b_id, 3, 2, D1, BIG + 1)
    notes = await add_rows_of_row_blanks(a, b_id, 46001)
    # The tunnel and the small structure: one inspection, one defect each.
    await add_inspections(a, tunnel[0], [D2], 4611)
    await add_defect(a, tunnel[0], 1, 106020000000000, c_def, "портал", D2)
    tunnel_works = await add_long_works(a, reg, tunnel[0], 1)
    await add_inspections(a, small[0], [D2], 4621)
    await add_defect(a, small[0], 1, 101000000000000, c_def, "оголовок", D2)
    await add_rows_of_row_blanks(a, small[0], 46101)
    text_a = defect_text(reg, 101010100000000, c_def, "ось 1")

    await check_template(a, reg, engine, home, [bridge, tunnel, small], text_a)
    await check_template_order(a, reg, engine, [small, tunnel, bridge])
    await check_bridge_book(a, reg, engine, peer, bridge, text_a, notes)
    await check_defect_store(a, reg, engine, peer, bridge, c_def)
    tunnel_text = defect_text(reg, 106020000000000, c_def, "портал") + tunnel_works
    await check_tunnel_book(a, reg, engine, peer, tunnel, tunnel_text)
    await check_small_book(a, reg, engine, peer, small, c_def)
    await check_overlapping_forms(a, reg, engine, peer, reg.pick("I_TRUBA"), c_def)
    await check_pu30(a, reg, engine, peer)
    await check_viewer(a, url, engine, bridge)
    await ws.close()


async def check_template_order(a, reg, engine, ids):
    """Each structure's book is its own whatever came before it (check_template goes from the
    bridge to the small structure, this the other way): the tunnel's after a small
    structure, the bridge's after a tunnel, each with its own place, the bridge alone with
    its superstructures."""
    label = "%s, Книга ЗУВО in another order" % engine
    recs = await export(a, "Книга ЗУВО", ids, label)
    root = ET.fromstring(recs[0]["DocData"])
    prefix = {ids[0][0]: "Книга малого ЗУВО №", ids[1][0]: "Тоннельная книга №", ids[2][0]: "Книга моста №"}
    expected = [prefix[izuvo] + reg.number(izuvo) for izuvo, _ in ids]
    check([book.get("DocName") for book in root] == expected,
          "%s: the books %s, expected %s" % (label, [book.get("DocName") for book in root], expected))
    for book, (izuvo, _) in zip(root, ids):
        values = {(e.get("SheetNo"), e.get("X"), e.get("Y")): e.get("Value") for e in book if e.tag == "SIMPLE_VALUE"}
        _, _, km, pkt, m, _, _ = reg.header(izuvo)
        place = "%d км, ПК%d %s м" % (km, pkt, ("%g" % m).replace(".", ","))
        check(values.get(("1", "8", "9")) == place, "%s: %d's place %r, expected %r"
              % (label, izuvo, values.get(("1", "8", "9")), place))
        tables = {e.tag for e in book if e.get("EL_TYPE") == "TABLE"}
        check(("SUPERSTRUCTURES" in tables) == (izuvo == ids[2][0]),
              "%s: %d's tables %s" % (label, izuvo, sorted(tables)))


async def check_template(a, reg, engine, home, ids, text_a):
    label = "%s, Книга ЗУВО" % engine
    recs = await export(a, "Книга ЗУВО", ids, label)
    check(isinstance(recs, list) and len(recs) == 1, "%s: one record: %s" % (label, str(recs)[:300]))
    r = recs[0]
    check(r["DocName"] == "Книга большого и среднего моста" and r["DocKind"] == "ExcelTempl",
          "%s: the template record %r %r" % (label, r["DocName"], r["DocKind"]))
    root = ET.fromstring(r["DocData"])
    check(root.tag == "XLS_TEMPLATE_DOC" and len(root) == 3, "%s: one book per structure" % label)
    prefixes = ["Книга моста №", "Тоннельная книга №", "Книга малого ЗУВО №"]
    for book, (izuvo, _), prefix in zip(root, ids, prefixes):
        check(book.tag == "BOOK_BIG_AND_MID" and book.get("DocName") == prefix + reg.number(izuvo),
              "%s: the book of %d is named %r" % (label, izuvo, book.get("DocName")))
        values = {(e.get("SheetNo"), e.get("X"), e.get("Y")): e.get("Value") for e in book if e.tag == "SIMPLE_VALUE"}
        check(all(e.get("EL_TYPE") is None for e in book if e.tag == "SIMPLE_VALUE"),
              "%s: single values carry no EL_TYPE" % label)
        _, _, km, pkt, m, put, t_pr = reg.header(izuvo)
        place = "%d км, ПК%d %s м" % (km, pkt, ("%g" % m).replace(".", ","))
        for sheet, x, y in (("1", "8", "9"), ("2", "11", "7"), ("3", "11", "7")):
            check(values.get((sheet, x, y)) == place, "%s: %d sheet %s place %r, expected %r"
                  % (label, izuvo, sheet, values.get((sheet, x, y)), place))
        check(values.get(("1", "6", "10")) == t_pr and values.get(("1", "4", "11")) == put,
              "%s: %d obstacle and tracks" % (label, izuvo))
        check(values.get(("1", "2", "33")) == "Нет данных" and values.get(("2", "2", "15")) == "Нет данных\r\n",
              "%s: the fixed texts" % label)
        image = [e for e in book if e.tag == "IMAGE"]
        check(len(image) == 1 and image[0].get("EL_TYPE") == "IMAGE" and image[0].get("ImageData").startswith("FFD8"),
              "%s: the scheme picture as hexadecimal JPEG" % label)
    # The bridge: length, superstructures and supports, defects by inspection.
    bridge = root[0]
    izuvo = ids[0][0]
    length = reg.one("SELECT DLINA_P FROM IPI0.I_GDP G WHERE I_ZUVO = %d AND %s" % (izuvo, reg.cur("G")))[0]
    values = {(e.get("SheetNo"), e.get("X"), e.get("Y")): e.get("Value") for e in bridge if e.tag == "SIMPLE_VALUE"}
    check(float(values[("1", "7", "12")].replace(",", ".")) == float(length), "%s: the bridge's length" % label)
    tables = {e.tag: e for e in bridge if e.get("EL_TYPE") == "TABLE"}
    spans = reg.rows("SELECT DISTINCT N_DET FROM IPI0.I_PS P WHERE I_ZUVO = %d AND %s ORDER BY 1"
                     % (izuvo, reg.cur("P")))
    check([row[0].get("Value") for row in tables["SUPERSTRUCTURES"]] == [str(s[0]) for s in spans],
          "%s: one superstructure row per span %s" % (label, spans))
    supports = reg.rows("SELECT DISTINCT N_DET FROM IPI0.I_OP P WHERE I_ZUVO = %d AND %s ORDER BY 1"
                        % (izuvo, reg.cur("P")))
    check([row[0].get("Value") for row in tables["SUPPORTS"]] == [str(s[0]) for s in supports],
          "%s: one support row per support" % label)
    check([len(tables["LEVELS1"]), len(tables["LEVELS1"][0])] == [1, 7], "%s: a row of seven levels" % label)
    defects = [[c.get("Value") for c in row] for row in tables["MP_DEFECTS"]]
    text_b = text_a.replace("ось 1", "ось 2")
    text_c = text_a.replace("ось 1", "ось 3")
    expected = [[dotted(D1), text_a, ""], ["", text_b, "01.09.2024"], ["", text_c, "01.10.2024"], ["", "", ""],
                [dotted(D2), text_a, ""]]
    check(defects == expected, "%s: the defects by inspection\n%s\n%s" % (label, defects, expected))
    # The template workbook: ours, read by xlrd and converted by LibreOffice.
    path = os.path.join(tempfile.mkdtemp(prefix="books-", dir=home), "PU12_01.xls")
    with open(path, "wb") as f:
        f.write(r["VPageBreaks"])
    workbook = xlrd.open_workbook(path)
    sheet = workbook.sheet_by_index(0)
    check(sheet.cell_value(0, 0) == "ТЕХНИЧЕСКАЯ КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА" and
          sheet.cell_value(8, 0) == "Участок:", "%s: the template's captions" % label)
    check_template_sheets(root, workbook, path, label)
    rows = libreoffice_csv(path)
    if rows is None:
        print("skipped: LibreOffice is not installed")
    else:
        check(rows[0][0] == "ТЕХНИЧЕСКАЯ КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА", "%s: LibreOffice reads the template" % label)


def check_template_sheets(root, workbook, path, label):
    """The template holds the sheets and cells the structure document addresses: every
    single value, picture and table (its first row, as wide as its widest row; a table
    grows downwards as the client fills it) lies on a sheet of the workbook, within the
    cells the sheet has; each sheet is headed by its caption. LibreOffice reads every
    sheet."""
    addressed = set()
    for book in root:
        for e in book:
            sheet_no, x, y = int(e.get("SheetNo")), int(e.get("X")), int(e.get("Y"))
            width = max([len(row) for row in e] or [1]) if e.get("EL_TYPE") == "TABLE" else 1
            addressed.add(sheet_no)
            check(1 <= sheet_no <= workbook.nsheets, "%s: %s at (%d, %d) addresses sheet %d of the template's %d"
                  % (label, e.tag, x, y, sheet_no, workbook.nsheets))
            sheet = workbook.sheet_by_index(sheet_no - 1)
            check(y <= sheet.nrows and x + width - 1 <= sheet.ncols,
                  "%s: %s of sheet %d at column %d, row %d (%d wide) lies within the sheet's %d columns and %d rows"
                  % (label, e.tag, sheet_no, x, y, width, sheet.ncols, sheet.nrows))
    check(addressed == {1, 2, 3} and workbook.nsheets == 3,
          "%s: the structure document addresses sheets %s, the template has %d" % (label, sorted(addressed),
                                                                                   workbook.nsheets))
    headings = ["ТЕХНИЧЕСКАЯ КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА", "СХЕМА СООРУЖЕНИЯ", "ДЕФЕКТЫ ПО ОСМОТРАМ"]
    check([workbook.sheet_by_index(i).cell_value(0, 0) for i in range(workbook.nsheets)] == headings,
          "%s: the sheets' headings" % label)
    sheets = libreoffice_sheets_csv(path)
    if sheets is None:
        print("skipped: LibreOffice is not installed")
    else:
        check(sorted(rows[0][0] for rows in sheets.values()) == sorted(headings) and
              set(sheets) == set(workbook.sheet_names()),
              "%s: LibreOffice reads the three sheets %s" % (label, list(sheets)))


async def send(a, peer, name, ids, answers=None):
    if answers:
        peer.answer_ids(answers)
    recs = await export(a, name, ids, name)
    check(isinstance(recs, list), "%s: built: %s" % (name, str(recs)[:400]))
    return recs, peer.take()


def check_sent(recs, label):
    check(all(r["DocKind"] == "КЭЛ.0" for r in recs), "%s: sent records" % label)
    check(all(text(r["DocData"]) == "" for r in recs),
          "%s: every blank accepted and kept: %s" % (label, [text(r["DocData"])[:300] for r in recs]))


async def check_bridge_book(a, reg, engine, peer, bridge, text_a, notes):
    izuvo = bridge[0]
    number = reg.number(izuvo)
    header = reg.header(izuvo)
    prefix = "Книга моста №" + number
    ids = [bridge]

    # Blank 0: the main data.
    recs, got = await send(a, peer, BRIDGE + "бланк 0", ids)
    check_sent(recs, "%s, blank 0" % engine)
    check([r["DocName"] for r in recs] == [prefix + ', "Основные данные"'] and recs[0]["I_ZUVO"] == izuvo,
          "%s: blank 0 named" % engine)
    cls, f = fields_of(got[0])
    check(cls == "PU12docRequest" and len(got) == 1, "%s: blank 0 goes as PU12docRequest" % engine)
    check_header(f, ["dor_id", "dist_id", "uchastok", "km", "pk", "m", "opp", "n_putey"], header, "blank 0")
    length = float(reg.one("SELECT DLINA_P FROM IPI0.I_GDP G WHERE I_ZUVO = %d AND %s" % (izuvo, reg.cur("G")))[0])
    check(abs(f["polnaya_dlina"] - round(length, 2)) < 1e-9, "%s: blank 0 length" % engine)
    spans = reg.rows("SELECT DISTINCT N_DET FROM IPI0.I_PS P WHERE I_ZUVO = %d AND %s ORDER BY 1"
                     % (izuvo, reg.cur("P")))
    check([row["t34"] for row in f["table17"]] == [int(s[0]) for s in spans], "%s: blank 0 superstructures" % engine)
    check(f["opo"] == "Нет данных" and f["reper_a"] == 0 and f["gvv_y"] == 0, "%s: blank 0 fixed fields" % engine)
    stored = reg.rows("SELECT DOC_ID FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = %d AND DOC_KIND = 0" % izuvo)
    check(len(stored) == 1, "%s: the store keeps blank 0" % engine)

    # Blanks 1-2: the scheme.
    recs, got = await send(a, peer, BRIDGE + "бланки 1-2", ids)
    check_sent(recs, "%s, blanks 1-2" % engine)
    cls, f = fields_of(got[0])
    check(cls == "PU12_1Request" and f["P_10_hBin512"].startswith("FFD8") and
          f["Mas1"] == [{"M_P_11_str250": "нет данных"}], "%s: blanks 1-2" % engine)
    check_header(f, P9, header, "blanks 1-2")

    # Blank 3: two-stage. D1: the repairs of B and C, each to its own document, then A;
    # D2: A again.
    recs, got = await send(a, peer, BRIDGE + "бланк 3", ids, answers=[BIG + 10, BIG + 11, BIG + 12, BIG + 13])
    check_sent(recs, "%s, blank 3" % engine)
    entry = '"Книга большого и среднего моста КЭЛ, бланк 3'
    check([r["DocName"] for r in recs] == [prefix + ", " + entry + ' - обновление данных"'] * 2 +
          [prefix + ", " + entry + '"'] * 2, "%s: blank 3 names %s" % (engine, [r["DocName"] for r in recs]))
    sent = [fields_of(g) for g in got]
    check([c for c, _ in sent] == ["PU12_3doc2Request", "PU12_3doc2Request", "PU12_3doc1Request",
                                   "PU12_3doc1Request"], "%s: blank 3 stages in order %s" % (engine, sent))
    check(sent[0][1] == {"docid": BIG, "table2": [{"t11a": 2, "t12": "01.09.2024"}]} and
          sent[1][1] == {"docid": BIG + 1, "table2": [{"t11a": 3, "t12": "01.10.2024"}]},
          "%s: one second stage per document: %s" % (engine, sent[:2]))
    for (cls, f), d in zip(sent[2:], (D1, D2)):
        check(f["data_osmotra"] == dotted(d) and f["table1"] == [{"t11": text_a, "t11a": 1}],
              "%s: the first stage of %s: %s" % (engine, d, f))
        check_header(f, SHORT, header, "blank 3")
    kept = reg.rows("SELECT I_DEF, DOC_KIND, DOC_DATE, DOC_ID FROM IPI0.I_DEF_QEL WHERE I_ZUVO = %d ORDER BY 1"
                    % izuvo)
    check([(int(k[0]), int(k[1]), str(k[2])[:10], int(k[3])) for k in kept] ==
          [(1, 2, D2.isoformat(), BIG + 13), (2, 2, "2024-09-01", BIG + 10), (3, 2, "2024-10-01", BIG + 11)],
          "%s: the defects' documents: %s" % (engine, kept))
    # Sent again: the service holds every defect of both inspections, nothing goes.
    recs, got = await send(a, peer, BRIDGE + "бланк 3", ids)
    check(recs == [] and got == [], "%s: a re-export sends nothing: %s" % (engine, [g.get("fields") for g in got]))

    # Blanks 4, 5, 6: inspections without defects of their elements.
    for blank, cls_name in (("4", "PU12_4doc1Request"), ("5", "PU12_5doc1Request"), ("6", "PU12_6St1Request")):
        recs, got = await send(a, peer, BRIDGE + "бланк " + blank, ids)
        check_sent(recs, "%s, blank %s" % (engine, blank))
        check([fields_of(g)[0] for g in got] == [cls_name] * 2, "%s: blank %s: %s" % (engine, blank, got))
        first = fields_of(got[0])[1]
        rows = first.get("table1") or first.get("St1Mas1")
        check(rows in ([{"t11": "Дефектов не обнаружено", "t11a": -1}],
                       [{"P_11a_int4": -1, "P_11_str640": "Дефектов не обнаружено"}]),
              "%s: blank %s: no defects found: %s" % (engine, blank, rows))

    # Blank 18: painting (group 20: work 102, whose materials the catalogue lists).
    recs, got = await send(a, peer, BRIDGE + "бланк 18", ids, answers=[BIG + 20])
    check_sent(recs, "%s, blank 18" % engine)
    check(len(got) == 1 and [r["DocName"] for r in recs] == [prefix + ', Окраска"'], "%s: one painting" % engine)
    cls, f = fields_of(got[0])
    mats = reg.rows("SELECT M.N_MATERIAL, M.MARKA, M.GOST FROM IPI0.S_WVOLUME V JOIN IPI0.S_SKMTR M ON "
                    "M.I_MATERIAL = V.I_MATERIAL WHERE V.I_WORK = 102 ORDER BY V.I_MATERIAL")
    materials = "".join('%s "%s", %s; ' % m for m in mats)
    check(cls == "PU12_18Request" and f["P_13_str250"] == " ".join((materials + "; ").split()) and f["P_10_date"] ==
          "20.06.2024" and f["P_11_str30"] == "2" and f["P_14_str40"] == "12,5",
          "%s: blank 18 fields %s (materials %r)" % (engine, f, materials))
    check(f["P_12_str250"].endswith(", краска по металлу"), "%s: blank 18 element and place" % engine)
    marked = reg.rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK WHERE I_ZUVO = %d ORDER BY 1" % izuvo)
    check([(int(m[0]), m[1] not in (None, "None", "") and int(m[1])) for m in marked] ==
          [(46001, BIG + 20), (46002, False), (46003, False), (46004, False)],
          "%s: the painting work is marked sent: %s" % (engine, marked))

    # Blank 19: the deck plank and the bridge beam, each with its key.
    recs, got = await send(a, peer, BRIDGE + "бланк 19", ids, answers=[BIG + 30, BIG + 31])
    check_sent(recs, "%s, blank 19" % engine)
    sent = [fields_of(g) for g in got]
    check([c for c, _ in sent] == ["PU12_19docRequest"] * 2, "%s: two blank-19 requests" % engine)
    check(sent[0][1]["date1"] == "01.05.2023" and sent[0][1]["chto_ulogeno"] == "Тротуарный настил" and
          sent[0][1]["date2"] == "2023" and sent[0][1]["sechenie"] == "20 x 22",
          "%s: the deck plank %s" % (engine, sent[0][1]))
    check(sent[1][1]["date1"] == "01.06.2023" and sent[1][1]["kolvo"] == "40 шт." and sent[1][1]["date2"] == "2022",
          "%s: the bridge beam %s" % (engine, sent[1][1]))
    nastil = reg.one("SELECT QEL_DOC_ID FROM IPI0.I_NASTIL WHERE I_ZUVO = %d AND N = 91" % izuvo)
    beam = reg.one("SELECT QEL_DOC_ID FROM IPI0.I_BEAM WHERE I_ZUVO = %d AND N = 92" % izuvo)
    check(int(nastil[0]) == BIG + 30 and int(beam[0]) == BIG + 31, "%s: both rows marked %s %s" % (engine, nastil,
                                                                                                     beam))

    # Blank 20: the observation.
    recs, got = await send(a, peer, BRIDGE + "бланк 20", ids, answers=[BIG + 40])
    check_sent(recs, "%s, blank 20" % engine)
    cls, f = fields_of(got[0])
    check(cls == "PU12_20docRequest" and f["date1"] == "02.04.2024" and f["opisanie_neispr"].endswith(
        "= 1,75, ледоход"), "%s: blank 20 %s" % (engine, f))
    check(int(reg.one("SELECT QEL_DOC_ID FROM IPI0.I_WATER WHERE I_ZUVO = %d" % izuvo)[0]) == BIG + 40,
          "%s: the observation marked" % engine)

    # Blank 21: both repair works in one request.
    recs, got = await send(a, peer, BRIDGE + "бланк 21", ids, answers=[BIG + 50])
    check_sent(recs, "%s, blank 21" % engine)
    check(len(got) == 1, "%s: one blank-21 request" % engine)
    cls, f = fields_of(got[0])
    check(cls == "PU12_21docRequest" and [(r["date1"], r["date2"]) for r in f["table1"]] ==
          [("01.08.2024", "15.08.2024"), ("01.09.2024", "30.09.2024")], "%s: blank 21 rows %s" % (engine, f))
    check(", ," not in f["table1"][1]["opisanie_neispr"] and f["table1"][1]["opisanie_neispr"].endswith(
        "№2, по проекту"), "%s: blank 21 without an empty place: %s" % (engine, f["table1"]))

    # Blank 22: the notes of two dates.
    recs, got = await send(a, peer, BRIDGE + "бланк 22", ids)
    check_sent(recs, "%s, blank 22" % engine)
    sent = [fields_of(g) for g in got]
    first = split_pieces(notes[0][2]) + split_pieces(notes[1][2])
    check([c for c, _ in sent] == ["PU12_22docRequest"] * 2 and
          [r["sod"] for r in sent[0][1]["table1"]] == first and sent[0][1]["date1"] == "11.05.2024" and
          [r["sod"] for r in sent[1][1]["table1"]] == [notes[2][2]], "%s: blank 22 %s" % (engine, sent))

    # Sent again: the row blanks have nothing left; a test export returns the stored copy.
    for blank in ("18", "19", "20", "21"):
        recs, got = await send(a, peer, BRIDGE + "бланк " + blank, ids)
        check(recs == [] and got == [], "%s: blank %s sends nothing twice" % (engine, blank))
    recs, got = await send(a, peer, BRIDGE + "бланк 21 тест", ids)
    # The stored copy holds line breaks: read whole through the server's query operation.
    stored = await a.result("GetSQLValue", "SELECT DOC_XML FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = %d AND DOC_KIND = 9"
                            % izuvo)
    check(got == [] and len(recs) == 1 and recs[0]["DocKind"] == "КЭЛ.1" and text(recs[0]["DocData"]) == stored and
          "PU12_21docRequest" in stored, "%s: a test export of blank 21 returns the stored copy" % engine)


BLANK5_ELEMENT = 101050100000000  # an element of bridge blank 5

# The date each defect's row must hold after the first export of a two-stage blank, by
# the rule of the first stage: the defect goes with every inspection before its repair
# (all of them while it stands), the last such inspection's document is the one it is
# kept for; its date is the repair date when the repair came by the next inspection
# (the inspection's own day when there is none), else the inspection's date.
FIRST_EXPORT_DATES = """
SELECT X.I_DEF,
       CASE WHEN X.D_REM IS NOT NULL AND X.D_REM <= COALESCE(
                 (SELECT MIN(N.INSP_DATE) FROM IPI0.I_INSPECTED N
                   WHERE N.I_ZUVO = X.I_ZUVO AND N.H_I_ZUVO = X.H_I_ZUVO AND N.INSP_DATE > X.G), X.G)
            THEN X.D_REM ELSE X.G END,
       X.G
  FROM (SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, D.D_REM,
               (SELECT MAX(L.INSP_DATE) FROM IPI0.I_INSPECTED L
                 WHERE L.I_ZUVO = D.I_ZUVO AND L.H_I_ZUVO = D.H_I_ZUVO
                   AND (D.D_REM IS NULL OR D.D_REM > L.INSP_DATE)) AS G
          FROM IPI0.I_DEF D WHERE D.I_ZUVO = %d AND D.C_ELEM = %d) X
 ORDER BY 1"""


def kept_rows(reg, izuvo):
    """Everything the stores keep of the structure: its defects' rows and its document
    rows (the XML copy as the hexadecimal of its UTF-8 text, which holds line breaks)."""
    xml = ("LOWER(HEX(Q.DOC_XML))" if isinstance(reg.db, SqliteDb)
           else "ENCODE(CONVERT_TO(Q.DOC_XML, 'UTF8'), 'hex')")
    defects = [(int(r[0]), int(r[1]), str(r[2])[:10], int(r[3])) for r in reg.rows(
        "SELECT I_DEF, DOC_KIND, DOC_DATE, DOC_ID FROM IPI0.I_DEF_QEL WHERE I_ZUVO = %d ORDER BY 1" % izuvo)]
    documents = {int(r[0]): (str(r[1])[:10], int(r[2]), bytes.fromhex(r[3] or "").decode("utf-8")) for r in reg.rows(
        "SELECT Q.DOC_KIND, Q.DOC_DATE, Q.DOC_ID, %s FROM IPI0.I_ZUVO_QEL Q WHERE Q.I_ZUVO = %d" % (xml, izuvo))}
    return defects, documents


def refuse_documents(db, izuvo, kind):
    """The database itself refuses the structure's document row of that kind (a trigger
    of its own), so that a store fails after it has written the defects' rows."""
    if isinstance(db, SqliteDb):
        con = sqlite3.connect(os.path.join(db.home, "DATA", "IPI0.sqlite"), timeout=10)
        for event in ("INSERT", "UPDATE"):
            con.execute("CREATE TRIGGER REFUSE_DOC_%s BEFORE %s ON I_ZUVO_QEL WHEN NEW.I_ZUVO = %d AND "
                        "NEW.DOC_KIND = %d BEGIN SELECT RAISE(ABORT, 'документ не принят'); END"
                        % (event, event, izuvo, kind))
        con.commit()
        con.close()
    else:
        psql(db.conninfo, "CREATE FUNCTION ipi0.refuse_doc() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF NEW.i_zuvo = %d AND NEW.doc_kind = %d THEN RAISE EXCEPTION 'документ не принят'; "
                          "END IF; RETURN NEW; END $$; CREATE TRIGGER refuse_doc BEFORE INSERT OR UPDATE ON "
                          "ipi0.i_zuvo_qel FOR EACH ROW EXECUTE FUNCTION ipi0.refuse_doc()" % (izuvo, kind))


def allow_documents(db):
    if isinstance(db, SqliteDb):
        con = sqlite3.connect(os.path.join(db.home, "DATA", "IPI0.sqlite"), timeout=10)
        con.execute("DROP TRIGGER REFUSE_DOC_INSERT")
        con.execute("DROP TRIGGER REFUSE_DOC_UPDATE")
        con.commit()
        con.close()
    else:
        psql(db.conninfo, "DROP TRIGGER refuse_doc ON ipi0.i_zuvo_qel; DROP FUNCTION ipi0.refuse_doc()")


async def check_defect_store(a, reg, engine, peer, bridge, c_def):
    """Bridge blank 5 (form 4): five defects found at the first inspection and assessed
    then, as the register's defects are: one standing, one repaired before the second
    inspection, one on its day, one between the second and a third inspection, one
    after the third."""
    izuvo = bridge[0]
    ids = [bridge]
    name = BRIDGE + "бланк 5"
    d3, d4, d5 = datetime.date(2025, 9, 10), datetime.date(2026, 3, 2), datetime.date(2026, 6, 1)
    await add_inspections(a, izuvo, [d3], 4641)
    repairs = {11: None, 12: datetime.date(2024, 12, 1), 13: datetime.date(2025, 6, 30),
               14: datetime.date(2025, 12, 1), 15: D2}
    for idef, repaired in repairs.items():
        await add_defect(a, izuvo, idef, BLANK5_ELEMENT, c_def, "узел %d" % idef, D1, repaired)
        await execute(a, "INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT I_ZUVO, H_I_ZUVO, "
                         "%d, 1, NULL, %s FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
                      % (idef, sql_date(D1), izuvo, TODAY, TODAY))

    # The first export: one first stage per inspection, one row per defect.
    docs = {D1: BIG + 80, D2: BIG + 81, d3: BIG + 82}
    recs, got = await send(a, peer, name, ids, answers=list(docs.values()))
    check_sent(recs, "%s, blank 5 with defects" % engine)
    sent = [fields_of(g) for g in got]
    check([(c, f["data_osmotra"], sorted(r["t11a"] for r in f["table1"])) for c, f in sent] ==
          [("PU12_5doc1Request", dotted(D1), [11, 12, 13, 14, 15]), ("PU12_5doc1Request", dotted(D2), [11, 13, 14]),
           ("PU12_5doc1Request", dotted(d3), [11, 14])], "%s: blank 5's first stages %s" % (engine, sent))
    rule = [(int(i), str(day)[:10], datetime.date.fromisoformat(str(g)[:10]))
            for i, day, g in reg.rows(FIRST_EXPORT_DATES % (izuvo, BLANK5_ELEMENT))]
    check(len(rule) == 5 and any(day == g.isoformat() for _, day, g in rule) and
          any(day != g.isoformat() for _, day, g in rule), "%s: both kinds of date are at stake: %s" % (engine, rule))
    defects, documents = kept_rows(reg, izuvo)
    check([d for d in defects if d[0] >= 11] == [(i, 4, day, docs[g]) for i, day, g in rule],
          "%s: one row per defect with its date and document\n%s\n%s" % (engine, defects, rule))
    check(documents[4][:2] == (d3.isoformat(), BIG + 82), "%s: the blank's document row %s" % (engine, documents[4][:2]))

    # Exported again: the defect repaired after its last document goes to that document
    # as a second stage, and its row takes the repair date and the answer's id.
    recs, got = await send(a, peer, name, ids, answers=[BIG + 83])
    check_sent(recs, "%s, blank 5 again" % engine)
    check([fields_of(g) for g in got] == [("PU12_5doc2Request", {"docid": BIG + 82, "table2": [
        {"t11a": 14, "t12": "01.12.2025"}]})], "%s: the repair's second stage %s" % (engine, got))
    after = kept_rows(reg, izuvo)
    check(after[0] == [(14, 4, "2025-12-01", BIG + 83) if d[0] == 14 else d for d in defects],
          "%s: the repaired defect's row overwritten, the others kept: %s" % (engine, after[0]))
    # The update keeps the date of the document it stands for (the last inspection's).
    check({k: v for k, v in after[1].items() if k != 4} == {k: v for k, v in documents.items() if k != 4} and
          after[1][4][:2] == (d3.isoformat(), BIG + 83) and "PU12_5doc2Request" in after[1][4][2],
          "%s: the blank's one document row holds the update: %s" % (engine, after[1][4][:2]))

    # Again: the service holds everything, nothing goes and nothing changes.
    recs, got = await send(a, peer, name, ids)
    check(recs == [] and got == [] and kept_rows(reg, izuvo) == after,
          "%s: an export with nothing new leaves the rows as they were: %s" % (engine, got))

    # A new inspection: the standing defect goes with it and its row moves to it.
    await add_inspections(a, izuvo, [d4], 4642)
    recs, got = await send(a, peer, name, ids, answers=[BIG + 84])
    check_sent(recs, "%s, blank 5 after a new inspection" % engine)
    sent = [fields_of(g) for g in got]
    check([(c, f["data_osmotra"], [sorted(r) for r in f["table1"]]) for c, f in sent] ==
          [("PU12_5doc1Request", dotted(d4), [["t11", "t11a"]])] and sent[0][1]["table1"][0]["t11a"] == 11,
          "%s: the standing defect with the new inspection %s" % (engine, sent))
    again = kept_rows(reg, izuvo)
    check(again[0] == [(11, 4, d4.isoformat(), BIG + 84) if d[0] == 11 else d for d in after[0]],
          "%s: the standing defect's row overwritten: %s" % (engine, again[0]))
    check(again[1][4][:2] == (d4.isoformat(), BIG + 84) and dotted(d4) in again[1][4][2] and len(again[1]) ==
          len(after[1]), "%s: the document row overwritten: %s" % (engine, again[1][4][:2]))

    # The database refuses the document row after the defect's row was written: the
    # record says so, and neither table keeps anything of that answer.
    await add_inspections(a, izuvo, [d5], 4643)
    refuse_documents(reg.db, izuvo, 4)
    try:
        recs, got = await send(a, peer, name, ids, answers=[BIG + 85])
    finally:
        allow_documents(reg.db)
    check([fields_of(g)[0] for g in got] == ["PU12_5doc1Request"] and
          [text(r["DocData"]) for r in recs] == ["Ошибка сохранения результатов выгрузки документа"],
          "%s: the refused store is the record's message: %s" % (engine, [text(r["DocData"])[:300] for r in recs]))
    check(kept_rows(reg, izuvo) == again, "%s: a store that failed half-way leaves the tables as they were" % engine)
    recs, got = await send(a, peer, name, ids, answers=[BIG + 86])
    check_sent(recs, "%s, blank 5 once the database takes it" % engine)
    final = kept_rows(reg, izuvo)
    check(len(got) == 1 and final[0] == [(11, 4, d5.isoformat(), BIG + 86) if d[0] == 11 else d for d in again[0]]
          and final[1][4][:2] == (d5.isoformat(), BIG + 86), "%s: the next export keeps its answer: %s"
          % (engine, final[0]))


async def check_tunnel_book(a, reg, engine, peer, tunnel, defect):
    izuvo = tunnel[0]
    ids = [tunnel]
    header = reg.header(izuvo)
    # The service refuses the defects: the record says so and nothing is kept.
    peer.command(cmd="script", answers=[{"fields": {"code": 7, "description": "отказ службы", "docid": 0}}])
    recs, got = await send(a, peer, TUNNEL + "бланк 14", ids)
    check(len(got) == 1 and len(recs) == 1 and "отказ службы" in text(recs[0]["DocData"]) and
          "Код ошибки:" in text(recs[0]["DocData"]), "%s: a refusal is the record's message" % engine)
    check(reg.rows("SELECT COUNT(*) FROM IPI0.I_DEF_QEL WHERE I_ZUVO = %d" % izuvo)[0][0] in (0, "0") and
          reg.rows("SELECT COUNT(*) FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = %d" % izuvo)[0][0] in (0, "0"),
          "%s: a refused blank leaves the tables as they were" % engine)
    expected = {"бланки 1-2": ["PU12a_1docRequest"], "бланк 12": ["PU12a_12docRequest"],
                "бланк 14": ["PU12a_14doc1Request"], "бланк 15": ["PU12a_15doc1Request"],
                "бланк 16": ["PU12a_16Request"], "бланк 17": ["PU12a_17doc1Request"], "бланк 21": [],
                "бланк 22": []}
    for blank, classes in expected.items():
        recs, got = await send(a, peer, TUNNEL + blank, ids)
        check_sent(recs, "%s, tunnel %s" % (engine, blank))
        check([fields_of(g)[0] for g in got] == classes, "%s: tunnel %s sends %s: %s"
              % (engine, blank, classes, [g.get("fields") for g in got]))
        if got and blank == "бланк 12":
            f = fields_of(got[0])[1]
            check_header(f, ["dor_id", "dist_id", "uchastok", "km", "pk", "m", "opp", "n_putey"], header, "tunnel 12")
            k_kam = reg.one("SELECT K_KAM FROM IPI0.I_TONEL T WHERE I_ZUVO = %d AND %s" % (izuvo, reg.cur("T")))[0]
            k_kam = int(k_kam) if k_kam not in (None, "None", "") else 0
            check(f["kol_nish"] == k_kam and f["kol_camer"] == 0,
                  "%s: niches and chambers counted once: %s %s" % (engine, f["kol_nish"], f["kol_camer"]))
        if got and blank == "бланк 14":
            f = fields_of(got[0])[1]
            check(f["data_osmotra"] == dotted(D2) and [r["t11a"] for r in f["table1"]] == [1],
                  "%s: the tunnel's defect %s" % (engine, f))
            # The description is longer than the service's 640 characters: it is cut.
            check(len(defect) > 640, "the tunnel's description is long: %d" % len(defect))
            sent = f["table1"][0]["t11"].replace("\r\n", "\n")
            check(sent == defect[:640].replace("\r\n", "\n").rstrip(),
                  "%s: the description cut to 640\n%r\n%r" % (engine, sent, defect[:640]))
    kept = reg.rows("SELECT DOC_KIND FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = %d ORDER BY 1" % izuvo)
    check([int(k[0]) for k in kept] == [11, 12, 13, 14, 15, 16], "%s: the tunnel's documents %s" % (engine, kept))


async def check_small_book(a, reg, engine, peer, small, c_def):
    izuvo = small[0]
    ids = [small]
    number = reg.number(izuvo)
    kind_name = reg.one("SELECT S.N_ZUVO FROM IPI0.I_ZUVO Z JOIN IPI0.S_ZUVO S ON S.C_ZUVO = Z.C_ZUVO WHERE "
                        "Z.I_ZUVO = %d AND %s" % (izuvo, reg.cur("Z")))[0]
    expected = {"бланк 7": ["PU13.7Request"], "бланк 8": ["PU13_8doc1Request"], "бланк 10": ["PU13_10Stage1Request"],
                "бланк 18": ["PU13_18docRequest"], "бланк 19": ["PU13_19docRequest"] * 2,
                "бланк 20": ["PU13_20_1docRequest"], "бланк 21": ["PU13_21docRequest"],
                "бланк 22": ["PU13_22docRequest"] * 2}
    for blank, classes in expected.items():
        recs, got = await send(a, peer, SMALL + blank, ids)
        check_sent(recs, "%s, small %s" % (engine, blank))
        check([fields_of(g)[0] for g in got] == classes, "%s: small %s sends %s: %s"
              % (engine, blank, classes, [g.get("fields") for g in got]))
        f = fields_of(got[0])[1] if got else {}
        if blank == "бланк 8":
            check(f["num_kart"] == number and f["tip_soor"] == kind_name and [r["P_11a"] for r in f["table1"]] == [1],
                  "%s: the adaptor's number and kind: %s" % (engine, f))
        if blank == "бланк 18":
            check(f["nom_kar"] == number and f["tip_soor"] == kind_name and f["date1"] == "20.06.2024",
                  "%s: small painting %s" % (engine, f))
        if blank == "бланк 21":
            check(f["p15str7"] == number and len(f["row"]) == 2, "%s: small repairs %s" % (engine, f))
    marked = reg.rows("SELECT COUNT(*) FROM IPI0.I_RVWORK WHERE I_ZUVO = %d AND QEL_DOC_ID IS NOT NULL" % izuvo)
    check(int(marked[0][0]) == 3, "%s: the small structure's works marked" % engine)

    # A second version of the structure (its data copied from yesterday on), inspected
    # again: its defect goes again and is kept beside the first version's.
    day = datetime.date.today() - datetime.timedelta(days=1)
    await a.result("SetDateOverForZuvo", izuvo, date_arg(day), date_arg(day), True)
    keys = reg.rows("SELECT %s FROM IPI0.I_ZUVO Z WHERE I_ZUVO = %d AND %s" % (reg.db.hex("Z.H_I_ZUVO"), izuvo,
                                                                              reg.cur("Z")))
    new_key = bytes.fromhex(keys[0][0])
    check(new_key != small[1], "%s: a new version" % engine)
    await add_inspections(a, izuvo, [day], 4631)
    recs, got = await send(a, peer, SMALL + "бланк 8", [(izuvo, new_key)], answers=[BIG + 60])
    check_sent(recs, "%s, small blank 8 of the second version" % engine)
    check([fields_of(g)[0] for g in got] == ["PU13_8doc1Request"] and recs[0]["H_I_ZUVO"] == new_key,
          "%s: the second version's blank 8" % engine)
    kept = reg.rows("SELECT %s, I_DEF, DOC_ID FROM IPI0.I_DEF_QEL Q WHERE I_ZUVO = %d ORDER BY 3"
                    % (reg.db.hex("Q.H_I_ZUVO"), izuvo))
    check(len(kept) == 2 and kept[0][0] == small[1].hex() and kept[1][0] == new_key.hex() and
          int(kept[1][2]) == BIG + 60, "%s: the second version adds its row: %s" % (engine, kept))


OVERLAP_ELEMENT = 103030000000000  # an element of both small-structure blanks 10 and 20


async def check_overlapping_forms(a, reg, engine, peer, small, c_def):
    """Blanks 10 and 20 of the small-structure book both list the defects of element
    10303: each form keeps its own rows, so that a re-export of either sends nothing the
    service holds; a repair goes once to each form's document as a second stage, which
    keeps the document's date; an inspection recorded after that update, with no defect,
    still goes to both forms."""
    izuvo = small[0]
    ids = [small]
    forms = {"бланк 10": 21, "бланк 20": 24}
    stage1 = {"бланк 10": ("PU13_10Stage1Request", "f10_D", "table1", "P_11a_int4"),
              "бланк 20": ("PU13_20_1docRequest", "p10date", "row", "p11aint4")}
    stage2 = {"бланк 10": ("PU13_10Stage3Request", "docid", "table2", "P_11a_int4", "P_12_date"),
              "бланк 20": ("PU13_20_2docRequest", "DocId", "row1", "p11aint4", "p12date")}

    async def export_both(answers):
        out = {}
        for k, blank in enumerate(forms):
            recs, got = await send(a, peer, SMALL + blank, ids, answers=answers[k] if answers else None)
            check_sent(recs, "%s, overlapping %s" % (engine, blank))
            out[blank] = [fields_of(g) for g in got]
        return out

    async def nothing_goes(label):
        before = kept_rows(reg, izuvo)
        sent = await export_both(None)
        check(sent == {b: [] for b in forms} and kept_rows(reg, izuvo) == before,
              "%s: %s: a re-export of both forms sends nothing and keeps the rows: %s" % (engine, label, sent))

    await add_inspections(a, izuvo, [D1], 4661)
    await add_defect(a, izuvo, 1, OVERLAP_ELEMENT, c_def, "звено 3", D1)
    sent = await export_both([[BIG + 300], [BIG + 301]])
    for blank, (cls, date, rows, number) in stage1.items():
        check([(c, f[date], [r[number] for r in f[rows]]) for c, f in sent[blank]] == [(cls, dotted(D1), [1])],
              "%s: overlapping %s sends the defect: %s" % (engine, blank, sent[blank]))
    defects, documents = kept_rows(reg, izuvo)
    check(defects == [(1, 21, D1.isoformat(), BIG + 300), (1, 24, D1.isoformat(), BIG + 301)],
          "%s: one row of the defect per form: %s" % (engine, defects))
    await nothing_goes("after the first stages")

    # The repair: one second stage to each form's document; the document rows keep the
    # inspection's date.
    repaired = datetime.date(2024, 8, 1)
    await execute(a, "UPDATE IPI0.I_DEF SET D_REM = %s WHERE I_ZUVO = %d AND I_DEF = 1" % (sql_date(repaired), izuvo))
    sent = await export_both([[BIG + 310], [BIG + 311]])
    for (blank, (cls, docid, rows, number, date)), doc in zip(stage2.items(), (BIG + 300, BIG + 301)):
        check([(c, f[docid], [(r[number], r[date]) for r in f[rows]]) for c, f in sent[blank]] ==
              [(cls, doc, [(1, dotted(repaired))])], "%s: overlapping %s reports the repair: %s"
              % (engine, blank, sent[blank]))
    defects, documents = kept_rows(reg, izuvo)
    check(defects == [(1, 21, repaired.isoformat(), BIG + 310), (1, 24, repaired.isoformat(), BIG + 311)],
          "%s: each form's row takes its repair: %s" % (engine, defects))
    check({k: v[:2] for k, v in documents.items()} == {21: (D1.isoformat(), BIG + 310), 24: (D1.isoformat(), BIG + 311)},
          "%s: the updates keep their documents' date: %s" % (engine, {k: v[:2] for k, v in documents.items()}))
    await nothing_goes("after the second stages")

    # An inspection without defects recorded after the updates, dated before today: no
    # document of either form covers it yet, so both send it.
    later = datetime.date(2024, 10, 1)
    await add_inspections(a, izuvo, [later], 4662)
    sent = await export_both([[BIG + 320], [BIG + 321]])
    for blank, (cls, date, rows, number) in stage1.items():
        check([(c, f[date], [r[number] for r in f[rows]]) for c, f in sent[blank]] == [(cls, dotted(later), [-1])],
              "%s: overlapping %s sends the inspection without defects: %s" % (engine, blank, sent[blank]))
    await nothing_goes("after the later inspection")


async def check_pu30(a, reg, engine, peer):
    location = "e2e-pu30"
    pred = int(reg.rows("SELECT Z.PRED_ID FROM IPI0.I_ZUVO Z WHERE %s AND Z.PRED_ID IS NOT NULL GROUP BY Z.PRED_ID "
                        "HAVING COUNT(*) >= 5 ORDER BY 1" % reg.cur("Z"))[0][0])
    chosen = [int(r[0]) for r in reg.rows(
        "SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND Z.PRED_ID = %d AND NOT EXISTS (SELECT 1 FROM IPI0.I_DEF D "
        "WHERE D.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO_QEL Q WHERE Q.I_ZUVO = Z.I_ZUVO) "
        "AND NOT EXISTS (SELECT 1 FROM IPI0.I_INSPECTED Q WHERE Q.I_ZUVO = Z.I_ZUVO) ORDER BY 1" % (reg.cur("Z"),
                                                                                                  pred))][:7]
    check(len(chosen) == 7, "%s: seven structures of distance %d" % (engine, pred))
    refused_new, refused_old = chosen[5:]
    chosen = chosen[:5]
    clean, plain, same_day, old1, old2 = chosen
    for s in chosen:
        await execute(a, "UPDATE IPI0.I_ZUVO SET LOCATION = '%s', KM = %d, PKT = 1, M = 0 WHERE I_ZUVO = %d AND "
                         "DATE_ND <= '%s' AND DATE_KD > '%s'" % (location, 500 + chosen.index(s), s, TODAY, TODAY))
    insp = datetime.date(2025, 6, 2)
    for k, s in enumerate((clean, same_day, old1, old2)):
        await add_inspections(a, s, [insp], 4700 + k)
    # Not inspected, with a defect: left out.
    await add_defect(a, plain, 1, 101010100000000, 205, "ось", D1)
    # A defect repaired on the day of the inspection.
    await add_defect(a, same_day, 1, 101010100000000, 205, "ось", D1, insp)
    # Two earlier books and defects repaired since, before the new inspection.
    for s, doc in ((old1, BIG + 100), (old2, BIG + 200)):
        await execute(a, "INSERT INTO IPI0.I_ZUVO_QEL (I_ZUVO, H_I_ZUVO, DOC_KIND, DOC_DATE, DOC_ID) SELECT I_ZUVO, "
                         "H_I_ZUVO, 27, '2024-01-10', %d FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND "
                         "DATE_KD > '%s'" % (doc, s, TODAY, TODAY))
        await add_defect(a, s, 1, 101010100000000, 205, "ось", datetime.date(2023, 5, 5), datetime.date(2024, 3, 1))
    params = {"$type": "array", "elem": "variant", "bounds": [[0, 1]], "items": [pred, location]}

    nowhere = {"$type": "array", "elem": "variant", "bounds": [[0, 1]], "items": [pred, "нет такого места"]}
    empty = records_of(await run_document_job(a, PU30, nowhere))
    check(empty == [] and peer.take() == [], "%s: a location without structures gives no entry" % engine)
    test = records_of(await run_document_job(a, PU30 + " тест", params))
    check(len(test) == 1 and test[0]["DocName"] == PU30 and test[0]["DocKind"] == "КЭЛ.1" and
          "PU30Request" in text(test[0]["DocData"]), "%s: a PU-30 test is one empty book" % engine)

    peer.answer_ids([BIG + 300, BIG + 301, BIG + 302, BIG + 303])
    recs = records_of(await run_document_job(a, PU30, params))
    taken = peer.take()
    got = [fields_of(g) for g in taken]
    check_sent(recs, "%s, PU-30" % engine)
    check([r["DocName"] for r in recs] == [PU30] + [PU30 + " обновление"] * 3 and
          all(r["I_ZUVO"] == -1 for r in recs), "%s: the book and three updates %s" % (engine, recs))
    check([c for c, _ in got] == ["PU30Request"] + ["PU30_1Request"] * 3, "%s: PU-30 classes" % engine)
    book = got[0][1]
    rows = {r["p7aint7"]: r for r in book["row"]}
    check(sorted(rows) == sorted([clean, same_day]), "%s: the inspected structures with current rows: %s"
          % (engine, sorted(rows)))
    check(rows[clean]["row1"] == [{"p8aint4": -1, "p8str640": "Неисправностей не обнаружено"}] and
          rows[clean]["p4date"] == dotted(insp), "%s: inspected without defects" % engine)
    check([r["p8aint4"] for r in rows[same_day]["row1"]] == [1], "%s: the same-day repair is listed" % engine)
    check(book["p14int5"] == 500 and book["p15int5"] == 502 and book["p3str50"] == location,
          "%s: the book's kilometres %s %s" % (engine, book["p14int5"], book["p15int5"]))
    updates = [f for _, f in got[1:]]
    check(updates[0] == {"DocId": BIG + 300, "row2": [{"p7aint7": same_day, "row3": [
        {"p8aint4": 1, "p9date": dotted(insp)}]}]}, "%s: the new book's update takes its id: %s" % (engine, updates[0]))
    check([u["DocId"] for u in updates[1:]] == [BIG + 100, BIG + 200] and
          [u["row2"][0]["p7aint7"] for u in updates[1:]] == [old1, old2],
          "%s: one update per earlier document %s" % (engine, updates[1:]))
    await check_pu30_refused(a, reg, engine, peer, pred, refused_new, refused_old)

    # The book's structures keep its id; each update moves its structures to the update's.
    kept = reg.rows("SELECT I_ZUVO, DOC_ID FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 27 AND I_ZUVO IN (%s) ORDER BY 1"
                    % ", ".join(str(s) for s in chosen))
    check([(int(k[0]), int(k[1])) for k in kept] == sorted([(clean, BIG + 300), (same_day, BIG + 301),
                                                            (old1, BIG + 302), (old2, BIG + 303)]),
          "%s: the kind-27 rows %s of %s" % (engine, kept, chosen))


async def check_pu30_refused(a, reg, engine, peer, pred, new, old):
    """A book the service refuses: its first update (a repair on the inspection day) is not
    sent, so it never lands on another document; the update of an earlier book still goes."""
    location = "e2e-pu30-refused"
    insp = datetime.date(2025, 6, 3)
    for s in (new, old):
        await execute(a, "UPDATE IPI0.I_ZUVO SET LOCATION = '%s' WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND "
                         "DATE_KD > '%s'" % (location, s, TODAY, TODAY))
    await add_inspections(a, new, [insp], 4710)
    await add_inspections(a, old, [insp], 4711)
    await add_defect(a, new, 1, 101010100000000, 205, "ось", D1, insp)
    await execute(a, "INSERT INTO IPI0.I_ZUVO_QEL (I_ZUVO, H_I_ZUVO, DOC_KIND, DOC_DATE, DOC_ID) SELECT I_ZUVO, "
                     "H_I_ZUVO, 27, '2024-01-10', %d FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND "
                     "DATE_KD > '%s'" % (BIG + 400, old, TODAY, TODAY))
    await add_defect(a, old, 1, 101010100000000, 205, "ось", datetime.date(2023, 5, 5), datetime.date(2024, 3, 1))
    peer.command(cmd="script", answers=[{"fields": {"code": 3, "description": "книга отклонена", "docid": 0}},
                                        {"fields": {"code": 0, "description": "", "docid": BIG + 401}}])
    params = {"$type": "array", "elem": "variant", "bounds": [[0, 1]], "items": [pred, location]}
    recs = records_of(await run_document_job(a, PU30, params))
    got = [fields_of(g) for g in peer.take()]
    check([r["DocName"] for r in recs] == [PU30] + [PU30 + " обновление"] * 2,
          "%s: refused book's entries %s" % (engine, [r["DocName"] for r in recs]))
    check("книга отклонена" in text(recs[0]["DocData"]) and
          "Книга записи осмотров не принята" in text(recs[1]["DocData"]) and text(recs[2]["DocData"]) == "",
          "%s: the refusal, the update not sent, the earlier book's update sent: %s"
          % (engine, [text(r["DocData"])[:100] for r in recs]))
    check([(c, f.get("DocId")) for c, f in got] == [("PU30Request", None), ("PU30_1Request", BIG + 400)],
          "%s: the first update never goes: %s" % (engine, got))
    kept = reg.rows("SELECT I_ZUVO, DOC_ID FROM IPI0.I_ZUVO_QEL WHERE DOC_KIND = 27 AND I_ZUVO IN (%d, %d) ORDER BY 1"
                    % (new, old))
    check([(int(k[0]), int(k[1])) for k in kept] == [(old, BIG + 401)],
          "%s: nothing kept of the refused book: %s" % (engine, kept))


def password_hash(password):
    import base64
    import hashlib
    salt = os.urandom(16)
    derived = hashlib.pbkdf2_hmac("sha256", password.upper().encode("utf-8"), salt, 20000, 32)
    return "pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(derived).decode())


async def check_viewer(a, url, engine, bridge):
    """A viewer is refused a sending export (it writes the register) before anything is sent."""
    name, pw, status = VIEWER
    await execute(a, "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, KEM_3, KEM_4, "
                     "L_NAME, ERRORS_COUNT, BLOCKED) VALUES (62, '%s', '%s', 10, %d, 1, 0, '%s', 0, 0)"
                  % (password_hash(pw), name, status, name))
    vws = await websockets.connect(url, max_size=None)
    v = Client(vws)
    answer = await v.result("ConnectAs", name, pw, "10.46.0.2", "e2e-books")
    check(answer["items"][0] == 2, "%s: the viewer logs in" % engine)
    name = BRIDGE + "бланк 0"
    refused = ("Ошибка во время выполнения задачи %s:\r\nДокумент \"%s\" недоступен: недостаточно прав для "
               "изменения данных (пользователь с правом просмотра)" % (name, name))
    answer = await v.call("RequestDocument", name, structure_array([bridge]), 0)
    check(answer.get("error", {}).get("message") == refused,
          "%s: the viewer's export is refused: %s" % (engine, answer.get("error")))
    # The template book writes nothing: the viewer gets it.
    recs = records_of(await run_document_job(v, "Книга ЗУВО", structure_array([bridge])))
    check(len(recs) == 1 and recs[0]["DocKind"] == "ExcelTempl", "%s: the viewer's template book" % engine)
    await vws.close()


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "books", scenario_on, "e2e passport books")


if __name__ == "__main__":
    main()
