#!/usr/bin/env python3
"""Checks that the folders of src/ depend only downwards.

The layers, from the bottom: each folder may include the headers of, and link the
libraries of, the folders of lower layers and its own; never those of a higher layer,
nor those of another folder of its own layer (siblings stay independent, so that one
of them can never reach round to the other).

Two things are read: every `#include "folder/..."` of src/, and the DEPS of every
zuvo_library (and the libraries of every target_link_libraries) in the CMakeLists.txt
files of src/. Prints each breach and fails; prints "layers: ok" otherwise.
"""
import pathlib
import re
import sys

# The order of the layers, declared once; folders on one line share a layer.
LAYERS = [
    ["platform"],
    ["core"],
    ["xlsheet"],
    ["modules"],
    ["structures"],
    ["documents"],
    ["statforms", "passport", "objects"],
    ["remote"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
CALL = re.compile(r"\b(zuvo_library|target_link_libraries|add_library|add_executable)\s*\(([^)]*)\)", re.S)


def folder_of(path):
    """The top folder under src/ of a path relative to src/ ("" when none)."""
    parts = pathlib.PurePosixPath(path).parts
    return parts[0] if len(parts) > 1 and parts[0] in RANK else ""


def may_use(user, used):
    return used == user or RANK[used] < RANK[user]


def check_includes(breaches):
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        own = folder_of(path.relative_to(SRC).as_posix())
        if not own:
            breaches.append(f"{path.relative_to(ROOT)}: a folder of src/ that no layer names")
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            used = folder_of(match.group(1))
            if used and not may_use(own, used):
                line = text.count("\n", 0, match.start()) + 1
                breaches.append(f"{path.relative_to(ROOT)}:{line}: {own} includes {match.group(1)}")


def cmake_words(args):
    args = re.sub(r"#[^\n]*", "", args)
    return [w for w in args.split() if w]


def check_libraries(breaches):
    # Which folder each of our libraries is made in.
    owner = {}
    calls = []
    for cmake in sorted(SRC.rglob("CMakeLists.txt")):
        own = folder_of(cmake.relative_to(SRC).as_posix())
        text = cmake.read_text(encoding="utf-8")
        for kind, args in CALL.findall(text):
            words = cmake_words(args)
            if not words:
                continue
            if kind in ("zuvo_library", "add_library", "add_executable"):
                owner[words[0]] = own
            if kind == "zuvo_library" and "DEPS" in words:
                calls.append((cmake, own, words[0], words[words.index("DEPS") + 1:]))
            elif kind == "target_link_libraries":
                calls.append((cmake, own, words[0], words[1:]))
    for cmake, own, target, deps in calls:
        for dep in deps:
            used = owner.get(dep)
            if used and not may_use(own, used):
                breaches.append(f"{cmake.relative_to(ROOT)}: {target} ({own}) links {dep} ({used})")


def main():
    breaches = []
    check_includes(breaches)
    check_libraries(breaches)
    if breaches:
        print("Dependencies against the layers (" + " < ".join("/".join(f) for f in LAYERS) + "):",
              file=sys.stderr)
        for b in breaches:
            print("  " + b, file=sys.stderr)
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
