#!/usr/bin/python3
"""The summary statements end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL.
The server starts on a temporary home with the demo data.

"Сводная ведомость 1" over every current structure of a railway: the workbook
(python3-xlrd) has a column "ПЧ-<n>" per distance of the selection, then "Итого", and the
39 indicator rows; every cell equals the figure computed here from the rows of the
database (the selection without structures of other owners except road overpasses,
the technological bridges counted in the first two rows only; the steel spans by the
design-norm codes of the five passes), empty where a distance has nothing of a row; the
total column holds the row sums. The same again with the common switches turned (the
technological bridges counted in every row, the retired structures kept). A selection on one distance gives one distance column
and its heading. The workbook converts with LibreOffice (page 1 read).

Usage: e2e_summaries.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import datetime
import os
import subprocess
import sys
import tempfile
from collections import defaultdict

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, run_on_both_engines, structure_array
from e2e_workbooks import first_pdf_page, run_document_job as run_job

PASSWORD = "demo-pw-38"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DATE = datetime.date.today()
LABEL_HEADER = "Н А И М Е Н О В А Н И Е"


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, DATE, a, DATE)


def of(a, b="Z"):
    return "%s.I_ZUVO = %s.I_ZUVO AND %s.H_I_ZUVO = %s.H_I_ZUVO" % (a, b, a, b)


def num(v):
    return 0.0 if v in (None, "", "None") else float(v)


# The kind tables of the structure list and the column of each that holds the length.
KIND_LENGTHS = [("I_GDP", "DLINA_P"), ("I_ADP", "L_POL"), ("I_AQUED", "L_POL"), ("I_MOSTTR", "L_TR"),
                ("I_PEM", "DLINA_P"), ("I_POD_ST", "DL"), ("I_PTT", "LP"), ("I_TONEL", "L_P"), ("I_TRUBA", "L_TR")]
NORM_PASSES = [lambda rn: rn is not None and (rn == 140 or rn > 130), lambda rn: rn == 130, lambda rn: rn == 120,
               lambda rn: rn == 90, lambda rn: rn == 60]


class Register:
    """The current structures of the demo data: id, key, kind, owner, temporary flag,
    distance and railway."""

    def __init__(self, db):
        self.db = db
        self.structures = {}
        for r in db.rows("SELECT Z.I_ZUVO, %s, Z.C_ZUVO, Z.OWNER, Z.TEMPORAL, Z.PRED_ID, Z.DOR_KOD, P.NOM, "
                         "P.SNAME || ' ' || P.SNAME2, Z.GOD_END FROM IPI0.I_ZUVO Z, IC01.PH_PRED P WHERE %s AND "
                         "P.PRED_ID = Z.PRED_ID AND P.DOR_KOD = Z.DOR_KOD AND %s"
                         % (db.hex("Z.H_I_ZUVO"), cur("Z"), cur("P"))):
            self.structures[int(r[0])] = dict(id=int(r[0]), key=r[1], kind=int(r[2]),
                                              owner=None if r[3] in (None, "", "None") else int(r[3]),
                                              temporal=None if r[4] in (None, "", "None") else int(r[4]),
                                              pred=int(r[5]), dor=int(r[6]),
                                              nom=None if r[7] in (None, "", "None") else int(r[7]), name=r[8],
                                              god_end=None if r[9] in (None, "", "None") else int(r[9]))
        self.read_switches()

    def read_switches(self):
        """The common switches of the statements' filters (user 0)."""
        db = self.db
        prefs = {int(r[0]): num(r[1]) for r in db.rows("SELECT PREF_ID, ZAPUSH FROM IPI0.I_PREF_OTHER WHERE "
                                                       "USER_ID = 0 AND PREF_ID IN (2000, 2001, 2216)")}
        # The configured sections stay in the statement when 2001 is 1 (the demo's).
        check(prefs.get(2001) == 1, "the demo data keep the configured sections in the statements")
        self.keep_techno = prefs.get(2000, 0) == 1
        self.drop_retired = prefs.get(2216, 1) == 0

    def selection(self, ids):
        return structure_array([(i, bytes.fromhex(self.structures[i]["key"])) for i in ids])

    def expected(self, ids):
        """The 39 rows: {row: {pred: value}} for the distances that have rows of the
        row's query."""
        db = self.db
        owned = {i for i in ids if not (self.structures[i]["owner"] == 0 and self.structures[i]["kind"] != 85)}
        if self.drop_retired:
            owned = {i for i in owned if self.structures[i]["god_end"] is None or
                     self.structures[i]["god_end"] > DATE.year}
        after = {i for i in owned if self.keep_techno or self.structures[i]["kind"] != 90}
        pred = {i: self.structures[i]["pred"] for i in ids}
        rows = defaultdict(dict)

        def cell(row, p, value):
            rows[row][p] = rows[row].get(p, 0.0) + value

        def grouped(row, items):
            """items: (structure id, value) -> the row holds per distance the count (value
            None) or the sum, a distance appearing once it has an item."""
            for i, v in items:
                cell(row, pred[i], 1.0 if v == "count" else num(v))

        def table(name, cols, within, cond="1 = 1"):
            return [r for r in db.rows("SELECT T.I_ZUVO%s FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE %s AND %s AND %s AND %s"
                                       % ("".join(", " + c for c in cols), name, of("T"), cur("T"), cur("Z"), cond))
                    if int(r[0]) in within]

        kinds = []
        for name, length in KIND_LENGTHS:
            kinds += table(name, ["T." + length, "Z.TEMPORAL"], owned)
        grouped(4, [(int(r[0]), "count") for r in kinds])
        grouped(5, [(int(r[0]), r[1]) for r in kinds])
        kinds_after = [r for r in kinds if int(r[0]) in after]
        gdp = table("I_GDP", ["T.DLINA_P"], after, "Z.C_ZUVO <> 90")
        grouped(6, [(int(r[0]), "count") for r in gdp])
        grouped(7, [(int(r[0]), r[1]) for r in gdp])
        temp = [r for r in kinds_after if r[2] not in (None, "", "None") and int(r[2]) == 1]
        grouped(8, [(int(r[0]), "count") for r in temp])
        grouped(9, [(int(r[0]), r[1]) for r in temp])
        adp = table("I_ADP", ["T.L_POL", "Z.OWNER"], after)
        road = [r for r in adp if r[2] not in (None, "", "None") and int(r[2]) == 1]
        admin = [r for r in adp if r[2] in (None, "", "None") or int(r[2]) == 0]
        grouped(10, [(int(r[0]), "count") for r in road])
        grouped(11, [(int(r[0]), r[1]) for r in road])
        grouped(12, [(int(r[0]), "count") for r in admin])
        grouped(13, [(int(r[0]), r[1]) for r in admin])
        tunnels = table("I_TONEL", ["T.L_P", "Z.C_ZUVO"], after)
        grouped(14, [(int(r[0]), "count") for r in tunnels if int(r[2]) == 210])
        grouped(15, [(int(r[0]), r[1]) for r in tunnels if int(r[2]) == 210])
        grouped(16, [(int(r[0]), "count") for r in tunnels if int(r[2]) == 240])
        grouped(17, [(int(r[0]), "count") for r in table("I_PEM", [], after)])
        welded = {int(r[0]) for r in table("I_PEPS", [], after, "T.C_SISTPS = 190")}
        grouped(18, [(i, "count") for i in welded])
        for row, rule in ((19, lambda k: k == 165), (20, lambda k: 110 <= k <= 160), (21, lambda k: k in (182, 184)),
                          (22, lambda k: (k > 165 or k == 90) and k not in (182, 184, 210, 240))):
            grouped(row, [(i, "count") for i in after if rule(self.structures[i]["kind"])])

        # Spans with their material rows of the span element (C_DET 20).
        def spans(tables, materials, mats):
            out = defaultdict(list)  # (id, n_det, rn) -> quantities
            for name in tables:
                rn = "T.C_R_RN" if name == "I_PS" else "NULL"
                for r in db.rows("SELECT T.I_ZUVO, T.N_DET, %s, M.QUANT FROM IPI0.%s T, IPI0.I_V_MAT M, IPI0.I_ZUVO Z "
                                 "WHERE %s AND %s AND %s AND %s AND M.N_DET = T.N_DET AND %s AND T.C_MT_PS IN (%s) "
                                 "AND M.C_MAT IN (%s) AND M.C_DET = 20"
                                 % (rn, name, of("T"), of("M", "T"), cur("T"), cur("Z"), cur("M"), materials, mats)):
                    if int(r[0]) in after:
                        out[(int(r[0]), int(r[1]), None if r[2] in (None, "", "None") else int(r[2]))].append(num(r[3]))
            return out

        def span_rows(count_row, sum_row, found, keep=lambda rn: True):
            chosen = {k: v for k, v in found.items() if keep(k[2])}
            for i in {k[0] for k in chosen}:
                cell(count_row, pred[i], float(len({k[1] for k in chosen if k[0] == i})))
                cell(sum_row, pred[i], sum(sum(v) for k, v in chosen.items() if k[0] == i))

        span_rows(23, 24, spans(["I_PS", "I_PEPS"], "10, 170", "10"))
        grouped(25, [(int(r[0]), "count") for r in table("I_PS", [], after, "T.C_MS IN (30, 50, 60)")])
        steel = spans(["I_PS"], "10, 170", "10")
        for k, rule in enumerate(NORM_PASSES):
            span_rows(26 + 2 * k, 27 + 2 * k, steel, rule)
        authors = {r[0]: (r[1] or "") for r in db.rows("SELECT M.KOD_PS, T.AVTOR FROM IPI0.S_MPSPH M, "
                                                       "IPI0.S_TYPPRO T WHERE T.C_TYPPRO = M.C_TYPPRO AND %s"
                                                       % cur("T"))}
        psk = {(int(r[0]), int(r[1])) for r in table("I_PS", ["T.N_DET", "T.KOD_PS"], after)
               if "ПРОЕКТСТАЛЬКОНСТРУКЦИЯ" in authors.get(r[2], "").upper()}
        grouped(36, [(i, "count") for i, _ in psk])
        grouped(37, [(int(r[0]), "count") for r in table("I_PS", [], after, "T.C_SISTPS IN (170, 180)")])
        span_rows(38, 39, spans(["I_PS", "I_PEPS"], "30, 40", "30, 40"))
        grouped(40, [(int(r[0]), "count") for r in table("I_PS", [], after, "T.C_NESK = 140")])
        piers = []
        for name in ("I_GDP", "I_PEM"):
            piers += [r for r in db.rows("SELECT T.I_ZUVO, M.QUANT FROM IPI0.%s T, IPI0.I_V_MAT M, IPI0.I_ZUVO Z "
                                         "WHERE %s AND %s AND %s AND %s AND %s AND M.C_DET = 30 AND M.C_MAT NOT IN "
                                         "(10, 110, 120, 130)" % (name, of("T"), of("M", "T"), cur("T"), cur("Z"),
                                                                  cur("M")))
                      if int(r[0]) in after]
        grouped(41, [(int(r[0]), r[1]) for r in piers])
        beams = table("I_BEAM", ["T.N_B1", "T.D_B1"], after, "T.C_MAT_P = 50")
        grouped(42, [(int(r[0]), num(r[1]) * num(r[2])) for r in beams])
        return rows


