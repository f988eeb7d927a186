#!/usr/bin/python3
"""The inspections end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL.
Against the demo inspections, experts and structures as the test reads them:

- the enterprise's inspections load (dates, caption, group, structures with their days,
  a day left empty standing for the first day);
- a new inspection with an expert group: demo structures added (one held by an
  inspection whose period meets this one's refused with the overlap message, one
  removed and added back admitted), the date rules with their messages, saved (id the
  largest plus 1, its structures' rows) without any property changed after it was
  added; two new inspections nobody changed are stored by neither;
- the structure view (captions, widths, rows ordered by number, the condition values
  equal to Assess at the last day by the method of preference 1, both methods), the
  assessment points (UpdateAssessmentInfo equal to Assess by both methods at each
  structure's day) and AsDataset, stored by Save;
- the per-structure index, the temporary table made once per session, a failing copy
  into it reported;
- the act of the inspection (DocInspectionStatement): its workbook (zuvo-doc-workbooks,
  python3-xlrd, LibreOffice) row by row against the act's rules at the inspection's last
  day (the oracle of e2e_acts.py), the commission of the group's leader and members, the
  act and the report on eliminated defects, a value that is no inspection refused; the
  score statement over its structures (DocInspectionEstimation, the oracle of
  e2e_scores.py);
- two sessions saving new inspections at once get distinct ids; a viewer is refused
  every write (and builds the act); DeleteInspection leaves no row of the inspection.

Usage: e2e_inspection_objects.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import base64
import datetime
import os
import sys

import websockets

# The oracles of the act and of the score statement, shared with their own tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "documents"))
import e2e_acts  # noqa: E402
import e2e_scores  # noqa: E402
from e2e_workbooks import first_pdf_page  # noqa: E402

from e2e_common import Client, as_bytes, check, run_on_both_engines
from e2e_packets import read_packet
from e2e_rights import password_hash

PASSWORD = "demo-pw-inspections"
VIEWER = ("viewer", "look-only-48", 10)
EDITOR = ("editor", "edit-only-48", 20)
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
OVERLAP = ("Запись об осмотре сооружения не может быть внесена,\r\nт.к, возможно, запись уже существует или периоды\r\n"
           "данного и одного из предыдуших осмотров пересекаются.")
BAD_LIMIT = ("Указанное значение даты недопустимо, т.к. есть сооружения,\r\nобследованные в ходе данного осмотра, дата "
             "обследования которых\r\nвыходит за вновь устанавливаемые пределы.")
BAD_DAY = "Указанное значение даты недопустимо, т.к. оно выходит\r\nза границы периода соответствующего осмотра."
START, END = datetime.date(2025, 6, 2), datetime.date(2025, 7, 25)
POINTS = ["KS_2003", "KM_2003", "QS_2003", "QM_2003", "KBS", "KBM", "KDS", "KDM", "KGS", "KGM", "KRS", "KRM",
          "KS_1991", "KM_1991", "QS_1991", "QM_1991"]
CAPTIONS = ["Ид. номер", "Ид. номер (история)", "№", "Тип сооружения", "Местоположение|Участок", "Местоположение|Км",
            "Местоположение|пк", "Местоположение|м", "Препятствие|тип", "Препятствие|название", "Дата осмотра",
            "Техническое состояния|K", "Техническое состояния|Kсод", "Техническое состояния|Kб",
            "Техническое состояния|Kб,сод", "Техническое состояния|Kг", "Техническое состояния|Kг,сод",
            "Техническое состояния|Kд", "Техническое состояния|Kд,сод", "Техническое состояния|Kр",
            "Техническое состояния|Kр,сод", "Показатель качетсва|сост.", "Показатель качетсва|сод.",
            "Кол-во дефектов 3 кат.|сост", "Кол-во дефектов 3 кат.|сост", "Код специализации основного пути"]
WIDTHS = [8, 0, 6, 25, 28, 5, 2, 4, 25, 20, 10, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 0, 0, 0, 0, 0]


def ref(value, cls):
    check(isinstance(value, dict) and value.get("$type") == "object" and value.get("class") == cls,
          "a reference to a %s: %s" % (cls, str(value)[:200]))
    return value["id"]


def error_of(answer):
    return answer.get("error", {})


def key_of(hex_key):
    return {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(hex_key)).decode()}


def date_arg(d):
    return {"$type": "date", "value": d.isoformat()}


def date_of(value):
    """A date of the wire (or a day number of a packet) as a date."""
    if isinstance(value, dict):
        return datetime.date.fromisoformat(value["value"][:10])
    if isinstance(value, (int, float)):
        return datetime.date(1899, 12, 30) + datetime.timedelta(days=int(value))
    return datetime.date.fromisoformat(str(value)[:10])


def number(value):
    return float(value["value"] if isinstance(value, dict) else value)


def items(value):
    """The elements of an array of the wire (a 0-based one comes as a plain list)."""
    if isinstance(value, list):
        return value
    check(isinstance(value, dict) and value.get("$type") == "array", "an array: %s" % str(value)[:200])
    return value["items"]


async def login(url, user):
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    name, password, status = user
    answer = await c.result("ConnectAs", name, password, "10.20.30.48", "e2e-inspections")
    check(answer["items"][0] == 2 and answer["items"][2] == status, "%s logs in with status %d" % (name, status))
    return ws, c


class Obj:
    """Member calls of one client."""

    def __init__(self, c):
        self.c = c

    async def get(self, obj, member, *args):
        return await self.c.result("#%d.%s" % (obj, member), *args)

    async def call(self, obj, member, *args):
        return await self.c.call("#%d.%s" % (obj, member), *args)


async def root_of(c, pred):
    o = Obj(c)
    root = ref(await c.result("InitializeInspections", pred), "TInspectionData")
    inspections = ref(await o.get(root, "Inspections"), "TInspections")
    groups = ref(await o.get(root, "ExpertGroups"), "TExpertGroups")
    return o, root, inspections, groups


async def assess(c, sid, key, day, method):
    answer = await c.result("Assess", sid, key_of(key), date_arg(day), method)
    out = answer["out"] if isinstance(answer, dict) and "out" in answer else answer
    return {k: number(out[k]) for k in ("Ks", "Km", "Qs", "Qm", "Kbs", "Kbm", "Kgs", "Kgm", "Kds", "Kdm", "Krs",
                                        "Krm", "def3", "def3m")}


class InspectionActOptions(e2e_acts.Options):
    """The act's options as an inspection sets them: the flags' parties, its period, no
    running numbers (preference 251 shows the defect ids), no part scores, by location,
    and the 1991 categories unless preference 1 is stored other than 0."""

    def __init__(self, pref1, eliminated, flags, first, last):
        super().__init__({1: 1, 250: 1, 252: 0, 253: 1, 254: 0, 255: 0, 256: 1 if eliminated else 0,
                          257: 0 if eliminated else 1, 258: 1 if flags & 2 else 0, 259: 1 if flags & 1 else 0,
                          260: 1 if flags & 4 else 0, 261: first, 262: last, 263: 1, 264: 0})
        self.year = 1991 if pref1 == 0 else 2003
        self.column = "kat" if self.year == 2003 else "kat1991"

    def period(self):
        # The act: outstanding at the last day whenever found (a defect without a
        # detection day is not); the report: eliminated within the inspection.
        return (self.start if self.report else datetime.date(1899, 12, 31)), self.end


async def check_inspection_act(a, reg, ids, opt, approach, result, home, label, commission, pdf):
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the act is built: %r" % (label, str(result)[:300]))
    path, sheet = e2e_acts.workbook(result, home, "inspection-act")
    cell = e2e_acts.cell
    chosen = [m for m, on in opt.parties.items() if on]
    phrase = ""
    if len(chosen) == 1:
        phrase = {"B": " мостовой бригадой ", "*": " путевой бригадой ", "+": " специализированной организацией "}[
            chosen[0]]
    d1, d2 = e2e_acts.long_date(opt.start), e2e_acts.long_date(opt.end)
    if opt.report:
        head = ["ОТЧЕТ", "об устранении дефектов искусственных сооружений " + phrase, "за период с %s по %s" % (d1, d2),
                "", ""]
    else:
        head = ["АКТ", "осмотра искусственных сооружений ",
                "Комиссия в составе председателя: %s, членов: %s" % commission,
                "составила настоящий Акт в том, что при осмотре состояния искусственных сооружений и подходов к ним, "
                "проведенном в период ",
                "c %s по %s, выявлены и подлежат устранению %s следующие дефекты:" % (d1, d2, phrase)]
    check([cell(sheet, r, 1) for r in range(1, 6)] == head,
          "%s: the header %s, not %s" % (label, [cell(sheet, r, 1) for r in range(1, 6)], head))
    rows, listed, scores, flags = await e2e_acts.expected_act(a, reg, ids, opt, approach)
    rows = [tuple(x.replace("\r\n", "\n") for x in row) for row in rows]
    first = e2e_acts.FIRST_ROW
    got = [tuple(str(cell(sheet, r, c)) for c in (1, 2, 5, 6, 7, 8)) for r in range(first, first + len(rows))]
    for n, (g, w) in enumerate(zip(got, rows)):
        check(g == w, "%s: row %d is %s, composed %s" % (label, first + n, g, w))
    check(len(got) == len(rows) and len(listed) == len(ids), "%s: %d rows of %d structures" % (label, len(rows),
                                                                                             len(ids)))
    r = first + len(rows) + 1
    averages = [sum(x[i] for x in scores) / len(scores) if scores else 5.0 for i in (0, 1)]
    check(cell(sheet, r, 4) == ("%.2f/%.2f" % tuple(averages)).replace(".", ","),
          "%s: the averages %r, computed %s" % (label, cell(sheet, r, 4), averages))
    words = "%s/%s" % (e2e_acts.score_word(2.0 if flags[0] else averages[0]),
                       e2e_acts.score_word(2.0 if flags[1] else averages[1]))
    check(cell(sheet, r + 1, 4) == words, "%s: the quality words %r, not %r" % (label, cell(sheet, r + 1, 4), words))
    r += 2
    captions = {1: "Всего дефектов, устраняемых мостовой бригадой", 2: "Всего дефектов, устраняемых путевой бригадой",
                3: "Всего дефектов, устраняемых спец. организациями"}
    words = {1: "первой категории", 2: "второй категории", 3: "третьей категории"}
    for party, (has_rows, total, counts) in sorted(e2e_acts.expected_totals(reg, ids, opt).items()):
        r += 1
        want = "%s - %d, из них:" % (captions[party], total) if has_rows else ""
        check(cell(sheet, r, 1) == want, "%s: the totals line %r, not %r" % (label, cell(sheet, r, 1), want))
        for category in (1, 2, 3):
            if counts.get(category, 0) > 0 and opt.parties[{1: "B", 2: "*", 3: "+"}[party]]:
                r += 1
                want = "%s - %d" % (words[category], counts[category])
                check(cell(sheet, r, 3) == want, "%s: %r, not %r" % (label, cell(sheet, r, 3), want))
    check(sheet.nrows <= r + 2, "%s: the totals end the sheet (%d rows)" % (label, sheet.nrows))
    if pdf:
        first_pdf_page(path, "ОТЧЕТ" if opt.report else "АКТ", label)
    return rows


async def run_started(c, start):
    """A job started by `start`, polled until it ends; its ThreadResult."""
    await start
    for _ in range(60000):
        if await c.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("the job did not end")
    return await c.result("ThreadResult")


def scenario_on(db, engine):
    async def scenario(url, home):
        if hasattr(db, "home"):
            db.home = home

        def value(sql):
            rows = db.rows(sql)
            return rows[0][0] if rows else None

        def count(sql):
            return int(value(sql))

        ws, a = await login(url, ("admin", PASSWORD, 30))
        for n, (name, password, status) in enumerate((VIEWER, EDITOR)):
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                           "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, "
                           "%d, 1, 0, '%s', 0, 0)" % (80 + n, password_hash(password), name, status, name))
        # The administrator's session stays: preference 1 (the assessment method) is
        # the administrator's to set, for everybody.
        admin_ws = ws

        # The demo inspections of the first distance.
        pred = int(value("SELECT PRED_ID FROM IPI0.I_INSPECTIONS ORDER BY I_INSPECTION LIMIT 1"))
        stored = db.rows("SELECT I_INSPECTION, DATE_START, DATE_END, ACOMMENT, I_GROUP FROM IPI0.I_INSPECTIONS "
                         "WHERE PRED_ID = %d ORDER BY I_INSPECTION" % pred)
        check(len(stored) >= 2, "%s: the demo distance has inspections" % engine)
        ws, e = await login(url, EDITOR)
        o, root, insp, groups = await root_of(e, pred)
        check(await o.get(insp, "CountInspections") == len(stored) and await o.get(insp, "pred_id") == pred and
              ref(await o.get(insp, "InspectionData"), "TInspectionData") == root,
              "%s: the distance's inspections" % engine)
        group_ids = [int(r[0]) for r in db.rows(
            "SELECT DISTINCT G.I_GROUP FROM IPI0.I_EXPERT_GROUPS G, IPI0.I_EXPERT_ROSTER R, IPI0.I_EXPERTS E WHERE "
            "G.I_GROUP = R.I_GROUP AND E.I_EXPERT = R.I_EXPERT AND E.PRED_ID = %d ORDER BY G.I_GROUP" % pred)]
        for n, (iid, start, end, caption, group) in enumerate(stored):
            x = ref(await o.get(insp, "Inspections", n), "TInspection")
            check((await o.get(x, "InspectionId"), date_of(await o.get(x, "DateStart")),
                   date_of(await o.get(x, "DateEnd")), await o.get(x, "Caption"), await o.get(x, "Index"),
                   await o.get(x, "Modified")) ==
                  (int(iid), date_of(start), date_of(end), caption, n, False), "%s: inspection %s loads" % (engine, iid))
            check(await o.get(x, "GroupIndex") == (group_ids.index(int(group)) if group not in (None, "-1") else -1),
                  "%s: with its group" % engine)
            rows = db.rows("SELECT I_ZUVO, INSP_DATE FROM IPI0.I_INSPECTED WHERE I_INSPECTION = %s" % iid)
            check(await o.get(x, "CountZuvo") == len(rows), "%s: and its structures" % engine)
            for r in range(1, len(rows) + 1):
                sid = await o.get(x, "i_zuvo", r)
                day = [d for z, d in rows if int(z) == sid][0]
                want = date_of(day) if day not in (None, "") else date_of(start)
                check(date_of(await o.get(x, "InspectionDates", r)) == want,
                      "%s: structure %d inspected %s (an empty day is the first day)" % (engine, sid, want))
        check(await o.get(insp, "FindInspection", stored[1][3].upper()) == 1 and
              await o.get(insp, "FindInspection1", int(stored[1][0])) == 1, "%s: FindInspection" % engine)

        # A new inspection of the distance with a group.
        new = ref(await o.get(insp, "AddNewInspection"), "TInspection")
        check((await o.get(new, "InspectionId"), await o.get(new, "Caption"), await o.get(new, "Index"),
               await o.get(new, "Modified"), await o.get(insp, "Modified"), await o.get(new, "ZuvoArray")) ==
              (-1, "Новый осмотр", len(stored), False, True, None), "%s: AddNewInspection" % engine)
        await o.get(new, "set_pred_id", pred)
        await o.get(new, "set_DateStart", date_arg(START))
        await o.get(new, "set_DateEnd", date_arg(END))
        await o.get(new, "set_Caption", "Летний осмотр 'мостов'")
        await o.get(new, "set_GroupIndex", 0)
        check(await o.get(new, "ExpertGroupAssigned") is True and
              ref(await o.get(new, "Group"), "TExpertGroup") == ref(await o.get(groups, "Groups", 0), "TExpertGroup"),
              "%s: the group at position 0 assigned" % engine)
        await o.get(new, "set_GroupIndex", 0)
        check(await o.get(new, "GroupIndex") == 0, "%s: the same group again" % engine)

        # A structure of a stored inspection whose period meets this one's is refused.
        held = db.rows("SELECT I.I_ZUVO, %s, S.DATE_START, S.DATE_END FROM IPI0.I_INSPECTED I, IPI0.I_INSPECTIONS S "
                       "WHERE S.I_INSPECTION = I.I_INSPECTION AND S.PRED_ID = %d ORDER BY S.DATE_START DESC, "
                       "I.I_ZUVO" % (db.hex("I.H_I_ZUVO"), pred))[0]
        await o.get(new, "set_DateStart", date_arg(date_of(held[2])))
        check(await o.get(new, "AddZuvo", int(held[0]), key_of(held[1])) == -1 and
              await e.result("GetLastError") == OVERLAP + "\r\n", "%s: an overlapping period is refused" % engine)
        await o.get(new, "set_DateStart", date_arg(date_of(held[3])))
        check(await o.get(new, "AddZuvo", int(held[0]), key_of(held[1])) == 1,
              "%s: a period that begins where the other ends is admitted" % engine)
        await o.get(new, "RemoveZuvo", int(held[0]), key_of(held[1]))
        check(await o.get(new, "CountZuvo") == 0 and await o.get(new, "ZuvoArray") is not None,
              "%s: the last one removed leaves a list without rows" % engine)
        await o.get(new, "set_DateStart", date_arg(START))

        # Demo structures with defects that no inspection holds.
        chosen = db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO FROM IPI0.I_ZUVO Z WHERE Z.PRED_ID = %d AND Z.DATE_KD > "
                         "'2030-01-01' AND NOT EXISTS (SELECT 1 FROM IPI0.I_INSPECTED I WHERE I.I_ZUVO = Z.I_ZUVO) "
                         "AND EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = "
                         "Z.H_I_ZUVO) ORDER BY Z.I_ZUVO LIMIT 3" % (db.hex("Z.H_I_ZUVO"), pred))
        check(len(chosen) == 3, "%s: three demo structures with defects" % engine)
        structures = [(int(z), k) for z, k, _ in chosen]
        for n, (z, k) in enumerate(structures):
            check(await o.get(new, "AddZuvo", z, key_of(k)) == n + 1, "%s: structure %d added" % (engine, z))
            check(date_of(await o.get(new, "InspectionDates", n + 1)) == START and
                  number(await o.get(new, "AssesmentPoints", z, key_of(k), 0)) == 0, "%s: on the first day, no points" % engine)
        check(await o.get(new, "AddZuvo", structures[0][0], key_of(structures[0][1])) == -1,
              "%s: a structure listed already is not added again" % engine)
        # Removed and added back: not refused as meeting its own period.
        z1, k1 = structures[1]
        await o.get(new, "RemoveZuvo", z1, key_of(k1))
        check(await o.get(new, "AddZuvo", z1, key_of(k1)) == 3 and await o.get(new, "FindZuvoInArray", z1, key_of(k1))
              == 3, "%s: a structure removed and added back is admitted" % engine)
        structures = [structures[0], structures[2], structures[1]]
        check(await o.get(insp, "InspectionsByZuvoCount", z1, key_of(k1)) == 1 and
              ref(await o.get(insp, "InspectionsByZuvo", z1, key_of(k1), 0), "TInspection") == new,
              "%s: the structure's index holds the new inspection" % engine)
        held_count = count("SELECT COUNT(*) FROM IPI0.I_INSPECTED WHERE I_ZUVO = %s" % held[0])
        check(await o.get(insp, "InspectionsByZuvoCount", int(held[0]), key_of(held[1])) == held_count,
              "%s: the held structure's index holds its stored inspections" % engine)

        # The date rules.
        await o.get(new, "set_InspectionDates", 2, date_arg(END + datetime.timedelta(days=1)))
        check(await e.result("GetLastError") == BAD_DAY + "\r\n" and date_of(await o.get(new, "InspectionDates", 2)) == START,
              "%s: a day after the period is refused" % engine)
        day2 = START + datetime.timedelta(days=10)
        await o.get(new, "set_InspectionDates", 2, date_arg(day2))
        check(await e.result("GetLastError") == "" and date_of(await o.get(new, "InspectionDates", 2)) == day2,
              "%s: a day in the period is taken and the error cleared" % engine)
        await o.get(new, "set_DateStart", date_arg(day2 + datetime.timedelta(days=1)))
        check(await e.result("GetLastError") == BAD_LIMIT + "\r\n" and date_of(await o.get(new, "DateStart")) == START,
              "%s: a first day after a structure's day is refused" % engine)
        await o.get(new, "set_DateEnd", date_arg(day2 - datetime.timedelta(days=1)))
        check(await e.result("GetLastError") == BAD_LIMIT + "\r\n" and date_of(await o.get(new, "DateEnd")) == END,
              "%s: a last day before a structure's day is refused" % engine)
        check(date_of(await o.get(new, "ZuvoDateMin")) == START and date_of(await o.get(new, "ZuvoDateMax")) == day2,
              "%s: ZuvoDateMin and ZuvoDateMax" % engine)
        bad = await o.call(new, "AssesmentPoints", z1, key_of(k1), 16)
        check(error_of(bad).get("code") == -32000 and "16" in error_of(bad).get("message", ""),
              "%s: a point kind past 15 is refused: %s" % (engine, error_of(bad)))

        # Saved: the largest id plus 1, with its structures; two new ones nobody changed
        # are stored by neither (the collection stores its modified inspections).
        untouched = ref(await o.get(insp, "AddNewInspection"), "TInspection")
        untouched2 = ref(await o.get(insp, "AddNewInspection"), "TInspection")
        check([await o.get(x, "Modified") for x in (untouched, untouched2)] == [False, False] and
              await o.get(insp, "Modified") is True, "%s: two new inspections, unmodified" % engine)
        top = count("SELECT COALESCE(MAX(I_INSPECTION), 0) FROM IPI0.I_INSPECTIONS")
        rows_before = count("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS")
        new_before = count("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS WHERE ACOMMENT = 'Новый осмотр'")
        await o.get(insp, "Save")
        iid = await o.get(new, "InspectionId")
        others = [await o.get(x, "InspectionId") for x in (untouched, untouched2)]
        check(iid == top + 1 and others == [-1, -1], "%s: saved as %d, the largest plus 1; the untouched ones keep "
              "id -1: %s" % (engine, iid, others))
        check(count("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS") == rows_before + 1 and
              count("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS WHERE ACOMMENT = 'Новый осмотр'") == new_before,
              "%s: one row more, none of an untouched inspection" % engine)
        leader = db.rows("SELECT E.E_NAME1, E.E_NAME2, E.E_NAME3 FROM IPI0.I_EXPERTS E, IPI0.I_EXPERT_GROUPS G WHERE "
                         "G.I_GROUP = %d AND E.I_EXPERT = G.I_EXPERT" % group_ids[0])
        row = db.rows("SELECT PRED_ID, DATE_START, DATE_END, ACOMMENT, I_GROUP FROM IPI0.I_INSPECTIONS WHERE "
                      "I_INSPECTION = %d" % iid)[0]
        check((int(row[0]), date_of(row[1]), date_of(row[2]), row[3], int(row[4])) ==
              (pred, START, END, "Летний осмотр 'мостов'", group_ids[0]), "%s: the row %s" % (engine, row))
        inspected = {int(z): date_of(d) for z, d in db.rows("SELECT I_ZUVO, INSP_DATE FROM IPI0.I_INSPECTED WHERE "
                                                            "I_INSPECTION = %d" % iid)}
        check(inspected == {structures[0][0]: START, structures[1][0]: day2, structures[2][0]: START},
              "%s: its structures with their days: %s" % (engine, inspected))
        check(await o.get(new, "Modified") is False and await o.get(insp, "Modified") is False,
              "%s: saved, not modified" % engine)

        # The structure view: captions, widths, rows by number.
        numbers = {int(z): n for z, _, n in chosen}
        for kind, pref in ((0, None), (1, None), (1, 0.0), (1, 5.0)):
            if pref is not None:
                await a.result("SetUserPref", 1, pref)
            view = items(await o.get(new, "ZuvoViewData", kind))
            check(items(view[1]) == CAPTIONS and items(view[2]) == WIDTHS, "%s: the view's captions and widths"
                  % engine)
            _, fields, rows = read_packet(as_bytes(view[0]))
            check(len(fields) == 26 and len(rows) == 3, "%s: 26 columns, 3 rows" % engine)
            ids = [v[0] for _, v in rows]
            check(ids == sorted(ids, key=lambda z: ("0000000" + numbers[z])[-7:]),
                  "%s: ordered by the padded structure number: %s" % (engine, [numbers[z] for z in ids]))
            method = 2003 if pref is None or pref != 0 else 1991
            for _, v in rows:
                if kind == 0:
                    check(v[11:21] == [5.0] * 10 and v[21:25] == [5, 5, 0, 0],
                          "%s: DataKind 0 keeps the placeholders" % engine)
                    continue
                k = await assess(e, v[0], v[1].hex(), END, method)
                want = [k[x] for x in ("Ks", "Km", "Kbs", "Kbm", "Kgs", "Kgm", "Kds", "Kdm", "Krs", "Krm")]
                got = [float(x) for x in v[11:21]]
                check(all(abs(g - w) < 1e-3 for g, w in zip(got, want)) and
                      [int(x) for x in v[21:25]] == [int(k[x]) for x in ("Qs", "Qm", "def3", "def3m")],
                      "%s: %d assessed at the last day by %d: %s, Assess %s %s" % (engine, v[0], method, got, want, v[21:25]))
        check(count("SELECT COUNT(*) FROM IPI0.I_INSPECTED WHERE I_INSPECTION = %d" % iid) == 3,
              "%s: the view writes nothing of the register" % engine)

        # The assessment points at each structure's day, by both methods.
        for z, k in structures:
            await o.get(new, "UpdateAssessmentInfo", z, key_of(k))
        check(await o.get(new, "Modified") is True, "%s: new points mark the inspection" % engine)
        points = {}
        for n, (z, k) in enumerate(structures):
            day = date_of(await o.get(new, "InspectionDates", n + 1))
            by1991, by2003 = await assess(e, z, k, day, 1991), await assess(e, z, k, day, 2003)
            want = [by2003[x] for x in ("Ks", "Km", "Qs", "Qm", "Kbs", "Kbm", "Kds", "Kdm", "Kgs", "Kgm", "Krs",
                                        "Krm")] + [by1991[x] for x in ("Ks", "Km", "Qs", "Qm")]
            got = [number(await o.get(new, "AssesmentPoints", z, key_of(k), p)) for p in range(16)]
            check(all(abs(g - w) < 1e-9 for g, w in zip(got, want)), "%s: the points of %d at %s: %s, Assess %s"
                  % (engine, z, day, got, want))
            points[z] = got
        await o.get(new, "set_AssesmentPoints", z1, key_of(k1), 0, points[z1][0])
        data = read_packet(as_bytes(await o.get(new, "AsDataset", -1, None)))
        names = [f["name"].upper() for f in data[1]]
        check(names == ["I_INSPECTION", "I_ZUVO", "H_I_ZUVO", "INSP_DATE"] + POINTS +
              ["DATE_START", "DATE_END", "N_INSPECTION", "EXPERT_NAMES", "AINDEX"], "%s: AsDataset's fields" % engine)
        expert = " ".join(leader[0]) if leader else ""
        check([(v[0], v[1], date_of(v[20]), date_of(v[21]), v[22], v[23], v[24]) for _, v in data[2]] ==
              [(iid, z, START, END, "Летний осмотр 'мостов'", expert, len(stored)) for z, _ in structures] and
              all(v[4:20] == points[v[1]] for _, v in data[2]), "%s: AsDataset(-1) of the three" % engine)
        one = read_packet(as_bytes(await o.get(new, "AsDataset", z1, key_of(k1))))[2]
        none = read_packet(as_bytes(await o.get(new, "AsDataset", 1, key_of(k1))))
        check([v[1] for _, v in one] == [z1] and none[2] == [] and len(none[1]) == 25,
              "%s: AsDataset of one structure, and of one not listed" % engine)
        await o.get(root, "Save")
        for z, got in points.items():
            stored_points = [float(x) for x in db.rows("SELECT %s FROM IPI0.I_INSPECTED WHERE I_INSPECTION = %d AND "
                                                       "I_ZUVO = %d" % (", ".join(POINTS), iid, z))[0]]
            check(all(abs(g - w) < 1e-9 for g, w in zip(stored_points, got)), "%s: the points of %d stored" % (engine, z))

        # The act of the inspection: its structures at its last day, its group as the
        # commission. Preference 1 not stored: the 1991 categories.
        await a.result("ExecuteSQL", "DELETE FROM IPI0.I_PREF_OTHER WHERE PREF_ID = 1")
        await e.result("OTS_SetApproachTrackIDs", {"$type": "array", "elem": "variant", "bounds": [[1, 1]],
                                                   "items": [e2e_acts.APPROACH]})
        for pref, v in ((250, 1), (251, 1), (252, 0), (253, 1), (263, 1)):
            await e.result("SetUserPref", pref, float(v))
        e2e_acts.DATE = END
        ids = [z for z, _ in structures]
        reg = e2e_acts.Register(db, ids)
        approach = {e2e_acts.APPROACH}
        roster = db.rows("SELECT E.I_EXPERT, E.E_NAME1, E.E_NAME2, E.E_NAME3 FROM IPI0.I_EXPERT_ROSTER R, "
                         "IPI0.I_EXPERTS E WHERE R.I_GROUP = %d AND E.I_EXPERT = R.I_EXPERT ORDER BY E.I_EXPERT"
                         % group_ids[0])
        leader_id = value("SELECT I_EXPERT FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % group_ids[0])
        chair = [" ".join(x[1:]) for x in roster if x[0] == leader_id]
        others = [" ".join(x[1:]) for x in roster if x[0] != leader_id]
        commission = (chair[0] if chair else "_" * 43, ", ".join(others) if others else "_" * 68)
        check(chair and others, "%s: the group has a leader and other members: %s" % (engine, commission))
        for pref1, eliminated, flags, pdf in ((None, False, 7, True), (5, True, 2, True), (5, False, 1 | 8, False)):
            if pref1 is not None:
                await a.result("SetUserPref", 1, float(pref1))
            opt = InspectionActOptions(pref1 or 0, eliminated, flags, START, END)
            label = "%s, the act of the inspection (preference 1 %s, eliminated %s, flags %d)" % (
                engine, pref1, eliminated, flags)
            result = await run_started(e, e.result("DocInspectionStatement", {"$type": "object", "id": new,
                                                                              "class": "TInspection"},
                                                   eliminated, flags))
            await check_inspection_act(e, reg, ids, opt, approach, result, home, label, commission, pdf)
        nothing = await run_started(e, e.result("DocInspectionStatement", {"$type": "object", "id": untouched,
                                                                           "class": "TInspection"}, False, 7))
        check(nothing is None or nothing == {"$type": "empty"},
              "%s: an inspection without structures makes no act: %s" % (engine, str(nothing)[:200]))
        wrong = await e.call("DocInspectionStatement", {"$type": "object", "id": root, "class": "TInspectionData"},
                             False, 7)
        check(error_of(wrong).get("message") == "Ошибка во время формирования отчета: \r\nЗначение не является "
              "объектом осмотра" and await e.result("ThreadProgress") == -9999,
              "%s: a value that is no inspection is refused: %s" % (engine, error_of(wrong)))
        check(count("SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0, "%s: the act leaves no selection rows" % engine)

        # The score statement over the inspection's structures, at the session's date, by
        # the later instruction (preference 1 = 1).
        await a.result("SetUserPref", 1, 1.0)
        await e.result("set_CurrentDate", date_arg(e2e_scores.DATE))
        score_reg = e2e_scores.Register(db)
        picked = [score_reg.structures[z] for z in ids]
        on_approach = {int(z) for (z,) in db.rows("SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE SPC_PUT_ID = %d AND I_ZUVO "
                                                  "IN (%s)" % (e2e_acts.APPROACH, ", ".join(map(str, ids))))}
        result = await run_started(e, e.result("DocInspectionEstimation", {"$type": "object", "id": new,
                                                                           "class": "TInspection"}))
        await e2e_scores.check_full(e, score_reg, picked, on_approach, result, home,
                                    "%s, the inspection's score statement" % engine)

        # The temporary table is made once per session: a second root keeps the rows.
        flushed = "SELECT COUNT(*) FROM SESSION.I_INSPECTED WHERE I_INSPECTION = %d" % iid
        check(await e.result("GetSQLValue", flushed) == 3, "%s: the view copied the structures" % engine)
        o2, root2, insp2, groups2 = await root_of(e, pred)
        check(await e.result("GetSQLValue", flushed) == 3, "%s: a second root leaves them" % engine)
        at = await o2.get(insp2, "FindInspection1", iid)
        again = ref(await o2.get(insp2, "Inspections", at), "TInspection")
        check(await o2.get(again, "CountZuvo") == 3 and await o2.get(again, "GroupIndex") == 0,
              "%s: the saved inspection loads back" % engine)
        # The collection's record set: every structure of every inspection, or the
        # inspections that hold one structure.
        all_rows = read_packet(as_bytes(await o2.get(insp2, "InspectionsByZuvoAsDataset", -1, None)))[2]
        listed = count("SELECT COUNT(*) FROM IPI0.I_INSPECTED I, IPI0.I_INSPECTIONS S WHERE S.I_INSPECTION = "
                       "I.I_INSPECTION AND S.PRED_ID = %d" % pred)
        mine = read_packet(as_bytes(await o2.get(insp2, "InspectionsByZuvoAsDataset", z1, key_of(k1))))[2]
        check(len(all_rows) == listed and [(v[0], v[1]) for _, v in mine] == [(iid, z1)],
              "%s: InspectionsByZuvoAsDataset: %d records, and the one of %d" % (engine, len(all_rows), z1))
        # A group taken out of the groups leaves no inspection assigned to it, unmodified.
        await o2.get(groups2, "RemoveExpertGroup", 0)
        check(await o2.get(again, "ExpertGroupAssigned") is False and await o2.get(again, "GroupIndex") == -1 and
              await o2.get(again, "Modified") is False, "%s: a removed group is no inspection's" % engine)
        await o2.get(again, "set_Caption", await o2.get(again, "Caption"))
        check(await o2.get(again, "Modified") is False, "%s: the same caption again changes nothing" % engine)
        await o2.get(again, "set_GroupIndex", -1)
        check(await o2.get(again, "Modified") is True, "%s: GroupIndex -1 marks the inspection" % engine)
        await o2.get(again, "set_AssesmentPoints", z1, key_of(k1), 0, -1.0)
        await o2.get(insp2, "UpdateAssessmentInfo", z1, key_of(k1))
        check(number(await o2.get(again, "AssesmentPoints", z1, key_of(k1), 0)) == points[z1][0],
              "%s: the collection's UpdateAssessmentInfo reaches the structure's inspection" % engine)
        await e.result("DestroyObject", {"$type": "object", "id": root2, "class": "TInspectionData"})

        # Two sessions save new inspections at once: distinct ids.
        ws3, e3 = await login(url, EDITOR)
        o3, _, insp3, _ = await root_of(e3, pred)
        made = []
        for _ in range(4):
            x1 = ref(await o.get(insp, "AddNewInspection"), "TInspection")
            x3 = ref(await o3.get(insp3, "AddNewInspection"), "TInspection")
            await asyncio.gather(o.get(x1, "Save"), o3.get(x3, "Save"))
            made += [await o.get(x1, "InspectionId"), await o3.get(x3, "InspectionId")]
        check(len(set(made)) == len(made) and min(made) > iid, "%s: eight saved two at a time: %s" % (engine, made))
        await ws3.close()

        # The viewer is refused every write, and nothing changes.
        vws, v = await login(url, VIEWER)
        ov, vroot, vinsp, _ = await root_of(v, pred)
        vx = ref(await ov.get(vinsp, "Inspections", 0), "TInspection")
        await ov.get(vx, "set_Caption", "Подмена")
        before = db.rows("SELECT * FROM IPI0.I_INSPECTIONS ORDER BY I_INSPECTION")
        for obj, member, args in ((vx, "Save", []), (vx, "Delete", []), (vinsp, "Save", []),
                                  (vinsp, "DeleteInspection", [iid]), (vroot, "Save", [])):
            answer = await ov.call(obj, member, *args)
            check(error_of(answer).get("message") == EDIT_REFUSED % member,
                  "%s: the viewer's %s is refused: %s" % (engine, member, error_of(answer)))
        check(db.rows("SELECT * FROM IPI0.I_INSPECTIONS ORDER BY I_INSPECTION") == before,
              "%s: nothing changed" % engine)
        built = await run_started(v, v.result("DocInspectionStatement", {"$type": "object", "id": vx,
                                                                         "class": "TInspection"}, False, 7))
        check(isinstance(built, dict) and built.get("$type") == "bytes", "%s: the viewer builds the act" % engine)
        view = items(await ov.get(vx, "ZuvoViewData", 0))
        check(len(read_packet(as_bytes(view[0]))[2]) == count("SELECT COUNT(*) FROM IPI0.I_INSPECTED WHERE "
                                                               "I_INSPECTION = %s" % stored[0][0]),
              "%s: the viewer reads the view" % engine)
        await vws.close()

        # DeleteInspection: no row of the inspection is left.
        await o.get(insp, "DeleteInspection", iid)
        check(count("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = %d" % iid) == 0 and
              count("SELECT COUNT(*) FROM IPI0.I_INSPECTED WHERE I_INSPECTION = %d" % iid) == 0 and
              await o.get(insp, "FindInspection1", iid) == -1, "%s: the deleted inspection leaves no row" % engine)
        check(await o.get(insp, "InspectionsByZuvoCount", z1, key_of(k1)) == 0,
              "%s: nor a place in the structure's index" % engine)
        # A copy into a temporary table that is gone is reported, not passed over. (On
        # PostgreSQL a client's text, run as the clients' role, may not drop the server's
        # table: the session's temporary tables go all at once.)
        await e.result("ExecuteSQL", "DROP TABLE SESSION.I_INSPECTED" if engine == "SQLite" else "DISCARD TEMP")
        first = ref(await o.get(insp, "Inspections", 0), "TInspection")
        lost = await o.call(first, "FlushZuvoData")
        check("error" in lost, "%s: a failed copy is reported: %s" % (engine, str(lost)[:200]))
        await ws.close()
        await admin_ws.close()
    return scenario


def main():
    e2e_acts.WORKBOOKS = e2e_scores.WORKBOOKS = sys.argv[2]
    run_on_both_engines(sys.argv[1], PASSWORD, "inspection-objects", scenario_on, "e2e inspection objects",
                        convert=lambda v: None if v is None else str(v))


if __name__ == "__main__":
    main()
