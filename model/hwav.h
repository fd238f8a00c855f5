// SPDX-License-Identifier: GPL-3.0-or-later
// Cached audio samples: the audio of one file as 16-bit samples at a target
// rate (22050 Hz in every use), one channel or two (two whenever the file has
// more than one), with a selection and a stereo mode.
//
// A file of at most 131072 frames is read whole when loaded. A longer one is
// read through a window of 131072 frames kept in a ring: a request outside
// the window moves it, reading only the frames that are new, in steps of at
// least 65536 frames ahead of the request, so memory stays bounded whatever
// the file's length.
//
// All positions are frame indexes at the target rate (signed 32-bit). No
// lock, and even reading calls move the window: one thread at a time.
//
// What the reads have met of a file that is not read whole is the reader's
// (reader->readableEnd, passedOver, damage; audioNote says it): a copy reads
// the file anew and has met nothing yet.
#pragma once

#include "foundation/hfilename.h"

#include <cstdint>
#include <string>
#include <vector>

class TWaveReader;

class hwav
{
public:
    // How two channels become one sample stream. Sum and difference halve
    // the 32-bit sum or difference, truncating toward zero. Other values
    // produce no samples.
    enum TChannelMode : std::int32_t { chLeft = 0, chRight = 1, chSum = 2, chDifference = 3 };

    using TBlockIterator = std::vector<int>::iterator;

    static constexpr int kRingFrames = 0x20000;  // 131072
    static constexpr int kWindowStep = 0x10000;  // 65536

    explicit hwav(int sampleRate);
    // The copy reads the file itself; the cached samples are never copied.
    hwav(const hwav& other);
    // Throws std::runtime_error ("Audio file is no longer accessible") when
    // `other` is loaded and its file can no longer be read.
    hwav& operator=(const hwav& other);
    virtual ~hwav();

    // Loads a file: 0 on success; 1 the file cannot be opened, 2 no memory,
    // 3 unknown extension, 4 bad file, 5 unsupported format (by the reader's
    // error text). Never throws; a failure leaves the object unloaded.
    int readWave(const hfilename& path);
    void closeWave();
    // The cause of the last failed readWave in a few words ("No such file",
    // "Not an audio file", ...), to follow the message for its result; ""
    // when unknown or after a successful load.
    const std::string& loadErrorCause() const { return mLoadErrorCause; }

    // end -1 stands for the end of the file (replaced by the length once loaded).
    void setSelection(int begin, int end);
    // Ignored unless the file has more than one channel.
    void setStereoMode(TChannelMode mode);
    // 1 when the file has fewer than 2 channels, else 2.
    int channels_count() const;

    // `out` becomes `count` values: frames begin .. begin+count-1 in the
    // stereo mode, 0 for frames before 0 or at or after length.
    void makeBlock(std::vector<int>& out, int begin, int count);
    // The same for a range inside [0, length), written from `out` on.
    void nonsafe_makeBlock(TBlockIterator out, int begin, int count);
    // Copies `count` frames from the ring, which must hold them.
    void FillBlock(TBlockIterator& out, int begin, int count);
    // One sample in the stereo mode; 0 outside [0, length).
    int getSample(int frame);
    // `count` frames straight from the file as interleaved 16-bit samples;
    // frames not delivered are 0.
    void ReadDirectly(short* dst, int begin, int count);

    // Window moves (see hwav.cpp).
    void SetBuffer(int pos);
    void SetBufferPos(int pos);
    void SetBufferEnd(int end);
    // Empties the buffer; load again before reading blocks.
    void discardBuffer();
    void setOnBufferUpdate(void (*fn)()) { onBufferUpdate = fn; }

    hfilename fileName;            // the file the samples come from
    std::string sourceName;        // the first path loaded, kept by copies
    TWaveReader* reader = nullptr; // owned
    TChannelMode stereoMode = chSum;
    std::int32_t length = 0;       // frames at the target rate
    std::int32_t sampleRate = 0;   // the target rate, Hz
    std::int32_t selectionBegin = 0;
    std::int32_t selectionEnd = -1;  // exclusive; -1: the end of the file
    bool loaded = false;
    bool wholeFile = false;
    std::int32_t windowBegin = 0;  // frames [windowBegin, windowEnd) are in the ring
    std::int32_t windowEnd = 0;
    void (*onBufferUpdate)() = nullptr;  // called before each file read of a move
    std::vector<std::int16_t> buffer;    // the ring, interleaved frames
    std::int32_t ringStart = 0;    // slot of windowBegin (0..131072; 131072 is slot 0)
    std::int32_t ringOffset = 0;   // ringStart - windowBegin

private:
    int ringChannels() const { return channels_count(); }
    // Reads `count` frames from `frame` on into the ring from `slot` on;
    // frames not delivered are 0.
    void readIntoRing(int slot, int frame, int count);
    int sampleAtSlot(int slot) const;

    std::string mLoadErrorCause;
};
