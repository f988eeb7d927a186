"""Shared pieces of the end-to-end tests: a free port, waiting for the server, and a
minimal JSON-RPC client over a websockets connection."""
import asyncio
import atexit
import base64
import fcntl
import hashlib
import json
import os
import random
import shutil
import sqlite3
import socket
import subprocess
import sys
import tempfile
import time

# A script that runs on both engines is registered with CTest once per engine (and,
# when it has families of cases, once per family): ZUVO_E2E_ENGINE and ZUVO_E2E_FAMILY
# name the part this run does; unset, it does all of them.
ENGINE = os.environ.get("ZUVO_E2E_ENGINE", "")
FAMILY = os.environ.get("ZUVO_E2E_FAMILY", "")
# The exit code CTest counts as a skip (SKIP_RETURN_CODE of the entry).
SKIP_CODE = 77
# How many times slower than the ordinary build the server runs (scripts/sanitize.sh
# sets 4): the tests' short limits of the server ([Limits] StatementTimeout) grow by it.
TIME_FACTOR = max(1, int(os.environ.get("ZUVO_TEST_TIME_FACTOR", "1") or "1"))

def note_pg_skipped(name):
    """The run's list of the PostgreSQL entries skipped, which the end of a ctest run
    counts (scripts/lib/after-ctest.sh); only a run that made the list keeps one."""
    path = os.path.join(os.environ.get("ZUVO_BINARY_DIR", ""), "Testing", "Temporary", "pg-skipped.list")
    try:
        fd = os.open(path, os.O_WRONLY | os.O_APPEND)
    except OSError:
        return
    try:
        os.write(fd, (name + "\n").encode())
    finally:
        os.close(fd)


if ENGINE == "PostgreSQL" and not os.environ.get("ZUVO_TEST_PG", ""):
    print("skipped: PostgreSQL (ZUVO_TEST_PG is not set)")
    note_pg_skipped(" ".join([os.path.basename(sys.argv[0]), FAMILY, ENGINE]))
    sys.exit(SKIP_CODE)


def engine_wanted(engine):
    """Whether this run does the part on `engine` ("SQLite" or "PostgreSQL")."""
    return not ENGINE or ENGINE == engine


def family_wanted(family):
    """Whether this run does the cases of `family` (all of them, or a part: see
    family_part)."""
    return not FAMILY or FAMILY == family or (FAMILY.startswith(family) and FAMILY[len(family):].isdigit())


