// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/documents.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/childw.h"
#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/progress.h"
#include "foundation/task.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/audionote.h"
#include "model/features.h"
#include "model/filetypes.h"
#include "model/hwav.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/options.h"
#include "model/spectralmatrix.h"
#include "model/wavereader.h"
#include "model/wavewriter.h"
#include "model/wavexpand.h"
#include "platform/status.h"

TRUVOState* RUVOState = nullptr;

// A slowed-down copy made on a thread of its own for one audio document.
struct TSlowCopyJob
{
    std::shared_ptr<WaveUtil::TWaveSlowTask> task;
    hfilename target;
    int percent = 0;
    // A piece: the stretch of the recording (cache samples) and the file
    // it is cut into before it is slowed down.
    std::int64_t begin = 0;
    std::int64_t end = 0;
    hfilename cut;
    // Set by the thread when the task has ended.
    std::atomic<bool> done{false};
    std::thread thread;
};

namespace {

constexpr int kCacheRate = 22050;  // Hz

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// ---------------------------------------------------------------------------
// TWinData

TWinData::TWinData()
    : settings(std::make_shared<halgdat>(Data::AlgorithmSettings))
{
}

TWinData::~TWinData() = default;

std::string TWinData::generateCaption()
{
    if (!filePath.empty())
        return filePath.str();
    id = TRUVOState::getNewId(*this);
    return std::string(LLL("Unsaved", 10211)) + " \"" + name + "." + getExtention() + "\" #" + std::to_string(id);
}

void TWinData::makeUnsaved()
{
    saved = false;
    if (window)
        window->showSavedState();
}

void TWinData::setFilePath(const hfilename& path)
{
    filePath = path;
    name = path.getFullName().str();
    id = 0;
    saved = true;
}

// ---------------------------------------------------------------------------
// TWavData

TWavData::TWavData() = default;

TWavData::~TWavData()
{
    stopSlowAudio();
    stopSlowPiece();
    if (!pieceFile.empty())
        hfile::remove(pieceFile);
    if (samples)
        samples->closeWave();
    // Deleted only when the program named the file itself: the flag alone
    // never deletes a file. A take only when the person discarded it.
    if (temporarySource && hfile::isProgramTemporary(sourceFile) && (!recordingTake || takeDiscarded))
        hfile::remove(sourceFile);
    if (!slowFile.empty() && hfile::exists(slowFile))
        hfile::remove(slowFile);
}

void TWavData::closedByUser()
{
    takeDiscarded = true;
}

void TWavData::New(const hfilename& path, std::shared_ptr<TWavData>& out, bool temporaryRecording)
{
    // A failure destroys the half-made document, which removes any temporary
    // file it has made so far.
    std::shared_ptr<TWavData> document(new TWavData());
    document->load(path, temporaryRecording, false, std::string());
    out = std::move(document);
}

void TWavData::NewForBatch(const hfilename& path, std::shared_ptr<TWavData>& out, const std::string& progressText)
{
    std::shared_ptr<TWavData> document(new TWavData());
    document->load(path, false, true, progressText);
    out = std::move(document);
}

bool TWavData::needToCreateTemporaryFile(const hfilename& path)
{
    return hFileInfo::Init(path).needsExpansion;
}

void TWavData::load(const hfilename& path, bool temporaryRecording, bool batch, const std::string& progressText)
{
    const bool temporary = temporaryRecording && hfile::isProgramTemporary(path);
    sourceFile = path;
    temporarySource = temporary;
    recordingTake = temporary;
    if (temporary)
        name = path.getFullName().str();
    else
        setFilePath(path);

    std::int64_t decodedLength = 0;
    if (needToCreateTemporaryFile(path)) {
        hfilename expanded;
        decodedLength = WaveUtil::expandSource(path, expanded, true, !batch, progressText, &readableEnd, &passedOver,
                                               &damage);
        sourceFile = expanded;
        temporarySource = true;
    }

    samples = std::make_shared<hwav>(kCacheRate);
    const int result = samples->readWave(sourceFile);
    // The reader's cause ("Not an audio file", "No such file"...) as opening
    // the file from the command line or the Open command names it.
    if (result != 0 && !samples->loadErrorCause().empty())
        throw std::runtime_error(samples->loadErrorCause());
    if (result == 1 || result == 2)
        throw std::runtime_error(LLL("Error opening audio file", 10250));
    if (result != 0)
        throw std::runtime_error(LLL("This audio file type is not supported", 10251));

    sampleCount = samples->length;
    if (readableEnd < 0 && samples->reader->readableEnd >= 0)
        readableEnd = samples->reader->readableEnd;
    if (damage.empty())
        damage = damageAtRate(samples->reader->damage, static_cast<double>(samples->reader->fileSampleRate), kCacheRate);
    sourceLength = decodedLength != 0 ? decodedLength : sampleCount;
    selectionBegin = 0;
    selectionEnd = sampleCount - 1;

    // Still immediately, but behind the open window: a batch document,
    // which goes a moment later, gets none; nor does one whose copy would
    // take the room recordings need (it is made at the first slow Play).
    if (Data::Options.createSlowAudioImmediately && !batch && slowCopyLeavesRoom(Data::Options.slowAudioSpeed))
        startSlowAudio(Data::Options.slowAudioSpeed);
}

TAudioNote TWavData::audioFileNote() const
{
    return audioNote(readableEnd, kCacheRate, passedOver, damage, kCacheRate);
}

bool TWavData::slowCopyLeavesRoom(int percent) const
{
    const std::int64_t copy = hfile::getSize(sourceFile) * 100 / std::max(percent, 1);
    // The program's output may come out a little longer than the estimate,
    // and the disk takes whole blocks; with this margin a copy that gave way
    // to a take is not started again at once.
    const std::int64_t margin = copy / 32 + 64 * 1024;
    const std::int64_t free = hfile::freeSpace(hfile::getProcessTempDir());
    return free < 0 || free - copy - margin >= recordingRoom;
}

std::int64_t TWavData::recordingRoom = TWavData::kRecordingRoom;

void TWavData::saveAs(const hfilename& path) const
{
    const hfilename& source = filePath.empty() ? sourceFile : filePath;
    if (source.expandAndCanonize() == path.expandAndCanonize())
        return;
    WaveUtil::expandSourceToDest(source, path, false);
}

std::string TWavData::generateCaption()
{
    if (!filePath.empty())
        return filePath.str();
    return std::string(LLL("Unsaved", 10211)) + " \"" + name + "\"";
}

namespace {

// Holds the progress dialog while a background copy is finished: shows its
// progress and says what it waits for; Cancel ends the wait only.
class TSlowCopyWait : public TLongTask
{
public:
    explicit TSlowCopyWait(TSlowCopyJob& job) : job(job) { brief = true; }
    void execute() override
    {
        while (!job.done) {
            ProgressMeter::GlobalContext.checkCancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int progressMeter() override { return static_cast<int>(job.task->context.getProgress() * 100); }
    bool hasProgress() override { return true; }

    TSlowCopyJob& job;
};

}  // namespace

void TWavData::startSlowAudio(int percent)
{
    stopSlowAudio();
    auto job = std::make_unique<TSlowCopyJob>();
    job->target = hfile::getTemporary(sourceFile.getNamePart().str() + "sp", "wav");
    job->percent = percent;
    job->task = std::make_shared<WaveUtil::TWaveSlowTask>(sourceFile, job->target, 100.0 / percent);
    job->task->background = true;
    // A take recorded beside it goes first.
    job->task->keepFree = recordingRoom;
    job->task->expectedBytes = hfile::getSize(sourceFile) * 100 / std::max(percent, 1);
    slowTask = job->task;
    TSlowCopyJob* running = job.get();
    job->thread = std::thread([running] {
        running->task->execute();
        running->done = true;
    });
    slowJob = std::move(job);
}

bool TWavData::slowAudioPending()
{
    if (slowJob && slowJob->done)
        collectSlowAudio();
    return slowJob != nullptr;
}

void TWavData::collectSlowAudio()
{
    if (!slowJob)
        return;
    slowJob->thread.join();
    const bool made = slowJob->task->state == 3;
    slowFile = made ? slowJob->target : hfilename();
    slowPercent = slowJob->percent;
    slowJob.reset();
}

void TWavData::stopSlowAudio()
{
    if (!slowJob)
        return;
    // The task looks at its context at least ten times a second and then
    // ends the program and removes its output.
    slowJob->task->context.canceled = true;
    collectSlowAudio();
}

bool TWavData::createSlowAudio(int percent)
{
    stopSlowAudio();
    if (!slowFile.empty())
        hfile::remove(slowFile);
    const hfilename target = hfile::getTemporary(hfile::boundedNamePart(sourceFile.getNamePart().str()) + "sp", "wav");
    slowTask = std::make_shared<WaveUtil::TWaveSlowTask>(sourceFile, target, 100.0 / percent);
    slowFile = hfilename();
    slowPercent = percent;
    try {
        runForeground(slowTask);
    } catch (const operation_canceled&) {
        throw;
    } catch (const std::exception&) {
        // The state below tells; a missing slow-down program only means
        // there is no slow playback.
    }
    const bool made = slowTask->state == 3;
    slowFile = made ? target : hfilename();
    return made;
}

bool TWavData::slowAudioReady(int percent)
{
    slowAudioPending();
    return !slowJob && !slowFile.empty() && slowPercent == percent && hfile::exists(slowFile);
}

namespace {

// Copies the stretch begin..end (cache samples at kCacheRate) of `source`
// into `dest`, in the source's own format. Checks `context` for
// cancellation once per block; false when the file cannot be read or
// written (nothing is left behind then).
bool cutStretch(const hfilename& source, const hfilename& dest, std::int64_t begin, std::int64_t end,
                ProgressMeter::TContext& context)
{
    TWaveReader reader;
    if (!reader.Open(source) || reader.clientSampleRate == 0)
        return false;
    const auto rate = static_cast<std::int64_t>(reader.clientSampleRate);
    const std::int64_t first = begin * rate / kCacheRate;
    const std::int64_t frames = (end - begin) * rate / kCacheRate;
    if (frames <= 0 || !reader.SetCurSample(static_cast<unsigned long>(first)))
        return false;
    return WaveUtil::writeWaveCopy(reader, dest, frames, context);
}

}  // namespace

void TWavData::prepareSlowPiece(int percent, std::int64_t begin, std::int64_t end)
{
    stopSlowPiece();
    end = std::min<std::int64_t>({end, begin + kSlowPieceLimit, sampleCount});
    if (end <= begin)
        return;
    auto job = std::make_unique<TSlowCopyJob>();
    // Named here: the temporary-name counter is this thread's.
    const std::string stem = hfile::boundedNamePart(sourceFile.getNamePart().str());
    job->cut = hfile::getTemporary(stem + "cut", "wav");
    job->target = hfile::getTemporary(stem + "spp", "wav");
    job->percent = percent;
    job->begin = begin;
    job->end = end;
    job->task = std::make_shared<WaveUtil::TWaveSlowTask>(job->cut, job->target, 100.0 / percent);
    TSlowCopyJob* running = job.get();
    const hfilename source = sourceFile;
    job->thread = std::thread([running, source] {
        try {
            if (cutStretch(source, running->cut, running->begin, running->end, running->task->context))
                running->task->execute();
        } catch (...) {
            // Cancelled while cutting: the task's state stays "not made".
        }
        hfile::remove(running->cut);
        running->done = true;
    });
    pieceJob = std::move(job);
}

void TWavData::stopSlowPiece()
{
    if (!pieceJob)
        return;
    pieceJob->task->context.canceled = true;
    pieceJob->thread.join();
    if (pieceJob->task->state == 3)
        hfile::remove(pieceJob->target);
    pieceJob.reset();
}

TWavData::TSlowPiece TWavData::getSlowPiece(int percent, std::int64_t begin, std::int64_t end)
{
    end = std::min<std::int64_t>({end, begin + kSlowPieceLimit, sampleCount});
    if (!pieceJob || pieceJob->percent != percent || pieceJob->begin != begin || pieceJob->end != end)
        prepareSlowPiece(percent, begin, end);
    if (!pieceJob)
        throw std::runtime_error(LLL("Cannot create slowed down audio", 20003));
    // The whole copy goes on (or starts) behind the piece, for later plays.
    if (!slowAudioReady(percent) && !(slowJob && slowJob->percent == percent) && slowCopyLeavesRoom(percent))
        startSlowAudio(percent);
    if (!pieceJob->done) {
        TSlowCopyWait wait(*pieceJob);
        wait.title = LLL("Creating slowed down audio", 20002);
        wait.description = name;
        try {
            TLongOperator::takeOperation(&wait);
        } catch (...) {
            stopSlowPiece();
            throw;
        }
    }
    pieceJob->thread.join();
    const bool made = pieceJob->task->state == 3;
    TSlowPiece piece;
    piece.file = pieceJob->target;
    piece.begin = pieceJob->begin;
    piece.end = pieceJob->end;
    piece.percent = pieceJob->percent;
    pieceJob.reset();
    if (!made)
        throw std::runtime_error(LLL("Cannot create slowed down audio", 20003));
    if (!pieceFile.empty() && pieceFile != piece.file)
        hfile::remove(pieceFile);
    pieceFile = piece.file;
    return piece;
}

hfilename TWavData::getSlowAudioFile(int percent)
{
    if (slowJob && slowJob->percent == percent && !slowJob->done) {
        TSlowCopyWait wait(*slowJob);
        wait.title = LLL("Creating slowed down audio", 20002);
        wait.comment = LLL("Waiting for the slowed-down audio...", 20330);
        wait.description = name;
        TLongOperator::takeOperation(&wait);
    }
    if (slowJob && slowJob->percent == percent)
        collectSlowAudio();
    else
        stopSlowAudio();
    if (!slowFile.empty() && hfile::exists(slowFile) && slowPercent == percent)
        return slowFile;
    if (createSlowAudio(percent))
        return slowFile;
    throw std::runtime_error(LLL("Cannot create slowed down audio", 20003));
}

// ---------------------------------------------------------------------------
// TMidData

TMidData::TMidData() = default;
TMidData::~TMidData() = default;

void TMidData::New(std::shared_ptr<TGSData> spectrogram, std::shared_ptr<TNotes> notes,
                   std::shared_ptr<TFeatures> features, const std::string& sourceName,
                   std::shared_ptr<TMidData>& out)
{
    std::shared_ptr<TMidData> document(new TMidData());
    document->spectrogram = std::move(spectrogram);
    document->notes = std::make_shared<TNotes>();
    if (notes) {
        *document->notes = *notes;
        TNoteArray all;
        document->notes->getAllNotes(all);
        for (TNote* note : all)
            note->flags = NoteFlags::Default;
    }
    document->features = std::move(features);
    document->name = hfilename(sourceName).removeExtension().str();
    out = std::move(document);
}

void TMidData::New(const hfilename& path, std::shared_ptr<TMidData>& out)
{
    auto notes = std::make_shared<TNotes>();
    const MIDIParser::RESULT result = MIDIParser::importmid(*notes, path);
    // A file refused for its length says so, with the limit.
    if (result == MIDIParser::RESULT_TOO_LONG)
        throw std::runtime_error(MIDIParser::ResultToText(result));
    if (result != MIDIParser::RESULT_OK)
        throw std::runtime_error(LLL("Error reading MIDI file", 10786));
    // Merging bars shorter than a grid keeps and clearing the beats of bars
    // longer than a valid bar (a slow or a very fast tempo) leave the file's
    // tempo map as it was read: the grid is still the one laid with it, and
    // a save writes every tempo change of the file at its tick.
    const bool followsFile = notes->bars.followsTempoMap();
    notes->bars.makeConsistent();
    if (followsFile)
        notes->bars.keepTempoMap();
    std::shared_ptr<TMidData> document(new TMidData());
    document->notes = std::move(notes);
    document->setFilePath(path);
    out = std::move(document);
}

void TMidData::saveAs(const hfilename& path) const
{
    Stream::TMemoryOut image;
    Notes::transmid(*notes, image);
    std::string reason;
    if (!image.saveToFile(path, &reason))
        throw std::runtime_error(hfile::saveFailureText(path, reason));
}

// ---------------------------------------------------------------------------
// TGSData

TGSData::TGSData() = default;
TGSData::~TGSData() = default;

void TGSData::New(std::shared_ptr<HSpectralMatrix> matrix, std::shared_ptr<TWavData> source,
                  const std::string& name, int begin, int end, std::shared_ptr<TGSData>& out)
{
    std::shared_ptr<TGSData> document(new TGSData());
    document->matrix = std::move(matrix);
    document->source = std::move(source);
    document->name = name;
    document->begin = begin;
    document->end = end;
    out = std::move(document);
}

std::string TGSData::getExtention() const
{
    return ruvo::filetypes::GS.extension;
}

void TGSData::saveAs(const hfilename&) const
{
    throw std::runtime_error("Cannot save GS file");
}

// ---------------------------------------------------------------------------
// TRUVOState

void TRUVOState::addChild(const std::shared_ptr<TWinData>& document)
{
    if (!document)
        return;
    for (const auto& listed : mDocuments)
        if (listed.get() == document.get())
            return;
    mDocuments.push_back(document);
}

void TRUVOState::removeChild(const TWinData* document)
{
    for (auto it = mDocuments.begin(); it != mDocuments.end(); ++it) {
        if (it->get() == document) {
            mDocuments.erase(it);
            return;
        }
    }
}

TMDIChild* TRUVOState::findWavWindow() const
{
    for (const auto& document : mDocuments)
        if (document->getType() == dtWave && dynamic_cast<TChildW*>(document->window))
            return document->window;
    return nullptr;
}

TMDIChild* TRUVOState::findWindow(const hfilename& path) const
{
    if (path.empty())
        return nullptr;
    for (const auto& document : mDocuments)
        if (!document->filePath.empty() && document->filePath.isEqualTo(path) && document->window)
            return document->window;
    return nullptr;
}

void TRUVOState::saveAs(TWinData& document, const hfilename& path)
{
    if (RUVOState) {
        // Compared in canonical form, as the windows store their paths, so
        // that another spelling of the same file (a linked folder, "..")
        // is refused too.
        TMDIChild* shown = RUVOState->findWindow(path.expandAndCanonize());
        if (shown && shown != document.window)
            throw std::runtime_error(
                LLL("Some other window is associated with this file. Please close it first.", 10230));
    }
    document.saveAs(path);
}

std::uint64_t TRUVOState::getMaxId(EDataType kind) const
{
    std::uint64_t largest = 0;
    for (const auto& document : mDocuments)
        if (document->getType() == kind)
            largest = std::max(largest, document->id);
    return largest;
}

std::uint64_t TRUVOState::getNewId(const TWinData& document)
{
    const EDataType kind = document.getType();
    if (document.id != 0) {
        bool taken = false;
        if (RUVOState)
            for (const auto& listed : RUVOState->mDocuments)
                if (listed.get() != &document && listed->getType() == kind && listed->id == document.id)
                    taken = true;
        if (!taken)
            return document.id;
    }
    return 1 + (RUVOState ? RUVOState->getMaxId(kind) : 0);
}

// ---------------------------------------------------------------------------
// hFileInfo

hFileInfo hFileInfo::Init(const hfilename& path)
{
    static const char* const listed[] = {"wav", "mp3", "mp1", "mp2", "mpp", "wma", "aif", "aiff",
                                         "aifc", "au", "snd", "avr", "iff", "mid", "midi", ruvo::filetypes::NE.extension};
    hFileInfo info;
    info.path = path.str();
    const std::string extension = path.getExtension().str();
    for (const char* known : listed)
        if (equalIgnoringCase(extension, known))
            info.knownExtension = true;

    if (equalIgnoringCase(extension, "mid") || equalIgnoringCase(extension, "midi")
        || equalIgnoringCase(extension, "rmi"))
        info.kind = kMidi;
    else if (equalIgnoringCase(extension, ruvo::filetypes::GS.extension))
        info.kind = kGS;
    else if (equalIgnoringCase(extension, ruvo::filetypes::NMP.extension))
        info.kind = kNoteMap;
    else if (equalIgnoringCase(extension, ruvo::filetypes::NE.extension))
        info.kind = kNoteEditor;
    else if (equalIgnoringCase(extension, ruvo::filetypes::SE.extension))
        info.kind = kScoreEditor;

    if (info.kind == kUnknown) {
        TWaveReader reader;
        const bool identified = reader.Identify(path);
        info.errorText = reader.errorText;
        // A failure other than "not an audio file" (or the file gone since
        // it was looked at) is the reader's word on audio it recognised.
        info.knownFormat = !identified && !info.errorText.empty()
                           && reader.lastStatus != pal::status::kFileUnsupportedType
                           && reader.lastStatus != pal::status::kFileNotFound
                           && reader.lastStatus != pal::status::kFilePermission;
        if (identified) {
            info.kind = reader.fileKind == 2 ? kMp3 : kAudio;
            info.needsExpansion = reader.isCompressed;
        } else if (equalIgnoringCase(extension, "wma")) {
            info.kind = kUndecodableWma;
        }
    }
    return info;
}
