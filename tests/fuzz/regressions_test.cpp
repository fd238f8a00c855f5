// SPDX-License-Identifier: GPL-3.0-or-later
// Every input that once broke a reader (kept in
// tests/data/fuzz-regressions/<harness>/) runs through its harness again,
// without the fuzzing build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "tests/fuzz/harnesses.h"
#include "tests/support/test_util.h"

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

std::vector<std::filesystem::path> inputsOf(const std::string& harness)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = ruvo::test::dataPath("fuzz-regressions/" + harness);
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void runAll(const std::string& harness, Entry entry, std::size_t atLeast)
{
    const std::vector<std::filesystem::path> files = inputsOf(harness);
    EXPECT_GE(files.size(), atLeast) << harness;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

}  // namespace

TEST(FuzzRegressions, MidiReader)
{
    runAll("midi", &ruvo::fuzz::midiReader, 1);
}

TEST(FuzzRegressions, AudioLoader)
{
    runAll("audio", &ruvo::fuzz::audioLoader, 1);
}

TEST(FuzzRegressions, XmlReaders)
{
    runAll("xml", &ruvo::fuzz::xmlReaders, 1);
}

// Every XML reader, given the document `make(root)` for its own root
// element as a text and as a file, answers with its usual refusal; or, for
// the roots `accepted` names, parses it (whatever its content then lacks).
static void expectEveryReaderRefuses(const std::string& folder, const std::function<std::string(const std::string&)>& make,
                                     const std::set<std::string>& accepted = {})
{
    const std::string dir = ruvo::test::scratchDir(folder);
    const std::string textDamaged = LLL("XML string is damaged.", 10224);
    const std::string fileDamaged = LLL("is damaged", 10223);
    const auto check = [&](TXMLSerial& reader, const std::string& root) {
        SCOPED_TRACE(root);
        const std::string text = make(root);
        const std::string path = dir + root + ".xml";
        ruvo::test::writeFile(path, text);
        const std::string fromText = ruvo::test::errorOf<std::runtime_error>([&] { reader.fromXMLString(text); });
        const std::string fromFile = ruvo::test::errorOf<std::runtime_error>([&] { reader.readFromXMLFile(path); });
        if (accepted.count(root)) {
            EXPECT_NE(fromText, textDamaged);
            EXPECT_NE(fromFile, path + " " + fileDamaged);
        } else {
            EXPECT_EQ(fromText, textDamaged);
            EXPECT_EQ(fromFile, path + " " + fileDamaged);
        }
    };
    TNotes notes;
    check(notes, "TNotes");
    halgdat settings;
    check(settings, "halgdat");
    halgdat::TEqualizerSettings equalizer;
    check(equalizer, "EQ");
    HSpectralMatrix spectrogram;
    check(spectrogram, "hfguess");
    TFeatures features;
    check(features, "TFeatures");
}

// A document nested 100,000 elements deep gets each XML reader's usual
// refusal instead of overflowing the stack.
TEST(FuzzRegressions, DeepNestingIsRefusedByEveryReader)
{
    expectEveryReaderRefuses("deep-xml", [](const std::string& root) {
        std::string text = "<" + root + ">";
        for (int i = 0; i < 100000; ++i)
            text += "<a>";
        return text;
    });
}

// An element of 10,000 attributes (99 KB; TinyXML compares each new one
// with all before it: seconds) gets each XML reader's usual refusal before
// TinyXML sees it.
TEST(FuzzRegressions, CrowdedElementsAreRefusedByEveryReader)
{
    std::string attributes;
    for (int i = 0; i < 10000; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    expectEveryReaderRefuses("crowded-xml", [&](const std::string& root) { return "<" + root + attributes + "/>"; });
}

// Each reader takes what its form holds. The recognition settings (the
// "Settings" value, their presets), the equalizer presets and the features
// are small records of some 150 attributes in a few kilobytes: one crowded
// with thousands of attributes (seconds and hundreds of megabytes in
// TinyXML at millions), or megabytes long, is refused before it is parsed.
// The notes document and the spectrogram keep their room (some 400,000
// notes).
TEST(FuzzRegressions, EachReaderHasTheLimitsOfItsForm)
{
    const std::set<std::string> large = {"TNotes", "hfguess"};
    const auto elements = [](const std::string& root, int count, int each) {
        std::string text = "<" + root + ">";
        for (int e = 0; e < count; ++e) {
            text += "<x";
            for (int i = 0; i < each; ++i)
                text += " a" + std::to_string(i) + "=\"1\"";
            text += "/>";
        }
        return text + "</" + root + ">";
    };
    struct Case
    {
        const char* what;
        std::function<std::string(const std::string&)> make;
    };
    const Case cases[] = {
        {"2,000 attributes in twenty elements", [&](const std::string& root) { return elements(root, 20, 100); }},
        {"one element of 200 KB", [](const std::string& root) {
             return "<" + root + " Pitch.Onsets.SetName=\"" + std::string(200 * 1024, 'x') + "\"/>";
         }},
        {"a hundred empty elements of 2 KB of blanks each",
         [](const std::string& root) {
             std::string text = "<" + root + ">";
             for (int i = 0; i < 100; ++i)
                 text += "<x" + std::string(2048, ' ') + "/>";
             return text + "</" + root + ">";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectEveryReaderRefuses("reader-limits", c.make, large);
    }
}

TEST(FuzzRegressions, BinaryRecords)
{
    runAll("records", &ruvo::fuzz::binaryRecords, 1);
}

TEST(FuzzRegressions, TakeNotes)
{
    runAll("takes", &ruvo::fuzz::takeNotes, 2);
}
