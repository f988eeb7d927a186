"""Reading the workbooks of the document end-to-end tests: cells as a client compares
them, and LibreOffice's conversion of a workbook to CSV."""
import csv
import os
import shutil
import subprocess
import tempfile


def text_of(cell):
    """A cell's value as text: a number-like text is written as a number, as the sheet holds it."""
    return str(int(cell)) if isinstance(cell, float) and cell == int(cell) else cell


def libreoffice_csv(xls_path):
    """The rows LibreOffice (soffice --headless --convert-to) reads from the workbook, or
    None when LibreOffice is not installed."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        return None
    out = tempfile.mkdtemp(prefix="zuvo-e2e-lo-")
    profile = "file://" + os.path.join(out, "profile")
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, xls_path],
                   check=True, capture_output=True, timeout=180)
    with open(os.path.join(out, os.path.splitext(os.path.basename(xls_path))[0] + ".csv"), encoding="utf-8",
              newline="") as f:
        return [row for row in csv.reader(f) if row]
