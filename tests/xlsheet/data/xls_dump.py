#!/usr/bin/env python3
"""Independent reading of the workbooks and compound files the tests write.

  xls_dump.py workbook FILE        -> JSON: sheets with cells, merges, column widths,
                                      row heights, default width, page records; fonts,
                                      cell formats with their number formats; code page;
                                      warnings
  xls_dump.py stream FILE NAME     -> JSON: size and MD5 of a compound-file stream

Uses xlrd (python3-xlrd), which has its own compound-file and BIFF8 readers.
"""
import hashlib
import io
import json
import struct
import sys

import xlrd
from xlrd import compdoc


MARGINS = {0x26: "left", 0x27: "right", 0x28: "top", 0x29: "bottom"}


def page_records(path):
    """The page records of the first worksheet, read from the records themselves (xlrd
    keeps no margins): margins in inches, the WSBOOL word and the SETUP values."""
    with open(path, "rb") as f:
        data = compdoc.CompDoc(f.read(), logfile=io.StringIO()).get_named_stream("Workbook")
    page = {"margins": {}}
    pos, in_sheet = 0, False
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0809:
            in_sheet = struct.unpack_from("<H", body, 2)[0] == 0x10
        elif not in_sheet:
            continue
        elif rid in MARGINS:
            page["margins"][MARGINS[rid]] = struct.unpack_from("<d", body)[0]
        elif rid == 0x0081:
            page["wsbool"] = struct.unpack_from("<H", body)[0]
        elif rid == 0x00A1:
            keys = ("paper", "scale", "start", "fitwidth", "fitheight", "options")
            page["setup"] = dict(zip(keys, struct.unpack_from("<6H", body)))
        elif rid == 0x000A:
            break
    return page


def dump_workbook(path):
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log, verbosity=0)
    out = {"sheets": [], "fonts": [], "xfs": [], "codepage": book.codepage}
    for f in book.font_list:
        out["fonts"].append({"name": f.name, "height": f.height, "bold": bool(f.bold),
                             "italic": bool(f.italic), "underline": f.underline_type,
                             "weight": f.weight, "charset": f.character_set})
    for x in book.xf_list:
        a, b = x.alignment, x.border
        out["xfs"].append({"font": x.font_index, "hor": a.hor_align, "vert": a.vert_align,
                           "wrap": a.text_wrapped, "left": b.left_line_style,
                           "right": b.right_line_style, "top": b.top_line_style,
                           "bottom": b.bottom_line_style, "style": x.is_style,
                           "format": book.format_map[x.format_key].format_str})
    for sh in book.sheets():
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                cells.append([r, c, cell.ctype, cell.value, sh.cell_xf_index(r, c)])
        out["sheets"].append({
            "name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols, "cells": cells,
            "merged": [list(m) for m in sh.merged_cells],
            "colwidths": {str(c): ci.width for c, ci in sh.colinfo_map.items()},
            "rowheights": {str(r): ri.height for r, ri in sh.rowinfo_map.items()},
            "defcolwidth": sh.defcolwidth,
        })
    out["page"] = page_records(path)
    out["warnings"] = [l for l in log.getvalue().splitlines() if l.strip()]
    return out


def dump_stream(path, name):
    log = io.StringIO()
    with open(path, "rb") as f:
        data = f.read()
    doc = compdoc.CompDoc(data, logfile=log)
    stream = doc.get_named_stream(name)
    res = {"found": stream is not None}
    if stream is not None:
        res["size"] = len(stream)
        res["md5"] = hashlib.md5(stream).hexdigest()
    res["warnings"] = [l for l in log.getvalue().splitlines() if l.strip()]
    return res


def main():
    try:
        if sys.argv[1] == "workbook":
            res = dump_workbook(sys.argv[2])
        else:
            res = dump_stream(sys.argv[2], sys.argv[3])
    except Exception as e:  # the test shows the reader's complaint
        res = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(res, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
