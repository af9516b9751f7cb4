#!/usr/bin/env python3
"""Writes the typed text tree from the English language file.

Usage: generate_translations.py EN_JSON OUT_DIR

OUT_DIR/i18n/TextKeys.h     every text path with its kind, indexed by TextKey
OUT_DIR/i18n/Translations.h the root class Translations and one class per group and sub-group
OUT_DIR/i18n/Translations.cpp

Parameters take their C++ type from their name, so a new placeholder needs a line in PARAM_TYPES.
"""

import json
import re
import sys
from pathlib import Path

PARAM_TYPES = {
    "name": "text", "platform": "text", "version": "text",
    "code": "int", "count": "int", "days": "int", "selected": "int", "total": "int", "port": "int",
}
CPP_KEYWORDS = {"delete", "new", "default", "class", "namespace", "operator", "private", "public",
                "protected", "template", "this", "switch", "case", "union", "register", "export"}
PLACEHOLDER = re.compile(r"\{([A-Za-z]+)\}")


def is_plural(value):
    return isinstance(value, dict) and "other" in value and all(isinstance(v, str) for v in value.values())


def member_name(key):
    return key + "Text" if key in CPP_KEYWORDS else key


def class_name(path):
    return "".join(part[0].upper() + part[1:] for part in path) + "Texts"


def key_id(path):
    return "_".join(path)


def params_of(texts):
    seen = []
    for text in texts:
        for name in PLACEHOLDER.findall(text):
            if name not in PARAM_TYPES:
                sys.exit(f"unknown placeholder {{{name}}}: give it a type in PARAM_TYPES")
            if name not in seen:
                seen.append(name)
    return seen


class Group:
    def __init__(self, path):
        self.path = path          # [] for the root
        self.texts = []           # (key, path, kind, params)
        self.groups = []          # Group


def build(tree, path, keys):
    group = Group(path)
    for key, value in tree.items():
        sub = path + [key]
        if isinstance(value, dict) and not is_plural(value):
            group.groups.append((key, build(value, sub, keys)))
            continue
        if isinstance(value, list):
            kind, params = "list", []
        elif isinstance(value, dict):
            kind, params = "plural", [p for p in params_of([value.get("one", ""), value["other"]]) if p != "count"]
        elif PLACEHOLDER.search(value):
            kind, params = "parameter", params_of([value])
        else:
            kind, params = "plain", []
        group.texts.append((key, sub, kind, params))
        keys.append((sub, kind))
    return group


def all_groups(group):
    """Post-order: a sub-group's class is complete before the class that holds it."""
    for _, child in group.groups:
        yield from all_groups(child)
    yield group


def signature(kind, params):
    args = ["int count"] if kind == "plural" else []
    for name in params:
        args.append(("int " if PARAM_TYPES[name] == "int" else "const QString &") + name)
    return ", ".join(args)


def return_type(kind):
    return "QStringList" if kind == "list" else "QString"


def declare(group, root_name):
    name = root_name if not group.path else class_name(group.path)
    lines = []
    if group.path:
        lines += [f"class {name} {{", "public:",
                  f"    explicit {name}(const TextTree &root) : m_root(root) {{}}"]
    else:
        lines += [f"class {name} : public TextTree {{", "public:", "    using TextTree::TextTree;",
                  f"    ~{name}();"]
    for key, _, kind, params in group.texts:
        lines.append(f"    {return_type(kind)} {member_name(key)}({signature(kind, params)}) const;")
    for key, child in group.groups:
        lines.append(f"    const {class_name(child.path)} &{member_name(key)}() const;")
    lines += ["", "private:"]
    if group.path:
        lines.append("    const TextTree &m_root;")
    for key, child in group.groups:
        lines.append(f"    mutable std::unique_ptr<{class_name(child.path)}> m_{key};")
    lines += ["};", ""]
    return lines


def define(group, root_name):
    name = root_name if not group.path else class_name(group.path)
    tree = "m_root" if group.path else "(*this)"
    owner = "m_root" if group.path else "*this"
    lines = []
    if not group.path:
        lines += [f"{name}::~{name}() = default;", ""]
    for key, path, kind, params in group.texts:
        ident = f"TextKey::{key_id(path)}"
        args = ", ".join(
            f"{{QStringLiteral(\"{p}\"), {'QString::number(' + p + ')' if PARAM_TYPES[p] == 'int' else p}}}"
            for p in params)
        if kind == "plain":
            body = f"{tree}.text({ident})"
        elif kind == "list":
            body = f"{tree}.list({ident})"
        elif kind == "parameter":
            body = f"{tree}.format({ident}, {{{args}}})"
        else:
            body = f"{tree}.plural({ident}, count, {{{args}}})"
        lines += [f"{return_type(kind)} {name}::{member_name(key)}({signature(kind, params)}) const",
                  "{", f"    return {body};", "}", ""]
    for key, child in group.groups:
        child_name = class_name(child.path)
        lines += [f"const {child_name} &{name}::{member_name(key)}() const", "{",
                  f"    if (!m_{key})", f"        m_{key} = std::make_unique<{child_name}>({owner});",
                  f"    return *m_{key};", "}", ""]
    return lines


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        english = json.load(f)
    out = Path(argv[2]) / "i18n"
    out.mkdir(parents=True, exist_ok=True)
    keys = []
    root = build(english, [], keys)
    banner = f"// Generated by tools/generate_translations.py from {Path(argv[1]).name}; edit the language file instead."

    kinds = {"plain": "TextKind::plain", "parameter": "TextKind::parameter", "plural": "TextKind::plural",
             "list": "TextKind::list"}
    key_lines = [banner, "#pragma once", "", "#include <array>", "", "namespace kestrine {", "",
                 "enum class TextKind { plain, parameter, plural, list };", "",
                 "enum class TextKey {"]
    key_lines += [f"    {key_id(path)}," for path, _ in keys]
    key_lines += ["};", "", f"inline constexpr int kTextKeyCount = {len(keys)};", "",
                  "struct TextKeyInfo {", "    const char *path;", "    TextKind kind;", "};", "",
                  "inline constexpr std::array<TextKeyInfo, kTextKeyCount> kTextKeys{{"]
    key_lines += [f"    {{\"{'.'.join(path)}\", {kinds[kind]}}}," for path, kind in keys]
    key_lines += ["}};", "", "} // namespace kestrine", ""]

    header = [banner, "#pragma once", "", '#include "i18n/TextTree.h"', "", "#include <QString>",
              "#include <QStringList>", "", "#include <memory>", "", "namespace kestrine {", ""]
    source = [banner, '#include "i18n/Translations.h"', "", "namespace kestrine {", ""]
    for group in all_groups(root):
        header += declare(group, "Translations")
        source += define(group, "Translations")
    header += ["} // namespace kestrine", ""]
    source += ["} // namespace kestrine", ""]

    for name, lines in (("TextKeys.h", key_lines), ("Translations.h", header), ("Translations.cpp", source)):
        text = "\n".join(lines)
        target = out / name
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
