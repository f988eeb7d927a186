#!/usr/bin/python3
"""The passport cards of tunnels, galleries, retaining walls, pipes and tunnel-type
structures (forms PU-16, PU-16a, PU-16b, PU-16v, PU-17, PU-17a, PU-17b, PU-17v and
PU-17g) end to end, spoken by a WebSocket client that is not ours (python3-websockets),
on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL. The server starts on a
temporary home with the demo data; one current demo structure of each form is chosen
here from the database.

- The card document of the nine structures, built by a document object as vector pages:
  one card per structure, each page its own PDF; pdftotext reads on each card's first
  page the form's caption, the card's title (number and kind), the railway and the
  figures the card prints, computed here from the database; pdftoppm renders the first
  page of every card on an A4 page that is not blank.
- The same selection exported to the documentation service: the test's spyne service
  (tests/passport/qel/qel_services.py) validates every request against the form's
  schema and records it; each request carries its class's fields in the service's wire
  order (written here from the service's field lists), the lists the structure has, and
  the structure's identity and figures as the database holds them.

Usage: e2e_cards_pu16_17.py <zuvo-server executable>
"""
import asyncio
import datetime
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import websockets

from e2e_common import Client, SpynePeer, as_bytes, check, run_on_both_engines, structure_array, temp_dir
from e2e_table_data import read_packet

PASSWORD = "demo-pw-1617"
HERE = os.path.dirname(os.path.abspath(__file__))
TODAY = datetime.date.today().isoformat()
DF_METAFILE = 4
CR_OK = 0

