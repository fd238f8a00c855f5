// SPDX-License-Identifier: GPL-3.0-or-later
// A series of long operations shown in one progress window: the window opens
// when the series begins and stays until it ends, across the runs and the
// work done between them on the GUI thread (a batch of files, one after
// another). A Cancel made at any moment of the series (in a run, or between
// runs) is kept: the run going on ends as cancelled, and every later run and
// checkpoint throws operation_canceled at once.
//
// GUI thread. One series at a time; without the progress window (or while
// nobody is there to answer, ui::unattended) the runs go as they would alone.
#pragma once

#include <functional>
#include <string>

class TLongTask;

class TProgressSeries
{
public:
    // Opens the window with `title` and `description` until the first run
    // shows its own.
    TProgressSeries(const std::string& title, const std::string& description);
    // Closes the window.
    ~TProgressSeries();
    TProgressSeries(const TProgressSeries&) = delete;
    TProgressSeries& operator=(const TProgressSeries&) = delete;

    // A moment between runs: the window shows `description` and takes what
    // the person did meanwhile (a Cancel pressed while the program was busy);
    // throws operation_canceled when the series was cancelled.
    void checkpoint(const std::string& description);
    // Whether the person has cancelled the series.
    bool canceled() const;

    // Called on the GUI thread when a run of a series starts (with its task)
    // and at each checkpoint (with null), with the description shown; tests
    // act there as the person would at that moment. Returns the hook that
    // was installed before.
    using StepHook = std::function<void(const std::string& description, const TLongTask* run)>;
    static StepHook setStepHook(StepHook hook);
    static void notifyStep(const std::string& description, const TLongTask* run);
};
