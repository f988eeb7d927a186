#!/usr/bin/python3
"""The score statements and the score calculation end to end, spoken by a WebSocket
client that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG names a
server, on PostgreSQL. The server starts on a temporary home with the demo data; the
demo administrator logs in, sets the session's date to the 20th of March, puts two of
the chosen structures on an approach track, and requests each statement over a
selection of structures of two railways. Each result's sheet becomes an .xls workbook
(zuvo-doc-workbooks), which python3-xlrd opens and LibreOffice converts to PDF
(pdftotext finds the title on the first page). The expected scores are the server's
own assessment (Assess over the wire) of each structure at the end of each month; the
averages, with the approach-track structures left out, and the quality words are
computed here:

- "Ведомость балльных оценок": one row per structure under its headings, Ksost/Ksod of
  January to March, the monthly averages, the footer under the last structure;
- "Ведомость оценок краткая": only the averages and the footer in rows 9-14;
- "Ведомость оценок текущих" and "Ведомость универсальных балловых оценок": one row per
  structure with the scores at the end of March (points of the safety scores in the
  universal one) and the footer two rows below;
- "Подсчет балльности": refused for a session without its score table; for a session
  with it, the current statement and one row per structure version in IPI0.I_ZUVO_BAL
  holding both methods, read back from the database; two users calculating at once
  leave one row per structure.

Usage: e2e_scores.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import base64
import datetime
import decimal
import os
import re
import subprocess
import sys
import tempfile

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, password_hash, run_on_both_engines
from e2e_workbooks import first_pdf_page, run_document_job as run_job, text_of

PASSWORD = "demo-pw-23"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DATE = datetime.date(datetime.date.today().year, 3, 20)
MONTHS = ["Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь", "Октябрь",
          "Ноябрь", "Декабрь"]
# The approach track chosen by the track operations: 33, which a mask of 64 ids would
# share with track 1, the track of every other demo structure.
APPROACH = 33
NUMBER = re.compile(r"-?\d+(?:,\d+)?")
REFUSAL = "Балльность невозможно подсчитать, т.к. таблица балльности не была создана."


def cell(sheet, r, c):
    if r >= sheet.nrows or c >= sheet.ncols:
        return ""
    return text_of(sheet.cell_value(r, c))


def numbers(text):
    """The numbers of a cell: a number-like text is held as a number."""
    if isinstance(text, float):
        return [text]
    return [float(n.replace(",", ".")) for n in NUMBER.findall(str(text))]


def four_digits(value):
    """The value to four significant digits as the sheets round it: a half away from zero
    (127.25 as 127,30), from its shortest decimal form (Python's own formatting rounds
    a half to even)."""
    d = decimal.Decimal(repr(float(value)))
    if d == 0:
        return 0.0
    return float(d.quantize(decimal.Decimal(1).scaleb(d.adjusted() - 3), rounding=decimal.ROUND_HALF_UP))


def near(shown, value, tolerance=0.0051):
    """A printed score against the value: the sheets print four significant digits with
    two decimals (159.875 as 159,90)."""
    return abs(shown - four_digits(value)) <= tolerance


def ball_to_text(points, v):
    if points:
        return "неуд." if v >= 500 else "удовл." if v >= 150 else "хорошо" if v >= 40 else "отлично"
    return "неуд." if v <= 2.5 else "удовл." if v <= 3.5 else "хорошо" if v < 4.5 else "отлично"


def score_points(safety, unconverted):
    if safety < 3:
        v = (3 - safety) * 350 + 150
    elif safety < 4:
        v = (4 - safety) * 110 + 40
    elif safety <= 5:
        v = (5 - safety) * 40
    else:
        v = unconverted
    return float(round(v))  # halves to even, as the server rounds


def month_end(month):
    return datetime.date(DATE.year + 1, 1, 1) if month == 12 else datetime.date(DATE.year, month + 1, 1)


def key_of(hex_key):
    return {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(hex_key)).decode()}


def structure_array(rows):
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(rows)], [1, 2]],
            "items": [[s["id"], key_of(s["key"])] for s in rows]}


def date_arg(d):
    return {"$type": "date", "value": d.isoformat()}


async def assess(a, s, d, method):
    """The fourteen results of the server's assessment of a structure version at a date."""
    answer = await a.call("Assess", s["id"], key_of(s["key"]), date_arg(d), method)
    assert "result" in answer, answer
    out = answer["result"]
    values = out["out"] if isinstance(out, dict) and "out" in out else out
    return values


