// The live recognition module. Stand-in until live recognition lands: the
// entry points the application shell calls, with nothing recorded.
#pragma once

#include <functional>
#include <memory>

class TNotes;

class TRealTimeModule
{
public:
    // Loads the module's stored record; false when there is none.
    bool init();
    // Writes the module's record into the settings store (at shut-down).
    void store();
    // Opens the live recognition window and returns at once; the window
    // calls `callback` with its result code when it closes.
    void startRealtime(std::function<void(int)> callback);
    // The notes of the last finished take; empty when none.
    const std::shared_ptr<TNotes>& getNotes() const { return notes; }

private:
    std::shared_ptr<TNotes> notes;
};

extern TRealTimeModule RealTimeModule;
