// SPDX-License-Identifier: GPL-3.0-or-later
#include "realtime/realtimeruvo.h"

#include "devices/midiout.h"
#include "foundation/errors.h"
#include "foundation/winmac.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <stdexcept>

// Downmixes interleaved 16-bit stereo to mono in place. Each frame is 4 bytes, and sample i
// becomes the average of s[2i] and s[2i+1]. Writing s[i] never overwrites a pair that is still to
// be read, because those pairs all sit at index 2i+2 or higher. The sum is taken in int so that
// 32767 + 32767 cannot wrap. For example, 8 bytes make 2 frames, and 4 bytes go to the target.
void TDummyMixer::OnDataReceived(void* data, unsigned long bytes)
{
    auto* s = static_cast<std::int16_t*>(data);
    const unsigned long frames = bytes / 4;
    for (unsigned long i = 0; i < frames; ++i)
        s[i] = static_cast<std::int16_t>((static_cast<int>(s[2 * i]) + s[2 * i + 1]) / 2);
    if (m_Target)
        m_Target->OnDataReceived(data, bytes / 2);
}

void TCaptureFeed::OnDataReceived(void* data, unsigned long bytes)
{
    if (detector)
        detector->OnDataReceived(data, bytes);
}

// A loss of 960 bytes is 480 samples, and the recorder's clock moves on by that many.
void TCaptureFeed::OnDataLost(unsigned long bytes)
{
    // Mono 16-bit capture: two bytes a sample.
    if (recorder)
        recorder->SkipLostSamples(static_cast<long long>(bytes / 2));
}

// Dropped bytes are turned into samples and then milliseconds. For example, 88200 bytes at 44100
// Hz give 44100 samples, which is 1000 ms. A rate of 0 gives 0 instead of dividing by zero.
long long TRealTimeRuvo::GetLostMs() const
{
    const unsigned long rate = m_Capture->GetSampleRate();
    return rate ? static_cast<long long>(m_Capture->GetDroppedBytes() / 2 * 1000 / rate) : 0;
}

TRealTimeRuvo::TRealTimeRuvo(int sampleRate, int indexOfA4, int noteCount)
    : m_Capture(std::make_unique<audio::Input>(500)),
      m_IndexOfA4(indexOfA4),
      m_NoteCount(noteCount),
      m_SampleRate(sampleRate)
{
    // The capture is set up as mono 16-bit at the given rate with no consumer, so data goes
    // nowhere until an algorithm is selected.
    m_Capture->Init(static_cast<unsigned long>(sampleRate), 1, 16, nullptr);
}

TRealTimeRuvo::~TRealTimeRuvo()
{
    // Capture stops first, so the processing thread stops reaching the recorder before the outputs
    // close and the detector is deleted.
    if (m_Capture->IsStarted())
        stopCapture();
    if (m_ExternalCapture)
        ExternalWaveStop();
    recorder.SetAutoStartEnable(false);
    if (m_Recording)
        m_Recording->Close();
    if (m_MidiOut)
        m_MidiOut->Close();
    if (m_WindowOut)
        m_WindowOut->Close();
    deleteNoteDetector();
    // The recorder releases the outputs when it goes.
}

// The recorder lets go of the detector's arrays before they go.
void TRealTimeRuvo::deleteNoteDetector()
{
    // Detach stops the outputs and drops the recorder's pointers into the detector's arrays.
    // Clearing feed.detector stops further blocks from reaching a deleted detector.
    recorder.Detach();
    feed.detector = nullptr;
    delete noteDetector;
    noteDetector = nullptr;
}

void TRealTimeRuvo::stopCapture()
{
    // Running is cleared before the capture stops. Afterwards the outputs end their sounding notes
    // and the detector is reset, so the next start begins from silence.
    recorder.SetRunning(false);
    m_Capture->Stop();
    recorder.OnWaveStopped();
    if (noteDetector)
        noteDetector->Reset();
}

