#!/usr/bin/python3
"""The passport cards end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on the demo data of a local-mode server, on SQLite and on
PostgreSQL (ZUVO_TEST_PG names the cluster), with the documentation service played by a
real SOAP stack (python3-spyne, tests/passport/qel/qel_services.py) that validates every
envelope against the schema of its port:

- "Карточка" over one demo structure of each form built here: one "QR" record per card,
  named "Карточка №" + the number, none for a kind without a card;
- the document object "Карточка" converts the cards into vector pages (one PDF per
  page): pdftotext of each card's first page holds the card's title line (number and
  kind name) and the passport figures the test reads from the database by the form's
  rules; every word lies inside the page's margins; the pages are rendered with
  pdftoppm (kept with ZUVO_KEEP_TEMP=1 to be looked at); the JPEG conversion gives one
  portrait picture per page; the Excel format is refused;
- "Карточка КЭЛ тест" keeps each request's XML and sends nothing; "Карточка КЭЛ" sends
  each card's request to the peer: its fields arrive in the port's wire order with the
  values the test works out from the database, the records say nothing went wrong and
  the service's document ids are kept in IPI0.I_ZUVO_QEL; exported again, each card's
  one row holds the second answer (an id above 2**32, whole);
- a selection whose structures have no row is refused with "Не удалось извлечь базовую
  информацию о сооружении."; a viewer may print cards but not export them.

Usage: e2e_cards.py <zuvo-server executable>
"""
import asyncio
import base64
import datetime
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import websockets

from e2e_common import Client, SpynePeer, as_bytes, check, run_on_both_engines, structure_array
from e2e_table_data import read_packet

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "qel"))

PASSWORD = "demo-pw-cards-15"
VIEWER = ("cardviewer", "look-only-15", 10)
DATE = datetime.date(2025, 6, 20)
CR_OK, CR_UNSUPPORTED = 0, 1
DF_METAFILE, DF_JPEG, DF_EXCEL = 4, 5, 3
CARDS_INDEX = 14
NO_ROWS = "Не удалось извлечь базовую информацию о сооружении."
# A4 in points, and the card's margins (left 20, right 10, top 10, bottom 10 mm).
PAGE_W, PAGE_H = 595.3, 841.9
MM = 72 / 25.4


def current(alias):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (alias, DATE.isoformat(), alias, DATE.isoformat())


def num(v):
    """A number of the database (text on PostgreSQL, a number on SQLite), or None."""
    if v is None or v == "":
        return None
    return float(v)


def shown(v):
    """A number as a card prints it (the regional settings: a decimal comma, nothing
    after it for whole numbers)."""
    f = num(v)
    if f is None:
        return ""
    return str(int(f)) if f == int(f) else ("%.4f" % f).rstrip("0").rstrip(".").replace(".", ",")


def half_even(v):
    return int(round(num(v) or 0))


class Peer(SpynePeer):
    """tests/support/spyne_peer.py with the documentation service's ports."""

    def __init__(self):
        super().__init__(os.path.join(HERE, "..", "qel", "qel_services.py"))


def wire_order(port_name, cls):
    """The fields of a class of the peer's port, in wire order."""
    import qel_services
    for port in qel_services.PORTS:
        if port.name == port_name:
            spec = port.classes[cls]
            return [part.split(":")[0].strip() for part in spec.split(";")]
    raise AssertionError("no port %s" % port_name)


# ---- the forms -------------------------------------------------------------------

