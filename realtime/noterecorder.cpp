// SPDX-License-Identifier: GPL-3.0-or-later
#include "realtime/noterecorder.h"

#include "devices/midiout.h"
#include "foundation/winmac.h"

#include <algorithm>
#include <stdexcept>

using Guard = std::lock_guard<std::recursive_mutex>;

// --- TNoteOut ---------------------------------------------------------------

void TNoteOut::Open()
{
    // An output opened while the recorder runs sends NoteOn for each key that is sounding and
    // enabled, so it joins a take in step with the detector. Opening an output that is already
    // open sends nothing again.
    if (m_Recorder && m_Recorder->IsRunning() && !m_Open) {
        const int n = m_Recorder->GetNoteCount();
        for (int k = 0; k < n; ++k)
            if (m_Recorder->IsCurrentOn(k) && m_Recorder->IsEnabled(k))
                NoteOn(k);
    }
    // Clearing m_Stopped lets the next Stop send the matching NoteOffs.
    m_Open = true;
    m_Stopped = false;
}

void TNoteOut::Close()
{
    if (!m_Open)
        return;
    // Stop runs before the output is marked closed, so keys still sounding get their NoteOff
    // first.
    Stop();
    m_Open = false;
}

void TNoteOut::Stop()
{
    // Stop acts once per run: it sends NoteOff for keys in the recorder's previous states. A
    // second call does nothing until Open or processNotes clears m_Stopped.
    if (!m_Open || m_Stopped)
        return;
    if (m_Recorder) {
        const int n = m_Recorder->GetNoteCount();
        for (int k = 0; k < n; ++k)
            if (m_Recorder->IsPreviousOn(k))
                NoteOff(k);
    }
    m_Stopped = true;
}

void TNoteOut::process() { processNotes(); }

void TNoteOut::processNotes()
{
    if (!m_Open || !m_Recorder)
        return;
    const int n = m_Recorder->GetNoteCount();
    // Each key's state now (on and enabled) is compared with the last frame's state: a rise sends
    // NoteOn and a fall sends NoteOff. For example, key 40 off last frame and on now gives one
    // NoteOn(40); if it is still on next frame, nothing is sent.
    for (int k = 0; k < n; ++k) {
        const bool now = m_Recorder->IsCurrentOn(k) && m_Recorder->IsEnabled(k);
        const bool before = m_Recorder->IsPreviousOn(k);
        if (now && !before)
            NoteOn(k);
        else if (before && !now)
            NoteOff(k);
    }
    // After a frame step notes may be sounding again, so Stop must be able to run.
    m_Stopped = false;
}

// --- TmtNoteOut -------------------------------------------------------------

void TmtNoteOut::Open()
{
    // While the recorder runs, mtOpen runs under the recorder's lock so it cannot interleave with
    // a frame step on the processing thread.
    if (m_Recorder && m_Recorder->IsRunning()) {
        Guard lock(m_Recorder->GetLock());
        mtOpen();
    } else {
        mtOpen();
    }
}

void TmtNoteOut::Close()
{
    // Same as Open: under the lock only while the recorder runs.
    if (m_Recorder && m_Recorder->IsRunning()) {
        Guard lock(m_Recorder->GetLock());
        mtClose();
    } else {
        mtClose();
    }
}

// --- TRTMidiOut -------------------------------------------------------------

TRTMidiOut::TRTMidiOut(unsigned int device) : m_Device(device)
{
    // The constructor throws with the device's error text when the port does not open, so a
    // constructed object always holds a link, which the destructor closes.
    const int result = NMidiOut::Open(m_Link, device);
    if (result != 0)
        throw std::runtime_error(NMidiOut::result2string(result));
}

TRTMidiOut::~TRTMidiOut() { NMidiOut::Close(m_Link); }

