#!/usr/bin/env python3
"""Fails when a C++ file that has a header beside it (X.cpp and X.h) does not include that header first.

Usage: OwnHeaderFirst.py <folder>...

Every file is compiled in a batch after other files of its target, which may have included what its header forgot;
one of the two layouts of the test command's builds puts it first or after other neighbours. Included first, the
header is checked wherever its file is.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^">]+)[">]', re.MULTILINE)


def main(folders):
    checked = 0
    wrong = []
    for folder in folders:
        for source in sorted(pathlib.Path(folder).rglob("*.cpp")):
            header = source.with_suffix(".h")
            if not header.exists():
                continue
            checked += 1
            first = INCLUDE.search(source.read_text(encoding="utf-8"))
            if first is None or not header.as_posix().endswith("/" + first.group(1)):
                wrong.append(f"{source}: includes {first.group(1) if first else 'nothing'} first, not {header.name}")
    if checked == 0:
        print("No file with a header beside it under " + ", ".join(folders), file=sys.stderr)
        return 1
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
