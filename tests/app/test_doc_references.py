#!/usr/bin/python3
"""The references of the client authors' documents lead somewhere: every section that
docs/protocol.md names (section "X", see "X") is one of its headings, and every link to a
heading of it (from itself and from README.md) names an anchor it has. README's Layout
names folders that exist, and each folder of the tree and of src/: a new reader goes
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
    tracked folders at the top (hidden ones aside) and the folders of src/."""
    faults, listed = [], set()
    for folder, what in layout_rows(readme):
        listed.add(folder)
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append("Layout names %s, which does not exist" % folder)
            continue
        # The sub-folders and modules a row names in backticks (`db/`, `checks*`).
        for name in re.findall(r"`([a-z0-9_*]+/?)`", what):
            pattern = name.rstrip("/") + ("" if name.endswith("*") else "*")
            if not glob.glob(os.path.join(root, folder, "**", pattern), recursive=True):
                faults.append("Layout names %s under %s, which is not there" % (name, folder))
    wanted = {f.split("/")[0] + "/" for f in tracked_files(root) if "/" in f and not f.startswith(".")}
    wanted |= {"/".join(f.split("/")[:2]) + "/" for f in tracked_files(root) if f.count("/") >= 2 and f.startswith("src/")}
    wanted.discard("src/")
    faults += ["Layout leaves out %s" % f for f in sorted(wanted - listed)]
    return faults


# The check of the check: a Layout with a folder that is not there, a module that is
# not there and a folder left out is faulted three times.
sample = ("x\n## Layout\n\n| folder | what |\n|---|---|\n| src/core/ | `process/`, `no_such_module` |\n"
          "| nowhere/, src/app/ | nothing |\n\n## Next\n")
sample_faults = layout_faults(sample, ROOT)
expected = ["Layout names nowhere/, which does not exist", "Layout names no_such_module under src/core/, which is not there"]
if any(f not in sample_faults for f in expected) or "Layout leaves out src/platform/" not in sample_faults:
    print("the Layout check misses faults:", sample_faults)
    sys.exit(1)

faults = layout_faults(read("README.md"), ROOT)
print("%d Layout rows" % len(layout_rows(read("README.md"))))
if missing or dead or faults:
    print("sections named but missing:", missing)
    print("links without their heading:", dead)
    print("\n".join(faults))
    sys.exit(1)
print("every reference has its heading, every Layout row its folder")
