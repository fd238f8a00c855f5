// The languages dialog over a real translations folder, driven through its
// widgets.
#include "dialogs/languagesform.h"

#include <functional>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "tests/dialogs/print_qt.h"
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
    } cases[] = {{"German", 1}, {"English", 0}, {"", -1}, {"French", -1}, {"german", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        InterfaceLanguage = c.active;
        LanguagesForm->setControls();
        // "French.QM" is left out: start-up looks for "French.qm".
        EXPECT_EQ(items(), (QStringList{"English", "German"}));
        EXPECT_EQ(LanguagesForm->form()->LanguagesCBox->currentIndex(), c.index);
    }
}

TEST_F(LanguagesTest, OkStoresTheChoiceAndCancelChangesNothing)
{
    InterfaceLanguage = "English";
    queueRun([](TLanguagesForm::Form* f) {
        EXPECT_EQ(f->LanguagesCBox->currentText(), "English");
        f->LanguagesCBox->setCurrentIndex(f->LanguagesCBox->findText("German"));
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Accepted);
    EXPECT_EQ(InterfaceLanguage, "German");

    queueRun([](TLanguagesForm::Form* f) {
        f->LanguagesCBox->setCurrentIndex(0);
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Rejected);
    EXPECT_EQ(InterfaceLanguage, "German");

    // A file that went away since the language was chosen: nothing is
    // selected, and OK stores the empty name.
    ASSERT_TRUE(QFile::remove(folderPath() + "German.qm"));
    queueRun([](TLanguagesForm::Form* f) {
        EXPECT_EQ(f->LanguagesCBox->currentIndex(), -1);
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(TLanguagesForm::invokeLanguageManager(), QDialog::Accepted);
    EXPECT_EQ(InterfaceLanguage, "");
    EXPECT_EQ(ui.modalRuns, (QStringList{"TLanguagesForm", "TLanguagesForm", "TLanguagesForm"}));
}

TEST_F(LanguagesTest, AnExistingFolderIsLeftAsItIs)
{
    delete LanguagesForm;
    TLanguagesForm again(nullptr);
    again.setControls();
    EXPECT_EQ(QDir(folderPath()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
              (QStringList{"English.qm", "French.QM", "German.qm", "notes.txt"}));
}

}  // namespace
