#!/usr/bin/python3
"""The statement of weak and defective structures ("СДС") end to end, spoken by a
WebSocket client that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG
names a server, on PostgreSQL. The server starts on a temporary home with the demo data,
whose structures fall into every group. The test finds the members of each group in the
database itself (one query per group rule), chooses a selection that holds members of
every group and some structures of none, and requests the statement:

- the statement workbook (python3-xlrd): one row per road division "ПЧ-<n>" with the
  count of each group equal to the count computed here (group 1 also counts the
  structures whose only sign is a load restriction), the distinct listed structures in
  column 12, the total row and the legend of the ten groups;
- the list workbook: a group line for each group with members, and under it one
  structure line per member;
- the session's table of results (read over the wire): one row per listed structure
  with the flags of its groups;
- both workbooks convert with LibreOffice (the title on the first PDF page);
- two users build the statement at once over different selections: each statement and
  each session's table hold that session's own structures only;
- "ПланРекРабот" over structures with linked current works and some without defects:
  one work row per (current defect, linked current work), per defect without a work and
  per structure without defects; the labour, wages and materials of the rows, the
  structure totals and the plan total equal the sums computed here from the works
  tables, every current-price cost the 1991 cost times the price factor of the user's
  economics settings (the defaults, stored for the user by the build); the material
  needs of the plan equal the volumes times the norms summed here per material and
  unit; converted with LibreOffice;
- "Оценка километра пути" over the same selection: a heading per main track of the
  selected structures, under it their kilometres in order, "есть" exactly where a
  restriction on that track is in force (the kilometre then "Неудовлетворительно"), no
  kilometre of a weak or defective structure rated better than "Удовлетворительно", and
  the summary's counts those of the ratings shown; converted with LibreOffice.

Usage: e2e_weak.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import base64
import datetime
import os
import re
import subprocess
import sys
import tempfile

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, family_wanted, password_hash, run_on_both_engines
from e2e_workbooks import first_pdf_page, run_document_job as run_job, text_of

PASSWORD = "demo-pw-24"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DATE = datetime.date.today()
TITLES = [
    "1-ая группа: Сооружения с ограничением скорости, нагрузки и с недостаточной грузоподъемностью",
    "2-ая группа: Сооружения, имеющие недопустимые деформации (просадки, крены и пучения опор мостов, просадки "
    "звеньев труб и т.п.)",
    "3-я группа: Сооружения, имеющие дефекты основных несущих элементов, которые снижают или дальнейшее развитие "
    "которых может существенно понизить несущую способность конструкции в ближайшее время",
    "4-я группа: Мосты с железобетонными пролетными строениями, имеющими откидные консоли",
    "5-я группа: Мосты с пролетными строениями типа \"Пейне\".",
    "6-я группа: Мосты с пролетными строениями и опорами из сварных рельсовых пакетов",
    "7-я группа: Металлические мосты старых лет постройки",
    "8-я группа: Деревянные мосты и трубы",
    "9-я группа: Мосты и трубы с недостаточной водопропускной способностью, подверженные размывам",
    "10-я группа: Мосты, перегруженные балластом (с недостаточной грузоподъемностью или с не обеспеченной "
    "поперечной устойчивостью пути)",
]


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, DATE, a, DATE)


def of(a):
    return "%s.I_ZUVO = Z.I_ZUVO AND %s.H_I_ZUVO = Z.H_I_ZUVO" % (a, a)


def exists(table, a, cond):
    return "EXISTS (SELECT 1 FROM IPI0.%s %s WHERE %s AND %s AND %s)" % (table, a, of(a), cur(a), cond)


DEFECT = "D.D_OBNAR <= '%s' AND (D.D_REM IS NULL OR D.D_REM > '%s')" % (DATE, DATE)
RESTRICTION = exists("I_OGR", "O", "(O.DATE_A IS NULL OR O.DATE_A > '%s')" % DATE)
LOW_CAPACITY = "EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE %s AND D.C_DEF IN (2880, 1060) AND %s)" % (of("D"), DEFECT)
THICK = "(M.HB > 60 OR M.HB1 > 60) AND M.C_DET = 20"


def weak_defect(group):
    return ("EXISTS (SELECT 1 FROM IPI0.I_DEF D, IPI0.I_DEFWEAK W WHERE %s AND %s AND D.C_DEF = W.C_DEF AND "
            "W.N_GROUP = %d AND D.KAT >= W.KAT)" % (of("D"), DEFECT, group))


UNSTABLE = ("EXISTS (SELECT 1 FROM IPI0.I_DEF D, IPI0.I_QUAL Q WHERE %s AND %s AND D.C_DEF IN (160, 165) AND "
            "Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND Q.I_DEF = D.I_DEF AND Q.C_QUAL IN (36, 40) AND "
            "Q.DATA = (SELECT MAX(Q2.DATA) FROM IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = "
            "D.H_I_ZUVO AND Q2.I_DEF = D.I_DEF AND Q2.DATA <= '%s'))" % (of("D"), DEFECT, DATE))
BALLAST_SPAN = ("EXISTS (SELECT 1 FROM IPI0.I_PS PS, IPI0.I_MP_B M WHERE %s AND %s AND PS.KATEGOR > 4 AND "
                "M.I_ZUVO = PS.I_ZUVO AND M.H_I_ZUVO = PS.H_I_ZUVO AND M.N_DET = PS.N_DET AND %s AND %s)"
                % (of("PS"), cur("PS"), cur("M"), THICK))
RULES = {
    1: "(%s OR %s OR %s)" % (RESTRICTION, exists("I_PS", "PS", "PS.KATEGOR > 4"), LOW_CAPACITY),
    2: weak_defect(2),
    3: weak_defect(3),
    4: exists("I_PS", "PS", "PS.C_NESK = 140"),
    5: exists("I_PS", "PS", "PS.C_SISTPS = 170"),
    6: "(%s OR %s OR %s OR %s)" % (exists("I_PS", "PS", "PS.C_SISTPS = 190"),
                                   exists("I_PEPS", "PE", "PE.C_SISTPS = 190"),
                                   exists("I_PEOP", "PO", "PO.C_KONST = 55"), exists("I_OP", "OP", "OP.C_KONST = 55")),
    7: exists("I_PS", "PS", "PS.C_MT_PS IN (10, 170) AND ((PS.C_R_RN > 110 AND PS.C_R_RN <> 160) OR "
                            "(PS.C_R_NAGR > 90 AND PS.C_R_NAGR <> 140))"),
    8: "(Z.C_ZUVO IN (50, 160) OR (Z.C_ZUVO = 100 AND (%s OR %s OR %s)))" % (
        exists("I_PS", "PS", "PS.C_MT_PS IN (50, 100)"), exists("I_OP_M", "OM", "OM.C_MAT_T IN (50, 100)"),
        exists("I_OP_S", "OS", "OS.C_MAT_ST IN (50, 100)")),
    9: weak_defect(9),
    10: "(%s AND ((EXISTS (SELECT 1 FROM IPI0.I_MP_B M WHERE %s AND %s AND %s) AND (%s OR %s OR %s)) OR %s))" % (
        "EXISTS (SELECT 1 FROM IPI0.I_MP_B M0 WHERE M0.I_ZUVO = Z.I_ZUVO AND M0.H_I_ZUVO = Z.H_I_ZUVO AND "
        "M0.DATE_ND <= '%s' AND M0.DATE_KD > '%s')" % (DATE, DATE),
        of("M"), cur("M"), THICK, RESTRICTION, BALLAST_SPAN, LOW_CAPACITY, UNSTABLE),
}
LOAD_ONLY = exists("I_OGRA", "G", "(G.OVG > 0 OR G.OVA > 0 OR G.OPO > 0 OR G.OPA > 0 OR G.OPK > 0 OR G.O_S > 0)")


class Register:
    """The current structures with their division's number, and the members of each group."""

    def __init__(self, db):
        self.structures = {}
        for r in db.rows("SELECT Z.I_ZUVO, %s, P.NOM FROM IPI0.I_ZUVO Z, IC01.PH_PRED P WHERE %s AND "
                         "P.PRED_ID = Z.PRED_ID AND %s" % (db.hex("Z.H_I_ZUVO"), cur("Z"), cur("P"))):
            self.structures[int(r[0])] = dict(id=int(r[0]), key=r[1], nom=int(r[2]))
        self.members = {}
        for g, rule in RULES.items():
            self.members[g] = set(int(r[0]) for r in db.rows("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND %s"
                                                             % (cur("Z"), rule))) & set(self.structures)
        self.track_restricted = set(int(r[0]) for r in db.rows(
            "SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND %s" % (cur("Z"), exists("I_OGR", "O", "O.PUTGL_ID IS NOT "
                                                                                         "NULL AND O.DATE_A IS NULL")))
        ) & set(self.structures)
        self.load_only = set(int(r[0]) for r in db.rows("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND %s"
                                                        % (cur("Z"), LOAD_ONLY))) & set(self.structures)


