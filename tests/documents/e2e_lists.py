#!/usr/bin/python3
"""The statement lists end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL:
the server starts on a temporary home with the demo data, the demo administrator logs
in and requests every list kind (RequestDocument, polled to its end) over the current
structures of the first demo railway; each result's sheets become .xls workbooks (by
the server's conversion, zuvo-doc-workbooks), which python3-xlrd opens and LibreOffice
converts. Each workbook is checked against the database, read directly:

- "Перечень": one row per structure under its railway, distance and section headings;
- the bridge lists (railway bridges, road overpasses, footbridges): one block of rows per
  structure of the list's kind, as many rows as it has piers or spans (one without),
  each pier with its masonry volume and each span with its metal weight and concrete
  volume, the section written on a section's first structure only;
- the corridor lists (spans of 1907 and H7 norms, composite and prestressed spans, road
  overpasses and footbridges on the railway's balance): one record for the railway that
  has corridors, named after it, with the structures on its corridors that the kind
  selects, their spans (and supports), under corridor headings;
- the lists of weak and defective structures of the selection (bridges, culverts, every
  kind): one block per structure of the kind that the group rules (computed here, as
  the statement's end-to-end test does) find weak or defective, its reasons as the
  session's table of results records them, and its piers and spans, its one culvert
  row, or one row per element of its material records;
- the weak and defective structure lists of the railway with corridors (bridges and
  culverts on its corridors, every other structure off them): the same blocks over the
  whole railway's classification, which the session's table keeps after the build.

Usage: e2e_lists.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import datetime
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

import websockets
import xlrd

from e2e_common import (Client, as_bytes, check, family_part, family_wanted, last_part_of, run_on_both_engines,
                        structure_array)
from e2e_weak import RULES as WEAK_RULES, TITLES as WEAK_TITLES, cur as weak_current
from e2e_workbooks import libreoffice_csv, pdf_text, run_document_job, text_of

PASSWORD = "demo-pw-23"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
STRUCTURE_ROW = re.compile(r"^\d+ $")
# The long families run as several entries of CTest (FAMILIES of tests/documents/CMakeLists.txt).
BRIDGE_PARTS = 3
CORRIDOR_PARTS = 3

KIND_TABLES = {  # table: (scheme column, length column)
    "I_GDP": ("CHEMA", "DLINA_P"), "I_ADP": ("CXEMA", "L_POL"), "I_AQUED": ("CXEMA", "L_POL"),
    "I_MOSTTR": ("SX", "L_TR"), "I_PEM": ("CHEMA", "DLINA_P"), "I_POD_ST": (None, "DL"),
    "I_PTT": ("SX", "LP"), "I_TONEL": (None, "L_P"), "I_TRUBA": ("SX", "L_TR"),
}


def value(v):
    """A database value as the checks compare it: None for null (and empty text)."""
    return None if v is None or v == "" or v == "None" else v


def num(v):
    return None if value(v) is None else round(float(v), 3)


def cell(sheet, r, c):
    """A cell as text (a number-like text is held as a number), or "" beyond the sheet."""
    if r >= sheet.nrows or c >= sheet.ncols:
        return ""
    return text_of(sheet.cell_value(r, c))


def cell_num(sheet, r, c):
    v = cell(sheet, r, c)
    return None if v == "" else round(float(str(v).replace(",", ".")), 3)


class Register:
    """What the lists show, read from the server's database at today's date."""

    def __init__(self, db):
        today = datetime.date.today().isoformat()
        cur = "DATE_ND <= '%s' AND DATE_KD > '%s'" % (today, today)
        self.cur = cur
        self.structures = {}
        for r in db.rows("SELECT I_ZUVO, %s, C_ZUVO, KM, PKT, M, PUT, DAT_EXP, DOR_KOD, PCHM, SPCSTANP_KOD, UP_ID, "
                         "OWNER, N_ZUVO, N_DIST, LOCATION FROM IPI0.I_ZUVO WHERE %s" % (db.hex("H_I_ZUVO"), cur)):
            self.structures[int(r[0])] = dict(
                id=int(r[0]), key=bytes.fromhex(r[1]), kind=int(r[2]), km=int(r[3]), pkt=int(r[4]), m=num(r[5]),
                put=value(r[6]) or "", year=int(r[7]), dor=int(r[8]), pchm=value(r[9]), special=value(r[10]),
                up=value(r[11]), owner=int(r[12]), number=r[13], dist=int(r[14]), location=value(r[15]) or "")
        self.kind_names = dict((int(c), n) for c, n in db.rows("SELECT C_ZUVO, N_ZUVO FROM IPI0.S_ZUVO WHERE %s" % cur))
        self.railways = dict((int(c), n) for c, n in db.rows("SELECT DOR_KOD, NAME FROM IC00.DOR"))
        stations = dict((str(i), n) for i, n in db.rows("SELECT STAN_ID, NAME FROM IC00.H_STAN WHERE COR_TIP <> 'D' "
                                                        "AND %s" % cur))
        others = dict(((int(d), str(u)), n) for d, u, n in db.rows("SELECT DOR_KOD, UP_ID, NAME FROM IPI0.UP_OTHER"))
        units = dict((str(u), n) for u, n in db.rows("SELECT UP_ID, NAME FROM IC00.H_UP WHERE COR_TIP <> 'D' AND %s"
                                                      % cur))
        for s in self.structures.values():
            other = others.get((s["dor"], str(s["special"])))
            s["up_q"] = 2 if value(other) is not None else 1
            s["section"] = value(stations.get(str(s["pchm"]))) or value(other) or value(units.get(str(s["up"]))) or ""
        self.table_of = {}
        for table, (scheme, length) in KIND_TABLES.items():
            for r in db.rows("SELECT I_ZUVO, %s, %s FROM IPI0.%s WHERE %s" % (scheme or "''", length, table, cur)):
                if int(r[0]) in self.structures:
                    s = self.structures[int(r[0])]
                    s["table"], s["scheme"], s["length"] = table, value(r[1]) or "", num(r[2])
        self.elements = {}
        for table in ("I_OP", "I_ADOP", "I_PEOP", "I_PESXK", "I_PS", "I_ADPS", "I_PEPS"):
            extra = ", C_R_NAGR, C_MT_PS, C_NESK" if table == "I_PS" else ""
            rows = defaultdict(list)
            for r in db.rows("SELECT I_ZUVO, N_DET%s FROM IPI0.%s WHERE %s" % (extra, table, cur)):
                rows[int(r[0])].append(tuple([int(r[1])] + [value(v) and int(v) for v in r[2:]]))
            self.elements[table] = rows
        self.volumes = defaultdict(list)
        for r in db.rows("SELECT I_ZUVO, C_DET, N_DET, C_MAT, QUANT FROM IPI0.I_V_MAT WHERE %s" % cur):
            self.volumes[(int(r[0]), int(r[1]), int(r[2]))].append((int(r[3]), float(r[4])))
        self.corridor_of = dict((int(i), int(k)) for i, k in db.rows("SELECT I_ZUVO, PRI_TRACK FROM IPI0.I_ZUVO_PRI"))
        self.corridors = defaultdict(dict)
        for d, k, n, route in db.rows("SELECT DOR_KOD, PRI_TRACK, NAME, ROUTE FROM IPI0.S_PRI_TRACK"):
            self.corridors[int(d)][int(k)] = (n, route)
        self.cm_reasons = composite_reasons(db, today)

    def volume(self, sid, c_det, n_det, metal, with_facing=False):
        """The sum of an element's material rows: metal (10, 120, 130, 170; and 110 when
        with_facing) or everything but metal, stone facing and timber; None for none."""
        metals = {10, 120, 130, 170} | ({110} if with_facing else set())
        rows = [q for m, q in self.volumes.get((sid, c_det, n_det), [])
                if (m in metals if metal else m not in {10, 110, 120, 130, 170})]
        return round(sum(rows), 3) if rows else None


COMPOSITE_REASONS = [
    ("Категория пролетного строения по грузоподъемности больше 4", "PS.KATEGOR > 4"),
    ("Недостаточная грузоподъемность пролетного строения",
     "EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE {defect} AND D.C_DEF IN (2880, 1060))"),
    ("Дефекты пролетных строений, оказывающие влияние на грузоподъемность",
     "EXISTS (SELECT 1 FROM IPI0.I_DEF D JOIN IPI0.I_DEFWEAK W ON W.C_DEF = D.C_DEF AND W.N_GROUP = 2 "
     "WHERE {defect} AND D.C_ELEM >= 101030000000000 AND D.C_ELEM <= 101039999999999 AND D.KAT >= W.KAT)"),
    ("Перегруженное балластом пролетное строение",
     "EXISTS (SELECT 1 FROM IPI0.I_MP_B M WHERE M.I_ZUVO = PS.I_ZUVO AND M.H_I_ZUVO = PS.H_I_ZUVO "
     "AND M.C_DET = 20 AND M.N_DET = PS.N_DET AND (M.HB > 60 OR M.HB1 > 60) AND M.DATE_ND <= '{t}' "
     "AND M.DATE_KD > '{t}') AND EXISTS (SELECT 1 FROM IPI0.I_OGR O WHERE O.I_ZUVO = PS.I_ZUVO "
     "AND O.H_I_ZUVO = PS.H_I_ZUVO AND O.DATE_ND <= '{t}' AND O.DATE_KD > '{t}' "
     "AND (O.DATE_A IS NULL OR O.DATE_A > '{t}'))"),
    ("Не обеспечена поперечная устойчивость пути",
     "EXISTS (SELECT 1 FROM IPI0.I_DEF D JOIN IPI0.I_QUAL Q ON Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO "
     "AND Q.I_DEF = D.I_DEF WHERE {defect} AND D.C_DEF IN (160, 165) AND Q.C_QUAL IN (36, 40) AND Q.DATA = "
     "(SELECT MAX(Q2.DATA) FROM IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO "
     "AND Q2.I_DEF = D.I_DEF AND Q2.DATA <= '{t}'))"),
]


REASON_LISTS = ("Мосты со сталежелезобетонными ПС", "Мосты со преднапряженными плитными ПС")


def composite_reasons(db, today):
    """The reasons of defectiveness of each structure's current composite spans, as the
    composite-span list joins them: the five in order, a blank between each two."""
    defect = ("D.I_ZUVO = PS.I_ZUVO AND D.H_I_ZUVO = PS.H_I_ZUVO AND D.N_EL = PS.N_DET AND D.D_OBNAR <= '{t}' "
              "AND (D.D_REM IS NULL OR D.D_REM > '{t}')")
    found = defaultdict(lambda: [""] * len(COMPOSITE_REASONS))
    for n, (text, cond) in enumerate(COMPOSITE_REASONS):
        sql = ("SELECT DISTINCT PS.I_ZUVO FROM IPI0.I_PS PS WHERE PS.C_MT_PS = 170 AND PS.DATE_ND <= '{t}' "
               "AND PS.DATE_KD > '{t}' AND " + cond.replace("{defect}", defect)).replace("{t}", today)
        for (sid,) in db.rows(sql):
            found[int(sid)][n] = text
    return dict((sid, " ".join(r).strip()) for sid, r in found.items())


def blocks(sheet, first_row):
    """The structure blocks of a list sheet: (first row, rows, section of the block as
    written, corridor route above it); headings end a block and reset the section."""
    out, row, section, route = [], first_row, "", None
    last = sheet.nrows
    while row < last:
        first = cell(sheet, row, 1)
        if isinstance(first, str) and STRUCTURE_ROW.match(first):
            end = row + 1
            while end < last and cell(sheet, end, 1) == "" and any(cell(sheet, end, c) != "" for c in range(2, 17)):
                end += 1
            written = cell(sheet, row, 2)
            out.append(dict(row=row, rows=end - row, written=written, section=written or section, route=route))
            section = written or section
            row = end
        else:
            if first != "":
                route, section = first, ""
            row += 1
    return out


def check_elements(sheet, block, piers, spans, pier_cols, span_cols, label):
    """Pier rows (N_DET and its values) from column pier_cols[0], spans likewise."""
    check(block["rows"] == max(len(piers), len(spans), 1),
          "%s: %d rows for %d piers and %d spans, not %d" % (label, max(len(piers), len(spans), 1), len(piers),
                                                             len(spans), block["rows"]))
    for items, cols in ((piers, pier_cols), (spans, span_cols)):
        for i in range(block["rows"]):
            got = tuple(cell(sheet, block["row"] + i, c) for c in cols)
            if i < len(items):
                want = items[i]
                got = tuple([got[0] if isinstance(got[0], str) and not isinstance(want[0], int) else
                             (int(got[0]) if got[0] != "" else None)] +
                            [None if g == "" else round(float(g), 3) for g in got[1:]])
                check(got == want, "%s: element row %d is %s, not %s" % (label, i, got, want))
            else:
                check(all(g == "" for g in got), "%s: row %d has no element: %s" % (label, i, got))


def bridge_cases(reg):
    """The bridge lists over the selection: (document, kind table, piers table, spans table, kind column)."""
    return [("Ведомость мостов, опор и пролетных строений", "I_GDP", "I_OP", "I_PS", True),
            ("Ведомость а.д. путепроводов, опор и пролетных строений", "I_ADP", "I_ADOP", "I_ADPS", False),
            ("Ведомость пеш. мостов, опор и пролетных строений", "I_PEM", "I_PEOP", "I_PEPS", False)]


def check_bridge_list(reg, sheet, chosen, name, table, piers_table, spans_table, kind_col, label):
    off = 0 if kind_col else -1
    expected = [s for s in (reg.structures[i] for i in chosen) if s.get("table") == table]
    found = blocks(sheet, 6)
    check(len(found) == len(expected), "%s: %d structures, not %d" % (label, len(expected), len(found)))
    check(len(expected) > 0, "%s: the demo selection has structures of the kind" % label)
    # Grouped by section: each section's name once, on its first structure.
    names = [b["written"] for b in found if b["written"]]
    check(len(names) == len(set(names)), "%s: each section is written once: %s" % (label, names))
    by_section = defaultdict(list)
    for s in expected:
        by_section[s["section"]].append(s)
    for b_sections in (b["section"] for b in found):
        check(b_sections in by_section, "%s: section %r of the register" % (label, b_sections))
    for section, ss in by_section.items():
        ss.sort(key=lambda s: (s["up_q"], s["km"], s["pkt"], s["m"], s["id"]))
        rows = [b for b in found if b["section"] == section]
        check(len(rows) == len(ss), "%s: %d structures in section %s, not %d" % (label, len(ss), section, len(rows)))
        for n, (s, b) in enumerate(zip(ss, rows)):
            shown = (cell_num(sheet, b["row"], 4 + off), cell_num(sheet, b["row"], 5 + off),
                     cell(sheet, b["row"], 6 + off), cell(sheet, b["row"], 7 + off),
                     cell_num(sheet, b["row"], 8 + off), cell_num(sheet, b["row"], 9 + off))
            want = (s["km"], s["pkt"], s["put"], s["scheme"], s["year"], s["length"])
            check(shown == want, "%s: structure %d shows %s, not %s" % (label, s["id"], shown, want))
            check((b["written"] != "") == (n == 0), "%s: the section on its first structure only" % label)
            if kind_col:
                check(cell(sheet, b["row"], 3) == " " + reg.kind_names[s["kind"]], "%s: the kind" % label)
            piers = [(n_det, reg.volume(s["id"], 30, n_det, False))
                     for n_det, *_ in sorted(reg.elements[piers_table].get(s["id"], []))]
            spans = [(n_det, reg.volume(s["id"], 20, n_det, True), reg.volume(s["id"], 20, n_det, False))
                     for n_det, *_ in sorted(reg.elements[spans_table].get(s["id"], []))]
            check_elements(sheet, b, piers, spans, (10 + off, 11 + off), (12 + off, 13 + off, 14 + off),
                           "%s, structure %d" % (label, s["id"]))
    return len(expected)


def check_register_list(reg, sheet, chosen, label):
    """Every structure of the selection that has a passport row, by padded card number,
    each under the headings of its railway, distance and section."""
    expected = sorted((reg.structures[i] for i in chosen if "table" in reg.structures[i]),
                      key=lambda s: (s["number"].zfill(7), s["id"]))
    railway_headings = set("%d - %s" % (d, n) for d, n in reg.railways.items())
    heading, n = {}, 0
    for r in range(5, sheet.nrows):
        first = str(cell(sheet, r, 1))
        if not first:
            continue
        if not STRUCTURE_ROW.match(first):
            if first in railway_headings:
                heading = {"railway": first}
            elif first.startswith("ПЧ - ") or first.startswith("Цех: "):
                heading = {"railway": heading.get("railway"), "distance": first}
            else:
                heading["section"] = first
            continue
        check(n < len(expected), "%s: no more structures than %d" % (label, len(expected)))
        s = expected[n]
        n += 1
        check(first == "%d " % n, "%s: row number %s" % (label, first))
        check(cell(sheet, r, 3) == s["number"], "%s: the card number of %d" % (label, s["id"]))
        check(heading == {"railway": "%d - %s" % (s["dor"], reg.railways[s["dor"]]), "distance": "ПЧ - %d" % s["dist"],
                          "section": s["location"]},
              "%s: the headings over %d: %s" % (label, s["id"], heading))
        place = "%d, пк%d, %sм" % (s["km"], s["pkt"], ("%g" % s["m"]).replace(".", ","))
        check(cell(sheet, r, 4) == place, "%s: the place of %d: %r, not %r" % (label, s["id"], cell(sheet, r, 4), place))
        check(cell(sheet, r, 6) == " " + reg.kind_names[s["kind"]], "%s: the kind of %d" % (label, s["id"]))
    check(n == len(expected), "%s: %d structures, not %d" % (label, len(expected), n))
    return n


def check_register_print(reg, sheet, path, chosen, label):
    """LibreOffice prints the register with every text whole: the date line on one line,
    and each structure's "км, пк, м" within its own row: every word of it on the
    structure's line or the lines below it, before the next heading or structure (a row
    too low for its wrapped text leaves its last line on the next row's)."""
    text = pdf_text(path, layout=True)
    if text is None:
        print("skipped: LibreOffice or pdftotext is not installed")
        return
    date_line = "на %s г." % datetime.date.today().strftime("%d.%m.%Y")
    check(any(date_line in " ".join(line.split()) for line in text.splitlines()),
          "%s: the date line %r whole on one line" % (label, date_line))
    headings = set(str(cell(sheet, r, 1)) for r in range(5, sheet.nrows)
                   if cell(sheet, r, 1) != "" and not STRUCTURE_ROW.match(str(cell(sheet, r, 1))))
    lines = text.replace("\f", "\n\f\n").splitlines()
    row_start = re.compile(r"^\s*(\d+) ")
    places, three_digits = {}, 0
    for s in (reg.structures[i] for i in chosen if "table" in reg.structures[i]):
        places.setdefault(s["number"], []).append(
            "%d, пк%d, %sм" % (s["km"], s["pkt"], ("%g" % s["m"]).replace(".", ",")))
    shown = 0
    numbering = [str(i) for i in range(1, 10)]  # the column numbers under the headers
    for n, line in enumerate(lines):
        m = row_start.match(line)
        if not m or line.split() == numbering or any(h in line for h in headings):
            continue
        number = str(cell(sheet, next(r for r in range(5, sheet.nrows)
                                      if cell(sheet, r, 1) == "%s " % m.group(1)), 3))
        block = [line]
        for following in lines[n + 1:]:
            if (following == "\f" or row_start.match(following) or following.split() == numbering or
                    any(h in following for h in headings)):
                break
            block.append(following)
        words = " ".join(block).split()
        for place in places.get(number, []):
            check(all(w in words for w in place.split()),
                  "%s: the place %r of card %s whole within its row: %r" % (label, place, number, block))
            shown += 1
            three_digits += place.split(",")[0].isdigit() and int(place.split(",")[0]) >= 100
    check(shown == sum(len(p) for p in places.values()) and three_digits > 0,
          "%s: every structure's place printed (%d, %d with a three-digit kilometre)" % (label, shown, three_digits))


