// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/spectralmatrix.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "foundation/base64.h"
#include "foundation/translation.h"

namespace {

// A stored spectrogram larger than this many values is not one the program
// wrote (12 hours of audio at the finest time step): refusing it keeps a
// damaged file from asking for an enormous allocation.
constexpr long long kMaxStoredValues = 1LL << 30;
// What empty (short or missing) frames may cost beyond the data stored.
constexpr long long kUnbackedBytes = 1LL << 20;

[[noreturn]] void throwDataError()
{
    throw std::runtime_error(LLL("Missing or incorrect data in saved file.", 10722));
}

int requireInt(const TiXmlElement& element, const char* name)
{
    int value = 0;
    if (!XMLValues::queryIntAttribute(element, name, value))
        throwDataError();
    return value;
}

// Counts and sizes must not be negative.
int requireCount(const TiXmlElement& element, const char* name)
{
    const int value = requireInt(element, name);
    if (value < 0)
        throwDataError();
    return value;
}

}  // namespace

const char* const HSpectralMatrix::cszSignature = "hfguess";

HSpectralBar::HSpectralBar(int n) : std::vector<short>(std::max(n, 0), HSpectralMatrix::kEmptyLevel) {}

HSpectralMatrix::HSpectralMatrix()
{
    reInit(0, 0, 0.0, 0, 0);
}

HSpectralMatrix::HSpectralMatrix(int startNote, int noteCount, double frameLength, int frameCount,
                                 int resolution)
{
    reInit(startNote, noteCount, frameLength, frameCount, resolution);
}

void HSpectralMatrix::reInit(int startNote_, int noteCount_, double frameLength_, int frameCount_,
                             int resolution_)
{
    startNote = startNote_;
    noteCount = noteCount_;
    frameLength = frameLength_;
    frameCount = frameCount_;
    resolution = resolution_;
    binsPerFrame = noteCount * resolution;
    frames.assign(std::max(frameCount, 0), HSpectralBar(binsPerFrame));
    maximum = kEmptyLevel;
}

void HSpectralMatrix::resize(int frameCount_)
{
    frameCount = std::max(frameCount_, 0);
    frames.resize(frameCount, HSpectralBar(binsPerFrame));
}

int HSpectralMatrix::findAbsoluteMaximum()
{
    int best = kEmptyLevel;
    const std::size_t count = std::min<std::size_t>(std::max(frameCount, 0), frames.size());
    for (std::size_t f = 0; f < count; ++f) {
        const HSpectralBar& bar = frames[f];
        const std::size_t bins = std::min<std::size_t>(std::max(binsPerFrame, 0), bar.size());
        for (std::size_t b = 0; b < bins; ++b)
            best = std::max<int>(best, bar[b]);
    }
    maximum = best;
    return best;
}

void HSpectralMatrix::normalize()
{
    if (!frames.empty()) {
        const int top = findAbsoluteMaximum();
        for (HSpectralBar& bar : frames)
            for (short& v : bar)
                v = static_cast<short>(static_cast<uint16_t>(v - top));
    }
    maximum = 0;
}

void HSpectralMatrix::toXMLNode(TiXmlElement& element) const
{
    element.SetValue(cszSignature);
    element.SetAttribute("Version", 2);
    element.SetAttribute("StartNote", startNote);
    element.SetAttribute("NoteCount", noteCount);
    XMLValues::setDoubleAttribute(element, "BarLength", frameLength);
    element.SetAttribute("BarCount", frameCount);
    element.SetAttribute("Resolution", resolution);
    element.SetAttribute("DefFreq", 22050);
    element.SetAttribute("Midnote", 24);

    TiXmlElement bars("Bars");
    const std::size_t count = std::min<std::size_t>(std::max(frameCount, 0), frames.size());
    for (std::size_t f = 0; f < count; ++f) {
        const HSpectralBar& frame = frames[f];
        const std::size_t bins = std::min<std::size_t>(std::max(binsPerFrame, 0), frame.size());
        Hbase64IOStream stream;
        for (std::size_t b = 0; b < bins; ++b)
            stream << frame[b];
        TiXmlElement bar("Bar");
        bar.SetAttribute("Content", stream.encode64());
        bars.InsertEndChild(bar);
    }
    element.InsertEndChild(bars);
}

void HSpectralMatrix::fromXMLNode(const TiXmlElement& element)
{
    if (element.ValueStr() != cszSignature)
        return;

    requireInt(element, "Version");  // required, but every version reads alike
    startNote = requireInt(element, "StartNote");
    noteCount = requireCount(element, "NoteCount");
    double length = 0;
    if (!XMLValues::queryDoubleAttribute(element, "BarLength", length))
        throwDataError();
    frameLength = length;
    frameCount = requireCount(element, "BarCount");
    resolution = requireCount(element, "Resolution");
    const long long bins = static_cast<long long>(resolution) * noteCount;
    if (bins > kMaxStoredValues || (bins > 0 && frameCount > kMaxStoredValues / bins))
        throwDataError();
    binsPerFrame = static_cast<int>(bins);

    const TiXmlElement* bars = element.FirstChildElement("Bars");
    if (!bars)
        throw std::runtime_error("Bar data not found.");

    // The sizes must fit the data that is there before anything is
    // allocated. Short and missing frames are read as empty, but what they
    // cost beyond the stored data is bounded: a few bytes claiming billions
    // of frames or bins are damage.
    long long stored = 0;  // bytes the stored frames stand for
    long long barElements = 0;
    for (const TiXmlElement* bar = bars->FirstChildElement("Bar"); bar && barElements < frameCount;
         bar = bar->NextSiblingElement("Bar")) {
        ++barElements;
        stored += static_cast<long long>(sizeof(HSpectralBar));
        if (const std::string* content = bar->Attribute(std::string("Content")))
            stored += static_cast<long long>(content->size() / 4 * 3 + 3);
    }
    const __int128 cost = static_cast<__int128>(frameCount)
                          * (static_cast<long long>(sizeof(HSpectralBar)) + 2 * static_cast<long long>(bins));
    if (cost > static_cast<__int128>(kUnbackedBytes) + 2 * static_cast<__int128>(stored))
        throwDataError();

    frames.assign(frameCount, HSpectralBar(frameCount > 0 ? binsPerFrame : 0));
    const TiXmlElement* bar = bars->FirstChildElement("Bar");
    for (int f = 0; f < frameCount && bar; ++f, bar = bar->NextSiblingElement("Bar")) {
        const std::string* content = bar->Attribute(std::string("Content"));
        if (!content)
            continue;
        Hbase64IOStream stream;
        stream.decode64(content);
        HSpectralBar& frame = frames[f];
        // The read that finds the text exhausted stores its 0 in the next
        // bin; the bins after it stay empty.
        for (int b = 0; b < binsPerFrame && !stream.eof(); ++b)
            stream >> frame[b];
    }
    findAbsoluteMaximum();
}
