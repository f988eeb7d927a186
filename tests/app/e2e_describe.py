#!/usr/bin/python3
"""The server's description of itself, end to end, by a WebSocket client that is not
ours (python3-websockets): before any login `rpc.discover` answers an OpenRPC 1.2
document that

- has the OpenRPC shape, lists each operation once with its arguments (name, schema,
  whether required, var/out mode), what it answers and whether it needs a login;
- agrees with the server's behaviour: every operation it marks as needing a login
  refuses an anonymous caller, and one sent too few arguments is refused as such;
- is what `zuvo-server --describe` prints, and renders to exactly the operation
  reference committed in docs/protocol.md.

Usage: e2e_describe.py <zuvo-server executable>
"""
import json
import os
import sys

import websockets

from e2e_common import Client, check, run_scenario

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import protocol_reference  # noqa: E402

PASSWORD = "demo-pw-11"
SERVER = sys.argv[1]


def check_shape(doc):
    check(doc.get("openrpc", "").startswith("1.2."), "an OpenRPC 1.2 document")
    check(doc["info"]["title"] and doc["info"]["version"], "with its title and version")
    schemas = doc["components"]["schemas"]
    names = set()
    for m in doc["methods"]:
        assert isinstance(m["name"], str) and m["name"], m
        assert m["name"].upper() not in names, m["name"]
        names.add(m["name"].upper())
        assert m["paramStructure"] == "by-position", m
        assert m["x-session"] in ("any", "admitted", "editor", "administrator"), m
        assert m["result"]["name"] and isinstance(m["result"]["schema"], dict), m
        optional = False
        for p in m["params"]:
            assert set(p) >= {"name", "schema", "required", "x-mode"}, p
            assert p["x-mode"] in ("in", "var", "out"), p
            # Only the arguments at the end may be left out.
            assert not (optional and p["required"]), (m["name"], p)
            optional = optional or not p["required"]
    text = json.dumps(doc)
    for ref in set(_refs(doc)):
        assert ref.startswith("#/components/schemas/") and ref.rsplit("/", 1)[1] in schemas, ref
    check(len(names) == len(doc["methods"]) and len(text) > 1000, "%d operations, each once" % len(names))
    for needed in ("CONNECTAS", "CURRENTDATE", "SET_CURRENTDATE", "GETDECIMALSEPARATOR", "QUERYEXECUTE",
                   "AS_APPLYUPDATES"):
        check(needed in names, "%s is described" % needed)


def _refs(v):
    if isinstance(v, dict):
        for k, x in v.items():
            if k == "$ref":
                yield x
            else:
                yield from _refs(x)
    elif isinstance(v, list):
        for x in v:
            yield from _refs(x)


async def scenario(url, home):
    async with websockets.connect(url, max_size=None) as ws:
        c = Client(ws)
        doc = await c.result("rpc.discover")
        check_shape(doc)

        # What it says of each operation holds on the wire.
        refused = 0
        for m in doc["methods"]:
            required = sum(1 for p in m["params"] if p["required"])
            if m["x-session"] != "any":
                answer = await c.call(m["name"], *([None] * required))
                assert "error" in answer and "не вошел в систему" in answer["error"]["message"], (m["name"], answer)
                refused += 1
            if required:
                answer = await c.call(m["name"], *([None] * (required - 1)))
                assert answer.get("error", {}).get("code") == -32602, (m["name"], answer)
        check(refused > 20, "%d operations that need a login refuse an anonymous caller" % refused)
        bad = await c.call("rpc.discover", 1)
        check(bad["error"]["code"] == -32602, "rpc.discover takes no arguments")

        # The same after a login.
        login = await c.result("ConnectAs", "admin", PASSWORD)
        check(login["items"][0] == 2, "the administrator logs in")
        check(await c.result("rpc.discover") == doc, "the same description after a login")

    check(protocol_reference.describe(SERVER) == doc, "zuvo-server --describe prints what rpc.discover answers")
    reference = protocol_reference.render(doc)
    if reference != protocol_reference.committed():
        raise AssertionError("docs/protocol.md: the operation reference differs from the server's description; "
                             "run scripts/protocol_reference.py --update " + SERVER)
    check(True, "the operation reference in docs/protocol.md is the server's description")


def main():
    run_scenario(SERVER, PASSWORD, "zuvo-e2e-describe-", scenario, "e2e describe")


if __name__ == "__main__":
    main()
