#!/usr/bin/python3
"""Every document kind gives the same document on SQLite and on PostgreSQL.

Two servers start side by side on copies of the demo data, one on its embedded
database, one on a PostgreSQL database of the cluster ZUVO_TEST_PG names (the entry is
skipped, exit code 77, without it: the test needs both engines). Both sessions work at
the same date; each kind is built over the same selection on both at once, and the
results are compared: the sheets as the workbooks a client gets (the server's own
conversion, read by python3-xlrd) cell by cell, with their captions, merged areas,
row heights and column widths; the records of the other kinds (the books' and the
forms' requests of the documentation service, the cards' pages) by their names, kinds
and data. The kinds are split into families, one CTest entry each, so that they run
side by side
(about a minute each on a quiet machine).

Usage: e2e_engines_alike.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import datetime
import decimal
import os
import shutil
import subprocess
import sys
import time

import websockets
import xlrd

from e2e_common import (Client, SqliteDb, PgDb, as_bytes, check, create_pg_database, family_wanted, psql,
                        prepared_pg_template, prepared_sqlite_data, start_server, stop_server, structure_array,
                        temp_dir, write_home, SKIP_CODE)
from e2e_packets import read_packet
from e2e_workbooks import run_document_job

PASSWORD = "demo-pw-69"
ENGINES = ("SQLite", "PostgreSQL")
SERVER = sys.argv[1]
WORKBOOKS = sys.argv[2]
DATE = datetime.date.today()

# The selections: "all" the current structures of the demo data, "distance" those of one
# track distance (the laying statements' detail sheet), "few" a dozen structures of each
# railway (the passport books and cards, a document per structure), "section" the
# distance and section the inspection book is asked for. Kinds whose selection is "-"
# read no selection of the client (the lists per railway).
KINDS = {
    "statements": [
        ("Перечень", "all"),
        ("Ведомость мостов, опор и пролетных строений", "all"),
        ("Ведомость а.д. путепроводов, опор и пролетных строений", "all"),
        ("Ведомость пеш. мостов, опор и пролетных строений", "all"),
        ("Ведомость дефектных мостов", "all"),
        ("Ведомость дефектных труб", "all"),
        ("Перечень слабых и дефектных сооружений", "all"),
        ("Мосты с ПС 1907 г.", "-"),
        ("Мосты с ПС под Н7 и ниже", "-"),
        ("Мосты со сталежелезобетонными ПС", "-"),
        ("Мосты со преднапряженными плитными ПС", "-"),
        ("Перечень а.д. путепроводов на балансе дороги", "-"),
        ("Перечень пешеходных мостов", "-"),
        ("Перечень слабых и дефектных мостов", "-"),
        ("Перечень слабых и дефектных труб", "-"),
        ("Перечень слабых и дефектных ЗУВО", "-"),
    ],
    "forms": [
        ("АГУ4_12", "all"),
        ("АГУ4_13", "all"),
        ("АГО-1", "all"),
        ("АГО-1, 26", "all"),
        ("Сводная ведомость 1", "all"),
        ("Сводная ведомость 2", "all"),
        ("Сводная ведомость 3", "all"),
        ("Ведомость окраски", "all"),
        ("Ведомость укладки охранных приспособлений", "all"),
        ("Ведомость укладки мостового бруса", "all"),
        ("Ведомость укладки мостового настила", "all"),
        ("Ведомость окраски", "distance"),
        ("Ведомость укладки охранных приспособлений", "distance"),
        ("Ведомость укладки мостового бруса", "distance"),
        ("Ведомость укладки мостового настила", "distance"),
        ("Акт осмотра", "all"),
        ("Отчет об осмотре 2", "all"),
        ("Отчет об осмотре 1", "all"),
        ("Проверка целостности данных", "all"),
    ],
    "scores": [
        ("Ведомость балльных оценок", "all"),
        ("Ведомость оценок краткая", "all"),
        ("Ведомость оценок текущих", "all"),
        ("Ведомость универсальных балловых оценок", "all"),
        ("СДС", "all"),
        ("ПланРекРабот", "all"),
        ("Оценка километра пути", "all"),
        ("Подсчет балльности", "all"),
        ("Книга ЗУВО", "few"),
        ("Книга большого и среднего моста КЭЛ, бланк 3 тест", "few"),
        ("Книга записи осмотров ЗУВО КЭЛ тест", "section"),
        ("Карточка", "few"),
        ("Карточка КЭЛ тест", "few"),
    ],
}
# Decimal amounts at the edge of a double's precision (see DECIMALS): the kinds that add or
# multiply amounts. Last, as it changes the data.
KINDS["decimals"] = [("ПланРекРабот", "all"), ("Перечень", "all"), ("Ведомость мостов, опор и пролетных строений", "all")
                     ] + [kind for kind in KINDS["forms"] if kind[1] == "all"]

# The amounts of the family "decimals", written on both engines before its builds. The
# register's amounts are decimals; a document gives their exact products and sums on
# both engines. Adding or multiplying them as doubles goes wrong at the edges: a work of
# 10,1 units at 410,2 and 1520,75 costs 4143,02 + 15359,575 = 19502,595, which is
# 19502,60 to the kopeck, and 19502,59 when 1520,75 * 10,1 is taken as a double
# (15359,574999999990...); a hundred lengths of 0,1 m add up to 9,99999999999998 m.
DECIMALS = [
    "UPDATE IPI0.S_RWORK SET TRUD = 1.25, O_ZPL = 410.2, STOIM = 1520.75",
    "UPDATE IPI0.I_RWORK SET VAL = 10.1",
    "UPDATE IPI0.I_GDP SET DLINA_P = 0.1",
    "UPDATE IPI0.I_V_MAT SET QUANT = 0.1 WHERE QUANT IS NOT NULL",
]


class Register:
    """The current structures of the demo data, read from the embedded database."""

    def __init__(self, db):
        rows = db.rows("SELECT I_ZUVO, %s, DOR_KOD, PRED_ID, C_ZUVO, LOCATION FROM IPI0.I_ZUVO WHERE DATE_ND <= "
                       "'%s' AND DATE_KD > '%s' ORDER BY I_ZUVO" % (db.hex("H_I_ZUVO"), DATE, DATE))
        self.rows = [(int(r[0]), bytes.fromhex(r[1]), int(r[2]), int(r[3]), int(r[4])) for r in rows]
        pred = self.rows[0][3]
        by_railway = {}
        for r in self.rows:
            by_railway.setdefault(r[2], []).append(r)
        self.selections = {
            "all": self.rows,
            "distance": [r for r in self.rows if r[3] == pred],
            "few": [r for rows in by_railway.values() for r in rows[:12]],
            "-": self.rows[:1],
        }

        # The inspection book is asked for a distance and a section (its location).
        self.section = [int(rows[0][3]), rows[0][5]]

    def selection(self, key):
        if key == "section":
            return {"$type": "array", "elem": "variant", "bounds": [[0, 1]], "items": self.section}
        return structure_array([(r[0], r[1]) for r in self.selections[key]])


def records_of(result):
    _, fields, rows = read_packet(as_bytes(result))
    names = [f["name"] for f in fields]
    return [dict(zip(names, values)) for _, values in rows]


def workbooks(result, folder):
    """The workbooks of a result's sheets: [(caption, xlrd book)]."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "result.bin")
    with open(path, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, path, folder], check=True, capture_output=True, text=True).stdout
    books = []
    for line in out.splitlines():
        file, caption = line.split("\t", 1)
        books.append((caption, xlrd.open_workbook(file, formatting_info=True)))
    return books


