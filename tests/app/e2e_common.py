"""Shared pieces of the end-to-end tests: a free port, waiting for the server, and a
minimal JSON-RPC client over a websockets connection."""
import json
import socket
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, proc, seconds=180):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            raise SystemExit("the server ended early with code %s" % proc.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.2)
    raise SystemExit("the server did not open port %d" % port)


class Client:
    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0

    async def call(self, method, *params):
        self.next_id += 1
        await self.ws.send(json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method,
                                       "params": list(params)}))
        answer = json.loads(await self.ws.recv())
        assert answer.get("id") == self.next_id, answer
        return answer

    async def result(self, method, *params):
        answer = await self.call(method, *params)
        assert "result" in answer, answer
        return answer["result"]


def check(condition, text):
    if not condition:
        raise AssertionError(text)
    print("ok:", text)
