#!/usr/bin/env python3
"""Checks that the screens name their colours: no QML file under src/ writes a colour out as "#RRGGBB",
"#AARRGGBB" or "#RGB" in a string; each is a name of the palette (`AppPalette`, src/ui/app_palette.h), a role of a
look (`AppTheme`, `SolinColors`) or the brand's colour of the moment (`AppColors`). A colour that must stay written
out in one file goes on the allow-list below, with the reason.

Usage: check_qml_colours.py [project folder]   (default: the folder above scripts/)
Prints each finding as file:line and exits 1 when there is one."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# File (relative to the project) -> colours it may write out, in upper case with "#".
ALLOWED = {
}

literal = re.compile(r"""(["'])#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{4}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})\1""")


def code_of(line):
    """The line without a trailing // comment (a // inside a string is kept)."""
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'`":
            quote = c
        elif line.startswith("//", i):
            return line[:i]
        i += 1
    return line


findings = []
for folder, _, files in os.walk(os.path.join(root, "src")):
    for name in sorted(files):
        if not name.endswith(".qml"):
            continue
        path = os.path.join(folder, name)
        rel = os.path.relpath(path, root)
        allowed = ALLOWED.get(rel, set())
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for m in literal.finditer(code_of(line)):
                    colour = "#" + m.group(2).upper()
                    if colour not in allowed:
                        findings.append(f"{rel}:{number}: {colour} is written out; use its name in AppPalette")

for f in sorted(findings):
    print(f)
sys.exit(1 if findings else 0)