def choose(reg, per_group, skip=0):
    """Members of every group (per_group of each, after `skip`), a structure with only load
    restrictions, and three structures of no group."""
    out = set()
    for g in range(1, 11):
        mine = sorted(reg.members[g])
        check(mine, "the demo data has structures of group %d" % g)
        out.update(mine[skip:skip + per_group] or mine[:per_group])
    listed = set().union(*reg.members.values())
    out.update(sorted(reg.load_only - listed)[:1])
    out.update(sorted(reg.track_restricted)[:1])
    out.update(sorted(set(reg.structures) - listed - reg.load_only)[skip:skip + 3])
    return sorted(out)


def key_of(hex_key):
    return {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(hex_key)).decode()}


def structure_array(reg, ids):
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(ids)], [1, 2]],
            "items": [[i, key_of(reg.structures[i]["key"])] for i in ids]}


def workbooks(result, home, tag):
    folder = tempfile.mkdtemp(prefix="weak-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check([b[1] for b in books] == ["Слабые и дефектные сооружения", "Список слабых и дефектных ЗУВО"],
          "%s: the two sheets %s" % (tag, books))
    return [(path, xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)) for path, _ in books]


def cell(sheet, r, c):
    if r >= sheet.nrows or c >= sheet.ncols:
        return ""
    return text_of(sheet.cell_value(r, c))


