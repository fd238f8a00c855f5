// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QHostInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <iterator>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

std::int64_t utcTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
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
        // Instead of the body: bytes without end and without a length, or
        // one byte of a long announced body every 50 ms.
        bool endless = false;
        bool trickle = false;
        QByteArray contentEncoding;  // sent as Content-Encoding when set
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
    QList<QByteArray> requestHeads;  // request line and headers, lower case
    // Bytes sent by the endless route, and by the trickling one: apart, since
    // an endless answer the program gave up on may still be sending into
    // the socket's buffers while the next fetch runs.
    qint64 streamed = 0;
    qint64 trickled = 0;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        QByteArray path = buffer.split(' ').value(1);
        requested << path;
        requestHeads << buffer.left(buffer.indexOf("\r\n\r\n")).toLower();
        path = path.split('?').first();
        const Route route = routes.count(path) ? routes[path] : Route{};
        if (route.hang)
            return;
        if (route.endless) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nConnection: close\r\n\r\n");
            const QByteArray chunk(65536, 'x');
            const auto more = [this, socket, chunk] {
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
                    streamed += socket->write(chunk);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, this, more);
            more();
            return;
        }
        if (route.trickle) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: 100000\r\n"
                          "Connection: close\r\n\r\n");
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, this, [this, socket] {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    trickled += socket->write("x", 1);
            });
            timer->start(50);
            return;
        }
        QByteArray response;
        if (!route.location.isEmpty())
            response = "HTTP/1.1 302 Found\r\nLocation: " + route.location + "\r\nContent-Length: 0\r\n";
        else if (routes.count(path))
            response = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                       QByteArray::number(route.body.size()) + "\r\n" +
                       (route.contentEncoding.isEmpty() ? QByteArray()
                                                        : "Content-Encoding: " + route.contentEncoding + "\r\n");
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

// `data` in the gzip format, as stored (uncompressed) deflate blocks.
QByteArray gzipStored(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    const auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    for (int at = 0; at < data.size() || at == 0; at += 65535) {
        const int n = std::min(65535, int(data.size()) - at);
        out += char(at + n >= data.size() ? 1 : 0);
        out += le(quint32(n), 2) + le(quint32(~n & 0xFFFF), 2) + data.mid(at, n);
        if (data.isEmpty())
            break;
    }
    return out + le(crc, 4) + le(quint32(data.size()), 4);
}

// The longest run of characters the view cannot break inside.
int longestWord(const QString& text)
{
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = (c.isSpace() || c == QChar(0x200B)) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string cachePath()
{
    return hfilename::fromDirAndName(SystemFolders::getProgramSettingsFolder(), "news.xml").str();
}

// What the window's look-ups of host names answer in these tests (no DNS
// here): a name not listed has no address. Answered from the event loop,
// as the system's resolver does, or held until a test lets them go.
std::map<QString, QList<QHostAddress>> HostAddresses;
bool HoldLookups = false;
std::vector<std::function<void()>> HeldLookups;

void resolveFromTable(const QString& host, QObject* context, std::function<void(const QList<QHostAddress>&)> done)
{
    const auto it = HostAddresses.find(host);
    const QList<QHostAddress> addresses = it == HostAddresses.end() ? QList<QHostAddress>() : it->second;
    QPointer<QObject> alive(context);
    const auto answer = [alive, done, addresses] {
        if (alive)
            done(addresses);
    };
    if (HoldLookups)
        HeldLookups.push_back(answer);
    else
        QTimer::singleShot(0, context, answer);
}

class NewsWindow : public ::testing::Test
{
protected:
    NewsWindow()
    {
        HostAddresses = {{"example.org", {QHostAddress("93.184.215.14")}}};
        HoldLookups = false;
        HeldLookups.clear();
        TNewsForm::resolveHost = resolveFromTable;
        NetworkAccessManager = new QNetworkAccessManager;
        TSettings().writeString("NewsFeedAddress", server.url("/feed").toStdString());
        Data::Options = Data::TOptions();
        NewsForm = &form;
    }
    ~NewsWindow() override
    {
        TNewsForm::resolveHost = TNewsForm::lookUpHost;
        NewsForm = nullptr;
        delete NetworkAccessManager;
        NetworkAccessManager = nullptr;
    }

    void fetch(bool background)
    {
        form.getAndShowNews(background);
        waitUntil([this] { return !form.isBusy() && !form.isResolving(); });
    }

    FeedServer server;
    TNewsForm form;
};

}  // namespace

