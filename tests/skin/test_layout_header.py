#!/usr/bin/python3
"""The layout header's generator: what it writes is what is committed, and its check refuses a header that
skin_layout.py no longer makes, naming the line."""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "tools", "skin", "generate_layout_header.py")
HEADER = os.path.join(ROOT, "skin", "SkinLayout.h")


def generator(*args):
    return subprocess.run(["/usr/bin/python3", GENERATOR, *args], capture_output=True, text=True)


class LayoutHeader(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quelm-layout-")
        self.header = os.path.join(self.folder.name, "SkinLayout.h")

    def tearDown(self):
        self.folder.cleanup()

    def test_written_header_is_the_committed_one_and_passes_the_check(self):
        done = generator("--header", self.header)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.header, encoding="utf-8") as written, open(HEADER, encoding="utf-8") as committed:
            self.assertEqual(written.read(), committed.read())
        self.assertEqual(generator("--check", "--header", self.header).returncode, 0)

    def test_check_refuses_a_header_that_differs(self):
        with open(HEADER, encoding="utf-8") as committed:
            text = committed.read()
        line = "inline constexpr RECT CloseButton = {433, 0, 485, 28};"
        self.assertIn(line, text)
        cases = (
            ("a number changed by hand", text.replace(line, line.replace("28}", "29}")),
             "-" + line.replace("28}", "29}")),
            ("a name left out", text.replace(line + "\n", ""), "+" + line),
            ("Windows line ends", text.replace("\n", "\r\n"), "+" + line),
        )
        for what, stale, shown in cases:
            with self.subTest(what):
                with open(self.header, "w", encoding="utf-8", newline="") as out:
                    out.write(stale)
                done = generator("--check", "--header", self.header)
                self.assertEqual(done.returncode, 1)
                self.assertIn(shown, done.stderr.splitlines())
                with open(self.header, encoding="utf-8", newline="") as kept:
                    self.assertEqual(kept.read(), stale, "the check wrote the header")

    def test_check_refuses_a_missing_header(self):
        done = generator("--check", "--header", self.header)
        self.assertEqual(done.returncode, 1)
        self.assertIn(self.header, done.stderr)


if __name__ == "__main__":
    unittest.main()
