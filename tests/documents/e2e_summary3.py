#!/usr/bin/python3
"""Summary statement 3 end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL.
The server starts on a temporary home with the demo data.

"Сводная ведомость 3" over every current structure of a railway: the workbook
(python3-xlrd) has five blocks, each with its column "ПЧ", a row per distance and
"Итого". The counts and lengths of the structures (the nine kinds of column 1 to 3,
bridges in all, permanent and temporary), tunnels, road overpasses by owner,
footbridges (and those of welded rails), pedestrian tunnels, pipes and trays, pier
volumes, steel spans with their tonnage (all, and by the norms up to 1907 or unknown),
"Пейне" and "Грея" spans, welded spans, spans of the steel-structures institute, timber
deck bars, concrete spans and their volume, spans with folding cantilevers and bridges
over 100 m equal the figures computed here from the rows of the database (the
selection without structures of other owners except road overpasses, without the
technological bridges and the retired ones); every share is its two cells' ratio; the
total row holds the column sums and the shares of the sums. The defect columns read the
defects the statement works out itself (they are not empty on the demo data), the weak
and defective structures and the scores are counted for every distance within its
structures, the average score lies between 1 and 5. The statement leaves the selection
as it found it between its first and last column (preference 290), and no selection
rows behind. The workbook converts with LibreOffice (page 1 read).

Usage: e2e_summary3.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import base64
import datetime
import os
import subprocess
import sys
import tempfile
from collections import defaultdict

import xlrd

from e2e_common import as_bytes, check, run_on_both_engines
from e2e_summaries import PASSWORD, DATE, Register, cur, login, num, of
from e2e_weak import RULES as WEAK_RULES
from e2e_workbooks import first_pdf_page, run_document_job as run_job

WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
SHARES = {32: (31, 30), 38: (37, 34), 40: (39, 34), 50: (49, 48), 53: (52, 51), 61: (60, 1), 63: (62, 1),
          65: (64, 1)}
# The cracks of welded spans that column 44 counts, and the characteristic that leaves
# a crack out.
CRACKS = (1725, 1745, 1955, 1960, 1965, 1970, 1980, 1985, 1990, 1995, 2000, 2025, 2035, 2060)
LOCALIZED = "Локализована"
# The approach tracks of a user who chose none (the first of the list of 32 track kinds
# with the 16th bit set, and the same bit of the second 32), and the track kind the
# average always takes.
DEFAULT_APPROACH = {16, 48}
AVERAGE_TRACK = 16
# The steel elements column 39 weighs: the element table, its kind of volume rows, the
# catalogue's element painting works are recorded on, and whether only its steel spans.
STEEL_ELEMENTS = [("I_PS", 20, 101030300000000, True), ("I_ADPS", 20, 101030300000000, True),
                  ("I_PEPS", 20, 105010200000000, True), ("I_OP", 30, 101050105000000, False),
                  ("I_ADOP", 30, 101050105000000, False), ("I_PEOP", 30, 105040105000000, False),
                  ("I_PESXK", 50, 105050000000000, False), ("I_GDP_SX", 50, 101130000000000, False)]
PAINT_WORKS = ("(R.C_RWORK BETWEEN 1151 AND 1160 OR R.C_RWORK BETWEEN 2193 AND 2232 OR "
               "R.C_RWORK IN (4024, 4025, 4046, 4061))")
# The repainting period of an element without one of its own (preference 0 unset).
PAINT_PERIOD = 8


def nn(v):
    return None if v in (None, "", "None") else float(v)


def weak_members(db, day):
    """The structures (ids) of the current versions that belong to a group of weak and
    defective structures at `day`: the rules of e2e_weak.py over the rows valid at that
    day."""
    out = set()
    for rule in WEAK_RULES.values():
        rule = rule.replace(str(DATE), str(day))
        out.update(int(r[0]) for r in db.rows("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND %s" % (cur("Z"), rule)))
    return out


def group_members(db, day):
    """{group: structures (ids) of the group at `day`}, as weak_members."""
    return {g: {int(r[0]) for r in db.rows("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND %s" % (
        cur("Z"), rule.replace(str(DATE), str(day))))} for g, rule in WEAK_RULES.items()}


def kept(reg, ids):
    """The structures of `ids` the statement counts (its owners, kinds and years)."""
    keep = set()
    for i in ids:
        s = reg.structures[i]
        if s["owner"] == 0 and s["kind"] != 85:
            continue
        if reg.drop_retired and s["god_end"] is not None and s["god_end"] <= DATE.year:
            continue
        if not reg.keep_techno and s["kind"] == 90:
            continue
        keep.add(i)
    return keep


def make_one_date_structures(db, reg, ids):
    """Changes the rows of some structures of `ids` that belong to one group only (at the
    statement's date and at both dates of its weak columns) so that they belong to it at
    one of those dates alone: a defect found after 1 July, a defect repaired between the
    dates, a span valid from 20 December, a span valid until 1 August, a restriction
    lifted between the dates. Returns ({case: structure}, the year's end's and 1 July's
    members): each case's structure found where its change puts it by the rules."""
    year = DATE.year
    july, year_end = datetime.date(year, 7, 1), datetime.date(year, 12, 31)
    keep = kept(reg, ids)
    at = {day: group_members(db, day) for day in (DATE, july, year_end)}
    groups_of = {i: [frozenset(g for g in at[day] if i in at[day][g]) for day in at] for i in keep}
    used = set()

    def pick(groups, cond, allowed=None):
        """A structure of one of `groups` alone (or of `allowed`, a set of groups, and one
        of `groups`), the same at the three dates, with a row of `cond` (its id in %d)."""
        for g in groups:
            for i in sorted(keep):
                mine = groups_of[i]
                if i in used or g not in mine[0] or any(m != mine[0] for m in mine):
                    continue
                if (mine[0] == {g} or (allowed and mine[0] <= allowed)) and db.rows(cond % i):
                    used.add(i)
                    return i
        check(False, "the demo data have a structure of groups %s alone for %s" % (groups, cond))

    # Groups 2, 3 and 9 by their defects; group 4, 5 and 7 by their spans; group 1 by its
    # restriction.
    weak_defects = "SELECT 1 FROM IPI0.I_DEF D WHERE D.I_ZUVO = %d AND D.D_OBNAR <= '" + str(july) + "'"
    spans = "SELECT 1 FROM IPI0.I_PS PS WHERE PS.I_ZUVO = %d AND " + cur("PS")
    restrictions = ("SELECT 1 FROM IPI0.I_OGR O WHERE O.I_ZUVO = %d AND " + cur("O") + " AND O.DATE_A IS NULL")
    cases = {}
    cases["found after 1 July"] = i = pick((3, 2, 9), weak_defects)
    db.write("UPDATE IPI0.I_DEF SET D_OBNAR = '%d-09-15' WHERE I_ZUVO = %d AND D_OBNAR <= '%s'" % (year, i, july))
    cases["repaired between the dates"] = i = pick((3, 2, 9), weak_defects)
    db.write("UPDATE IPI0.I_DEF SET D_REM = '%d-10-01' WHERE I_ZUVO = %d AND D_OBNAR <= '%s' AND D_REM IS NULL"
             % (year, i, july))
    cases["span from 20 December"] = i = pick((4, 5, 7), spans)
    db.write("UPDATE IPI0.I_PS SET DATE_ND = '%d-12-20' WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
             % (year, i, DATE, DATE))
    cases["span until 1 August"] = i = pick((7, 5, 4), spans)
    db.write("UPDATE IPI0.I_PS SET DATE_KD = '%d-08-01' WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s'"
             % (year, i, july, DATE))
    cases["restriction lifted"] = i = pick((1,), restrictions, {1, 10})
    db.write("UPDATE IPI0.I_OGR SET DATE_A = '%d-09-01' WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND DATE_KD > '%s' "
             "AND DATE_A IS NULL" % (year, i, DATE, DATE))
    members = weak_members(db, year_end), weak_members(db, july)
    for case, i in cases.items():
        at_year_end = case in ("found after 1 July", "span from 20 December")
        check((i in members[0]) == at_year_end and (i in members[1]) != at_year_end,
              "%s: structure %d weak at the year's end %s, at 1 July %s" % (case, i, i in members[0], i in members[1]))
    return cases, members


def expected(reg, db, ids, tracks=None, scores=None, approach=None, leave_approach=False):
    """{column: {pred: value}} of the columns computed here. With `tracks` (track kind of
    each structure), `scores` ((Ks, Qs) of each) and `approach` (the user's approach
    tracks) also the weak columns and the scores, the structures on approach tracks left
    out of them when `leave_approach`."""
    keep = kept(reg, ids)
    pred = {i: reg.structures[i]["pred"] for i in ids}
    out = defaultdict(dict)

    def rows(sql):
        return [r for r in db.rows(sql) if int(r[0]) in keep]

    def src(table, cols, cond="1 = 1", extra=""):
        return rows("SELECT S.I_ZUVO%s FROM IPI0.I_ZUVO Z, IPI0.%s S%s WHERE %s AND %s AND %s AND %s" % (
            "".join(", " + c for c in cols), table, extra, of("S"), cur("S"), cur("Z"), cond))

    def per(table, expr):
        res = {}
        for r in db.rows("SELECT Y.I_ZUVO, %s FROM IPI0.%s Y WHERE %s" % (expr, table, cur("Y"))):
            if nn(r[1]) is not None:
                res[int(r[0])] = res.get(int(r[0]), 0.0) + nn(r[1])
        return res

    def add(col, i, v):
        """A value of a structure: a count (v 1) or a sum; None adds no cell."""
        if v is None:
            return
        out[col][pred[i]] = out[col].get(pred[i], 0.0) + v

    def group(cols, items):
        """items: (id, len, elen...) -> count in cols[0], the sums in the others."""
        for it in items:
            add(cols[0], it[0], 1.0)
            for c, v in zip(cols[1:], it[1:]):
                add(c, it[0], v)

    d_ots = lambda col: "%s * COALESCE(Z.D_OTS, 1)" % col
    gdp = [(int(r[0]), nn(r[1]), nn(r[2]), r[3]) for r in src("I_GDP", ["S.DLINA_P", d_ots("S.DLINA_P"),
                                                                         "Z.TEMPORAL"])]
    exp = per("I_YCHTR", "Y.L_TR * COALESCE(Y.KOL_OTV, 1)")
    stairs = per("PEM_L_SXOD", "Y.L_SX")
    parts = [(i, ln, el) for i, ln, el, _ in gdp]
    parts += [(int(r[0]), nn(r[1]), exp.get(int(r[0]), nn(r[1]))) for r in src("I_TRUBA", ["S.L_TR"])]
    parts += [(int(r[0]), nn(r[1]), nn(r[1])) for r in src("I_ADP", ["S.L_POL"],
                                                           "(Z.OWNER = 1 OR Z.OWNER = 0 OR Z.OWNER IS NULL)")]
    parts += [(int(r[0]), nn(r[1]), nn(r[2])) for r in src("I_TONEL", ["S.L_P", d_ots("S.L_P")])]
    parts += [(int(r[0]), nn(r[1]), None if nn(r[1]) is None else nn(r[1]) + stairs.get(int(r[0]), 0.0))
              for r in src("I_PEM", ["S.DLINA_P"])]
    parts += [(int(r[0]), nn(r[1]), nn(r[2])) for r in src("I_PTT", ["S.LP", "S.LP * S.KOL_OTV"])]
    parts += [(int(r[0]), nn(r[1]), nn(r[1])) for r in src("I_POD_ST", ["S.DL"])]
    parts += [(int(r[0]), nn(r[1]), nn(r[2])) for r in src("I_MOSTTR", ["S.L_TR", d_ots("S.L_TR")])]
    group((1, 2, 3), parts)
    group((4, 5, 6), [(i, ln, el) for i, ln, el, _ in gdp])
    group((7, 8, 9), [(i, ln, el) for i, ln, el, t in gdp if t in (None, "", "None") or int(float(t)) == 0])
    group((10, 11, 12), [(i, ln, el) for i, ln, el, t in gdp if t not in (None, "", "None") and int(float(t)) == 1])
    tunnels = [(int(r[0]), nn(r[1])) for r in src("I_TONEL", ["S.L_P"], "Z.C_ZUVO = 210")]
    group((14, 15), tunnels)
    group((16, 17), tunnels)
    group((18, 19), [(int(r[0]), nn(r[1])) for r in src("I_ADP", ["S.L_POL"], "Z.OWNER = 1")])
    group((20, 21), [(int(r[0]), nn(r[1])) for r in src("I_ADP", ["S.L_POL"], "(Z.OWNER = 0 OR Z.OWNER IS NULL)")])
    footbridges = src("I_PEM", [])
    group((22,), [(int(r[0]),) for r in footbridges])
    for r in footbridges:
        out[23][pred[int(r[0])]] = 0.0
    group((24,), [(i,) for i in {int(r[0]) for r in src("I_PEPS", [], "S.C_SISTPS = 190")}])
    group((25, 26), [(int(r[0]), nn(r[1])) for r in src("I_TRUBA", ["S.L_TR"], "Z.C_ZUVO = 165")])
    group((27, 28), [(int(r[0]), nn(r[1])) for r in src("I_TRUBA", ["S.L_TR"],
                                                        "Z.C_ZUVO > 100 AND Z.C_ZUVO < 180 AND Z.C_ZUVO <> 165")])
    for r in rows("SELECT S.I_ZUVO, M.QUANT FROM IPI0.I_ZUVO Z, IPI0.I_GDP S, IPI0.I_V_MAT M WHERE %s AND %s AND %s "
                  "AND %s AND %s AND M.C_MAT NOT IN (10, 110, 120, 130) AND M.C_DET = 30"
                  % (of("S"), of("M", "S"), cur("S"), cur("Z"), cur("M"))):
        add(30, int(r[0]), nn(r[1]))

    def spans(cond, count_col, quant_col, mats):
        found = defaultdict(float)
        for r in rows("SELECT S.I_ZUVO, S.N_DET, M.QUANT FROM IPI0.I_ZUVO Z, IPI0.I_PS S, IPI0.I_V_MAT M WHERE %s AND "
                      "%s AND M.N_DET = S.N_DET AND %s AND %s AND %s AND %s AND %s"
                      % (of("S"), of("M", "S"), cur("S"), cur("Z"), cur("M"), mats, cond)):
            found[(int(r[0]), int(r[1]))] += num(r[2])
            add(quant_col, int(r[0]), nn(r[2]))
        if count_col:
            for (i, _n) in found:
                add(count_col, i, 1.0)

    steel = "M.C_MAT = 10 AND M.C_DET = 20"
    spans("S.C_MT_PS IN (10, 170)", 33, 34, steel)
    spans("(S.C_R_RN > 120 OR S.C_R_RN IS NULL)", 35, 36, steel)
    overdue_steel(db, rows, add)
    group((41,), [(int(r[0]),) for r in src("I_PS", [], "S.C_SISTPS IN (170, 180)")])
    group((43,), [(int(r[0]),) for r in src("I_PS", [], "S.C_MS IN (30, 50, 60)")])
    # Column 44: the welded spans with a crack of the listed codes on their main beams,
    # open at the date, whose latest characteristic up to the date is not "localized".
    marks = defaultdict(list)
    for r in rows("SELECT S.I_ZUVO, S.N_DET, D.I_DEF, Q.DATA, SQ.N_QUAL FROM IPI0.I_ZUVO Z, IPI0.I_PS S, IPI0.I_DEF D, "
                  "IPI0.I_QUAL Q, IPI0.S_QUAL SQ WHERE %s AND %s AND %s AND %s AND D.N_EL = S.N_DET AND %s AND "
                  "Q.I_DEF = D.I_DEF AND SQ.C_QUAL = Q.C_QUAL AND S.C_MS IN (30, 50, 60) AND D.C_ELEM BETWEEN "
                  "101030300000000 AND 101030304030000 AND D.C_DEF IN (%s) AND D.D_OBNAR <= '%s' AND (D.D_REM IS NULL "
                  "OR D.D_REM > '%s') AND Q.DATA <= '%s'"
                  % (of("S"), cur("S"), cur("Z"), of("D", "S"), of("Q", "D"), ", ".join(map(str, CRACKS)), DATE, DATE,
                     DATE)):
        marks[(int(r[0]), int(r[1]), int(r[2]))].append((str(r[3])[:10], r[4]))
    cracked = set()
    for (i, n, _d), ms in marks.items():
        latest = max(day for day, _name in ms)
        if any(day == latest and name != LOCALIZED for day, name in ms):
            cracked.add((i, n))
    group((44,), [(i,) for i, _n in cracked])
    authors = {r[0]: (r[1] or "") for r in db.rows("SELECT M.KOD_PS, T.AVTOR FROM IPI0.S_MPSPH M, IPI0.S_TYPPRO T "
                                                   "WHERE T.C_TYPPRO = M.C_TYPPRO")}
    group((45,), [(i,) for i, _n in {(int(r[0]), int(r[1])) for r in src("I_PS", ["S.N_DET", "S.KOD_PS"])
                                     if "ПРОЕКТСТАЛЬКОНСТРУКЦИЯ" in authors.get(r[2], "").upper()}])
    for r in src("I_BEAM", ["S.N_B1", "S.D_B1"], "S.C_MAT_P = 50"):
        add(48, int(r[0]), None if nn(r[1]) is None or nn(r[2]) is None else nn(r[1]) * nn(r[2]))
    spans("S.C_MT_PS IN (30, 40, 140, 160)", None, 51, "M.C_MAT IN (30, 40) AND M.C_DET = 20")
    group((54,), [(int(r[0]),) for r in src("I_PS", [], "S.C_NESK = 140")])
    group((56, 57), [(i, ln) for i, ln, _, _ in gdp if ln is not None and ln > 100])
    if tracks is None:
        return out
    # Columns 58 to 66 leave the structures on approach tracks out with preference 290.
    chosen = {i for i in keep if not (leave_approach and tracks.get(i) in approach)}
    year_end = weak_members(db, datetime.date(DATE.year, 12, 31)) & chosen
    group((60,), [(i,) for i in year_end])
    group((62,), [(i,) for i in weak_members(db, datetime.date(DATE.year, 7, 1)) & chosen])
    group((58, 59), [(i, ln) for i, ln, _, t in gdp if i in year_end and ln is not None and ln > 100 and
                     (t in (None, "", "None") or int(float(t)) == 0)])
    averaged = approach | {AVERAGE_TRACK}
    out[64], out[66] = {}, {}
    for p in {pred[i] for i in chosen}:
        mine = [i for i in chosen if pred[i] == p]
        listed = [scores[i][0] for i in mine if tracks.get(i) in averaged]
        if listed:
            out[64][p] = float(sum(1 for i in mine if scores[i][1] == 2))
            out[66][p] = sum(listed) / len(listed)
    road = [scores[i][0] for i in chosen if tracks.get(i) in averaged]
    out["road"] = sum(road) / len(road) if road else 0.0
    return out


def overdue_steel(db, rows, add):
    """Column 39: of each steel element (an element of STEEL_ELEMENTS current at the date
    with rows of steel among its volumes; a span of a railway bridge that is also one of
    a road overpass is one element) its tonnes of steel less those painted in the years
    after Y - T (T the element's own period, else PAINT_PERIOD; a work without a date
    done in 1900), nothing for a period of 999, never below 0."""
    elements = set()
    for table, c_det, code, spans in STEEL_ELEMENTS:
        for r in rows("SELECT S.I_ZUVO, S.N_DET FROM IPI0.I_ZUVO Z, IPI0.%s S WHERE %s AND %s AND %s%s"
                      % (table, of("S"), cur("S"), cur("Z"), " AND S.C_MT_PS IN (10, 170)" if spans else "")):
            elements.add((int(r[0]), c_det, int(r[1]), code))
    steel = defaultdict(float)
    for r in db.rows("SELECT M.I_ZUVO, M.C_DET, M.N_DET, M.QUANT FROM IPI0.I_ZUVO Z, IPI0.I_V_MAT M WHERE %s AND %s "
                     "AND %s AND M.C_MAT = 10 AND M.N_DET IS NOT NULL" % (of("M"), cur("M"), cur("Z"))):
        steel[(int(r[0]), int(r[1]), int(r[2]))] += num(r[3])
    periods = {(int(r[0]), int(r[1]), int(r[2])): nn(r[3]) for r in db.rows(
        "SELECT O.I_ZUVO, O.C_DET, O.N_DET, O.T FROM IPI0.I_ZUVO Z, IPI0.I_OKR O WHERE %s AND %s AND %s"
        % (of("O"), cur("O"), cur("Z")))}
    works = defaultdict(list)
    for r in db.rows("SELECT R.I_ZUVO, R.C_ELEM, R.N_EL, R.D_VP, R.VAL FROM IPI0.I_ZUVO Z, IPI0.I_RVWORK R WHERE %s "
                     "AND %s AND %s AND R.VAL > 0 AND %s" % (of("R"), cur("R"), cur("Z"), PAINT_WORKS)):
        day = None if r[3] in (None, "", "None") else int(str(r[3])[:4])
        works[(int(r[0]), int(float(r[1])), int(r[2]))].append((day, num(r[4])))
    for i, c_det, n, code in elements:
        if (i, c_det, n) not in steel:
            continue
        tonnes = steel[(i, c_det, n)]
        period = periods.get((i, c_det, n))
        if period == 999:
            add(39, i, 0.0)
            continue
        since = DATE.year - (int(period) if period is not None else PAINT_PERIOD)
        painted = sum(v for day, v in works.get((i, code, n), []) if since < (day if day is not None else 1900))
        add(39, i, max(0.0, tonnes - painted))


def span_of_two_kinds(db, reg, ids):
    """A steel span of a railway bridge the statement keeps, with steel and painted in
    part last year, recorded also as a span of a road overpass: column 39 weighs it once."""
    kept = [i for i in ids if reg.structures[i]["owner"] == 1 and reg.structures[i]["kind"] != 90 and
            reg.structures[i]["god_end"] is None]
    found = db.rows("SELECT S.I_ZUVO, S.N_DET, SUM(M.QUANT) FROM IPI0.I_ZUVO Z, IPI0.I_PS S, IPI0.I_V_MAT M WHERE %s "
                    "AND %s AND %s AND %s AND %s AND S.C_MT_PS IN (10, 170) AND M.N_DET = S.N_DET AND M.C_DET = 20 "
                    "AND M.C_MAT = 10 AND S.I_ZUVO IN (%s) AND NOT EXISTS (SELECT 1 FROM IPI0.I_ADPS A WHERE "
                    "A.I_ZUVO = S.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_OKR O WHERE O.I_ZUVO = S.I_ZUVO) "
                    "GROUP BY S.I_ZUVO, S.N_DET ORDER BY S.I_ZUVO, S.N_DET"
                    % (of("S"), of("M", "S"), cur("S"), cur("Z"), cur("M"), ", ".join(map(str, kept))))
    found = [r for r in found if num(r[2]) > 1]
    check(found, "a steel span with steel to record twice")
    i, n, tonnes = int(found[0][0]), int(found[0][1]), num(found[0][2])
    db.write("INSERT INTO IPI0.I_ADPS (I_ZUVO, H_I_ZUVO, N_DET, C_MT_PS, DATE_ND, DATE_KD) SELECT S.I_ZUVO, "
             "S.H_I_ZUVO, S.N_DET, S.C_MT_PS, S.DATE_ND, S.DATE_KD FROM IPI0.I_PS S WHERE S.I_ZUVO = %d AND "
             "S.N_DET = %d AND %s" % (i, n, cur("S")))
    db.write("INSERT INTO IPI0.I_RVWORK (I_ZUVO, H_I_ZUVO, I_RVWORK, C_RWORK, C_ELEM, N_EL, D_VP, VAL, DATE_ND, "
             "DATE_KD) SELECT Z.I_ZUVO, Z.H_I_ZUVO, 990001, 2195, 101030300000000, %d, '%d-06-01', %s, "
             "'2000-01-01', '9999-12-31' FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = %d AND %s"
             % (n, DATE.year - 1, round(tonnes / 2, 3), i, cur("Z")))


def workbook(result, home, tag):
    folder = tempfile.mkdtemp(prefix="summary3-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check([b[1] for b in books] == ["Сводная ведомость 3"], "%s: one sheet %s" % (tag, books))
    return books[0][0], xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)


def near(got, want):
    return abs(got - want) <= 1e-6 * max(1.0, abs(want))


def check_statement(reg, db, ids, result, home, label, convert, **more):
    path, sheet = workbook(result, home, label.replace(" ", "-").replace(",", ""))
    heads = [(r, c) for r in range(sheet.nrows) for c in range(sheet.ncols) if sheet.cell_value(r, c) == "ПЧ"]
    heads = [h for h in heads if h[0] == heads[0][0]]
    check([c - heads[0][1] for _, c in heads] == [0, 13, 29, 42, 55], "%s: five blocks %s" % (label, heads))
    r0, c0 = heads[0][0] - 2, heads[0][1]
    by = {}
    for i in ids:
        by[reg.structures[i]["pred"]] = reg.structures[i]
    preds = sorted(by, key=lambda p: by[p]["nom"] if by[p]["nom"] is not None else -1)
    labels = ["ПЧ-%d" % by[p]["nom"] if by[p]["nom"] and by[p]["nom"] >= 1 else by[p]["name"] for p in preds]
    rows = {p: r0 + 6 + k for k, p in enumerate(preds)}
    total = r0 + 6 + len(preds)
    for b in (0, 13, 29, 42, 55):
        check([sheet.cell_value(rows[p], c0 + b) for p in preds] + [sheet.cell_value(total, c0 + b)] ==
              labels + ["Итого"], "%s: the distance labels of block at %d" % (label, b))
    want = expected(reg, db, ids, **more)
    road = want.pop("road", None)
    cell = lambda r, c: sheet.cell_value(r, c0 + c)
    compared = nonzero = 0
    for col, values in sorted(want.items()):
        if col == 66:
            # The mean of each distance to hundredths; the road's mean of all its scores.
            for p in preds:
                got = cell(rows[p], 66)
                check((p not in values and got == "") or
                      (p in values and isinstance(got, float) and abs(got - values[p]) < 0.0051),
                      "%s: ПЧ %s average %r, wanted %r" % (label, p, got, values.get(p)))
            got = cell(total, 66)
            check(isinstance(got, float) and abs(got - road) < 0.0051,
                  "%s: the road's average %r, wanted %r" % (label, got, road))
            continue
        for p in preds:
            got = cell(rows[p], col)
            if p not in values:
                check(got == "", "%s: ПЧ %s column %d empty, shown %r" % (label, p, col, got))
                continue
            check(isinstance(got, float) and near(got, values[p]),
                  "%s: ПЧ %s column %d: %r, wanted %r" % (label, p, col, got, values[p]))
            compared += 1
            nonzero += values[p] != 0
        # The sum to hundredths: a sum that ends in half a hundredth (as the tonnes of
        # column 39 can) may round either way by a last bit of its own.
        s = sum(values.values())
        got = cell(total, col)
        if round(s, 2) > 0:
            check(isinstance(got, float) and abs(got - s) <= 0.005 + 1e-6 * max(1.0, s) and
                  abs(got * 100 - round(got * 100)) < 1e-6, "%s: total of column %d: %r, wanted %r" % (label, col, got,
                                                                                                    s))
        else:
            check(got == "", "%s: total of column %d empty, shown %r" % (label, col, got))
    check(compared >= 20 and nonzero >= 20, "%s: %d cells compared, %d not zero" % (label, compared, nonzero))
    # The shares: of the distance's cells, and of the column sums in the total row.
    value = lambda r, c: cell(r, c) if isinstance(cell(r, c), float) else None
    for share, (a, b) in SHARES.items():
        for r in [rows[p] for p in preds]:
            x, y = value(r, a), value(r, b)
            want_share = round(x / y * 100 + 1e-9, 2) if x is not None and y else None
            got = value(r, share)
            check((got is None and want_share is None) or (got is not None and want_share is not None and
                                                           abs(got - want_share) < 0.0051),
                  "%s: share %d at row %d: %r, wanted %r" % (label, share, r, got, want_share))
        sa = sum(value(rows[p], a) or 0.0 for p in preds)
        sb = sum(value(rows[p], b) or 0.0 for p in preds)
        got = value(total, share)
        check((sb > 0 and got is not None and abs(got - round(sa / sb * 100, 2)) < 0.0051) or (sb <= 0 and got is None),
              "%s: total share %d: %r of %r / %r" % (label, share, got, sa, sb))
    # The defects the statement works out itself are read.
    check(any((value(total, c) or 0) > 0 for c in (31, 37, 49, 52)),
          "%s: the defect columns read the statement's own defects (%s)" % (
              label, [value(total, c) for c in (31, 37, 49, 52)]))
    for p in preds:
        r = rows[p]
        structures = value(r, 1) or 0
        for c in (60, 62, 64):
            v = value(r, c)
            check(v is None or 0 <= v <= structures, "%s: column %d within the distance's structures" % (label, c))
        avg = value(r, 66)
        check(avg is None or 1 <= avg <= 5, "%s: the average score %r" % (label, avg))
    if convert:
        # The railway has weak structures and structures on the tracks that the average
        # takes (the approach tracks and 16).
        check(value(total, 60) is not None and value(total, 64) is not None and value(total, 66),
              "%s: weak and unsatisfactory structures counted, the average %r" % (label, value(total, 66)))
        first_pdf_page(path, "Всего сооружений", label)
    return sheet, [rows[p] for p in preds], total


def crack_welded_spans(db, reg, ids):
    """Cracks on the welded spans of three structures the statement keeps: one whose
    latest characteristic is a crack (counted), one localized at last (not counted) and
    one of a code column 44 does not list."""
    kept = [i for i in ids if reg.structures[i]["owner"] == 1 and reg.structures[i]["kind"] != 90 and
            reg.structures[i]["god_end"] is None]
    spans = db.rows("SELECT S.I_ZUVO, S.N_DET FROM IPI0.I_ZUVO Z, IPI0.I_PS S WHERE %s AND %s AND %s AND "
                    "S.C_MS IN (30, 50, 60) AND S.I_ZUVO IN (%s) ORDER BY S.I_ZUVO, S.N_DET"
                    % (of("S"), cur("S"), cur("Z"), ", ".join(map(str, kept))))
    chosen = []
    for r in spans:
        if int(r[0]) not in [c[0] for c in chosen]:
            chosen.append((int(r[0]), int(r[1])))
    check(len(chosen) >= 3, "welded spans to crack: %r" % chosen)
    db.write("INSERT INTO IPI0.S_QUAL (C_QUAL, N_QUAL, DATE_ND, DATE_KD) VALUES (995, '%s', '1990-01-01', "
             "'9999-12-31')" % LOCALIZED)
    early, late = DATE - datetime.timedelta(days=400), DATE - datetime.timedelta(days=100)
    # (code, characteristics in their order of dates)
    cases = [(1725, (995, 10)), (1955, (10, 995)), (1700, (10,))]
    for k, ((i, n), (code, quals)) in enumerate(zip(chosen, cases)):
        d = 990001 + k
        db.write("INSERT INTO IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF, N_EL, D_OBNAR, C_ELEM, C_DEF) SELECT S.I_ZUVO, "
                 "S.H_I_ZUVO, %d, S.N_DET, '%s', 101030300000000, %d FROM IPI0.I_PS S WHERE S.I_ZUVO = %d AND "
                 "S.N_DET = %d AND %s" % (d, early, code, i, n, cur("S")))
        for q, (c, day) in enumerate(zip(quals, (early, late))):
            db.write("INSERT INTO IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, N, C_QUAL, DATA) SELECT D.I_ZUVO, "
                     "D.H_I_ZUVO, D.I_DEF, %d, %d, '%s' FROM IPI0.I_DEF D WHERE D.I_ZUVO = %d AND D.I_DEF = %d"
                     % (q + 1, c, day, i, d))


def key_of(hex_key):
    return {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(hex_key)).decode()}