TEST(NewsFeed, DatesAreReadAsRfc2822)
{
    struct Case
    {
        const char* text;
        bool readable;
        std::int64_t time;  // UTC
    };
    const std::int64_t dec10 = utcTime(2025, 11, 10, 10, 0, 0);
    const Case cases[] = {
        {"Wed, 10 Dec 2025 10:00:00 GMT", true, dec10},
        {"10 Dec 2025 10:00:00 GMT", true, dec10},
        {"  wed,10 dec 2025 10:00 UT", true, dec10},
        {"Wed, 10 Dec 2025 11:30:00 +0130", true, dec10},
        {"Wed, 10 Dec 2025 05:00:00 EST", true, dec10},
        {"Wed, 10 Dec 2025 02:00:00 -0800", true, dec10},
        {"Wed, 10 Dec 2025 10:00:00", true, dec10},
        {"Wed, 10 Dec 2025 10:00:00 +0000 (comment)", true, dec10},
        {"10 Dec 25 10:00:00 GMT", true, dec10},
        {"1 Jan 1970 00:00:00 GMT", true, 0},
        {"29 Feb 2024 23:59:60 Z", true, utcTime(2024, 2, 1, 0, 0, 0)},
        {"", false, 0},
        {"Wednesday, 10 Dec 2025 10:00:00 GMT", false, 0},
        {"Wed 10 Dec 2025 10:00:00 GMT", false, 0},
        {"10 March 2025 10:00:00 GMT", false, 0},
        {"10 Dec", false, 0},
        {"32 Dec 2025 10:00:00", false, 0},
        {"10 Dec 2025 24:00:00", false, 0},
        {"10 Dec 2025 10:60:00", false, 0},
        {"10 Dec 2025 10:00:00 +01", false, 0},
        {"2025-12-10T10:00:00Z", false, 0},
        {"100 Dec 2025 10:00:00", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t time = -1;
        EXPECT_EQ(TNewsList::parseDate(c.text, time), c.readable) << c.text;
        EXPECT_EQ(time, c.readable ? c.time : -1) << c.text;
    }
    // A very long token ends the reading, not the program.
    std::int64_t time = -1;
    EXPECT_FALSE(TNewsList::parseDate("7 " + std::string(100000, 'A') + " 2010 10:00:00", time));
}

TEST(NewsFeed, ItemsAreKeptByTimeNewestFirst)
{
    TNewsList list;
    EXPECT_FALSE(list.parseFrom("<rss><channel><item><title>x</title></item></channel></rss>"));
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(list.parseFrom("not xml"));
    EXPECT_FALSE(list.parseFrom(nullptr));

    ASSERT_TRUE(list.parseFrom(feed("Wed, 1 Jan 2020 00:00:00 GMT",
                                    item("Thu, 2 Jan 2020 10:00:00 GMT", "old") + item("Fri, 3 Jan 2020 10:00:00 GMT", "new") +
                                        item("2 Jan 2020 10:00:00 GMT", "old again"))
                                   .constData()));
    EXPECT_EQ(list.channelDate, utcTime(2020, 0, 1, 0, 0, 0));
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items.begin()->second.title, "new");
    EXPECT_EQ(list.items.rbegin()->second.title, "old again");

    // Items without a readable date keep the feed's order: each comes just
    // after the item before it, none replaces another, and none shows a
    // date.
    ASSERT_TRUE(list.parseFrom(feed("Wed, 1 Jan 2020 00:00:00 GMT",
                                    "<item><title>a</title></item>" + item("someday", "b") +
                                        item("Fri, 3 Jan 2020 10:00:00 GMT", "c") + item("", "d") +
                                        item("Thu, 2 Jan 2020 10:00:00 GMT", "e") + item("soon", "f"))
                                   .constData()));
    std::vector<std::string> titles;
    for (const auto& [time, entry] : list.items)
        titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    const QString html = TNewsForm::newsHtml(list);
    EXPECT_EQ(html.count(QStringLiteral("<p><b></b>")), 4) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Jan 2020</b>"))) << html.toStdString();

    // An unreadable channel date reads as 0: it never counts as newer.
    ASSERT_TRUE(list.parseFrom(feed("yesterday", item("Thu, 2 Jan 2020 10:00:00 GMT", "x")).constData()));
    EXPECT_EQ(list.channelDate, 0);
}

