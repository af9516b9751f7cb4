#!/usr/bin/env python3
"""Fails when a file under src/ includes a header against the direction of the layers.

The layers run one way: app -> ui -> network -> i18n -> core. The platform layer sees core only,
and only the composition root (app) reaches into platform. Usage: check_include_direction.py <src dir>
"""

import pathlib
import re
import sys

# For each top folder of src/: the other top folders its files may include.
MAY_INCLUDE = {
    "core": set(),
    "i18n": {"core"},
    "network": {"i18n", "core"},
    "ui": {"network", "i18n", "core"},
    "platform": {"core"},
    "app": {"ui", "network", "i18n", "core", "platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}


def included_layer(src: pathlib.Path, includer: pathlib.Path, target: str, own_layer: str) -> str:
    """The top folder of src/ that an include names."""
    beside = includer.parent / target
    if beside.exists():
        return beside.resolve().relative_to(src.resolve()).parts[0]
    first = target.split("/", 1)[0]
    if first in MAY_INCLUDE:
        return first
    # A generated header (moc, the text tree) of the includer's own folder.
    return own_layer


def violations(src: pathlib.Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src)
        layer = relative.parts[0]
        if layer not in MAY_INCLUDE:
            yield f"src/{relative}: the folder '{layer}' has no rule in {pathlib.Path(__file__).name}"
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            other = included_layer(src, path, target, layer)
            if other != layer and other not in MAY_INCLUDE[layer]:
                line = text.count("\n", 0, match.start()) + 1
                allowed = ", ".join(sorted(MAY_INCLUDE[layer])) or "nothing outside itself"
                yield f'src/{relative}:{line}: {layer} includes "{target}" of {other} ({layer} may include {allowed})'


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    if not src.is_dir():
        print(f"not a folder: {src}", file=sys.stderr)
        return 2
    found = list(violations(src))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the direction app -> ui -> network -> i18n -> core, platform -> core")
        return 1
    print("includes follow the direction app -> ui -> network -> i18n -> core, platform -> core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