async def assessed(a, reg, ids):
    """(Ks, Qs) of each structure by the server's assessment at the statement's date
    (the method of 2003, the statement's unless preference 1 is 0)."""
    out = {}
    for i in ids:
        answer = await a.result("Assess", i, key_of(reg.structures[i]["key"]), {"$type": "date",
                                                                                "value": DATE.isoformat()}, 2003)
        values = answer["out"] if isinstance(answer, dict) and "out" in answer else answer
        value = lambda k: float(values[k]["value"] if isinstance(values[k], dict) else values[k])
        out[i] = (value("Ks"), int(value("Qs")))
    return out


def metal_span_of_other_kind(db, reg, ids, used):
    """Makes the spans and the pier materials of a kept structure that is not a bridge (kind
    100) nor of kinds 50 and 160, weak at neither date of the weak columns, of metal
    (material 50): group 8 takes those of bridges alone, so the structure stays out of every
    group. Returns the structure."""
    july = datetime.date(DATE.year, 7, 1)
    weak = weak_members(db, july) | weak_members(db, datetime.date(DATE.year, 12, 31))
    for i in sorted(kept(reg, ids) - set(used) - weak):
        kind = db.rows("SELECT Z.C_ZUVO FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = %d AND %s" % (i, cur("Z")))
        spans = db.rows("SELECT 1 FROM IPI0.I_PS PS WHERE PS.I_ZUVO = %d AND PS.DATE_ND <= '%s' AND PS.DATE_KD > '%s'"
                        % (i, july, july))
        piers = db.rows("SELECT 1 FROM IPI0.I_OP_M OM WHERE OM.I_ZUVO = %d AND OM.DATE_ND <= '%s' AND OM.DATE_KD > '%s'"
                        % (i, july, july))
        if kind and int(kind[0][0]) not in (50, 100, 160) and spans and piers:
            db.write("UPDATE IPI0.I_PS SET C_MT_PS = 50 WHERE I_ZUVO = %d" % i)
            db.write("UPDATE IPI0.I_OP_M SET C_MAT_T = 50 WHERE I_ZUVO = %d" % i)
            check(i not in weak_members(db, july), "structure %d of kind %s weak by its spans" % (i, kind[0][0]))
            return i
    check(False, "the demo data have a structure with spans and pier materials, of a kind other than 50, 100 and 160")


