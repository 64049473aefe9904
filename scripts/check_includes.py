#!/usr/bin/env python3
"""Checks the includes of the game's own headers under game/.

Every `#include "game/..."` in a game file must be used: the file names
something the header declares (a type, function, value, constant, enumerator
or macro), or the compiler refuses the file without it (a member reached
through a pointer names no declaration of the header). A folder's state header
(`<Folder>State.h`) includes no other game header. The README's table of the
game's folders says which folders each one uses, and it must match the
includes ("(state)": only that folder's state header).

Usage: check_includes.py [BUILD_DIR]   (default: build; its
compile_commands.json gives the compiler's flags)

Prints each offence and exits 1 when there is any.
"""
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
GAME = ROOT / "game"
INCLUDE = re.compile(r'^\s*#\s*include\s+"(game/[^"]+)"', re.M)

DECLARATIONS = [
    re.compile(r'^\s*(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\s*(?:final\s*)?[:{]', re.M),  # not forward declarations
    re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)', re.M),
    re.compile(r'^\s*using\s+([A-Za-z_]\w*)\s*=', re.M),
    re.compile(r'^\s*namespace\s+([A-Za-z_]\w*)\s*\{', re.M),
    re.compile(r'^\s*typedef\s[^;]*?\b([A-Za-z_]\w*)\s*;', re.M),
    # values, constants, functions at namespace scope (not indented, so
    # that members of a struct do not count): the last name before = ; [ (
    re.compile(r'^(?!(?:struct|class|union|enum|namespace|using|typedef|return|template)\b)'
               r'(?:extern\s+|static\s+|inline\s+|constexpr\s+|const\s+)*'
               r'[A-Za-z_][\w:<>,\t \*&]*?[\t \*&]([A-Za-z_]\w*)[\t ]*(?:\[[^\]]*\])*[\t ]*[=;(\[{]', re.M),
]
ENUMERATOR = re.compile(r'^\s+([A-Za-z_]\w*)\s*(?:=\s*[^,]+)?,?\s*(?://.*)?$', re.M)
KEYWORDS = {"return", "if", "for", "while", "switch", "sizeof", "operator", "const", "void", "int", "bool"}

def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)

def strip_record_bodies(text):
    """The text with the bodies of struct, class and union definitions left
    empty: their members and nested enums are reached through the record's
    name, so only what is declared at namespace scope counts."""
    out, i = [], 0
    opener = re.compile(r'\b(?:struct|class|union)\s+[A-Za-z_]\w*[^;{()]*\{')
    while True:
        m = opener.search(text, i)
        if not m:
            out.append(text[i:])
            return "".join(out)
        out.append(text[i:m.end()])
        depth, j = 1, m.end()
        while j < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[j], 0)
            j += 1
        out.append("}")
        i = j


def declared_names(header):
    text = strip_record_bodies(strip_comments(header.read_text()))
    names = set()
    for pattern in DECLARATIONS:
        names.update(pattern.findall(text))
    for body in re.findall(r'\benum\b[^{;]*\{([^}]*)\}', text, flags=re.S):
        names.update(ENUMERATOR.findall(body + "\n"))
    return {n for n in names if n not in KEYWORDS}

def compile_flags(build_dir):
    """The flags of a game library's compile, from the build's database."""
    database = json.loads((build_dir / "compile_commands.json").read_text())
    for entry in database:
        if "/game/" in entry["file"] and "/tests/" not in entry["file"]:
            args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
            kept, skip = [], False
            for a in args[1:]:
                if skip:
                    skip = False
                    continue
                if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = True
                    continue
                if a == entry["file"] or a.endswith(".cpp") or a in ("-MD", "-MMD"):
                    continue
                kept.append(a)
            return args[0], kept, entry["directory"]
    raise SystemExit("no game file in " + str(build_dir / "compile_commands.json"))

def compiles_without(path, inc, compiler):
    """True when the file still compiles with the include line removed."""
    cxx, flags, directory = compiler
    text = path.read_text().replace(f'#include "{inc}"\n', "", 1)
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", dir=path.parent, delete=False) as tmp:
        tmp.write(text)
    try:
        language = ["-x", "c++-header"] if path.suffix == ".h" else []
        # Any new warning without the include counts as needing it (deleting a
        # type only declared compiles, with a warning, and skips its destructor).
        result = subprocess.run([cxx, *flags, "-fsyntax-only", "-Werror", *language, tmp.name], cwd=directory,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return result.returncode == 0
    finally:
        os.unlink(tmp.name)

def folder_uses():
    """Each game folder's uses of the others, from its includes: the folder
    name, or the name with " (state)" when only its state header is used."""
    uses = {}
    for path in GAME.rglob("*"):
        if path.suffix not in (".h", ".cpp"):
            continue
        own = path.relative_to(GAME).parts[0]
        mine = uses.setdefault(own, {})
        for inc in INCLUDE.findall(path.read_text()):
            folder, name = inc.split("/")[1], inc.split("/")[-1]
            if folder != own:
                mine[folder] = mine.get(folder, True) and name.endswith("State.h")
    return {f: {d + (" (state)" if only_state else "") for d, only_state in used.items()}
            for f, used in uses.items()}


def check_readme_table():
    rows = re.findall(r'^\| `game/([a-z]+)/` \|[^|]*\|([^|]*)\|\s*$', (ROOT / "README.md").read_text(), re.M)
    if not rows:
        return ["README.md: no table of the game's folders and what each uses"]
    offences = []
    actual = folder_uses()
    listed = {f: {u.strip() for u in text.split(",") if u.strip()} for f, text in rows}
    for folder in sorted(set(actual) | set(listed)):
        have, said = actual.get(folder, set()), listed.get(folder)
        if said is None:
            offences.append(f"README.md: the table of the game's folders has no row for game/{folder}/")
        elif have != said:
            offences.append(f"README.md: game/{folder}/ uses {', '.join(sorted(have)) or 'nothing'}, "
                            f"the table says {', '.join(sorted(said)) or 'nothing'}")
    return offences


def main():
    build_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
    compiler = compile_flags(build_dir)
    offences = []
    files = sorted(p for p in GAME.rglob("*") if p.suffix in (".h", ".cpp"))
    cache = {}
    for path in files:
        text = path.read_text()
        body = strip_comments(INCLUDE.sub("", text))
        words = set(re.findall(r'[A-Za-z_]\w*', body))
        own = path.with_suffix(".h")
        for inc in INCLUDE.findall(text):
            header = ROOT / inc
            if not header.exists():
                offences.append(f"{path.relative_to(ROOT)}: includes {inc}, which does not exist")
                continue
            if path.suffix == ".cpp" and header == own:
                continue  # a file's own header
            if path.name.endswith("State.h"):
                offences.append(f"{path.relative_to(ROOT)}: a state header includes {inc}")
                continue
            names = cache.setdefault(header, declared_names(header))
            if not names & words and compiles_without(path, inc, compiler):
                offences.append(f"{path.relative_to(ROOT)}: includes {inc} but uses nothing it declares")
    offences += check_readme_table()
    for line in offences:
        print(line)
    return 1 if offences else 0

if __name__ == "__main__":
    sys.exit(main())
