// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/waverecorder.h"

#include "foundation/hfile.h"
#include "foundation/translation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

const TDeferredText szRecorderInvalidState([] { return LLL("Invalid State.", 10208); });
const TDeferredText szRecorderNotPrepared([] { return LLL("Recorder is not prepared.", 10209); });

namespace {

// The capture's own ring only bridges a moment in which its thread is not
// scheduled: the recorder takes each block at once into its queue.
constexpr int kRingMs = 1000;
// Emptied buffers kept for the next blocks, so that the capture's thread
// seldom allocates.
constexpr std::size_t kSpareBuffers = 64;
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

TWaveFileRecorder::TWaveFileRecorder(IWaveDumper* dumper, double queueSeconds)
    : input_(kRingMs), writer_(dumper ? dumper : new TWaveFileWriter), queueSeconds_(queueSeconds)
{
}

TWaveFileRecorder::~TWaveFileRecorder()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        recording_ = false;
    }
    input_.Stop();
    closeFile();
    writer_->Close();
    state_ = 0;
    lastError_.clear();
    delete writer_;
}

void TWaveFileRecorder::startWriting()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        recording_ = false;
        finish_ = false;
        writeFailed_ = false;
        closeFailed_ = false;
        writeError_.clear();
        gaps_.clear();
        queue_.clear();
        queuedBytes_ = 0;
        // At least a few blocks, whatever the depth asked for.
        maxQueuedBytes_ = std::max<std::uint64_t>(static_cast<std::uint64_t>(bytesPerSecond_ * queueSeconds_),
                                                   std::uint64_t(bytesPerFrame_) * 4096);
        accepted_ = 0;
        failed_ = false;
        failureNumber_ = 0;
    }
    headerPatchedAt_ = 0;
    writerThread_ = std::thread([this] { writerLoop(); });
}

void TWaveFileRecorder::writerLoop()
{
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
        queueWake_.wait(lock, [this] { return finish_ || !queue_.empty(); });
        if (queue_.empty())
            return;  // finishing, and everything is written
        std::vector<char> block = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();

        const bool ok = writer_->Write(block.data(), static_cast<unsigned long>(block.size()));
        int code = 0;
        std::string text;
        if (ok) {
            const std::uint64_t written = writer_->GetBytesWritten();
            if (written - headerPatchedAt_ >= std::uint64_t(bytesPerSecond_) * kHeaderPatchSeconds) {
                writer_->UpdateHeader();
                headerPatchedAt_ = written;
            }
        } else {
            code = writer_->GetLastErrorNumber();
            const char* e = writer_->GetLastError();
            text = e ? e : szCantWriteFile;
        }

        lock.lock();
        queuedBytes_ -= std::min<std::uint64_t>(queuedBytes_, block.size());
        if (!ok) {
            // Nothing more is written into this file; what it holds stays.
            writeFailed_ = true;
            recording_ = false;
            writeError_ = text;
            queue_.clear();
            queuedBytes_ = 0;
            accepted_ = writer_->GetBytesWritten();
            failureNumber_ = code;
            failed_ = true;
        }
        if (spare_.size() < kSpareBuffers) {
            block.clear();
            spare_.push_back(std::move(block));
        }
    }
}

bool TWaveFileRecorder::closeFile()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        recording_ = false;
        finish_ = true;
    }
    queueWake_.notify_all();
    if (writerThread_.joinable())
        writerThread_.join();
    if (!writer_->IsOpen()) {
        writer_->Close();
        return true;
    }
    writer_->Close();
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (writeFailed_)
        accepted_ = writer_->GetBytesWritten();  // what the file really holds
    if (const char* e = writer_->GetLastError()) {
        if (!writeFailed_) {
            closeFailed_ = true;
            writeError_ = e;
            if (!failureNumber_)
                failureNumber_ = writer_->GetLastErrorNumber();
        }
        return false;
    }
    return true;
}

