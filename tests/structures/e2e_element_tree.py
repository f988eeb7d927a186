#!/usr/bin/python3
"""The element trees of structures end to end, by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- DefectTreeRequest gives a demo bridge, tunnel, pipe and wall their trees, the root
  first with the kind's root code; a bridge has one node per pier of the database;
- the tree is saved in IPI0.I_FILE as "TDH 1", and the saved bytes, read by this
  client's own decoder, hold exactly the nodes answered;
- the elements whose records live in tables of their own (bearings, approaches and
  inspection devices of the bridge, guard rails of the tunnel, sections of the pipe)
  have one node per record of the database, carrying its number and track; the
  bridge's crossed watercourse is shown exactly when its row exists; the retaining wall
  is its root and body;
- DefectTreeRequest2 with Rebuild answers the same tree; a filtering embankment has its
  root alone; a structure that does not exist has no tree (an unassigned answer);
- with [Limits] MaxTreeNodes a tree is cut after that many nodes.

Usage: e2e_element_tree.py <zuvo-server executable>
"""
import base64
import datetime
import struct
import sys

import websockets

from e2e_common import Client, SqliteDb, check, run_on_both_engines, run_scenario

PASSWORD = "demo-pw-element-tree"
ROOTS = {10: "101", 210: "106", 110: "103", 230: "113", 250: "114"}


def b64(data):
    return {"$type": "bytes", "base64": base64.b64encode(data).decode()}


def tree_rows(answer):
    """The rows (name, code, N_DET, ID_PUT) of a tree array [0..3, 0..m]."""
    columns = answer["items"] if isinstance(answer, dict) else answer
    return list(zip(*columns))


def decode_saved(document):
    """The nodes of a saved tree "TDH 1"."""
    check(document[:5] == b"TDH 1", "the saved tree begins with its signature")
    n, size = struct.unpack_from("<ii", document, 5)
    check(size == n * 65, "the names take 65 bytes a node")
    at = 13
    names = [document[at + i * 65 + 1:at + i * 65 + 1 + document[at + i * 65]].decode("cp1251") for i in range(n)]
    at += size
    size, = struct.unpack_from("<i", document, at)
    at += 4
    codes = [document[at + i * 16 + 1:at + i * 16 + 1 + document[at + i * 16]].decode() for i in range(n)]
    at += size + 4
    n_det = list(struct.unpack_from("<%di" % n, document, at))
    at += n * 4 + 4
    id_put = list(struct.unpack_from("<%di" % n, document, at))
    check(at + n * 4 == len(document), "the saved tree ends with its tracks")
    return list(zip(names, codes, n_det, id_put))


# Elements repeated per record: (kind, table, number column, element code, with tracks).
RECORDS = [
    (10, "I_OCH", "N_DET", "101040000000000", False),
    (10, "I_PODXOD", "N_DET", "101110000000000", False),
    (10, "I_LOOK", "N", "101090000000000", False),
    (210, "I_KONTR", "N_DET", "106010100000000", True),
    (110, "I_YCHTR", "N_DET", "103010000000000", False),
]


def repeated(rows, code):
    """(N_DET, ID_PUT) of the nodes repeated per record under the element of a code:
    those of its code one level below the element's own node."""
    level, out = None, []
    for name, c, n_det, id_put in rows:
        if c != code:
            continue
        tabs = len(name) - len(name.lstrip("\t"))
        if level is None:
            level = tabs
        elif tabs == level + 1:
            out.append((int(n_det), int(id_put)))
    return sorted(out)