def as_int(v):
    return int(float(v)) if v not in ("", None) else 0


POINT_NUMBER = re.compile(r"(?<![\d.])\d+\.\d+(?![\d.])")


async def check_statement(a, user, reg, ids, result, home, label, convert):
    (table_path, table), (list_path, lst) = workbooks(result, home, label.replace(" ", "-").replace(",", ""))
    chosen = set(ids)
    members = {g: reg.members[g] & chosen for g in range(1, 11)}
    listed = set().union(*members.values())
    title = "Слабые и дефектные сооружения по состоянию на %s г." % DATE.strftime("%d.%m.%Y")
    check(cell(table, 1, 1) == title and cell(lst, 1, 1) == title, "%s: the titles %r" % (label, cell(table, 1, 1)))
    noms = sorted(set(reg.structures[i]["nom"] for i in ids))
    for n, nom in enumerate(noms):
        r = 6 + n
        check(cell(table, r, 1) == "ПЧ-%d" % nom, "%s: row %d is ПЧ-%d, not %r" % (label, r, nom, cell(table, r, 1)))
        for g in range(1, 11):
            want = sum(1 for i in members[g] | (reg.load_only & chosen if g == 1 else set())
                       if reg.structures[i]["nom"] == nom)
            got = as_int(cell(table, r, g + 1))
            check(got == want, "%s: ПЧ-%d, group %d counts %d, the database %d" % (label, nom, g, got, want))
        want = sum(1 for i in listed if reg.structures[i]["nom"] == nom)
        check(as_int(cell(table, r, 12)) == want, "%s: ПЧ-%d lists %s structures, not %d"
              % (label, nom, cell(table, r, 12), want))
    total = 6 + len(noms)
    check(cell(table, total, 1) == "Всего" and as_int(cell(table, total, 12)) == len(listed),
          "%s: the total row: %r %r" % (label, cell(table, total, 1), cell(table, total, 12)))
    for g in range(1, 11):
        want = len(members[g] | (reg.load_only & chosen if g == 1 else set()))
        check(as_int(cell(table, total, g + 1)) == want, "%s: the total of group %d" % (label, g))
        check(cell(table, total + 1 + g, 1).startswith("%d-" % g), "%s: the legend of group %d" % (label, g))
    # The list: group lines and the structure lines under each.
    under, group = {}, None
    for r in range(4, lst.nrows):
        text = str(cell(lst, r, 1))
        if text in TITLES:
            group = TITLES.index(text) + 1
            under[group] = 0
        elif ", участок: " in text and " км, пк" in text:
            under[group] += 1
    want = dict((g, len(m)) for g, m in members.items() if m)
    check(under == want, "%s: structure lines per group %s, the database %s" % (label, under, want))
    # Every reason reads whole: a defect is named before its element in brackets.
    for r in range(4, lst.nrows):
        for c in range(lst.ncols):
            for line in str(cell(lst, r, c)).replace("\r", "").split("\n"):
                check(not line.strip().startswith(("(", ",")) and "()" not in line,
                      "%s: list row %d reads %r" % (label, r, line))
                # Numbers are written with the decimal comma (a date's points are no number).
                check(not POINT_NUMBER.search(line), "%s: list row %d has a decimal point: %r" % (label, r, line))
    # The session's table of results.
    rows = int(await a.result("GetSQLValue", "SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP%d" % user))
    check(rows == len(listed), "%s: %d rows in the table of results, not %d" % (label, rows, len(listed)))
    for g in range(1, 11):
        column = ("WEAK_%d" if g <= 2 else "DEF_%d") % g
        got = int(await a.result("GetSQLValue", "SELECT COUNT(*) FROM SESSION.I_DEFWEAK_TMP%d WHERE %s = 1"
                                 % (user, column)))
        check(got == len(members[g]), "%s: %s of %d rows, not %d" % (label, column, got, len(members[g])))
    if convert:
        first_pdf_page(table_path, "Слабые и дефектные сооружения", label)
        first_pdf_page(list_path, title, label + ", list")


