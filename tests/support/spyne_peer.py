#!/usr/bin/python3
"""A SOAP peer for the tests: a real SOAP stack (spyne) on a free loopback port.

    spyne_peer.py SERVICES.py [--tls CERT KEY] [ARGS...]

SERVICES.py defines the services the peer serves: a function build(peer, args) that
returns a dict from URL path to a WSGI application (usually a spyne WsgiApplication
whose in-protocol validates every envelope against its schema). Its service methods
ask peer.answer(ctx) what to answer and call peer.record_fields(ctx, fields) with what
they read.

The peer prints one JSON line {"port": N} when it listens, then obeys JSON commands on
its standard input, one per line, answering each with one JSON line:
  {"cmd": "script", "answers": [A, ...]}  queue answers for the next requests, in order
  {"cmd": "default", "answer": A}         the answer when the queue is empty
  {"cmd": "records"}                      every request received so far, oldest first
  {"cmd": "clear"}                        forget the records and the queue
  {"cmd": "quit"}
An answer A is a dict:
  {"fields": {...}}                 the service answers its response with these fields
  {"fault": "Server", "text": "..."}  a SOAP fault
  {"status": 500, "body": "..."}    this HTTP status and body, without SOAP processing
  {"raw": "..."}                    status 200 with this body, without SOAP processing
and any of them may carry "delay": seconds to wait before answering.
A record: {"path", "soapaction", "content_type", "body" (the request as text),
"fields" (what the service read, when the envelope passed validation), "status" and
"response" (what the peer answered)}.
"""

import json
import importlib.util
import socketserver
import ssl
import sys
import threading
import time
from wsgiref.simple_server import WSGIRequestHandler, WSGIServer, make_server


class _QuietHandler(WSGIRequestHandler):
    def log_message(self, *args):
        pass


class _ThreadingServer(socketserver.ThreadingMixIn, WSGIServer):
    daemon_threads = True


class Peer:
    def __init__(self):
        self._lock = threading.Lock()
        self._queue = []
        self._default = {"fields": {"code": 0, "description": "", "docid": 1}}
        self._records = []

    # Called by the services.
    def answer(self, ctx):
        return ctx.transport.req_env["peer.answer"]

    def record_fields(self, ctx, fields):
        ctx.transport.req_env["peer.record"]["fields"] = fields

    # The WSGI front: records the exchange, applies the HTTP-level answers.
    def wsgi(self, routes):
        def app(environ, start_response):
            length = int(environ.get("CONTENT_LENGTH") or 0)
            body = environ["wsgi.input"].read(length)
            record = {
                "path": environ.get("PATH_INFO", ""),
                "soapaction": environ.get("HTTP_SOAPACTION"),
                "content_type": environ.get("CONTENT_TYPE"),
                "body": body.decode("utf-8", "replace"),
            }
            with self._lock:
                answer = self._queue.pop(0) if self._queue else self._default
                self._records.append(record)
            if answer.get("delay"):
                time.sleep(float(answer["delay"]))
            if "status" in answer or "raw" in answer:
                status = int(answer.get("status", 200))
                out = (answer.get("body") if "status" in answer else answer["raw"]).encode("utf-8")
                record["status"] = status
                record["response"] = out.decode("utf-8")
                start_response("%d %s" % (status, "Peer"), [("Content-Type", "text/html; charset=utf-8"),
                                                             ("Content-Length", str(len(out)))])
                return [out]
            target = routes.get(record["path"])
            if target is None:
                start_response("404 Not Found", [("Content-Type", "text/plain")])
                record["status"] = 404
                return [b"no such service"]
            environ["peer.answer"] = answer
            environ["peer.record"] = record
            import io
            environ["wsgi.input"] = io.BytesIO(body)
            captured = {}

            def capture(status, headers, exc_info=None):
                captured["status"] = int(status.split()[0])
                return start_response(status, headers, exc_info)

            chunks = list(target(environ, capture))
            out = b"".join(chunks)
            record["status"] = captured.get("status")
            record["response"] = out.decode("utf-8", "replace")
            return [out]
        return app

    def command(self, line):
        cmd = json.loads(line)
        name = cmd.get("cmd")
        with self._lock:
            if name == "script":
                self._queue.extend(cmd["answers"])
                return {"ok": True}
            if name == "default":
                self._default = cmd["answer"]
                return {"ok": True}
            if name == "records":
                return {"records": list(self._records)}
            if name == "clear":
                self._records.clear()
                self._queue.clear()
                return {"ok": True}
        return {"error": "unknown command %r" % name}


def _load(path):
    spec = importlib.util.spec_from_file_location("peer_services", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    args = sys.argv[1:]
    services = _load(args.pop(0))
    tls = None
    if args[:1] == ["--tls"]:
        tls = (args[1], args[2])
        args = args[3:]
    peer = Peer()
    routes = services.build(peer, args)
    server = make_server("127.0.0.1", 0, peer.wsgi(routes), server_class=_ThreadingServer,
                         handler_class=_QuietHandler)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"port": server.server_port}), flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        if json.loads(line).get("cmd") == "quit":
            break
        print(json.dumps(peer.command(line), ensure_ascii=False), flush=True)
    server.shutdown()


if __name__ == "__main__":
    main()
