#!/usr/bin/python3
"""A fake AGO-1 statistics server for the transfer's end-to-end test: the calls of
docs/ago1-server.md over JSON-RPC on WebSocket, on 127.0.0.1 at the given port.

It records every call (one JSON line per call in the log file: the connection's number,
its path and class, the method and its parameters; the method "<closed>" when a
connection ends, "<handshake>" for an opening request left unanswered) and answers from a script, a JSON
file read again at every new connection, so that the test can change it between runs:

  version        the newer server's version text ("1.0.0.89"); null: no Version call
  refusal        the older server's login answer ("" accepts)
  access_code    the newer server's access code (a Login with another fails the calls)
  refuse_record  the number (from 1) of the SaveOldSysRec call answered false
  drop_on        a method whose call (the drop_after-th, from 1) closes the connection
                 without an answer
  restore_answer the answer of RestoreDigExt: "rows" (every row of the block, in
                 reverse), or a list of integers as it is
  delay          seconds every SaveOldSysRec and RestoreDigExt waits before its answer
  silent         "handshake": a new connection is accepted and its opening request read,
                 but never answered (the WebSocket never opens)
  silent_on      a method whose call (the silent_after-th, from 1) is read and never
                 answered; "*" every method. The connection stays open until the
                 client leaves
  epoch          a new value starts the counts of the calls afresh

Usage: ago1_fake_server.py <port> <script.json> <log.jsonl>
"""
import asyncio
import json
import os
import sys
import urllib.parse

import websockets

PORT, SCRIPT, LOG = int(sys.argv[1]), sys.argv[2], sys.argv[3]
OLDER = "AGO1.OldSysServer"
NEWER = "AGO1.RestoreServer"
counts = {}
connections = 0
epoch = [None]


def script():
    with open(SCRIPT, encoding="utf-8") as f:
        return json.load(f)


def log(entry):
    # One write of the whole line on a descriptor opened for appending: the test reads
    # the log while calls come in, and a line written in pieces could be read half.
    line = (json.dumps(entry, ensure_ascii=False) + "\n").encode("utf-8")
    fd = os.open(LOG, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, line)
    finally:
        os.close(fd)


class Drop(Exception):
    pass


def silent_call(s, method):
    on = s.get("silent_on")
    return on is not None and (on == "*" or on == method) and (
        on == "*" or counts[method] >= s.get("silent_after", 1))


async def process_request(path, headers):
    """A server that takes the connection and its opening request and stays silent."""
    s = script()
    if s.get("silent") == "handshake":
        log({"conn": None, "server": urllib.parse.urlparse(path).path.lstrip("/"), "class": None,
             "method": "<handshake>", "params": []})
        await asyncio.sleep(3600)
    return None


async def handler(ws, path=None):
    global connections
    connections += 1
    conn = connections
    path = getattr(ws, "path", path) or "/"
    url = urllib.parse.urlparse(path)
    name = url.path.lstrip("/")
    cls = urllib.parse.parse_qs(url.query).get("class", [""])[0]
    s = script()
    if s.get("epoch") != epoch[0]:
        epoch[0] = s.get("epoch")
        counts.clear()
    state = {"code": None}
    try:
        async for frame in ws:
            req = json.loads(frame)
            method, params = req.get("method"), req.get("params", [])
            counts[method] = counts.get(method, 0) + 1
            log({"conn": conn, "server": name, "class": cls, "method": method, "params": params})
            if s.get("drop_on") == method and counts[method] >= s.get("drop_after", 1):
                raise Drop()
            if silent_call(s, method):
                await ws.wait_closed()
                break
            try:
                result = await answer(s, state, name, method, params)
                reply = {"jsonrpc": "2.0", "id": req["id"], "result": result}
            except KeyError as e:
                reply = {"jsonrpc": "2.0", "id": req["id"], "error": {"code": -32601, "message": str(e)}}
            except ValueError as e:
                reply = {"jsonrpc": "2.0", "id": req["id"], "error": {"code": -32000, "message": str(e)}}
            await ws.send(json.dumps(reply, ensure_ascii=False))
    except Drop:
        ws.transport.abort()
    except websockets.ConnectionClosed:
        pass
    log({"conn": conn, "server": name, "class": cls, "method": "<closed>", "params": []})


async def answer(s, state, name, method, params):
    if name == NEWER:
        if method == "Version":
            if s.get("version") is None:
                raise KeyError("Version")
            return s["version"]
        if method == "Login":
            state["code"] = params[0]
            return None
        if state["code"] != s.get("access_code"):
            raise ValueError("Неверный код доступа")
        if method in ("StartRestore", "EndRestore"):
            return None
        if method == "RestoreDigExt":
            await asyncio.sleep(s.get("delay", 0))
            rows = params[0]
            want = s.get("restore_answer", [-2])
            return list(reversed(range(len(rows)))) if want == "rows" else want
    elif name == OLDER:
        if method == "Login":
            return s.get("refusal", "")
        if method == "set_DecimalSeparator":
            return None
        if method == "SaveOldSysRec":
            await asyncio.sleep(s.get("delay", 0))
            return counts[method] != s.get("refuse_record")
    raise KeyError(method)


async def main():
    async with websockets.serve(handler, "127.0.0.1", PORT, max_size=None, process_request=process_request):
        print("listening", flush=True)
        await asyncio.Future()


asyncio.run(main())
