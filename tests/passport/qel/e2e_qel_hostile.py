#!/usr/bin/python3
"""A hostile technical-documentation service end to end, spoken by a WebSocket client
that is not ours (python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server,
on PostgreSQL. The service is the tests' SOAP peer (python3-spyne,
tests/passport/qel/qel_services.py), told what to answer.

A demo bridge gets three watercourse observations, the third without its date. Blank 20
of the bridge book is exported again and again:

- the observation without a date is never sent: its record names it, every time;
- answers without their code (left out, or nil), with code 0 but no document id, with
  code 0 only, an empty response element, a document id of 0 and a SOAP fault accept
  nothing: the records carry the failure, no observation is marked and no document row
  is kept;
- after each such export the next one sends exactly the observations still unsent (the
  peer's records, told apart by their dates and events), and an honest answer marks the
  observation it answers, with the service's id, and keeps the document row;
- the bridge's card sent to a service that answers code 0 alone keeps nothing; sent
  again to an honest one it keeps its document row.

Usage: e2e_qel_hostile.py <zuvo-server executable>
"""
import asyncio
import datetime
import os
import sys
import xml.etree.ElementTree as ET

import websockets

from e2e_common import Client, SpynePeer, SqliteDb, as_bytes, check, run_on_both_engines, structure_array
from e2e_packets import read_packet

PASSWORD = "demo-pw-qel-70"
HERE = os.path.dirname(os.path.abspath(__file__))
TODAY = datetime.date.today().isoformat()
BLANK20 = "Книга большого и среднего моста КЭЛ, бланк 20"
CARD = "Карточка КЭЛ"
BIG = 7000000001  # above 2**32: the service's ids keep 64 bits
NO_CODE = "Служба технической документации не сообщила код ответа (code): документ не считается принятым"
NO_ID = ("Служба технической документации ответила кодом 0, но не сообщила номер документа (docid): документ не "
         "считается принятым")
BAD_ID = ("Служба технической документации ответила кодом 0 и номером документа 0, а номер принятого документа "
          "больше 0: документ не считается принятым")
UNDATED = ("Документ не отправлен: результаты его выгрузки нельзя было бы сохранить. Наблюдение за водотоком N 3: "
           "значение \"\" поля date1 не является датой")
# The observations: N, event code, date (None: none), the date as sent.
OBSERVATIONS = [(1, 7, "2024-04-02", "02.04.2024"), (2, 8, "2024-05-03", "03.05.2024"), (3, 9, None, "")]


class Peer(SpynePeer):
    """tests/support/spyne_peer.py serving every port of the service."""

    def __init__(self):
        super().__init__(os.path.join(HERE, "qel_services.py"))


def fields(code=None, docid=None, description=None):
    out = {}
    for name, value in (("code", code), ("description", description), ("docid", docid)):
        if value is not None:
            out[name] = value
    return {"fields": out}


def raw(fields_xml, port="pu12_20", response="PU12_20docResponse"):
    """An answer written by hand: the elements it leaves out are not there at all."""
    return {"raw": "<?xml version='1.0' encoding='UTF-8'?><s:Envelope "
                   "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><t:%s "
                   "xmlns:t=\"http://asqel:8888/WAS/QEL/%s\">%s</t:%s></s:Body></s:Envelope>"
                   % (response, port, fields_xml, response)}


# Answers that accept nothing: written by hand without an element, or by the peer's SOAP
# stack, which writes a value it has not got as nil.
HOSTILE = [
    ("no code", raw("<t:description/><t:docid>41</t:docid>"), NO_CODE),
    ("no document id", raw("<t:code>0</t:code><t:description>принят</t:description>"), NO_ID),
    ("code 0 only", raw("<t:code>0</t:code>"), NO_ID),
    ("an empty response element", raw(""), NO_CODE),
    ("a nil code", fields(description="", docid=41), NO_CODE),
    ("code 0 and nil fields", fields(code=0), NO_ID),
    ("document id 0", fields(code=0, description="", docid=0), BAD_ID),
    ("a fault", {"fault": "Server", "text": "база документов недоступна"}, "При вызове веб-службы \"ПУ-12.20\""),
]