bool TRealTimeRuvo::SelectAlgorithm(TRealTimeRuvoAlgorithm a)
{
    m_LastError.clear();
    if (a == algorithm)
        return true;

    // The open state of each output, the auto-start arming and the capture mode are all saved
    // before anything is torn down, so that they can be restored for the new detector.
    const bool midiWasOpen = MidiOutIsOpen();
    if (midiWasOpen)
        m_MidiOut->Close();
    if (WindowOutIsOpen())
        m_WindowOut->Close();

    const bool autoStartArmed = recorder.GetAutoStartEnable();
    const bool recordingWasOpen = IsRecording();
    if (recordingWasOpen) {
        recorder.SetAutoStartEnable(false);
        m_Recording->Close();
    }

    const bool captureRan = m_Capture->IsStarted();
    const bool externalRan = m_ExternalCapture;
    if (captureRan)
        stopCapture();
    // External capture gets the same stopping steps as stopCapture, and its flag is cleared.
    if (externalRan) {
        recorder.SetRunning(false);
        m_Capture->Stop();
        m_ExternalCapture = false;
        recorder.OnWaveStopped();
        if (noteDetector)
            noteDetector->Reset();
    }

    // The capture is re-initialised without a consumer before the old detector is deleted, so no
    // block can reach it.
    m_Capture->Init(static_cast<unsigned long>(m_SampleRate), 1, 16, nullptr);
    deleteNoteDetector();

    int captureRate = m_SampleRate;
    switch (a) {
    case algCorrelators:
        // The correlator detector runs at no less than 44100 Hz. For example, a module rate of
        // 22050 captures at 44100.
        captureRate = std::max(m_SampleRate, 44100);
        noteDetector = new TRealTimeCorr1(captureRate, m_IndexOfA4, m_NoteCount);
        break;
    case algAdvancedSensors:
        noteDetector = new TAdvancedSensors(m_SampleRate, m_IndexOfA4, m_NoteCount);
        break;
    default:
        // With no algorithm, the old detector is gone and nothing is restored. Capture stays
        // stopped and unconnected, and the outputs stay closed.
        algorithm = algNone;
        return true;
    }

    recorder.Init(noteDetector);
    noteDetector->SetNoteHandler(&recorder);
    feed.detector = noteDetector;
    feed.recorder = &recorder;
    m_Capture->Init(static_cast<unsigned long>(captureRate), 1, 16, &feed);
    algorithm = a;

    // Only the kind of capture that ran before is started again. External capture is simply marked
    // running, with a fresh detector and start time.
    if (captureRan) {
        WaveStart();
    } else if (externalRan) {
        noteDetector->Reset();
        recorder.SetWaveStartTime(WinMac_ns::getTime());
        recorder.SetRunning(true);
        m_ExternalCapture = true;
    }

    // A take that was open reopens at once. An armed one is armed again instead.
    if (recordingWasOpen) {
        ensureRecording();
        recorder.SetAutoStartEnable(false);
        m_Recording->Open();
    } else if (autoStartArmed) {
        ensureRecording();
        armAutoStart();
    }

    // The MIDI output is reopened only if it was open before. The window output, which was closed,
    // stays closed.
    if (midiWasOpen)
        OpenMidiOut();
    return true;
}

bool TRealTimeRuvo::WaveStart()
{
    if (m_Capture->IsStarted())
        return true;
    // The detector is reset before the capture starts. The start time and the running flag are set
    // only after a successful start, so a failed start leaves the recorder idle with the error
    // text kept.
    if (noteDetector)
        noteDetector->Reset();
    if (!m_Capture->Start()) {
        m_LastError = m_Capture->GetLastErrorText();
        return false;
    }
    recorder.SetWaveStartTime(WinMac_ns::getTime());
    recorder.SetRunning(true);
    m_LastError.clear();
    return true;
}

void TRealTimeRuvo::WaveStop()
{
    if (m_Capture->IsStarted())
        stopCapture();
}

bool TRealTimeRuvo::IsWaveStarted() const { return m_Capture->IsStarted(); }

// The capture keeps the text of its last failed start until its next
// successful one; a selection that worked must not bring that text back.
bool TRealTimeRuvo::SelectWaveDevice(const char* name)
{
    const bool ran = m_Capture->IsStarted();
    const bool ok = m_Capture->SelectDevice(name);
    m_LastError = ok ? std::string() : m_Capture->GetLastErrorText();
    // When the device switch stopped a running capture, the recorder and detector are brought to
    // the stopped state, as stopCapture does, without stopping the capture again.
    if (ran && !m_Capture->IsStarted()) {
        recorder.SetRunning(false);
        recorder.OnWaveStopped();
        if (noteDetector)
            noteDetector->Reset();
    }
    return ok;
}

void TRealTimeRuvo::ExternalWaveStart()
{
    // A second call does nothing. Audio is expected from another source, so only the detector, the
    // start time and the running flag are set.
    if (m_ExternalCapture)
        return;
    if (noteDetector)
        noteDetector->Reset();
    recorder.SetWaveStartTime(WinMac_ns::getTime());
    recorder.SetRunning(true);
    m_ExternalCapture = true;
}

