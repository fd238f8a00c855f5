// SPDX-License-Identifier: GPL-3.0-or-later
// The MPEG audio decoder of the audio file reader: MP3 (and layers I and II)
// decoded by libmpg123 directly rather than through libsndfile, so that a
// file is read to its real end and its length is what its frames hold.
// It counts the frames from their headers once per file, reads on past
// damage as the mpg123 program does with an unlimited resync limit, and
// converts parts of other rates of files joined to the first part's format.
#pragma once

#include "platform/audiofile.h"
#include "platform/audiofile_internal.h"
#include "platform/partconverter.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace pal::audiofile_internal {

// MPEG audio (layers I to III) decoded by libmpg123 directly, with the
// options libsndfile gives it (32-bit float, gapless, no resampling):
// libsndfile would stop at mpg123's first estimate of the length. At the
// first open of a file every frame header is read (mpg123_scan), which gives
// the exact length; later opens take it from there. Seeks are exact: a seek
// decodes the frames before the one sought that the bit reservoir can reach
// back into. Where frames follow bytes that are no frame (damage, junk
// holding false frame syncs), the headers' count and libmpg123's frame index
// take false frames the decoder does not deliver as they count them: the
// length is then counted by decoding (once for the file), and seeks decode
// from the checkpoint before the frame sought that the count found (one a
// second, where a fresh decoder reads from a dozen frames before it as
// reading from the start does; see Checkpoint), or from where the decoder
// is when that is nearer. A decoder that has decoded frames of another
// format goes on from the next checkpoint on a fresh handle, as a seek
// there does, so that every frame reads the same however it is reached.
//
// A LAME/Info header's start is kept whatever its frame count says (the
// header frame is no audio, the encoder's delay is removed): a file cut
// short, two files joined or a file with damage inside keep their timing,
// and their length is that of the frames there are. Frames after the count
// a header gives are decoded too: mpg123 would stop at that count if told
// to keep to one stream. Damage (zeros, junk) is skipped however long it
// is, as the mpg123 program does with an unlimited resync limit; a frame
// of another rate, layer or channel count inside the damage (a false frame
// header) is decoded and delivered as silence as long as what the program
// writes for it, so that the audio after it is where the program puts it.
// The file keeps its first frame's format. The decoder's notes to standard
// error are quieted.
//
// The file is read through a buffer of its own: libmpg123 reads a frame
// header and a frame body at a time, which through the descriptor would
// cost two system calls a frame in the count and two more in the decoding.
class MpegDecoder
{
public:
    MpegDecoder() = default;
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // Takes the descriptor.
    bool open(int fd);

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    sf_count_t frames() const { return frames_; }
    bool failed() const { return failed_; }

    // Up to `frames` frames as doubles; 0 at the end. Nothing beyond the
    // length is delivered (after a seek near the end libmpg123 would deliver
    // the padding that reading from the start removes).
    sf_count_t read(double* out, sf_count_t frames);

    bool seek(sf_count_t frame);

    // The damaged stretches the reads have met (see AudioFile::damage):
    // where libmpg123 skips bytes that are no frame to find the next frame
    // (as the mpg123 program says it does), or decodes a frame of another
    // format in damage (silence here), up to four frames of the file's
    // format in a row; and bytes at the end that are no frame and no tag.
    // The audio it lost is what the count by decoding measured (see
    // measureLosses()), or not known. Damaged first bytes are said at the
    // start, with the silence put in the place of what they lost where
    // that is known about (see leadingLoss()).
    const std::vector<AudioDamage>& damage() const { return damage_; }

    // Parts of other rates or channel counts (files of different rates
    // joined) are decoded in their own format and converted to the first
    // part's rate and channels (see PartConverter); the length of such a
    // file is counted by decoding it (once for the file), and seeks decode
    // from the start: libmpg123 counts the samples of each part at the
    // part's own rate.
    // False when the file cannot be read. `start`: where the frames start
    // when the caller found them behind junk (0: not searched for).
    bool adoptFormatChanges(sf_count_t start);

private:
    // A place a seek in a file read by decoding starts from: a frame whose
    // audio starts at `at` in the file's audio, kPrime frames after the
    // frame at byte `primeFrom`. A fresh handle that reads the file from
    // there decodes the frames from the one at `at` on as reading from the
    // start does (the bit reservoir and the overlap those frames reach back
    // into are within them).
    struct Checkpoint
    {
        off_t primeFrom;
        sf_count_t at;
    };
    static constexpr int kPrime = 12;

