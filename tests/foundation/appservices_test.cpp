// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/appservices.h"

#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/version.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The shell's main window as these services see it.
class FakeMainWindow : public QMainWindow, public IMainWindowServices
{
public:
    // Each status tip is appended in order, so a test can check exactly which texts arrived and
    // how many.
    void showStatusTip(const QString& text) override { tips.push_back(text); }
    QString caption() const override { return QStringLiteral("RUVO"); }
    // Returning the window itself means any title the services set on this widget shows up in
    // window.windowTitle(), which the tests read back.
    QWidget* titleWidget() override { return this; }
    QStringList tips;
};

// Registers a fake main window for one test. MainWindow only has to be
// non-null; the services never use it as a TMainWindow.
class MainWindowScope
{
public:
    // Both registrations are needed: the first test shows that services registered while
    // MainWindow is still null change neither the title nor the tips.
    explicit MainWindowScope(FakeMainWindow& window)
    {
        MainWindow = reinterpret_cast<TMainWindow*>(&window);
        Application::setMainWindowServices(&window);
    }
    // Clears both globals, so the next test starts with no main window, the state the first test's
    // opening check depends on.
    ~MainWindowScope()
    {
        MainWindow = nullptr;
        Application::setMainWindowServices(nullptr);
    }
};

// Sets the interface language in the (private) settings store for one test;
// an empty value afterwards means "not chosen".
class LanguageScope
{
public:
    // When no language is stored, mSaved is emptied, so the destructor writes an empty value back,
    // which reads as "not chosen".
    explicit LanguageScope(const std::string& language)
    {
        if (!TSettings().readString("Language", mSaved))
            mSaved.clear();
        // EXPECT rather than ASSERT, because a constructor cannot return early from the test body.
        EXPECT_TRUE(TSettings().writeString("Language", language));
    }
    // Runs even when an ASSERT ends the test early, because the scope object is destroyed on
    // return.
    ~LanguageScope() { TSettings().writeString("Language", mSaved); }

private:
    std::string mSaved;
};

// Polls done, pumping events for up to 10 ms and sleeping 5 ms between checks; it returns false
// only after the deadline (ten seconds by default) passes with done still false.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Records the "chm" links the toolkit hands over.
class ChmRecorder : public QObject
{
    Q_OBJECT
public slots:
    // Called by QDesktopServices for each "chm" link once this object is the registered handler;
    // it keeps the whole URL text.
    void open(const QUrl& url) { links.push_back(url.toString()); }

public:
    QStringList links;
};

}  // namespace

TEST(ApplicationServices, TitleAndStatusGoToTheMainWindowWhenThereIsOne)
{
    FakeMainWindow window;
    window.setWindowTitle("RUVO");

    // No main window yet: nothing happens.
    Application::setMainWindowServices(&window);
    Application::showProgressInTitleBar(42);
    Application::showStatusTip("tip");
    EXPECT_EQ(window.windowTitle(), QString("RUVO"));
    EXPECT_TRUE(window.tips.isEmpty());
    Application::setMainWindowServices(nullptr);

    MainWindowScope scope(window);
    // The values 0 and 100 bracket the range; each is written as the percent in parentheses,
    // followed by a space and the caption.
    const std::pair<int, const char*> cases[] = {{42, "(42%) RUVO"}, {0, "(0%) RUVO"}, {100, "(100%) RUVO"}};
    for (const auto& [percent, title] : cases) {
        Application::showProgressInTitleBar(percent);
        EXPECT_EQ(window.windowTitle(), QString(title));
    }
    // After a reset the title is the caption alone, with no percent prefix.
    Application::resetTitleBar();
    EXPECT_EQ(window.windowTitle(), QString("RUVO"));
    Application::showStatusTip("Plays the selection");
    EXPECT_EQ(window.tips, QStringList{"Plays the selection"});
}

