#include "dialogs/newsform.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QVariant>
#include <tinyxml.h>

#include "dialogs/ruvowizard.h"
#include "foundation/appservices.h"
#include "foundation/binarystream.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/version.h"
#include "model/options.h"

TNewsForm* NewsForm = nullptr;
int TNewsForm::requestTimeoutMs = 20000;

namespace {

const char kCacheName[] = "news.xml";

std::string textOf(const TiXmlElement* parent, const char* name)
{
    const TiXmlElement* element = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = element ? element->GetText() : nullptr;
    return text ? std::string(text) : std::string();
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

std::int64_t TNewsList::parseDate(const std::string& text)
{
    // Fields the scan cannot fill keep these values.
    int day = 1, year = 1970, hour = 0, minute = 0, second = 0;
    char month[16] = "Jan";
    std::sscanf(text.c_str(), "%2d %15s %4d %2d:%2d:%2d", &day, month, &year, &hour, &minute, &second);
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int monthIndex = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, months[i]) == 0)
            monthIndex = i;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = monthIndex;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = 0;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

bool TNewsList::parseFrom(const char* text)
{
    items.clear();
    channelDate = 0;
    TiXmlDocument document;
    document.Parse(text ? text : "");
    const TiXmlElement* rss = document.RootElement();
    if (!rss || std::strcmp(rss->Value(), "rss") != 0)
        return false;
    const TiXmlElement* channel = rss->FirstChildElement("channel");
    if (!channel || !channel->FirstChildElement("pubDate"))
        return false;
    channelDate = parseDate(textOf(channel, "pubDate"));
    for (const TiXmlElement* element = channel->FirstChildElement("item"); element;
         element = element->NextSiblingElement("item")) {
        TNewsItem item;
        item.time = element->FirstChildElement("pubDate") ? parseDate(textOf(element, "pubDate")) : 0;
        item.title = textOf(element, "title");
        item.description = textOf(element, "description");
        item.link = textOf(element, "link");
        items[item.time] = item;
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
    startRequest();
}

void TNewsForm::startRequest()
{
    if (mReply) {
        mReply->disconnect(this);
        mReply->deleteLater();
    }
    QNetworkAccessManager* manager = Application::getNetworkAccessManager();
    if (!manager || !isWebLink(mRequest)) {
        mBusy = true;
        newsError(QNetworkReply::ProtocolUnknownError);
        return;
    }
    QNetworkRequest request(mRequest);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(requestTimeoutMs);
    mReply = manager->get(request);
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
    mRawNews = mReply->readAll();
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

void TNewsForm::newsError(QNetworkReply::NetworkError)
{
    if (!mBusy)
        return;
    InfoLabel->setText(tr("Cannot access current news."));
    mBusy = false;
}

QByteArray TNewsForm::loadOldNews() const
{
    Stream::TMemoryBuffer file;
    const hfilename path = hfilename::fromDirAndName(SystemFolders::getProgramSettingsFolder(), kCacheName);
    if (!file.readFromFile(path))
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
    QString html = QStringLiteral("<html><body bgcolor=\"#FFFFF0\">");
    bool first = true;
    for (const auto& [time, item] : list.items) {
        if (!first)
            html += QStringLiteral("<hr>");
        first = false;
        char date[100] = "";
        const std::time_t when = static_cast<std::time_t>(time);
        std::tm local{};
        if (localtime_r(&when, &local))
            std::strftime(date, sizeof date, "%d %b %Y", &local);
        const QString title = QString::fromStdString(item.title).toHtmlEscaped();
        const QUrl link(QString::fromStdString(item.link).trimmed(), QUrl::StrictMode);
        html += QStringLiteral("<p><b>") + QString::fromLocal8Bit(date).toHtmlEscaped() +
                QStringLiteral("</b>&nbsp;<b>");
        if (isWebLink(link))
            html += QStringLiteral("<a href=\"") + link.toString(QUrl::FullyEncoded).toHtmlEscaped() +
                    QStringLiteral("\">") + title + QStringLiteral("</a>");
        else
            html += title;
        html += QStringLiteral("</b><br>") +
                plainText(item.description).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                QStringLiteral("</p>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

void TNewsForm::displayNews(const TNewsList& list)
{
    NewsView->setHtml(newsHtml(list));
}

void TNewsForm::openLink(const QUrl& url)
{
    if (isWebLink(url))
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
