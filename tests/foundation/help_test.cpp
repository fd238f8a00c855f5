// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/help.h"

#include "foundation/hfile.h"
#include "foundation/systemfolders.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QDesktopServices>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kPrefix = QString::fromLatin1(Version::HelpURLPrefix);

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The collection the build made, beside the test executable.
hfilename builtCollection()
{
    return hfilename::fromDirAndName(hfilename::fromDirAndSubDir(SystemFolders::getProgramBaseFolder(), "Help"),
                                     Version::HelpCollectionName);
}

// Help leaves the user's help folder behind; later tests in the same
// process expect a fresh settings folder.
void closeHelp()
{
    help::cleanup();
    std::filesystem::remove_all(SystemFolders::getSpecificSettingsFolder("Help").str());
}

QString shownPage()
{
    return help::helpWindow()->browser()->source().toString();
}

}  // namespace

TEST(Help, CollectionForTheInterfaceLanguage)
{
    const std::string dir = ruvo::test::scratchDir("help-shipped");
    for (const char* name : {"ruvo.qhc", "ruvo_German.qhc", "ruvo_English.qhc"})
        ruvo::test::writeFile(dir + name, "x");
    const std::pair<std::string, std::string> cases[] = {
        {"", "ruvo.qhc"},
        {"English", "ruvo.qhc"},  // even though a localised English one exists
        {"German", "ruvo_German.qhc"},
        {"French", "ruvo.qhc"},  // no localised collection
    };
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(help::chooseCollection(dir, language).str(), dir + expected) << language;
}

TEST(Help, UserCopyOutlivesTheShippedCollectionAndFollowsNewerOnes)
{
    ASSERT_TRUE(hfile::exists(builtCollection())) << builtCollection().str();
    const std::string shipped = ruvo::test::scratchDir("help-ship-copy");
    const std::string builtDir = builtCollection().getDirectory().str();
    std::filesystem::copy_file(builtDir + "ruvo.qhc", shipped + "ruvo_German.qhc");
    std::filesystem::copy_file(builtDir + "ruvo.qch", shipped + "ruvo.qch");

    const hfilename copy = help::prepareUserCollection(shipped + "ruvo_German.qhc");
    EXPECT_EQ(copy.str(), SystemFolders::getSpecificSettingsFolder("Help").str() + "ruvo_German.qhc")
        << "named after the chosen collection";
    ASSERT_TRUE(hfile::exists(copy));

    // The shipped collection goes away; help keeps working from the copy,
    // and nothing is made in the shipped collection's place.
    std::filesystem::remove(shipped + "ruvo_German.qhc");
    EXPECT_EQ(help::prepareUserCollection(shipped + "ruvo_German.qhc"), copy);
    EXPECT_FALSE(std::filesystem::exists(shipped + "ruvo_German.qhc"));
    {
        QHelpEngineCore engine(copy.toQString());
        ASSERT_TRUE(engine.setupData());
        const QByteArray page = engine.fileData(QUrl(kPrefix + "quickstart.htm"));
        EXPECT_TRUE(page.contains("<h1>Quick start</h1>")) << page.left(200).constData();
    }

    // A shipped collection older than the copy leaves it as it is.
    std::filesystem::copy_file(builtDir + "ruvo.qhc", shipped + "ruvo_German.qhc");
    const auto before = std::filesystem::last_write_time(copy.str());
    std::filesystem::last_write_time(shipped + "ruvo_German.qhc", before - std::chrono::hours(1));
    EXPECT_EQ(help::prepareUserCollection(shipped + "ruvo_German.qhc"), copy);
    EXPECT_EQ(std::filesystem::last_write_time(copy.str()), before);

    // A newer one (the program was updated or repaired) replaces it.
    std::filesystem::last_write_time(shipped + "ruvo_German.qhc", before + std::chrono::hours(1));
    EXPECT_EQ(help::prepareUserCollection(shipped + "ruvo_German.qhc"), copy);
    EXPECT_NE(std::filesystem::last_write_time(copy.str()), before);
    {
        QHelpEngineCore engine(copy.toQString());
        ASSERT_TRUE(engine.setupData());
        EXPECT_FALSE(engine.registeredDocumentations().isEmpty());
    }
    closeHelp();
}

