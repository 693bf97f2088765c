#!/usr/bin/python3
"""help.chm against its sources: every file of the project's list and every page is in it, and every link of
the pages, the contents and the index leads to a file in it, and to an anchor that the page defines."""
import argparse
import os
import subprocess
import sys
from html.parser import HTMLParser


class Links(HTMLParser):
    """The links (href, src, sitemap Local) and the ids of one HTML file."""

    def __init__(self):
        super().__init__()
        self.links, self.ids = [], set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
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
    options = parser.parse_args()
    found = list(problems(options.chm, options.pages))
    for problem in found:
        print(f"help: {problem}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
