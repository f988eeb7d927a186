#!/usr/bin/python3
"""Client updates end to end, spoken by a WebSocket client that is not ours
(python3-websockets). The update folder is served by the test FTP server
(tests/support/fake_ftp_server.py), which cuts the first download of the update half-way.
A client, before it logs in,

- asks IsNewer with a version one day older than the update's: true; the server has
  fetched the update (resuming the cut download where it stopped, REST), and the client
  gets its size and reads it in packets of 10,240 bytes into a file identical to the one
  on the update server; with the update's own version the answer is false;
- names a kind of client that does not exist and is refused;
- after the update server puts up a newer update whose checksum does not match its
  index, is refused with the system's message, and the copy it read before is still
  served;
- cannot have the server run an installer of its naming.

Then, on a second server, the update folder also holds a newer installer of the server:
the first client is told the server is being updated (the installer, a script of the
test, is started with " /AAUTOINSTALL "), and an administrator's InstallUpdates starts it
again with "/AUTOINSTALL" and ends the server.

Last, on a third server, the Сарвино update folder holds a newer executable of the
sibling Сарвино server, which runs on the computer from the file kem3.ini registers (a
program of the test that carries a version resource): a Сарвино client (kind 2) is told
the server is being updated; the running sibling has been stopped and its file replaced
by the new one; asked again, the client gets its answer.

Usage: e2e_client_updates.py <zuvo-server executable>
"""
import asyncio
import base64
import hashlib
import os
import random
import struct
import subprocess
import sys
import time

import websockets

from e2e_common import Client, check, free_port, run_scenario, start_server, stop_server, temp_dir

PASSWORD = "demo-pw-25u"
HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_FTP = os.path.join(HERE, "..", "..", "support", "fake_ftp_server.py")
UPDATE = "KemZuvo3_client_update.exe"