def check_records(db, engine, kind, zuvo, key, rows):
    """The tree's record nodes against the database rows of the structure version."""
    for k, table, number, code, tracks in RECORDS:
        if k != kind:
            continue
        records = sorted((int(r[0]), int(r[1])) for r in db.rows(
            "SELECT %s, %s FROM IPI0.%s WHERE I_ZUVO = %s AND %s = '%s'"
            % (number, "ID_PUT" if tracks else "0", table, zuvo, db.hex("H_I_ZUVO"), key)))
        nodes = [(n, p if tracks else 0) for n, p in repeated(rows, code)]
        check(records and nodes == records,
              "%s: kind %d: one node per %s record %s: %s" % (engine, kind, table, records, nodes))
    if kind == 10:
        water = int(db.rows("SELECT COUNT(*) FROM IPI0.I_BVOD WHERE I_ZUVO = %s" % zuvo)[0][0])
        check(("\t\tБольшой водоток" in [r[0] for r in rows]) == (water > 0),
              "%s: the bridge shows its large watercourse where it has one (%d)" % (engine, water))
    if kind == 230:
        number, kind_name = db.rows("SELECT Z.N_ZUVO, S.N_ZUVO FROM IPI0.I_ZUVO Z, IPI0.S_ZUVO S WHERE Z.I_ZUVO = %s "
                                    "AND %s = '%s' AND S.C_ZUVO = Z.C_ZUVO" % (zuvo, db.hex("Z.H_I_ZUVO"), key))[0]
        check([r[0] for r in rows] == ["%s %s" % (number.strip(), kind_name.strip()), "\tТело"],
              "%s: the retaining wall is its root and body: %s" % (engine, [r[0] for r in rows]))


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()
        cur = "DATE_ND <= '" + today + "' AND DATE_KD > '" + today + "'"
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.72", "e2e-element-tree")
            check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
            for kind, root in ROOTS.items():
                zuvo, key = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE C_ZUVO = %d AND %s ORDER BY I_ZUVO "
                                    "LIMIT 1" % (db.hex("H_I_ZUVO"), kind, cur))[0]
                rows = tree_rows(await a.result("DefectTreeRequest", int(zuvo), False, b64(bytes.fromhex(key))))
                check(rows and rows[0][1] == root + "0" * 12 and all(r[1].startswith(root) for r in rows),
                      "%s: kind %d (structure %s) has its tree of %d nodes under %s" % (
                          engine, kind, zuvo, len(rows), root))
                check((len(rows) == 1) == (kind == 250), "%s: kind %d has elements below its root" % (engine, kind))
                saved = db.rows("SELECT %s FROM IPI0.I_FILE WHERE I_ZUVO = %s AND C_DOC_KIND = 60 AND C_PART = 120"
                                % (db.hex("DOCUMENT"), zuvo))
                check(len(saved) == 1, "%s: kind %d: one saved tree" % (engine, kind))
                check(decode_saved(bytes.fromhex(saved[0][0])) == [tuple(r) for r in rows],
                      "%s: kind %d: the saved bytes hold the nodes answered" % (engine, kind))
                check_records(db, engine, kind, zuvo, key, rows)
                again = tree_rows(await a.result("DefectTreeRequest2", int(zuvo), b64(bytes.fromhex(key)), True))
                check(again == rows, "%s: kind %d: the rebuilt tree is the same" % (engine, kind))
                if kind == 10:
                    piers = int(db.rows("SELECT COUNT(*) FROM IPI0.I_OP WHERE I_ZUVO = %s AND %s = '%s' AND %s"
                                        % (zuvo, db.hex("H_I_ZUVO"), key, cur))[0][0])
                    at = [r[0] for r in rows].index("\tОпоры мостов") if piers else len(rows)
                    numbered = [r for r in rows[at + 1:] if r[0].startswith("\t\t") and not r[0].startswith("\t\t\t")
                                and r[1] == "101050000000000"]
                    check(piers > 0 and len(numbered) == piers and [r[2] for r in numbered] ==
                          sorted(r[2] for r in numbered),
                          "%s: the bridge has a node for each of its %d piers" % (engine, piers))
            missing = await a.result("DefectTreeRequest", 999999999, False, None)
            check(missing == {"$type": "empty"},
                  "%s: a structure that does not exist has no tree" % engine)
    return scenario


def capped(db):
    """With [Limits] MaxTreeNodes=4 a bridge's tree is cut after four nodes."""
    async def scenario(url, home):
        db.home = home
        today = datetime.date.today().isoformat()
        zuvo, key = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE C_ZUVO = 10 AND DATE_ND <= '%s' AND "
                            "DATE_KD > '%s' ORDER BY I_ZUVO LIMIT 1" % (db.hex("H_I_ZUVO"), today, today))[0]
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.72", "e2e-element-tree")
            rows = tree_rows(await a.result("DefectTreeRequest", int(zuvo), True, b64(bytes.fromhex(key))))
            check(len(rows) == 4 and rows[0][1] == ROOTS[10] + "0" * 12,
                  "MaxTreeNodes=4: the bridge's tree is cut after its first four nodes: %d" % len(rows))
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "element-tree", scenario_on, "e2e element tree")
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-element-tree-cap-", capped(SqliteDb()),
                 "e2e element tree, MaxTreeNodes", "\n[Limits]\nMaxTreeNodes=4\n")


if __name__ == "__main__":
    main()
