// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its form (every command's text, shortcut and initial
// state, menu and toolbar order), the recent-files list, the window list,
// dropped files, applying the options, and F1 context help.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QTcpServer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTranslator>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QFont>
#include <QUrl>
#include <QVBoxLayout>

#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "devices/audiodevices.h"
#include "devices/devicecatalogue.h"
#include "foundation/shellservices.h"
#include "app/mdifactory.h"
#include "dialogs/batchconvertform.h"
#include "dialogs/newsform.h"
#include "dialogs/optionsform.h"
#include "dialogs/waverecorderform.h"
#include "foundation/appservices.h"
#include "devices/midiout.h"
#include "devices/ruvomidiout.h"
#include "foundation/help.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/widgets.h"
#include "model/names.h"
#include "model/algdat.h"
#include "model/filetypes.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/presetframe.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/own_process.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace ruvo::test {
namespace {

// What the program says of damaged audio files, in one language.
struct DamageWords
{
    const char* boxTitle;      // the audio window's box
    const char* header;        // its text before the places
    const char* at;            // a place's line begins so, then its time
    const char* stretch;       // and goes on so after the time
    const char* errorTitle;    // the box of a file that does not open
    const char* noAudio;       // the reason for a FLAC of only its header
    const char* cutShort;      // ... of one cut short after its header
    const char* unreadable;    // ... of one in which no frame can be read
    const char* batchHeading;  // the batch's closing note, before the files
    const char* atLeast;       // the last line of a list cut at its cap, before the count
    const char* more;          // and after it
};

const DamageWords kEnglishDamage = {
    "Damaged audio file",
    "The audio file is damaged, or parts of it cannot be read. Each place is given with its time in the audio:\n",
    "at ",
    " s: a damaged stretch; ",
    "Error opening file",
    "The audio file holds no audio, only its headers",
    "The audio file holds no audio, only its headers: it is cut short after them",
    "The audio file holds no audio that can be read: it is damaged",
    "These files are damaged, or parts of them cannot be read; their MIDI files hold the notes of the audio that was "
    "read, each place given with its time in the audio:",
    "and at least ",
    " more",
};

const DamageWords kGermanDamage = {
    "Beschädigte Audiodatei",
    "Die Audiodatei ist beschädigt, oder Teile davon lassen sich nicht lesen. Jede Stelle ist mit ihrer Zeit im "
    "Audio angegeben:\n",
    "bei ",
    " s: ein beschädigter Abschnitt; ",
    "Fehler beim Öffnen der Datei",
    "Die Audiodatei enthält kein Audio, nur ihre Kopfdaten",
    "Die Audiodatei enthält kein Audio, nur ihre Kopfdaten: Danach ist sie abgeschnitten",
    "Die Audiodatei enthält kein lesbares Audio: Sie ist beschädigt",
    "Diese Dateien sind beschädigt, oder Teile davon lassen sich nicht lesen; ihre MIDI-Dateien enthalten die Noten "
    "des gelesenen Audios, jede Stelle ist mit ihrer Zeit im Audio angegeben:",
    "und mindestens ",
    " weitere",
};

class MainWindowTest : public ShellFixture
{
protected:
    QAction* action(const char* name) { return MainWindow->findChild<QAction*>(name); }
    QMenu* menu(const char* name) { return MainWindow->findChild<QMenu*>(name); }
    QToolBar* toolBar() { return MainWindow->findChild<QToolBar*>("mainToolBar"); }

    // The object names of a menu's actions, "|" for a separator, a submenu
    // by its menu's object name.
    static QStringList layout(const QWidget* widget)
    {
        QStringList names;
        for (QAction* a : widget->actions()) {
            if (a->isSeparator())
                names << "|";
            else if (a->menu())
                names << a->menu()->objectName();
            else
                names << a->objectName();
        }
        return names;
    }

    // In a process on a German desktop: the desktop's language, as the
    // program takes it at its start (the translator may have been made before
    // the test's folders were set).
    static void takeTheDesktopsGerman()
    {
        ASSERT_EQ(getInterfaceLanguage(), "German");
        if (MainTranslator) {
            ASSERT_TRUE(MainTranslator->load(
                QStringLiteral("German.qm"),
                SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection).toQString()));
        }
        attachTranslatorToApplication();
        ASSERT_EQ(shownInterfaceLanguage(), "German");
    }

    // Stores recent paths as keys "0".. (an empty entry leaves its key out).
    static void storeRecent(const std::vector<std::string>& paths)
    {
        TSettings recent("Recent");
        for (size_t i = 0; i < paths.size(); ++i)
            if (!paths[i].empty())
                recent.writeString(std::to_string(i), paths[i]);
    }
    static std::vector<std::string> recentKeys(int upTo)
    {
        TSettings recent("Recent");
        std::vector<std::string> values;
        for (int i = 0; i <= upTo; ++i) {
            std::string value;
            values.push_back(recent.readString(std::to_string(i), value) ? value : "-");
        }
        return values;
    }
    // Opens damaged files and converts one in a batch, and checks what is
    // said of them against the reference decoder, in the words given.
    void checkDamageIsSaid(const DamageWords& words);

    QStringList visibleRecentTexts() const
    {
        QStringList texts;
        for (int i = 0; i < 10; ++i)
            if (MainWindow->recentFileAction(i)->isVisible())
                texts << MainWindow->recentFileAction(i)->text();
        return texts;
    }
};