# The request classes' fields in wire order ("*" after a repeated field), and the
# fields of their items, as the service lists them.
WIRE = {
    "PU16Request": "f1_INT2 f2_INT6 f3_S7 f4_S50 f5_INT5 f6_INT2 f7_F32 f8_S20 f9_INT4 f10_F52 f11_S15 f12_S30 "
                   "f13_S10 f14_S62 f15_S62 f16_S50 f17_S50 f18_S50 f19_B table1* table2* table3* table4* f34_z_S500",
    "PU16aRequest": "f1_INT2 f2_INT6 f3_S7 f4_S50 f5_INT4 f6_INT2 f7_F32 f8_S50 f9_F52 f10_S15 f11_S20 f12_INT4 "
                    "f13_S50 f14_INT4 f15_S50 f16_S50 f17_S50 f28_S50 f29_S25 table1* table2* f18_z_B f23_z_S500",
    "PU16bRequest": "f1_INT2 f2_INT6 f3_S7 f4_S50 f5_INT5 f6_INT2 f7_F32 f8_S20 f9_INT4 f10_F52 f11_S15 f12_S30 "
                    "f13_S10 f14_S62 f15_S62 f16_S50 f17_S50 f18_B table1* table2* table3* table4* f33_S500",
    "PU16vRequest": "f1_INT2 f2_INT6 f3_S7 f4_S50 f5_INT4 f6_INT2 f7_F32 f8_F52 f9_I5 f10_S15 f11_S20 f12_F52 "
                    "f13_INT4 f14_S64 f15_S64 f16_S64 f17_S64 f18_F72 f19_F52 f20_F72 f21_F52 f22_B table1* table2* "
                    "f27_S500",
    "PU17docRequest": "vmk_dor_id vmk_pred_id P_3 P_4 P_5 P_6 P_7 P_8 P_9 P_10 P_11 P_12 P_13 P_14 P_15 P_16 P_17 "
                      "P_18 P_19 P_20 P_21 P_22 vrp Array1* Array2* Array3* P_36",
    "PU17AdocRequest": "vmk_dor_id vmk_pred_id kart ychastok km pk m yklon radius nazvanie nomera tip znachimost "
                       "god_vvoda polnaya_dlina dlina_m dlina_pr typ_s kol kol_sx kol_st visota p20 "
                       "obiem_jelezobetona tonnaj obiem_betona obiem_dereva grunti vrp Array1* Array2* Array3* dop",
    "PU17BdocRequest": "vmk_dor_id vmk_pred_id d3 d4 d5 d6 d7 d8 d9 d10 d11 d12 d13 d14 d15 d16 d17 d18 d19 d20 "
                       "d24 d25 d26 d27 d28 vrp Array1* Array2* d34",
    "PU17VdocRequest": "vmk_dor_id vmk_pred_id kart ychastok km pk m nazvanie nomera tip znachimost "
                       "rasstoyanie_do_niza rasstoyanie_do_kont tip_kontr dlina_kontr znachimost2 god polnaya_dlina "
                       "tip_poperechnogo kolichestvo_otv razmer_otv_po_shir visota nad_verhom obiem_jelezobetona "
                       "tonnaj obiem_betona obiem_dereva grunti vrp Array* Array1* dop",
    "PU17GdocRequest": "vmk_dor_id vmk_pred_id kart ychastok km pk m p45 p46 yklon radius nazvanie tip god_posled "
                       "god polnaya_dlina tip_poperechnogo kolichestvo_otv razmer_otv_po_shir obiem_jelezobetona "
                       "tonnaj obiem_betona obiem_dereva grunti vrp Array1* Array2* Array3* Array4* dop",
}
ITEMS = {
    ("PU16Request", "table1"): "i20_INT4 i21_S50 i22_s50 i23_S50 i24_INT5 i25_F52",
    ("PU16Request", "table2"): "ii26_INT4 ii27_S50 ii28_S100 ii29_F52",
    ("PU16Request", "table3"): "iii30_z_S50 iii31_z_S30 iii32_z_S30",
    ("PU16Request", "table4"): "iv33_z_S500",
    ("PU16aRequest", "table1"): "f19_z_S30 f20_z_S30 f21_z_S30",
    ("PU16aRequest", "table2"): "f22_z_S500",
    ("PU16bRequest", "table1"): "f19_INT3 f20_S64 f21_S64 f22_S64 f23_S64 f24_F52",
    ("PU16bRequest", "table2"): "f25_INT4 f26_S50 f27_S100 f28_F52",
    ("PU16bRequest", "table3"): "f29_S500",
    ("PU16bRequest", "table4"): "f30_S50 f31_S30 f32_S30",
    ("PU16vRequest", "table1"): "f23_S50 f24_S30 f25_S30",
    ("PU16vRequest", "table2"): "f26_S500",
    ("PU17docRequest", "Array1"): "P_24 P_25 P_26 P_27 P_28 P_29 P_30 P_31",
    ("PU17docRequest", "Array2"): "P_32 P_41 P_33",
    ("PU17docRequest", "Array3"): "p35",
    ("PU17AdocRequest", "Array1"): "p29 p40 p41 p42 p43 p44 p45 p46 p39",
    ("PU17AdocRequest", "Array2"): "p27 p28 p47",
    ("PU17AdocRequest", "Array3"): "p30",
    ("PU17BdocRequest", "Array1"): "d30 d39 d31",
    ("PU17BdocRequest", "Array2"): "d32",
    ("PU17VdocRequest", "Array"): "p1 p41 p2",
    ("PU17VdocRequest", "Array1"): "p35",
    ("PU17GdocRequest", "Array1"): "p33 p34 p35 p36 p37 p38 p39 p40",
    ("PU17GdocRequest", "Array2"): "p41 p42 p43",
    ("PU17GdocRequest", "Array3"): "p24 p25 p44",
    ("PU17GdocRequest", "Array4"): "p26",
}


def cur(a):
    return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, TODAY, a, TODAY)


def of(a, z="Z"):
    """The rows of alias a that belong to the structure version of alias z."""
    return "%s.I_ZUVO = %s.I_ZUVO AND %s.H_I_ZUVO = %s.H_I_ZUVO AND %s" % (a, z, a, z, cur(a))


def num(v):
    return 0.0 if v in (None, "", "None") else float(v)


def shown(v):
    """A number as the card prints it: the shortest decimal form, "," before the decimals."""
    text = repr(round(float(v), 9))
    if text.endswith(".0"):
        text = text[:-2]
    return text.replace(".", ",")