def corridor_cases():
    """(document, title, kind table, structure filter, piers, spans, column layout)."""
    def spans_where(cond):
        return lambda reg, s: [p for p in reg.elements["I_PS"].get(s["id"], []) if cond(p)]
    old = spans_where(lambda p: p[1] is not None and p[1] >= 100 and p[1] != 140)
    h7 = spans_where(lambda p: p[1] is not None and 40 <= p[1] < 100 and p[1] != 70)
    cm = spans_where(lambda p: p[2] == 170)
    psc = spans_where(lambda p: p[2] == 40 and p[3] == 50)
    return [
        ("Мосты с ПС 1907 г.", "I_GDP", old, False),
        ("Мосты с ПС под Н7 и ниже", "I_GDP", h7, False),
        ("Мосты со сталежелезобетонными ПС", "I_GDP", cm, False),
        ("Мосты со преднапряженными плитными ПС", "I_GDP", psc, False),
        ("Перечень а.д. путепроводов на балансе дороги", "I_ADP", None, True),
        ("Перечень пешеходных мостов", "I_PEM", None, True),
    ]


def check_corridor_list(reg, sheet, dor, title, table, spans_of, owned, label):
    expected = []
    for s in reg.structures.values():
        if s["dor"] != dor or s.get("table") != table or s["id"] not in reg.corridor_of:
            continue
        if owned and s["owner"] != 1:
            continue
        if spans_of and not spans_of(reg, s):
            continue
        expected.append(s)
    check(len(expected) > 0, "%s: the demo corridors hold structures of the kind" % label)
    found = blocks(sheet, 6)
    check(len(found) == len(expected), "%s: %d structures, not %d" % (label, len(expected), len(found)))
    check(cell(sheet, 2, 11) == "Дорога: " + reg.railways[dor], "%s: the railway line" % label)
    routes = reg.corridors[dor]
    off = -1 if owned else 0
    ordered = sorted(expected, key=lambda s: reg.corridor_of[s["id"]])
    previous_key = None
    for s, b in zip(ordered, sorted(found, key=lambda b: b["row"])):
        key = reg.corridor_of[s["id"]]
        check(b["route"] == routes[key][1], "%s: structure %d under its corridor's route %r, not %r"
              % (label, s["id"], routes[key][1], b["route"]))
        previous_key = key
    del previous_key
    # Each block matches one structure of its corridor by its place and figures.
    def shown(b):
        return (b["route"], cell_num(sheet, b["row"], 4 + off), cell_num(sheet, b["row"], 5 + off),
                cell(sheet, b["row"], 6 + off), cell(sheet, b["row"], 7 + off), cell_num(sheet, b["row"], 9 + off))
    want = sorted((routes[reg.corridor_of[s["id"]]][1], s["km"], s["pkt"], s["put"], s["scheme"], s["length"])
                  for s in expected)
    got = sorted(shown(b) for b in found)
    check(got == want, "%s: the structures shown are the register's: %s / %s" % (label, got[:2], want[:2]))
    # The elements of the structures that a place tells apart.
    reasons_checked = []
    by_place = defaultdict(list)
    for s in expected:
        by_place[(routes[reg.corridor_of[s["id"]]][1], s["km"], s["pkt"], s["put"], s["scheme"], s["length"])].append(s)
    for b in found:
        same = by_place[shown(b)]
        if len(same) != 1:
            continue
        s = same[0]
        if owned:
            piers_table, spans_table = ("I_ADOP", "I_ADPS") if table == "I_ADP" else ("I_PEOP", "I_PEPS")
            piers = [(n, reg.volume(s["id"], 30, n, False), reg.volume(s["id"], 30, n, True, True))
                     for n, *_ in sorted(reg.elements[piers_table].get(s["id"], []))]
            if table == "I_PEM":
                stairs = [("сх. %d" % n, reg.volume(s["id"], 50, n, False), reg.volume(s["id"], 50, n, True, True))
                          for n, *_ in sorted(reg.elements["I_PESXK"].get(s["id"], []))]
                piers = sorted([("оп. %d" % n, a, m) for n, a, m in piers] + stairs)
            spans = [(n, reg.volume(s["id"], 20, n, True), reg.volume(s["id"], 20, n, False))
                     for n, *_ in sorted(reg.elements[spans_table].get(s["id"], []))]
            check_elements(sheet, b, piers, spans, (10, 11, 12), (13, 14, 15), "%s, structure %d" % (label, s["id"]))
        else:
            spans = [(p[0], reg.volume(s["id"], 20, p[0], True), reg.volume(s["id"], 20, p[0], False))
                     for p in sorted(spans_of(reg, s))]
            check_elements(sheet, b, [], spans, (10, 11), (12, 13, 14), "%s, structure %d" % (label, s["id"]))
            if title in REASON_LISTS:
                check(cell(sheet, b["row"], 15) == reg.cm_reasons.get(s["id"], ""),
                      "%s, structure %d: the reasons %r, not %r" % (label, s["id"], reg.cm_reasons.get(s["id"], ""),
                                                                    cell(sheet, b["row"], 15)))
                reasons_checked.append(s["id"])
    if title == REASON_LISTS[0]:
        check(any(reg.cm_reasons.get(i) for i in reasons_checked),
              "%s: some structure shows a reason of defectiveness" % label)
    return len(expected)


