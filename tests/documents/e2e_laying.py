#!/usr/bin/python3
"""The laying and painting statements end to end, spoken by a WebSocket client that is
not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on
PostgreSQL. The server starts on a temporary home with the demo data.

Each statement is built over the live structures of one track distance of the first
railway (the detail sheet) and of the whole railway (the summary sheet, one row per
distance); the workbook (python3-xlrd) is compared cell by cell with what this script
works out from the rows of the database by the statements' rules: the order of the
rows, the heading rows of the station or stage names, the structure's number, card and
place on its first row only, the element cells, the year columns (the first gathering
every year up to the earliest of its own, nothing past the document's year) and the
totals; in the summary the rounded sums per distance. The road heading, the year labels,
the record's name; the workbook converts with LibreOffice (page 1 read).

Usage: e2e_laying.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import datetime
import os
import subprocess
import sys
import tempfile
from collections import defaultdict

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, family_wanted, run_on_both_engines, structure_array
from e2e_workbooks import first_pdf_page, run_document_job as run_job, text_of

PASSWORD = "demo-pw-39"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DATE = datetime.date.today()
Y = DATE.year


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, DATE, a, DATE)


def of(a, b="Z"):
    return "%s.I_ZUVO = %s.I_ZUVO AND %s.H_I_ZUVO = %s.H_I_ZUVO" % (a, b, a, b)


def num(v):
    return None if v in (None, "", "None") else float(v)


def opt_int(v):
    return None if v in (None, "", "None") else int(float(v))


def text(v):
    """A number as the server writes it into a text: the shortest form, decimal comma."""
    return ("%.15g" % float(v)).replace(".", ",")


def year_of(d):
    return None if d in (None, "", "None") else int(str(d)[:4])


def round2(v):
    """Two decimals, halves to even, as the statements round."""
    return round(v * 100) / 100


def year_column(first, count, year):
    """The year column of `year` among `count` columns from `first` (None: no column)."""
    first_year = Y + 1 - count
    if year is None or year < first_year:
        return first
    col = first + year - first_year
    return col if col < first + count else None


def year_labels(count):
    return ["До %d г." % (Y - count + 2)] + ["%d г." % (Y - count + 1 + k) for k in range(1, count)]


def distance_label(name):
    at = name.find("ПЧ-")
    return name if at < 0 else name[at:at + 5]


class Register:
    """The live structures of the demo data's first railway, with their distances."""

    def __init__(self, db):
        self.db = db
        rows = db.rows("SELECT Z.I_ZUVO, %s, Z.DOR_KOD, Z.PRED_ID, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, Z.LOCATION, "
                       "Z.UP_ID, Z.PCHM, Z.SPCSTANP_KOD FROM IPI0.I_ZUVO Z WHERE %s ORDER BY Z.I_ZUVO"
                       % (db.hex("Z.H_I_ZUVO"), cur("Z")))
        self.dor = min(int(r[2]) for r in rows)
        self.s = {}
        for r in rows:
            if int(r[2]) != self.dor:
                continue
            self.s[int(r[0])] = dict(id=int(r[0]), key=r[1], pred=int(r[3]), card=r[4], km=int(r[5]), pkt=int(r[6]),
                                     m=num(r[7]), put=r[8], location=r[9], up=opt_int(r[10]), pchm=opt_int(r[11]),
                                     spc=opt_int(r[12]))
        self.preds = {}
        for r in db.rows("SELECT P.PRED_ID, P.SNAME || ' ' || P.SNAME2, P.NOM FROM IC01.PH_PRED P WHERE %s AND "
                         "P.DOR_KOD = %d" % (cur("P"), self.dor)):
            self.preds[int(r[0])] = dict(name=r[1], nom=int(r[2]))
        self.road = db.rows("SELECT NAME FROM IC00.DOR WHERE DOR_KOD = %d" % self.dor)[0][0]
        self.stations = {int(r[0]): r[1] for r in db.rows("SELECT STAN_ID, NAME FROM IC00.H_STAN S WHERE %s AND "
                                                      "COR_TIP <> 'D'" % cur("S"))}
        self.units = {int(r[0]): r[1] for r in db.rows("SELECT UP_ID, NAME FROM IC00.H_UP U WHERE %s AND COR_TIP <> 'D'"
                                                   % cur("U"))}
        self.others = {(int(r[0]), int(r[1])): (opt_int(r[2]), r[3]) for r in db.rows("SELECT DOR_KOD, UP_ID, PRED_ID, NAME FROM "
                                                                     "IPI0.UP_OTHER")}

    def ids(self, pred=None):
        return sorted(i for i, s in self.s.items() if pred is None or s["pred"] == pred)

    def selection(self, ids):
        return structure_array([(i, bytes.fromhex(self.s[i]["key"])) for i in ids])

    def distances(self, ids):
        """The distances of the selection in the order of the statements (by number)."""
        return sorted({self.s[i]["pred"] for i in ids if self.s[i]["pred"] in self.preds},
                      key=lambda p: self.preds[p]["nom"])

    def place_name(self, i, by_distance):
        """(UP_Q, NAME): the station, else the section of another owner, else the stage."""
        s = self.s[i]
        other = self.others.get((self.dor, s["spc"]))
        if other is not None and by_distance and other[0] != s["pred"]:
            other = None
        name = self.stations.get(s["pchm"]) or (other[1] if other else None) or self.units.get(s["up"])
        return (1 if other is None else 2), name

    def padded(self, i):
        return ("0000000" + self.s[i]["card"])[-7:]

    def heading(self, ids):
        preds = self.distances(ids)
        if len(preds) == 1:
            return self.preds[preds[0]]["name"]
        return "" if not preds else "%-2d %s ж.д." % (self.dor, self.road)


