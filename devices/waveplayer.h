// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file player: plays one audio file, in the file's own format
// (rate, channels, width; compressed files as 16-bit), on one audio output
// device, with a selection and a play position in milliseconds.
//
// Threads:
// - the owner's thread (the main thread) calls every public operation, one
//   at a time;
// - the output device's render thread pulls audio through OutputProc;
// - the player's buffering thread keeps a ring of two seconds of decoded
//   audio filled from the file, so that the render thread never touches it.
// One recursive lock orders the three. The output device is never opened,
// started or stopped while that lock is held (stopping waits for the render
// thread, which may be waiting for the lock), and the buffering thread is
// never joined under it.
// The file reader has a lock of its own: the buffering thread and a position
// change never use it at the same time, and a ring generation count makes
// sure that audio read before a position change is never queued after it.
//
// End of playback: when the play head reaches the selection end (or the file
// runs out of audio before it, as a compressed file may that is shorter than
// its reported length), the player calls the owner's end function once, on
// the render thread with the player's lock held. That function must only
// hand the event to its own thread (a queued call to the main thread) and
// must never call the player. The state stays "playing", silent, until the
// owner stops or closes the player.
//
// Positions in milliseconds convert to frames of the file's rate as
// ms * rate / 1000 truncated, always in 64 bits.
#pragma once

#include "foundation/hfilename.h"
#include "model/wavereader.h"
#include "platform/audiohw.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pal {
class AudioOutputUnit;
}

// An owner's end-of-playback function (the audio window's
// playerFinishedCallback, the latency dialog's onPlaybackEnded). Called on
// the render thread with the player's lock held: it only queues the owner's
// end handler to the owner's thread and never calls the player.
using TPlaybackEndedFunction = std::function<void()>;

class TWavePlayer
{
public:
    enum State : std::int32_t { Closed = 0, Stopped = 1, Paused = 2, Playing = 3 };

    // A closed player on output device 0; makes the device lists when they
    // were never made.
    TWavePlayer();
    // Stops playback (joining the buffering thread) and releases everything.
    virtual ~TWavePlayer();
    TWavePlayer(const TWavePlayer&) = delete;
    TWavePlayer& operator=(const TWavePlayer&) = delete;

    // --- Output devices (the lists as last scanned; a number or name not
    // found there makes the lists scan again once) --------------------------
    // Number of audio output devices, after a fresh scan (callers ask for it
    // when they are about to list the outputs).
    static unsigned GetDeviceCount();
    // "No Device" when there is no output device; the device's name for an
    // index below the count; "" otherwise.
    static std::string DeviceToName(unsigned index);
    // The first index whose name equals `name` byte for byte; 0 when none
    // does (so any unknown name, "Wave Mapper" among them, selects device 0).
    static unsigned NameToDevice(const char* name);

    // --- Player ---------------------------------------------------------------
    // Opens a file (stopping and closing what was open); selection = the whole
    // file, position 0, state stopped. False with the reader's message in
    // GetLastErrorText when the file cannot be opened (state closed).
    bool Open(const hfilename& path);
    // Stops, closes the file and clears positions, selection and errors.
    void Close();
    // From stopped: starts at the selection begin; from paused: resumes at
    // once. False with a message when closed or already playing ("Invalid
    // State."), when the current device is gone ("Selected output audio
    // device is not available." and what to do), or when the device cannot
    // be prepared or started (GetLastError holds the status, the message
    // says that the output cannot be opened and what to do).
    bool Play();
    // Playing becomes paused; stopped starts the device silently, paused at
    // the selection begin (false only when that start fails); closed and
    // paused: nothing, true.
    bool Pause();
    // Stops the device and the buffering; keeps the position, or sets it to 0
    // with `rewind`.
    void Stop(bool rewind);

    // Chooses the output device by index. With another device during
    // playback (or pause) the player restarts on it from the selection
    // begin. False when the index is not an output device.
    bool SelectDevice(unsigned index);
    bool SelectDevice(const char* name);  // SelectDevice(NameToDevice(name))
    unsigned GetCurrentDevice() const;

    // The play position in ms. While playing it runs smoothly between
    // renders (start of the last block handed to the device plus the host
    // time since); paused or stopped it stays where it was set.
    unsigned GetMlscPosition();
    // Moves the play head to `ms` and, during playback, refills the ring from
    // there (under the lock: two seconds of decoding).
    void SetMlscPosition(unsigned ms);
    // Selection bounds in ms. During playback a begin after the position, or
    // an end at or before it, stops playback and rewinds to 0.
    void SetMlscSelectionBegin(unsigned ms);
    void SetMlscSelectionEnd(unsigned ms);

