// SPDX-License-Identifier: GPL-3.0-or-later
// The note spectrogram: frames one frame length apart (in samples at
// 22050 Hz, fractional), each holding one 16-bit level per bin, the bins laid
// along the pitch scale with `resolution` bins per semitone from `startNote`
// upward (key numbering: 0 = MIDI note 24). Levels are 500 ln(power);
// kEmptyLevel marks a missing value.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/xmlserial.h"

// One frame of levels.
class HSpectralBar : public std::vector<short>
{
public:
    HSpectralBar() = default;
    // n empty values.
    explicit HSpectralBar(int n);
};

class HSpectralMatrix : public TXMLSerial
{
public:
    static constexpr short kEmptyLevel = -32768;
    // The XML element name.
    static const char* const cszSignature;

    // No frames.
    HSpectralMatrix();
    HSpectralMatrix(int startNote, int noteCount, double frameLength, int frameCount, int resolution);

    // Stores the dimensions and makes frameCount empty frames of
    // noteCount x resolution values; maximum := kEmptyLevel.
    void reInit(int startNote, int noteCount, double frameLength, int frameCount, int resolution);
    // Cuts or extends to frameCount frames; new frames are empty, existing
    // ones keep their values.
    void resize(int frameCount);
    // The largest level (kEmptyLevel without frames), also kept in `maximum`.
    int findAbsoluteMaximum();
    // Subtracts the largest level from every value in wrapping 16-bit
    // arithmetic; maximum := 0.
    void normalize();

    // Element "hfguess": dimensions as attributes, one base64 "Bar" per
    // frame (values low byte first).
    void toXMLNode(TiXmlElement& element) const override;
    // Ignores elements of another name. A missing or malformed dimension
    // throws the translated "Missing or incorrect data in saved file.".
    void fromXMLNode(const TiXmlElement& element) override;

    std::vector<HSpectralBar> frames;
    int startNote = 0;
    int noteCount = 0;
    int binsPerFrame = 0;   // noteCount x resolution
    double frameLength = 0; // samples at 22050 Hz between frames
    int frameCount = 0;
    int resolution = 0;     // bins per semitone
    int maximum = kEmptyLevel;
};