DEFECT_LISTS = [  # (document, structures left in the selection, structures listed, element rows)
    ("Ведомость дефектных мостов", lambda s: s.get("table") == "I_GDP", lambda s: s.get("table") == "I_GDP",
     "bridge"),
    ("Ведомость дефектных труб", lambda s: 110 <= s["kind"] <= 160,
     lambda s: s.get("table") == "I_TRUBA" and 110 <= s["kind"] <= 160, "culvert"),
    ("Перечень слабых и дефектных сооружений", lambda s: True, lambda s: "table" in s, "element"),
]


def weak_members(db, reg):
    """The structures that some group rule of the weak and defective structures takes."""
    out = set()
    for rule in WEAK_RULES.values():
        out.update(int(r[0]) for r in db.rows("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND %s"
                                              % (weak_current("Z"), rule)))
    return out & set(reg.structures)


def element_names(db, reg):
    return dict((int(k), n) for k, n in db.rows("SELECT OBJECT_KOD, OBJECT_NAME FROM IC00.H_DIC_OBJECTS WHERE "
                                                "CLASS_ID = 1413 AND %s" % reg.cur))


def defect_elements(reg, names, s, rows):
    """The element rows a defect list shows for structure s."""
    if rows == "bridge":
        return None
    if rows == "culvert":
        def total(metal):
            parts = [reg.volume(s["id"], c, n, metal) for (i, c, n) in reg.volumes if i == s["id"]]
            parts = [p for p in parts if p is not None]
            return round(sum(parts), 3) if parts else None
        return [("сооружение", total(True), total(False))]
    out = []
    for (i, c, n) in sorted(k for k in reg.volumes if k[0] == s["id"]):
        name = names.get(c, "")
        out.append((name if name == "сход" else "%s №%d" % (name, n), reg.volume(i, c, n, True),
                    reg.volume(i, c, n, False)))
    return out


