// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/help.h"

#include <filesystem>
#include <system_error>

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpContentModel>
#include <QHelpContentItem>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QKeyEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/hfile.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "ui_thelpwindow.h"

namespace Version {

const char* const HelpCollectionName = "ruvo.qhc";
// Ends with a slash so that showPage can append the topic and ".htm" directly: the topic
// "quickstart" becomes this prefix followed by "quickstart.htm".
const char* const HelpURLPrefix = "qthelp://example.kelandra.ruvo/ruvodoc/HTML/";

}  // namespace Version

// The window's icon is compiled into this library; a static library's
// resources are registered by hand (outside any namespace).
static void initHelpResources()
{
    Q_INIT_RESOURCE(help);
}

// ---------------------------------------------------------------------------

THelpBrowserWidget::THelpBrowserWidget(QWidget* parent) : QTextBrowser(parent)
{
}

void THelpBrowserWidget::setHelpEngine(QHelpEngine* engine)
{
    mHelpEngine = engine;
}

// Images and links inside a help page are relative to its "qthelp" source, so the browser resolves
// them against it and they also arrive here with that scheme, to be read from the engine.
QVariant THelpBrowserWidget::loadResource(int type, const QUrl& url)
{
    if (url.scheme() == QLatin1String("qthelp")) {
        // With no engine set, the browser gets an invalid value and shows nothing for that
        // resource.
        if (!mHelpEngine)
            return QVariant();
        return mHelpEngine->fileData(url);
    }
    return QTextBrowser::loadResource(type, url);
}

// ---------------------------------------------------------------------------

THelpWindow::THelpWindow(const hfilename& collectionFile, const QString& urlPrefix, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::THelpWindow)
{
    initHelpResources();
    ui->setupUi(this);

    // Parented to the window, so the engine and its contents, index and search widgets live
    // exactly as long as the window does.
    mHelpEngine = new QHelpEngine(collectionFile.toQString(), this);
    // The search engine indexes the pages when the engine's set-up finishes,
    // so it has to exist before.
    mHelpEngine->searchEngine();
    mHelpEngine->setupData();
    mUrlPrefix = urlPrefix;

    setWindowState(Qt::WindowMaximized);

    // Placed in the designer's central widget; the horizontal layout made further down puts it to
    // the right of the splitter.
    mBrowser = new THelpBrowserWidget(ui->CentralWidget);
    mBrowser->setHelpEngine(mHelpEngine);

    auto* contentsPane = new QWidget;
    auto* contentsLayout = new QVBoxLayout(contentsPane);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    // The check box from the designer form is moved above the contents tree; setupUi has already
    // connected its clicked signal to on_OnTopCBox_clicked by name.
    contentsLayout->addWidget(ui->OnTopCBox);
    contentsLayout->addWidget(mHelpEngine->contentWidget());

    QHelpSearchEngine* searchEngine = mHelpEngine->searchEngine();
    auto* searchPane = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPane);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(searchEngine->queryWidget());
    searchLayout->addWidget(searchEngine->resultWidget());

    auto* tabs = new QTabWidget;
    tabs->addTab(mHelpEngine->indexWidget(), tr("Index"));
    tabs->addTab(searchPane, tr("Search"));

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(contentsPane);
    splitter->addWidget(tabs);

    auto* centralLayout = new QHBoxLayout(ui->CentralWidget);
    centralLayout->addWidget(splitter);
    centralLayout->addWidget(mBrowser);

    // Back and Forward through the pages seen, as in a web browser.
    auto* navigation = addToolBar(tr("Navigation"));
    navigation->setObjectName(QStringLiteral("HelpNavigation"));
    navigation->setMovable(false);
    navigation->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mBack = navigation->addAction(
        QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowBack)), tr("Back"));
    mBack->setObjectName(QStringLiteral("BackAction"));
    // The platform's standard Back sequence; the tooltip shows it in native text, e.g. "Back to
    // the previous page (Alt+Left)".
    mBack->setShortcut(QKeySequence::Back);
    mBack->setToolTip(tr("Back to the previous page (%1)").arg(mBack->shortcut().toString(QKeySequence::NativeText)));
    // Both commands start disabled and follow the browser's history through the backwardAvailable
    // and forwardAvailable connections below.
    mBack->setEnabled(false);
    mForward = navigation->addAction(
        QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowForward)), tr("Forward"));
    mForward->setObjectName(QStringLiteral("ForwardAction"));
    mForward->setShortcut(QKeySequence::Forward);
    mForward->setToolTip(
        tr("Forward to the next page (%1)").arg(mForward->shortcut().toString(QKeySequence::NativeText)));
    mForward->setEnabled(false);
    connect(mBack, &QAction::triggered, mBrowser, &QTextBrowser::backward);
    connect(mForward, &QAction::triggered, mBrowser, &QTextBrowser::forward);
    connect(mBrowser, &QTextBrowser::backwardAvailable, mBack, &QAction::setEnabled);
    connect(mBrowser, &QTextBrowser::forwardAvailable, mForward, &QAction::setEnabled);

    THelpBrowserWidget* browser = mBrowser;
    // Skips invalid links and the page already shown: a double click emits clicked and then the
    // activation signal with the same URL, and only the first of the two loads the page.
    auto go = [browser](const QUrl& link) {
        if (link.isValid() && link != browser->source())
            browser->setSource(link);
    };
    // A single click on a contents entry opens its page; Return and a
    // double click (the view's activation) do too.
    QHelpContentWidget* contentWidget = mHelpEngine->contentWidget();
    connect(contentWidget, &QHelpContentWidget::linkActivated, mBrowser, go);
    connect(contentWidget, &QAbstractItemView::clicked, mBrowser, [contentWidget, go](const QModelIndex& index) {
        // The item lookup needs the help content model; any other model, or an index without an
        // item, opens nothing.
        auto* model = qobject_cast<QHelpContentModel*>(contentWidget->model());
        if (QHelpContentItem* item = model ? model->contentItemAt(index) : nullptr)
            go(item->url());
    });
    connect(mHelpEngine->indexWidget(), &QHelpIndexWidget::documentActivated, mBrowser,
            [go](const QHelpLink& document, const QString&) { go(document.url); });
    // A keyword with several pages: the first of them.
    connect(mHelpEngine->indexWidget(), &QHelpIndexWidget::documentsActivated, mBrowser,
            [go](const QList<QHelpLink>& documents, const QString&) {
                if (!documents.isEmpty())
                    go(documents.first().url);
            });
    connect(searchEngine->resultWidget(), &QHelpSearchResultWidget::requestShowLink, mBrowser, go);
    // The search signal carries no query, so the text is read from the query widget when it fires.
    connect(searchEngine->queryWidget(), &QHelpSearchQueryWidget::search, searchEngine,
            [searchEngine] { searchEngine->search(searchEngine->queryWidget()->searchInput()); });

    // The contents model fills in after setupData; expand its top level once
    // it is there.
    QHelpContentWidget* contents = mHelpEngine->contentWidget();
    // One attempt only, after 500 ms; the context object drops the call if the contents widget is
    // deleted first.
    QTimer::singleShot(500, contents, [contents] { contents->expandToDepth(0); });
}

