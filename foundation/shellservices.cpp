// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/shellservices.h"

#include "foundation/errors.h"

#include <QTime>

// Starts false.
std::atomic<bool> GlobalShutdown{false};
TMainWindow* MainWindow = nullptr;
TInfoHook __sendinfo = nullptr;
TInfoHook __sendmsg = nullptr;

// Kept apart from the message boxes (errors.cpp, shellservices_gui.cpp): the
// recognition reports through these, and a program without a screen need not
// load the widgets.
void sendinfo(const char* text)
{
    // The hook is read once, so the test and the call use the same pointer; while no hook is set,
    // the text is dropped.
    if (TInfoHook hook = __sendinfo)
        hook(text);
}

void sendmsg(const char* text)
{
    if (TInfoHook hook = __sendmsg)
        hook(text);
}

// "*.wav *.mp3" is split at single spaces with empty parts skipped, so repeated spaces add
// nothing.
QString TGenUtil::ExtractExtensions(const QStringList& filters)
{
    QString result = "(";
    QStringList seen;
    for (const QString& filter : filters) {
        const int open = filter.indexOf('(');
        if (open < 0)
            continue;
        const int close = filter.indexOf(')', open + 1);
        if (close < 0)
            continue;
        const QStringList patterns = filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
        for (const QString& pattern : patterns)
            if (!seen.contains(pattern)) {
                seen << pattern;
                result += pattern + ' ';
            }
    }
    // A space is chopped only after at least one pattern went in; with none, the result is "()".
    if (result.size() > 1)
        result.chop(1);
    return result + ")";
}

std::string TGenUtil::MsTime2string(std::uint32_t milliseconds)
{
    // The modulo wraps at a day: 90000000 ms (25 h) shows as 1:00:00.000. 61234 ms gives
    // "0:01:01.234".
    const QTime time = QTime(0, 0).addMSecs(int(milliseconds % (24u * 3600u * 1000u)));
    QString text = time.toString(QStringLiteral("h:mm:ss.zzz"));
    // Drops the last millisecond digit, so hundredths are cut, not rounded: "0:01:01.239" becomes
    // "0:01:01.23".
    text.chop(1);
    return text.toStdString();
}

QString TGenUtil::discardRecordingQuestion(std::uint64_t milliseconds)
{
    return QLL("Discard the recording?", 93104) + QStringLiteral(" (")
           + QString::fromStdString(MsTime2string(static_cast<std::uint32_t>(milliseconds))) + QLatin1Char(')');
}
