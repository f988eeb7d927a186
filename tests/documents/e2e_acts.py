#!/usr/bin/python3
"""The inspection act ("Акт осмотра") and its report on eliminated defects end to end,
spoken by a WebSocket client that is not ours (python3-websockets), on SQLite and, when
ZUVO_TEST_PG names a server, on PostgreSQL. The server starts on a temporary home with
the demo data, whose act bridges carry defects of each party and state, works, parts and
a station track. The administrator sets the session's date, puts one structure on an
approach track and requests the act over a selection of those bridges, structures
without defects and demo structures with defects of their own, under several sets of
the act's preferences (250 to 264, and 1 for the 1991 categories):

- every row of the table (location, structure, element, defect, work and no-defects
  rows) is composed here from the database by the act's rules: the latest quality and
  the latest step of each step name, categories as the larger of quality and step
  (1991 columns with preference 1 = 2), the party marks, the group elements, the
  tracks, the works with their volumes and units, the span schemes; the scores are the
  server's own Assess (and AssessBL, for the parts of a divided bridge) over the wire;
- the averages (approach-track structures left out), the quality words and the totals
  of each party by category;
- the report mode (256 = 1, 257 = 0): its titles, the period line, only the defects
  eliminated in the period, "Нет устраненных дефектов", the totals of the period;
- each workbook converts with LibreOffice (the title on the first PDF page);
- a viewer's session builds the act too (a document writes nothing), an empty selection
  makes no act (it ends with no current data, as every kind's does), and the build leaves
  no selection rows.

Usage: e2e_acts.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import base64
import datetime
import os
import subprocess
import sys
import tempfile

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, run_on_both_engines
from e2e_workbooks import first_pdf_page, run_document_job as run_job, text_of

PASSWORD = "demo-pw-37"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DATE = datetime.date(2025, 6, 20)
APPROACH = 33
FIRST_ROW = 9
MONTHS = ["января", "Февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября", "ноября",
          "декабря"]
ON_TRACK = [(101010000000000, 101011000000000), (101030000000000, 101040000000000),
            (111010000000000, 111010200000000)]
DEFAULTS = {250: 1, 252: 0, 253: 1, 254: 1, 255: 1, 256: 0, 257: 1, 258: 1, 259: 1, 260: 1, 261: 0, 262: 0,
            263: 1, 264: 1, 1: 1}


def nv(x):
    return None if x is None or x == "None" or x == "" else x


def num(x):
    x = nv(x)
    return None if x is None else float(x)


def num_text(x):
    """A number as the server writes a field's value: the shortest general form, decimal comma."""
    x = num(x)
    if x is None:
        return ""
    return ("%.15g" % x).replace(".", ",")


def date_of(x):
    x = nv(x)
    return None if x is None else datetime.date.fromisoformat(str(x)[:10])


def short_date(d):
    return "" if d is None else d.strftime("%d.%m.%Y")


def long_date(d):
    return "___________________" if d is None else "%d %s %d г." % (d.day, MONTHS[d.month - 1], d.year)


def delphi_date(d):
    """A date as a preference value (days since 30.12.1899)."""
    return float((d - datetime.date(1899, 12, 30)).days)


def key_of(hex_key):
    return {"$type": "bytes", "base64": base64.b64encode(bytes.fromhex(hex_key)).decode()}


def date_arg(d):
    return {"$type": "date", "value": d.isoformat()}


def cell(sheet, r, c):
    """A cell's value as text; a cell that another's merged area covers is empty."""
    if r >= sheet.nrows or c >= sheet.ncols:
        return ""
    for r1, r2, c1, c2 in sheet.merged_cells:
        if r1 <= r < r2 and c1 <= c < c2 and (r, c) != (r1, c1):
            return ""
    return text_of(sheet.cell_value(r, c))


def score_word(v):
    if 4.5 <= v <= 5:
        return "отл."
    if 3.5 < v < 4.5:
        return "хор."
    if 2.5 < v <= 3.5:
        return "удовл."
    if v <= 2.5:
        return "неуд."
    return "хор."


def grade_word(g):
    return {1: "неуд.", 2: "неуд.", 3: "удовл.", 4: "хор.", 5: "отл."}.get(int(g), "")


