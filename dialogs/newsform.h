// SPDX-License-Identifier: GPL-3.0-or-later
// The news window: the maker's news for the program from an RSS feed on the
// web. The last downloaded feed is kept as "news.xml" in the program's
// settings folder and shown at once; the current feed is fetched over HTTP.
// The news command always shows the window; the start-up fetch shows it only
// when the feed holds something new.
//
// The feed is outside input: the page shown is built from escaped titles,
// http/https links only and descriptions reduced to plain text, so a feed
// can neither run script nor point at local files; links open only through
// the program's link service. Dates are read with bounded fields. Redirects
// are followed only to http or https, at most four. A fetch gives up after
// one overall deadline (redirects included) and when the feed grows beyond
// a size cap while it arrives; the feed is asked for without content
// encoding, so the cap counts the bytes that are parsed. A feed nested too
// deep or carrying too many attributes is refused before it is parsed (the
// cached copy too), only the newest items are kept, their texts are cut to
// a bounded length and long words get break points, so that parsing and
// laying out a feed stay short whatever it holds. A link that carries a user
// name or password, or points at this machine or into a network that is not
// the internet's (private, link-local and the like), is shown as text only;
// a link to a name is offered only once the name has been looked up (in the
// background) and none of its addresses is such an address.
//
// Main thread only; the shared network access manager delivers the reply's
// signals there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QDialog>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;
class QTimer;

// One news item; texts UTF-8, empty when the feed has none.
struct TNewsItem
{
    std::int64_t time = 0;  // seconds since the epoch; see `dated`
    // False when the feed gives no readable date: `time` then only places
    // the item after the one before it in the feed.
    bool dated = false;
    std::string title;
    std::string description;
    std::string link;
};

// A parsed feed: the channel's own date and the items, newest first, one
// item per distinct time, at most kMaxItems.
class TNewsList
{
public:
    static constexpr int kMaxItems = 40;
    // What an item keeps of its texts (bytes of UTF-8, cut at a character);
    // a longer link is dropped.
    static constexpr std::size_t kMaxTitleBytes = 400;
    static constexpr std::size_t kMaxDescriptionBytes = 16384;
    static constexpr std::size_t kMaxLinkBytes = 2048;

    // False (and an empty feed with date 0) without "rss", its "channel" and
    // that one's "pubDate", and for a text nested deeper than the XML readers
    // accept or with more attributes than a feed needs (32 on one element,
    // 4096 in all). An item without a readable date keeps its place in the feed's
    // order: it comes just after the item before it (or first).
    bool parseFrom(const char* text);
    // An RFC 2822 date such as "Wed, 10 Dec 2025 10:00:00 GMT" (the weekday
    // and the seconds optional; a zone as "+hhmm"/"-hhmm", "UT", "GMT", "Z"
    // or a North American name, none meaning UTC) as seconds since the
    // epoch. False, leaving `time` alone, when the text is not such a date.
    static bool parseDate(const std::string& text, std::int64_t& time);

    std::int64_t channelDate = 0;
    std::map<std::int64_t, TNewsItem, std::greater<std::int64_t>> items;
};

class TNewsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TNewsForm(QWidget* parent = nullptr);
    ~TNewsForm() override;

    // Shows the window unless `background`, shows the cached news and
    // fetches the current feed.
    void getAndShowNews(bool background);
    // The page made of a feed, its links where `offered` says (the view
    // offers those whose host has been looked up; without it, those that
    // isOpenableLink takes). Descriptions are cut at kMaxShownChars
    // characters; a word longer than kMaxWordChars gets a break point after
    // every kMaxWordChars characters.
    static QString newsHtml(const TNewsList& list);
    static QString newsHtml(const TNewsList& list, const std::function<bool(const QUrl&)>& offered);
    static constexpr int kMaxShownChars = 4000;
    static constexpr int kMaxWordChars = 40;
    // Whether an item's link may go to the browser as far as it says by
    // itself: http or https, a host, no user name or password, and not this
    // machine (localhost, the machine's own name) nor an address it may not
    // lead to (loopback, unspecified, the machine's own, private, shared,
    // link-local, site-local, unique local, multicast, broadcast, reserved).
    // A name must besides be looked up before the window offers the link.
    static bool isOpenableLink(const QUrl& url);
    // Looks up a host name and hands its addresses (none when the look-up
    // fails) to `done`, on the main thread, unless `context` has gone. The
    // window's look-ups go through resolveHost, which is lookUpHost (the
    // system's resolver, asynchronous) unless a test sets another.
    using Resolver = void (*)(const QString& host, QObject* context,
                              std::function<void(const QList<QHostAddress>&)> done);
    static void lookUpHost(const QString& host, QObject* context,
                           std::function<void(const QList<QHostAddress>&)> done);
    static Resolver resolveHost;
    // The feed's address: the setting "NewsFeedAddress" of the settings
    // store, else the maker's feed address.
    static QString feedAddress();
    // How long a fetch, redirects included, may take before it counts as
    // failed (ms); also the longest silence of the server.
    static int requestTimeoutMs;
    // The largest feed taken (bytes); a longer one fails while it arrives.
    static constexpr int kMaxFeedBytes = 1 << 20;

    bool isBusy() const { return mBusy; }
    // Whether a link's host is still being looked up.
    bool isResolving() const;
    // Whether the window offers the link now (see isOpenableLink).
    bool isOfferedLink(const QUrl& url) const;

    QTextBrowser* NewsView = nullptr;
    QLabel* InfoLabel = nullptr;
    QCheckBox* ShowNewsCBox = nullptr;
    QPushButton* CloseButton = nullptr;

public slots:
    void newsRead();
    void newsError(QNetworkReply::NetworkError error);
    void newsArriving();
    void on_ShowNewsCBox_clicked(bool state);
    void on_CloseButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void startRequest();
    QByteArray loadOldNews() const;
    void saveNews() const;
    void displayNews(const TNewsList& list);
    void showPage();
    void openLink(const QUrl& url);
    void stopReply();
    static QUrl linkOf(const TNewsItem& item);

    QUrl mFeedAddress;
    bool mBusy = false;
    bool mBackground = false;
    int mRedirectsLeft = 5;
    QPointer<QNetworkReply> mReply;
    QTimer* mDeadline = nullptr;
    QUrl mRequest;
    QByteArray mRawNews;
    TNewsList mDownloaded;
    TNewsList mCached;
    // What the view shows, and what the look-ups of its links' hosts said
    // (kept for the window's life).
    TNewsList mShown;
    enum HostVerdict { HostPending, HostOffered, HostRefused };
    std::map<QString, HostVerdict> mHosts;
};

// The one instance, made at start-up; null before.
extern TNewsForm* NewsForm;

// The news command: the news window, then a fetch.
void getAndShowNewsAction();
// The start-up fetch: the window opens only when the feed has news.
void getAndShowNewsInBackground();
