#!/usr/bin/python3
"""The references of the client authors' documents lead somewhere: every section that
docs/protocol.md names (section "X", see "X") is one of its headings, and every link of
README.md and docs/ to a page of the tree names a file that exists and, with "#x", an
anchor of one of its headings. README's Layout names folders that exist, each folder of
the tree and of src/, and each folder of a src/ folder in that folder's row; README names
every texts table of src/, docs/schema.md every DDL file of schema/: a new reader goes
where it points.

Usage: test_doc_references.py <repository root>
"""
import glob
import os
import re
import subprocess
import sys

ROOT = sys.argv[1]


def read(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as f:
        return f.read()


def anchor(heading):
    """The anchor a Markdown renderer gives a heading."""
    return re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")


protocol = read("docs/protocol.md")
headings = {m.group(1).strip() for m in re.finditer(r"^#+\s+(.*)$", protocol, re.M)}
anchors = {anchor(h) for h in headings}
named = set(re.findall(r'(?:[Ss]ee|[Ss]ections?) "([^"]+)"', protocol))
missing = sorted(n for n in named if n not in headings)
links = re.findall(r"\]\(#([^)]+)\)", protocol) + re.findall(r"docs/protocol\.md#([^)]+)\)", read("README.md"))
dead = sorted(set(link for link in links if link not in anchors))
print("%d sections named, %d links" % (len(named), len(links)))


def layout_rows(readme):
    """The (folder, what) rows of README's Layout table; a row of several folders
    ("a/, b/") gives one for each."""
    part = readme[readme.index("\n## Layout"):]
    part = part[:part.index("\n## ", 5)]
    rows = []
    for folders, what in re.findall(r"^\| ([^|`]+/) \| (.*) \|$", part, re.M):
        rows += [(folder.strip(), what) for folder in folders.split(",")]
    return rows


def tracked_files(root):
    """The files of the tree: those git tracks, or (outside a clone) every file but the
    build's and the data folders' that git ignores."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True).stdout
        return out.splitlines()
    except (OSError, subprocess.CalledProcessError):
        ignored = ("build", "data", "data-pg")
        return [os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files
                if os.path.relpath(d, root).split(os.sep)[0] not in ignored]


def layout_faults(readme, root):
    """What README's Layout names that is not there, and the folders it leaves out: the
    tracked folders at the top (hidden ones aside) and the folders of src/, and in the
    row of a folder of src/ the folders it holds (`acts/` in the row of src/documents/)."""
    faults, listed = [], set()
    files = tracked_files(root)
    for folder, what in layout_rows(readme):
        listed.add(folder)
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append("Layout names %s, which does not exist" % folder)
            continue
        # The sub-folders and modules a row names in backticks (`db/`, `checks*`).
        names = re.findall(r"`([a-z0-9_*]+/?)`", what)
        for name in names:
            pattern = name.rstrip("/") + ("" if name.endswith("*") else "*")
            if not glob.glob(os.path.join(root, folder, "**", pattern), recursive=True):
                faults.append("Layout names %s under %s, which is not there" % (name, folder))
        if folder.startswith("src/"):
            inner = {f[len(folder):].split("/")[0] + "/" for f in files
                     if f.startswith(folder) and "/" in f[len(folder):]}
            faults += ["Layout's row of %s leaves out %s" % (folder, sub) for sub in sorted(inner - set(names))]
    wanted = {f.split("/")[0] + "/" for f in files if "/" in f and not f.startswith(".")}
    wanted |= {"/".join(f.split("/")[:2]) + "/" for f in files if f.count("/") >= 2 and f.startswith("src/")}
    wanted.discard("src/")
    faults += ["Layout leaves out %s" % f for f in sorted(wanted - listed)]
    return faults


def texts_faults(readme, root):
    """The texts tables of src/ (src/**/*texts.h) that README does not name."""
    tables = sorted(f for f in tracked_files(root) if f.startswith("src/") and f.endswith("texts.h"))
    return ["README does not name the texts table %s" % f for f in tables if "`%s`" % f not in readme]


def schema_faults(page, root):
    """The DDL files of schema/ that docs/schema.md does not name."""
    files = sorted(f for f in tracked_files(root) if f.startswith("schema/") and f.endswith(".sql"))
    return ["docs/schema.md does not name %s" % f for f in files if "`%s`" % f not in page]


def link_faults(name, text, root):
    """The links of a page (README.md or a page of docs/) to a Markdown page of the tree
    whose file is not there, or whose "#anchor" is none of that page's headings."""
    faults = []
    base = os.path.dirname(os.path.join(root, name))
    for target, fragment in re.findall(r"\]\(([^)#\s]*\.md)?(?:#([^)\s]+))?\)", text):
        if not target and not fragment:
            continue
        path = os.path.normpath(os.path.join(base, target)) if target else os.path.join(root, name)
        if not os.path.isfile(path):
            faults.append("%s links to %s, which does not exist" % (name, target))
            continue
        if fragment:
            with open(path, encoding="utf-8") as f:
                page_anchors = {anchor(h.strip()) for h in re.findall(r"^#+\s+(.*)$", f.read(), re.M)}
            if fragment not in page_anchors:
                faults.append("%s links to %s#%s, which is no heading of it" % (name, target or name, fragment))
    return faults


# The check of the check: a Layout with a folder that is not there, a module that is
# not there and a folder left out is faulted three times.
sample = ("x\n## Layout\n\n| folder | what |\n|---|---|\n| src/core/ | `process/`, `no_such_module` |\n"
          "| nowhere/, src/app/ | nothing |\n\n## Next\n")
sample_faults = layout_faults(sample, ROOT)
expected = ["Layout names nowhere/, which does not exist", "Layout names no_such_module under src/core/, which is not there",
            "Layout leaves out src/platform/", "Layout's row of src/core/ leaves out sql/"]
if any(f not in sample_faults for f in expected) or any("leaves out process/" in f for f in sample_faults):
    print("the Layout check misses faults:", sample_faults)
    sys.exit(1)
# ... and the texts and link checks find a table left out and links that lead nowhere.
sample_texts = texts_faults("`src/core/texts.h`", ROOT) + schema_faults("`schema/IPI0.sql`", ROOT)
sample_links = link_faults("README.md", "[a](docs/protocol.md#limits) [b](docs/nowhere.md) [c](docs/protocol.md#no-such-heading)", ROOT)
if ("README does not name the texts table src/platform/texts.h" not in sample_texts
        or any("src/core/texts.h" in f for f in sample_texts)
        or "docs/schema.md does not name schema/IC00.sql" not in sample_texts
        or any(f.endswith(" schema/IPI0.sql") for f in sample_texts)
        or sample_links != ["README.md links to docs/nowhere.md, which does not exist",
                            "README.md links to docs/protocol.md#no-such-heading, which is no heading of it"]):
    print("the texts or link check misses faults:", sample_texts, sample_links)
    sys.exit(1)

readme = read("README.md")
faults = layout_faults(readme, ROOT) + texts_faults(readme, ROOT) + schema_faults(read("docs/schema.md"), ROOT)
pages = ["README.md"] + sorted("docs/" + f for f in os.listdir(os.path.join(ROOT, "docs")) if f.endswith(".md"))
for page in pages:
    faults += link_faults(page, read(page), ROOT)
print("%d Layout rows, %d pages' links" % (len(layout_rows(readme)), len(pages)))
if missing or dead or faults:
    print("sections named but missing:", missing)
    print("links without their heading:", dead)
    print("\n".join(faults))
    sys.exit(1)
print("every reference has its heading, every link its page, every Layout row its folder")
