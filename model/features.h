// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis results of one recording: global tuning, ranked key
// candidates and onsets.
#pragma once

#include <map>
#include <set>
#include <string>

#include "foundation/xmlserial.h"
#include "model/tonality.h"

struct TOnset
{
    long long time = 0;  // samples at 22050 Hz

    bool operator<(const TOnset& o) const { return time < o.time; }
};

class TFeatures : public TXMLSerial
{
public:
    static const char* const cszSignature;  // "TFeatures"

    enum TuningState { TuningNotMeasured = 0, TuningDetected = 1, TuningFailed = 2 };

    TFeatures();

    void toXMLNode(TiXmlElement& element) const override;
    // The element's name is not examined.
    void fromXMLNode(const TiXmlElement& element) override;
    // The tuning and a few dozen key candidates: a small record.
    XMLNesting::Limits xmlLimits() const override { return XMLNesting::kRecordLimits; }

    int tuningState = TuningNotMeasured;  // 0 not measured, 1 detected, 2 failed
    double detune = 0;                    // cents, positive = sharp; meaningful when detected
    double quality = 0;                   // quality figure of the tuning measurement
    std::string comment;                  // one-line verdict (UTF-8)
    std::multimap<double, TTonality> keyCandidates;  // by score, ascending
    std::multiset<TOnset> onsets;         // nothing fills it yet; no XML form
    int reserved = 0;                     // copied with the features, not used
    int probableKeyCount = 0;             // candidates shown as probable (0..4)
};