async def run_job(a, name, ids):
    answer = await a.result("RequestDocument", name, structure_array(ids), 0)
    check(answer is None or answer == {"$type": "empty"}, "%s: RequestDocument returns at once" % name)
    for _ in range(60000):
        if await a.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("%s: the job did not end" % name)
    result = await a.result("ThreadResult")
    ok = isinstance(result, dict) and result.get("$type") == "bytes"
    check(ok, "%s: a record set%s" % (name, "" if ok else ": %s" % str(result)[:300]))
    _, names, rows = read_packet(as_bytes(result))
    names = [f["name"] for f in names]
    return [dict(zip(names, values)) for _, values in rows]


def date1_of(body):
    """The date of the observation a request of blank 20 carries."""
    element = [e for e in ET.fromstring(body).iter() if e.tag.split("}")[-1] == "date1"]
    if len(element) != 1:
        raise AssertionError("no date1 in %s" % body[:300])
    return element[0].text or ""


def text(value):
    if isinstance(value, dict):
        value = as_bytes(value)
    if isinstance(value, (bytes, bytearray)):
        return value.decode("utf-8")
    return value or ""


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        peer = Peer()
        try:
            await run(url, db, engine, peer)
        finally:
            peer.close()
    return scenario


def current(alias):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, TODAY, alias, TODAY)


