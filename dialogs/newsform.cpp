// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/newsform.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QNetworkInterface>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <tinyxml.h>

#include "dialogs/ruvowizard.h"
#include "foundation/appservices.h"
#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "foundation/xmlnesting.h"
#include "model/options.h"

TNewsForm* NewsForm = nullptr;
int TNewsForm::requestTimeoutMs = 20000;
TNewsForm::Resolver TNewsForm::resolveHost = TNewsForm::lookUpHost;

namespace {

const char kCacheName[] = "news.xml";

// The element's text, cut to at most `limit` bytes at the start of a UTF-8
// character.
std::string textOf(const TiXmlElement* parent, const char* name, std::size_t limit)
{
    const TiXmlElement* element = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = element ? element->GetText() : nullptr;
    if (!text)
        return std::string();
    std::size_t length = 0;
    while (length <= limit && text[length])
        ++length;
    if (length <= limit)
        return std::string(text, length);
    length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return std::string(text, length);
}

// The limits of a feed: far above what a real one carries, low enough that
// TinyXML's comparison of each attribute with its element's others stays
// short.
XMLNesting::Limits feedLimits()
{
    XMLNesting::Limits limits;
    limits.elementAttributes = 32;
    limits.attributes = 4096;
    return limits;
}

// Whether `address` lies in one of `networks` (address/prefix length).
bool isInAnyNetwork(const QHostAddress& address, std::initializer_list<const char*> networks)
{
    for (const char* network : networks)
        if (address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(network))))
            return true;
    return false;
}

// The IPv4 address in bytes `at` to `at` + 3 of an IPv6 address.
QHostAddress ipv4At(const Q_IPV6ADDR& bytes, int at)
{
    return QHostAddress((quint32(bytes[at]) << 24) | (quint32(bytes[at + 1]) << 16) | (quint32(bytes[at + 2]) << 8) |
                        quint32(bytes[at + 3]));
}

// The IPv4 address an IPv6 address carries to reach it: mapped
// (::ffff:a.b.c.d), translated (::ffff:0:a.b.c.d), IPv4-compatible
// (::a.b.c.d), through the well-known NAT64 prefix (64:ff9b::a.b.c.d) or
// through a 6to4 router (2002:AABB:CCDD::). Any other address stays as it is.
QHostAddress embeddedIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    if (isInAnyNetwork(address, {"::ffff:0:0/96", "::ffff:0:0:0/96", "::/96", "64:ff9b::/96"}))
        return ipv4At(bytes, 12);
    if (isInAnyNetwork(address, {"2002::/16"}))
        return ipv4At(bytes, 2);
    return address;
}

// Whether the address is an ISATAP one (any prefix, then 0:5efe or
// 200:5efe and an IPv4 address; the two flag bits of the first byte may be
// set), whose IPv4 address is the tunnel's end it leads to.
bool isIsatap(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return (bytes[8] & 0xFC) == 0 && bytes[9] == 0 && bytes[10] == 0x5E && bytes[11] == 0xFE;
}

// Whether a news link may lead to this address. Not to this machine (a
// loopback or unspecified address, or one of its own), nor into a network
// that is not the internet's: private, shared, link-local, site-local or
// unique local addresses, multicast, broadcast, and the other ranges set
// apart for special purposes (documentation, benchmarking, protocol
// assignments, reserved); an IPv6 address that carries an IPv4 one is
// judged by that, an ISATAP one by both. The maker's news point at web
// sites, and a link into the user's own network could drive a router's or
// printer's pages.
bool isRefusedAddress(const QHostAddress& given)
{
    if (isIsatap(given) && isRefusedAddress(ipv4At(given.toIPv6Address(), 12)))
        return true;
    const QHostAddress address = embeddedIPv4(given);
    if (!address.isGlobal() || address.isSiteLocal() || address.isUniqueLocalUnicast())
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        if (isInAnyNetwork(address, {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8",
                                     "169.254.0.0/16", "172.16.0.0/12", "192.0.0.0/24", "192.0.2.0/24",
                                     "192.88.99.0/24", "192.168.0.0/16", "198.18.0.0/15",
                                     "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4", "240.0.0.0/4"}))
            return true;
    } else if (isInAnyNetwork(address, {"::/128", "::1/128", "100::/64", "64:ff9b:1::/48", "2001::/23",
                                        "2001:db8::/32", "3fff::/20", "5f00::/16", "fc00::/7", "fe80::/10",
                                        "fec0::/10", "ff00::/8"})) {
        return true;
    }
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (own.isEqual(address, QHostAddress::TolerantConversion) ||
            own.isEqual(given, QHostAddress::TolerantConversion))
            return true;
    return false;
}

