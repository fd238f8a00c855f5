// SPDX-License-Identifier: GPL-3.0-or-later
#include "realtime/realtimemodule.h"

#include "foundation/settings.h"
#include "realtime/formrealtime.h"
#include "realtime/realtimeshell.h"

#include <cmath>
#include <cstdint>

TRealTimeModule RealTimeModule;

namespace rtshell {
std::function<void(TEqualizerListener*)> addEqualizerListener;
std::function<bool()> showOptionsDevices;
std::function<int()> showSettingsMidi;
std::function<void()> showEqualizer;
std::function<void(int*)> readEqualizerGains;
}  // namespace rtshell

namespace {

const char* const kRecordKey = "RealtimeModule";
constexpr std::int32_t kVersion = 1;

template <class T>
void putRaw(Stream::TBinaryOut& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value, true);
}

template <class T>
void getRaw(Stream::TBinaryIn& in, T& value)
{
    in.read(reinterpret_cast<char*>(&value), sizeof value);
}

}  // namespace

void TRealTimeModule::TData::writeTo(Stream::TBinaryOut& out) const
{
    // The signature is written with its terminating NUL, 15 bytes in all, so that
    // checkSignatureAndGetVersion can match it on reading.
    out.write(kRecordKey, 15, true);  // the signature and its NUL
    putRaw(out, kVersion);
    out.write(algorithm.data(), static_cast<unsigned long>(algorithm.size()), false);
    putRaw(out, noiseGate);
    putRaw(out, polyphonyGate);
    putRaw(out, harmonicsGate);
    const unsigned char flags[2] = {static_cast<unsigned char>(waveIn), static_cast<unsigned char>(midiOut)};
    out.write(reinterpret_cast<const char*>(flags), 2, true);
}

void TRealTimeModule::TData::readFrom(Stream::TBinaryIn& in)
{
    // The version that comes back is not used. A foreign signature or a short record throws here,
    // before any field is read.
    in.checkSignatureAndGetVersion(kRecordKey);  // every version reads alike
    in >> algorithm;
    // A gate outside its range (or not a number) takes its default: the
    // window turns gates into slider positions.
    const TData defaults;
    // A NaN fails isfinite and so takes the default as well. For example, a stored noise gate of
    // 5.0 lies above 0 and becomes -40, and a polyphony gate of -0.1 becomes 0.25.
    const auto keepInRange = [](float& value, float low, float high, float fallback) {
        if (!std::isfinite(value) || value < low || value > high)
            value = fallback;
    };
    getRaw(in, noiseGate);
    keepInRange(noiseGate, -50.0f, 0.0f, defaults.noiseGate);
    getRaw(in, polyphonyGate);
    keepInRange(polyphonyGate, 0.0f, 1.0f, defaults.polyphonyGate);
    getRaw(in, harmonicsGate);
    keepInRange(harmonicsGate, 0.0f, 1.0f, defaults.harmonicsGate);
    // The two bools are stored as single bytes, and any nonzero byte reads as true.
    unsigned char flags[2];
    in.read(reinterpret_cast<char*>(flags), 2);
    waveIn = flags[0] != 0;
    midiOut = flags[1] != 0;
}

// The record is read into a temporary and copied into data only after it has been read in full. A
// missing record, or any throw while reading, therefore leaves the current values as they were.
bool TRealTimeModule::init()
{
    try {
        TSettings settings;
        std::vector<char> bytes;
        if (!settings.readByteArray(kRecordKey, bytes))
            return false;
        Stream::TMemoryStreamIn in;
        in.bytes() = std::move(bytes);
        TData loaded;
        loaded.readFrom(in);
        data = loaded;
        return true;
    } catch (...) {
        return false;
    }
}

bool TRealTimeModule::store() const
{
    Stream::TMemoryStreamOut out;
    data.writeTo(out);
    TSettings settings;
    return settings.writeByteArray(kRecordKey, out.bytes());
}

void TRealTimeModule::startRealtime(std::function<void(int)> callback)
{
    TFormRealTime* form = TFormRealTime::instance();
    form->setCallback(std::move(callback));
    // The module registers as equalizer listener only when the shell has supplied the hook.
    if (rtshell::addEqualizerListener)
        rtshell::addEqualizerListener(this);
    form->startRealtime();
}

const std::shared_ptr<TNotes>& TRealTimeModule::getNotes() const
{
    // A static empty pointer lets the function return a reference even when the real-time window
    // does not exist.
    static const std::shared_ptr<TNotes> none;
    return FormRealTime ? FormRealTime->getNotes() : none;
}

void TRealTimeModule::onEqualizerChanged(int band, int value)
{
    // Equalizer changes that arrive while no window exists are dropped.
    if (FormRealTime)
        FormRealTime->onEqualizerChanged(band, value);
}
