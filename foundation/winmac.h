// SPDX-License-Identifier: GPL-3.0-or-later
// Small platform services the program calls instead of the operating system:
// copies with metadata, a folder access check, file status and access tests,
// opening links, files and the audio set-up utility, URL encoding, and the
// millisecond clock. The start-up and shutdown hooks live in `init`.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/hfilename.h"

struct stat;

namespace init {

// The device step of onStart. The device catalogue sits in a library above
// this one, so the application shell points this at
// audio::devices::initialize before it calls onStart. Null: no step.
extern void (*initializeAudioDevices)();

// After the application object and the translator exist, before the main
// window is built: checks the stored preferred audio devices against the
// platform's (through initializeAudioDevices). GUI thread.
void onStart();
// After the event loop has ended. Does nothing.
void onShutdown();

}  // namespace init

namespace WinMac_ns {

// Host-clock reading (nanoseconds of CLOCK_MONOTONIC) taken when the program
// is loaded, before main: the zero of getTime.
extern const std::uint64_t TimeServer;

// Copy operations take the destination first and the source second.
// A copy of the file with its data, permission bits, owner, times, extended
// attributes and access-control list; an existing destination is replaced
// whole. The bool has no effect. True on success.
bool CopyFile(const hfilename& destination, const hfilename& source, bool flag);
// The same copy of every file and folder below `source` into `destination`
// (made when missing); same-named files there are replaced, others kept.
// Stops at the first failure; what was copied stays.
bool copyAllFilesFromDirToDir(const hfilename& destination, const hfilename& source);

// True when the folder may be read and written and a file can be created in
// it. The probe is a new, uniquely named file made exclusively in the folder
// and removed again; no file already there is opened or touched.
bool checkDirReadWriteAccess(const hfilename& folder);

// access(2) on the path with mode bits read 4, write 2, execute 1 (0 tests
// existence): 0 when allowed, -1 otherwise with errno set.
int pAccess(const hfilename& path, int mode);
// stat(2) into `info`: 0 on success, -1 otherwise with errno set.
int pStat(const hfilename& path, struct stat* info);

// Hands the link, exactly as given (UTF-8), to the desktop's open program as
// its one argument (pal::openTarget). Failures are silent.
void showURL(const std::string& link);
// The same for a file or folder: the program the desktop associates with it
// opens it (a folder opens in the file manager). Failures are silent.
void executeFile(const hfilename& path);
// Starts the audio set-up utility (pal::openAudioSetup); nothing happens and
// nothing is reported when the system has none.
void launchAudioMidiPref();

// The text as a fully encoded URL (QUrl in tolerant mode, toEncoded): spaces
// and non-ASCII characters (their UTF-8 bytes) are percent-encoded; "" stays
// "". Meant for one query name or value at a time.
std::string urlEncode(const std::string& text);

// Whole milliseconds since the program was loaded; never goes back. Any
// thread, no lock.
std::int64_t getTime();
// The resolution of getTime in milliseconds: 1.
int getTimeResolution();

// Always throws std::runtime_error("Thread suspending is not supported!");
// the thread is not touched.
void suspendThread(void* handle);
// Does nothing.
void resumeThread(void* handle);

}  // namespace WinMac_ns
