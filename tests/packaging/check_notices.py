#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The package's notices agree with the program and with each other.

  check_notices.py SOURCE_DIR

- One copyright holder: the about box's "Copyright © YEAR HOLDER" is the
  holder of "Files: *" in packaging/copyright and the one THIRD-PARTY.md
  names.
- The JUCE modules compiled into the program (platform/CMakeLists.txt) each
  have a Files: pattern under License: ISC in packaging/copyright, whose ISC
  text and the modules' copyright line THIRD-PARTY.md (installed into
  share/doc/ruvo/ and made into the help page) carries too; the control
  file names the JUCE version built in (Built-Using).
- Every manual page the manual's SEE ALSO names is installed by a package
  the package depends on (dpkg -S on this system, where scripts/deps.sh
  installed them).
- The changelog entry and the manual page take their version and date from
  the build.
- The metainfo's metadata licence is the licence packaging/copyright gives
  the metainfo file.
Prints every fault found; exits 1 when there is one.
"""
import pathlib
import re
import subprocess
import sys

JUCE_COPYRIGHT = "Copyright (c) 2022 - Raw Material Software Limited"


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


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    about = (root / "dialogs" / "aboutbox.cpp").read_text(encoding="utf-8")
    copyright_text = (root / "packaging" / "copyright").read_text(encoding="utf-8")
    copyright_file = paragraphs(copyright_text)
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

    # The JUCE modules' notice.
    cmake = (root / "platform" / "CMakeLists.txt").read_text(encoding="utf-8")
    modules = re.search(r"set\(_juce_modules ([^)]*)\)", cmake)
    modules = modules.group(1).split() if modules else []
    if not modules:
        faults.append("platform/CMakeLists.txt: no list of JUCE modules (_juce_modules)")
    isc_files = [p for p in copyright_file if field(p, "Files") and field(p, "License") == "ISC"]
    patterns = " ".join(field(p, "Files") for p in isc_files).split()
    for module in modules:
        if f"modules/{module}/*" not in patterns:
            faults.append(f"packaging/copyright: no ISC stanza for the JUCE module {module}")
        if module not in notice:
            faults.append(f"THIRD-PARTY.md does not name the JUCE module {module}")
    if not any("Raw Material Software Limited" in (field(p, "Copyright") or "") for p in isc_files):
        faults.append("packaging/copyright: the ISC stanza does not name Raw Material Software Limited")
    isc = next((field(p, "License") for p in copyright_file
                if field(p, "License") and field(p, "License").startswith("ISC\n")), None)
    if isc is None:
        faults.append("packaging/copyright: no text of the ISC licence (License: ISC paragraph)")
    else:
        text = words(isc.split("\n", 1)[1].replace("\n.\n", "\n"))
        if "Permission to use, copy, modify" not in text:
            faults.append("packaging/copyright: the ISC paragraph is not the ISC licence")
        elif text not in words(notice):
            faults.append("THIRD-PARTY.md does not carry the ISC text of packaging/copyright")
    if JUCE_COPYRIGHT not in notice or JUCE_COPYRIGHT not in copyright_text:
        faults.append(f"THIRD-PARTY.md and packaging/copyright must both carry \"{JUCE_COPYRIGHT}\"")
    binary = next((p for p in control if field(p, "Package") == "ruvo"), None)
    if binary is None:
        faults.append("packaging/control: no paragraph of the package ruvo")
        depends = []
    else:
        if field(binary, "Built-Using") != "${misc:Built-Using}":
            faults.append("packaging/control: ruvo has no \"Built-Using: ${misc:Built-Using}\"")
        depends = re.findall(r"[a-z0-9][a-z0-9+.-]+", re.sub(r"\([^)]*\)|\$\{[^}]*\}", "",
                                                             field(binary, "Depends") or ""))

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