def workbook(result, home, tag):
    folder = tempfile.mkdtemp(prefix="summary-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check([b[1] for b in books] == ["Сводная ведомость 1"], "%s: one sheet %s" % (tag, books))
    return books[0][0], xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)


def near(got, want):
    return abs(got - want) <= 1e-6 * max(1.0, abs(want))


def check_summary1(reg, ids, result, home, label, convert, reach):
    path, sheet = workbook(result, home, label.replace(" ", "-").replace(",", ""))
    where = [(r, c) for r in range(sheet.nrows) for c in range(sheet.ncols) if sheet.cell_value(r, c) == LABEL_HEADER]
    check(len(where) == 1, "%s: the label header once" % label)
    hr, lc = where[0]
    preds = {}
    for i in ids:
        s = reg.structures[i]
        preds[s["pred"]] = s
    order = sorted(preds.values(), key=lambda s: (s["nom"] if s["nom"] is not None else -1))
    headers = [sheet.cell_value(hr, lc + 1 + k) for k in range(len(order) + 1)]
    want_headers = ["ПЧ-%d" % s["nom"] if s["nom"] is not None and s["nom"] >= 1 else s["name"] for s in order]
    check(headers == want_headers + ["Итого"], "%s: the distance headers %s, wanted %s" % (label, headers,
                                                                                         want_headers))
    rd = reg.structures[ids[0]]["dor"]
    title = sheet.cell_value(hr - 2, lc)
    check(title.startswith("%-2d " % rd) and ". Сводные данные на %s" % DATE.strftime("%d.%m.%Y") in title,
          "%s: the heading %r" % (label, title))
    expected = reg.expected(ids)
    cells = 0
    nonzero = 0
    for row in range(4, 43):
        r = hr + row - 3
        got_total = sheet.cell_value(r, lc + 1 + len(order))
        want_total = sum(expected[row].values())
        check(isinstance(got_total, float) and near(got_total, want_total),
              "%s: row %d total %r, wanted %r" % (label, row, got_total, want_total))
        for k, s in enumerate(order):
            got = sheet.cell_value(r, lc + 1 + k)
            want = expected[row].get(s["pred"])
            if want is None:
                check(got == "", "%s: row %d, ПЧ %s empty, shown %r" % (label, row, s["nom"], got))
            else:
                check(isinstance(got, float) and near(got, want),
                      "%s: row %d (%s), ПЧ %s: %r, wanted %r" % (label, row, sheet.cell_value(r, lc), s["nom"], got,
                                                               want))
                nonzero += want != 0
            cells += 1
    check(cells >= 20 and nonzero >= 20, "%s: %d cells compared, %d of them not zero" % (label, cells, nonzero))
    if reach:
        missing = [row for row in range(4, 43) if not any(expected[row].values())]
        check(not missing, "%s: the demo data reach every row (not %s)" % (label, missing))
    if convert:
        first_pdf_page(path, "Сводные данные на", label)
    return expected