def sheet_view(book):
    """What a reader sees of a workbook's one sheet: its cells, merged areas, row
    heights and column widths."""
    s = book.sheet_by_index(0)
    cells = {}
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype != xlrd.XL_CELL_EMPTY and not (cell.ctype == xlrd.XL_CELL_TEXT and cell.value == ""):
                cells[(r, c)] = cell.value
    heights = {r: s.rowinfo_map[r].height for r in s.rowinfo_map}
    widths = {c: s.colinfo_map[c].width for c in s.colinfo_map}
    return cells, sorted(s.merged_cells), heights, widths


def compare_sheets(label, caption, one, other):
    """The differences of two sheets' views, as lines of text (at most a few)."""
    cells1, merged1, heights1, widths1 = one
    cells2, merged2, heights2, widths2 = other
    diffs = []
    for key in sorted(set(cells1) | set(cells2)):
        if cells1.get(key) != cells2.get(key):
            diffs.append("%s, %s: cell (row %d, column %d): SQLite %r, PostgreSQL %r"
                         % (label, caption, key[0] + 1, key[1] + 1, cells1.get(key), cells2.get(key)))
    if merged1 != merged2:
        diffs.append("%s, %s: merged areas differ: %s" % (label, caption, sorted(set(merged1) ^ set(merged2))[:6]))
    for r in sorted(set(heights1) | set(heights2)):
        if heights1.get(r) != heights2.get(r):
            diffs.append("%s, %s: row %d: height %s on SQLite, %s on PostgreSQL" % (label, caption, r + 1,
                                                                                   heights1.get(r), heights2.get(r)))
    if widths1 != widths2:
        diffs.append("%s, %s: column widths differ" % (label, caption))
    return diffs