class Pu15:
    """PU-15: railway bridges with a current passport row (I_GDP)."""
    name = "ПУ-15"
    port = "pu15"
    request = "PU15docRequest"
    kinds = "(Z.C_ZUVO BETWEEN 10 AND 55 OR Z.C_ZUVO IN (80, 90, 100))"
    passport = "IPI0.I_GDP"

    @staticmethod
    def page_figures(db, sid, key):
        g = db.rows("SELECT G.DLINA_P, G.DLINA_C, G.R, Z.KM, Z.DAT_EXP FROM IPI0.I_GDP G, IPI0.I_ZUVO Z WHERE "
                    "G.I_ZUVO = %d AND Z.I_ZUVO = G.I_ZUVO AND %s = '%s' AND Z.H_I_ZUVO = G.H_I_ZUVO AND %s AND %s"
                    % (sid, db.hex("G.H_I_ZUVO"), key, current("G"), current("Z")))[0]
        figures = [shown(v) for v in g if num(v) is not None]
        r = num(g[2])
        figures.append("левая" if r and r < 0 else "правая" if r and r > 0 else "")
        return [f for f in figures if f]

    @staticmethod
    def request_values(db, sid, key):
        z = db.rows("SELECT Z.N_ZUVO, Z.KM, Z.DAT_EXP, Z.T_PR, G.DLINA_P, G.R, G.CHEMA, Z.DOP_INF FROM IPI0.I_ZUVO Z, "
                    "IPI0.I_GDP G WHERE Z.I_ZUVO = %d AND %s = '%s' AND G.I_ZUVO = Z.I_ZUVO AND "
                    "G.H_I_ZUVO = Z.H_I_ZUVO AND %s AND %s" % (sid, db.hex("Z.H_I_ZUVO"), key, current("Z"),
                                                               current("G")))[0]
        n_zuvo, km, dat_exp, t_pr, dlina_p, r, chema, dop = z
        # A span or support element per track it carries (at least one each), by number.
        spans = [int(r[0]) for r in db.rows("SELECT DISTINCT PS.N_DET FROM IPI0.I_PS PS WHERE PS.I_ZUVO = %d AND "
                                            "%s = '%s' AND %s ORDER BY 1" % (sid, db.hex("PS.H_I_ZUVO"), key,
                                                                             current("PS")))]
        supports = [int(r[0]) for r in db.rows("SELECT DISTINCT OP.N_DET FROM IPI0.I_OP OP WHERE OP.I_ZUVO = %d "
                                               "AND %s = '%s' AND %s ORDER BY 1" % (sid, db.hex("OP.H_I_ZUVO"), key,
                                                                                    current("OP")))]
        return {
            "card_numb": n_zuvo,
            "km": half_even(km),
            "god_vvoda": half_even(dat_exp),
            "osnovn_prepiat": " ".join((t_pr or "").split())[:30] if (t_pr or "").strip() else "-",
            "poln_dlina": num(dlina_p) or 0.0,
            # the radius of a curve of either hand
            "rad_krivoi": abs(num(r) or 0.0),
            "raschetn_proleti": chema if chema else "нет данных",
            "dopoln_inform": (dop or "").strip() or "-",
            "Mas1": ("tip_kontrprisp", [text_or(t, "нет данных", 46) for t, _ in contra_rails(db, sid, key)]
                     or ["отсутствуют"]),
            "Mas1 lengths": ("dlina_kontrprisp", [num(v) or 0.0 for _, v in contra_rails(db, sid, key)] or [0.0]),
            "Mas3": ("nomer_ps", spans or [0]),
            "Mas5": ("nomer_op", supports or [0]),
            "Mas8": [{"teh_dokum": "нет данных"}],
        }


def contra_rails(db, sid, key):
    """The bridge's contra-rails as the card lists them: type and side joined (empty when
    either is missing) with the summed length, by type, then side, the missing ones last
    (the order of the engines' nulls made explicit)."""
    return db.rows("SELECT S.N_KONTR || ' ' || K.S_KP, SUM(K.V_KP) FROM IPI0.I_KONTR K LEFT OUTER JOIN IPI0.S_KONTR S "
                   "ON (K.C_KONTR = S.C_KONTR) WHERE K.I_ZUVO = %d AND %s = '%s' AND %s GROUP BY S.N_KONTR, K.S_KP "
                   "ORDER BY CASE WHEN S.N_KONTR IS NULL THEN 1 ELSE 0 END, S.N_KONTR, CASE WHEN K.S_KP IS NULL THEN 1 "
                   "ELSE 0 END, K.S_KP" % (sid, db.hex("K.H_I_ZUVO"), key, current("K")))


def support_material_lines(db, sid, key, table):
    """The material line of each support, by number: the body, facing and bearing
    materials (" - " for a missing one) joined by ", ", its first 50 characters."""
    def name(alias, column):
        return ("LEFT OUTER JOIN IC00.H_DIC_OBJECTS %s ON (%s.CLASS_ID = 1420 AND %s.OBJECT_KOD = OP.%s AND %s)"
                % (alias, alias, alias, column, current(alias)))
    rows = db.rows("SELECT OP.N_DET, COALESCE(T.OBJECT_NAME, ' - '), COALESCE(O.OBJECT_NAME, ' - '), "
                   "COALESCE(P.OBJECT_NAME, ' - ') FROM %s OP %s %s %s WHERE OP.I_ZUVO = %d AND %s = '%s' AND %s "
                   "ORDER BY OP.N_DET" % (table, name("T", "C_MAT_T"), name("O", "C_MAT_O"), name("P", "C_MAT_POD"),
                                          sid, db.hex("OP.H_I_ZUVO"), key, current("OP")))
    return [", ".join(r[1:])[:50] for r in rows]


