// SPDX-License-Identifier: GPL-3.0-or-later
// Told when a band of the equalizer changes. The equalizer module keeps a
// list of these; the real-time module is one (it passes the gains on to the
// live detector). Declared here, below the settings interface, so that live
// recognition needs nothing of the equalizer's own code.
#pragma once

class TEqualizerListener
{
public:
    virtual ~TEqualizerListener() = default;
    // band 0..83 (key), value the band's effective gain 0..1000. Main thread.
    virtual void onEqualizerChanged(int band, int value) = 0;
};
