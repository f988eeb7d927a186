#!/usr/bin/python3
"""The object table and the structure objects end to end, spoken by a WebSocket client
that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server,
on PostgreSQL. The demo administrator, a viewer and an editor:

- make structure objects (InitializeZuvo, Objects), read their element tables against
  the links of the structure's kind as the test reads them, and the general data
  (Data) against the structure's row; Data keeps the rows read first;
- apply deltas through the element (ApplyUpdates: a good record applied, failing ones
  counted) and are refused one that names another structure;
- see slots reused and the table shortened (ReleaseObject), DestroyObject end an
  object of the table and refuse an element; a second object of one structure gets a
  provider name of its own;
- are refused ids out of range, released objects, another session's references, and
  (the viewer) every write.

Usage: e2e_structure_objects.py <zuvo-server executable>
"""
import asyncio
import datetime
import sys

import websockets

from e2e_common import Client, as_bytes, check, run_on_both_engines
from e2e_packets import read_packet, write_delta
from e2e_rights import password_hash

PASSWORD = "demo-pw-objects"
VIEWER = ("viewer", "look-only-7", 10)
EDITOR = ("editor", "edit-only-8", 20)
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
GONE = "не существует или уже освобожден"
LABELS = {"I_ZUVO": "Ид. номер", "N_ZUVO": "№ карточки", "D_NAME": "Дорога", "P_NAME": "Дистанция пути",
          "ZUVO": "Тип сооружения", "KM": "Км", "H_I_ZUVO": "Ид. номер (история)",
          "N_MAT_ZUVO": "Основной материал", "NOM": "Номер основого пути"}


def ref(value, cls):
    check(isinstance(value, dict) and value.get("$type") == "object" and value.get("class") == cls,
          "a reference to a %s: %s" % (cls, value))
    return value["id"]


def b64(data):
    import base64
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


async def login(url, user):
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    name, password, status = user
    answer = await c.result("ConnectAs", name, password, "10.20.30.91", "e2e-objects")
    check(answer["items"][0] == 2 and answer["items"][2] == status, "%s logs in with status %d" % (name, status))
    return ws, c


def is_nil(value):
    """A nil reference of the wire."""
    return value is None or (isinstance(value, dict) and value.get("$type") == "object" and value.get("id") is None)


def error_of(answer):
    return answer.get("error", {})