void TRealTimeRuvo::ExternalWaveStop()
{
    if (!m_ExternalCapture)
        return;
    recorder.SetRunning(false);
    m_Capture->Stop();
    m_ExternalCapture = false;
    recorder.OnWaveStopped();
    if (noteDetector)
        noteDetector->Reset();
}

float TRealTimeRuvo::GetDecibel() const { return m_Capture->GetLevelMeter()->GetDecibel(0); }

bool TRealTimeRuvo::SelectMidiDevice(unsigned int index)
{
    m_LastError.clear();
    // An out-of-range index is rejected. Selecting the current device returns true without
    // reopening.
    if (index >= NMidiOut::GetDeviceCount())
        return false;
    if (index == m_MidiDevice)
        return true;
    if (MidiOutIsOpen()) {
        m_MidiOut->Close();
        m_MidiDevice = index;
        // The index changes before OpenMidiOut runs, so OpenMidiOut finds the old output on
        // another device and replaces it. This call returns true even when the reopening fails.
        OpenMidiOut();  // a failure leaves its text in the last error
    } else {
        m_MidiDevice = index;
    }
    return true;
}

bool TRealTimeRuvo::SelectMidiDevice(const char* name)
{
    return SelectMidiDevice(NMidiOut::NameToDevice(name ? name : ""));
}

bool TRealTimeRuvo::OpenMidiOut()
{
    m_LastError.clear();
    // An output bound to another device is taken out of the lists and released before a new one is
    // made. If the constructor throws, its text becomes the last error and no listener is added.
    if (m_MidiOut && m_MidiOut->GetDevice() != m_MidiDevice) {
        recorder.removeListener(m_MidiOut);
        m_MidiOut->release();
        m_MidiOut = nullptr;
    }
    if (!m_MidiOut) {
        try {
            m_MidiOut = new TRTMidiOut(m_MidiDevice);
        } catch (const std::exception& e) {
            m_LastError = e.what();
            return false;
        }
        recorder.addListener(m_MidiOut);
    }
    m_MidiOut->Open();
    return true;
}

void TRealTimeRuvo::CloseMidiOut()
{
    if (m_MidiOut)
        m_MidiOut->Close();
}

void TRealTimeRuvo::ReleaseMidiOut()
{
    if (!m_MidiOut)
        return;
    // The output is closed first, because removeListener neither stops it nor deletes it. Notes
    // still sounding get their note-offs, and then release deletes it.
    m_MidiOut->Close();
    recorder.removeListener(m_MidiOut);
    m_MidiOut->release();
    m_MidiOut = nullptr;
}

bool TRealTimeRuvo::MidiOutIsOpen() const { return m_MidiOut && m_MidiOut->IsOpen(); }

void TRealTimeRuvo::OpenWindowOut(std::function<void(unsigned int, int)> function)
{
    // An existing window output is reused with the new function rather than added a second time.
    if (m_WindowOut) {
        m_WindowOut->setWindow(std::move(function));
    } else {
        m_WindowOut = new TRTWindowOut(std::move(function));
        recorder.addListener(m_WindowOut);
    }
    m_WindowOut->Open();
}

void TRealTimeRuvo::CloseWindowOut()
{
    if (m_WindowOut)
        m_WindowOut->Close();
}

bool TRealTimeRuvo::WindowOutIsOpen() const { return m_WindowOut && m_WindowOut->IsOpen(); }

void TRealTimeRuvo::SetAutoStartRecordingHandler(std::function<void()> handler)
{
    if (m_AutoStart) {
        m_AutoStart->setWindow(std::move(handler));
    } else {
        m_AutoStart = new TRTAutoStart(std::move(handler));
        // The notifier is created once and joins the auto-start list. Later calls only replace its
        // function.
        recorder.addAutoStartListener(m_AutoStart);
    }
}

// The recorder calls its auto-start listeners in list order: the notifier
// goes after the recording, so that whoever it tells finds the take open.
void TRealTimeRuvo::ensureRecording()
{
    if (m_Recording)
        return;
    m_Recording = new TRTRecording();
    // The lock is recursive, so the listener calls below can take it again. Holding it across the
    // remove and the re-add keeps the processing thread from seeing the notifier missing or out of
    // order.
    std::lock_guard<std::recursive_mutex> lock(recorder.GetLock());
    recorder.addAutoStartListener(m_Recording);
    if (m_AutoStart) {
        recorder.removeListener(m_AutoStart);
        recorder.addAutoStartListener(m_AutoStart);
    }
}

