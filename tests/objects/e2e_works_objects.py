#!/usr/bin/python3
"""The works catalogue and the norms editor's providers end to end, spoken by a
WebSocket client that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG
names a server, on PostgreSQL. Against the demo works, elements, defect links and norms
as the test reads them:

- the catalogue's works with their costs and units, the chapters by code range (the
  works of 1000-1999 in none), the element tree with its indents, the works of an
  element and its sub-elements in the text order of their codes, the search in a
  chapter; Associate stores a link once, a viewer is refused it;
- the norms editor's 21 providers registered once however often they are made, their
  rows, their parameters, a change by an editor, a viewer's refused, and the providers
  gone once the editor is disposed.

Usage: e2e_works_objects.py <zuvo-server executable>
"""
import sys

import websockets

from e2e_common import Client, as_bytes, check, run_on_both_engines
from e2e_packets import read_packet, write_delta
from e2e_rights import password_hash

PASSWORD = "demo-pw-works"
VIEWER = ("viewer", "look-only-7", 10)
EDITOR = ("editor", "edit-only-8", 20)
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
CHAPTERS = [(0, 999), (2000, 2999), (3000, 3999), (4000, 4999), (5000, 5999)]
CHAPTER_NAMES = ["Текущее содержание ЗУВО", "Капитальный ремонт ЗУВО", "Текущее содержание пути",
                 "Капитальный ремонт по аналогам", "Типовые ремонтные работы"]
# The fields of the norms editor's providers in the order of their packets, with their
# kinds and text sizes: I 32-bit integer, SI 16-bit integer, F double, S(n) text of n
# characters ("S" without a size where none is given).
FIELDS = {
    "DataSourceS_WORKS": "I_WORK I, N_WORK S(128), C_RAZ I, SALARY F, MACHINES F, MACHINES_SALARY F, MATERIALS F, "
                         "WORK_TIME F, COST F, CODES_REF S(64), W_COMMENT S(128), AVG_WCLASS_TNV F, WORK_TIME_TNV F, "
                         "N_WORK_SH S(40), TC_ID SI, TC_SUBID SI",
    "DataSourceWA_TNV": "I_WORKA_TNV I, N_WORKA_TNV S(128), C_RAZ I, WORK_TIME F, PEOPLE_COUNT I, W_COMMENT S(128)",
    "DataSourceS_WORK_ATOMS": "I_WORKA I, N_WORKA S(128), UNIT_SALARY F, UNIT_MACHINES F, UNIT_MACHINES_SALARY F, "
                              "UNIT_MATERIALS F, UNIT_COST F, UNIT_WORK_TIME F, CODES_REF S(64), C_RAZ I, I_WGROUP I, "
                              "W_COMMENT S(128), AVG_WCLASS F, VEXA_WORKPLACE S(8), WORKER_COUNT I",
    "DataSourceS_RAZ": "C_RAZ I, N_RAZ S(128), N_RAZ_S S(32)",
    "DataSourceS_WGROUPS": "I_WGROUP I, N_WGROUP S(128), NAKLAD_RASX F, SMET_PRIB F",
    "DataSourceWVOLUME_TNV": "I_WORK I, I_MATERIAL F, QUANTITY F, C_RAZ I",
    "DataSourceMAT_FER": "I_WORK I, I_MATERIAL F, QUANTITY F, C_RAZ I, QUANT_COST F",
    "DataSourceS_MATERIAL": "I_MATERIAL F, I_MATGROUP I, N_MATERIAL S(128), MARKA S(64), GOST S(64), ASORT S(64), "
                            "C_EDIZM I",
    "DataSourceWORKPLACES": "WORK_KIND S(6), WORK_DESC S(40), WORKPLACE_ID S(8), WORKPLACE_DESC S(40)",
    "DataSourceWID": "WORKPLACE_ID S(8), WORKPLACE_DESC S(40)",
    "DatasourceD_WID": "WORKPLACE_ID S(8), WORKPLACE_DESC S(40)",
    "DataSourceWORKERS": "WORK_KIND S(6), WORK_DESC S(40)",
    "DataSourceMACH_FER": "I_WORK I, I_MATERIAL F, QUANTITY F, QUANT_COST F, QUANT_SALARY F, MACHINE_COUNT I, "
                          "MACHINE_TIME F, OPERATOR_TIME F, VEXA_WORKPLACE S, VEXA_WORKER S",
    "DataSourceWMACHINES": "I_WORK I, I_MACHINE F, MACHINE_TIME F, OPERATOR_TIME F, CNT I, VEXA_WORKPLACE S",
    "DataSourceCARDS": "I_WORK I, I_WORKA I, ATOM_QUANTITY F",
    "DataSourceWCARD_TNV": "I_WORK I, I_WORKA_TNV I, UNIT_QUANTITY F",
    "DatasourceS_MAT_LOOKUP": "I_MATERIAL F, N_MATERIAL S(128)",
    "DataSourceS_MATERIAL_USED": "I_MATERIAL F, I_MATGROUP I, N_MATERIAL S(128), MARKA S(64), GOST S(64), "
                                 "ASORT S(64), C_EDIZM I",
    "DataSourceMSEARCH": "I_MATERIAL F, I_MATGROUP I, N_MATERIAL S(128), MARKA S(64), GOST S(64), ASORT S(64), "
                         "C_EDIZM I",
    "DataSourceTIME": "I_WORK I, I_WORKA I, CODES_REF S(64), N_WORK S(128), ATOM_QUANTITY F, N_RAZ S(128), "
                      "OP_WORK_TIME F",
    "DataSourceMATERIALS": "I_WORK I, I_WORKA I, CODES_REF S(64), N_WORK S(128), ATOM_QUANTITY F, N_RAZ S(128), "
                           "MAT_VOLUME F, IS_MAT I",
}
# Packet field types (docs/protocol.md, "Data packets") by kind.
KINDS = {3: "I", 2: "SI", 6: "F", 1: "S", 24: "S"}


