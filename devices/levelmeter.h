// SPDX-License-Identifier: GPL-3.0-or-later
// Level of interleaved signed 16-bit audio per channel, in decibels relative
// to 16-bit full scale.
//
// The energy of a channel is a one-pole running sum of squares,
// energy = d * energy + s^2 with d = r*tau / (r*tau + 1), so energy * (1 - d)
// is the mean square over about r*tau samples. 0 dB is a mean square of
// 32768^2 (90.309 = 20 log10 32768); anything below one LSB RMS reads
// -90.309 dB.
//
// Threads: OnDataReceived runs on the thread that feeds the audio (capture's
// device thread, or a detector's analysis thread); GetDecibel, Reset and the
// switch on any other. No lock: the energies are atomic floats, an update is
// a load and a store, and a Reset that meets an update may be overwritten by
// it. Header-only so that the live detectors can keep one without linking
// the device library.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

class LevelMeter
{
public:
    static constexpr float kSilenceDecibel = -90.309f;

    // rate in Hz, channels 1 or 2, timeConstant in seconds. The meter starts
    // switched off, with zero energy.
    LevelMeter(int rate, int channels, float timeConstant) : channels_(channels == 2 ? 2 : 1)
    {
        const float rt = static_cast<float>(rate) * timeConstant;
        decay_ = rt / (rt + 1.0f);
        oneMinusDecay_ = 1.0f - decay_;
        floor_ = 1.0f / oneMinusDecay_;
        // 4.3429446 = 10 / ln 10
        offset_ = std::log(oneMinusDecay_) * 4.3429446f - 90.309f;
        Reset();
    }

    LevelMeter(const LevelMeter&) = delete;
    LevelMeter& operator=(const LevelMeter&) = delete;

    void Reset()
    {
        energy_[0].store(0.0f);
        energy_[1].store(0.0f);
    }

    // While the meter is off, OnDataReceived ignores the audio. Returns the
    // previous state.
    bool SetEnabled(bool on) { return enabled_.exchange(on); }
    bool IsEnabled() const { return enabled_.load(); }

    int GetChannels() const { return channels_; }

    // Interleaved signed 16-bit samples; bytes / 2 samples (an odd byte is
    // ignored). With one channel every sample belongs to channel 0.
    void OnDataReceived(const void* data, unsigned long bytes)
    {
        if (!enabled_.load(std::memory_order_relaxed))
            return;
        const auto* s = static_cast<const std::int16_t*>(data);
        const unsigned long samples = bytes / 2;
        const unsigned long step = static_cast<unsigned long>(channels_);
        float e0 = energy_[0].load(std::memory_order_relaxed);
        for (unsigned long i = 0; i < samples; i += step) {
            const float x = s[i];
            e0 = decay_ * e0 + x * x;
        }
        energy_[0].store(e0, std::memory_order_relaxed);
        if (channels_ == 2) {
            float e1 = energy_[1].load(std::memory_order_relaxed);
            for (unsigned long i = 1; i < samples; i += 2) {
                const float x = s[i];
                e1 = decay_ * e1 + x * x;
            }
            energy_[1].store(e1, std::memory_order_relaxed);
        }
    }

    // Level of a channel (0 or 1) in dB relative to full scale.
    float GetDecibel(int channel) const
    {
        const float e = energy_[channel == 1 ? 1 : 0].load(std::memory_order_relaxed);
        if (e <= floor_)
            return kSilenceDecibel;
        return 10.0f * std::log10(e) + offset_;
    }

    // The raw running sum of squares of a channel, and 1 - d: their product
    // is the mean square of the recent samples.
    float GetEnergy(int channel) const { return energy_[channel == 1 ? 1 : 0].load(std::memory_order_relaxed); }
    float GetOneMinusDecay() const { return oneMinusDecay_; }

private:
    std::atomic<bool> enabled_{false};
    int channels_;
    std::atomic<float> energy_[2];
    float decay_;
    float oneMinusDecay_;
    float floor_;
    float offset_;
};
