// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/waverecorder.h"

#include "foundation/hfile.h"
#include "foundation/takenote.h"
#include "foundation/translation.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unistd.h>

const TDeferredText szRecorderInvalidState([] { return LLL("Invalid State.", 10208); });
const TDeferredText szRecorderNotPrepared([] { return LLL("Recorder is not prepared.", 10209); });

namespace {

// The capture's own ring only bridges a moment in which its thread is not
// scheduled: the recorder takes each block at once into its queue.
constexpr int kRingMs = 1000;
// Emptied buffers kept for the next blocks, so that the capture's thread
// seldom allocates.
constexpr std::size_t kSpareBuffers = 64;
// What a file holds beyond its header: the last update's interval, a block
// of the capture's ring, and the writer's buffer.
static_assert(TWaveFileRecorder::kHeaderPatchSeconds + kRingMs / 1000 + 1 < takenote::kMostSecondsBeyondHeader,
              "a take's file may hold more beyond its header than the start-up mending accepts");
// Gaps named one by one in the report; the rest are only counted in.
constexpr std::size_t kGapsNamed = 5;

// "h:mm:ss.cc", as the recorder's window shows times.
std::string timeText(std::uint64_t ms)
{
    char text[40];
    std::snprintf(text, sizeof text, "%u:%02u:%02u.%02u", unsigned(ms / 3600000), unsigned(ms / 60000 % 60),
                  unsigned(ms / 1000 % 60), unsigned(ms % 1000 / 10));
    return text;
}

std::string secondsText(std::uint64_t ms)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.2f s", double(ms) / 1000.0);
    return text;
}

}  // namespace

struct TWaveFileRecorder::TWriting
{
    explicit TWriting(IWaveDumper* dumper) : writer(dumper ? dumper : new TWaveFileWriter) {}

    // The writing thread's while it runs; the main thread's otherwise.
    std::unique_ptr<IWaveDumper> writer;
    unsigned bytesPerSecond = 1;
    std::uint64_t headerPatchedAt = 0;

    // Guarded by mutex.
    mutable std::mutex mutex;
    std::condition_variable wake;          // blocks queued, or finish
    mutable std::condition_variable ended;  // the thread has completed the file
    std::deque<std::vector<char>> queue;
    std::vector<std::vector<char>> spare;  // emptied buffers for reuse
    std::uint64_t queuedBytes = 0;
    std::uint64_t maxQueuedBytes = 0;
    bool recording = false;
    bool finish = false;    // write out the queue, complete the file, end
    bool finished = true;   // no writing thread is at work: none was started, or it completed its file
    bool discarded = false;
    bool writeFailed = false;
    bool closeFailed = false;
    std::string writeError;
    // The note beside a take in the temporary folder, until it is complete.
    hfilename notedTake;
    int noteFd = -1;
    std::vector<TGap> gaps;
    std::atomic<std::uint64_t> accepted{0};  // sample bytes queued or written
    std::atomic<bool> failed{false};
    std::atomic<int> failureNumber{0};
    // The note naming a file of the user's while the take is written into
    // it (hfile::noteTakeFile); removed once the file is complete. Its
    // descriptor: what the writer last wrote is noted through it.
    hfilename note;
    int fileNoteFd = -1;

    // A loss of `bytes` at `at` sample bytes, joined to the last gap when it
    // follows it directly. mutex held.
    void addGap(std::uint64_t at, std::uint64_t bytes)
    {
        if (!gaps.empty() && gaps.back().at == at)
            gaps.back().bytes += bytes;
        else
            gaps.push_back({at, bytes});
    }
};

