#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The package's notices agree with the program and with each other.

  check_notices.py SOURCE_DIR [BUILD_DIR]

- One copyright holder: the about box's "Copyright © YEAR HOLDER" is the
  holder of "Files: *" in packaging/copyright and the one THIRD-PARTY.md
  names.
- A folder of the source with a licence file of its own (LICENSE*, COPYING*
  below the top) has a stanza in packaging/copyright, not the one of
  "Files: *", whose licence text that file holds.
- The package's copyright file is packaging/copyright followed by
  packaging/copyright-compiled-in (scripts/package.sh joins them), the
  notice of what the build compiles in from other sources: the JUCE modules
  compiled into the program (platform/CMakeLists.txt) each have a Files:
  pattern under License: ISC there, whose ISC text and the modules'
  copyright line THIRD-PARTY.md (installed into share/doc/ruvo/ and made
  into the help page) carries too; the control file names the JUCE version
  built in (Built-Using).
- Every file of the JUCE modules that the build compiled (the files under
  JUCE's module folder that the compiler's dependency files of BUILD_DIR
  name) has the licence that the package's copyright file gives it: a file
  whose notice is not the ISC licence has a stanza of its own with its
  terms. Without BUILD_DIR this is left out (and said so).
- The SoundFont the program prefers is installed with the package
  (Depends without an alternative, or Recommends): the package of the first
  SoundFont platform/softsynth.cpp looks for (dpkg -S on this system).