class Register:
    """What the act reads of the selection, from the database, by the act's rules."""

    def __init__(self, db, ids):
        self.db = db
        iso = DATE.isoformat()
        self.iso = iso
        cur = lambda a: "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (a, iso, a, iso)
        idl = ", ".join(str(i) for i in ids)
        self.structures = {}
        for r in db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, S.N_ZUVO, Z.T_PR, Z.LOCATION, "
                         "Z.SPC_PUT_ID, S.K_ZUVO FROM IPI0.I_ZUVO Z, IPI0.S_ZUVO S WHERE Z.I_ZUVO IN (%s) AND %s AND "
                         "S.C_ZUVO = Z.C_ZUVO AND %s" % (db.hex("Z.H_I_ZUVO"), idl, cur("Z"), cur("S"))):
            self.structures[int(r[0])] = dict(
                id=int(r[0]), key=r[1], number=nv(r[2]) or "", km=r[3], pkt=r[4], m=r[5], put=nv(r[6]) or "",
                kind=nv(r[7]) or "", obstacle=nv(r[8]) or "", location=nv(r[9]) or "", spc=nv(r[10]),
                kcode=int(r[11]))
        stations = {int(i): n for i, n in db.rows("SELECT STAN_ID, NAME FROM IC00.H_STAN E WHERE COR_TIP <> 'D' "
                                                  "AND %s" % cur("E"))}
        units_up = {int(i): n for i, n in db.rows("SELECT UP_ID, NAME FROM IC00.H_UP E WHERE COR_TIP <> 'D' AND %s"
                                                  % cur("E"))}
        own_units = {(int(d), int(u)): n for d, u, n in db.rows("SELECT DOR_KOD, UP_ID, NAME FROM IPI0.UP_OTHER")}
        with_approaches = {int(i) for (i,) in db.rows("SELECT DISTINCT I_ZUVO FROM IPI0.I_PESXK E WHERE I_ZUVO IN "
                                                      "(%s) AND %s" % (idl, cur("E")))}
        for r in db.rows("SELECT I_ZUVO, PCHM, UP_ID, DOR_KOD, SPCSTANP_KOD, C_ZUVO FROM IPI0.I_ZUVO Z WHERE I_ZUVO IN "
                         "(%s) AND %s" % (idl, cur("Z"))):
            s = self.structures[int(r[0])]
            s["ckind"] = int(r[5])
            s["approaches"] = int(r[0]) in with_approaches
            own_name = own_units.get((int(r[3]), int(r[4]))) if nv(r[3]) and nv(r[4]) else None
            s["up_q"] = 1 if own_name is None else 2
            s["direction"] = own_name or (units_up.get(int(r[2])) if nv(r[2]) else None) or ""
            s["section"] = ((stations.get(int(r[1])) if nv(r[1]) else None) or own_name or
                            (units_up.get(int(r[2])) if nv(r[2]) else None) or "")
        keys = {s["id"]: s["key"] for s in self.structures.values()}
        own = lambda rows: [r for r in rows if keys.get(int(r[0])) == r[1]]
        self.elements = {int(float(c)): n for c, n in db.rows(
            "SELECT C_ELEM, N_ELEM FROM IPI0.S_ELEM E WHERE %s" % cur("E"))}
        self.defect_names = {int(c): n for c, n in db.rows("SELECT C_DEF, N_DEF FROM IPI0.S_DEF E WHERE %s"
                                                          % cur("E"))}
        self.qualities = {int(r[0]): (r[1], num(r[2]), num(r[3])) for r in db.rows(
            "SELECT C_QUAL, N_QUAL, KAT, KAT_1991 FROM IPI0.S_QUAL E WHERE %s" % cur("E"))}
        units = {int(c): n for c, n in db.rows("SELECT C_RAZ, N_RAZ FROM IPI0.S_RAZ E WHERE %s" % cur("E"))}
        self.steps = {int(r[0]): (r[1], units.get(int(r[2])) if nv(r[2]) else None, num(r[3]), num(r[4]))
                      for r in db.rows("SELECT C_STEPR, N_STEPR, C_RAZ, KAT, KAT_1991 FROM IPI0.S_STEPR E WHERE %s"
                                       % cur("E"))}
        self.defects = {}
        for r in own(db.rows("SELECT I_ZUVO, %s, I_DEF, C_DEF, KAT, KAT_1991, N_EL, N_PUT, MESTO, D_OBNAR, D_VYP, "
                             "D_REM, PRZ, C_ELEM FROM IPI0.I_DEF WHERE I_ZUVO IN (%s)" % (db.hex("H_I_ZUVO"), idl))):
            self.defects.setdefault(int(r[0]), []).append(dict(
                id=int(r[2]), code=int(r[3]) if nv(r[3]) else None, kat=num(r[4]), kat1991=num(r[5]),
                n_el=int(float(r[6])) if nv(r[6]) else None, track=int(float(r[7])) if nv(r[7]) else None,
                place=nv(r[8]) or "", found=date_of(r[9]), due=date_of(r[10]), removed=date_of(r[11]),
                mark=r[12] if r[12] in ("+", "*") else "B", raw_mark=nv(r[12]) or "",
                elem=int(float(r[13])) if nv(r[13]) else None))
        self.quality_rows = {}
        for r in own(db.rows("SELECT I_ZUVO, %s, I_DEF, N, C_QUAL, DATA FROM IPI0.I_QUAL WHERE I_ZUVO IN (%s)"
                             % (db.hex("H_I_ZUVO"), idl))):
            self.quality_rows.setdefault((int(r[0]), int(r[2])), []).append(
                (int(r[3]), int(r[4]) if nv(r[4]) else None, date_of(r[5])))
        self.step_rows = {}
        for r in own(db.rows("SELECT I_ZUVO, %s, I_DEF, N, C_STEPR, VAL, DATA FROM IPI0.I_STEPR WHERE I_ZUVO IN (%s)"
                             % (db.hex("H_I_ZUVO"), idl))):
            self.step_rows.setdefault((int(r[0]), int(r[2])), []).append(
                (int(r[3]), int(r[4]) if nv(r[4]) else None, num(r[5]), date_of(r[6])))
        # Tracks: the main track's number, else the station track's, with its purpose.
        main = {int(i): n for i, n in db.rows("SELECT PUTGL_ID, NOM FROM IC01.PH_PUTGL E WHERE %s" % cur("E"))}
        station = {int(r[0]): r[1:] for r in db.rows("SELECT PUTST_ID, NOM, N, K, ID_TRA FROM ICP0.H_PUTST E WHERE %s"
                                                      % cur("E"))}
        purposes = {int(i): n for i, n in db.rows("SELECT OBJECT_ID, OBJECT_NAME FROM IC00.H_DIC_OBJECTS E WHERE "
                                                  "CLASS_ID = 33 AND %s" % cur("E"))}
        self.tracks = {}
        for r in own(db.rows("SELECT I_ZUVO, %s, PUTGL_ID, PUTST_ID FROM IPI0.I_PUT_ZUVO E WHERE I_ZUVO IN (%s) "
                             "AND %s" % (db.hex("H_I_ZUVO"), idl, cur("E")))):
            gl, st = (int(r[2]) if nv(r[2]) else None), (int(r[3]) if nv(r[3]) else None)
            s = station.get(st) if st is not None else None
            nom = main.get(gl) if gl is not None else None
            if nom is None and s is not None:
                nom = nv(s[0]) or ("%s-%s" % (s[1], s[2]))
            spc = purposes.get(int(s[3])) if s is not None and nv(s[3]) else None
            ident = gl if gl is not None else st
            if ident is not None:
                self.tracks[(int(r[0]), ident)] = (nom or "", spc or "главный")
        self.works = {}
        self.report_works = {}
        for r in db.rows(
                "SELECT DISTINCT W.I_ZUVO, %s, W.I_DEF, SR.N_RWORK, R.VAL, SR.C_RAZ FROM IPI0.I_WORKDEF W, "
                "IPI0.I_RWORK R, IPI0.S_RWORK SR WHERE W.I_ZUVO IN (%s) AND %s AND R.I_ZUVO = W.I_ZUVO AND "
                "R.H_I_ZUVO = W.H_I_ZUVO AND R.I_RWORK = W.I_RWORK AND %s AND SR.C_RWORK = R.C_RWORK AND %s"
                % (db.hex("W.H_I_ZUVO"), idl, cur("W"), cur("R"), cur("SR"))):
            if keys.get(int(r[0])) == r[1] and nv(r[5]) and int(r[5]) in units:
                self.report_works.setdefault((int(r[0]), int(r[2])), []).append(
                    (r[3] or "", num(r[4]), units[int(r[5])]))
        for w in self.report_works.values():
            w.sort(key=lambda x: x[0])
        for r in own(db.rows(
                "SELECT W.I_ZUVO, %s, W.I_DEF, R.I_RWORK, R.VAL, R.PRIM, SR.N_RWORK, SR.C_RAZ FROM IPI0.I_WORKDEF W, "
                "IPI0.I_RWORK R, IPI0.S_RWORK SR WHERE W.I_ZUVO IN (%s) AND %s AND R.I_ZUVO = W.I_ZUVO AND "
                "R.H_I_ZUVO = W.H_I_ZUVO AND R.I_RWORK = W.I_RWORK AND %s AND SR.C_RWORK = R.C_RWORK AND %s"
                % (db.hex("W.H_I_ZUVO"), idl, cur("W"), cur("R"), cur("SR")))):
            self.works.setdefault((int(r[0]), int(r[2])), []).append(
                (int(r[3]), num(r[4]) or 0.0, nv(r[5]) or "", nv(r[6]) or "", units.get(int(r[7])) if nv(r[7]) else ""))
        for w in self.works.values():
            w.sort()
        self.schemes = {}
        for table, scheme, length in (("I_GDP", "CHEMA", "DLINA_P"), ("I_ADP", "CXEMA", "L_POL"),
                                      ("I_AQUED", "CXEMA", "L_POL"), ("I_MOSTTR", "SX", "L_TR"),
                                      ("I_PEM", "CHEMA", "DLINA_P"), ("I_POD_ST", None, "DL"), ("I_PTT", "SX", "LP"),
                                      ("I_TONEL", None, "L_P"), ("I_TRUBA", "SX", "L_TR")):
            for r in own(db.rows("SELECT I_ZUVO, %s, %s, %s FROM IPI0.%s E WHERE I_ZUVO IN (%s) AND %s"
                                 % (db.hex("H_I_ZUVO"), scheme or "''", length, table, idl, cur("E")))):
                self.schemes.setdefault(int(r[0]), (nv(r[2]) or "", num_text(r[3])))

    def group_of(self, code):
        return None if code is None else code // 10000000000 * 10000000000

    def rows_of(self, s, d, per_name=True):
        """The rows of a defect as the act's query gives them: one per latest quality
        and latest step of each step name (a kept row of neither is a null), in the
        order of the steps and qualities. The reports' defect queries (per_name False)
        keep only the defect's latest step rows up to the date, whatever their names."""
        date = DATE
        quals = self.quality_rows.get((s, d["id"]), [])
        if quals:
            last = max((q[2] for q in quals if q[2] is not None and q[2] <= date), default=None)
            quals = [q for q in quals if q[2] is None or q[2] == last]
            if not quals:
                return []
        steps = self.step_rows.get((s, d["id"]), [])
        if steps:
            kept = []
            for t in steps:
                name = self.steps.get(t[1], (None,))[0]
                same = [x for x in steps if (not per_name or self.steps.get(x[1], (None,))[0] == name) and
                        x[3] is not None and x[3] <= date]
                last = max((x[3] for x in same), default=None)
                if t[3] is None or t[3] == last:
                    kept.append(t)
            steps = kept
            if not steps:
                return []
        out = []
        for t in sorted(steps) or [None]:
            for q in sorted(quals) or [None]:
                qd = self.qualities.get(q[1]) if q else None
                sd = self.steps.get(t[1]) if t else None
                row = dict(quality=(qd[0] if qd else None), step=(sd[0] if sd else None),
                           val=(t[2] if t else None), unit=(sd[1] if sd else None))
                for col, i in (("kat", 1), ("kat1991", 2)):
                    qk = qd[i] if qd else None
                    sk = sd[i + 1] if sd else None
                    pick = qk if (qk or 0) > (sk or 0) else sk
                    row[col] = int(pick if pick is not None else d[col] if d[col] is not None else 1)
                out.append(row)
        return out


