"""Building and reading the workbooks of the document end-to-end tests: a document job
run to its end, cells as a client compares them, and LibreOffice's conversions of a
workbook (to CSV, and to PDF read by pdftotext)."""
import asyncio
import base64
import csv
import os
import shutil
import subprocess
import tempfile

from e2e_common import check, temp_dir

# One LibreOffice profile for every conversion of the script: a new profile costs
# LibreOffice seconds to set up. Removed with the script's other temporary folders.
_office_home = None


def _office_folder():
    """A new folder for one conversion's output, and the script's profile URL."""
    global _office_home
    if _office_home is None:
        _office_home = temp_dir("zuvo-e2e-lo-")
    return tempfile.mkdtemp(dir=_office_home), "file://" + os.path.join(_office_home, "profile")


def result_workbooks(result, home, workbooks, tag):
    """The workbooks of a document job's result (a byte array of the wire), made by the
    server's conversion (the zuvo-doc-workbooks program `workbooks`) in a new folder of
    `home`: [(path, sheet name), ...] in the result's order."""
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the document is built: %r" % (tag, str(result)[:300]))
    folder = tempfile.mkdtemp(prefix="%s-" % tag.replace(" ", "-").replace(",", ""), dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(base64.b64decode(result["base64"]))
    out = subprocess.run([workbooks, packet, folder], check=True, capture_output=True, text=True).stdout
    return [tuple(line.split("\t", 1)) for line in out.splitlines()]


def text_of(cell):
    """A cell's value as text: a number-like text is written as a number, as the sheet holds it."""
    return str(int(cell)) if isinstance(cell, float) and cell == int(cell) else cell


def libreoffice_csv(xls_path):
    """The rows LibreOffice (soffice --headless --convert-to) reads from the workbook, or
    None when LibreOffice is not installed."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        return None
    out, profile = _office_folder()
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, xls_path],
                   check=True, capture_output=True, timeout=180)
    with open(os.path.join(out, os.path.splitext(os.path.basename(xls_path))[0] + ".csv"), encoding="utf-8",
              newline="") as f:
        return [row for row in csv.reader(f) if row]


def libreoffice_sheets_csv(xls_path):
    """The rows LibreOffice reads from every sheet of the workbook, by sheet name (its
    CSV filter writes one file "<name>-<sheet>.csv" per sheet), or None when LibreOffice
    is not installed."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        return None
    out, profile = _office_folder()
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir", out,
                    xls_path], check=True, capture_output=True, timeout=180)
    prefix = os.path.splitext(os.path.basename(xls_path))[0] + "-"
    sheets = {}
    for name in sorted(os.listdir(out)):
        if name.startswith(prefix) and name.endswith(".csv"):
            with open(os.path.join(out, name), encoding="utf-8", newline="") as f:
                sheets[name[len(prefix):-4]] = [row for row in csv.reader(f) if row]
    return sheets


async def run_document_job(a, name, ids):
    """RequestDocument, polled until its job ends; the ThreadResult."""
    answer = await a.result("RequestDocument", name, ids, 0)
    check(answer is None or answer == {"$type": "empty"}, "%s: RequestDocument returns at once" % name)
    for _ in range(60000):
        if await a.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("%s: the job did not end" % name)
    return await a.result("ThreadResult")


def pdf_text(xls_path, first=None, last=None, layout=False):
    """The text pdftotext reads from LibreOffice's PDF of the workbook (pages first to
    last, all by default; with layout, lines as placed on the page), or None when
    LibreOffice or pdftotext is not installed."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office or not shutil.which("pdftotext"):
        return None
    out, profile = _office_folder()
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", out,
                    xls_path], check=True, capture_output=True, timeout=180)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(xls_path))[0] + ".pdf")
    pages = (["-f", str(first)] if first else []) + (["-l", str(last)] if last else [])
    return subprocess.run(["pdftotext"] + pages + (["-layout"] if layout else []) + [pdf, "-"], check=True,
                          capture_output=True, text=True).stdout


def first_pdf_page(xls_path, title, label):
    """LibreOffice converts the workbook to PDF; pdftotext finds the title on page 1."""
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office or not shutil.which("pdftotext"):
        print("skipped: LibreOffice or pdftotext is not installed")
        return
    out, profile = _office_folder()
    subprocess.run([office, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", out,
                    xls_path], check=True, capture_output=True, timeout=180)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(xls_path))[0] + ".pdf")
    text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout
    check(title in " ".join(text.split()), "%s: the first PDF page shows %r" % (label, title))
