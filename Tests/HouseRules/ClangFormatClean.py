#!/usr/bin/env python3
"""Fails when a C++ file is not formatted as the repository's .clang-format says.

Usage: ClangFormatClean.py <clang-format> <folder>...

Formatting by hand drifts; a change reviewed for what it does should not also carry reformatting of lines it never
touched.
"""

import pathlib
import subprocess
import sys


def main(clang_format, folders):
    files = sorted(str(path) for folder in folders for pattern in ("*.cpp", "*.h")
                   for path in pathlib.Path(folder).rglob(pattern))
    if not files:
        print("No C++ file under " + ", ".join(folders), file=sys.stderr)
        return 1
    unformatted = []
    # A few hundred files per call keeps the command line short.
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        result = subprocess.run([clang_format, "--dry-run", "-Werror", *batch], capture_output=True, text=True)
        if result.returncode != 0:
            unformatted.extend(sorted({line.split(":")[0] for line in result.stderr.splitlines()
                                       if "-Wclang-format-violations" in line}) or [result.stderr.strip()])
    for name in unformatted:
        print(f"{name}: not formatted as .clang-format says (run {clang_format} -i on it)", file=sys.stderr)
    return 1 if unformatted else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
