#!/usr/bin/python3
"""Document transfer in packets end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL:
the server starts on a temporary home with the demo data (Limits/MaxDocumentSize set to
1 MB), the demo administrator logs in and

- loads the passport note the demo data keeps for a structure, in small packets;
- saves a document of every byte value in packets (one character per byte, Windows-1251
  with 0x98 as U+0098, as docs/protocol.md says), commits it into the structure's row of
  IPI0.I_FILE and, from a second connection, loads it back byte for byte;
- a table name with SQL in it, a column that is no BLOB, a key that names no row, a
  call out of order and a document past the limit each fail with the system's message,
  and the document pushed before them is still committed afterwards.

Usage: e2e_transfer.py <zuvo-server executable>
"""
import base64
import os
import random
import subprocess
import sys

import websockets

from e2e_common import Client, check, on_private_pg_database, run_scenario
from e2e_table_data import read_packet

PASSWORD = "demo-pw-21"
LIMIT = 1 << 20


def byte_char(b):
    try:
        return bytes([b]).decode("cp1251")
    except UnicodeDecodeError:
        return chr(b)  # 0x98, which the code page leaves unassigned


TO_CHAR = [byte_char(b) for b in range(256)]
TO_BYTE = {c: b for b, c in enumerate(TO_CHAR)}


def encode(data):
    return "".join(TO_CHAR[b] for b in data)


def decode(text):
    return bytes(TO_BYTE[c] for c in text)


def key_pairs(i_zuvo, h_i_zuvo, n):
    """The key values as the pair array: ftInteger 3, ftBytes 12."""
    return [3, i_zuvo, 12, {"$type": "bytes", "base64": base64.b64encode(h_i_zuvo).decode()}, 3, n]


async def load(a, key, packet):
    size = await a.result("StartDocumentLoad", "IPI0.I_FILE", "DOCUMENT", "I_ZUVO;H_I_ZUVO;N", key)
    out = b""
    while True:
        text = await a.result("PopDocumentData", packet)
        out += decode(text)
        if len(text) < packet:
            break
    check(await a.result("PopDocumentData", packet) == "", "nothing is left after the end")
    check(await a.result("FinalizeDocumentLoad") == 0, "FinalizeDocumentLoad answers 0")
    return size, out


async def error_of(a, method, *params):
    answer = await a.call(method, *params)
    assert "error" in answer, answer
    assert answer["error"]["code"] == -32000, answer
    return answer["error"]["message"]


async def scenario(url, home):
    async with websockets.connect(url, max_size=None) as ws:
        a = Client(ws)
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.70", "e2e-transfer")
        check(login["items"][0] == 2, "the demo administrator is admitted")

        packet = await a.result("QueryExecute", "SELECT I_ZUVO, H_I_ZUVO, N FROM IPI0.I_FILE ORDER BY I_ZUVO", None)
        _, _, rows = read_packet(base64.b64decode(packet["base64"]))
        check(len(rows) >= 2, "the demo data keeps documents of structures")
        first = key_pairs(*rows[0][1])
        second = key_pairs(*rows[1][1])

        size, note = await load(a, first, 5)
        check(size == len(note) and note.decode("cp1251").startswith("Паспорт сооружения №"),
              "the demo passport note loads in packets of 5: %r" % note[:40])

        document = bytes(range(256)) * 64 + bytes(random.Random(7).getrandbits(8) for _ in range(50000))
        check(await a.result("StartDocumentSave") == 0, "StartDocumentSave answers 0")
        for at in range(0, len(document), 20000):
            chunk = document[at:at + 20000]
            check(await a.result("PushDocumentData", encode(chunk)) == len(chunk),
                  "a packet of %d bytes is appended" % len(chunk))

        # Refusals that leave the pushed document alone.
        message = await error_of(a, "CommitDocument", "IPI0.I_FILE SET N = 0 --", "I_ZUVO", first, "DOCUMENT")
        check(message == "Таблица IPI0.I_FILE SET N = 0 -- не найдена в базе данных",
              "a table name with SQL in it is refused: %s" % message)
        message = await error_of(a, "CommitDocument", "IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", first, "FOLDER")
        check(message == "Поле FOLDER таблицы IPI0.I_FILE не является полем BLOB",
              "a column that is no BLOB is refused: %s" % message)
        message = await error_of(a, "CommitDocument", "IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", second[:5] + [999],
                                 "DOCUMENT")
        check(message.startswith("Запись таблицы IPI0.I_FILE с ключом I_ZUVO = %d" % second[1])
              and message.endswith("N = 999 не найдена: документ не сохранен"),
              "a key that names no row is refused: %s" % message)
        message = await error_of(a, "PopDocumentData", 10)
        check(message == "Операция PopDocumentData недоступна: загрузка документа не начата "
                         "(сначала вызовите StartDocumentLoad)", "a pop while saving is refused: %s" % message)

        check(await a.result("CommitDocument", "IPI0.I_FILE", "I_ZUVO;H_I_ZUVO;N", second, "DOCUMENT") == 0,
              "the document is committed after the refusals")
        message = await error_of(a, "PushDocumentData", "x")
        check(message.startswith("Операция PushDocumentData недоступна: сохранение документа не начато"),
              "a push after the commit is refused: %s" % message)

        # Past the limit of kem3.ini.
        await a.result("StartDocumentSave")
        await a.result("PushDocumentData", "a" * (LIMIT - 10))
        message = await error_of(a, "PushDocumentData", "b" * 11)
        check(message == "Размер документа превышает допустимый (%d байт)" % LIMIT,
              "a packet past the limit is refused: %s" % message)
        check(await a.result("PushDocumentData", "c" * 10) == 10, "up to the limit the packets go on")

    async with websockets.connect(url, max_size=None) as ws:
        b = Client(ws)
        await b.result("ConnectAs", "admin", PASSWORD, "10.20.30.71", "e2e-transfer-2")
        size, back = await load(b, second, 65536)
        check(size == len(document) and back == document,
              "another session loads the %d bytes back, byte for byte" % len(document))
        size, note_again = await load(b, first, 1000)
        check(note_again == note, "the first structure's note is untouched")


def main():
    server = sys.argv[1]
    limits = "\n[Limits]\nMaxDocumentSize=%d\n" % LIMIT
    run_scenario(server, PASSWORD, "zuvo-e2e-transfer-", scenario, "e2e transfer on SQLite", limits)
    on_private_pg_database("zuvo_e2e_transfer", lambda conninfo, settings: run_scenario(
        server, PASSWORD, "zuvo-e2e-transfer-pg-", scenario, "e2e transfer on PostgreSQL", limits + settings))


if __name__ == "__main__":
    main()