    // The owner's end function; the function object belongs to the owner and
    // must outlive playback. Null: no notice. Set after Open.
    void SetEndCallback(TPlaybackEndedFunction* callback);

    // Status of the last failed platform step, 0 when none.
    int GetLastError() const;
    // The last failure's own message when it has one, else the text of
    // GetLastError() ("" when 0). The message is cleared only by Open, Close
    // and SelectDevice(unsigned).
    std::string GetLastErrorText() const;

    // Read-only views of the player's fields.
    State GetState() const;
    unsigned GetLengthMs() const;          // file length in ms, rounded up
    unsigned GetSelectionBeginMs() const;
    unsigned GetSelectionEndMs() const;    // whole file: length truncated

private:
    // What a stop takes out of the player under the lock, to be finished
    // (device stopped and closed, buffering thread joined, ring released)
    // once no lock is held.
    struct Detached
    {
        std::unique_ptr<pal::AudioOutputUnit> unit;
        std::thread thread;
        std::unique_ptr<unsigned char[]> ring;
    };

    // Under the lock: state stopped and everything running taken out.
    Detached detachPlayback();
    // Without any lock held: stops the device, ends and joins the buffering
    // thread, releases the ring.
    void finishDetached(Detached& detached);
    // Stop's work under the lock.
    Detached stopLocked(bool rewind);
    // Close's work after Stop: the reader closed, lengths, selection and
    // position zeroed, errors cleared (caller holds the lock and the reader
    // lock).
    void closeLocked();

    // Play and Pause from stopped or paused, ending in `endState` (playing,
    // or paused for Pause from stopped). No lock held on entry.
    bool startPlaying(State endState);
    bool checkDeviceAvailable();

    int prepareHWforPlaying();
    int SetupAUHAL(pal::AudioDeviceID device);
    bool startBuffering();
    // Refills the ring from the reader's position (caller holds the lock and
    // the reader lock).
    void resetBuffer();
    bool checkErr(int status);
    unsigned positionLocked();

    // Render thread: fills up to `frames` frames of the stream format.
    static std::uint32_t OutputProc(TWavePlayer* player, void* buffer, std::uint32_t frames);
    // Buffering thread body.
    static void BufferingProc(TWavePlayer* player);
    // One refill of the free bytes at the ring's write point; false when
    // there was nothing to do.
    bool fillOnce();

    std::size_t ringFilledBytes() const;

    TWaveReader reader;
    State state = Closed;
    unsigned currentDevice = 0;
    TPlaybackEndedFunction* endCallback = nullptr;
    std::string errorText;
    bool loop = false;  // reaching the selection end moves back to its begin
    std::uint32_t lengthMs = 0;
    std::uint32_t selectionBeginMs = 0;
    std::uint32_t selectionEndMs = 0;
    std::int64_t selectionEndFrame = 0;
    std::uint32_t positionMs = 0;

    mutable std::recursive_mutex lock;
    // Guards every use of `reader` that may overlap another thread's
    // (buffering reads, seeks, refills). Taken after `lock`, never before it.
    std::mutex readerLock;

    pal::AudioDeviceID deviceId = 0;
    std::unique_ptr<pal::AudioOutputUnit> outputUnit;
    std::int32_t lastError = 0;
    std::uint32_t streamRate = 0;
    std::uint16_t streamChannels = 0;
    std::uint16_t streamBits = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint64_t lastRenderNanos = 0;
    std::uint32_t lastRenderFrames = 0;
    std::int64_t framePosition = 0;

    // The ring: bytes from ringRead up to ringWrite (wrapping) are audio not
    // yet played; equal offsets mean empty when ringEmpty, full otherwise.
    std::unique_ptr<unsigned char[]> ring;
    std::size_t ringSize = 0;  // bytes, whole frames
    std::size_t ringRead = 0;
    std::size_t ringWrite = 0;
    bool ringEmpty = true;
    // Bumped whenever the ring is refilled from a new reader position or
    // taken away; a buffering read begun under an older generation is dropped.
    std::atomic<std::uint64_t> ringGeneration{0};
    // The reader has delivered nothing since the last position change: with
    // an empty ring that is the end of the audio.
    bool readerExhausted = false;

    std::thread bufferingThread;
    std::atomic<bool> stopBufferingFlag{false};
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool endNotified = false;
};