def passport_row(db, sid, key, table, columns, alias="P"):
    """The structure's current row of its passport table with its I_ZUVO row (alias Z)."""
    return db.rows("SELECT %s FROM IPI0.I_ZUVO Z, %s %s WHERE Z.I_ZUVO = %d AND %s = '%s' AND %s.I_ZUVO = Z.I_ZUVO "
                   "AND %s.H_I_ZUVO = Z.H_I_ZUVO AND %s AND %s"
                   % (columns, table, alias, sid, db.hex("Z.H_I_ZUVO"), key, alias, alias, current("Z"),
                      current(alias)))[0]


def element_numbers(db, sid, key, table):
    """The element numbers of the structure's current rows of a table, ascending."""
    return [int(r[0]) for r in db.rows("SELECT DISTINCT T.N_DET FROM %s T WHERE T.I_ZUVO = %d AND %s = '%s' AND %s "
                                       "ORDER BY 1" % (table, sid, db.hex("T.H_I_ZUVO"), key, current("T")))]


def text_or(value, substitute, cut=None):
    """A text by the fill rules: blanks trimmed and collapsed, cut, or the substitute."""
    t = " ".join((value or "").split())
    if cut:
        t = t[:cut]
    return t if t else substitute


def typprep(db, sid):
    rows = db.rows("SELECT T.N_TYPPREP FROM IPI0.I_ZUVO Z, IPI0.S_TYPPREP T WHERE Z.I_ZUVO = %d AND %s AND "
                   "T.C_TYPPREP = Z.C_TYPPREP" % (sid, current("Z")))
    return rows[0][0] if rows else None


class Pu15a:
    """PU-15a: pedestrian bridges (I_PEM)."""
    name = "ПУ-15а"
    port = "pu15a"
    request = "PU15adocRequest"
    kinds = "Z.C_ZUVO = 60"
    passport = "IPI0.I_PEM"

    @staticmethod
    def page_figures(db, sid, key):
        lp, chema, t_pr = passport_row(db, sid, key, "IPI0.I_PEM", "P.LP, P.CHEMA, Z.T_PR")
        return [f for f in (shown(lp), chema, t_pr) if f]

    @staticmethod
    def request_values(db, sid, key):
        n, km, t_pr, lp, dlina, chema, dop = passport_row(
            db, sid, key, "IPI0.I_PEM", "Z.N_ZUVO, Z.KM, Z.T_PR, P.LP, P.DLINA_P, P.CHEMA, Z.DOP_INF")
        stairs = db.rows("SELECT SUM(S.DL_KS) FROM IPI0.I_PESXK S WHERE S.I_ZUVO = %d AND %s = '%s' AND %s"
                         % (sid, db.hex("S.H_I_ZUVO"), key, current("S")))[0][0]
        values = {
            "P_3_str7": n, "P_5_int4": half_even(km), "P_8_str30": text_or(t_pr, "-"),
            "P_10_fl5_2": num(lp) or 0.0, "P_12_fl5_2": num(dlina) or 0.0,
            "P_11_str60": text_or(chema, "нет данных", 64), "P_13_fl5_2": num(stairs) or 0.0,
            "Mas2": ("P_22_int3", element_numbers(db, sid, key, "IPI0.I_PEPS") or [0]),
            "Mas3": ("P_33_int2", element_numbers(db, sid, key, "IPI0.I_PESXK") or [0]),
            "Mas4": ("P_41_int3", element_numbers(db, sid, key, "IPI0.I_PEOP") or [0]),
        }
        if (dop or "").strip():
            values["P_48_str250"] = dop.strip()
        # The deck's width of every span: its area over its length, in cents.
        spans = db.rows("SELECT PS.PSN, PS.DLINA_P FROM IPI0.I_PEPS PS WHERE PS.I_ZUVO = %d AND %s = '%s' AND %s "
                        "ORDER BY PS.N_DET" % (sid, db.hex("PS.H_I_ZUVO"), key, current("PS")))
        values["Mas2 widths"] = ("P_27_fl3_2", [round((num(a) or 0) / num(l), 2) if num(l) else 0.0
                                                for a, l in spans] or [0.0])
        values["Mas2 design lengths"] = ("P_29_fl5_2", [round((num(l) or 0) - 0.3, 2) for _, l in spans] or [0.0])
        return values