// The host as a name: lower case, without a final dot.
QString hostName(const QUrl& url)
{
    QString host = url.host().toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

// Whether `host` is an address written out.
bool isAddress(const QString& host)
{
    return QHostAddress().setAddress(host);
}

// Whether `host` names this machine by itself (without a look-up), or is
// an address a link may not lead to.
bool isRefusedByItself(const QString& host)
{
    if (host.isEmpty() || host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address;
    if (address.setAddress(host))
        return isRefusedAddress(address);
    const QString own = QHostInfo::localHostName().toLower();
    const QString domain = QHostInfo::localDomainName().toLower();
    return host == own || (!domain.isEmpty() && host == own + QLatin1Char('.') + domain);
}

// A break point (a zero-width space) after every `width` characters of a
// run without white space, so that the view can wrap a long word.
QString withBreakPoints(const QString& text, int width)
{
    QString out;
    out.reserve(text.size() + text.size() / width);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= width && !c.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// A description from the feed as plain text: tags dropped, the common
// entities decoded. What the page shows of it is escaped again, so nothing
// of the feed's markup reaches the view.
QString plainText(const std::string& html)
{
    const QString source = QString::fromUtf8(html.data(), int(html.size()));
    QString text;
    text.reserve(source.size());
    bool inTag = false;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (inTag) {
            if (c == QLatin1Char('>'))
                inTag = false;
            continue;
        }
        if (c == QLatin1Char('<')) {
            inTag = true;
            // Line and paragraph breaks stay breaks.
            const QStringRef tag = source.midRef(i + 1, 3).trimmed();
            if (tag.startsWith(QLatin1String("br"), Qt::CaseInsensitive) ||
                tag.startsWith(QLatin1String("p"), Qt::CaseInsensitive) ||
                tag.startsWith(QLatin1String("/p"), Qt::CaseInsensitive))
                text += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('&')) {
            static const std::pair<const char*, QChar> entities[] = {
                {"&amp;", QLatin1Char('&')},  {"&lt;", QLatin1Char('<')},   {"&gt;", QLatin1Char('>')},
                {"&quot;", QLatin1Char('"')}, {"&#39;", QLatin1Char('\'')}, {"&apos;", QLatin1Char('\'')},
                {"&nbsp;", QChar(0xA0)},
            };
            bool decoded = false;
            for (const auto& [name, value] : entities) {
                if (source.midRef(i, int(std::strlen(name))) == QLatin1String(name)) {
                    text += value;
                    i += int(std::strlen(name)) - 1;
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        text += c;
    }
    return text.trimmed();
}

}  // namespace

// ---- the feed ----------------------------------------------------------------

namespace {

// A cursor over a date text: white space, numbers of bounded width, words.
struct DateReader
{
    const char* p;

    void skipSpace()
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
    }
    bool number(int minDigits, int maxDigits, int& value)
    {
        skipSpace();
        int digits = 0;
        value = 0;
        while (digits < maxDigits && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        return digits >= minDigits && !(*p >= '0' && *p <= '9');
    }
    std::string word()
    {
        skipSpace();
        std::string text;
        while (text.size() < 16 && std::isalpha(static_cast<unsigned char>(*p)))
            text += char(std::tolower(static_cast<unsigned char>(*p++)));
        return text;
    }
    bool take(char c)
    {
        skipSpace();
        if (*p != c)
            return false;
        ++p;
        return true;
    }
};

int indexOf(const std::string& word, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (word == names[i])
            return i;
    return -1;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

bool TNewsList::parseDate(const std::string& text, std::int64_t& time)
{
    static const char* const days[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    DateReader in{text.c_str()};
    in.skipSpace();
    if (std::isalpha(static_cast<unsigned char>(*in.p)) && (indexOf(in.word(), days, 7) < 0 || !in.take(',')))
        return false;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!in.number(1, 2, day))
        return false;
    const int month = indexOf(in.word(), months, 12);
    if (month < 0 || !in.number(2, 4, year) || !in.number(1, 2, hour) || !in.take(':') || !in.number(2, 2, minute))
        return false;
    in.skipSpace();
    if (*in.p == ':' && (!in.take(':') || !in.number(2, 2, second)))
        return false;
    // Two- and three-digit years as the obsolete forms of RFC 2822 read them.
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day < 1 || day > monthDays[month] || hour > 23 || minute > 59 || second > 60)
        return false;

    // The zone: east of UTC is ahead, so its offset is subtracted.
    int offsetMinutes = 0;
    in.skipSpace();
    if (*in.p == '+' || *in.p == '-') {
        const int sign = *in.p++ == '-' ? -1 : 1;
        int hhmm = 0;
        const char* start = in.p;
        if (!in.number(4, 4, hhmm) || in.p != start + 4 || hhmm % 100 > 59)
            return false;
        offsetMinutes = sign * (hhmm / 100 * 60 + hhmm % 100);
    } else if (std::isalpha(static_cast<unsigned char>(*in.p))) {
        static const std::pair<const char*, int> zones[] = {
            {"ut", 0},        {"gmt", 0},       {"z", 0},         {"est", -5 * 60}, {"edt", -4 * 60},
            {"cst", -6 * 60}, {"cdt", -5 * 60}, {"mst", -7 * 60}, {"mdt", -6 * 60}, {"pst", -8 * 60},
            {"pdt", -7 * 60},
        };
        const std::string zone = in.word();
        for (const auto& [name, offset] : zones)
            if (zone == name)
                offsetMinutes = offset;
    }
    time = (daysFromCivil(year, month + 1, day) * 24 + hour) * 3600 + minute * 60 + second -
           std::int64_t(offsetMinutes) * 60;
    return true;
}

bool TNewsList::parseFrom(const char* text)
{
    items.clear();
    channelDate = 0;
    if (!text || !XMLNesting::within(text, std::strlen(text), feedLimits()))
        return false;
    TiXmlDocument document;
    document.Parse(text);
    const TiXmlElement* rss = document.RootElement();
    if (!rss || std::strcmp(rss->Value(), "rss") != 0)
        return false;
    const TiXmlElement* channel = rss->FirstChildElement("channel");
    if (!channel || !channel->FirstChildElement("pubDate"))
        return false;
    if (!parseDate(textOf(channel, "pubDate", 256), channelDate))
        channelDate = 0;
    // An item without a readable date goes just after the item before it
    // (the first one at the top): one second earlier, or the next free time
    // below that.
    std::int64_t previous = INT64_MAX;
    for (const TiXmlElement* element = channel->FirstChildElement("item"); element;
         element = element->NextSiblingElement("item")) {
        TNewsItem item;
        item.dated = parseDate(textOf(element, "pubDate", 256), item.time);
        if (!item.dated) {
            item.time = previous - 1;
            while (items.count(item.time))
                --item.time;
        }
        previous = item.time;
        item.title = textOf(element, "title", kMaxTitleBytes);
        item.description = textOf(element, "description", kMaxDescriptionBytes);
        item.link = textOf(element, "link", kMaxLinkBytes + 1);
        if (item.link.size() > kMaxLinkBytes)
            item.link.clear();
        items[item.time] = item;
        // Only the newest are kept: the map stays at most one over.
        if (int(items.size()) > kMaxItems)
            items.erase(std::prev(items.end()));
    }
    return true;
}

// ---- the window --------------------------------------------------------------

TNewsForm::TNewsForm(QWidget* parent) : QDialog(parent)
{
    setupUi();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ShowNewsCBox, &QCheckBox::clicked, this, &TNewsForm::on_ShowNewsCBox_clicked);
    connect(CloseButton, &QPushButton::clicked, this, &TNewsForm::on_CloseButton_clicked);
    connect(NewsView, &QTextBrowser::anchorClicked, this, &TNewsForm::openLink);
    mDeadline = new QTimer(this);
    mDeadline->setSingleShot(true);
    connect(mDeadline, &QTimer::timeout, this, [this] {
        stopReply();
        newsError(QNetworkReply::TimeoutError);
    });
    displayNews(TNewsList());
}

TNewsForm::~TNewsForm()
{
    if (mReply) {
        mReply->disconnect(this);
        mReply->abort();
        delete mReply;
    }
}

void TNewsForm::setupUi()
{
    setObjectName(QStringLiteral("TNewsForm"));
    resize(600, 500);
    setWindowOpacity(0.9);
    setProperty("HelpContext", QStringLiteral("newsdialog"));

    NewsView = new QTextBrowser(this);
    NewsView->setObjectName(QStringLiteral("NewsView"));
    NewsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Links are opened by the program's link service, after their scheme is
    // checked; the view itself follows nothing.
    NewsView->setOpenLinks(false);
    NewsView->setOpenExternalLinks(false);
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    ShowNewsCBox = new QCheckBox(this);
    ShowNewsCBox->setObjectName(QStringLiteral("ShowNewsCBox"));
    CloseButton = new QPushButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ShowNewsCBox);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewsView, 1);
    layout->addWidget(InfoLabel);
    layout->addLayout(bottom);
    retranslateUi();
}

void TNewsForm::retranslateUi()
{
    setWindowTitle(tr("RUVO News"));
    ShowNewsCBox->setText(tr("Show news on start-up"));
    CloseButton->setText(tr("Close"));
}

void TNewsForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

QString TNewsForm::feedAddress()
{
    std::string address;
    if (TSettings().readString("NewsFeedAddress", address) && !address.empty())
        return QString::fromStdString(address);
    return QString::fromUtf8(Links::News);
}

void TNewsForm::getAndShowNews(bool background)
{
    mBackground = background;
    if (!background)
        show();
    ShowNewsCBox->setChecked(Data::Options.showNews);
    if (mBusy)
        return;
    const QByteArray cached = loadOldNews();
    mCached.parseFrom(cached.constData());
    displayNews(mCached);
    mFeedAddress = QUrl(QString::fromStdString(InternetUtil::addInfo(feedAddress().toStdString())));
    mRequest = mFeedAddress;
    mRedirectsLeft = 5;
    // One deadline for the whole fetch: a server that sends a byte now and
    // then never trips the transfer time-out.
    mDeadline->start(requestTimeoutMs);
    startRequest();
}

void TNewsForm::stopReply()
{
    if (!mReply)
        return;
    mReply->disconnect(this);
    mReply->abort();
    mReply->deleteLater();
    mReply = nullptr;
}

void TNewsForm::startRequest()
{
    if (mReply) {
        mReply->disconnect(this);
        mReply->deleteLater();
    }
    mRawNews.clear();
    QNetworkAccessManager* manager = Application::getNetworkAccessManager();
    if (!manager || !isWebLink(mRequest)) {
        mBusy = true;
        newsError(QNetworkReply::ProtocolUnknownError);
        return;
    }
    QNetworkRequest request(mRequest);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(requestTimeoutMs);
    // No content encoding: the size cap then counts what is parsed (a
    // compressed body of under a megabyte can unpack to a gigabyte). A body
    // sent compressed all the same is not unpacked and fails as no feed.
    request.setRawHeader("Accept-Encoding", "identity");
    mReply = manager->get(request);
    connect(mReply, &QNetworkReply::readyRead, this, &TNewsForm::newsArriving);
    connect(mReply, &QNetworkReply::metaDataChanged, this, &TNewsForm::newsArriving);
    connect(mReply, &QNetworkReply::finished, this, &TNewsForm::newsRead);
    connect(mReply, &QNetworkReply::errorOccurred, this, &TNewsForm::newsError);
    mBusy = true;
    InfoLabel->setText(tr("Fetching News..."));
}

void TNewsForm::newsRead()
{
    if (!mBusy || !mReply)
        return;
    const QUrl target = mReply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isEmpty()) {
        // A relative target is taken relative to the first feed address.
        const QUrl next = mFeedAddress.resolved(target);
        if (--mRedirectsLeft <= 0 || !isWebLink(next)) {
            newsError(QNetworkReply::TooManyRedirectsError);
            return;
        }
        mRequest = next;
        startRequest();
        return;
    }
    newsArriving();
    if (!mBusy)
        return;  // too long: failed
    mDeadline->stop();
    InfoLabel->clear();
    mBusy = false;
    mDownloaded.parseFrom(mRawNews.constData());
    const bool update = (!mDownloaded.items.empty() && !mBackground) ||
                        mDownloaded.channelDate > mCached.channelDate + 3600;
    if (!update)
        return;
    saveNews();
    displayNews(mDownloaded);
    if (mBackground)
        show();
}

// Takes what has arrived so far; a feed announced or grown beyond the cap
// fails at once, so that memory stays bounded whatever the server sends.
void TNewsForm::newsArriving()
{
    if (!mBusy || !mReply)
        return;
    const QVariant announced = mReply->header(QNetworkRequest::ContentLengthHeader);
    const bool tooLong = (announced.isValid() && announced.toLongLong() > kMaxFeedBytes) ||
                         mRawNews.size() + mReply->bytesAvailable() > kMaxFeedBytes;
    if (tooLong) {
        stopReply();
        newsError(QNetworkReply::UnknownContentError);
        return;
    }
    mRawNews += mReply->readAll();
}

void TNewsForm::newsError(QNetworkReply::NetworkError)
{
    if (!mBusy)
        return;
    mDeadline->stop();
    mRawNews.clear();
    InfoLabel->setText(tr("Cannot access current news."));
    mBusy = false;
}

QByteArray TNewsForm::loadOldNews() const
{
    Stream::TMemoryBuffer file;
    const hfilename path = hfilename::fromDirAndName(SystemFolders::getProgramSettingsFolder(), kCacheName);
    if (hfile::getSize(path) > kMaxFeedBytes || !file.readFromFile(path))
        return QByteArray();
    return QByteArray(file.data(), int(file.size()));
}

void TNewsForm::saveNews() const
{
    Stream::TMemoryBuffer file;
    file.bytes().assign(mRawNews.constData(), mRawNews.constData() + mRawNews.size());
    // A failed write keeps the old copy; the view still shows the new feed.
    const hfilename folder = SystemFolders::getProgramSettingsFolder();
    QDir().mkpath(folder.toQString());
    file.saveToFile(hfilename::fromDirAndName(folder, kCacheName));
}

QString TNewsForm::newsHtml(const TNewsList& list)
{
    return newsHtml(list, &isOpenableLink);
}

QUrl TNewsForm::linkOf(const TNewsItem& item)
{
    return QUrl(QString::fromStdString(item.link).trimmed(), QUrl::StrictMode);
}

QString TNewsForm::newsHtml(const TNewsList& list, const std::function<bool(const QUrl&)>& offered)
{
    QString html = QStringLiteral("<html><body bgcolor=\"#FFFFF0\">");
    bool first = true;
    for (const auto& [time, item] : list.items) {
        if (!first)
            html += QStringLiteral("<hr>");
        first = false;
        // The day in local time, written as the interface language writes
        // it (German: "14. Dez. 2026"), the month's name in that language.
        const QString date = item.dated ? interfaceLocale().toString(QDateTime::fromSecsSinceEpoch(time).date(),
                                                                     tr("dd MMM yyyy"))
                                        : QString();
        const QString title = withBreakPoints(QString::fromStdString(item.title), kMaxWordChars).toHtmlEscaped();
        const QUrl link = linkOf(item);
        QString description = plainText(item.description);
        if (description.size() > kMaxShownChars)
            description = description.left(kMaxShownChars) + QChar(0x2026);
        html += QStringLiteral("<p><b>") + date.toHtmlEscaped() +
                QStringLiteral("</b>&nbsp;<b>");
        if (offered(link))
            html += QStringLiteral("<a href=\"") + link.toString(QUrl::FullyEncoded).toHtmlEscaped() +
                    QStringLiteral("\">") + title + QStringLiteral("</a>");
        else
            html += title;
        html += QStringLiteral("</b><br>") +
                withBreakPoints(description, kMaxWordChars).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                QStringLiteral("</p>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

void TNewsForm::displayNews(const TNewsList& list)
{
    mShown = list;
    // A link whose host is a name is offered once the name has been looked
    // up and all its addresses may be led to.
    for (const auto& entry : list.items) {
        const QUrl link = linkOf(entry.second);
        const QString host = hostName(link);
        if (!isOpenableLink(link) || isAddress(host) || mHosts.count(host))
            continue;
        mHosts[host] = HostPending;
        resolveHost(host, this, [this, host](const QList<QHostAddress>& addresses) {
            bool offered = !addresses.isEmpty();
            for (const QHostAddress& address : addresses)
                offered = offered && !isRefusedAddress(address);
            mHosts[host] = offered ? HostOffered : HostRefused;
            showPage();
        });
    }
    showPage();
}

void TNewsForm::showPage()
{
    // The page is built anew when a look-up answers, at the same place.
    QScrollBar* bar = NewsView->verticalScrollBar();
    const int at = bar->value();
    NewsView->setHtml(newsHtml(mShown, [this](const QUrl& url) { return isOfferedLink(url); }));
    bar->setValue(at);
}

bool TNewsForm::isOfferedLink(const QUrl& url) const
{
    if (!isOpenableLink(url))
        return false;
    const QString host = hostName(url);
    if (isAddress(host))
        return true;
    const auto it = mHosts.find(host);
    return it != mHosts.end() && it->second == HostOffered;
}

bool TNewsForm::isResolving() const
{
    for (const auto& entry : mHosts)
        if (entry.second == HostPending)
            return true;
    return false;
}

bool TNewsForm::isOpenableLink(const QUrl& url)
{
    return isWebLink(url) && url.userInfo().isEmpty() && !isRefusedByItself(hostName(url));
}

void TNewsForm::lookUpHost(const QString& host, QObject* context,
                           std::function<void(const QList<QHostAddress>&)> done)
{
    QHostInfo::lookupHost(host, context, [done](const QHostInfo& info) {
        done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
}

void TNewsForm::openLink(const QUrl& url)
{
    if (isOfferedLink(url))
        Application::showRichURL(url, false);
}

void TNewsForm::on_ShowNewsCBox_clicked(bool state)
{
    Data::Options.showNews = state;
}

void TNewsForm::on_CloseButton_clicked()
{
    close();
}

void TNewsForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && RuvoWizard) {
        const QRect frame = RuvoWizard->frameGeometry();
        move(frame.right() + 1, frame.top());
    }
    QDialog::showEvent(event);
}

void getAndShowNewsAction()
{
    if (NewsForm)
        NewsForm->getAndShowNews(false);
}

void getAndShowNewsInBackground()
{
    if (NewsForm)
        NewsForm->getAndShowNews(true);
}