// The writing thread: the queue into the writer, the header brought up to
// date every few seconds, and at the end the file completed.
void TWaveFileRecorder::writerLoop(const std::shared_ptr<TWriting>& shared)
{
    TWriting& w = *shared;
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.finish || !w.queue.empty(); });
        if (w.queue.empty())
            break;  // finishing, and everything is written
        std::vector<char> block = std::move(w.queue.front());
        w.queue.pop_front();
        lock.unlock();

        const bool ok = w.writer->Write(block.data(), static_cast<unsigned long>(block.size()));
        int code = 0;
        std::string text;
        if (ok) {
            const std::uint64_t written = w.writer->GetBytesWritten();
            if (written - w.headerPatchedAt
                >= std::uint64_t(w.bytesPerSecond) * kHeaderPatchSeconds) {
                // While the header changes, the note allows both sizes.
                takenote::putHeader(w.fileNoteFd, static_cast<std::uint32_t>(w.headerPatchedAt),
                                    static_cast<std::uint32_t>(written));
                w.writer->UpdateHeader();
                takenote::putHeader(w.fileNoteFd, static_cast<std::uint32_t>(written),
                                    static_cast<std::uint32_t>(written));
                w.headerPatchedAt = written;
            }
        } else {
            code = w.writer->GetLastErrorNumber();
            const char* e = w.writer->GetLastError();
            text = e ? e : szCantWriteFile;
        }

        lock.lock();
        w.queuedBytes -= std::min<std::uint64_t>(w.queuedBytes, block.size());
        if (!ok) {
            // Nothing more is written into this file; what it holds stays.
            w.writeFailed = true;
            w.recording = false;
            w.writeError = text;
            w.queue.clear();
            w.queuedBytes = 0;
            if (!w.discarded)
                w.accepted = w.writer->GetBytesWritten();
            w.failureNumber = code;
            w.failed = true;
        }
        if (w.spare.size() < kSpareBuffers) {
            block.clear();
            w.spare.push_back(std::move(block));
        }
    }
    lock.unlock();

    // The file is completed here, so that nobody waits for the disk.
    const bool wasOpen = w.writer->IsOpen();
    takenote::putHeader(w.fileNoteFd, static_cast<std::uint32_t>(w.headerPatchedAt),
                        static_cast<std::uint32_t>(w.writer->GetBytesWritten()));
    w.writer->Close();
    lock.lock();
    if (wasOpen) {
        if (w.writeFailed && !w.discarded)
            w.accepted = w.writer->GetBytesWritten();  // what the file really holds
        if (const char* e = w.writer->GetLastError()) {
            if (!w.writeFailed) {
                w.closeFailed = true;
                w.writeError = e;
                if (!w.failureNumber)
                    w.failureNumber = w.writer->GetLastErrorNumber();
            }
        }
    }
    // Complete: the file needs no mending at the next start. A failed
    // completion keeps its note for that.
    hfilename note;
    std::swap(note, w.note);
    const int fileNoteFd = w.fileNoteFd;
    w.fileNoteFd = -1;
    if (fileNoteFd >= 0 || (!w.closeFailed && !note.empty())) {
        const bool remove = !w.closeFailed;
        lock.unlock();
        if (fileNoteFd >= 0)
            ::close(fileNoteFd);
        if (remove)
            hfile::removeTakeNote(note);
        lock.lock();
    }
    // The take is complete (or as complete as it gets): its length note goes.
    const hfilename noted = w.notedTake;
    const int noteFd = w.noteFd;
    w.notedTake = hfilename();
    w.noteFd = -1;
    if (!noted.empty()) {
        lock.unlock();
        takenote::finish(noteFd, noted);
        lock.lock();
    }
    w.finished = true;
    w.ended.notify_all();
}

TWaveFileRecorder::TWaveFileRecorder(IWaveDumper* dumper, double queueSeconds)
    : input_(kRingMs), writing_(std::make_shared<TWriting>(dumper)), queueSeconds_(queueSeconds)
{
}

TWaveFileRecorder::~TWaveFileRecorder()
{
    input_.Stop();
    BeginStop(false);
    // One wait for all the takes still being written; meanwhile a start of
    // the program knows that this process is ending.
    bool written = WaitAllWritten(std::chrono::milliseconds(0));
    if (!written) {
        hfile::markEnding();
        written = WaitAllWritten(std::chrono::seconds(kExitWaitSeconds));
        if (written)
            hfile::unmarkEnding();
    }
    if (writerThread_.joinable()) {
        if (written)
            writerThread_.join();
        else
            writerThread_.detach();  // it holds the writing state, writer and all
    } else {
        writing_->writer->Close();
    }
    for (TEarlier& take : earlier_) {
        if (written)
            take.thread.join();
        else
            take.thread.detach();
    }
    state_ = 0;
    lastError_.clear();
}