async def scores(a, s, d, method):
    """(Ks, Km, Kbs, Kbm, Kds, Kgs, Krs, def3, def3m) of the assessment."""
    v = await assess(a, s, d, method)
    named = ({k: v[k] for k in ("Ks", "Km", "Kbs", "Kbm", "Kds", "Kgs", "Krs", "def3", "def3m")}
             if isinstance(v, dict) else None)
    assert named is not None, v
    return {k: float(x["value"] if isinstance(x, dict) else x) for k, x in named.items()}


def workbook(result, home, tag, name):
    folder = tempfile.mkdtemp(prefix="scores-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check(len(books) == 1 and books[0][1] == name, "%s: one sheet named %s: %s" % (tag, name, books))
    path = books[0][0]
    return path, xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)


class Register:
    def __init__(self, db):
        today = DATE.isoformat()
        cur = "DATE_ND <= '%s' AND DATE_KD > '%s'" % (today, today)
        self.structures = {}
        for r in db.rows("SELECT I_ZUVO, %s, N_ZUVO, DOR_KOD, N_DIST, LOCATION FROM IPI0.I_ZUVO WHERE %s"
                         % (db.hex("H_I_ZUVO"), cur)):
            self.structures[int(r[0])] = dict(id=int(r[0]), key=r[1], number=r[2], dor=int(r[3]), dist=int(r[4]),
                                              location=r[5] if r[5] not in (None, "None") else "")
        self.railways = dict((int(c), n) for c, n in db.rows("SELECT DOR_KOD, NAME FROM IC00.DOR"))
        # The highest category of the defects open on the date, by structure.
        self.worst = dict((int(i), int(k)) for i, k in db.rows(
            "SELECT I_ZUVO, MAX(KAT) FROM IPI0.I_DEF WHERE D_OBNAR <= '%s' AND (D_REM IS NULL OR D_REM > '%s') "
            "GROUP BY I_ZUVO" % (today, today)))
        # The structures the demo data gives score rows of their own: the calculation is
        # watched on the others, whose rows it makes.
        self.scored = set(int(r[0]) for r in db.rows("SELECT DISTINCT I_ZUVO FROM IPI0.I_ZUVO_BAL"))