def field_kind(f, sized):
    """A packet field as the table writes it: its kind, with the size of a text when the
    table gives one."""
    kind = KINDS.get(f["type"], "type %d" % f["type"])
    return "%s %s" % (f["name"], "%s(%d)" % (kind, f["size"]) if kind == "S" and sized else kind)


PROVIDERS = ["DataSourceS_WORKS", "DataSourceWA_TNV", "DataSourceS_WORK_ATOMS", "DataSourceS_RAZ",
             "DataSourceS_WGROUPS", "DataSourceWVOLUME_TNV", "DataSourceMAT_FER", "DataSourceS_MATERIAL",
             "DataSourceWORKPLACES", "DataSourceWID", "DatasourceD_WID", "DataSourceWORKERS", "DataSourceMACH_FER",
             "DataSourceWMACHINES", "DataSourceCARDS", "DataSourceWCARD_TNV", "DatasourceS_MAT_LOOKUP",
             "DataSourceS_MATERIAL_USED", "DataSourceMSEARCH", "DataSourceTIME", "DataSourceMATERIALS"]


def ref(value, cls):
    check(isinstance(value, dict) and value.get("$type") == "object" and value.get("class") == cls,
          "a reference to a %s: %s" % (cls, value))
    return value["id"]


def nil(value):
    return value is None or (isinstance(value, dict) and value.get("id") is None)


def error_of(answer):
    return answer.get("error", {})


async def login(url, user):
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    name, password, status = user
    answer = await c.result("ConnectAs", name, password, "10.20.30.93", "e2e-works")
    check(answer["items"][0] == 2 and answer["items"][2] == status, "%s logs in with status %d" % (name, status))
    return ws, c


def levels(code):
    rest = str(code)[1:]
    n = 0
    while 2 * n + 1 < len(rest) and rest[2 * n:2 * n + 2] != "00":
        n += 1
    return n