def compare_results(label, results, folder, inspect=None):
    """The differences of the results of one kind on the two engines; `inspect(engine,
    caption, book)` is called with each workbook of the sheets."""
    built = [isinstance(r, dict) and r.get("$type") == "bytes" for r in results]
    check(all(built), "%s: built on both engines%s" % (label, "".join(
        ", not on %s: %r" % (engine, str(r)[:300]) for r, ok, engine in zip(results, built, ENGINES) if not ok)))
    recs = [records_of(r) for r in results]
    names = [[(r["DocName"], r["DocKind"]) for r in rs] for rs in recs]
    if names[0] != names[1]:
        return ["%s: the records differ: SQLite %s, PostgreSQL %s" % (label, names[0][:10], names[1][:10])]
    diffs = []
    os.makedirs(folder, exist_ok=True)
    if any(r["DocKind"] == "XLGrid" for r in recs[0]):
        books = [workbooks(r, os.path.join(folder, engine)) for r, engine in zip(results, ("lite", "pg"))]
        for engine, engine_books in zip(ENGINES, books) if inspect else ():
            for caption, book in engine_books:
                inspect(engine, caption, book)
        for (caption, b1), (_, b2) in zip(*books):
            diffs += compare_sheets(label, caption, sheet_view(b1), sheet_view(b2))
    for r1, r2 in zip(*recs):
        if r1["DocKind"] == "XLGrid":
            continue
        for field in ("DocData", "VPageBreaks", "HPageBreaks", "I_ZUVO", "H_I_ZUVO"):
            if r1.get(field) != r2.get(field):
                diffs.append("%s, %s: %s differs" % (label, r1["DocName"], field))
                for r, engine in ((r1, "lite"), (r2, "pg")):
                    with open(os.path.join(folder, "%s-%s.data" % (field, engine)), "wb") as f:
                        f.write(r.get(field) or b"")
    return diffs


class Engine:
    """A server on a copy of the demo data, on one engine."""

    def __init__(self, name, settings, data=None):
        self.name = name
        self.home = temp_dir("zuvo-e2e-alike-%s-" % name.lower())
        write_home(self.home, PASSWORD, settings)
        if data:
            shutil.copytree(data, os.path.join(self.home, "DATA"))
        self.proc, self.port = start_server(SERVER, self.home)

    async def connect(self):
        self.ws = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None)
        self.a = Client(self.ws)
        # The session declares its tables (the score calculation needs its score table).
        await self.a.result("IAmNotATask")
        login = await self.a.result("ConnectAs", "admin", PASSWORD, "10.69.0.1", "e2e-engines-alike")
        check(login["items"][0] == 2, "%s: the demo administrator is admitted" % self.name)
        await self.a.result("set_CurrentDate", DATE.isoformat())

    async def build(self, name, ids):
        started = time.monotonic()
        result = await run_document_job(self.a, name, ids)
        return result, time.monotonic() - started


def half_up(value, digits=None):
    """A decimal amount to the kopeck, halves up, as a number of the sheet; with `digits`,
    then to that many significant digits (the totals' fixed-point text)."""
    value = value.quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP)
    if digits and value.adjusted() - digits + 1 > -2:
        value = value.quantize(decimal.Decimal(1).scaleb(value.adjusted() - digits + 1), rounding=decimal.ROUND_HALF_UP)
    return float(value)