async def run(url, db, engine, peer):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    login = await a.result("ConnectAs", "admin", PASSWORD, "10.70.0.1", "e2e-qel-hostile")
    check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
    await a.result("SetUserPrefString", "UXML_QEL_URL", "http://127.0.0.1:%d" % peer.port)
    rows = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z JOIN IPI0.I_GDP G ON G.I_ZUVO = Z.I_ZUVO AND "
                   "G.H_I_ZUVO = Z.H_I_ZUVO AND %s WHERE %s AND NOT EXISTS (SELECT 1 FROM IPI0.I_WATER W WHERE "
                   "W.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO_QEL Q WHERE Q.I_ZUVO = Z.I_ZUVO) "
                   "ORDER BY 1" % (db.hex("Z.H_I_ZUVO"), current("G"), current("Z")))
    check(rows, "%s: a demo bridge without observations" % engine)
    izuvo, key = int(rows[0][0]), bytes.fromhex(rows[0][1])
    ids = [(izuvo, key)]
    for n, event, day, _ in OBSERVATIONS:
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_WATER (I_ZUVO, H_I_ZUVO, N, C_EVENT, DT, PAR, PRIM, DATE_ND, "
                                     "DATE_KD) SELECT I_ZUVO, H_I_ZUVO, %d, %d, %s, 0, 'наблюдение %d', '1990-01-01', "
                                     "'9999-12-31' FROM IPI0.I_ZUVO WHERE I_ZUVO = %d AND DATE_ND <= '%s' AND "
                                     "DATE_KD > '%s'" % (n, event, "'%s'" % day if day else "NULL", n, izuvo, TODAY,
                                                         TODAY))

    def marks():
        return {int(n): (None if doc in (None, "", "None") else int(doc))
                for n, doc in db.rows("SELECT N, QEL_DOC_ID FROM IPI0.I_WATER WHERE I_ZUVO = %d ORDER BY 1" % izuvo)}

    def documents(kind):
        return [int(r[0]) for r in db.rows("SELECT DOC_ID FROM IPI0.I_ZUVO_QEL WHERE I_ZUVO = %d AND DOC_KIND = %d"
                                           % (izuvo, kind))]

    async def export(answers, label):
        """The records of one export and the dates of the observations the peer received."""
        peer.take()
        peer.command(cmd="script", answers=answers)
        recs = await run_job(a, BLANK20, ids)
        got = peer.take()
        check(all(r["DocKind"] == "КЭЛ.0" for r in recs), "%s, %s: sent records" % (engine, label))
        # The requests as they went out (an answer written by hand leaves the request unread
        # by the peer's SOAP stack), told apart by their dates.
        sent = [date1_of(r["body"]) for r in got]
        check(all(r["path"] == "/WAS/QEL/pu12_20/services" for r in got), "%s, %s: blank 20's port" % (engine, label))
        return [text(r["DocData"]) for r in recs], sent

    unsent = {n for n, _, day, _ in OBSERVATIONS if day}
    by_n = {n: sent for n, _, _, sent in OBSERVATIONS}
    marked = {}
    # Two hostile answers per export, each to one of the two dated observations.
    for k in range(0, len(HOSTILE), 2):
        pair = HOSTILE[k:k + 2]
        label = " and ".join(what for what, _, _ in pair)
        outcomes, sent = await export([answer for _, answer, _ in pair], label)
        check(sent == [by_n[n] for n in sorted(unsent)],
              "%s, %s: exactly the unsent observations went out: %s" % (engine, label, sent))
        check(len(outcomes) == 3 and outcomes[2] == UNDATED,
              "%s, %s: the observation without a date is not sent and its record names it: %r"
              % (engine, label, outcomes[-1][:300]))
        for (what, _, expected), outcome in zip(pair, outcomes):
            check(outcome.startswith(expected), "%s: %s is a failure: %r" % (engine, what, outcome[:300]))
        check(marks() == {1: None, 2: None, 3: None}, "%s, %s: no observation marked: %s" % (engine, label, marks()))
        check(documents(8) == [], "%s, %s: no document row kept" % (engine, label))

    # An honest answer to the first, a hostile one to the second; then the second alone.
    outcomes, sent = await export([fields(code=0, description="", docid=BIG), HOSTILE[1][1]], "one honest answer")
    check(sent == ["02.04.2024", "03.05.2024"] and outcomes[0] == "" and outcomes[1].startswith(NO_ID),
          "%s: the first accepted, the second not: %s" % (engine, [o[:80] for o in outcomes]))
    marked[1] = BIG
    check(marks() == {1: BIG, 2: None, 3: None}, "%s: the first observation marked with the service's id: %s"
          % (engine, marks()))
    check(documents(8) == [BIG], "%s: its document row kept" % engine)
    outcomes, sent = await export([fields(code=0, description="", docid=BIG + 1)], "the second honestly")
    check(sent == ["03.05.2024"], "%s: the next export sends exactly the unsent observation: %s" % (engine, sent))
    check(outcomes == ["", UNDATED], "%s: accepted and kept: %s" % (engine, [o[:80] for o in outcomes]))
    check(marks() == {1: BIG, 2: BIG + 1, 3: None}, "%s: both marked: %s" % (engine, marks()))
    outcomes, sent = await export([], "nothing left")
    check(sent == [] and outcomes == [UNDATED], "%s: nothing more is sent: %s %s" % (engine, sent, outcomes))

    # The card: code 0 only keeps nothing; an honest answer keeps its row.
    peer.take()
    peer.command(cmd="script", answers=[raw("<t:code>0</t:code>", "pu15", "PU15docResponse")])
    recs = await run_job(a, CARD, ids)
    check(len(recs) == 1 and text(recs[0]["DocData"]).startswith(NO_ID),
          "%s: the card's record carries the failure: %s" % (engine, [text(r["DocData"])[:120] for r in recs]))
    check(documents(28) == [], "%s: no card row kept" % engine)
    peer.command(cmd="script", answers=[fields(code=0, description="", docid=BIG + 5)])
    recs = await run_job(a, CARD, ids)
    check(len(recs) == 1 and text(recs[0]["DocData"]) == "" and documents(28) == [BIG + 5],
          "%s: the card accepted and kept: %s" % (engine, documents(28)))
    await ws.close()


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "qel-hostile", scenario_on, "e2e hostile documentation service")


if __name__ == "__main__":
    main()