void TRTMidiOut::send(std::uint64_t message)
{
    // A message of 0 marks a key with no MIDI note (see RebuildMidiMsgItems) and is dropped. Other
    // messages are cut to 32 bits.
    if (message != 0)
        NMidiOut::ShortMsg(m_Link, static_cast<std::uint32_t>(message));
}

void TRTMidiOut::NoteOn(int key)
{
    if (m_Recorder)
        send(m_Recorder->GetNoteOnMessage(key));
}

void TRTMidiOut::NoteOff(int key)
{
    if (m_Recorder)
        send(m_Recorder->GetNoteOffMessage(key));
}

void TRTMidiOut::processMidiMessage(unsigned long message) { send(message); }

// --- TRTWindowOut -----------------------------------------------------------

TRTWindowOut::TRTWindowOut(Function function) : m_Function(std::move(function)) {}

void TRTWindowOut::setWindow(Function function)
{
    // The processing thread may be calling the old function under the lock.
    if (TNoteRecorder* recorder = m_Recorder) {
        Guard lock(recorder->GetLock());
        m_Function = std::move(function);
    } else {
        m_Function = std::move(function);
    }
}

void TRTWindowOut::report(int key, bool on)
{
    if (!m_Recorder)
        return;
    const std::uint64_t message = on ? m_Recorder->GetNoteOnMessage(key) : m_Recorder->GetNoteOffMessage(key);
    if (message == 0)
        return;
    const auto elapsed =
        static_cast<std::int32_t>(WinMac_ns::getTime() - m_Recorder->GetWaveStartTime());
    const int rate = m_Recorder->GetSampleRate();
    // GetNoteLatency gives samples, which become milliseconds here: 2205 samples at 22050 Hz is
    // 100 ms.
    const long long latency = rate > 0 ? m_Recorder->GetNoteLatency(key) * 1000LL / rate : 0;
    if (!m_Function)
        return;
    // The note number (bits 8 to 14 of the message) moves to the top byte of the code, and bit 31
    // marks note-on. Note 60 on gives 0xBC000000; off gives 0x3C000000.
    const unsigned int note = static_cast<unsigned int>((message >> 8) & 0x7F);
    unsigned int code = note << 24;
    if (on)
        code |= 0x80000000u;
    // Clamped at zero so a note heard sooner than its latency does not get a negative time.
    const long long time = std::max(0LL, static_cast<long long>(elapsed) - latency);
    m_Function(code, static_cast<int>(time));
}

void TRTWindowOut::NoteOn(int key) { report(key, true); }
void TRTWindowOut::NoteOff(int key) { report(key, false); }

// --- TRTAutoStart -----------------------------------------------------------

TRTAutoStart::TRTAutoStart(Function function) : m_Function(std::move(function)) {}

void TRTAutoStart::setWindow(Function function)
{
    if (TNoteRecorder* recorder = m_Recorder) {
        Guard lock(recorder->GetLock());
        m_Function = std::move(function);
    } else {
        m_Function = std::move(function);
    }
}

void TRTAutoStart::sendMes()
{
    if (m_Function)
        m_Function();
}

void TRTAutoStart::fire()
{
    // exchange returns the earlier flag, so only the first fire calls the function. sendMes calls
    // it every time.
    if (m_Open.exchange(true))
        return;
    if (m_Function)
        m_Function();
}

// --- TNoteRecorder ----------------------------------------------------------

TNoteRecorder::TNoteRecorder() = default;

// destroyListeners releases each output still attached.
TNoteRecorder::~TNoteRecorder() { destroyListeners(); }

