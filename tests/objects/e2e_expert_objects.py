#!/usr/bin/python3
"""The experts and expert groups end to end, spoken by a WebSocket client that is not
ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on
PostgreSQL. Against the demo experts, groups and posts as the test reads them:

- the inspection data of an enterprise (InitializeInspections, ...ByZuvo): its experts
  and groups, names of enterprise and post, the Modified rules, FindExpert (Latin letters
  in any case, Cyrillic exactly), names with quotes and names too long;
- new experts and groups saved (ids the largest plus 1), read back by a second session,
  their members and leader; a group emptied and one deleted leave no member rows; a
  deleted expert leaves no membership or leadership;
- two sessions saving new experts at once get distinct ids;
- a viewer is refused every write; DestroyObject ends the root and its collections.

Usage: e2e_expert_objects.py <zuvo-server executable>
"""
import asyncio
import base64
import datetime
import sys

import websockets

from e2e_common import Client, as_bytes, check, run_on_both_engines
from e2e_packets import read_packet
from e2e_rights import password_hash

PASSWORD = "demo-pw-experts"
VIEWER = ("viewer", "look-only-7", 10)
EDITOR = ("editor", "edit-only-8", 20)
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
GONE = "не существует или уже освобожден"


def ref(value, cls):
    check(isinstance(value, dict) and value.get("$type") == "object" and value.get("class") == cls,
          "a reference to a %s: %s" % (cls, value))
    return value["id"]


def error_of(answer):
    return answer.get("error", {})


async def login(url, user):
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    name, password, status = user
    answer = await c.result("ConnectAs", name, password, "10.20.30.92", "e2e-experts")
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
    experts = ref(await o.get(root, "Experts"), "TExperts")
    groups = ref(await o.get(root, "ExpertGroups"), "TExpertGroups")
    return o, root, experts, groups


