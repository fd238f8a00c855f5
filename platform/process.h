// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes: their scheduling priority.
#pragma once

#include <QProcess>

namespace pal {

// A child process that can be started at a lower scheduling priority (a
// program started for work nobody waits for): with lowered set before the
// start, the child runs at a niceness of at least 10 from its first
// instruction on, and so does every thread and process it makes, so that on
// a busy or one-core machine it yields to the program's own threads and to
// work the user waits for. A priority is never raised. Otherwise a
// QProcess.
class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;

    void setLowered(bool lowered) { mLowered = lowered; }
    bool lowered() const { return mLowered; }

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    bool mLowered = false;
};

}  // namespace pal