void TNoteRecorder::Init(INoteDetectorIface* detector)
{
    if (!detector)
        return;
    Guard lock(m_Lock);
    // The old detector is dropped first: outputs stop and states clear. If the new detector lacks
    // a state or level array, or has no keys, m_NoteCount stays 0 and frame steps touch no keys.
    detachLocked();
    m_Detector = detector;

    const bool* states = detector->GetNoteStates();
    if (!states)
        return;
    const float* levels = detector->GetNoteLevels();
    if (!levels)
        return;
    m_IndexOfA4 = detector->GetA4Index();
    if (detector->GetNoteCount() <= 0)
        return;
    m_FrameLength = detector->GetFrameLength();
    m_SampleRate = detector->GetSampleRate();
    m_DetectorStates = states;
    m_DetectorLevels = levels;
    // Capped at kMaxKeys, the size of the per-key arrays.
    m_NoteCount = std::min(detector->GetNoteCount(), kMaxKeys);

    m_Position = 0;
    // Every key starts enabled, and the messages are rebuilt for this detector's A4 index.
    for (int k = 0; k < m_NoteCount; ++k)
        m_Enabled[k] = 1;
    RebuildMidiMsgItems();
}

void TNoteRecorder::OnFrameProcessed()
{
    // Frames that arrive while not running are ignored without taking the lock.
    if (!m_Running)
        return;
    Guard lock(m_Lock);
    m_Position += m_FrameLength;
    // The detector's arrays are copied under the lock, so Snapshot and the outputs read one
    // frame's values together.
    for (int k = 0; k < m_NoteCount; ++k) {
        m_CurrentStates[k] = m_DetectorStates[k] ? 1 : 0;
        m_CurrentLevels[k] = m_DetectorLevels[k];
    }
    // Auto-start fires on the first frame with any key on, enabled or not, and only once per
    // SetAutoStartEnable. Auto-start listeners get autoStart before the frame's process calls.
    if (m_AutoStartEnabled && !m_AutoStartFired) {
        bool any = false;
        for (int k = 0; k < m_NoteCount && !any; ++k)
            any = m_CurrentStates[k];
        if (any) {
            m_AutoStartFired = true;
            for (TNoteOut* out : m_AutoStartListeners)
                out->autoStart();
        }
    }
    for (TNoteOut* out : m_Listeners)
        out->process();
    // A key counts as previously on only when it was on and enabled. Disabling a sounding key
    // therefore brings its NoteOff on the next frame, and enabling a held key brings a NoteOn.
    for (int k = 0; k < m_NoteCount; ++k)
        m_PreviousStates[k] = m_CurrentStates[k] ? m_Enabled[k] : 0;
}

void TNoteRecorder::Detach()
{
    Guard lock(m_Lock);
    detachLocked();
}

void TNoteRecorder::detachLocked()
{
    // Outputs stop before the states clear; in the other order Stop would find no keys to turn
    // off.
    stopListeners();
    clearPrevious();
    clearCurrent();
    m_NoteCount = 0;
    m_DetectorStates = nullptr;
    m_DetectorLevels = nullptr;
    m_Detector = nullptr;
}

int TNoteRecorder::Snapshot(unsigned char* states, float* levels, int capacity) const
{
    Guard lock(m_Lock);
    // At most capacity keys are copied; the result is 0 while detached.
    const int n = std::min(m_NoteCount, capacity);
    std::copy_n(m_CurrentStates.begin(), n, states);
    std::copy_n(m_CurrentLevels.begin(), n, levels);
    return n;
}

void TNoteRecorder::clearCurrent()
{
    m_CurrentStates.fill(0);
    m_CurrentLevels.fill(0.0f);
}

void TNoteRecorder::RebuildMidiMsgItems()
{
    for (int k = 0; k < m_NoteCount; ++k) {
        // Key k becomes MIDI note 69 + transpose - A4 index + k, so the A4 key lands on 69. With
        // index 45 and no transpose, key 0 is note 24 and key 83 is note 107. A negative value
        // wraps to a large unsigned number, so the single >= 128 test catches both ends and gives
        // those keys 0 messages.
        const unsigned int n = static_cast<unsigned int>(69 + m_Transpose - m_IndexOfA4 + k);
        if (n >= 128) {
            m_Messages[k] = {0, 0};
            continue;
        }
        const std::uint64_t channel = static_cast<std::uint64_t>(m_Channel & 0x0F);
        const std::uint64_t velocity = static_cast<std::uint64_t>(m_Volume & 0x7F);
        // The status byte 0x90|channel goes in the low byte, the note in the second and the
        // velocity in the third. Channel 0, note 69, velocity 100 gives 0x644590. Note-off carries
        // no velocity.
        m_Messages[k][0] = 0x90 | channel | std::uint64_t(n) << 8 | velocity << 16;
        m_Messages[k][1] = 0x80 | channel | std::uint64_t(n) << 8;
    }
}

