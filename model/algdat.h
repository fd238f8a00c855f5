// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition parameters: named, range-checked integer items with
// registered defaults, the onset set name, and the equalizer block.
//
// Every item is a TDataItem carrying its registered name; assigning an int
// checks the range registered for that name (std::range_error with
// "Error in parameter <name>" otherwise). Members are named after their item
// names with '.' replaced by '_' (`Pitch.Method` is Pitch_Method).
//
// The registry (TDataItemMaster) is built on the first construction of a
// halgdat or TEqualizerSettings (the static construction of
// Data::AlgorithmSettings) and never changes afterwards, so items may be
// assigned on any thread. A halgdat has no lock of its own.
#pragma once

#include <array>
#include <map>
#include <string>

#include "foundation/xmlserial.h"
#include "model/filetypes.h"

class TDataItem
{
public:
    std::string name;
    int value = 0;

    operator int() const { return value; }  // NOLINT: read like an int
    // Stores the value when the registered range for `name` allows it;
    // otherwise throws std::range_error with the registered error text and
    // keeps the old value.
    TDataItem& operator=(int v);
    // Stores 1 or 0 without a check.
    TDataItem& operator=(bool b);
    void init(const std::string& name_, int value_)
    {
        name = name_;
        value = value_;
    }
};

struct TDataItemDefinition
{
    int defaultValue = 0;
    int minimum = 0;
    int maximum = 0;
    std::string errorText;  // empty: "Error in parameter" and the name, translated when thrown
};

class halgdat : public TXMLSerial
{
public:
    static constexpr int kKeyCount = 84;   // keys 0..83 = MIDI notes 24..107
    static constexpr int kScaleSteps = 12;
    static const char* const cszSignature;  // "halgdat"

    // The equalizer block: per-key gain coefficients and a scale mask
    // relative to a key (0..1000 each, 1000 = unchanged level), the key, the
    // choice to adopt a detected key, and the derived effective gains.
    class TEqualizerSettings : public TXMLSerial
    {
    public:
        static const char* const cszSignature;  // "EQ"

        // The registry's template block: all coefficients and gains 1000,
        // C major, recognized key not used.
        TEqualizerSettings();
        TEqualizerSettings(const TEqualizerSettings&) = default;
        TEqualizerSettings& operator=(const TEqualizerSettings&) = default;

        // Checks every coefficient (pitch first, then mask; std::range_error
        // on the first outside 0..1000), then recomputes the effective gains
        // from the stored key. A failed check leaves the gains alone.
        void updateFrequencyArray();
        // Effective gains as if the key were the given one; no checks, key
        // items unchanged.
        void setFrequencyArrayForTonality(int tonality, bool major);
        // Adopts the key when Equalizer_UseRecognizedKey is set (range
        // checked), then recomputes the gains from the stored key.
        void setTonalityIfNeeded(int tonality, bool major);
        // Mask to 1000, then updateFrequencyArray().
        void resetScaleMask();

        // Element "EQ": Version, the three items, child "Pitch" (N0..N83)
        // and child "ScaleMask" (D0..D11). Effective gains are not stored.
        void toXMLNode(TiXmlElement& element) const override;
        // Resets to the defaults, then reads what is present; coefficients
        // are range checked at the end, after all have been stored.
        void fromXMLNode(const TiXmlElement& element) override;
        // An equalizer preset: a small record.
        XMLNesting::Limits xmlLimits() const override { return XMLNesting::kRecordLimits; }

        // gain = mask[(s + key - tonality + 12) mod 12] * pitch[key] / 1000,
        // s = 9 for a minor key (its relative major's tonic), 0 for major.
        static int effectiveGain(const std::array<int, kScaleSteps>& mask, int pitch, int key,
                                 int tonality, bool major);

        std::array<int, kKeyCount> pitchCoefficients{};
        std::array<int, kScaleSteps> scaleMask{};  // index: semitones above the reference tonic
        TDataItem Equalizer_UseRecognizedKey;
        TDataItem Equalizer_Tonality;  // 0 = C .. 11 = B
        TDataItem Equalizer_Major;     // 1 major, 0 minor
        std::array<int, kKeyCount> frequencyArray{};  // effective gains, 0..1000

    private:
        friend class TDataItemMaster;
        friend class halgdat;
        struct TemplateTag {};
        explicit TEqualizerSettings(TemplateTag) {}
        void computeGains(int tonality, bool major);
    };

    // A copy of the registry's template: every item at its default, onset
    // set "Layer.mts", equalizer at its defaults.
    halgdat();
    halgdat(const halgdat& other);
    halgdat& operator=(const halgdat& other) { return copySettingItems(other); }
    ~halgdat() override = default;

    // Full copy, block by block (no range checks).
    halgdat& copySettingItems(const halgdat& other);
    // The 13 pitch items, the onset set name and sensitivity, then the drum
    // detection items.
    void copyPitchItems(const halgdat& other);
    // The 14 drum detection items.
    void copyDrumDetectionItems(const halgdat& other);

    // Element "halgdat": Version, the 45 items in byte-wise name order,
    // "Pitch.Onsets.SetName", then the "EQ" child.
    void toXMLNode(TiXmlElement& element) const override;
    // Resets to the defaults, then reads the items present (range checked,
    // in name order; the first out-of-range value throws and stops).
    void fromXMLNode(const TiXmlElement& element) override;
    // The "Settings" value and the presets: a small record.
    XMLNesting::Limits xmlLimits() const override { return XMLNesting::kRecordLimits; }