TEST_F(MainWindowTest, EveryCommandHasItsTextShortcutTipsAndInitialState)
{
    makeMainWindow();
    struct Row
    {
        const char* name;
        const char* text;
        const char* shortcut;  // "" for none; all shortcuts work application-wide
        const char* statusTip;
        const char* toolTip;  // null: the text without "&" (the toolkit's default)
        int iconN;            // -1: none
        bool enabled;
    };
    const Row rows[] = {
        {"doOpenFile", "&Open...", "Ctrl+O", "Open Audio, MIDI or Note Editor file", nullptr, 2, true},
        {"doSave", "&Save", "Ctrl+S", "Save file", nullptr, 6, false},
        {"doSaveAs", "Save &As...", "Ctrl+Shift+S", "Save file with different name", nullptr, -1, false},
        {"doSaveAsMIDI", "Save as &MIDI...", "", "", nullptr, -1, false},
        {"doCloseFile", "&Close", "Ctrl+W", "Close current file", nullptr, 1, false},
        {"doShowWizard", "Start &Wizard", "", "Easy perform basic operations in a few steps", nullptr, -1, true},
        {"doBatchConvert", "&Batch Convert...", "", "Recognize many files at once", nullptr, -1, true},
        {"doRecordWave", "&Record Wave", "Ctrl+R", "Record a new Wave", nullptr, 0, true},
        {"doStartRealtime", "Real&Time Recognition", "Ctrl+T", "Start Realtime Module", nullptr, 4, true},
        {"doExit", "&Quit", "Ctrl+Q", "Quit RUVO", nullptr, -1, true},
        {"doRecognitionSettings", "&Recognition Settings", "", "Adjust Recognition Settings", nullptr, 7, true},
        {"doShowEqualizer", "Adjust &Equalizer", "", "Show Equalizer window", nullptr, 5, true},
        {"doShowMixer", "&Sound Settings...", "", "Open the sound settings or mixer of the system", nullptr, 9, true},
        {"doGeneralOptions", "&General Options", "", "Set up General Options", nullptr, 3, true},
        {"doShowLanguageManager", "&Languages...", "", "Select or create another localization", nullptr, -1, true},
        {"doActWindowMinimizeItem", "&Minimize All", "", "Minimize all windows", "Minimize all windows", -1, true},
        {"doHelpShow", "&Help Topics", "", "Show Help Topics", nullptr, -1, true},
        {"doActFeatures1", "&Features", "", "Show list of features", "Show list of features", -1, true},
        {"doHelpQuickstart", "&Quick Start", "", "Show Quick Start Guide", nullptr, -1, true},
        {"doShowNews", "Show &News", "", "", "Show News from Internet", -1, true},
        {"doActWebSite1", "&Web Site", "", "Open RUVO site in Web Browser ", "Open RUVO site in Web Browser ", -1, true},
        {"doActOnlineFAQ1", "&Online FAQ", "", "Open Online FAQ in Web Browser ", "Open Online FAQ in Web Browser ", -1,
         true},
        {"doActUserForum1", "&User Forum", "", "Open User Forum in Web Browser ", "Open User Forum in Web Browser ", -1,
         true},
        {"doActHelpAboutItem", "&About", "", "Show About dialog", "Show About dialog", -1, true},
    };
    // Every command of the window has its row, and no row is left over.
    QSet<QString> commands, listed;
    for (QAction* a : MainWindow->findChildren<QAction*>())
        if (a->objectName().startsWith("do"))
            commands.insert(a->objectName());
    for (const Row& row : rows)
        listed.insert(QString(row.name));
    EXPECT_EQ(commands, listed);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* a = action(row.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString(row.text));
        EXPECT_EQ(a->shortcut().toString(), QString(row.shortcut));
        if (*row.shortcut) {
            EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut);
        }
        EXPECT_EQ(a->statusTip(), QString(row.statusTip));
        if (row.toolTip) {
            EXPECT_EQ(a->toolTip(), QString(row.toolTip));
        }
        EXPECT_EQ(a->property("iconN").isValid() ? a->property("iconN").toInt() : -1, row.iconN);
        if (row.iconN >= 0) {
            EXPECT_FALSE(a->icon().isNull());
        }
        EXPECT_EQ(a->isEnabled(), row.enabled);
        EXPECT_EQ(a->isVisible(), std::string(row.name) != "doSaveAsMIDI");
    }
    EXPECT_EQ(action("doShowNews")->iconText(), QString("Show News from Internet"));
    EXPECT_EQ(action("doExit")->menuRole(), QAction::QuitRole);
    EXPECT_EQ(action("doGeneralOptions")->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(action("doActHelpAboutItem")->menuRole(), QAction::AboutRole);
    EXPECT_EQ(action("doActFeatures1")->property("HelpContext").toString(), QString("features"));
    EXPECT_EQ(action("doHelpQuickstart")->property("HelpContext").toString(), QString("quickstart"));
    EXPECT_EQ(MainWindow->property("HelpContext").toString(), QString("mainwindow"));
    EXPECT_EQ(MainWindow->windowTitle(), QString("RUVO"));

    EXPECT_EQ(layout(MainWindow->menuBar()), QStringList({"menuFile", "menuOptions", "MenuWindows", "menuHelp"}));
    EXPECT_EQ(menu("menuFile")->title(), QString("&File"));
    EXPECT_EQ(menu("MenuWindows")->title(), QString("&Window"));
    EXPECT_EQ(layout(menu("menuFile")),
              QStringList({"doOpenFile", "doSave", "doSaveAs", "doSaveAsMIDI", "doCloseFile", "|", "doShowWizard",
                           "doBatchConvert", "|", "doRecordWave", "doStartRealtime", "|", "dxReopenBarSubItem", "|",
                           "doExit"}));
    EXPECT_EQ(layout(menu("menuOptions")), QStringList({"doRecognitionSettings", "doShowEqualizer", "doShowMixer", "|",
                                                      "doGeneralOptions", "|", "doShowLanguageManager"}));
    EXPECT_EQ(layout(menu("MenuWindows")), QStringList({"doActWindowMinimizeItem", "|"}));
    EXPECT_EQ(layout(menu("menuHelp")),
              QStringList({"doHelpShow", "doActFeatures1", "doHelpQuickstart", "|", "doShowNews", "|",
                           "doActWebSite1", "doActOnlineFAQ1", "doActUserForum1", "|", "doActHelpAboutItem"}));
    EXPECT_EQ(menu("dxReopenBarSubItem")->title(), QString("R&eopen"));
    EXPECT_EQ(menu("dxReopenBarSubItem")->statusTip(), QString("Reopen most recently used items"));
    EXPECT_EQ(layout(toolBar()),
              QStringList({"doOpenFile", "doRecordWave", "doSave", "doCloseFile", "doStartRealtime",
                           "doShowEqualizer", "doRecognitionSettings", "doGeneralOptions", "doShowMixer"}));
    EXPECT_EQ(toolBar()->iconSize(), QSize(24, 24));
    EXPECT_EQ(MainWindow->statusBar()->height(), 26);
    EXPECT_EQ(MainWindow->equalizerPicture()->size(), QSize(84, 26));
}

// The mnemonic a menu text gives: the character after a single "&" ("&&"
// is a shown ampersand); null for none.
QChar mnemonicOf(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// Every entry of a menu or menu bar has a mnemonic, none shared, down
// through its submenus. The window list names the open windows: those
// entries (the window in their data) take no mnemonic.
void checkMnemonics(const QString& where, const QList<QAction*>& entries, QStringList& faults)
{
    QMap<QChar, QString> taken;
    for (QAction* entry : entries) {
        // Hidden entries (the unused recent-file places) are not offered.
        if (entry->isSeparator() || !entry->isVisible() || entry->data().value<QObject*>())
            continue;
        const QString text = entry->text();
        const QChar key = mnemonicOf(text);
        if (key.isNull())
            faults << where + ": \"" + text + "\" has no mnemonic";
        else if (taken.contains(key))
            faults << where + ": \"" + text + "\" and \"" + taken[key] + "\" share " + key;
        else
            taken[key] = text;
        if (QMenu* menu = entry->menu())
            checkMnemonics(where + " > " + text, menu->actions(), faults);
    }
}

// Opens a main window with an audio and a MIDI window and walks every menu
// bar of every window; returns the faults found.
QStringList walkEveryMenuBar(const std::string& wav, const std::string& mid)
{
    QStringList faults;
    int bars = 0;
    if (!MDIFactory::showWindow(wav, false) || !MDIFactory::showWindow(mid, false))
        return {"the documents did not open"};
    // The copies of the application menus in a document window are made
    // when it is shown.
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(window);
        if (!main || !main->isVisible() || !main->menuWidget())
            continue;
        auto* bar = qobject_cast<QMenuBar*>(main->menuWidget());
        if (!bar)
            continue;
        ++bars;
        const QString name = QString::fromLatin1(main->metaObject()->className());
        checkMnemonics(name, bar->actions(), faults);
        // Every menu on the bar, none behind its extension button.
        auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        if (extension && extension->isVisible())
            faults << name + ": menus hidden behind the menu bar's extension button";
    }
    if (bars != 3)
        faults << QStringLiteral("%1 menu bars walked, not 3 (main, audio and MIDI window)").arg(bars);
    return faults;
}