void TWaveFileRecorder::startWriting()
{
    TWriting& w = *writing_;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.recording = false;
        w.finish = false;
        w.finished = false;
        w.discarded = false;
        w.writeFailed = false;
        w.closeFailed = false;
        w.writeError.clear();
        w.notedTake = hfilename();
        w.noteFd = -1;
        w.gaps.clear();
        w.queue.clear();
        w.queuedBytes = 0;
        // At least a few blocks, whatever the depth asked for.
        w.maxQueuedBytes = std::max<std::uint64_t>(static_cast<std::uint64_t>(bytesPerSecond_ * queueSeconds_),
                                                   std::uint64_t(bytesPerFrame_) * 4096);
        w.accepted = 0;
        w.failed = false;
        w.failureNumber = 0;
        w.bytesPerSecond = bytesPerSecond_;
        w.headerPatchedAt = 0;
    }
    outcomePending_ = false;
    writerThread_ = std::thread([shared = writing_] { writerLoop(shared); });
}

void TWaveFileRecorder::joinWriting()
{
    if (writerThread_.joinable() && WaitFinished(std::chrono::milliseconds::max()))
        writerThread_.join();
}

void TWaveFileRecorder::BeginStop(bool stopDevice)
{
    {
        std::lock_guard<std::mutex> lock(writing_->mutex);
        writing_->recording = false;
    }
    if (stopDevice)
        input_.Stop();
    if (writerThread_.joinable()) {
        if (state_ != 0)
            noteRecordedLength();
        {
            std::lock_guard<std::mutex> lock(writing_->mutex);
            writing_->finish = true;
        }
        writing_->wake.notify_all();
    }
    if (state_ != 0)
        outcomePending_ = true;
    state_ = 0;
    lastError_.clear();
}

void TWaveFileRecorder::Discard(bool stopDevice)
{
    {
        // Before it ends: a take nobody wants gets no note.
        std::lock_guard<std::mutex> lock(writing_->mutex);
        writing_->discarded = true;
    }
    BeginStop(stopDevice);
    std::lock_guard<std::mutex> lock(writing_->mutex);
    writing_->discarded = true;
    writing_->accepted = 0;
    writing_->gaps.clear();
    outcomePending_ = false;
}

bool TWaveFileRecorder::IsFinishing() const
{
    std::lock_guard<std::mutex> lock(writing_->mutex);
    return writing_->finish && !writing_->finished;
}

bool TWaveFileRecorder::WaitFinished(std::chrono::milliseconds limit) const
{
    TWriting& w = *writing_;
    std::unique_lock<std::mutex> lock(w.mutex);
    const auto done = [&w] { return w.finished; };
    if (limit == std::chrono::milliseconds::max()) {
        w.ended.wait(lock, done);
        return true;
    }
    return w.ended.wait_for(lock, limit, done);
}

bool TWaveFileRecorder::FinishStop()
{
    if (state_ != 0) {
        lastError_.clear();
        return true;  // a file is open: nothing has ended
    }
    joinWriting();
    if (!outcomePending_) {
        lastError_.clear();
        return true;
    }
    outcomePending_ = false;
    const std::string text = outcomeText(*writing_, path_, bytesPerSecond_);
    if (!text.empty()) {
        lastError_ = text;
        return false;
    }
    lastError_.clear();
    return true;
}