class Pu15b:
    """PU-15b: road overpasses (I_ADP)."""
    name = "ПУ-15б"
    port = "pu15b"
    request = "PU15bdocRequest"
    kinds = "Z.C_ZUVO = 85"
    passport = "IPI0.I_ADP"
    supports = "IPI0.I_ADOP"

    @staticmethod
    def page_figures(db, sid, key):
        l_pol, dat_exp, cxema = passport_row(db, sid, key, "IPI0.I_ADP", "P.L_POL, Z.DAT_EXP, P.CXEMA")
        return [f for f in (shown(l_pol), shown(dat_exp), cxema) if f]

    @staticmethod
    def request_values(db, sid, key):
        n, t_pr, l_pol, i, cxema, dat_exp = passport_row(
            db, sid, key, "IPI0.I_ADP", "Z.N_ZUVO, Z.T_PR, P.L_POL, P.I, P.CXEMA, Z.DAT_EXP")
        return {
            "P_3_str7": n, "P_8_str30": text_or("%s %s" % (typprep(db, sid) or "", t_pr or ""), "-", 30),
            "P_11_int4": half_even(dat_exp), "P_12_int4": None,  # no year of reconstruction
            "P_13_fl5_2": num(l_pol) or 0.0, "P_14_int3": half_even(i),
            "P_15_str40": cxema if cxema else "нет данных",
            "Mas1": ("P_24_int3", element_numbers(db, sid, key, "IPI0.I_ADPS") or [0]),
            "Mas4": [{"P_45_str500": "нет данных"}],
        }


class Pu15v:
    """PU-15v: bridge-pipes (I_MOSTTR)."""
    name = "ПУ-15в"
    port = "pu15v"
    request = "PU15vdocRequest"
    kinds = "Z.C_ZUVO = 270"
    passport = "IPI0.I_MOSTTR"

    @staticmethod
    def page_figures(db, sid, key):
        l_tr, h_nas, dat_exp = passport_row(db, sid, key, "IPI0.I_MOSTTR", "P.L_TR, P.H_NAS, Z.DAT_EXP")
        return [f for f in (shown(l_tr), shown(h_nas), shown(dat_exp)) if f]

    @staticmethod
    def request_values(db, sid, key):
        n, uklon, r, l_tr, h_nas, sx, dat_exp, dop = passport_row(
            db, sid, key, "IPI0.I_MOSTTR", "Z.N_ZUVO, P.UKLON, P.R, P.L_TR, P.H_NAS, P.SX, Z.DAT_EXP, Z.DOP_INF")
        return {
            "P_3_str7": n,
            # the slope and the radius are whole numbers in the register's card
            "P_8_fl2_1": float(half_even(uklon)), "P_9_fl5_2": float(half_even(r)),
            "P_14_int4": half_even(dat_exp), "P_15_fl5_2": num(l_tr) or 0.0, "P_19_fl5_2": num(h_nas) or 0.0,
            "P_17_str3": text_or(sx, "-", 60), "P_36_str500": (dop or "").strip() or "-",
            "Mas3": [{"P_35_str500": "нет данных"}],
        }


class Pu15g:
    """PU-15g: bridge-type aqueducts (I_AQUED)."""
    name = "ПУ-15г"
    port = "pu15g"
    request = "PU15gRequest"
    kinds = "Z.C_ZUVO = 290"
    passport = "IPI0.I_AQUED"
    supports = "IPI0.I_AQUEDOP"

    @staticmethod
    def page_figures(db, sid, key):
        l_pol, dat_exp, cxema = passport_row(db, sid, key, "IPI0.I_AQUED", "P.L_POL, Z.DAT_EXP, P.CXEMA")
        return [f for f in (shown(l_pol), shown(dat_exp), cxema) if f]

    @staticmethod
    def request_values(db, sid, key):
        n, l_pol, h_m, i, cxema, dat_exp = passport_row(
            db, sid, key, "IPI0.I_AQUED", "Z.N_ZUVO, P.L_POL, P.H_M, P.I, P.CXEMA, Z.DAT_EXP")
        spans = element_numbers(db, sid, key, "IPI0.I_AQUEDPS")
        values = {
            "P_3": n, "P_11": half_even(dat_exp), "P_12": 0, "P_13": num(l_pol) or 0.0, "P_14": num(h_m) or 0.0,
            "P_15": cxema if cxema else "нет данных", "P_16": num(i) or 0.0, "P_17": 0.0,
            "table6": ("P_19", spans or [0]),
            "table11": [{"P_48": "нет данных"}],
        }
        if not spans:
            values["table6 placeholder"] = ("P_20", ["отсутствуют / демонтированы"])
        return values


FORMS = [Pu15, Pu15a, Pu15b, Pu15v, Pu15g]


# ---- helpers ---------------------------------------------------------------------

def ref(value, cls):
    check(isinstance(value, dict) and value.get("$type") == "object" and value.get("class") == cls,
          "a reference to a %s" % cls)
    return value["id"]