TEST_F(MainWindowTest, EveryMenuOfEveryWindowHasItsOwnMnemonics)
{
    makeMainWindow()->show();
    const QStringList faults = walkEveryMenuBar(makeWav("tone.wav"), makeMidi("steps.mid"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The same in German with text a quarter larger. The interface language is
// chosen before any window is made, so this runs in a process of its own.
TEST_F(MainWindowTest, EveryMenuOfEveryWindowHasItsOwnMnemonicsInGerman)
{
    if (!isChild("RUVO_TEST_GERMAN_MENUS")) {
        passesInItsOwnProcess("RUVO_TEST_GERMAN_MENUS");
        return;
    }
    TSettings().writeString("Language", "German");
    InterfaceLanguage = "German";
    const bool loadedEarly = MainTranslator != nullptr;
    attachTranslatorToApplication();
    if (loadedEarly) {
        ASSERT_TRUE(MainTranslator->load(
            QStringLiteral("German.qm"),
            SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection).toQString()));
    }
    // Text a quarter larger, as on a 120 dpi screen.
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    QApplication::setFont(font);
    makeMainWindow()->show();
    ASSERT_EQ(MainWindow->menuBar()->actions().first()->text(), QString("&Datei"));
    const QStringList faults = walkEveryMenuBar(makeWav("ton.wav"), makeMidi("stufen.mid"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The audio window opens wide enough for its whole tool bar: at its first
// size no control of the bar is behind the bar's extension button, for a
// mono and a stereo file (which shows the channel buttons too), on an
// English and a German desktop with text a quarter larger, as on a 120 dpi
// screen. Each language runs in a process of its own.
TEST_F(MainWindowTest, TheAudioWindowOpensWithItsWholeToolBarInReach)
{
    if (!isChild("RUVO_TEST_AUDIO_TOOLBAR")) {
        passesInItsOwnProcess("RUVO_TEST_AUDIO_TOOLBAR", {"LC_ALL=en_US.UTF-8", "LANG=en_US.UTF-8"});
        passesInItsOwnProcess("RUVO_TEST_AUDIO_TOOLBAR",
                              {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "RUVO_TEST_AUDIO_TOOLBAR_GERMAN=1"});
        return;
    }
    const bool german = isChild("RUVO_TEST_AUDIO_TOOLBAR_GERMAN");
    if (german) {
        ASSERT_NO_FATAL_FAILURE(takeTheDesktopsGerman());
    }
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    QApplication::setFont(font);
    makeMainWindow()->show();

    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 22050 * 12; ++i) {
        stereo.push_back(static_cast<std::int16_t>((i % 100) * 100));
        stereo.push_back(static_cast<std::int16_t>((i % 60) * 150));
    }
    synth::writeWav16(dir + "stereo.wav", stereo, 22050, 2);
    const struct
    {
        std::string path;
        const char* end;
    } files[] = {{makeWav("mono.wav", 2.5), german ? "2,500" : "2.500"}, {dir + "stereo.wav", german ? "12,000" : "12.000"}};
    for (const auto& [path, end] : files) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(MDIFactory::showWindow(path, false));
        ASSERT_EQ(TMainWindow::MDI.getWindows().size(), 1u);
        auto* window = qobject_cast<TChildW*>(*TMainWindow::MDI.getWindows().begin());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        auto* bar = window->findChild<QToolBar*>("toolbar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(window->findChild<QDoubleSpinBox*>("EndPosSpin")->text(), end)
            << "the desktop's decimal mark";
        QStringList hidden;
        for (QAction* action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            QWidget* control = bar->widgetForAction(action);
            if (!control || !control->isVisible() || !bar->rect().contains(control->geometry()))
                hidden << (action->objectName().isEmpty() && control ? control->objectName() : action->objectName());
        }
        auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_FALSE(extension && extension->isVisible()) << "the extension button shows";
        EXPECT_TRUE(hidden.isEmpty()) << "window " << window->width() << " px wide, behind the extension button: "
                                      << hidden.join(", ").toStdString();
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return TMainWindow::MDI.getWindows().empty();
        }));
    }
}

// On a German desktop the interface is German through and through: the
// shortcuts in the menus ("Strg+O"), Qt's own file dialog and the menu of a
// text field, the months of the news, and the close question.
TEST_F(MainWindowTest, AGermanDesktopGetsQtsOwnTextsNewsDatesAndQuestionsInGerman)
{
    if (!isChild("RUVO_TEST_GERMAN_DESKTOP")) {
        passesInItsOwnProcess("RUVO_TEST_GERMAN_DESKTOP", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
        return;
    }
    ASSERT_NO_FATAL_FAILURE(takeTheDesktopsGerman());
    makeMainWindow()->show();
    EXPECT_EQ(action("doOpenFile")->shortcut().toString(QKeySequence::NativeText), QString("Strg+O"));

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QString("Suchen in:"));
    QLineEdit field;
    std::unique_ptr<QMenu> fieldMenu(field.createStandardContextMenu());
    QStringList entries;
    for (QAction* entry : fieldMenu->actions())
        entries << entry->text();
    EXPECT_FALSE(entries.contains("&Undo")) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.filter("Rückgängig").size() == 1) << entries.join(", ").toStdString();

    TNewsList news;
    ASSERT_TRUE(news.parseFrom("<rss><channel><pubDate>1 Oct 2020 10:00:00</pubDate><item><pubDate>2 Oct 2020 "
                               "10:00:00</pubDate><title>t</title></item></channel></rss>"));
    EXPECT_TRUE(TNewsForm::newsHtml(news).contains(QString("<b>02. Okt. 2020</b>")))
        << TNewsForm::newsHtml(news).toStdString();

    auto notes = std::make_shared<TNotes>();
    notes->InsertNote(0, 11025, 45, 0, 0, 1, 1);
    std::shared_ptr<TMidData> document;
    TMidData::New(nullptr, notes, nullptr, "melodie", document);
    MDIFactory::showWindow(document);
    answers.messageAnswers.push_back(QMessageBox::No);
    document->window->close();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text.toStdString(), "Nicht gespeichert \"melodie.mid\" #1 speichern?");
}