async def check_defect_list(a, reg, names, sheet, chosen, members, selected, keep, rows, label):
    expected = [reg.structures[i] for i in chosen if i in members and keep(reg.structures[i])]
    check(len(expected) > 0, "%s: the demo selection has weak or defective structures of the kind" % label)
    # The session's table holds this build's classification: the kind's structures of
    # the selection that some rule takes.
    kept = [reg.structures[i] for i in chosen if selected(reg.structures[i])]
    recorded = int(await a.result("GetSQLValue", "SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP1"))
    check(recorded == sum(1 for s in kept if s["id"] in members),
          "%s: %d rows in the table of results" % (label, recorded))
    found = blocks(sheet, 6)
    check(len(found) == len(expected), "%s: %d structures, not %d" % (label, len(expected), len(found)))
    check(cell(sheet, 4, 10) == "Дефекты", "%s: the column of the reasons" % label)

    def place(s):
        return (" " + reg.kind_names[s["kind"]], s["km"], s["pkt"], s["put"], s["scheme"], s["length"])

    def shown(b):
        r = b["row"]
        return (cell(sheet, r, 3), cell_num(sheet, r, 4), cell_num(sheet, r, 5), cell(sheet, r, 6),
                cell(sheet, r, 7), cell_num(sheet, r, 9))
    check(sorted(map(shown, found)) == sorted(map(place, expected)),
          "%s: the structures shown are the weak ones of the kind" % label)
    by_place = defaultdict(list)
    for s in expected:
        by_place[place(s)].append(s)
    checked = 0
    for b in found:
        same = by_place[shown(b)]
        if len(same) != 1:
            continue
        s = same[0]
        reasons = await a.result("GetSQLValue", "SELECT REASONS_ALL FROM SESSION.I_DEFWEAK_TMP1 WHERE I_ZUVO = %d"
                                 % s["id"])
        check(cell(sheet, b["row"], 10) == reasons and reasons,
              "%s, structure %d: the reasons %r, not %r" % (label, s["id"], reasons, cell(sheet, b["row"], 10)))
        elements = defect_elements(reg, names, s, rows)
        if elements is None:
            piers = [(n, reg.volume(s["id"], 30, n, False)) for n, *_ in sorted(reg.elements["I_OP"].get(s["id"], []))]
            spans = [(n, reg.volume(s["id"], 20, n, True), reg.volume(s["id"], 20, n, False))
                     for n, *_ in sorted(reg.elements["I_PS"].get(s["id"], []))]
            check_elements(sheet, b, piers, spans, (11, 12), (13, 14, 15), "%s, structure %d" % (label, s["id"]))
        else:
            check(b["rows"] == max(len(elements), 1), "%s, structure %d: %d rows, not %d"
                  % (label, s["id"], b["rows"], max(len(elements), 1)))
            for i, want in enumerate(elements):
                got = (cell(sheet, b["row"] + i, 11), cell_num(sheet, b["row"] + i, 12),
                       cell_num(sheet, b["row"] + i, 13))
                check(got == want, "%s, structure %d: element row %d is %s, not %s" % (label, s["id"], i, got, want))
        checked += 1
    check(checked > 0, "%s: some structure is told apart by its place" % label)
    return len(expected)


