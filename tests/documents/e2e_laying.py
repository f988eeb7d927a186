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
        self.others = {(int(r[0]), int(r[1])): (opt_int(r[2]), r[3])
                       for r in db.rows("SELECT DOR_KOD, UP_ID, PRED_ID, NAME FROM IPI0.UP_OTHER")}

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
    if isinstance(want, str):
        # A line break of a cell (carriage return, with or without line feed) is a line
        # feed in the workbook.
        want = want.replace("\r\n", "\n").replace("\r", "\n")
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


def nulls_last(value):
    """The key of a value in the statements' order, where no value (a track without a
    number) follows every value, as the system's database orders."""
    return (value in (None, ""), value or "")


def add(row, col, amount):
    row[col] = row.get(col, 0.0) + amount


# ---- guard devices -------------------------------------------------------------------

GUARD = "Ведомость укладки охранных приспособлений"
GUARD_COLUMNS = ["I_ZUVO", "H_I_ZUVO", "N_DET", "ID_PUT", "N", "C_TIP_OXR", "L_OXR", "N_OXR", "DATE_ND", "DATE_KD"]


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
                            reg.s[x["id"]]["m"], x["id"], nulls_last(x["track"]), x["n_det"], x["n"]))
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
        check(other_versions(reg, "I_OXR", ids), "%s: a guard device's version that is not current" % label)
    if convert:
        first_pdf_page(book.path, "ВЕДОМОСТЬ УКЛАДКИ ОХРАННЫХ" if len(preds) == 1 else "Состояние охранных брусьев",
                       label)


# ---- bridge timber --------------------------------------------------------------------

TIMBER = "Ведомость укладки мостового бруса"
TIMBER_RECORD = "Ведомость укладки деревянных поперечин"


def timber_records(reg, ids):
    db = reg.db
    tracks = span_tracks(db, "IC01.PH_PUTGL", False)
    decks = {(int(r[0]), int(r[1]), int(r[2])) for r in db.rows(
        "SELECT G.I_ZUVO, G.N_DET, G.ID_PUT FROM IPI0.I_MP_GBP G, IPI0.I_ZUVO Z WHERE %s AND %s AND %s"
        % (of("G"), cur("G"), cur("Z")))}
    chosen = set(ids)
    out = []
    for r in db.rows("SELECT B.I_ZUVO, B.N_DET, B.ID_PUT, B.N, B.C_T_B, B.S_B1, B.D_B1, B.N_B1, B.DATE_ND, P.DLINA_P "
                     "FROM IPI0.I_BEAM B, IPI0.I_PS P, IPI0.I_ZUVO Z WHERE %s AND %s AND P.N_DET = B.N_DET AND %s AND "
                     "%s AND %s AND B.C_MAT_P = 50" % (of("B"), of("P"), cur("B"), cur("P"), cur("Z"))):
        i = int(r[0])
        if i not in chosen:
            continue
        up_q, name = reg.place_name(i, True)
        for track in tracks.get((i, int(r[1]), int(r[2]))) or [None]:
            out.append(dict(id=i, up_q=up_q, name=name, n_det=int(r[1]), track=(track or "").strip(), n=int(r[3]),
                            bridge=opt_int(r[4]) == 10, section=r[5], length=num(r[6]) or 0.0,
                            bars=opt_int(r[7]) or 0, year=year_of(r[8]), span=num(r[9]), pred=reg.s[i]["pred"],
                            bmp=(i, int(r[1]), int(r[2])) in decks, raw=(i, r[1], r[2], r[3], r[8])))
    out.sort(key=lambda x: (reg.padded(x["id"]), x["up_q"], x["name"], reg.s[x["id"]]["km"], reg.s[x["id"]]["pkt"],
                            reg.s[x["id"]]["m"], x["id"], nulls_last(x["track"]), x["n_det"], x["n"]))
    return out