// In German the program's own presets are listed by German names and load
// the presets they stand for, a transcription's MIDI file says in German
// what made it, and the equalizer writes a note's frequency with a comma.
TEST_F(MainWindowTest, AGermanDesktopGetsPresetNamesTheTranscriptionNoteAndNumbersInGerman)
{
    if (!isChild("RUVO_TEST_GERMAN_WORDS")) {
        passesInItsOwnProcess("RUVO_TEST_GERMAN_WORDS", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
        return;
    }
    ASSERT_NO_FATAL_FAILURE(takeTheDesktopsGerman());

    const std::string section = ruvo::filetypes::RecognitionPresetDir;
    QDir(SystemFolders::getSpecificSettingsFolder(section).toQString()).removeRecursively();
    TPresetFrame::copyPresetsIfNeeded(section);
    QWidget host;
    auto* combo = new QComboBox(&host);
    halgdat parameters;
    TPresetFrame bar(&host, nullptr, nullptr, nullptr, nullptr, combo);
    bar.setXMLSettingData(&parameters);
    bar.setPresetSection(section);
    bar.setFileExtension(ruvo::filetypes::RecognitionPreset.extension);
    bar.setPresetTypeName(ruvo::filetypes::RecognitionPreset.description);
    bar.Init();
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed << combo->itemText(i);
    EXPECT_EQ(listed, (QStringList{"", "Gesang", "Klavier", "Schlagzeug", "Standard"}));
    struct Chosen
    {
        const char* shown;
        int method;
    };
    for (const Chosen& c : {Chosen{"Gesang", 3}, Chosen{"Schlagzeug", 9}, Chosen{"Standard", 10}}) {
        combo->setCurrentIndex(combo->findText(c.shown));
        EXPECT_EQ(int(parameters.Pitch_Method), c.method) << c.shown;
    }

    std::shared_ptr<TNotes> notes;
    Notes::createNewNotes(halgdat(), notes);
    notes->InsertNote(0, 11025, 45, 0, 0, 1, 1);
    std::shared_ptr<TMidData> document;
    TMidData::New(nullptr, notes, nullptr, "melodie", document);
    const std::string path = dir + "melodie.mid";
    document->saveAs(hfilename(path));
    TNotes read;
    ASSERT_EQ(MIDIParser::importmid(read, hfilename(path)), MIDIParser::RESULT_OK);
    EXPECT_EQ(read.copyright, "Transkribiert mit RUVO");

    TEquaForm equalizer(nullptr);
    equalizer.CapReport(0);
    EXPECT_EQ(equalizer.findChild<QLabel*>("NoteFreqLbl")->text(), QString("32,7"));
}

// A FLAC and a FLAC in Ogg made by the flac program, each with zeros in the
// middle of its bytes, opened with File > Open: the audio window says the
// damage once, in one box, within a second of where the flac program's
// audio first differs from its audio of the intact file; a batch of the
// FLAC says the same place in its closing note. A FLAC of only its header
// (its first 42 bytes) is said to hold no audio, opened and in a batch.
// (checkDamageIsSaid, in English here and in German in a process of its own
// below.)
void MainWindowTest::checkDamageIsSaid(const DamageWords& words)
{
    makeMainWindow()->show();
    synth::writeWav16(dir + "tone.wav", synth::noisyToneStereo(44100, 12 * 44100), 44100, 2);
    const QLocale locale;
    std::string batchLine;
    for (const char* kind : {"flac", "oga"}) {
        SCOPED_TRACE(kind);
        const std::string intact = dir + "intact." + kind, path = dir + "damaged." + kind;
        const std::string bytes = encodeFlac(dir + "tone.wav", intact, std::string(kind) == "oga" ? "--ogg" : "");
        ASSERT_FALSE(bytes.empty());
        writeFile(path, damagedBytes(bytes, bytes.size() / 2, 16384));
        int rate = 0, channels = 0;
        const std::vector<short> theirs = referenceDecoding(path, &rate, &channels);
        const double place = firstDifference(theirs, referenceDecoding(intact), channels, rate);

        answers.messages.clear();
        answers.fileAnswers.push_back({QString::fromStdString(path)});
        action("doOpenFile")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }));
        settle();
        ASSERT_EQ(openDocuments(), std::vector<std::string>({"damaged." + std::string(kind)}));
        ASSERT_EQ(answers.messages.size(), 1u) << "one box";
        EXPECT_EQ(answers.messages[0].title.toStdString(), words.boxTitle);
        const std::string text = answers.messages[0].text.toStdString();
        ASSERT_EQ(text.substr(0, std::strlen(words.header)), words.header);
        const std::string line = text.substr(std::strlen(words.header));
        EXPECT_EQ(line.find('\n'), std::string::npos) << "said once: " << line;
        ASSERT_EQ(line.substr(0, std::strlen(words.at)), words.at) << line;
        const std::size_t unit = line.find(words.stretch);
        ASSERT_NE(unit, std::string::npos) << line;
        bool number = false;
        const double said = locale.toDouble(QString::fromStdString(
                                                line.substr(std::strlen(words.at), unit - std::strlen(words.at))),
                                            &number);
        EXPECT_TRUE(number) << line;
        EXPECT_NEAR(said, place, 1.0) << line;
        if (std::string(kind) == "flac")
            batchLine = line;
        TMDIChild::noToAll = true;
        TMainWindow::MDI.tryCloseAllWindows();
        settle();
        TMDIChild::noToAll = false;
    }

    // Files in which no audio can be read: said by what they hold after
    // their headers, opened and in a batch.
    const std::string flac = readText(dir + "intact.flac"), ogg = readText(dir + "intact.oga");
    const std::size_t flacHeaders = headersEnd(flac, "flac"), oggHeaders = headersEnd(ogg, "oga");
    const struct
    {
        std::string name, bytes;
        const char* said;
    } holdNoAudio[] = {
        {"header.flac", flac.substr(0, 42), words.noAudio},
        {"metadata.flac", flac.substr(0, flacHeaders), words.noAudio},
        {"cut.flac", flac.substr(0, flacHeaders + 300), words.cutShort},
        {"zeroed.flac", damagedBytes(flac, flacHeaders, flac.size()), words.unreadable},
        {"noise.flac", damagedBytes(flac, flacHeaders, flac.size(), true), words.unreadable},
        {"cut.oga", ogg.substr(0, oggHeaders + 300), words.cutShort},
        {"zeroed.oga", damagedBytes(ogg, oggHeaders, ogg.size()), words.unreadable},
    };
    for (const auto& file : holdNoAudio) {
        SCOPED_TRACE(file.name);
        writeFile(dir + file.name, file.bytes);
        answers.messages.clear();
        answers.fileAnswers.push_back({QString::fromStdString(dir + file.name)});
        action("doOpenFile")->trigger();
        settle();
        EXPECT_TRUE(openDocuments().empty());
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].title.toStdString(), words.errorTitle);
        EXPECT_EQ(answers.messages[0].text.toStdString(), dir + file.name + ":\n" + file.said);
    }
    const std::string out = dir + "out";
    ASSERT_TRUE(hfile::makePath(hfilename(out)));
    halgdat parameters;
    const dlgshell::TBatchOutcome outcome =
        a2mProcess::batchProcess({hfilename(dir + "damaged.flac")}, hfilename(out), true, false, parameters);
    const std::string note =
        TBatchConvertForm::outcomeText(outcome, 1, QString::fromStdString(out)).toStdString();
    const std::string end = std::string("\n\n") + words.batchHeading + "\n" + dir + "damaged.flac:\n" + batchLine;
    ASSERT_GE(note.size(), end.size());
    EXPECT_EQ(note.substr(note.size() - end.size()), end) << note;

    // A FLAC of 140,000 frames of 16 samples with every other frame's
    // header spoilt: more damaged stretches than a decoder keeps. The box
    // lists eight places and says how many more there are at least.
    std::vector<std::int16_t> noise(16 * 140000);
    std::mt19937 random(5);
    for (std::int16_t& sample : noise)
        sample = static_cast<std::int16_t>(static_cast<int>(random() % 601) - 300);
    synth::writeWav16(dir + "noise.wav", noise, 8000, 1);
    std::string frames = encodeFlac(dir + "noise.wav", dir + "frames.flac", "-0 -b 16 --lax");
    ASSERT_FALSE(frames.empty());
    std::size_t headers = 0;
    for (std::size_t at = headersEnd(frames, "flac"); at + 5 < frames.size(); ++at)
        if (frames[at] == '\xFF' && frames[at + 1] == '\xF8' && headers++ % 2 == 1)
            frames[at + 4] = static_cast<char>(~frames[at + 4]);
    writeFile(dir + "spoilt.flac", frames);
    answers.messages.clear();
    answers.fileAnswers.push_back({QString::fromStdString(dir + "spoilt.flac")});
    action("doOpenFile")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 60000));
    settle();
    ASSERT_EQ(answers.messages.size(), 1u);
    const QStringList lines = answers.messages[0].text.split('\n');
    ASSERT_EQ(lines.size(), 10) << lines.join('\n').toStdString();
    const std::string last = lines.last().toStdString();
    ASSERT_EQ(last.substr(0, std::strlen(words.atLeast)), words.atLeast) << last;
    const std::size_t count = std::stoul(last.substr(std::strlen(words.atLeast)));
    EXPECT_GE(count, pal::kMostDamagedStretches - 8) << last;
    EXPECT_EQ(last.substr(std::strlen(words.atLeast) + std::to_string(count).size()), words.more) << last;
    TMDIChild::noToAll = true;
    TMainWindow::MDI.tryCloseAllWindows();
    settle();
    TMDIChild::noToAll = false;

    // The files of no audio in a batch: each skipped with its reason.
    for (const auto& file : holdNoAudio) {
        SCOPED_TRACE(file.name);
        answers.messages.clear();
        answers.messageAnswers.push_back(QMessageBox::Yes);
        const dlgshell::TBatchOutcome skipped =
            a2mProcess::batchProcess({hfilename(dir + file.name)}, hfilename(out), true, false, parameters);
        ASSERT_EQ(skipped.skipped.size(), 1u);
        EXPECT_EQ(skipped.skipped[0].second, file.said);
        ASSERT_EQ(answers.messages.size(), 1u);
        const std::string question = answers.messages[0].text.toStdString();
        EXPECT_NE(question.find(dir + file.name), std::string::npos) << question;
        EXPECT_NE(question.find(std::string(":\n") + file.said + "\n"), std::string::npos) << question;
    }
}

TEST_F(MainWindowTest, DamageInsideAudioFilesIsSaidOnceWhereItIs)
{
    checkDamageIsSaid(kEnglishDamage);
}

TEST_F(MainWindowTest, DamageInsideAudioFilesIsSaidOnceWhereItIsInGerman)
{
    if (!isChild("RUVO_TEST_GERMAN_DAMAGE")) {
        passesInItsOwnProcess("RUVO_TEST_GERMAN_DAMAGE", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
        return;
    }
    ASSERT_NO_FATAL_FAILURE(takeTheDesktopsGerman());
    checkDamageIsSaid(kGermanDamage);
}

// The audio open dialog the start-up wizard's Browse opens (no folder of
// its own yet) starts in the desktop folder; on a desktop without that
// folder, in the folder above it. Its name field is empty either way: the
// person types a name, not after "Desktop".
TEST_F(MainWindowTest, TheWizardsBrowseStartsInAFolderWithAnEmptyName)
{
    ui::setFileDialogHandler({});
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_FALSE(desktop.isEmpty());
    QDir(desktop).removeRecursively();
    QString shownName = "none shown";
    QString shownFolder;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        auto* name = box->findChild<QLineEdit*>("fileNameEdit");
        shownName = name ? name->text() : QString("no name field");
        shownFolder = box->directory().absolutePath();
        box->reject();
    });
    look.start(10);
    const struct
    {
        bool made;
        QString folder;
    } cases[] = {{false, QFileInfo(desktop).absolutePath()}, {true, desktop}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        if (c.made) {
            ASSERT_TRUE(QDir().mkpath(desktop));
        }
        shownName = "none shown";
        EXPECT_TRUE(TGenUtil::executeWavOpenDialog(nullptr, hfilename()).isEmpty());
        EXPECT_EQ(shownName, QString());
        EXPECT_EQ(QFileInfo(shownFolder).canonicalFilePath(), QFileInfo(c.folder).canonicalFilePath());
    }
}