def shallow_ballast_restricted(db, reg, ids):
    """Makes the ballast under every deck row of a kept structure that belongs to group 10 by
    a restriction on deep ballast, at both dates of the weak columns, 60 deep: its deck rows
    stay, the restriction stays (group 1), and it leaves group 10. Returns the structure."""
    days = datetime.date(DATE.year, 7, 1), datetime.date(DATE.year, 12, 31)
    tenth = set.intersection(*(group_members(db, day)[10] for day in days))
    restricted = {int(r[0]) for r in db.rows("SELECT O.I_ZUVO FROM IPI0.I_OGR O WHERE %s AND O.DATE_A IS NULL"
                                              % cur("O"))}
    for i in sorted(kept(reg, ids) & tenth & restricted):
        db.write("UPDATE IPI0.I_MP_B SET HB = 60, HB1 = 60 WHERE I_ZUVO = %d" % i)
        for day in days:
            groups = group_members(db, day)
            check(i in groups[1] and i not in groups[10], "structure %d with shallow ballast: group 1 %s, group 10 %s "
                  "at %s" % (i, i in groups[1], i in groups[10], day))
        return i
    check(False, "the demo data have a structure of group 10 by a restriction on deep ballast")


def approach_tracks(ids):
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(ids)]], "items": sorted(ids)}


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url)
        reg = Register(db)
        railways = sorted({s["dor"] for s in reg.structures.values()})
        dor = railways[0]
        ids = sorted(i for i, s in reg.structures.items() if s["dor"] == dor)
        tracks = {int(r[0]): None if r[1] in (None, "", "None") else int(r[1])
                  for r in db.rows("SELECT Z.I_ZUVO, Z.SPC_PUT_ID FROM IPI0.I_ZUVO Z WHERE %s" % cur("Z"))}
        for t in (16, 17):
            check(sum(1 for i in ids if tracks[i] == t) > 1, "%s: structures on track kind %d" % (engine, t))
        crack_welded_spans(db, reg, ids)
        span_of_two_kinds(db, reg, ids)
        scores = await assessed(a, reg, ids)
        result = await run_job(a, "Сводная ведомость 3", reg.selection(ids))
        first, rows, total = check_statement(reg, db, ids, result, home, "%s, railway %d" % (engine, dor), True,
                                             tracks=tracks, scores=scores, approach=DEFAULT_APPROACH)
        check(first.cell_value(total, 44) == 1.0,
              "%s: column 44 counts the one welded span with a crack not localized: %r" % (
                  engine, first.cell_value(total, 44)))
        # Preference 290: the structures on approach tracks leave columns 58 to 66 (the
        # default approach tracks are 16 and 48: none of this railway's structures is left
        # for the average); the columns before them stay as they were.
        await a.result("SetUserPref", 290, 1)
        result = await run_job(a, "Сводная ведомость 3", reg.selection(ids))
        second = check_statement(reg, db, ids, result, home, "%s, preference 290" % engine, False, tracks=tracks,
                                 scores=scores, approach=DEFAULT_APPROACH, leave_approach=True)[0]
        # Track 17 alone is an approach track: its structures leave, those of track 16
        # stay in the average.
        await a.result("OTS_SetApproachTrackIDs", approach_tracks([17]))
        result = await run_job(a, "Сводная ведомость 3", reg.selection(ids))
        third = check_statement(reg, db, ids, result, home, "%s, preference 290, approach track 17" % engine, False,
                                tracks=tracks, scores=scores, approach={17}, leave_approach=True)[0]
        for other, label in ((second, "the default approach tracks"), (third, "approach track 17")):
            for c in range(1, 58):
                for r in range(first.nrows):
                    check(first.cell_value(r, c) == other.cell_value(r, c),
                          "%s: preference 290 with %s leaves column %d of row %d" % (engine, label, c, r))
        for sheet, label in ((first, "without preference 290"), (third, "approach track 17")):
            check(any(sheet.cell_value(r, 66) != "" for r in rows),
                  "%s, %s: distances with an average score" % (engine, label))
        check(all(second.cell_value(r, c) == "" for r in rows for c in (64, 65, 66)) and
              second.cell_value(total, 64) == "" and second.cell_value(total, 66) == 0.0,
              "%s: with the default approach tracks left out no distance has a score" % engine)
        check([first.cell_value(total, c) for c in (60, 62, 64, 66)] !=
              [third.cell_value(total, c) for c in (60, 62, 64, 66)],
              "%s: the structures of track 17 change the weak columns and the scores" % engine)
        await a.result("SetUserPref", 290, 0)
        await a.result("OTS_SetApproachTrackIDs", approach_tracks(DEFAULT_APPROACH))
        # Structures weak at one of the two dates alone: columns 58 to 63 count each at its
        # date, and the session's table of results holds the classification at 1 July
        # with its groups' flags.
        shallow = shallow_ballast_restricted(db, reg, ids)
        cases, (year_end, july) = make_one_date_structures(db, reg, ids)
        metal = metal_span_of_other_kind(db, reg, ids, cases.values())
        keep = kept(reg, ids)
        pred = {i: reg.structures[i]["pred"] for i in ids}
        check(any(sum(1 for i in year_end & keep if pred[i] == p) != sum(1 for i in july & keep if pred[i] == p)
                  for p in set(pred.values())),
              "%s: a distance's weak structures differ between the dates (%s)" % (engine, cases))
        scores = await assessed(a, reg, ids)
        result = await run_job(a, "Сводная ведомость 3", reg.selection(ids))
        check_statement(reg, db, ids, result, home, "%s, weak at one date" % engine, False, tracks=tracks,
                        scores=scores, approach=DEFAULT_APPROACH)
        july_groups = group_members(db, datetime.date(DATE.year, 7, 1))
        table = "SESSION.I_DEFWEAK_TMP1"
        got = await a.result("GetSQLValue", "SELECT COUNT(*) FROM %s" % table)
        check(int(got) == len(july & keep), "%s: %s rows in the table of results, the structures weak at 1 July %d"
              % (engine, got, len(july & keep)))
        for g in range(1, 11):
            column = ("WEAK_%d" if g <= 2 else "DEF_%d") % g
            got = await a.result("GetSQLValue", "SELECT COUNT(*) FROM %s WHERE %s = 1" % (table, column))
            check(int(got) == len(july_groups[g] & keep), "%s: %s of %s rows, at 1 July %d"
                  % (engine, column, got, len(july_groups[g] & keep)))
        for case, i in cases.items():
            got = await a.result("GetSQLValue", "SELECT COUNT(*) FROM %s WHERE I_ZUVO = %d" % (table, i))
            check(int(got) == (i in july), "%s: %s, structure %d in the table of results %s" % (engine, case, i, got))
        for i, column, label in ((metal, "DEF_8", "of metal spans and another kind than a bridge's"),
                                 (shallow, "DEF_10", "restricted on shallow ballast")):
            got = await a.result("GetSQLValue", "SELECT COUNT(*) FROM %s WHERE I_ZUVO = %d AND %s = 1" % (table, i,
                                                                                                     column))
            check(int(got) == 0, "%s: structure %d %s in %s" % (engine, i, label, column))
        # One distance.
        one = reg.structures[ids[0]]["pred"]
        one_ids = [i for i in ids if reg.structures[i]["pred"] == one]
        result = await run_job(a, "Сводная ведомость 3", reg.selection(one_ids))
        check_statement(reg, db, one_ids, result, home, "%s, one distance" % engine, False)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the statement leaves no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "summary3", scenario_on, "e2e summary statement 3")


if __name__ == "__main__":
    main()
