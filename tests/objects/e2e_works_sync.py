#!/usr/bin/python3
"""Works synchronisation end to end, by a WebSocket client that is not ours
(python3-websockets), against the works-management service played by a real SOAP stack
(python3-spyne, tests/objects/vexa_services.py) that checks the basic credentials and
validates every ITEM, on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the server; a scratch database of its own):

- the administrator sets the common profile (switch, address, login, password, the
  enterprises) and hands over the planned works of the demo division (and one work of
  another enterprise); the service receives exactly the division's works, one ITEM
  each with all 27 elements in order, every value compared with what the test works out
  from the database by its own SQL (the technological card, the location codes by
  station and by track section, the volume, the date, JOBID as ZuvoId × 1000 + WorkId
  wrapped in 32 bits); SYSID2 is "PROD"; the login defaults to "TWXNUSER"; the local
  mode's dump file in the data folder lists every work handed over;
- a wrong password, a wrong login, a service that confirms only some of the works, a
  SOAP fault and a service that does not answer in time: each run ends as a clear
  failure (the session's last error, never "Синхронизация выполнена"), and the next run
  sends the same works again without their being handed over anew;
- the switch in another letter case sends nothing; the password is in no log or file;
- a viewer is refused the transfer and the service hears nothing.

Usage: e2e_works_sync.py <zuvo-server executable>
"""
import asyncio
import base64
import datetime
import decimal
import json
import os
import socket
import sys
import time

import websockets

from e2e_common import Client, SpynePeer, SqliteDb, check, run_on_both_engines

PASSWORD = "demo-pw-works-sync"
SERVICE_USER = "TWXNUSER"  # the login's default
SERVICE_PASSWORD = "svc-pw-5517"
URL_USER, URL_SECRET = "urluser", "url-secret-3391"
EDITOR = ("vexaeditor", "edit-only-7", 20)
VIEWER = ("vexaviewer", "look-only-9", 10)
EDIT_REFUSED = "Операция %s недоступна: недостаточно прав для изменения данных (пользователь с правом просмотра)"
PATH = ("/XISOAPAdapter/MessageServlet?channel=:BS_KEM_GLENTAR:CC_81_017_OUT&version=3.0&Sender.Service="
        "BS_KEM_GLENTAR&Interface=urn%3Avmk-ru%3Aintegration%3ATWX-N%3AERP%3AWorkPlan%5EIF_81_017_OUT_SYNC")
ELEMENTS = ["PNAME", "TNV", "EXTSYSCODE", "TOBJ", "DELPR", "PRED", "STOR", "PUTGL", "PLACEB", "PLACEE", "PDATEE",
            "PUOM", "PVOL", "PLEVEL", "SYSID", "PPV", "PLAN", "JOBID", "USR02", "USR03", "USR05", "USR06", "USR07",
            "USR08", "USR09", "USR10", "USR11"]
DONE = "Синхронизация выполнена. Ответ сервера: "
TIMEOUT = 2
HERE = os.path.dirname(os.path.abspath(__file__))


class Peer(SpynePeer):
    """tests/support/spyne_peer.py with the works service."""

    def __init__(self):
        super().__init__(os.path.join(HERE, "vexa_services.py"), SERVICE_USER, SERVICE_PASSWORD)


def password_hash(password):
    import hashlib
    salt = os.urandom(16)
    derived = hashlib.pbkdf2_hmac("sha256", password.upper().encode("utf-8"), salt, 20000, 32)
    return "pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(derived).decode())


def date_arg(d):
    days = (d - datetime.date(1899, 12, 30)).days
    return {"$type": "date", "value": d.isoformat() + "T00:00:00.000", "days": days}


def work_arg(values):
    return {"$type": "array", "elem": "variant", "bounds": [[0, 9]], "items": values}


def rounded(text):
    """A number of the database rounded half away from zero, as the server rounds."""
    if text in (None, "", "None"):
        return 0
    return int(decimal.Decimal(str(text)).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))


def job_id(zuvo, work):
    """ZuvoId × 1000 + WorkId in 32-bit signed arithmetic that wraps on overflow."""
    v = (int(zuvo) * 1000 + int(work)) & 0xFFFFFFFF
    return str(v - (1 << 32) if v >= 1 << 31 else v)


