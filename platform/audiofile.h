// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file service: open an audio file of any format libsndfile reads
// (WAV, AIFF, AU, CAF, FLAC, OGG/Vorbis, Opus, MP3, ...), describe its data
// format and length, and read it as interleaved linear PCM in a client format
// of the caller's choosing (rate, channels, width), with tell and seek.
//
// Decoding is libsndfile's, MPEG audio libmpg123's, Ogg Vorbis
// libvorbisfile's; rate conversion is
// libsoxr's (high quality; a client frame is the same however it is reached,
// see rateconverter.h); channel mapping: equal counts pass through, a
// mono file feeds every client channel, a mono client gets the mean of all
// file channels, otherwise client channel k is file channel k (0 beyond the
// file's channels).
//
// Every file is read to the decoder's real end, and the length of a
// compressed file is what it holds, never what it claims (too much or too
// little): an MP3's frames are counted from their headers (a variable-rate
// MP3 without a Xing header has no length of its own); a FLAC's claim is
// kept when it is exact, an Ogg file's when its pages back it; otherwise
// the file is decoded once at open and its frames counted (remembered for
// the file while it stays unchanged). Callers still accept short reads and a
// read of 0 frames at the end.
//
// Every function returns a status of platform/status.h (0 = success). One
// AudioFile is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pal {

// The data format of a file as stored.
struct AudioFileFormat
{
    double sampleRate = 0;    // Hz
    int channels = 0;
    int bitsPerChannel = 0;   // 8, 16, 24, 32 (integer or float), 64 (double); 0 when compressed
    int bytesPerFrame = 0;    // 0 when compressed
    bool linearPCM = false;   // uncompressed integer or floating-point samples
    bool floatingPoint = false;
    bool mpegLayer3 = false;  // MPEG-1/2 Layer III
};

// The format delivered by read(): interleaved little-endian linear PCM,
// unsigned for 8 bits, signed for 16, 24 (packed) and 32.
struct AudioClientFormat
{
    double sampleRate = 0;    // Hz
    int channels = 0;
    int bitsPerChannel = 0;
    int bytesPerFrame = 0;
};

// A part of a file that is not read: a link of a chained Ogg file that its
// decoder passes over. The audio after it follows on, at `at`.
struct AudioPassedOver
{
    enum class Why {
        OtherCodec,  // audio of another codec (`codec`; empty: none known) inside Ogg Vorbis audio
        NotFirst,    // a later link (`codec`) of an Ogg file whose decoder reads only its first
        StartLost,   // pages of a link whose first pages are lost (damage)
        Unreadable,  // a link whose Vorbis headers cannot be read (damage)
        Rate,        // a link whose header claims a rate that is not taken (`rate`; damage)
    };
    std::int64_t at = 0;  // frames at the file's rate
    Why why = Why::OtherCodec;
    std::string codec;    // "Vorbis", "Opus", "FLAC", "Speex"; empty when none is known
    long rate = 0;
};

// A stretch of a compressed file that its decoder cannot decode (damage):
// where in the audio it begins and what the reader put in its place. Times
// are frames at the file's rate.
struct AudioDamage
{
    std::int64_t at = 0;       // where the stretch begins in the audio delivered
    std::int64_t silence = 0;  // frames of silence delivered in its place (0: none)
    std::int64_t lost = 0;     // frames of audio it held that are not delivered: the
                               // audio after it follows on that much early (-1: not known)
    bool endsAudio = false;    // no audio follows: the audio ends at `at`
};

// The most damaged stretches a decoder keeps of a file: a list that long
// may be cut there, and the file may hold more.
constexpr std::size_t kMostDamagedStretches = 65536;

// Adds `stretch` to `found`, kept in the order of `at`, each stretch once: a
// stretch read again (after a seek back) is the same stretch and adds
// nothing.
void noteDamage(std::vector<AudioDamage>& found, const AudioDamage& stretch);

class AudioFile
{
public:
    AudioFile();
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // Whether `path` names something: status::kFileNotFound when it does not;
    // 0 otherwise, with isFolder set when it names a folder.
    static int checkPath(const std::string& path, bool& isFolder);

