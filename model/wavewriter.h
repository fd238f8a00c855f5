// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV writer: the sink for PCM audio that is to become a file.
//
// TWaveFileWriter writes an uncompressed PCM WAV (RIFF) of 8, 16, 24 or 32
// bits per sample: a 46-byte header when opened (an 18-byte format chunk with a zero
// extension size), the samples as they come, and the two size fields patched
// when closed. All numbers little-endian on any machine.
//
// A WAV file cannot describe more than 4294967257 bytes of samples (the RIFF
// size is 32 bits and counts 38 bytes of header): Write refuses data beyond
// that with "Cannot write file" instead of wrapping the sizes.
//
// No lock; one thread at a time. Nothing throws: bool results and
// GetLastError.
#pragma once

#include "foundation/hfilename.h"
#include "foundation/translation.h"

#include <cstdint>
#include <fstream>

// The writer's texts, looked up when used.
extern const TDeferredText szFileAlreadyOpened;     // "File is already opened."
extern const TDeferredText szInvalidSamplesPerSec;  // "Invalid samples per second."
extern const TDeferredText szInvalidChannelCount;   // "Invalid channel count."
extern const TDeferredText szInvalidBitsPerSample;  // "Invalid bits per sample."
extern const TDeferredText szCantOpenFile;          // "Cannot open file"
extern const TDeferredText szCantWriteFile;         // "Cannot write file"

class IWaveDumper
{
public:
    virtual ~IWaveDumper() = default;
    virtual bool Open(const hfilename& path, unsigned long sampleRate, unsigned short channels,
                      unsigned short bitsPerSample) = 0;
    virtual bool IsOpen() = 0;
    // Interleaved samples: unsigned bytes for 8 bits, native 16-bit integers
    // for 16 bits, little-endian signed integers of 3 or 4 bytes for 24 and
    // 32 bits (as the audio file reader delivers them); `bytes` is their
    // size in bytes.
    virtual bool Write(const void* data, unsigned long bytes) = 0;
    virtual void Close() = 0;
    // Writes the sizes of what was written so far into the file's header,
    // so that a file whose writer never closes it (a crash) still says how
    // much audio it holds. Writers without a header do nothing.
    virtual bool UpdateHeader() { return true; }
    // Text of the last failure, or null.
    virtual const char* GetLastError() = 0;
    // The system's error number of the last failure (ENOSPC for a full
    // disk), 0 when the system gave none.
    virtual int GetLastErrorNumber() { return 0; }
    // Sample bytes accepted since the file was opened or the writer reset.
    virtual std::uint64_t GetBytesWritten() = 0;
    // Close, then the count back to 0.
    virtual void Reset() = 0;
};

// The writer's file stream.
class TOFileSupport : public std::fstream
{
};

class TWaveFileWriter : public IWaveDumper
{
public:
    // The most sample bytes a WAV file can describe.
    static constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 38;

    TWaveFileWriter() = default;
    TWaveFileWriter(const hfilename& path, unsigned long sampleRate, unsigned short channels,
                    unsigned short bitsPerSample);
    // Closes: a writer destroyed while open leaves a complete file. Close
    // also syncs the file to disk.
    ~TWaveFileWriter() override;

    // Checks in order: already open, rate 0, channels 0, width not 8 or 16;
    // then creates (truncates) the file and writes the header.
    bool Open(const hfilename& path, unsigned long sampleRate, unsigned short channels,
              unsigned short bitsPerSample) override;
    bool IsOpen() override { return isOpen; }
    // 16 bits: bytes / 2 samples, low byte first; a last odd byte is not
    // written (nor counted).
    bool Write(const void* data, unsigned long bytes) override;
    void Close() override;
    // Patches both size fields, then carries on writing at the end.
    bool UpdateHeader() override;
    const char* GetLastError() override { return lastError; }
    int GetLastErrorNumber() override { return errorNumber; }
    std::uint64_t GetBytesWritten() override { return bytesWritten; }
    void Reset() override;

protected:
    bool isOpen = false;
    const char* lastError = nullptr;
    std::uint64_t bytesWritten = 0;
    std::int16_t bitsPerSample = 0;
    TOFileSupport stream;
    int errorNumber = 0;

private:
    // After a failed write the file may hold less than was counted (the
    // stream's buffer) or part of the failed block: the count, the header
    // and the file's length are set to the whole frames it really holds.
    void trimToFile();
    hfilename path_;
    bool writeFailed_ = false;

private:
    void put16(std::uint16_t v);
    void put32(std::uint32_t v);
};
