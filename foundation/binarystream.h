// SPDX-License-Identifier: GPL-3.0-or-later
// Binary serialisation: an abstract byte output and input, their in-memory
// implementations, and a byte buffer that can be saved to and loaded from a
// file.
//
// Record layout (every binary record of the program): all numbers
// little-endian, no alignment or padding. The signature's characters and a
// NUL, a signed 32-bit version, then the fields in a fixed order: bool and
// 8-bit fields 1 byte, int and enumerations 4 bytes, 64-bit integers and
// doubles 8 bytes, all written raw; strings and byte vectors as an unsigned
// 64-bit length and that many bytes (written not raw, so the stream adds the
// length). A reader reads the same fields in the same order.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/hfilename.h"

namespace Stream {

// A malformed or short record.
class ioexception : public std::exception
{
};

class TMemoryOut;

class TBinaryOut
{
public:
    // raw false: an implementation that keeps records writes the size first.
    virtual void write(const char* data, unsigned long size, bool raw) = 0;
    virtual ~TBinaryOut() = default;

    // The block's bytes, written not raw.
    TBinaryOut& operator<<(const TMemoryOut& block);
};

class TBinaryIn
{
public:
    // Fills exactly `size` bytes or throws ioexception.
    virtual void read(char* data, unsigned long size) = 0;
    virtual ~TBinaryIn() = default;

    // An 8-byte length n, then n bytes. A length beyond what the input still
    // holds is a damaged record: ioexception before anything is allocated.
    TBinaryIn& operator>>(std::string& s);
    TBinaryIn& operator>>(std::vector<char>& v);
    TBinaryIn& operator>>(TMemoryOut& block);

    // Reads the signature and its NUL and returns the signed 32-bit version
    // that follows (not validated). Throws ioexception when the signature
    // differs.
    int checkSignatureAndGetVersion(const std::string& signature);

protected:
    // Bytes still available, when the input knows; the default is unlimited.
    virtual uint64_t remaining() const { return UINT64_MAX; }

private:
    uint64_t readLength();
    template <typename Container>
    void readCounted(Container& target);
};

// A growable byte vector that can be saved to and read from a file.
class TMemoryBuffer
{
public:
    std::vector<char>& bytes() { return mBytes; }
    const std::vector<char>& bytes() const { return mBytes; }
    const char* data() const { return mBytes.data(); }
    std::size_t size() const { return mBytes.size(); }
    void clear() { mBytes.clear(); }

    // Writes all bytes as the file's new content, by replacement: true when
    // the whole write succeeded; on failure the file that was there is kept.
    // By replacement (hfile::TReplacingFile); on failure the reason is put
    // into `reason` when given.
    bool saveToFile(const hfilename& file, std::string* reason = nullptr) const;
    // The whole file into the buffer. False (buffer untouched) when the file
    // cannot be opened or is not a regular file (a named pipe is refused
    // without waiting); otherwise true when the read was complete.
    bool readFromFile(const hfilename& file);

protected:
    std::vector<char> mBytes;
};

// Record output into memory: not-raw writes get the 64-bit length prefix.
class TMemoryStreamOut : public TBinaryOut, public TMemoryBuffer
{
public:
    void write(const char* data, unsigned long size, bool raw) override;
};

// Record input from memory; the owner fills the buffer before reading.
class TMemoryStreamIn : public TBinaryIn, public TMemoryBuffer
{
public:
    // Throws ioexception and reads nothing when fewer than `size` bytes are
    // left.
    void read(char* data, unsigned long size) override;
    uint64_t position() const { return mPosition; }

protected:
    uint64_t remaining() const override;

private:
    uint64_t mPosition = 0;
};

// A block of bare bytes: writes never add a length prefix, whatever `raw`
// says. The MIDI writer builds its track blocks in these.
class TMemoryOut : public TBinaryOut, public TMemoryBuffer
{
public:
    void write(const char* data, unsigned long size, bool raw) override;
};

}  // namespace Stream
