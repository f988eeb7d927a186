#!/usr/bin/python3
"""The transfer of the statistical tables to the AGO-1 statistics server end to end, spoken
by a WebSocket client that is not ours (python3-websockets), on SQLite and, when
ZUVO_TEST_PG names a server, on PostgreSQL, against a fake statistics server
(ago1_fake_server.py) that records every call and answers from a script.

Over the demo railway (the last one: it has station-track structures and a section of
another gauge) a client starts the transfer of table 26 and of the tables of table 13,
follows its progress and reads the answers. The fake must then hold exactly the records
and figures the tables show: table 26 against figures computed here by SQL from the
register and against the workbook of "АГО-1, 26" built over the wire for the same
selection (read by xlrd, converted by LibreOffice); table 13 against the cells of the
"АГО-1" workbooks built over the wire for each distance and gauge, cell by cell as
IPI0.S_REPORT_STRUCT places them. The older server (a version up to x.x.x.88) gets one
record per figure after a login with the client's own credentials; the newer one one
block per part after the access code of the settings. A refusal, an old server without
a version, a refused record and a dropped connection each end with their answer and
leave no selection rows; a session that closes while its transfer runs stops it and
leaves no selection rows either; a server that never answers (neither the opening of
the connection nor a call) ends the run with its answer after [Limits] Ago1Timeout, and
the session and the server go on serving; a session closed, or the server stopped, while
a call waits for that silent server ends the call at once. The start answers at once
whatever the server does: its version is asked by the run, so a server that refuses
the connection ends the run at once with an answer that says so, one that closes the
connection on the version call leaves the older server to be used at once, and a
session closed while the version call waits ends it at once; a second start while a
transfer runs, a viewer and bad parameters are refused; the client's password reaches no
log.

Usage: e2e_ago1_transfer.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import datetime
import json
import os
import subprocess
import sys
import time
from collections import defaultdict

import websockets
import xlrd

import e2e_common
from e2e_common import Client, check, free_port, run_on_both_engines, structure_array, temp_dir, wait_for_port
from e2e_statforms import LETTERS, TITLES, UPPER, Sheet, workbooks
from e2e_workbooks import libreoffice_csv, run_document_job

PASSWORD = "demo-pw-ago1-41"
ACCESS_CODE = "5D1F0C2A-7E44-4B8B-9C3D-2A6B1E0F4C77"
HERE = os.path.dirname(os.path.abspath(__file__))
TODAY = datetime.date.today()
REPORT = datetime.date(TODAY.year + 1, 1, 1)
ALL = "А, Б, В, Г, Д, Е, Ж, З, И, Т"
TASK = "Ошибка во время выполнения задачи АГО1:\r\n"
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
VIEWER = ("ago1viewer", "look-only-41")


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, REPORT, a, REPORT)


def plain(v):
    """A value of the wire as Python: arrays as lists (rows of a two-dimensional one),
    tagged numbers as numbers, dates as ISO texts."""
    if isinstance(v, list):
        return [plain(x) for x in v]
    if isinstance(v, dict):
        t = v.get("$type")
        if t == "array":
            return [plain(x) for x in v["items"]]
        if t == "date":
            return v.get("value", "")[:10]
        if t in ("double", "single", "currency"):
            return float(v["value"])
        if t in ("smallint", "shortint", "byte", "word", "longword", "int64", "integer"):
            return int(v["value"])
        if t == "empty":
            return None
    return v


def num(text):
    return float(str(text).replace(",", ".")) if str(text) not in ("", "None") else 0.0


def keep_number(value):
    """A workbook cell as the transfer reads it: digits, the decimal point and a leading minus."""
    if isinstance(value, float):
        return value
    out, minus = "", False
    for ch in str(value):
        if ch.isdigit() or ch in ".,":
            out += ch
        elif ch == "-" and not out:
            minus = True
    return (-1 if minus else 1) * num(out) if out.strip(".,") else 0.0


class Fake:
    """The fake statistics server, its script and its log of calls."""

    def __init__(self):
        self.folder = temp_dir("zuvo-e2e-ago1-fake-")
        self.port = free_port()
        self.script_path = os.path.join(self.folder, "script.json")
        self.log_path = os.path.join(self.folder, "calls.jsonl")
        self.epoch = 0
        self.set(version="1.0.0.89")
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "ago1_fake_server.py"), str(self.port),
                                      self.script_path, self.log_path], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        wait_for_port(self.port, self.proc, 30)

    def set(self, **script):
        """A new script; the calls recorded so far are forgotten."""
        self.epoch += 1
        script.setdefault("access_code", ACCESS_CODE)
        script["epoch"] = self.epoch
        # Written aside and renamed: the fake reads the script at every call and must
        # never see it half written.
        with open(self.script_path + ".new", "w", encoding="utf-8") as f:
            json.dump(script, f, ensure_ascii=False)
        os.replace(self.script_path + ".new", self.script_path)
        open(self.log_path, "w").close()

    def calls(self, method=None):
        """The calls recorded (method None: every call, not the "<closed>" and
        "<handshake>" entries, which are asked for by name)."""
        # Only whole lines: the fake may be writing the last one while it is read.
        with open(self.log_path, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
        calls = [json.loads(line) for line in lines if line.strip()]
        return [c for c in calls if c["method"] == method or (method is None and not c["method"].startswith("<"))]

    async def wait_for(self, method, count, label, seconds=60):
        """Until `count` calls of `method` are recorded."""
        for _ in range(int(seconds / 0.02)):
            if len(self.calls(method)) >= count:
                return
            await asyncio.sleep(0.02)
        raise AssertionError("%s: %d calls of %s never came (%d)" % (label, count, method, len(self.calls(method))))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


FAKE = None


async def transfer(a, method, *args):
    """A start operation, its progress followed to the end; (result, progress values, status texts)."""
    answer = await a.call(method, *args)
    check("error" not in answer, "%s starts: %s" % (method, answer.get("error")))
    progress, texts = [], set()
    for _ in range(200000):
        p = await a.result("ThreadProgress")
        texts.add(await a.result("ThreadPending"))
        if p == -9999:
            break
        progress.append(p)
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("%s: the transfer did not end" % method)
    return plain(await a.result("ThreadResult")), progress, texts


class Register:
    def __init__(self, db):
        self.db = db
        prefs = {(int(r[0]), int(r[1])): float(r[2]) for r in db.rows(
            "SELECT USER_ID, PREF_ID, ZAPUSH FROM IPI0.I_PREF_OTHER") if r[2] not in (None, "", "None")}
        self.prefs = prefs
        self.no_track = {p for (u, p), v in prefs.items() if u == -1 and v == -1 and not 2010 <= p <= 2210}
        self.s = {}
        for r in db.rows("SELECT Z.I_ZUVO, %s, Z.C_ZUVO, Z.OWNER, Z.SPCSTANP_KOD, Z.PRED_ID, Z.DOR_KOD, Z.PCHM "
                         "FROM IPI0.I_ZUVO Z WHERE %s" % (db.hex("Z.H_I_ZUVO"), cur("Z"))):
            self.s[int(r[0])] = dict(key=r[1], kind=int(r[2]), owner=None if r[3] in (None, "", "None") else int(r[3]),
                                     special=None if r[4] in (None, "", "None") else int(r[4]), pred=int(r[5]),
                                     dor=int(r[6]), pchm=r[7] not in (None, "", "None"))
        # The gauge kinds of each structure's tracks (its track links at the report date).
        self.gauges = defaultdict(set)
        for i, g in db.rows("SELECT P.I_ZUVO, GL.KOL_SHIR_ID FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO Z, IC00.H_PUTGL GL "
                            "WHERE P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO AND P.C_DET = 10 AND %s AND %s AND "
                            "GL.PUTGL_ID = P.PUTGL_ID AND %s AND GL.COR_TIP <> 'D' AND Z.PCHM IS NULL AND "
                            "Z.SPCSTANP_KOD IS NULL" % (cur("P"), cur("Z"), cur("GL"))):
            self.gauges[int(i)].add(int(g))
        for i, k in db.rows("SELECT P.I_ZUVO, ST.ID_KOL FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO Z, ICP0.H_PUTST ST WHERE "
                            "P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO AND P.C_DET = 10 AND %s AND %s AND "
                            "ST.PUTST_ID = P.PUTST_ID AND %s AND Z.PCHM IS NOT NULL AND Z.SPCSTANP_KOD IS NULL"
                            % (cur("P"), cur("Z"), cur("ST"))):
            self.gauges[int(i)].add(int(k) - 3700)
        for i, s in self.s.items():
            if s["special"] is not None:
                self.gauges[i].add(1)
        self.preds = {}
        for p, name, nom, kind, dor in db.rows("SELECT P.PRED_ID, P.NAME, P.NOM, P.VD_ID, P.DOR_KOD FROM IC01.PH_PRED P "
                                               "WHERE %s AND P.NAME LIKE 'ПЧ-%%'" % cur("P")):
            self.preds[int(p)] = dict(name=name, nom=int(nom), kind=int(kind), dor=int(dor),
                                      number=name.split("ПЧ-")[1][:2].strip())

    def pref(self, pid, default):
        return self.prefs.get((0, pid), default)

    def pass_ids(self, pred, gauge):
        """The structures of a distance that the pass of a gauge sends: on no track of
        another gauge (those on no listed track stay in every pass)."""
        return sorted(i for i, s in self.s.items() if s["pred"] == pred and not (self.gauges[i] - {gauge}))

    def filtered(self, ids):
        out = [i for i in ids if self.s[i]["special"] not in self.no_track]
        out = [i for i in out if not (self.s[i]["owner"] == 0 and self.s[i]["kind"] != 85)]
        if self.pref(2000, 0) != 1:
            out = [i for i in out if self.s[i]["kind"] != 90]
        return out

    def selection(self, ids):
        return structure_array([(i, bytes.fromhex(self.s[i]["key"])) for i in ids])

    def table26(self, ids):
        """Table 26 of a selection by the form's rules: {UP_ID: (UP_KOD, name, count, temporary, length)}
        and the totals (count, temporary, length)."""
        if not ids:
            return {}, (0, 0, 0.0)
        inlist = ", ".join(str(i) for i in ids)
        rows = self.db.rows(
            "SELECT U.UP_ID, U.UP_KOD, U.NAME, Z.I_ZUVO, G.DLINA_P, Z.KM, CASE WHEN Z.TEMPORAL = 1 OR Z.C_ZUVO = 100 "
            "THEN 1 ELSE 0 END FROM IPI0.I_ZUVO Z, IPI0.I_GDP G, IC00.H_UP U WHERE Z.I_ZUVO IN (%s) AND %s AND "
            "G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO AND Z.PCHM IS NULL AND Z.SPCSTANP_KOD IS NULL AND "
            "U.UP_ID = Z.UP_ID AND %s AND U.COR_TIP <> 'D' "
            "UNION SELECT U.UP_ID, U.UP_KOD, U.NAME, Z.I_ZUVO, G.DLINA_P, Z.KM, CASE WHEN Z.TEMPORAL = 1 OR "
            "Z.C_ZUVO = 100 THEN 1 ELSE 0 END FROM IPI0.I_ZUVO Z, IPI0.I_GDP G, ICP0.H_PUTST ST, IC00.H_PUTGL GL, "
            "IC00.H_UP U WHERE Z.I_ZUVO IN (%s) AND %s AND G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO AND "
            "Z.SPCSTANP_KOD IS NULL AND ST.DOR_KOD = Z.DOR_KOD AND ST.STAN_ID = Z.PCHM AND ST.PUTST_ID = Z.C_KP AND "
            "%s AND ST.BOOL_DEL <> 1 AND GL.PUTGL_ID = ST.PUTGL_ID AND %s AND GL.COR_TIP <> 'D' AND U.UP_ID = "
            "GL.UP_ID AND %s AND U.COR_TIP <> 'D'"
            % (inlist, cur("Z"), cur("U"), inlist, cur("Z"), cur("ST"), cur("GL"), cur("U")))
        sections, total_ids, total_tmp, total_len = {}, set(), 0, 0.0
        for up, kod, name, i, length, _km, tmp in rows:
            c, t, l = sections.get(int(up), (0, 0, 0.0))[2:] if int(up) in sections else (0, 0, 0.0)
            sections[int(up)] = (int(kod), name, c + 1, t + int(tmp), l + num(length))
            total_ids.add(int(i))
            total_tmp += int(tmp)
            total_len += num(length)
        return sections, (len(total_ids), total_tmp, total_len)


def near(a, b):
    return abs(float(a) - float(b)) < 0.006


def check_table26_block(reg, rows, preds, label):
    """The block rows of table 26 against the figures the register gives per distance and gauge."""
    got = defaultdict(dict)
    for pred, key, gauge, date, report, column, fixed, value in rows:
        check(report == 55 and fixed == -1 and date == REPORT.isoformat(), "%s: row %r" % (label, rows[0]))
        got[(pred, gauge)][(key, column)] = value
    want_passes = 0
    for pred in preds:
        for gauge in range(1, 5):
            ids = reg.pass_ids(pred, gauge)
            if not ids:
                check((pred, gauge) not in got, "%s: nothing of distance %d, gauge %d" % (label, pred, gauge))
                continue
            sections, totals = reg.table26(reg.filtered(ids))
            want = {}
            for up, (_kod, _name, c, t, l) in sections.items():
                want[(up, 3)], want[(up, 4)], want[(up, 5)] = c, t, l
            want[(-1, 3)], want[(-1, 4)], want[(-1, 5)] = totals
            have = got.get((pred, gauge), {})
            check(set(have) == set(want), "%s: distance %d, gauge %d: the figures %s, wanted %s"
                  % (label, pred, gauge, sorted(have), sorted(want)))
            check(all(near(have[k], want[k]) for k in want), "%s: distance %d, gauge %d: values %s, wanted %s"
                  % (label, pred, gauge, have, want))
            want_passes += 1
    check(len(got) == want_passes and want_passes >= 2, "%s: %d distance and gauge passes" % (label, want_passes))
    return got


async def check_table26_workbook(a, reg, home, pred, gauge, figures, convert, label):
    """The document "АГО-1, 26" over the same selection shows the figures the fake holds."""
    ids = reg.pass_ids(pred, gauge)
    result = await run_document_job(a, "АГО-1, 26", reg.selection(ids))
    books = workbooks(result, home, "t26-%d-%d" % (pred, gauge))
    check([b[1] for b in books] == ["АГО-1, таблица 26. Мосты"], "%s: one workbook %s" % (label, books))
    sh = xlrd.open_workbook(books[0][0]).sheet_by_index(0)
    cells = [[sh.cell_value(r, c) for c in range(sh.ncols)] for r in range(sh.nrows)]
    flat = [str(v) for row in cells for v in row]
    check("Таблица 26. Мосты" in flat and "на %s г." % REPORT.strftime("%d.%m.%Y") in flat,
          "%s: the title and the date line" % label)
    sections, _ = reg.table26(reg.filtered(ids))
    names = {up: name for up, (_k, name, _c, _t, _l) in sections.items()}
    # The lines: name (or "--//--"), track, count, temporary, length; the totals last.
    lines, last = [], None
    start = next(r for r, row in enumerate(cells) if "Полная длина, м" in row) + 3
    for row in cells[start:]:
        name = row[1]
        if name == "":
            break
        if name == "--//--":
            name = last
        last = name
        lines.append((name, num(row[3]), num(row[4]), num(row[5])))
    check(lines and lines[-1][0] == "ВСЕГО", "%s: the totals line last %s" % (label, lines[-1:]))
    by_fake = sorted((names[up], figures[(up, 3)], figures[(up, 4)], figures[(up, 5)]) for up in names)
    by_book = sorted(lines[:-1])
    check(len(by_book) == len(by_fake) and all(b[0] == f[0] and near(b[1], f[1]) and near(b[2], f[2]) and
                                               near(b[3], f[3]) for b, f in zip(by_book, by_fake)),
          "%s: the workbook's lines %s are the fake's %s" % (label, by_book, by_fake))
    check(near(lines[-1][1], figures[(-1, 3)]) and near(lines[-1][3], figures[(-1, 5)]),
          "%s: the totals %s" % (label, lines[-1]))
    if convert:
        csv_rows = libreoffice_csv(books[0][0])
        if csv_rows is not None:
            check(any("ВСЕГО" in r for r in csv_rows) and any("Таблица 26. Мосты" in r for r in csv_rows),
                  "%s: LibreOffice reads the workbook" % label)


def report_cells(db):
    cells = defaultdict(list)
    for rid, nx, ny, mx, my in db.rows("SELECT REPORT_ID, NX, NY, MX, MY FROM IPI0.S_REPORT_STRUCT"):
        cells[int(rid)].append((int(nx), int(ny), int(mx), int(my)))
    return cells


async def check_table13_records(a, reg, home, records, preds, label):
    """Records of the older server for table 13: per distance and gauge exactly the cells of
    the report ids its tables have, each the figure of the "АГО-1" workbook of that selection."""
    cells = report_cells(reg.db)
    number_of = {(p["dor"], p["number"]): pid for pid, p in reg.preds.items()}
    got = defaultdict(dict)
    for rec in records:
        f = rec.split("\r")
        check(len(f) == 11 and f[1] == str(REPORT.year) and f[4] == "-1" and f[5] == "" and f[10] == "0",
              "%s: a record's fixed fields %r" % (label, rec))
        got[(number_of[(int(f[2]), f[3])], int(f[0]))][(int(f[6]), int(f[7]), int(f[8]))] = f[9]
    send_second = reg.pref(803, 1) == 1
    passes = compared = nonzero = 0
    wrong = []
    for pred in preds:
        kind = reg.preds[pred]["kind"]
        for gauge in range(1, 5):
            ids = reg.pass_ids(pred, gauge)
            if not ids:
                check((pred, gauge) not in got, "%s: no records of distance %d, gauge %d" % (label, pred, gauge))
                continue
            tables = [5] if kind == 804 else range(9)
            rids = [21 + 2 * t + s for t in tables for s in ((0, 1) if send_second else (0,))]
            want = {(rid, nx, ny): (mx, my) for rid in rids for nx, ny, mx, my in cells[rid]}
            have = got[(pred, gauge)]
            check(set(have) == set(want), "%s: distance %d, gauge %d: %d records, wanted %d"
                  % (label, pred, gauge, len(have), len(want)))
            result = await run_document_job(a, "АГО-1", reg.selection(ids))
            books = dict((name, path) for path, name in workbooks(result, home, "t13-%d-%d" % (pred, gauge)))
            for t in tables:
                sheet = Sheet(books["АГО-1, таблица 12 " + LETTERS[t]], TITLES[t], UPPER[t])
                for (rid, nx, ny), (mx, my) in want.items():
                    if (rid - 21) // 2 != t:
                        continue
                    shown = keep_number(sheet.value(mx, my, 0))
                    sent = num(have[(rid, nx, ny)])
                    if not near(shown, sent):
                        wrong.append((pred, gauge, rid, nx, ny, mx, my, have[(rid, nx, ny)], sheet.value(mx, my, 0)))
                    compared += 1
                    nonzero += sent != 0
            passes += 1
    check(not wrong, "%s: %d of %d figures differ from the workbooks (distance, gauge, report, NX, NY, MX, MY, sent, "
          "shown): %s" % (label, len(wrong), compared, wrong[:12]))
    check(passes == len(got) and passes >= 2 and nonzero >= 20,
          "%s: %d passes, %d figures compared, %d not zero" % (label, passes, compared, nonzero))
    return got


# [Limits] Ago1Timeout while the statistics server stays silent (seconds): short when
# the run must end by it, long when something else must end the call first (well above
# the 30 s a stopping server waits for its sessions, so that waiting out the call shows).
SHORT_TIMEOUT = 3
LONG_TIMEOUT = 90


def set_ago1_timeout(home, seconds):
    """[Limits] Ago1Timeout of the running server's kem3.ini (it reads it at each start)."""
    set_setting(home, "Limits", "Ago1Timeout", seconds)


