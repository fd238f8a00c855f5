#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keeps the interface translation files in step with the sources.

A language has two files in resources/translations/:

  <Language>-texts.ts  the texts the program looks up with LLL/QLL: context
                       "QObject", the source text, and the identifier printed
                       with five digits ("%05d") as disambiguation (none for
                       identifier 0). lupdate does not know these calls, so
                       this script finds them in the sources itself.
  <Language>-forms.ts  the texts of the windows and dialogs (tr(),
                       QCoreApplication::translate(), QT_TRANSLATE_NOOP and
                       .ui files), collected by lupdate.

The build turns both into "<Language>.qm" with lrelease.

  translations.py list
      prints every LLL/QLL text (identifier, tab, text with escapes).
  translations.py update LANGUAGE [--lupdate PATH]
      rewrites both files: texts already translated keep their translation,
      new texts are added unfinished, texts gone from the sources are dropped.
  translations.py check LANGUAGE [--lupdate PATH]
      fails, listing them, when a text of the sources has no finished
      translation in the committed files (the files are not changed).

Calls whose text is not a string literal cannot be collected: they are
listed (and make `check` fail), so that a new one is noticed.
"""

import argparse
import shutil
import subprocess
import tempfile
import os
import re
import sys
import xml.etree.ElementTree as ET

TRANSLATIONS = os.path.join("resources", "translations")
SOURCE_FOLDERS = ["platform", "foundation", "model", "recognition", "devices",
                  "realtime", "settings_ui", "dialogs", "app"]
CONTEXT = "QObject"
# lupdate reads these wrappers like the Qt functions they call.
LUPDATE_ALIASES = "translate+=translated,tr+=tr_"
# Forms whose retranslateUi uses a local tr() lambda over
# QCoreApplication::translate("X", ...) in X::Form: lupdate names the
# context after the struct, the program looks the texts up under "X".
FORM_CONTEXT = re.compile(r"^(T\w+)::Form$")
FUNCTIONS = ("LLL", "QLL")
# Where the lookups themselves are declared and defined.
SKIPPED_FILES = {os.path.join("foundation", "translation.h"), os.path.join("foundation", "translation.cpp")}


# ---------------------------------------------------------------- scanning

class Token:
    __slots__ = ("kind", "value", "line")

    def __init__(self, kind, value, line):
        self.kind, self.value, self.line = kind, value, line


IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"[0-9][0-9A-Za-z_'.]*")
STRING_PREFIXES = ("", "L", "u", "U", "u8")


def tokenize(text):
    """C++ tokens without comments and preprocessor continuation lines;
    string literals keep their raw body (escapes undecoded) and prefix."""
    i, n, line = 0, len(text), 1
    out = []
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c.isalpha() or c == "_":
            m = IDENT.match(text, i)
            word = m.group(0)
            j = m.end()
            if j < n and text[j] == '"' and word.endswith("R") and word[:-1] in STRING_PREFIXES:
                # Raw string R"delim( ... )delim"
                k = text.find("(", j)
                delim = text[j + 1:k]
                end = text.find(")" + delim + '"', k)
                body = text[k + 1:end]
                out.append(Token("raw", body, line))
                line += text.count("\n", i, end)
                i = end + len(delim) + 2
            elif j < n and text[j] in "\"'" and word in STRING_PREFIXES:
                i = j  # prefix of an ordinary literal: read the literal next
                continue
            else:
                out.append(Token("ident", word, line))
                i = j
        elif c.isdigit():
            m = NUMBER.match(text, i)
            out.append(Token("number", m.group(0), line))
            i = m.end()
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                j += 1
            body = text[i + 1:j]
            out.append(Token("string" if c == '"' else "char", body, line))
            line += body.count("\n")
            i = j + 1
        else:
            out.append(Token("punct", c, line))
            i += 1
    return out


SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f",
                  "v": "\v", "\\": "\\", "'": "'", '"': '"', "?": "?"}


def decode_literal(body):
    """The bytes of a narrow string literal's body (source is UTF-8)."""
    data = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            data += c.encode("utf-8")
            i += 1
            continue
        e = body[i + 1]
        if e in SIMPLE_ESCAPES:
            data += SIMPLE_ESCAPES[e].encode()
            i += 2
        elif e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            data.append(int(m.group(0), 16) & 0xFF)
            i += 2 + m.end()
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            data.append(int(m.group(0), 8) & 0xFF)
            i += 1 + m.end()
        elif e in "uU":
            width = 4 if e == "u" else 8
            data += chr(int(body[i + 2:i + 2 + width], 16)).encode("utf-8")
            i += 2 + width
        else:
            raise ValueError("unknown escape \\" + e)
    return bytes(data)


class Call:
    def __init__(self, path, line, text, ident):
        self.path, self.line, self.text, self.ident = path, line, text, ident


