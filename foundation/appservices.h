// SPDX-License-Identifier: GPL-3.0-or-later
// Services through which code anywhere reaches the main window and the
// outside world without depending on the application shell: a status-bar
// tip, progress in the main window's title, opening links from rich text,
// the program's one network access manager, and the query parameters that
// the program's links to its maker's web site carry. GUI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

class QNetworkAccessManager;
class QUrl;
class QWidget;

// What these services need of the main window. The shell's TMainWindow
// implements it and registers itself with
// Application::setMainWindowServices when it sets MainWindow (this library
// sits below the shell and cannot see TMainWindow itself).
class IMainWindowServices
{
public:
    virtual ~IMainWindowServices() = default;
    // Shows the text in the status bar until the next message replaces it.
    virtual void showStatusTip(const QString& text) = 0;
    // The window title kept when the window was first shown (the program's
    // name); empty before that.
    virtual QString caption() const = 0;
    // The window whose title the progress goes into.
    virtual QWidget* titleWidget() = 0;
};

// The program's one network access manager: made by start-up right after the
// application object and kept for the program's life. Null before.
extern QNetworkAccessManager* NetworkAccessManager;

namespace Application {

// Registered by the shell next to MainWindow; null clears it.
void setMainWindowServices(IMainWindowServices* services);

// The three window services do nothing while MainWindow is null.
void showStatusTip(const QString& text);
// Title "(<percent>%) <caption>", e.g. "(42%) RUVO".
void showProgressInTitleBar(int percent);
// Title back to the caption.
void resetTitleBar();

// Opens a link by its scheme: "http" and "https" in the web browser (after
// InternetUtil::addInfo when `addInfo` is true), "mailto" in the mail program
// (addInfo has no effect), "chm" in the help window (through the toolkit's
// desktop services and the handler that help::registerHelpUrlScheme
// installs). Any other scheme is ignored. Failures are silent.
void showRichURL(const QUrl& url, bool addInfo);
// The text parsed as a URL in tolerant mode.
void showRichURL(const QString& text, bool addInfo);
// The string's bytes read as Latin-1.
void showRichURL(const std::string& text, bool addInfo);

QNetworkAccessManager* getNetworkAccessManager();

}  // namespace Application

namespace InternetUtil {

// Ordered (name, value) pairs of UTF-8 text.
using THTTPParameters = std::vector<std::pair<std::string, std::string>>;

// The link with ("ref", Version::ProgramID) and, when the interface
// language (InterfaceLanguage) is not empty, ("language", its name)
// added: after "?" when the link has none, else after "&".
std::string addInfo(const std::string& link);
// The same with a given interface language name.
std::string addInfo(const std::string& link, const std::string& language);

// name=value pairs joined by "&", each name and value percent-encoded on its
// own (WinMac_ns::urlEncode); "" for no pairs.
std::string formHTTPGetParameters(const THTTPParameters& parameters);
// link + "?" + formHTTPGetParameters(parameters); ends in "?" for no pairs.
std::string formHTTPGetRequest(const std::string& link, const THTTPParameters& parameters);

}  // namespace InternetUtil
