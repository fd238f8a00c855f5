// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/waverecorder.h"

#include "foundation/translation.h"

const char* szRecorderInvalidState = LLL("Invalid State.", 10208);
const char* szRecorderNotPrepared = LLL("Recorder is not prepared.", 10209);

namespace {

constexpr int kRingMs = 300;

}  // namespace

TWaveFileRecorder::TWaveFileRecorder(IWaveDumper* dumper)
    : input_(kRingMs), writer_(dumper ? dumper : new TWaveFileWriter)
{
}

TWaveFileRecorder::~TWaveFileRecorder()
{
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        recording_ = false;
    }
    input_.Stop();
    writer_->Close();
    state_ = 0;
    lastError_.clear();
    delete writer_;
}

bool TWaveFileRecorder::closeFile()
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    recording_ = false;
    if (!writer_->IsOpen()) {
        writer_->Close();
        return true;
    }
    writer_->Close();
    if (const char* e = writer_->GetLastError()) {
        writeError_ = e;
        writeFailed_ = true;
        return false;
    }
    return true;
}

bool TWaveFileRecorder::takeWriteFailure()
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (!writeFailed_)
        return false;
    lastError_ = writeError_;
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
    std::lock_guard<std::mutex> lock(writeMutex_);
    writeFailed_ = false;
    writeError_.clear();
    headerPatchedAt_ = 0;
    if (!writer_->Open(path, rate, channels, bits)) {
        const char* e = writer_->GetLastError();
        lastError_ = e ? e : "";
        return false;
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
        std::lock_guard<std::mutex> lock(writeMutex_);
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
            std::lock_guard<std::mutex> lock(writeMutex_);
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
        std::lock_guard<std::mutex> lock(writeMutex_);
        recording_ = false;
    }
    if (stopDevice)
        input_.Stop();
    closeFile();
    state_ = 0;
    bool failed;
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        failed = writeFailed_;
        if (failed)
            lastError_ = writeError_;
        writeFailed_ = false;
        writeError_.clear();
    }
    if (failed)
        return false;
    lastError_.clear();
    return true;
}

bool TWaveFileRecorder::Reset(bool stopDevice)
{
    const bool ok = Stop(stopDevice);
    std::lock_guard<std::mutex> lock(writeMutex_);
    writer_->Reset();
    return ok;
}

void TWaveFileRecorder::OnDataReceived(void* data, unsigned long bytes)
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (!recording_ || writeFailed_)
        return;
    if (!writer_->Write(data, bytes)) {
        const char* e = writer_->GetLastError();
        writeError_ = e ? e : szCantWriteFile;
        writeFailed_ = true;
        return;
    }
    const std::uint64_t written = writer_->GetBytesWritten();
    if (written - headerPatchedAt_ >= std::uint64_t(bytesPerSecond_) * kHeaderPatchSeconds) {
        writer_->UpdateHeader();
        headerPatchedAt_ = written;
    }
}

std::uint64_t TWaveFileRecorder::GetBytesWritten()
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    return writer_->GetBytesWritten();
}
