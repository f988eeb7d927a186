#!/usr/bin/python3
"""The "bridge proper" mark of a defect as the score statements, the stored scores and
the assessment read it, end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL.

A defect whose mark (PRZ) is blank once trimmed is one of the bridge proper; the system
trims the characters up to code 32, so a control character (U+0001 to U+001F) is blank,
and a no-break space (U+00A0), a next-line (U+0085) or an ideographic space (U+3000) is
a mark. The administrator gives every defect of each of 34 demo structures one of these
34 marks (over the wire, ExecuteSQLParams), then requests "Ведомость балльных оценок"
under both methods (preference 1: 1 the instruction's, 0 the 1991 guide's) and "Подсчет
балльности": each structure's monthly scores and its stored row are compared with the
server's own Assess of that structure (over the wire) at the same date and method, and
the upkeep scores (Km) with those computed here from the structure's defects when the
marks are read by the system's rule.

Usage: e2e_score_marks.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import sys

from e2e_common import check, run_on_both_engines
from e2e_scores import (DATE, MONTHS, PASSWORD, Register, cell, check_headings, login, month_end, near, numbers,
                        score_rows, scores, structure_array, workbook)
from e2e_workbooks import run_document_job as run_job

MARKS = ["\u00a0", "\u0085", "\u3000"] + [chr(c) for c in range(1, 32)]


def blank(mark):
    """The system's trim: the characters up to code 32 go from both ends."""
    return mark.strip("".join(chr(c) for c in range(0, 33))) == ""


def choose(db, reg):
    """34 structures of their own (no score rows of the demo's) with defects open from
    before the year until after March, by id."""
    year = DATE.year
    ids = [int(r[0]) for r in db.rows(
        "SELECT DISTINCT Z.I_ZUVO FROM IPI0.I_ZUVO Z, IPI0.I_DEF D WHERE Z.DATE_ND <= '%s' AND Z.DATE_KD > '%s' AND "
        "D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO AND D.D_OBNAR < '%d-01-01' AND (D.D_REM IS NULL OR "
        "D.D_REM > '%d-04-01') AND D.KAT BETWEEN 1 AND 3 ORDER BY 1" % (DATE, DATE, year, year))]
    ids = [i for i in ids if i in reg.structures and i not in reg.scored]
    check(len(ids) >= len(MARKS), "the demo has %d structures with open defects of their own" % len(ids))
    return [reg.structures[i] for i in ids[:len(MARKS)]]


async def check_statement(a, reg, chosen, result, home, label, method):
    """Every structure's Ksost/Ksod of January to March against Assess at each month's end."""
    path, sheet = workbook(result, home, "marks-%d" % method, "Ведомость балльных оценок")
    ordered = sorted(chosen, key=lambda s: (s["number"].zfill(7), s["id"]))
    rows = [r for r, _ in check_headings(sheet, 13, 17)
            if not str(cell(sheet, r, 1)).startswith(("Средняя", "Показатели", "Расчет", "(подпись)"))]
    check(len(rows) == len(ordered), "%s: %d structure rows, not %d" % (label, len(ordered), len(rows)))
    for r, s in zip(rows, ordered):
        check(str(cell(sheet, r, 1)) == s["number"], "%s: the card number of %d" % (label, s["id"]))
        for m in (1, 2, 3):
            want = await scores(a, s, month_end(m), method)
            got = numbers(cell(sheet, r, 5 + m))
            check(len(got) == 2 and near(got[0], want["Ks"]) and near(got[1], want["Km"]),
                  "%s: %s of %d (mark U+%04X) is %s, the assessment %.3f/%.3f"
                  % (label, MONTHS[m - 1], s["id"], ord(s["mark"]), got, want["Ks"], want["Km"]))


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url, "admin", False)
        reg = Register(db)
        chosen = choose(db, reg)
        for s, mark in zip(chosen, MARKS):
            s["mark"] = mark
            await a.result("ExecuteSQLParams", "UPDATE IPI0.I_DEF SET PRZ = :P WHERE I_ZUVO = :Z", [1, mark, 3, s["id"]])
        # Read back over the wire (a line break or a tab among the marks would not survive
        # a text dump of the table).
        for s in chosen:
            got = await a.result("GetSQLValue", "SELECT MAX(PRZ) FROM IPI0.I_DEF WHERE I_ZUVO = %d" % s["id"])
            check(got == s["mark"], "%s: %d keeps the mark U+%04X: %r" % (engine, s["id"], ord(s["mark"]), got))
        check(sum(blank(s["mark"]) for s in chosen) == 31, "%s: 31 marks are blank, 3 are marks" % engine)
        ids = structure_array(chosen)
        # The upkeep score of a structure all of whose defects bear a mark is 5: no defect of
        # the bridge proper; a blank mark leaves them all to the bridge proper.
        for s in chosen:
            k = await scores(a, s, month_end(3), 2003)
            if blank(s["mark"]):
                check(k["Km"] == k["Ks"], "%s: %d (U+%04X, blank): Km %.3f = Ks %.3f"
                      % (engine, s["id"], ord(s["mark"]), k["Km"], k["Ks"]))
            else:
                check(k["Km"] == 5.0 and k["def3m"] == 0, "%s: %d (U+%04X, a mark): Km %.3f, no defect of the "
                      "bridge proper" % (engine, s["id"], ord(s["mark"]), k["Km"]))
        for pref, method in ((1, 2003), (0, 1991)):
            await a.result("SetUserPref", 1, float(pref))
            result = await run_job(a, "Ведомость балльных оценок", ids)
            await check_statement(a, reg, chosen, result, home, "%s, Ведомость балльных оценок, %d" % (engine, method),
                                  method)
        await a.result("SetUserPref", 1, 1.0)
        await ws.close()

        # The stored scores of a calculation: both methods.
        ws, calc = await login(url, "admin", True)
        result = await run_job(calc, "Подсчет балльности", ids)
        check(isinstance(result, dict) and result.get("$type") == "bytes", "%s: the calculation ends" % engine)
        rows = score_rows(db, chosen)
        check(sorted(rows) == sorted(s["id"] for s in chosen), "%s: one score row per structure" % engine)
        for s in chosen:
            r = [float(x) for x in rows[s["id"]][1:9]]
            old = await scores(calc, s, month_end(3), 1991)
            now = await scores(calc, s, month_end(3), 2003)
            label = "%s, Подсчет балльности, %d (U+%04X)" % (engine, s["id"], ord(s["mark"]))
            check(near(r[0], old["Ks"]) and near(r[1], old["Km"]), "%s: KS_1991/KM_1991 %s, the assessment's "
                  "%.3f/%.3f" % (label, r[:2], old["Ks"], old["Km"]))
            check(near(r[2], now["Ks"]) and near(r[3], now["Km"]) and near(r[4], now["Kbs"]) and
                  near(r[5], now["Kbm"]) and r[6] == now["def3"] and r[7] == now["def3m"],
                  "%s: the 2003 columns and DEF3 %s, the assessment's %s" % (label, r[2:], now))
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "score-marks", scenario_on, "e2e score marks")


if __name__ == "__main__":
    main()