// A feed of thousands of items keeps only the newest few dozen, whatever
// their order in the feed; a feed nested deeper than any XML reader takes
// is refused before it is parsed.
TEST(NewsFeed, OnlyTheNewestItemsAreKeptAndDeepFeedsAreRefused)
{
    QByteArray items;
    for (int i = 0; i < 5000; ++i) {
        const int second = (i * 7919) % 5000;  // every second once, shuffled
        const auto two = [](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
        items += "<item><pubDate>1 Jan 2000 " + two(second / 3600) + ":" + two(second / 60 % 60) + ":" +
                 two(second % 60) + " GMT</pubDate><title>" + QByteArray::number(second) + "</title></item>";
    }
    TNewsList list;
    ASSERT_TRUE(list.parseFrom(feed("1 Jan 2000 00:00:00 GMT", items).constData()));
    ASSERT_EQ(int(list.items.size()), TNewsList::kMaxItems);
    EXPECT_EQ(list.items.begin()->second.title, "4999");
    EXPECT_EQ(list.items.rbegin()->second.title, std::to_string(5000 - TNewsList::kMaxItems));

    QByteArray deep = feed("1 Jan 2000 00:00:00 GMT", item("1 Jan 2000 00:00:00 GMT", "kept"));
    EXPECT_TRUE(list.parseFrom(deep.constData()));
    deep.replace("<title>kept</title>", "<title>kept</title>" + QByteArray("<x>").repeated(100000));
    EXPECT_FALSE(list.parseFrom(deep.constData()));
    EXPECT_TRUE(list.items.empty());
}

// Parsing and laying out a feed stay short whatever it holds: an element
// with thousands of attributes is refused before it is parsed; titles and
// descriptions are cut and an unbroken megabyte word gets break points.
TEST(NewsFeed, AttributesTextsAndWordsAreBounded)
{
    TNewsList list;
    QByteArray attributes;
    for (int i = 0; i < 5000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    QByteArray crowded = feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", "Crowded"));
    crowded.replace("<item>", "<item" + attributes + ">");
    EXPECT_FALSE(list.parseFrom(crowded.constData()));
    EXPECT_TRUE(list.items.empty());

    const QByteArray word(1000000, 'w');
    const QByteArray title = QByteArray(3000, 't') + "\xC3\xA4";
    ASSERT_TRUE(list.parseFrom(
        feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", title.constData(), "http://example.org/a",
                                         ("Begin " + word + " end").constData()))
            .constData()));
    ASSERT_EQ(list.items.size(), 1u);
    const TNewsItem& only = list.items.begin()->second;
    EXPECT_LE(only.title.size(), TNewsList::kMaxTitleBytes);
    EXPECT_LE(only.description.size(), TNewsList::kMaxDescriptionBytes);
    EXPECT_EQ(QString::fromStdString(only.title).toUtf8(), QByteArray::fromStdString(only.title));  // whole characters
    const QString html = TNewsForm::newsHtml(list);
    EXPECT_LT(html.size(), 3 * TNewsForm::kMaxShownChars);
    QTextDocument page;
    page.setHtml(html);
    EXPECT_TRUE(page.toPlainText().contains("Begin www"));
    EXPECT_LE(longestWord(page.toPlainText()), TNewsForm::kMaxWordChars);
}

