#!/usr/bin/env python3
"""Checks the layers against the build: every `#include "…"` of a source library names a header of that library or
of one it links, every library a source folder declares (tavrin_area DEPS) is used by one of its files, and the
layout table of docs/layout.md names every source folder with its library and, under "may use", exactly the
libraries it declares (each by its name without "tavrin_", "_" read as a space: `tavrin_solin_mode` is
"solin mode").

Usage: check_layers.py <build folder>   (configured with CMake; the script asks CMake's file API for its model)
Prints each finding and exits 1 when there is one."""
import glob
import json
import os
import re
import subprocess
import sys

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
root = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(root)  # the project, above scripts/
query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
if not os.path.exists(query):
    os.makedirs(os.path.dirname(query), exist_ok=True)
    open(query, "w").close()
    subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
reply = os.path.join(build, ".cmake", "api", "v1", "reply")
index = json.load(open(sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]))
codemodel = next(o for o in index["objects"] if o["kind"] == "codemodel")
model = json.load(open(os.path.join(reply, codemodel["jsonFile"])))

# The source libraries: one folder each under src/.
folder_of = {}   # target -> its folder (relative to the project)
links = {}       # target -> every target it depends on, its link closure among them
for t in model["configurations"][0]["targets"]:
    info = json.load(open(os.path.join(reply, t["jsonFile"])))
    folder = info["paths"]["source"]
    if info["type"] != "STATIC_LIBRARY" or not folder.startswith("src/") or info["name"].endswith("plugin"):
        continue
    folder_of[info["name"]] = folder
    links[info["name"]] = {d["id"].split("::")[0] for d in info.get("dependencies", [])}
owner = {folder: target for target, folder in folder_of.items()}

# QML modules: a folder's QML that imports another area's module uses that library.
uri_of = {}
for target, folder in folder_of.items():
    lists = os.path.join(root, folder, "CMakeLists.txt")
    if os.path.exists(lists):
        for name, uri in re.findall(r"tavrin_area\(\s*(\w+)\s+URI\s+([\w.]+)", open(lists, encoding="utf-8").read()):
            if name == target:
                uri_of[uri] = target
qml_import = re.compile(r"^\s*import\s+([\w.]+)", re.M)

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
findings = []
used = {target: set() for target in folder_of}
for target, folder in sorted(folder_of.items()):
    for path in sorted(glob.glob(os.path.join(root, folder, "*.cpp")) + glob.glob(os.path.join(root, folder, "*.h"))):
        text = open(path, encoding="utf-8").read()
        for name in include.findall(text):
            header = os.path.join("src", name)
            if not os.path.exists(os.path.join(root, header)):
                continue  # a header beside the file, or one the build makes
            its = owner.get(os.path.dirname(header))
            if its is None or its == target:
                continue
            used[target].add(its)
            if its not in links[target]:
                findings.append(f"{os.path.relpath(path, root)}: includes {name} of {its}, which {target} does not link")

    for path in glob.glob(os.path.join(root, folder, "*.qml")):
        for uri in qml_import.findall(open(path, encoding="utf-8").read()):
            its = uri_of.get(uri)
            if its and its != target:
                used[target].add(its)
                if its not in links[target]:
                    findings.append(f"{os.path.relpath(path, root)}: imports {uri} of {its}, which {target} does not link")

# Declared libraries that no file of the folder uses.
declared = re.compile(r"tavrin_area\(\s*(\w+)[^)]*?DEPS([^)]*)\)", re.S)
for target, folder in sorted(folder_of.items()):
    lists = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(lists):
        continue
    for name, deps in declared.findall(open(lists, encoding="utf-8").read()):
        if name != target:
            continue
        for dep in deps.split():
            if dep in folder_of and dep not in used[target]:
                findings.append(f"{folder}/CMakeLists.txt: {target} declares {dep}, which none of its files uses")

# The layout table (docs/layout.md): one row per source folder, its library, and what it declares under "may use".
def short(library):
    return library[len("tavrin_"):].replace("_", " ") if library.startswith("tavrin_") else library

table_file = os.path.join("docs", "layout.md")
layout = open(os.path.join(root, table_file), encoding="utf-8").read()
table_row = re.compile(r"^\| `([^`]+)` \| `([^`]+)`[^|]*\|.*\| ([^|]*) \|$", re.M)
rows = {folder: (library, cell) for folder, library, cell in table_row.findall(layout)}
names = {short(t) for t in folder_of}
for target, folder in sorted(folder_of.items()):
    lists = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(lists):
        continue
    if folder not in rows:
        findings.append(f"{table_file}: the layout table has no row for {folder}")
        continue
    library, cell = rows[folder]
    declared_here = None
    for name, deps in declared.findall(open(lists, encoding="utf-8").read()):
        if name == target:
            declared_here = {short(d) for d in deps.split() if d in folder_of}
    if declared_here is None:
        continue  # not an area of its own (the runner, whose row is its program's): the row says what it links
    if library != target:
        findings.append(f"{table_file}: the row of {folder} names {library}, but the folder builds {target}")
    listed = {item.strip() for item in cell.split(",")}
    named = {item for item in listed if item in names}
    for item in sorted(declared_here - named):
        findings.append(f"{table_file}: the row of {folder} does not name {item}, which {target} declares")
    for item in sorted(named - declared_here):
        findings.append(f"{table_file}: the row of {folder} names {item}, which {target} does not declare")

for line in findings:
    print(line)
print(f"layers: {len(folder_of)} libraries checked, {len(findings)} findings")
sys.exit(1 if findings else 0)
