// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/features.h"

#include <cmath>

#include "foundation/translation.h"
#include "model/xmlattr.h"

// fromXMLNode does not check the element name against this signature.
const char* const TFeatures::cszSignature = "TFeatures";

// The translated text stays unless a detected tuning with a Comment attribute is read.
TFeatures::TFeatures() : comment(LLL("Not determined", 10207))
{
}

void TFeatures::toXMLNode(TiXmlElement& element) const
{
    element.SetValue(cszSignature);

    TiXmlElement tuning("TuningInfo");
    // Only a detected tuning writes detune, quality and comment. On reading, a failed or unknown
    // state leaves those fields as they were.
    if (tuningState == TuningFailed) {
        tuning.SetAttribute("State", "Failed");
    } else if (tuningState == TuningDetected) {
        tuning.SetAttribute("State", "Detected");
        XMLValues::setDoubleAttribute(tuning, "Detune", detune);
        XMLValues::setDoubleAttribute(tuning, "Quality", quality);
        tuning.SetAttribute("Comment", comment);
    } else {
        tuning.SetAttribute("State", "Unknown");
    }
    element.InsertEndChild(tuning);

    // Each candidate becomes one Tonality element, in the container's order.
    for (const auto& [score, key] : keyCandidates) {
        TiXmlElement node("Tonality");
        XMLValues::setDoubleAttribute(node, "Map", score);
        XMLValues::setInt64Attribute(node, "Key", key.tonic);
        node.SetAttribute("Major", key.major ? "1" : "0");
        element.InsertEndChild(node);
    }
    // An empty OnsetList is always written, and fromXMLNode does not read it.
    element.InsertEndChild(TiXmlElement("OnsetList"));
}

void TFeatures::fromXMLNode(const TiXmlElement& element)
{
    using namespace ModelXML;
    // No "TuningInfo" (the writer always makes one) reads as not measured.
    const TiXmlElement* tuning = element.FirstChildElement("TuningInfo");
    // A missing State attribute, or any value other than Detected or Failed, reads as not
    // measured.
    const std::string* state = tuning ? tuning->Attribute(std::string("State")) : nullptr;
    if (state && *state == "Detected") {
        tuningState = TuningDetected;
        // Detune and Quality are required only for a detected tuning.
        detune = requireDouble(*tuning, "Detune");
        quality = requireDouble(*tuning, "Quality");
        if (const std::string* text = tuning->Attribute(std::string("Comment")))
            comment = *text;
    } else if (state && *state == "Failed") {
        tuningState = TuningFailed;
    } else {
        tuningState = TuningNotMeasured;
    }

    // Candidates are replaced, not appended to, on each read.
    keyCandidates.clear();
    for (const TiXmlElement* node = element.FirstChildElement("Tonality"); node;
         node = node->NextSiblingElement("Tonality")) {
        const double score = requireDouble(*node, "Map");
        // Key is read as a double so its range can be checked before it is converted to an
        // integer.
        const double keyValue = requireDouble(*node, "Key");
        // A score that is not a number would break the ordering of the
        // candidates, and a key beyond 32 bits has no integer value.
        if (std::isnan(score) || !(keyValue > -2147483649.0 && keyValue < 2147483648.0))
            throwDataError();
        // A fraction truncates before the modulo: a key of 14.7 becomes 14, giving tonic 2.
        const auto tonic = static_cast<unsigned>(static_cast<int>(keyValue)) % 12u;
        const std::string* major = node->Attribute(std::string("Major"));
        // A missing Major attribute reads as major, and any value other than "1" reads as minor.
        keyCandidates.emplace(score, TTonality(tonic, !major || *major == "1"));
    }
}
