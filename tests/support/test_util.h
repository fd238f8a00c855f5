// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ruvo::test {

// A fresh, empty folder below the process's private folder, ending in '/'.
std::string scratchDir(const std::string& name);

// Puts a variable of the program back as it was when the scope ends, also
// after a failed assertion: no later test sees what this one changed.
template <class T>
class Restored
{
public:
    explicit Restored(T& variable) : mVariable(variable), mSaved(variable) {}
    ~Restored() { mVariable = mSaved; }
    Restored(const Restored&) = delete;
    Restored& operator=(const Restored&) = delete;

private:
    T& mVariable;
    T mSaved;
};

// Path of a file kept in tests/data.
std::string dataPath(const std::string& name);

// Whole-file helpers; readFile gives an empty vector when the file is missing.
void writeFile(const std::string& path, const std::string& bytes);
std::vector<char> readFile(const std::string& path);
// The whole file as text; empty when the file is missing.
std::string readText(const std::string& path);

// The bytes of the FLAC file `flac` that the flac program makes of the WAV
// file `wav` (at -5, with `options` besides); empty when it fails.
std::string encodeFlac(const std::string& wav, const std::string& flac, const std::string& options = "");

// The offset of the first frame of the FLAC `flac`: past "fLaC" and its
// metadata blocks.
std::size_t flacFirstFrame(const std::string& flac);

// The little-endian 32-bit number at byte `at` (a size in a WAV header);
// throws std::out_of_range when the bytes end before its last byte.
std::uint32_t readLe32(const std::string& bytes, std::size_t at);
std::uint32_t readLe32(const std::vector<char>& bytes, std::size_t at);

// The folder `name` below `tempDir` as a process of the program leaves it
// when it has ended: private to the user, with a lock file that nobody
// holds; ends in '/'. Throws when the folder cannot be made.
std::string endedProcessFolder(const std::string& tempDir, const std::string& name);

// A count of this process's input so far, from /proc/self/io by its key
// ("rchar" for the bytes read, "syscr" for the read system calls); -1 where
// the system does not tell it.
long long ioCount(const std::string& key);

// The what() of the exception of type E that f throws, or "<no error>".
// Any other exception passes on (and fails the test).
template <class E = std::exception>
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no error>";
}

// The complete lines the stand-in open program (tests/support/record-open.sh)
// has written to $RUVO_OPEN_LOG so far.
std::vector<std::string> openLog();
// The open program runs detached: waits (up to 10 s) until it has written
// `count` lines, then gives the lines written.
std::vector<std::string> waitForOpenLog(std::size_t count);

}  // namespace ruvo::test