// Arming closes the notifier first, so that this take fires it again.
void TRealTimeRuvo::armAutoStart()
{
    if (m_AutoStart)
        m_AutoStart->Close();
    recorder.SetAutoStartEnable(true);
}

void TRealTimeRuvo::BeginRecording(bool autoStart)
{
    ensureRecording();
    // When armed, the recording is not opened here. The recorder's auto-start step calls it when
    // the first key sounds. Otherwise arming is cleared and the take opens at once.
    if (autoStart) {
        armAutoStart();
    } else {
        recorder.SetAutoStartEnable(false);
        m_Recording->Open();
    }
}

// Blocks captured before the end was asked for may still wait for the
// processing thread (on a busy machine up to the capture's whole ring): they
// belong to the take, later ones do not. The processing thread needs nothing
// of the main thread to go on, so the wait ends when it has caught up, or at
// the bound when it is stalled; the take then ends where it has got to.
void TRealTimeRuvo::EndRecording()
{
    // The capture is held only while a take is open or armed. Otherwise there is nothing to wait
    // for.
    const bool hold = m_Capture->IsStarted() && (IsRecording() || recorder.GetAutoStartEnable());
    if (hold) {
        const std::uint64_t captured = m_Capture->GetCapturedBlocks();
        m_Capture->HoldConsumerAfter(captured);
        m_Capture->WaitUntilConsumed(captured, kEndRecordingWait);
    }
    // Arming is cleared before Close. The consumer is released only after Close, so blocks
    // captured after the end cannot reach an open take.
    recorder.SetAutoStartEnable(false);
    if (m_Recording)
        m_Recording->Close();
    if (hold)
        m_Capture->ReleaseConsumer();
}

bool TRealTimeRuvo::IsRecording() const { return m_Recording && m_Recording->IsOpen(); }

bool TRealTimeRuvo::IsAutoStartRecording() const { return recorder.GetAutoStartEnable(); }

const TMidiMessageArray& TRealTimeRuvo::GetRecordedArray() const
{
    static const TMidiMessageArray empty;
    // Without a recording there is a debug error, and a static empty array comes back so callers
    // always get a valid reference.
    if (!m_Recording) {
        showDebugError("m_LRecording not yet initialized");
        return empty;
    }
    return m_Recording->GetRecordedArray();
}

void TRealTimeRuvo::ClearRecordedArray()
{
    if (m_Recording)
        m_Recording->ClearRecordedArray();
}

long long TRealTimeRuvo::GetRecordingPos() const { return m_Recording ? m_Recording->GetRecordingPos() : 0; }

void TRealTimeRuvo::SetRecordingPos(long long position) { recorder.SetPosition(position); }

void TRealTimeRuvo::SetMinimalNoteDurationMlsc(unsigned long ms)
{
    // Milliseconds become samples at the capture rate. For example, 50 ms at 44100 Hz gives 44100
    // * 50 / 1000 = 2205. The product is taken in long long so it cannot overflow.
    recorder.SetMinimalNoteDuration(static_cast<long long>(GetCaptureRate()) * static_cast<long long>(ms) / 1000);
}

void TRealTimeRuvo::SetMinimalPauseDurationMlsc(unsigned long ms)
{
    recorder.SetMinimalPauseDuration(static_cast<long long>(GetCaptureRate()) * static_cast<long long>(ms) / 1000);
}

void TRealTimeRuvo::export2TNotesTrack(TNotes& notes) const
{
    // The recorded positions are in samples at the capture rate, so that rate is passed for the
    // conversion.
    GetRecordedArray().append2TNotesTrack(notes, 1, GetCaptureRate());
}

void TRealTimeRuvo::export2TNotes(TNotes& notes, unsigned char trackCount) const
{
    GetRecordedArray().append2TNotes(notes, trackCount, GetCaptureRate());
}

void TRealTimeRuvo::CloseListeners()
{
    // The outputs are closed but stay in the recorder's lists. The auto-start notifier is left
    // untouched.
    recorder.SetAutoStartEnable(false);
    if (m_Recording)
        m_Recording->Close();
    if (m_MidiOut)
        m_MidiOut->Close();
    if (m_WindowOut)
        m_WindowOut->Close();
}
