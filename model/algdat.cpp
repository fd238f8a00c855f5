// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/algdat.h"

#include <stdexcept>

#include "foundation/translation.h"

namespace {

// The registered items of halgdat, block by block in member order, with
// default, minimum and maximum.
struct ItemSpec
{
    // Pointer to the TDataItem member of halgdat that the entry stands for; registerItem records
    // it under `name`, and copyItems reads and writes through it on both records.
    TDataItem halgdat::*place;
    const char* name;
    // `def` goes into the template record; `min` and `max` are the inclusive bounds that
    // TDataItem::operator=(int) enforces, so a value read from XML outside them throws.
    int def;
    int min;
    int max;
};

// Copied first by copyPitchItems, ahead of the set name and the onset and drum blocks.
const ItemSpec kPitchItems[] = {
    {&halgdat::Pitch_Method, "Pitch.Method", 10, 1, 10},
    {&halgdat::Pitch_TimeTick, "Pitch.TimeTick", 10, 7, 200},
    {&halgdat::Pitch_Veltrin_Sensitivity, "Pitch.Veltrin.Sensitivity", 50, 0, 100},
    {&halgdat::Pitch_Veltrin_HarmonicsFiltering, "Pitch.Veltrin.HarmonicsFiltering", 60, 0, 100},
    {&halgdat::Pitch_Veltrin_VibratoSuppression, "Pitch.Veltrin.VibratoSuppression", 60, 0, 100},
    {&halgdat::Pitch_FFT_BassShift, "Pitch.FFT.BassShift", 60, 0, 100},
    {&halgdat::Pitch_Sensors_BassShift, "Pitch.Sensors.BassShift", 0, 0, 100},
    {&halgdat::Pitch_AdvSensors_BassShift, "Pitch.AdvSensors.BassShift", 0, 0, 100},
    {&halgdat::Pitch_AdvSensors_AutoTune, "Pitch.AdvSensors.AutoTune", 1, 0, 1},
    {&halgdat::Pitch_AdvSensors_HarmFilter, "Pitch.AdvSensors.HarmFilter", 1, 0, 1},
    {&halgdat::Pitch_AdvSensors_Monophonic, "Pitch.AdvSensors.Monophonic", 0, 0, 1},
    {&halgdat::Pitch_Correlators_BassShift, "Pitch.Correlators.BassShift", 0, 0, 100},
    {&halgdat::Pitch_Correlators_AutoTune, "Pitch.Correlators.AutoTune", 0, 0, 1},
};

// A block of its own so that copyPitchItems can copy Pitch_Onsets_SetName between the pitch items
// and this one.
const ItemSpec kOnsetItems[] = {
    {&halgdat::Pitch_Onsets_Sensitivity, "Pitch.Onsets.Sensitivity", 800, 1, 1000},
};

// A separate block so copyDrumDetectionItems can copy drum detection alone, without the pitch and
// onset items.
const ItemSpec kDrumItems[] = {
    {&halgdat::Pitch_Drums_DiffInstruments, "Pitch.Drums.DiffInstruments", 1, 0, 1},
    {&halgdat::Pitch_Drums_DiffVelocity, "Pitch.Drums.DiffVelocity", 1, 0, 1},
    {&halgdat::Pitch_Drums_Sensitivity, "Pitch.Drums.Sensitivity", 50, 0, 100},
    {&halgdat::Pitch_Drums_LowMarginKey, "Pitch.Drums.LowMarginKey", 32, 0, 83},
    {&halgdat::Pitch_Drums_HighMarginKey, "Pitch.Drums.HighMarginKey", 72, 0, 83},
    {&halgdat::Pitch_Drums_Low_Detect, "Pitch.Drums.Low.Detect", 1, 0, 1},
    {&halgdat::Pitch_Drums_Low_Instrument, "Pitch.Drums.Low.Instrument", 1, 0, 46},
    {&halgdat::Pitch_Drums_Low_Boost, "Pitch.Drums.Low.Boost", 0, -80, 80},
    {&halgdat::Pitch_Drums_Medium_Detect, "Pitch.Drums.Medium.Detect", 1, 0, 1},
    {&halgdat::Pitch_Drums_Medium_Instrument, "Pitch.Drums.Medium.Instrument", 3, 0, 46},
    {&halgdat::Pitch_Drums_Medium_Boost, "Pitch.Drums.Medium.Boost", 0, -80, 80},
    {&halgdat::Pitch_Drums_High_Detect, "Pitch.Drums.High.Detect", 1, 0, 1},
    {&halgdat::Pitch_Drums_High_Instrument, "Pitch.Drums.High.Instrument", 7, 0, 46},
    {&halgdat::Pitch_Drums_High_Boost, "Pitch.Drums.High.Boost", 30, -80, 80},
};

// Notes, tuning and MIDI: copied together after the equalizer block.
const ItemSpec kNotesTuningMidiItems[] = {
    {&halgdat::Notes_Method, "Notes.Method", 2, 1, 2},
    {&halgdat::Notes_MinDuration, "Notes.MinDuration", 40, 7, 2000},
    {&halgdat::Notes_MinVelocity, "Notes.MinVelocity", 15, 1, 127},
    {&halgdat::Notes_SingleTrack, "Notes.SingleTrack", 0, 0, 1},
    {&halgdat::Notes_VelocityRange, "Notes.VelocityRange", 0, -15, 15},
    {&halgdat::Notes_MusicPatch, "Notes.MusicPatch", 0, 0, 127},
    {&halgdat::Notes_Peak_Polyphony, "Notes.Peak.Polyphony", 6, 1, 18},
    {&halgdat::Notes_UseOnsetDetector, "Notes.UseOnsetDetector", 0, 0, 1},
    {&halgdat::Tuning_DetectGlobal, "Tuning.DetectGlobal", 1, 0, 1},
    {&halgdat::Tuning_ManualTuning, "Tuning.ManualTuning", 0, -50, 50},
    {&halgdat::Tuning_DetectGlobalIfLocalUsed, "Tuning.DetectGlobalIfLocalUsed", 0, 0, 1},
    {&halgdat::MIDI_Tempo, "MIDI.Tempo", 120, 30, 250},
    {&halgdat::MIDI_MetreUp, "MIDI.MetreUp", 4, 1, 32},
    {&halgdat::MIDI_MetreDown, "MIDI.MetreDown", 2, 0, 4},
    {&halgdat::MIDI_Key, "MIDI.Key", 0, -7, 7},
    {&halgdat::MIDI_Minor, "MIDI.Minor", 0, 0, 1},
    {&halgdat::MIDI_AutoDetermineKey, "MIDI.AutoDetermineKey", 1, 0, 1},
};

// Same shape as ItemSpec, but the member pointer points into TEqualizerSettings; these items are
// registered through registerEqualizerItem and, when copying, travel with the whole Equalizer
// member rather than through copyItems.
struct EqualizerItemSpec
{
    TDataItem halgdat::TEqualizerSettings::*place;
    const char* name;
    int def;
    int min;
    int max;
};

const EqualizerItemSpec kEqualizerItems[] = {
    {&halgdat::TEqualizerSettings::Equalizer_UseRecognizedKey, "Equalizer.UseRecognizedKey", 0, 0, 1},
    {&halgdat::TEqualizerSettings::Equalizer_Tonality, "Equalizer.Tonality", 0, 0, 11},
    {&halgdat::TEqualizerSettings::Equalizer_Major, "Equalizer.Major", 1, 0, 1},
};

// The loop binds each element as an ItemSpec, so `Items` has to be an array of ItemSpec;
// kEqualizerItems cannot be passed here.
template <typename Items>
void copyItems(const Items& items, halgdat& to, const halgdat& from)
{
    for (const ItemSpec& item : items)
        to.*item.place = from.*item.place;  // name and value, unchecked
}

}  // namespace