async def set_contra_rails(a, db, sid, key):
    """Contra-rails of two types on the bridge, written so that the engines' own order of
    their groups is not the order by type and side: one of them without a side."""
    types = db.rows("SELECT DISTINCT C_KONTR, N_KONTR FROM IPI0.S_KONTR WHERE N_KONTR IS NOT NULL ORDER BY 2, 1")
    check(len(types) >= 2, "the demo data has two types of contra-rails")
    a_type, b_type = int(types[0][0]), int(types[1][0])
    await a.result("ExecuteSQL", "DELETE FROM IPI0.I_KONTR WHERE I_ZUVO = %d" % sid)
    for n, (code, side, length) in enumerate([(b_type, "прав.", 12.59), (a_type, None, 7.23), (a_type, "прав.", 33.19),
                                              (a_type, "лев.", 18.75), (b_type, "лев.", 9.41), (a_type, "лев.", 2.42)]):
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_KONTR (I_ZUVO, H_I_ZUVO, N, C_KONTR, S_KP, V_KP, DATE_ND, "
                       "DATE_KD) SELECT Z.I_ZUVO, Z.H_I_ZUVO, %d, %d, %s, %s, Z.DATE_ND, Z.DATE_KD FROM IPI0.I_ZUVO Z "
                       "WHERE Z.I_ZUVO = %d AND %s = '%s' AND %s"
                       % (901 + n, code, "NULL" if side is None else "'%s'" % side, length, sid,
                          db.hex("Z.H_I_ZUVO"), key, current("Z")))


async def set_support_materials(a, db, sid, key, table):
    """Two supports of the structure in place of its own, with body, facing and bearing
    materials of three short names, the first one without a facing material."""
    names = db.rows("SELECT OBJECT_KOD FROM IC00.H_DIC_OBJECTS D WHERE CLASS_ID = 1420 AND OBJECT_NAME IS NOT NULL "
                    "AND %s ORDER BY LENGTH(OBJECT_NAME), OBJECT_KOD" % current("D"))
    check(len(names) >= 3, "the demo data has three materials")
    body, facing, bearing = [int(r[0]) for r in names[:3]]
    await a.result("ExecuteSQL", "DELETE FROM %s WHERE I_ZUVO = %d" % (table, sid))
    for n, facing_code in ((1, "NULL"), (2, str(facing))):
        await a.result("ExecuteSQL", "INSERT INTO %s (I_ZUVO, H_I_ZUVO, N_DET, GODP, C_MAT_T, C_MAT_O, C_MAT_POD, "
                       "DATE_ND, DATE_KD) SELECT Z.I_ZUVO, Z.H_I_ZUVO, %d, 1987, %d, %s, %d, Z.DATE_ND, Z.DATE_KD "
                       "FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = %d AND %s = '%s' AND %s"
                       % (table, n, body, facing_code, bearing, sid, db.hex("Z.H_I_ZUVO"), key, current("Z")))
    check(element_numbers(db, sid, key, table) == [1, 2], "the structure has the two supports")


async def run_job(a, name, ids):
    answer = await a.result("RequestDocument", name, ids, 0)
    check(answer is None or answer == {"$type": "empty"}, "%s: RequestDocument returns at once" % name)
    for _ in range(60000):
        if await a.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("%s: the job did not end" % name)
    return await a.result("ThreadResult")


def data_of(value):
    """A blob of a record: bytes (None for Null)."""
    if value is None or isinstance(value, (bytes, bytearray)):
        return value
    return as_bytes(value)


def records_of(result):
    _, fields, rows = read_packet(as_bytes(result))
    names = [f["name"] for f in fields]
    return [dict(zip(names, values)) for _, values in rows]