std::string TWaveFileRecorder::outcomeText(TWriting& writing, const hfilename& path, unsigned bytesPerSecond)
{
    bool failed;
    std::vector<TGap> gaps;
    {
        std::lock_guard<std::mutex> lock(writing.mutex);
        failed = writing.writeFailed || writing.closeFailed;
        gaps = writing.gaps;
    }
    std::string text = failed ? failureText(writing, path, bytesPerSecond) : std::string();
    const std::string loss = lossText(gaps, path, bytesPerSecond);
    if (!loss.empty())
        text += (text.empty() ? "" : "\n") + loss;
    std::lock_guard<std::mutex> lock(writing.mutex);
    writing.writeFailed = false;
    writing.closeFailed = false;
    writing.writeError.clear();
    return text;
}

std::string TWaveFileRecorder::failureText(TWriting& writing, const hfilename& path, unsigned bytesPerSecond)
{
    const int code = writing.failureNumber.load();
    const std::uint64_t ms = writing.accepted.load() * 1000 / std::max(1u, bytesPerSecond);
    std::string writeError;
    bool closeFailed;
    {
        std::lock_guard<std::mutex> lock(writing.mutex);
        writeError = writing.writeError;
        closeFailed = writing.closeFailed;
    }
    const QString file = QString::fromUtf8(path.c_str());
    if (code == ENOSPC || code == EDQUOT) {
        const std::string text = QLL("The disk is full: the recording stopped at %1 (file %2).", 94202)
                                     .arg(QString::fromStdString(timeText(ms)), file)
                                     .toStdString();
        // A take in the temporary folder: what else fills that disk.
        const std::string use = hfile::isProgramTemporary(path) ? hfile::temporaryFolderUse() : "";
        return use.empty() ? text : text + " " + use;
    }
    const std::string reason = code ? hfile::systemReason(code) : writeError;
    if (closeFailed)
        return hfile::saveFailureText(path, reason);
    return QLL("The recording stopped at %1: %2 (file %3).", 94203)
        .arg(QString::fromStdString(timeText(ms)), QString::fromStdString(reason), file)
        .toStdString();
}

std::string TWaveFileRecorder::lossText(const std::vector<TGap>& gaps, const hfilename& path,
                                        unsigned bytesPerSecond)
{
    if (gaps.empty())
        return std::string();
    const std::uint64_t perSecond = std::max(1u, bytesPerSecond);
    std::uint64_t total = 0;
    std::string places;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        total += gaps[i].bytes;
        if (i < kGapsNamed) {
            if (!places.empty())
                places += ", ";
            places += QLL("%1 at %2", 94208)
                          .arg(QString::fromStdString(secondsText(gaps[i].bytes * 1000 / perSecond)),
                               QString::fromStdString(timeText(gaps[i].at * 1000 / perSecond)))
                          .toStdString();
        } else if (i == kGapsNamed) {
            places += ", ...";
        }
    }
    return QLL("Audio was lost while recording (the computer or the disk could not keep up): %1 in all (%2). The "
               "recording holds the rest, with the lost audio missing (file %3).",
               94204)
        .arg(QString::fromStdString(secondsText(total * 1000 / perSecond)), QString::fromStdString(places),
             QString::fromUtf8(path.c_str()))
        .toStdString();
}

bool TWaveFileRecorder::takeWriteFailure()
{
    {
        std::lock_guard<std::mutex> lock(writing_->mutex);
        if (!writing_->writeFailed)
            return false;
    }
    lastError_ = failureText(*writing_, path_, bytesPerSecond_);
    return true;
}

bool TWaveFileRecorder::SelectDevice(const char* name)
{
    const bool ok = input_.SelectDevice(name);
    if (!input_.IsStarted() && state_ != 0)
        BeginStop(false);
    // The capture keeps the text of its last failed start: a selection that
    // worked must not say it again.
    lastError_ = ok ? std::string() : input_.GetLastErrorText();
    return ok;
}

