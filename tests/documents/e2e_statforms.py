#!/usr/bin/python3
"""The statistical forms end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL.
The server starts on a temporary home with the demo data.

"АГУ4_13" over every current structure of a railway: nine workbooks, "АГУ-4, таблица 13
А" to "И" in letter order; "АГО-1" the same nine as "АГО-1, таблица 12 А" to "И", each
with the block of the main and station tracks above the block of the access tracks (the
configured track sections go to the lower block). The cells of every table are compared
with figures computed here from the rows of the database by the form's rules (the report
date 1 January of the next year, the selection without the technological, not owned and
retired structures); a table list builds only its letters; the workbooks convert with
LibreOffice.

Usage: e2e_statforms.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, run_on_both_engines, structure_array
from e2e_workbooks import _office_folder, first_pdf_page, run_document_job as run_job

PASSWORD = "demo-pw-40"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
TODAY = datetime.date.today()
REPORT = datetime.date(TODAY.year + 1, 1, 1)
LETTERS = ["А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И"]
# The AGO-1 blocks' row offsets per table.
UPPER = [2, 1, 1, 1, 1, 1, 1, 1, 1]
LOWER = [17, 24, 30, 24, 19, 23, 19, 10, 29]
TITLES = ["А. ОБЩАЯ", "Б. ХАРАКТЕРИСТИКА", "В. МЕТАЛЛИЧЕСКИЕ", "Г. РАСПРЕДЕЛЕНИЕ", "Д. ТРУБЫ", "Е. ТОННЕЛИ",
          "Ж. ПЕРЕСЕЧЕНИЯ", "З. ОКРАСКА", "И. ДЕФЕКТНОСТЬ"]


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, REPORT, a, REPORT)


def num(v):
    return 0.0 if v in (None, "", "None") else float(v)


def opt(v):
    return None if v in (None, "", "None") else int(float(v))


def near(got, want, tol=0.006):
    return abs(got - want) <= tol * max(1.0, abs(want) / 100)


class Register:
    """The current structures at the report date and the rows the tables read."""

    def __init__(self, db):
        self.db = db
        self.s = {}
        for r in db.rows("SELECT Z.I_ZUVO, %s, Z.C_ZUVO, Z.OWNER, Z.TEMPORAL, Z.C_MAT_ZUVO, Z.D_OTS, Z.DAT_EXP, "
                         "Z.SPC_PUT_ID, Z.UP_ID, Z.PCHM, Z.SPCSTANP_KOD, Z.GOD_END, Z.DOR_KOD, Z.PRED_ID "
                         "FROM IPI0.I_ZUVO Z WHERE %s" % (db.hex("Z.H_I_ZUVO"), cur("Z"))):
            self.s[int(r[0])] = dict(id=int(r[0]), key=r[1], kind=int(r[2]), owner=opt(r[3]), temporal=opt(r[4]),
                                     mat=opt(r[5]), d_ots=None if r[6] in (None, "", "None") else float(r[6]),
                                     dat_exp=opt(r[7]), spc=opt(r[8]), up=opt(r[9]), pchm=r[10],
                                     spcstanp=opt(r[11]), god_end=opt(r[12]), dor=int(r[13]), pred=int(r[14]))
        prefs = {(int(r[0]), int(r[1])): num(r[2]) for r in db.rows("SELECT USER_ID, PREF_ID, ZAPUSH FROM "
                                                                   "IPI0.I_PREF_OTHER")}
        self.prefs = prefs
        # The special-track codes whose structures the AGO-1 form leaves out.
        self.no_track = {p for (u, p), v in prefs.items() if u == -1 and v == -1 and not 2010 <= p <= 2210}
        self.sections = [int(v) for (u, p), v in sorted(prefs.items()) if u == -1 and 2010 <= p <= 2210]

    def pref(self, pid, default):
        return self.prefs.get((0, pid), default)

    def rows(self, table, cols, cond="1 = 1"):
        """(I_ZUVO, cols...) of a table's rows valid at the report date."""
        return [(int(r[0]),) + tuple(r[1:]) for r in self.db.rows(
            "SELECT T.I_ZUVO%s FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE T.I_ZUVO = Z.I_ZUVO AND T.H_I_ZUVO = Z.H_I_ZUVO "
            "AND %s AND %s AND %s" % ("".join(", " + c for c in cols), table, cur("T"), cur("Z"), cond))]

    def selection(self, ids):
        return structure_array([(i, bytes.fromhex(self.s[i]["key"])) for i in ids])

    def filtered(self, ids):
        out = [i for i in ids if not (self.s[i]["owner"] == 0 and self.s[i]["kind"] != 85)]
        if self.pref(2000, 0) != 1:
            out = [i for i in out if self.s[i]["kind"] != 90]
        if self.pref(2216, 1) == 0:
            out = [i for i in out if self.s[i]["god_end"] is None or self.s[i]["god_end"] > REPORT.year]
        check(self.pref(2001, 1) == 1, "the demo data keep the configured sections in the statements")
        return out

    def in_section(self, i):
        s = self.s[i]
        return s["pchm"] in (None, "", "None") and any(
            (s["up"] == sec and s["spcstanp"] in (None, 0)) or s["spcstanp"] == -sec for sec in self.sections)

    def blocks(self, ids):
        """The AGO-1 blocks: main and station tracks, access tracks (the structures on a
        configured section move from the first to the second, beside those on access
        tracks)."""
        sel = [i for i in self.filtered(ids) if self.s[i]["spcstanp"] not in self.no_track]
        access = [i for i in sel if self.s[i]["spc"] in (16, 17)]
        main = [i for i in sel if self.s[i]["spc"] not in (16, 17)]
        if self.pref(2002, 1) == 1:
            moved = [i for i in main if self.in_section(i)]
            access = access + moved
            main = [i for i in main if i not in set(moved)]
        return main, access


# ---- the tables' figures, by the form's rules ----------------------------------------

def klass(s, c):
    """Railway-bridge classes: 0 permanent, 1 metal, 2 massive, 3 mixed, 4 temporary, -1 any."""
    perm = s["temporal"] != 1
    k, m = s["kind"], s["mat"]
    if c == -1:
        return True
    if c == 0:
        return perm
    if c == 4:
        return s["temporal"] == 1
    if c == 1:
        return perm and (k == 20 or (k in (55, 80, 90) and m == 1))
    if c == 2:
        return perm and (k in (10, 30) or (k in (55, 80, 90) and m in (0, 4)))
    return perm and (k == 40 or (k in (55, 80, 90) and m == 2))


