// SPDX-License-Identifier: GPL-3.0-or-later
// The languages dialog over a real translations folder, driven through its
// widgets.
#include "dialogs/languagesform.h"

#include <functional>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "tests/support/print_qt.h"
#include "tests/support/scripted_ui.h"

namespace {

QString folderPath()
{
    return SystemFolders::getSpecificSettingsFolder(cLanguageFilesSection).toQString();
}

void touch(const QString& name)
{
    QFile f(folderPath() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write("x");
}

class LanguagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
        QDir().mkpath(folderPath());
        for (const char* name : {"German.qm", "French.QM", "notes.txt", "English.qm"})
            touch(name);
        InterfaceLanguage.clear();
        LanguagesForm = new TLanguagesForm(nullptr);
    }
    void TearDown() override
    {
        delete LanguagesForm;
        EXPECT_EQ(LanguagesForm, nullptr);
        InterfaceLanguage.clear();
        // OK stored the pick.
        TSettings().remove("Language");
    }
    // Queues one run in which `act` drives the shown dialog.
    void queueRun(std::function<void(TLanguagesForm::Form*)> act)
    {
        ui.modalScripts.push_back([act](QDialog* d) {
            d->setResult(-1);
            d->show();
            act(static_cast<TLanguagesForm*>(d)->form());
            return d->result();
        });
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < LanguagesForm->form()->LanguagesCBox->count(); ++i)
            out << LanguagesForm->form()->LanguagesCBox->itemText(i);
        return out;
    }
    ruvo::test::ScriptedUi ui;
};

TEST_F(LanguagesTest, ListsOnlyFilesTheProgramLoadsAndSelectsTheActiveOne)
{
    EXPECT_EQ(LanguagesForm->windowTitle(), "Language Manager");
    EXPECT_EQ(LanguagesForm->form()->label_2->text(), "Restart the program to apply.");
    const struct
    {
        const char* active;
        int index;
    } cases[] = {{"German", 1}, {"English", 0}, {"", 0}, {"French", 0}, {"german", 0}};
    // A language without its file shows English, what the program then shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        InterfaceLanguage = c.active;
        LanguagesForm->setControls();
        // "French.QM" is left out: start-up looks for "French.qm".
        // Each language by its own name.
        EXPECT_EQ(items(), (QStringList{"English", "Deutsch"}));
        EXPECT_EQ(LanguagesForm->form()->LanguagesCBox->currentIndex(), c.index);
    }
}

TEST_F(LanguagesTest, OkStoresTheChoiceAndCancelChangesNothing)
{
    InterfaceLanguage = "English";
    queueRun([](TLanguagesForm::Form* f) {
        EXPECT_EQ(f->LanguagesCBox->currentText(), "English");
        f->LanguagesCBox->setCurrentIndex(f->LanguagesCBox->findText("Deutsch"));
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Accepted);
    EXPECT_EQ(InterfaceLanguage, "German");
    std::string stored;
    EXPECT_TRUE(TSettings().readString("Language", stored));
    EXPECT_EQ(stored, "German") << "stored as OK is pressed";

    queueRun([](TLanguagesForm::Form* f) {
        f->LanguagesCBox->setCurrentIndex(0);
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Rejected);
    EXPECT_EQ(InterfaceLanguage, "German");
    EXPECT_TRUE(TSettings().readString("Language", stored));
    EXPECT_EQ(stored, "German");

    // A file that went away since the language was chosen: English, which
    // the program shows then, is selected and OK stores it. Without any
    // file nothing is selected and OK stores the empty name.
    ASSERT_TRUE(QFile::remove(folderPath() + "German.qm"));
    queueRun([](TLanguagesForm::Form* f) {
        EXPECT_EQ(f->LanguagesCBox->currentText(), "English");
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Accepted);
    EXPECT_EQ(InterfaceLanguage, "English");
    ASSERT_TRUE(QFile::remove(folderPath() + "English.qm"));
    queueRun([](TLanguagesForm::Form* f) {
        EXPECT_EQ(f->LanguagesCBox->currentIndex(), -1);
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Accepted);
    EXPECT_EQ(InterfaceLanguage, "");
    EXPECT_EQ(ui.modalRuns,
              (QStringList{"TLanguagesForm", "TLanguagesForm", "TLanguagesForm", "TLanguagesForm"}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LanguagesTest, AnExistingFolderIsLeftAsItIs)
{
    delete LanguagesForm;
    TLanguagesForm again(nullptr);
    again.setControls();
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
              (QStringList{"English.qm", "French.QM", "German.qm", "notes.txt"}));
}

// The translations shipped beside the program, from the seeding of a new
// user's folder through the choice in the dialog to the next start.
class ShippedLanguagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
        QDir(folderPath()).removeRecursively();
        InterfaceLanguage.clear();
        LanguagesForm = new TLanguagesForm(nullptr);
    }
    void TearDown() override
    {
        delete LanguagesForm;
        InterfaceLanguage.clear();
    }
    // Chooses `language` in the dialog and confirms, which stores it.
    void choose(const QString& language)
    {
        ui.modalScripts.push_back([language](QDialog* d) {
            d->setResult(-1);
            d->show();
            TLanguagesForm::Form* f = static_cast<TLanguagesForm*>(d)->form();
            f->LanguagesCBox->setCurrentIndex(f->LanguagesCBox->findData(language));
            QTest::mouseClick(f->OKBtn, Qt::LeftButton);
            return d->result();
        });
        ASSERT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Accepted);
        ASSERT_EQ(InterfaceLanguage, language.toStdString());
    }
    // The texts of a new start of the program in this test's settings (and
    // environment, with `environment` added).
    static QMap<QString, QString> restart(const QStringList& environment = {})
    {
        QProcess probe;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : environment)
            variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
        probe.setProcessEnvironment(variables);
        probe.start(QCoreApplication::applicationDirPath() + "/language_probe", QStringList());
        EXPECT_TRUE(probe.waitForFinished(60000)) << probe.errorString().toStdString();
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        QMap<QString, QString> texts;
        for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const int tab = line.indexOf('\t');
            texts.insert(line.left(tab), line.mid(tab + 1));
        }
        return texts;
    }
    ruvo::test::ScriptedUi ui;
};

