// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file through the cached samples as a window does: the tests of
// what the cached samples say of damaged files read every block in order.
#pragma once

#include "foundation/hfilename.h"
#include "model/hwav.h"

#include <QLocale>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace ruvo::test {

// Reads `path` into `wave` and every block of it front to back (a second a
// block at 22050 Hz); false when the file does not open.
inline bool readCachedWhole(hwav& wave, const std::string& path)
{
    if (wave.readWave(hfilename(path)) != 0)
        return false;
    std::vector<int> block;
    for (int at = 0; at < wave.length; at += 22050)
        wave.makeBlock(block, at, 22050);
    return true;
}

// The places in a note's lines ("at 12.34 s: ..."), in seconds, and what
// each says after it.
inline std::vector<std::pair<double, std::string>> linesOf(const std::string& lines)
{
    std::vector<std::pair<double, std::string>> places;
    for (const QString& line : QString::fromStdString(lines).split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("at "))
            places.emplace_back(QLocale().toDouble(line.mid(3, line.indexOf(" s:") - 3)),
                                line.mid(line.indexOf(" s: ") + 4).toStdString());
    return places;
}

// The places alone.
inline std::vector<double> placesIn(const std::string& lines)
{
    std::vector<double> places;
    for (const auto& [place, said] : linesOf(lines))
        places.push_back(place);
    return places;
}

}  // namespace ruvo::test
