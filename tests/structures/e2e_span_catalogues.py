#!/usr/bin/python3
"""The span catalogues end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- every catalogue provider is among the session's providers;
- the lists of reinforced-concrete and metal span types, one type's design data, the
  design loads in use, one load by its code and the structures whose spans are of a type
  answer the rows the same questions put to the database answer;
- the administrator changes a row of the metal catalogue's list; a user whose status
  lets him edit the register but not administer it is refused with the system's text
  and the row stays; nobody runs a
  statement through a catalogue, nor writes another table through one with a SELECT of
  his own.

Usage: e2e_span_catalogues.py <zuvo-server executable>
"""
import base64
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines
from e2e_packets import as_bytes, read_packet, write_delta

PASSWORD = "demo-pw-spans"
NAMES = ["P1_1", "P2_2", "P_RNORM", "P_PR", "P_KATPS", "P1", "P2", "P_NA", "P_YE", "P_NO", "P_BMP", "P_Find"]
REFUSED = "Недостаточно прав для изменения каталога пролетных строений (P_KATPS)"



def norm(v):
    """A value as text, numbers without trailing zeros, so that both sides compare."""
    if v is None or v == "":
        return ""
    if isinstance(v, (int, float)):
        return ("%.6f" % v).rstrip("0").rstrip(".")
    try:
        return ("%.6f" % float(v)).rstrip("0").rstrip(".")
    except ValueError:
        return str(v)


def packet_rows(answer, columns):
    _, fields, rows = read_packet(as_bytes(answer))
    names = [f["name"] for f in fields]
    return [tuple(norm(values[names.index(c)]) for c in columns) for _, values in rows], fields, rows