class Tables:
    def __init__(self, reg, ids, ago):
        self.reg, self.ago = reg, ago
        self.ids = set(ids)
        s = reg.s
        self.gdp = [(i, num(l)) for i, l in reg.rows("I_GDP", ["T.DLINA_P"]) if i in self.ids]
        self.mat = [(i, int(c), int(n), int(m), num(q)) for i, c, n, m, q in
                    reg.rows("I_V_MAT", ["T.C_DET", "T.N_DET", "T.C_MAT", "T.QUANT"]) if i in self.ids]

    def a(self):
        reg, s = self.reg, self.reg.s
        cells = {}
        has = lambda table: {i for i, in reg.rows(table, []) if i in self.ids}
        gdp_ids, adp_ids, pem_ids = has("I_GDP"), has("I_ADP"), has("I_PEM")
        for k in range(5):
            rows = [l for i, l in self.gdp if klass(s[i], k)]
            cells[(2, 6 + k)] = len(rows)
            cells[(3, 6 + k)] = sum(rows)
        groups = [(20, 60, 70, 80, 90, 150), (30, 40, 140, 160), (40,), (50, 100), (10, 120, 130)]
        sources = [(6, lambda i: i in gdp_ids and klass(s[i], 0), "I_PS"),
                   (7, lambda i: klass(s[i], 1), "I_PS"), (8, lambda i: klass(s[i], 2), "I_PS"),
                   (9, lambda i: klass(s[i], 3), "I_PS"), (10, lambda i: i in gdp_ids and klass(s[i], 4), "I_PS")]
        if not self.ago:
            owned = lambda i: i in adp_ids and s[i]["owner"] == 1
            sources += [(11, owned, "I_ADPS"), (12, lambda i: owned(i) and s[i]["temporal"] != 1, "I_ADPS"),
                        (13, lambda i: owned(i) and s[i]["temporal"] == 1, "I_ADPS"),
                        (14, lambda i: i in pem_ids and s[i]["temporal"] != 1, "I_PEPS")]
        spans = {}
        for t in ("I_PS", "I_ADPS", "I_PEPS"):
            spans[t] = {(i, int(n)): int(m) for i, n, m in self.reg.rows(t, ["T.N_DET", "T.C_MT_PS"])
                        if i in self.ids and m not in (None, "", "None")}
        for row, ok, table in sources:
            for g, mats in enumerate(groups):
                cells[(4 + g, row)] = sum(q for i, c, n, m, q in self.mat if c == 30 and m in (0,) + mats and ok(i))
                col = 9 if g == 4 else 11 + 2 * g
                found = defaultdict(float)
                for i, c, n, m, q in self.mat:
                    if c != 20 or not ok(i) or (i, n) not in spans[table]:
                        continue
                    mt = spans[table][(i, n)]
                    if (g == 4 and m == 10 and mt in (10, 170)) or (g < 4 and m in mats and mt in mats):
                        found[(i, n)] += q
                cells[(col, row)] = len(found)
                cells[(col + 1, row)] = sum(found.values())
        if self.ago:
            for col in range(2, 19):
                cells[(col, 11)] = cells[(col, 6)] + cells[(col, 10)]
        return cells

    def b(self):
        s = self.reg.s
        cells = {}
        count = lambda rows, c: len([1 for i, l in rows if klass(s[i], c)])
        cells[(2, 6)] = count(self.gdp, 0) + count(self.gdp, 4)
        cells[(3, 6)] = sum(l for i, l in self.gdp if klass(s[i], 0) or klass(s[i], 4))
        # Count, full length, then the four classes.
        for k in range(1, 5):
            cells[(3 + k, 6)] = count(self.gdp, k)
        bands = [lambda l: l < 25, lambda l: 25 <= l <= 100, lambda l: 100 < l <= 300, lambda l: l > 300]
        tracks = lambda i: int(s[i]["d_ots"]) if s[i]["d_ots"] is not None else 1
        tbands = [(0, 2), (2, 3), (3, 300)]
        for b, ok in enumerate(bands):
            rows = [(i, l) for i, l in self.gdp if ok(l)]
            cells[(2, 8 + b)] = len(rows)
            cells[(3, 8 + b)] = sum(l for i, l in rows)
            for k in range(1, 5):
                cells[(3 + k, 8 + b)] = count(rows, k)
        for b, (lo, hi) in enumerate(tbands):
            rows = [(i, l) for i, l in self.gdp if lo <= tracks(i) < hi]
            cells[(2, 13 + b)] = len(rows)
            cells[(3, 13 + b)] = sum(l * tracks(i) for i, l in rows)
            for k in range(1, 5):
                cells[(3 + k, 13 + b)] = count(rows, k)
        if self.ago:
            for row in (8, 9, 10, 11, 13, 14, 15):
                cells[(2, row)] = sum(cells[(c, row)] for c in range(4, 8))
            for col in range(2, 8):
                cells[(col, 6)] = sum(cells[(col, r)] for r in range(8, 12))
        return cells

    def g(self):
        s = self.reg.s
        cells = {}
        ranges = [(1, 1883), (1884, 1896), (1897, 1907), (1908, 1922), (1923, 1932), (1933, 1940), (1941, 1945),
                  (1946, 1955), (1956, 1965), (1966, 1970), (1971, 3000)]
        for r in range(12):
            if r < 11:
                rows = [(i, l) for i, l in self.gdp if s[i]["dat_exp"] is not None and
                        ranges[r][0] <= s[i]["dat_exp"] <= ranges[r][1]]
            else:
                rows = [(i, l) for i, l in self.gdp if not s[i]["dat_exp"]]
            for k, c in enumerate([-1, 1, 2, 3, 4]):
                sel = [l for i, l in rows if klass(s[i], c)]
                cells[(2 + 2 * k, 9 + r)] = len(sel)
                cells[(3 + 2 * k, 9 + r)] = sum(sel)
        for col in range(2, 12):
            cells[(col, 21)] = sum(cells[(col, r)] for r in range(9, 21))
        if self.ago:
            for r in range(9, 21):
                cells[(2, r)] = sum(cells[(c, r)] for c in (4, 6, 8, 10))
                cells[(3, r)] = sum(cells[(c, r)] for c in (5, 7, 9, 11))
        return cells

    def zh(self):
        reg, s = self.reg, self.reg.s
        cols = [lambda x: x["temporal"] != 1, lambda x: x["temporal"] != 1 and x["mat"] in (0, 4),
                lambda x: x["temporal"] != 1 and x["mat"] == 1, lambda x: x["temporal"] != 1 and x["mat"] == 2,
                lambda x: x["temporal"] == 1]
        rows = {}
        typprep = {int(r[0]): opt(r[1]) for r in reg.db.rows("SELECT Z.I_ZUVO, Z.C_TYPPREP FROM IPI0.I_ZUVO Z "
                                                            "WHERE %s" % cur("Z"))}
        limit = 50 if self.ago else 0
        rows[8] = [(i, 1) for i, l in self.gdp if s[i]["kind"] == 80 and (typprep[i] or 40) >= limit]
        adp = [(i, 1) for i, in reg.rows("I_ADP", []) if i in self.ids]
        rows[9] = [(i, 1) for i, v in adp if (s[i]["owner"] or 0) == 1]
        rows[10] = [(i, 1) for i, v in adp if (s[i]["owner"] or 0) == 0]
        pem = [(i, num(l)) for i, l in reg.rows("I_PEM", ["T.DLINA_P"]) if i in self.ids]
        ways = [(i, num(l)) for i, l in reg.rows("I_PESXK", ["T.DL_KS"]) if i in self.ids]
        cells = {}
        tun = [(i, num(l)) for i, l in reg.rows("I_TRUBA", ["T.L_TR"], "Z.C_ZUVO = 165") if i in self.ids]
        app = defaultdict(float)
        for i, l in reg.rows("I_PETSXK", ["T.DL_PR"]):
            app[i] += num(l)
        for k, ok in enumerate(cols):
            col = 2 + k
            for row in (8, 9, 10):
                cells[(col, row)] = len([1 for i, v in rows[row] if ok(s[i])])
            cells[(col, 11)] = len([1 for i, l in pem if ok(s[i])])
            cells[(col, 12)] = sum(l for i, l in pem if ok(s[i]))
            cells[(col, 13)] = cells[(col, 12)] + sum(l for i, l in ways if ok(s[i]))
            cells[(col, 14)] = len([1 for i, l in tun if ok(s[i])])
            cells[(col, 15)] = sum(l for i, l in tun if ok(s[i]))
            cells[(col, 16)] = sum(l + app[i] for i, l in tun if ok(s[i]))
        if self.ago:
            for row in range(8, 17):
                cells[(2, row)] = sum(cells[(c, row)] for c in range(3, 7))
        return cells

    def e(self):
        reg, s = self.reg, self.reg.s
        cells = {}
        ton = [(i, num(l)) for i, l in reg.rows("I_TONEL", ["T.L_P"]) if i in self.ids]
        tracks = lambda i: s[i]["d_ots"] if s[i]["d_ots"] is not None else 1
        sections = defaultdict(list)
        for i, l, k in reg.rows("I_YCHTR", ["T.L_TR", "T.KOL_OTV"]):
            sections[i].append((num(l), opt(k) if opt(k) is not None else 1))
        tr = [(i, num(l)) for i, l in reg.rows("I_TRUBA", ["T.L_TR"]) if i in self.ids]
        dev = lambda i: sum(l * k for l, k in sections[i])

        def put(row, rows):
            cells[(2, row)] = len(rows)
            cells[(3, row)] = sum(r[1] for r in rows)
            cells[(4, row)] = sum(r[2] for r in rows)
        for base, kind in ((7, 210), (10, 240)):
            mine = [(i, l) for i, l in ton if s[i]["kind"] == kind]
            put(base, [(i, l, l * tracks(i)) for i, l in mine])
            put(base + 1, [(i, l, l) for i, l in mine if s[i]["d_ots"] in (None, 1)])
            put(base + 2, [(i, l, 2 * l) for i, l in mine if s[i]["d_ots"] == 2])
        for row, kind in ((13, 184), (14, 182), (19, 180)):
            put(row, [(i, l, dev(i)) for i, l in tr if s[i]["kind"] == kind and sections[i]])
        aq = [(i, num(l), num(l)) for i, l in reg.rows("I_AQUED", ["T.L_POL"]) if i in self.ids]
        aq += [(i, sum(l for l, k in sections[i]), dev(i)) for i in self.ids
               if s[i]["kind"] == 280 and sections[i]]
        put(15, aq)
        put(16, [(i, l, dev(i) if sections[i] else l) for i, l in tr if s[i]["kind"] == 250])
        put(17, [(i, num(l), num(l) * (opt(k) if opt(k) is not None else 1))
                 for i, l, k in reg.rows("I_PTT", ["T.LP", "T.KOL_OTV"]) if i in self.ids])
        put(18, [(i, num(l), num(l)) for i, l in reg.rows("I_POD_ST", ["T.DL"]) if i in self.ids])
        put(20, [(i, num(l), num(l)) for i, l in reg.rows("I_SELESPUSK", ["T.L"], "Z.C_ZUVO = 260")
                 if i in self.ids])
        return cells

    def d_pipes(self):
        reg, s = self.reg, self.reg.s
        cells = {}
        sections = defaultdict(float)
        for i, l, k in reg.rows("I_YCHTR", ["T.L_TR", "T.KOL_OTV"]):
            sections[i] += num(l) * (opt(k) if opt(k) is not None else 1)
        tr = [(i, num(l)) for i, l in reg.rows("I_TRUBA", ["T.L_TR"]) if i in self.ids]
        kinds = [(150,), (120, 130), (110,), (160,), (140,)]
        metal = (10, 120, 130)
        for k, ks in enumerate(kinds):
            mine = [(i, l) for i, l in tr if s[i]["kind"] in ks]
            ids = {i for i, l in mine}
            vals = [len(mine), sum(l for i, l in mine),
                    sum(q for i, c, n, m, q in self.mat if i in ids and c in range(10, 101, 10) and m not in metal),
                    sum(q for i, c, n, m, q in self.mat if i in ids and c in range(10, 101, 10) and m in metal),
                    sum(sections[i] for i, l in mine)]
            for r, v in enumerate(vals):
                cells[(3 + k, 8 + r)] = v
        for r in range(5):
            cells[(2, 8 + r)] = sum(cells[(c, 8 + r)] for c in range(3, 8))
        # The tray counts of the classes of one material alone.
        trays = [(i, l) for i, l in tr if s[i]["kind"] == 170]
        row = 14 if self.ago else 19
        for col, mat in ((3, 1), (6, 3), (7, 2)):
            cells[(col, row)] = len([1 for i, l in trays if s[i]["mat"] == mat])
            cells[(col, row + 1)] = sum(l for i, l in trays if s[i]["mat"] == mat)
        if not self.ago:
            cells[(2, row)] = len(trays)
            cells[(2, row + 1)] = sum(l for i, l in trays)
            # The bridge-pipes by the structure's material: the columns 2..7 take every one,
            # metal (1), stone and concrete (4), reinforced concrete (0), timber (3), mixed
            # (2); volumes of the non-metal materials (every material of stone, concrete and
            # timber ones, none of metal ones), masses of the metal (every material of the
            # metal ones, none of stone, concrete and timber ones).
            pipes = [(i, num(l)) for i, l in reg.rows("I_MOSTTR", ["T.L_TR"]) if i in self.ids]
            mats = [None, 1, 4, 0, 3, 2]
            for k, mat in enumerate(mats):
                mine = [(i, l) for i, l in pipes if mat is None or s[i]["mat"] == mat]
                ids = {i for i, l in mine}
                details = [(m, q) for i, c, n, m, q in self.mat if i in ids and c == 10]
                cells[(2 + k, 14)] = len(mine)
                cells[(2 + k, 15)] = sum(l for i, l in mine)
                if mat == 1:
                    volume, mass = 0.0, sum(q for m, q in details)
                elif mat in (4, 0, 3):
                    volume, mass = sum(q for m, q in details), 0.0
                else:
                    volume = sum(q for m, q in details if m not in metal)
                    mass = sum(q for m, q in details if m in metal)
                cells[(2 + k, 16)] = volume
                cells[(2 + k, 17)] = mass
        return cells

    def v(self):
        reg = self.reg
        cells = {}
        classes = [(0, 3), (3, 12), (12, 16), (16, 20), (20, 25), (25, 30), (30, 40), (40, 50), (50, 60), (60, 70),
                   (70, 80), (80, 90), (90, 100), (100, 110), (110, 130), (130, 150), (150, 160), (160, 9999)]
        spans = {(i, int(n)): (num(r), num(l), opt(rn), opt(ng)) for i, n, r, l, rn, ng, mt in reg.rows(
            "I_PS", ["T.N_DET", "T.DLINA_R", "T.DLINA_P", "T.C_R_RN", "T.C_R_NAGR", "T.C_MT_PS"])
            if i in self.ids and opt(mt) in (10, 170)}
        joined = [(spans[(i, n)], q) for i, c, n, m, q in self.mat if c == 20 and m == 10 and (i, n) in spans]
        totals = defaultdict(float)
        for c, (lo, hi) in enumerate(classes):
            mine = [(sp, q) for sp, q in joined if lo <= sp[0] < hi]
            cells[(2, 7 + c)] = len(mine)
            cells[(3, 7 + c)] = sum(q for sp, q in mine)
            cells[(24, 7 + c)] = sum(sp[1] for sp, q in mine)
            # Norms 140 and 150 (up to 1884), 130 (1896).
            cells[(4, 7 + c)] = len([1 for sp, q in mine if sp[2] in (140, 150)])
            cells[(6, 7 + c)] = len([1 for sp, q in mine if sp[2] == 130])
            for col in (2, 3, 4, 6, 24):
                totals[col] += cells[(col, 7 + c)]
        for col, v in totals.items():
            cells[(col, 25)] = v
        return cells

    def i_col2(self):
        reg = self.reg
        cells = {}
        spans = {}
        for t in ("I_PS", "I_ADPS", "I_PEPS"):
            for i, n, m in reg.rows(t, ["T.N_DET", "T.C_MT_PS"]):
                if i in self.ids:
                    spans.setdefault((i, int(n)), []).append(opt(m))
        for row, mats in ((6, (30, 40)), (7, (20, 60, 70, 80, 90, 150)), (8, (10, 170))):
            cells[(2, row)] = sum(q * len([1 for mt in spans.get((i, n), []) if mt in mats])
                                  for i, c, n, m, q in self.mat if c == 20 and m in mats)
        cells[(2, 9)] = sum(q for i, c, n, m, q in self.mat if c == 30 and m not in (10, 170))
        cells[(2, 26)] = sum(q for i, c, n, m, q in self.mat if c == 80 and m == 10)
        cells[(2, 27)] = sum(q for i, c, n, m, q in self.mat if c == 80 and m in (50, 100))
        k = 1000.0 if self.ago else 1.0
        kontr = [(i, opt(c), num(v)) for i, c, v in reg.rows("I_KONTR", ["T.C_KONTR", "T.V_KP"]) if i in self.ids]
        oxr = [(i, opt(c), num(v)) for i, c, v in reg.rows("I_OXR", ["T.C_TIP_OXR", "T.L_OXR"]) if i in self.ids]
        cells[(2, 19)] = sum(v for i, c, v in kontr if c == 30) / k
        cells[(2, 20)] = sum(v for i, c, v in kontr if c in (10, 20)) / k
        cells[(2, 21)] = sum(v for i, c, v in oxr if c == 30) / k
        cells[(2, 22)] = sum(v for i, c, v in oxr if c in (10, 20)) / k
        nastil = [(i, opt(c), num(v)) for i, c, v in reg.rows("I_NASTIL", ["T.C_MAT_N", "T.S"]) if i in self.ids]
        cells[(2, 15)] = sum(v for i, c, v in nastil if c == 10) / k
        cells[(2, 16)] = sum(v for i, c, v in nastil if c in (20, 40)) / k
        cells[(2, 17)] = sum(v for i, c, v in nastil if c == 30) / k
        beams = [(i, opt(c), num(n) * num(d)) for i, c, n, d in reg.rows("I_BEAM", ["T.C_MAT_P", "T.N_B1", "T.D_B1"])
                 if i in self.ids]
        cells[(2, 11)] = sum(v for i, c, v in beams if c == 50) / k
        cells[(2, 12)] = sum(v for i, c, v in beams if c == 10) / k
        devices = sum(num(v) for i, v in reg.rows("I_MP_MB", ["T.K_YP"]) if i in self.ids)
        devices += sum(num(v) for i, v in reg.rows("I_MP_GBP", ["T.K_YP"]) if i in self.ids)
        cells[(2, 23)] = devices
        return cells

    def i_col3_any(self):
        """Column 3 of the rows that count defects whatever their category: the volumes of
        the defects open at the report date."""
        reg = self.reg
        rows = reg.db.rows(
            "SELECT D.I_ZUVO, D.I_DEF, D.C_DEF, D.C_ELEM, D.N_EL, D.N_PUT, V.V_DEF, V.C_UNIT FROM IPI0.I_DEF D, "
            "IPI0.I_V_DEF V WHERE V.I_ZUVO = D.I_ZUVO AND V.I_DEF = D.I_DEF AND %s AND D.D_OBNAR <= '%s' AND "
            "(D.D_REM IS NULL OR D.D_REM > '%s')" % (cur("V"), REPORT, REPORT))
        defects = [(int(i), int(d), int(c), int(float(e)), opt(n), opt(p), num(v), opt(u)) for i, d, c, e, n, p, v, u in
                   rows if int(i) in self.ids]
        mb = {(i, int(n), opt(p)) for i, n, p in reg.rows("I_MP_MB", ["T.N_DET", "T.ID_PUT"])}
        nast = defaultdict(list)
        for i, n, t, m in reg.rows("I_NASTIL", ["T.N_DET", "T.C_TIP_NAST", "T.C_MAT_N"]):
            nast[(i, int(n))].append((opt(t), opt(m)))
        kontr = {(i, opt(p)) for i, p in reg.rows("I_KONTR", ["T.ID_PUT"], "T.C_KONTR = 30")}
        look = {(i, int(n)) for i, n in reg.rows("I_LOOK", ["T.N"])}
        devmat = {(i, n, m) for i, c, n, m, q in self.mat if c == 80}
        k = 1000.0 if self.ago else 1.0
        cells = defaultdict(float)
        for i, d, c, e, n, p, v, u in defects:
            if c in (285, 290, 330) and 101010300000000 <= e <= 101010399999999 and (i, n, p) in mb:
                cells[(3, 11)] += round(v / k, 3 if self.ago else 2)
            if c in (255, 260, 265, 785, 830, 835, 840, 845, 850, 855, 4465, 4470, 4475):
                for t, m in nast.get((i, n), []):
                    ok = (t == 1 and e in (101010900000000, 101010500000000, 101130300000000, 105010104000000,
                                           105010205000000, 105050300000000)) or \
                         (t == 2 and e in (101010300000000, 101010400000000, 101010500000000))
                    row = {10: 15, 20: 16, 40: 16, 30: 17}.get(m)
                    if ok and row:
                        cells[(3, row)] += round(v / k, 3 if self.ago else 2)
                        break
            if c in (660, 670, 675, 685, 700) and (i, p) in kontr:
                cells[(3, 19)] += round(v / k, 3 if self.ago else 2)
            if c == 3700 and u == 10:
                no = n if n else 1
                if (i, no) in look:
                    if any((i, no, m) in devmat for m in (10, 120, 130)):
                        cells[(3, 26)] += round(v, 2)
                    if any((i, no, m) in devmat for m in (50, 100)):
                        cells[(3, 27)] += round(v, 2)
        for key in ((3, 11), (3, 15), (3, 16), (3, 17), (3, 19), (3, 26), (3, 27)):
            cells.setdefault(key, 0.0)
        return cells

    def latest_categories(self):
        """The category of every defect of the selection open at the report date: the
        greater of its latest assessment (the records of the latest date not after the
        report date among those of the same parameter) and its latest quality record."""
        db = self.reg.db

        def latest(records, grouped):
            best = {}
            for key, recs in records.items():
                kats = []
                for name, data, kat in recs:
                    same = [d for n, d, k in recs if (n == name or not grouped) and d <= str(REPORT)]
                    if same and data == max(same):
                        kats.append(kat)
                if kats:
                    best[key] = max(kats)
            return best
        stepr = defaultdict(list)
        for i, d, n, data, k in db.rows("SELECT I.I_ZUVO, I.I_DEF, T.N_STEPR, I.DATA, T.KAT FROM IPI0.I_STEPR I, "
                                        "IPI0.S_STEPR T WHERE T.C_STEPR = I.C_STEPR"):
            if data not in (None, "", "None"):
                stepr[(int(i), int(d))].append((n, str(data)[:10], num(k)))
        qual = defaultdict(list)
        for i, d, data, k in db.rows("SELECT I.I_ZUVO, I.I_DEF, I.DATA, T.KAT FROM IPI0.I_QUAL I, IPI0.S_QUAL T WHERE "
                                     "T.C_QUAL = I.C_QUAL"):
            if data not in (None, "", "None"):
                qual[(int(i), int(d))].append(("", str(data)[:10], num(k)))
        s_kat, q_kat = latest(stepr, True), latest(qual, False)
        out = {}
        for i, key, d, c, e, n, p in db.rows(
                "SELECT D.I_ZUVO, %s, D.I_DEF, D.C_DEF, D.C_ELEM, D.N_EL, D.N_PUT FROM IPI0.I_DEF D WHERE D.D_OBNAR <= "
                "'%s' AND (D.D_REM IS NULL OR D.D_REM > '%s')" % (db.hex("D.H_I_ZUVO"), REPORT, REPORT)):
            i, d = int(i), int(d)
            # The defects of the selected versions.
            if i not in self.ids or key != self.reg.s[i]["key"]:
                continue
            sk, qk = s_kat.get((i, d), 0), q_kat.get((i, d), 0)
            out[(i, d)] = dict(code=opt(c), elem=int(float(e)) if e not in (None, "", "None") else 0, n_el=opt(n),
                               put=opt(p), kat=sk if sk > qk else qk)
        return out

    def i_col3_graded(self):
        """Column 3 of the rows that count by the defects' categories: reinforced-concrete
        spans (6), supports (9), waterproofing (10) and cavities of the deck (23)."""
        reg = self.reg
        defects = self.latest_categories()
        volumes = defaultdict(float)
        for i, d, v in reg.rows("I_V_DEF", ["T.I_DEF", "T.V_DEF"]):
            volumes[(i, int(d))] += num(v)
        rail, foot = (101030000000000, 101030600000000), (105010000000000, 105010205000000)
        inside = lambda e, r: r[0] <= e <= r[1]
        on = defaultdict(list)
        for (i, d), x in defects.items():
            on[(i, x["n_el"])].append(((i, d), x))
        cells = {}
        # Row 6.
        total = 0.0
        for table, rng in (("I_PS", rail), ("I_ADPS", rail), ("I_PEPS", foot)):
            spans = {(i, int(n)) for i, n, m in reg.rows(table, ["T.N_DET", "T.C_MT_PS"])
                     if i in self.ids and opt(m) in (30, 40)}
            for (i, n) in spans:
                here = on.get((i, n), [])
                if any(x["kat"] == 3 and inside(x["elem"], rng) for k, x in here):
                    total += sum(q for j, c, nn, m, q in self.mat if j == i and c == 20 and nn == n and m in (30, 40))
                blocked = any(x["kat"] == 3 and inside(x["elem"], (101030000000000, 101030102020000)) for k, x in here)
                if not blocked:
                    total += sum(volumes[k] for k, x in here if x["kat"] == 2 and x["code"] in (1260, 1265, 1275) and
                                 inside(x["elem"], rng))
        cells[(3, 6)] = total
        # Row 9.
        total = 0.0
        op_range = lambda e: inside(e, (101050000000000, 101050107000000)) and e != 101050105000000
        for table, rng in (("I_OP", op_range), ("I_ADOP", op_range),
                           ("I_PEOP", lambda e: inside(e, (105040000000000, 105040104000000)))):
            for (i, n) in {(i, int(n)) for i, n in reg.rows(table, ["T.N_DET"]) if i in self.ids}:
                here = on.get((i, n), [])
                if any(x["kat"] == 3 and rng(x["elem"]) for k, x in here):
                    total += sum(q for j, c, nn, m, q in self.mat if j == i and c == 30 and nn == n and
                                 m not in (10, 170))
                else:
                    total += sum(volumes[k] for k, x in here if x["kat"] == 2 and
                                 x["code"] in (2360, 2670, 2685, 2778, 3100) and rng(x["elem"]))
        cells[(3, 9)] = total
        # Row 10: each span once.
        total = 0.0
        for table, rng in (("I_PS", rail), ("I_ADPS", rail), ("I_PEPS", foot)):
            for i, n, l in {(i, int(n), num(l)) for i, n, l in reg.rows(table, ["T.N_DET", "T.DLINA_P"])
                            if i in self.ids}:
                if any((x["code"] == 3915 or (x["code"] == 1240 and x["kat"] >= 2)) and
                       (inside(x["elem"], rng) or inside(x["elem"], (101000000000000, 101010600000000)))
                       for k, x in on.get((i, n), [])):
                    total += l
        cells[(3, 10)] = total * 4 if self.ago else total
        # Row 23: pieces in both forms.
        cells[(3, 23)] = sum(volumes[k] for k, x in defects.items() if x["kat"] == 3 and
                             x["code"] in range(550, 616, 5))
        return cells

    def z_total(self):
        """Table З, the metal tonnage per distance (column 20): the steel of the steel
        elements (steel spans of railway bridges, footbridges and road overpasses, their
        piers) of the owned structures, without kind 100 and temporary ones."""
        s, reg = self.reg.s, self.reg
        elements = set()
        for table in ("I_PS", "I_PEPS", "I_ADPS"):
            elements |= {(i, 20, int(n)) for i, n, m in reg.rows(table, ["T.N_DET", "T.C_MT_PS"])
                         if opt(m) in (10, 170)}
        for table in ("I_OP", "I_PEOP", "I_ADOP"):
            elements |= {(i, 30, int(n)) for i, n in reg.rows(table, ["T.N_DET"])}
        per = defaultdict(float)
        for i, c, n, m, q in self.mat:
            if m == 10 and (i, c, n) in elements and (s[i]["owner"] or 0) > 0 and s[i]["kind"] != 100 and \
                    s[i]["temporal"] != 1:
                per[s[i]["pred"]] += q
        return per