// An item's link goes to the browser only when it is a web address of
// another machine without a user name or password.
TEST(NewsFeed, LinksWithCredentialsOrToThisMachineAreNotOffered)
{
    struct Case
    {
        QString url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/news", true},
        {"http://93.184.216.34/x", true},
        {"http://[2606:4700::1111]/", true},
        {"http://[64:ff9b::5db8:d822]/", true},  // 93.184.216.34 through NAT64
        {"http://[2002:5db8:d822::1]/", true},   // behind the 6to4 router 93.184.216.34
        {"http://user:secret@example.org/", false},
        {"http://user@example.org/", false},
        {"http://localhost:8080/admin", false},
        {"http://LOCALHOST./", false},
        {"http://printer.localhost/", false},
        {"http://127.0.0.1/", false},
        {"http://127.1.2.3:631/", false},
        {"http://[::1]/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"http://0.0.0.0/", false},
        {"http://2130706433/", false},  // 127.0.0.1 as one number
        {"http://0x7f.1/", false},
        // Networks that are not the internet's.
        {"http://192.168.1.1/", false},
        {"http://10.0.0.138/", false},
        {"http://172.16.4.1/", false},
        {"http://100.64.0.1/", false},
        {"http://169.254.1.1/", false},
        {"http://[fe80::1]/", false},
        {"http://[fd00::1]/", false},
        {"http://[fec0::1]/", false},
        {"http://224.0.0.1/", false},
        {"http://[ff02::1]/", false},
        {"http://255.255.255.255/", false},
        {"http://240.0.0.1/", false},
        // This network or loopback inside IPv6: NAT64, 6to4, IPv4-compatible.
        {"http://[64:ff9b::c0a8:101]/", false},  // 192.168.1.1
        {"http://[64:ff9b::7f00:1]/", false},
        {"http://[64:ff9b::10.0.0.1]/", false},
        {"http://[64:ff9b:1::c0a8:101]/", false},
        {"http://[2002:c0a8:101::1]/", false},
        {"http://[2002:7f00:1::]/", false},
        {"http://[2002:a00:1::1]/", false},
        {"http://[::127.0.0.1]/", false},
        {"http://[::c0a8:101]/", false},
        {"http://[::]/", false},
        {"http://[2001:0:4136:e378:8000:63bf:3fff:fdd2]/", false},  // Teredo
        // IPv4-translated and ISATAP forms: judged by the IPv4 address they carry.
        {"http://[::ffff:0:5db8:d822]/", true},                // 93.184.216.34
        {"http://[2606:4700::200:5efe:5db8:d822]/", true},     // ISATAP to 93.184.216.34
        {"http://[::ffff:0:c0a8:101]/", false},                // 192.168.1.1
        {"http://[::ffff:0:10.0.0.1]/", false},
        {"http://[::ffff:0:7f00:1]/", false},
        {"http://[2606:4700::5efe:c0a8:101]/", false},         // ISATAP to 192.168.1.1
        {"http://[2606:4700::200:5efe:10.0.0.1]/", false},
        {"http://[2606:4700::300:5efe:7f00:1]/", false},
        {"http://[2606:4700::5efe:a9fe:101]/", false},         // 169.254.1.1
        {"http://[fe80::200:5efe:5db8:d822]/", false},         // link-local ISATAP
        // Ranges set apart for documentation, benchmarking and protocols.
        {"http://192.0.2.1/", false},
        {"http://198.51.100.7/", false},
        {"http://203.0.113.5/x", false},
        {"http://198.18.0.1/", false},
        {"http://198.19.255.254/", false},
        {"http://192.0.0.8/", false},
        {"http://192.88.99.1/", false},
        {"http://[2001:db8::1]/", false},
        {"http://[100::1]/", false},
        {"http://[64:ff9b::c000:201]/", false},  // 192.0.2.1
        {"http://[2002:c612:1::1]/", false},     // 198.18.0.1
        {"http://" + QHostInfo::localHostName() + "/", false},
        {"ftp://example.org/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TNewsForm::isOpenableLink(QUrl(c.url)), c.openable) << c.url.toStdString();
    // The window makes links of exactly these, in feeds of a month's items
    // (one item a day, fewer than a feed shows).
    const size_t count = std::size(cases);
    for (size_t first = 0; first < count; first += 28) {
        QByteArray items;
        int openable = 0;
        for (size_t i = first; i < count && i < first + 28; ++i) {
            openable += cases[i].openable ? 1 : 0;
            const QByteArray date = QByteArray::number(int(i - first) + 1) + " Feb 2020 10:00:00";
            items += item(date.constData(), "T", cases[i].url.toUtf8().constData());
        }
        TNewsList list;
        ASSERT_TRUE(list.parseFrom(feed("1 Jan 2020 00:00:00", items).constData()));
        const QString html = TNewsForm::newsHtml(list);
        EXPECT_EQ(html.count("<a href"), openable) << html.toStdString();
    }
}

// The system's resolver answers from the event loop: "localhost" has
// loopback addresses, which no link may lead to.
TEST(NewsFeed, HostNamesAreLookedUpInTheBackground)
{
    QObject context;
    bool answered = false;
    QList<QHostAddress> addresses;
    TNewsForm::lookUpHost("localhost", &context, [&](const QList<QHostAddress>& found) {
        answered = true;
        addresses = found;
    });
    EXPECT_FALSE(answered);
    waitUntil([&] { return answered; });
    ASSERT_TRUE(answered);
    ASSERT_FALSE(addresses.isEmpty());
    for (const QHostAddress& address : addresses)
        EXPECT_TRUE(address.isLoopback()) << address.toString().toStdString();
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
    // The log is the process's: earlier tests of this program may have
    // opened links too.
    const std::size_t openedBefore = ruvo::test::waitForOpenLog(0).size();
    QTextCursor cursor = form.NewsView->document()->find("Hello");
    ASSERT_FALSE(cursor.isNull());
    const QRect where = form.NewsView->cursorRect(cursor);
    QTest::mouseClick(form.NewsView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      where.center() - QPoint(where.width() / 2 + 8, 0));
    const auto opened = ruvo::test::waitForOpenLog(openedBefore + 1);
    ASSERT_EQ(opened.size(), openedBefore + 1);
    EXPECT_EQ(opened.back(), "http://example.org/hello");
    EXPECT_EQ(form.NewsView->toHtml(), before);

    // The start-up box writes its option at once.
    EXPECT_TRUE(form.ShowNewsCBox->isChecked());
    QTest::mouseClick(form.ShowNewsCBox, Qt::LeftButton);
    EXPECT_FALSE(Data::Options.showNews);
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// A link to a name is offered only once the name has been looked up and
// none of its addresses is one a link may not lead to: a loopback name
// (Debian's /etc/hosts has ip6-localhost), a name of this machine's own
// address, of a private or link-local address, one with a loopback address
// among public ones, or one that does not resolve, stay text; the window
// opens none of them even when asked.
TEST_F(NewsWindow, LinksToNamesAreOfferedOnlyOnceLookedUp)
{
    QHostAddress own;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address.isGlobal())
            own = address;
    HostAddresses["ip6-localhost"] = {QHostAddress("::1")};
    HostAddresses["printer.example"] = {QHostAddress("192.168.1.20")};
    HostAddresses["router.example"] = {QHostAddress("fe80::1")};
    HostAddresses["twice.example"] = {QHostAddress("93.184.215.14"), QHostAddress("127.0.0.1")};
    HostAddresses["nat64.example"] = {QHostAddress("64:ff9b::c0a8:114")};
    HostAddresses["test.example"] = {QHostAddress("198.18.0.20")};
    HostAddresses["translated.example"] = {QHostAddress("::ffff:0:c0a8:114")};
    HostAddresses["isatap.example"] = {QHostAddress("2606:4700::200:5efe:c0a8:114")};
    HostAddresses["news.example"] = {QHostAddress("93.184.215.14"), QHostAddress("2606:2800:21f:cb07::1")};
    if (!own.isNull())
        HostAddresses["me.example"] = {own};
    const QStringList refused = {"http://ip6-localhost:631/admin", "http://printer.example/", "http://router.example/",
                                 "http://twice.example/", "http://nowhere.example/", "http://me.example/",
                                 "http://nat64.example/", "http://test.example/", "http://translated.example/",
                                 "http://isatap.example/"};
    QByteArray items = item("1 Jan 2020 10:00:00", "Offered", "http://news.example/a");
    int day = 2;
    for (const QString& link : refused)
        items += item((QByteArray::number(day++) + " Jan 2020 10:00:00").constData(), "Refused",
                      link.toUtf8().constData());
    server.routes["/feed"].body = feed("1 Jan 2020 00:00:00", items);

    HoldLookups = true;
    form.getAndShowNews(false);
    waitUntil([this] { return !form.isBusy(); });
    // Until the names are looked up, nothing is a link.
    EXPECT_TRUE(form.isResolving());
    EXPECT_TRUE(form.NewsView->toPlainText().contains("Offered"));
    EXPECT_EQ(form.NewsView->toHtml().count("href"), 0);
    for (const auto& answer : HeldLookups)
        answer();
    HeldLookups.clear();
    EXPECT_FALSE(form.isResolving());
    const QString page = form.NewsView->toHtml();
    EXPECT_EQ(page.count("href"), 1) << page.toStdString();
    EXPECT_TRUE(page.contains("http://news.example/a"));
    EXPECT_TRUE(form.isOfferedLink(QUrl("http://news.example/a")));
    const std::size_t openedBefore = ruvo::test::waitForOpenLog(0).size();
    for (const QString& link : refused) {
        EXPECT_FALSE(form.isOfferedLink(QUrl(link))) << link.toStdString();
        emit form.NewsView->anchorClicked(QUrl(link));
    }
    emit form.NewsView->anchorClicked(QUrl("http://news.example/a"));
    const auto opened = ruvo::test::waitForOpenLog(openedBefore + 1);
    ASSERT_EQ(opened.size(), openedBefore + 1);
    EXPECT_EQ(opened.back(), "http://news.example/a");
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

// Bounded downloads: an announced feed over the cap fails before its body
// is taken, an endless one fails once the cap is passed, and one that
// trickles a byte at a time fails at the deadline, which counts from the
// start of the fetch. Each time the cached news stays.
TEST_F(NewsWindow, OversizedEndlessAndTricklingFeedsFailAndKeepTheCachedNews)
{
    server.routes["/feed"].body = feed("1 Jan 2020 00:00:00 GMT", item("2 Jan 2020 10:00:00 GMT", "Cached"));
    fetch(false);
    ASSERT_TRUE(form.NewsView->toPlainText().contains("Cached"));
    const std::string cached = ruvo::test::readText(cachePath());

    // Just over the cap, announced.
    QByteArray huge = feed("2 Jan 2020 00:00:00 GMT", item("3 Jan 2020 10:00:00 GMT", "Huge"));
    huge.insert(huge.indexOf("<item>"), QByteArray(TNewsForm::kMaxFeedBytes, ' '));
    server.routes["/feed"].body = huge;
    fetch(false);
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");

    // Without end.
    server.routes["/feed"] = FeedServer::Route{};
    server.routes["/feed"].endless = true;
    fetch(false);
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");
    EXPECT_GT(server.streamed, TNewsForm::kMaxFeedBytes);

    // A byte every 50 ms never trips the silence time-out, only the
    // deadline.
    TNewsForm::requestTimeoutMs = 1000;
    server.routes["/feed"] = FeedServer::Route{};
    server.routes["/feed"].trickle = true;
    fetch(false);
    TNewsForm::requestTimeoutMs = 20000;
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(form.InfoLabel->text(), "Cannot access current news.");
    EXPECT_LT(server.trickled, 100000);

    EXPECT_TRUE(form.NewsView->toPlainText().contains("Cached"));
    EXPECT_EQ(ruvo::test::readText(cachePath()), cached);
}

// The feed is asked for without content encoding; a server that compresses
// it all the same is not unpacked (the cap counts what is parsed), and the
// cached news stays.
TEST_F(NewsWindow, FeedIsFetchedWithoutContentEncoding)
{
    server.routes["/feed"].body = feed("1 Jan 2020 00:00:00 GMT", item("2 Jan 2020 10:00:00 GMT", "Plain"));
    fetch(false);
    ASSERT_TRUE(form.NewsView->toPlainText().contains("Plain"));
    ASSERT_FALSE(server.requestHeads.isEmpty());
    EXPECT_TRUE(server.requestHeads.last().contains("\r\naccept-encoding: identity")) << server.requestHeads.last().toStdString();
    const std::string cached = ruvo::test::readText(cachePath());

    server.routes["/feed"].body = gzipStored(feed("3 Jan 2020 00:00:00 GMT", item("3 Jan 2020 10:00:00 GMT", "Packed")));
    server.routes["/feed"].contentEncoding = "gzip";
    fetch(false);
    EXPECT_FALSE(form.NewsView->toPlainText().contains("Packed"));
    EXPECT_TRUE(form.NewsView->toPlainText().contains("Plain"));
    EXPECT_EQ(ruvo::test::readText(cachePath()), cached);
}

// A cached feed passes the same limits before it is shown: one holding an
// unbroken word of almost the whole cap shows at once, cut and broken, and
// one carrying too many attributes shows nothing.
TEST_F(NewsWindow, CachedFeedIsShownWithinTheSameLimits)
{
    QDir().mkpath(SystemFolders::getProgramSettingsFolder().toQString());
    const auto cacheFeed = [](const QByteArray& text) {
        Stream::TMemoryBuffer cache;
        cache.bytes().assign(text.begin(), text.end());
        ASSERT_TRUE(cache.saveToFile(cachePath()));
    };
    QByteArray wordy = feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", "Wordy", "http://example.org/a",
                                                        QByteArray(1000000, 'w').constData()));
    ASSERT_LE(wordy.size(), TNewsForm::kMaxFeedBytes);
    cacheFeed(wordy);
    server.routes["/feed"].hang = true;
    TNewsForm::requestTimeoutMs = 300;
    form.getAndShowNews(false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.NewsView->toPlainText().contains("Wordy"));
    EXPECT_LE(longestWord(form.NewsView->toPlainText()), TNewsForm::kMaxWordChars);
    EXPECT_LT(form.NewsView->toPlainText().size(), 2 * TNewsForm::kMaxShownChars);
    waitUntil([this] { return !form.isBusy(); });

    QByteArray attributes;
    for (int i = 0; i < 5000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    QByteArray crowded = feed("1 Jan 2020 00:00:00", item("2 Jan 2020 10:00:00", "Crowded"));
    crowded.replace("<channel>", "<channel" + attributes + ">");
    cacheFeed(crowded);
    form.getAndShowNews(false);
    EXPECT_FALSE(form.NewsView->toPlainText().contains("Crowded"));
    waitUntil([this] { return !form.isBusy(); });
    TNewsForm::requestTimeoutMs = 20000;
}
