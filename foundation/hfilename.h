// SPDX-License-Identifier: GPL-3.0-or-later
// File and folder paths as UTF-8 byte strings.
//
// Splitting accepts both '/' and '\' as separators; joining always inserts
// '/'. Nothing here touches the file system except expandAndCanonize().
#pragma once

#include <string>

class QString;

class hfilename
{
public:
    hfilename() = default;
    hfilename(const std::string& utf8) : mPath(utf8) {}  // NOLINT: implicit by design
    hfilename(const char* utf8) : mPath(utf8 ? utf8 : "") {}  // NOLINT

    // The path as it was given, UTF-8.
    const std::string& str() const { return mPath; }
    const char* c_str() const { return mPath.c_str(); }
    bool empty() const { return mPath.empty(); }
    size_t length() const { return mPath.length(); }
    operator const std::string&() const { return mPath; }  // NOLINT

    // Conversions at the toolkit boundary (UTF-8 both ways).
    QString toQString() const;
    static hfilename fromQString(const QString& s);

    hfilename getFullName() const;
    hfilename getExtension() const;
    hfilename removeExtension() const;
    hfilename getNamePart() const;
    hfilename getDirectory() const;
    hfilename changeExtension(const hfilename& ext) const;
    hfilename removeEndingPathSeparator() const;
    hfilename ensureEndingPathSeparator() const;
    hfilename removeStartingPathSeparator() const;
    hfilename expandAndCanonize() const;
    bool isEqualTo(const hfilename& other) const;
    std::string toUnsafeAnsiString() const;

    static hfilename fromNameAndExtension(const hfilename& name, const hfilename& ext);
    static hfilename fromDirAndName(const hfilename& dir, const hfilename& name);
    static hfilename fromDirAndSubDir(const hfilename& dir, const hfilename& sub);

    static bool isSeparator(char c) { return c == '/' || c == '\\'; }

    bool operator==(const hfilename& o) const { return mPath == o.mPath; }
    bool operator!=(const hfilename& o) const { return mPath != o.mPath; }
    bool operator<(const hfilename& o) const { return mPath < o.mPath; }

private:
    std::string mPath;
};
