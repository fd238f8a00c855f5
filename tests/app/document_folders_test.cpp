// SPDX-License-Identifier: GPL-3.0-or-later
// Where the file questions start, in the toolkit's real dialogs: those about
// the user's documents (Save As of a MIDI window, File > Open) among the
// documents, whatever the questions about the program's own presets (the
// recognition and equalizer presets' Import and Export) showed or saved,
// and those about presets in the presets' folders, wherever documents went.
#include <algorithm>
#include <functional>
#include <memory>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "app/childm.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "foundation/systemfolders.h"
#include "model/filetypes.h"
#include "model/midireader.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/recognitionsettings.h"
#include "tests/app/shell_fixture.h"

namespace ruvo::test {
namespace {

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

class DocumentFoldersTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (const QString& folder : {recognitionPresets(), equalizerPresets()})
            QDir(folder).removeRecursively();
        QDir(documents()).removeRecursively();
        // As at the program's start.
        TFileDialog::mDefaultSaveDirectory = documents();
        EquaForm = new TEquaForm;
        EqualizerModule.init(nullptr);
        settings = std::make_unique<TRecognitionSettings>();
        makeMainWindow();
    }
    void TearDown() override
    {
        settings.reset();
        EqualizerModule.reset();
        delete EquaForm;
        EquaForm = nullptr;
        ShellFixture::TearDown();
    }

    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
    static QString recognitionPresets()
    {
        return SystemFolders::getSpecificSettingsFolder(ruvo::filetypes::RecognitionPresetDir).toQString();
    }
    static QString equalizerPresets()
    {
        return SystemFolders::getSpecificSettingsFolder(hfilename("Equalizer Presets")).toQString();
    }