def plan_book(result, home, tag):
    folder = tempfile.mkdtemp(prefix="plan-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check([b[1] for b in books] == ["План рекомендуемых работ"], "%s: one sheet %s" % (tag, books))
    return books[0][0], xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)


def num(v):
    text = str(text_of(v)).strip().replace(",", ".")
    return float(text) if text else 0.0


# The defect belongs to the structure's current version (the one selected).
CURRENT_DEFECT = ("%s AND EXISTS (SELECT 1 FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO "
                  "AND %s)" % (DEFECT, cur("Z")))


def near(got, want):
    """Equal as a fixed figure shows it: two decimals, seven significant digits."""
    return abs(got - want) <= 0.011 + abs(want) * 1e-6


def plan_selection(db, reg):
    """Structures whose current defects have linked current works, and some without defects."""
    linked = sorted(set(int(r[0]) for r in db.rows(
        "SELECT D.I_ZUVO FROM IPI0.I_DEF D, IPI0.I_WORKDEF WD, IPI0.I_RWORK R WHERE %s AND WD.I_ZUVO = D.I_ZUVO AND "
        "WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = D.I_DEF AND %s AND R.I_ZUVO = WD.I_ZUVO AND R.H_I_ZUVO = WD.H_I_ZUVO "
        "AND R.I_RWORK = WD.I_RWORK AND %s" % (CURRENT_DEFECT, cur("WD"), cur("R")))) & set(reg.structures))
    check(len(linked) >= 3, "the demo data has structures with linked works")
    with_defects = set(int(r[0]) for r in db.rows("SELECT D.I_ZUVO FROM IPI0.I_DEF D WHERE %s" % CURRENT_DEFECT))
    bare = sorted(set(reg.structures) - with_defects)
    check(bare, "the demo data has structures without current defects")
    return sorted(linked[:12] + bare[:2])


