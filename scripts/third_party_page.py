#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The help page "Licence and third-party software" from THIRD-PARTY.md.

THIRD-PARTY.md is the one source of the notice; its help page
(resources/help/HTML/thirdparty.htm) is made from it by this script and
committed, so that the help builds without it.
  scripts/third_party_page.py           writes the page
  scripts/third_party_page.py --check   exits 1 when the page is not the
                                        one the notice gives (CTest)
The notice uses only what this reads: "#"/"##" headings, paragraphs, pipe
tables, `code` and <https://...> links. The page's lines are of ordinary
length (paragraphs and table cells wrapped), as a page written by hand.
"""
import html
import pathlib
import re
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parent.parent
NOTICE = ROOT / "THIRD-PARTY.md"
PAGE = ROOT / "resources" / "help" / "HTML" / "thirdparty.htm"
TITLE = "Licence and third-party software"
WIDTH = 79


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r"`([^`]+)`", r"<code>\1</code>", text)
    return re.sub(r"&lt;(https?://[^&]+)&gt;", r'<a href="\1">\1</a>', text)


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def wrapped(text):
    """The lines of an element's HTML, broken at spaces only (never in a
    word, a link or a path)."""
    return textwrap.wrap(text, WIDTH, break_long_words=False, break_on_hyphens=False)


def row(tag, line):
    out = ["<tr>"]
    for c in cells(line):
        out += wrapped(f"<{tag}>{inline(c)}</{tag}>")
    return out + ["</tr>"]


def page(markdown):
    out = ["<!DOCTYPE html>", "<html>", "<head>", '<meta charset="utf-8">',
           f"<title>{TITLE}</title>", '<link rel="stylesheet" href="ruvo.css">',
           "</head>", "<body>", f"<h1>{TITLE}</h1>",
           "<!-- Made from THIRD-PARTY.md by scripts/third_party_page.py. -->"]
    blocks = re.split(r"\n\s*\n", markdown.strip())
    for block in blocks:
        lines = block.splitlines()
        if lines[0].startswith("## "):
            out.append(f"<h2>{inline(lines[0][3:])}</h2>")
        elif lines[0].startswith("# "):
            continue  # the page has its own title
        elif lines[0].startswith("|"):
            out.append("<table>")
            out += row("th", lines[0])
            for line in lines[2:]:
                out += row("td", line)
            out.append("</table>")
        else:
            out += wrapped("<p>" + inline(" ".join(l.strip() for l in lines)) + "</p>")
    out += ["</body>", "</html>"]
    return "\n".join(out) + "\n"


def main():
    wanted = page(NOTICE.read_text(encoding="utf-8"))
    if sys.argv[1:] == ["--check"]:
        if not PAGE.exists() or PAGE.read_text(encoding="utf-8") != wanted:
            print(f"{PAGE.relative_to(ROOT)} is not made from THIRD-PARTY.md: "
                  "run scripts/third_party_page.py", file=sys.stderr)
            return 1
        return 0
    if sys.argv[1:]:
        print("usage: scripts/third_party_page.py [--check]", file=sys.stderr)
        return 2
    PAGE.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