TEST_F(MainWindowTest, CommandsReachTheirTargets)
{
    makeMainWindow();
    // The web commands hand their links to the desktop's open program,
    // which the test environment records (two detached runs: either order).
    std::remove(std::getenv("RUVO_OPEN_LOG"));
    QTest::qWait(0);
    action("doActUserForum1")->trigger();
    action("doActWebSite1")->trigger();
    std::vector<std::string> opened = ruvo::test::waitForOpenLog(2);
    std::sort(opened.begin(), opened.end());
    ASSERT_EQ(opened.size(), 2u);
    const std::string site = std::string(Links::Company) + "?ref=" + Version::ProgramID + "&language=";
    EXPECT_EQ(opened[0], std::string(Links::Forum)) << "the forum link goes without information";
    EXPECT_EQ(opened[1].compare(0, site.size(), site), 0) << opened[1] << " lacks the link information";
    // Help Topics and Features open their topics in the help window.
    action("doActFeatures1")->trigger();
    ASSERT_NE(help::helpWindow(), nullptr);
    EXPECT_TRUE(help::helpWindow()->browser()->source().toString().contains("features"));
    action("doHelpShow")->trigger();
    EXPECT_TRUE(help::helpWindow()->browser()->source().toString().contains("mainwindow"));
    help::cleanup();
    // A status tip sent to the services lands in the status bar.
    Application::showStatusTip("Transcribing");
    EXPECT_EQ(MainWindow->statusBar()->currentMessage(), QString("Transcribing"));
    // Open: the chosen file opens, and its folder is remembered.
    const std::string midi = makeMidi("opened.mid");
    answers.fileAnswers.push_back({QString::fromStdString(midi)});
    action("doOpenFile")->trigger();
    EXPECT_EQ(openDocuments(), std::vector<std::string>({"opened.mid"}));
    std::string folder;
    EXPECT_TRUE(TSettings().readString("openDialog", folder));
    EXPECT_TRUE(hfilename(folder).isEqualTo(hfilename(dir)));
    // With a document window active the document commands are enabled.
    settle();
    EXPECT_TRUE(action("doCloseFile")->isEnabled());
    action("doCloseFile")->trigger();
    settle();
    EXPECT_TRUE(openDocuments().empty());
    EXPECT_FALSE(action("doCloseFile")->isEnabled());
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(MainWindowTest, RecentFilesFollowTheStoredList)
{
    // Nothing stored: Reopen is disabled and every entry hidden.
    makeMainWindow();
    EXPECT_FALSE(menu("dxReopenBarSubItem")->isEnabled());
    EXPECT_TRUE(visibleRecentTexts().isEmpty());

    // A gap at key "3": three entries, numbered as their mnemonics.
    storeRecent({"/m/a.mid/", "/m/b.mid", "/m/c.mid", "", "/m/e.mid"});
    MainWindow->UpdateRecentFiles();
    EXPECT_TRUE(menu("dxReopenBarSubItem")->isEnabled());
    EXPECT_EQ(visibleRecentTexts(), QStringList({"&1 /m/a.mid/", "&2 /m/b.mid", "&3 /m/c.mid"}));
    EXPECT_EQ(MainWindow->recentFileAction(1)->data().toString(), QString("/m/b.mid"));

    // The first again (a trailing separator makes no difference): nothing is
    // written, so key "0" keeps its stored form.
    AddToMRUList("/m/a.mid");
    EXPECT_EQ(recentKeys(4), std::vector<std::string>({"/m/a.mid/", "/m/b.mid", "/m/c.mid", "-", "/m/e.mid"}));

    // The third becomes first; the next addition writes keys "0" to "3", so
    // the old key "4" is read again as the fifth entry.
    AddToMRUList("/m/c.mid");
    EXPECT_EQ(recentKeys(4), std::vector<std::string>({"/m/c.mid", "/m/a.mid/", "/m/b.mid", "-", "/m/e.mid"}));
    AddToMRUList("/m/d.mid");
    EXPECT_EQ(recentKeys(4),
              std::vector<std::string>({"/m/d.mid", "/m/c.mid", "/m/a.mid/", "/m/b.mid", "/m/e.mid"}));
    EXPECT_EQ(visibleRecentTexts().size(), 5);
    EXPECT_EQ(visibleRecentTexts().last(), QString("&5 /m/e.mid"));

    // Ten stored: the oldest goes to key "10", which is never read.
    TSettings().remove("Recent");
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("/m/" + std::to_string(i) + ".mid");
    storeRecent(ten);
    AddToMRUList("/m/new.mid");
    const std::vector<std::string> keys = recentKeys(10);
    EXPECT_EQ(keys[0], "/m/new.mid");
    EXPECT_EQ(keys[1], "/m/0.mid");
    EXPECT_EQ(keys[10], "/m/9.mid");
    EXPECT_EQ(visibleRecentTexts().size(), 10);
    EXPECT_EQ(visibleRecentTexts().last(), QString("&10 /m/8.mid"));

    // An "&" in a path is shown, not taken as a mnemonic.
    AddToMRUList("/m/Rock & Roll.mid");
    EXPECT_EQ(visibleRecentTexts().first(), QString("&1 /m/Rock && Roll.mid"));
    EXPECT_EQ(MainWindow->recentFileAction(0)->data().toString(), QString("/m/Rock & Roll.mid"));
}

TEST_F(MainWindowTest, RecentEntryOpensItsFileAndAMissingOneStays)
{
    const std::string midi = makeMidi("recent.mid");
    storeRecent({dir + "gone.mid", midi});
    makeMainWindow();
    MainWindow->recentFileAction(0)->trigger();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, QString("Error opening file"));
    EXPECT_TRUE(openDocuments().empty());
    MainWindow->recentFileAction(1)->trigger();
    EXPECT_EQ(openDocuments(), std::vector<std::string>({"recent.mid"}));
    // Opening it made it first; the missing file stays listed.
    EXPECT_EQ(recentKeys(1), std::vector<std::string>({midi, dir + "gone.mid"}));
}

TEST_F(MainWindowTest, WindowMenuListsTheDocumentWindows)
{
    makeMainWindow();
    ASSERT_TRUE(MDIFactory::showWindow(makeMidi("one.mid"), false));
    ASSERT_TRUE(MDIFactory::showWindow(makeMidi("two.mid"), false));
    settle();
    QMenu* windows = menu("MenuWindows");
    ASSERT_EQ(windows->actions().size(), 4);
    QAction* first = windows->actions()[2];
    QAction* second = windows->actions()[3];
    EXPECT_TRUE(first->text().endsWith("one.mid"));
    EXPECT_TRUE(second->text().endsWith("two.mid"));
    EXPECT_TRUE(first->isCheckable());

    // Closing one removes its entry; the other's title is refreshed when the
    // menu opens.
    auto* firstWindow = qobject_cast<TMDIChild*>(first->data().value<QObject*>());
    auto* secondWindow = qobject_cast<TMDIChild*>(second->data().value<QObject*>());
    ASSERT_NE(firstWindow, nullptr);
    firstWindow->close();
    settle();
    ASSERT_EQ(windows->actions().size(), 3);
    EXPECT_EQ(windows->actions()[2], second);
    ASSERT_TRUE(secondWindow->saveFile(hfilename(dir + "Salt & Pepper.mid")));
    emit windows->aboutToShow();
    EXPECT_TRUE(second->text().endsWith("Salt && Pepper.mid")) << second->text().toStdString();
    ASSERT_TRUE(MDIFactory::showWindow(makeMidi("R&B.mid"), false));
    settle();
    ASSERT_EQ(windows->actions().size(), 4);
    EXPECT_TRUE(windows->actions()[3]->text().endsWith("R&&B.mid"));
    qobject_cast<TMDIChild*>(windows->actions()[3]->data().value<QObject*>())->close();
    settle();

    // A document window's copy of the menu shares the same entries.
    QMenu copy;
    MainWindow->onChildWindowListShow(&copy);
    EXPECT_EQ(copy.actions(), windows->actions());
    // Minimize All.
    action("doActWindowMinimizeItem")->trigger();
    EXPECT_TRUE(secondWindow->isMinimized());
}

