// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/appservices.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "foundation/winmac.h"

// Routes status tips and title-bar progress to the main window's services, opens links according
// to their scheme, and builds HTTP query strings. The main-window calls do nothing until
// setMainWindowServices has supplied services, nor while MainWindow is null. The two string
// overloads of showRichURL parse their text into a QUrl and go through the QUrl overload. There,
// http and https links can receive a ref parameter, and a language parameter if one is set, from
// addInfo.
QNetworkAccessManager* NetworkAccessManager = nullptr;

namespace Application {
namespace {

IMainWindowServices* gMainWindow = nullptr;

IMainWindowServices* mainWindow()
{
    // Both must be set. Otherwise the caller gets null and skips its work.
    return MainWindow ? gMainWindow : nullptr;
}

}  // namespace

void setMainWindowServices(IMainWindowServices* services)
{
    gMainWindow = services;
}

void showStatusTip(const QString& text)
{
    if (IMainWindowServices* window = mainWindow())
        window->showStatusTip(text);
}

void showProgressInTitleBar(int percent)
{
    if (IMainWindowServices* window = mainWindow())
        if (QWidget* widget = window->titleWidget())
            widget->setWindowTitle(QStringLiteral("(%1%) ").arg(percent) + window->caption());
}

void resetTitleBar()
{
    if (IMainWindowServices* window = mainWindow())
        if (QWidget* widget = window->titleWidget())
            widget->setWindowTitle(window->caption());
}

void showRichURL(const QUrl& url, bool addInfo)
{
    // Any scheme other than http, https, mailto or chm is ignored.
    const QString scheme = url.scheme();
    // "https" is opened like "http": nearly every web link is https today,
    // and dropping it would leave the user's click without any effect.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        std::string link = url.toString().toUtf8().toStdString();
        if (addInfo)
            link = InternetUtil::addInfo(link);
        WinMac_ns::showURL(link);
    } else if (scheme == QLatin1String("mailto")) {
        WinMac_ns::showURL(url.toString().toUtf8().toStdString());
    } else if (scheme == QLatin1String("chm")) {
        QDesktopServices::openUrl(url);
    }
}

void showRichURL(const QString& text, bool addInfo)
{
    showRichURL(QUrl(text, QUrl::TolerantMode), addInfo);
}

void showRichURL(const std::string& text, bool addInfo)
{
    showRichURL(QString::fromLatin1(text.data(), static_cast<int>(text.size())), addInfo);
}

QNetworkAccessManager* getNetworkAccessManager()
{
    return NetworkAccessManager;
}

}  // namespace Application

namespace InternetUtil {

std::string addInfo(const std::string& link)
{
    return addInfo(link, InterfaceLanguage);
}

std::string addInfo(const std::string& link, const std::string& language)
{
    THTTPParameters parameters{{"ref", Version::ProgramID}};
    // An empty language leaves out the language parameter entirely.
    if (!language.empty())
        parameters.emplace_back("language", language);
    // "page" becomes "page?ref=…&language=…", while "page?x=1" becomes
    // "page?x=1&ref=…&language=…". This keeps the URL to a single '?'.
    if (link.find('?') == std::string::npos)
        return formHTTPGetRequest(link, parameters);
    return link + "&" + formHTTPGetParameters(parameters);
}

std::string formHTTPGetParameters(const THTTPParameters& parameters)
{
    std::string query;
    for (const auto& [name, value] : parameters) {
        // Every pair except the first is preceded by '&'. An empty list yields an empty string.
        if (!query.empty())
            query += '&';
        query += WinMac_ns::urlEncode(name) + "=" + WinMac_ns::urlEncode(value);
    }
    return query;
}

std::string formHTTPGetRequest(const std::string& link, const THTTPParameters& parameters)
{
    return link + "?" + formHTTPGetParameters(parameters);
}

}  // namespace InternetUtil