def check_timber(reg, ids, result, home, label, convert, count_bmp):
    records = timber_records(reg, ids)
    preds = reg.distances(ids)
    book = Book(result, home, label.replace(" ", "-").replace(",", ""), TIMBER_RECORD,
                "ВЕДОМОСТЬ УКЛАДКИ ДЕРЕВЯННЫХ ПОПЕРЕЧИН" if len(preds) == 1 else
                "Состояние мостовых брусьев на мостах  ", 6 if len(preds) == 1 else 5)
    check(book(1, 0) == reg.heading(ids), "%s: the road heading %r" % (label, book(1, 0)))
    check(any(r["bmp"] for r in records) and any(not r["bridge"] for r in records),
          "%s: timbers on ballastless decks and wall-plate timbers among the records" % label)
    if len(preds) == 1:
        check_labels(book, label, 8, 15)
        totals = defaultdict(float)
        span = [None]

        def fill(row, rec):
            if span[0] != (rec["id"], rec["n_det"]):
                span[0] = (rec["id"], rec["n_det"])
                row.update({3: rec["track"], 4: float(rec["n_det"]), 5: rec["span"]})
            row[6] = ("мостовой\r" if rec["bridge"] else "муэрлатный ") + rec["section"] + ", " + \
                text(rec["length"]) + " м"
            row[7] = float(rec["bars"])
            totals[7] += rec["bars"]
            col = year_column(8, 15, rec["year"])
            if col is not None:
                add(row, col, rec["bars"] * rec["length"])
                totals[col] += rec["bars"] * rec["length"]

        kept = [r for r in records if count_bmp or not r["bmp"]]
        rows = detail_walk(kept, 0, 0, reg, fill, guard_place)
        rows.append({**{c: "ИТОГО" for c in range(0, 7)}, **{c: totals[c] for c in range(7, 23)}})
        compare(book, label, rows, 4, range(0, 23))
    else:
        check_labels(book, label, 3, 20)
        rows, totals = [], defaultdict(float)
        # Every timber of the distance's structures, on a span of the register or not.
        decks = {(int(r[0]), int(r[1]), int(r[2])) for r in reg.db.rows(
            "SELECT G.I_ZUVO, G.N_DET, G.ID_PUT FROM IPI0.I_MP_GBP G, IPI0.I_ZUVO Z WHERE %s AND %s AND %s"
            % (of("G"), cur("G"), cur("Z")))}
        timbers = [(int(r[0]), year_of(r[3]), opt_int(r[4]) or 0, (int(r[0]), int(r[1]), int(r[2])) in decks)
                   for r in reg.db.rows("SELECT B.I_ZUVO, B.N_DET, B.ID_PUT, B.DATE_ND, B.N_B1 FROM IPI0.I_BEAM B, "
                                        "IPI0.I_ZUVO Z WHERE %s AND %s AND %s AND B.C_MAT_P = 50"
                                        % (of("B"), cur("B"), cur("Z")))
                   if int(r[0]) in set(ids)]
        for p in preds:
            groups = defaultdict(float)
            for i, year, bars, bmp in timbers:
                if reg.s[i]["pred"] == p:
                    groups[year or 0] += bars if count_bmp or not bmp else 0
            row = {1: distance_label(reg.preds[p]["name"]), 2: 0.0}
            for year, bars in groups.items():
                add(row, 2, bars)
                totals[2] += bars
                col = year_column(3, 20, year)
                if col is not None:
                    add(row, col, bars)
                    totals[col] += bars
            rows.append(row)
        rows.append({1: "ИТОГО", **{c: round2(totals[c]) for c in range(2, 23)}})
        compare(book, label, rows, 4, range(1, 23))
        check(len(preds) > 1 and other_versions(reg, "I_BEAM", ids) and
              any(opt_int(r[0]) != 50 for r in reg.db.rows("SELECT B.C_MAT_P FROM IPI0.I_BEAM B")),
              "%s: timbers on several distances, a timber's version that is not current, timbers of another "
              "material" % label)
    if convert:
        first_pdf_page(book.path, "ДЕРЕВЯННЫХ ПОПЕРЕЧИН" if len(preds) == 1 else "Состояние мостовых брусьев", label)
    return sum(r["bars"] for r in records if r["bmp"])


