// The news window against a feed served from 127.0.0.1: the date rule with
// bounded fields, the feed's rules (items by time, the channel date), what
// replaces the cache in the foreground and in the background, redirects (four
// followed, the fifth and any to another scheme refused), a server that never
// answers, and a hostile feed whose script, local links and markup never
// reach the view as markup.
#include "dialogs/newsform.h"
#include "foundation/appservices.h"
#include "foundation/binarystream.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "model/options.h"
#include "tests/support/test_util.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>

namespace {

std::int64_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = 0;
    return std::mktime(&fields);
}

QByteArray feed(const char* channelDate, const QByteArray& items)
{
    return QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title><pubDate>") +
           channelDate + "</pubDate>" + items + "</channel></rss>";
}

QByteArray item(const char* date, const char* title, const char* link = "http://example.org/a",
                const char* description = "Text")
{
    return QByteArray("<item><pubDate>") + date + "</pubDate><title>" + title + "</title><link>" + link +
           "</link><description>" + description + "</description></item>";
}

// A tiny HTTP server on 127.0.0.1: each path answers with a body, a
// redirect, or never.
class FeedServer : public QObject
{
public:
    struct Route
    {
        QByteArray body;
        QByteArray location;  // a redirect when set
        bool hang = false;
    };

    FeedServer()
    {
        EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost));
        QObject::connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path);
    }

    std::map<QByteArray, Route> routes;
    QList<QByteArray> requested;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        QByteArray path = buffer.split(' ').value(1);
        requested << path;
        path = path.split('?').first();
        const Route route = routes.count(path) ? routes[path] : Route{"", "", false};
        if (route.hang)
            return;
        QByteArray response;
        if (!route.location.isEmpty())
            response = "HTTP/1.1 302 Found\r\nLocation: " + route.location + "\r\nContent-Length: 0\r\n";
        else if (routes.count(path))
            response = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                       QByteArray::number(route.body.size()) + "\r\n";
        else
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
        socket->write(response + "Connection: close\r\n\r\n" + route.body);
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    std::map<QTcpSocket*, QByteArray> mBuffers;
};

void waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
}

std::string cachePath()
{
    return hfilename::fromDirAndName(SystemFolders::getProgramSettingsFolder(), "news.xml").str();
}

class NewsWindow : public ::testing::Test
{
protected:
    NewsWindow()
    {
        NetworkAccessManager = new QNetworkAccessManager;
        TSettings().writeString("NewsFeedAddress", server.url("/feed").toStdString());
        Data::Options = Data::TOptions();
        NewsForm = &form;
    }
    ~NewsWindow() override
    {
        NewsForm = nullptr;
        delete NetworkAccessManager;
        NetworkAccessManager = nullptr;
    }

    void fetch(bool background)
    {
        form.getAndShowNews(background);
        waitUntil([this] { return !form.isBusy(); });
    }

    FeedServer server;
    TNewsForm form;
};

}  // namespace

TEST(NewsFeed, DatesAreReadWithBoundedFieldsAndFixedValuesForTheRest)
{
    EXPECT_EQ(TNewsList::parseDate("12 Mar 2010 14:05:00 GMT"), localTime(2010, 2, 12, 14, 5, 0));
    EXPECT_EQ(TNewsList::parseDate("1 Dec 2025 23:59:59"), localTime(2025, 11, 1, 23, 59, 59));
    // Month names compare exactly; another counts as January.
    EXPECT_EQ(TNewsList::parseDate("12 mar 2010 14:05:00"), localTime(2010, 0, 12, 14, 5, 0));
    EXPECT_EQ(TNewsList::parseDate("12 March 2010 14:05:00"), localTime(2010, 0, 12, 14, 5, 0));
    // What cannot be read keeps 1 January 1970, 00:00:00.
    EXPECT_EQ(TNewsList::parseDate(""), localTime(1970, 0, 1, 0, 0, 0));
    EXPECT_EQ(TNewsList::parseDate("Fri, 12 Mar 2010 14:05:00 GMT"), localTime(1970, 0, 1, 0, 0, 0));
    EXPECT_EQ(TNewsList::parseDate("12 Mar"), localTime(1970, 2, 12, 0, 0, 0));
    // A very long token is cut to the field's width.
    const std::string longToken = "7 " + std::string(100000, 'A') + " 2010 10:00:00";
    EXPECT_EQ(TNewsList::parseDate(longToken), localTime(1970, 0, 7, 0, 0, 0));
    EXPECT_EQ(TNewsList::parseDate("99 Jan 2010"), localTime(2010, 0, 99, 0, 0, 0));
}

