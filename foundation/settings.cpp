// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/settings.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QVariant>
#include <QtGlobal>

namespace {

QString qs(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), int(utf8.size()));
}

// Where the toolkit looks for the store while it cannot be used: below a
// character device, where no folder can ever be made, so that reads find
// nothing and writes fail at once.
const char kNowhere[] = "/dev/null/";

// The files the toolkit's settings object (native format, user scope,
// with fallbacks) reads for the store named now: the program's file and
// the organisation's, in the user's configuration folder and in each
// system one.
QStringList storeFiles()
{
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QCoreApplication::organizationDomain();
    if (organization.isEmpty())
        organization = QStringLiteral("Unknown Organization");  // the toolkit's name for none
    const QString program = QCoreApplication::applicationName();
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    folders.removeAll(user);
    folders.prepend(user);
    QStringList files;
    for (const QString& folder : folders) {
        if (!program.isEmpty())
            files << folder + QLatin1Char('/') + organization + QLatin1Char('/') + program + QLatin1String(".conf");
        files << folder + QLatin1Char('/') + organization + QLatin1String(".conf");
    }
    return files;
}

// Whether the toolkit looks in kNowhere; guarded by storeMutex().
bool StoreRedirected = false;

std::mutex& storeMutex()
{
    static std::mutex m;
    return m;
}

// Set when the lock could not be taken: later writes do not wait for it.
std::atomic<bool> LockUnavailable{false};

// Set while the lock's place holds something other than a regular file, so
// that this is said once.
std::atomic<bool> LockRefusalSaid{false};

}  // namespace

QObject* TSettings::checkedStore()
{
    const QStringList files = storeFiles();
    QString unusable;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) {
            unusable = file;
            break;
        }
    }
    std::lock_guard<std::mutex> lock(storeMutex());
    if (!unusable.isEmpty() && !StoreRedirected) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kNowhere));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromLatin1(kNowhere));
        StoreRedirected = true;
        qWarning("The settings store %s is not a regular file: settings are neither read nor stored.",
                 qPrintable(QDir::toNativeSeparators(unusable)));
    } else if (unusable.isEmpty() && StoreRedirected) {
        // Another store was named since (tests do): the toolkit's folders
        // again.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/'));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           QLibraryInfo::location(QLibraryInfo::SettingsPath) + QLatin1Char('/'));
        StoreRedirected = false;
    }
    return nullptr;
}

TSettings::TSettings() : QSettings(checkedStore())
{
}

TSettings::TSettings(const std::string& group) : QSettings(checkedStore())
{
    if (!group.empty())
        beginGroup(qs(group));
}

void TSettings::setGlobalRoot(const std::string& organization, const std::string& program,
                              const std::string& domain)
{
    QCoreApplication::setOrganizationName(qs(organization));
    QCoreApplication::setOrganizationDomain(qs(domain));
    QCoreApplication::setApplicationName(qs(program));
}

bool TSettings::exists()
{
    return !childGroups().isEmpty() || !childKeys().isEmpty();
}

bool TSettings::readString(const std::string& key, std::string& value)
{
    QVariant v = this->value(qs(key), QVariant());
    if (!v.isValid() || !v.convert(QMetaType::QString))
        return false;
    value = v.toString().toUtf8().toStdString();
    return true;
}

bool TSettings::readInteger(const std::string& key, int& value)
{
    QVariant v = this->value(qs(key), QVariant());
    if (!v.isValid() || !v.convert(QMetaType::Int))
        return false;
    value = v.toInt();
    return true;
}

bool TSettings::readByteArray(const std::string& key, std::vector<char>& value)
{
    QVariant v = this->value(qs(key), QVariant());
    if (!v.isValid() || !v.convert(QMetaType::QByteArray))
        return false;
    const QByteArray bytes = v.toByteArray();
    value.assign(bytes.constData(), bytes.constData() + bytes.size());
    return true;
}

bool TSettings::lockAvailable() const
{
    // A store whose folder does not exist yet has no lock to wait for; the
    // toolkit makes the folder when it writes.
    const QString name = fileName() + QLatin1String(".lock");
    const QFileInfo info(name);
    if (!info.dir().exists())
        return true;
    // The toolkit opens an existing lock to read its owner: a named pipe
    // there would block that open for ever, a device would be read without
    // end. Anything but a regular file (or none) fails the write at once.
    if (info.exists() && !info.isFile()) {
        if (!LockRefusalSaid.exchange(true))
            qWarning("The settings lock %s is not a regular file: settings are not stored.",
                     qPrintable(QDir::toNativeSeparators(name)));
        return false;
    }
    LockRefusalSaid = false;
    QLockFile lock(name);
    if (lock.tryLock(LockUnavailable ? 0 : kLockWaitMs)) {
        LockUnavailable = false;
        return true;  // released here; the toolkit takes it again to write
    }
    LockUnavailable = true;
    return false;
}

bool TSettings::writeValue(const std::string& key, const QVariant& value)
{
    // Nothing is set unless it can be written: a value left pending would
    // be written, with the toolkit's unbounded wait, when the object ends.
    if (!lockAvailable())
        return false;
    setValue(qs(key), value);
    sync();
    return status() == QSettings::NoError;
}

bool TSettings::writeString(const std::string& key, const std::string& value)
{
    return writeValue(key, qs(value));
}

bool TSettings::writeInteger(const std::string& key, int value)
{
    return writeValue(key, value);
}

bool TSettings::writeByteArray(const std::string& key, const std::vector<char>& value)
{
    return writeValue(key, QByteArray(value.data(), int(value.size())));
}