def put(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def index_line(data, name):
    return ("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)).encode()


def wait_for_file(path, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and open(path).read().strip():
            return open(path).read().strip()
        time.sleep(0.1)
    return ""


def self_update(server, root, folder, port):
    home = temp_dir("zuvo-e2e-selfupdate-")
    marker = os.path.join(home, "installer-ran.txt")
    script = ("#!/bin/sh\necho \"$@\" >> '%s'\n" % marker).encode()
    client = b"client"
    put(folder, "version", b"05.12.2026\r\n6")
    put(folder, UPDATE, client)
    put(folder, "version.ser", b"9.000")
    put(folder, "KemZuvo3_server_update.exe", script)
    put(folder, "SHA256SUMS", index_line(client, UPDATE) + index_line(script, "KemZuvo3_server_update.exe"))
    with open(os.path.join(home, "zuvorecord.ini"), "w") as f:
        f.write("[ZuvoRecord]\nZuvoRecord=1\n")
    with open(os.path.join(home, "kem3.ini"), "w") as f:
        f.write("[Connection]\nPassword=%s\nExportsFtpPort=%d\nUpdates=ftp://upd:ftp-secret@127.0.0.1:%d/zuvo\n"
                "[Limits]\nUpdateRetryDelay=10\n" % (PASSWORD, free_port(), port))
    proc, client_port = start_server(server, home)

    async def scenario():
        async with websockets.connect("ws://127.0.0.1:%d/" % client_port, max_size=None) as ws:
            a = Client(ws)
            pending = await a.call("IsNewer", 20261204)
            check("error" in pending and pending["error"]["data"]["class"] == "EServerUpdatesPending" and
                  pending["error"]["message"] == "Выполняется обновление сервера приложений.\r\n"
                  "Попробуйте подключиться через несколько минут.",
                  "a newer server update is being installed: %r" % pending)
            check(wait_for_file(marker) == "/AAUTOINSTALL", "the confirmed installer was started")
            os.remove(marker)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.73", "e2e-selfupdate")
            check(login["items"][0] == 2, "the demo administrator is admitted")
            await a.result("InstallUpdates", "D:\\Updates\\KemZuvo3_server_update.exe")
            check(wait_for_file(marker) == "/AUTOINSTALL", "InstallUpdates started the server's own installer")
    try:
        asyncio.run(scenario())
        proc.wait(timeout=30)
        check(proc.returncode == 0, "and the server ended (code %s)" % proc.returncode)
    finally:
        if proc.poll() is None:
            stop_server(proc)
    print("the server's own update end to end: all checks passed")


def version_resource(a, b, c, d):
    """A version resource as a Windows executable holds it: VS_VERSIONINFO, its key and
    the fixed file info of the file version a.b.c.d."""
    key = "VS_VERSION_INFO\0".encode("utf-16-le") + b"\0\0"
    info = struct.pack("<IIII", 0xFEEF04BD, 0x10000, (a << 16) | b, (c << 16) | d) + bytes(36)
    return struct.pack("<HHH", 92, 52, 0) + key + info


def sibling_program(name, marker, version):
    """The sibling server of the test: runs until it is told to end, noting both."""
    script = ("#!/bin/sh\ntrap 'echo %s stopped >> \"%s\"; exit 0' TERM\necho %s started >> '%s'\n"
              "while :; do sleep 0.05; done\nexit 0\n" % (name, marker, name, marker)).encode()
    return script + version_resource(*version)


def sibling_update(server):
    root = temp_dir("zuvo-e2e-sarv-")
    folder = os.path.join(root, "sarv")
    os.makedirs(folder)
    installed = os.path.join(root, "Kem_Sarv_server.exe")
    marker = os.path.join(root, "sibling.txt")
    with open(installed, "wb") as f:
        f.write(sibling_program("old", marker, (3, 5, 0, 1)))
    os.chmod(installed, 0o750)
    newer = sibling_program("new", marker, (3, 5, 0, 2))
    put(folder, "kem_sarv.ser", b"3050002")
    put(folder, "Kem_Sarv_server.exe", newer)
    put(folder, "SHA256SUMS", index_line(newer, "Kem_Sarv_server.exe"))
    sibling = subprocess.Popen(["/bin/sh", installed])
    try:
        if not wait_for_file(marker):
            raise AssertionError("the sibling server of the test did not start")

        async def scenario(url, home):
            async with websockets.connect(url, max_size=None) as ws:
                a = Client(ws)
                pending = await a.call("IsNewerEx", 2, 20261204)
                check("error" in pending and pending["error"]["data"]["class"] == "EServerUpdatesPending",
                      "a Сарвино client is told its server is being updated: %r" % pending)
                check(sibling.wait(timeout=10) == 0, "the running sibling server was stopped")
                with open(marker) as f:
                    check(f.read() == "old started\nold stopped\n", "it ended as it is told to")
                with open(installed, "rb") as f:
                    check(f.read() == newer, "its executable is the new one, whole")
                check(os.stat(installed).st_mode & 0o777 == 0o750, "with the permissions it had")
                again = await a.call("IsNewerEx", 2, 20261204)
                check("result" in again and again["result"] is False,
                      "asked again, the client gets its answer: %r" % again)
            with open(os.path.join(home, "zuvo_updsrv.log"), encoding="utf-8") as f:
                log = f.read()
            check("Проверка версии обновления: версия 3050002" in log and "Загрузка обновления" not in log,
                  "the second check found the server current and downloaded nothing: %s" % log)

        run_scenario(server, PASSWORD, "zuvo-e2e-sarv-", scenario, "the sibling server's update end to end",
                     "UpdatesSARV=%s\n[SarvServer]\nExecutable=%s\n" % (folder, installed))
    finally:
        if sibling.poll() is None:
            sibling.kill()
            sibling.wait()


def main():
    server = sys.argv[1]
    root = temp_dir("zuvo-e2e-updates-ftp-")
    folder = os.path.join(root, "zuvo")
    os.makedirs(folder)
    rng = random.Random(25)
    update = bytes(rng.getrandbits(8) for _ in range(25000))
    put(folder, "version", b"05.12.2026\r\n25000")
    put(folder, UPDATE, update)
    put(folder, "SHA256SUMS", index_line(update, UPDATE))
    log = os.path.join(root, "commands.log")
    ftp = subprocess.Popen(["/usr/bin/python3", FAKE_FTP, root, log, "--user", "upd", "--password", "ftp-secret",
                            "--cut", "%s:12500" % UPDATE], stdout=subprocess.PIPE)
    port = int(ftp.stdout.readline())

    async def scenario(url, home):
        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            check(await a.result("IsNewer", 20261204) is True, "a client one day older is told of the update")
            with open(log) as f:
                commands = f.read().splitlines()
            check("REST 12500" in commands and commands.count("RETR %s" % UPDATE) == 2,
                  "the cut download went on from where it stopped: %r" % commands[-8:])
            size = await a.result("GetUpdateSize", 0)
            check(size == 25000, "GetUpdateSize answers the update's size")
            got = b""
            sizes = []
            pos = 0
            while True:
                packet = await a.result("GetUpdatePacketEx", 0, pos)
                if packet == {"$type": "empty"}:
                    break
                check(packet.get("$type") == "bytes" and packet.get("low") == 1,
                      "the packet at %d is a byte array indexed from 1" % pos)
                data = base64.b64decode(packet["base64"])
                sizes.append(len(data))
                got += data
                pos += 10240
            check(got == update and sizes == [10240, 10240, 4520],
                  "the packets reassemble the file of the update server (%r)" % sizes)
            old = await a.result("GetUpdatePacket", 0)
            check(base64.b64decode(old["base64"]) == update[:10240], "GetUpdatePacket reads the same update")
            check(await a.result("IsNewerEx", 0, 20261205) is False, "the update's own version is not older")

            bad = await a.call("IsNewerEx", 5, 1)
            check("error" in bad and bad["error"]["message"] == "Неизвестный вид клиента: 5",
                  "an unknown kind of client is refused: %r" % bad)

            put(folder, "version", b"08.12.2026\r\n25000")
            put(folder, UPDATE, bytes(reversed(update)))
            refused = await a.call("IsNewer", 20261205)
            check("error" in refused and refused["error"]["message"] ==
                  "Контрольная сумма файла обновления %s не совпадает с указанной в индексе SHA256SUMS: "
                  "обновление отклонено" % UPDATE, "an update that does not match its checksum is refused: %r" % refused)
            again = await a.result("GetUpdatePacketEx", 0, 0)
            check(base64.b64decode(again["base64"]) == update[:10240], "the copy read before is still served")

            denied = await a.call("InstallUpdates", "/bin/sh")
            check("error" in denied, "InstallUpdates needs a login: %r" % denied)
            login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.72", "e2e-updates")
            check(login["items"][0] == 2, "the demo administrator is admitted")
            denied = await a.call("InstallUpdates", "/bin/sh")
            check("error" in denied and "установка отклонена" in denied["error"]["message"],
                  "a path the client names is not run: %r" % denied)
            check(await a.result("GetUpdateSize", 0) == 25000, "the server goes on serving the update it has")
        with open(os.path.join(home, "kem3.ini"), encoding="utf-8") as f:
            check("ftp-secret" in f.read(), "the address stays in the settings")
        for name in os.listdir(home):
            path = os.path.join(home, name)
            if os.path.isfile(path) and (name.endswith(".log") or name.endswith(".txt")):
                with open(path, encoding="utf-8", errors="replace") as f:
                    check("ftp-secret" not in f.read(), "no FTP password in %s" % name)

    try:
        run_scenario(server, PASSWORD, "zuvo-e2e-updates-", scenario, "client updates end to end",
                     "Updates=ftp://upd:ftp-secret@127.0.0.1:%d/zuvo\n[Limits]\nUpdateRetryDelay=10\n"
                     "[DebugLog]\nOperate=Да\nFileName=debug.txt\n" % port)
        self_update(server, root, folder, port)
        sibling_update(server)
    finally:
        ftp.kill()
        ftp.wait()


if __name__ == "__main__":
    main()