async def login(url):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    answer = await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.3", "e2e-summaries")
    check(answer["items"][0] == 2, "admin is admitted")
    await a.result("set_CurrentDate", {"$type": "date", "value": DATE.isoformat()})
    return ws, a


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url)
        reg = Register(db)
        railways = sorted({s["dor"] for s in reg.structures.values()})
        dor = railways[0]
        ids = sorted(i for i, s in reg.structures.items() if s["dor"] == dor)
        result = await run_job(a, "Сводная ведомость 1", reg.selection(ids))
        check_summary1(reg, ids, result, home, "%s, railway %d" % (engine, dor), True, True)
        # The technological bridges count in the first rows only.
        techno = [i for i in ids if reg.structures[i]["kind"] == 90]
        check(techno, "%s: the railway has technological bridges" % engine)
        # One distance: its column, then the total.
        one = reg.structures[ids[0]]["pred"]
        one_ids = [i for i in ids if reg.structures[i]["pred"] == one]
        result = await run_job(a, "Сводная ведомость 1", reg.selection(one_ids))
        check_summary1(reg, one_ids, result, home, "%s, one distance" % engine, False, False)
        # The switches turned: the technological bridges counted in every row, the retired
        # structures kept.
        await a.result("ExecuteSQL", "UPDATE IPI0.I_PREF_OTHER SET ZAPUSH = 1 WHERE USER_ID = 0 AND "
                                     "PREF_ID IN (2000, 2216)")
        before = reg.expected(ids)
        reg.read_switches()
        check(reg.keep_techno and not reg.drop_retired, "%s: the switches turned" % engine)
        after = reg.expected(ids)
        check(after[22] != before[22] and after[4] != before[4],
              "%s: the switches change the figures (%s, %s)" % (engine, before[22], after[22]))
        result = await run_job(a, "Сводная ведомость 1", reg.selection(ids))
        check_summary1(reg, ids, result, home, "%s, switches turned" % engine, False, False)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the statement leaves no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "summaries", scenario_on, "e2e summary statements")


if __name__ == "__main__":
    main()