// Null until TDataItemMaster::instance() is first called, which sets it as it builds the one
// registry.
TDataItemMaster* DataItemMaster = nullptr;

namespace {

// Looks up the translated text each time an error is thrown, not when the registry is built.
std::string parameterError(const std::string& name)
{
    return std::string(LLL("Error in parameter", 11490)) + " " + name;
}

}  // namespace

namespace Data {
// A global halgdat: its constructor calls TDataItemMaster::instance(), so the registry exists by
// the time this global has been initialised.
halgdat AlgorithmSettings;
}  // namespace Data

// Element name written by toXMLNode; fromXMLNode refuses any root element whose name differs.
const char* const halgdat::cszSignature = "halgdat";

// ---------------------------------------------------------------- TDataItem

TDataItem& TDataItem::operator=(int v)
{
    // Looks up bounds by the item's own name, so only items given a name by registerDefinition can
    // be assigned. For example, MIDI.Tempo = 20 is below its minimum of 30 and throws range_error
    // with `value` unchanged.
    const TDataItemMaster& master = TDataItemMaster::instance();
    const auto it = master.definitions.find(name);
    if (it == master.definitions.end())
        throw std::range_error(parameterError(name));
    const TDataItemDefinition& def = it->second;
    if (v < def.minimum || v > def.maximum)
        throw std::range_error(def.errorText.empty() ? parameterError(name) : def.errorText);
    value = v;
    return *this;
}