TEST_F(ShippedLanguagesTest, GermanChosenInTheDialogIsTheInterfaceOfTheNextStart)
{
    // A new user's folder is seeded with the program's own translations.
    LanguagesForm->setControls();
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files, QDir::Name), (QStringList{"English.qm", "German.qm"}));
    EXPECT_GT(QFileInfo(folderPath() + "German.qm").size(), 10000);
    EXPECT_EQ(LanguagesForm->form()->LanguagesCBox->count(), 2);

    choose("German");
    QMap<QString, QString> texts = restart();
    EXPECT_EQ(texts.value("language"), "German");
    // Looked up by identifier...
    EXPECT_EQ(texts.value("error"), "Fehler");
    EXPECT_EQ(texts.value("instrument"), QString::fromUtf8("0 Konzertfl\xC3\xBCgel"));
    // ...and set by the forms (the main window's menus, a dialog).
    EXPECT_EQ(texts.value("fileMenu"), "&Datei");
    EXPECT_EQ(texts.value("helpMenu"), "&Hilfe");
    EXPECT_EQ(texts.value("languagesTitle"), "Sprachverwaltung");
    EXPECT_EQ(texts.value("languagesCancel"), "Abbrechen");
    // Qt's own buttons come from the same file.
    EXPECT_EQ(texts.value("wizardNext"), "&Weiter >");
    EXPECT_EQ(texts.value("questionYes"), "&Ja");
    // Dates as German writes them; the links name the language.
    EXPECT_EQ(texts.value("newsDate"), "14. Dez. 2026");
    EXPECT_TRUE(texts.value("webLink").endsWith("&language=German")) << texts.value("webLink").toStdString();
    // A device's failure, with what to do about it.
    EXPECT_EQ(texts.value("noOutput"), QString::fromUtf8("Das gewählte Audio-Ausgabegerät ist nicht verfügbar. "
                                                         "Wählen Sie unter Optionen, Allgemeine Optionen, Geräte "
                                                         "einen Audioausgang."));

    choose("English");
    texts = restart();
    EXPECT_EQ(texts.value("language"), "English");
    EXPECT_EQ(texts.value("error"), "Error");
    EXPECT_EQ(texts.value("instrument"), "0 Acoustic Grand Piano");
    EXPECT_EQ(texts.value("fileMenu"), "&File");
    EXPECT_EQ(texts.value("languagesTitle"), "Language Manager");
    EXPECT_EQ(texts.value("languagesCancel"), "Cancel");
    EXPECT_EQ(texts.value("wizardNext"), "&Next >");
    EXPECT_EQ(texts.value("questionYes"), "&Yes");
    EXPECT_EQ(texts.value("newsDate"), "14 Dec 2026");
}

// A desktop without a language (LANG=C) and no language picked: the
// interface is English, and the web links say so.
TEST_F(ShippedLanguagesTest, ADesktopWithoutALanguageGetsEnglishByName)
{
    LanguagesForm->setControls();
    TSettings().remove("Language");
    const QMap<QString, QString> texts = restart({"LANG=C", "LC_ALL=C", "LANGUAGE="});
    EXPECT_EQ(texts.value("language"), "English");
    EXPECT_EQ(texts.value("fileMenu"), "&File");
    EXPECT_TRUE(texts.value("webLink").endsWith("&language=English")) << texts.value("webLink").toStdString();
}

}  // namespace