def check_plan(db, reg, ids, result, home, label):
    path, sheet = plan_book(result, home, label.replace(" ", "-").replace(",", ""))
    chosen = ", ".join(str(i) for i in ids)
    economy = db.rows("SELECT UNFORESEEN_COSTS, OVERHEAD_CHARGES, PLAN_STOCK, TERRITORIAL_FACTOR, SCALE_FACTOR FROM "
                      "IPI0.I_PREF_ECONOMICS WHERE USER_ID = 1")
    check(len(economy) == 1 and [float(v) for v in economy[0]] == [10, 17, 10, 1, 26],
          "%s: the default economics settings stored for the user %s" % (label, economy))
    factor = (100 + 10 + 17 + 10) * 26 * 1 / 100.0
    # The expected rows: the (defect, work) pairs, a defect without a work, a structure without defects.
    pairs = db.rows(
        "SELECT D.I_ZUVO, COALESCE(SR.TRUD, 0) * COALESCE(R.VAL, 0), COALESCE(SR.O_ZPL, 0) * COALESCE(R.VAL, 0), "
        "COALESCE(SR.STOIM, 0) * COALESCE(R.VAL, 0), R.VAL FROM IPI0.I_DEF D, IPI0.I_WORKDEF WD, IPI0.I_RWORK R "
        "LEFT OUTER JOIN IPI0.S_RWORK SR ON (SR.C_RWORK = R.C_RWORK AND %s) WHERE D.I_ZUVO IN (%s) AND %s AND "
        "WD.I_ZUVO = D.I_ZUVO AND WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = D.I_DEF AND %s AND R.I_ZUVO = WD.I_ZUVO AND "
        "R.H_I_ZUVO = WD.H_I_ZUVO AND R.I_RWORK = WD.I_RWORK AND %s"
        % (cur("SR"), chosen, CURRENT_DEFECT, cur("WD"), cur("R")))
    unlinked = db.rows(
        "SELECT D.I_ZUVO FROM IPI0.I_DEF D WHERE D.I_ZUVO IN (%s) AND %s AND NOT EXISTS (SELECT 1 FROM IPI0.I_WORKDEF "
        "WD, IPI0.I_RWORK R WHERE WD.I_ZUVO = D.I_ZUVO AND WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = D.I_DEF AND %s "
        "AND R.I_ZUVO = WD.I_ZUVO AND R.H_I_ZUVO = WD.H_I_ZUVO AND R.I_RWORK = WD.I_RWORK AND %s)"
        % (chosen, CURRENT_DEFECT, cur("WD"), cur("R")))
    with_defects = set(int(r[0]) for r in db.rows("SELECT D.I_ZUVO FROM IPI0.I_DEF D WHERE D.I_ZUVO IN (%s) AND %s"
                                                  % (chosen, CURRENT_DEFECT)))
    want_rows = len(pairs) + len(unlinked) + len(set(ids) - with_defects)
    sums = [sum(float(p[k]) for p in pairs) for k in (1, 2, 3)]
    check(cell(sheet, 0, 2) == "ПЛАН РЕМОНТНЫХ РАБОТ (РЕКОМЕНДУЕМЫХ)", "%s: the title" % label)
    work_rows, no_defects, totals, got, plan, volumes = 0, 0, [], [0.0, 0.0, 0.0], None, []
    for r in range(11, sheet.nrows):
        first = str(text_of(sheet.cell_value(r, 1))).strip()
        if first == str(text_of(sheet.cell_value(r - 1, 1))).strip():
            continue  # the second row of a merged block (a total's or a work's materials)
        if first == "Итого по сооружению:":
            totals.append([num(sheet.cell_value(r, c)) for c in range(6, 11)])
        elif first == "Итого:":
            plan = [num(sheet.cell_value(r, c)) for c in range(6, 11)]
        elif first.isdigit():
            work_rows += 1
            check(int(first) == work_rows, "%s: the running number %s at row %d" % (label, first, r))
            no_defects += cell(sheet, r, 2) == "Дефектов не обнаружено"
            trud, zpl, stoim = (num(sheet.cell_value(r, c)) for c in (6, 8, 9))
            if str(text_of(sheet.cell_value(r, 4))).strip():
                volumes.append((sheet.cell_type(r, 4), sheet.cell_value(r, 4)))
            got = [got[0] + trud, got[1] + zpl, got[2] + stoim]
            check(near(num(sheet.cell_value(r, 7)), zpl + stoim), "%s: the cost of row %d: %s, %s + %s"
                  % (label, r, cell(sheet, r, 7), zpl, stoim))
            check(near(num(sheet.cell_value(r, 10)), (zpl + stoim) * factor),
                  "%s: the current price of row %d: %s" % (label, r, cell(sheet, r, 10)))
    check(work_rows == want_rows, "%s: %d work rows, the database %d" % (label, work_rows, want_rows))
    # The volumes are numbers of the sheet (written with the decimal comma, as every other
    # figure), each the work's own; a row without a work has 0.
    want_volumes = sorted([round(float(p[4]), 6) if p[4] not in (None, "", "None") else 0.0 for p in pairs]
                          + [0.0] * (want_rows - len(pairs)))
    check(any(v != int(v) for v in want_volumes), "%s: the demo works have fractional volumes" % label)
    check(all(t == xlrd.XL_CELL_NUMBER for t, _ in volumes),
          "%s: the volumes are numeric cells: %s" % (label, [v for t, v in volumes if t != xlrd.XL_CELL_NUMBER][:5]))
    check(sorted(round(float(v), 6) for t, v in volumes if t == xlrd.XL_CELL_NUMBER) == want_volumes,
          "%s: the volumes %s, the database %s" % (label, volumes[:5], want_volumes[:5]))
    check(no_defects == len(set(ids) - with_defects), "%s: %d rows without defects" % (label, no_defects))
    check(len(totals) == len(ids), "%s: %d structure totals for %d structures" % (label, len(totals), len(ids)))
    for k in range(3):
        check(abs(got[k] - sums[k]) < 0.01 * work_rows + 0.01, "%s: the rows sum %s, the database %s" % (label, got, sums))
    check(plan is not None, "%s: the plan total" % label)
    for i, want in enumerate([sums[0], sums[1] + sums[2], sums[1], sums[2]]):
        check(near(plan[i], want), "%s: plan total %d is %s, the database %s" % (label, i, plan[i], want))
        check(abs(sum(t[i] for t in totals) - want) < 0.01 * len(totals) + 0.01,
              "%s: the structure totals of column %d" % (label, 6 + i))
    check(near(plan[4], round(sums[1] + sums[2], 2) * factor),
          "%s: the plan in current prices %s" % (label, plan[4]))
    check(near(num(sheet.cell_value(3, 6)), sums[2]) and near(num(sheet.cell_value(4, 6)), sums[1])
          and near(num(sheet.cell_value(6, 6)), sums[0]), "%s: the sums above the table" % label)
    # The material needs: the volume of each work times the norms of its kind.
    want = {}
    for r in db.rows(
            "SELECT M.N_MAT, RZ.N_RAZ, COALESCE(R.VAL, 0) * COALESCE(V.VOL_MAT, 0) FROM IPI0.I_DEF D, IPI0.I_WORKDEF "
            "WD, IPI0.I_RWORK R, IPI0.S_VOLUME V, IPI0.S_MAT_DEF M, IPI0.S_RAZ RZ WHERE D.I_ZUVO IN (%s) AND %s AND "
            "WD.I_ZUVO = D.I_ZUVO AND WD.H_I_ZUVO = D.H_I_ZUVO AND WD.I_DEF = D.I_DEF AND %s AND R.I_ZUVO = WD.I_ZUVO "
            "AND R.H_I_ZUVO = WD.H_I_ZUVO AND R.I_RWORK = WD.I_RWORK AND %s AND V.C_RWORK = R.C_RWORK AND %s AND "
            "M.C_MAT = V.C_MAT AND %s AND RZ.C_RAZ = M.C_RAZ AND %s"
            % (chosen, CURRENT_DEFECT, cur("WD"), cur("R"), cur("V"), cur("M"), cur("RZ"))):
        want[(r[0], r[1])] = want.get((r[0], r[1]), 0.0) + float(r[2])
    check(want, "%s: the demo works need materials" % label)
    title = [r for r in range(sheet.nrows) if cell(sheet, r, 3) == "ПОТРЕБНОСТЬ В МАТЕРИАЛАХ"]
    check(len(title) == 1 and cell(sheet, title[0] + 1, 3) == "Материал", "%s: the material needs section" % label)
    needs = {}
    for r in range(title[0] + 2, sheet.nrows):
        needs[(cell(sheet, r, 3), cell(sheet, r, 6))] = num(sheet.cell_value(r, 4))
    check(sorted(needs) == sorted(want) and all(near(needs[k], want[k]) for k in want),
          "%s: the material needs %s, the database %s" % (label, needs, want))
    first_pdf_page(path, "ПЛАН РЕМОНТНЫХ РАБОТ (РЕКОМЕНДУЕМЫХ)", label)