// Drops on the real main window, as a drag from a file manager brings
// them: what opens opens, and one message says what did not with its
// reason. A single file that does not open gets the very box File > Open
// shows for it.
TEST_F(MainWindowTest, DroppedFilesOpenAndWhatDidNotIsSaidOnce)
{
    makeMainWindow();
    MainWindow->show();
    // Random bytes under an audio file's name.
    const std::string junk = dir + "junk.wav";
    {
        std::string bytes(4096, '\0');
        unsigned state = 77;
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
        writeFile(junk, bytes);
    }
    const std::string preset = dir + "Piano.rvset";
    halgdat().writeToXMLFile(preset);
    const std::string missing = dir + "missing.wav";
    const std::string wav = makeWav("dropped.wav");
    const std::string second = makeWav("second.wav");
    const auto url = [](const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); };
    // Drops `urls` as the window system does (enter, then drop) and waits
    // until the drop's files were tried: `opened` windows, and a message
    // when one is `said`.
    const auto drop = [&](const QList<QUrl>& urls, std::size_t opened, bool said) {
        answers.messages.clear();
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(MainWindow, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MainWindow, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(event.dropAction(), Qt::CopyAction) << "the dropped files stay where they are";
        EXPECT_TRUE(QTest::qWaitFor([&] { return openDocuments().size() == opened && answers.messages.empty() != said; }));
        settle();
    };

    // File > Open of the junk, then the same file dropped: the same box.
    answers.fileAnswers.push_back({QString::fromStdString(junk)});
    action("doOpenFile")->trigger();
    ASSERT_EQ(answers.messages.size(), 1u);
    const ui::MessageRequest opened = answers.messages[0];
    EXPECT_EQ(opened.text.toStdString(), junk + ":\nNot an audio file");
    for (const std::string& path : {junk, preset, dir, missing}) {
        SCOPED_TRACE(path);
        drop({url(path)}, 0, true);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.messages[0].title, "Error opening file");
        EXPECT_EQ(answers.messages[0].parent, MainWindow);
        if (path == junk) {
            EXPECT_EQ(answers.messages[0].text, opened.text);
        }
    }
    EXPECT_EQ(answers.messages[0].text.toStdString(), missing + ":\nFile does not exist");
    EXPECT_TRUE(openDocuments().empty());

    // Several at once: what opens opens, the rest in one message, in the
    // order dropped; a second audio file waits for the first to be closed.
    drop({url(dir), QUrl("https://www.example.org/a.wav"), url(junk), url(wav), url(preset), url(second)}, 1, true);
    EXPECT_EQ(openDocuments(), std::vector<std::string>({"dropped.wav"}));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, "Error opening file");
    const std::string folder = dir.substr(0, dir.size() - 1);
    EXPECT_EQ(answers.messages[0].text.toStdString(),
              "These dropped files were not opened:\n" + folder + ": This is a folder, not a file\n"
                  + junk + ": Not an audio file\n" + preset + ": Unknown file type\n" + second
                  + ": passed over: one audio file is opened at a time");

    // Only what opens: no message.
    const std::string midi = makeMidi("dropped.mid");
    drop({url(midi)}, 2, false);
    EXPECT_EQ(openDocuments(), std::vector<std::string>({"dropped.wav", "dropped.mid"}));
    EXPECT_TRUE(answers.messages.empty());

    // Only web links: the drag is refused.
    QMimeData web;
    web.setUrls({QUrl("https://www.example.org/a.wav")});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(MainWindow, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent ignored(QPointF(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(MainWindow, &ignored);
    EXPECT_FALSE(ignored.isAccepted());
    settle();
    EXPECT_TRUE(answers.messages.empty());
}

// A document window takes drops as the main window does, and Ctrl+W closes
// the active document window.
TEST_F(MainWindowTest, DocumentWindowsTakeDropsAndCtrlWClosesTheActiveOne)
{
    makeMainWindow();
    ASSERT_TRUE(MDIFactory::showWindow(makeMidi("first.mid"), false));
    settle();
    TMDIChild* first = MainWindow->MDI.getActiveWindow();
    ASSERT_NE(first, nullptr);
    const std::string wav = makeWav("dropped on a window.wav");
    EXPECT_TRUE(dropOn(first, {QUrl("https://www.example.org/a.wav"), fileUrls({wav}).front()}));
    settle();
    EXPECT_EQ(openDocuments(), std::vector<std::string>({"first.mid", "dropped on a window.wav"}));
    EXPECT_TRUE(answers.messages.empty());

    first->activate();
    QApplication::setActiveWindow(first);
    settle();
    ASSERT_EQ(MainWindow->MDI.getActiveWindow(), first);
    QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_EQ(openDocuments(), std::vector<std::string>({"dropped on a window.wav"}));
}

// Two audio files dropped while an audio window is open, on each kind of
// window: the question whether to close the open one is asked once, for the
// first file, over the window dropped on; the second file is passed over
// whatever the answer, and the message that says so opens over the window
// dropped on (over the new audio window when the drop replaced the audio
// window it fell on).
TEST_F(MainWindowTest, TwoAudioFilesDroppedAskOnceOverTheWindowDroppedOn)
{
    makeMainWindow();
    MainWindow->show();
    Data::Options.askToClosePreviousWave = true;
    const std::string open = makeWav("open.wav");
    const std::string midi = makeMidi("notes.mid");
    const std::string first = makeWav("first.wav");
    const std::string second = makeWav("second.wav");
    const QString question =
        "Only one Audio file may be opened at a time. Would you like to close the previous Audio file?";
    const QString passedOver = QString::fromStdString("These dropped files were not opened:\n" + second +
                                                      ": passed over: one audio file is opened at a time");
    enum Target { Main, Audio, Midi };
    const struct
    {
        const char* what;
        Target target;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"the main window, No", Main, QMessageBox::No},     {"the main window, Yes", Main, QMessageBox::Yes},
        {"the audio window, No", Audio, QMessageBox::No},   {"the audio window, Yes", Audio, QMessageBox::Yes},
        {"a MIDI window, No", Midi, QMessageBox::No},       {"a MIDI window, Yes", Midi, QMessageBox::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MDIFactory::showWindow(hfilename(open), false));
        ASSERT_TRUE(MDIFactory::showWindow(hfilename(midi), false));
        settle();
        QWidget* target = MainWindow;
        if (c.target == Audio)
            target = RUVOState->findWavWindow();
        else if (c.target == Midi)
            target = RUVOState->findWindow(hfilename(midi).expandAndCanonize());
        ASSERT_NE(target, nullptr);
        answers.messages.clear();
        answers.messageAnswers = {c.answer};
        ASSERT_TRUE(dropOn(target, fileUrls({first, second})));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.messages.size() >= 2; }));
        settle();

        ASSERT_EQ(answers.messages.size(), 2u);
        EXPECT_EQ(answers.messages[0].text, question);
        EXPECT_EQ(openDocuments(), c.answer == QMessageBox::Yes ? std::vector<std::string>({"notes.mid", "first.wav"})
                                                                : std::vector<std::string>({"open.wav", "notes.mid"}));
        QWidget* over = c.target == Audio && c.answer == QMessageBox::Yes ? RUVOState->findWavWindow() : target;
        EXPECT_EQ(answers.messages[0].parent, target);
        EXPECT_EQ(answers.messages[1].icon, QMessageBox::Information);
        EXPECT_EQ(answers.messages[1].text, passedOver);
        EXPECT_EQ(answers.messages[1].parent, over);

        TMDIChild::noToAll = true;
        MainWindow->MDI.tryCloseAllWindows();
        settle();
        TMDIChild::noToAll = false;
        ASSERT_TRUE(openDocuments().empty());
    }
}