class Options:
    def __init__(self, prefs):
        p = dict(DEFAULTS)
        p.update(prefs)
        flag = lambda i: p[i] == 1
        self.works, self.eliminated, self.outstanding = flag(250), flag(256), flag(257)
        self.parties = {"B": flag(258), "*": flag(259), "+": flag(260)}
        self.start = p[261]
        self.end = p[262]
        self.code, self.group, self.numbers, self.parts = flag(252), flag(253), flag(254), flag(255)
        self.without, self.by_number = flag(263), flag(264)
        self.year = 2003 if round(p[1]) == 1 else 1991
        self.column = "kat" if self.year == 2003 else "kat1991"
        self.prefs = p

    @property
    def report(self):
        return self.eliminated and not self.outstanding

    def period(self):
        start = self.start or datetime.date(1899, 12, 30)
        end = self.end or DATE
        return start, end

    def passes(self, d):
        if not self.eliminated and d["removed"] is not None:
            return False
        if self.report and d["removed"] is None:
            return False
        if not self.parties[d["mark"]]:
            return False
        dated = d["removed"] if self.report else d["found"]
        dated = dated or datetime.date(1899, 12, 30)
        start, end = self.period()
        return start <= dated <= end


async def scores_of(a, s, year):
    answer = await a.result("Assess", s["id"], key_of(s["key"]), date_arg(DATE), year)
    v = answer["out"] if isinstance(answer, dict) and "out" in answer else answer
    return {k: float(v[k]["value"] if isinstance(v[k], dict) else v[k]) for k in ("Ks", "Km", "Qs", "Qm", "def3",
                                                                                  "def3m")}


async def parts_of(a, s, year):
    """(index, Ks, Km) of each part of the server's AssessBL of a structure version."""
    parts = (await a.result("AssessBL", s["id"], key_of(s["key"]), date_arg(DATE), year, None))["out"]["PartsData"]
    low = parts["bounds"][0][0]
    value = lambda x: float(x["value"] if isinstance(x, dict) else x)
    return [(low + i, value(item[0]), value(item[1])) for i, item in enumerate(parts["items"])]


def volume_text(volume, unit):
    unit = (unit or "").strip()
    if not unit:
        return num_text(volume)
    first = unit.split(" ")[0].strip()
    try:
        factor = float(first.replace(",", "."))
        return ("%.9g" % (volume * factor)).replace(".", ",") + " " + unit[len(first):].strip()
    except ValueError:
        return num_text(volume) + " " + unit


