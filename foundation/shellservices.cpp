#include "foundation/shellservices.h"

#include <QTime>

std::atomic<bool> GlobalShutdown{false};
TMainWindow* MainWindow = nullptr;
TInfoHook __sendinfo = nullptr;

QString TGenUtil::ExtractExtensions(const QStringList& filters)
{
    QString result = "(";
    for (const QString& filter : filters) {
        const int open = filter.indexOf('(');
        if (open < 0)
            continue;
        const int close = filter.indexOf(')', open + 1);
        if (close < 0)
            continue;
        result += filter.mid(open + 1, close - open - 1) + ' ';
    }
    if (result.size() > 1)
        result.chop(1);
    return result + ")";
}

std::string TGenUtil::MsTime2string(std::uint32_t milliseconds)
{
    const QTime time = QTime(0, 0).addMSecs(static_cast<int>(milliseconds % 86400000u));
    QString text = time.toString(QStringLiteral("h:mm:ss.zzz"));
    text.chop(1);
    return text.toStdString();
}