// "Only one Audio file may be opened at a time ... close the previous Audio
// file?" Yes: the old audio window closes and the new one opens. The
// toolkit may then activate the closed window once more, after the new one
// became active (the window manager hands the focus back to the window the
// question belonged to): the new window stays the one in use, and Save,
// Save As and Close stay enabled for it.
TEST_F(MainWindowTest, ALateActivationOfTheClosedAudioWindowLeavesTheNewOneInUse)
{
    makeMainWindow();
    Data::Options.askToClosePreviousWave = true;
    ASSERT_TRUE(MDIFactory::showWindow(makeWav("old take.wav"), false));
    settle();
    const QPointer<TMDIChild> old = RUVOState->findWavWindow();
    ASSERT_TRUE(old);
    answers.messageAnswers = {QMessageBox::Yes};
    ASSERT_TRUE(MDIFactory::showWindow(makeWav("new take.wav"), false));
    TMDIChild* fresh = RUVOState->findWavWindow();
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh, old.data());
    // Shown and activated; the closed window is not deleted meanwhile (no
    // deferred deletion here, as in the question's own event loop).
    for (int i = 0; i < 20000 && MainWindow->MDI.getActiveWindow() != fresh; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(old) << "closed, not yet deleted";
    ASSERT_EQ(MainWindow->MDI.getActiveWindow(), fresh);
    EXPECT_TRUE(action("doSave")->isEnabled());

    QApplication::setActiveWindow(old);  // the late activation
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow->MDI.getActiveWindow() == fresh; }));
    EXPECT_TRUE(fresh->isActiveWindow());
    for (const char* name : {"doSave", "doSaveAs", "doCloseFile"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    settle();
    EXPECT_FALSE(old) << "deleted";
    EXPECT_EQ(MainWindow->MDI.getActiveWindow(), fresh);
}

// The start-up news fetch begins only after the start-up wizard has closed.
TEST_F(MainWindowTest, StartUpNewsWaitForTheWizard)
{
    makeMainWindow();
    QTcpServer silent;  // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSettings().writeString("NewsFeedAddress",
                            QStringLiteral("http://127.0.0.1:%1/feed").arg(silent.serverPort()).toStdString());
    QNetworkAccessManager network;
    NetworkAccessManager = &network;
    TNewsForm news(MainWindow);
    NewsForm = &news;
    Data::Options.showNews = true;
    Data::Options.startUpWithWizard = true;
    bool busyDuringWizard = true;
    answers.modalScripts.push_back([&](QDialog*) {
        busyDuringWizard = news.isBusy();
        return int(QDialog::Rejected);
    });
    MainWindow->onShowStartupWizard();
    EXPECT_TRUE(answers.modalScripts.empty()) << "the wizard ran";
    EXPECT_FALSE(busyDuringWizard);
    EXPECT_TRUE(news.isBusy()) << "the fetch starts once the wizard has closed";
    NewsForm = nullptr;
    NetworkAccessManager = nullptr;
    TSettings().remove("NewsFeedAddress");
}

TEST_F(MainWindowTest, OptionsSwitchIconSizeAndTheTemporaryFolder)
{
    makeMainWindow();
    Data::Options.largeIcons = true;
    Data::Options.tempFolder = dir;
    EXPECT_TRUE(SetOptions());
    EXPECT_EQ(toolBar()->iconSize(), QSize(32, 32));
    EXPECT_EQ(hfile::getTempDir().removeEndingPathSeparator().str(), hfilename(dir).removeEndingPathSeparator().str());
    Data::Options.largeIcons = false;
    Data::Options.tempFolder = dir + "does-not-exist";
    EXPECT_TRUE(SetOptions());
    EXPECT_EQ(toolBar()->iconSize(), QSize(24, 24));
    EXPECT_EQ(Data::Options.tempFolder, SystemFolders::getTempFolder().str());
    EXPECT_TRUE(answers.messages.empty());
}

