#include "foundation/shellservices.h"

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