std::string TWaveFileRecorder::failureText()
{
    const int code = failureNumber_.load();
    const std::uint64_t ms = accepted_.load() * 1000 / std::max(1u, bytesPerSecond_);
    const QString file = QString::fromUtf8(path_.c_str());
    if (code == ENOSPC || code == EDQUOT) {
        const std::string text = QLL("The disk is full: the recording stopped at %1 (file %2).", 94202)
                                     .arg(QString::fromStdString(timeText(ms)), file)
                                     .toStdString();
        // A take in the temporary folder: what else fills that disk.
        const std::string use = hfile::isProgramTemporary(path_) ? hfile::temporaryFolderUse() : "";
        return use.empty() ? text : text + " " + use;
    }
    const std::string reason = code ? hfile::systemReason(code) : writeError_;
    if (closeFailed_)
        return hfile::saveFailureText(path_, reason);
    return QLL("The recording stopped at %1: %2 (file %3).", 94203)
        .arg(QString::fromStdString(timeText(ms)), QString::fromStdString(reason), file)
        .toStdString();
}

std::string TWaveFileRecorder::lossText() const
{
    std::vector<TGap> gaps;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        gaps = gaps_;
    }
    if (gaps.empty())
        return std::string();
    const std::uint64_t perSecond = std::max(1u, bytesPerSecond_);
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
             QString::fromUtf8(path_.c_str()))
        .toStdString();
}

bool TWaveFileRecorder::takeWriteFailure()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!writeFailed_)
            return false;
    }
    lastError_ = failureText();
    return true;
}

bool TWaveFileRecorder::SelectDevice(const char* name)
{
    const bool ok = input_.SelectDevice(name);
    lastError_ = input_.GetLastErrorText();
    if (!input_.IsStarted() && state_ != 0) {
        closeFile();
        state_ = 0;
    }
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
    closeFile();
    if (!StartDevice(rate, channels, bits))
        return false;
    if (!writer_->Open(path, rate, channels, bits)) {
        const int code = writer_->GetLastErrorNumber();
        const char* e = writer_->GetLastError();
        lastError_ = code ? hfile::saveFailureText(path, hfile::systemReason(code)) : std::string(e ? e : "");
        return false;
    }
    path_ = path;
    startWriting();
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
        std::lock_guard<std::mutex> lock(queueMutex_);
        recording_ = true;
    }
    state_ = 2;
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Pause()
{
    if (state_ == 2) {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            recording_ = false;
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
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        recording_ = false;
    }
    if (stopDevice)
        input_.Stop();
    const bool wasOpen = writer_->IsOpen();
    closeFile();
    state_ = 0;
    bool failed;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        failed = wasOpen && (writeFailed_ || closeFailed_);
    }
    std::string text = failed ? failureText() : std::string();
    const std::string loss = wasOpen ? lossText() : std::string();
    if (!loss.empty())
        text += (text.empty() ? "" : "\n") + loss;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        writeFailed_ = false;
        closeFailed_ = false;
        writeError_.clear();
    }
    if (!text.empty()) {
        lastError_ = text;
        return false;
    }
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Reset(bool stopDevice)
{
    const bool ok = Stop(stopDevice);
    writer_->Reset();
    std::lock_guard<std::mutex> lock(queueMutex_);
    accepted_ = 0;
    gaps_.clear();
    return ok;
}

void TWaveFileRecorder::OnDataReceived(void* data, unsigned long bytes)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!recording_ || writeFailed_ || bytes == 0)
            return;
        const std::uint64_t at = accepted_.load();
        if (queuedBytes_ + bytes > maxQueuedBytes_) {
            // The writer is that far behind: this block is lost, and said so.
            addGap(at, bytes);
            return;
        }
        std::vector<char> block;
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        }
        const char* begin = static_cast<const char*>(data);
        block.assign(begin, begin + bytes);
        queue_.push_back(std::move(block));
        queuedBytes_ += bytes;
        accepted_ = at + bytes;
    }
    queueWake_.notify_one();
}

void TWaveFileRecorder::OnDataLost(unsigned long bytes)
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!recording_ || writeFailed_ || bytes == 0)
        return;
    addGap(accepted_.load(), bytes);
}

void TWaveFileRecorder::addGap(std::uint64_t at, std::uint64_t bytes)
{
    if (!gaps_.empty() && gaps_.back().at == at)
        gaps_.back().bytes += bytes;
    else
        gaps_.push_back({at, bytes});
}

std::vector<TWaveFileRecorder::TGap> TWaveFileRecorder::GetGaps() const
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return gaps_;
}

std::uint64_t TWaveFileRecorder::GetQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queuedBytes_;
}

std::uint64_t TWaveFileRecorder::GetBytesWritten()
{
    return accepted_.load();
}
