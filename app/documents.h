// SPDX-License-Identifier: GPL-3.0-or-later
// The documents the program shows and the registry of the documents that have
// a window.
//
// Offers:
// - TWinData, the abstract document (settings copy, file path, short name,
//   saved state, caption number, back-pointer to its window), and its three
//   kinds: TWavData (an audio file with its cached samples and a selection),
//   TMidData (a notes document with the analysis results that made it) and
//   TGSData (the note spectrogram of a transcription, tied to its audio).
//   Documents are held by shared pointers.
// - TRUVOState, the registry of the documents that have a window, with the
//   global RUVOState (made and deleted by the main window).
// - hFileInfo, the kind of a file from its extension or a probe of the audio
//   reader.
//
// Failures of the New functions, of saveAs and of the slowed-down copy are
// std::runtime_error with a translated text; hFileInfo::Init never throws.
// GUI thread only: the long operations some of these run (decoding into a
// temporary WAV file, writing a WAV file, the slowed-down copy) keep the GUI
// thread in the modal progress dialog while a worker does the work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hfilename.h"
#include "model/audionote.h"
#include "platform/audiofile.h"

class halgdat;
class hwav;
class HSpectralMatrix;
class TFeatures;
class TMDIChild;
class TNotes;
namespace WaveUtil {
class TWaveSlowTask;
}
struct TSlowCopyJob;

// The kind of a document.
enum EDataType : int { dtUnknown = 0, dtWave = 1, dtMidi = 2, dtGS = 3 };

class TWinData
{
public:
    virtual ~TWinData();
    TWinData(const TWinData&) = delete;
    TWinData& operator=(const TWinData&) = delete;

    virtual EDataType getType() const = 0;
    // The kind's file extension without the dot: "wav", "mid", "gs".
    virtual std::string getExtention() const = 0;
    // Writes the document to `path`; std::runtime_error on failure. Windows
    // save through TRUVOState::saveAs, which refuses a file another window
    // shows.
    virtual void saveAs(const hfilename& path) const = 0;
    // The window title: the file path, or for an unsaved document
    // Unsaved "<name>.<extension>" #<id>, taking a number from the registry.
    virtual std::string generateCaption();
    // Called after an edit.
    virtual void makeUnsaved();
    // Its window closed after the person declined to save it (answered No,
    // or No to All, to its own question). Nothing here.
    virtual void closedByUser() {}

    // Stores the path, takes its file name as the short name, drops the
    // caption number and marks the document saved.
    void setFilePath(const hfilename& path);

    // A copy of the global recognition parameters made at construction.
    std::shared_ptr<halgdat> settings;
    // Empty while the document has no file.
    hfilename filePath;
    // The file-name part of filePath, or the name given at creation (UTF-8).
    std::string name;
    bool saved = false;
    // The number an unsaved document shows in its caption; 0 = none yet.
    std::uint64_t id = 0;
    // The window showing the document, or null; not owning.
    TMDIChild* window = nullptr;

protected:
    TWinData();
};

// An audio file: samples cached at 22050 Hz. Positions are samples at
// 22050 Hz.
class TWavData : public TWinData
{
public:
    // Makes a document from an audio file. A file that is not linear PCM is
    // first decoded into a temporary WAV file (a long operation). With
    // `temporaryRecording` the file is a recording the program made in its
    // temporary folder: the document gets no file path, stays unsaved and
    // deletes the file when it goes. The flag is honoured only for a file
    // the program itself named as a temporary file in this run
    // (hfile::isProgramTemporary); for any other file it is ignored and the
    // file opens as the user's own.
    // Throws the reader's cause ("Not an audio file", "No such file"...),
    // else "Error opening audio file" (the file cannot be opened or held in
    // memory) or "This audio file type is not supported"; nothing is left
    // behind then.
    // With "Create Slow Audio Files Immediately" the slowed-down copy is
    // then made in the background (see slowAudioPending), unless it would
    // leave less than recordingRoom free in the temporary folder (a slow
    // Play starts it once there is that room).
    static void New(const hfilename& path, std::shared_ptr<TWavData>& out, bool temporaryRecording);
    // Opens a file for batch conversion: no slowed-down copy, and a
    // cancelled decoding is thrown (operation_canceled) instead of keeping
    // the audio decoded so far; `progressText` is what the decoding's
    // progress dialog says it works on.
    static void NewForBatch(const hfilename& path, std::shared_ptr<TWavData>& out, const std::string& progressText);
    // hFileInfo::Init(path).needsExpansion.
    static bool needToCreateTemporaryFile(const hfilename& path);

    ~TWavData() override;

    EDataType getType() const override { return dtWave; }
    std::string getExtention() const override { return "wav"; }
    // Writes the audio as a WAV file (a long operation), unless `path` is
    // the file the document already reads.
    void saveAs(const hfilename& path) const override;
    // The file path, or Unsaved "<name>" without a number.
    std::string generateCaption() override;

