#!/usr/bin/python3
"""The printed pages of the documents cut no line in LibreOffice: every kind whose sheets
become workbooks (the laying and painting statements as the summary of the demo data's
railways and as the detail sheet of one distance, the inspection report 1 of a dozen
bridges), built over the wire on the demo data (SQLite), their workbooks (the server's own conversion) converted by LibreOffice,
which fits every row to its texts once more: no row of a workbook may be lower than
what LibreOffice needs to show its texts whole (tests/documents/e2e_cut_lines.py), and
table З of AGU-4 is framed down to its total.

Usage: e2e_printed_pages.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import os
import subprocess
import sys

import websockets
import xlrd

from e2e_common import Client, SqliteDb, as_bytes, check, family_wanted, run_scenario, structure_array, temp_dir
from e2e_cut_lines import cut_rows
from e2e_workbooks import run_document_job

PASSWORD = "demo-pw-69p"
WORKBOOKS = sys.argv[2]
# Every kind whose sheets become workbooks, by family (one CTest entry each), with its
# selection: "all" the current structures of the demo data, "distance" those of one track
# distance (the laying statements' detail sheet), "bridges" a dozen bridges (report 1: a
# sheet each); the lists per railway read no selection.
KINDS = {
    "lists": [
        ("Перечень", "all"), ("Ведомость мостов, опор и пролетных строений", "all"),
        ("Ведомость а.д. путепроводов, опор и пролетных строений", "all"),
        ("Ведомость пеш. мостов, опор и пролетных строений", "all"), ("Ведомость дефектных мостов", "all"),
        ("Ведомость дефектных труб", "all"), ("Перечень слабых и дефектных сооружений", "all"),
        ("Мосты с ПС 1907 г.", "all"), ("Мосты с ПС под Н7 и ниже", "all"),
        ("Мосты со сталежелезобетонными ПС", "all"), ("Мосты со преднапряженными плитными ПС", "all"),
        ("Перечень а.д. путепроводов на балансе дороги", "all"), ("Перечень пешеходных мостов", "all"),
        ("Перечень слабых и дефектных мостов", "all"), ("Перечень слабых и дефектных труб", "all"),
        ("Перечень слабых и дефектных ЗУВО", "all"), ("Ведомость балльных оценок", "all"),
        ("Ведомость оценок краткая", "all"), ("Ведомость оценок текущих", "all"),
        ("Ведомость универсальных балловых оценок", "all"), ("СДС", "all"), ("ПланРекРабот", "all"),
        ("Оценка километра пути", "all"), ("Проверка целостности данных", "all"),
    ],
    "forms": [
        ("АГУ4_12", "all"), ("АГУ4_13", "all"), ("АГО-1", "all"), ("АГО-1, 26", "all"),
        ("Сводная ведомость 1", "all"), ("Сводная ведомость 2", "all"), ("Сводная ведомость 3", "all"),
        ("Ведомость окраски", "all"), ("Ведомость укладки охранных приспособлений", "all"),
        ("Ведомость укладки мостового бруса", "all"), ("Ведомость укладки мостового настила", "all"),
        ("Ведомость окраски", "distance"), ("Ведомость укладки охранных приспособлений", "distance"),
        ("Ведомость укладки мостового бруса", "distance"), ("Ведомость укладки мостового настила", "distance"),
        ("Акт осмотра", "all"), ("Отчет об осмотре 2", "all"), ("Отчет об осмотре 1", "bridges"),
    ],
}


def check_table_z_lines(label, path):
    """Table З is framed from its header down to its total: every cell of its twenty
    columns has its four lines, the rows of the distances past the template's too."""
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    names = [sheet.cell_value(r, 1) for r in range(sheet.nrows)]
    first, last = names.index("Дистанция"), names.index("ВСЕГО")
    unframed = []
    for r in range(first, last + 1):
        for c in range(1, 21):
            b = book.xf_list[sheet.cell_xf_index(r, c)].border
            if not (b.left_line_style and b.top_line_style and b.right_line_style and b.bottom_line_style):
                unframed.append((r + 1, c + 1))
    check(last - first > 4 and not unframed, "%s: every row of the table has its lines (%d rows); not the cells %s"
          % (label, last - first + 1, unframed[:12]))


def scenario(url, home):
    async def run():
        ws = await websockets.connect(url, max_size=None)
        a = Client(ws)
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.69.0.3", "e2e-printed-pages")
        check(login["items"][0] == 2, "the demo administrator is admitted")
        db = SqliteDb(home)
        rows = [(int(r[0]), bytes.fromhex(r[1]), int(r[2]), int(r[3])) for r in db.rows(
            "SELECT I_ZUVO, LOWER(HEX(H_I_ZUVO)), PRED_ID, C_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= DATE('now') "
            "AND DATE_KD > DATE('now') ORDER BY I_ZUVO")]
        selections = {"all": rows, "distance": [r for r in rows if r[2] == rows[0][2]],
                      "bridges": [r for r in rows if r[3] <= 100][:12]}
        folder = temp_dir("zuvo-e2e-pages-")
        books = []
        kinds = [k for family, kinds in KINDS.items() if family_wanted(family) for k in kinds]
        for n, (name, selection) in enumerate(kinds):
            result = await run_document_job(a, name, structure_array([r[:2] for r in selections[selection]]))
            check(isinstance(result, dict) and result.get("$type") == "bytes", "%s (%s) is built" % (name, selection))
            out = os.path.join(folder, str(n))
            os.makedirs(out)
            with open(os.path.join(out, "result.bin"), "wb") as f:
                f.write(as_bytes(result))
            listing = subprocess.run([WORKBOOKS, os.path.join(out, "result.bin"), out], check=True,
                                     capture_output=True, text=True).stdout
            for line in listing.splitlines():
                path, caption = line.split("\t", 1)
                # LibreOffice names its output after the input: every workbook a name of its own.
                unique = os.path.join(folder, "%d-%s" % (n, os.path.basename(path)))
                os.rename(path, unique)
                books.append(("%s (%s), %s" % (name, selection, caption), unique))
        await ws.close()
        for label, path in books:
            if label.startswith("АГУ4_13 (all), АГУ-4, таблица 13 З"):
                check_table_z_lines(label, path)
        found = cut_rows([path for _, path in books])
        if found is None:
            print("skipped: LibreOffice is not installed")
            return
        report = ["%s: %d rows\n%s" % (label, len(cut), "\n".join(
            "  row %d: %s pt, LibreOffice needs %s pt: %s" % (r, h, need, [t[:60] for t in texts][:4])
            for r, h, need, texts in cut[:6])) for (label, _), cut in zip(books, found) if cut]
        check(not report, "no row of the %d workbooks cuts its text in LibreOffice%s"
              % (len(books), "".join("\n" + line for line in report)))
    return run


run_scenario(sys.argv[1], PASSWORD, "zuvo-e2e-pages-", lambda url, home: scenario(url, home)(), "e2e_printed_pages")