// Shuts the MIDI outputs of this process down for good (the test runs in a
// process of its own under CTest).
TEST_F(MainWindowTest, FailedMidiDeviceIsShownAndTheTemporaryFolderIsStillSet)
{
    // The MIDI system cannot start again once shut down: the test runs in a
    // child process, so that the tests after it in this program keep MIDI.
    auto body = [this] {
        std::string fault;
        auto check = [&fault](bool ok, const char* what) {
            if (!ok && fault.empty())
                fault = what;
        };
        makeMainWindow();
        check(NMidiOut::GetDeviceCount() >= 2u, "fewer than two MIDI outputs");
        // A paused playback on the built-in synthesiser; switching its device
        // reopens the output, which fails once the MIDI system is shut down.
        TNotes notes;
        notes.InsertNote(0, 22050, 45, 0, 0, 1, 1);
        PlayCallback player;
        MidiOut.Play(player, notes, true, 100, nullptr);
        NMidiOut::Shutdown();
        hfile::setTempDir(hfilename(dir));
        Data::Options.midiOutputDevice = NMidiOut::DeviceToName(1);
        Data::Options.tempFolder.clear();
        Data::Options.largeIcons = true;

        check(!SetOptions(), "the options were set");
        check(answers.messages.size() == 1u, "not one message");
        if (answers.messages.size() == 1u) {
            check(answers.messages[0].title == QString("Error setting Options"), "the message's title");
            check(!answers.messages[0].text.isEmpty(), "the message's text");
        }
        // The step before the failure was applied, and so was the temporary
        // folder: the system's, stored in the options.
        check(toolBar()->iconSize() == QSize(32, 32), "the icon size");
        check(hfile::getTempDir().removeEndingPathSeparator().str() ==
                  SystemFolders::getTempFolder().removeEndingPathSeparator().str(),
              "the temporary folder");
        check(Data::Options.tempFolder == SystemFolders::getTempFolder().str(), "the stored temporary folder");
        MidiOut.Stop(player);
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::_Exit(fault.empty() ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(MainWindowTest, F1OpensTheTopicOfTheNearestWidgetThatNamesOne)
{
    makeMainWindow();
    QDialog dialog(MainWindow);
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox("Group", &dialog);
    group->setProperty("HelpContext", "quickstart");
    auto* inner = new QVBoxLayout(group);
    auto* edit = new QLineEdit(group);
    inner->addWidget(edit);
    layout->addWidget(group);
    dialog.installEventFilter(MainWindow);
    edit->setFocus();

    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_NE(help::helpWindow(), nullptr);
    EXPECT_TRUE(help::helpWindow()->browser()->source().toString().contains("quickstart"));
    // Other keys pass: Escape still reaches the dialog and closes it, and
    // the help keeps its topic.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(help::helpWindow()->browser()->source().toString().contains("quickstart"));
    // F1 on the main window itself opens its own topic.
    QTest::keyClick(MainWindow, Qt::Key_F1);
    EXPECT_TRUE(help::helpWindow()->browser()->source().toString().contains("mainwindow"));
    help::cleanup();
}

}  // namespace
}  // namespace ruvo::test

namespace ruvo::test {
namespace {

// The temporary folder of the options is checked as the default one is: a
// folder someone else owns, one others may change, or a link is not used
// (and the person is told); a private folder of ours is.
TEST_F(MainWindowTest, ATemporaryFolderOthersControlIsNotUsed)
{
    makeMainWindow();
    const std::string system = SystemFolders::getTempFolder().removeEndingPathSeparator().str();
    const auto used = [] { return hfile::getTempDir().removeEndingPathSeparator().str(); };
    const std::string mine = dir + "mine";
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    const std::string open = dir + "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ::chmod(open.c_str(), 0777);
    const std::string link = dir + "link";
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    std::vector<std::string> refused = {open, link};
    const std::string theirs = dir + "theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    if (::chown(theirs.c_str(), 4242, 4242) == 0)
        refused.push_back(theirs);

    for (const std::string& folder : refused) {
        answers.messages.clear();
        Data::Options.tempFolder = folder;
        SetOptions();
        EXPECT_EQ(used(), system) << folder;
        EXPECT_EQ(Data::Options.tempFolder, SystemFolders::getTempFolder().str());
        ASSERT_EQ(answers.messages.size(), 1u) << folder;
        EXPECT_TRUE(answers.messages[0].text.startsWith(QString::fromStdString("The temporary folder " + folder + " is not used")))
            << answers.messages[0].text.toStdString();
    }
    answers.messages.clear();
    Data::Options.tempFolder = mine;
    EXPECT_TRUE(SetOptions());
    EXPECT_EQ(used(), mine);
    EXPECT_TRUE(answers.messages.empty());
}

// Logging out: where the session lets the program ask, each unsaved
// document is asked about (Cancel asks the session not to end, Yes saves);
// where it does not, nothing is asked and a take stays for the next start.
TEST_F(MainWindowTest, LoggingOutAsksOrKeepsTheTakes)
{
    makeMainWindow();
    hfile::setTempDir(hfilename(dir));
    const hfilename recording = hfile::createTemporary("Record", "wav");
    synth::writeWav16(recording.str(), synth::TSignal(0.25));
    std::shared_ptr<TWavData> take;
    TWavData::New(recording, take, true);
    ASSERT_TRUE(MDIFactory::showWavWindow(take));

    answers.messageAnswers = {QMessageBox::Cancel};
    EXPECT_FALSE(MainWindow->commitSession(true));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.startsWith("Save ")) << answers.messages[0].text.toStdString();

    answers.messages.clear();
    EXPECT_TRUE(MainWindow->commitSession(false));
    EXPECT_TRUE(answers.messages.empty()) << "nobody may be asked";
    EXPECT_TRUE(hfile::exists(recording));
    EXPECT_EQ(openDocuments().size(), 1u) << "nothing is closed";

    answers.messageAnswers = {QMessageBox::Yes};
    answers.fileAnswers.push_back({QString::fromStdString(dir + "kept.wav")});
    EXPECT_TRUE(MainWindow->commitSession(true));
    EXPECT_TRUE(hfile::exists(dir + "kept.wav"));
    EXPECT_FALSE(hfile::exists(recording));
}

// Note Naming chosen in the Options: the equalizer names its notes so from
// its first opening after, and at once while it is open: the Scale Mask's
// note row, the Key list (with the flat name after the sharp one) and the
// note under the piano.
TEST_F(MainWindowTest, TheEqualizerNamesItsNotesAsNoteNamingSaysFromItsFirstOpening)
{
    EquaForm = new TEquaForm(nullptr);
    makeMainWindow()->show();
    // As the start-up binds them (its first showing of a main window in the
    // process binds the equalizer).
    EqualizerModule.init(nullptr);
    OptionsManager::applyOptions = [] { return SetOptions(); };
    auto choose = [this](const char* naming) {
        answers.modalScripts.push_back([naming](QDialog* d) {
            d->setResult(-1);
            d->show();
            QTest::mouseClick(d->findChild<QRadioButton*>(naming), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
            return d->result();
        });
        action("doGeneralOptions")->trigger();
    };
    // The names the dialog shows for the steps A, A#/Bb and B of C major,
    // and the key list's rows of those notes.
    auto shown = [] {
        QStringList names;
        for (int step : {9, 10, 11})
            names << EquaForm->findChild<QLabel*>(QStringLiteral("KeyLbl%1").arg(step))->text();
        auto* keys = EquaForm->findChild<QComboBox*>("KeyCBox");
        for (int row : {9, 10, 11})
            names << keys->itemText(row);
        names << EquaForm->findChild<QLabel*>("NoteNameLbl")->text();
        return names.join(' ');
    };
    const QString bNaming = "A A# B A A#/Bb B C", hNaming = "A B H A B H C";

    choose("RBUseBforSi");
    ASSERT_FALSE(getUseNoteforSi());
    action("doShowEqualizer")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(EquaForm));
    EXPECT_EQ(shown(), bNaming) << "the first opening after the change";
    choose("RBUseHforSi");
    EXPECT_EQ(shown(), hNaming) << "while it is open";
    EquaForm->hide();
    choose("RBUseBforSi");
    action("doShowEqualizer")->trigger();
    EXPECT_EQ(shown(), bNaming);
    EquaForm->hide();

    OptionsManager::applyOptions = nullptr;
    delete EquaForm;
    EquaForm = nullptr;
    EqualizerModule.reset();
    setUseNoteforSi(true);
}

// On a German desktop a device that fails is said in German with what to
// do, and where that is the whole way to the devices' page, once for each
// failure: Play in an audio window on an ALSA output that went away while
// the program ran, and, on a virtual output and input that offer no sample
// rate, Play in an audio window, Play in a MIDI window (the built-in
// synthesizer plays on that output) and Record in the recorder.
TEST_F(MainWindowTest, AGermanDesktopIsToldInGermanWhatFailedOfADeviceAndWhatToDo)
{
    if (!isChild("RUVO_TEST_GERMAN_DEVICES")) {
        passesInItsOwnProcess("RUVO_TEST_GERMAN_DEVICES", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
        return;
    }
    ASSERT_NO_FATAL_FAILURE(takeTheDesktopsGerman());
    const QString outputFails = QString::fromUtf8(
        "Der Audioausgang kann nicht geöffnet werden: Vielleicht benutzt ihn ein anderes Programm, oder er ist "
        "nicht mehr vorhanden. Schließen Sie dieses Programm, oder wählen Sie unter Optionen, Allgemeine Optionen, "
        "Geräte einen anderen Audioausgang.");
    const QString playbackError = "Fehler bei der Audiowiedergabe";
    auto playAll = [](TMDIChild* window) {
        QTest::mouseClick(window->findChild<QToolBar*>("toolbar")->widgetForAction(
                              window->findChild<QAction*>("doPlayAll")),
                          Qt::LeftButton);
    };

    {
        // An ALSA output chosen in the options, gone from ALSA's
        // configuration while the audio window is open.
        const std::string config = dir + "asound.conf";
        writeFile(config, "pcm.first { type null hint { show on description \"First null\" } }\n"
                          "pcm.second { type null hint { show on description \"Second null\" } }\n");
        ScopedEnv alsa("ALSA_CONFIG_PATH", config.c_str());
        ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
        AudioDevices_ns::updateAudioDeviceList();
        Data::Options.audioOutputDevice = "Second null";
        makeMainWindow()->show();
        ASSERT_TRUE(MDIFactory::showWindow(makeWav("ton.wav", 1.0), false));
        TMDIChild* audio = RUVOState->findWavWindow();
        ASSERT_NE(audio, nullptr);
        // A new file (ALSA reads its configuration again when the file is
        // another one).
        writeFile(config + ".new", "pcm.first { type null hint { show on description \"First null\" } }\n");
        ASSERT_EQ(std::rename((config + ".new").c_str(), config.c_str()), 0);
        playAll(audio);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].title, playbackError);
        EXPECT_EQ(answers.messages[0].text, outputFails);
        TMDIChild::noToAll = true;
        TMainWindow::MDI.tryCloseAllWindows();
        settle();
        TMDIChild::noToAll = false;
        delete MainWindow;
        MainWindow = nullptr;
        Application::setMainWindowServices(nullptr);
    }

    ScopedEnv noRates("RUVO_VIRTUAL_RATES", "");
    AudioDevices_ns::updateAudioDeviceList();
    audio::devices::initialize();  // the inputs of the virtual backend
    Data::Options.audioOutputDevice = "Virtual Output";
    makeMainWindow()->show();
    answers.messages.clear();
    ASSERT_TRUE(MDIFactory::showWindow(makeWav("ton.wav", 1.0), false));
    playAll(RUVOState->findWavWindow());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, playbackError);
    EXPECT_EQ(answers.messages[0].text, outputFails);

    ASSERT_TRUE(MDIFactory::showWindow(makeMidi("stufen.mid"), false));
    TMDIChild* midi = nullptr;
    for (TMDIChild* window : TMainWindow::MDI.getWindows())
        if (window != RUVOState->findWavWindow())
            midi = window;
    ASSERT_NE(midi, nullptr);
    midi->findChild<QAction*>("doPlay")->trigger();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].title, "Fehler bei der MIDI-Wiedergabe");
    EXPECT_EQ(answers.messages[1].text,
              QString::fromUtf8("Der Audioausgang des integrierten Synthesizers kann nicht geöffnet werden: "
                                "Vielleicht benutzt ihn ein anderes Programm, oder er ist nicht mehr vorhanden. "
                                "Schließen Sie dieses Programm, oder wählen Sie unter Optionen, Allgemeine "
                                "Optionen, Geräte einen anderen Audioausgang oder MIDI-Ausgang."));

    // Twice: the recorder opened again says nothing of the last failure.
    WaveRecForm = new TWaveRecForm(MainWindow);
    for (unsigned time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        answers.messages.clear();
        answers.modalScripts.push_back([](QDialog* d) {
            d->setResult(-1);
            d->show();
            d->findChild<QAction*>("doRecord")->trigger();
            d->reject();
            return d->result();
        });
        action("doRecordWave")->trigger();
        ASSERT_EQ(answers.messages.size(), 1u) << answers.messages[0].title.toStdString();
        EXPECT_EQ(answers.messages[0].title, "Aufnahme vorbereiten");
        EXPECT_EQ(answers.messages[0].text,
                  QString::fromUtf8("Der Audioeingang kann nicht geöffnet werden: Vielleicht benutzt ihn ein "
                                    "anderes Programm, oder er ist nicht mehr vorhanden. Schließen Sie dieses "
                                    "Programm, oder wählen Sie unter Optionen, Allgemeine Optionen, Geräte einen "
                                    "anderen Audioeingang."));
    }
    delete WaveRecForm;
}

}  // namespace
}  // namespace ruvo::test
