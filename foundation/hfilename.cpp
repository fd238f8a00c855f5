// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/hfilename.h"

#include <cstdlib>

#include <QString>

namespace {

// Position of the last '/' or '\', npos when there is none.
size_t lastSeparator(const std::string& s)
{
    // Both separators count, so "a\b.wav" splits like "a/b.wav".
    return s.find_last_of("\\/");
}

}  // namespace

QString hfilename::toQString() const
{
    // Bytes that are not valid UTF-8 become replacement characters here, so such a path does not
    // come back unchanged through fromQString.
    return QString::fromUtf8(mPath.data(), int(mPath.size()));
}

hfilename hfilename::fromQString(const QString& s)
{
    return hfilename(s.toUtf8().toStdString());
}

hfilename hfilename::getFullName() const
{
    const size_t sep = lastSeparator(mPath);
    // A path ending in its separator ("music/") is its own full name.
    if (sep == std::string::npos || sep + 1 == mPath.size())
        return *this;
    // "music/take.wav" has its last separator at 5, giving "take.wav"; a path without any
    // separator is already its full name.
    return hfilename(mPath.substr(sep + 1));
}

hfilename hfilename::getExtension() const
{
    const std::string name = getFullName().mPath;
    // The last dot of the full name decides: "a.tar.gz" gives "gz", "name." gives an empty
    // extension, and ".wav" gives "wav".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return hfilename();
    return hfilename(name.substr(dot + 1));
}

hfilename hfilename::removeExtension() const
{
    // Whether there is an extension is decided on the full name; the cut is
    // made at the whole path's last dot. For an ordinary path both coincide.
    if (getFullName().mPath.find('.') == std::string::npos)
        return *this;
    return hfilename(mPath.substr(0, mPath.rfind('.')));
}

hfilename hfilename::getNamePart() const
{
    // "dir/b.c.wav" gives the full name "b.c.wav", then "b.c".
    return getFullName().removeExtension();
}

hfilename hfilename::getDirectory() const
{
    const size_t sep = lastSeparator(mPath);
    if (sep == std::string::npos)
        return hfilename();
    // The directory keeps its separator: "a/b.wav" gives "a/", and "b.wav" gives an empty path.
    return hfilename(mPath.substr(0, sep + 1));
}

hfilename hfilename::changeExtension(const hfilename& ext) const
{
    // `ext` is taken without its dot: "song" with "wav" gives "song.wav", and "song.mp3" gives
    // "song.wav".
    if (getFullName().mPath.find('.') == std::string::npos)
        return hfilename(mPath + "." + ext.mPath);
    return hfilename(mPath.substr(0, mPath.rfind('.')) + "." + ext.mPath);
}

hfilename hfilename::removeEndingPathSeparator() const
{
    // The size check keeps a lone "/" as the root. Only one separator goes, so "a//" becomes "a/".
    if (mPath.size() > 1 && isSeparator(mPath.back()))
        return hfilename(mPath.substr(0, mPath.size() - 1));
    return *this;
}

hfilename hfilename::ensureEndingPathSeparator() const
{
    if (mPath.empty())
        return *this;
    // A trailing '\' is swapped for '/' ("dir\" gives "dir/"). An empty path stays empty, so
    // fromDirAndName with no folder yields the bare name.
    if (isSeparator(mPath.back()))
        return hfilename(mPath.substr(0, mPath.size() - 1) + "/");
    return hfilename(mPath + "/");
}

hfilename hfilename::removeStartingPathSeparator() const
{
    if (mPath.size() > 1 && isSeparator(mPath.front()))
        return hfilename(mPath.substr(1));
    return *this;
}

hfilename hfilename::expandAndCanonize() const
{
    // realpath resolves links, "." and "..", but only for a path that exists; otherwise the path
    // comes back as given.
    char* resolved = ::realpath(mPath.c_str(), nullptr);
    if (!resolved)
        return *this;
    hfilename result(resolved);
    std::free(resolved);
    return result;
}

bool hfilename::isEqualTo(const hfilename& other) const
{
    // Only one trailing separator is ignored, and bytes are compared without resolving: "a/"
    // equals "a", but "a/./b" differs from "a/b".
    return removeEndingPathSeparator().mPath == other.removeEndingPathSeparator().mPath;
}

std::string hfilename::toUnsafeAnsiString() const
{
    return toQString().toLocal8Bit().toStdString();
}

hfilename hfilename::fromNameAndExtension(const hfilename& name, const hfilename& ext)
{
    return hfilename(name.mPath + "." + ext.mPath);
}

hfilename hfilename::fromDirAndName(const hfilename& dir, const hfilename& name)
{
    return hfilename(dir.ensureEndingPathSeparator().mPath + name.mPath);
}

hfilename hfilename::fromDirAndSubDir(const hfilename& dir, const hfilename& sub)
{
    // "a" with "/b" gives "a/b/": one leading separator of the subfolder is dropped, and the
    // result always ends in '/'.
    return hfilename(dir.ensureEndingPathSeparator().mPath +
                     sub.removeStartingPathSeparator().ensureEndingPathSeparator().mPath);
}