def scan_file(path, shown_path):
    """(calls, problems) of one source file."""
    with open(path, encoding="utf-8") as f:
        tokens = tokenize(f.read())
    calls, problems = [], []
    for k, tok in enumerate(tokens):
        if tok.kind != "ident" or tok.value not in FUNCTIONS:
            continue
        if k + 1 >= len(tokens) or tokens[k + 1].value != "(":
            continue
        if k > 0 and tokens[k - 1].value in (".", ">"):
            continue
        # Declarations and definitions: LLL(const char* text, int id)
        if k + 2 < len(tokens) and tokens[k + 2].value == "const":
            continue
        j = k + 2
        pieces = []
        while j < len(tokens) and tokens[j].kind in ("string", "raw"):
            t = tokens[j]
            pieces.append(t.value.encode("utf-8") if t.kind == "raw" else decode_literal(t.value))
            j += 1
        where = "%s:%d" % (shown_path, tok.line)
        # The identifier: an integer literal (decimal, octal or hexadecimal).
        ok = (pieces and j + 2 < len(tokens) and tokens[j].value == ","
              and tokens[j + 1].kind == "number" and tokens[j + 2].value == ")")
        if not ok:
            # Gather the argument text for the report.
            depth, m = 0, k + 1
            parts = []
            while m < len(tokens):
                v = tokens[m].value
                if v == "(":
                    depth += 1
                elif v == ")":
                    depth -= 1
                    if depth == 0:
                        break
                if m > k + 1:
                    parts.append('"%s"' % v if tokens[m].kind == "string" else v)
                m += 1
            problems.append("%s: %s(%s)" % (where, tok.value, " ".join(parts)))
            continue
        try:
            text = b"".join(pieces).decode("utf-8")
        except UnicodeDecodeError:
            problems.append("%s: text is not UTF-8" % where)
            continue
        number = tokens[j + 1].value.replace("'", "")
        try:
            if number[:2] in ("0x", "0X"):
                ident = int(number[2:], 16)
            elif len(number) > 1 and number.startswith("0"):
                ident = int(number, 8)
            else:
                ident = int(number)
        except ValueError:
            problems.append("%s: identifier %s is not a plain integer" % (where, number))
            continue
        calls.append(Call(shown_path, tok.line, text, ident))
    return calls, problems


def scan(root):
    calls, problems = [], []
    for folder in SOURCE_FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                if os.path.relpath(path, root) in SKIPPED_FILES:
                    continue
                c, p = scan_file(path, os.path.relpath(path, root))
                calls += c
                problems += p
    return calls, problems


def messages(calls):
    """Unique (text, comment) keys in first-seen order, with their places;
    also the identifiers used with more than one text."""
    keys, places, texts_of = [], {}, {}
    for c in calls:
        comment = "%05d" % c.ident if c.ident else ""
        key = (c.text, comment)
        if key not in places:
            keys.append(key)
            places[key] = []
        places[key].append(c)
        if c.ident:
            texts_of.setdefault(c.ident, set()).add(c.text)
    clashes = {i: t for i, t in texts_of.items() if len(t) > 1}
    return keys, places, clashes


# ------------------------------------------------------- translation files

class Message:
    def __init__(self, context, source, comment="", locations=(), numerus=False):
        self.context, self.source, self.comment = context, source, comment
        self.locations = list(locations)  # (path from the root, line)
        self.numerus = numerus
        self.translation = None  # str or list of str (numerus forms)
        self.finished = False

    @property
    def key(self):
        return (self.context, self.source, self.comment)


def read_ts(path, root):
    """The messages of a translation file, in file order; locations are
    made relative to `root`."""
    out = []
    if not os.path.exists(path):
        return out
    base = os.path.dirname(os.path.abspath(path))
    for ctx in ET.parse(path).getroot().iter("context"):
        name = ctx.findtext("name", "")
        for msg in ctx.iter("message"):
            locations = []
            for loc in msg.findall("location"):
                if loc.get("filename") and loc.get("line", "").isdigit():
                    full = os.path.normpath(os.path.join(base, loc.get("filename")))
                    locations.append((os.path.relpath(full, root), int(loc.get("line"))))
            m = Message(name, msg.findtext("source", ""), msg.findtext("comment", "") or "",
                        locations, msg.get("numerus") == "yes")
            tr = msg.find("translation")
            if tr is not None:
                if m.numerus:
                    m.translation = [f.text or "" for f in tr.findall("numerusform")]
                else:
                    m.translation = tr.text or ""
                m.finished = tr.get("type", "") == "" and bool(m.translation)
            out.append(m)
    return out


def escape(s):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    s = s.replace('"', "&quot;").replace("'", "&apos;")
    return "".join("&#x%x;" % ord(ch) if ord(ch) < 0x20 and ch not in "\n\t" else ch for ch in s)