    struct Mixed
    {
        bool changes;
        bool damaged;       // frames follow bytes that are no frame
        sf_count_t frames;  // counted by decoding; -1: not yet
    };
    static std::map<CountKey, Mixed>& mixedFiles();
    // The checkpoints a count by decoding found, by file.
    static std::map<CountKey, std::vector<Checkpoint>>& knownCheckpoints();

    // The frames decoded from where the handle is to the end, whatever the
    // length says; the handle is then at the end and not failed.
    sf_count_t decodedToTheEnd();

    // Seeks by decoding: forward from where the decoder is, or on a fresh
    // handle from the checkpoint before the frame, or from the start.
    bool seekByDecoding(sf_count_t frame);
    // A fresh handle that reads the file from a checkpoint, at its frame.
    bool restartAt(const Checkpoint& checkpoint);
    // The same, the reads' position left as it is.
    bool primeAt(const Checkpoint& checkpoint);
    // Takes the frame just decoded (of the file's format right after the
    // frame before when `plain`, at byte `at`, its audio from `here`, cut
    // by the decoder unless `whole`) as a checkpoint, one a second, where
    // the frames before it allow.
    void passFrame(bool plain, bool whole, off_t at, sf_count_t here);

    // A fresh handle at the start of the file, in the format the file is
    // read in; false when the file no longer opens as it did.
    bool restart();
    // The same from `base_`, the reads' position left as it is.
    bool freshHandle();

    // Whether libmpg123's own seek lands where reading from the start is.
    // Not so where the frame headers did not tell the length (files
    // joined, frames of another format in damage): its frame index counts
    // samples that reading from the start does not deliver, or not there.
    bool exactSeeks() const { return !mixed_ && !byDecoding_; }

    // What the first open of a file counted, so that opening it again (each
    // copy of the cached samples does) reads no frame headers.
    struct Counted
    {
        sf_count_t frames;
        bool byDecoding;  // the headers did not tell (see counted())
        sf_count_t lead;  // see lead_
    };
    static std::map<CountKey, Counted>& known();

    // The reader libmpg123 is given: the file through a buffer.
    static mpg123_ssize_t readFrom(void* self, void* into, size_t bytes);

    static off_t seekIn(void* self, off_t offset, int whence);

    // A handle on the file with the reader's options, at its start; the
    // format is taken from its first frame. Null when it cannot be opened.
    mpg123_handle* newHandle();

    // The frames a handle that reads the file from its start delivers,
    // counted from the frame headers on a handle of its own; -1 when they
    // cannot be counted, or when the stream changes its kind somewhere
    // (files joined, a frame of another rate or layer in damage: what the
    // decoder delivers then differs from the count by the LAME/Info header's
    // delay and padding in ways the count does not tell). (libmpg123's count
    // drops the LAME/Info header's delay and padding from then on when it
    // finds fewer frames than the header claims; the decoding handle keeps
    // removing the delay.)
    sf_count_t counted();

    // `frames`: the length counted before, or -1.
    bool start(sf_count_t frames);

    // The next frame decoded (MPG123_OK: its audio `bytes` long at
    // `audio`), or MPG123_NEW_FORMAT with the format of the frames that
    // follow, or the decoder's end or failure.
    struct Frame
    {
        int result = MPG123_OK;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        long rate = 0;
        int channels = 0;
    };
    Frame nextFrame();
    // Takes the frame just decoded, whose audio goes to `here`: bytes
    // skipped before it or a frame of another format (`foreign`) open a
    // damaged stretch, four frames of the file's format in a row close it.
    void follow(sf_count_t here, bool foreign, std::size_t bytes);
    // The damaged stretch open ends: the audio after it starts at `to`, the
    // frames after it at byte `toByte`; or no audio follows it.
    void closeStretch(sf_count_t to, off_t toByte, bool endsAudio);
    // After a count by decoding: what each damaged stretch it met lost
    // (`losses_`), where that can be measured (see mpegdecoder.cpp).
    void measureLosses();
    // What the damaged first bytes of the file lost: the frames of silence
    // put in their place; -1 when how much is not known; 0 when they are
    // no damage.
    sf_count_t leadingLoss();
    // libmpg123 has delivered its last frame, the file's audio ending at
    // `here`: a stretch still open, or bytes after the last frame that are
    // no tag, end the audio in damage.
    void noteTheEnd(sf_count_t here);
    // Decodes on past the length to the decoder's end, so that what the end
    // holds is said.
    void finishStream();
    // Forgets where the frames were (a new handle, a seek).
    void forgetFrames();