def span_tracks(db, main_table, dictionary):
    """(I_ZUVO, N_DET, track id) -> the numbers of the tracks the id names among a span's
    track links (I_PUT_ZUVO, element 20): a main one of `main_table`, a station one of
    ICP0.H_PUTST; a link whose track the dictionary lacks names None."""
    main = {int(r[0]): r[1] for r in db.rows("SELECT PUTGL_ID, NOM FROM %s G WHERE %s%s" % (
        main_table, cur("G"), " AND COR_TIP <> 'D'" if dictionary else ""))}
    station = {int(r[0]): (r[1] if r[1] not in (None, "", "None") else "%s-%s" % (r[2], r[3]))
               for r in db.rows("SELECT PUTST_ID, NOM, N, K FROM ICP0.H_PUTST S WHERE %s" % cur("S"))}
    out = defaultdict(list)
    for r in db.rows("SELECT P.I_ZUVO, P.N_DET, P.PUTGL_ID, P.PUTST_ID FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO Z WHERE "
                     "%s AND %s AND P.C_DET = 20" % (of("P"), cur("Z"))):
        gl, st = opt_int(r[2]), opt_int(r[3])
        name = main.get(gl) if gl is not None else None
        if name is None and st is not None:
            name = station.get(st)
        for track in {gl, st} - {None}:
            out[(int(r[0]), int(r[1]), track)].append(name)
    return out


class Book:
    """The one sheet of a statement's workbook, read in the client coordinates of the
    sheet (column, row), found from the title's cell."""

    def __init__(self, result, home, tag, doc_name, title, title_col):
        folder = tempfile.mkdtemp(prefix="laying-%s-" % tag, dir=home)
        packet = os.path.join(folder, "result.bin")
        with open(packet, "wb") as f:
            f.write(as_bytes(result))
        out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
        books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
        check([b[1] for b in books] == [doc_name], "%s: one sheet named %s: %s" % (tag, doc_name, books))
        self.path = books[0][0]
        self.sheet = xlrd.open_workbook(self.path, formatting_info=True).sheet_by_index(0)
        at = [(r, c) for r in range(self.sheet.nrows) for c in range(self.sheet.ncols)
              if self.sheet.cell_value(r, c) == title]
        # A merged cell's text stands in each cell it covers: the first is the title's cell.
        check(len(at) >= 1 and len({r for r, _ in at}) == 1, "%s: the title %r in one row" % (tag, title))
        self.r0, self.c0 = at[0][0], at[0][1] - title_col

    def __call__(self, col, row):
        r, c = self.r0 + row, self.c0 + col
        if r >= self.sheet.nrows or c >= self.sheet.ncols:
            return ""
        return self.sheet.cell_value(r, c)

    def rows(self):
        return self.sheet.nrows - self.r0