async def departed_expert(o, db, root, experts, groups, pred, engine):
    """An expert deleted while the session holds his groups and their inspections: the
    groups (as members and as leader) and the inspections lose him at once, so that
    a group or an inspection saved afterwards stores no one who is gone; deleted
    through a group, he leaves the enterprise's experts and every other group, and a
    change of his left unsaved does not bring his row back."""
    def rows(sql):
        return [tuple(r) for r in db.rows(sql)]

    names = [("Уходов", "Ян", "Ильич"), ("Оставов", "Пётр", "Ильич"), ("Сменов", "Лев", "Ильич")]
    positions = []
    for triple in names:
        at = await o.get(experts, "AddNewExpert")
        x = ref(await o.get(experts, "Experts", at), "TExpert")
        for member, text in zip(("Name1", "Name2", "Name3"), triple):
            await o.get(x, "set_" + member, text)
        positions.append(at)
    await o.get(experts, "Save")
    gone, kept, later = [ref(await o.get(experts, "Experts", at), "TExpert") for at in positions]
    gone_id, kept_id, later_id = [await o.get(x, "ExpertId") for x in (gone, kept, later)]
    led = ref(await o.get(groups, "AddNewExpertGroup"), "TExpertGroup")
    await o.get(led, "set_Caption", "Группа уходящего")
    await o.get(led, "AddExpert", positions[0])
    await o.get(led, "AddExpert", positions[1])
    await o.get(led, "set_ExpertLeaderIndex", 0)
    other = ref(await o.get(groups, "AddNewExpertGroup"), "TExpertGroup")
    await o.get(other, "set_Caption", "Группа сменщика")
    await o.get(other, "AddExpert", positions[1])
    await o.get(other, "AddExpert", positions[2])
    await o.get(groups, "Save")
    led_id, other_id = await o.get(led, "GroupId"), await o.get(other, "GroupId")
    check(sorted(int(r[0]) for r in rows("SELECT I_EXPERT FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP = %d" % led_id))
          == sorted([gone_id, kept_id]), "%s: the group of the expert who leaves is stored" % engine)

    # An inspection of that group, with a structure, in a period no other one meets.
    inspections = ref(await o.get(root, "Inspections"), "TInspections")
    insp = ref(await o.get(inspections, "AddNewInspection"), "TInspection")
    await o.get(insp, "set_pred_id", pred)
    await o.get(insp, "set_DateStart", {"$type": "date", "value": "2031-03-02"})
    await o.get(insp, "set_DateEnd", {"$type": "date", "value": "2031-03-27"})
    await o.get(insp, "set_Caption", "Осмотр группы уходящего")
    await o.get(insp, "set_GroupIndex", await o.get(led, "Index"))
    zuvo, key_hex = rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE PRED_ID = %d ORDER BY I_ZUVO, %s LIMIT 1"
                         % (db.hex("H_I_ZUVO"), pred, db.hex("H_I_ZUVO")))[0]
    key = {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(key_hex)).decode()}
    check(await o.get(insp, "AddZuvo", int(zuvo), key) == 1, "%s: the inspection holds a structure" % engine)
    await o.get(insp, "Save")
    insp_id = await o.get(insp, "InspectionId")

    async def expert_names():
        _, fields, records = read_packet(as_bytes(await o.get(insp, "AsDataset", -1, None)))
        at = [f["name"].upper() for f in fields].index("EXPERT_NAMES")
        return [v[at] for _, v in records]

    names_before = await expert_names()
    check(names_before == ["Уходов Ян Ильич"],
          "%s: the inspection names the group's leader: %s" % (engine, names_before))

    await o.get(experts, "DeleteExpert", await o.get(experts, "FindExpert1", gone_id))
    check(await o.get(experts, "FindExpert1", gone_id) == -1 and await o.get(led, "FindExpert1", gone_id) == -1 and
          await o.get(led, "CountExperts") == 1 and await o.get(led, "ExpertLeaderIndex") == -1,
          "%s: the deleted expert leaves the loaded group, as member and as leader" % engine)
    leader = await o.get(led, "ExpertLeader")
    check(leader is None or leader.get("id") is None, "%s: the group has no leader left: %s" % (engine, leader))
    check(ref(await o.get(insp, "Group"), "TExpertGroup") == led and
          await expert_names() == ["Оставов Пётр Ильич"],
          "%s: the inspection's group names the member who stays" % engine)

    # Saved afterwards: the inspection (its group with it), then the group alone.
    await o.get(led, "set_Caption", "Группа без ушедшего")
    await o.get(insp, "set_Caption", "Осмотр после ухода")
    saved = await o.call(insp, "Save")
    check("error" not in saved, "%s: the inspection and its group are saved: %s" % (engine, error_of(saved)))
    check(rows("SELECT ACOMMENT, I_GROUP FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = %d" % insp_id) ==
          [("Осмотр после ухода", str(led_id))] and
          rows("SELECT ACOMMENT, COALESCE(I_EXPERT, -1) FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % led_id) ==
          [("Группа без ушедшего", "-1")] and
          [int(r[0]) for r in rows("SELECT I_EXPERT FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP = %d" % led_id)] ==
          [kept_id], "%s: stored without the expert who is gone" % engine)
    await o.get(led, "set_Caption", "Группа оставшегося")
    saved = await o.call(led, "Save")
    check("error" not in saved and
          rows("SELECT ACOMMENT FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % led_id) == [("Группа оставшегося",)],
          "%s: the group saved alone: %s" % (engine, error_of(saved)))

    # Deleted through a group, with a change of his left unsaved.
    await o.get(later, "set_Name2", "Лев-второй")
    await o.get(other, "DeleteExpert", await o.get(other, "FindExpert1", later_id))
    check(await o.get(experts, "FindExpert1", later_id) == -1 and await o.get(other, "CountExperts") == 1,
          "%s: an expert deleted through a group leaves the enterprise's experts too" % engine)
    saved = await o.call(root, "Save")
    check("error" not in saved and
          rows("SELECT COUNT(*) FROM IPI0.I_EXPERTS WHERE I_EXPERT IN (%d, %d)" % (gone_id, later_id)) == [("0",)]
          and [int(r[0]) for r in rows("SELECT I_EXPERT FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP = %d" % other_id)]
          == [kept_id], "%s: the root saved: neither deleted expert is stored again: %s" % (engine, error_of(saved)))


def scenario_on(db, engine):
    async def scenario(url, home):
        if hasattr(db, "home"):
            db.home = home
        today = datetime.date.today().isoformat()

        def value(sql):
            rows = db.rows(sql)
            return rows[0][0] if rows else None

        def count(sql):
            return int(value(sql))

        ws, a = await login(url, ("admin", PASSWORD, 30))
        for n, (name, password, status) in enumerate((VIEWER, EDITOR)):
            await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                           "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (%d, '%s', '%s', 10, "
                           "%d, 1, 0, '%s', 0, 0)" % (70 + n, password_hash(password), name, status, name))
        await ws.close()

        pred = int(value("SELECT PRED_ID FROM IPI0.I_EXPERTS GROUP BY PRED_ID ORDER BY COUNT(*) DESC, PRED_ID "
                         "LIMIT 1"))
        stored = db.rows("SELECT I_EXPERT, E_NAME1, E_NAME2, E_NAME3, DOL_ID FROM IPI0.I_EXPERTS WHERE PRED_ID = %d "
                         "ORDER BY I_EXPERT" % pred)
        check(len(stored) >= 3, "%s: the demo enterprise has experts" % engine)

        ws, e = await login(url, EDITOR)
        o, root, experts, groups = await root_of(e, pred)
        check(await o.get(root, "pred_id") == pred, "%s: the root's enterprise" % engine)
        check(ref(await o.get(experts, "InspectionData"), "TInspectionData") == root, "%s: InspectionData" % engine)
        check(await o.get(experts, "CountExperts") == len(stored), "%s: the enterprise's experts" % engine)
        for i, (eid, n1, n2, n3, dol) in enumerate(stored):
            x = ref(await o.get(experts, "Experts", i), "TExpert")
            check((await o.get(x, "ExpertId"), await o.get(x, "FullName"), await o.get(x, "AbsoluteIndex"))
                  == (int(eid), "%s %s %s" % (n1, n2, n3), i), "%s: expert %d in the order of ids" % (engine, i))
        first = ref(await o.get(experts, "Experts", 0), "TExpert")
        pred_name = value("SELECT SNAME || ' ' || SNAME2 FROM IC00.H_PRED WHERE PRED_ID = %d AND DATE_ND <= '%s' "
                          "AND DATE_KD > '%s' AND COR_TIP <> 'D'" % (pred, today, today))
        dol_name = value("SELECT NAME FROM IC00.DOL WHERE DOL_ID = %s AND COR_TIP <> 'D'" % stored[0][4])
        check(await o.get(first, "PredName") == pred_name and await o.get(first, "DolName") == dol_name,
              "%s: the names of enterprise and post: %s, %s" % (engine, pred_name, dol_name))
        # Modified: a value equal to the stored one changes nothing.
        await o.get(first, "set_Name1", stored[0][1])
        check(await o.get(first, "Modified") is False and await o.get(experts, "Modified") is False,
              "%s: Name1 set to itself leaves Modified false" % engine)
        deleted_post = value("SELECT DOL_ID FROM IC00.DOL WHERE COR_TIP = 'D'")
        await o.get(first, "set_DolId", int(deleted_post))
        check(await o.get(first, "DolName") == "", "%s: a deleted post has no name" % engine)
        await o.get(first, "set_DolId", int(stored[0][4]))
        check(error_of(await o.call(experts, "Experts", len(stored))).get("code") == -32000,
              "%s: a position past the experts is refused" % engine)

        long_name = await o.call(first, "set_Name2", "Я" * 65)
        check("длиннее" in error_of(long_name).get("message", "") and await o.get(first, "Name2") == stored[0][2],
              "%s: a name longer than 64 is refused, the name stays: %s" % (engine, error_of(long_name)))

        # FindExpert: Latin letters in any case, Cyrillic exactly.
        latin = [s for s in stored if s[1].isascii()]
        cyrillic = [s for s in stored if not s[1].isascii()]
        check(await o.get(experts, "FindExpert", latin[0][1].upper(), latin[0][2].lower(), latin[0][3].swapcase())
              == [s[0] for s in stored].index(latin[0][0]), "%s: a Latin name in another case is found" % engine)
        check(await o.get(experts, "FindExpert", cyrillic[0][1].upper(), cyrillic[0][2], cyrillic[0][3]) == -1,
              "%s: a Cyrillic name in another case is not" % engine)
        check(await o.get(experts, "FindExpert1", int(stored[1][0])) == 1 and
              await o.get(experts, "FindExpert1", 999999) == -1, "%s: FindExpert1" % engine)

        # A new expert, names with quotes; saved once (insert), then again (update).
        top = count("SELECT COALESCE(MAX(I_EXPERT), 0) FROM IPI0.I_EXPERTS")
        at = await o.get(experts, "AddNewExpert")
        check(at == len(stored) and await o.get(experts, "Modified") is True, "%s: AddNewExpert" % engine)
        new = ref(await o.get(experts, "Experts", at), "TExpert")
        check((await o.get(new, "ExpertId"), await o.get(new, "PredId")) == (-1, pred),
              "%s: new, of the collection's enterprise" % engine)
        for member, text in (("Name1", "О'Брайен"), ("Name2", "Ян'); DROP TABLE IPI0.I_EXPERTS; --"),
                             ("Name3", "Патрик")):
            await o.get(new, "set_" + member, text)
        await o.get(experts, "Save")
        new_id = await o.get(new, "ExpertId")
        check(new_id == top + 1, "%s: the new id is the largest plus 1: %d" % (engine, new_id))
        check(db.rows("SELECT E_NAME1, E_NAME2, PRED_ID FROM IPI0.I_EXPERTS WHERE I_EXPERT = %d" % new_id)[0] ==
              ("О'Брайен", "Ян'); DROP TABLE IPI0.I_EXPERTS; --", str(pred)), "%s: quotes stored as written" % engine)
        check(await o.get(new, "Modified") is False and await o.get(experts, "Modified") is False,
              "%s: saved, not modified" % engine)
        await o.get(new, "set_Name3", "Патрикович")
        await o.get(new, "Save")
        check(count("SELECT COUNT(*) FROM IPI0.I_EXPERTS WHERE I_EXPERT = %d" % new_id) == 1 and
              value("SELECT E_NAME3 FROM IPI0.I_EXPERTS WHERE I_EXPERT = %d" % new_id) == "Патрикович",
              "%s: a second Save updates the one row" % engine)

        # The groups of the enterprise.
        stored_groups = db.rows("SELECT DISTINCT G.I_GROUP, G.ACOMMENT FROM IPI0.I_EXPERT_GROUPS G, "
                                "IPI0.I_EXPERT_ROSTER R, IPI0.I_EXPERTS E WHERE G.I_GROUP = R.I_GROUP AND "
                                "E.I_EXPERT = R.I_EXPERT AND E.PRED_ID = %d ORDER BY G.I_GROUP" % pred)
        check(await o.get(groups, "CountGroups") == len(stored_groups), "%s: the groups with a member of the "
              "enterprise: %d" % (engine, len(stored_groups)))
        g0 = ref(await o.get(groups, "Groups", 0), "TExpertGroup")
        check((await o.get(g0, "GroupId"), await o.get(g0, "Caption"), await o.get(g0, "Index")) ==
              (int(stored_groups[0][0]), stored_groups[0][1], 0), "%s: Groups(0) is the first group" % engine)
        members = db.rows("SELECT R.I_EXPERT FROM IPI0.I_EXPERT_ROSTER R WHERE R.I_GROUP = %s ORDER BY 1"
                          % stored_groups[0][0])
        check(await o.get(g0, "CountExperts") == len(members), "%s: its members" % engine)
        leader_id = value("SELECT I_EXPERT FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %s" % stored_groups[0][0])
        leader = await o.get(g0, "ExpertLeader")
        if leader_id is None:
            check(leader is None or leader.get("id") is None, "%s: no leader" % engine)
        else:
            check(await o.get(ref(leader, "TExpert"), "ExpertId") == int(leader_id) and
                  await o.get(g0, "ExpertLeaderIndex") >= 0, "%s: its leader" % engine)
        check(ref(await o.get(g0, "AllExperts"), "TExperts") == experts, "%s: AllExperts" % engine)
        check(await o.get(groups, "FindExpertGroup", stored_groups[0][1].upper()) == 0,
              "%s: FindExpertGroup ignores the case of Cyrillic letters" % engine)

        # A new group with a quote in its caption, the new expert as member and leader.
        group = ref(await o.get(groups, "AddNewExpertGroup"), "TExpertGroup")
        check((await o.get(group, "Caption"), await o.get(group, "GroupId"), await o.get(group, "Index")) ==
              ("Новая группа", -1, len(stored_groups)), "%s: a new group" % engine)
        await o.get(group, "set_Caption", "Группа 'Мосты'")
        await o.get(group, "AddExpert", at)
        await o.get(group, "AddExpert", at)
        await o.get(group, "AddExpert", 0)
        check(await o.get(group, "CountExperts") == 2, "%s: an expert already a member is not added again" % engine)
        await o.get(group, "set_ExpertLeaderIndex", 0)
        lead = ref(await o.get(group, "ExpertLeader"), "TExpert")
        check(await o.get(lead, "ExpertId") == new_id and await o.get(group, "ExpertLeaderIndex") == 0,
              "%s: member 0 leads" % engine)
        top_group = count("SELECT COALESCE(MAX(I_GROUP), 0) FROM IPI0.I_EXPERT_GROUPS")
        await o.get(groups, "Save")
        gid = await o.get(group, "GroupId")
        check(gid == top_group + 1, "%s: the new group's id is the largest plus 1" % engine)
        check(db.rows("SELECT ACOMMENT, I_EXPERT FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % gid)[0] ==
              ("Группа 'Мосты'", str(new_id)),
              "%s: stored with its caption and leader" % engine)
        check(sorted(int(r[0]) for r in db.rows("SELECT I_EXPERT FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP = %d"
                                               % gid)) == sorted([new_id, int(stored[0][0])]),
              "%s: and its members" % engine)

        # A second session reads it back.
        ws2, e2 = await login(url, EDITOR)
        o2, root2, experts2, groups2 = await root_of(e2, pred)
        at2 = await o2.get(groups2, "FindExpertGroup2", gid)
        g2 = ref(await o2.get(groups2, "Groups", at2), "TExpertGroup")
        check(await o2.get(g2, "Caption") == "Группа 'Мосты'" and await o2.get(g2, "CountExperts") == 2,
              "%s: a second session reads the group back" % engine)
        lead2 = ref(await o2.get(g2, "ExpertLeader"), "TExpert")
        check(await o2.get(lead2, "FullName") == "О'Брайен Ян'); DROP TABLE IPI0.I_EXPERTS; -- Патрикович",
              "%s: with its leader" % engine)

        # The leader cleared by the member count; the members removed: no member rows.
        count_members = await o2.get(g2, "CountExperts")
        await o2.get(g2, "set_ExpertLeaderIndex", count_members)
        check(await o2.get(g2, "ExpertLeaderIndex") == -1 and await o2.get(g2, "Modified") is True,
              "%s: ExpertLeaderIndex put with the member count clears the leader" % engine)
        await o2.get(g2, "RemoveExpert", 1)
        await o2.get(g2, "RemoveExpert", 0)
        await o2.get(g2, "Save")
        check(value("SELECT I_EXPERT FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % gid) is None and
              count("SELECT COUNT(*) FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP = %d" % gid) == 0,
              "%s: a group without members and leader is stored so" % engine)

        # The viewer is refused every write, and nothing changes.
        vws, v = await login(url, VIEWER)
        ov, vroot, vexperts, vgroups = await root_of(v, pred)
        vfirst = ref(await ov.get(vexperts, "Experts", 0), "TExpert")
        await ov.get(vfirst, "set_Name1", "Подмена")
        before = db.rows("SELECT * FROM IPI0.I_EXPERTS ORDER BY I_EXPERT")
        for obj, member, args in ((vfirst, "Save", []), (vfirst, "Delete", []), (vexperts, "Save", []),
                                  (vexperts, "DeleteExpert", [0]), (vgroups, "DeleteExpertGroup", [gid]),
                                  (vgroups, "Save", []), (vroot, "Save", [])):
            answer = await ov.call(obj, member, *args)
            check(error_of(answer).get("message") == EDIT_REFUSED % member,
                  "%s: the viewer's %s is refused: %s" % (engine, member, error_of(answer)))
        check(db.rows("SELECT * FROM IPI0.I_EXPERTS ORDER BY I_EXPERT") == before and
              count("SELECT COUNT(*) FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % gid) == 1,
              "%s: nothing changed" % engine)
        await vws.close()

        # Deleting a group removes its member rows at once; an unknown id changes nothing.
        await o2.get(g2, "AddExpert", 0)
        await o2.get(g2, "Save")
        check(count("SELECT COUNT(*) FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP = %d" % gid) == 1, "%s: a member "
              "again" % engine)
        groups_before = await o2.get(groups2, "CountGroups")
        await o2.get(groups2, "DeleteExpertGroup", 987654)
        check(await o2.get(groups2, "CountGroups") == groups_before, "%s: an unknown group id changes nothing" % engine)
        await o2.get(groups2, "DeleteExpertGroup", gid)
        check(count("SELECT COUNT(*) FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = %d" % gid) == 0 and
              count("SELECT COUNT(*) FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP NOT IN (SELECT I_GROUP FROM "
                    "IPI0.I_EXPERT_GROUPS)") == 0 and await o2.get(groups2, "CountGroups") == groups_before - 1,
              "%s: DeleteExpertGroup leaves no orphan member rows" % engine)
        await ws2.close()

        # Deleting an expert takes him out of his groups and leaderships.
        led = int(stored[0][0])
        check(count("SELECT COUNT(*) FROM IPI0.I_EXPERT_ROSTER WHERE I_EXPERT = %d" % led) > 0,
              "%s: the first expert is a member of a group" % engine)
        await o.get(experts, "DeleteExpert", 0)
        check(count("SELECT COUNT(*) FROM IPI0.I_EXPERTS WHERE I_EXPERT = %d" % led) == 0 and
              count("SELECT COUNT(*) FROM IPI0.I_EXPERT_ROSTER WHERE I_EXPERT = %d" % led) == 0 and
              count("SELECT COUNT(*) FROM IPI0.I_EXPERT_GROUPS WHERE I_EXPERT = %d" % led) == 0,
              "%s: a deleted expert leaves no member or leader rows" % engine)
        check(await o.get(experts, "CountExperts") == len(stored), "%s: and leaves the collection" % engine)

        # Two sessions save new experts at once: distinct ids.
        ws3, e3 = await login(url, EDITOR)
        o3, _, experts3, _ = await root_of(e3, pred)
        made = []
        for round_ in range(5):
            pos1 = await o.get(experts, "AddNewExpert")
            pos3 = await o3.get(experts3, "AddNewExpert")
            x1 = ref(await o.get(experts, "Experts", pos1), "TExpert")
            x3 = ref(await o3.get(experts3, "Experts", pos3), "TExpert")
            await o.get(x1, "set_Name1", "Первый %d" % round_)
            await o3.get(x3, "set_Name1", "Второй %d" % round_)
            await asyncio.gather(o.get(x1, "Save"), o3.get(x3, "Save"))
            made += [await o.get(x1, "ExpertId"), await o3.get(x3, "ExpertId")]
        check(len(set(made)) == len(made) and all(m > 0 for m in made),
              "%s: ten experts saved two at a time have ten ids: %s" % (engine, made))
        check(count("SELECT COUNT(*) FROM IPI0.I_EXPERTS WHERE E_NAME1 LIKE 'Первый %' OR E_NAME1 LIKE 'Второй %'")
              == 10, "%s: and ten rows" % engine)
        await ws3.close()

        await departed_expert(o, db, root, experts, groups, pred, engine)

        # By structure: the structure's enterprise; a structure that is not: nil.
        zuvo, key_hex, zpred = db.rows("SELECT I_ZUVO, %s, PRED_ID FROM IPI0.I_ZUVO ORDER BY I_ZUVO LIMIT 1"
                                       % db.hex("H_I_ZUVO"))[0]
        key = {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(key_hex)).decode()}
        by_zuvo = ref(await e.result("InitializeInspectionsByZuvo", int(zuvo), key), "TInspectionData")
        check(await o.get(by_zuvo, "pred_id") == int(zpred), "%s: InitializeInspectionsByZuvo" % engine)
        none = await e.result("InitializeInspectionsByZuvo", 1, key)
        check(none is None or none.get("id") is None, "%s: no structure, no inspection data" % engine)

        # DestroyObject ends the root and its collections.
        check(await e.result("DestroyObject", {"$type": "object", "id": root, "class": "TInspectionData"}) is None,
              "%s: DestroyObject of the root" % engine)
        for obj in (root, experts, groups, first):
            gone = await e.call("#%d.Modified" % obj if obj != root else "#%d.pred_id" % obj)
            check(error_of(gone).get("code") == -32601 and GONE in error_of(gone).get("message", ""),
                  "%s: #%d is gone with it" % (engine, obj))
        answer = await e.call("DestroyObject", {"$type": "object", "id": by_zuvo, "class": "TInspectionData"})
        check("result" in answer, "%s: the other root too" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "expert-objects", scenario_on, "e2e expert objects",
                        convert=lambda v: None if v is None else str(v))


if __name__ == "__main__":
    main()