def write_ts(path, language, messages_in_order, root):
    base = os.path.dirname(os.path.abspath(path))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
             '<TS version="2.1" language="%s" sourcelanguage="en">' % language]
    contexts = {}
    for m in messages_in_order:
        contexts.setdefault(m.context, []).append(m)
    for name in sorted(contexts):
        lines += ["<context>", "    <name>%s</name>" % escape(name)]
        for m in contexts[name]:
            lines.append('    <message numerus="yes">' if m.numerus else "    <message>")
            for file, line in m.locations:
                rel = os.path.relpath(os.path.join(root, file), base)
                lines.append('        <location filename="%s" line="%d"/>' % (escape(rel), line))
            lines.append("        <source>%s</source>" % escape(m.source))
            if m.comment:
                lines.append("        <comment>%s</comment>" % escape(m.comment))
            kind = "" if m.finished else ' type="unfinished"'
            if m.numerus:
                forms = m.translation if isinstance(m.translation, list) else [m.translation or ""]
                lines.append("        <translation%s>" % kind)
                lines += ["            <numerusform>%s</numerusform>" % escape(f) for f in forms]
                lines.append("        </translation>")
            else:
                lines.append("        <translation%s>%s</translation>" % (kind, escape(m.translation or "")))
            lines.append("    </message>")
        lines.append("</context>")
    lines += ["</TS>", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def code_messages(root):
    """The LLL/QLL texts as messages, and the problems found."""
    calls, problems = scan(root)
    keys, places, clashes = messages(calls)
    for ident, texts in sorted(clashes.items()):
        problems.append("identifier %d has more than one text: %s" % (ident, sorted(texts)))
    out = []
    for text, comment in keys:
        out.append(Message(CONTEXT, text, comment, [(c.path, c.line) for c in places[(text, comment)]]))
    return out, problems


def form_messages(root, lupdate):
    """The texts lupdate finds in the sources (contexts other than the
    LLL/QLL one)."""
    folder = tempfile.mkdtemp(prefix="ruvo-lupdate-")
    try:
        fresh = os.path.join(folder, "forms.ts")
        subprocess.run([lupdate, "-silent", "-recursive"] + SOURCE_FOLDERS +
                       ["-locations", "absolute", "-no-obsolete", "-tr-function-alias", LUPDATE_ALIASES,
                        "-ts", fresh], cwd=root, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = read_ts(fresh, root)
    finally:
        shutil.rmtree(folder)
    out, seen = [], {}
    for m in found:
        match = FORM_CONTEXT.match(m.context)
        if match:
            m.context = match.group(1)
        if m.context == CONTEXT:
            continue
        if m.key in seen:  # the same text met under the renamed context
            seen[m.key].locations += m.locations
            continue
        m.translation, m.finished = None, False
        seen[m.key] = m
        out.append(m)
    return out


def merged(current, previous):
    """`current` with the translations of `previous` carried over."""
    old = {m.key: m for m in previous}
    for m in current:
        if m.key in old:
            m.translation, m.finished = old[m.key].translation, old[m.key].finished
    return current


def language_code(language):
    return {"German": "de_DE", "English": "en_US"}.get(language, language)


def missing(messages_now, path, root):
    have = {m.key: m for m in read_ts(path, root)}
    return [m for m in messages_now if not (m.key in have and have[m.key].finished)]


# ------------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=["list", "update", "check"])
    parser.add_argument("language", nargs="?")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--lupdate", default="lupdate")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    texts, problems = code_messages(root)
    for p in problems:
        print("not collected: " + p, file=sys.stderr)
    if args.command == "list":
        for m in texts:
            print("%s\t%s" % (m.comment or "0", m.source.encode("unicode_escape").decode("ascii")))
        return 0
    if not args.language:
        parser.error("name the language, e.g. German")

    forms = form_messages(root, args.lupdate)
    files = [(os.path.join(root, TRANSLATIONS, args.language + "-texts.ts"), texts),
             (os.path.join(root, TRANSLATIONS, args.language + "-forms.ts"), forms)]

    if args.command == "update":
        for path, found in files:
            write_ts(path, language_code(args.language), merged(found, read_ts(path, root)), root)
            done = sum(1 for m in found if m.finished)
            print("%s: %d texts, %d translated" % (os.path.relpath(path, root), len(found), done))
        return 0

    lacking = []
    for path, found in files:
        lacking += missing(found, path, root)
    for m in lacking:
        where = "%s:%d" % m.locations[0] if m.locations else "?"
        print("no %s translation: %s: [%s] %r%s" % (args.language, where, m.context, m.source,
                                                    " (%s)" % m.comment if m.comment else ""))
    print("%d texts, %d without %s translation, %d not collected"
          % (len(texts) + len(forms), len(lacking), args.language, len(problems)))
    return 1 if lacking or problems else 0


if __name__ == "__main__":
    sys.exit(main())