THelpWindow::~THelpWindow()
{
    delete ui;
}

void THelpWindow::showPage(const QString& topic)
{
    // "quickstart" becomes the prefix plus "quickstart.htm"; tolerant parsing accepts stray
    // characters in the topic.
    if (!topic.isEmpty())
        mBrowser->setSource(QUrl(mUrlPrefix + topic + QStringLiteral(".htm"), QUrl::TolerantMode));
    show();
    // Only the minimised bit is cleared, so a window that was maximised comes back maximised.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void THelpWindow::on_OnTopCBox_clicked(bool on)
{
    // Changing the flags hides the window.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    show();
}

void THelpWindow::keyPressEvent(QKeyEvent* event)
{
    // The event still reaches the base class after the window closes.
    if (event->key() == Qt::Key_Escape)
        close();
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

namespace help {
namespace {

// Top-level and unowned: only cleanup deletes it.
THelpWindow* gHelpWindow = nullptr;
THelpHandler* gHandler = nullptr;

}  // namespace

void THelpHandler::showHelpUrl(const QUrl& url)
{
    // Each remove drops every occurrence, not only a prefix or suffix: "chm:intro.html" loses
    // "chm:", then ".html", leaving "intro"; "chm:intro.htm" is untouched by ".html" and loses
    // ".htm".
    QString topic = url.toString();
    topic.remove(QStringLiteral("chm:"));
    topic.remove(QStringLiteral(".html"));
    topic.remove(QStringLiteral(".htm"));
    showHelp(topic);
}

hfilename chooseCollection(const hfilename& helpFolder, const std::string& language)
{
    // For the language "German", the name part of the collection name gets "_German" and keeps its
    // extension, giving "ruvo_German.qhc" in the same folder.
    const hfilename standard = hfilename::fromDirAndName(helpFolder, Version::HelpCollectionName);
    if (language.empty() || language == "English")
        return standard;
    const hfilename collectionName(Version::HelpCollectionName);
    const hfilename localised = hfilename::fromDirAndName(
        helpFolder, hfilename::fromNameAndExtension(collectionName.getNamePart().str() + "_" + language,
                                                    collectionName.getExtension()));
    return hfile::exists(localised) ? localised : standard;
}

namespace {

// A collection that registers no documentation (or cannot be read) shows
// no help at all.
bool collectionIsEmpty(const hfilename& collection)
{
    std::error_code error;
    // On failure file_size returns the largest value rather than zero, so the error is tested on
    // its own; a zero-byte file counts as empty without being opened.
    if (std::filesystem::file_size(collection.str(), error) == 0 || error)
        return true;
    QHelpEngineCore engine(collection.toQString());
    return !engine.setupData() || engine.registeredDocumentations().isEmpty();
}

bool isNewer(const hfilename& a, const hfilename& b)
{
    std::error_code errorA, errorB;
    const auto timeA = std::filesystem::last_write_time(a.str(), errorA);
    const auto timeB = std::filesystem::last_write_time(b.str(), errorB);
    // Any error reading either time counts as not newer, so an unreadable time never causes a
    // rebuild by itself.
    return !errorA && !errorB && timeA > timeB;
}

}  // namespace

hfilename prepareUserCollection(const hfilename& shippedCollection)
{
    const hfilename userFolder = SystemFolders::getSpecificSettingsFolder("Help");
    if (!hfile::dirExists(userFolder))
        hfile::makePath(userFolder);
    // Same full file name as the shipped collection, so each language keeps its own copy.
    const hfilename userCopy = hfilename::fromDirAndName(userFolder, shippedCollection.getFullName());
    // Nothing is ever made beside the program: without a shipped collection
    // the copy stays as it is (help shows what it holds, or nothing).
    if (!hfile::exists(shippedCollection))
        return userCopy;
    // Evaluated left to right with short-circuit: the costly check, which opens a help engine on
    // the copy, runs only when the copy exists and is not older than the shipped file.
    const bool rebuild = !hfile::exists(userCopy) || isNewer(shippedCollection, userCopy)
                         || collectionIsEmpty(userCopy);
    if (rebuild) {
        // The engine writes the copy and rewrites the paths of the compressed
        // help it registers, so that they still lead to the shipped files.
        // It is written aside and then takes the old copy's place.
        const std::string fresh = userCopy.str() + ".new";
        std::error_code ignored;
        // A file left by an earlier attempt is removed so the copy is written from nothing.
        std::filesystem::remove(fresh, ignored);
        bool copied = false;
        {
            // The block ends this engine's life before the fresh file is renamed or removed.
            QHelpEngineCore shipped(shippedCollection.toQString());
            copied = shipped.setupData() && shipped.copyCollectionFile(QString::fromStdString(fresh));
        }
        // If the rename fails, the old copy stays in place and is still returned.
        if (copied)
            std::filesystem::rename(fresh, userCopy.str(), ignored);
        else
            std::filesystem::remove(fresh, ignored);
    }
    return userCopy;
}

void showHelp(const QString& topic)
{
    // The collection is chosen once, at the first request; a later change of interface language
    // keeps the window on the collection it opened.
    if (!gHelpWindow) {
        const hfilename helpFolder =
            hfilename::fromDirAndSubDir(SystemFolders::getProgramBaseFolder(), "Help");
        const hfilename shipped = chooseCollection(helpFolder, getInterfaceLanguage());
        const hfilename userCopy = prepareUserCollection(shipped);
        gHelpWindow = new THelpWindow(userCopy, QString::fromLatin1(Version::HelpURLPrefix), nullptr);
    }
    gHelpWindow->showPage(topic);
}

void showHelp(QWidget* widget)
{
    // A null widget gives an empty topic, which keeps the page shown.
    showHelp(widget ? widget->property("HelpContext").toString() : QString());
}

void registerHelpUrlScheme()
{
    // Made only once; with no application object it gets no parent and is never deleted.
    if (!gHandler) {
        gHandler = new THelpHandler;
        // Lives until the program exits; the toolkit forgets the handler
        // when it is destroyed.
        if (QCoreApplication* app = QCoreApplication::instance())
            gHandler->setParent(app);
    }
    // Registered again at every call; the slot is found by its name at run time, so showHelpUrl
    // must stay a slot with this name.
    QDesktopServices::setUrlHandler(QStringLiteral("chm"), gHandler, "showHelpUrl");
}

void cleanup()
{
    // Deleting null is harmless, so cleanup may run before any help was shown, or twice.
    delete gHelpWindow;
    gHelpWindow = nullptr;
}

THelpWindow* helpWindow()
{
    return gHelpWindow;
}

}  // namespace help