def set_setting(home, section, key, value):
    """A key of the running server's kem3.ini that is there already (read at each start)."""
    path = os.path.join(home, "kem3.ini")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    current = None
    for i, line in enumerate(lines):
        if line.startswith("["):
            current = line.strip()[1:-1].lower()
        elif current == section.lower() and line.lower().startswith(key.lower() + "="):
            lines[i] = "%s=%s" % (key, value)
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".new", path)


async def another_client_answers(url, label):
    """A new client logs in and reads a value: the server goes on serving."""
    ws = await websockets.connect(url, max_size=None)
    try:
        c = Client(ws)
        check((await c.result("ConnectAs", "admin", PASSWORD, "10.4.1.44", "e2e-ago1"))["items"][0] == 2 and
              await c.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.S_ZUVO") > 0,
              "%s: another client is served" % label)
    finally:
        await ws.close()


async def second_session_transfer(url, ids_wire, address, label, start_word="its transfer starts"):
    """A second session of the administrator starts a transfer of table Т; its socket and
    client are returned for the caller to close."""
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    check((await c.result("ConnectAs", "admin", PASSWORD, address, "e2e-ago1"))["items"][0] == 2,
          "%s: a second session" % label)
    check("error" not in await c.call("CreatePELNOData1", ids_wire, "Т"), "%s: %s" % (label, start_word))
    return ws, c