RATINGS = ["Отлично", "Хорошо", "Удовлетворительно", "Неудовлетворительно"]


def kilometre_book(result, home, tag):
    folder = tempfile.mkdtemp(prefix="km-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check([b[1] for b in books] == ["Оценка километра пути по состоянию ЗУВО"], "%s: one sheet %s" % (tag, books))
    return books[0][0], xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)


def reads_whole(line):
    """A line of a kilometre's structures as a reader meets it: a defect is named before
    its parameters and has a category of 1 or more; the reasons of a weak structure
    begin with their own text, not with a bracket or a separator."""
    if line.startswith("("):
        return len(line) > 2 and line[1] not in "(;, "
    if line.endswith(" кат.)"):
        category = re.search(r" \((\d+) кат\.\)$", line)
        return (not line.startswith((",", " ")) and category is not None and int(category.group(1)) >= 1 and
                ", ," not in line)
    return True


async def check_kilometres(db, reg, ids, result, home, label):
    path, sheet = kilometre_book(result, home, label.replace(" ", "-").replace(",", ""))
    chosen = ", ".join(str(i) for i in ids)
    tracks = [(int(r[0]), "%s, путь %s" % (r[2], r[1])) for r in db.rows(
        "SELECT DISTINCT P.PUTGL_ID, G.NOM, U.NAME FROM IPI0.I_PUT_ZUVO P, IC01.PH_PUTGL G, IC00.H_UP U WHERE "
        "P.I_ZUVO IN (%s) AND %s AND G.PUTGL_ID = P.PUTGL_ID AND G.COR_TIP <> 'D' AND %s AND U.UP_ID = G.UP_ID AND "
        "U.COR_TIP <> 'D' AND %s ORDER BY 1" % (chosen, cur("P"), cur("G"), cur("U")))]
    place = {}  # structure -> [(track, km)]
    for r in db.rows("SELECT P.I_ZUVO, P.PUTGL_ID, COALESCE(P.KM, Z.KM) FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO Z WHERE "
                     "P.I_ZUVO IN (%s) AND P.C_DET = 10 AND %s AND Z.I_ZUVO = P.I_ZUVO AND Z.H_I_ZUVO = P.H_I_ZUVO AND "
                     "%s" % (chosen, cur("P"), cur("Z"))):
        place.setdefault(int(r[0]), []).append((int(r[1]), int(r[2])))
    restricted = set((int(r[0]), int(r[1])) for r in db.rows(
        "SELECT P.PUTGL_ID, COALESCE(P.KM, Z.KM) FROM IPI0.I_PUT_ZUVO P, IPI0.I_ZUVO Z, IPI0.I_OGR O WHERE "
        "P.I_ZUVO IN (%s) AND P.C_DET = 10 AND %s AND Z.I_ZUVO = P.I_ZUVO AND Z.H_I_ZUVO = P.H_I_ZUVO AND %s AND "
        "O.I_ZUVO = Z.I_ZUVO AND O.H_I_ZUVO = Z.H_I_ZUVO AND O.PUTGL_ID = P.PUTGL_ID AND %s AND (O.DATE_A IS NULL OR "
        "O.DATE_A > '%s')" % (chosen, cur("P"), cur("Z"), cur("O"), DATE)))
    check(restricted, "%s: a restriction in force on a track of the selection" % label)
    weak = set().union(*(reg.members[g] for g in range(1, 11))) & set(ids)
    weak_places = set(p for i in weak for p in place.get(i, []))
    shown, counts, track = {}, {}, None
    r, next_track, defect_lines = 5, 0, 0
    while r < sheet.nrows and cell(sheet, r, 1) != "Километров с оценкой: ":
        first = cell(sheet, r, 0)
        if next_track < len(tracks) and first == tracks[next_track][1]:
            # The headings come in the order of the tracks (two units may share a name).
            track = tracks[next_track][0]
            next_track += 1
            shown[track] = []
        elif first != "":
            km = int(float(first))
            rating = cell(sheet, r, 4)
            shown[track].append(km)
            counts.setdefault(track, [0, 0, 0, 0])[RATINGS.index(rating)] += 1
            check((cell(sheet, r, 3) == "есть") == ((track, km) in restricted),
                  "%s: km %d of track %d shows %r" % (label, km, track, cell(sheet, r, 3)))
            if (track, km) in restricted:
                check(rating == "Неудовлетворительно", "%s: km %d under a restriction" % (label, km))
            if (track, km) in weak_places:
                check(RATINGS.index(rating) >= 2, "%s: km %d of a weak structure is %s" % (label, km, rating))
            for line in str(cell(sheet, r, 2)).replace("\r", "").split("\n"):
                check(reads_whole(line), "%s: km %d reads %r" % (label, km, line))
                defect_lines += line.endswith(" кат.)")
        r += 1
    check(defect_lines > 0, "%s: the kilometres name no defect" % label)
    check(list(shown) == [t for t, _ in tracks], "%s: the tracks %s, the database %s" % (label, list(shown), tracks))
    for t, _ in tracks:
        want = sorted(set(km for p in place.values() for tr, km in p if tr == t))
        check(shown[t] == want, "%s: the kilometres of track %d %s, the database %s" % (label, t, shown[t], want))
    r += 1
    for t, name in tracks:
        check(cell(sheet, r, 2) == name, "%s: the summary of %s" % (label, name))
        got = [cell(sheet, r + 1 + k, 2) for k in range(4)]
        want = ["%s - %d" % (w.lower(), n) for w, n in zip(RATINGS, counts.get(t, [0, 0, 0, 0]))]
        check(got == want, "%s: the summary %s, shown %s" % (label, got, want))
        r += 6
    first_pdf_page(path, "Оценка состояния пути по соостоянию ЗУВО", label)