    // The layer III decoder's own delay, which libmpg123 removes with the
    // encoder's.
    static constexpr long kDecoderDelay = 529;
    // lame's own delay, which its header frame tells.
    static constexpr long kEncoderDelay = 576;
    static constexpr std::size_t kReadBuffer = 65536;

    mpg123_handle* handle_ = nullptr;
    int fd_ = -1;
    off_t size_ = 0;
    off_t base_ = 0;                     // where in the file the handle's stream starts
    sf_count_t streamStart_ = 0;         // where the frames start when the caller found them (0: not searched for)
    off_t position_ = 0;                 // of the reader libmpg123 is given, in the file
    off_t bufferStart_ = 0;              // the file offset `buffer_` holds
    std::vector<unsigned char> buffer_;
    CountKey key_{};
    int rate_ = 0;
    int channels_ = 0;
    sf_count_t frames_ = 0;
    sf_count_t at_ = 0;       // the frame read next
    // The silence delivered first, in the place of what damaged first bytes
    // lost (see leadingLoss()); -1: they lost audio, how much is not known.
    sf_count_t lead_ = 0;
    bool counting_ = false;   // frames_ is not known yet
    bool failed_ = false;
    std::vector<AudioDamage> damage_;
    struct Stretch
    {
        sf_count_t at;        // where in the audio it begins
        off_t from;           // the byte where the frames before it end
        off_t frameBefore;    // where the last of them starts (a file joined may start inside it)
        sf_count_t silence;   // frames of silence delivered in its place
        int goodRun;          // frames of the file's format in a row since the last damage
        off_t runFrom;        // where they start
        sf_count_t runAt;     // and their audio
        sf_count_t frames;    // frames of the file's format decoded since it began
    };
    static constexpr int kGoodRun = 4;
    std::optional<Stretch> stretch_;
    // What a count by decoding found of a damaged stretch.
    struct Found
    {
        sf_count_t at;       // where it begins in the audio
        sf_count_t inPlace;  // the audio delivered in its place (silence, frames decoded in it)
        off_t from, to;      // the bytes from the frames before it to the frames after it
        off_t frameBefore;   // where the last frame before it starts
        sf_count_t frames;   // frames of the file's format decoded in it, before the frames after it
        bool endsAudio;
    };
    std::vector<Found> found_;
    sf_count_t formatFrames_ = 0;  // frames of the file's format decoded in the count
    double formatBytes_ = 0;       // their bytes
    int lowestRate_ = 0, highestRate_ = 0;  // their bit rates (kbit/s)
    // The audio each stretch the count met lost, by where it begins (-1: not
    // known); remembered for the file.
    std::vector<std::pair<sf_count_t, sf_count_t>> losses_;
    static std::map<CountKey, std::vector<std::pair<sf_count_t, sf_count_t>>>& knownLosses();
    off_t lastEnd_ = -1;          // where the last frame decoded ends (-1: none yet)
    off_t lastStart_ = -1;        // and where it starts
    std::vector<float> frame_;    // the frame decoded, in the file's format
    std::size_t framePos_ = 0;    // samples of `frame_` delivered
    std::vector<Checkpoint> checkpoints_;  // in order
    bool sawForeign_ = false;      // the handle has decoded frames of another format
    std::vector<off_t> plainRun_;  // where the last frames start, whole, of the file's format, in a row
    sf_count_t shortFrame_ = -1;   // where a frame of fewer samples than its own was decoded last
    bool mixed_ = false;  // parts of other formats are resampled
    bool byDecoding_ = false;  // the length was counted by decoding
    std::vector<float> block_;
    bool otherFormat_ = false;  // the frames decoded now are of another format
    sf_count_t silence_ = 0;   // frames of silence still to deliver for them
    sf_count_t foreignSamples_ = 0;  // of them, less than a frame of the file's
    // A part of another format of a file of parts (mixed_), converted to
    // the file's; what it gave that is not delivered yet.
    PartConverter converter_;
    int partChannels_ = 0;
    std::vector<float> converted_;
    std::size_t convertedPos_ = 0;  // samples of converted_ delivered
    bool decoderDone_ = false;      // libmpg123 has delivered its last frame
};

}  // namespace pal::audiofile_internal