WEAK_LISTS = [  # (document, structures listed, element rows)
    ("Перечень слабых и дефектных мостов", lambda reg, s: s.get("table") == "I_GDP" and s["id"] in reg.corridor_of,
     "bridge"),
    ("Перечень слабых и дефектных труб", lambda reg, s: s.get("table") == "I_TRUBA" and s["id"] in reg.corridor_of,
     "culvert"),
    ("Перечень слабых и дефектных ЗУВО", lambda reg, s: "table" in s and s["id"] not in reg.corridor_of, "element"),
]

WEAK_ELEMENT_KINDS = {10: "сооружение", 20: "пролетное строение", 30: "опора", 40: "мостовое полотно", 50: "сход"}


def weak_reasons_shown(reasons):
    """The reasons as the weak lists write them: no leading "; ", no doubled ";" and no
    line break before a ";", trimmed."""
    t = reasons[2:] if reasons.startswith("; ") else reasons
    while ";;" in t or "\r\n;" in t:
        t = t.replace(";;", ";").replace("\r\n;", "")
    # A cell keeps a line break as one line feed.
    return t.strip().replace("\r\n", "\n")


def weak_elements(reg, s, rows):
    """The element rows a weak list shows for structure s (None: piers and spans)."""
    if rows == "bridge":
        return None
    if rows == "culvert":
        return defect_elements(reg, {}, s, "culvert")
    out = []
    for (i, c, n) in sorted(k for k in reg.volumes if k[0] == s["id"]):
        if c in WEAK_ELEMENT_KINDS:
            name = WEAK_ELEMENT_KINDS[c]
            out.append((name if c == 50 else "%s №%d" % (name, n), reg.volume(i, c, n, True),
                        reg.volume(i, c, n, False)))
    return out


