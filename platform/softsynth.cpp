// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/softsynth.h"

#include "platform/audiooutput.h"
#include "platform/status.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace pal {

namespace {

// FluidSynth's default gain (0.2) leaves a single loud note near -24 dBFS;
// the limiter keeps the louder polyphony below the ceiling.
constexpr double kGain = 0.8;
// Limiter release: the gain recovers by 1/e in about 50 ms.
constexpr double kReleaseSeconds = 0.05;

bool fileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The process-wide synthesiser with its SoundFont; made on the first open
// and never destroyed (the output may still be rendering at exit). A
// SoundFont that could not be loaded is tried again at the next open.
struct Engine
{
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int status = status::kOk;  // of making the synthesiser
    bool fontLoaded = false;
};

Engine& engine()
{
    static Engine* e = [] {
        auto* en = new Engine;
        // Failures are reported through the status and lastErrorText.
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        en->settings = new_fluid_settings();
        if (!en->settings) {
            en->status = status::kUnitFailedInitialization;
            return en;
        }
        fluid_settings_setnum(en->settings, "synth.sample-rate", SoftSynth::kSampleRate);
        fluid_settings_setnum(en->settings, "synth.gain", kGain);
        fluid_settings_setint(en->settings, "synth.threadsafe-api", 1);
        en->synth = new_fluid_synth(en->settings);
        if (!en->synth)
            en->status = status::kUnitFailedInitialization;
        return en;
    }();
    return *e;
}

// Loads the SoundFont unless one is loaded. Status 0 or
// status::kUnitInvalidFile, with the reason in `error`.
int loadFont(Engine& e, std::string& error)
{
    if (e.fontLoaded)
        return status::kOk;
    const std::string font = SoftSynth::soundFontPath();
    if (!fileExists(font)) {
        error = "SoundFont not found: " + font
                + " (the Debian packages fluid-soundfont-gm and timgm6mb-soundfont provide one)";
        return status::kUnitInvalidFile;
    }
    if (fluid_synth_sfload(e.synth, font.c_str(), 1) == FLUID_FAILED) {
        error = "SoundFont could not be loaded: " + font;
        return status::kUnitInvalidFile;
    }
    e.fontLoaded = true;
    return status::kOk;
}

}  // namespace

class SoftSynth::Private
{
public:
    // Audio thread: renders `frames` stereo float frames and limits them.
    std::uint32_t render(void* buffer, std::uint32_t frames)
    {
        auto* out = static_cast<float*>(buffer);
        fluid_synth_write_float(synth.load(), static_cast<int>(frames), out, 0, 2, out, 1, 2);
        // Instant attack, exponential release: the envelope is never below
        // the current peak, so |x| * gain never exceeds the ceiling.
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float peak = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
            envelope = std::max(peak, envelope * releaseFactor);
            if (envelope > kLimiterCeiling) {
                const float gain = kLimiterCeiling / envelope;
                out[2 * i] *= gain;
                out[2 * i + 1] *= gain;
            }
        }
        return frames;
    }

    void powerOn()
    {
        fluid_synth_system_reset(synth.load());
        envelope = 0;
    }

    // The engine's synthesiser while open. Atomic: senders on other threads
    // read it without the lock (the engine itself is never destroyed).
    std::atomic<fluid_synth_t*> synth{nullptr};
    AudioOutputUnit unit;
    std::mutex mutex;  // open, close and reset against each other
    std::string errorText;  // of the last open; under mutex
    SoftSynth::Failure failure = SoftSynth::Failure::None;  // of the last open; under mutex
    float envelope = 0;  // audio thread (and powerOn while stopped)
    const float releaseFactor = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * kSampleRate)));
};

SoftSynth::SoftSynth() : d(std::make_unique<Private>())
{
}

SoftSynth::~SoftSynth()
{
    close();
}

std::string SoftSynth::soundFontPath()
{
    const char* env = std::getenv("RUVO_SOUNDFONT");
    if (env && *env)
        return env;
    for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/default-GM.sf2"})
        if (fileExists(path))
            return path;
    return "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

int SoftSynth::open(AudioDeviceID device)
{
    close();
    std::lock_guard<std::mutex> lock(d->mutex);
    d->errorText.clear();
    d->failure = Failure::None;
    Engine& e = engine();
    if (e.status != status::kOk) {
        d->errorText = "The synthesiser could not be started";
        d->failure = Failure::Engine;
        return e.status;
    }
    if (const int s = loadFont(e, d->errorText)) {
        d->failure = Failure::SoundFont;
        return s;
    }
    d->synth = e.synth;
    d->powerOn();
    const int s = d->unit.open(device, StreamFormat{kSampleRate, 2, 32, true},
                               [p = d.get()](void* buffer, std::uint32_t frames) { return p->render(buffer, frames); });
    if (s != status::kOk) {
        d->synth = nullptr;
        AudioDeviceID any = 0;
        d->failure = Failure::Output;
        if (s == status::kBadDevice && defaultOutputDevice(any) != status::kOk) {
            d->errorText = "No audio output device";
            d->failure = Failure::NoOutput;
        }
        return s;
    }
    const int started = d->unit.start();
    if (started != status::kOk) {
        d->unit.close();
        d->synth = nullptr;
        d->failure = Failure::Output;
        return started;
    }
    return status::kOk;
}

void SoftSynth::close()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->unit.close();  // returns after the last render
    if (fluid_synth_t* synth = d->synth.load())
        fluid_synth_system_reset(synth);
    d->synth = nullptr;
}

std::string SoftSynth::lastErrorText() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->errorText;
}

SoftSynth::Failure SoftSynth::lastFailure() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->failure;
}

bool SoftSynth::isOpen() const
{
    return d->unit.isOpen();
}

int SoftSynth::reset()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->synth)
        return status::kUnitCannotDoInCurrentContext;
    fluid_synth_system_reset(d->synth.load());
    return status::kOk;
}

int SoftSynth::shortMessage(std::uint8_t statusByte, std::uint8_t data1, std::uint8_t data2)
{
    fluid_synth_t* synth = d->synth.load();
    if (!synth)
        return status::kUnitCannotDoInCurrentContext;
    const int ch = statusByte & 0x0F;
    const int a = data1 & 0x7F;
    const int b = data2 & 0x7F;
    switch (statusByte & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, ch, a); break;
    case 0x90:
        if (b == 0)
            fluid_synth_noteoff(synth, ch, a);
        else
            fluid_synth_noteon(synth, ch, a, b);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, ch, a, b); break;
    case 0xB0: fluid_synth_cc(synth, ch, a, b); break;
    case 0xC0: fluid_synth_program_change(synth, ch, a); break;
    case 0xD0: fluid_synth_channel_pressure(synth, ch, a); break;
    case 0xE0: fluid_synth_pitch_bend(synth, ch, a | (b << 7)); break;
    default: break;
    }
    return status::kOk;
}

}  // namespace pal
