#!/usr/bin/python3
"""The references of the client authors' documents lead somewhere: every section that
docs/protocol.md names (section "X", see "X") is one of its headings, and every link to a
heading of it (from itself and from README.md) names an anchor it has.

Usage: test_doc_references.py <repository root>
"""
import os
import re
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
if missing or dead:
    print("sections named but missing:", missing)
    print("links without their heading:", dead)
    sys.exit(1)
print("every reference has its heading")