class WorksPlanAmounts:
    """The amounts "ПланРекРабот" must show after DECIMALS: every work costs the same,
    so each work row shows one work's amounts and the plan's total row N of them (N the
    work rows of the sheet), each the exact decimal amount to the kopeck (the cost and
    the totals at seven significant digits). The prices and the volume are read back
    from the register (one of each after the updates)."""

    def __init__(self, db):
        prices = set(db.rows("SELECT TRUD, O_ZPL, STOIM FROM IPI0.S_RWORK"))
        volumes = set(db.rows("SELECT VAL FROM IPI0.I_RWORK"))
        check(len(prices) == 1 and len(volumes) == 1, "one price and one volume of every work: %s, %s"
              % (sorted(prices)[:3], sorted(volumes)[:3]))
        trud, zpl, stoim = (decimal.Decimal(v) for v in prices.pop())
        val = decimal.Decimal(volumes.pop()[0])
        self.work = (trud * val, zpl * val, stoim * val)
        # The data reaches the edge: the cost as doubles is a kopeck less than the exact one.
        check(half_up(decimal.Decimal(repr(float(zpl) * float(val) + float(stoim) * float(val)))) !=
              half_up(self.work[1] + self.work[2]), "the amounts reach a double's rounding edge")

    def check(self, engine, caption, book):
        s = book.sheet_by_index(0)
        works = 0
        total = None
        # A work's row and the row of its materials below share the merged cells of its
        # number and amounts (the workbook repeats them in each row of a merged area).
        below = {(m[0] + k, m[2]) for m in s.merged_cells for k in range(1, m[1] - m[0])}
        for r in range(s.nrows):
            first = str(s.cell_value(r, 1)).strip()
            number = first.isdigit() or isinstance(s.cell_value(r, 1), float)
            if number and (r, 1) not in below and s.cell_value(r, 6) not in ("", 0.0):
                works += 1
                trud, zpl, stoim = self.work
                check([s.cell_value(r, c) for c in (6, 7, 8, 9)] == [half_up(trud), half_up(zpl + stoim, 7),
                                                                     half_up(zpl), half_up(stoim)],
                      "%s: %s, row %d: a work's labour, cost, salary and materials are its exact amounts: %r"
                      % (engine, caption, r + 1, [s.cell_value(r, c) for c in range(6, 10)]))
            elif first.startswith("Итого:"):
                total = r
        check(works > 2 and total is not None, "%s: %s: %d work rows and the plan's total row"
              % (engine, caption, works))
        trud, zpl, stoim = (works * a for a in self.work)
        got = [s.cell_value(total, c) for c in (6, 7, 8, 9)]
        check(got == [half_up(x, 7) for x in (trud, zpl + stoim, zpl, stoim)],
              "%s: %s: the plan's total of %d works is the exact sum: %r" % (engine, caption, works, got))


async def compare_family(family, engines, register, folder, inspections=None):
    for e in engines:
        await e.connect()
    diffs = []
    for n, (name, selection) in enumerate(KINDS[family]):
        label = "%s (%s)" % (name, selection)
        ids = register.selection(selection)
        built = await asyncio.gather(*(e.build(name, ids) for e in engines))
        print("built %s: SQLite %.1f s, PostgreSQL %.1f s" % (label, built[0][1], built[1][1]))
        found = compare_results(label, [b[0] for b in built], os.path.join(folder, str(n)),
                                (inspections or {}).get(name))
        check(True, "%s compared: %d differences" % (label, len(found)))
        for line in found[:12]:
            print("  " + line)
        diffs += found
    for e in engines:
        await e.ws.close()
    return diffs


def main():
    pg = os.environ.get("ZUVO_TEST_PG", "")
    if not pg:
        print("skipped: the test compares both engines, and ZUVO_TEST_PG is not set")
        sys.exit(SKIP_CODE)
    families = [f for f in KINDS if family_wanted(f)]
    data = prepared_sqlite_data(SERVER, PASSWORD, "")
    template = prepared_pg_template(SERVER, PASSWORD, "")
    name = "zuvo_e2e_alike_%d" % os.getpid()
    conninfo = create_pg_database(pg, name, template)
    engines = []
    try:
        engines = [Engine("SQLite", "", data),
                   Engine("PostgreSQL", "[Database]\nEngine=PostgreSQL\nPgConnection=%s\n" % conninfo)]
        register = Register(SqliteDb(engines[0].home))
        folder = temp_dir("zuvo-e2e-alike-books-")
        diffs = []
        for family in families:
            inspections = None
            if family == "decimals":
                dbs = [SqliteDb(engines[0].home), PgDb(conninfo)]
                for db in dbs:
                    for sql in DECIMALS:
                        db.write(sql)
                amounts = WorksPlanAmounts(dbs[0])
                inspections = {"ПланРекРабот": amounts.check}
            diffs += asyncio.run(compare_family(family, engines, register, os.path.join(folder, family), inspections))
        check(not diffs, "every kind gives the same document on both engines (%d differences)" % len(diffs))
    finally:
        for e in engines:
            stop_server(e.proc)
        psql(pg, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
    print("e2e_engines_alike: all checks passed")


main()
