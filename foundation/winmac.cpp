// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/winmac.h"

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <QUrl>

#include "foundation/errors.h"
#include "foundation/translation.h"
#include "platform/clock.h"
#include "platform/filecopy.h"
#include "platform/open.h"
#include "platform/status.h"

namespace init {

// While this stays null, onStart skips the device step, so a shell that never sets it starts
// without checking devices.
void (*initializeAudioDevices)() = nullptr;

void onStart()
{
    if (initializeAudioDevices)
        initializeAudioDevices();
}

void onShutdown()
{
}

}  // namespace init

namespace WinMac_ns {

// The value is read during static initialization; getTime subtracts it, so getTime counts from 0.
const std::uint64_t TimeServer = pal::hostTimeNanos();

namespace {

// Milliseconds per host-clock tick: the host clock counts nanoseconds, a
// time base of 1/1 nanoseconds per tick.
constexpr double kTimebaseNumerator = 1.0;
constexpr double kTimebaseDenominator = 1.0;
// The factor is 1e-6, turning nanoseconds into milliseconds. For example, 2,500,000 ns becomes
// 2.5, which getTime truncates to 2.
const double ClockFactor = kTimebaseNumerator * 1e-6 / kTimebaseDenominator;

}  // namespace

bool CopyFile(const hfilename& destination, const hfilename& source, bool /*flag*/)
{
    return pal::copyFile(destination.str(), source.str());
}

bool copyAllFilesFromDirToDir(const hfilename& destination, const hfilename& source)
{
    return pal::copyTree(destination.str(), source.str());
}

bool checkDirReadWriteAccess(const hfilename& folder)
{
    // Mode 6 is read (4) plus write (2). A folder without both rights fails before any file is
    // made.
    if (pAccess(folder, 6) != 0)
        return false;
    // A fixed trial name ("test.file") would truncate and then delete a
    // user's file of that name; a fresh name made with O_EXCL cannot.
    QTemporaryFile probe(hfilename::fromDirAndName(folder, "ruvo-access-XXXXXX").toQString());
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    probe.close();
    // The close error is read before remove, so a write that fails on close also fails the check.
    const bool closed = probe.error() == QFileDevice::NoError;
    probe.remove();
    return closed;
}

int pAccess(const hfilename& path, int mode)
{
    return ::access(path.c_str(), mode) == 0 ? 0 : -1;
}

int pStat(const hfilename& path, struct stat* info)
{
    return ::stat(path.c_str(), info) == 0 ? 0 : -1;
}

void showURL(const std::string& link)
{
    pal::openTarget(link);
}

void executeFile(const hfilename& path)
{
    pal::openTarget(path.str());
}

void launchAudioMidiPref()
{
    if (pal::openAudioSetup() == pal::status::kOk)
        return;
    // Each candidate is joined with ", ". Two candidates a and b add " Looked for: a, b."; with
    // none, only the first sentence is shown.
    std::string text = LLL("No program for the sound settings could be started.", 11621);
    std::string looked;
    for (const std::string& program : pal::audioSetupCandidates())
        looked += (looked.empty() ? "" : ", ") + program;
    if (!looked.empty())
        text += std::string(" ") + LLL("Looked for:", 11622) + " " + looked + ".";
    showError(LLL("Sound Settings", 94413), text);
}

std::string urlEncode(const std::string& text)
{
    // The length is passed explicitly, so the whole std::string is converted, embedded NUL bytes
    // included. Tolerant mode accepts text that is not a strictly valid URL.
    const QUrl url(QString::fromUtf8(text.data(), static_cast<int>(text.size())), QUrl::TolerantMode);
    return url.toEncoded(QUrl::FullyEncoded).toStdString();
}

std::int64_t getTime()
{
    const std::uint64_t ticks = pal::hostTimeNanos() - TimeServer;
    // The host clock never goes back, so the unsigned difference stays nonnegative. The conversion
    // goes through double and truncates toward zero to whole milliseconds.
    return static_cast<std::int64_t>(static_cast<double>(ticks) * ClockFactor);
}

int getTimeResolution()
{
    // The value is fixed in code, not measured.
    return 1;
}

void suspendThread(void* /*handle*/)
{
    throw std::runtime_error("Thread suspending is not supported!");
}

void resumeThread(void* /*handle*/)
{
}

}  // namespace WinMac_ns