# ---- reading the workbooks -------------------------------------------------------------

def workbooks(result, home, tag):
    folder = tempfile.mkdtemp(prefix="statforms-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    return [tuple(line.split("\t", 1)) for line in out.splitlines()]


class Sheet:
    """A workbook's sheet addressed by the client columns and rows of the form."""

    def __init__(self, path, title, first):
        self.path = path
        self.first = first
        self.sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
        sh = self.sheet
        where = [(r, c) for r in range(sh.nrows) for c in range(sh.ncols)
                 if isinstance(sh.cell_value(r, c), str) and sh.cell_value(r, c).startswith(title)]
        check(where, "%s: the title %r" % (path, title))
        # The title stands in client column 1, row `first` + 1 (the first block's offset).
        self.r0, self.c0 = where[0][0], where[0][1] - 1

    def value(self, col, row, offset):
        r, c = self.r0 + row + offset - self.first - 1, self.c0 + col
        if r >= self.sheet.nrows or c >= self.sheet.ncols:
            return ""
        return self.sheet.cell_value(r, c)


def compare(sheet, cells, offset, label, tol=0.006):
    n = nonzero = 0
    for (col, row), want in sorted(cells.items()):
        got = sheet.value(col, row, offset)
        gotv = 0.0 if got == "" else got
        check(isinstance(gotv, float) and near(gotv, want, tol),
              "%s: cell (%d, %d) %r, wanted %r" % (label, col, row, got, want))
        n += 1
        nonzero += want != 0
    return n, nonzero


def check_form(reg, ids, result, home, label, ago, convert):
    books = workbooks(result, home, label.replace(" ", "-").replace(",", ""))
    name = "АГО-1, таблица 12 " if ago else "АГУ-4, таблица 13 "
    check([b[1] for b in books] == [name + l for l in LETTERS], "%s: the nine tables in letter order %s" %
          (label, [b[1] for b in books]))
    blocks = reg.blocks(ids) if ago else (reg.filtered(ids),)
    counted = nonzero_all = 0
    nonzero_block = [0, 0]
    for b, sel in enumerate(blocks):
        t = Tables(reg, sel, ago)
        before_z = [i for i in sel if (reg.s[i]["kind"] != 85 or reg.s[i]["owner"] == 1)] if not ago else \
            [i for i in sel if i in {j for j, in reg.rows("I_GDP", [])}]
        tz = Tables(reg, before_z, ago)
        expected = [t.a(), t.b(), t.v(), t.g(), t.d_pipes(), t.e(), t.zh(), None, None]
        for k in range(9):
            offset = (UPPER[k] if b == 0 else LOWER[k]) if ago else 0
            sheet = Sheet(books[k][0], TITLES[k], UPPER[k] if ago else 0)
            what = "%s, table %s, block %d" % (label, LETTERS[k], b)
            if k == 7:
                if not ago:
                    # One row per distance from row 8, "ВСЕГО" below; column 20 the metal.
                    per = tz.z_total()
                    rows = {}
                    r = 8
                    while sheet.value(1, r, 0) not in ("ВСЕГО", ""):
                        rows[r] = sheet.value(20, r, 0)
                        r += 1
                    check(sheet.value(1, r, 0) == "ВСЕГО", "%s: the total row" % what)
                    preds = sorted({reg.s[i]["pred"] for i in before_z})
                    check(len(rows) == len(preds), "%s: %d distance rows, wanted %d" % (what, len(rows), len(preds)))
                    got = sorted(0.0 if v == "" else v for v in rows.values())
                    want = sorted(round(per.get(p, 0.0), 2) for p in preds)
                    check(all(near(g, w) for g, w in zip(got, want)), "%s: metal %s, wanted %s" % (what, got, want))
                    check(near(sheet.value(20, r, 0) or 0.0, round(sum(want), 2)), "%s: the metal total" % what)
                    check(sheet.value(2, 7, 0) == "до %d" % (REPORT.year - 14) and
                          sheet.value(17, 7, 0) in (REPORT.year, str(REPORT.year), float(REPORT.year)),
                          "%s: the year headers %r %r" % (what, sheet.value(2, 7, 0), sheet.value(17, 7, 0)))
                    counted += len(rows) + 1
                else:
                    want = round(sum(tz.z_total().values()), 2)
                    got = sheet.value(20, 8, offset)
                    check(near(0.0 if got == "" else got, want), "%s: the metal %r, wanted %r" % (what, got, want))
                    check(sheet.value(2, 7, offset) == "до %d" % (REPORT.year - 15), "%s: the year header" % what)
                    counted += 1
                continue
            if k == 8:
                cells = tz.i_col2()
                cells.update(tz.i_col3_any())
                cells.update(tz.i_col3_graded())
                n, nz = compare(sheet, cells, offset, what)
            else:
                n, nz = compare(sheet, expected[k], offset, what)
            counted += n
            nonzero_all += nz
            nonzero_block[b] += nz
    if ago:
        # The demo railway has structures on access tracks (or configured sections): the
        # lower block is compared on figures of its own, not on an empty selection.
        check(len(blocks[1]) >= 5 and nonzero_block[1] >= 30,
              "%s: the lower block: %d structures, %d cells not zero" % (label, len(blocks[1]), nonzero_block[1]))
    check(counted >= 200 and nonzero_all >= 100, "%s: %d cells compared, %d not zero" % (label, counted, nonzero_all))
    if convert:
        first_pdf_page(books[0][0], TITLES[0], label)
        printed_pages(books, ago, label)
    return books


def printed_pages(books, ago, label):
    """LibreOffice prints every table of the form: an AGU-4 table on one page; an AGO-1
    sheet on two, the block of the main and station tracks on the first and that of the
    access tracks on the second, each with its title and its "Составлено" line (nothing
    of a block on the other's page)."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office or not shutil.which("pdftotext"):
        print("skipped: LibreOffice or pdftotext is not installed")
        return
    out, profile = _office_folder()
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", out]
                   + [b[0] for b in books], check=True, capture_output=True, timeout=600)
    for (path, name), title in zip(books, TITLES):
        pdf = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pdf")
        pages = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, text=True).stdout
        pages = [" ".join(p.split()) for p in pages.split("\f") if p.strip()]
        if not ago:
            check(len(pages) == 1 and title in pages[0], "%s, %s: one page with its title" % (label, name))
            continue
        check(len(pages) == 2, "%s, %s: two pages, %d printed" % (label, name, len(pages)))
        for page, block, other in ((pages[0], "(главные и станционные пути)", "(подъездные пути)"),
                                   (pages[1], "(подъездные пути)", "(главные и станционные пути)")):
            check(block in page and other not in page and title in page and "Составлено" in page,
                  "%s, %s: the block %s on a page of its own" % (label, name, block))


# ---- AGU-4 table 12 -------------------------------------------------------------------

KIND_TABLES = [("I_GDP", "DLINA_P", "HPR"), ("I_ADP", "L_POL", "H_M"), ("I_AQUED", "L_POL", "H_M"),
               ("I_MOSTTR", "L_TR", None), ("I_PEM", "DLINA_P", "H_NK"), ("I_POD_ST", "DL", None),
               ("I_PTT", "LP", None), ("I_TONEL", "L_P", None), ("I_TRUBA", "L_TR", "H_NAS")]
PIPE_KINDS = (165, 170, 180, 182, 184, 250, 260, 280)
TRACK_KINDS = (10, 20, 30, 40, 50, 55, 80, 90, 100)


def numbers(text):
    """The numbers of a multi-line cell text (decimal comma or point)."""
    if isinstance(text, float):
        return [text]
    out = []
    for line in str(text).splitlines():
        line = line.strip().replace(",", ".")
        if line:
            out.append(float(line))
    return out


def agu12_lines(reg, ids):
    """Per structure line (N_ZUVO, KM, PKT): the figures its columns show."""
    db = reg.db
    ids = set(ids)
    lines = []
    for table, length, height in KIND_TABLES:
        for r in reg.rows(table, ["T.%s" % length, "T.%s" % height if height else "0"]):
            if r[0] in ids:
                lines.append((r[0], num(r[1]), num(r[2])))
    info = {int(r[0]): r[1:] for r in db.rows("SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.D_OTS, Z.DAT_EXP, Z.C_ZUVO "
                                             "FROM IPI0.I_ZUVO Z WHERE %s" % cur("Z"))}
    ych = defaultdict(list)
    for i, h in reg.rows("I_YCHTR", ["T.H_TR"]):
        if h not in (None, "", "None"):
            ych[i].append(num(h))
    nas = {i: h for i, h in reg.rows("I_TRUBA", ["T.H_NAS1"]) if h not in (None, "", "None")}
    dst = defaultdict(list)
    for i, d in reg.rows("I_DST", ["T.DST"]):
        dst[i].append(num(d))
    beams = defaultdict(float)
    for i, n, d in reg.rows("I_BEAM", ["T.N_B1", "T.D_B1"]):
        beams[i] += num(n) * num(d)
    ops = defaultdict(int)
    for table in ("I_OP", "I_PEOP", "I_ADOP", "I_AQUEDOP", "I_YCHTR"):
        for r in reg.rows(table, []):
            ops[r[0]] += 1
    classes = defaultdict(list)
    for i, n, k, kp in reg.rows("I_PS", ["T.N_DET", "T.KLASS", "T.KLASS_PCH"]):
        classes[i].append((num(k), num(kp)))
    supports = defaultdict(list)
    for i, c, q in reg.rows("I_V_MAT", ["T.C_DET", "T.QUANT"]):
        if opt(c) in (10, 30):
            supports[i].append(num(q))
    out = {}
    for i, length, h in lines:
        nz, km, pkt, d_ots, dat_exp, kind = info[i]
        kind = int(kind)
        hh = h
        if kind in PIPE_KINDS and ych[i] and i in nas:
            hh = max(ych[i]) + num(nas[i])
        exp = length * (num(d_ots) if d_ots not in (None, "", "None") else 1) if kind in TRACK_KINDS else length
        out[(nz, opt(km), opt(pkt))] = dict(id=i, len=exp, h=hh, dst=min(dst[i]) if dst[i] else None,
                                            beam=beams.get(i), ops=ops[i], dat_exp=opt(dat_exp),
                                            classes=classes[i], supports=supports[i])
    # One line per passport row (a structure with rows in two kind tables has two).
    return out, len(lines)


def check_agu12(reg, ids, result, home, label, convert):
    books = workbooks(result, home, label.replace(" ", "-").replace(",", ""))
    check([b[1] for b in books] == ["АГУ-4, таблица 12"], "%s: one sheet %s" % (label, books))
    sh = xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)
    head = [(r, c) for r in range(min(sh.nrows, 10)) for c in range(sh.ncols) if sh.cell_value(r, c) == "№№ п/п"]
    check(head, "%s: the heading" % label)
    r1, c1 = head[0]
    cell = lambda col, row: sh.cell_value(r1 + row - 1, c1 + col - 1) if r1 + row - 1 < sh.nrows else ""
    check([cell(c, 4) for c in range(1, 30)] == [float(c) for c in range(1, 30)], "%s: the column numbers" % label)
    want, line_count = agu12_lines(reg, ids)
    seen = {}
    headings = []
    n = 0
    for row in range(5, sh.nrows - r1 + 1):
        first, second = cell(1, row), cell(2, row)
        if isinstance(first, str) and first:
            # A heading line spans the 29 columns.
            headings.append(first)
            continue
        if first == "":
            continue
        n += 1
        check(first == float(n) and cell(15, row) == float(n), "%s: line %d numbered %r" % (label, n, first))
        place = str(cell(3, row))
        km, rest = place.split(", пк", 1)
        key = (str(second) if not isinstance(second, float) else str(int(second)), int(float(km)),
               int(float(rest.split(", ")[0])))
        seen.setdefault(key, []).append(row)
    check(n == line_count, "%s: %d lines for %d passport rows" % (label, n, line_count))
    roads = {reg.s[i]["dor"] for i in ids}
    check(len([h for h in headings if " - " in h and not h.startswith("ПЧ - ")]) >= len(roads),
          "%s: the road headings %s" % (label, headings[:3]))
    compared = 0
    for key, w in want.items():
        rows = seen.get(key)
        if not rows or len(rows) != 1 or len([k for k in want if k == key]) != 1:
            continue
        row = rows[0]
        what = "%s: structure %d (line %d)" % (label, w["id"], row)
        check(near(numbers(cell(9, row))[0] if cell(9, row) != "" else 0.0, w["len"]),
              "%s: full length %r, wanted %r" % (what, cell(9, row), w["len"]))
        check(near(numbers(cell(10, row))[0] if cell(10, row) != "" else 0.0, w["h"]),
              "%s: height %r, wanted %r" % (what, cell(10, row), w["h"]))
        if w["dst"] is None:
            check(cell(5, row) == "", "%s: no track distance" % what)
        else:
            check(near(numbers(cell(5, row))[0], w["dst"]), "%s: distance %r" % (what, cell(5, row)))
        if w["beam"] is None:
            check(cell(19, row) == "", "%s: no bridge timber" % what)
        else:
            check(near(cell(19, row), w["beam"]), "%s: bridge timber %r, wanted %r" % (what, cell(19, row),
                                                                                      w["beam"]))
        if w["ops"] == 0:
            check(cell(16, row) == (float(w["dat_exp"]) if w["dat_exp"] is not None else ""),
                  "%s: the year %r, wanted %r" % (what, cell(16, row), w["dat_exp"]))
        else:
            check(len(str(cell(16, row)).splitlines()) == w["ops"] or w["ops"] == 1,
                  "%s: %d support years in %r" % (what, w["ops"], cell(16, row)))
        got = sorted(numbers(cell(12, row)) if cell(12, row) != "" else [])
        check(len(got) <= len(w["supports"]) and near(sum(got), sum(w["supports"])),
              "%s: support materials %r, wanted %r" % (what, got, w["supports"]))
        if w["classes"]:
            shown = str(cell(18, row)).splitlines() if not isinstance(cell(18, row), float) else [cell(18, row)]
            check(len(shown) == len(w["classes"]), "%s: %d span classes in %r" % (what, len(w["classes"]), shown))
            if any(k or kp for k, kp in w["classes"]):
                check(any(str(x).endswith(": 9") for x in shown), "%s: the greater class 9 in %r" % (what, shown))
        compared += 1
    check(compared >= 50, "%s: %d structure lines compared" % (label, compared))
    if convert:
        first_pdf_page(books[0][0], "№№ п/п", label)


async def login(url):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    answer = await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.3", "e2e-statforms")
    check(answer["items"][0] == 2, "admin is admitted")
    await a.result("set_CurrentDate", {"$type": "date", "value": TODAY.isoformat()})
    return ws, a


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url)
        reg = Register(db)
        railways = sorted({s["dor"] for s in reg.s.values()})
        for dor in (railways[0], railways[-1]):
            ids = sorted(i for i, s in reg.s.items() if s["dor"] == dor)
            result = await run_job(a, "АГУ4_13", reg.selection(ids))
            check_form(reg, ids, result, home, "%s, AGU-4, railway %d" % (engine, dor), False, dor == railways[0])
            result = await run_job(a, "АГО-1", reg.selection(ids))
            check_form(reg, ids, result, home, "%s, AGO-1, railway %d" % (engine, dor), True, dor == railways[0])
            result = await run_job(a, "АГУ4_12", reg.selection(ids))
            check_agu12(reg, ids, result, home, "%s, AGU-4 table 12, railway %d" % (engine, dor), dor == railways[0])
        # One structure: one line under its three headings (the progress over one structure).
        one = [sorted(i for i, s in reg.s.items() if s["dor"] == railways[0] and s["kind"] == 20)[0]]
        result = await run_job(a, "АГУ4_12", reg.selection(one))
        books = workbooks(result, home, "one")
        sh = xlrd.open_workbook(books[0][0]).sheet_by_index(0)
        texts = [sh.cell_value(r, c) for r in range(sh.nrows) for c in range(sh.ncols)]
        check(texts.count(1.0) >= 2 and "ПЧ - %d" % reg.s[one[0]]["pred"] in texts or any(
            isinstance(t, str) and (t.startswith("ПЧ - ") or t.startswith("Цех: ")) for t in texts),
              "%s: one structure's line and headings" % engine)
        # A table list builds its letters alone.
        ids = sorted(i for i, s in reg.s.items() if s["dor"] == railways[0])
        result = await run_job(a, "АГУ4_13 БД", reg.selection(ids))
        books = workbooks(result, home, "list")
        check([b[1] for b in books] == ["АГУ-4, таблица 13 Б", "АГУ-4, таблица 13 Д"], "%s: tables Б and Д alone %s"
              % (engine, books))
        result = await run_job(a, "АГУ4_13 XY", reg.selection(ids))
        check(result in (None, {"$type": "empty"}) or not workbooks(result, home, "none"),
              "%s: no table of letters that are no tables" % engine)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the forms leave no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "statforms", scenario_on, "e2e statistical forms")


if __name__ == "__main__":
    main()