void TNoteRecorder::clearPrevious()
{
    for (int k = 0; k < m_NoteCount; ++k)
        m_PreviousStates[k] = 0;
}

void TNoteRecorder::SetTranspose(int transpose)
{
    Guard lock(m_Lock);
    if (transpose == m_Transpose)
        return;
    // Outputs stop before the messages change, so NoteOffs go out with the old note numbers and no
    // note is left hanging. The same value returns at once.
    stopListeners();
    clearPrevious();
    m_Transpose = transpose;
    RebuildMidiMsgItems();
}

void TNoteRecorder::SetMidiChannel(int channel)
{
    Guard lock(m_Lock);
    if (channel == m_Channel)
        return;
    stopListeners();
    clearPrevious();
    m_Channel = channel;
    RebuildMidiMsgItems();
}

void TNoteRecorder::SetMidiVolume(int volume)
{
    Guard lock(m_Lock);
    if (volume == m_Volume)
        return;
    stopListeners();
    clearPrevious();
    m_Volume = volume;
    RebuildMidiMsgItems();
}

void TNoteRecorder::SetTransposeMidiChannelVolume(int transpose, int channel, int volume)
{
    Guard lock(m_Lock);
    if (transpose == m_Transpose && channel == m_Channel && volume == m_Volume)
        return;
    // All three change with one stop and one rebuild.
    stopListeners();
    clearPrevious();
    m_Transpose = transpose;
    m_Channel = channel;
    m_Volume = volume;
    RebuildMidiMsgItems();
}

unsigned long TNoteRecorder::GetMidiInstrumentMessage() const
{
    // Program change: 0xC0|channel, with the program in the second byte.
    return 0xC0ul | static_cast<unsigned long>(m_Channel & 0x0F) | static_cast<unsigned long>(m_Instrument & 0x7F)
                                                                       << 8;
}

void TNoteRecorder::sendInstrument()
{
    const unsigned long message = GetMidiInstrumentMessage();
    for (TNoteOut* out : m_Listeners)
        out->processMidiMessage(message);
}

// The program change goes to outputs the processing thread is driving (the
// recording appends it to the same list as the frame step): under the lock.
void TNoteRecorder::SetMidiInstrument(int instrument)
{
    Guard lock(m_Lock);
    if (instrument == m_Instrument)
        return;
    m_Instrument = instrument;
    // Sent only while sending is on; SetSendInstChng(true) sends the current program at once.
    if (m_SendInstChng)
        sendInstrument();
}

void TNoteRecorder::SetSendInstChng(bool send)
{
    Guard lock(m_Lock);
    m_SendInstChng = send;
    if (send)
        sendInstrument();
}

void TNoteRecorder::addListener(TNoteOut* out)
{
    if (!out)
        return;
    Guard lock(m_Lock);
    // A duplicate is ignored. A new output gets the program change before it joins the list, so it
    // starts on the current instrument.
    if (std::find(m_Listeners.begin(), m_Listeners.end(), out) != m_Listeners.end())
        return;
    out->setRecorder(this);
    if (m_SendInstChng)
        out->processMidiMessage(GetMidiInstrumentMessage());
    m_Listeners.push_back(out);
}

