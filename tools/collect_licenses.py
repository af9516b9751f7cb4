#!/usr/bin/env python3
"""Gathers the licences of the libraries the program is built with, from Debian's copyright files.

Usage: collect_licenses.py OUT_JSON [--doc-root DIR] NAME=PACKAGE[:LICENSE] ...

For each entry the text is /usr/share/doc/PACKAGE/copyright (under DIR when given) as it stands,
or, with :LICENSE, only the text of that licence's stand-alone paragraph ("License: LICENSE"
followed by its indented text), unwrapped: some copyright files run to megabytes while every
file in them is under one licence. OUT_JSON gets a list of {"name", "package", "text"} in the
given order. A missing file is named in the text instead and reported on stderr, so that a build
on a machine without /usr/share/doc still succeeds.
"""

import json
import sys
from pathlib import Path


def licence_paragraph(text, short_name):
    """The text of the stand-alone paragraph "License: short_name", continuation lines unwrapped."""
    lines = text.split("\n")
    for index, line in enumerate(lines):
        if line.rstrip() != f"License: {short_name}":
            continue
        body = []
        for follow in lines[index + 1:]:
            if not follow.startswith((" ", "\t")):
                break
            stripped = follow[1:] if follow.startswith(" ") else follow.lstrip("\t")
            body.append("" if stripped.strip() == "." else stripped)
        if body:
            return "\n".join(body).strip("\n") + "\n"
    return None


def collect(doc_root, arguments):
    entries = []
    for argument in arguments:
        name, _, target = argument.partition("=")
        package, _, short_name = target.partition(":")
        path = Path(doc_root) / package / "copyright"
        try:
            text = path.read_text(encoding="utf-8", errors="replace")
        except OSError:
            print(f"collect_licenses: {path} not found", file=sys.stderr)
            text = f"See /usr/share/doc/{package}/copyright on a Debian system.\n"
        else:
            if short_name:
                paragraph = licence_paragraph(text, short_name)
                if paragraph is None:
                    print(f"collect_licenses: no {short_name} paragraph in {path}", file=sys.stderr)
                    paragraph = f"{short_name}: see /usr/share/doc/{package}/copyright on a Debian system.\n"
                text = paragraph
        entries.append({"name": name, "package": package, "text": text})
    return entries


def main(argv):
    args = argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    out = args.pop(0)
    doc_root = "/usr/share/doc"
    if args[:1] == ["--doc-root"]:
        doc_root = args[1]
        args = args[2:]
    entries = collect(doc_root, args)
    Path(out).write_text(json.dumps(entries, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