def dic(cls, alias):
    return ("(SELECT OBJECT_KOD AS C_%s, OBJECT_NAME AS N_%s FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %d) %s"
            % (alias[2:], alias[2:], cls, alias))


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home

        async def records(a, name, params=None, command=""):
            answer = await a.result("AS_GetRecords", name, -1, None, 3, command, params if params else {"$type": "empty"})
            return answer["result"]

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.80", "e2e-spans")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            names = await a.result("AS_GetProviderNames")
            check(all(n in names for n in NAMES), "%s: the catalogue providers are registered" % engine)

            # The reinforced-concrete types with a length, with their norms and projects.
            got, _, _ = packet_rows(await records(a, "P1_1"), ["KOD_PS", "L_P", "N_R_RN", "N_TYPPRO"])
            want = db.rows("SELECT K.KOD_PS, K.L_P, S_R_RN.N_R_RN, P.N_TYPPRO FROM IPI0.KGPS K LEFT OUTER JOIN %s "
                           "ON (K.C_R_RN = S_R_RN.C_R_RN) LEFT OUTER JOIN IPI0.S_TYPPRO P ON (K.C_TYPPRO = "
                           "P.C_TYPPRO) WHERE K.L_P > 0" % dic(1437, "S_R_RN"))
            check(len(got) >= 9 and sorted(got) == sorted(want), "%s: P1_1 lists the %d types of the database"
                  % (engine, len(want)))
            check(all(float(r[1]) > 0 for r in got), "%s: none without a length" % engine)

            code = got[0][0]
            one, _, _ = packet_rows(await records(a, "P2_2", [["KOD_PS", code]]),
                                    ["KOD_PS", "L_P", "V_GB", "N_R_NAGR", "AVTOR"])
            want = db.rows("SELECT K.KOD_PS, K.L_P, K.V_GB, S_R_NAGR.N_R_NAGR, P.AVTOR FROM IPI0.KGPS K LEFT OUTER "
                           "JOIN %s ON (K.C_R_NAGR = S_R_NAGR.C_R_NAGR) LEFT OUTER JOIN IPI0.S_TYPPRO P ON "
                           "(K.C_TYPPRO = P.C_TYPPRO) WHERE K.KOD_PS = '%s'" % (dic(1436, "S_R_NAGR"), code))
            check(one == want and len(one) == 1, "%s: P2_2 answers the type %s: %s" % (engine, code, one))
            none, _, _ = packet_rows(await records(a, "P2_2", [["KOD_PS", "НЕТ-ТАКОГО"]]), ["KOD_PS"])
            check(none == [], "%s: P2_2 of an unknown type answers no row" % engine)

            # The metal types, ordered by their design span.
            got, _, _ = packet_rows(await records(a, "P1"), ["KOD_PS", "LR", "N_R_NAGR", "N_U_EZD"])
            want = db.rows("SELECT M.KOD_PS, M.LR, S_R_NAGR.N_R_NAGR, E.N_U_EZD FROM IPI0.S_MPSPH M LEFT OUTER JOIN "
                           "%s ON (M.C_R_NAGR = S_R_NAGR.C_R_NAGR) LEFT OUTER JOIN %s ON (M.C_R_RN = S_R_RN.C_R_RN) "
                           "LEFT OUTER JOIN IPI0.S_U_EZD E ON (M.C_U_EZD = E.C_U_EZD)"
                           % (dic(1436, "S_R_NAGR"), dic(1437, "S_R_RN")))
            check(len(got) >= 8 and sorted(got) == sorted(want), "%s: P1 lists the metal types" % engine)
            check([float(r[1]) for r in got] == sorted(float(r[1]) for r in got), "%s: by design span" % engine)

            loads, _, _ = packet_rows(await records(a, "P_NA"), ["C_R_NAGR", "N_R_NAGR"])
            want = db.rows("SELECT DISTINCT M.C_R_NAGR, S_R_NAGR.N_R_NAGR FROM IPI0.S_MPSPH M LEFT OUTER JOIN %s ON "
                           "(M.C_R_NAGR = S_R_NAGR.C_R_NAGR)" % dic(1436, "S_R_NAGR"))
            check(sorted(loads) == sorted(want) and loads, "%s: P_NA lists the loads in use" % engine)
            load = loads[0]
            bmp, _, _ = packet_rows(await records(a, "P_BMP", [["C_R_NAGR", int(load[0])]]), ["C_R_NAGR", "N_R_NAGR"])
            check(bmp == [load], "%s: P_BMP answers load %s" % (engine, load[0]))

            # The structures whose spans are of the most used metal type.
            used = db.rows("SELECT KOD_PS, COUNT(DISTINCT I_ZUVO) FROM IPI0.I_PS WHERE KOD_PS LIKE 'М-%' "
                           "GROUP BY KOD_PS ORDER BY 2 DESC, 1")
            check(used and int(used[0][1]) > 1, "%s: demo bridges have metal spans of type %s" % (engine, used[0][0]))
            found, fields, _ = packet_rows(await records(a, "P_Find", [["KOD_PS", used[0][0]]]),
                                           ["N_ZUVO", "ZUVO", "KM", "PKT", "M", "I_ZUVO"])
            want = db.rows("SELECT DISTINCT Z.N_ZUVO, S.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.I_ZUVO FROM IPI0.I_ZUVO Z, "
                           "IPI0.S_ZUVO S, IPI0.I_PS PS WHERE S.C_ZUVO = Z.C_ZUVO AND Z.I_ZUVO = PS.I_ZUVO AND "
                           "PS.KOD_PS = '%s'" % used[0][0])
            check(sorted(found) == sorted(want), "%s: P_Find answers the %d structures of the type"
                  % (engine, len(want)))
            check([f.get("label") for f in fields] == ["№ ", "Тип сооружения", "КМ", "ПК", "М", "Код ЗУВО"],
                  "%s: with the captions of its fields" % engine)

            # The administrator renames a type of the list.
            _, kfields, krows = packet_rows(await records(a, "P_KATPS"), ["KOD_PS"])
            knames = [f["name"] for f in kfields]
            first = krows[0][1]
            changed = ["unassigned"] * len(kfields)
            changed[knames.index("N_KATPS")] = "изменено"
            delta = {"$type": "bytes", "base64": base64.b64encode(write_delta(kfields, [(0, first), (1, changed)])).decode()}
            applied = await a.result("AS_ApplyUpdates", "P_KATPS", delta, 0)
            check(applied["out"]["ErrorCount"] == 0, "%s: the administrator changes the catalogue" % engine)
            renamed = "SELECT KOD_PS FROM IPI0.KATPS WHERE N_KATPS = 'изменено'"
            check(db.rows(renamed) == [(first[knames.index("KOD_PS")],)], "%s: the row changed" % engine)

            # Nobody writes another table through a catalogue's provider.
            _, zfields, zrows = packet_rows(await records(a, "P1", None, "SELECT * FROM IPI0.S_TYPPRO"), ["C_TYPPRO"])
            projects = db.rows("SELECT COUNT(*) FROM IPI0.S_TYPPRO")
            gone = {"$type": "bytes", "base64": base64.b64encode(write_delta(zfields, [(3, zrows[0][1])])).decode()}
            e = await a.call("AS_ApplyUpdates", "P1", gone, 0)
            check("каталога пролетных строений нельзя изменять таблицу IPI0.S_TYPPRO" in e.get("error", {}).get(
                "message", ""), "%s: a SELECT of another table writes nothing there: %s" % (engine, e.get("error")))
            check(db.rows("SELECT COUNT(*) FROM IPI0.S_TYPPRO") == projects, "%s: S_TYPPRO unchanged" % engine)
            types = db.rows("SELECT COUNT(*) FROM IPI0.KGPS")
            e = await a.call("AS_Execute", "P1_1", "DELETE FROM IPI0.KGPS")
            check(e.get("error", {}).get("message") == "Провайдер P1_1 каталога пролетных строений не выполняет команды",
                  "%s: a catalogue's provider runs no statement" % engine)
            check(db.rows("SELECT COUNT(*) FROM IPI0.KGPS") == types, "%s: KGPS unchanged" % engine)

            # The administrator's status becomes the one that edits the register but does not
            # administer it (a user who only looks applies no delta at all).
            await a.result("ExecuteSQL", "UPDATE IPI0.I_USERS SET STATUS_ID = 20 WHERE \"LOGIN\" = 'admin'")

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.80", "e2e-spans")
            check(login["items"][0] == 2 and login["items"][2] == 20, "%s: logged in with status 20" % engine)
            _, kfields, krows = packet_rows(await records(a, "P_KATPS"), ["KOD_PS"])
            changed = ["unassigned"] * len(kfields)
            changed[[f["name"] for f in kfields].index("N_KATPS")] = "чужое"
            delta = {"$type": "bytes",
                     "base64": base64.b64encode(write_delta(kfields, [(0, krows[0][1]), (1, changed)])).decode()}
            e = await a.call("AS_ApplyUpdates", "P_KATPS", delta, 0)
            check(e.get("error", {}).get("message") == REFUSED, "%s: the change is refused: %s"
                  % (engine, e.get("error")))
            check(db.rows("SELECT COUNT(*) FROM IPI0.KATPS WHERE N_KATPS = 'чужое'") == [("0",)],
                  "%s: and the catalogue stays as it was" % engine)
            got, _, _ = packet_rows(await records(a, "P_KATPS"), ["KOD_PS"])
            check(len(got) == len(krows), "%s: the session goes on and still reads the catalogue" % engine)

    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "spans", scenario_on, "e2e span catalogues", convert=norm)


if __name__ == "__main__":
    main()
