#!/usr/bin/python3
"""Stored scheme pictures that cannot be read, on the cards over the wire, spoken by a
WebSocket client that is not ours (python3-websockets), on SQLite and on PostgreSQL
(ZUVO_TEST_PG names the cluster), with [Limits] PictureTimeout of 300 ms:

- three demo bridges get schemes of their own: a cut GIF, 2 KB of bytes of no known
  format with a "line" longer than 1 KB (such a picture was read as a drawing whose
  reading never ended), and a DXF drawing whose reading takes longer than the limit;
- "Карточка" over the three ends: one card per bridge, and GetAdditionalErrorInfo
  names the two pictures that could not be read, each with its card and the reason
  (the unknown bytes are no picture, which is no notice);
- the document object "Карточка" converts the cards into vector pages: pdftotext of
  each first page holds the card's title; the notices are there after the conversion;
- "Карточка КЭЛ тест" builds the requests (the placeholder in place of the pictures)
  and says the same in GetAdditionalErrorInfo;
- the server then stops on SIGTERM (the run's end checks it).

Usage: e2e_card_pictures.py <zuvo-server executable>
"""
import asyncio
import base64
import datetime
import os
import subprocess
import sys
import tempfile

import websockets

from e2e_common import Client, as_bytes, check, run_on_both_engines, structure_array
from e2e_packets import read_packet

PASSWORD = "demo-pw-cards-70"
DATE = datetime.date(2025, 6, 20)
CARDS_INDEX = 14
CR_OK, DF_METAFILE = 0, 4
SETTINGS = "[Limits]\nPictureTimeout=300\n"

CUT_GIF = b"GIF89a" + b"\x10\x00\x10\x00\x80\x00\x00" + b"\x00" * 60
UNKNOWN = b"Z" * 1500 + b"\n" + b"0\n" * 274
EDGE = b"72\n1\n10\n0\n20\n0\n11\n1\n21\n1\n"
SLOW_DXF = (b"0\nSECTION\n2\nENTITIES\n0\nHATCH\n93\n1\n" + EDGE * 20000 + b"0\nHATCH\n" * 50000 +
            b"0\nENDSEC\n0\nEOF\n")


def current(alias):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, DATE.isoformat(), alias, DATE.isoformat())


async def run_job(a, name, ids):
    answer = await a.result("RequestDocument", name, ids, 0)
    check(answer is None or answer == {"$type": "empty"}, "%s: RequestDocument returns at once" % name)
    for _ in range(12000):
        if await a.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("%s: the job did not end within two minutes" % name)
    return await a.result("ThreadResult")


