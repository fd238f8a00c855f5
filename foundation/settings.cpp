// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/settings.h"

#include "foundation/translation.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// Why the last write failed, and the store's file then (GUI thread).
enum class Failure { None, LockIsLink, LockNotFile, LockTooLarge, LockHeld, NotFile, Unreadable, System };
Failure LastFailure = Failure::None;
int LastErrno = 0;
QString LastFile;

// A lock file holds a process number, a program and a host name: anything
// much larger is not a lock, and the toolkit would read it whole at every
// write.
constexpr off_t kMaxLockBytes = 64 * 1024;

// The system's reason why `file` cannot be written (an errno value), or 0
// when none is found. Nothing is followed, created or waited for.
int writeErrno(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    if (errno != ENOENT)
        return errno;
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return errno;
    return 0;
}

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
    // The toolkit opens an existing lock to read its owner, following a
    // link and reading the whole file: a named pipe there would block that
    // open for ever, a device would be read without end, a link to a large
    // file would be read at every write. Anything but a small regular file
    // (or none) fails the write at once, and is never followed.
    struct stat st;
    const QByteArray path = QFile::encodeName(name);
    if (::lstat(path.constData(), &st) == 0) {
        Failure refusal = Failure::None;
        if (S_ISLNK(st.st_mode))
            refusal = Failure::LockIsLink;
        else if (!S_ISREG(st.st_mode))
            refusal = Failure::LockNotFile;
        else if (st.st_size > kMaxLockBytes)
            refusal = Failure::LockTooLarge;
        if (refusal != Failure::None) {
            LastFailure = refusal;
            if (!LockRefusalSaid.exchange(true))
                qWarning("The settings lock %s is not a small regular file: settings are not stored.",
                         qPrintable(QDir::toNativeSeparators(name)));
            return false;
        }
    }
    LockRefusalSaid = false;
    QLockFile lock(name);
    if (lock.tryLock(LockUnavailable ? 0 : kLockWaitMs)) {
        LockUnavailable = false;
        return true;  // released here; the toolkit takes it again to write
    }
    LockUnavailable = true;
    LastFailure = Failure::LockHeld;
    return false;
}

bool TSettings::writeValue(const std::string& key, const QVariant& value)
{
    LastFile = fileName();
    // Nothing is set unless it can be written: a value left pending would
    // be written, with the toolkit's unbounded wait, when the object ends.
    if (!lockAvailable())
        return false;
    setValue(qs(key), value);
    sync();
    switch (status()) {
    case QSettings::NoError: return true;
    case QSettings::FormatError: LastFailure = Failure::Unreadable; break;
    case QSettings::AccessError: {
        bool redirected;
        {
            std::lock_guard<std::mutex> lock(storeMutex());
            redirected = StoreRedirected;
        }
        if (redirected) {
            // The store's own file is not a regular file: name that one.
            for (const QString& file : storeFiles()) {
                const QFileInfo info(file);
                if (info.exists() && !info.isFile()) {
                    LastFile = file;
                    break;
                }
            }
            LastFailure = Failure::NotFile;
        } else {
            LastErrno = writeErrno(LastFile);
            LastFailure = Failure::System;
        }
        break;
    }
    }
    return false;
}

std::string TSettings::writeFailureText()
{
    QString reason;
    switch (LastFailure) {
    case Failure::LockIsLink: reason = QLL("its lock file is a symbolic link", 96301); break;
    case Failure::LockNotFile: reason = QLL("its lock file is not a regular file", 96302); break;
    case Failure::LockTooLarge: reason = QLL("its lock file is too large to be a lock", 96303); break;
    case Failure::LockHeld: reason = QLL("another program holds its lock", 96304); break;
    case Failure::NotFile: reason = QLL("it is not a regular file", 96305); break;
    case Failure::Unreadable: reason = QLL("its contents cannot be read", 96306); break;
    case Failure::System:
    case Failure::None:
        reason = LastErrno != 0 ? QString::fromLocal8Bit(std::strerror(LastErrno))
                                : QLL("it cannot be written", 96307);
        break;
    }
    return QLL("Cannot write the settings file %1: %2.", 96300)
        .arg(QDir::toNativeSeparators(LastFile), reason)
        .toUtf8()
        .toStdString();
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