def pdf_words(pdf, folder, tag):
    """pdftotext's text of a one-page PDF and its words' boxes (xMin, yMin, xMax, yMax)."""
    path = os.path.join(folder, "%s.pdf" % tag)
    with open(path, "wb") as f:
        f.write(pdf)
    text = subprocess.run(["pdftotext", path, "-"], check=True, capture_output=True, text=True).stdout
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True, capture_output=True, text=True).stdout
    boxes = [tuple(float(x) for x in m.groups()) for m in re.finditer(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)"', html)]
    page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', html)
    subprocess.run(["pdftoppm", "-r", "60", "-png", path, os.path.join(folder, tag)], check=True)
    return text, boxes, (float(page.group(1)), float(page.group(2)))


async def login(url, user, password=PASSWORD):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    answer = await a.result("ConnectAs", user, password, "10.1.2.15", "e2e-cards")
    check(answer["items"][0] == 2, "%s is admitted" % user)
    days = (DATE - datetime.date(1899, 12, 30)).days
    await a.result("set_CurrentDate", {"$type": "date", "value": DATE.isoformat() + "T00:00:00.000", "days": days})
    return ws, a


def choose(db):
    """One current demo structure of each form (with most spans, so that the tables
    fill), and a structure of a kind without a card."""
    chosen = []
    for form in FORMS:
        rows = db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO, (SELECT COUNT(*) FROM IPI0.I_PS PS WHERE "
                       "PS.I_ZUVO = Z.I_ZUVO AND PS.H_I_ZUVO = Z.H_I_ZUVO) AS SPANS, (SELECT COUNT(*) FROM "
                       "IPI0.I_CXEMA C WHERE C.I_ZUVO = Z.I_ZUVO AND C.H_I_ZUVO = Z.H_I_ZUVO AND C.N = 1) AS SCHEMES "
                       "FROM IPI0.I_ZUVO Z, %s P WHERE %s AND %s AND P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO "
                       "AND %s ORDER BY 5 DESC, 4 DESC, 1" % (db.hex("Z.H_I_ZUVO"), form.passport, form.kinds,
                                                              current("Z"), current("P")))
        check(rows, "%s: the demo data has a structure" % form.name)
        chosen.append((form, int(rows[0][0]), rows[0][1], rows[0][2]))
    other = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO NOT IN (10, 20, 30, 40, 50, 55, "
                    "60, 80, 85, 90, 100, 110, 120, 130, 140, 150, 160, 165, 170, 180, 182, 184, 190, 210, 230, "
                    "240, 250, 260, 270, 280, 290) ORDER BY 1" % (db.hex("Z.H_I_ZUVO"), current("Z")))
    return chosen, (int(other[0][0]), other[0][1]) if other else None


def key_bytes(hex_key):
    return bytes.fromhex(hex_key)


# ---- the scenario ----------------------------------------------------------------

def scenario_on(db, engine, peer):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url, "admin")
        chosen, other = choose(db)
        # The bridge lies on a left-hand curve (the register keeps its radius negative).
        pu15 = [c for c in chosen if c[0] is Pu15][0]
        await a.result("ExecuteSQL", "UPDATE IPI0.I_GDP SET R = -450.5 WHERE I_ZUVO = %d" % pu15[1])
        await set_contra_rails(a, db, pu15[1], pu15[2])
        for form in (Pu15b, Pu15g):
            _, sid, key, _ = [c for c in chosen if c[0] is form][0]
            await set_support_materials(a, db, sid, key, form.supports)
        ids = [(sid, key_bytes(key)) for _, sid, key, _ in chosen]
        if other:
            ids.append((other[0], key_bytes(other[1])))
        request = structure_array(ids)

        # Printed cards: one record per card, none for the kind without one.
        records = records_of(await run_job(a, "Карточка", request))
        check([r["DocName"] for r in records] == ["Карточка №%s" % n for _, _, _, n in sorted(chosen, key=lambda c: c[1])],
              "%s: one card per structure with a form, in id order: %s" % (engine, [r["DocName"] for r in records]))
        check(all(r["DocKind"] == "QR" and r["I_ZUVO"] is None for r in records), "%s: QR records" % engine)
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the build leaves no selection rows" % engine)

        # The document object converts the cards into vector pages and pictures.
        docs = ref(await a.result("Objects", await a.result("InitializeDocuments")), "TDocuments")
        doc = ref(await a.result("#%d.Documents" % docs, CARDS_INDEX), "TDocument")
        check(await a.result("#%d.Caption" % doc) == "Карточка", "%s: document object 14 is Карточка" % engine)

        async def convert(fmt):
            await a.result("#%d.CreateDocument" % doc, request, None, fmt)
            for _ in range(60000):
                if await a.result("#%d.Progress" % doc) == -9999:
                    break
                await asyncio.sleep(0.01)
            elements = []
            for i in range(await a.result("#%d.DataElementsCount" % doc)):
                e = ref(await a.result("#%d.DataElements" % doc, i), "TDocDataElement")
                elements.append((await a.result("#%d.Caption" % e), as_bytes(await a.result("#%d.Data" % e))))
            return await a.result("#%d.DataResult" % doc), elements

        result, pages = await convert(DF_METAFILE)
        check(result == CR_OK, "%s: the cards convert into vector pages" % engine)
        folder = tempfile.mkdtemp(prefix="cards-%s-" % engine, dir=home)
        for form, sid, key, number in chosen:
            first = [data for caption, data in pages if caption == "Карточка №%s, стр.1" % number]
            check(len(first) == 1 and first[0][:4] == b"%PDF", "%s, %s: the card's first page" % (engine, form.name))
            text, boxes, size = pdf_words(first[0], folder, "%s-%s" % (form.port, sid))
            # The other pages rendered too, to be looked at.
            for caption, data in pages:
                if caption.startswith("Карточка №%s, стр." % number) and not caption.endswith("стр.1"):
                    pdf_words(data, folder, "%s-%s-%s" % (form.port, sid, caption.rsplit(".", 1)[1]))
            flat = " ".join(text.split())
            kind_name = db.rows("SELECT S.N_ZUVO FROM IPI0.S_ZUVO S, IPI0.I_ZUVO Z WHERE Z.I_ZUVO = %d AND "
                                "S.C_ZUVO = Z.C_ZUVO AND %s" % (sid, current("Z")))[0][0]
            title = "Карточка №%s. %s" % (number, kind_name)
            check(title in flat, "%s, %s: the first page holds %r" % (engine, form.name, title))
            for figure in form.page_figures(db, sid, key):
                check(figure in flat, "%s, %s: the first page holds %s" % (engine, form.name, figure))
            if form is Pu15:
                # The contra-rails by type and side: their lengths in that order.
                lengths = [shown(v) for _, v in contra_rails(db, sid, key)]
                at = [flat.find(" %s м" % x) for x in lengths]
                check(len(lengths) == 5 and -1 not in at and at == sorted(at),
                      "%s, %s: the contra-rails by type and side: %s at %s" % (engine, form.name, lengths, at))
            if hasattr(form, "supports"):
                # Every support's line of body, facing and bearing materials.
                every = " ".join(" ".join(pdf_words(data, folder, "%s-%s-all-%s" % (form.port, sid, n))[0].split())
                                 for n, (caption, data) in enumerate(pages)
                                 if caption.startswith("Карточка №%s, стр." % number))
                lines = support_material_lines(db, sid, key, form.supports)
                check(len(lines) >= 2 and all(" ".join(line.split()) in every for line in lines),
                      "%s, %s: the supports' materials, bearing included: %s" % (engine, form.name, lines))
            check(abs(size[0] - PAGE_W) < 1 and abs(size[1] - PAGE_H) < 1, "%s: an A4 page" % engine)
            outside = [b for b in boxes if b[0] < 20 * MM - 1 or b[2] > PAGE_W - 10 * MM + 1 or
                       b[1] < 10 * MM - 1 or b[3] > PAGE_H - 10 * MM + 1]
            check(boxes and not outside, "%s, %s: every word within the margins (%d words; outside: %s)"
                  % (engine, form.name, len(boxes), outside[:3]))
        result, pictures = await convert(DF_JPEG)
        check(result == CR_OK and len(pictures) == len(pages) and
              all(data[:2] == b"\xff\xd8" for _, data in pictures), "%s: one JPEG picture per page" % engine)
        result, _ = await convert(DF_EXCEL)
        check(result == CR_UNSUPPORTED, "%s: cards are no workbooks" % engine)

        # A test export keeps the requests' XML and sends nothing.
        peer.command(cmd="clear")
        records = records_of(await run_job(a, "Карточка КЭЛ тест", request))
        check(len(records) == len(chosen) and all(r["DocKind"] == "КЭЛ.1" for r in records),
              "%s: one test record per card" % engine)
        for (form, sid, key, number), r in zip(sorted(chosen, key=lambda c: c[1]), records):
            xml = data_of(r["DocData"]).decode("utf-8")
            check(r["I_ZUVO"] == sid and "NS1:%s" % form.request in xml and ">%s</" % number in xml,
                  "%s, %s: the record holds the request's XML" % (engine, form.name))
        check(peer.command(cmd="records")["records"] == [], "%s: a test export sends nothing" % engine)

        # The export: each request goes to its port, fields in wire order.
        await a.result("SetUserPrefString", "UXML_QEL_URL", "http://127.0.0.1:%d" % peer.port)
        peer.command(cmd="default", answer={"fields": {"code": 0, "description": "", "docid": 4242}})
        records = records_of(await run_job(a, "Карточка КЭЛ", request))
        check(len(records) == len(chosen) and all(r["DocKind"] == "КЭЛ.0" for r in records),
              "%s: one export record per card" % engine)
        check(all(not data_of(r["DocData"]) for r in records),
              "%s: every request was accepted: %s" % (engine, [r["DocData"] for r in records]))
        sent = peer.command(cmd="records")["records"]
        check(len(sent) == len(chosen), "%s: the service received one request per card" % engine)
        for (form, sid, key, number), rec in zip(sorted(chosen, key=lambda c: c[1]), sent):
            check(rec["path"] == "/WAS/QEL/%s/services" % form.port and rec.get("fields"),
                  "%s, %s: the request reached its port and passed its schema" % (engine, form.name))
            body = ET.fromstring(rec["body"])
            element = [e for e in body.iter() if e.tag.endswith("}" + form.request) or e.tag == form.request][0]
            # A list's items follow one another under the list's name.
            order = []
            for child in element:
                tag = child.tag.split("}")[-1]
                if not order or order[-1] != tag:
                    order.append(tag)
            declared = wire_order(form.port, form.request)
            check(order == [f for f in declared if f in order],
                  "%s, %s: the fields in wire order: %s" % (engine, form.name, order))
            fields = rec["fields"]["fields"]
            for name, value in form.request_values(db, sid, key).items():
                name = name.split(" ")[0]
                got = fields.get(name)
                if isinstance(value, tuple):
                    # A list checked by one field of its elements: the values in the
                    # query's order, each once or more (one element per row).
                    item, value = value
                    numbers = [e.get(item) for e in got or []]
                    if all(isinstance(x, int) for x in numbers + value):
                        got = sorted(set(numbers)) if numbers == sorted(numbers) else numbers
                    else:
                        got = numbers
                if isinstance(value, float):
                    ok = got is not None and abs(float(got) - value) < 1e-9
                elif isinstance(value, list) and value and isinstance(value[0], float):
                    ok = got is not None and len(got) == len(value) and all(
                        abs(float(g) - v) < 0.0051 for g, v in zip(got, value))
                else:
                    ok = got == value
                check(ok, "%s, %s: %s is %r (sent %r)" % (engine, form.name, name, value, got))
            stored = db.rows("SELECT DOC_ID FROM IPI0.I_ZUVO_QEL Q WHERE Q.I_ZUVO = %d AND %s = '%s'"
                             % (sid, db.hex("Q.H_I_ZUVO"), key))
            check([int(r[0]) for r in stored] == [4242], "%s, %s: the document id is kept" % (engine, form.name))

        # Exported again: each card's one row holds the second answer, its id (above
        # 2**32) whole, dated the day of the export.
        again = 2 ** 33 + 15
        peer.command(cmd="default", answer={"fields": {"code": 0, "description": "", "docid": again}})
        records = records_of(await run_job(a, "Карточка КЭЛ", request))
        check(len(records) == len(chosen) and all(not data_of(r["DocData"]) for r in records),
              "%s: the cards exported again: %s" % (engine, [r["DocData"] for r in records]))
        for form, sid, key, number in chosen:
            stored = db.rows("SELECT DOC_KIND, DOC_ID, DOC_DATE FROM IPI0.I_ZUVO_QEL Q WHERE Q.I_ZUVO = %d AND %s = '%s'"
                             % (sid, db.hex("Q.H_I_ZUVO"), key))
            check([(int(k), int(i), str(d)[:10]) for k, i, d in stored] ==
                  [(28, again, datetime.date.today().isoformat())],
                  "%s, %s: a re-export overwrites the card's row: %s" % (engine, form.name, stored))
        peer.command(cmd="default", answer={"fields": {"code": 0, "description": "", "docid": 4242}})

        # A selection whose structure has no row of that version is refused.
        refused = await run_job(a, "Карточка", structure_array([(ids[0][0], b"NOSUCHVERSION")]))
        check(not (isinstance(refused, dict) and refused.get("$type") == "bytes"),
              "%s: no document for a selection without structure rows" % engine)
        check(refused == "Не удалось создать документ.\r\n" + NO_ROWS,
              "%s: the refusal says so: %r" % (engine, str(refused)[:200]))

        # A viewer prints cards but may not export them (an export keeps its results for
        # everyone).
        name, pw, status = VIEWER
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                       "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (61, '%s', '%s', 10, %d, 1, 0, "
                       "'%s', 0, 0)" % (password_hash(pw), name, status, name))
        await ws.close()
        vws, v = await login(url, name, pw)
        printed = records_of(await run_job(v, "Карточка", request))
        check(len(printed) == len(chosen), "%s: the viewer's cards are printed" % engine)
        peer.command(cmd="clear")
        answer = await v.call("RequestDocument", "Карточка КЭЛ", request, 0)
        refused_doc = ("Ошибка во время выполнения задачи Карточка КЭЛ:\r\nДокумент \"Карточка КЭЛ\" недоступен: "
                       "недостаточно прав для изменения данных (пользователь с правом просмотра)")
        check(answer.get("error", {}).get("message") == refused_doc,
              "%s: the viewer's export is refused: %s" % (engine, answer.get("error")))
        check(peer.command(cmd="records")["records"] == [], "%s: and the service hears nothing" % engine)
        await vws.close()
    return scenario


def password_hash(password):
    salt = os.urandom(16)
    derived = hashlib.pbkdf2_hmac("sha256", password.upper().encode("utf-8"), salt, 20000, 32)
    return "pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(derived).decode())


def main():
    peer = Peer()
    try:
        run_on_both_engines(sys.argv[1], PASSWORD, "cards15", lambda db, engine: scenario_on(db, engine, peer),
                            "e2e passport cards", convert=lambda v: None if v is None else str(v))
    finally:
        peer.close()


if __name__ == "__main__":
    main()