async def login(url, user, task):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    if task:
        await a.result("IAmNotATask")
    answer = await a.result("ConnectAs", user, PASSWORD, "10.1.2.3", "e2e-weak")
    check(answer["items"][0] == 2, "%s is admitted" % user)
    await a.result("set_CurrentDate", {"$type": "date", "value": DATE.isoformat()})
    return ws, a


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url, "admin", False)
        reg = Register(db)
        ids = choose(reg, 3)
        if family_wanted("statement"):
            # A session without its session tables: the table of results is declared on demand.
            result = await run_job(a, "СДС", structure_array(reg, ids))
            await check_statement(a, 1, reg, ids, result, home, "%s, СДС" % engine, True)
        if family_wanted("kilometres"):
            result = await run_job(a, "Оценка километра пути", structure_array(reg, ids))
            await check_kilometres(db, reg, ids, result, home, "%s, Оценка километра пути" % engine)
        if family_wanted("plan"):
            plan_ids = plan_selection(db, reg)
            result = await run_job(a, "ПланРекРабот", structure_array(reg, plan_ids))
            check_plan(db, reg, plan_ids, result, home, "%s, ПланРекРабот" % engine)
        if family_wanted("statement"):
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                                         "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED, REG_DATE) SELECT 2, "
                                         "'%s', 'second', LEVEL_ID, STATUS_ID, KEM_3, KEM_4, 'Второй', 0, 0, "
                                         "REG_DATE FROM IPI0.I_USERS WHERE USER_ID = 1" % password_hash(PASSWORD))
        await ws.close()

        if family_wanted("statement"):
            # Two users at once, over different selections.
            first_ids, second_ids = choose(reg, 1), choose(reg, 2, skip=1)
            ws1, first = await login(url, "admin", True)
            ws2, second = await login(url, "second", True)
            results = await asyncio.gather(run_job(first, "СДС", structure_array(reg, first_ids)),
                                           run_job(second, "СДС", structure_array(reg, second_ids)))
            await check_statement(first, 1, reg, first_ids, results[0], home, "%s, first of two" % engine, False)
            await check_statement(second, 2, reg, second_ids, results[1], home, "%s, second of two" % engine, False)
            await ws1.close()
            await ws2.close()

        ws, a = await login(url, "admin", False)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the documents leave no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "weak", scenario_on, "e2e weak structures")


if __name__ == "__main__":
    main()
