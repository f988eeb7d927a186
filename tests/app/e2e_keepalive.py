#!/usr/bin/python3
"""A logged-in client that is busy (its program does not read its connection for a
while, as a workstation converting a workbook or a test converting one with
LibreOffice) keeps its session: the server pings it every `PingInterval` and counts a
connection as gone only when the client's host answers nothing for `IdleTimeout`.

- A client whose program answers no WebSocket ping for three times `IdleTimeout` is
  still served afterwards, and its session row stays open.
- As root, with iproute2: a client in a network namespace of its own whose link goes
  down (its host answers nothing any more) is cut after about `IdleTimeout`, and its
  session row gets its logout time; another client goes on.

Usage: e2e_keepalive.py <zuvo-server executable>
"""
import asyncio
import json
import os
import shutil
import subprocess
import sys
import time

import websockets

from e2e_common import TIME_FACTOR, Client, check, logout_of, run_scenario

PASSWORD = "demo-pw-keepalive"
IDLE = 3 * TIME_FACTOR
SETTINGS = "[Limits]\nPingInterval=1\nIdleTimeout=%d\n" % IDLE


async def login(a, ip):
    answer = await a.result("ConnectAs", "admin", PASSWORD, ip, "e2e-keepalive")
    check(answer["items"][0] == 2, "the demo administrator is admitted from %s" % ip)
    return (await a.result("RequestUserInfo", "", "", 0, "", "", 0, "", False))["out"]["SessionId"]


def ip(*args, check_rc=True):
    return subprocess.run(["ip"] + list(args), capture_output=True, text=True, check=check_rc)


def free_link_addresses():
    """The server's and the client's addresses of a /30 link that no interface of this
    host uses: two suites at once run this test at once, and a link with the same
    addresses beside ours would take the client's packets (its host answers them with a
    reset, and the session would end at once)."""
    used = ip("-o", "-4", "addr", "show").stdout
    start = os.getpid()
    for k in range(4096):
        n = (start + k) % 4096
        net = "10.%d.%d." % (77 + n // 1024, (n // 4) % 256)
        base = 4 * (n % 4) * 16
        server, client = net + str(base + 1), net + str(base + 2)
        if (" %s/" % server) not in used and (" %s/" % client) not in used:
            return server, client
    raise OSError("no free link addresses")


# The client of the dead-host case: runs inside the namespace, logs in, says so on its
# standard output, then waits for its end without reading its connection.
NETNS_CLIENT = r"""
import asyncio, json, sys, websockets
async def main():
    ws = await websockets.connect(sys.argv[1], ping_interval=None)
    await ws.send(json.dumps({"jsonrpc": "2.0", "id": 1, "method": "ConnectAs",
                              "params": ["admin", sys.argv[2], sys.argv[3], "e2e-keepalive-dead"]}))
    answer = json.loads(await ws.recv())
    await ws.send(json.dumps({"jsonrpc": "2.0", "id": 2, "method": "RequestUserInfo",
                              "params": ["", "", 0, "", "", 0, "", False]}))
    info = json.loads(await ws.recv())
    print(answer["result"]["items"][0], info["result"]["out"]["SessionId"], flush=True)
    await asyncio.sleep(3600)
asyncio.run(main())
"""


async def dead_host(url, home, port):
    if os.geteuid() != 0 or not shutil.which("ip") or not shutil.which("unshare"):
        print("skipped: the dead host needs root, iproute2 and unshare")
        return
    tag = os.getpid() % 100000
    server_addr, client_addr = free_link_addresses()
    host_if, ns_if = "zka%dh" % tag, "zka%dn" % tag
    # The client's host: a network namespace that a process of ours holds (no named
    # namespace, so nothing is mounted and nothing outlives the test); commands go into
    # it through nsenter, which changes the network only.
    holder = subprocess.Popen(["unshare", "--net", "sleep", "3600"])
    inside = ["nsenter", "--net=/proc/%d/ns/net" % holder.pid]
    client = None
    try:
        try:
            for _ in range(100):  # until unshare has made the namespace and runs sleep
                if os.readlink("/proc/%d/ns/net" % holder.pid) != os.readlink("/proc/self/ns/net"):
                    break
                time.sleep(0.05)
            ip("link", "add", host_if, "type", "veth", "peer", "name", ns_if)
            ip("link", "set", ns_if, "netns", str(holder.pid))
            ip("addr", "add", server_addr + "/30", "dev", host_if)
            ip("link", "set", host_if, "up")
            for args in (["addr", "add", client_addr + "/30", "dev", ns_if], ["link", "set", ns_if, "up"],
                         ["link", "set", "lo", "up"]):
                subprocess.run(inside + ["ip"] + args, capture_output=True, text=True, check=True)
        except (subprocess.CalledProcessError, OSError) as e:
            print("skipped: the client's host cannot be set up here: %s" % getattr(e, "stderr", e))
            return
        client = subprocess.Popen(inside + ["/usr/bin/python3", "-c", NETNS_CLIENT,
                                            "ws://%s:%d/" % (server_addr, port), PASSWORD, client_addr], stdout=subprocess.PIPE, text=True)
        line = await asyncio.wait_for(asyncio.get_running_loop().run_in_executor(None, client.stdout.readline), 60)
        status, session = line.split()
        check(status == "2", "a client in a network namespace of its own is admitted")
        check(logout_of(home, int(session)) is None, "its session %s is open" % session)
        # Its host goes away: nothing it sends or answers reaches the server any more.
        ip("link", "set", host_if, "down")
        gone = time.monotonic()
        while logout_of(home, int(session)) is None and time.monotonic() - gone < IDLE * 10 + 30:
            await asyncio.sleep(0.2)
        took = time.monotonic() - gone
        check(logout_of(home, int(session)) is not None,
              "the connection of a host that answers nothing is cut and its session ends (%.1f s)" % took)
        check(took >= IDLE - 1, "but not before IdleTimeout (%.1f s)" % took)
    finally:
        if client:
            client.kill()
            client.wait()
        ip("link", "del", host_if, check_rc=False)
        holder.kill()
        holder.wait()


async def scenario(url, home):
    async with websockets.connect(url, max_size=None) as other_ws:
        other = Client(other_ws)
        await login(other, "10.20.30.80")
        async with websockets.connect(url, max_size=None, ping_interval=None) as ws:
            a = Client(ws)
            session = await login(a, "10.20.30.81")
            # Busy: the client's program reads nothing, so it answers none of the pings.
            time.sleep(3 * IDLE + 1)
            check(await a.result("UserID") is not None,
                  "a client that answered no ping for %d s is still served" % (3 * IDLE + 1))
            check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_SESSIONS WHERE SESSION_ID = %d "
                                                "AND USER_LOGOUT IS NULL" % session) == 1,
                  "and its session row is still open")
        await dead_host(url, home, int(url.rsplit(":", 1)[1].strip("/")))
        check(await other.result("UserID") is not None, "the other client goes on")


def main():
    run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-keepalive-", scenario, "e2e keep-alive", SETTINGS)


if __name__ == "__main__":
    main()
