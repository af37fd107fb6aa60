#!/usr/bin/env python3
"""The check of the accessibility texts finds a copy however the compiler would read it, and nothing else."""

import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import AccessibilityTextsWrittenOnce as check  # noqa: E402

HEADER = r'''#pragma once
#include <string_view>
// "Close" in a comment is no text.
inline constexpr std::string_view today = "Today";
inline constexpr std::string_view next = "Next "
                                         "month";
inline constexpr std::string_view arrow = "Share \u2192";
inline constexpr std::string_view consent = "参加";
'''


class Literals(unittest.TestCase):
    def test_reads_literals_as_the_compiler_does(self):
        cases = [
            ('f("Today");', ["Today"]),
            ('QStringLiteral("Today")', ["Today"]),
            ('u8"Today" u"x" U"y" L"z"', ["Todayxyz"]),
            ('"Next " /* joined */ "month"', ["Next month"]),
            ('"Next "\n    "month"', ["Next month"]),
            ('R"(Today)" R"x(a)"b)x"', ['Todaya)"b']),
            (r'"Share \u2192" "\x41\101\n\"\\"', ['Share \u2192A' + 'A\n"\\']),
            ('"a", "b"', ["a", "b"]),
            ('// "Today"\n/* "Today" */ \'"\' \'\\\'\' x', []),
            ('#include "Today"\n  # include <x>', []),
            ("1'000 0x1p+3 'a'", []),
        ]
        for text, values in cases:
            with self.subTest(text=text):
                self.assertEqual([value for _, value in check.literals(text)], values)

    def test_counts_lines_across_comments_and_raw_literals(self):
        text = '/*\n*/\nR"(\n)";\n"Today"'
        self.assertEqual(check.literals(text)[-1], (5, "Today"))


class Check(unittest.TestCase):
    def run_check(self, sources):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "Texts").mkdir()
            header = root / "Texts" / "Texts.h"
            header.write_text(HEADER, encoding="utf-8")
            for name, text in sources.items():
                path = root / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            output = io.StringIO()
            with contextlib.redirect_stdout(output):
                status = check.main(header, root)
            return status, output.getvalue()

    def test_fails_on_each_copy_and_names_where(self):
        status, output = self.run_check({
            "A/View.cpp": 'void f() {\n    label(QStringLiteral("Today"));\n    g("Next " "month");\n}\n',
            "B/Runtime.h": 'inline const std::string s = "Share \\u2192";\nconst char* c = u8"参加";\n',
        })
        self.assertEqual(status, 1)
        self.assertIn("A/View.cpp:2: 'Today'", output)
        self.assertIn("A/View.cpp:3: 'Next month'", output)
        self.assertIn("B/Runtime.h:1: 'Share \u2192'", output)
        self.assertIn("B/Runtime.h:2: '参加'", output)

    def test_passes_on_texts_that_only_contain_or_start_like_one(self):
        status, output = self.run_check({
            "A/View.cpp": '// "Today"\nf("Today, 3 May", "Today ", \'T\', "Next");\n#include "Today"\n',
            "A/Notes.txt": '"Today"\n',
        })
        self.assertEqual(status, 0, output)

    def test_fails_when_the_header_repeats_a_text(self):
        status, output = self.run_check({"Texts/Texts.h": HEADER + 'inline constexpr auto again = "Today";\n'})
        self.assertEqual(status, 1)
        self.assertIn("'Today' is written here again", output)


if __name__ == "__main__":
    unittest.main()