def scenario_on(db, engine):
    async def scenario(url, home):
        if hasattr(db, "home"):
            db.home = home
        today = datetime.date.today().isoformat()

        def current(alias):
            return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, today, alias, today)

        ws, a = await login(url, ("admin", PASSWORD, 30))
        for n, (name, password, status) in enumerate((VIEWER, EDITOR)):
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                           "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, "
                           "%d, 1, 0, '%s', 0, 0)" % (60 + n, password_hash(password), name, status, name))

        # Two current bridges of the demo data (their kind links four element tables).
        bridges = db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO, D.NAME FROM IPI0.I_ZUVO Z, IC00.DOR D WHERE "
                          "Z.DOR_KOD = D.DOR_KOD AND Z.C_ZUVO BETWEEN 10 AND 55 AND %s ORDER BY Z.I_ZUVO LIMIT 2"
                          % (db.hex("Z.H_I_ZUVO"), current("Z")))
        (zuvo, key_hex, number, railway), (other, other_hex, _, _) = bridges
        zuvo, other = int(zuvo), int(other)
        key, other_key = bytes.fromhex(key_hex), bytes.fromhex(other_hex)

        # The element tables of the kind, read as the links say.
        tables = db.rows("SELECT DISTINCT C.CNCT, C.C_NMD2, N.TABLE_DESC, N.TABLE_NAME FROM IPI0.CNCT C, "
                         "IPI0.I_ZUVO Z, IPI0.S_ZUVO S, IPI0.S_NAMES N WHERE Z.I_ZUVO = %d AND Z.H_I_ZUVO = "
                         "(SELECT H_I_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND %s) AND Z.C_ZUVO = S.C_ZUVO "
                         "AND C.C_NMD1 = S.K_ZUVO AND C.C_NMD2 = N.TABLE_ID ORDER BY 2, 1"
                         % (zuvo, zuvo, current("IPI0.I_ZUVO")))
        check(len(tables) >= 2 and any(t[3] == "I_ZUVO" for t in tables),
              "%s: the bridge's kind links several tables, the general data among them" % engine)

        # --- the object table ---------------------------------------------------
        check(await a.result("InitializeZuvo", zuvo, b64(key)) == 0, "%s: the first object takes id 0" % engine)
        z = ref(await a.result("Objects", 0), "TZuvo")
        check(await a.result("#%d.ZuvoId" % z) == zuvo, "%s: ZuvoId" % engine)
        check(as_bytes(await a.result("#%d.ZuvoHid" % z)) == key, "%s: ZuvoHid is the key as given" % engine)
        count = await a.result("#%d.ElementCount" % z)
        check(count == len(tables), "%s: one entry per linked table: %d" % (engine, count))
        check(await a.result("#%d.ElementNames" % z) == "\r\n".join(t[2] for t in tables).strip(),
              "%s: ElementNames: the descriptions line by line, no break after the last" % engine)
        general = None
        for i, t in enumerate(tables):
            entry = await a.result("#%d.Elements" % z, i)
            if t[3] == "I_ZUVO":
                general = ref(entry, "TZuvoElementI_ZUVO")
            else:
                check(entry is None or entry.get("id") is None, "%s: no object for %s" % (engine, t[3]))
        past = await a.call("#%d.Elements" % z, count)
        check(error_of(past).get("code") == -32000 and str(count) in error_of(past).get("message", ""),
              "%s: a position past the list is refused: %s" % (engine, error_of(past)))

        # --- the general data ----------------------------------------------------
        check((await a.result("#%d.Caption" % general), await a.result("#%d.Description" % general),
               await a.result("#%d.TableName" % general)) == ("Общие данные", "ОБЩИЕ ДАННЫЕ ПО ЗУВО", "IPI0.I_ZUVO"),
              "%s: caption, description and table" % engine)
        check(await a.result("#%d.RowCount" % general) == 0 and await a.result("#%d.Modified" % general) is False,
              "%s: no rows, not modified" % engine)
        check(error_of(await a.call("#%d.Rows" % general, 0)).get("code") == -32000,
              "%s: there is no row 0" % engine)
        check(ref(await a.result("#%d.ParentZuvo" % general), "TZuvo") == z, "%s: ParentZuvo" % engine)
        provider = await a.result("#%d.ProviderName" % general)
        check(provider == "I_ZUVO%d_ED" % zuvo, "%s: the provider's name: %s" % (engine, provider))
        check(provider in (await a.result("AS_GetProviderNames")), "%s: registered" % engine)

        _, fields, rows = read_packet(as_bytes(await a.result("#%d.Data" % general)))
        names = [f["name"] for f in fields]
        check(len(rows) == 1, "%s: one row of general data" % engine)
        row = dict(zip(names, rows[0][1]))
        check(row["I_ZUVO"] == zuvo and row["N_ZUVO"] == number and row["D_NAME"] == railway,
              "%s: the structure's row with its railway's name: %s" % (engine, [row["N_ZUVO"], row["D_NAME"]]))
        labels = {f["name"]: f["label"] for f in fields}
        check(all(labels[n] == label for n, label in LABELS.items()), "%s: the display labels" % engine)

        # The rows read first stay.
        await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET N_ZUVO = 'между' WHERE I_ZUVO = %d AND %s"
                       % (zuvo, current("IPI0.I_ZUVO")))
        _, _, again = read_packet(as_bytes(await a.result("#%d.Data" % general)))
        check(dict(zip(names, again[0][1]))["N_ZUVO"] == number, "%s: Data answers the rows read first" % engine)
        await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET N_ZUVO = '%s' WHERE I_ZUVO = %d AND %s"
                       % (number, zuvo, current("IPI0.I_ZUVO")))

        # --- ApplyUpdates ----------------------------------------------------------
        def changed(values, **new):
            out = ["unassigned"] * len(names)
            for k, v in new.items():
                out[names.index(k)] = v
            return out

        original = rows[0][1]
        stale = list(original)
        stale[names.index("N_ZUVO")] = "не тот"
        delta = write_delta(fields, [(0, original), (1, changed(original, N_ZUVO="объект")),
                                     (0, stale), (1, changed(stale, N_ZUVO="x")),
                                     (0, stale), (1, changed(stale, N_ZUVO="y"))])

        async def n_zuvo(i):
            return db.rows("SELECT N_ZUVO FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND %s" % (i, current("I_ZUVO")))[0][0]

        # The viewer is refused, by the member and by the provider's own call.
        vws, viewer = await login(url, VIEWER)
        # Another session's references are not this session's: his reach nothing.
        for theirs in (z, general):
            foreign = await viewer.call("#%d.ZuvoId" % theirs)
            check(error_of(foreign).get("code") == -32601 and GONE in error_of(foreign).get("message", ""),
                  "%s: the administrator's reference #%d does not reach his object" % (engine, theirs))
        await viewer.result("InitializeZuvo", zuvo, b64(key))
        vz = ref(await viewer.result("Objects", 0), "TZuvo")
        vgeneral = None
        for i, t in enumerate(tables):
            if t[3] == "I_ZUVO":
                vgeneral = ref(await viewer.result("#%d.Elements" % vz, i), "TZuvoElementI_ZUVO")
        answer = await viewer.call("#%d.ApplyUpdates" % vgeneral, b64(delta), None)
        check(error_of(answer).get("message") == EDIT_REFUSED % "ApplyUpdates",
              "%s: the viewer's ApplyUpdates is refused: %s" % (engine, error_of(answer)))
        answer = await viewer.call("AS_ApplyUpdates", provider, b64(delta), -1)
        check(error_of(answer).get("message") == EDIT_REFUSED % "AS_ApplyUpdates",
              "%s: and so is his AS_ApplyUpdates on the element's provider" % engine)
        check(await n_zuvo(zuvo) == number, "%s: nothing changed" % engine)
        await vws.close()

        ews, editor = await login(url, EDITOR)
        await editor.result("InitializeZuvo", zuvo, b64(key))
        ez = ref(await editor.result("Objects", 0), "TZuvo")
        egeneral = [ref(await editor.result("#%d.Elements" % ez, i), "TZuvoElementI_ZUVO")
                    for i, t in enumerate(tables) if t[3] == "I_ZUVO"][0]
        failed = await editor.result("#%d.ApplyUpdates" % egeneral, b64(delta), None)
        check(failed == 2, "%s: two stale records fail, counted: %s" % (engine, failed))
        check(await n_zuvo(zuvo) == "объект", "%s: the good record is applied" % engine)

        # A delta that names another structure is refused whole.
        before = await n_zuvo(other)
        foreign_row = list(original)
        foreign_row[names.index("I_ZUVO")] = other
        foreign_row[names.index("H_I_ZUVO")] = other_key
        bad = write_delta(fields, [(0, foreign_row), (1, changed(foreign_row, N_ZUVO="чужое"))])
        answer = await editor.call("#%d.ApplyUpdates" % egeneral, b64(bad), None)
        check("другого" in error_of(answer).get("message", "") or "своего сооружения" in
              error_of(answer).get("message", ""), "%s: another structure's record is refused: %s"
              % (engine, error_of(answer)))
        answer = await editor.call("AS_ApplyUpdates", await editor.result("#%d.ProviderName" % egeneral), b64(bad), -1)
        check("своего сооружения" in error_of(answer).get("message", ""),
              "%s: also through the provider's own call" % engine)
        check(await n_zuvo(other) == before, "%s: the other structure is unchanged" % engine)
        await ews.close()

        # --- slots: reuse and shrink ---------------------------------------------
        check(await a.result("InitializeZuvo", zuvo, b64(key)) == 1, "%s: a second object of the structure" % engine)
        z1 = ref(await a.result("Objects", 1), "TZuvo")
        second = [ref(await a.result("#%d.Elements" % z1, i), "TZuvoElementI_ZUVO")
                  for i, t in enumerate(tables) if t[3] == "I_ZUVO"][0]
        check(await a.result("#%d.ProviderName" % second) == "I_ZUVO%d_ED_2" % zuvo,
              "%s: ... with a provider name of its own" % engine)
        check(await a.result("InitializeZuvo", other, b64(other_key)) == 2, "%s: id 2" % engine)
        await a.result("ReleaseObject", 1)
        check(is_nil(await a.result("Objects", 1)), "%s: Objects of the freed slot 1 answers nil" % engine)
        gone = await a.call("#%d.Caption" % second)
        check(error_of(gone).get("code") == -32601 and GONE in error_of(gone).get("message", ""),
              "%s: the released object's element is gone" % engine)
        check("I_ZUVO%d_ED_2" % zuvo not in (await a.result("AS_GetProviderNames")),
              "%s: and its provider unregistered" % engine)
        check(await a.result("InitializeZuvo", other, b64(other_key)) == 1, "%s: the freed id 1 is reused" % engine)
        await a.result("ReleaseObject", 2)
        check(await a.result("InitializeZuvo", other, b64(other_key)) == 2,
              "%s: the table shrank to two slots and grows again" % engine)
        check(is_nil(await a.result("Objects", 7)), "%s: Objects of a slot past the table answers nil" % engine)
        answer = await a.call("Objects", -1)
        check(error_of(answer).get("message") == "Объект с идентификатором -1 не существует или уже освобожден",
              "%s: Objects(-1), never a slot, is refused clearly" % engine)
        answer = await a.call("ReleaseObject", 9)
        check(error_of(answer).get("code") == -32000, "%s: ReleaseObject(9) is refused" % engine)

        # DestroyObject: a table object ends, its slot empties; an element is refused.
        z2 = ref(await a.result("Objects", 2), "TZuvo")
        answer = await a.call("DestroyObject", {"$type": "object", "id": general, "class": "TZuvoElementI_ZUVO"})
        check("только вместе" in error_of(answer).get("message", ""), "%s: an element is not destroyed alone: %s"
              % (engine, error_of(answer)))
        check(await a.result("#%d.Caption" % general) == "Общие данные", "%s: and still answers" % engine)
        check(await a.result("DestroyObject", {"$type": "object", "id": z2, "class": "TZuvo"}) is None,
              "%s: DestroyObject of a structure object" % engine)
        check(error_of(await a.call("#%d.ZuvoId" % z2)).get("code") == -32601, "%s: its reference is gone" % engine)
        check(is_nil(await a.result("Objects", 2)), "%s: and its slot, freed, answers nil" % engine)
        for i in (1, 0):
            await a.result("ReleaseObject", i)
        check(await a.result("InitializeZuvo", 1, b64(bytes(13))) == 0,
              "%s: the empty table gives id 0 again" % engine)
        nothing = ref(await a.result("Objects", 0), "TZuvo")
        check(await a.result("#%d.ElementCount" % nothing) == 0 and await a.result("#%d.ElementNames" % nothing) == "",
              "%s: a structure that does not exist has no elements" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "structure-objects", scenario_on, "e2e structure objects")


if __name__ == "__main__":
    main()
