#!/usr/bin/python3
"""The structure books and the PU-30 inspection book of the demo data end to end, on
SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL, against the tests' SOAP
peer of the technical-documentation service (python3-spyne). Nothing is written
before the books are built: the bridge, tunnel and small structure are those of the
demo data that have notes of inspecting persons, and the PU-30 division is the section
of a distance whose structures hold an earlier inspection book. Every expected figure
comes from the test's own SQL over the database, by the books' rules:

- template mode ("Книга ЗУВО"): the structure document of the three books (names,
  places, obstacles, tracks, the bridge's length and spans, the defects by inspection
  with their repair dates) and the template workbook read by xlrd and converted by
  LibreOffice;
- service mode: every blank of each book sent to the peer: the headers, the defects of
  each two-stage blank by inspection (or "Дефектов не обнаружено"), the painting and
  repair works of their groups with their materials, places and dates, the replaced
  deck plank, guard beam and bridge beam, the watercourse observations and the notes
  by day; the stores keep the defects' documents and mark the rows sent, and a second
  export sends nothing;
- PU-30: the book of the division (the structures inspected since their last book,
  their defects or "Неисправностей не обнаружено", the kilometres), the update of the
  new book for the repair on the day of the inspection and one update per earlier
  book, and the kind-27 rows kept.

Usage: e2e_books_demo.py <zuvo-server executable>
"""
import datetime
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

import websockets
import xlrd

from e2e_books import (BRIDGE, PU30, SMALL, TUNNEL, Peer, Register, check_header, check_sent, dotted, export,
                       fields_of, records_of, send, split_pieces)
from e2e_common import Client, SqliteDb, check, run_on_both_engines

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "documents"))
from e2e_workbooks import libreoffice_csv, run_document_job  # noqa: E402

PASSWORD = "demo-pw-46d"
TODAY = datetime.date.today()
BIG = 6000000001  # the peer's ids, above 2**32
DATE = re.compile(r"^\d\d\.\d\d\.\d{4}$")
NO_DEFECTS = "Дефектов не обнаружено"


def full_code(digits):
    """An element code of the catalogue: its digits followed by zeros up to 15 digits."""
    return int(str(digits).ljust(15, "0"))


# The element codes of the two-stage blanks, by form index.
CODES = {
    2: [101, 10101, 1010101, 1010102, 1010103, 1010104, 1010105, 1010106, 1010107, 1010108, 1010109, 1010110, 10102,
        1010201, 1010202, 1010203, 1010204, 1010205, 10111, 10112],
    3: [10103, 1010301, 101030101, 101030102, 10103010201, 10103010202, 1010303, 101030301, 10103030101,
        10103030102, 10103030103, 101030302, 10103030201, 10103030202, 10103030203, 101030303, 101030304,
        10103030401, 10103030402, 10103030403, 10103030404, 1010304, 101030401, 10103040101, 10103040102, 101030402,
        101030403, 101030404, 1010305, 1010306, 10104, 10109, 10110, 10113, 1011301, 1011302, 1011303],
    4: [10105, 1010501, 101050101, 101050102, 101050103, 101050104, 101050105, 101050106, 101050107],
    5: [10106, 1010601, 1010602, 1010603, 1010604, 1010605, 10107, 10108],
    13: [10602, 1060201, 1060202, 10605, 10607],
    14: [10603, 10604],
    15: [10606, 10608],
    16: [10601, 1060101, 10609, 106],
    20: [101, 10101, 1010101, 1010102, 1010103, 1010104, 1010105, 1010106, 1010107, 1010108, 1010109, 1010110, 10102,
         1010201, 1010202, 1010203, 1010204, 1010205, 10103, 1010301, 101030101, 101030102, 10103010201,
         10103010202, 1010303, 101030301, 10103030101, 10103030102, 10103030103, 101030302, 10103030201,
         10103030202, 10103030203, 101030303, 101030304, 10103030401, 10103030402, 10103030403, 10103030404,
         1010304, 101030401, 10103040101, 10103040102, 101030402, 101030403, 101030404, 1010305, 1010306, 1010307,
         10104, 10105, 1010501, 101050101, 101050102, 101050103, 101050104, 101050105, 101050106, 101050107, 10106,
         1010601, 1010602, 1010603, 1010604, 1010605, 10107, 10108, 10109, 10110, 10111, 10112, 10113, 1011301,
         1011302, 1011303, 111, 11101, 1110101, 1110102],
    21: [103, 10301, 1030101, 1030102, 1030103, 1030104, 10302, 10303, 10304, 1030401, 1030402, 10305, 10306, 112,
         11201, 1120101, 1120102, 1120103, 1120104, 11202, 114, 108, 10801, 1080101, 1080102, 10802, 10803, 10804,
         10805, 10806, 11102, 11103, 11104, 11105],
    24: [10106, 1010601, 1010602, 1010603, 10107, 10303, 10304, 1030401, 11203, 11106],
}


def cut(value, limit):
    """The text of a column as the books normalise it: blanks at the ends removed, runs
    of blanks inside made one, cut to the limit."""
    return re.sub(" +", " ", (value or "").strip(" \t\r\n"))[:limit]


def null(value):
    """A column without a value, as either engine's reader gives it."""
    return value in (None, "None", "")