// The install once lacked its collection and the user's copy came out
// empty: once the shipped collection is back, help is whole again, even when
// the shipped file is not newer than the empty copy.
TEST(Help, EmptyUserCopyIsRebuiltOnceTheShippedCollectionIsBack)
{
    ASSERT_TRUE(hfile::exists(builtCollection())) << builtCollection().str();
    const std::string shipped = ruvo::test::scratchDir("help-ship-repair");
    const std::string builtDir = builtCollection().getDirectory().str();
    const hfilename userFolder = SystemFolders::getSpecificSettingsFolder("Help");
    hfile::makePath(userFolder);
    const std::string copy = userFolder.str() + "ruvo_Polish.qhc";
    {
        QHelpEngineCore empty(QString::fromStdString(copy));  // what the broken install left
        ASSERT_TRUE(empty.setupData());
    }
    ASSERT_TRUE(std::filesystem::exists(copy));
    std::filesystem::copy_file(builtDir + "ruvo.qhc", shipped + "ruvo_Polish.qhc");
    std::filesystem::copy_file(builtDir + "ruvo.qch", shipped + "ruvo.qch");
    std::filesystem::last_write_time(shipped + "ruvo_Polish.qhc",
                                     std::filesystem::last_write_time(copy) - std::chrono::hours(1));

    EXPECT_EQ(help::prepareUserCollection(shipped + "ruvo_Polish.qhc").str(), copy);
    QHelpEngineCore engine(QString::fromStdString(copy));
    ASSERT_TRUE(engine.setupData());
    EXPECT_FALSE(engine.registeredDocumentations().isEmpty());
    const QByteArray page = engine.fileData(QUrl(kPrefix + "quickstart.htm"));
    EXPECT_TRUE(page.contains("<h1>Quick start</h1>"));
}

TEST(Help, BrowserWithoutEngineLoadsNoHelpPages)
{
    THelpBrowserWidget browser;
    EXPECT_FALSE(browser.loadResource(QTextDocument::HtmlResource, QUrl(kPrefix + "index.htm")).isValid());
}

TEST(Help, WindowOpensTopicsFromNamesWidgetsAndLinks)
{
    help::showHelp(QStringLiteral("quickstart"));
    THelpWindow* window = help::helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->windowTitle(), QString("RUVO Help System"));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(shownPage(), kPrefix + "quickstart.htm");
    EXPECT_TRUE(window->browser()->toPlainText().contains("Quick start"));
    EXPECT_TRUE(hfile::exists(hfilename::fromDirAndName(SystemFolders::getSpecificSettingsFolder("Help"),
                                                        Version::HelpCollectionName)));

    // Rich-text links, with and without an extension.
    help::THelpHandler handler;
    for (const char* link : {"chm:settingrecognitionparameters", "chm:settingrecognitionparameters.htm",
                             "chm:settingrecognitionparameters.html"}) {
        help::showHelp(QStringLiteral("index"));
        handler.showHelpUrl(QUrl(QString::fromLatin1(link)));
        EXPECT_EQ(shownPage(), kPrefix + "settingrecognitionparameters.htm") << link;
    }
    EXPECT_TRUE(window->browser()->toPlainText().contains("Choose the method"));

    // The topics of the news window and the wizard have their pages.
    const std::pair<const char*, const char*> topics[] = {{"newsdialog", "The news window"},
                                                          {"recognitionwizard", "The RUVO wizard"}};
    for (const auto& [topic, heading] : topics) {
        help::showHelp(QString::fromLatin1(topic));
        EXPECT_EQ(shownPage(), kPrefix + topic + ".htm");
        EXPECT_TRUE(window->browser()->toPlainText().contains(heading)) << topic;
    }

    // Through the toolkit, as rich-text labels open them.
    help::registerHelpUrlScheme();
    help::registerHelpUrlScheme();
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl("chm:progresswindow")));
    EXPECT_EQ(shownPage(), kPrefix + "progresswindow.htm");

    // A widget names its topic; one without a topic leaves the page.
    QWidget plain;
    help::showHelp(&plain);
    EXPECT_EQ(shownPage(), kPrefix + "progresswindow.htm");
    QWidget dialog;
    dialog.setProperty("HelpContext", QStringLiteral("quickstart"));
    help::showHelp(&dialog);
    EXPECT_EQ(shownPage(), kPrefix + "quickstart.htm");
    EXPECT_EQ(help::helpWindow(), window) << "one window for the whole run";

    // Minimised, then asked again: restored and still maximised.
    window->showMinimized();
    help::showHelp(QString());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);

    // Escape only hides; the next request shows the same window and panes.
    QHelpContentWidget* contents = window->helpEngine()->contentWidget();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_FALSE(window->isVisible());
    help::showHelp(QStringLiteral("index"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->helpEngine()->contentWidget(), contents);
    EXPECT_TRUE(contents->isVisibleTo(window));
    EXPECT_EQ(shownPage(), kPrefix + "index.htm");

    // On Top: the hint is set and the window stays shown.
    window->on_OnTopCBox_clicked(true);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isVisible());
    window->on_OnTopCBox_clicked(false);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isVisible());

    closeHelp();
    EXPECT_EQ(help::helpWindow(), nullptr);
}

