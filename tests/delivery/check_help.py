#!/usr/bin/python3
"""help.chm against its sources: every file of the project's list and every page is in it, and every link of
the pages, the contents and the index leads to a file in it, and to an anchor that the page defines. The help
file is marked with its language, and its contents and index are the sources in that language's code page, as
the viewer reads them. With --mirror, the pages are a translation of another language's: the same pages, each
with the same anchors and pictures."""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

# The help file's locale and the code page its viewer reads the contents and index in.
LANGUAGES = {"zh": (0x804, "gbk"), "en": (0x409, "cp1252")}


class Links(HTMLParser):
    """The links (href, src, sitemap Local) and the ids of one HTML file."""

    def __init__(self):
        super().__init__()
        self.links, self.ids, self.pictures = [], set(), set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "img":
            self.pictures.add(attrs.get("src"))
        for name in ("href", "src"):
            if attrs.get(name):
                self.links.append(attrs[name])
        if tag == "param" and attrs.get("name") == "Local":
            self.links.append(attrs["value"])


def parse(path):
    links = Links()
    with open(path, encoding="utf-8") as file:
        links.feed(file.read())
    return links


def project_files(hhp):
    files, section = [], None
    with open(hhp, encoding="utf-8") as file:
        for line in file:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif section == "[FILES]" and line:
                files.append(line)
    return files


def chmls(*args):
    return subprocess.run(["chmls", *args], capture_output=True, check=True).stdout


def language_problems(chm, pages, language):
    lcid, codepage = LANGUAGES[language]
    with open(chm, "rb") as file:
        header = file.read(0x18)
    if header[:4] != b"ITSF" or struct.unpack_from("<I", header, 0x14)[0] != lcid:
        yield f"the help file's header is not marked with the locale {lcid:#x}"
    system = chmls("printsystem", chm).decode(codepage, errors="replace")
    found = re.search(r"LCID from HHP file\s*:\s*(\d+)", system)
    if not found or int(found.group(1)) != lcid:
        yield f"the help file's system data gives the locale {found and found.group(1)}, not {lcid}"
    for name in ("toc.hhc", "index.hhk"):
        with open(os.path.join(pages, name), encoding="utf-8") as file:
            source = file.read()
        with tempfile.TemporaryDirectory() as folder:
            chmls("extract", chm, "/" + name, os.path.join(folder, name))
            with open(os.path.join(folder, name), "rb") as file:
                inside = file.read()
        try:
            text = inside.decode(codepage)
        except UnicodeDecodeError:
            yield f"the help file's {name} is not in code page {codepage}"
            continue
        if text != source:
            yield f"the help file's {name} read in code page {codepage} is not its source"


def mirror_problems(pages, original):
    def shape(folder):
        names = sorted(name for name in os.listdir(folder) if name.endswith(".html"))
        return {name: parse(os.path.join(folder, name)) for name in names}

    ours, theirs = shape(pages), shape(original)
    for name in sorted(set(theirs) - set(ours)):
        yield f"the page {name} is not translated"
    for name in sorted(set(ours) - set(theirs)):
        yield f"the page {name} has no original"
    for name in sorted(set(ours) & set(theirs)):
        for what in ("ids", "pictures"):
            mine, other = getattr(ours[name], what), getattr(theirs[name], what)
            if mine != other:
                yield f"{name} has the {what} {sorted(mine)}, its original {sorted(other)}"


def problems(chm, pages):
    listed = subprocess.run(["chmls", "-n", "list", chm], capture_output=True, text=True, check=True).stdout
    inside = {line.strip().lstrip("/") for line in listed.splitlines() if line.strip().startswith("/")}
    declared = project_files(os.path.join(pages, "QuelmPair.hhp"))
    for name in declared:
        if name not in inside:
            yield f"{name} is in the project's list but not in the help file"
    sources = sorted(name for name in os.listdir(pages) if name.endswith((".html", ".hhc", ".hhk")))
    parsed = {name: parse(os.path.join(pages, name)) for name in sources}
    for name in sources:
        if name.endswith(".html") and name not in declared:
            yield f"the page {name} is not in the project's list"
        for link in parsed[name].links:
            if "://" in link or link.startswith("mailto:"):
                yield f"{name} links outside the help file: {link}"
                continue
            target, _, anchor = link.partition("#")
            target = target or name
            if target not in inside:
                yield f"{name} links to {target}, which the help file does not hold"
            elif anchor and (target not in parsed or anchor not in parsed[target].ids):
                yield f"{name} links to {link}, an anchor {target} does not define"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--chm", required=True)
    parser.add_argument("--pages", required=True, help="the help's source folder")
    parser.add_argument("--language", required=True, choices=sorted(LANGUAGES))
    parser.add_argument("--mirror", help="the source folder of the help these pages translate")
    options = parser.parse_args()
    found = list(problems(options.chm, options.pages))
    found += language_problems(options.chm, options.pages, options.language)
    if options.mirror:
        found += mirror_problems(options.pages, options.mirror)
    for problem in found:
        print(f"help: {problem}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