def volume_text(v):
    """"0#.######": two integer digits at least, up to six decimals, no trailing zeros."""
    text = ("%.6f" % v).rstrip("0").rstrip(".")
    whole, _, frac = text.partition(".")
    return whole.zfill(2) + ("." + frac if frac else "")


def scenario_on(db, engine):
    async def scenario(url, home):
        if isinstance(db, SqliteDb):
            db.home = home
        today = datetime.date.today().isoformat()

        def cur(alias):
            return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, today, alias, today)

        peer = Peer()
        try:
            await run(url, home, db, engine, peer, cur)
        finally:
            peer.close()

    return scenario


async def run(url, home, db, engine, peer, cur):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    login = await a.result("ConnectAs", "admin", PASSWORD, "10.20.30.77", "e2e-works-sync")
    check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
    await a.result("set_DebugLogEnabled", True)

    def log_text():
        """The debug log (the settings' default file in the home folder)."""
        out = ""
        for name in os.listdir(home):
            if name.endswith(".txt"):
                with open(os.path.join(home, name), "rb") as f:
                    out += f.read().decode("utf-8", "replace")
        return out

    # The demo division: the enterprise whose current structures plan the most works.
    works_sql = ("SELECT W.I_ZUVO, %s, W.I_RWORK, W.D_PL, W.C_RWORK, W.VAL, Z.PRED_ID FROM IPI0.I_RPWORK W, "
                 "IPI0.I_ZUVO Z WHERE Z.I_ZUVO = W.I_ZUVO AND Z.H_I_ZUVO = W.H_I_ZUVO AND %s AND %s "
                 "AND W.D_PL IS NOT NULL AND W.VAL IS NOT NULL" % (db.hex("W.H_I_ZUVO"), cur("W"), cur("Z")))
    counts = {}
    for row in db.rows(works_sql):
        counts[row[6]] = counts.get(row[6], 0) + 1
    check(len(counts) >= 2, "%s: the demo data plans works of %d enterprises" % (engine, len(counts)))
    division = max(sorted(counts), key=lambda p: counts[p])
    other = next(p for p in sorted(counts) if p != division)
    planned = db.rows(works_sql + " AND Z.PRED_ID = %s ORDER BY W.I_ZUVO, W.I_RWORK" % division)
    foreign = db.rows(works_sql + " AND Z.PRED_ID = %s ORDER BY W.I_ZUVO, W.I_RWORK" % other)[0]
    check(len(planned) >= 3, "%s: the division %s plans %d works" % (engine, division, len(planned)))

    # The demo track sections (IC00.H_PEREG_MS between the stations' kilometres of
    # IC00.H_STANKM) place the division's structures; two of them stand at a station
    # (PCHM), one with a territory code (IC00.H_STAN.OKATO_ID), one without.
    check(db.rows("SELECT COUNT(*) FROM IC00.H_PEREG_MS")[0][0] not in (0, "0") and
          db.rows("SELECT COUNT(*) FROM IC00.H_STANKM")[0][0] not in (0, "0"),
          "%s: the demo data hold track sections and the stations' kilometres" % engine)
    coded = db.rows("SELECT MIN(S.STAN_ID) FROM IC00.H_STAN S WHERE S.OKATO_ID IS NOT NULL AND %s" % cur("S"))[0][0]
    uncoded = db.rows("SELECT MIN(S.STAN_ID) FROM IC00.H_STAN S WHERE S.OKATO_ID IS NULL AND %s" % cur("S"))[0][0]
    check(coded not in (None, "", "None") and uncoded not in (None, "", "None"),
          "%s: demo stations with and without a territory code" % engine)
    structures = sorted({r[0] for r in planned}, key=int)
    check(len(structures) >= 4, "%s: the division's works lie on %d structures" % (engine, len(structures)))
    for zuvo, stan in zip(structures[1:3], (coded, uncoded)):
        await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET PCHM = %s WHERE I_ZUVO = %s" % (stan, zuvo))

    # What the service must receive, worked out from the database.
    # The technological cards of the first two works' codes; the others have none.
    codes = sorted({int(r[4]) for r in planned if r[4] not in (None, "", "None")})
    for n, code in enumerate(codes[:2]):
        await a.result("ExecuteSQL", "DELETE FROM IPI0.S_WORKS WHERE I_WORK = %d" % code)
        await a.result("ExecuteSQL", "INSERT INTO IPI0.S_WORKS (I_WORK, N_WORK, TC_ID, TC_SUBID) VALUES (%d, "
                       "'работа %d', %d, %d)" % (code, code, 31 + n, 7 * n))
    await a.result("ExecuteSQL", "DELETE FROM IPI0.S_WORKS WHERE I_WORK IN (%s)"
                   % ", ".join(str(c) for c in codes[2:] or [-1]))
    cards = {}
    for code, tc, sub in db.rows("SELECT I_WORK, TC_ID, TC_SUBID FROM IPI0.S_WORKS"):
        cards[str(code)] = "%d|%d" % (rounded(tc), rounded(sub))
    check(len(codes) >= 3, "%s: the works have %d codes, two with a technological card" % (engine, len(codes)))

    def location(zuvo, key):
        dor, okato, stan, kmv, pkt, m, rots = db.rows(
            "SELECT I.DOR_KOD, S.OKATO_ID, S.STAN_ID, I.KM, I.PKT, I.M, I.R_OTS FROM IPI0.I_ZUVO I LEFT OUTER JOIN "
            "IC00.H_STAN S ON (I.PCHM = S.STAN_ID AND S.COR_TIP <> 'D' AND %s) WHERE I.I_ZUVO = %s AND %s = '%s'"
            % (cur("S"), zuvo, db.hex("I.H_I_ZUVO"), key))[0]
        if stan not in (None, "", "None"):
            prefix = "P#P04#%d-%d-%d-" % (rounded(dor), rounded(okato), rounded(stan))
        else:
            # The track section whose stations' kilometres on the structure's main track
            # enclose its kilometre.
            sections = db.rows(
                "SELECT P.PEREG_MS_ID FROM IPI0.I_ZUVO I, IC00.H_PEREG_MS P, IC00.H_STANKM K1, IC00.H_STANKM K2 "
                "WHERE I.I_ZUVO = %s AND %s = '%s' AND P.UP_ID = I.UP_ID AND K1.STAN_ID = P.STAN1_ID AND "
                "K2.STAN_ID = P.STAN2_ID AND K1.PUTGL_ID = I.C_KP AND K2.PUTGL_ID = I.C_KP AND K1.KM <= I.KM AND "
                "K2.KM >= I.KM AND %s AND %s AND %s ORDER BY K1.KM DESC, K2.KM"
                % (zuvo, db.hex("I.H_I_ZUVO"), key, cur("P"), cur("K1"), cur("K2")))
            prefix = "P#P04#%d-%d-" % (rounded(dor), rounded(sections[0][0]) if sections else 0)
        place = "%04dПК%02d+%03d" % (rounded(kmv), rounded(pkt), rounded(m))
        plan = rounded(rots) or 1
        return prefix + "%s-%s" % (zuvo, key.upper()), place, str(plan)

    ops = ["I", "U", "D"]
    expected = []
    handed = []
    for n, (zuvo, key, rwork, dpl, code, val, pred) in enumerate(planned):
        d = datetime.date.fromisoformat(str(dpl)[:10])
        name = "Работа %s по дефекту «%s»" % (rwork, zuvo)
        handed.append(work_arg([name, int(zuvo), {"$type": "bytes", "base64": base64.b64encode(
            bytes.fromhex(key)).decode()}, int(rwork), date_arg(d), int(code or 0), float(val), n % 3,
            "W-%s-%s" % (zuvo, rwork), int(pred)]))
        ext, place, plan = location(zuvo, key)
        expected.append({"PNAME": name, "TNV": cards.get(str(code), ""), "EXTSYSCODE": ext, "TOBJ": "",
                         "DELPR": ops[n % 3], "PRED": str(pred), "STOR": "0", "PUTGL": "0", "PLACEB": place,
                         "PLACEE": place, "PDATEE": d.strftime("%d.%m.%Y"), "PUOM": "", "PVOL": volume_text(float(val)),
                         "PLEVEL": "D", "SYSID": "PTIS", "PPV": "0", "PLAN": plan,
                         "JOBID": job_id(zuvo, rwork), "USR02": "", "USR03": "", "USR05": "",
                         "USR06": "", "USR07": "", "USR08": "", "USR09": "", "USR10": "", "USR11": ""})
    # By station: railway, territory code (0 without one), station; by track section:
    # railway and the section (0 outside every section).
    kinds = [e["EXTSYSCODE"].count("-") for e in expected]
    stations = {e["EXTSYSCODE"].split("-")[1] for e in expected if e["EXTSYSCODE"].count("-") == 4}
    check(kinds.count(3) >= 1 and "0" in stations and len(stations) == 2 and
          any(e["EXTSYSCODE"].split("-")[1] != "0" for e in expected if e["EXTSYSCODE"].count("-") == 3),
          "%s: the works lie by station (with and without a territory code) and by track section: %s"
          % (engine, [e["EXTSYSCODE"] for e in expected]))
    fz, fkey, frwork, fdpl, fcode, fval, fpred = foreign
    handed.append(work_arg(["чужая работа", int(fz), {"$type": "bytes", "base64": base64.b64encode(
        bytes.fromhex(fkey)).decode()}, int(frwork), date_arg(datetime.date.fromisoformat(str(fdpl)[:10])),
        int(fcode or 0), float(fval), 0, "", int(fpred)]))

    # Works whose ZuvoId × 1000 + WorkId passes 32 bits (wrapped round, once to a
    # negative number) and one that does not.
    big_ids = [(9600001, 5, "1010066413"), (2200001, 7, "-2094966289"), (1234567, 12, "1234567012")]
    check(all(job_id(z, w) == want for z, w, want in big_ids), "the rule's examples")
    bigs = [work_arg(["работа с большим номером %d" % z, z, {"$type": "bytes", "base64": base64.b64encode(
        bytes.fromhex(planned[0][1])).decode()}, w, date_arg(datetime.date(2027, 5, 4)), 0, 12.0, 2, "",
        int(division)]) for z, w, _ in big_ids]

    async def profile(**values):
        for k, v in values.items():
            await a.result("SetUserPrefString", k, v)

    service = "http://127.0.0.1:%d%s" % (peer.port, PATH)
    # The login is left to its default.
    await profile(UXML_VEXA_DOSYNCH="ДА", UXML_VEXASYNCSERVICE=service,
                  UXML_VEXASYNCSERVICE_PASSW=SERVICE_PASSWORD, UXML_VEXA_SYNC_PREDS="%s\n999999" % division)

    await a.result("VexaWorksPrepareSync")
    for w in handed:
        await a.result("VexaWorksSynchronize", w)

    async def proceed(what):
        """One run; answers (the service's new records, the run's line of the log, the
        session's last error)."""
        seen = len(peer.records())

        def finished():
            return [l for l in log_text().splitlines()
                    if "Синхронизация работ: " in l and "Синхронизация работ: отправка" not in l]

        before = len(finished())
        await a.result("SetLastError", "")
        await a.result("VexaWorksProceedSync")
        line = None
        for _ in range(600):
            lines = finished()
            if len(lines) > before:
                line = lines[-1]
                break
            await asyncio.sleep(0.05)
        check(line is not None, "%s: %s: the run ended: %s" % (engine, what, line))
        error = ""
        for _ in range(100):
            error = await a.result("GetLastError")
            if error or DONE in line:
                break
            await asyncio.sleep(0.05)
        return peer.records()[seen:], line, error

    def received(records):
        return records[-1].get("fields", {}) if records else {}

    # The division's works arrive, exactly as worked out.
    records, line, error = await proceed("the first run")
    got = received(records)
    check(len(records) == 1 and records[0].get("status") == 200 and records[0]["authorization"] ==
          "Basic " + base64.b64encode(("%s:%s" % (SERVICE_USER, SERVICE_PASSWORD)).encode()).decode(),
          "%s: one request with the basic credentials of the profile, the login its default: %s"
          % (engine, records[0].get("authorization") if records else records))
    check(records[0]["soapaction"] == '"http://sap.com/xi/WebService/soap1.1"' and
          records[0]["path"] == "/XISOAPAdapter/MessageServlet", "%s: at the adapter's address" % engine)
    check(all(o == ELEMENTS for o in got["order"]), "%s: every ITEM carries the 27 elements in order" % engine)
    for want, have in zip(expected, got["items"]):
        diff = {k: (want[k], have.get(k)) for k in ELEMENTS if want[k] != have.get(k)}
        check(not diff, "%s: work %s as planned: %s" % (engine, want["JOBID"], diff or "all 27 values"))
    check(len(got["items"]) == len(expected) and got["SYSID2"] == "PROD",
          "%s: exactly the division's %d works (not the other enterprise's), SYSID2 PROD" % (engine, len(expected)))
    check(line.endswith(DONE + ", ".join(e["JOBID"] for e in expected)) and error == "",
          "%s: the run is reported done with the confirmed JOBIDs" % engine)

    # The local mode's dump lists every work handed over.
    with open(os.path.join(home, "DATA", "vexa_works.ini"), encoding="utf-8") as f:
        dump = f.read()
    check(dump.count("[Работа №") == len(handed) and "[Работа №0]" in dump and "WorkOperation=topDelete" in dump
          and "PredId" not in dump and "ZuvoHid" not in dump, "%s: the dump lists the %d works" % (engine, len(handed)))

    # Failures: each is reported as such, and the next run sends the same works again.
    for big in bigs:
        await a.result("VexaWorksSynchronize", big)
    expected += [None] * len(bigs)
    await profile(UXML_VEXASYNCSERVICE_LOGIN=SERVICE_USER)
    cases = [
        ("a wrong password", {"UXML_VEXASYNCSERVICE_PASSW": "wrong-pw"}, None,
         "отказала в доступе (HTTP 401): неверное имя пользователя или пароль"),
        ("a wrong login", {"UXML_VEXASYNCSERVICE_LOGIN": "TWXNOTHER"}, None,
         "отказала в доступе (HTTP 401): неверное имя пользователя или пароль"),
        ("a partial confirmation", {}, {"confirm": "all_but", "except": [expected[1]["JOBID"]]},
         "не подтвердила 1 из %d работ (JOBID %s)" % (len(expected), expected[1]["JOBID"])),
        ("a SOAP fault", {}, {"fault": "Server", "text": "План работ закрыт"}, "План работ закрыт"),
        ("no answer in time", {}, {"delay": TIMEOUT + 2}, "не ответила за %d с" % TIMEOUT),
    ]
    for what, prefs, answer, text in cases:
        await profile(**prefs)
        if answer:
            peer.command(cmd="script", answers=[answer])
        records, line, error = await proceed(what)
        check(records and text in error and DONE not in line and DONE not in error,
              "%s: %s fails clearly: %s" % (engine, what, error))
        await profile(UXML_VEXASYNCSERVICE_PASSW=SERVICE_PASSWORD, UXML_VEXASYNCSERVICE_LOGIN=SERVICE_USER)
        if answer and answer.get("delay"):
            await asyncio.sleep(answer["delay"])
        records, line, error = await proceed(what + ", sent again")
        items = received(records).get("items", [])
        check(DONE in line and error == "" and [i["JOBID"] for i in items] ==
              [e["JOBID"] for e in expected[:-len(bigs)]] + [want for _, _, want in big_ids],
              "%s: after %s the same works go again, their JOBIDs wrapped in 32 bits: %s"
              % (engine, what, [i["JOBID"] for i in items]))

    # An address that carries a user name and password: neither the run's error nor the
    # log quotes them (a service that refuses, then one nobody listens on).
    with_credentials = service.replace("://", "://%s:%s@" % (URL_USER, URL_SECRET))
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    closed_port = closed.getsockname()[1]
    closed.close()
    for what, address, answer, text in (
            ("an address with credentials", with_credentials, {"fault": "Server", "text": "Адрес с паролем"},
             "Веб-служба http://127.0.0.1:%d%s отклонила запрос" % (peer.port, PATH)),
            ("an unreachable address with credentials", "http://%s:%s@127.0.0.1:%d/x" % (
                URL_USER, URL_SECRET, closed_port), None, "Нет связи с веб-службой http://127.0.0.1:%d/x: "
             % closed_port)):
        await profile(UXML_VEXASYNCSERVICE=address)
        if answer:
            peer.command(cmd="script", answers=[answer])
        records, line, error = await proceed(what)
        check(text in error and URL_SECRET not in error and URL_USER not in error and DONE not in line,
              "%s: %s fails without quoting them: %s" % (engine, what, error))
        check(URL_SECRET not in log_text() and URL_USER not in log_text(),
              "%s: %s: the log quotes no credentials" % (engine, what))
    await profile(UXML_VEXASYNCSERVICE=with_credentials)

    # The switch in another letter case sends nothing.
    await profile(UXML_VEXA_DOSYNCH="да")
    seen = len(peer.records())
    await a.result("VexaWorksProceedSync")
    await asyncio.sleep(1)
    check(len(peer.records()) == seen, "%s: the switch \"да\" sends nothing" % engine)
    await profile(UXML_VEXA_DOSYNCH="ДА")

    # The password is in no log and no file of the server.
    leaked = []
    for root, _, files in os.walk(home):
        for name in files:
            if name.endswith(".xml") and "UPROFILES" in root:
                continue  # the common profile is where the settings' secrets live
            with open(os.path.join(root, name), "rb") as f:
                content = f.read()
                if SERVICE_PASSWORD.encode() in content or URL_SECRET.encode() in content:
                    leaked.append(name)
    check(not leaked and os.path.exists(os.path.join(home, "DATA", "vexa_request_%s.xml" % (
        db.rows("SELECT MAX(SESSION_ID) FROM IPI0.I_SESSIONS")[0][0]))),
          "%s: the request is kept in the data folder, the password nowhere: %s" % (engine, leaked))

    # A viewer is refused the transfer; the service hears nothing.
    name, pw, status = VIEWER
    await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                   "KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (61, '%s', '%s', 10, %d, 1, 0, '%s', 0, 0)"
                   % (password_hash(pw), name, status, name))
    vws = await websockets.connect(url, max_size=None)
    v = Client(vws)
    answer = await v.result("ConnectAs", name, pw, "10.20.30.78", "e2e-works-sync")
    check(answer["items"][0] == 2 and answer["items"][2] == status, "%s: the viewer logs in" % engine)
    await v.result("VexaWorksPrepareSync")
    await v.result("VexaWorksSynchronize", handed[0])
    seen = len(peer.records())
    refused = await v.call("VexaWorksProceedSync")
    await asyncio.sleep(0.5)
    check(refused.get("error", {}).get("message") == EDIT_REFUSED % "VexaWorksProceedSync" and
          len(peer.records()) == seen, "%s: the viewer is refused: %s" % (engine, refused.get("error")))
    # The service's password is read back by the administrator alone; the others see
    # the address without the credentials it carries.
    check(await a.result("GetUserPrefString", "UXML_VEXASYNCSERVICE_PASSW", "") == SERVICE_PASSWORD,
          "%s: the administrator reads the password back" % engine)
    ename, epw, estatus = EDITOR
    await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, "
                   "KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (62, '%s', '%s', 10, %d, 1, 0, '%s', 0, 0)"
                   % (password_hash(epw), ename, estatus, ename))
    ews = await websockets.connect(url, max_size=None)
    e = Client(ews)
    answer = await e.result("ConnectAs", ename, epw, "10.20.30.79", "e2e-works-sync")
    check(answer["items"][0] == 2 and answer["items"][2] == estatus, "%s: the editor logs in" % engine)
    for who, client in (("viewer", v), ("editor", e)):
        for key in ("UXML_VEXASYNCSERVICE_PASSW", "uxml_vexasyncservice_passw "):
            refused = await client.call("GetUserPrefString", key, "x")
            message = refused.get("error", {}).get("message", "")
            check("result" not in refused and message ==
                  "Настройку UXML_VEXASYNCSERVICE_PASSW может прочитать только администратор" and
                  SERVICE_PASSWORD not in json.dumps(refused, ensure_ascii=False),
                  "%s: the %s is refused the password (%r): %s" % (engine, who, key, refused))
        shown = await client.result("GetUserPrefString", "UXML_VEXASYNCSERVICE", "")
        check(shown == service, "%s: the %s reads the address without its credentials: %s" % (engine, who, shown))
        check(await client.result("GetUserPrefString", "UXML_VEXASYNCSERVICE_LOGIN", "") == SERVICE_USER,
              "%s: the %s reads the login" % (engine, who))
    await ews.close()
    bad = await v.call("VexaWorksSynchronize", {"$type": "array", "elem": "variant", "bounds": [[0, 2]],
                                                     "items": [1, 2, 3]})
    check("массивом из десяти значений" in bad.get("error", {}).get("message", ""),
          "%s: a work that is no ten-element array is refused: %s" % (engine, bad.get("error")))
    await vws.close()
    await ws.close()


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: e2e_works_sync.py <zuvo-server executable>")
    run_on_both_engines(sys.argv[1], PASSWORD, "works-sync", scenario_on, "Works synchronisation",
                        settings="[Limits]\nVexaTimeout=%d\n[DebugLog]\nMaxLines=1000000\n" % TIMEOUT)


if __name__ == "__main__":
    main()