- The program fetches its news feed (foundation/version.cpp): the metainfo's
  content rating says it shares social information, and the package's
  description names the fetch (the feed's host).
- Every manual page the manual's SEE ALSO names is installed by a package
  the package depends on (dpkg -S on this system, where scripts/deps.sh
  installed them).
- The changelog entry and the manual page take their version and date from
  the build.
- The metainfo's metadata licence is the licence packaging/copyright gives
  the metainfo file.
Prints every fault found; exits 1 when there is one.
"""
import fnmatch
import os
import pathlib
import re
import subprocess
import sys

JUCE_COPYRIGHT = "Copyright (c) 2022 - Raw Material Software Limited"
COMPILED_IN = "packaging/copyright-compiled-in"


def paragraphs(control_text):
    """The deb822 paragraphs of a file, as lists of (field, value) pairs;
    continuation lines join the value with newlines."""
    result = []
    for block in re.split(r"\n\s*\n", control_text.strip()):
        fields = []
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and fields:
                fields[-1] = (fields[-1][0], fields[-1][1] + "\n" + line[1:])
            elif ":" in line:
                name, value = line.split(":", 1)
                fields.append((name, value.strip()))
        result.append(fields)
    return result


def field(paragraph, name):
    return next((value for key, value in paragraph if key == name), None)


def words(text):
    return " ".join(text.split())


def still_built(build, depfile):
    """Whether the object of a dependency file is still one the build makes:
    a used build folder keeps the files of objects it no longer builds."""
    target = next((p for p in depfile.parents if p.name.endswith(".dir")), None)
    rules = target / "build.make" if target else None
    if not rules or not rules.exists():
        return True
    obj = os.path.relpath(str(depfile)[:-len(".d")], str(build))
    return (obj + ":") in rules.read_text(encoding="utf-8", errors="replace")


def dependency_paths(build):
    """Every file the compiler's dependency files in the build folder name
    (Makefile generators keep them beside the objects; Ninja keeps them in
    its log, which `ninja -t deps` prints)."""
    texts = [d.read_text(encoding="utf-8", errors="replace") for d in build.rglob("*.o.d") if still_built(build, d)]
    if not texts and (build / "build.ninja").exists():
        deps = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True)
        texts.append(deps.stdout)
    paths = set()
    for text in texts:
        for token in re.findall(r"(?:\\.|[^\s\\])+", text):
            token = token.replace("\\ ", " ").rstrip(":")
            if token.startswith("/"):
                paths.add(os.path.normpath(token))
    return paths


def juce_licence(path):
    """The licence a JUCE file's notice gives: "ISC", else the notice's own
    words for its terms."""
    head = words(pathlib.Path(path).read_text(encoding="utf-8", errors="replace")[:4000])
    if "provided under the terms of the ISC license" in head:
        return "ISC"
    terms = re.search(r"By using JUCE, you agree to the terms of both the (JUCE \d+) End-User License", head)
    gpl = re.search(r"use this code under the terms of the (GPL v\d+)", head)
    if terms or gpl:
        return " or ".join(m.group(1) for m in (terms, gpl) if m)
    return "no ISC notice"


def juce_file_faults(build, copyright_file):
    """Faults of the licences the package's copyright file gives the JUCE
    files the build compiled; the last stanza whose Files patterns match a file holds
    (machine-readable copyright format)."""
    cache = (build / "CMakeCache.txt")
    modules_dir = None
    if cache.exists():
        found = re.search(r"^JUCE_MODULES_DIR:INTERNAL=(.+)$", cache.read_text(encoding="utf-8"), re.MULTILINE)
        modules_dir = found.group(1).rstrip("/") if found else None
    if modules_dir is None:
        return [f"{build}: no JUCE_MODULES_DIR in CMakeCache.txt (not a configured build folder?)"]
    compiled = sorted(p for p in dependency_paths(build) if p.startswith(modules_dir + "/"))
    if not compiled:
        return [f"{build}: no dependency file names a file of the JUCE modules ({modules_dir}); "
                "build the program first"]
    stanzas = [(field(p, "Files").split(), (field(p, "License") or "").split("\n", 1)[0])
               for p in copyright_file if field(p, "Files")]
    faults = []
    for path in compiled:
        name = "modules/" + os.path.relpath(path, modules_dir)
        declared = None
        for patterns, licence in stanzas:
            if any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns):
                declared = licence
        actual = juce_licence(path)
        if actual == "ISC" and declared != "ISC":
            faults.append(f"{COMPILED_IN}: {name} (compiled in, ISC) is declared "
                          f"{declared or 'in no stanza'}")
        elif actual != "ISC" and (declared is None or declared == "ISC"):
            faults.append(f"{COMPILED_IN}: {name} is compiled in and its notice is not the ISC "
                          f"licence ({actual}), but no stanza of its own gives its terms "
                          f"({'ISC' if declared else 'no stanza'})")
    return faults


def licence_file_faults(root, copyright_file):
    """Faults of the stanzas packaging/copyright gives the folders of the
    source that carry a licence file of their own (LICENSE*, COPYING* below
    the top; the build folders and .git left out): the last stanza whose
    Files patterns match the file holds; it must not be the one of
    "Files: *", and the text of its licence must be the file's."""
    stanzas = [(field(p, "Files").split(), field(p, "License") or "") for p in copyright_file if field(p, "Files")]
    texts = {}
    for p in copyright_file:
        licence = field(p, "License")
        if licence and "\n" in licence and not field(p, "Files"):
            name, text = licence.split("\n", 1)
            texts[name.strip()] = text
    faults = []
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == ".":
            dirs[:] = [d for d in dirs if d != ".git" and d != "build" and not d.startswith("build-")]
            continue
        for name in sorted(files):
            if not name.upper().startswith(("LICENSE", "LICENCE", "COPYING")):
                continue
            path = os.path.join(relative, name).replace(os.sep, "/")
            patterns, licence = next(((pat, lic) for pat, lic in reversed(stanzas)
                                      if any(fnmatch.fnmatchcase(path, x) for x in pat)), ([], ""))
            name_of = licence.split("\n", 1)[0].strip()
            text = licence.split("\n", 1)[1] if "\n" in licence else texts.get(name_of)
            if not patterns or patterns == ["*"]:
                faults.append(f"packaging/copyright: {path} gives its folder a licence of its own, but no "
                              f"stanza but \"Files: *\" ({name_of or 'none'}) covers it")
            elif text is None:
                faults.append(f"packaging/copyright: no text of the licence {name_of} ({path})")
            else:
                body = words(re.sub(r"^\.$", "", text, flags=re.MULTILINE))
                held = words(pathlib.Path(root, path).read_text(encoding="utf-8", errors="replace"))
                if body not in held:
                    faults.append(f"packaging/copyright: the text of the licence {name_of} is not that "
                                  f"of {path}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1])
    build = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
    faults = []
    about = (root / "dialogs" / "aboutbox.cpp").read_text(encoding="utf-8")
    copyright_text = (root / "packaging" / "copyright").read_text(encoding="utf-8")
    copyright_file = paragraphs(copyright_text)
    compiled_in_text = (root / COMPILED_IN).read_text(encoding="utf-8")
    # The package's copyright file, as scripts/package.sh joins it.
    package_copyright = paragraphs(copyright_text + "\n" + compiled_in_text)
    notice = (root / "THIRD-PARTY.md").read_text(encoding="utf-8")
    control = paragraphs((root / "packaging" / "control").read_text(encoding="utf-8"))

    # One copyright holder.
    shown = re.search(r'"Copyright © (\d{4}) ([^"]+)"', about)
    if not shown:
        faults.append("dialogs/aboutbox.cpp: no \"Copyright © YEAR HOLDER\"")
    else:
        year, holder = shown.groups()
        everything = next((p for p in copyright_file if field(p, "Files") == "*"), None)
        if everything is None or field(everything, "Copyright") != f"{year} {holder}":
            faults.append(f"packaging/copyright: \"Files: *\" is not \"Copyright: {year} {holder}\" "
                          "as in the about box")
        if f"copyright {year} {holder}" not in words(notice):
            faults.append(f"THIRD-PARTY.md does not name the copyright holder \"{year} {holder}\"")

    # The folders under a licence of their own.
    faults += licence_file_faults(root, copyright_file)

    # The JUCE modules' notice.
    cmake = (root / "platform" / "CMakeLists.txt").read_text(encoding="utf-8")
    modules = re.search(r"set\(_juce_modules ([^)]*)\)", cmake)
    modules = modules.group(1).split() if modules else []
    if not modules:
        faults.append("platform/CMakeLists.txt: no list of JUCE modules (_juce_modules)")
    isc_files = [p for p in package_copyright if field(p, "Files") and field(p, "License") == "ISC"]
    patterns = " ".join(field(p, "Files") for p in isc_files).split()
    for module in modules:
        if f"modules/{module}/*" not in patterns:
            faults.append(f"{COMPILED_IN}: no ISC stanza for the JUCE module {module}")
        if module not in notice:
            faults.append(f"THIRD-PARTY.md does not name the JUCE module {module}")
    if not any("Raw Material Software Limited" in (field(p, "Copyright") or "") for p in isc_files):
        faults.append(f"{COMPILED_IN}: the ISC stanza does not name Raw Material Software Limited")
    isc = next((field(p, "License") for p in package_copyright
                if field(p, "License") and field(p, "License").startswith("ISC\n")), None)
    if isc is None:
        faults.append(f"{COMPILED_IN}: no text of the ISC licence (License: ISC paragraph)")
    else:
        text = words(isc.split("\n", 1)[1].replace("\n.\n", "\n"))
        if "Permission to use, copy, modify" not in text:
            faults.append(f"{COMPILED_IN}: the ISC paragraph is not the ISC licence")
        elif text not in words(notice):
            faults.append(f"THIRD-PARTY.md does not carry the ISC text of {COMPILED_IN}")
    if JUCE_COPYRIGHT not in notice or JUCE_COPYRIGHT not in compiled_in_text:
        faults.append(f"THIRD-PARTY.md and {COMPILED_IN} must both carry \"{JUCE_COPYRIGHT}\"")
    binary = next((p for p in control if field(p, "Package") == "ruvo"), None)
    if binary is None:
        faults.append("packaging/control: no paragraph of the package ruvo")
        depends = []
    else:
        if field(binary, "Built-Using") != "${misc:Built-Using}":
            faults.append("packaging/control: ruvo has no \"Built-Using: ${misc:Built-Using}\"")
        depends = re.findall(r"[a-z0-9][a-z0-9+.-]+", re.sub(r"\([^)]*\)|\$\{[^}]*\}", "",
                                                             field(binary, "Depends") or ""))

    # The licences of the JUCE files compiled in.
    if build is None:
        print("not checked: the licences of the JUCE files compiled in (no BUILD_DIR given)", file=sys.stderr)
    else:
        faults += juce_file_faults(build, package_copyright)

    # The preferred SoundFont comes with the package.
    synth = (root / "platform" / "softsynth.cpp").read_text(encoding="utf-8")
    soundfont = re.search(r'"(/usr/share/sounds/sf2/[^"]+\.sf[23])"', synth)
    if not soundfont:
        faults.append("platform/softsynth.cpp: no SoundFont path (/usr/share/sounds/sf2/...)")
    elif binary is not None:
        owner = subprocess.run(["dpkg", "-S", soundfont.group(1)], capture_output=True, text=True)
        package = owner.stdout.split(":", 1)[0] if owner.returncode == 0 else None
        alone = [d.strip() for d in (field(binary, "Depends") or "").replace("\n", " ").split(",")]
        recommended = [r.strip() for r in (field(binary, "Recommends") or "").replace("\n", " ").split(",")]
        if package is None:
            faults.append(f"{soundfont.group(1)}, the SoundFont the program prefers, belongs to no "
                          "installed package (scripts/deps.sh installs it)")
        elif package not in alone and package not in recommended:
            faults.append(f"packaging/control: {package}, the package of the SoundFont the program "
                          f"prefers ({soundfont.group(1)}), is neither a dependency without an "
                          "alternative nor recommended, so apt need not install it")

    # The news fetch, rated and described.
    version = (root / "foundation" / "version.cpp").read_text(encoding="utf-8")
    news = re.search(r'News = "https?://([^/"]+)/', version)
    metainfo_text = (root / "resources" / "desktop" / "ruvo.metainfo.xml.in").read_text(encoding="utf-8")
    if not news:
        faults.append("foundation/version.cpp: no address of the news feed (News)")
    else:
        rated = re.search(r'<content_attribute id="social-info">(\w+)</content_attribute>', metainfo_text)
        if not rated or rated.group(1) == "none":
            faults.append("resources/desktop/ruvo.metainfo.xml.in: the content rating does not say that "
                          "the program fetches its news (<content_attribute id=\"social-info\">)")
        description = field(binary, "Description") if binary is not None else ""
        if news.group(1) not in (description or ""):
            faults.append(f"packaging/control: the description does not name the news fetch from "
                          f"{news.group(1)}")

    # The manual's SEE ALSO.
    manual = (root / "packaging" / "ruvo.1.in").read_text(encoding="utf-8")
    see_also = manual.split(".SH SEE ALSO", 1)[-1].split("\n.SH", 1)[0]
    pages = re.findall(r"^\.BR\s+(\S+)\s+\((\d)\)", see_also, re.MULTILINE)
    if not pages:
        faults.append("packaging/ruvo.1.in: SEE ALSO names no manual page")
    for name, section in pages:
        name = name.replace("\\-", "-")
        path = f"/usr/share/man/man{section}/{name}.{section}.gz"
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        packages = owner.stdout.split(":", 1)[0].replace(",", " ").split() if owner.returncode == 0 else []
        if not set(packages) & set(depends):
            faults.append(f"packaging/ruvo.1.in: SEE ALSO names {name}({section}), which no package "
                          f"the package depends on installs ({path}: {' '.join(packages) or 'no package'})")

    # The changelog entry and the manual page's title line.
    changelog = (root / "packaging" / "changelog.in").read_text(encoding="utf-8")
    if "ruvo (@VERSION@)" not in changelog or not re.search(r"^ -- .+>  @DATE@$", changelog, re.MULTILINE):
        faults.append("packaging/changelog.in: the entry does not take @VERSION@ and @DATE@ from the build")
    if not re.search(r'^\.TH RUVO 1 @RUVO_RELEASE_DATE@ "RUVO @PROJECT_VERSION@" ', manual, re.MULTILINE):
        faults.append("packaging/ruvo.1.in: the title line does not take @RUVO_RELEASE_DATE@ and "
                      "@PROJECT_VERSION@ from the build")

    # The metainfo's licence.
    metainfo_path = "resources/desktop/ruvo.metainfo.xml.in"
    metainfo = (root / metainfo_path).read_text(encoding="utf-8")
    declared = re.search(r"<metadata_license>([^<]+)</metadata_license>", metainfo)
    stanza = next((p for p in copyright_file if metainfo_path in (field(p, "Files") or "").split()), None)
    if not declared:
        faults.append(f"{metainfo_path}: no <metadata_license>")
    elif stanza is None or field(stanza, "License") != declared.group(1):
        faults.append(f"packaging/copyright: no \"Files: {metainfo_path}\" stanza with "
                      f"\"License: {declared.group(1)}\", the metainfo's metadata licence")
    elif not any((field(p, "License") or "").startswith(declared.group(1) + "\n") for p in copyright_file):
        faults.append(f"packaging/copyright: no text of the licence {declared.group(1)}")

    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
