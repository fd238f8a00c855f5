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
// are followed only to http or https, at most four, and a fetch gives up
// after a time-out.
//
// Main thread only; the shared network access manager delivers the reply's
// signals there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

// One news item; texts UTF-8, empty when the feed has none.
struct TNewsItem
{
    std::int64_t time = 0;  // seconds since the epoch
    std::string title;
    std::string description;
    std::string link;
};

// A parsed feed: the channel's own date and the items, newest first, one
// item per distinct time.
class TNewsList
{
public:
    // False (and an empty feed with date 0) without "rss", its "channel" and
    // that one's "pubDate".
    bool parseFrom(const char* text);
    // A "pubDate" text such as "12 Mar 2010 14:05:00 GMT" as local time with
    // daylight saving off. Each field is read with a bounded width; a field
    // that cannot be read keeps a fixed value (1 January 1970, 00:00:00) and
    // an unknown month name counts as January.
    static std::int64_t parseDate(const std::string& text);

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
    // The page made of a feed (also what the view shows).
    static QString newsHtml(const TNewsList& list);
    // The feed's address: the setting "NewsFeedAddress" of the settings
    // store, else the maker's feed address.
    static QString feedAddress();
    // How long one request may take before it counts as failed (ms).
    static int requestTimeoutMs;

    bool isBusy() const { return mBusy; }

    QTextBrowser* NewsView = nullptr;
    QLabel* InfoLabel = nullptr;
    QCheckBox* ShowNewsCBox = nullptr;
    QPushButton* CloseButton = nullptr;

public slots:
    void newsRead();
    void newsError(QNetworkReply::NetworkError error);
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
    void openLink(const QUrl& url);

    QUrl mFeedAddress;
    bool mBusy = false;
    bool mBackground = false;
    int mRedirectsLeft = 5;
    QPointer<QNetworkReply> mReply;
    QUrl mRequest;
    QByteArray mRawNews;
    TNewsList mDownloaded;
    TNewsList mCached;
};

// The one instance, made at start-up; null before.
extern TNewsForm* NewsForm;

// The news command: the news window, then a fetch.
void getAndShowNewsAction();
// The start-up fetch: the window opens only when the feed has news.
void getAndShowNewsInBackground();