// Stores 0 or 1 directly, with no registry lookup and no range check.
TDataItem& TDataItem::operator=(bool b)
{
    value = b ? 1 : 0;
    return *this;
}

// ----------------------------------------------------------- TDataItemMaster

TDataItemMaster& TDataItemMaster::instance()
{
    // Built once, during static initialisation in practice; never destroyed.
    static TDataItemMaster* const master = DataItemMaster = new TDataItemMaster();
    return *master;
}

// Fills the name-keyed maps and the template record that every default-constructed halgdat copies,
// then gives the template the fields that have no registry entry.
TDataItemMaster::TDataItemMaster()
{
    // Definition order has no visible effect: every map is ordered by name.
    auto registerBlock = [this](const auto& items) {
        for (const ItemSpec& s : items)
            registerItem(s.place, s.name, s.def, s.min, s.max, std::string());
    };
    registerBlock(kPitchItems);
    registerBlock(kOnsetItems);
    registerBlock(kDrumItems);
    registerBlock(kNotesTuningMidiItems);
    for (const EqualizerItemSpec& s : kEqualizerItems)
        registerEqualizerItem(s.place, s.name, s.def, s.min, s.max, std::string());

    templateRecord.Pitch_Onsets_SetName = "Layer.mts";
    templateRecord.Notes_LegacyPolyphony = 6;
    halgdat::TEqualizerSettings& eq = templateRecord.Equalizer;
    // The three equalizer arrays hold 1000 in every slot before updateFrequencyArray runs last.
    eq.pitchCoefficients.fill(1000);
    eq.scaleMask.fill(1000);
    eq.frequencyArray.fill(1000);
    eq.updateFrequencyArray();
}

// Registering a name a second time replaces its earlier definition, because map operator[]
// overwrites the entry.
void TDataItemMaster::registerDefinition(TDataItem& item, const std::string& name, int def, int min,
                                         int max, std::string errorText)
{
    // An empty text means the common one, looked up when it is thrown: the
    // registry is built by a global's initialiser, before the interface
    // language is known.
    definitions[name] = TDataItemDefinition{def, min, max, std::move(errorText)};
    // The template item takes its name and default here; operator=(int) later uses that name to
    // find these bounds.
    item.init(name, def);
}

void TDataItemMaster::registerItem(ItemPlace place, const std::string& name, int def, int min, int max,
                                   const std::string& errorText)
{
    // The place is recorded under the same name, so writeDataItems and readDataItems reach exactly
    // the items registered here.
    registerDefinition(templateRecord.*place, name, def, min, max, errorText);
    itemPlaces[name] = place;
}

void TDataItemMaster::registerEqualizerItem(EqualizerItemPlace place, const std::string& name, int def,
                                            int min, int max, const std::string& errorText)
{
    registerDefinition(templateRecord.Equalizer.*place, name, def, min, max, errorText);
    equalizerItemPlaces[name] = place;
}

// One integer attribute per registered item, written in the maps' name order.
void TDataItemMaster::writeDataItems(const halgdat* data, TiXmlElement& element) const
{
    for (const auto& [name, place] : itemPlaces)
        element.SetAttribute(name, (data->*place).value);
}

void TDataItemMaster::writeDataItems(const halgdat::TEqualizerSettings* data, TiXmlElement& element) const
{
    for (const auto& [name, place] : equalizerItemPlaces)
        element.SetAttribute(name, (data->*place).value);
}

// An attribute that is missing or does not parse keeps the current value. A parsed value goes
// through operator=(int), so "Notes.MinVelocity"="200" (maximum 127) throws range_error, leaving
// the items before it in name order already set.
void TDataItemMaster::readDataItems(halgdat* data, const TiXmlElement& element) const
{
    for (const auto& [name, place] : itemPlaces) {
        int v = 0;
        if (XMLValues::queryIntAttribute(element, name.c_str(), v))
            data->*place = v;
    }
}

void TDataItemMaster::readDataItems(halgdat::TEqualizerSettings* data, const TiXmlElement& element) const
{
    for (const auto& [name, place] : equalizerItemPlaces) {
        int v = 0;
        if (XMLValues::queryIntAttribute(element, name.c_str(), v))
            data->*place = v;
    }
}

