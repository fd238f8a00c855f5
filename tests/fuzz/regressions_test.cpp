// Every input that once broke a reader (kept in
// tests/data/fuzz-regressions/<harness>/) runs through its harness again,
// without the fuzzing build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(FuzzRegressions, BinaryRecords)
{
    runAll("records", &ruvo::fuzz::binaryRecords, 1);
}