    // The path of a copy slowed down for playback at `percent` speed. A
    // copy for `percent` still being made in the background is waited for
    // in the progress dialog; otherwise it is made on demand. Throws
    // "Cannot create slowed down audio" when it cannot be made, and
    // operation_canceled when the user cancels the wait or the making.
    hfilename getSlowAudioFile(int percent);
    // Makes the slowed-down copy now (a modal long operation), ending a
    // background copy first; whether it was made. Failures of the program
    // are not reported; a cancellation is thrown (operation_canceled).
    bool createSlowAudio(int percent);
    // Starts making the slowed-down copy on a thread of its own; the
    // document goes on being usable. A copy under way is cancelled first.
    void startSlowAudio(int percent);
    // Whether a background copy is under way; a finished one becomes
    // slowFile here. GUI thread.
    bool slowAudioPending();
    // Whether the whole slowed-down copy for `percent` is there now.
    bool slowAudioReady(int percent);
    // Whether the temporary folder keeps recordingRoom free after a
    // slowed-down copy for `percent` (true when its free space is unknown).
    bool slowCopyLeavesRoom(int percent) const;
    // What a slowed-down copy made unasked must leave free for recordings:
    // an hour of stereo at 44.1 kHz and 16 bits.
    static constexpr std::int64_t kRecordingRoom = 44100LL * 4 * 3600;
    // The room kept: kRecordingRoom (smaller in tests). A whole slowed-down
    // copy starts only when it leaves that much free, and gives way (stops,
    // its file goes) when a recording beside it needs that room.
    static std::int64_t recordingRoom;

    // A slowed-down copy of one stretch of the recording: the samples
    // begin..end (of the sample cache, end exclusive) slowed to `percent`.
    struct TSlowPiece
    {
        hfilename file;
        std::int64_t begin = 0;
        std::int64_t end = 0;
        int percent = 0;
    };
    // The stretch begin..end slowed down on its own, for playing before
    // the whole copy is there (at most kSlowPieceLimit samples: longer
    // stretches come in several pieces). A piece made beforehand
    // (prepareSlowPiece) for this stretch is taken, else it is made now; the
    // wait shows the progress dialog. When the whole copy is neither there
    // nor being made, it is started in the background if it leaves
    // recordingRoom free (slowCopyLeavesRoom). The piece taken
    // before is removed. Throws "Cannot create slowed down audio", and
    // operation_canceled when the user cancels the wait.
    TSlowPiece getSlowPiece(int percent, std::int64_t begin, std::int64_t end);
    // Starts making the piece begin..end on a thread of its own (a piece
    // under way is cancelled first).
    void prepareSlowPiece(int percent, std::int64_t begin, std::int64_t end);
    // The longest piece: 6 s of the recording, made in about a second.
    static constexpr std::int64_t kSlowPieceLimit = 6 * 22050;

    std::shared_ptr<hwav> samples;
    // The file the samples are read from: the opened file, or a temporary
    // WAV file decoded from it.
    hfilename sourceFile;
    // sourceFile is a temporary file of the program, deleted with the
    // document. Only ever set for files the program named itself.
    bool temporarySource = false;
    // sourceFile is a finished recording (a take): deleted with the document
    // only once the person has discarded it (closedByUser); otherwise (not
    // asked: an earlier No to All, the tests' quiet close) it stays in the
    // temporary folder and is offered at the next start.
    bool recordingTake = false;
    bool takeDiscarded = false;
    void closedByUser() override;
    std::int64_t selectionBegin = 0;
    // Inclusive.
    std::int64_t selectionEnd = 0;
    std::int64_t sampleCount = 0;
    // Length of the opened audio as the decoder reported it.
    std::int64_t sourceLength = 0;
    // Where the audio file could not be read further (damage), in samples at
    // 22050 Hz: the audio ends there. -1 when it was read to its end.
    std::int64_t readableEnd = -1;
    // The parts of the audio file its decoder passed over, at 22050 Hz (see
    // TWaveReader::passedOver).
    std::vector<pal::AudioPassedOver> passedOver;
    // The damaged stretches reading the audio file met, at 22050 Hz (see
    // TWaveReader::damage).
    std::vector<pal::AudioDamage> damage;
    // What the user is told of the three above (audioNote).
    TAudioNote audioFileNote() const;
    std::shared_ptr<WaveUtil::TWaveSlowTask> slowTask;
    // The slowed-down copy; empty when there is none.
    hfilename slowFile;
    int slowPercent = 0;

private:
    TWavData();
    void load(const hfilename& path, bool temporaryRecording, bool batch, const std::string& progressText);
    // Ends the background copy (cancelling it unless it has finished and
    // removing what a cancelled one wrote) and takes its outcome.
    void stopSlowAudio();
    // Takes the outcome of the finished background copy.
    void collectSlowAudio();
    // Ends the piece under way (cancelling it unless it has finished) and
    // removes its files.
    void stopSlowPiece();