def choose(reg):
    """Six structures of the first railway and four of the second: those with the worst
    open defects first (so that scores fall and the category-3 flag shows), then by id."""
    by_railway = sorted(set(s["dor"] for s in reg.structures.values()))
    out = []
    for dor, n in zip(by_railway[:2], (6, 4)):
        mine = sorted((s for s in reg.structures.values() if s["dor"] == dor and s["id"] not in reg.scored),
                      key=lambda s: s["id"])
        defective = sorted((s for s in mine if reg.worst.get(s["id"], 0) > 0), key=lambda s: -reg.worst[s["id"]])
        picked = defective[:n // 2]
        out += picked + [s for s in mine if s not in picked][:n - len(picked)]
    return out


def headings_of(reg, s):
    return ["%d - %s" % (s["dor"], reg.railways[s["dor"]]), "ПЧ - %d" % s["dist"], s["location"]]


def check_headings(sheet, first, last_column):
    """The rows from `first` on that are not headings, each with the headings above it
    (railway, distance, section): a heading spans the table's columns 1..last_column."""
    spans = set((r, c1) for r, _, c1, c2 in sheet.merged_cells if c2 == last_column + 1)
    current = {}
    for r in range(first, sheet.nrows):
        c1 = str(cell(sheet, r, 1))
        if (r, 1) in spans:
            if re.match(r"^\d+ - ", c1):
                current = {"railway": c1}
            elif c1.startswith("ПЧ - ") or c1.startswith("Цех: "):
                current = {"railway": current.get("railway"), "distance": c1}
            else:
                current["section"] = c1
        elif c1:
            yield r, dict(current)


def expect_words(points, flags, averages):
    bad = 502 if points else 2
    return "%s/%s" % (ball_to_text(points, bad if flags[0] else averages[0]),
                      ball_to_text(points, bad if flags[1] else averages[1]))


async def check_full(a, reg, chosen, approach, result, home, engine):
    path, sheet = workbook(result, home, "full", "Ведомость балльных оценок")
    label = "%s, Ведомость балльных оценок" % engine
    check(cell(sheet, 0, 15) == "Утверждаю" and cell(sheet, 4, 1) == "Месяц" and
          [cell(sheet, 4, 6 + i) for i in range(12)] == MONTHS,
          "%s: the approval block and the month names" % label)
    check(cell(sheet, 2, 1) == "на %s г." % DATE.strftime("%d.%m.%Y"), "%s: the date line %r" % (label, cell(sheet, 2, 1)))
    check(cell(sheet, 7, 6).startswith("Сводная ведомость балльных оценок"), "%s: the title" % label)
    ordered = sorted(chosen, key=lambda s: (s["number"].zfill(7), s["id"]))
    found = list(check_headings(sheet, 13, 17))
    structure_rows = [(r, h) for r, h in found if not str(cell(sheet, r, 1)).startswith(("Средняя", "Показатели",
                                                                                          "Расчет", "(подпись)"))]
    check(len(structure_rows) == len(ordered), "%s: %d structure rows, not %d" % (label, len(ordered),
                                                                                 len(structure_rows)))
    sums = {m: [0.0, 0.0] for m in (1, 2, 3)}
    flags = [False, False]
    count = sum(1 for s in chosen if s["id"] not in approach)
    for (r, h), s in zip(structure_rows, ordered):
        check(str(cell(sheet, r, 1)) == s["number"], "%s: the card number of %d" % (label, s["id"]))
        check(h == dict(zip(("railway", "distance", "section"), headings_of(reg, s))),
              "%s: the headings over %d: %s" % (label, s["id"], h))
        for m in (1, 2, 3):
            want = await scores(a, s, month_end(m), 2003)
            got = numbers(cell(sheet, r, 5 + m))
            check(len(got) == 2 and near(got[0], want["Ks"]) and near(got[1], want["Km"]),
                  "%s: %s of %d is %s, the assessment %.3f/%.3f" % (label, MONTHS[m - 1], s["id"], got, want["Ks"],
                                                                   want["Km"]))
            if s["id"] not in approach:
                sums[m][0] += want["Ks"]
                sums[m][1] += want["Km"]
            if m == 3:
                flags = [flags[0] or want["def3"] > 0, flags[1] or want["def3m"] > 0]
        for m in range(4, 13):
            check(cell(sheet, r, 5 + m) == "", "%s: no scores after March" % label)
    averages = {}
    for m in (1, 2, 3):
        averages[m] = [x / count for x in sums[m]] if count else [5.0, 5.0]
        got = numbers(cell(sheet, 5, 5 + m))
        check(len(got) == 2 and near(got[0], averages[m][0]) and near(got[1], averages[m][1]),
              "%s: the average of %s is %s, computed %s" % (label, MONTHS[m - 1], got, averages[m]))
    check(cell(sheet, 5, 9) == "", "%s: no average for April" % label)
    last = structure_rows[-1][0]
    footer = str(cell(sheet, last + 1, 1))
    check(footer.startswith("Средняя балльная оценка Ксост / Ксод: ") and
          all(near(x, y) for x, y in zip(numbers(footer), averages[3])),
          "%s: the footer's average %r under the last structure" % (label, footer))
    words = "Показатели качества по состоянию / содержанию: " + expect_words(False, flags, averages[3])
    check(cell(sheet, last + 2, 1) == words, "%s: the words %r, not %r" % (label, cell(sheet, last + 2, 1), words))
    check([cell(sheet, last + i, 1) for i in (3, 4, 5, 6)] == ["Расчет произвел ПЧМ", "(подпись)", "Расчет проверил:",
                                                              "(подпись)"], "%s: the signature lines" % label)
    check(sheet.nrows == last + 7, "%s: the footer ends the sheet" % label)
    first_pdf_page(path, "Сводная ведомость балльных оценок", label)
    return averages, flags


async def check_short(reg, chosen, averages, flags, result, home, engine):
    path, sheet = workbook(result, home, "short", "Ведомость балльных оценок")
    label = "%s, Ведомость оценок краткая" % engine
    check([cell(sheet, 4, 6 + i) for i in range(12)] == MONTHS, "%s: the month names" % label)
    for m in (1, 2, 3):
        got = numbers(cell(sheet, 5, 5 + m))
        check(len(got) == 2 and near(got[0], averages[m][0]) and near(got[1], averages[m][1]),
              "%s: the average of %s is %s, computed %s" % (label, MONTHS[m - 1], got, averages[m]))
    check(all(cell(sheet, 5, 5 + m) == "" for m in range(4, 13)), "%s: no averages after March" % label)
    check(str(cell(sheet, 9, 1)).startswith("Средняя балльная оценка") and
          all(near(x, y) for x, y in zip(numbers(cell(sheet, 9, 1)), averages[3])), "%s: the footer's average" % label)
    check(cell(sheet, 10, 1) == "Показатели качества по состоянию / содержанию: " +
          expect_words(False, flags, averages[3]), "%s: the words %r" % (label, cell(sheet, 10, 1)))
    check(cell(sheet, 14, 1) == "(подпись)" and sheet.nrows == 15, "%s: the footer in rows 9-14" % label)
    first_pdf_page(path, "Утверждаю", label)


async def check_current(a, reg, chosen, approach, result, home, engine, name, points, place):
    path, sheet = workbook(result, home, "current", "Ведомость текущих оценок")
    label = "%s, %s" % (engine, name)
    title = "Ведомость универсальных балловых оценок ЗУВО" if points else "Ведомость балльных оценок"
    check(cell(sheet, 1, 1) == title, "%s: the title %r" % (label, cell(sheet, 1, 1)))
    check(cell(sheet, 2, 1) == "на %s г." % DATE.strftime("%d.%m.%Y"), "%s: the date line" % label)
    heads = ["Бсост", "Бсод"] if points else ["Kсост", "Kсод"]
    check([cell(sheet, 3, c) for c in (3, 9, 10)] == [place] + heads, "%s: the headings" % label)
    ordered = sorted(chosen, key=lambda s: (s["number"].zfill(7), s["id"]))
    rows = [(r, h) for r, h in check_headings(sheet, 5, 10)
            if re.match(r"^\d+ $", str(cell(sheet, r, 1)))]
    check(len(rows) == len(ordered), "%s: %d structure rows, not %d" % (label, len(ordered), len(rows)))
    sums, flags, count, shown = [0.0, 0.0], [False, False], 0, {}
    for n, ((r, h), s) in enumerate(zip(rows, ordered), 1):
        check(cell(sheet, r, 1) == "%d " % n and str(cell(sheet, r, 2)) == s["number"],
              "%s: row %d is structure %d" % (label, n, s["id"]))
        check(h == dict(zip(("railway", "distance", "section"), headings_of(reg, s))),
              "%s: the headings over %d" % (label, s["id"]))
        want = await scores(a, s, month_end(3), 2003)
        ks, km = ((score_points(want["Kbs"], want["Ks"]), score_points(want["Kbm"], want["Km"])) if points
                  else (want["Ks"], want["Km"]))
        got = (numbers(cell(sheet, r, 9)), numbers(cell(sheet, r, 10)))
        check(len(got[0]) == 1 and len(got[1]) == 1 and near(got[0][0], ks) and near(got[1][0], km),
              "%s: the scores of %d are %s, the assessment's %s/%s" % (label, s["id"], got, ks, km))
        shown[s["id"]] = (got[0][0], got[1][0])
        flags = [flags[0] or want["def3"] > 0, flags[1] or want["def3m"] > 0]
        if s["id"] not in approach:
            sums[0] += ks
            sums[1] += km
            count += 1
    averages = [x / count for x in sums] if count else [5.0, 5.0]
    last = rows[-1][0]
    caption = "Средняя балловая оценка Бсост / Бсод: " if points else "Средняя балльная оценка Ксост / Ксод: "
    footer = str(cell(sheet, last + 3, 1))
    check(footer.startswith(caption) and all(near(x, y) for x, y in zip(numbers(footer), averages)),
          "%s: the footer's average %r, computed %s" % (label, footer, averages))
    words = "Показатели качества по состоянию / содержанию: " + expect_words(points, flags, averages)
    check(cell(sheet, last + 4, 1) == words, "%s: the words %r, not %r" % (label, cell(sheet, last + 4, 1), words))
    check(cell(sheet, last + 8, 1) == "(подпись)" and sheet.nrows == last + 9, "%s: the footer ends the sheet" % label)
    first_pdf_page(path, title, label)
    return shown, averages


def score_rows(db, chosen):
    return dict((int(r[0]), r[1:]) for r in db.rows(
        "SELECT I_ZUVO, %s, KS_1991, KM_1991, KS_2003, KM_2003, KBS, KBM, DEF3, DEF3M, B_OTS, D_OTS, G_OTS, R_OTS "
        "FROM IPI0.I_ZUVO_BAL WHERE I_ZUVO IN (%s)" % (db.hex("H_I_ZUVO"), ", ".join(str(s["id"]) for s in chosen))))


async def login(url, user, task):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    if task:
        await a.result("IAmNotATask")
    answer = await a.result("ConnectAs", user, PASSWORD, "10.1.2.3", "e2e-scores")
    check(answer["items"][0] == 2, "%s is admitted" % user)
    await a.result("set_CurrentDate", date_arg(DATE))
    return ws, a


async def check_calculation(url, db, reg, chosen, approach, home, engine, shown, averages):
    label = "%s, Подсчет балльности" % engine
    ids = structure_array(chosen)
    # A session that did not ask for its session tables has no score table.
    ws, plain = await login(url, "admin", False)
    result = await run_job(plain, "Подсчет балльности", ids)
    check(result == REFUSAL, "%s: refused without the score table: %r" % (label, str(result)[:200]))
    check(not score_rows(db, chosen), "%s: the refusal writes no row" % label)
    await ws.close()

    # Two users calculate at once over the same structures.
    ws1, first = await login(url, "admin", True)
    ws2, second = await login(url, "second", True)
    results = await asyncio.gather(run_job(first, "Подсчет балльности", ids),
                                   run_job(second, "Подсчет балльности", ids))
    rows = score_rows(db, chosen)
    check(sorted(rows) == sorted(s["id"] for s in chosen), "%s: one row per structure: %s" % (label, sorted(rows)))
    for s in chosen:
        r = rows[s["id"]]
        check(r[0] == s["key"], "%s: the row of %d has its version key" % (label, s["id"]))
        later = await scores(first, s, month_end(3), 1991)
        now = await scores(first, s, month_end(3), 2003)
        stored = [float(x) for x in r[1:9]]
        ots = [float(x) if x not in (None, "None", "") else None for x in r[9:]]
        check(ots[0] is not None and near(ots[0], now["Kbs"]) and ots[1] == now["Kds"] and ots[2] == now["Kgs"]
              and near(ots[3], now["Krs"]),
              "%s: B_OTS, D_OTS, G_OTS, R_OTS of %d are %s, the assessment's Kbs/Kds/Kgs/Krs %s"
              % (label, s["id"], ots, [now[k] for k in ("Kbs", "Kds", "Kgs", "Krs")]))
        check(near(stored[0], later["Ks"]) and near(stored[1], later["Km"]),
              "%s: KS_1991/KM_1991 of %d are %s, the assessment's %.3f/%.3f" % (label, s["id"], stored[:2],
                                                                               later["Ks"], later["Km"]))
        check(near(stored[2], now["Ks"]) and near(stored[3], now["Km"]) and near(stored[4], now["Kbs"]) and
              near(stored[5], now["Kbm"]) and stored[6] == now["def3"] and stored[7] == now["def3m"],
              "%s: the 2003 columns and DEF3 of %d: %s" % (label, s["id"], stored[2:]))
        check(near(stored[2], shown[s["id"]][0], 0.0101) and near(stored[3], shown[s["id"]][1], 0.0101),
              "%s: the stored scores of %d are the statement's" % (label, s["id"]))
    table_averages = [sum(float(rows[s["id"]][i]) for s in chosen if s["id"] not in approach) /
                      max(1, sum(1 for s in chosen if s["id"] not in approach)) for i in (3, 4)]
    for n, result in enumerate(results, 1):
        path, sheet = workbook(result, home, "calc%d" % n, "Ведомость текущих оценок")
        check(cell(sheet, 3, 3) == "км, ПК+м", "%s: the place heading of the calculation" % label)
        footer = next(str(cell(sheet, r, 1)) for r in range(sheet.nrows)
                      if str(cell(sheet, r, 1)).startswith("Средняя балльная оценка"))
        check(all(near(x, y, 0.0101) for x, y in zip(numbers(footer), table_averages)),
              "%s (user %d): the footer's average %r is that of the table's rows %s" % (label, n, footer,
                                                                                        table_averages))
    # A second calculation updates the rows and adds none.
    await run_job(first, "Подсчет балльности", ids)
    check(sorted(score_rows(db, chosen)) == sorted(rows), "%s: a second calculation adds no row" % label)
    await ws1.close()
    await ws2.close()


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url, "admin", False)
        # A second user, with the administrator's rights and password.
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                                     "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED, REG_DATE) SELECT 2, "
                                     "'%s', 'second', LEVEL_ID, STATUS_ID, KEM_3, KEM_4, 'Второй', 0, 0, "
                                     "REG_DATE FROM IPI0.I_USERS WHERE USER_ID = 1" % password_hash(PASSWORD))
        reg = Register(db)
        chosen = choose(reg)
        approach = {chosen[1]["id"], chosen[-1]["id"]}
        await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = %d WHERE I_ZUVO IN (%s)"
                       % (APPROACH, ", ".join(str(i) for i in sorted(approach))))
        await a.result("OTS_SetApproachTrackIDs", {"$type": "array", "elem": "variant", "bounds": [[1, 1]],
                                                   "items": [APPROACH]})
        check(int(db.rows("SELECT COUNT(DISTINCT I_ZUVO) FROM IPI0.I_ZUVO WHERE SPC_PUT_ID = 1 AND I_ZUVO IN (%s)"
                          % ", ".join(str(s["id"]) for s in chosen))[0][0]) == len(chosen) - len(approach),
              "%s: the other structures lie on track 1" % engine)
        ids = structure_array(chosen)

        averages, flags = await check_full(a, reg, chosen, approach,
                                           await run_job(a, "Ведомость балльных оценок", ids), home, engine)
        await check_short(reg, chosen, averages, flags, await run_job(a, "Ведомость оценок краткая", ids), home,
                          engine)
        shown, current = await check_current(a, reg, chosen, approach,
                                             await run_job(a, "Ведомость оценок текущих", ids), home, engine,
                                             "Ведомость оценок текущих", False, "км, ПК, м")
        await check_current(a, reg, chosen, approach,
                            await run_job(a, "Ведомость универсальных балловых оценок", ids), home, engine,
                            "Ведомость универсальных балловых оценок", True, "км, ПК, м")
        await ws.close()
        await check_calculation(url, db, reg, chosen, approach, home, engine, shown, current)

        ws, a = await login(url, "admin", False)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the statements leave no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "scores", scenario_on, "e2e score statements")


if __name__ == "__main__":
    main()