NO_DATA = '"нет данных"'
RESTRICTION_REASON = 'ограничение: "%s", скорость %s км/ч, причина: "%s"'
SPEED_OF_CODE = {1: 5, 2: 15, 3: 25, 4: 45, 5: 60}


def regional(v):
    """A number as the regional settings write it (decimal comma, no trailing zeros)."""
    return ("%.15g" % float(v)).replace(".", ",")


def weak_groups(db, sid):
    return set(g for g, rule in WEAK_RULES.items()
               if db.rows("SELECT 1 FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = %d AND %s AND %s" % (sid, weak_current("Z"),
                                                                                            rule)))


async def prepare_weak_reasons(a, db, reg, dor):
    """A bridge on a corridor of railway dor that is in no group, with spans and without
    ballast or load restrictions, is given a restriction whose speed is not known (group 1)
    and a span with folding consoles (group 4). Its column "Дефекты", as the weak lists
    compose it: the group-1 restriction with "нет данных" in place of the missing speed,
    then group 4's title after its colon (a group without reason lines), in group order.
    Returns {structure: that text}."""
    today = datetime.date.today()
    for s in sorted(reg.structures.values(), key=lambda s: s["id"]):
        sid = s["id"]
        if (s["dor"] != dor or s.get("table") != "I_GDP" or sid not in reg.corridor_of or
                not reg.elements["I_PS"].get(sid) or weak_groups(db, sid)):
            continue
        if int(db.rows("SELECT (SELECT COUNT(*) FROM IPI0.I_MP_B M WHERE M.I_ZUVO = %d AND (M.HB > 60 OR M.HB1 > 60)) "
                       "+ (SELECT COUNT(*) FROM IPI0.I_OGRA G WHERE G.I_ZUVO = %d AND (G.OVG > 0 OR G.OVA > 0 OR "
                       "G.OPO > 0 OR G.OPA > 0 OR G.OPK > 0 OR G.O_S > 0))" % (sid, sid))[0][0]) > 0:
            continue
        break
    else:
        check(False, "the railway with corridors has a bridge on a corridor in no group, without thick ballast "
                     "or load restrictions")
    span = sorted(reg.elements["I_PS"][sid])[0][0]
    await a.result("ExecuteSQL", "INSERT INTO IPI0.I_OGR (I_ZUVO, H_I_ZUVO, N, WHY, NAG, V, DATE_N, DATE_A, DATE_ND, "
                                 "DATE_KD) SELECT I_ZUVO, H_I_ZUVO, 901, 'подмыв опоры', 25.5, NULL, '01.01.2020', NULL, "
                                 "'01.01.2000', '31.12.9999' FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND "
                                 "DATE_KD > '%s'" % (sid, today.strftime("%d.%m.%Y"), today.strftime("%d.%m.%Y")))
    await a.result("ExecuteSQL", "UPDATE IPI0.I_PS SET C_NESK = 140 WHERE I_ZUVO = %d AND N_DET = %d" % (sid, span))
    check(weak_groups(db, sid) == {1, 4}, "structure %d is in groups 1 and 4 now: %s" % (sid, weak_groups(db, sid)))
    # Group 1: one line per current restriction in force, a missing value said to be missing.
    lines = []
    for nag, v, why in db.rows("SELECT O.NAG, O.V, O.WHY FROM IPI0.I_OGR O WHERE O.I_ZUVO = %d AND %s AND "
                               "(O.DATE_A IS NULL OR O.DATE_A > '%s')" % (sid, weak_current("O"), today)):
        args = [NO_DATA if value(nag) is None else regional(nag),
                NO_DATA if value(v) is None else str(SPEED_OF_CODE[int(v)]),
                NO_DATA if value(why) is None else why]
        lines.append(RESTRICTION_REASON % tuple(args))
    check(len(lines) == 1 and NO_DATA in lines[0], "structure %d: its one restriction %s" % (sid, lines))
    group4 = WEAK_TITLES[3].split(":", 1)[1].strip()
    # The table's group columns: the last 63 characters written of each group's entry
    # ("; " and its reasons, the first of them after a blank).
    def last_piece(entry):
        return entry[(len(entry) - 1) // 63 * 63:]
    return {sid: ("; ".join(lines + [group4]), last_piece(";  " + lines[0]), last_piece("; " + group4))}


async def check_weak_list(a, reg, sheet, dor, members, keep, rows, label, told=None):
    railway = [s for s in reg.structures.values() if s["dor"] == dor]
    expected = [s for s in railway if s["id"] in members and keep(reg, s)]
    check(len(expected) > 0, "%s: the demo railway has weak or defective structures of the kind" % label)
    # The whole railway was classified, and the table of results stays for its readers.
    recorded = int(await a.result("GetSQLValue", "SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP1"))
    check(recorded == sum(1 for s in railway if s["id"] in members),
          "%s: %d rows in the table of results after the build" % (label, recorded))
    found = blocks(sheet, 6)
    check(len(found) == len(expected), "%s: %d structures, not %d" % (label, len(expected), len(found)))
    check(cell(sheet, 4, 10) == "Дефекты", "%s: the column of the reasons" % label)
    check(cell(sheet, 2, 11) == "Дорога: " + reg.railways[dor], "%s: the railway line" % label)

    def place(s):
        return (" " + reg.kind_names[s["kind"]], s["km"], s["pkt"], s["put"], s["scheme"], s["length"])

    def shown(b):
        r = b["row"]
        return (cell(sheet, r, 3), cell_num(sheet, r, 4), cell_num(sheet, r, 5), cell(sheet, r, 6),
                cell(sheet, r, 7), cell_num(sheet, r, 9))
    check(sorted(map(shown, found)) == sorted(map(place, expected)),
          "%s: the structures shown are the weak ones of the kind and place" % label)
    if rows != "element":
        check(all(b["route"] == reg.corridors[dor][reg.corridor_of[s["id"]]][1]
                  for b in found for s in expected if place(s) == shown(b)),
              "%s: each structure under its corridor's route" % label)
    by_place = defaultdict(list)
    for s in expected:
        by_place[place(s)].append(s)
    checked = 0
    for b in found:
        same = by_place[shown(b)]
        if len(same) != 1:
            continue
        s = same[0]
        reasons = await a.result("GetSQLValue", "SELECT REASONS_ALL FROM SESSION.I_DEFWEAK_TMP1 WHERE I_ZUVO = %d"
                                 % s["id"])
        if told and s["id"] in told:
            shown_text, reason1, reason4 = told[s["id"]]
            check(cell(sheet, b["row"], 10) == shown_text,
                  "%s, structure %d: the reasons %r, as the rules compose them %r"
                  % (label, s["id"], cell(sheet, b["row"], 10), shown_text))
            columns = await a.result("GetSQLValue", "SELECT REASON_1 || '|' || REASON_4 FROM SESSION.I_DEFWEAK_TMP1 "
                                     "WHERE I_ZUVO = %d" % s["id"])
            check(columns == reason1 + "|" + reason4,
                  "%s, structure %d: the group columns %r" % (label, s["id"], columns))
            told = dict((k, v) for k, v in told.items() if k != s["id"])
        check(reasons and cell(sheet, b["row"], 10) == weak_reasons_shown(reasons),
              "%s, structure %d: the reasons %r, not %r" % (label, s["id"], reasons, cell(sheet, b["row"], 10)))
        elements = weak_elements(reg, s, rows)
        if elements is None:
            piers = [(n, reg.volume(s["id"], 30, n, False), reg.volume(s["id"], 30, n, True, True))
                     for n, *_ in sorted(reg.elements["I_OP"].get(s["id"], []))]
            spans = [(n, reg.volume(s["id"], 20, n, True), reg.volume(s["id"], 20, n, False))
                     for n, *_ in sorted(reg.elements["I_PS"].get(s["id"], []))]
            check_elements(sheet, b, piers, spans, (11, 12, 13), (14, 15, 16), "%s, structure %d" % (label, s["id"]))
        else:
            check(b["rows"] == max(len(elements), 1), "%s, structure %d: %d rows, not %d"
                  % (label, s["id"], b["rows"], max(len(elements), 1)))
            for i, want in enumerate(elements):
                got = (cell(sheet, b["row"] + i, 11), cell_num(sheet, b["row"] + i, 12),
                       cell_num(sheet, b["row"] + i, 13))
                check(got == want, "%s, structure %d: element row %d is %s, not %s" % (label, s["id"], i, got, want))
        checked += 1
    check(checked > 0, "%s: some structure is told apart by its place" % label)
    check(not told, "%s: the structures whose reasons are composed here are listed: %s" % (label, told))
    check(not any("скорость  км/ч" in str(cell(sheet, b["row"], 10)) for b in found),
          "%s: no restriction without its speed" % label)
    return len(expected)


async def run_job(a, name, ids):
    result = await run_document_job(a, name, ids)
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the result is a record set, not %r" % (name, str(result)[:300]))
    return as_bytes(result)


def workbooks(result, home, tag):
    folder = tempfile.mkdtemp(prefix="lists-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(result)
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    return [tuple(line.split("\t", 1)) for line in out.splitlines()]


def open_and_convert(path, label):
    sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
    table = libreoffice_csv(path)
    if table is None:
        print("skipped: LibreOffice is not installed")
    else:
        check(len(table) > 0, "%s: LibreOffice converts the workbook" % label)
    return sheet, table


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            answer = await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.3", "e2e-lists")
            check(answer["items"][0] == 2, "the demo administrator is admitted")
            reg = Register(db)
            first_railway = min(s["dor"] for s in reg.structures.values())
            chosen = sorted(i for i, s in reg.structures.items() if s["dor"] == first_railway)
            ids = structure_array([(i, reg.structures[i]["key"]) for i in chosen])

            if family_wanted("register"):
                result = await run_job(a, "Перечень", ids)
                books = workbooks(result, home, "register")
                check(len(books) == 1 and books[0][1] == "Ведомость сооружений", "%s: one register sheet" % engine)
                sheet, table = open_and_convert(books[0][0], "Перечень")
                n = check_register_list(reg, sheet, chosen, "%s, Перечень" % engine)
                check_register_print(reg, sheet, books[0][0], chosen, "%s, Перечень" % engine)
                if table is not None:
                    check(sum(1 for r in table if r and STRUCTURE_ROW.match(r[1] if len(r) > 1 else "")) == n,
                          "%s: LibreOffice reads every structure row of the register" % engine)

            for name, table_name, piers, spans, kind_col in family_part("bridges", bridge_cases(reg), BRIDGE_PARTS):
                result = await run_job(a, name, ids)
                books = workbooks(result, home, table_name)
                check(len(books) == 1 and books[0][1] == name, "%s: one sheet named %s" % (engine, name))
                sheet, table = open_and_convert(books[0][0], name)
                n = check_bridge_list(reg, sheet, chosen, name, table_name, piers, spans, kind_col,
                                      "%s, %s" % (engine, name))
                print("%s: %s, %d structures" % (engine, name, n))

            corridor_railway = next(iter(reg.corridors))
            for title, table_name, spans_of, owned in family_part("corridors", corridor_cases(), CORRIDOR_PARTS):
                result = await run_job(a, title, ids)
                books = workbooks(result, home, "corridor")
                check([c for _, c in books] == ["%d %s" % (corridor_railway, title)],
                      "%s: one sheet, of the railway with corridors: %s" % (engine, [c for _, c in books]))
                sheet, table = open_and_convert(books[0][0], title)
                n = check_corridor_list(reg, sheet, corridor_railway, title, table_name, spans_of, owned,
                                        "%s, %s" % (engine, title))
                print("%s: %s, %d structures" % (engine, title, n))

            told = {}
            if family_wanted("weak"):
                told = await prepare_weak_reasons(a, db, reg, corridor_railway)
            if family_wanted("weak") or family_wanted("defects"):
                members = weak_members(db, reg)
                names = element_names(db, reg)
            for title, keep, rows in WEAK_LISTS if family_wanted("weak") else []:
                result = await run_job(a, title, ids)
                books = workbooks(result, home, "weak")
                check([c for _, c in books] == ["%d %s" % (corridor_railway, title)],
                      "%s: one sheet, of the railway with corridors: %s" % (engine, [c for _, c in books]))
                sheet, table = open_and_convert(books[0][0], title)
                n = await check_weak_list(a, reg, sheet, corridor_railway, members, keep, rows,
                                          "%s, %s" % (engine, title), told if rows == "bridge" else None)
                print("%s: %s, %d structures" % (engine, title, n))
            for name, selected, keep, rows in DEFECT_LISTS if family_wanted("defects") else []:
                result = await run_job(a, name, ids)
                books = workbooks(result, home, "defects")
                check(len(books) == 1 and books[0][1] == name, "%s: one sheet named %s" % (engine, name))
                sheet, table = open_and_convert(books[0][0], name)
                n = await check_defect_list(a, reg, names, sheet, chosen, members, selected, keep, rows,
                                            "%s, %s" % (engine, name))
                print("%s: %s, %d structures" % (engine, name, n))
            check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
                  "%s: the lists leave no selection rows" % engine)
            if last_part_of("corridors", CORRIDOR_PARTS):
                # With no priority corridors in the register the lists by corridor say so
                # instead of answering no sheet. (Last: the weak lists read the corridors.)
                db.write("DELETE FROM IPI0.S_PRI_TRACK")
                for title, _, _, _ in corridor_cases()[:1]:
                    result = await run_document_job(a, title, ids)
                    check(isinstance(result, str) and "S_PRI_TRACK" in result and title in result,
                          "%s: %s without corridors answers %r" % (engine, title, str(result)[:200]))
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "lists", scenario_on, "e2e statement lists")


if __name__ == "__main__":
    main()
