// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandlinefiles.h"

#include <algorithm>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QSplashScreen>
#include <QTimer>

#include "app/documents.h"
#include "app/mdichild.h"
#include "app/mdifactory.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/version.h"

TCommandLineFiles::TCommandLineFiles(std::vector<std::string> names, QObject* parent)
    : QObject(parent), mNames(std::move(names))
{
}

TCommandLineFiles::~TCommandLineFiles()
{
    delete mProgress;
}

void TCommandLineFiles::start()
{
    mRunning = true;
    if (mNames.size() >= static_cast<std::size_t>(kProgressFrom)) {
        auto* progress = new QProgressDialog(qobject_cast<QWidget*>(parent()));
        progress->setObjectName(QStringLiteral("CommandLineProgress"));
        progress->setWindowTitle(QLL("Opening Files", 95407));
        progress->setWindowModality(Qt::NonModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setRange(0, static_cast<int>(mNames.size()));
        progress->setValue(0);
        // Cancel (or closing the window): the files not yet tried stay closed.
        connect(progress, &QProgressDialog::canceled, this, [this] { mNext = mNames.size(); });
        mProgress = progress;
        progress->show();
    }
    QTimer::singleShot(0, this, &TCommandLineFiles::openNext);
}

QProgressDialog* TCommandLineFiles::progressWindow() const
{
    return mProgress;
}

void TCommandLineFiles::stop()
{
    mRunning = false;
    delete mProgress;
}

void TCommandLineFiles::openNext()
{
    if (!mRunning)
        return;
    if (mNext >= mNames.size()) {
        finish();
        return;
    }
    const std::string& name = mNames[mNext++];
    // The name's bytes as given: a name in another encoding than the
    // program's (an old archive's Latin-1 name) still opens.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    if (mProgress) {
        mProgress->setLabelText(QLL("Opening file %1 of %2:\n%3", 95406).arg(mNext).arg(mNames.size()).arg(shown));
        mProgress->setValue(static_cast<int>(mNext - 1));
    }
    struct stat status {};
    if (name.empty() || ::stat(name.c_str(), &status) != 0) {
        mNotOpened.emplace_back(shown, QLL("File does not exist", 10168));
        mFailed = true;
    } else if (S_ISDIR(status.st_mode)) {
        mNotOpened.emplace_back(shown, QLL("This is a folder", 95402));
        mFailed = true;
    } else {
        const hfilename path(name);
        const hFileInfo info = hFileInfo::Init(path);
        if (info.kind >= 6 && info.kind <= 9 && RUVOState && RUVOState->findWavWindow()) {
            mNotOpened.emplace_back(shown, QLL("passed over: one audio file is opened at a time", 95403));
        } else {
            std::string failure;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool opened = MDIFactory::openWindow(path, failure);
            QApplication::restoreOverrideCursor();
            if (opened) {
                mLastOpened = path;
            } else {
                mNotOpened.emplace_back(shown, QString::fromUtf8(failure.c_str()));
                mFailed = true;
            }
        }
    }
    // Each new window comes to the front: the progress window, with its
    // Cancel, stays in reach.
    if (mProgress && mProgress->isVisible()) {
        mProgress->raise();
        mProgress->activateWindow();
    }
    QTimer::singleShot(0, this, &TCommandLineFiles::openNext);
}

QString TCommandLineFiles::notOpenedText(const std::vector<std::pair<QString, QString>>& notOpened)
{
    return MDIFactory::notOpenedText(QLL("These files named on the command line were not opened:", 95404), notOpened);
}

void TCommandLineFiles::finish()
{
    delete mProgress;
    QPointer<TMDIChild> last;
    if (!mLastOpened.empty() && RUVOState)
        last = RUVOState->findWindow(mLastOpened.expandAndCanonize());
    if (!mNotOpened.empty()) {
        // The start-up's splash screen may still wait for the main window
        // (the files open meanwhile): it goes before the message comes.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<QSplashScreen*>(window))
                splash->close();
        QWidget* over = last ? static_cast<QWidget*>(last.data()) : qobject_cast<QWidget*>(parent());
        const QString text = notOpenedText(mNotOpened);
        if (mFailed)
            ui::critical(over, QLL("Error opening file", 10500), text);
        else
            ui::information(over, QString::fromUtf8(Version::ProgramName), text);
    }
    // After the message, which took the activation while it showed: the
    // keys (Space plays) go to the last file's window.
    if (last)
        last->activate();
    mRunning = false;
    emit finished(last);
}
