// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file reader: the one way the program reads audio files.
//
// Opens a file in any format the platform's audio file service decodes,
// describes it (its own rate, channels, width, length, whether compressed)
// and delivers its audio as interleaved linear PCM in a client format the
// caller chooses (rate, channels, 8 or 16 bits; 8-bit samples unsigned).
// A frame is one sample per channel; counts are client frames unless said
// otherwise.
//
// No lock: one thread at a time. Nothing throws; failures give false (or the
// frames delivered), with the platform status in lastStatus and its text in
// errorText (for the file service's statuses, the cause: "No such file",
// "Not an audio file", ...).
#pragma once

#include "foundation/hfilename.h"
#include "foundation/translation.h"
#include "platform/audiofile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The reader's message set, looked up when used; the cached samples and the
// expansion task compare with them or throw them.
extern const TDeferredText wvr_szFileNotIdentified;  // "File is not identified."
extern const TDeferredText wvr_szOpenFileFailed;     // "Attempt to open file failed."
extern const TDeferredText wvr_szNoMemory;           // "No memory."
extern const TDeferredText wvr_szUnknownExt;         // "Unknown audio file extension."
extern const TDeferredText wvr_szBadFile;            // "Bad audio file."
extern const TDeferredText wvr_szUnsupportedFormat;  // "Unsupported audio file format."

// A PCM stream description as handed to the audio file service.
struct TStreamFormat
{
    static constexpr std::uint32_t kLinearPCM = 0x6C70636D;       // 'lpcm'
    static constexpr std::uint32_t kFlagIsSignedInteger = 4;

    double sampleRate = 0;            // Hz
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;    // kFlagIsSignedInteger, or 0 for unsigned 8-bit
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
};

class TWaveReader
{
public:
    TWaveReader();
    virtual ~TWaveReader();
    TWaveReader(const TWaveReader&) = delete;
    TWaveReader& operator=(const TWaveReader&) = delete;

    // Describes the file and releases it again (isOpen false afterwards).
    bool Identify(const hfilename& path);
    // Opens the file with its own rate and channels and its width (16 bits
    // for compressed files, 32 for 64-bit floating point) as the client
    // format.
    bool Open(const hfilename& path);
    bool Open(const hfilename& path, unsigned long rate, unsigned short channels, unsigned short bits);
    // Changes the client format of the file named last, reopening it when
    // no handle is held (the usual case after Identify).
    bool Open(unsigned long rate, unsigned short channels, unsigned short bits);

    // Reads up to `frames` client frames (clientBytesPerFrame bytes each)
    // into `buffer`; the frames delivered, 0 at the end.
    unsigned int ReadSamples(void* buffer, unsigned int frames);
    // Moves the read position to a client frame.
    bool SetCurSample(unsigned long frame);

    // Releases the file; keeps its description, fileName and errorText.
    void Close();
    // Releases the file and clears everything but fileName.
    void CloseAll();
    // Releases the file only.
    void closeFile();
    // CloseAll's clearing, without releasing a handle.
    void clearState();
    // The client side and read position zeroed (what Close clears).
    void clearClientState();
    // Stores the status; for a non-zero status also sets errorText and
    // returns true.
    bool checkErr(int status);

    bool infoValid = false;
    bool isOpen = false;
    std::int64_t fileSize = 0;            // bytes
    std::uint64_t fileFrames = 0;         // at the file's own rate
    std::uint64_t fileSampleRate = 0;     // Hz, truncated
    std::uint16_t fileChannels = 0;
    std::int16_t fileBits = 0;            // 0 for compressed formats
    std::uint32_t fileKind = 0;           // 2: MPEG-1 Layer 3; 1: anything else
    std::uint64_t clientFrames = 0;       // length in client frames
    std::uint64_t curSample = 0;          // read position, client frames
    std::uint64_t bytesPerSecond = 0;
    std::uint64_t clientSampleRate = 0;   // Hz
    std::uint16_t clientChannels = 0;
    std::uint16_t clientBits = 0;
    std::uint16_t clientBytesPerFrame = 0;
    std::string errorText;
    std::unique_ptr<pal::AudioFile> fileRef;  // null when closed
    hfilename fileName;
    bool isCompressed = false;
    std::int32_t lastStatus = 0;
    pal::AudioFileFormat fileFormat;
    TStreamFormat clientFormat;
    // The client frame at which a read found the file unreadable (damage the
    // decoder cannot read past, a read error): the audio that can be read
    // ends there, and reads deliver nothing beyond it. -1 while no read has
    // failed; cleared by Close and CloseAll.
    std::int64_t readableEnd = -1;
    // The parts of the file its decoder passes over (links of a chained Ogg
    // file it cannot read), at the file's own rate; set by the open, cleared
    // by CloseAll.
    std::vector<pal::AudioPassedOver> passedOver;
    // The damaged stretches the opens and reads have met so far (see
    // pal::AudioFile::damage), at the file's own rate, in the order of
    // their place, each once however often it is read (also across the
    // reopens a new client format makes); kept by Close (what a reader read
    // to the end has met is asked after it), cleared by CloseAll.
    std::vector<pal::AudioDamage> damage;

private:
    // A read that ends at the length reads one frame more, to learn whether
    // the file ends there damaged (callers that read no further than the
    // length would never see it): a frame that came is held here for the
    // next read.
    std::vector<unsigned char> heldFrame;
    // The stretches of fileRef's damage list already in `damage`.
    std::size_t damageTaken = 0;

    // Adds what fileRef has met since the last look to `damage`.
    void takeDamage();
    bool initWithFile(const hfilename& path);
    // The client width for the file's own format (see Open).
    std::uint16_t ownClientBits() const;
    bool setClientProperties();
};