# The forms: their caption, the kinds and rows that choose a demo structure of theirs
# (the richest first), the card's figures and the request's class.
FORMS = [
    ("PU-16", "Форма ПУ-16", "Z.C_ZUVO = 210", "EXISTS (SELECT 1 FROM IPI0.I_TONEL T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_TONW W WHERE %s)" % of("W"), "PU16Request"),
    ("PU-16a", "Форма ПУ-16a", "Z.C_ZUVO = 230", "EXISTS (SELECT 1 FROM IPI0.I_POD_ST T WHERE %s)" % of("T"),
     "1 = 1", "PU16aRequest"),
    ("PU-16b", "Форма ПУ-16б", "Z.C_ZUVO = 240", "EXISTS (SELECT 1 FROM IPI0.I_TONEL T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_GALLERY_PARTS P WHERE %s)" % of("P"), "PU16bRequest"),
    ("PU-16v", "Форма ПУ-16в", "Z.C_ZUVO = 260", "EXISTS (SELECT 1 FROM IPI0.I_SELESPUSK T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_SUPERSTRUCTURES S WHERE %s)" % of("S"), "PU16vRequest"),
    ("PU-17", "Форма ПУ-17", "Z.C_ZUVO BETWEEN 110 AND 160",
     "EXISTS (SELECT 1 FROM IPI0.I_TRUBA T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_YCHTR Y WHERE %s)" % of("Y"), "PU17docRequest"),
    ("PU-17a", "Форма ПУ-17a", "Z.C_ZUVO IN (165, 170, 180, 182, 184, 250)",
     "EXISTS (SELECT 1 FROM IPI0.I_TRUBA T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_YCHTR Y WHERE %s)" % of("Y"), "PU17AdocRequest"),
    ("PU-17b", "Форма ПУ-17б", "Z.C_ZUVO = 190", "EXISTS (SELECT 1 FROM IPI0.I_PTT T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_AD A WHERE %s)" % of("A"), "PU17BdocRequest"),
    ("PU-17v", "Форма ПУ-17v", "Z.C_ZUVO = 190", "EXISTS (SELECT 1 FROM IPI0.I_PTT T WHERE %s)" % of("T"),
     "NOT EXISTS (SELECT 1 FROM IPI0.I_AD A WHERE %s)" % of("A"), "PU17VdocRequest"),
    ("PU-17g", "Форма ПУ-17г", "Z.C_ZUVO = 280", "EXISTS (SELECT 1 FROM IPI0.I_TRUBA T WHERE %s)" % of("T"),
     "EXISTS (SELECT 1 FROM IPI0.I_REG R WHERE %s)" % of("R"), "PU17GdocRequest"),
]