async def expected_act(a, reg, ids, opt, approach):
    """The table rows (columns 1, 2, 5, 6, 7, 8) the act writes, its averages, flags and
    the structures it lists."""
    order = []
    for i in ids:
        s = reg.structures[i]
        head = ("0000000" + s["number"])[-7:] if opt.by_number else s["location"]
        order.append(((head, num(s["km"]) or 0, num(s["pkt"]) or 0, num(s["m"]) or 0, i), i))
    rows, listed, scores = [], [], []
    flags = [False, False]
    last_location = None
    for _, sid in sorted(order):
        s = reg.structures[sid]
        defects = []
        for d in reg.defects.get(sid, []):
            name = (reg.defect_names.get(d["code"]) or "")[:254]
            for r in reg.rows_of(sid, d):
                defects.append((d, r, name))
        passing = [(d, r, n) for d, r, n in defects if opt.passes(d)]
        if not passing and not opt.without:
            continue
        listed.append(sid)
        if s["location"] != last_location:
            rows.append((s["location"], "", "", "", "", ""))
            last_location = s["location"]
        text = (s["kind"].strip() + " " if not s["obstacle"] else s["kind"] + " ч/з " + s["obstacle"])
        text += " %s км, пк%s, %s м; путь %s" % (num_text(s["km"]), num_text(s["pkt"]), num_text(s["m"]), s["put"])
        if sid in reg.schemes:
            scheme, length = reg.schemes[sid]
            text += "         " + (" - по схеме " + scheme + ", полная длина " if scheme else " - полная длина ")
            text += "= " + length + " м."
        k = await scores_of(a, s, opt.year)
        score = "%s / %s\r\n%s/%s" % (num_text(k["Ks"]), num_text(k["Km"]), grade_word(k["Qs"]), grade_word(k["Qm"]))
        if opt.parts and s["kcode"] == 80:
            parts = await parts_of(a, s, opt.year)
            if len(parts) > 1:
                score += "\r\n" + "".join(("ч.%d: " % p[0]) + ("%.2f / %.2f\r\n" % p[1:]).replace(".", ",")
                                           for p in parts)
                score = score.strip()
        rows.append((s["number"].strip(), text, "", "", "", score))
        if s["spc"] is None or int(s["spc"]) not in approach:
            scores.append((k["Ks"], k["Km"]))
        flags = [flags[0] or k["def3"] > 0, flags[1] or k["def3m"] > 0]
        if not passing:
            rows.append(("", "Нет устраненных дефектов" if opt.report else "Дефектов не обнаружено", "", "", "", ""))
            continue
        key = lambda x: ((x[2] if opt.group else x[0]["id"]), reg.elements.get(reg.group_of(x[0]["elem"])) or "",
                         x[0]["n_el"] or 0, x[0]["track"] or 0, reg.elements.get(x[0]["elem"]) or "", x[0]["id"])
        passing.sort(key=key)  # stable: the rows of a defect keep their order
        last_el2, last_nel, last_track, counter = 0, 0, 0, 0
        element_text = ""
        i = 0
        while i < len(passing):
            d, r, name = passing[i]
            el2_code = reg.group_of(d["elem"]) or 0
            el2 = reg.elements.get(reg.group_of(d["elem"])) or ""
            n_elem = reg.elements.get(d["elem"]) or ""
            track = reg.tracks.get((sid, d["track"])) if d["track"] is not None else None
            on_track = track is not None and d["elem"] is not None and any(lo <= d["elem"] <= hi
                                                                            for lo, hi in ON_TRACK)
            changed = el2_code != last_el2 or (d["n_el"] or 0) != last_nel
            track_changed = on_track and d["track"] != last_track
            if changed or track_changed or not opt.group:
                last_el2, last_nel, last_track = el2_code, d["n_el"] or 0, d["track"] or 0
                element_text = el2 + (", №%d" % d["n_el"] if d["n_el"] is not None else "")
                if track_changed or (not opt.group and on_track):
                    element_text += ", путь %s (%s)" % track
                if opt.group:
                    rows.append(("", element_text, "", "", "", ""))
            defect = name.strip()
            number = str(counter + 1) if opt.numbers else str(d["id"])
            mesto = d["place"].strip()
            if (d["elem"] or 0) != last_el2:
                place = n_elem + (", " + mesto if mesto else "")
            else:
                place = mesto
            quality = (r["quality"] or "").strip()
            if quality and quality != "Без параметров":
                defect += ", " + quality
            if not opt.group:
                place = element_text + (", " + place if place else "")
            if place:
                defect += " (" + place + ")"
            dates = short_date(d["due"]) + " / " + short_date(d["removed"])
            counter += 1
            work_rows = []
            if opt.works:
                for n, (_, volume, note, work, unit) in enumerate(reg.works.get((sid, d["id"]), [])):
                    line = ("Ремонт: " if n == 0 else "") + work.strip() + (" (" + note.strip() + ")" if note.strip()
                                                                            else "")
                    work_rows.append(("", line, "", volume_text(volume, unit), "", ""))
            degree, category = "", 0
            while i < len(passing) and passing[i][0] is d:
                x = passing[i][1]
                degree += ", " + (x["step"] or "").strip() + "=" + num_text(x["val"]) + (x["unit"] or "").strip()
                category = max(category, x[opt.column])
                i += 1
            degree = degree[2:]
            mark = str(category) + ("" if d["mark"] == "B" else d["mark"])
            if opt.code:
                mark += "\n(код %d)" % d["code"]
            rows.append((number, defect, mark, degree if degree and degree != "=" else "", dates, ""))
            rows += work_rows
    return rows, listed, scores, flags


def expected_totals(reg, ids, opt):
    """Per party (1 bridge, 2 track, 3 specialised): whether its query has rows, its total
    and the counts of categories 1 to 3, by the act's rules."""
    out = {}
    start, end = opt.period()
    for party, marks in ((1, ("B",)), (2, ("*",)), (3, ("+",))):
        has_rows, counts = False, {}
        for sid in ids:
            for d in reg.defects.get(sid, []):
                if d["mark"] not in marks:
                    continue
                rows = reg.rows_of(sid, d)
                if not rows:
                    continue
                if opt.report:
                    if d["removed"] is None or not (start <= d["removed"] <= end):
                        continue
                elif d["removed"] is not None and d["removed"] <= DATE:
                    continue
                has_rows = True
                if opt.parties[d["mark"]] and opt.passes(d):
                    category = max(x[opt.column] for x in rows)
                    counts[category] = counts.get(category, 0) + 1
        out[party] = (has_rows, sum(counts.values()) if opt.parties[marks[0]] else 0, counts)
    return out


def workbook(result, home, tag):
    folder = tempfile.mkdtemp(prefix="acts-%s-" % tag, dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check(len(books) == 1 and books[0][1] == "Акт осмотра", "%s: one sheet named Акт осмотра: %s" % (tag, books))
    path = books[0][0]
    return path, xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)