def ymd(value):
    return None if null(value) else datetime.date.fromisoformat(str(value)[:10])


def number_text(value):
    """A number as the process writes it: the general format, a decimal comma."""
    return ("%.15g" % float(value)).replace(".", ",")


def blank(value):
    return "" if null(value) else str(value)


class Demo(Register):
    """What the test reads of the demo data, by its own SQL."""

    def version(self, izuvo):
        return ("(SELECT H_I_ZUVO FROM IPI0.I_ZUVO V WHERE V.I_ZUVO = %d AND %s)" % (izuvo, self.cur("V")))

    def of(self, izuvo, alias="X"):
        return "%s.I_ZUVO = %d AND %s.H_I_ZUVO = %s" % (alias, izuvo, alias, self.version(izuvo))

    def structure(self, table):
        """The live structure of the kind's table with notes of inspecting persons."""
        rows = self.rows(
            "SELECT DISTINCT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z JOIN IPI0.%s G ON G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = "
            "Z.H_I_ZUVO AND %s WHERE %s AND EXISTS (SELECT 1 FROM IPI0.I_FILE F WHERE F.I_ZUVO = Z.I_ZUVO AND "
            "F.H_I_ZUVO = Z.H_I_ZUVO AND F.C_PART = 5 AND F.C_DOC_KIND = 30) AND EXISTS (SELECT 1 FROM "
            "IPI0.I_INSPECTED I WHERE I.I_ZUVO = Z.I_ZUVO AND I.H_I_ZUVO = Z.H_I_ZUVO) ORDER BY 1"
            % (self.db.hex("Z.H_I_ZUVO"), table, self.cur("G"), self.cur("Z")))
        check(len(rows) >= 1, "the demo data has a book of %s" % table)
        return int(rows[0][0]), bytes.fromhex(rows[0][1])

    def inspections(self, izuvo):
        return sorted({ymd(r[0]) for r in self.rows("SELECT INSP_DATE FROM IPI0.I_INSPECTED X WHERE %s"
                                                     % self.of(izuvo))})

    def defects(self, izuvo, texts=True):
        """The structure's defects: id, element code, repair date and (with texts) the
        description (the demo's book defects have no quality, degrees or works)."""
        for table in ("I_QUAL", "I_STEPR", "I_WORKDEF") if texts else ():
            check(self.rows("SELECT COUNT(*) FROM IPI0.%s X WHERE %s" % (table, self.of(izuvo)))[0][0] in (0, "0"),
                  "the demo's book defects of %d have no %s rows" % (izuvo, table))
        out = []
        for r in self.rows("SELECT D.I_DEF, D.C_ELEM, D.D_REM, S.N_DEF, D.MESTO, D.N_EL, D.N_PUT FROM IPI0.I_DEF D "
                           "LEFT JOIN IPI0.S_DEF S ON S.C_DEF = D.C_DEF AND %s WHERE %s ORDER BY 1"
                           % (self.cur("S"), self.of(izuvo, "D"))):
            code = int(float(r[1]))
            if not texts:
                out.append({"id": int(r[0]), "code": code, "rem": ymd(r[2])})
                continue
            check(null(r[6]), "the demo's book defects lie on no track")
            el2 = self.rows("SELECT N_ELEM FROM IPI0.S_ELEM WHERE C_ELEM = %d" % (code // 10 ** 10 * 10 ** 10))
            elem = self.rows("SELECT N_ELEM FROM IPI0.S_ELEM WHERE C_ELEM = %d" % code)
            place = el2[0][0].strip() if el2 else ""
            if not null(r[5]):
                place += ", №%d" % int(float(r[5]))
            description = blank(r[3]).strip()
            element = blank(elem[0][0] if elem else "")
            if blank(r[4]).strip():
                element += ", " + blank(r[4]).strip()
            if element:
                place += ", "
            element = place + element
            if element:
                description += " (" + element + ")"
            out.append({"id": int(r[0]), "code": code, "rem": ymd(r[2]), "text": description})
        return out

    def works(self, izuvo, group):
        """The finished works of a works group not sent yet, in the books' order."""
        rows = self.rows(
            "SELECT W.I_RVWORK, S.N_WORK, W.VAL, W.D_PL, W.D_VP, E.N_ELEM, W.N_EL, W.EL_LOCATION, W.PRIM, W.C_RWORK "
            "FROM IPI0.I_RVWORK W LEFT JOIN IPI0.S_WORKS S ON S.I_WORK = W.C_RWORK LEFT JOIN IPI0.S_ELEM E ON "
            "E.C_ELEM = W.C_ELEM WHERE %s AND %s AND W.QEL_DOC_ID IS NULL AND W.D_VP IS NOT NULL AND W.C_RWORK IN "
            "(SELECT I_WORK FROM IPI0.S_WORKGR WHERE I_WORKGROUP = %d)"
            % (self.of(izuvo, "W"), self.cur("W"), group))
        keys = [(ymd(r[3]) or datetime.date.min, -1 if null(r[6]) else int(float(r[6])), ymd(r[4]))
                for r in rows]
        return [r for _, r in sorted(zip(keys, rows), key=lambda kr: kr[0])]


def stage_of(fields):
    """A request of a two-stage blank, whatever its form names its fields: ("1", inspection
    date, [(defect id, text, repair date)]) or ("2", document id, [(defect id, repair date)])."""
    tables = [v for v in fields.values() if isinstance(v, list)]
    check(len(tables) == 1, "a stage has one table: %s" % fields)
    docs = [v for k, v in fields.items() if k.lower() == "docid"]
    rows = []
    for row in tables[0]:
        ids = [v for v in row.values() if isinstance(v, int)]
        texts = [v for v in row.values() if isinstance(v, str) and not DATE.match(v)]
        repaired = [v for v in row.values() if isinstance(v, str) and DATE.match(v)]
        if docs:
            rows.append((ids[0], repaired[0] if repaired else None))
        else:
            rows.append((ids[0], texts[0] if texts else "", repaired[0] if repaired else None))
    if docs:
        return ("2", docs[0], rows)
    dates = [v for v in fields.values() if isinstance(v, str) and DATE.match(v)]
    check(len(dates) == 1, "a first stage has one inspection date: %s" % fields)
    return ("1", dates[0], rows)


def expected_stages(reg, izuvo, form):
    """The requests of a two-stage blank by the service's documents kept so far. Per
    inspection, the defects of the blank's elements that the service does not hold yet
    and were not repaired by its day (the first stage, with a repair date when it lies
    before the next inspection's end), and the repairs since of the defects the
    inspection's document carried (the second stage, before the first). An inspection
    without such defects says so, unless a defect of the elements was repaired on its
    day or a document of the blank is dated on or after it."""
    codes = {full_code(c) for c in CODES[form]}
    defects = [d for d in reg.defects(izuvo) if d["code"] in codes]
    kept = {int(k[0]): (ymd(k[1]), int(k[2])) for k in reg.rows(
        "SELECT I_DEF, DOC_DATE, DOC_ID FROM IPI0.I_DEF_QEL X WHERE %s AND DOC_KIND = %d" % (reg.of(izuvo), form))}
    docs = [ymd(r[0]) for r in reg.rows("SELECT DOC_DATE FROM IPI0.I_ZUVO_QEL X WHERE %s AND DOC_KIND = %d"
                                        % (reg.of(izuvo), form))]
    groups = []
    for day in reg.inspections(izuvo):
        group = []
        for d in defects:
            doc = kept.get(d["id"])
            if ((doc is None and (d["rem"] is None or d["rem"] > day)) or
                    (doc and d["rem"] and d["rem"] > doc[0] and d["rem"] > day) or
                    (doc and doc[0] < day and d["rem"] is None)):
                group.append(d)
        if not group and (any(d["rem"] is None or d["rem"] >= day for d in defects) or
                          any(doc >= day for doc in docs)):
            continue
        groups.append((day, group))
    out = []
    for i, (day, group) in enumerate(groups):
        limit = groups[min(i + 1, len(groups) - 1)][0]
        first, second, docid = [], [], None
        for d in group:
            doc = kept.get(d["id"])
            if doc and doc[0] == day and d["rem"]:
                docid = doc[1]
                second.append((d["id"], dotted(d["rem"])))
            else:
                first.append((d["id"], d["text"][:640].rstrip(),
                              dotted(d["rem"]) if d["rem"] and d["rem"] <= limit else None))
        if second:
            out.append(("2", docid, second))
        if first or not group:
            out.append(("1", dotted(day), first or [(-1, NO_DEFECTS, None)]))
    return out


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        peer = Peer()
        try:
            await run(url, home, Demo(db), engine, peer)
        finally:
            peer.close()
    return scenario


async def run(url, home, reg, engine, peer):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    login = await a.result("ConnectAs", "admin", PASSWORD, "10.46.1.1", "e2e-books-demo")
    check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
    await a.result("SetUserPrefString", "UXML_QEL_URL", "http://127.0.0.1:%d" % peer.port)
    bridge = reg.structure("I_GDP")
    tunnel = reg.structure("I_TONEL")
    small = reg.structure("I_TRUBA")
    await check_template(a, reg, engine, home, [bridge, tunnel, small])
    ids = iter(range(BIG, BIG + 1000))
    await check_bridge(a, reg, engine, peer, bridge, ids)
    await check_tunnel(a, reg, engine, peer, tunnel, ids)
    await check_small(a, reg, engine, peer, small, ids)
    await check_pu30(a, reg, engine, peer, ids)
    await ws.close()


async def check_template(a, reg, engine, home, structures):
    label = "%s, the demo's Книга ЗУВО" % engine
    recs = await export(a, "Книга ЗУВО", structures, label)
    check(isinstance(recs, list) and len(recs) == 1 and recs[0]["DocKind"] == "ExcelTempl",
          "%s: one template record" % label)
    root = ET.fromstring(recs[0]["DocData"])
    check(root.tag == "XLS_TEMPLATE_DOC" and len(root) == 3, "%s: one book per structure" % label)
    # Each book's sheet 3 lists the defects of its first defect blank: 3, 14 and 8.
    for book, (izuvo, _), prefix, form in zip(root, structures, ["Книга моста №", "Тоннельная книга №",
                                                                  "Книга малого ЗУВО №"], [2, 13, 20]):
        check(book.get("DocName") == prefix + reg.number(izuvo), "%s: the book of %d is %r"
              % (label, izuvo, book.get("DocName")))
        values = {(e.get("SheetNo"), e.get("X"), e.get("Y")): e.get("Value") for e in book if e.tag == "SIMPLE_VALUE"}
        _, _, km, pkt, m, put, t_pr = reg.header(izuvo)
        place = "%d км, ПК%d %s м" % (km, pkt, ("%g" % m).replace(".", ","))
        check([values.get(k) for k in (("1", "8", "9"), ("2", "11", "7"), ("3", "11", "7"))] == [place] * 3,
              "%s: %d's place %r on the three sheets" % (label, izuvo, place))
        check(values.get(("1", "6", "10")) == t_pr and values.get(("1", "4", "11")) == put,
              "%s: %d's obstacle %r and tracks %r" % (label, izuvo, t_pr, put))
        # Sheet 3: the defects by inspection, a separator row between inspections.
        codes = {full_code(c) for c in CODES[form]}
        defects = [d for d in reg.defects(izuvo) if d["code"] in codes]
        days = reg.inspections(izuvo)
        expected = []
        for i, day in enumerate(days):
            limit = days[min(i + 1, len(days) - 1)]
            group = [d for d in defects if d["rem"] is None or d["rem"] >= day]
            expected += [[dotted(day) if j == 0 else "", d["text"],
                          dotted(d["rem"]) if d["rem"] and d["rem"] <= limit else ""] for j, d in enumerate(group)]
            if i + 1 < len(days):
                expected.append(["", "", ""])
        tables = {e.tag: e for e in book if e.get("EL_TYPE") == "TABLE"}
        got = [[c.get("Value") for c in row] for row in tables["MP_DEFECTS"]]
        check(got == expected, "%s: %d's defects by inspection\n%s\n%s" % (label, izuvo, got, expected))
    izuvo = structures[0][0]
    values = {(e.get("SheetNo"), e.get("X"), e.get("Y")): e.get("Value") for e in root[0] if e.tag == "SIMPLE_VALUE"}
    length = reg.one("SELECT DLINA_P FROM IPI0.I_GDP G WHERE I_ZUVO = %d AND %s" % (izuvo, reg.cur("G")))[0]
    check(float(values[("1", "7", "12")].replace(",", ".")) == float(length), "%s: the bridge's length" % label)
    spans = reg.rows("SELECT DISTINCT N_DET FROM IPI0.I_PS P WHERE I_ZUVO = %d AND %s ORDER BY 1"
                     % (izuvo, reg.cur("P")))
    tables = {e.tag: e for e in root[0] if e.get("EL_TYPE") == "TABLE"}
    check([row[0].get("Value") for row in tables["SUPERSTRUCTURES"]] == [str(s[0]) for s in spans],
          "%s: the bridge's spans %s" % (label, spans))
    path = os.path.join(tempfile.mkdtemp(prefix="books-demo-", dir=home), "PU12_01.xls")
    with open(path, "wb") as f:
        f.write(recs[0]["VPageBreaks"])
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    check(sheet.cell_value(0, 0) == "ТЕХНИЧЕСКАЯ КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА", "%s: xlrd reads the template" % label)
    rows = libreoffice_csv(path)
    if rows is None:
        print("skipped: LibreOffice is not installed")
    else:
        check(rows[0][0] == "ТЕХНИЧЕСКАЯ КНИГА БОЛЬШОГО И СРЕДНЕГО МОСТА", "%s: LibreOffice reads the template" % label)


async def check_stages(a, reg, engine, peer, book, structure, blanks, ids):
    """Every two-stage blank of a book, sent until the service holds everything (a
    defect sent before its repair goes again as repaired); the defects' documents kept."""
    izuvo = structure[0]
    for name, form in blanks:
        label = "%s, %s of %d" % (engine, name, izuvo)
        check(expected_stages(reg, izuvo, form), "%s: the demo data gives the blank an inspection" % label)
        for _ in range(3):
            expected = expected_stages(reg, izuvo, form)
            answers = [next(ids) for _ in expected]
            recs, got = await send(a, peer, book + name, [structure], answers=answers)
            check_sent(recs, label)
            sent = [stage_of(fields_of(g)[1]) for g in got]
            check(sent == expected, "%s: the stages\n%s\n%s" % (label, sent, expected))
            if not expected:
                break
            # Each defect's document: the last that carried it, dated by its repair when
            # it carried that, else by its inspection.
            last = {int(k[0]): (str(k[1])[:10], int(k[2])) for k in reg.rows(
                "SELECT I_DEF, DOC_DATE, DOC_ID FROM IPI0.I_DEF_QEL X WHERE %s AND DOC_KIND = %d" % (reg.of(izuvo),
                                                                                                   form))}
            want = {}
            for (stage, key, rows), doc in zip(expected, answers):
                for row in rows:
                    if row[0] != -1:
                        day = row[-1] or key
                        want[row[0]] = (datetime.datetime.strptime(day, "%d.%m.%Y").date().isoformat(), doc)
            check({k: last[k] for k in want if k in last} == want, "%s: the defects' documents %s, expected %s"
                  % (label, last, want))
        else:
            raise AssertionError("%s: the blank goes on sending" % label)
        stored = reg.rows("SELECT DOC_ID FROM IPI0.I_ZUVO_QEL X WHERE %s AND DOC_KIND = %d" % (reg.of(izuvo), form))
        check(len(stored) == 1, "%s: the book keeps the blank's document %s" % (label, stored))


def materials_of(reg, work):
    text_ = ""
    for name, mark, gost in reg.rows("SELECT M.N_MATERIAL, M.MARKA, M.GOST FROM IPI0.S_WVOLUME V JOIN IPI0.S_SKMTR M "
                                     "ON M.I_MATERIAL = V.I_MATERIAL WHERE V.I_WORK = %s ORDER BY V.I_MATERIAL"
                                     % work):
        text_ += blank(name)
        if blank(mark):
            text_ += ' "%s"' % mark
        if blank(gost):
            text_ += ", %s; " % gost
    return text_


def expected_painting(reg, izuvo):
    out = []
    for r in reg.works(izuvo, 20):
        place = cut(blank(r[5]) + ", " + blank(r[7]), 250)
        place = place[:-1] if place.endswith(",") else place
        mats = cut(materials_of(reg, r[9]) + "; " + blank(r[8]), 250)
        out.append({"date": dotted(ymd(r[4])), "number": cut(blank(r[6]), 30) or "-", "place": place,
                    "materials": "нет данных" if mats in ("", ";") else mats, "volume": number_text(r[2]),
                    "id": int(r[0])})
    return out


def expected_repairs(reg, izuvo):
    out = []
    for r in reg.works(izuvo, 2):
        n_el = "" if null(r[6]) else "%d" % int(float(r[6]))
        t = cut(blank(r[1]) + ", " + blank(r[5]) + " №" + n_el + ", " + blank(r[7]) + ", " + blank(r[8]), 250)
        t = t[:-1] if t.endswith(",") else t
        out.append((dotted(ymd(r[3])), cut(t.replace(", ,", ", "), 250), dotted(ymd(r[4])), int(r[0])))
    return out


def expected_notes(reg, izuvo):
    """The notes by filing day: (day, pieces of every note of the day in order)."""
    days = {}
    for d, doc in reg.rows("SELECT DATE_ND, %s FROM IPI0.I_FILE X WHERE %s AND C_PART = 5 AND C_DOC_KIND = 30 "
                           "ORDER BY DATE_ND, N" % (reg.db.hex("DOCUMENT"), reg.of(izuvo))):
        days.setdefault(ymd(d), []).extend(split_pieces(bytes.fromhex(doc).decode("utf-8")))
    return sorted(days.items())


async def check_works(a, reg, engine, peer, izuvo, structure, name18, name21, check_row18, check_row21, ids):
    painting = expected_painting(reg, izuvo)
    check(painting, "%s: the demo's structure %d has painting works" % (engine, izuvo))
    answers = [next(ids) for _ in painting]
    recs, got = await send(a, peer, name18, [structure], answers=answers)
    check_sent(recs, "%s, %s" % (engine, name18))
    check(len(got) == len(painting), "%s: one painting request per work" % engine)
    for g, w in zip(got, painting):
        check_row18(fields_of(g)[1], w)
    marked = {int(r[0]): int(r[1]) for r in reg.rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK X WHERE %s AND "
                                                       "QEL_DOC_ID IS NOT NULL" % reg.of(izuvo))}
    check({w["id"]: marked.get(w["id"]) for w in painting} == dict(zip([w["id"] for w in painting], answers)),
          "%s: the painting works marked %s" % (engine, marked))
    repairs = expected_repairs(reg, izuvo)
    check(repairs, "%s: the demo's structure %d has repair works" % (engine, izuvo))
    doc = next(ids)
    recs, got = await send(a, peer, name21, [structure], answers=[doc])
    check_sent(recs, "%s, %s" % (engine, name21))
    check(len(got) == 1, "%s: one repair-works request" % engine)
    check_row21(fields_of(got[0])[1], repairs)
    marked = {int(r[0]): int(r[1]) for r in reg.rows("SELECT I_RVWORK, QEL_DOC_ID FROM IPI0.I_RVWORK X WHERE %s AND "
                                                       "QEL_DOC_ID IS NOT NULL" % reg.of(izuvo))}
    check(all(marked.get(r[3]) == doc for r in repairs), "%s: the repair works marked %s" % (engine, marked))
    for name in (name18, name21):
        recs, got = await send(a, peer, name, [structure])
        check(recs == [] and got == [], "%s: %s sends nothing twice" % (engine, name))


async def check_notes(a, reg, engine, peer, izuvo, structure, name, date_field, rows_field, piece_field):
    notes = expected_notes(reg, izuvo)
    check(notes, "%s: the demo's structure %d has notes" % (engine, izuvo))
    recs, got = await send(a, peer, name, [structure])
    check_sent(recs, "%s, %s" % (engine, name))
    sent = [(f[date_field], [r[piece_field] for r in f[rows_field]]) for _, f in map(fields_of, got)]
    check(sent == [(dotted(d), p) for d, p in notes], "%s: the notes by day\n%s\n%s" % (engine, sent, notes))


async def check_bridge(a, reg, engine, peer, bridge, ids):
    izuvo = bridge[0]
    header = reg.header(izuvo)
    recs, got = await send(a, peer, BRIDGE + "бланк 0", [bridge], answers=[next(ids)])
    check_sent(recs, "%s, the demo bridge's blank 0" % engine)
    cls, f = fields_of(got[0])
    check_header(f, ["dor_id", "dist_id", "uchastok", "km", "pk", "m", "opp", "n_putey"], header, "demo blank 0")
    spans = reg.rows("SELECT DISTINCT N_DET FROM IPI0.I_PS P WHERE I_ZUVO = %d AND %s ORDER BY 1"
                     % (izuvo, reg.cur("P")))
    check([r["t34"] for r in f["table17"]] == [int(s[0]) for s in spans], "%s: blank 0's spans" % engine)
    recs, got = await send(a, peer, BRIDGE + "бланки 1-2", [bridge], answers=[next(ids)])
    check_sent(recs, "%s, the demo bridge's blanks 1-2" % engine)
    check(fields_of(got[0])[1]["P_10_hBin512"].startswith("FFD8"), "%s: the scheme picture" % engine)

    await check_stages(a, reg, engine, peer, BRIDGE, bridge,
                       [("бланк 3", 2), ("бланк 4", 3), ("бланк 5", 4), ("бланк 6", 5)], ids)

    def row18(f, w):
        check([f["P_10_date"], f["P_11_str30"], f["P_12_str250"], f["P_13_str250"], f["P_14_str40"]] ==
              [w["date"], w["number"], w["place"], w["materials"], w["volume"]],
              "%s: the painting %s, expected %s" % (engine, f, w))

    def row21(f, repairs):
        got = [(r["date1"], r["opisanie_neispr"], r["date2"]) for r in f["table1"]]
        check(got == [r[:3] for r in repairs], "%s: the repair works\n%s\n%s" % (engine, got, repairs))

    await check_works(a, reg, engine, peer, izuvo, bridge, BRIDGE + "бланк 18", BRIDGE + "бланк 21", row18, row21,
                      ids)

    # Blank 19: the replaced deck plank, guard beam and bridge beam, by the day laid.
    replaced = reg.rows(
        "SELECT DATE_ND, CAST(YEAR_REPLACED AS VARCHAR(20)), 'I_NASTIL', N FROM IPI0.I_NASTIL X WHERE %s AND %s AND "
        "YEAR_REPLACED IS NOT NULL AND S IS NOT NULL AND QEL_DOC_ID IS NULL UNION ALL SELECT DATE_ND, "
        "CAST(YEAR_REPLACED AS VARCHAR(20)), 'I_OXR', N FROM IPI0.I_OXR X WHERE %s AND %s AND YEAR_REPLACED IS NOT "
        "NULL AND L_OXR IS NOT NULL AND QEL_DOC_ID IS NULL UNION ALL SELECT DATE_ND, CAST(YEAR_REPLACED AS "
        "VARCHAR(20)), 'I_BEAM', N FROM IPI0.I_BEAM X WHERE %s AND %s AND YEAR_REPLACED IS NOT NULL AND N_B1 IS NOT "
        "NULL AND QEL_DOC_ID IS NULL ORDER BY 1" % ((reg.of(izuvo), reg.cur("X")) * 3))
    check(len(replaced) >= 3, "%s: the demo bridge has replaced deck, guard and bridge beams" % engine)
    answers = [next(ids) for _ in replaced]
    recs, got = await send(a, peer, BRIDGE + "бланк 19", [bridge], answers=answers)
    check_sent(recs, "%s, the demo bridge's blank 19" % engine)
    sent = [fields_of(g)[1] for g in got]
    check([(f["date1"], f.get("date2")) for f in sent] == [(dotted(ymd(r[0])), r[1]) for r in replaced],
          "%s: blank 19's days and years %s" % (engine, [(f["date1"], f.get("date2")) for f in sent]))
    names = [f["chto_ulogeno"] for f in sent]
    beam_kind = reg.one("SELECT O.OBJECT_NAME FROM IPI0.I_BEAM B JOIN IC00.H_DIC_OBJECTS O ON O.CLASS_ID = 1440 AND "
                        "O.OBJECT_KOD = B.C_T_B AND %s WHERE %s AND B.YEAR_REPLACED IS NOT NULL"
                        % (reg.cur("O"), reg.of(izuvo, "B")))[0]
    check(sorted(names) == sorted(["Тротуарный настил", "брус (охранный)", cut(beam_kind + " брус", 20)]),
          "%s: what was laid %s" % (engine, names))
    for table, n in {(r[2], int(r[3])) for r in replaced}:
        marks = reg.rows("SELECT QEL_DOC_ID FROM IPI0.%s X WHERE %s AND N = %d AND YEAR_REPLACED IS NOT NULL"
                         % (table, reg.of(izuvo), n))
        check(all(not null(m[0]) and int(m[0]) in answers for m in marks),
              "%s: the row of %s marked sent %s" % (engine, table, marks))

    # Blank 20: the observations.
    water = reg.rows("SELECT W.DT, E.OBJECT_NAME, W.PAR, W.PRIM FROM IPI0.I_WATER W LEFT JOIN IC00.H_DIC_OBJECTS E ON "
                     "E.CLASS_ID = 1416 AND E.OBJECT_KOD = W.C_EVENT AND %s WHERE %s AND W.QEL_DOC_ID IS NULL ORDER "
                     "BY W.DT" % (reg.cur("E"), reg.of(izuvo, "W")))
    check(water, "%s: the demo bridge has observations" % engine)
    recs, got = await send(a, peer, BRIDGE + "бланк 20", [bridge], answers=[next(ids) for _ in water])
    check_sent(recs, "%s, the demo bridge's blank 20" % engine)
    expected = []
    for dt, event, par, prim in water:
        t = blank(event)
        if not null(par) and float(par) > 0:
            t += " = " + number_text(par)
        if blank(prim).strip():
            t += ", " + blank(prim)
        expected.append((dotted(ymd(dt)), cut(t, 250)))
    sent = sorted((f["date1"], f["opisanie_neispr"]) for _, f in map(fields_of, got))
    check(sent == sorted(expected), "%s: the observations %s, expected %s" % (engine, sent, expected))
    check(reg.rows("SELECT COUNT(*) FROM IPI0.I_WATER X WHERE %s AND QEL_DOC_ID IS NULL" % reg.of(izuvo))[0][0]
          in (0, "0"), "%s: every observation marked sent" % engine)

    await check_notes(a, reg, engine, peer, izuvo, bridge, BRIDGE + "бланк 22", "date1", "table1", "sod")


async def check_tunnel(a, reg, engine, peer, tunnel, ids):
    izuvo = tunnel[0]
    recs, got = await send(a, peer, TUNNEL + "бланк 12", [tunnel], answers=[next(ids)])
    check_sent(recs, "%s, the demo tunnel's blank 12" % engine)
    check_header(fields_of(got[0])[1], ["dor_id", "dist_id", "uchastok", "km", "pk", "m", "opp", "n_putey"],
                 reg.header(izuvo), "the demo tunnel's blank 12")
    await check_stages(a, reg, engine, peer, TUNNEL, tunnel,
                       [("бланк 14", 13), ("бланк 15", 14), ("бланк 16", 15), ("бланк 17", 16)], ids)
    repairs = expected_repairs(reg, izuvo)
    check(repairs, "%s: the demo tunnel has repair works" % engine)
    doc = next(ids)
    recs, got = await send(a, peer, TUNNEL + "бланк 21", [tunnel], answers=[doc])
    check_sent(recs, "%s, the demo tunnel's blank 21" % engine)
    cls, f = fields_of(got[0])
    rows = [(r["P_10_date"], r["P_11_str254"], r["P_12_date"]) for r in f["Table1"]]
    check(cls == "PU12a_21Request" and rows == [r[:3] for r in repairs],
          "%s: the tunnel's repair works\n%s\n%s" % (engine, rows, repairs))
    await check_notes(a, reg, engine, peer, izuvo, tunnel, TUNNEL + "бланк 22", "P_10_date", "table1", "P_11_str254")


async def check_small(a, reg, engine, peer, small, ids):
    izuvo = small[0]
    number = reg.number(izuvo)
    recs, got = await send(a, peer, SMALL + "бланк 7", [small], answers=[next(ids)])
    check_sent(recs, "%s, the demo small structure's blank 7" % engine)
    await check_stages(a, reg, engine, peer, SMALL, small, [("бланк 8", 20), ("бланк 10", 21), ("бланк 20", 24)], ids)

    def row18(f, w):
        check([f["date1"], f["n_proleta"], f["name_okr"], f["rod"], f["ves"], f["nom_kar"]] ==
              [w["date"], w["number"], w["place"], w["materials"], w["volume"], number],
              "%s: the small structure's painting %s, expected %s" % (engine, f, w))

    def row21(f, repairs):
        got = [(r["p10date"], r["p11str254"], r["p12date"]) for r in f["row"]]
        check(f["p15str7"] == number and got == [r[:3] for r in repairs],
              "%s: the small structure's repairs\n%s\n%s" % (engine, got, repairs))

    await check_works(a, reg, engine, peer, izuvo, small, SMALL + "бланк 18", SMALL + "бланк 21", row18, row21, ids)
    await check_notes(a, reg, engine, peer, izuvo, small, SMALL + "бланк 22", "date1", "table1", "sod")


async def check_pu30(a, reg, engine, peer, ids):
    division = reg.rows("SELECT DISTINCT Z.PRED_ID, Z.LOCATION FROM IPI0.I_ZUVO Z JOIN IPI0.I_ZUVO_QEL Q ON Q.I_ZUVO = "
                        "Z.I_ZUVO AND Q.H_I_ZUVO = Z.H_I_ZUVO AND Q.DOC_KIND = 27 WHERE %s" % reg.cur("Z"))
    check(len(division) == 1, "%s: the demo data's division with earlier inspection books %s" % (engine, division))
    pred, location = int(division[0][0]), division[0][1]
    label = "%s, PU-30 of %d %r" % (engine, pred, location)
    structures = reg.rows(
        "SELECT Z.I_ZUVO, Z.KM, Z.PKT, Z.M, S.N_ZUVO, Z.DOR_KOD, P.OTR_KOD FROM IPI0.I_ZUVO Z JOIN IC00.H_PRED P ON "
        "P.PRED_ID = Z.PRED_ID AND P.COR_TIP <> 'D' AND %s LEFT JOIN IPI0.S_ZUVO S ON S.C_ZUVO = Z.C_ZUVO WHERE %s AND "
        "Z.PRED_ID = %d AND Z.LOCATION = '%s'" % (reg.cur("P"), reg.cur("Z"), pred, location))
    # Per structure: its last book, its first inspection since, its defects.
    rows, updates, same_day = [], {}, []
    for izuvo, km, pkt, m, kind, dor, otr in structures:
        izuvo = int(izuvo)
        last = reg.rows("SELECT DOC_DATE, DOC_ID FROM IPI0.I_ZUVO_QEL X WHERE %s AND DOC_KIND = 27" % reg.of(izuvo))
        since = ymd(last[0][0]) if last else datetime.date(1900, 1, 1)
        later = [d for d in reg.inspections(izuvo) if d > since]
        inspected = later[0] if later else None
        defects = reg.defects(izuvo, inspected is not None)
        listed = [d for d in defects if d["rem"] is None or (inspected and d["rem"] >= inspected)]
        if not defects or listed:
            rows.append(((int(km), int(pkt), float(m)), izuvo, inspected, listed, kind, dor, otr))
        if last and inspected:
            repaired = [d for d in defects if d["rem"] and since < d["rem"] < inspected]
            if repaired:
                updates.setdefault(int(last[0][1]), []).append((izuvo, repaired))
        if inspected:
            day = [d for d in listed if d["rem"] == inspected]
            if day:
                same_day.append((izuvo, day))
    rows.sort(key=lambda r: r[0])
    book = [r for r in rows if r[2]]
    check(len(book) >= 2 and same_day and len(updates) >= 2 and len(rows) > len(book),
          "%s: the demo division holds the book's cases" % label)
    first = next(ids)
    answers = [first] + [next(ids) for _ in range(len(updates) + 1)]
    peer.answer_ids(answers)
    params = {"$type": "array", "elem": "variant", "bounds": [[0, 1]], "items": [pred, location]}
    recs = records_of(await run_document_job(a, PU30, params))
    got = [fields_of(g) for g in peer.take()]
    check_sent(recs, label)
    check([c for c, _ in got] == ["PU30Request"] + ["PU30_1Request"] * (len(updates) + 1),
          "%s: the book and its updates %s" % (label, [c for c, _ in got]))
    f = got[0][1]
    check([f["p1int2"], f["p2int6"], f["p3str50"], f["p14int5"], f["p15int5"]] ==
          [int(rows[0][5]), int(rows[0][6]), cut(location, 50), rows[0][0][0], rows[-1][0][0]],
          "%s: the book's head %s" % (label, {k: v for k, v in f.items() if k != "row"}))
    sent = [(r["p7aint7"], r["p4date"], r["p5int5"], r["p6int2"], r["p7str100"],
             [(x["p8aint4"], x["p8str640"]) for x in r["row1"]]) for r in f["row"]]
    expected = [(izuvo, dotted(day), key[0], key[1], kind,
                 [(d["id"], d["text"][:640].rstrip()) for d in listed] or [(-1, "Неисправностей не обнаружено")])
                for key, izuvo, day, listed, kind, _, _ in book]
    check(sent == expected, "%s: the structures inspected since their last book\n%s\n%s" % (label, sent, expected))
    expected_updates = [{"DocId": first, "row2": [{"p7aint7": s, "row3": [{"p8aint4": d["id"], "p9date": dotted(
        d["rem"])} for d in ds]} for s, ds in sorted(same_day)]}]
    for doc in sorted(updates):
        expected_updates.append({"DocId": doc, "row2": [{"p7aint7": s, "row3": [
            {"p8aint4": d["id"], "p9date": dotted(d["rem"])} for d in ds]} for s, ds in sorted(updates[doc])]})
    check([u for _, u in got[1:]] == expected_updates, "%s: the updates\n%s\n%s"
          % (label, [u for _, u in got[1:]], expected_updates))
    # The new book's structures keep its id, each earlier book's structures their update's.
    kept = {int(r[0]): int(r[1]) for r in reg.rows(
        "SELECT Q.I_ZUVO, Q.DOC_ID FROM IPI0.I_ZUVO_QEL Q JOIN IPI0.I_ZUVO Z ON Z.I_ZUVO = Q.I_ZUVO AND Z.H_I_ZUVO = "
        "Q.H_I_ZUVO AND %s WHERE Q.DOC_KIND = 27 AND Z.PRED_ID = %d AND Z.LOCATION = '%s'"
        % (reg.cur("Z"), pred, location))}
    want = {r[1]: first for r in book}
    for s, _ in same_day:
        want[s] = answers[1]
    for k, doc in enumerate(sorted(updates)):
        for s, _ in updates[doc]:
            want[s] = answers[2 + k]
    check(kept == want, "%s: the kind-27 rows %s, expected %s" % (label, kept, want))


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "booksdemo", scenario_on, "e2e passport books of the demo data")


if __name__ == "__main__":
    main()
