// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_util.h"

#include "tests/support/test_env.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace ruvo::test {

std::string scratchDir(const std::string& name)
{
    // The folder path always ends in '/', so callers can append file names directly; for example,
    // name "wav" gives processDir() + "scratch/wav/".
    const std::string dir = processDir() + "scratch/" + name + "/";
    // Removal reports errors through ec instead of throwing, so a folder that does not exist yet
    // is not an error.
    std::error_code ec;
    // Without the slash: a link a test left in its place goes, not what it
    // points to.
    std::filesystem::remove_all(dir.substr(0, dir.size() - 1), ec);
    // Unlike the removal above, this call throws when the folder cannot be made, so a test never
    // gets a path that is missing.
    std::filesystem::create_directories(dir);
    return dir;
}

std::string dataPath(const std::string& name)
{
    return std::string(RUVO_SOURCE_DIR) + "/tests/data/" + name;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // trunc drops any earlier contents, so the file holds exactly `bytes`; a failed open writes
    // nothing and reports nothing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies raw bytes with no whitespace skipping; a stream that did not open
    // yields an empty vector.
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path)
{
    const std::vector<char> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string encodeFlac(const std::string& wav, const std::string& flac, const std::string& options)
{
    // The single quotes keep paths with spaces as one shell word, -f lets flac overwrite an
    // existing output, and -s plus the stderr redirect keep test output quiet.
    const std::string command =
        "flac -s -f -5 " + (options.empty() ? "" : options + " ") + "'" + wav + "' -o '" + flac + "' 2>/dev/null";
    // Any nonzero exit status gives an empty string rather than an exception, so callers check for
    // empty.
    return std::system(command.c_str()) == 0 ? readText(flac) : std::string();
}

std::size_t flacFirstFrame(const std::string& flac)
{
    // Starts past the four-byte "fLaC" marker, at the first metadata block header.
    std::size_t at = 4;
    for (bool last = false; !last && at + 4 <= flac.size();) {
        // The high bit of a block header's first byte marks the last metadata block.
        last = static_cast<unsigned char>(flac[at]) & 0x80;
        // Adds the four header bytes and the 24-bit big-endian block length; for example, a
        // 34-byte STREAMINFO block at offset 4 moves `at` to 42.
        at += 4 + (static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 1])) << 16
                   | static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 2])) << 8
                   | static_cast<unsigned char>(flac[at + 3]));
    }
    return at;
}

namespace {

std::uint32_t le32At(const char* bytes, std::size_t size, std::size_t at)
{
    // Written as size - at < 4 so that at + 4 cannot overflow; at == size passes the first test
    // but fails the second.
    if (at > size || size - at < 4)
        throw std::out_of_range("no 32-bit number at byte " + std::to_string(at) + " of " + std::to_string(size));
    std::uint32_t value = 0;
    // Builds the value from the highest byte down; for example, bytes 01 00 00 00 give 1.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

std::uint32_t readLe32(const std::string& bytes, std::size_t at)
{
    return le32At(bytes.data(), bytes.size(), at);
}

std::uint32_t readLe32(const std::vector<char>& bytes, std::size_t at)
{
    return le32At(bytes.data(), bytes.size(), at);
}

std::string endedProcessFolder(const std::string& tempDir, const std::string& name)
{
    const std::string folder = tempDir + name + "/";
    std::filesystem::create_directories(folder);
    // owner_all replaces all permissions, leaving read, write and execute for the owner only.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // An empty lock file that nobody holds.
    writeFile(folder + ".lock", "");
    return folder;
}

std::vector<std::string> openLog()
{
    std::vector<std::string> lines;
    std::string line;
    // Text after the last '\n' is still being written and is left out until its newline arrives.
    for (char c : readFile(std::getenv("RUVO_OPEN_LOG"))) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

std::vector<std::string> waitForOpenLog(std::size_t count)
{
    // Polls every 10 ms; after the deadline it returns whatever it has, which may be fewer than
    // `count` lines, so callers still check the size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines = openLog();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = openLog();
    }
    return lines;
}

long long ioCount(const std::string& key)
{
    // Each line has the form "key: value"; reading stops at the first line that does not parse,
    // and a file that does not open gives -1.
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == key + ":")
            return value;
    return -1;
}

}  // namespace ruvo::test
