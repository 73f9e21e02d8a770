#!/usr/bin/env python3
"""Fails when a source file includes a floor above its own.

Floors, lowest first (design.md section 2): util <- platform <- core, context
<- link <- actions, audio <- clip <- app. A file may include its own floor and
the floors below; nothing below app includes app.
"""
import pathlib
import re
import sys

FLOORS = {
    "util": 0,
    "platform": 1,
    "core": 2, "context": 2,
    "link": 3,
    "actions": 4, "audio": 4,
    "clip": 5,
    "app": 6,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def violations(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h") or len(path.relative_to(src).parts) < 2:
            continue
        own = path.relative_to(src).parts[0]
        if own not in FLOORS:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) in FLOORS and FLOORS[match.group(1)] > FLOORS[own]:
                yield f"{path.relative_to(src.parent)}:{number}: {own} includes {match.group(1)}"


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    found = list(violations(src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