TEST(Help, ContentsIndexAndSearchWork)
{
    help::showHelp(QStringLiteral("index"));
    THelpWindow* window = help::helpWindow();
    ASSERT_NE(window, nullptr);
    QHelpEngine* engine = window->helpEngine();

    // The contents tree shows its top entry's children after half a second.
    QHelpContentWidget* contents = engine->contentWidget();
    ASSERT_TRUE(waitFor([&] { return contents->model() && contents->model()->rowCount() > 0; }));
    const QModelIndex top = contents->model()->index(0, 0);
    // quick start, wizard, settings, main, audio and MIDI windows, features,
    // progress, news, batch conversion, licence and third-party software
    EXPECT_EQ(contents->model()->rowCount(top), 11);
    ASSERT_TRUE(waitFor([&] { return contents->isExpanded(top); }, 3000));

    // Choosing an entry opens its page.
    emit contents->linkActivated(QUrl(kPrefix + "quickstart.htm"));
    EXPECT_EQ(shownPage(), kPrefix + "quickstart.htm");

    // The index knows the keywords; activating one opens its page.
    QHelpIndexWidget* index = engine->indexWidget();
    ASSERT_TRUE(waitFor([&] { return index->model()->rowCount() > 0; }));
    index->filterIndices(QStringLiteral("tuning"));
    ASSERT_TRUE(waitFor([&] { return index->model()->rowCount() > 0; }));
    index->setCurrentIndex(index->model()->index(0, 0));
    index->activateCurrentItem();
    EXPECT_EQ(shownPage(), kPrefix + "settingrecognitionparameters.htm");
    // The licence and third-party notice (made from THIRD-PARTY.md).
    index->filterIndices(QStringLiteral("licence"));
    ASSERT_TRUE(waitFor([&] { return index->model()->rowCount() > 0; }));
    index->setCurrentIndex(index->model()->index(0, 0));
    index->activateCurrentItem();
    EXPECT_EQ(shownPage(), kPrefix + "thirdparty.htm");
    EXPECT_TRUE(window->browser()->toPlainText().contains(QStringLiteral("libfftw3-double3")));

    // Full-text search through the query widget's request.
    QHelpSearchEngine* search = engine->searchEngine();
    // A search that ends before the index is complete finds nothing: it is
    // asked again, one search at a time, until one finds the word.
    bool searching = false;
    const QObject listening;  // the connection ends with the test
    QObject::connect(search, &QHelpSearchEngine::searchingFinished, &listening, [&](int) { searching = false; });
    ASSERT_TRUE(waitFor([&] {
        if (searching)
            return false;
        if (search->searchResultCount() > 0)
            return true;
        searching = true;
        search->queryWidget()->setSearchInput(QStringLiteral("vibrato"));
        emit search->queryWidget()->search();
        return false;
    }, 60000));
    const QVector<QHelpSearchResult> results = search->searchResults(0, 10);
    ASSERT_FALSE(results.isEmpty());
    // Several pages mention the word; their order is the search engine's.
    QStringList found;
    for (const QHelpSearchResult& result : results)
        found << result.url().toString();
    EXPECT_TRUE(found.contains(kPrefix + "settingrecognitionparameters.htm")) << found.join(' ').toStdString();

    closeHelp();
}

TEST(Help, SingleClickOpensContentsPagesAndBackAndForwardRetraceThem)
{
    help::showHelp(QStringLiteral("index"));
    THelpWindow* window = help::helpWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QHelpContentWidget* contents = window->helpEngine()->contentWidget();
    ASSERT_TRUE(waitFor([&] { return contents->model() && contents->model()->rowCount() > 0; }));
    const QModelIndex top = contents->model()->index(0, 0);
    ASSERT_TRUE(waitFor([&] { return contents->isExpanded(top); }, 3000));

    // The toolbar shows both commands, neither usable before a second page.
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("HelpNavigation"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    auto* back = qobject_cast<QToolButton*>(bar->widgetForAction(window->backAction()));
    auto* forward = qobject_cast<QToolButton*>(bar->widgetForAction(window->forwardAction()));
    ASSERT_TRUE(back && forward);
    EXPECT_TRUE(back->isVisible() && forward->isVisible());
    EXPECT_EQ(back->text(), QString("Back"));
    EXPECT_EQ(forward->text(), QString("Forward"));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // One click on each of two entries opens each page.
    QStringList opened;
    for (int row : {0, 1}) {
        const QModelIndex entry = contents->model()->index(row, 0, top);
        ASSERT_TRUE(entry.isValid());
        const QRect where = contents->visualRect(entry);
        ASSERT_FALSE(where.isEmpty());
        QTest::mouseClick(contents->viewport(), Qt::LeftButton, Qt::NoModifier, where.center());
        EXPECT_NE(shownPage(), kPrefix + "index.htm") << row;
        EXPECT_FALSE(opened.contains(shownPage())) << row;
        opened << shownPage();
    }
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // Back twice by the button, Forward once by the button, then the keys.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(shownPage(), opened[0]);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(shownPage(), kPrefix + "index.htm");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(shownPage(), opened[0]);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(shownPage(), opened[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(shownPage(), opened[0]);

    closeHelp();
}
