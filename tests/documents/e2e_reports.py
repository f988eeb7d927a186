#!/usr/bin/python3
"""The two inspection reports over data the demo leaves empty, end to end, spoken by a
WebSocket client that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG
names a server, on PostgreSQL. The server starts on a temporary home with the demo data;
the administrator fills, over the wire, what the demo's road, pedestrian and railway
bridges lack (the level of a pedestrian span, the material of road piers, the
construction of a footbridge's approaches) and adds later measurements of other step
names to two defects, then requests:

- "Отчет об осмотре 1" over a road overpass, a footbridge, a railway bridge, a pipe and
  a bridge's version that is no longer current: one sheet per bridge in the request's
  order (the old version's named and headed by that version); each sheet's heading,
  span, pier and approach lines compared with rows read here from the database by the
  report's rules (dictionary names of the codes at the date), and the defect lines of
  the current bridges composed from the database (each defect with its latest step rows
  up to the date, whatever their names);
- "Отчет об осмотре 1" over structures that are no bridges: no sheet, and the notice
  that says why;
- "Отчет об осмотре 2" over the same bridges: its lines (latest step rows of the
  defect) and the crew totals (latest step rows of each step name).

Usage: e2e_reports.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import sys

import xlrd

from e2e_acts import (DATE, Register, cell, check_report1, check_report2, key_of, login, num, num_text, nv,
                      set_prefs, structure_array)
from e2e_common import check, run_on_both_engines
from e2e_workbooks import result_workbooks, run_document_job as run_job

PASSWORD = "demo-pw-37"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
ROAD, FOOT = 100042, 100003
NO_BRIDGES = "Среди выбранных сооружений нет мостов: отчет об осмотре составляется только для мостов и путепроводов."


def cur(a, d=DATE):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, d.isoformat(), a, d.isoformat())


class Dictionaries:
    """The names of the codes at the report's date: classes of IC00.H_DIC_OBJECTS and the
    named tables of IPI0."""

    def __init__(self, db):
        self.classes = {}
        for c, k, n in db.rows("SELECT CLASS_ID, OBJECT_KOD, OBJECT_NAME FROM IC00.H_DIC_OBJECTS E WHERE %s"
                               % cur("E")):
            self.classes[(int(c), int(k))] = nv(n) or ""
        self.tables = {}
        for table, code, name in (("S_SISTPS", "C_SISTPS", "N_SISTPS"), ("S_U_EZD", "C_U_EZD", "N_U_EZD"),
                                  ("S_TIP_MP", "C_TIP_MP", "N_TIP_MP"), ("S_RNNM", "C_RNNM", "N_RNNM"),
                                  ("S_TYPPRCH", "C_TYPPRCH", "N_TYPPRCH"), ("S_KONS_SX", "C_KONS_SX", "N_KONS_SX")):
            self.tables[table] = {int(c): nv(n) or "" for c, n in db.rows(
                "SELECT %s, %s FROM IPI0.%s E WHERE %s" % (code, name, table, cur("E")))}

    def cls(self, class_id, code):
        return "" if nv(code) is None else self.classes.get((class_id, int(code)), "")

    def named(self, table, code):
        return "" if nv(code) is None else self.tables[table].get(int(code), "")


def number(v):
    return "" if nv(v) is None else round(float(v), 6)


def shown(v):
    """A value as compared here: a number as its shortest text (the workbook holds a
    number-like text, a track's number, as a number), a text as it stands."""
    if isinstance(v, float):
        return "%d" % v if v == int(v) else "%.6g" % v
    return "" if v is None else str(v)


def expected_heading(db, sid, key):
    """The title line and the kind line of a structure version's sheet."""
    z = db.rows("SELECT Z.PUT, Z.T_PR, Z.KM, Z.PKT, Z.M, Z.N_ZUVO, S.N_ZUVO, Z.DOR_KOD, Z.SPCSTANP_KOD, Z.UP_ID "
                "FROM IPI0.I_ZUVO Z LEFT OUTER JOIN IPI0.S_ZUVO S ON (S.C_ZUVO = Z.C_ZUVO AND %s) WHERE Z.I_ZUVO = %d "
                "AND %s = '%s'" % (cur("S"), sid, db.hex("Z.H_I_ZUVO"), key))
    check(len(z) == 1, "the version %d/%s is in the register" % (sid, key))
    put, obstacle, km, pkt, m, n_zuvo, kind, dor, own, up = z[0]
    direction = ""
    if nv(dor) and nv(own):
        names = db.rows("SELECT NAME FROM IPI0.UP_OTHER WHERE DOR_KOD = %s AND UP_ID = %s" % (dor, own))
        direction = nv(names[0][0]) if names else ""
    if not direction and nv(up):
        names = db.rows("SELECT NAME FROM IC00.H_UP U WHERE UP_ID = %s AND COR_TIP <> 'D' AND %s" % (up, cur("U")))
        direction = nv(names[0][0]) if names else ""
    title = "об осмотре моста"
    for prefix, value, suffix in ((" пути № ", nv(put) or "", ""), (" ч/з ", nv(obstacle) or "", ""),
                                  (" на ", num_text(km), " км"), (", ", num_text(pkt), " пк"),
                                  (" +", num_text(m), ""), (" направления ", direction or "", "")):
        if value:
            title += prefix + value + suffix
    # The scheme of the version's own passport row: the one of the date, else its last.
    scheme = ""
    for table, column in (("I_GDP", "CHEMA"), ("I_PEM", "CHEMA"), ("I_ADP", "CXEMA")):
        rows = db.rows("SELECT %s, DATE_ND, DATE_KD FROM IPI0.%s WHERE I_ZUVO = %d AND %s = '%s' ORDER BY DATE_ND"
                       % (column, table, sid, db.hex("H_I_ZUVO"), key))
        if rows:
            now = [r for r in rows if str(r[1])[:10] <= DATE.isoformat() < str(r[2])[:10]]
            scheme = nv((now or rows)[-1][0]) or ""
            break
    kind_line = (nv(kind) or "") + (", схема " + scheme if scheme else "")
    return "%s %s" % (nv(n_zuvo) or "", nv(kind) or ""), title, kind_line


def expected_spans(db, d, sid):
    """The span lines of a structure: (number, track, construction, material, level,
    load, length, deck, year), railway, pedestrian and road spans current at the date."""
    lines = set()
    tracks = {}
    for r in db.rows("SELECT PZ.N_DET, GL.NOM, ST.NOM, ST.N, ST.K FROM IPI0.I_PUT_ZUVO PZ LEFT OUTER JOIN "
                     "IC01.PH_PUTGL GL ON (GL.PUTGL_ID = PZ.PUTGL_ID AND %s) LEFT OUTER JOIN ICP0.H_PUTST ST ON "
                     "(ST.PUTST_ID = PZ.PUTST_ID AND %s) WHERE PZ.I_ZUVO = %d AND %s"
                     % (cur("GL"), cur("ST"), sid, cur("PZ"))):
        nom = nv(r[1]) or nv(r[2]) or ("%s-%s" % (r[3], r[4]) if nv(r[3]) and nv(r[4]) else None)
        if nv(r[0]) is not None and nom is not None:
            tracks[int(r[0])] = max(tracks.get(int(r[0]), nom), nom)
    construction = lambda nesk, sist: d.cls(1429, nesk) or d.named("S_SISTPS", sist)
    for r in db.rows("SELECT N_DET, C_NESK, C_SISTPS, C_MT_PS, C_U_EZD, C_R_NAGR, DLINA_P, C_TIP_MP, DATA_UST FROM "
                     "IPI0.I_PS P WHERE I_ZUVO = %d AND %s" % (sid, cur("P"))):
        lines.add((float(r[0]), tracks.get(int(r[0]), ""), construction(r[1], r[2]), d.cls(1420, r[3]),
                   d.named("S_U_EZD", r[4]), d.cls(1436, r[5]), number(r[6]), d.named("S_TIP_MP", r[7]),
                   number(r[8])))
    for r in db.rows("SELECT N_DET, C_NESK, C_SISTPS, C_MT_PS, C_U_EZD, C_NAGR, DLINA_P, C_MAT_N, DATA_UST FROM "
                     "IPI0.I_PEPS P WHERE I_ZUVO = %d AND %s" % (sid, cur("P"))):
        lines.add((float(r[0]), "-", construction(r[1], r[2]), d.cls(1420, r[3]), d.named("S_U_EZD", r[4]),
                   d.cls(1428, r[5]), number(r[6]), d.cls(1423, r[7]), number(r[8])))
    for r in db.rows("SELECT N_DET, C_NESK, C_SISTPS, C_MT_PS, C_RNNM, DLINA_P, C_TYPPRCH, DATA_UST FROM "
                     "IPI0.I_ADPS P WHERE I_ZUVO = %d AND %s" % (sid, cur("P"))):
        lines.add((float(r[0]), "-", construction(r[1], r[2]), d.cls(1420, r[3]), "поверху",
                   d.named("S_RNNM", r[4]), number(r[5]), d.named("S_TYPPRCH", r[6]), number(r[7])))
    return sorted(lines, key=lambda x: x[0])


def expected_piers(db, d, sid):
    """The pier lines: (number, material, soil, year): railway piers by the material of
    their masonry, else of their posts; pedestrian and road piers by their own."""
    lines = []
    for r in db.rows("SELECT O.N_DET, M.C_MAT_T, S.C_MAT_ST, O.GODP FROM IPI0.I_OP O LEFT OUTER JOIN IPI0.I_OP_M M "
                     "ON (M.I_ZUVO = O.I_ZUVO AND M.H_I_ZUVO = O.H_I_ZUVO AND M.N_DET = O.N_DET AND %s) LEFT OUTER "
                     "JOIN IPI0.I_OP_S S ON (S.I_ZUVO = O.I_ZUVO AND S.H_I_ZUVO = O.H_I_ZUVO AND S.N_DET = O.N_DET "
                     "AND %s) WHERE O.I_ZUVO = %d AND %s" % (cur("M"), cur("S"), sid, cur("O"))):
        lines.append((float(r[0]), d.cls(1420, r[1]) or d.cls(1420, r[2]), "", number(r[3])))
    for table in ("I_PEOP", "I_ADOP"):
        for r in db.rows("SELECT N_DET, C_MAT_T, GODP FROM IPI0.%s O WHERE I_ZUVO = %d AND %s"
                         % (table, sid, cur("O"))):
            lines.append((float(r[0]), d.cls(1420, r[1]), "", number(r[2])))
    return sorted(lines, key=lambda x: x[0])


def expected_approaches(db, d, sid):
    """The approach lines: (number, construction, material, along the stringer, projected, deck)."""
    rows = db.rows("SELECT N_DET, C_KONS_SX, C_MT_PS, DL_KS, DL_PR, C_MAT_N FROM IPI0.I_PESXK X WHERE I_ZUVO = %d "
                   "AND %s" % (sid, cur("X")))
    return sorted(((float(r[0]), d.named("S_KONS_SX", r[1]), d.cls(1420, r[2]), number(r[3]), number(r[4]),
                    d.cls(1423, r[5])) for r in rows), key=lambda x: x[0])


def find(sheet, text, start=0):
    for r in range(start, sheet.nrows):
        if cell(sheet, r, 1) == text:
            return r
    return -1


def lines_of(sheet, first, last, columns):
    """The rows first..last whose column 1 holds a number: the cells of the columns."""
    out = []
    for r in range(first, last + 1):
        if isinstance(sheet.cell_value(r, 1), float):
            out.append(tuple(shown(sheet.cell_value(r, c)) if c < sheet.ncols else "" for c in columns))
    return out


def same_lines(got, want):
    """The lines in the order of their numbers, each as read (lines of one number in any order)."""
    want = [tuple(shown(x) for x in w) for w in want]
    return [g[0] for g in got] == [w[0] for w in want] and sorted(got) == sorted(want)


def check_characteristics(db, d, sheet, sid, key, name, tag):
    """The heading and the span, pier and approach lines of one sheet."""
    want_name, title, kind_line = expected_heading(db, sid, key)
    check(name == want_name, "%s: the sheet's name %r, not %r" % (tag, name, want_name))
    check(cell(sheet, 4, 1) == title, "%s: the title %r, not %r" % (tag, cell(sheet, 4, 1), title))
    check(cell(sheet, 11, 1) == kind_line, "%s: the kind line %r, not %r" % (tag, cell(sheet, 11, 1), kind_line))
    piers = find(sheet, "Опоры")
    approaches = find(sheet, "Сходы")
    results = find(sheet, "РЕЗУЛЬТАТЫ ОСМОТРА")
    check(15 < piers < results, "%s: the blocks in their order" % tag)
    spans = lines_of(sheet, 15, piers - 2, (1, 2, 3, 5, 7, 8, 9, 10, 12))
    want = expected_spans(db, d, sid)
    check(same_lines(spans, want), "%s: the spans %s, read %s" % (tag, spans, want))
    pier_end = (approaches if approaches > 0 else results) - 2
    piers_got = lines_of(sheet, piers + 2, pier_end, (1, 2, 6, 10))
    want = expected_piers(db, d, sid)
    check(same_lines(piers_got, want), "%s: the piers %s, read %s" % (tag, piers_got, want))
    want = expected_approaches(db, d, sid)
    if want:
        check(piers < approaches < results, "%s: the approaches block" % tag)
        got = lines_of(sheet, approaches + 2, results - 2, (1, 2, 5, 7, 8, 9))
        check(same_lines(got, want), "%s: the approaches %s, read %s" % (tag, got, want))
    else:
        check(approaches < 0, "%s: no approaches block" % tag)
    return spans, want, piers_got


def current_key(db, sid):
    return db.rows("SELECT %s FROM IPI0.I_ZUVO Z WHERE I_ZUVO = %d AND %s" % (db.hex("Z.H_I_ZUVO"), sid, cur("Z")))[0][0]


async def fill_the_register(a):
    """What the demo leaves empty, and later measurements of other step names."""
    version = "(SELECT Z.H_I_ZUVO FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = %d AND Z.DATE_ND <= '%s' AND Z.DATE_KD > '%s')"
    for sql in (
            "UPDATE IPI0.I_ADOP SET C_MAT_T = 30 WHERE I_ZUVO = %d AND N_DET = 1" % ROAD,
            "UPDATE IPI0.I_ADOP SET C_MAT_T = 160 WHERE I_ZUVO = %d AND N_DET = 2" % ROAD,
            "UPDATE IPI0.I_PEPS SET C_U_EZD = 2 WHERE I_ZUVO = %d AND N_DET = 1" % FOOT,
            "UPDATE IPI0.I_PESXK SET C_KONS_SX = 10 WHERE I_ZUVO = %d AND N_DET = 1" % FOOT,
            "UPDATE IPI0.I_PESXK SET C_KONS_SX = 20 WHERE I_ZUVO = %d AND N_DET = 2" % FOOT,
            # Defect 1: crack width in 2011, then a leached area in 2012; defect 2: a loss of
            # section of category 3 in 2016, then a destroyed area of category 1 in 2020.
            "INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA) SELECT %d, %s, 1, 2, 40, 0.5, "
            "'2012-03-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = %d" % (FOOT, version % (FOOT, DATE, DATE), FOOT),
            "INSERT INTO IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA) SELECT %d, %s, 2, 2, 80, 0.3, "
            "'2020-05-01' FROM IPI0.I_ZUVO WHERE I_ZUVO = %d" % (FOOT, version % (FOOT, DATE, DATE), FOOT)):
        await a.result("ExecuteSQL", sql)


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url, "admin")
        await set_prefs(a, {})
        await fill_the_register(a)
        # Structure 100003's defects now carry two step names each.
        names = db.rows("SELECT COUNT(DISTINCT T.C_STEPR) FROM IPI0.I_STEPR T WHERE T.I_ZUVO = %d" % FOOT)
        check(int(names[0][0]) == 4, "%s: the footbridge's defects measured under four step names" % engine)
        d = Dictionaries(db)
        railway = int(db.rows("SELECT MIN(Z.I_ZUVO) FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO IN (10, 20) AND EXISTS "
                              "(SELECT 1 FROM IPI0.I_PS P WHERE P.I_ZUVO = Z.I_ZUVO AND %s) AND EXISTS (SELECT 1 FROM "
                              "IPI0.I_OP O WHERE O.I_ZUVO = Z.I_ZUVO AND %s)" % (cur("Z"), cur("P"), cur("O")))[0][0])
        pipe = int(db.rows("SELECT MIN(Z.I_ZUVO) FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO = 110" % cur("Z"))[0][0])
        wall = int(db.rows("SELECT MIN(Z.I_ZUVO) FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO > 200" % cur("Z"))[0][0])
        old = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE Z.DATE_KD <= '%s' AND Z.C_ZUVO <= 100 AND EXISTS "
                      "(SELECT 1 FROM IPI0.I_GDP G WHERE G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO) ORDER BY 1, 2"
                      % (db.hex("Z.H_I_ZUVO"), DATE.isoformat()))[0]
        current = [ROAD, FOOT, railway]
        reg = Register(db, current + [pipe])
        request = [(ROAD, current_key(db, ROAD)), (pipe, current_key(db, pipe)), (FOOT, current_key(db, FOOT)),
                   (int(old[0]), old[1]), (railway, current_key(db, railway))]
        ids = {"$type": "array", "elem": "variant", "bounds": [[1, len(request)], [1, 2]],
               "items": [[i, key_of(k)] for i, k in request]}

        # Report 1: a sheet per bridge in the request's order, the pipe left out, the old
        # version headed by its own data.
        books = result_workbooks(await run_job(a, "Отчет об осмотре 1", ids), home, WORKBOOKS,
                                 "%s, report 1" % engine)
        bridges = [(i, k) for i, k in request if i != pipe]
        check(len(books) == len(bridges), "%s: %d sheets for the %d bridges: %s"
              % (engine, len(books), len(bridges), [b[1] for b in books]))
        filled = {}
        for (path, name), (sid, key) in zip(books, bridges):
            sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
            filled[sid] = check_characteristics(db, d, sheet, sid, key, name, "%s, report 1, %d" % (engine, sid))
        # What the demo left empty is shown: a road span's design load and deck, a
        # footbridge span's level, a road pier's material, an approach's construction.
        road_spans = filled[ROAD][0]
        check(any(s[5] == "Н-30" for s in road_spans) and any(s[7] == "асфальтобетон" for s in road_spans),
              "%s: the road spans' load and deck %s" % (engine, road_spans))
        check(any(s[4] == "на мостовых брусьях" for s in filled[FOOT][0]), "%s: the footbridge's level" % engine)
        check([x[1] for x in filled[FOOT][1] if x[1]] == ["марши", "пандус"], "%s: the approaches' construction %s"
              % (engine, filled[FOOT][1]))
        check(sorted(x[1] for x in filled[ROAD][2] if x[1]) == ["железобетон", "сборный железобетон"],
              "%s: the road piers' material %s" % (engine, filled[ROAD][2]))
        old_sheet = xlrd.open_workbook(books[bridges.index((int(old[0]), old[1]))][0],
                                       formatting_info=True).sheet_by_index(0)
        r = find(old_sheet, "РЕЗУЛЬТАТЫ ОСМОТРА")
        check(cell(old_sheet, r + 2, 1) == "Дефектов не обнаружено", "%s: the old version has no defects" % engine)
        # The current bridges' defect lines: each defect's latest step rows.
        order = [ROAD, pipe, FOOT]
        await check_report1(a, reg, order, {pipe}, await run_job(a, "Отчет об осмотре 1", structure_array(
            reg, order)), home, "%s, report 1 defects" % engine)

        # Structures that are no bridges, and a bridge's key that names no version of it:
        # no sheet, and the notice.
        only = {"$type": "array", "elem": "variant", "bounds": [[1, 3], [1, 2]],
                "items": [[pipe, key_of(current_key(db, pipe))], [ROAD, key_of("EE" * 13)],
                          [wall, key_of(current_key(db, wall))]]}
        result = await run_job(a, "Отчет об осмотре 1", only)
        check(result == NO_BRIDGES, "%s: no bridge, the notice: %r" % (engine, str(result)[:300]))

        # Report 2: the lines by the defect's latest step rows, the totals by each step name's.
        result = await run_job(a, "Отчет об осмотре 2", structure_array(reg, current))
        await check_report2(a, reg, current, 2003, set(), result, home, "%s, report 2" % engine)
        # A selection's row whose key names no version of its structure reads nothing:
        # the same report as without it (no line of an unknown structure, no totals of it).
        stray = structure_array(reg, current)
        stray["bounds"][0][1] += 1
        stray["items"].insert(1, [ROAD, key_of("EE" * 13)])
        await check_report2(a, reg, current, 2003, set(), await run_job(a, "Отчет об осмотре 2", stray), home,
                            "%s, report 2 with a row of no version" % engine)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the reports leave no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "reports", scenario_on, "e2e inspection reports")


if __name__ == "__main__":
    main()