async def check_act(a, reg, ids, opt, approach, result, home, label, pdf=False):
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the act is built: %r" % (label, str(result)[:300]))
    path, sheet = workbook(result, home, "act")
    phrase = ""
    chosen = [m for m, on in opt.parties.items() if on]
    if len(chosen) == 1:
        phrase = {"B": " мостовой бригадой ", "*": " путевой бригадой ", "+": " специализированной организацией "}[
            chosen[0]]
    d1 = long_date(opt.start or None)
    d2 = long_date(opt.end or None)
    if opt.report:
        head = ["ОТЧЕТ", "об устранении дефектов искусственных сооружений " + phrase, "за период с %s по %s" % (d1, d2),
                "", ""]
    else:
        head = ["АКТ", "осмотра искусственных сооружений ",
                "Комиссия в составе председателя: %s, членов: %s" % ("_" * 43, "_" * 68),
                "составила настоящий Акт в том, что при осмотре состояния искусственных сооружений и подходов к ним, "
                "проведенном в период ",
                "c %s по %s, выявлены и подлежат устранению %s следующие дефекты:" % (d1, d2, phrase)]
    check([cell(sheet, r, 1) for r in range(1, 6)] == head,
          "%s: the header %s, not %s" % (label, [cell(sheet, r, 1) for r in range(1, 6)], head))
    check(cell(sheet, 7, 5) == "Категория дефекта" and cell(sheet, 8, 9) == "7", "%s: the column headers" % label)
    rows, listed, scores, flags = await expected_act(a, reg, ids, opt, approach)
    # The workbook keeps a cell's line breaks as line feeds.
    rows = [tuple(x.replace("\r\n", "\n") for x in row) for row in rows]
    got = [tuple(str(cell(sheet, r, c)) for c in (1, 2, 5, 6, 7, 8))
           for r in range(FIRST_ROW, FIRST_ROW + len(rows))]
    for n, (g, w) in enumerate(zip(got, rows)):
        check(g == w, "%s: row %d is %s, composed %s" % (label, FIRST_ROW + n, g, w))
    check(len(got) == len(rows), "%s: %d rows, not %d" % (label, len(got), len(rows)))
    r = FIRST_ROW + len(rows) + 1
    averages = [sum(x[i] for x in scores) / len(scores) if scores else 5.0 for i in (0, 1)]
    check(cell(sheet, r, 1) == "Средняя балльная оценка Ксост / Кcод:" and
          cell(sheet, r, 4) == ("%.2f/%.2f" % tuple(averages)).replace(".", ","),
          "%s: the averages %r %r, computed %s" % (label, cell(sheet, r, 1), cell(sheet, r, 4), averages))
    words = "%s/%s" % (score_word(2.0 if flags[0] else averages[0]), score_word(2.0 if flags[1] else averages[1]))
    check(cell(sheet, r + 1, 1) == "Показатели качества по сост. / сод.:" and cell(sheet, r + 1, 4) == words,
          "%s: the quality words %r, not %r" % (label, cell(sheet, r + 1, 4), words))
    r += 2
    captions = {1: "Всего дефектов, устраняемых мостовой бригадой", 2: "Всего дефектов, устраняемых путевой бригадой",
                3: "Всего дефектов, устраняемых спец. организациями"}
    words = {1: "первой категории", 2: "второй категории", 3: "третьей категории"}
    for party, (has_rows, total, counts) in sorted(expected_totals(reg, ids, opt).items()):
        r += 1
        want = "%s - %d, из них:" % (captions[party], total) if has_rows else ""
        check(cell(sheet, r, 1) == want, "%s: the totals line %r, not %r" % (label, cell(sheet, r, 1), want))
        for category in (1, 2, 3):
            if counts.get(category, 0) > 0 and opt.parties[{1: "B", 2: "*", 3: "+"}[party]]:
                r += 1
                want = "%s - %d" % (words[category], counts[category])
                check(cell(sheet, r, 3) == want, "%s: %r, not %r" % (label, cell(sheet, r, 3), want))
    check(sheet.nrows <= r + 2, "%s: the totals end the sheet (%d rows)" % (label, sheet.nrows))
    if pdf:
        first_pdf_page(path, "АКТ" if not opt.report else "ОТЧЕТ", label)
    return rows, listed


def fixed2(v):
    return ("%.2f" % v).replace(".", ",")


def yy(d):
    return "" if d is None else d.strftime("%d.%m.%y")


async def expected_report2(a, reg, ids, year, approach):
    """The rows (columns 1 to 15) of "Отчет об осмотре 2" from the table's first line row,
    its averages and flags, by the report's rules."""
    column = "kat" if year == 2003 else "kat1991"
    order = sorted(ids, key=lambda i: (("0000000" + reg.structures[i]["number"])[-7:], reg.structures[i]["up_q"],
                                       reg.structures[i]["section"], num(reg.structures[i]["km"]) or 0,
                                       num(reg.structures[i]["pkt"]) or 0, num(reg.structures[i]["m"]) or 0, i))
    rows, scores, flags, last_section = [], [], [False, False], ""
    blocks = []  # (first row, rows) of each structure with defects
    blank = lambda: [""] * 16
    for sid in order:
        s = reg.structures[sid]
        if s["section"] != last_section:
            last_section = s["section"]
            line = blank()
            line[1] = s["section"]
            rows.append(line)
        k = await scores_of(a, s, year)
        if s["spc"] is None or int(s["spc"]) not in approach:
            scores.append((k["Ks"], k["Km"]))
        flags = [flags[0] or k["def3"] > 0, flags[1] or k["def3m"] > 0]
        first = blank()
        first[1], first[2] = s["number"], "%s, пк%s, %sм" % (num_text(s["km"]), num_text(s["pkt"]), num_text(s["m"]))
        first[3] = s["kind"] if not s["obstacle"] else s["kind"] + " ч/з " + s["obstacle"]
        first[4], first[14], first[15] = s["put"], fixed2(k["Ks"]), fixed2(k["Km"])
        defects = []
        for d in reg.defects.get(sid, []):
            if d["found"] is None or d["found"] > DATE:
                continue
            for r in reg.rows_of(sid, d, per_name=False):
                defects.append((d, r))
        if not defects:
            first[7] = "Дефектов не обнаружено"
            rows.append(first)
            continue
        el = lambda d: reg.elements.get(reg.group_of(d["elem"])) or ""
        defects.sort(key=lambda x: (el(x[0]), x[0]["n_el"] or 0, x[0]["track"] or 0,
                                    reg.elements.get(x[0]["elem"]) or "",
                                    (reg.defect_names.get(x[0]["code"]) or "")[:254], x[0]["id"]))
        group, line_no, i = None, 0, 0
        pending = first
        start = len(rows)
        while i < len(defects):
            d, r = defects[i]
            key = (el(d), d["n_el"], d["track"])
            if key != group:
                group = key
                line = pending or blank()
                pending = None
                heading = el(d) + (", №%d" % d["n_el"] if d["n_el"] is not None else "")
                track = reg.tracks.get((sid, d["track"])) if d["track"] is not None else None
                if track and d["elem"] is not None and any(lo <= d["elem"] <= hi for lo, hi in ON_TRACK):
                    heading += ", путь %s (%s)" % track
                line[5] = heading
                rows.append(line)
            line = blank()
            n_elem = reg.elements.get(d["elem"]) or ""
            name = (reg.defect_names.get(d["code"]) or "")[:254]
            place = d["place"][:254]
            if el(d) != n_elem and place:
                place = n_elem + " (" + place + ")"
            quality = r["quality"] or ""
            if quality and quality != "Без параметров":
                name += ", " + quality
            line[9] = place
            line[6] = str(d["n_el"]) if d["n_el"] is not None else ""
            line[5] = str(line_no + 1)
            line[10], line[11], line[12] = yy(d["found"]), yy(d["due"]), yy(d["removed"])
            pieces, worst = "", 0
            while i < len(defects) and defects[i][0] is d:
                x = defects[i][1]
                pieces += ", " + (x["step"] or "") + "=" + num_text(x["val"]) + (x["unit"] or "")
                worst = max(worst, x[column])
                i += 1
            values = pieces[2:]
            if values and values != "=":
                name += " (" + values + ")"
            line[7] = name
            line[8] = str(worst) + d["raw_mark"]
            works = reg.report_works.get((sid, d["id"]), [])
            line[13] = ", ".join(w + (" (%s x %s)" % (num_text(v), u) if v and v > 0 else "") for w, v, u in works)
            rows.append(line)
            line_no += 1
        blocks.append((start, len(rows) - start))
    return rows, scores, flags, blocks