    // The recognition settings dialog shown, its preset bar's button clicked
    // with the real file dialog answered by `typed`, then the dialog closed.
    void recognitionPresetButton(bool import, ScriptedUi::TypedName typed)
    {
        answers.modalScripts.push_back([&](QDialog* dialog) {
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            TRecognitionSettings::Form* f = settings->form();
            answers.typedFileNames.push_back(typed);
            QTest::mouseClick(import ? f->ImportPresetBtn : f->ExportPresetBtn, Qt::LeftButton);
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
            return dialog->result();
        });
        settings->showModal();
    }
    // The same with the equalizer, shown beside the documents.
    void equalizerPresetButton(bool import, ScriptedUi::TypedName typed)
    {
        ASSERT_TRUE(EqualizerModule.show(false));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(EquaForm));
        answers.typedFileNames.push_back(typed);
        QTest::mouseClick(import ? EquaForm->form()->ImportPresetBtn : EquaForm->form()->ExportPresetBtn,
                          Qt::LeftButton);
        EqualizerModule.hide();
    }

    // An unsaved transcription in its MIDI window, the window in use.
    TMDIChild* showTranscription()
    {
        std::shared_ptr<TNotes> notes;
        Notes::createNewNotes(halgdat(), notes);
        notes->InsertNote(0, 11025, 45, 100, 0, 1, 1);
        notes->InsertNote(11025, 22050, 52, 100, 0, 1, 1);
        std::shared_ptr<TMidData> document;
        TMidData::New(nullptr, notes, nullptr, "melody", document);
        MDIFactory::showWindow(document);
        auto* window = static_cast<TMDIChild*>(document->window);
        window->activate();
        QApplication::setActiveWindow(window);
        settle();
        EXPECT_EQ(MainWindow->MDI.getActiveWindow(), window);
        return window;
    }
    // File > Save As of the window in use, `name` typed into the real
    // dialog; the folder the dialog showed.
    QString saveAs(const QString& name)
    {
        answers.typedFileNames.push_back({name});
        MainWindow->findChild<QAction*>("doSaveAs")->trigger();
        EXPECT_TRUE(answers.typedFileNames.empty());
        return answers.realDialogFolders.value(answers.realDialogFolders.size() - 1);
    }
    // The keys of the notes a saved file holds.
    static std::vector<int> savedKeys(const QString& path)
    {
        TNotes read;
        EXPECT_EQ(MIDIParser::importmid(read, hfilename::fromQString(path)), MIDIParser::RESULT_OK) << path.toStdString();
        std::vector<int> keys;
        for (const TNote* note : read.getNoteSet())
            keys.push_back(note->key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::unique_ptr<TRecognitionSettings> settings;
};

// The presets' Import (cancelled) or Export (into their folder), then Save
// As of a transcription: the dialog starts in the documents folder (when it
// is not there yet, in the folder it would be in), and the name typed lands
// there with the transcription's notes, never among the presets.
TEST_F(DocumentFoldersTest, SaveAsStartsAmongTheDocumentsWhateverThePresetDialogsDid)
{
    const struct
    {
        const char* what;
        bool equalizer;
        bool import;
    } cases[] = {
        {"the recognition presets' Import, cancelled", false, true},
        {"an Export of a recognition preset into its folder", false, false},
        {"the equalizer presets' Import, cancelled", true, true},
        {"an Export of an equalizer preset into its folder", true, false},
    };
    for (const bool documentsMade : {false, true}) {
        if (documentsMade) {
            ASSERT_TRUE(QDir().mkpath(documents()));
        }
        const QString expected = canonical(documentsMade ? documents() : QDir::homePath());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (documentsMade ? "" : ", no documents folder yet"));
            TFileDialog::mDefaultSaveDirectory = documents();
            const QString presets = c.equalizer ? equalizerPresets() : recognitionPresets();
            const ScriptedUi::TypedName typed = c.import ? ScriptedUi::TypedName{QString(), 0, true}
                                                         : ScriptedUi::TypedName{"mine"};
            if (c.equalizer)
                equalizerPresetButton(c.import, typed);
            else
                recognitionPresetButton(c.import, typed);
            EXPECT_TRUE(answers.typedFileNames.empty());
            EXPECT_EQ(canonical(answers.realDialogFolders.value(answers.realDialogFolders.size() - 1)),
                      canonical(presets))
                << "the presets' own dialog starts among them";
            const QString exported = presets + (c.equalizer ? "mine.rveqp" : "mine.rvset");
            EXPECT_EQ(QFile::exists(exported), !c.import);

            TMDIChild* window = showTranscription();
            EXPECT_EQ(canonical(saveAs("melody")), expected);
            EXPECT_EQ(savedKeys(expected + "/melody.mid"), (std::vector<int>{45, 52}));
            EXPECT_FALSE(QFile::exists(presets + "melody.mid"));
            // Without a question, also when the save went wrong.
            TMDIChild::noToAll = true;
            window->close();
            settle();
            TMDIChild::noToAll = false;
            QFile::remove(expected + "/melody.mid");
            QFile::remove(presets + "melody.mid");
            QFile::remove(exported);
        }
    }
}

// A document saved into a folder of the user's: the next Save As starts
// there, the presets' dialogs still start among the presets, and File >
// Open, used for the first time after them, starts among the documents.
TEST_F(DocumentFoldersTest, ThePresetDialogsAndTheDocumentDialogsKeepTheirOwnFolders)
{
    const QString music = QString::fromStdString(dir) + "music";
    ASSERT_TRUE(QDir().mkpath(music));
    showTranscription();
    EXPECT_EQ(canonical(saveAs(music + "/first")), canonical(QDir::homePath()));
    EXPECT_EQ(savedKeys(music + "/first.mid"), (std::vector<int>{45, 52}));

    recognitionPresetButton(true, {QString(), 0, true});
    EXPECT_EQ(canonical(answers.realDialogFolders.last()), canonical(recognitionPresets()));
    equalizerPresetButton(false, {"mine"});
    EXPECT_EQ(canonical(answers.realDialogFolders.last()), canonical(equalizerPresets()));
    EXPECT_TRUE(QFile::exists(equalizerPresets() + "mine.rveqp"));

    showTranscription();
    EXPECT_EQ(canonical(saveAs("second")), canonical(music));
    EXPECT_EQ(savedKeys(music + "/second.mid"), (std::vector<int>{45, 52}));

    recognitionPresetButton(true, {QString(), 0, true});
    answers.typedFileNames.push_back({QString(), 0, true});
    MainWindow->findChild<QAction*>("doOpenFile")->trigger();
    EXPECT_TRUE(answers.typedFileNames.empty());
    EXPECT_EQ(canonical(answers.realDialogFolders.last()), canonical(music));
}

}  // namespace
}  // namespace ruvo::test