# ---- bridge decking --------------------------------------------------------------------

DECKING = "Ведомость укладки мостового настила"
DECKING_COLUMNS = ["I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "N", "C_TIP_NAST", "C_MAT_N", "S", "DATE_ND", "DATE_KD"]


def element_lengths(db):
    """(I_ZUVO, element kind, number) -> the element's length: the first of the span
    tables, the pier's largest A1, the stairs tables that has one for its number (a span
    table for a span, the piers for a pier, the stairs for stairs, any for another kind)."""
    sources = []
    for table, column, kind in (("I_PS", "DLINA_P", 20), ("I_PEPS", "DLINA_P", 20), ("I_OP_M", "A1", 30),
                                ("I_PESXK", "DL_KS", 50), ("I_GDP_SX", "DL_KS", 50)):
        values = defaultdict(list)
        for r in db.rows("SELECT T.I_ZUVO, T.N_DET, T.%s FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE %s AND %s AND %s"
                         % (column, table, of("T"), cur("T"), cur("Z"))):
            if num(r[2]) is not None:
                values[(int(r[0]), int(r[1]))].append(num(r[2]))
        sources.append((kind, {k: max(v) for k, v in values.items()}))

    def length(i, kind, n):
        for source_kind, values in sources:
            if (kind == source_kind or kind not in (20, 30, 50)) and (i, n) in values:
                return values[(i, n)]
        return None
    return length


def decking_records(reg, ids):
    chosen = set(ids)
    out = []
    for r in reg.db.rows("SELECT N.I_ZUVO, N.C_DET, N.N_DET, N.C_TIP_NAST, N.C_MAT_N, N.DATE_ND, N.S FROM "
                         "IPI0.I_NASTIL N, IPI0.I_ZUVO Z WHERE %s AND %s AND %s" % (of("N"), cur("N"), cur("Z"))):
        if int(r[0]) in chosen:
            out.append(dict(id=int(r[0]), c_det=int(r[1]), n_det=int(r[2]), tip=opt_int(r[3]), mat=opt_int(r[4]),
                            year=year_of(r[5]), area=num(r[6]) or 0.0, pred=reg.s[int(r[0])]["pred"],
                            name=reg.s[int(r[0])]["location"]))
    out.sort(key=lambda x: (reg.padded(x["id"]), reg.s[x["id"]]["card"], reg.s[x["id"]]["km"],
                            reg.s[x["id"]]["pkt"], reg.s[x["id"]]["m"], x["id"], x["c_det"], x["n_det"], x["tip"]))
    return out


def check_decking(reg, ids, result, home, label, convert):
    records = decking_records(reg, ids)
    preds = reg.distances(ids)
    book = Book(result, home, label.replace(" ", "-").replace(",", ""), DECKING,
                "ВЕДОМОСТЬ УКЛАДКИ МОСТОВОГО НАСТИЛА" if len(preds) == 1 else
                "Состояние мостового настила на мостах  ", 6 if len(preds) == 1 else 5)
    check(book(1, 0) == reg.heading(ids), "%s: the road heading %r" % (label, book(1, 0)))
    if len(preds) == 1:
        check_labels(book, label, 8, 15)
        length = element_lengths(reg.db)
        # One record per element: its records added up.
        elements = []
        for r in records:
            if elements and (elements[-1]["id"], elements[-1]["c_det"], elements[-1]["n_det"]) == \
                    (r["id"], r["c_det"], r["n_det"]):
                elements[-1]["records"].append(r)
            else:
                elements.append(dict(r, records=[r]))
        check({e["c_det"] for e in elements} >= {20, 30} and any(e["c_det"] not in (20, 30, 50) for e in elements),
              "%s: spans, piers and an element of another kind" % label)
        sums = defaultdict(float)

        def fill(row, e):
            labels = {20: "ПС: ", 30: "ОП: ", 50: "СХ: "}
            row[4] = labels[e["c_det"]] + str(e["n_det"]) if e["c_det"] in labels else ""
            if row[4] == "":
                del row[4]
            ln = length(e["id"], e["c_det"], e["n_det"])
            if ln is not None:
                row[5] = ln
            s1 = w1 = s2 = w2 = 0.0
            for r in e["records"]:
                wood = r["mat"] == 10
                if r["tip"] == 1:
                    s1 += r["area"]
                    w1 += r["area"] if wood else 0.0
                elif r["tip"] == 2:
                    s2 += r["area"]
                    w2 += r["area"] if wood else 0.0
                if wood:
                    col = year_column(8, 15, r["year"])
                    if col is not None:
                        add(row, col, r["area"])
                        sums[col] += r["area"]
            for k, v in (("s1", s1), ("w1", w1), ("s2", s2), ("w2", w2)):
                sums[k] += v
            row[6] = text(s1) + "/" + text(s2)
            row[7] = text(w1) + "/" + text(w2)

        def place(s):
            return "%d, пк%d, %s м" % (s["km"], s["pkt"], text(s["m"]))

        rows = detail_walk(elements, 0, 0, reg, fill, place)
        # The structure's track on its first row.
        structure = None
        for row, e in zip([r for r in rows if 6 in r], elements):
            if e["id"] != structure:
                structure = e["id"]
                row[3] = reg.s[e["id"]]["put"]
        rows.append({**{c: "ИТОГО" for c in range(0, 6)}, 6: text(sums["s1"]) + "/ " + text(sums["s2"]),
                     7: text(sums["w1"]) + "/ " + text(sums["w2"]), **{c: sums[c] for c in range(8, 23)}})
        compare(book, label, rows, 4, range(0, 23))
    else:
        check_labels(book, label, 5, 18)
        rows, totals = [], defaultdict(float)
        for p in preds:
            groups = defaultdict(float)
            for r in records:
                if r["pred"] == p:
                    groups[(r["mat"], r["year"])] += r["area"]
            row = {1: distance_label(reg.preds[p]["name"]), 2: 0.0, 3: 0.0, 4: 0.0}
            for (mat, year), area in groups.items():
                col = {10: 4, 20: 3, 40: 3, 30: 2}.get(mat)
                if col is None:
                    continue
                v = round2(area)
                add(row, col, v)
                totals[col] += v
                if col == 4:
                    yc = year_column(5, 18, year)
                    if yc is not None:
                        add(row, yc, v)
                        totals[yc] += v
            rows.append(row)
        rows.append({1: "ИТОГО", **{c: totals[c] for c in range(2, 23)}})
        compare(book, label, rows, 4, range(1, 23))
        check(all(rows[k][c] > 0 for k in range(len(preds)) for c in (2, 3, 4)),
              "%s: steel, reinforced concrete and wood on every distance" % label)
        check(other_versions(reg, "I_NASTIL", ids) and any(r["mat"] not in (10, 20, 30, 40) for r in records),
              "%s: a decking version that is not current and decking of another material" % label)
    if convert:
        first_pdf_page(book.path, "МОСТОВОГО НАСТИЛА" if len(preds) == 1 else "Состояние мостового настила", label)


# ---- painting ---------------------------------------------------------------------------

PAINT = "Ведомость окраски"
PAINT_WORKS = "(R.C_RWORK BETWEEN 1151 AND 1160 OR R.C_RWORK BETWEEN 2193 AND 2232 OR R.C_RWORK IN (4024, 4025, " \
              "4046, 4061))"
# The branches of the statement: table, material kind, element code, length column,
# steel spans only.
PAINT_BRANCHES = [("I_PS", 20, 101030300000000, "DLINA_P", True), ("I_OP", 30, 101050105000000, None, False),
                  ("I_PEPS", 20, 105010200000000, "DLINA_P", True), ("I_PESXK", 50, 105050000000000, "DL_KS", False),
                  ("I_GDP_SX", 50, 101130000000000, "DL_KS", False), ("I_PEOP", 30, 105040105000000, None, False),
                  ("I_ADPS", 20, 101030300000000, "DLINA_P", True), ("I_ADOP", 30, 101050105000000, None, False)]


def paint_records(reg, ids):
    """One record per steel material row of an element of the eight kinds."""
    chosen = set(ids)
    out = []
    for table, mat_det, code, length, spans in PAINT_BRANCHES:
        for r in reg.db.rows("SELECT T.I_ZUVO, T.N_DET, %s, M.QUANT, M.N FROM IPI0.%s T, IPI0.I_V_MAT M, "
                             "IPI0.I_ZUVO Z WHERE %s AND %s AND M.N_DET = T.N_DET AND M.C_DET = %d AND "
                             "M.C_MAT = 10 AND %s AND %s AND %s%s"
                             % ("T." + length if length else "NULL", table, of("T"), of("M", "T"), mat_det, cur("T"),
                                cur("M"), cur("Z"), " AND T.C_MT_PS IN (10, 170)" if spans else "")):
            i = int(r[0])
            if i in chosen:
                up_q, name = reg.place_name(i, False)
                out.append(dict(id=i, up_q=up_q, name=name, code=code, mat_det=mat_det, n_det=int(r[1]),
                                length=num(r[2]), quant=num(r[3]) or 0.0, pred=reg.s[i]["pred"], n=int(r[4])))
    out.sort(key=lambda x: (reg.padded(x["id"]), x["up_q"], x["name"], reg.s[x["id"]]["km"], reg.s[x["id"]]["pkt"],
                            reg.s[x["id"]]["m"], x["id"], x["n_det"], x["code"], x["n"]))
    return out


def paint_works(reg, valid_only):
    """(I_ZUVO, element code, number) -> [(year, tonnes)] of the painting works of the
    live structures."""
    works = defaultdict(list)
    for r in reg.db.rows("SELECT R.I_ZUVO, R.C_ELEM, R.N_EL, R.D_VP, R.VAL FROM IPI0.I_RVWORK R, IPI0.I_ZUVO Z "
                         "WHERE %s AND %s AND %s%s" % (of("R"), cur("Z"), PAINT_WORKS,
                                                      " AND " + cur("R") if valid_only else "")):
        works[(int(r[0]), int(float(r[1])), int(r[2]))].append((year_of(r[3]), num(r[4]) or 0.0))
    return works


def main_tracks_first(reg):
    """(I_ZUVO, N_DET) -> the track list of a steel span of I_PS: the main tracks, then the
    station tracks, each row "<main><station>, ", the last ", " cut."""
    db = reg.db
    main = {int(r[0]): r[1] for r in db.rows("SELECT PUTGL_ID, NOM FROM IC00.H_PUTGL G WHERE G.DATE_ND <= '%s' AND "
                                             "G.DATE_KD >= '%s' AND COR_TIP <> 'D'" % (DATE, DATE))}
    station = {int(r[0]): (r[1] if r[1] not in (None, "", "None") else "%s-%s" % (r[2], r[3]))
               for r in db.rows("SELECT PUTST_ID, NOM, N, K FROM ICP0.H_PUTST S WHERE S.DATE_ND <= '%s' AND "
                                "S.DATE_KD >= '%s' AND BOOL_DEL <> 1" % (DATE, DATE))}
    lists = defaultdict(list)
    for r in db.rows("SELECT P.I_ZUVO, P.N_DET, P.PUTGL_ID, P.PUTST_ID FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO Z WHERE %s "
                     "AND %s AND P.C_DET = 20" % (of("P"), cur("Z"))):
        gl = main.get(opt_int(r[2])) if opt_int(r[2]) is not None else None
        st = station.get(opt_int(r[3])) if opt_int(r[3]) is not None else None
        lists[(int(r[0]), int(r[1]))].append((gl is None, gl or "", st or ""))
    return {k: ", ".join(a + b for _, a, b in sorted(v)) for k, v in lists.items()}


def overdue(reg, pred, ids, period):
    """The overdue tonnage of a distance: per steel element its tonnes less those painted
    in the years after Y - T (T its own period, else `period`; a work without a date in
    1900), nothing for a period of 999, never below 0."""
    db = reg.db
    periods = {(int(r[0]), int(r[1]), int(r[2])): opt_int(r[3]) for r in db.rows(
        "SELECT O.I_ZUVO, O.C_DET, O.N_DET, O.T FROM IPI0.I_OKR O, IPI0.I_ZUVO Z WHERE %s AND %s AND %s"
        % (of("O"), cur("O"), cur("Z")))}
    works = paint_works(reg, True)
    steel = defaultdict(float)
    codes = {}
    for r in paint_records(reg, [i for i in ids if reg.s[i]["pred"] == pred]):
        steel[(r["id"], r["mat_det"], r["n_det"])] += r["quant"]
        codes[(r["id"], r["mat_det"], r["n_det"])] = r["code"]
    total = 0.0
    for (i, c_det, n), quant in steel.items():
        t = periods.get((i, c_det, n))
        if t == 999:
            continue
        painted = sum(val for year, val in works.get((i, codes[(i, c_det, n)], n), [])
                      if val > 0 and Y - (t if t is not None else period) < (year if year is not None else 1900))
        total += max(0.0, quant - painted)
    return total


def check_paint(reg, ids, result, home, label, convert, period=8):
    preds = reg.distances(ids)
    book = Book(result, home, label.replace(" ", "-").replace(",", ""), PAINT,
                "ВЕДОМОСТЬ ОКРАСКИ МЕТАЛЛИЧЕСКИХ ПРОЛЕТНЫХ СТРОЕНИЙ И ОПОР" if len(preds) == 1 else
                "Состояние окрасочного слоя на мостах  ", 6 if len(preds) == 1 else 5)
    check(book(1, 0) == reg.heading(ids), "%s: the road heading %r" % (label, book(1, 0)))
    if len(preds) == 1:
        records = paint_records(reg, ids)
        check_labels(book, label, 9, 11)
        check({r["code"] for r in records} >= {101030300000000, 101050105000000, 105010200000000, 105050000000000,
                                                101130000000000, 105040105000000},
              "%s: steel elements of the kinds of railway bridges and footbridges" % label)
        tracks = main_tracks_first(reg)
        works = paint_works(reg, False)
        check(any(y is None for v in works.values() for y, _ in v) and any(y is not None and y > Y
                                                                         for v in works.values() for y, _ in v),
              "%s: works without a date and after the document's year" % label)
        totals = defaultdict(float)

        def fill(row, rec):
            if rec["code"] in (101030300000000, 105010200000000):
                row[5] = float(rec["n_det"])
                if rec["length"] is not None:
                    row[7] = rec["length"]
            elif rec["code"] in (105050000000000, 101130000000000):
                row[5] = "%d cx" % rec["n_det"]
                if rec["length"] is not None:
                    row[7] = rec["length"]
            else:
                row[6] = float(rec["n_det"])
            if rec["code"] == 101030300000000:
                row[5] = "%d,\r\n путь: %s" % (rec["n_det"], tracks.get((rec["id"], rec["n_det"]), ""))
            row[8] = rec["quant"]
            totals[8] += rec["quant"]
            for year, tonnes in works.get((rec["id"], rec["code"], rec["n_det"]), []):
                col = year_column(9, 11, year)
                if col is not None:
                    add(row, col, tonnes)
                    totals[col] += tonnes

        def place(s):
            return "%d, пк%d, %sм" % (s["km"], s["pkt"], text(s["m"]))

        rows = detail_walk(records, 2, 1, reg, fill, place)
        # The structure's track on its first row (the row with its number).
        by_card = {s["card"]: s for s in reg.s.values()}
        for row in rows:
            if isinstance(row.get(1), float):
                row[4] = by_card[row[2]]["put"]
        rows.append({**{c: "ИТОГО" for c in range(1, 8)}, **{c: totals[c] for c in range(8, 20)}})
        compare(book, label, rows, 4, range(1, 20))
        check(any("путь: 1, 4" in str(book(5, r)) or "путь: 2, 4" in str(book(5, r)) for r in range(4, book.rows())),
              "%s: a span on a main and a station track lists the main one first" % label)
    else:
        check_labels(book, label, 4, 20)
        rows, totals = [], defaultdict(float)
        works = paint_works(reg, True)
        for p in preds:
            row = {1: distance_label(reg.preds[p]["name"])}
            recs = paint_records(reg, [i for i in ids if reg.s[i]["pred"] == p])
            if recs:
                steel = sum(r["quant"] for r in recs)
                row[2] = steel
                totals[2] += steel
                on = {i for i in ids if reg.s[i]["pred"] == p}
                by_year = defaultdict(float)
                for (i, _, _), v in works.items():
                    if i in on:
                        for year, tonnes in v:
                            by_year[year] += tonnes
                for year, tonnes in by_year.items():
                    col = year_column(4, 20, year)
                    if col is not None:
                        add(row, col, tonnes)
                        totals[col] += tonnes
                unpainted = overdue(reg, p, ids, period)
                row[3] = round2(unpainted)
                totals[3] += unpainted
            rows.append(row)
        rows.append({1: "ИТОГО", **{c: round2(totals[c]) for c in range(2, 24)}})
        compare(book, label, rows, 4, range(1, 24))
        check(len(preds) == 0 or any(r.get(3, 0) > 0 for r in rows[:-1]), "%s: overdue steel on a distance" % label)
    if convert:
        first_pdf_page(book.path, "ВЕДОМОСТЬ ОКРАСКИ" if len(preds) == 1 else "Состояние окрасочного слоя", label)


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


def other_versions(reg, table, ids):
    """The records of `table` of the structures `ids` that are not current: a version
    ended or not yet begun."""
    chosen = set(ids)
    return [r for r in reg.db.rows("SELECT T.I_ZUVO FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE %s AND %s AND NOT (%s)"
                                   % (table, of("T"), cur("Z"), cur("T"))) if int(r[0]) in chosen]


async def add_record(a, reg, table, columns, pick, pred, changes):
    """A record of IPI0.<table> copied from the first current one that `pick` (a
    condition on T) chooses among the structures of distance `pred`, its `columns` but
    those of `changes` (column -> SQL value) copied. Returns the structure's id."""
    keys = [r for r in reg.db.rows("SELECT T.I_ZUVO, T.N FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE %s AND %s AND %s AND %s "
                                   "ORDER BY 1, 2" % (table, of("T"), cur("T"), cur("Z"), pick))
            if int(r[0]) in reg.s and reg.s[int(r[0])]["pred"] == pred]
    check(keys, "a record of %s on distance %d to copy" % (table, pred))
    i, n = int(keys[0][0]), int(keys[0][1])
    values = ", ".join(changes.get(c, "T." + c) for c in columns)
    await a.result("ExecuteSQL", "INSERT INTO IPI0.%s (%s) SELECT %s FROM IPI0.%s T WHERE T.I_ZUVO = %d AND T.N = %d "
                   "AND %s AND %s" % (table, ", ".join(columns), values, table, i, n, pick, cur("T")))
    return i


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
            # A guard timber replaced long ago: a version of its own that ended, which
            # no statement counts.
            await add_record(a, reg, "I_OXR", GUARD_COLUMNS, "T.C_TIP_OXR = 30", reg.distances(everything)[1],
                             {"N": "T.N + 1000", "L_OXR": "17.43", "DATE_ND": "DATE('2003-05-01')",
                              "DATE_KD": "DATE('2008-01-01')"})
            result = await run_job(a, GUARD, reg.selection(everything))
            check_guard(reg, everything, result, home, "%s, guard devices, the railway" % engine, True)
        if family_wanted("timber"):
            one = reg.ids(busiest_distance(reg, "I_BEAM"))
            result = await run_job(a, TIMBER, reg.selection(one))
            check_timber(reg, one, result, home, "%s, bridge timber, one distance" % engine, True, True)
            result = await run_job(a, TIMBER, reg.selection(everything))
            check_timber(reg, everything, result, home, "%s, bridge timber, the railway" % engine, True, True)
            # Preference 2004 other than 1: the timbers on ballastless decks are left out.
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (0, 2004, 0)")
            result = await run_job(a, TIMBER, reg.selection(one))
            check_timber(reg, one, result, home, "%s, bridge timber without ballastless decks, one distance" % engine,
                         False, False)
            result = await run_job(a, TIMBER, reg.selection(everything))
            check_timber(reg, everything, result, home, "%s, bridge timber without ballastless decks, the railway"
                         % engine, False, False)
        if family_wanted("decking"):
            one = reg.ids(busiest_distance(reg, "I_NASTIL"))
            result = await run_job(a, DECKING, reg.selection(one))
            check_decking(reg, one, result, home, "%s, decking, one distance" % engine, True)
            # Wooden decking replaced long ago (a version that ended) on the second
            # distance, and decking of another material (no column of its own) on the
            # first.
            preds = reg.distances(everything)
            await add_record(a, reg, "I_NASTIL", DECKING_COLUMNS, "T.C_MAT_N = 10", preds[1],
                             {"N": "T.N + 1000", "S": "41.37", "DATE_ND": "DATE('2004-03-01')",
                              "DATE_KD": "DATE('2009-07-01')"})
            await add_record(a, reg, "I_NASTIL", DECKING_COLUMNS, "T.C_MAT_N = 20", preds[0],
                             {"N": "T.N + 1001", "C_MAT_N": "50", "S": "23.19"})
            result = await run_job(a, DECKING, reg.selection(everything))
            check_decking(reg, everything, result, home, "%s, decking, the railway" % engine, True)
        if family_wanted("paint"):
            one = reg.ids(busiest_distance(reg, "I_V_MAT"))
            result = await run_job(a, PAINT, reg.selection(one))
            check_paint(reg, one, result, home, "%s, painting, one distance" % engine, True)
            result = await run_job(a, PAINT, reg.selection(everything))
            check_paint(reg, everything, result, home, "%s, painting, the railway" % engine, True)
            # The user's repainting period of the elements without their own.
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_PREF_OTHER (USER_ID, PREF_ID, ZAPUSH) VALUES (0, 0, 3)")
            result = await run_job(a, PAINT, reg.selection(everything))
            check_paint(reg, everything, result, home, "%s, painting with a period of 3 years" % engine, False, 3)
            # A selection without a distance: the summary with its year labels and totals.
            lone = everything[-1]
            await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET PRED_ID = -7 WHERE I_ZUVO = %d" % lone)
            result = await run_job(a, PAINT, reg.selection([lone]))
            book = Book(result, home, "%s-paint-no-distance" % engine, PAINT, "Состояние окрасочного слоя на мостах  ",
                        5)
            check_labels(book, "%s, painting without a distance" % engine, 4, 20)
            compare(book, "%s, painting without a distance" % engine,
                    [{1: "ИТОГО", **{c: 0.0 for c in range(2, 24)}}], 4, range(1, 24))
            await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET PRED_ID = %d WHERE I_ZUVO = %d"
                           % (reg.s[lone]["pred"], lone))
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the statements leave no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "laying", scenario_on, "e2e laying and painting statements")


if __name__ == "__main__":
    main()
