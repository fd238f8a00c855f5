// SPDX-License-Identifier: GPL-3.0-or-later
// The equalizer block of the recognition parameters (halgdat::TEqualizerSettings).
#include <stdexcept>
#include <string>

#include "foundation/translation.h"
#include "model/algdat.h"

namespace {

// The upper bound matches the division by 1000 in effectiveGain, so 1000 passes a pitch
// coefficient through unchanged.
bool inCoefficientRange(int c) { return c >= 0 && c <= 1000; }

}  // namespace

using TEqualizerSettings = halgdat::TEqualizerSettings;

const char* const halgdat::TEqualizerSettings::cszSignature = "EQ";

// Starts from the template record held by the TDataItemMaster singleton. fromXMLNode relies on
// this for values the XML does not give.
TEqualizerSettings::TEqualizerSettings()
{
    *this = TDataItemMaster::instance().templateRecord.Equalizer;
}

int TEqualizerSettings::effectiveGain(const std::array<int, kScaleSteps>& mask, int pitch, int key,
                                      int tonality, bool major)
{
    // For example, key 2 with tonality 0 gives degree 2 in major. In minor it gives (9 + 2 - 0) %
    // 12 = 11.
    const int shift = major ? 0 : 9;
    // Never negative: key >= 0 and tonality <= 11 (stored tonalities are
    // range checked; the modulo keeps other callers in range too).
    const int degree = ((shift + key - tonality) % kScaleSteps + kScaleSteps) % kScaleSteps;
    // The product is computed before the division, and the result truncates: mask 500 with pitch
    // 801 gives 400500 / 1000 = 400.
    return mask[degree] * pitch / 1000;
}

void TEqualizerSettings::computeGains(int tonality, bool major)
{
    // Writes one gain for each key index 0..kKeyCount-1, so the mask degree rotates with the key.
    for (int key = 0; key < kKeyCount; ++key)
        frequencyArray[key] = effectiveGain(scaleMask, pitchCoefficients[key], key, tonality, major);
}

void TEqualizerSettings::updateFrequencyArray()
{
    // Every coefficient is checked before computeGains runs, so a range error leaves
    // frequencyArray as it was.
    for (int c : pitchCoefficients)
        if (!inCoefficientRange(c))
            throw std::range_error("EQ Pitch coefficients must be in range 0..1000");
    for (int c : scaleMask)
        if (!inCoefficientRange(c))
            throw std::range_error("EQ Diatonic Mask coefficients must be in range 0..1000");
    // Any nonzero Equalizer_Major counts as major.
    computeGains(Equalizer_Tonality, Equalizer_Major != 0);
}

void TEqualizerSettings::setFrequencyArrayForTonality(int tonality, bool major)
{
    // Unlike updateFrequencyArray, this does no range check and leaves the stored tonality
    // unchanged.
    computeGains(tonality, major);
}

void TEqualizerSettings::setTonalityIfNeeded(int tonality, bool major)
{
    // The given key replaces the stored one only when UseRecognizedKey is set. Either way, the
    // gains are recomputed from the stored tonality and mode.
    if (Equalizer_UseRecognizedKey != 0) {
        Equalizer_Tonality = tonality;
        Equalizer_Major = major ? 1 : 0;
    }
    computeGains(Equalizer_Tonality, Equalizer_Major != 0);
}

void TEqualizerSettings::resetScaleMask()
{
    // With every degree at 1000, each gain equals its pitch coefficient. An out-of-range pitch
    // coefficient still makes the update throw.
    scaleMask.fill(1000);
    updateFrequencyArray();
}

void TEqualizerSettings::toXMLNode(TiXmlElement& element) const
{
    element.SetValue(cszSignature);
    element.SetAttribute("Version", 1);
    // The coefficient arrays follow as child elements, with attributes N0.. and D0.. numbered by
    // index.
    TDataItemMaster::instance().writeDataItems(this, element);
    TiXmlElement pitch("Pitch");
    for (int i = 0; i < kKeyCount; ++i)
        pitch.SetAttribute("N" + std::to_string(i), pitchCoefficients[i]);
    element.InsertEndChild(pitch);
    TiXmlElement mask("ScaleMask");
    for (int d = 0; d < kScaleSteps; ++d)
        mask.SetAttribute("D" + std::to_string(d), scaleMask[d]);
    element.InsertEndChild(mask);
}

void TEqualizerSettings::fromXMLNode(const TiXmlElement& element)
{
    // The signature is checked before the object is reset, so a wrong element throws and leaves
    // this object unchanged.
    if (element.ValueStr() != cszSignature)
        throw std::runtime_error(LLL("Equalizer Settings data is damaged.", 10000));
    *this = TEqualizerSettings();
    // "Version" is read and ignored.
    TDataItemMaster::instance().readDataItems(this, element);
    // Coefficients are stored unchecked; updateFrequencyArray reports a bad
    // one after everything has been read.
    if (const TiXmlElement* pitch = element.FirstChildElement("Pitch")) {
        // With no Pitch child, the template's pitch coefficients stay in place.
        for (int i = 0; i < kKeyCount; ++i)
            XMLValues::queryIntAttribute(*pitch, ("N" + std::to_string(i)).c_str(), pitchCoefficients[i]);
    }
    if (const TiXmlElement* mask = element.FirstChildElement("ScaleMask")) {
        for (int d = 0; d < kScaleSteps; ++d)
            XMLValues::queryIntAttribute(*mask, ("D" + std::to_string(d)).c_str(), scaleMask[d]);
    }
    // By now the object has been overwritten, so a range error here leaves the values that were
    // read in place.
    updateFrequencyArray();
}
