// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: the toolkit's settings object in its native format and
// user scope, with typed reads that say whether the key was there and writes
// that are flushed at once and say whether that worked.
//
// GUI thread; each use makes its own short-lived object.
#pragma once

#include <string>
#include <vector>

#include <QSettings>

class TSettings : public QSettings
{
public:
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

private:
    bool writeValue(const std::string& key, const QVariant& value);
};