def bound(code):
    text = str(code)
    rest = text[1:]
    for g in range(0, len(rest) - 1, 2):
        if rest[g:g + 2] == "00":
            return int(text[0] + rest[:g] + "99" + rest[g + 2:])
    return code


def num(value):
    """A number of the wire (a double with an integral value comes tagged)."""
    return float(value["value"]) if isinstance(value, dict) else float(value)


def round_half_up(x):
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def scenario_on(db, engine):
    async def scenario(url, home):
        if hasattr(db, "home"):
            db.home = home
        ws, a = await login(url, ("admin", PASSWORD, 30))
        for n, (name, password, status) in enumerate((VIEWER, EDITOR)):
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                           "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, "
                           "%d, 1, 0, '%s', 0, 0)" % (80 + n, password_hash(password), name, status, name))
        await ws.close()

        ws, e = await login(url, EDITOR)

        async def m(obj, member, *args):
            return await e.result("#%d.%s" % (obj, member), *args)

        cat = ref(await e.result("InitializeWorksCatalogue"), "TWorksCatalogue")

        # The works, as the tables hold them.
        works = [(int(r[0]), r[1], float(r[2]), float(r[3]), float(r[4]), float(r[5]), int(r[6]), r[7])
                 for r in db.rows("SELECT S.I_WORK, S.N_WORK, S.WORK_TIME, S.SALARY, S.COST, S.AVG_WCLASS_TNV, "
                                  "S.C_RAZ, R.N_RAZ FROM IPI0.S_WORKS S, IPI0.S_RAZ R WHERE S.C_RAZ = R.C_RAZ "
                                  "ORDER BY 1")]
        check(await m(cat, "WorksCount") == len(works) and len(works) >= 10, "%s: %d works" % (engine, len(works)))
        for i, (code, name, labour, salary, cost, grade, unit, unit_name) in enumerate(works):
            w = ref(await m(cat, "Works", i), "TWork")
            got = (await m(w, "WorkCode"), await m(w, "WorkName"), await m(w, "CostLabour"),
                   await m(w, "CostSalary"), await m(w, "CostMaterial"), await m(w, "CostRank"),
                   await m(w, "UnitCode"), await m(w, "UnitName"), await m(w, "Index"))
            want = (code, name, labour, salary, cost, round_half_up(grade), unit, unit_name, i)
            check(got[:2] == want[:2] and all(abs(num(g) - x) < 1e-9 for g, x in zip(got[2:5], want[2:5]))
                  and got[5:] == want[5:], "%s: work %d: %s" % (engine, code, got))
        check(await m(cat, "WorksAsText") == "\r\n".join(w[1] for w in works), "%s: WorksAsText" % engine)
        codes = [w[0] for w in works]
        check(await m(cat, "FindWork", 1151) == codes.index(1151) and await m(cat, "FindWork", 7777) == -1 and
              await m(cat, "FindWork", codes[-1]) == len(codes) - 1, "%s: FindWork" % engine)
        check(error_of(await e.call("#%d.Works" % cat, len(works))).get("code") == -32000,
              "%s: a position past the works is refused" % engine)

        # Chapters by their code ranges; 1000-1999 in none.
        check(await m(cat, "ChaptersList") == "\r\n".join(CHAPTER_NAMES), "%s: ChaptersList" % engine)
        in_chapters = 0
        for c, (low, high) in enumerate(CHAPTERS):
            chapter = [w for w in works if low <= w[0] <= high]
            in_chapters += len(chapter)
            check(await m(cat, "WorksByChapterCount", c) == len(chapter), "%s: chapter %d counts %d" %
                  (engine, c, len(chapter)))
            for i, w in enumerate(chapter):
                check(await m(ref(await m(cat, "WorksByChapter", c, i), "TWork"), "WorkCode") == w[0],
                      "%s: chapter %d, position %d: %d" % (engine, c, i, w[0]))
            check(nil(await m(cat, "WorksByChapter", c, len(chapter))), "%s: past the chapter: nil" % engine)
            check(await m(cat, "WorksByChapterAsText", c) == "\r\n".join(w[1] for w in chapter),
                  "%s: WorksByChapterAsText %d" % (engine, c))
        check(in_chapters < len(works) and any(1000 <= w[0] <= 1999 for w in works),
              "%s: the works of 1000-1999 are in no chapter" % engine)
        check("0-4" in error_of(await e.call("#%d.WorksByChapterCount" % cat, 5)).get("message", ""),
              "%s: chapter 5 is refused" % engine)
        word = "ОПОР"
        found = [i for i, w in enumerate(x for x in works if 0 <= x[0] <= 999) if word in w[1].upper()]
        answer = await m(cat, "FindWorksInChapter", 0, word.lower())
        check(found and (answer.get("items") if isinstance(answer, dict) else answer) == found,
              "%s: FindWorksInChapter: %s" % (engine, answer))
        check(await m(cat, "FindWorksInChapter", 0, "нет такой работы") is None, "%s: nothing found: Null" % engine)

        # The elements and their tree.
        elements = [(int(float(r[0])), r[1]) for r in db.rows("SELECT C_ELEM, N_ELEM FROM IPI0.S_ELEM ORDER BY 1")]
        check(await m(cat, "ElementCount") == len(elements), "%s: %d elements" % (engine, len(elements)))
        check(await m(cat, "ElementTree") == "\r\n".join("\t" * levels(c) + n for c, n in elements),
              "%s: the element tree, indented by levels" % engine)
        check(int(num(await m(cat, "ElementId", 3))) == elements[3][0] and await m(cat, "ElementName", 3) == elements[3][1],
              "%s: ElementId, ElementName" % engine)
        deck = 101010000000000
        check(bound(deck) == 101019900000000 and levels(deck) == 2, "the deck's bound and levels")
        check(await m(cat, "ElementNameByID", deck) == dict(elements)[deck] and
              await m(cat, "ElementNameByID", 123) == "", "%s: ElementNameByID" % engine)

        # The works of the deck and its sub-elements, in the text order of their codes.
        linked = set(int(r[0]) for r in db.rows(
            "SELECT DISTINCT WD.C_RWORK FROM IPI0.ELDEF ED, IPI0.WORKDEF WD WHERE ED.C_DEF = WD.C_DEF AND "
            "ED.C_ELEM >= %d AND ED.C_ELEM <= %d" % (deck, bound(deck))))
        expected = sorted((c for c in linked if c in codes), key=str)
        check({310, 1151} <= set(expected) and expected.index(1151) < expected.index(310),
              "%s: the deck's works hold 1151 before 310: %s" % (engine, expected))
        check(await m(cat, "WorksByElementCount", deck) == len(expected), "%s: WorksByElementCount" % engine)
        got = [await m(ref(await m(cat, "WorksByElement", deck, i), "TWork"), "WorkCode") for i in range(len(expected))]
        check(got == expected, "%s: WorksByElement: %s" % (engine, got))
        check(await m(cat, "WorksByElementAsText", deck) ==
              "\r\n".join(works[codes.index(c)][1] for c in expected), "%s: WorksByElementAsText" % engine)
        check(await m(cat, "WorksByElementCount", elements[0][0]) == 0, "%s: the first element has no works" % engine)
        check(nil(await m(cat, "WorksByElement", 123, 0)) and await m(cat, "WorksByElementCount", 123) == 0,
              "%s: an unknown element: nil, 0" % engine)

        # Associate: once per user; refused to a viewer; unknown codes refused.
        editor_id = 81
        for _ in range(2):
            check(await m(cat, "Associate", 205, 2500) is None, "%s: Associate" % engine)
        check(int(db.rows("SELECT COUNT(*) FROM IPI0.WORKDEF WHERE USER_ID = %d AND C_RWORK = 2500 AND C_DEF = 205"
                          % editor_id)[0][0]) == 1, "%s: twice, one row" % engine)
        bad = await e.call("#%d.Associate" % cat, 205, 7777)
        check("7777" in error_of(bad).get("message", ""), "%s: an unknown work is refused: %s" % (engine, error_of(bad)))
        vws, v = await login(url, VIEWER)
        vcat = ref(await v.result("InitializeWorksCatalogue"), "TWorksCatalogue")
        answer = await v.call("#%d.Associate" % vcat, 205, 3100)
        check(error_of(answer).get("message") == EDIT_REFUSED % "Associate", "%s: the viewer's Associate is "
              "refused" % engine)
        check(int(db.rows("SELECT COUNT(*) FROM IPI0.WORKDEF WHERE C_RWORK = 3100")[0][0]) == 0,
              "%s: and stores nothing" % engine)

        # --- the norms editor ----------------------------------------------------
        await e.result("InitTCDatamodules")
        await e.result("InitTCDatamodules")
        names = await e.result("AS_GetProviderNames")
        check(all(names.count(p) == 1 for p in PROVIDERS), "%s: the 21 providers, each once" % engine)

        async def rows_of(c, provider, params=None):
            answer = await c.result("AS_GetRecords", provider, -1, None, 3, "", params)
            _, fields, rows = read_packet(as_bytes(answer["result"]))
            return [f["name"] for f in fields], [r[1] for r in rows]

        check(sorted(FIELDS) == sorted(PROVIDERS), "the table names every provider")
        differ = []
        for p in PROVIDERS:
            params = None
            if p in ("DataSourceWVOLUME_TNV", "DataSourceWMACHINES"):
                params = [["I_WORKA_TNV", 202]]
            elif p in ("DataSourceMAT_FER", "DataSourceMACH_FER"):
                params = [["I_WORKA", 102 if p == "DataSourceMAT_FER" else 101]]
            elif p in ("DataSourceCARDS", "DataSourceWCARD_TNV"):
                params = [["I_WORK", 1151]]
            elif p == "DataSourceMSEARCH":
                params = [["MAT_PA", "%ЭМАЛЬ%"]]
            fields, rows = await rows_of(e, p, params)
            check(len(rows) > 0, "%s: %s answers %d rows" % (engine, p, len(rows)))
            answer = await e.result("AS_GetRecords", p, 0, None, 3, "", params)
            described = read_packet(as_bytes(answer["result"]))[1]
            want = [w.strip() for w in FIELDS[p].split(",")]
            got = [field_kind(f, "(" in w) for f, w in zip(described, want)]
            differ += ["%s.%s: %s, the table %s" % (p, g.split()[0], g.split()[1], w.split()[1])
                       for g, w in zip(got, want) if g != w]
            check(len(described) == len(want), "%s: %s has the table's %d fields" % (engine, p, len(want)))
        check(not differ, "%s: the providers' fields as the table gives them; %d differ:\n%s"
              % (engine, len(differ), "\n".join(differ)))
        fields, rows = await rows_of(e, "DataSourceS_WORKS")
        check(fields[7:9] == ["WORK_TIME", "COST"] and sorted(r[0] for r in rows) ==
              [int(x[0]) for x in db.rows("SELECT I_WORK FROM IPI0.S_WORKS WHERE I_WORK < 2000 ORDER BY 1")],
              "%s: DataSourceS_WORKS: the works below 2000, WORK_TIME before COST" % engine)
        _, rows = await rows_of(e, "DataSourceWORKERS")
        check(sorted(r[0] for r in rows) == sorted(x[0] for x in db.rows(
            "SELECT DISTINCT WORK_KIND FROM IPI0.S_WORKPLACES WHERE WORPLACE_ID IN ('T000S001', 'T000S002', "
            "'T000S003', 'T000S004', 'T000S005')")), "%s: DataSourceWORKERS: the five workers' workplaces" % engine)
        _, rows = await rows_of(e, "DataSourceMSEARCH", [["MAT_PA", "%ЭМАЛЬ%"]])
        check([r[2] for r in rows] == ["Эмаль ПФ-115"], "%s: DataSourceMSEARCH by the pattern" % engine)
        fields, rows = await rows_of(e, "DataSourceTIME")
        summary = [r for r in rows if r[1] == 0]
        check(len(summary) == int(db.rows("SELECT COUNT(*) FROM IPI0.S_WORKS WHERE I_WORK < 2000")[0][0]),
              "%s: DataSourceTIME: a summary row per work" % engine)
        painting = [r for r in summary if r[0] == 1151][0]
        minutes = sum(float(a) * float(q) * 60 for a, q in db.rows(
            "SELECT A.UNIT_WORK_TIME, T.ATOM_QUANTITY FROM IPI0.S_WTECH_CARDS T, IPI0.S_WORK_ATOMS A WHERE "
            "T.I_WORKA = A.I_WORKA AND T.I_WORK = 1151"))
        check(abs(num(painting[fields.index("OP_WORK_TIME")]) - minutes) < 1e-6, "%s: its labour in minutes" % engine)

        # A change of the norms: the viewer is refused, the editor's is written.
        _, groups = await rows_of(e, "DataSourceS_WGROUPS")
        fields = (await e.result("AS_GetRecords", "DataSourceS_WGROUPS", 0, None, 3, "", None))["result"]
        gfields = read_packet(as_bytes(fields))[1]
        changed = ["unassigned"] * len(gfields)
        changed[1] = "Ремонтные работы"
        delta = {"$type": "bytes", "base64": __import__("base64").b64encode(
            write_delta(gfields, [(0, groups[0]), (1, changed)])).decode()}
        await v.result("InitTCDatamodules")
        answer = await v.call("AS_ApplyUpdates", "DataSourceS_WGROUPS", delta, -1)
        check(error_of(answer).get("message") == EDIT_REFUSED % "AS_ApplyUpdates",
              "%s: the viewer may not change the norms" % engine)
        check(db.rows("SELECT N_WGROUP FROM IPI0.S_WGROUPS WHERE I_WGROUP = %d" % groups[0][0])[0][0] == groups[0][1],
              "%s: nothing changed" % engine)
        await vws.close()
        answer = await e.result("AS_ApplyUpdates", "DataSourceS_WGROUPS", delta, -1)
        check(answer["out"]["ErrorCount"] == 0 and db.rows("SELECT N_WGROUP FROM IPI0.S_WGROUPS WHERE I_WGROUP = %d"
                                                            % groups[0][0])[0][0] == "Ремонтные работы",
              "%s: the editor's change is written" % engine)
        for text in ("DELETE FROM IPI0.S_WGROUPS", ""):
            answer = await e.call("AS_Execute", "DataSourceS_WGROUPS", text, None)
            check(error_of(answer).get("code") == -32000 and
                  int(db.rows("SELECT COUNT(*) FROM IPI0.S_WGROUPS")[0][0]) == len(groups),
                  "%s: a norms provider runs no command %r: %s" % (engine, text, error_of(answer)))
        check("не выполняет команд" in error_of(answer).get("message", ""), "%s: not even its own" % engine)

        await e.result("DisposeTCDatamodules")
        names = await e.result("AS_GetProviderNames")
        check(not any(p in names for p in PROVIDERS), "%s: disposed: the providers are gone" % engine)
        await e.result("DisposeTCDatamodules")

        # The catalogue ends with DestroyObject, its works with it.
        work = ref(await m(cat, "Works", 0), "TWork")
        await e.result("DestroyObject", {"$type": "object", "id": cat, "class": "TWorksCatalogue"})
        check(error_of(await e.call("#%d.WorkCode" % work)).get("code") == -32601, "%s: its works are gone" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "works-objects", scenario_on, "e2e works objects",
                        convert=lambda v: None if v is None else str(v))


if __name__ == "__main__":
    main()