def report2_totals(reg, ids, column):
    out = {}
    for crew, marks in ((1, None), (2, "*"), (3, "+")):
        counts, has_rows = {}, False
        for sid in ids:
            for d in reg.defects.get(sid, []):
                raw = d["raw_mark"]
                if (marks is None and raw in ("*", "+")) or (marks is not None and raw != marks):
                    continue
                if d["removed"] is not None and d["removed"] <= DATE:
                    continue
                rows = reg.rows_of(sid, d)
                if not rows:
                    continue
                has_rows = True
                c = max(x[column] for x in rows)
                counts[c] = counts.get(c, 0) + 1
        out[crew] = (has_rows, counts)
    return out


async def check_report2(a, reg, ids, year, approach, result, home, label, pdf=False):
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the report is built: %r" % (label, str(result)[:300]))
    folder = tempfile.mkdtemp(prefix="acts-report2-", dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    check(len(books) == 1 and books[0][1] == "Отчет по результатам обследования", "%s: one sheet: %s" % (label, books))
    path = books[0][0]
    sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
    check(cell(sheet, 4, 1) == "ОТЧЕТ" and cell(sheet, 5, 1) == "По результатам обследования искусственных "
          "сооружений  " and cell(sheet, 0, 12) == "Утверждаю" and cell(sheet, 8, 12) == "Факт",
          "%s: the title and the header" % label)
    rows, scores, flags, blocks = await expected_report2(a, reg, ids, year, approach)
    # Number, place, kind and track stand once beside a structure's whole block.
    merged = set(sheet.merged_cells)
    for start, size in blocks:
        for c in (1, 2, 3, 4):
            check((9 + start, 9 + start + size, c, c + 1) in merged,
                  "%s: column %d of row %d spans the block's %d rows" % (label, c, 9 + start, size))
    def coefficient(x):
        """A coefficient as the workbook holds it: its "0,00" text becomes a number."""
        try:
            return "%.2f" % float(str(x).replace(",", "."))
        except ValueError:
            return str(x)
    got = [[""] + [str(cell(sheet, r, c)) for c in range(1, 16)] for r in range(9, 9 + len(rows))]
    for line in got + rows:
        line[14], line[15] = coefficient(line[14]), coefficient(line[15])
    for n, (g, w) in enumerate(zip(got, rows)):
        check(g == w[:16], "%s: row %d is %s, composed %s" % (label, 9 + n, g[1:], w[1:16]))
    check(len(got) == len(rows), "%s: %d rows" % (label, len(rows)))
    r = 9 + len(rows) + 1
    averages = [sum(x[i] for x in scores) / len(scores) if scores else 5.0 for i in (0, 1)]
    check(cell(sheet, r, 1) == "Средняя балльная оценка Ксост / Кcод:" and
          cell(sheet, r, 4) == "%s/%s" % (fixed2(averages[0]), fixed2(averages[1])),
          "%s: the averages %r, computed %s" % (label, cell(sheet, r, 4), averages))
    words = "%s/%s" % (score_word(2.0 if flags[0] else averages[0]), score_word(2.0 if flags[1] else averages[1]))
    check(cell(sheet, r + 1, 1) == "Показатели качества по сост. / сод.:" and cell(sheet, r + 1, 4) == words,
          "%s: the quality words %r, not %r" % (label, cell(sheet, r + 1, 4), words))
    r += 2
    captions = {1: "Всего дефектов, устраняемых мостовой бригадой", 2: "Всего дефектов, устраняемых путевой бригадой",
                3: "Всего дефектов, устраняемых спец. организациями"}
    words = {1: "первой категории", 2: "второй категории", 3: "третьей категории"}
    column = "kat" if year == 2003 else "kat1991"
    for crew, (has_rows, counts) in sorted(report2_totals(reg, ids, column).items()):
        r += 1
        want = "%s - %d, из них:" % (captions[crew], sum(counts.values())) if has_rows else ""
        check(cell(sheet, r, 1) == want, "%s: the crew line %r, not %r" % (label, cell(sheet, r, 1), want))
        for category in (1, 2, 3):
            if counts.get(category, 0) > 0:
                r += 1
                want = "%s - %d" % (words[category], counts[category])
                check(cell(sheet, r, 3) == want, "%s: %r, not %r" % (label, cell(sheet, r, 3), want))
    check(sheet.nrows <= r + 2, "%s: the totals end the sheet" % label)
    if pdf:
        first_pdf_page(path, "По результатам обследования", label)


def find_row(sheet, text, col=1, start=0):
    for r in range(start, sheet.nrows):
        if cell(sheet, r, col) == text:
            return r
    return -1


async def check_report1(a, reg, ids, stale, result, home, label, older=()):
    """One record per bridge of the request, in its order (`older`: the names of the
    records of versions no longer current that the request names after `ids`); each
    current bridge's sheet with its title, spans, defects grouped by element with their
    categories, places, values and works, and the totals by category with the
    coefficients of Assess."""
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the report is built: %r" % (label, str(result)[:300]))
    folder = tempfile.mkdtemp(prefix="acts-report1-", dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(as_bytes(result))
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    books = [tuple(line.split("\t", 1)) for line in out.splitlines()]
    wanted = [i for i in ids if i not in stale]
    names = ["%s %s" % (reg.structures[i]["number"], reg.structures[i]["kind"]) for i in wanted] + list(older)
    check([b[1] for b in books] == names, "%s: one sheet per bridge, in the request's order: "
                                          "%s, not %s" % (label, [b[1] for b in books], names))
    for (path, _), sid in zip(books, wanted):
        s = reg.structures[sid]
        sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
        tag = "%s, %s" % (label, sid)
        title = "об осмотре моста"
        for prefix, value, suffix in ((" пути № ", s["put"], ""), (" ч/з ", s["obstacle"], ""),
                                      (" на ", num_text(s["km"]), " км"), (", ", num_text(s["pkt"]), " пк"),
                                      (" +", num_text(s["m"]), ""), (" направления ", s["direction"], "")):
            if value:
                title += prefix + value + suffix
        check(cell(sheet, 3, 7) == "ОТЧЕТ" and cell(sheet, 4, 1) == title,
              "%s: the title %r, not %r" % (tag, cell(sheet, 4, 1), title))
        check(str(cell(sheet, 11, 1)).startswith(s["kind"]), "%s: the kind line %r" % (tag, cell(sheet, 11, 1)))
        check(cell(sheet, 12, 1) == "Пролетные строения" and cell(sheet, 13, 1) == "Номер", "%s: the spans" % tag)
        r0 = find_row(sheet, "РЕЗУЛЬТАТЫ ОСМОТРА")
        total = find_row(sheet, "Итого дефектов по сооружению", 1, max(r0, 0))
        check(r0 > 15 and total > r0, "%s: the results and the totals" % tag)
        check(("Сходы" in [cell(sheet, r, 1) for r in range(16, r0)]) == bool(s.get("approaches")),
              "%s: an approaches block only where there are approaches" % tag)
        # The open defects, by element, by the report's rules.
        defects = []
        for d in reg.defects.get(sid, []):
            if d["found"] is None or d["found"] > DATE or (d["removed"] is not None and d["removed"] <= DATE):
                continue
            for r in reg.rows_of(sid, d, per_name=False):
                defects.append((d, r))
        el = lambda d: reg.elements.get(reg.group_of(d["elem"])) or ""
        defects.sort(key=lambda x: (el(x[0]), x[0]["n_el"] or 0, x[0]["track"] or 0,
                                    reg.elements.get(x[0]["elem"]) or "",
                                    reg.defect_names.get(x[0]["code"]) or "", x[0]["id"]))
        lines, state, upkeep, group, i = [], {1: 0, 2: 0, 3: 0}, {1: 0, 2: 0, 3: 0}, None, 0
        if not defects:
            lines.append(("Дефектов не обнаружено", "", "", "", ""))
        while i < len(defects):
            d, r = defects[i]
            key = (el(d), d["n_el"], d["track"])
            if key != group:
                group = key
                heading = el(d) + (", №%d" % d["n_el"] if d["n_el"] is not None else "")
                track = reg.tracks.get((sid, d["track"])) if d["track"] is not None else None
                if track and d["elem"] is not None and any(lo <= d["elem"] <= hi for lo, hi in ON_TRACK):
                    heading += ", путь %s (%s)" % track
                lines.append((heading, "", "", "", ""))
            name = reg.defect_names.get(d["code"]) or ""
            if r["quality"] is not None:
                name += ", " + r["quality"]
            n_elem = reg.elements.get(d["elem"]) or ""
            place = d["place"]
            if el(d) != n_elem:
                place = n_elem if not place else n_elem + " (" + place + ")"
            first = r["kat"]
            if not d["raw_mark"] and 1 <= first <= 3:
                upkeep[first] += 1
            pieces, worst = "", first
            while i < len(defects) and defects[i][0] is d:
                x = defects[i][1]
                if x["step"] is not None:
                    pieces += ", " + x["step"] + "=" + num_text(x["val"]) + (x["unit"] or "")
                worst = max(worst, x["kat"])
                i += 1
            if 1 <= worst <= 3:
                state[worst] += 1
            values = pieces[2:]
            works = reg.report_works.get((sid, d["id"]), [])
            lines.append((name, str(worst) + d["raw_mark"], place, values if values != "=" else "",
                          ", ".join(w + (" (%s x %s)" % (num_text(v), u) if v and v > 0 else "") for w, v, u in works)))
        got = [tuple(str(cell(sheet, r, c)) for c in (1, 5, 6, 8, 10)) for r in range(r0 + 2, total - 1)]
        check(got == lines, "%s: the defect lines %s, composed %s" % (tag, got, lines))
        k = await scores_of(a, s, 2003)
        counts = [str(cell(sheet, total + 3, c)) for c in (1, 3, 4, 5, 6, 7)]
        want = [str(x) for x in (state[1], upkeep[1], state[2], upkeep[2], state[3], upkeep[3])]
        check(counts == want, "%s: the counts %s, not %s" % (tag, counts, want))
        shown = (num(str(cell(sheet, total + 3, 8)).replace(",", ".")), num(str(cell(sheet, total + 3, 10)).replace(",", ".")))
        check(abs(shown[0] - k["Ks"]) < 1e-9 and abs(shown[1] - k["Km"]) < 1e-9,
              "%s: the coefficients %s, the assessment's %s/%s" % (tag, shown, k["Ks"], k["Km"]))
    if books:
        first_pdf_page(books[0][0], "ОТЧЕТ", label)


async def set_prefs(a, prefs):
    full = dict(DEFAULTS)
    full.update(prefs)
    for pref, value in full.items():
        if isinstance(value, datetime.date):
            value = delphi_date(value)
        await a.result("SetUserPref", pref, float(value))


def choose(db):
    """The demo's act bridges, two structures without defects and three demo structures
    whose defects have distinct names."""
    iso = DATE.isoformat()
    cur = "Z.DATE_ND <= '%s' AND Z.DATE_KD > '%s'" % (iso, iso)
    acts = [int(r[0]) for r in db.rows(
        "SELECT DISTINCT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND (EXISTS (SELECT 1 FROM IPI0.I_BL B WHERE "
        "B.I_ZUVO = Z.I_ZUVO) OR EXISTS (SELECT 1 FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND D.PRZ IN ('*', '+')) "
        "OR EXISTS (SELECT 1 FROM IPI0.I_RWORK R WHERE R.I_ZUVO = Z.I_ZUVO AND R.C_RWORK = 9001) OR EXISTS (SELECT 1 "
        "FROM IPI0.I_STEPR T WHERE T.I_ZUVO = Z.I_ZUVO AND T.N = 3)) ORDER BY 1" % cur)]
    check(len(acts) >= 5, "the demo's act bridges: %s" % acts)
    plain = [int(r[0]) for r in db.rows(
        "SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND Z.C_ZUVO IN (10, 110) AND NOT EXISTS (SELECT 1 FROM "
        "IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO) ORDER BY 1" % cur)][:2]
    others = []
    for (sid,) in db.rows("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE %s AND (SELECT COUNT(DISTINCT D.C_DEF) FROM "
                          "IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO) = (SELECT COUNT(*) "
                          "FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO) AND (SELECT "
                          "COUNT(*) FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = Z.H_I_ZUVO) >= 2 "
                          "ORDER BY 1" % cur):
        others.append(int(sid))
        if len(others) == 3:
            break
    return acts + plain + others


def structure_array(reg, ids):
    return {"$type": "array", "elem": "variant", "bounds": [[1, len(ids)], [1, 2]],
            "items": [[i, key_of(reg.structures[i]["key"])] for i in ids]}


async def login(url, user):
    ws = await websockets.connect(url, max_size=None)
    a = Client(ws)
    answer = await a.result("ConnectAs", user, PASSWORD, "10.1.2.37", "e2e-acts")
    check(answer["items"][0] == 2, "%s is admitted" % user)
    await a.result("set_CurrentDate", date_arg(DATE))
    return ws, a


CASES = [
    # (tag, preferences, PDF)
    ("act", {}, True),
    ("report", {256: 1, 257: 0, 261: datetime.date(2025, 1, 1), 262: datetime.date(2025, 6, 30)}, True),
    ("report without a period", {256: 1, 257: 0}, False),
    ("all defects, one party, codes, ids", {256: 1, 257: 1, 258: 0, 259: 0, 252: 1, 254: 0}, False),
    ("ungrouped, no works, by location, 1991", {253: 0, 250: 0, 264: 0, 1: 2, 255: 0}, False),
    ("only structures with defects, track brigade", {263: 0, 258: 0, 260: 0}, False),
]


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        ws, a = await login(url, "admin")
        ids = choose(db)
        reg = Register(db, ids)
        check(sorted(reg.structures) == sorted(ids), "%s: every chosen structure is current" % engine)
        # One structure without defects on an approach track.
        approach = {APPROACH}
        await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = %d WHERE I_ZUVO = %d"
                       % (APPROACH, ids[-4]))
        await a.result("OTS_SetApproachTrackIDs", {"$type": "array", "elem": "variant", "bounds": [[1, 1]],
                                                   "items": [APPROACH]})
        reg = Register(db, ids)
        for tag, prefs, pdf in CASES:
            await set_prefs(a, prefs)
            opt = Options(prefs)
            result = await run_job(a, "Акт осмотра", structure_array(reg, ids))
            await check_act(a, reg, ids, opt, approach, result, home, "%s, %s" % (engine, tag), pdf)

        for prefs, tag in (({}, "report 2"), ({1: 2}, "report 2, 1991")):
            await set_prefs(a, prefs)
            year = Options(prefs).year
            result = await run_job(a, "Отчет об осмотре 2", structure_array(reg, ids))
            await check_report2(a, reg, ids, year, approach, result, home, "%s, %s" % (engine, tag), not prefs)

        # Report 1: a sheet per bridge, in the request's order (the last named by the key
        # of a version no longer current, whose sheet is named by that version).
        await set_prefs(a, {})
        old = db.rows("SELECT Z.I_ZUVO, %s, Z.N_ZUVO, S.N_ZUVO FROM IPI0.I_ZUVO Z, IPI0.S_ZUVO S WHERE Z.DATE_KD <= "
                      "'%s' AND Z.C_ZUVO <= 100 AND Z.I_ZUVO NOT IN (%s) AND S.C_ZUVO = Z.C_ZUVO AND S.DATE_ND <= "
                      "'%s' AND S.DATE_KD > '%s' ORDER BY 1, 2"
                      % (db.hex("Z.H_I_ZUVO"), DATE.isoformat(), ", ".join(str(i) for i in ids), DATE.isoformat(),
                         DATE.isoformat()))[0]
        order = list(reversed(ids))
        request = structure_array(reg, order)
        request["bounds"][0][1] += 1
        request["items"].append([int(old[0]), key_of(old[1])])
        result = await run_job(a, "Отчет об осмотре 1", request)
        stale = {i for i in order if reg.structures[i]["ckind"] > 100}
        await check_report1(a, reg, order, stale, result, home, "%s, report 1" % engine,
                            ["%s %s" % (nv(old[2]) or "", nv(old[3]) or "")])

        # Only the structures without defects, all on the approach track: averages 5.
        await set_prefs(a, {})
        await a.result("ExecuteSQL", "UPDATE IPI0.I_ZUVO SET SPC_PUT_ID = %d WHERE I_ZUVO = %d"
                       % (APPROACH, ids[-5]))
        reg = Register(db, ids)
        lone = [ids[-5], ids[-4]]
        result = await run_job(a, "Акт осмотра", structure_array(reg, lone))
        await check_act(a, reg, lone, Options({}), approach, result, home, "%s, approach tracks only" % engine)
        result = await run_job(a, "Отчет об осмотре 2", structure_array(reg, lone))
        await check_report2(a, reg, lone, 2003, approach, result, home, "%s, report 2 on approach tracks only" % engine)

        # An empty selection makes no act: no current data, as for every kind; nothing is
        # left in the selection table.
        empty = await run_job(a, "Акт осмотра", {"$type": "array", "elem": "variant", "bounds": [[1, 0], [1, 2]],
                                                 "items": []})
        check(empty is None or empty == {"$type": "empty"},
              "%s: an empty selection makes no act: %r" % (engine, str(empty)[:200]))
        check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
              "%s: the act leaves no selection rows" % engine)
        await ws.close()
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "acts", scenario_on, "e2e inspection acts")


if __name__ == "__main__":
    main()