def same(got, want):
    if isinstance(want, float):
        return isinstance(got, float) and abs(got - want) <= 1e-6 * max(1.0, abs(want))
    # A number-like text is written as a number.
    return text_of(got) == want


def compare(book, label, expected, first_row, cols):
    """Every cell of rows first_row.. (the expected rows, then one row beyond) in the
    columns `cols` as expected: a dict per row {col: value}, the others empty."""
    cells = 0
    for k, want_row in enumerate(expected + [{}]):
        row = first_row + k
        for col in cols:
            got = book(col, row)
            want = want_row.get(col, "")
            if not same(got, want):
                raise AssertionError("%s: cell (%d, %d) is %r, wanted %r; the row %r" % (
                    label, col, row, got, want, [book(c, row) for c in cols]))
            cells += 1
    print("ok: %s: %d cells as expected over %d rows" % (label, cells, len(expected)))


def check_labels(book, label, first, count):
    labels = [book(first + k, 3) for k in range(count)]
    check(labels == year_labels(count), "%s: the year labels %s" % (label, labels))


def detail_walk(records, name_col, structure_col, reg, fill, place):
    """The detail rows: a heading row at each change of NAME, the structure's number,
    card and place on its first row; `fill(row, record)` writes the element's cells.
    Returns the rows from row 4."""
    rows = []
    name, structure, number = "", None, 1
    for rec in records:
        if rec["name"] != name:
            # The name spans 5 columns: the workbook repeats it in each.
            rows.append({name_col + k: rec["name"] for k in range(5)} if rec["name"] else {})
            name = rec["name"]
        row = {}
        if rec["id"] != structure:
            structure = rec["id"]
            s = reg.s[rec["id"]]
            row.update({structure_col: float(number), structure_col + 1: s["card"],
                        structure_col + 2: place(s)})
            number += 1
        fill(row, rec)
        rows.append(row)
    return rows


def add(row, col, amount):
    row[col] = row.get(col, 0.0) + amount


# ---- guard devices -------------------------------------------------------------------

GUARD = "Ведомость укладки охранных приспособлений"


def guard_records(reg, ids):
    db = reg.db
    tracks = span_tracks(db, "IC00.H_PUTGL", True)
    chosen = set(ids)
    out = []
    for r in db.rows("SELECT O.I_ZUVO, O.N_DET, O.ID_PUT, O.N, O.C_TIP_OXR, O.L_OXR, O.DATE_ND, P.DLINA_P FROM "
                     "IPI0.I_OXR O, IPI0.I_PS P, IPI0.I_ZUVO Z WHERE %s AND %s AND P.N_DET = O.N_DET AND %s AND %s "
                     "AND %s" % (of("O"), of("P"), cur("O"), cur("P"), cur("Z"))):
        i = int(r[0])
        if i not in chosen:
            continue
        up_q, name = reg.place_name(i, False)
        # A device on each track link that names its track (none: no track number).
        for track in tracks.get((i, int(r[1]), int(r[2]))) or [None]:
            rec = dict(id=i, up_q=up_q, name=name, n_det=int(r[1]), track=(track or "").strip(), n=int(r[3]),
                       kind=int(r[4]), length=num(r[5]), year=year_of(r[6]), span=num(r[7]), pred=reg.s[i]["pred"],
                       raw=(i, r[1], r[2], r[3], r[6]))
            if rec not in out:
                out.append(rec)
    # The statement's order: the padded card number, then the place and the structure,
    # the track and the span.
    out.sort(key=lambda x: (reg.padded(x["id"]), x["up_q"], x["name"], reg.s[x["id"]]["km"], reg.s[x["id"]]["pkt"],
                            reg.s[x["id"]]["m"], x["id"], x["track"], x["n_det"], x["n"]))
    return out


def guard_place(s):
    return "%d, пк%d, %sм" % (s["km"], s["pkt"], text(s["m"]))


