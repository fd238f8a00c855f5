// SPDX-License-Identifier: GPL-3.0-or-later
// Audio fixtures for the platform tests: files written and read with
// libsndfile, environment variables set for one test.
#pragma once

#include <sndfile.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::test {

// Sets (or, with nullptr, removes) a variable until the end of the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Writes interleaved 16-bit samples as a file of the given libsndfile format.
inline bool writeSndfile(const std::string& path, const std::vector<short>& samples, int rate,
                         int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool ok;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        // Floating-point files hold s / 32768.
        std::vector<float> x(samples.begin(), samples.end());
        for (float& v : x)
            v /= 32768.0f;
        ok = sf_writef_float(f, x.data(), frames) == frames;
    } else {
        ok = sf_writef_short(f, samples.data(), frames) == frames;
    }
    sf_close(f);
    return ok;
}

// Writes an MP3 with the lame encoder (exact length and gapless header), by
// way of a WAV beside it. False when lame fails or is missing.
inline bool writeMp3WithLame(const std::string& path, const std::vector<short>& samples, int rate,
                             int channels)
{
    const std::string wav = path + ".source.wav";
    if (!writeSndfile(wav, samples, rate, channels))
        return false;
    const std::string command = "lame --quiet '" + wav + "' '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Reads a whole file as interleaved 16-bit samples.
inline std::vector<short> readSndfile(const std::string& path, int* rate = nullptr,
                                      int* channels = nullptr)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_short(f, samples.data(), info.frames);
    samples.resize(static_cast<std::size_t>(got) * info.channels);
    sf_close(f);
    if (rate)
        *rate = info.samplerate;
    if (channels)
        *channels = info.channels;
    return samples;
}

}  // namespace ruvo::test