    std::unique_ptr<TSlowCopyJob> slowJob;
    // The piece being made, and the piece last handed out.
    std::unique_ptr<TSlowCopyJob> pieceJob;
    hfilename pieceFile;
};

class TGSData;

// A notes document with the analysis results of the transcription that made
// it.
class TMidData : public TWinData
{
public:
    // From a transcription: a copy of `notes` (every flag word reset to a new
    // note's), the given features and spectrogram, named after `sourceName`
    // without its extension; unsaved.
    static void New(std::shared_ptr<TGSData> spectrogram, std::shared_ptr<TNotes> notes,
                    std::shared_ptr<TFeatures> features, const std::string& sourceName,
                    std::shared_ptr<TMidData>& out);
    // From a Standard MIDI File; throws "Error reading MIDI file", or for a
    // file longer than the reader takes, the reader's text that names the
    // limit.
    static void New(const hfilename& path, std::shared_ptr<TMidData>& out);

    ~TMidData() override;

    EDataType getType() const override { return dtMidi; }
    std::string getExtention() const override { return "mid"; }
    // Writes the notes as a Standard MIDI File (by replacement: a failed
    // write keeps the file that was there); throws
    // "Writing file <path> is failed." when it cannot be written.
    void saveAs(const hfilename& path) const override;

    std::shared_ptr<TGSData> spectrogram;  // may be null
    std::shared_ptr<TNotes> notes;
    std::shared_ptr<TFeatures> features;  // may be null

private:
    TMidData();
};

// The note spectrogram of a transcription; it has no window and no file form.
class TGSData : public TWinData
{
public:
    // `begin` and `end`: the range of the audio the matrix covers.
    static void New(std::shared_ptr<HSpectralMatrix> matrix, std::shared_ptr<TWavData> source,
                    const std::string& name, int begin, int end, std::shared_ptr<TGSData>& out);

    ~TGSData() override;

    EDataType getType() const override { return dtGS; }
    std::string getExtention() const override;
    // Always throws "Cannot save GS file".
    void saveAs(const hfilename& path) const override;

    std::shared_ptr<HSpectralMatrix> matrix;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::shared_ptr<TWavData> source;

private:
    TGSData();
};

// The documents that have a window, in the order they were added, each once.
class TRUVOState
{
public:
    // Appends the document unless it is listed already.
    void addChild(const std::shared_ptr<TWinData>& document);
    // Removes the entry holding the document; nothing when absent.
    void removeChild(const TWinData* document);
    // The window of the first audio document shown in an audio window, or
    // null.
    TMDIChild* findWavWindow() const;
    // The window of the first listed document whose non-empty filePath
    // equals `path` (hfilename::isEqualTo) and that has a window; null for an
    // empty path or when there is none.
    TMDIChild* findWindow(const hfilename& path) const;
    // Saves the document to `path` unless another window shows that file
    // (under any spelling of its path): then throws "Some other window is associated with this file. Please
    // close it first.". Uses the global registry for the check.
    static void saveAs(TWinData& document, const hfilename& path);
    // The largest caption number among listed documents of the kind; 0 when
    // none.
    std::uint64_t getMaxId(EDataType kind) const;
    // The number an unsaved document shows: its own, unless it is 0 or
    // another listed document of its kind shows the same; otherwise one more
    // than the largest number of its kind in the global registry.
    static std::uint64_t getNewId(const TWinData& document);

    const std::vector<std::shared_ptr<TWinData>>& documents() const { return mDocuments; }

private:
    std::vector<std::shared_ptr<TWinData>> mDocuments;
};

// The one registry; made by the main window's constructor, null before and
// after the main window's life.
extern TRUVOState* RUVOState;

// What a file would give when opened.
class hFileInfo
{
public:
    enum Kind : int {
        kUnknown = 0,
        kMidi = 1,
        kGS = 2,
        kNoteMap = 3,
        kNoteEditor = 4,
        kScoreEditor = 5,
        kAudio = 6,
        kMp3 = 7,
        kUndecodableWma = 10,
    };

    // Classifies by extension (ignoring case) and, when that decides
    // nothing, by a probe of the audio reader. Never throws.
    static hFileInfo Init(const hfilename& path);

    int kind = kUnknown;
    // The audio is not linear PCM and must be decoded into a temporary WAV
    // file before the sample cache can read it.
    bool needsExpansion = false;
    // The extension is one of the program's listed audio or MIDI kinds.
    bool knownExtension = false;
    std::string path;
    // The audio reader's text from the probe (UTF-8).
    std::string errorText;
    // The probe found audio of a format the reader knows that it cannot
    // use (no audio in it, damaged, unreadable): errorText says why.
    bool knownFormat = false;
};
