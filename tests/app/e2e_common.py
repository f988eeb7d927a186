"""Shared pieces of the end-to-end tests: a free port, waiting for the server, and a
minimal JSON-RPC client over a websockets connection."""
import asyncio
import base64
import json
import os
import sqlite3
import socket
import subprocess
import tempfile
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


def start_server(server, home):
    """Starts the server on `home` at a free client port; returns (process, port) once
    the port is open."""
    port = free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.Popen([server, "--home", home, "--port", str(port)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        wait_for_port(port, proc)
    except BaseException:
        stop_server(proc)
        raise
    return proc, port


def stop_server(proc):
    """Stops the server as Ctrl+C would (it saves its settings) and returns its output."""
    proc.terminate()
    try:
        out, _ = proc.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, _ = proc.communicate()
    text = out.decode("utf-8", "replace")
    if proc.returncode not in (0, -15):
        print(text)
        raise SystemExit("the server ended with code %s" % proc.returncode)
    return text


def run_scenario(server, password, prefix, scenario, name, settings=""):
    """Starts the server on a new temporary home in local mode (the demo administrator's
    password is `password`; `settings` are more lines of kem3.ini), runs
    `scenario(url, home)` against it and stops the server."""
    home = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(home, "zuvorecord.ini"), "w") as f:
        f.write("[ZuvoRecord]\nZuvoRecord=1\n")
    with open(os.path.join(home, "kem3.ini"), "w") as f:
        f.write("[Connection]\nPassword=%s\nExportsFtpPort=%d\n%s" % (password, free_port(), settings))
    proc, port = start_server(server, home)
    try:
        asyncio.run(scenario("ws://127.0.0.1:%d/" % port, home))
    finally:
        stop_server(proc)
    print("%s: all checks passed" % name)



class SqliteDb:
    """A local-mode server's embedded database, read-only, for checking answers against
    it: every schema file of its DATA folder attached under its name. `home` (the
    server's folder) may be set once the server runs; `convert` makes each value of a row."""

    def __init__(self, home=None, convert=str):
        self.home = home
        self.convert = convert

    def hex(self, column):
        return "LOWER(HEX(%s))" % column

    def rows(self, sql):
        con = sqlite3.connect(":memory:", timeout=10)
        try:
            data = os.path.join(self.home, "DATA")
            for name in sorted(os.listdir(data)):
                if name.endswith(".sqlite"):
                    con.execute("ATTACH DATABASE ? AS %s" % name[:-len(".sqlite")],
                                ("file:%s?mode=ro" % os.path.join(data, name),))
            return [tuple(self.convert(v) for v in r) for r in con.execute(sql).fetchall()]
        finally:
            con.close()


class PgDb:
    """The same checks on a PostgreSQL database (psql, values as text)."""

    def __init__(self, conninfo, convert=str):
        self.conninfo = conninfo
        self.convert = convert

    def hex(self, column):
        return "ENCODE(%s, 'hex')" % column

    def rows(self, sql):
        out = subprocess.run(["psql", "-X", "-q", "-t", "-A", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                              "-d", self.conninfo, "-c", sql], check=True, capture_output=True, text=True).stdout
        return [tuple(self.convert(v) for v in line.split("\t")) for line in out.splitlines() if line]

def psql(conninfo, sql):
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conninfo, "-c", sql], check=True,
                   capture_output=True, text=True)


def on_private_pg_database(tag, run):
    """Calls run(conninfo, settings) on a new database of the PostgreSQL cluster that
    ZUVO_TEST_PG names (settings: the kem3.ini lines that point a server at it) and drops
    the database afterwards. Without ZUVO_TEST_PG it says so and runs nothing."""
    pg = os.environ.get("ZUVO_TEST_PG", "")
    if not pg:
        print("skipped: PostgreSQL (ZUVO_TEST_PG is not set)")
        return
    name = "%s_%d" % (tag, os.getpid())
    psql(pg, "DROP DATABASE IF EXISTS %s" % name)
    psql(pg, "CREATE DATABASE %s" % name)
    conninfo = " ".join(p for p in pg.split() if not p.startswith("dbname=")) + " dbname=" + name
    try:
        run(conninfo, "\n[Database]\nEngine=PostgreSQL\nPgConnection=%s\n" % conninfo)
    finally:
        psql(pg, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)


def run_on_both_engines(server, password, tag, scenario_on, title, convert=str, settings=""):
    """Runs scenario_on(db, engine) against a local-mode server on its embedded database
    (SQLite), then on a private PostgreSQL database (when ZUVO_TEST_PG names a cluster);
    db reads the server's database for the checks, its values made by `convert`.
    `settings`: more lines of kem3.ini for both (beginning with their section)."""
    run_scenario(server, password, "zuvo-e2e-%s-" % tag, scenario_on(SqliteDb(convert=convert), "SQLite"),
                 "%s, SQLite" % title, settings)
    on_private_pg_database("zuvo_e2e_%s" % tag.replace("-", "_"), lambda conninfo, pg: run_scenario(
        server, password, "zuvo-e2e-%s-pg-" % tag, scenario_on(PgDb(conninfo, convert), "PostgreSQL"),
        "%s, PostgreSQL" % title, settings + pg))



def as_bytes(value):
    """The bytes of a byte-array value of the wire."""
    assert isinstance(value, dict) and value.get("$type") == "bytes", str(value)[:300]
    return base64.b64decode(value["base64"])


def structure_array(rows):
    """Rows (I_ZUVO, key bytes) as the two-dimensional array 1..n x 1..2 the document
    and selection calls take."""
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(rows)], [1, 2]],
            "items": [[i, {"$type": "bytes", "base64": base64.b64encode(k).decode()}] for i, k in rows]}
