// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: the toolkit's settings object in its native format and
// user scope, with typed reads that say whether the key was there and writes
// that are flushed at once and say whether that worked.
//
// Nothing here waits without bound. Before the toolkit opens the store (it
// reads its files when a settings object is made), every file it would
// open must be a regular file or absent: a named pipe would block the read
// for ever, a device could never end. When one is not, the store is not
// used (reads find nothing, writes fail at once) and a warning names the
// file. Before a write, the store's lock must be free within a bounded
// wait (the toolkit's own wait has no bound: a folder where its lock file
// belongs, or a lock that is never released, would hang the write); when
// it is not, the write fails, and later writes fail without waiting until
// the lock can be taken again. A lock that is not a regular file (a link,
// a named pipe, a device, a folder) or is too large to be one fails every
// write at once, is never followed or read, and a warning names it once.
//
// GUI thread; each use makes its own short-lived object. The translator
// may read the store once from another thread.
#pragma once

#include <string>
#include <vector>

#include <QSettings>

class TSettings : public QSettings
{
public:
    // The longest wait for the store's lock before a write (ms).
    static constexpr int kLockWaitMs = 2000;

    // At the store's root.
    TSettings();
    // Inside `group` (UTF-8) for the object's whole life.
    explicit TSettings(const std::string& group);

    // Names the store: organisation, its internet domain, the program.
    static void setGlobalRoot(const std::string& organization, const std::string& program,
                              const std::string& domain);

    // True when the current group holds at least one sub-group or key.
    bool exists();

    // False, with `value` untouched, when the key is missing or its value
    // does not convert to the wanted type.
    bool readString(const std::string& key, std::string& value);
    bool readInteger(const std::string& key, int& value);
    bool readByteArray(const std::string& key, std::vector<char>& value);

    // Set, flush, and report whether the store is without error afterwards.
    bool writeString(const std::string& key, const std::string& value);
    bool writeInteger(const std::string& key, int value);
    bool writeByteArray(const std::string& key, const std::vector<char>& value);

    // What the person is told when the last failed write failed: the
    // store's file and why, "Cannot write the settings file %1: %2."
    // (translated). GUI thread.
    static std::string writeFailureText();

private:
    // Checks the files of the store named now before the toolkit's settings
    // object opens them (see above); the parent of that object (none).
    static QObject* checkedStore();
    // Whether the store's lock can be taken now (see above).
    bool lockAvailable() const;
    bool writeValue(const std::string& key, const QVariant& value);
};