void TNoteRecorder::addAutoStartListener(TNoteOut* out)
{
    if (!out)
        return;
    {
        Guard lock(m_Lock);
        // The output is added to the auto-start list, then attached by addListener, which skips
        // outputs that are already listeners.
        m_AutoStartListeners.push_back(out);
    }
    addListener(out);
}

void TNoteRecorder::removeListener(TNoteOut* out)
{
    if (!out)
        return;
    Guard lock(m_Lock);
    // One entry is removed from each list, and the output is detached from the recorder.
    auto a = std::find(m_AutoStartListeners.begin(), m_AutoStartListeners.end(), out);
    if (a != m_AutoStartListeners.end())
        m_AutoStartListeners.erase(a);
    auto l = std::find(m_Listeners.begin(), m_Listeners.end(), out);
    if (l != m_Listeners.end())
        m_Listeners.erase(l);
    out->setRecorder(nullptr);
}

void TNoteRecorder::SetListenerState(TNoteOut* out)
{
    if (!out)
        return;
    Guard lock(m_Lock);
    // The current program is sent again to this one output.
    if (m_SendInstChng)
        out->processMidiMessage(GetMidiInstrumentMessage());
}

void TNoteRecorder::processMidiListeners(unsigned long message)
{
    Guard lock(m_Lock);
    for (TNoteOut* out : m_Listeners)
        out->processMidiMessage(message);
}

void TNoteRecorder::OnWaveStopped()
{
    Guard lock(m_Lock);
    // Sounding keys get NoteOff, then both state sets are zeroed so the next frame starts from
    // silence.
    stopListeners();
    clearPrevious();
    clearCurrent();
}

void TNoteRecorder::Reset() { OnWaveStopped(); }

void TNoteRecorder::stopListeners() { for_each_listeners(&TNoteOut::Stop); }

// Emptying the lists makes a later destroyListeners or the destructor release
// nothing twice.
void TNoteRecorder::destroyListeners()
{
    std::vector<TNoteOut*> outs;
    {
        Guard lock(m_Lock);
        // The lists are emptied under the lock; release is called after the lock is dropped.
        outs.swap(m_Listeners);
        m_AutoStartListeners.clear();
    }
    for (TNoteOut* out : outs)
        out->release();
}

void TNoteRecorder::for_each_listeners(void (TNoteOut::*member)())
{
    // The mutex is recursive, so a member that calls back into the recorder's locked getters on
    // this thread does not deadlock.
    Guard lock(m_Lock);
    for (TNoteOut* out : m_Listeners)
        (out->*member)();
}

void TNoteRecorder::for_each_autostart_listeners(void (TNoteOut::*member)())
{
    Guard lock(m_Lock);
    for (TNoteOut* out : m_AutoStartListeners)
        (out->*member)();
}

std::size_t TNoteRecorder::GetListenerCount() const
{
    Guard lock(m_Lock);
    return m_Listeners.size();
}

void TNoteRecorder::SetAutoStartEnable(bool enable)
{
    // This runs without the lock. Clearing m_AutoStartFired lets the next frame with a key on fire
    // again.
    m_AutoStartEnabled = enable;
    m_AutoStartFired = false;
}

int TNoteRecorder::GetNoteLatency(int key) const
{
    if (!m_Detector)
        return 0;
    const float ms = m_Detector->GetLatencyMlscForNote(key);
    // Milliseconds become samples, truncated: 50 ms at 22050 Hz gives 1102.
    return static_cast<int>(static_cast<float>(m_SampleRate) * (ms * 0.001f));
}

void TNoteRecorder::SkipLostSamples(long long samples)
{
    // While running, lost audio still moves the position, so it keeps pace with time that passed.
    // Zero or negative counts are ignored.
    if (!m_Running || samples <= 0)
        return;
    Guard lock(m_Lock);
    m_Position += samples;
}

void TNoteRecorder::SetPosition(long long position)
{
    // The position is set directly, whether the recorder is running or not.
    Guard lock(m_Lock);
    m_Position = position;
}
