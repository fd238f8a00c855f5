// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/names.h"

#include <atomic>

#include "foundation/translation.h"

// The sharp and flat tables of one naming differ only at pitch classes 1, 3, 6 and 8 (and also 10
// in the B naming), so every other key gets the same name whichever spelling is asked for.
const char* const NoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "B", "H"};
const char* const NoteFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "B", "H"};
const char* const NoteNamesB[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const NoteFlatNamesB[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

namespace {

// Only this flag is shared between threads, and nothing else is published through it, so relaxed
// loads and stores are enough: a reader sees either the old or the new value.
std::atomic<bool> useNoteForSi{true};

}  // namespace

void setUseNoteforSi(bool useH)
{
    // The next getNoteName call without an explicit useH picks up this value; names already
    // returned as strings keep their old spelling.
    useNoteForSi.store(useH, std::memory_order_relaxed);
}

bool getUseNoteforSi()
{
    return useNoteForSi.load(std::memory_order_relaxed);
}

// The pitch class alone picks the name: 12 and 24 both give "C", with no octave number added.
std::string getNoteName(int i, bool sharp, bool useH)
{
    // C++ % keeps the sign of the dividend, so one modulo could give a negative index; the second
    // step folds it into 0..11, e.g. i = -1: -1 % 12 = -1, +12 = 11, 11 % 12 = 11, and i = 25: 1 +
    // 12 = 13, 13 % 12 = 1.
    const int pc = ((i % 12) + 12) % 12;
    // Example at pitch class 10: the H naming gives "B" for sharp and flat alike, while the B
    // naming gives "A#" for sharp and "Bb" for flat.
    if (useH)
        return sharp ? NoteNames[pc] : NoteFlatNames[pc];
    return sharp ? NoteNamesB[pc] : NoteFlatNamesB[pc];
}

std::string getNoteName(int i, bool sharp)
{
    // The switch is read on every call, so a change made by the GUI thread applies from the next
    // call on.
    return getNoteName(i, sharp, getUseNoteforSi());
}

// Identifiers: 10008 + program, 11200 + (note - 35).
const std::array<const char*, 128>& GMPatchNames()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe. The array index is the program number, so the entries must stay
    // in program order with exactly one per program; with fewer than 128 initialisers, the
    // trailing elements would be null pointers.
    static const std::array<const char*, 128> names = {
        LLL("0 Acoustic Grand Piano", 10008),
        LLL("1 Bright Acoustic Piano", 10009),
        LLL("2 Electric Grand Piano", 10010),
        LLL("3 Honky-tonk Piano", 10011),
        LLL("4 Rhodes Piano", 10012),
        LLL("5 Chorused Piano", 10013),
        LLL("6 Harpsichord", 10014),
        LLL("7 Clavinet", 10015),
        LLL("8 Celesta", 10016),
        LLL("9 Glockenspiel", 10017),
        LLL("10 Music Box", 10018),
        LLL("11 Vibraphone", 10019),
        LLL("12 Marimba", 10020),
        LLL("13 Xylophone", 10021),
        LLL("14 Tubular Bells", 10022),
        LLL("15 Dulcimer", 10023),
        LLL("16 Hammond Organ", 10024),
        LLL("17 Percussive Organ", 10025),
        LLL("18 Rock Organ", 10026),
        LLL("19 Church Organ", 10027),
        LLL("20 Reed Organ", 10028),
        LLL("21 Accordion", 10029),
        LLL("22 Harmonica", 10030),
        LLL("23 Tango Accordion", 10031),
        LLL("24 Acoustic Guitar (nylon)", 10032),
        LLL("25 Acoustic Guitar (steel)", 10033),
        LLL("26 Electric Guitar (jazz)", 10034),
        LLL("27 Electric Guitar (clean)", 10035),
        LLL("28 Electric Guitar (muted)", 10036),
        LLL("29 Overdriven Guitar", 10037),
        LLL("30 Distortion Guitar", 10038),
        LLL("31 Guitar Harmonics", 10039),
        LLL("32 Acoustic Bass", 10040),
        LLL("33 Electric Bass (finger)", 10041),
        LLL("34 Electric Bass (pick)", 10042),
        LLL("35 Fretless Bass", 10043),
        LLL("36 Slap Bass 1", 10044),
        LLL("37 Slap Bass 2", 10045),
        LLL("38 Synth Bass 1", 10046),
        LLL("39 Synth Bass 2", 10047),
        LLL("40 Violin", 10048),
        LLL("41 Viola", 10049),
        LLL("42 Cello", 10050),
        LLL("43 Contrabass", 10051),
        LLL("44 Tremolo Strings", 10052),
        LLL("45 Pizzicato Strings", 10053),
        LLL("46 Orchestral Harp", 10054),
        LLL("47 Timpani", 10055),
        LLL("48 String Ensemble 1", 10056),
        LLL("49 String Ensemble 2", 10057),
        LLL("50 SynthStrings 1", 10058),
        LLL("51 SynthStrings 2", 10059),
        LLL("52 Choir Aahs", 10060),
        LLL("53 Voice Oohs", 10061),
        LLL("54 Synth Voice", 10062),
        LLL("55 Orchestra Hit", 10063),
        LLL("56 Trumpet", 10064),
        LLL("57 Trombone", 10065),
        LLL("58 Tuba", 10066),
        LLL("59 Muted Trumpet", 10067),
        LLL("60 French Horn", 10068),
        LLL("61 Brass Section", 10069),
        LLL("62 Synth Brass 1", 10070),
        LLL("63 Synth Brass 2", 10071),
        LLL("64 Soprano Sax", 10072),
        LLL("65 Alto Sax", 10073),
        LLL("66 Tenor Sax", 10074),
        LLL("67 Baritone Sax", 10075),
        LLL("68 Oboe", 10076),
        LLL("69 English Horn", 10077),
        LLL("70 Bassoon", 10078),
        LLL("71 Clarinet", 10079),
        LLL("72 Piccolo", 10080),
        LLL("73 Flute", 10081),
        LLL("74 Recorder", 10082),
        LLL("75 Pan Flute ", 10083),
        LLL("76 Bottle Blow", 10084),
        LLL("77 Shakuhachi", 10085),
        LLL("78 Whistle", 10086),
        LLL("79 Ocarina", 10087),
        LLL("80 Lead 1 (square)", 10088),
        LLL("81 Lead 2 (sawtooth)", 10089),
        LLL("82 Lead 3 (calliope lead)", 10090),
        LLL("83 Lead 4 (chiff lead)", 10091),
        LLL("84 Lead 5 (charang)", 10092),
        LLL("85 Lead 6 (voice)", 10093),
        LLL("86 Lead 7 (fifths)", 10094),
        LLL("87 Lead 8 (bass + lead)", 10095),
        LLL("88 Pad 1 (new age)", 10096),
        LLL("89 Pad 2 (warm)", 10097),
        LLL("90 Pad 3 (polysynth)", 10098),
        LLL("91 Pad 4 (choir)", 10099),
        LLL("92 Pad 5 (bowed)", 10100),
        LLL("93 Pad 6 (metallic)", 10101),
        LLL("94 Pad 7 (halo)", 10102),
        LLL("95 Pad 8 (sweep)", 10103),
        LLL("96 FX 1 (rain)", 10104),
        LLL("97 FX 2 (soundtrack)", 10105),
        LLL("98 FX 3 (crystal)", 10106),
        LLL("99 FX 4 (atmosphere)", 10107),
        LLL("100 FX 5 (brightness)", 10108),
        LLL("101 FX 6 (goblins)", 10109),
        LLL("102 FX 7 (echoes)", 10110),
        LLL("103 FX 8 (sci-fi)", 10111),
        LLL("104 Sitar", 10112),
        LLL("105 Banjo", 10113),
        LLL("106 Shamisen", 10114),
        LLL("107 Koto", 10115),
        LLL("108 Kalimba", 10116),
        LLL("109 Bagpipe", 10117),
        LLL("110 Fiddle", 10118),
        LLL("111 Shanai", 10119),
        LLL("112 Tinkle Bell", 10120),
        LLL("113 Agogo", 10121),
        LLL("114 Steel Drums", 10122),
        LLL("115 Woodblock", 10123),
        LLL("116 Taiko Drum", 10124),
        LLL("117 Melodic Tom", 10125),
        LLL("118 Synth Drum", 10126),
        LLL("119 Reverse Cymbal", 10127),
        LLL("120 Guitar Fret Noise", 10128),
        LLL("121 Breath Noise", 10129),
        LLL("122 Seashore", 10130),
        LLL("123 Bird Tweet", 10131),
        LLL("124 Telephone Ring", 10132),
        LLL("125 Helicopter", 10133),
        LLL("126 Applause", 10134),
        LLL("127 Gunshot", 10135),
    };
    // Later calls return this same array without calling LLL again, so each name is fetched from
    // the translator once.
    return names;
}

// The array must contain exactly 47 entries, one for each note from 35 to 81 (81 - 35 + 1 = 47),
// indexed by note minus GMDrumFirstNote; for example, note 42 gives index 7, "42 Closed Hi-hat". A
// note outside 35..81 has no entry, so callers must check the range before indexing.
const std::array<const char*, 47>& GMDrumNames()
{
    // Built once on the first call, like the patch table; the entries follow the note order, so
    // inserting or removing one would shift every later name onto the wrong note.
    static const std::array<const char*, 47> names = {
        LLL("35 Acoustic Bass Drum", 11200),
        LLL("36 Bass Drum 1", 11201),
        LLL("37 Side Stick", 11202),
        LLL("38 Acoustic Snare", 11203),
        LLL("39 Hand Clap", 11204),
        LLL("40 Electric Snare", 11205),
        LLL("41 Low Floor Tom", 11206),
        LLL("42 Closed Hi-hat", 11207),
        LLL("43 High Floor Tom", 11208),
        LLL("44 Pedal Hi-hat", 11209),
        LLL("45 Low Tom", 11210),
        LLL("46 Open Hi-hat", 11211),
        LLL("47 Low-mid Tom", 11212),
        LLL("48 High-mid Tom", 11213),
        LLL("49 Crash Cymbal 1", 11214),
        LLL("50 High Tom", 11215),
        LLL("51 Ride Cymbal 1", 11216),
        LLL("52 Chinese Cymbal", 11217),
        LLL("53 Ride Bell", 11218),
        LLL("54 Tambourine", 11219),
        LLL("55 Splash Cymbal", 11220),
        LLL("56 Cowbell", 11221),
        LLL("57 Crash Cymbal 2", 11222),
        LLL("58 Vibraslap", 11223),
        LLL("59 Ride Cymbal 2", 11224),
        LLL("60 High Bongo", 11225),
        LLL("61 Low Bongo", 11226),
        LLL("62 Mute High Conga", 11227),
        LLL("63 Open High Conga", 11228),
        LLL("64 Low Conga", 11229),
        LLL("65 High Timbale", 11230),
        LLL("66 Low Timbale", 11231),
        LLL("67 High Agogo", 11232),
        LLL("68 Low Agogo", 11233),
        LLL("69 Casaba", 11234),
        LLL("70 Maracas", 11235),
        LLL("71 Short Whistle", 11236),
        LLL("72 Long Whistle", 11237),
        LLL("73 Short Guiro", 11238),
        LLL("74 Long Guiro", 11239),
        LLL("75 Claves", 11240),
        LLL("76 High Wood Block", 11241),
        LLL("77 Low Wood Block", 11242),
        LLL("78 Mute Cuica", 11243),
        LLL("79 Open Cuica", 11244),
        LLL("80 Mute Triangle", 11245),
        LLL("81 Open Triangle", 11246),
    };
    return names;
}