bool TWaveFileRecorder::StartDevice(unsigned rate, unsigned short channels, unsigned short bits)
{
    if (state_ != 0) {
        lastError_ = szRecorderInvalidState;
        return false;
    }
    if (input_.IsStarted() && input_.GetSampleRate() == rate && input_.GetChannels() == channels
        && input_.GetBits() == bits) {
        lastError_.clear();
        return true;
    }
    input_.Stop();
    input_.Init(rate, channels, bits, this);
    const unsigned perFrame = static_cast<unsigned>(channels) * (bits / 8u);
    if (perFrame != 0)
        bytesPerFrame_ = perFrame;
    const unsigned perSecond = rate * perFrame;
    if (perSecond != 0)
        bytesPerSecond_ = perSecond;
    if (input_.Start()) {
        lastError_.clear();
        return true;
    }
    lastError_ = input_.GetLastErrorText();
    return false;
}

bool TWaveFileRecorder::StopDevice()
{
    if (state_ != 0) {
        lastError_ = szRecorderInvalidState;
        return false;
    }
    input_.Stop();
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Prepare(const hfilename& path, unsigned rate, unsigned short channels,
                                unsigned short bits)
{
    if (state_ != 0) {
        lastError_ = szRecorderInvalidState;
        return false;
    }
    // The disk holds the last take back: it is completed by itself, and the
    // new take gets a writer of its own.
    SetAsideUnwritten();
    // A recording ended before is forgotten, whatever its outcome.
    joinWriting();
    outcomePending_ = false;
    if (!StartDevice(rate, channels, bits))
        return false;
    IWaveDumper& writer = *writing_->writer;
    if (!writer.Open(path, rate, channels, bits)) {
        const int code = writer.GetLastErrorNumber();
        const char* e = writer.GetLastError();
        // The writer's reason, with the file it concerns.
        lastError_ = hfile::saveFailureText(path, code ? hfile::systemReason(code) : std::string(e ? e : ""));
        return false;
    }
    path_ = path;
    // The writer's header tells no samples yet.
    int fileNoteFd = -1;
    writing_->note =
        hfile::isProgramTemporary(path) ? hfilename() : hfile::noteTakeFile(path, bytesPerSecond_, 0, &fileNoteFd);
    writing_->fileNoteFd = fileNoteFd;
    startWriting();
    // Only a take in the temporary folder is offered at the next start.
    if (hfile::isProgramTemporary(path_)) {
        std::lock_guard<std::mutex> lock(writing_->mutex);
        writing_->noteFd = takenote::create(path_);
        if (writing_->noteFd >= 0)
            writing_->notedTake = path_;
    }
    state_ = 1;
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Start()
{
    if (state_ == 2) {
        lastError_.clear();
        return true;
    }
    if (state_ != 1) {
        lastError_ = szRecorderNotPrepared;
        return false;
    }
    // A file that already failed to take a block is not written into again.
    if (takeWriteFailure())
        return false;
    {
        std::lock_guard<std::mutex> lock(writing_->mutex);
        writing_->recording = true;
    }
    state_ = 2;
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Pause()
{
    if (state_ == 2) {
        {
            std::lock_guard<std::mutex> lock(writing_->mutex);
            writing_->recording = false;
        }
        state_ = 1;
    } else if (state_ != 1) {
        lastError_ = szRecorderInvalidState;
        return false;
    }
    if (takeWriteFailure())
        return false;
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Stop(bool stopDevice)
{
    BeginStop(stopDevice);
    return FinishStop();
}

bool TWaveFileRecorder::Reset(bool stopDevice)
{
    const bool ok = Stop(stopDevice);
    writing_->writer->Reset();
    std::lock_guard<std::mutex> lock(writing_->mutex);
    writing_->accepted = 0;
    writing_->gaps.clear();
    return ok;
}

void TWaveFileRecorder::OnDataReceived(void* data, unsigned long bytes)
{
    TWriting& w = *writing_;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.recording || w.writeFailed || bytes == 0)
            return;
        const std::uint64_t at = w.accepted.load();
        if (w.queuedBytes + bytes > w.maxQueuedBytes) {
            // The writer is that far behind: this block is lost, and said so.
            w.addGap(at, bytes);
            return;
        }
        std::vector<char> block;
        if (!w.spare.empty()) {
            block = std::move(w.spare.back());
            w.spare.pop_back();
        }
        const char* begin = static_cast<const char*>(data);
        block.assign(begin, begin + bytes);
        w.queue.push_back(std::move(block));
        w.queuedBytes += bytes;
        w.accepted = at + bytes;
    }
    w.wake.notify_one();
}

void TWaveFileRecorder::OnDataLost(unsigned long bytes)
{
    TWriting& w = *writing_;
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.recording || w.writeFailed || bytes == 0)
        return;
    w.addGap(w.accepted.load(), bytes);
}

std::vector<TWaveFileRecorder::TGap> TWaveFileRecorder::GetGaps() const
{
    std::lock_guard<std::mutex> lock(writing_->mutex);
    return writing_->gaps;
}

std::uint64_t TWaveFileRecorder::GetQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(writing_->mutex);
    return writing_->queuedBytes;
}

