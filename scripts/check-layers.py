#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the program's folders depend only downwards.

The folders form layers, lowest first:

    platform < foundation < model < devices < recognition < realtime
             < settings_ui < dialogs < app

A file of one layer may include headers of its own layer and of the layers
below, never of a layer above; a layer's library (its CMakeLists.txt) may link
only libraries of the layers below. tests/, bench/ and resources/ (its
generator tools are no part of the program) are not checked.

    scripts/check-layers.py [ROOT]

Prints one line per offence, "file:line: ...", and exits 1 when there is
any, 2 when ROOT holds none of the folders, 0 otherwise.
"""

import re
import sys
from pathlib import Path

LAYERS = ["platform", "foundation", "model", "devices", "recognition", "realtime", "settings_ui", "dialogs", "app"]
RANK = {name: i for i, name in enumerate(LAYERS)}

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".ui"}
# "#include "dialogs/x.h"" or <dialogs/x.h>; a .ui file's custom widget
# header "<header>dialogs/x.h</header>".
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([A-Za-z_]+)/')
UI_HEADER = re.compile(r"<header[^>]*>\s*([A-Za-z_]+)/")
# A library of a layer: ruvo_<layer>.
LIBRARY = re.compile(r"\bruvo_(" + "|".join(LAYERS) + r")\b")
# The CMake calls that make one library depend on others.
LINK_CALL = re.compile(r"\b(ruvo_library|target_link_libraries)\s*\(([^)]*)\)", re.S)


def check_sources(root, layer, offences):
    for path in sorted((root / layer).rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        pattern = UI_HEADER if path.suffix == ".ui" else INCLUDE
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            for match in pattern.finditer(line):
                target = match.group(1)
                if target in RANK and RANK[target] > RANK[layer]:
                    offences.append(f"{path.relative_to(root)}:{number}: {layer}/ includes {target}/, "
                                    f"a layer above it: {line.strip()}")


def check_cmake(root, layer, offences):
    path = root / layer / "CMakeLists.txt"
    if not path.is_file():
        return
    text = path.read_text(encoding="utf-8", errors="replace")
    # Comments out, with the lines kept.
    code = re.sub(r"#[^\n]*", "", text)
    for call in LINK_CALL.finditer(code):
        libraries = LIBRARY.findall(call.group(2))
        first = LIBRARY.match(call.group(2).strip())
        if not first:
            continue
        owner = first.group(1)
        number = code.count("\n", 0, call.start()) + 1
        for target in libraries[1:]:
            if RANK[target] > RANK[owner]:
                offences.append(f"{path.relative_to(root)}:{number}: ruvo_{owner} links ruvo_{target}, "
                                f"a layer above it")


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    present = [layer for layer in LAYERS if (root / layer).is_dir()]
    if not present:
        print(f"{root}: none of the folders {', '.join(LAYERS)} is there", file=sys.stderr)
        return 2
    offences = []
    for layer in present:
        check_sources(root, layer, offences)
        check_cmake(root, layer, offences)
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} dependencies point up the layers ({' < '.join(LAYERS)})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