class Structure:
    """A chosen structure with what the database holds of it."""

    def __init__(self, db, form, row):
        self.form, self.caption, self.request = form[0], form[1], form[5]
        self.id, self.key, self.number = int(row[0]), bytes.fromhex(row[1]), row[2]
        self.kind_name, self.railway, self.km, self.built = row[3], row[4], int(row[5]), row[6]
        self.db = db

    def one(self, sql):
        rows = self.db.rows(sql.replace("{Z}", "I_ZUVO = %d AND %s" % (self.id, cur("Z"))))
        return rows[0] if rows else None

    def count(self, table):
        r = self.one("SELECT COUNT(*) FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE Z.{Z} AND %s" % (table, of("T")))
        return int(r[0])

    def value(self, table, column):
        r = self.one("SELECT T.%s FROM IPI0.%s T, IPI0.I_ZUVO Z WHERE Z.{Z} AND %s" % (column, table, of("T")))
        return None if r is None or r[0] in (None, "", "None") else r[0]

    def volume(self, codes):
        """The structure's material volume of a group of material codes (null without rows)."""
        r = self.one("SELECT SUM(M.QUANT) FROM IPI0.I_V_MAT M, IPI0.I_ZUVO Z WHERE Z.{Z} AND %s AND M.C_MAT IN (%s)"
                     % (of("M"), codes))
        return None if r is None or r[0] in (None, "", "None") else float(r[0])

    def figures(self):
        """What the card's first page prints of the structure, by the form's queries: texts,
        and numbers after their captions."""
        texts = [self.caption, "Карточка №%s. %s" % (self.number, self.kind_name), self.railway]
        numbers = [("км", str(self.km))]
        if self.built not in (None, "", "None"):
            numbers.append(("Год ввода в эксплуатацию", str(int(float(self.built)))))
        main = {"PU-16": ("I_TONEL", "L_P"), "PU-16b": ("I_TONEL", "L_P"), "PU-16a": ("I_POD_ST", "DL"),
                "PU-16v": ("I_SELESPUSK", "L"), "PU-17b": ("I_PTT", "LP"), "PU-17v": ("I_PTT", "LP")}
        table, column = main.get(self.form, ("I_TRUBA", "L_TR"))
        length = self.value(table, column)
        if length is not None:
            numbers.append(("Полная длина трубы" if self.form == "PU-17" else "Полная длина сооружения",
                            shown(length)))
        if self.form in ("PU-17", "PU-17a", "PU-17g", "PU-16v", "PU-17b", "PU-17v"):
            gb = self.volume("30, 40")
            if gb is not None:
                numbers.append(("Объем железобетона", shown(gb)))
        if self.form == "PU-17b":
            numbers.append(("Габарит по высоте", str(int(float(self.value("I_AD", "H_NK"))))))
        return texts, numbers


def choose(db):
    chosen = []
    for form in FORMS:
        base = ("SELECT Z.I_ZUVO, %s, Z.N_ZUVO, S.N_ZUVO, D.NAME, Z.KM, Z.DAT_EXP FROM IPI0.I_ZUVO Z "
                "LEFT OUTER JOIN IPI0.S_ZUVO S ON (S.C_ZUVO = Z.C_ZUVO) LEFT OUTER JOIN IC00.DOR D ON "
                "(D.DOR_KOD = Z.DOR_KOD) WHERE %s AND %s AND %s" % (db.hex("Z.H_I_ZUVO"), cur("Z"), form[2], form[3]))
        rows = db.rows(base + " AND %s ORDER BY Z.I_ZUVO" % form[4]) or db.rows(base + " ORDER BY Z.I_ZUVO")
        check(rows, "%s: a current demo structure of the form" % form[0])
        chosen.append(Structure(db, form, rows[0]))
    return chosen


class Peer(SpynePeer):
    """tests/support/spyne_peer.py with the documentation service's ports."""

    def __init__(self):
        super().__init__(os.path.join(HERE, "..", "qel", "qel_services.py"), "http://asqel:8888/WAS/QEL/")


async def document_object(a, caption):
    """A new document collection's document of that caption."""
    slot = await a.result("InitializeDocuments")
    docs = (await a.result("Objects", slot))["id"]
    for i in range(await a.result("#%d.DocumentsCount" % docs)):
        if await a.result("#%d.DocumentCaptions" % docs, i) == caption:
            return slot, (await a.result("#%d.Documents" % docs, i))["id"]
    raise AssertionError("no document %s" % caption)


async def card_pages(a, chosen):
    """The card document of the chosen structures as vector pages: {caption: PDF bytes}."""
    slot, doc = await document_object(a, "Карточка")
    await a.result("#%d.CreateDocument" % doc, structure_array([(s.id, s.key) for s in chosen]), None, DF_METAFILE)
    for _ in range(60000):
        if await a.result("#%d.Progress" % doc) == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("the card document did not end")
    check(await a.result("#%d.DataResult" % doc) == CR_OK, "the card document converts to vector pages")
    pages = {}
    for n in range(await a.result("#%d.DataElementsCount" % doc)):
        element = (await a.result("#%d.DataElements" % doc, n))["id"]
        pages[await a.result("#%d.Caption" % element)] = as_bytes(await a.result("#%d.Data" % element))
    await a.result("ReleaseObject", slot)
    return pages