async def no_selection_rows(a, label):
    check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
          "%s: no selection rows are left" % label)


def scenario_on(db, engine):
    async def scenario(url, home):
        if hasattr(db, "home"):
            db.home = home
        ws = await websockets.connect(url, max_size=None)
        a = Client(ws)
        answer = await a.result("ConnectAs", "admin", PASSWORD, "10.4.1.41", "e2e-ago1")
        check(answer["items"][0] == 2, "%s: admin is admitted" % engine)
        await a.result("set_CurrentDate", {"$type": "date", "value": TODAY.isoformat()})
        reg = Register(db)
        dor = max(s["dor"] for s in reg.s.values())
        preds = sorted({s["pred"] for s in reg.s.values() if s["dor"] == dor})
        check(len(preds) >= 2 and any(reg.preds[p]["kind"] == 804 for p in preds),
              "%s: the demo railway %d has distances %s of both kinds" % (engine, dor, preds))
        check(any(2 in reg.gauges[i] for i in reg.s if reg.s[i]["dor"] == dor) and
              any(reg.s[i]["pchm"] for i in reg.s if reg.s[i]["dor"] == dor),
              "%s: structures of another gauge and on station tracks" % engine)
        ids_wire = {"$type": "array", "elem": "variant", "bounds": [[1, len(preds)]], "items": preds}

        # 1. The newer server, table 26: one block, the rows it names come back.
        FAKE.set(version="1.0.0.89", restore_answer="rows")
        result, progress, texts = await transfer(a, "CreatePELNOData1", ids_wire, "Т")
        blocks = FAKE.calls("RestoreDigExt")
        check(len(blocks) == 1, "%s: one block" % engine)
        rows = [[plain(x) for x in r] for r in blocks[0]["params"][0]]
        check(result[0] == [-2] and result[1] == list(reversed(rows)),
              "%s: [[-2], the rows the server named] (%d rows)" % (engine, len(rows)))
        methods = [(c["server"], c["method"]) for c in FAKE.calls()]
        check(methods == [("AGO1.RestoreServer", "Version"), ("AGO1.RestoreServer", "Login"),
                          ("AGO1.RestoreServer", "StartRestore"), ("AGO1.RestoreServer", "RestoreDigExt"),
                          ("AGO1.RestoreServer", "EndRestore")], "%s: the calls %s" % (engine, methods))
        check(FAKE.calls("Login")[0]["params"] == [ACCESS_CODE], "%s: the access code of the settings" % engine)
        check(progress == sorted(progress) and all(0 <= p <= 100 for p in progress),
              "%s: the progress only grows %s" % (engine, progress[:5]))
        check("Передача данных серверу АГО-1 - таблица 26" in texts, "%s: the status text" % engine)
        figures = check_table26_block(reg, rows, preds, "%s, table 26 (newer)" % engine)
        first = True
        for (pred, gauge) in sorted(figures):
            await check_table26_workbook(a, reg, home, pred, gauge, figures[(pred, gauge)], first,
                                         "%s, table 26 workbook of distance %d, gauge %d" % (engine, pred, gauge))
            first = False
        await no_selection_rows(a, "%s, table 26 (newer)" % engine)

        # 1a. An answer naming 3,000,000 rows (9 MB, under the size limit) of a block of a few
        # hundred: refused before any row is built from it; the server goes on serving.
        FAKE.set(version="1.0.0.89", restore_answer=[0] * 3000000)
        result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, "Т")
        sent_rows = len(FAKE.calls("RestoreDigExt")[0]["params"][0])
        check(result == "Сервер АГО-1 назвал в ответе 3000000 строк блока, а в блоке их %d: ответ не принят" % sent_rows,
              "%s: an answer of more rows than the block is refused: %r" % (engine, str(result)[:300]))
        await another_client_answers(url, "%s, after an answer of 3,000,000 rows" % engine)
        await no_selection_rows(a, "%s, an answer of 3,000,000 rows" % engine)

        # 2. The older server (version ...88), every table of the railway: records; both
        # answers stay [-2] after the records are stored, as the clients read them.
        FAKE.set(version="1.0.0.88")
        result, progress, texts = await transfer(a, "CreateAGO1Data", dor, None, None)
        check(result == [[-2], [-2]], "%s: the older server stored the records, the answers [-2]: %r"
              % (engine, result))
        login = FAKE.calls("Login")
        check(len(login) == 2 and all(c["server"] == "AGO1.OldSysServer" and c["params"] ==
                                      ["admin", PASSWORD, "10.4.1.41", False, ""] for c in login),
              "%s: each part logs in with the client's credentials" % engine)
        separators = [c["params"] for c in FAKE.calls("set_DecimalSeparator")]
        check(len(separators) == 2 and separators[0] == separators[1] and separators[0][0] in (",", "."),
              "%s: the decimal separator %r before the records of each part" % (engine, separators))
        records = [c["params"][0] for c in FAKE.calls("SaveOldSysRec")]
        r26 = [r for r in records if r.split("\r")[6] == "55"]
        r13 = [r for r in records if r.split("\r")[6] != "55"]
        check(records == r13 + r26, "%s: table 13's records, then table 26's" % engine)
        kod_of = {int(u): int(k) for u, k in db.rows("SELECT U.UP_ID, U.UP_KOD FROM IC00.H_UP U WHERE %s" % cur("U"))}
        nom_of = {pid: p["nom"] for pid, p in reg.preds.items() if pid in preds}
        old26 = set()
        for r in r26:
            f = r.split("\r")
            check(len(f) == 11 and f[1] == str(REPORT.year) and f[2] == str(dor) and f[5] == "" and f[8] == "-1" and
                  f[10] == "0", "%s: a table 26 record %r" % (engine, r))
            pred = next(p for p, n in nom_of.items() if str(n) == f[3])
            old26.add((pred, int(f[0]), int(f[4]), int(f[7]), round(num(f[9]), 3)))
        new26 = {(p, g, kod_of[k] if k != -1 else -1, c, round(float(v), 3)) for p, k, g, _d, _r, c, _f, v in rows}
        check(old26 == new26, "%s: the older server's table 26 records are the block's figures (%d)"
              % (engine, len(old26)))
        got13 = await check_table13_records(a, reg, home, r13, preds, "%s, table 13 (older)" % engine)
        await no_selection_rows(a, "%s, every table (older)" % engine)

        # 3. The newer server, table Е of table 13 (report ids 31, 32): the same figures as a block.
        FAKE.set(version="2.0.0.90", restore_answer=[-1])
        result, _, _ = await transfer(a, "CreateAGO1Data", dor, ids_wire, [31, 32, 77])
        check(result == [[-1], [-2]], "%s: [-1] as the server answered, table 26 not asked for: %r" % (engine, result))
        block = [[plain(x) for x in r] for r in FAKE.calls("RestoreDigExt")[0]["params"][0]]
        sent = {(p, g, rid, nx, ny): v for p, _m, g, _d, rid, nx, ny, v in block}
        check(all(r[1] == -1 and r[3] == REPORT.isoformat() and r[4] in (31, 32) for r in block),
              "%s: table Е's rows" % engine)
        want = {(p, g, rid, nx, ny): num(v) for (p, g), recs in got13.items() for (rid, nx, ny), v in recs.items()
                if rid in (31, 32)}
        check(set(sent) == set(want) and all(near(sent[k], want[k]) for k in want),
              "%s: the block holds the figures of the records (%d)" % (engine, len(want)))

        # 4. A refusal of the older server's login: the Part's text, nothing sent.
        FAKE.set(version="1.0.0.88", refusal="Пользователь admin не зарегистрирован")
        result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, "А, Т")
        check(result == "Возникла ошибка при соединении/аутентификации\r\nс сервером АГО-1 на машине 127.0.0.1.\r\n"
              "Системное сообщение: \r\nПользователь admin не зарегистрирован", "%s: the refusal %r" % (engine, result))
        check(not FAKE.calls("SaveOldSysRec"), "%s: no record after a refusal" % engine)
        await no_selection_rows(a, "%s, refusal" % engine)
        report = await a.result("GetLastError")
        check(PASSWORD not in json.dumps(report, ensure_ascii=False), "%s: the error report holds no password" % engine)

        # 5. An old server without a version: the older one; a record it does not store ends the run.
        FAKE.set(version=None, refuse_record=4)
        result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, "Т")
        check(isinstance(result, str) and result.startswith("Неверная строка: ") and
              len(FAKE.calls("SaveOldSysRec")) == 4, "%s: a refused record is a failure: %r" % (engine, result))
        check(result[len("Неверная строка: "):] == FAKE.calls("SaveOldSysRec")[3]["params"][0],
              "%s: it names the record" % engine)
        await no_selection_rows(a, "%s, refused record" % engine)

        # 6. Dropped connections, newer and older.
        for script, tables, prefix in ((dict(version="1.0.0.89", drop_on="RestoreDigExt"), "Т", ""),
                                       (dict(version="1.0.0.89", drop_on="RestoreDigExt"), "Е", "SaveDataBlock: "),
                                       (dict(version="1.0.0.88", drop_on="SaveOldSysRec", drop_after=3), "Е",
                                        "SendReportIRE2: ")):
            FAKE.set(**script)
            result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, tables)
            check(isinstance(result, str) and result.startswith(prefix) and len(result) > len(prefix) + 5,
                  "%s: a dropped connection (%s, %s) ends the run: %r" % (engine, script["drop_on"], tables, result))
            await no_selection_rows(a, "%s, dropped %s" % (engine, tables))

        # 7. A second start while a transfer runs is refused.
        FAKE.set(version="1.0.0.88", delay=0.05)
        check("error" not in await a.call("CreatePELNOData1", ids_wire, "Т"), "%s: a slow transfer starts" % engine)
        second = await a.call("CreatePELNOData", ids_wire)
        check("error" in second and second["error"]["message"].startswith(TASK) and
              "еще выполняется" in second["error"]["message"], "%s: a second start is refused: %s" % (engine, second))
        doc = await a.call("RequestDocument", "АГО-1, 26", reg.selection(reg.pass_ids(preds[0], 1)[:3]), 0)
        check("error" in doc and "еще выполняется" in doc["error"]["message"], "%s: and a document too" % engine)
        for _ in range(100000):
            if await a.result("ThreadProgress") == -9999:
                break
            await asyncio.sleep(0.02)
        check(plain(await a.result("ThreadResult")) == [[-2], [-2]], "%s: the first transfer ends well" % engine)
        check(await a.result("ThreadResult") in (None, {"$type": "empty"}), "%s: the result is read once" % engine)

        # 8. Bad parameters and nothing to send.
        for args, text in (([dor, None, 5], 'Неверное значение параметра "массив идентификаторов отчетов".'),
                           ([dor, "17001", None], 'Неверное значение параметра "массив идентификаторов ПЧ".'),
                           ([99, None, None], "Нет данных по ЗУВО для выбранных дистанций пути.")):
            out = await a.call("CreateAGO1Data", *args)
            check("error" in out and out["error"]["message"] == TASK + text, "%s: %r refused: %s" % (engine, args, out))
            check(await a.result("ThreadProgress") == -9999, "%s: and no job runs" % engine)
        FAKE.set(version="1.0.0.89")
        for ids, text in (([], "Не выбрано ни одной дистанции пути: серверу АГО-1 передавать нечего."),
                          (["1 OR 1=1"], 'Идентификатор дистанции пути "1 OR 1=1" не является целым числом.'),
                          (17001, "Нет данных для обработки")):
            result, _, _ = await transfer(a, "CreatePELNOData1", ids, ALL)
            check(result == text, "%s: ids %r: %r" % (engine, ids, result))
        check(not FAKE.calls("RestoreDigExt"), "%s: nothing was sent" % engine)
        await no_selection_rows(a, "%s, parameters" % engine)

        # 9. A session that closes while its transfer runs: the transfer stops, its
        # selections are removed. Each record is answered slowly enough that the whole
        # transfer (39 records, about 10 s) outlasts the close's being noticed on a
        # loaded machine.
        FAKE.set(version="1.0.0.88", delay=0.25)
        cws, c = await second_session_transfer(url, ids_wire, "10.4.1.43", engine)
        for _ in range(500):
            if len(FAKE.calls("SaveOldSysRec")) >= 3:
                break
            await asyncio.sleep(0.02)
        await cws.close()
        for _ in range(1500):
            if await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0:
                break
            await asyncio.sleep(0.02)
        await no_selection_rows(a, "%s, a closed session's transfer" % engine)
        stopped = len(FAKE.calls("SaveOldSysRec"))
        await asyncio.sleep(0.5)
        check(len(FAKE.calls("SaveOldSysRec")) == stopped and stopped < len(r26),
              "%s: the closed session's transfer stopped after %d of %d records" % (engine, stopped, len(r26)))

        # 10. A server that never answers: the opening of the connection or a call waits
        # [Limits] Ago1Timeout, then the run ends with its answer; while it waits the
        # session answers its client and the server another one.
        set_ago1_timeout(home, SHORT_TIMEOUT)
        login_failed = ("Возникла ошибка при соединении/аутентификации\r\nс сервером АГО-1 на машине 127.0.0.1.\r\n"
                        "Системное сообщение: \r\n")
        silent_cases = (
            # Nothing answers the opening: the version check (the newer server) and the
            # older server's connection each wait the limit.
            (dict(silent="handshake"), "Т", "<handshake>", 2,
             lambda r: r == "Сервер АГО-1 на машине 127.0.0.1 (порт %d) недоступен: нет ответа за %d с (kem3.ini, "
             "раздел [Limits], ключ Ago1Timeout)" % (FAKE.port, SHORT_TIMEOUT)),
            # Every call is read and none answered: the version, then the older server's login.
            (dict(silent_on="*"), "А, Т", "Login", 1,
             lambda r: r == login_failed + "Сервер не ответил на вызов Login"),
            # The older server goes silent at the third record of table 13.
            (dict(version="1.0.0.88", silent_on="SaveOldSysRec", silent_after=3), "Е", "SaveOldSysRec", 3,
             lambda r: r == "SendReportIRE2: Сервер не ответил на вызов SaveOldSysRec"),
            # The newer server takes the block and stays silent.
            (dict(version="1.0.0.89", silent_on="RestoreDigExt"), "Т", "RestoreDigExt", 1,
             lambda r: r == "Сервер не ответил на вызов RestoreDigExt"),
            (dict(version="1.0.0.89", silent_on="RestoreDigExt"), "Е", "RestoreDigExt", 1,
             lambda r: r == "SaveDataBlock: Сервер не ответил на вызов RestoreDigExt"),
        )
        for script, tables, silent_method, calls, want in silent_cases:
            label = "%s, a silent server (%s, %s)" % (engine, script, tables)
            FAKE.set(**script)
            started = time.monotonic()
            task = asyncio.ensure_future(transfer(a, "CreatePELNOData1", ids_wire, tables))
            await FAKE.wait_for(silent_method, calls, label)
            if silent_method != "<handshake>":
                await another_client_answers(url, label + " while the call waits")
            result, _, _ = await task
            elapsed = time.monotonic() - started
            check(isinstance(result, str) and want(result), "%s: the answer %r" % (label, result))
            check(elapsed >= SHORT_TIMEOUT * 0.9, "%s: the run ended by the time-out, after %.1f s" % (label, elapsed))
            check(not FAKE.calls("SaveOldSysRec")[calls if silent_method == "SaveOldSysRec" else 0:],
                  "%s: nothing is sent after the silent call" % label)
            await no_selection_rows(a, label)
            await another_client_answers(url, label)
        report = await a.result("GetLastError")
        check(PASSWORD not in json.dumps(report, ensure_ascii=False), "%s: the error report holds no password" % engine)

        # 11. A session closed while its call waits for the silent server: the call ends
        # at once (its connection closed), long before the time-out, and the selection
        # rows are gone; the other client is served at once and its user may send again.
        set_ago1_timeout(home, LONG_TIMEOUT)
        label = "%s, a session closed during a silent call" % engine
        FAKE.set(version="1.0.0.88", silent_on="SaveOldSysRec", silent_after=3)
        cws, c = await second_session_transfer(url, ids_wire, "10.4.1.43", label)
        await FAKE.wait_for("SaveOldSysRec", 3, label)
        silent_conn = FAKE.calls("SaveOldSysRec")[2]["conn"]
        closed_at = time.monotonic()
        await cws.close()
        for _ in range(3000):
            if (await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0 and
                    any(x["conn"] == silent_conn for x in FAKE.calls("<closed>"))):
                break
            await asyncio.sleep(0.02)
        ended = time.monotonic() - closed_at
        check(any(x["conn"] == silent_conn for x in FAKE.calls("<closed>")),
              "%s: the silent call's connection is closed" % label)
        await no_selection_rows(a, label)
        check(ended < LONG_TIMEOUT / 6, "%s: the call ended %.1f s after the close, not by the %d s time-out"
              % (label, ended, LONG_TIMEOUT))
        check(len(FAKE.calls("SaveOldSysRec")) == 3, "%s: nothing is sent after the close" % label)
        await another_client_answers(url, label)
        FAKE.set(version="1.0.0.89", restore_answer=[-1])
        result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, "Т")
        check(result == [[-2], [-1]], "%s: the user's next transfer runs: %r" % (label, result))

        # 12. The version is asked by the run, not by the start, which answers at once.
        # A server that refuses the connection: the run ends at once, saying so.
        label = "%s, a server that refuses" % engine
        closed_port = free_port()  # nothing listens there
        set_setting(home, "PELNO", "Port", closed_port)
        FAKE.set(version="1.0.0.89")
        for tables, prefix in (("Т", ""), ("А, Т", login_failed)):
            result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, tables)
            check(result == prefix + "Сервер АГО-1 на машине 127.0.0.1 (порт %d) недоступен: соединение отклонено"
                  % closed_port, "%s (%s): the answer %r" % (label, tables, result))
        await no_selection_rows(a, label)
        set_setting(home, "PELNO", "Port", FAKE.port)
        # A server that closes the connection on the version call: the older server is
        # used at once, not after the time-out.
        label = "%s, a server that closes the connection on the version call" % engine
        FAKE.set(version="1.0.0.89", drop_on="Version")
        started = time.monotonic()
        result, _, _ = await transfer(a, "CreatePELNOData1", ids_wire, "Т")
        elapsed = time.monotonic() - started
        check(result == [[-2], [-2]] and [(c["server"], c["method"]) for c in FAKE.calls()][:2] ==
              [("AGO1.RestoreServer", "Version"), ("AGO1.OldSysServer", "Login")],
              "%s: the older server takes the records: %r" % (label, result))
        check(elapsed < LONG_TIMEOUT / 6, "%s: the run took %.1f s, not the %d s time-out"
              % (label, elapsed, LONG_TIMEOUT))
        # A session closed while its version call waits for a silent server: the start
        # has answered, the session and the server serve meanwhile, and the close ends
        # the call at once; nothing else is asked of the server.
        label = "%s, a session closed during a silent version call" % engine
        FAKE.set(version="1.0.0.89", silent_on="Version")
        cws, c = await second_session_transfer(url, ids_wire, "10.4.1.45", label, "the start answers")
        await FAKE.wait_for("Version", 1, label)
        check(await c.result("ThreadProgress") != -9999, "%s: the session answers while its run waits" % label)
        await another_client_answers(url, label + " while the version call waits")
        silent_conn = FAKE.calls("Version")[0]["conn"]
        closed_at = time.monotonic()
        await cws.close()
        for _ in range(3000):
            if any(x["conn"] == silent_conn for x in FAKE.calls("<closed>")):
                break
            await asyncio.sleep(0.02)
        ended = time.monotonic() - closed_at
        check(any(x["conn"] == silent_conn for x in FAKE.calls("<closed>")) and ended < LONG_TIMEOUT / 6,
              "%s: the version call's connection closed %.1f s after the session, not by the %d s time-out"
              % (label, ended, LONG_TIMEOUT))
        await asyncio.sleep(0.5)
        check([c["method"] for c in FAKE.calls()] == ["Version"], "%s: nothing else is asked: %s"
              % (label, FAKE.calls()))
        await no_selection_rows(a, label)

        # 13. A viewer is refused.
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                       "KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (61, '%s', '%s', 10, 10, 1, 0, 'viewer', 0, "
                       "0)" % (password_hash(VIEWER[1]), VIEWER[0]))
        vws = await websockets.connect(url, max_size=None)
        v = Client(vws)
        check((await v.result("ConnectAs", VIEWER[0], VIEWER[1], "10.4.1.42", "e2e-ago1"))["items"][0] == 2,
              "%s: the viewer logs in" % engine)
        for method, args in (("CreatePELNOData", [ids_wire]), ("CreatePELNOData1", [ids_wire, "Т"]),
                             ("CreateAGO1Data", [dor, None, None])):
            out = await v.call(method, *args)
            check(out.get("error", {}).get("message") == EDIT_REFUSED % method, "%s: the viewer's %s is refused: %s"
                  % (engine, method, out))
        await vws.close()

        # 14. The server stopped while a call waits for the silent server: it ends at once,
        # not after the time-out, and leaves no selection rows.
        label = "%s, the server stopped during a silent call" % engine
        FAKE.set(version="1.0.0.88", silent_on="SaveOldSysRec", silent_after=3)
        check("error" not in await a.call("CreatePELNOData1", ids_wire, "Т"), "%s: the transfer starts" % label)
        await FAKE.wait_for("SaveOldSysRec", 3, label)
        proc = e2e_common.SERVER_PROCESS
        stopped_at = time.monotonic()
        proc.terminate()
        try:
            proc.wait(timeout=LONG_TIMEOUT * 2)
        except subprocess.TimeoutExpired:
            pass
        ended = time.monotonic() - stopped_at
        check(proc.returncode in (0, -15) and ended < LONG_TIMEOUT / 6,
              "%s: the server ended (code %s) %.1f s after it was stopped, not by the %d s time-out"
              % (label, proc.returncode, ended, LONG_TIMEOUT))
        check(int(db.rows("SELECT COUNT(*) FROM IPI0.I_USER_EXT")[0][0]) == 0, "%s: no selection rows are left" % label)
        check(len(FAKE.calls("SaveOldSysRec")) == 3, "%s: nothing is sent after the stop" % label)
        await ws.close()

        # The client's password reaches no log.
        for name in ("debug.txt",):
            path = os.path.join(home, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    check(PASSWORD.encode() not in f.read(), "%s: %s holds no password" % (engine, name))
    return scenario


def password_hash(password):
    import base64
    import hashlib
    salt = os.urandom(16)
    derived = hashlib.pbkdf2_hmac("sha256", password.upper().encode("utf-8"), salt, 20000, 32)
    return "pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(derived).decode())


def main():
    global FAKE
    FAKE = Fake()
    try:
        settings = ("[PELNO]\nIP=127.0.0.1\nPort=%d\nAccessCode=%s\n[Limits]\nAgo1Timeout=20\n"
                    % (FAKE.port, ACCESS_CODE))
        outputs = run_on_both_engines(sys.argv[1], PASSWORD, "ago1", scenario_on, "e2e AGO-1 transfer",
                                      settings=settings)
        for out in outputs:
            check(PASSWORD.encode() not in (out if isinstance(out, bytes) else str(out).encode()),
                  "the server's output holds no password")
    finally:
        FAKE.stop()


if __name__ == "__main__":
    main()
