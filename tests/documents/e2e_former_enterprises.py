#!/usr/bin/python3
"""The heading of a statement of the second deployment (localization.ini, locale 2) end
to end, spoken by a WebSocket client that is not ours (python3-websockets), on SQLite
and, when ZUVO_TEST_PG names a server, on PostgreSQL. The heading of "Сводная
ведомость 1" names the enterprise that kept the selected structures before (their
former code OLD_PK, an enterprise of IC01.PH_PRED of the structure's own railway, valid
at the date): its short name when there is one, the national railway when there are
several, nothing when there is none. The administrator points two structures of a
railway at enterprises over the wire (ExecuteSQL); the heading is compared with the
enterprises read here from the database.

Usage: e2e_former_enterprises.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import datetime
import sys

import websockets
import xlrd

from e2e_common import Client, check, run_on_both_engines, structure_array
from e2e_workbooks import result_workbooks, run_document_job as run_job

PASSWORD = "demo-pw-69"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DATE = datetime.date(2025, 6, 20)
NATIONAL = "68 - Казахстан темир жолы"


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, DATE, a, DATE)


def heading_of(result, home, tag):
    books = result_workbooks(result, home, WORKBOOKS, tag)
    check([b[1] for b in books] == ["Сводная ведомость 1"], "%s: one sheet %s" % (tag, books))
    sheet = xlrd.open_workbook(books[0][0]).sheet_by_index(0)
    return sheet.cell_value(1, 1) if sheet.nrows > 1 and sheet.ncols > 1 else ""


def expected(db, ids):
    """The heading by the rule: the enterprises named by the structures' former codes on
    their own railway, valid at the date."""
    names = {int(r[0]): r[1] for r in db.rows(
        "SELECT DISTINCT P.PRED_ID, P.SNAME FROM IPI0.I_ZUVO Z, IC01.PH_PRED P WHERE Z.I_ZUVO IN (%s) AND %s AND "
        "P.PRED_ID = Z.OLD_PK AND P.DOR_KOD = Z.DOR_KOD AND %s" % (", ".join(str(i) for i in ids), cur("Z"), cur("P")))}
    if len(names) > 1:
        return NATIONAL
    return next(iter(names.values()), "") or ""


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws = await websockets.connect(url, max_size=None)
        a = Client(ws)
        check((await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.69", "e2e-former"))["items"][0] == 2,
              "%s: admin is admitted" % engine)
        await a.result("set_CurrentDate", {"$type": "date", "value": DATE.isoformat()})
        # Two structures of one railway, two of its enterprises and one of another railway.
        dor, first, second = [int(x) for x in db.rows(
            "SELECT Z.DOR_KOD, MIN(Z.I_ZUVO), MAX(Z.I_ZUVO) FROM IPI0.I_ZUVO Z WHERE %s AND Z.OWNER = 1 GROUP BY "
            "Z.DOR_KOD ORDER BY 1" % cur("Z"))[0]]
        own = [int(r[0]) for r in db.rows("SELECT P.PRED_ID FROM IC01.PH_PRED P WHERE P.DOR_KOD = %d AND %s AND "
                                          "P.SNAME LIKE 'ПЧ-%%' ORDER BY 1" % (dor, cur("P")))][:2]
        other = int(db.rows("SELECT MIN(P.PRED_ID) FROM IC01.PH_PRED P WHERE P.DOR_KOD <> %d AND %s AND P.SNAME LIKE "
                            "'ПЧ-%%'" % (dor, cur("P")))[0][0])
        check(len(own) == 2 and first != second, "%s: railway %d: structures %d, %d; enterprises %s, %d"
              % (engine, dor, first, second, own, other))
        keys = {int(i): bytes.fromhex(k) for i, k in db.rows(
            "SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO IN (%d, %d) AND %s"
            % (db.hex("Z.H_I_ZUVO"), first, second, cur("Z")))}
        cases = [
            ("one enterprise", own[0], own[0]),
            ("two enterprises", own[0], own[1]),
            ("one of the railway, one of another railway", own[0], other),
            ("only another railway's", other, other),
        ]
        wants = []
        for label, a_pk, b_pk in cases:
            for sid, pk in ((first, a_pk), (second, b_pk)):
                await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET OLD_PK = %d WHERE I_ZUVO = %d" % (pk, sid))
            want = expected(db, [first, second])
            got = heading_of(await run_job(a, "Сводная ведомость 1", structure_array(
                [(first, keys[first]), (second, keys[second])])), home, "%s, %s" % (engine, label))
            check(got == want, "%s, %s: the heading %r, wanted %r" % (engine, label, got, want))
            wants.append(want)
        # The cases are those of the rule: one name, the railway, the one name again (the
        # other railway's enterprise counts not), none.
        name = db.rows("SELECT P.SNAME FROM IC01.PH_PRED P WHERE P.PRED_ID = %d AND %s" % (own[0], cur("P")))[0][0]
        check(wants == [name, NATIONAL, name, ""], "%s: the headings wanted %s" % (engine, wants))
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "former", scenario_on, "e2e former enterprises",
                        home_files={"localization.ini": "[locale]\nlocale_id=2\n"})


if __name__ == "__main__":
    main()