    // Opens a file for reading (closing any file held first). The client
    // format starts as the file's rate and channels at 16 bits.
    // kFileNotFound, kFilePermission, kFileUnsupportedType (not audio, empty,
    // not a regular file: a named pipe is refused without waiting),
    // kFileInvalid (malformed), kFileUnsupportedDataFormat,
    // kFileUnsupportedSampleRate (below 1000 Hz or above 768 kHz),
    // kFileUnspecified. A FLAC, Ogg FLAC or Ogg Vorbis stream in which no
    // audio can be read, and an MP3 of which only the frame that gives its
    // length can be read, are refused by what follows their headers: nothing
    // (kFileNoAudio), the start of their audio cut short by the file's end
    // (kFileCutAfterHeaders), or bytes that are no readable audio
    // (kFileNoReadableAudio). A RIFF WAVE file whose data chunk is its last chunk
    // and says fewer bytes than follow (0, or the size of a recorder's last
    // header update before it died) is read to the end of the file. Samples
    // that are no number read as silence. MP3, FLAC and Ogg audio behind tags
    // libsndfile does not step over (ID3v2 with a footer, APEv2; any ID3v2
    // before Ogg) or behind up to a megabyte of junk is read from where it
    // starts. An MP3 whose later part has another rate or channel count
    // (files joined) is read whole, that part resampled to the first part's
    // rate and channels; a frame of another format inside damage is silence.
    // A chained Ogg Vorbis file (files joined) is read link by link, every
    // link in the first link's rate and channels; a link that cannot be read
    // (another codec, its first pages lost, a rate below 1000 Hz, above
    // 768 kHz or below a sixteenth of the first link's) is passed over and
    // noted in passedOver(). Of other Ogg files (Opus) the first link is
    // read, and the links after it are noted. When the links passed over at
    // the end are all damage, the file ends damaged there: the read that
    // reaches the end gives status::kFileInvalid.
    int open(const std::string& path);
    void close();
    bool isOpen() const;
    // Whether the open file is read with sizes the reader mended (above).
    bool sizesPatched() const;
    // The parts of the open file that are not read, in the file's order.
    const std::vector<AudioPassedOver>& passedOver() const;
    // The damaged stretches the reads have met so far (every one, once a
    // read has reached the end), in the order of `at`, each once however
    // often it is read; none for an intact file.
    const std::vector<AudioDamage>& damage() const;

    int fileFormat(AudioFileFormat& format) const;
    // Length in frames at the file's own rate.
    int lengthFrames(std::int64_t& frames) const;

    // Sets the client format; the position is kept. Widths 8, 16, 24, 32;
    // anything else, channels < 1 or a rate <= 0 gives
    // status::kFileUnsupportedDataFormat and keeps the old format.
    int setClientFormat(double sampleRate, int channels, int bitsPerChannel);
    int clientFormat(AudioClientFormat& format) const;
    // Rebuilds the converter for the current client format at the current
    // position (drops what the resampler holds).
    int resetConverter();

    // Reads up to `frames` client frames into `buffer`; `frames` becomes the
    // number delivered (0 at the end). A decoding error mid-file gives
    // status::kFileInvalid with the frames delivered before it.
    int read(void* buffer, std::uint32_t& frames);

    // The read position in frames of the file's own rate.
    int tell(std::int64_t& fileFrame) const;
    // Moves the read position to a frame of the file's own rate (while
    // converting the rate, to the first client frame at or after it);
    // status::kExtFileInvalidSeek beyond the end or when the file cannot seek
    // (a seek refused beyond the end leaves the position as it was).
    int seek(std::int64_t fileFrame);
    // Moves the read position to a client frame (while converting the rate,
    // one that a file frame may not name); status::kExtFileInvalidSeek when
    // its file frame is beyond the end or the file cannot seek. A client
    // frame reads the same after a seek to it as reading through gives it.
    int seekClient(std::int64_t clientFrame);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace pal
