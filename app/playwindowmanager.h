// SPDX-License-Identifier: GPL-3.0-or-later
// The transport of a document window, as the main window's playback
// commands see it.
#pragma once

#include <cstdint>

class IPlayWindowManager
{
public:
    virtual void Stop() = 0;
    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual void Forward() = 0;
    virtual void Rewind() = 0;
    // Playing or paused.
    virtual bool isPlaying() = 0;
    // Samples at 22050 Hz.
    virtual std::int64_t getPosition() = 0;

protected:
    ~IPlayWindowManager() = default;
};
