// SPDX-License-Identifier: GPL-3.0-or-later
// The consumer of captured audio.
#pragma once

// Receives captured audio as interleaved signed 16-bit samples, one block at
// a time and in capture order, on the capture's processing thread. `bytes` is
// frames x channels x 2.
class IWaveProcessor
{
public:
    virtual ~IWaveProcessor() = default;
    virtual void OnDataReceived(void* data, unsigned long bytes) = 0;
    // Audio of `bytes` (frames x channels x 2) was captured here, between
    // the blocks before and after, but never reached this consumer (it fell
    // behind). Same thread as OnDataReceived.
    virtual void OnDataLost(unsigned long bytes) { (void)bytes; }
};