    // Whether a transcription should first detect the global tuning.
    bool NeedToDetectGlobalTuning() const;
    // The 84 effective equalizer gains computed from the equalizer's
    // coefficients and key (the stored gains are not used).
    void readfreqcorr(int* gains) const;

    // pitch
    TDataItem Pitch_Method;
    TDataItem Pitch_TimeTick;  // milliseconds
    TDataItem Pitch_Veltrin_Sensitivity;
    TDataItem Pitch_Veltrin_HarmonicsFiltering;
    TDataItem Pitch_Veltrin_VibratoSuppression;
    TDataItem Pitch_FFT_BassShift;
    TDataItem Pitch_Sensors_BassShift;
    TDataItem Pitch_AdvSensors_BassShift;
    TDataItem Pitch_AdvSensors_AutoTune;
    TDataItem Pitch_AdvSensors_HarmFilter;
    TDataItem Pitch_AdvSensors_Monophonic;
    TDataItem Pitch_Correlators_BassShift;
    TDataItem Pitch_Correlators_AutoTune;
    // onsets
    std::string Pitch_Onsets_SetName;
    TDataItem Pitch_Onsets_Sensitivity;
    // drums
    TDataItem Pitch_Drums_DiffInstruments;
    TDataItem Pitch_Drums_DiffVelocity;
    TDataItem Pitch_Drums_Sensitivity;
    TDataItem Pitch_Drums_LowMarginKey;
    TDataItem Pitch_Drums_HighMarginKey;
    TDataItem Pitch_Drums_Low_Detect;
    TDataItem Pitch_Drums_Low_Instrument;  // 0 = MIDI note 35
    TDataItem Pitch_Drums_Low_Boost;
    TDataItem Pitch_Drums_Medium_Detect;
    TDataItem Pitch_Drums_Medium_Instrument;
    TDataItem Pitch_Drums_Medium_Boost;
    TDataItem Pitch_Drums_High_Detect;
    TDataItem Pitch_Drums_High_Instrument;
    TDataItem Pitch_Drums_High_Boost;
    // equalizer
    TEqualizerSettings Equalizer;
    // notes
    TDataItem Notes_Method;
    TDataItem Notes_MinDuration;  // milliseconds
    TDataItem Notes_MinVelocity;
    TDataItem Notes_SingleTrack;
    TDataItem Notes_VelocityRange;
    TDataItem Notes_MusicPatch;
    // The note limit of the retired note determination method 1: not
    // registered, not stored in XML, copied with the notes block.
    int Notes_LegacyPolyphony = 6;
    TDataItem Notes_Peak_Polyphony;
    TDataItem Notes_UseOnsetDetector;
    // tuning
    TDataItem Tuning_DetectGlobal;
    TDataItem Tuning_ManualTuning;  // cents
    TDataItem Tuning_DetectGlobalIfLocalUsed;
    // MIDI
    TDataItem MIDI_Tempo;  // quarter notes per minute
    TDataItem MIDI_MetreUp;
    TDataItem MIDI_MetreDown;  // power of two
    TDataItem MIDI_Key;        // sharps, negative for flats
    TDataItem MIDI_Minor;
    TDataItem MIDI_AutoDetermineKey;

private:
    friend class TDataItemMaster;
    struct TemplateTag {};
    explicit halgdat(TemplateTag) : Equalizer(TEqualizerSettings::TemplateTag{}) {}
};

// The registry of item definitions, the template record, and where each
// named item lives. One instance, never destroyed.
class TDataItemMaster
{
public:
    using ItemPlace = TDataItem halgdat::*;
    using EqualizerItemPlace = TDataItem halgdat::TEqualizerSettings::*;

    // The registry, built on first use.
    static TDataItemMaster& instance();

    // An empty error text becomes "Error in parameter <name>" (translated).
    void registerDefinition(TDataItem& item, const std::string& name, int def, int min, int max,
                            std::string errorText);
    void registerItem(ItemPlace place, const std::string& name, int def, int min, int max,
                      const std::string& errorText);
    void registerEqualizerItem(EqualizerItemPlace place, const std::string& name, int def, int min,
                               int max, const std::string& errorText);

    void writeDataItems(const halgdat* data, TiXmlElement& element) const;
    void writeDataItems(const halgdat::TEqualizerSettings* data, TiXmlElement& element) const;
    void readDataItems(halgdat* data, const TiXmlElement& element) const;
    void readDataItems(halgdat::TEqualizerSettings* data, const TiXmlElement& element) const;

    std::map<std::string, TDataItemDefinition> definitions;
    halgdat templateRecord{halgdat::TemplateTag{}};
    std::map<std::string, ItemPlace> itemPlaces;
    std::map<std::string, EqualizerItemPlace> equalizerItemPlaces;

private:
    TDataItemMaster();
};

// Null until the first halgdat or TEqualizerSettings is constructed.
extern TDataItemMaster* DataItemMaster;

// The 14 drum detection items of `source` into `destination` (what the drum
// detection dialog edits); the other items stay.
void copyDrumDetectionItems(halgdat& destination, const halgdat& source);
// The same from a temporary that is thrown away afterwards.
void assignDrumDetectionItems(halgdat& destination, halgdat&& source);

namespace Data {
// The current recognition parameters.
extern halgdat AlgorithmSettings;
}  // namespace Data
