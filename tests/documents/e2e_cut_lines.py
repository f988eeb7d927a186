"""Whether LibreOffice shows the whole text of a workbook's rows: the rows whose height is
less than the height LibreOffice itself gives the row to show its texts.

LibreOffice converts each workbook to a flat OpenDocument file (the rows' heights as the
workbook records them); every row style of that file is then marked "optimal height" and
converted once more, so that LibreOffice lays the texts of every row out in its columns'
widths and fonts, wrapping as it prints them, and writes the heights they need. A row
whose recorded height is less than that (by more than a rounding) cuts its text: the
lines past its foot do not show, on screen or on the printed page. Rows are compared
only where a text stands in a cell of one row (LibreOffice's optimal height leaves out
the cells merged over several rows), and only by the texts' own fonts (the empty cells
of a row are given a font of one point, which LibreOffice would otherwise count)."""
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ET

from e2e_common import temp_dir

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
}
# A row is cut when it lacks more than 3 pt (a quarter of a line of the documents'
# 10-point text) of LibreOffice's height: LibreOffice's own margins take about a point
# beside the line heights the documents fit their rows to, and a shortfall of that
# size hides no part of a line's letters.
TOLERANCE_IN = 3.0 / 72


def _q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def _inches(text):
    m = re.fullmatch(r"([\d.]+)(in|cm|mm|pt)", text)
    value, unit = float(m.group(1)), m.group(2)
    return value / {"in": 1, "cm": 2.54, "mm": 25.4, "pt": 72}[unit]


def _convert(office, profile, paths, folder):
    """LibreOffice converts the files into flat OpenDocument files in folder."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "fods:OpenDocument Spreadsheet Flat XML", "--outdir", folder] + paths,
                   check=True, capture_output=True, timeout=900)
    return [os.path.join(folder, os.path.splitext(os.path.basename(p))[0] + ".fods") for p in paths]


def _rows(path):
    """The rows of the first sheet: [(height in inches, [texts of cells of one row])]."""
    root = ET.parse(path).getroot()
    heights = {}
    for st in root.iter(_q("style", "style")):
        props = st.find(_q("style", "table-row-properties"))
        if props is not None and props.get(_q("style", "row-height")):
            heights[st.get(_q("style", "name"))] = _inches(props.get(_q("style", "row-height")))
    table = next(root.iter(_q("table", "table")))
    rows = []
    for row in table.iter(_q("table", "table-row")):
        texts = []
        for cell in row:
            if cell.tag != _q("table", "table-cell"):
                continue
            if int(cell.get(_q("table", "number-rows-spanned"), "1")) > 1:
                continue
            text = "\n".join("".join(p.itertext()) for p in cell.findall(_q("text", "p")))
            if text.strip():
                texts.append(text)
        repeat = int(row.get(_q("table", "number-rows-repeated"), "1"))
        height = heights.get(row.get(_q("table", "style-name")))
        rows.extend([(height, texts)] * min(repeat, 100000))
    return rows


def _mark(path, out):
    """The flat file at `path` with every row's height to be fitted to its texts alone:
    the rows marked optimal, and the cells without text (and the columns' default cells)
    in a font of one point, since LibreOffice's optimal height of a row also counts the
    font of its empty cells."""
    for prefix, uri in NS.items():
        ET.register_namespace(prefix, uri)
    tree = ET.parse(path)
    root = tree.getroot()
    for props in root.iter(_q("style", "table-row-properties")):
        props.set(_q("style", "use-optimal-row-height"), "true")
    automatic = root.find(_q("office", "automatic-styles"))
    tiny = ET.SubElement(automatic, _q("style", "style"), {_q("style", "name"): "zuvoTiny",
                                                          _q("style", "family"): "table-cell"})
    ET.SubElement(tiny, _q("style", "text-properties"), {_q("fo", "font-size"): "1pt"})
    for table in root.iter(_q("table", "table")):
        # The columns' default cell styles, which a cell without a style of its own shows:
        # its text keeps the column's, the empty cells get the tiny one.
        defaults = []
        for column in table.iter(_q("table", "table-column")):
            repeat = int(column.get(_q("table", "number-columns-repeated"), "1"))
            defaults.extend([column.get(_q("table", "default-cell-style-name"))] * min(repeat, 1024))
            column.set(_q("table", "default-cell-style-name"), "zuvoTiny")
        for row in table.iter(_q("table", "table-row")):
            col = 0
            for cell in row:
                if cell.tag not in (_q("table", "table-cell"), _q("table", "covered-table-cell")):
                    continue
                has_text = any("".join(p.itertext()).strip() for p in cell.findall(_q("text", "p")))
                if not has_text:
                    cell.set(_q("table", "style-name"), "zuvoTiny")
                elif cell.get(_q("table", "style-name")) is None and col < len(defaults) and defaults[col]:
                    cell.set(_q("table", "style-name"), defaults[col])
                col += int(cell.get(_q("table", "number-columns-repeated"), "1"))
    tree.write(out, encoding="utf-8", xml_declaration=True)


def cut_rows(xls_paths):
    """For each workbook, the rows LibreOffice shows cut: [(row from 1, height, needed
    height (points), texts)]; None when LibreOffice is not installed."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office or not xls_paths:
        return None
    work = temp_dir("zuvo-e2e-cut-")
    profile = "file://" + os.path.join(work, "profile")
    recorded = _convert(office, profile, xls_paths, os.path.join(work, "recorded"))
    marked = []
    os.makedirs(os.path.join(work, "marked"))
    for n, path in enumerate(recorded):
        out = os.path.join(work, "marked", "%d.fods" % n)
        _mark(path, out)
        marked.append(out)
    fitted = _convert(office, profile, marked, os.path.join(work, "fitted"))
    found = []
    for before, after in zip(recorded, fitted):
        cut = []
        for i, ((height, texts), (needed, _)) in enumerate(zip(_rows(before), _rows(after))):
            if texts and height is not None and needed is not None and needed > height + TOLERANCE_IN:
                cut.append((i + 1, round(height * 72, 1), round(needed * 72, 1), texts))
        found.append(cut)
    return found