// ------------------------------------------------------------------ halgdat

halgdat::halgdat()
{
    // Every new record starts as a copy of the registry's template record.
    copySettingItems(TDataItemMaster::instance().templateRecord);
}

halgdat::halgdat(const halgdat& other) : TXMLSerial()
{
    // Builds the registry if no halgdat has been made yet, which the default constructor also does
    // through templateRecord.
    TDataItemMaster::instance();
    copySettingItems(other);
}

void halgdat::copyDrumDetectionItems(const halgdat& other)
{
    copyItems(kDrumItems, *this, other);
}

void copyDrumDetectionItems(halgdat& destination, const halgdat& source)
{
    destination.copyDrumDetectionItems(source);
}

// The rvalue is only read from; `source` keeps its values.
void assignDrumDetectionItems(halgdat& destination, halgdat&& source)
{
    destination.copyDrumDetectionItems(source);
}

// Order: pitch block, then onset set name, then onset block, then drum block.
void halgdat::copyPitchItems(const halgdat& other)
{
    copyItems(kPitchItems, *this, other);
    Pitch_Onsets_SetName = other.Pitch_Onsets_SetName;
    copyItems(kOnsetItems, *this, other);
    copyDrumDetectionItems(other);
}

halgdat& halgdat::copySettingItems(const halgdat& other)
{
    // Copying a record onto itself does nothing.
    if (this == &other)
        return *this;
    copyPitchItems(other);
    // Coefficients, key items and effective gains as they stand.
    Equalizer = other.Equalizer;
    copyItems(kNotesTuningMidiItems, *this, other);
    Notes_LegacyPolyphony = other.Notes_LegacyPolyphony;
    return *this;
}

// Writes the root element as "halgdat" with Version 1, the registered items and the set name, then
// adds one child element that Equalizer fills and renames.
void halgdat::toXMLNode(TiXmlElement& element) const
{
    element.SetValue(cszSignature);
    element.SetAttribute("Version", 1);
    TDataItemMaster::instance().writeDataItems(this, element);
    element.SetAttribute("Pitch.Onsets.SetName", Pitch_Onsets_SetName);
    TiXmlElement eq("Noname");
    Equalizer.toXMLNode(eq);
    element.InsertEndChild(eq);
}

// Resets to the template first, so any attribute or child missing from the element reads as its
// default.
void halgdat::fromXMLNode(const TiXmlElement& element)
{
    if (element.ValueStr() != cszSignature)
        throw std::runtime_error(LLL("Recognition Settings data is damaged.", 10003));
    *this = halgdat();
    // "Version" is read and ignored: every stored version reads alike.
    TDataItemMaster::instance().readDataItems(this, element);
    // When the attribute is absent, the template's "Layer.mts" stays.
    if (const std::string* setName = element.Attribute(std::string("Pitch.Onsets.SetName")))
        Pitch_Onsets_SetName = *setName;
    // Only the first child with the equalizer's element name is read; without one, the equalizer
    // keeps its defaults.
    if (const TiXmlElement* eq = element.FirstChildElement(TEqualizerSettings::cszSignature))
        Equalizer.fromXMLNode(*eq);
}

// Example: with global detection on, IfLocalUsed 0, Pitch_Method 5 and Correlators_AutoTune 1, the
// result is false; with AutoTune 0 it reaches the final true. Method 9 gives false whatever its
// auto-tune items hold.
bool halgdat::NeedToDetectGlobalTuning() const
{
    if (Tuning_DetectGlobal == 0)
        return false;
    if (Tuning_DetectGlobalIfLocalUsed != 0)
        return true;
    if (Pitch_Method == 5 && Pitch_Correlators_AutoTune != 0)
        return false;
    if (Pitch_Method == 3 && Pitch_AdvSensors_AutoTune != 0)
        return false;
    if (Pitch_Method == 9)
        return false;
    return true;
}

// `gains` must hold kKeyCount ints. Each key's gain comes from its pitch coefficient together with
// the scale mask, tonality and major flag.
void halgdat::readfreqcorr(int* gains) const
{
    for (int key = 0; key < kKeyCount; ++key)
        gains[key] = TEqualizerSettings::effectiveGain(Equalizer.scaleMask, Equalizer.pitchCoefficients[key],
                                                       key, Equalizer.Equalizer_Tonality,
                                                       Equalizer.Equalizer_Major != 0);
}