def records_of(result):
    ok = isinstance(result, dict) and result.get("$type") == "bytes"
    check(ok, "a record set%s" % ("" if ok else ": %s" % str(result)[:300]))
    _, fields, rows = read_packet(as_bytes(result))
    names = [f["name"] for f in fields]
    return [dict(zip(names, values)) for _, values in rows]


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws = await websockets.connect(url, max_size=None)
        a = Client(ws)
        answer = await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.70", "e2e-card-pictures")
        check(answer["items"][0] == 2, "%s: admin is admitted" % engine)
        days = (DATE - datetime.date(1899, 12, 30)).days
        await a.result("set_CurrentDate", {"$type": "date", "value": DATE.isoformat() + "T00:00:00.000", "days": days})
        rows = db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO FROM IPI0.I_ZUVO Z, IPI0.I_GDP P WHERE %s AND %s AND "
                       "P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO AND (Z.C_ZUVO BETWEEN 10 AND 55 OR "
                       "Z.C_ZUVO IN (80, 90, 100)) ORDER BY 1" % (db.hex("Z.H_I_ZUVO"), current("Z"), current("P")))
        check(len(rows) >= 3, "%s: three demo bridges with a card" % engine)
        chosen = [(int(r[0]), bytes.fromhex(r[1]), str(r[2])) for r in rows[:3]]
        for (sid, key, _), picture in zip(chosen, (CUT_GIF, UNKNOWN, SLOW_DXF)):
            await a.result("ExecuteSQLParams", "DELETE FROM IPI0.I_CXEMA WHERE I_ZUVO = :Z AND N = 1", [3, sid])
            await a.result("ExecuteSQLParams", "INSERT INTO IPI0.I_CXEMA (I_ZUVO, H_I_ZUVO, N, CXEMA, DATE_ND, DATE_KD) "
                           "SELECT I_ZUVO, H_I_ZUVO, 1, :P, '1990-01-01', '9999-12-31' FROM IPI0.I_ZUVO WHERE "
                           "I_ZUVO = :Z AND DATE_ND <= '%s' AND DATE_KD > '%s'" % (DATE.isoformat(), DATE.isoformat()),
                           [15, {"$type": "bytes", "base64": base64.b64encode(picture).decode()}, 3, sid])
            stored = db.rows("SELECT LENGTH(CXEMA) FROM IPI0.I_CXEMA WHERE I_ZUVO = %d AND N = 1" % sid)
            check([int(r[0]) for r in stored] == [len(picture)], "%s: the scheme of %d stored" % (engine, sid))
        request = structure_array([(sid, key) for sid, key, _ in chosen])
        gif_notice = "Карточка №%s: Рисунок в формате GIF поврежден" % chosen[0][2]
        dxf_notice = "Карточка №%s: Рисунок в формате DXF не прочитан за отведенное время (300 мс)" % chosen[2][2]

        # Printed: every card, and the notices of the two pictures, nothing of the unknown bytes.
        records = records_of(await run_job(a, "Карточка", request))
        check([r["DocName"] for r in records] == ["Карточка №%s" % n for _, _, n in chosen],
              "%s: one card per bridge: %s" % (engine, [r["DocName"] for r in records]))
        info = await a.result("GetAdditionalErrorInfo")
        check(info == gif_notice + "\r\n" + dxf_notice, "%s: the notices of the cards: %r" % (engine, info))

        # The document object converts the cards into pages; the notices are there.
        docs = (await a.result("Objects", await a.result("InitializeDocuments")))["id"]
        doc = (await a.result("#%d.Documents" % docs, CARDS_INDEX))["id"]
        await a.result("#%d.CreateDocument" % doc, request, None, DF_METAFILE)
        for _ in range(12000):
            if await a.result("#%d.Progress" % doc) == -9999:
                break
            await asyncio.sleep(0.01)
        check(await a.result("#%d.DataResult" % doc) == CR_OK, "%s: the cards convert into pages" % engine)
        pages = {}
        for i in range(await a.result("#%d.DataElementsCount" % doc)):
            e = (await a.result("#%d.DataElements" % doc, i))["id"]
            pages[await a.result("#%d.Caption" % e)] = as_bytes(await a.result("#%d.Data" % e))
        folder = tempfile.mkdtemp(prefix="card-pictures-", dir=home)
        for sid, _, number in chosen:
            pdf = pages.get("Карточка №%s, стр.1" % number)
            check(pdf is not None and pdf[:4] == b"%PDF", "%s: the first page of card %s" % (engine, number))
            path = os.path.join(folder, "%d.pdf" % sid)
            with open(path, "wb") as f:
                f.write(pdf)
            text = subprocess.run(["pdftotext", path, "-"], check=True, capture_output=True, text=True).stdout
            check("Карточка №%s." % number in " ".join(text.split()), "%s: card %s rendered" % (engine, number))
        info = await a.result("GetAdditionalErrorInfo")
        check(info == gif_notice + "\r\n" + dxf_notice, "%s: the notices after the conversion: %r" % (engine, info))

        # The requests: built, the notices the same.
        records = records_of(await run_job(a, "Карточка КЭЛ тест", request))
        check(len(records) == 3 and all(r["DocKind"] == "КЭЛ.1" for r in records),
              "%s: one test record per card" % engine)
        info = await a.result("GetAdditionalErrorInfo")
        check(info == gif_notice + "\r\n" + dxf_notice, "%s: the notices of the requests: %r" % (engine, info))
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "card-pictures", scenario_on, "e2e card pictures",
                        settings=SETTINGS)


if __name__ == "__main__":
    main()