std::uint64_t TWaveFileRecorder::GetBytesWritten() const
{
    return writing_->accepted.load();
}

bool TWaveFileRecorder::HasFailed() const
{
    return writing_->failed.load();
}

int TWaveFileRecorder::GetFailureNumber() const
{
    return writing_->failureNumber.load();
}

void TWaveFileRecorder::noteRecordedLength()
{
    int fd, fileFd;
    {
        std::lock_guard<std::mutex> lock(writing_->mutex);
        if (writing_->discarded)
            return;
        fd = writing_->noteFd;
        fileFd = writing_->fileNoteFd;
    }
    // The writing thread closes the note only after BeginStop has let it
    // finish, which is after this.
    takenote::TRecorded recorded;
    recorded.bytes = writing_->accepted.load();
    recorded.bytesPerSecond = bytesPerSecond_;
    takenote::put(fd, recorded);
    takenote::putRecorded(fileFd, recorded);
}

bool TWaveFileRecorder::SetAsideUnwritten()
{
    if (state_ != 0 || !IsFinishing())
        return false;
    TEarlier take;
    take.writing = std::move(writing_);
    take.thread = std::move(writerThread_);
    take.path = path_;
    take.bytesPerSecond = bytesPerSecond_;
    take.outcomePending = outcomePending_;
    earlier_.push_back(std::move(take));
    writing_ = std::make_shared<TWriting>(nullptr);
    outcomePending_ = false;
    path_ = hfilename();
    return true;
}

std::vector<TWaveFileRecorder::TUnwritten> TWaveFileRecorder::GetTakesBeingWritten() const
{
    std::vector<TUnwritten> takes;
    const auto add = [&takes](const TWriting& w, const hfilename& path, unsigned bytesPerSecond) {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.finish && !w.finished && !w.discarded)
            takes.push_back({path, w.queuedBytes, std::max(1u, bytesPerSecond)});
    };
    for (const TEarlier& take : earlier_)
        add(*take.writing, take.path, take.bytesPerSecond);
    add(*writing_, path_, bytesPerSecond_);
    return takes;
}

bool TWaveFileRecorder::WaitAllWritten(std::chrono::milliseconds limit) const
{
    const auto until = std::chrono::steady_clock::now() + limit;
    const auto waitFor = [until](const TWriting& w) {
        std::unique_lock<std::mutex> lock(w.mutex);
        return w.ended.wait_until(lock, until, [&w] { return w.finished; });
    };
    bool all = true;
    for (const TEarlier& take : earlier_)
        all = waitFor(*take.writing) && all;
    return waitFor(*writing_) && all;
}

std::vector<std::string> TWaveFileRecorder::EarlierOutcomes()
{
    std::vector<std::string> texts;
    for (auto take = earlier_.begin(); take != earlier_.end();) {
        bool finished;
        {
            std::lock_guard<std::mutex> lock(take->writing->mutex);
            finished = take->writing->finished;
        }
        if (!finished) {
            ++take;
            continue;
        }
        take->thread.join();
        if (take->outcomePending) {
            const std::string text = outcomeText(*take->writing, take->path, take->bytesPerSecond);
            if (!text.empty())
                texts.push_back(text);
        }
        take = earlier_.erase(take);
    }
    return texts;
}