def pdf_text(folder, name, pdf):
    path = os.path.join(folder, name + ".pdf")
    with open(path, "wb") as f:
        f.write(pdf)
    return path, subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True,
                                text=True).stdout


def rendered(path):
    """The page rendered by pdftoppm at 40 dpi: (width, height, share of dark pixels)."""
    out = path[:-4]
    subprocess.run(["pdftoppm", "-r", "40", "-gray", "-singlefile", path, out], check=True, capture_output=True)
    with open(out + ".pgm", "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4][-width * height:]
    return width, height, sum(1 for p in pixels if p < 128) / float(width * height)


async def printed_cards(a, engine, chosen, folder):
    if not shutil.which("pdftotext") or not shutil.which("pdftoppm"):
        print("skipped: pdftotext or pdftoppm is not installed")
        return
    pages = await card_pages(a, chosen)
    for s in chosen:
        caption = "Карточка №%s, стр.1" % s.number
        check(caption in pages, "%s %s: the card of structure %s has its first page" % (engine, s.form, s.id))
        path, text = pdf_text(folder, "%s-%s" % (engine, s.form), pages[caption])
        flat = " ".join(text.split())
        texts, numbers = s.figures()
        for figure in texts:
            check(" ".join(figure.split()) in flat, "%s %s: the first page prints %r" % (engine, s.form, figure))
        for caption, figure in numbers:
            check(re.search(r"%s:? %s(?![\d,])" % (re.escape(caption), re.escape(figure)), flat),
                  "%s %s: the first page prints %s %s" % (engine, s.form, caption, figure))
        width, height, dark = rendered(path)
        check(abs(height / float(width) - 297 / 210.0) < 0.02 and 0.005 < dark < 0.5,
              "%s %s: pdftoppm renders an A4 page with the card on it (%dx%d, %.3f dark)"
              % (engine, s.form, width, height, dark))


def wire_names(body, request):
    """The child element names of the request in the envelope, in order, repeated names once
    per run; and each list's item children."""
    root = ET.fromstring(body)
    element = next(e for e in root.iter() if e.tag.split("}")[-1] == request)
    names, items = [], {}
    for child in element:
        name = child.tag.split("}")[-1]
        if not names or names[-1] != name:
            names.append(name)
        if len(child):
            items.setdefault(name, []).append([c.tag.split("}")[-1] for c in child])
    return names, items


def expected_lists(s):
    """The optional lists a structure's request leaves out (no rows, no placeholder)."""
    without_ykr = s.count("I_YKR") == 0
    return {"PU16Request": {"table3"} if without_ykr else set(),
            "PU16bRequest": {"table4"} if without_ykr else set(),
            "PU17docRequest": {"Array2"} if without_ykr else set(),
            "PU17BdocRequest": {"Array1"} if without_ykr else set(),
            "PU17VdocRequest": {"Array"} if without_ykr else set()}.get(s.request, set())


def check_request(engine, s, record):
    request, fields = record["fields"]["class"], record["fields"]["fields"]
    check(request == s.request, "%s %s: the request is %s" % (engine, s.form, s.request))
    names, items = wire_names(record["body"], request)
    absent = expected_lists(s)
    wanted = [f.rstrip("*") for f in WIRE[request].split() if f.rstrip("*") not in absent]
    check(names == wanted, "%s %s: the fields in wire order: %s" % (engine, s.form, names))
    for (cls, lst), order in ITEMS.items():
        if cls == request and lst in items:
            check(all(i == order.split() for i in items[lst]),
                  "%s %s: every item of %s carries its fields in order" % (engine, s.form, lst))
    ident = {"PU16Request": "f3_S7", "PU16aRequest": "f3_S7", "PU16bRequest": "f3_S7", "PU16vRequest": "f3_S7",
             "PU17docRequest": "P_3", "PU17BdocRequest": "d3"}.get(request, "kart")
    km = {"PU16Request": "f5_INT5", "PU16aRequest": "f5_INT4", "PU16bRequest": "f5_INT5", "PU16vRequest": "f5_INT4",
          "PU17docRequest": "P_5", "PU17BdocRequest": "d5"}.get(request, "km")
    check(fields[ident] == s.number and fields[km] == s.km,
          "%s %s: the card number %s and km %d as the database holds them" % (engine, s.form, s.number, s.km))
    # The lists as the database holds them.
    if request == "PU16Request":
        sections = s.count("I_YCHTON")
        check(len(fields["table1"]) == max(sections, 1) and len(fields["table2"]) == max(s.count("I_TONW"), 1),
              "%s PU-16: one section item per section, one drainage item per drainage row" % engine)
    if request == "PU16bRequest":
        parts = [int(r[0]) for r in s.db.rows("SELECT N_PART FROM IPI0.I_GALLERY_PARTS T WHERE T.I_ZUVO = %d AND %s "
                                              "ORDER BY N_PART" % (s.id, cur("T")))]
        check([p["f19_INT3"] for p in fields["table1"]] == parts and "f16_S50" in fields,
              "%s PU-16b: the gallery's parts by number %s" % (engine, parts))
    if request == "PU16vRequest":
        length = num(s.value("I_SELESPUSK", "L"))
        check(abs(fields["f12_F52"] - length) < 1e-6 and fields["f16_S64"] != "" and fields["f17_S64"] != "",
              "%s PU-16v: the chute's length %s, its superstructure and support" % (engine, length))
    if request == "PU17GdocRequest":
        check(len(fields["Array2"]) == s.count("I_REG") and fields["god"] == int(num(s.built)),
              "%s PU-17g: one regulation item per regulation work, the year of service" % engine)
    if request == "PU17VdocRequest":
        check(fields["tip_kontr"] != "" and "Array1" in fields, "%s PU-17v: the contra-rails' text" % engine)
    if request == "PU17docRequest":
        gb = s.volume("30, 40") or 0.0
        check(abs(fields["P_18"] - gb) < 1e-6 and len(fields["Array1"]) == s.count("I_YCHTR"),
              "%s PU-17: the reinforced concrete %s and one item per section" % (engine, gb))


async def exported_cards(a, engine, chosen, peer):
    seen = len(peer.records())
    answer = await a.result("RequestDocument", "Карточка КЭЛ", structure_array([(s.id, s.key) for s in chosen]), 0)
    check(answer is None or answer == {"$type": "empty"}, "%s: RequestDocument returns at once" % engine)
    for _ in range(60000):
        if await a.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    _, _, records = read_packet(as_bytes(await a.result("ThreadResult")))
    by_id = {rec[8]: rec for _, rec in records}
    for s in chosen:
        rec = by_id.get(s.id)
        check(rec is not None and rec[1] == "КЭЛ.0" and not rec[2],
              "%s %s: the card of %s was sent and its result stored: %s" % (engine, s.form, s.id,
                                                                           rec and rec[2]))
    sent = peer.records()[seen:]
    check(len(sent) == len(chosen), "%s: one request per card (%d)" % (engine, len(sent)))
    by_class = {r["fields"]["class"]: r for r in sent if "fields" in r}
    for s in chosen:
        check(s.request in by_class, "%s %s: the service read the request" % (engine, s.form))
        check_request(engine, s, by_class[s.request])


def scenario_on(peer):
    def on(db, engine):
        async def scenario(url, home):
            db.home = home
            chosen = choose(db)
            async with websockets.connect(url, max_size=None) as ws:
                a = Client(ws)
                login = await a.result("ConnectAs", "admin", PASSWORD, "10.16.17.1", "e2e-cards")
                check(login["items"][0] == 2, "the demo administrator is admitted")
                await printed_cards(a, engine, chosen, temp_dir("zuvo-e2e-cards-pages-"))
                await exported_cards(a, engine, chosen, peer)
        return scenario
    return on


def main():
    peer = Peer()
    try:
        run_on_both_engines(sys.argv[1], PASSWORD, "cards-pu16-17", scenario_on(peer), "PU-16 and PU-17 cards",
                            settings="[QEL]\nServiceUrl=http://127.0.0.1:%d\n" % peer.port)
    finally:
        peer.close()


if __name__ == "__main__":
    main()