def check_guard(reg, ids, result, home, label, convert):
    records = guard_records(reg, ids)
    preds = reg.distances(ids)
    book = Book(result, home, label.replace(" ", "-").replace(",", ""), GUARD,
                "ВЕДОМОСТЬ УКЛАДКИ ОХРАННЫХ ПРИСПОСОБЛЕНИЙ" if len(preds) == 1 else
                "Состояние охранных брусьев на мостах  ", 8 if len(preds) == 1 else 5)
    check(book(1, 0) == reg.heading(ids), "%s: the road heading %r" % (label, book(1, 0)))
    if len(preds) == 1:
        check_labels(book, label, 8, 15)
        totals = defaultdict(float)

        def fill(row, rec):
            row.update({3: rec["track"], 4: float(rec["n_det"]), 5: rec["span"]})
            if rec["kind"] != 30:
                row[6] = rec["length"]
                totals[6] += rec["length"]
            else:
                row[7] = rec["length"]
                totals[7] += rec["length"]
                col = year_column(8, 15, rec["year"])
                if col is not None:
                    add(row, col, rec["length"])
                    totals[col] += rec["length"]

        rows = detail_walk(records, 1, 0, reg, fill, guard_place)
        rows.append({**{c: "ИТОГО" for c in range(0, 6)}, **{c: totals[c] for c in range(6, 23)}})
        compare(book, label, rows, 4, range(0, 23))
        repeated = sum(1 for k in range(1, len(records)) if records[k]["id"] == records[k - 1]["id"])
        kinds = {r["kind"] == 30 for r in records}
        check(repeated > 0 and kinds == {True, False} and any(r["year"] < Y - 14 for r in records),
              "%s: %d devices, some on a structure's further rows, angles and timbers, timbers laid before %d"
              % (label, len(records), Y - 14))
        twins = defaultdict(int)
        for r in records:
            twins[(r["id"], r["n_det"], r["track"], r["kind"], r["length"], r["year"])] += 1
        check(max(twins.values()) > 1, "%s: two devices alike on one span are two rows" % label)
    else:
        check_labels(book, label, 4, 20)
        groups = defaultdict(float)
        for r in {r["raw"]: r for r in records}.values():
            groups[(r["pred"], r["kind"], r["year"])] += r["length"]
        rows, totals = [], defaultdict(float)
        for p in preds:
            row = {1: distance_label(reg.preds[p]["name"]), 2: 0.0, 3: 0.0}
            for (gp, kind, year), length in groups.items():
                if gp != p:
                    continue
                v = round2(length)
                col = 2 if kind != 30 else 3
                add(row, col, v)
                totals[col] += v
                if kind == 30:
                    yc = year_column(4, 20, year)
                    if yc is not None:
                        add(row, yc, v)
                        totals[yc] += v
            rows.append(row)
        rows.append({1: "ИТОГО", **{c: totals[c] for c in range(2, 24)}})
        compare(book, label, rows, 4, range(1, 24))
        check(len(preds) > 1 and all(rows[k][3] > 0 for k in range(len(preds))),
              "%s: every distance has guard timbers" % label)
    if convert:
        first_pdf_page(book.path, "ВЕДОМОСТЬ УКЛАДКИ ОХРАННЫХ" if len(preds) == 1 else "Состояние охранных брусьев",
                       label)


async def login(url):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    answer = await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.3", "e2e-laying")
    check(answer["items"][0] == 2, "admin is admitted")
    await a.result("set_CurrentDate", {"$type": "date", "value": DATE.isoformat()})
    return ws, a


def busiest_distance(reg, table):
    """The distance of the railway with the most rows of `table` among its structures."""
    counts = defaultdict(int)
    for r in reg.db.rows("SELECT T.I_ZUVO FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE %s AND %s" % (table, of("T"),
                                                                                         cur("Z"))):
        if int(r[0]) in reg.s:
            counts[reg.s[int(r[0])]["pred"]] += 1
    return max(counts, key=lambda p: counts[p])


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url)
        reg = Register(db)
        everything = reg.ids()
        if family_wanted("guard"):
            one = reg.ids(busiest_distance(reg, "I_OXR"))
            result = await run_job(a, GUARD, reg.selection(one))
            check_guard(reg, one, result, home, "%s, guard devices, one distance" % engine, True)
            result = await run_job(a, GUARD, reg.selection(everything))
            check_guard(reg, everything, result, home, "%s, guard devices, the railway" % engine, True)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the statements leave no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "laying", scenario_on, "e2e laying and painting statements")


if __name__ == "__main__":
    main()
