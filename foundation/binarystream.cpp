// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/binarystream.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ios>

#include "foundation/hfile.h"

namespace Stream {

namespace {

void appendLittleEndian64(std::vector<char>& out, uint64_t value)
{
    // The low byte comes first: 5 becomes 05 00 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Counted data is read in pieces of at most this size, so that an input
// that does not know its length still fails at its real end instead of
// after allocating whatever a damaged length asks for.
constexpr uint64_t kReadPiece = 1 << 20;

}  // namespace

TBinaryOut& TBinaryOut::operator<<(const TMemoryOut& block)
{
    // Writing with raw false puts an 8-byte length before the bytes, which readCounted reads back.
    write(block.data(), block.size(), false);
    return *this;
}

uint64_t TBinaryIn::readLength()
{
    unsigned char bytes[8];
    read(reinterpret_cast<char*>(bytes), sizeof bytes);
    uint64_t n = 0;
    // Bytes are assembled from the highest index down, reading the little-endian length written by
    // appendLittleEndian64.
    for (int i = 7; i >= 0; --i)
        n = n << 8 | bytes[i];
    return n;
}

template <typename Container>
void TBinaryIn::readCounted(Container& target)
{
    const uint64_t n = readLength();
    // A length larger than what is left is rejected before anything is allocated.
    if (n > remaining())
        throw ioexception();
    Container result;
    uint64_t done = 0;
    while (done < n) {
        // A length of 2.5 MiB is read as 1 MiB, 1 MiB, then 0.5 MiB.
        const uint64_t piece = std::min(n - done, kReadPiece);
        result.resize(done + piece);
        read(&result[done], static_cast<unsigned long>(piece));
        done += piece;
    }
    // The target changes only after a complete read; a throw part way leaves it as it was.
    target.swap(result);
}

TBinaryIn& TBinaryIn::operator>>(std::string& s)
{
    readCounted(s);
    return *this;
}

TBinaryIn& TBinaryIn::operator>>(std::vector<char>& v)
{
    readCounted(v);
    return *this;
}

TBinaryIn& TBinaryIn::operator>>(TMemoryOut& block)
{
    readCounted(block.bytes());
    return *this;
}

int TBinaryIn::checkSignatureAndGetVersion(const std::string& signature)
{
    // The read covers the signature's length plus one terminating NUL. Cutting at the first NUL
    // makes a stored name with an embedded NUL shorter, so it fails the comparison.
    std::string stored(signature.size() + 1, '\0');
    read(&stored[0], static_cast<unsigned long>(stored.size()));
    if (stored.back() != '\0')
        throw ioexception();
    stored.resize(stored.find('\0'));
    if (stored != signature)
        throw ioexception();
    unsigned char v[4];
    read(reinterpret_cast<char*>(v), sizeof v);
    // The version is four bytes, low byte first, read as a signed 32-bit value.
    return static_cast<int32_t>(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 |
                                uint32_t(v[3]) << 24);
}

bool TMemoryBuffer::saveToFile(const hfilename& file, std::string* reason) const
{
    // By replacement: a failed write keeps the file that was there.
    hfile::TReplacingFile out(file);
    // The checks short-circuit: no open file, a failed write or a failed commit each stop the
    // rest, and the error is reported.
    const bool ok = out.file() && out.write(mBytes.data(), mBytes.size()) && out.commit();
    if (!ok && reason)
        *reason = out.error();
    return ok;
}

bool TMemoryBuffer::readFromFile(const hfilename& file)
{
    // A regular file only: a named pipe would block, a device never end.
    FILE* in = hfile::fopenRegular(file);
    if (!in)
        return false;
    mBytes.clear();
    char buffer[65536];
    std::size_t got = 0;
    // Reading continues until fread returns 0. ferror then tells a read error from the end of the
    // file; on an error, the bytes read so far stay in mBytes.
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        mBytes.insert(mBytes.end(), buffer, buffer + got);
    const bool ok = !std::ferror(in);
    hfile::fclose(in);
    return ok;
}

void TMemoryStreamOut::write(const char* data, unsigned long size, bool raw)
{
    if (!raw)
        appendLittleEndian64(mBytes, size);
    mBytes.insert(mBytes.end(), data, data + size);
}

void TMemoryStreamIn::read(char* data, unsigned long size)
{
    // Too few bytes left throws before anything is copied.
    if (size > remaining())
        throw ioexception();
    std::copy_n(mBytes.data() + mPosition, size, data);
    mPosition += size;
}

uint64_t TMemoryStreamIn::remaining() const
{
    // The result is 0 once the position reaches the end.
    return mPosition < mBytes.size() ? mBytes.size() - mPosition : 0;
}

// TMemoryOut ignores raw and never writes a length prefix.
void TMemoryOut::write(const char* data, unsigned long size, bool /*raw*/)
{
    mBytes.insert(mBytes.end(), data, data + size);
}

}  // namespace Stream