def family_part(family, cases, parts):
    """The cases of `family` this run does. A long family is registered as `parts`
    entries, `<family>1` ... `<family><parts>`, each doing its slice of the cases, so
    that no entry runs for long; a run of the whole family or of every family does
    them all."""
    cases = list(cases)
    if not FAMILY or FAMILY == family:
        return cases
    if not family_wanted(family):
        return []
    k = int(FAMILY[len(family):])
    return cases[(k - 1) * len(cases) // parts:k * len(cases) // parts]


def last_part_of(family, parts):
    """Whether this run does the last part of `family` (or the whole family)."""
    return not FAMILY or FAMILY in (family, "%s%d" % (family, parts))


_temp_dirs = []


def _remove_temp_dirs():
    if os.environ.get("ZUVO_KEEP_TEMP"):
        print("kept: %s" % " ".join(_temp_dirs))
        return
    for d in _temp_dirs:
        shutil.rmtree(d, ignore_errors=True)


atexit.register(_remove_temp_dirs)


def temp_dir(prefix, dir=None):
    """A new temporary folder, removed when the script ends (kept with ZUVO_KEEP_TEMP=1)."""
    d = tempfile.mkdtemp(prefix=prefix, dir=dir)
    if dir is None:
        _temp_dirs.append(d)
    return d


# The ports this script has taken, each held by a lock on its file in the folder that
# every script of the suite shares (one a user, so that its files are the user's own): a
# port free at one moment is free for every script that looks, and two scripts running
# side by side that both chose it would start their servers on one port; the one that
# lost the bind would end, and its script would go on talking to the other's server. The
# locks are let go when the script ends.
_port_locks = []


def _port_lock(port):
    folder = os.path.join(tempfile.gettempdir(), "zuvo-e2e-ports-%d" % os.getuid())
    os.makedirs(folder, exist_ok=True)
    f = open(os.path.join(folder, "%d.lock" % port), "w")
    try:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        f.close()
        return None
    return f


def free_port():
    """A port free now and taken by no other script of the suite, below the kernel's
    range of ephemeral ports: a port the kernel handed out for a bind to 0 could go to
    the server's own bind to 0 (its exports FTP server's) as soon as it is closed, and
    the two would take the same port."""
    low, high = 10000, 32767
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            high = min(high, int(f.read().split()[0]) - 1)
    except (OSError, ValueError, IndexError):
        pass
    rng = random.SystemRandom()
    for _ in range(200):
        port = rng.randint(low, high)
        lock = _port_lock(port)
        if lock is None:
            continue
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                lock.close()
                continue
        _port_locks.append(lock)
        return port
    raise SystemExit("no free port in %d-%d" % (low, high))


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


def logout_of(home, session):
    """The logout time of a session's row in a local-mode server's embedded database
    (None while the session is open)."""
    con = sqlite3.connect("file:%s?mode=ro" % os.path.join(home, "DATA", "IPI0.sqlite"), uri=True, timeout=10)
    try:
        return con.execute("SELECT USER_LOGOUT FROM I_SESSIONS WHERE SESSION_ID = ?", (session,)).fetchone()[0]
    finally:
        con.close()


def password_hash(password):
    """A stored password as the users module keeps it (PBKDF2-SHA256 of the upper-case
    password): clients write a user's hash, and never read one."""
    salt = os.urandom(16)
    derived = hashlib.pbkdf2_hmac("sha256", password.upper().encode("utf-8"), salt, 20000, 32)
    return "pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(derived).decode())


def check(condition, text):
    if not condition:
        raise AssertionError(text)
    print("ok:", text)


def start_server(server, home, preexec_fn=None):
    """Starts the server on `home` at a free client port; returns (process, port) once
    the port is open. `preexec_fn` runs in the server's process before it starts (to
    lower a limit of the process, say)."""
    port = free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.Popen([server, "--home", home, "--port", str(port)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=preexec_fn)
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


# The server's own database password in the tests' settings (Connection/Password): kept
# apart from the administrator's, and never to be handed to a client.
DATABASE_PASSWORD = "zuvo-e2e-database-secret"


def merge_ini(text):
    """The lines of an ini text with each section once: the keys of a section that comes
    again join the first, a key given again takes the later value (the server reads
    only the first section of a name)."""
    sections, order = {}, []
    current = None
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
            if current.lower() not in sections:
                sections[current.lower()] = (current, {})
                order.append(current.lower())
            continue
        assert current is not None, "a key before any section: %r" % line
        key, _, value = line.partition("=")
        sections[current.lower()][1][key.strip()] = value
    out = []
    for name in order:
        title, keys = sections[name]
        out.append("[%s]" % title)
        out.extend("%s=%s" % kv for kv in keys.items())
    return "\n".join(out) + "\n"


def write_home(home, password, settings):
    """The settings files of a local-mode server home: `password` is the demo
    administrator's ([Users] AdminPassword), the database password another."""
    with open(os.path.join(home, "zuvorecord.ini"), "w") as f:
        f.write("[ZuvoRecord]\nZuvoRecord=1\n")
    with open(os.path.join(home, "kem3.ini"), "w") as f:
        f.write(merge_ini("[Users]\nAdminPassword=%s\n[Connection]\nPassword=%s\nExportsFtpPort=%d\n%s"
                          % (password, DATABASE_PASSWORD, free_port(), settings)))


# The database a server prepares at its first start in local mode (schema, demo data,
# the administrator) is made once per server build, password, settings and day, and
# copied for each scenario: a folder of SQLite files, a template database on the
# PostgreSQL cluster. They live in the build folder (ZUVO_BINARY_DIR; without it every
# scenario's server prepares its own) and on the test cluster; the templates of an
# older build of the same server are removed when a new one is made.
def _template_keys(server, password, settings):
    server = os.path.realpath(server)
    st = os.stat(server)
    short = lambda text: hashlib.sha1(text.encode()).hexdigest()[:8]
    conf = "\n".join(line for line in settings.splitlines() if not line.startswith("PgConnection="))
    return (short(server), short("%d %d %s" % (st.st_size, st.st_mtime_ns, time.strftime("%Y-%m-%d"))),
            short("%s\n%s\n%s" % (password, conf, PG_SERVER_ROLE)))


class _TemplateLock:
    """An exclusive lock on a file of the template folder, so that the scripts that run
    side by side make each template once."""

    def __init__(self, folder, name):
        self.path = os.path.join(folder, name + ".lock")

    def __enter__(self):
        self.f = open(self.path, "w")
        fcntl.flock(self.f, fcntl.LOCK_EX)

    def __exit__(self, *exc):
        fcntl.flock(self.f, fcntl.LOCK_UN)
        self.f.close()


def _template_folder():
    build = os.environ.get("ZUVO_BINARY_DIR", "")
    if not build:
        return None
    folder = os.path.join(build, "e2e-templates")
    os.makedirs(folder, exist_ok=True)
    return folder


def _prepare_once(server, password, settings):
    """Starts the server once on a new home with the settings, so that it prepares its
    database, and stops it."""
    home = temp_dir("zuvo-e2e-template-")
    write_home(home, password, settings)
    proc, _ = start_server(server, home)
    stop_server(proc)
    return home


def prepared_sqlite_data(server, password, settings):
    """The DATA folder of a server's first start, or None without a template folder."""
    folder = _template_folder()
    if folder is None:
        return None
    path_key, build_key, conf_key = _template_keys(server, password, settings)
    name = "sqlite_%s_%s_%s" % (path_key, build_key, conf_key)
    data = os.path.join(folder, name)
    with _TemplateLock(folder, "sqlite_" + path_key):
        if not os.path.isdir(data):
            for old in os.listdir(folder):
                if old.startswith("sqlite_%s_" % path_key) and not old.startswith("sqlite_%s_%s_" % (path_key, build_key)) \
                        and not old.endswith(".lock"):
                    shutil.rmtree(os.path.join(folder, old), ignore_errors=True)
            home = _prepare_once(server, password, settings)
            shutil.copytree(os.path.join(home, "DATA"), data + ".new")
            os.rename(data + ".new", data)
    return data


def pg_conninfo(pg, name):
    """The connection string `pg` pointed at the database `name` of the same cluster."""
    return " ".join(p for p in pg.split() if not p.startswith("dbname=")) + " dbname=" + name


# The role a server logs in to PostgreSQL with (scripts/lib/pg_server_role.sql): it owns
# the scripts' databases and holds no superuser or server-file rights, as deployed.
PG_SERVER_ROLE = "zuvo_server"


def pg_server_conninfo(pg, name):
    """The database `name` of the cluster `pg` as the server's role reaches it."""
    return " ".join(p for p in pg_conninfo(pg, name).split() if not p.startswith("user=")) + \
        " user=" + PG_SERVER_ROLE


def create_pg_database(pg, name, template=None):
    """A new database of the server's role on the cluster `pg` (the superuser's
    connection string), empty or a copy of `template`; returns the server's connection
    string of it. The cluster gets the roles first when it lacks them."""
    if psql(pg, "SELECT COUNT(*) FROM pg_roles WHERE rolname IN ('%s', 'zuvo_client_sql', 'zuvo_admin_sql')"
            % PG_SERVER_ROLE) != "3":
        subprocess.run(["psql", "-X", "-q", "-1", "-v", "ON_ERROR_STOP=1", "-d", pg, "-f",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib",
                                     "pg_server_role.sql")], check=True, capture_output=True)
    psql(pg, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
    psql(pg, "CREATE DATABASE %s%s OWNER %s" % (name, " TEMPLATE %s" % template if template else "", PG_SERVER_ROLE))
    return pg_server_conninfo(pg, name)


def prepared_pg_template(server, password, settings):
    """The name of a template database that the server prepared at its first start on
    the cluster ZUVO_TEST_PG names, or None without a template folder."""
    folder = _template_folder()
    if folder is None:
        return None
    pg = os.environ["ZUVO_TEST_PG"]
    path_key, build_key, conf_key = _template_keys(server, password, settings)
    name = "zuvo_e2e_%s_%s_%s" % (path_key, build_key, conf_key)
    with _TemplateLock(folder, "pg_" + path_key):
        if not psql(pg, "SELECT 1 FROM pg_database WHERE datname = '%s'" % name):
            for old in psql(pg, "SELECT datname FROM pg_database WHERE left(datname, 18) = 'zuvo_e2e_%s_' "
                                     "AND left(datname, 27) <> 'zuvo_e2e_%s_%s_'" % (path_key, path_key, build_key)).split():
                psql(pg, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % old)
            building = "zuvo_e2e_%s_new" % path_key
            conninfo = create_pg_database(pg, building)
            _prepare_once(server, password, settings + "\n[Database]\nEngine=PostgreSQL\nPgConnection=%s\n" % conninfo)
            psql(pg, "ALTER DATABASE %s RENAME TO %s" % (building, name))
    return name


# The server process run_scenario runs its scenario against (None between scenarios): a
# scenario may stop it itself to see how it ends.
SERVER_PROCESS = None


def run_scenario(server, password, prefix, scenario, name, settings="", preexec_fn=None, home_files=None):
    """Starts the server on a new temporary home in local mode (the demo administrator's
    password is `password`; `settings` are more lines of kem3.ini; `home_files` more files
    of the home, name: text, such as localization.ini), runs `scenario(url, home)` against
    it and stops the server; returns the server's output."""
    engine = "PostgreSQL" if "Engine=PostgreSQL" in settings else "SQLite"
    if not engine_wanted(engine):
        return
    home = temp_dir(prefix)
    write_home(home, password, settings)
    for file_name, text in (home_files or {}).items():
        with open(os.path.join(home, file_name), "w") as f:
            f.write(text)
    if engine == "SQLite":
        template = prepared_sqlite_data(server, password, settings)
        if template:
            shutil.copytree(template, os.path.join(home, "DATA"))
    global SERVER_PROCESS
    proc, port = start_server(server, home, preexec_fn)
    SERVER_PROCESS = proc
    try:
        asyncio.run(scenario("ws://127.0.0.1:%d/" % port, home))
    finally:
        SERVER_PROCESS = None
        out = stop_server(proc)
    print("%s: all checks passed" % name)
    return out



class SqliteDb:
    """A local-mode server's embedded database, read-only, for checking answers against
    it: every schema file of its DATA folder attached under its name. `home` (the
    server's folder) may be set once the server runs; `convert` makes each value of a row."""

    def __init__(self, home=None, convert=str):
        self.home = home
        self.convert = convert

    def hex(self, column):
        return "LOWER(HEX(%s))" % column

    def _connect(self, writable):
        """A connection with every schema file attached under its name, read-only unless
        `writable`."""
        con = sqlite3.connect(":memory:", timeout=30 if writable else 10)
        data = os.path.join(self.home, "DATA")
        for name in sorted(os.listdir(data)):
            if name.endswith(".sqlite"):
                path = os.path.join(data, name)
                con.execute("ATTACH DATABASE ? AS %s" % name[:-len(".sqlite")],
                            (path if writable else "file:%s?mode=ro" % path,))
        return con

    def rows(self, sql):
        con = self._connect(False)
        try:
            return [tuple(self.convert(v) for v in r) for r in con.execute(sql).fetchall()]
        finally:
            con.close()

    def write(self, sql):
        """Changes the data behind the server's back (a test's set-up), committed at once."""
        con = self._connect(True)
        try:
            con.execute(sql)
            con.commit()
        finally:
            con.close()


class PgDb:
    """The same checks on a PostgreSQL database (psql, values as text).

    One psql session serves every query: a script asks hundreds of them, and a psql
    process with its connection per query cost half a second each on a loaded machine
    (most of the PostgreSQL runs' time). The session is in autocommit mode, so each
    query sees what the server has committed, as a new connection would."""

    _sessions = []

    def __init__(self, conninfo, convert=str):
        self.conninfo = conninfo
        self.convert = convert
        self._proc = None
        self._err = None
        self._count = 0

    def hex(self, column):
        return "ENCODE(%s, 'hex')" % column

    def _session(self):
        if self._proc is None or self._proc.poll() is not None:
            self._err = tempfile.TemporaryFile(mode="w+")
            self._proc = subprocess.Popen(["psql", "-X", "-q", "-t", "-A", "-F", "\t", "-d", self.conninfo],
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._err,
                                          text=True)
            PgDb._sessions.append(self._proc)
        return self._proc

    def rows(self, sql):
        proc = self._session()
        self._count += 1
        # After the query, a line of psql's own: the marker and whether the query failed.
        marker = "-- end of query %d of zuvo e2e --" % self._count
        text = sql.rstrip()
        if not text.endswith(";"):
            text += "\n;"
        self._err.seek(0)
        self._err.truncate()
        proc.stdin.write("%s\n\\echo '%s' :ERROR\n" % (text, marker))
        proc.stdin.flush()
        lines = []
        while True:
            line = proc.stdout.readline()
            if not line:
                self._err.seek(0)
                raise RuntimeError("psql ended: %s\n%s" % (self._err.read(), sql))
            line = line.rstrip("\n")
            if line.startswith(marker):
                break
            lines.append(line)
        if line[len(marker):].strip() != "false":
            self._err.seek(0)
            raise RuntimeError("the query failed: %s\n%s" % (self._err.read().strip(), sql))
        return [tuple(self.convert(v) for v in line.split("\t")) for line in lines if line]

    def write(self, sql):
        """Changes the data behind the server's back (a test's set-up); the session commits
        each statement."""
        self.rows(sql)


def _end_pg_sessions():
    for proc in PgDb._sessions:
        if proc.poll() is None:
            proc.stdin.close()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()


atexit.register(_end_pg_sessions)


def psql(conninfo, sql):
    """Runs sql on the database; its rows as psql prints them unaligned, without headings."""
    return subprocess.run(["psql", "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-d", conninfo, "-c", sql],
                          check=True, capture_output=True, text=True).stdout.strip()


def on_private_pg_database(tag, run, server=None, password=None, settings=""):
    """Calls run(conninfo, settings) on a new database of the PostgreSQL cluster that
    ZUVO_TEST_PG names (settings: the kem3.ini lines that point a server at it) and drops
    the database afterwards. Without ZUVO_TEST_PG it says so and runs nothing. With
    `server` (and the `password` and `settings` it will run with) the database is a copy
    of the one that server prepares at its first start; without, it is empty."""
    if not engine_wanted("PostgreSQL"):
        return
    pg = os.environ.get("ZUVO_TEST_PG", "")
    if not pg:
        print("skipped: PostgreSQL (ZUVO_TEST_PG is not set)")
        return
    template = prepared_pg_template(server, password, settings) if server else None
    name = "%s_%d" % (tag, os.getpid())
    conninfo = create_pg_database(pg, name, template)
    try:
        return run(conninfo, "\n[Database]\nEngine=PostgreSQL\nPgConnection=%s\n" % conninfo)
    finally:
        psql(pg, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)


def run_on_both_engines(server, password, tag, scenario_on, title, convert=str, settings="", preexec_fn=None,
                        home_files=None):
    """Runs scenario_on(db, engine) against a local-mode server on its embedded database
    (SQLite), then on a private PostgreSQL database (when ZUVO_TEST_PG names a cluster);
    db reads the server's database for the checks, its values made by `convert`.
    `settings`: more lines of kem3.ini for both (beginning with their section);
    `home_files`: more files of both homes (see run_scenario). Returns the output of each
    server that ran."""
    outputs = [run_scenario(server, password, "zuvo-e2e-%s-" % tag, scenario_on(SqliteDb(convert=convert), "SQLite"),
                            "%s, SQLite" % title, settings, preexec_fn, home_files)]
    outputs += [on_private_pg_database("zuvo_e2e_%s" % tag.replace("-", "_"), lambda conninfo, pg: run_scenario(
        server, password, "zuvo-e2e-%s-pg-" % tag, scenario_on(PgDb(conninfo, convert), "PostgreSQL"),
        "%s, PostgreSQL" % title, settings + pg, preexec_fn, home_files), server, password, settings)]
    return [out for out in outputs if out is not None]



def as_bytes(value):
    """The bytes of a byte-array value of the wire."""
    assert isinstance(value, dict) and value.get("$type") == "bytes", str(value)[:300]
    return base64.b64decode(value["base64"])


def structure_array(rows):
    """Rows (I_ZUVO, key bytes) as the two-dimensional array 1..n x 1..2 the document
    and selection calls take."""
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(rows)], [1, 2]],
            "items": [[i, {"$type": "bytes", "base64": base64.b64encode(k).decode()}] for i, k in rows]}


class SpynePeer:
    """An outside SOAP service of the tests: tests/support/spyne_peer.py serving the ports
    of `services` (a module of spyne services; `args` go to it), driven by one JSON
    command a line."""

    def __init__(self, services, *args):
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                              "spyne_peer.py"), services, *args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.proc.stdout.readline())["port"]

    def command(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def records(self):
        """The requests received since the start or the last clear, oldest first."""
        return self.command(cmd="records")["records"]

    def take(self):
        """The requests received since the last take, oldest first."""
        records = self.records()
        self.command(cmd="clear")
        return records

    def close(self):
        self.proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
        self.proc.stdin.close()
        self.proc.wait(10)