TEST(ApplicationServices, QueryParameters)
{
    using InternetUtil::addInfo;
    // addInfo always adds ref with the program ID first, then language only when the language is
    // non-empty.
    const std::string ref = std::string("ref=") + Version::ProgramID;
    EXPECT_EQ(addInfo("http://kelandra.example/faq", "English"),
              "http://kelandra.example/faq?" + ref + "&language=English");
    EXPECT_EQ(addInfo("http://kelandra.example/faq", ""), "http://kelandra.example/faq?" + ref);
    // A link that already has a query gets the new parameters after an "&", and the space in the
    // language is encoded as %20.
    EXPECT_EQ(addInfo("http://kelandra.example/s?p=1", "Brazilian Portuguese"),
              "http://kelandra.example/s?p=1&" + ref + "&language=Brazilian%20Portuguese");
    // A link ending in "?" still gets an "&" before ref, giving "?&"; each non-ASCII byte of the
    // language becomes its own %XX escape.
    EXPECT_EQ(addInfo("http://kelandra.example/?", "Fran\xC3\xA7" "ais"),
              "http://kelandra.example/?&" + ref + "&language=Fran%C3%A7ais");

    // Without a language argument: the interface language of this run, none
    // until start-up (or the language dialog) sets it.
    LanguageScope german("German");
    // The stored "German" setting has no effect: the one-argument addInfo follows the
    // InterfaceLanguage global, which is still empty here.
    ASSERT_TRUE(InterfaceLanguage.empty());
    EXPECT_EQ(addInfo("http://kelandra.example/"), "http://kelandra.example/?" + ref);
    InterfaceLanguage = "German";
    EXPECT_EQ(addInfo("http://kelandra.example/"), "http://kelandra.example/?" + ref + "&language=German");
    InterfaceLanguage.clear();

    // An empty list gives an empty string; keys and values are both percent-encoded, and an empty
    // value still keeps its "=".
    EXPECT_EQ(InternetUtil::formHTTPGetParameters({}), "");
    EXPECT_EQ(InternetUtil::formHTTPGetParameters({{"a b", "\xC3\xA9"}, {"x", ""}}), "a%20b=%C3%A9&x=");
    // The "?" is appended even when there are no parameters.
    EXPECT_EQ(InternetUtil::formHTTPGetRequest("http://kelandra.example/n", {}), "http://kelandra.example/n?");
    EXPECT_EQ(InternetUtil::formHTTPGetRequest("http://kelandra.example/n", {{"id", "7"}}),
              "http://kelandra.example/n?id=7");
}

TEST(ApplicationServices, LinksOpenByScheme)
{
    // Deletes the file named by RUVO_OPEN_LOG, so only links opened by this test are counted.
    std::remove(std::getenv("RUVO_OPEN_LOG"));
    InterfaceLanguage = "English";
    const std::string ref = std::string("ref=") + Version::ProgramID;
    ChmRecorder chm;
    // From here until unsetUrlHandler, "chm" links go to the recorder instead of the desktop.
    QDesktopServices::setUrlHandler("chm", &chm, "open");

    // Ignored: nothing reaches the open program.
    Application::showRichURL(QString("file:///etc/passwd"), true);
    Application::showRichURL(QString("ftp://kelandra.example/x"), false);
    Application::showRichURL(QString("kelandra.example/no-scheme"), true);
    Application::showRichURL(QString("javascript:alert(1)"), false);

    Application::showRichURL(QString("chm:quickstart"), true);
    EXPECT_EQ(chm.links, QStringList{"chm:quickstart"});
    QDesktopServices::unsetUrlHandler("chm");

    // The boolean decides whether addInfo runs: with true, http and https links gain ref and
    // language; with false, a link stays as it is; a mailto link passes through unchanged even
    // with true.
    Application::showRichURL(QUrl("http://kelandra.example/faq"), true);
    Application::showRichURL(QString("https://kelandra.example/forum"), false);
    Application::showRichURL(std::string("https://kelandra.example/web"), true);
    Application::showRichURL(QString("mailto:support@kelandra.example?subject=Hi"), true);

    std::vector<std::string> expected = {
        "http://kelandra.example/faq?" + ref + "&language=English",
        "https://kelandra.example/forum",
        "https://kelandra.example/web?" + ref + "&language=English",
        "mailto:support@kelandra.example?subject=Hi",
    };
    // Openings arrive asynchronously and in no fixed order, so the test waits for the count and
    // then compares the two lists sorted.
    ASSERT_TRUE(waitFor([&] { return ruvo::test::openLog().size() >= expected.size(); }));
    QThread::msleep(100);  // room for a stray late child
    std::vector<std::string> lines = ruvo::test::openLog();
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    InterfaceLanguage.clear();
}

TEST(ApplicationServices, WebRequestThroughTheProgramsManager)
{
    // A local server stands in for the maker's web site.
    QTcpServer server;
    // With no port given, listen picks a free one, which serverPort() reports when the link is
    // built.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        // Bytes are collected across readyRead calls, and the reply goes out only once the blank
        // line ending the headers has arrived; Content-Length 5 matches "news!".
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
            request += socket->readAll();
            if (request.contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                              "Connection: close\r\n\r\nnews!");
                socket->disconnectFromHost();
            }
        });
    });

    QNetworkAccessManager manager;
    // NoProxy keeps the request on the loopback connection whatever the system's proxy settings
    // are.
    manager.setProxy(QNetworkProxy::NoProxy);
    NetworkAccessManager = &manager;
    EXPECT_EQ(Application::getNetworkAccessManager(), &manager);

    const std::string link = InternetUtil::addInfo(
        "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/news", "Brazilian Portuguese");
    QNetworkReply* reply =
        Application::getNetworkAccessManager()->get(QNetworkRequest(QUrl(QString::fromStdString(link))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->readAll(), QByteArray("news!"));
    // The server received the query exactly as addInfo built it, with %20 still encoded on the
    // request line.
    EXPECT_TRUE(request.startsWith("GET /news?ref=" + QByteArray(Version::ProgramID) +
                                   "&language=Brazilian%20Portuguese HTTP/1.1\r\n"))
        << request.constData();
    reply->deleteLater();
    // Cleared so no later test reaches this stack object after it is destroyed.
    NetworkAccessManager = nullptr;
}

#include "appservices_test.moc"