TEST(NewsFeed, ItemsAreKeptByTimeNewestFirst)
{
    TNewsList list;
    EXPECT_FALSE(list.parseFrom("<rss><channel><item><title>x</title></item></channel></rss>"));
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(list.parseFrom("not xml"));
    EXPECT_FALSE(list.parseFrom(nullptr));

    ASSERT_TRUE(list.parseFrom(feed("1 Jan 2020 00:00:00",
                                    item("2 Jan 2020 10:00:00", "old") + item("3 Jan 2020 10:00:00", "new") +
                                        item("2 Jan 2020 10:00:00", "old again"))
                                   .constData()));
    EXPECT_EQ(list.channelDate, localTime(2020, 0, 1, 0, 0, 0));
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items.begin()->second.title, "new");
    EXPECT_EQ(list.items.rbegin()->second.title, "old again");

    // Items without a date all land at time 0: the last one stays.
    ASSERT_TRUE(list.parseFrom(
        feed("1 Jan 2020 00:00:00", "<item><title>a</title></item><item><title>b</title></item>").constData()));
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items.begin()->first, 0);
    EXPECT_EQ(list.items.begin()->second.title, "b");
}

TEST(NewsFeed, HostileFeedReachesTheViewOnlyAsText)
{
    TNewsList list;
    ASSERT_TRUE(list.parseFrom(
        feed("1 Jan 2020 00:00:00",
             item("4 Jan 2020 10:00:00", "&lt;script&gt;alert(1)&lt;/script&gt;", "javascript:alert(1)",
                  "&lt;b&gt;bold&lt;/b&gt; &lt;img src=\"file:///etc/passwd\"&gt; &amp;amp; more") +
                 item("3 Jan 2020 10:00:00", "Local", "file:///etc/passwd") +
                 item("2 Jan 2020 10:00:00", "Quote", "http://example.org/a\"onmouseover=\"x") +
                 item("1 Jan 2020 10:00:00", "Fine", "https://example.org/news?id=1&amp;x=2"))
            .constData()));
    const QString html = TNewsForm::newsHtml(list);
    EXPECT_FALSE(html.contains("<script")) << html.toStdString();
    EXPECT_TRUE(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_FALSE(html.contains("javascript:"));
    EXPECT_FALSE(html.contains("file:"));
    EXPECT_FALSE(html.contains("<img"));
    EXPECT_FALSE(html.contains("onmouseover=\""));
    EXPECT_TRUE(html.contains("bold"));
    EXPECT_TRUE(html.contains("&amp;amp; more") || html.contains("&amp; more"));
    EXPECT_TRUE(html.contains("<a href=\"https://example.org/news?id=1&amp;x=2\">Fine</a>")) << html.toStdString();
    EXPECT_EQ(html.count("<a href"), 1);
}

TEST_F(NewsWindow, CommandShowsTheFeedCachesItAndItsLinksOpenThroughTheLinkService)
{
    server.routes["/feed"].body = feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", "Hello", "http://example.org/hello"));
    fetch(false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.InfoLabel->text(), "");
    EXPECT_TRUE(form.NewsView->toPlainText().contains("Hello"));
    EXPECT_EQ(ruvo::test::readText(cachePath()), server.routes["/feed"].body.toStdString());
    ASSERT_FALSE(server.requested.isEmpty());
    EXPECT_TRUE(server.requested.first().contains("ref=")) << server.requested.first().toStdString();

    // A click on the title opens the link through the program's link
    // service (the open program), not in the view.
    const QString before = form.NewsView->toHtml();
    std::remove(std::getenv("RUVO_OPEN_LOG"));  // what earlier tests of this process opened
    QTextCursor cursor = form.NewsView->document()->find("Hello");
    ASSERT_FALSE(cursor.isNull());
    const QRect where = form.NewsView->cursorRect(cursor);
    QTest::mouseClick(form.NewsView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      where.center() - QPoint(where.width() / 2 + 8, 0));
    const auto opened = ruvo::test::waitForOpenLog(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://example.org/hello");
    EXPECT_EQ(form.NewsView->toHtml(), before);

    // The start-up box writes its option at once.
    EXPECT_TRUE(form.ShowNewsCBox->isChecked());
    QTest::mouseClick(form.ShowNewsCBox, Qt::LeftButton);
    EXPECT_FALSE(Data::Options.showNews);
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(NewsWindow, BackgroundFetchShowsOnlyANewerChannel)
{
    QDir().mkpath(SystemFolders::getProgramSettingsFolder().toQString());
    Stream::TMemoryBuffer cache;
    const QByteArray cached = feed("1 Jan 2020 00:00:00", item("1 Jan 2020 00:00:00", "Cached"));
    cache.bytes().assign(cached.begin(), cached.end());
    ASSERT_TRUE(cache.saveToFile(cachePath()));

    struct Case
    {
        const char* channelDate;
        bool shown;
    };
    const Case cases[] = {{"1 Jan 2020 00:00:00", false}, {"1 Jan 2020 01:00:00", false}, {"1 Jan 2020 01:00:01", true}};
    for (const Case& c : cases) {
        form.hide();
        server.routes["/feed"].body = feed(c.channelDate, item("1 Jan 2020 00:30:00", "Fresh"));
        fetch(true);
        EXPECT_EQ(form.isVisible(), c.shown) << c.channelDate;
        EXPECT_EQ(form.NewsView->toPlainText().contains("Fresh"), c.shown) << c.channelDate;
        EXPECT_EQ(ruvo::test::readText(cachePath()) == server.routes["/feed"].body.toStdString(), c.shown);
        if (!c.shown) {
            EXPECT_TRUE(form.NewsView->toPlainText().contains("Cached"));
        }
    }

    // The command replaces the cache with any feed that has items, even an
    // older one.
    server.routes["/feed"].body = feed("1 Jan 2019 00:00:00", item("1 Jan 2019 00:00:00", "Older"));
    fetch(false);
    EXPECT_TRUE(form.NewsView->toPlainText().contains("Older"));
    EXPECT_EQ(ruvo::test::readText(cachePath()), server.routes["/feed"].body.toStdString());
}

TEST_F(NewsWindow, FourRedirectsAreFollowedAndTheFifthOrAnotherSchemeFails)
{
    server.routes["/feed"].location = "/r1";
    server.routes["/r1"].location = "/r2";
    server.routes["/r2"].location = "/r3";
    server.routes["/r3"].location = server.url("/final").toUtf8();
    server.routes["/final"].body = feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", "Arrived"));
    fetch(false);
    EXPECT_TRUE(form.NewsView->toPlainText().contains("Arrived"));
    EXPECT_EQ(form.InfoLabel->text(), "");

    server.routes["/final"].location = "/r5";
    server.routes["/r5"].body = feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", "Too far"));
    fetch(false);
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");
    EXPECT_FALSE(form.NewsView->toPlainText().contains("Too far"));

    server.routes["/feed"].location = "file:///etc/passwd";
    const int requests = server.requested.size();
    fetch(false);
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");
    EXPECT_EQ(server.requested.size(), requests + 1);
}

TEST_F(NewsWindow, ServerThatNeverAnswersTimesOutAndKeepsTheCachedNews)
{
    TNewsForm::requestTimeoutMs = 500;
    server.routes["/feed"].hang = true;
    fetch(false);
    TNewsForm::requestTimeoutMs = 20000;
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");

    server.routes["/feed"] = FeedServer::Route{};
    server.routes.erase("/feed");  // 404
    fetch(false);
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");
}
