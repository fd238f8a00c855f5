// SPDX-License-Identifier: GPL-3.0-or-later
// The preset bar over a small host dialog: a combo, the four buttons and one
// spin box whose value is the whole settings object.
#include "settings_ui/presetframe.h"

#include <stdexcept>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/print_qt.h"

#include "foundation/inputstringform.h"
#include "foundation/systemfolders.h"
#include "foundation/xmlserial.h"
#include "model/algdat.h"
#include "tests/support/scripted_ui.h"

namespace {

// Refusal text every test expects for a name the frame rejects, whether on saving, removing or
// loading, so all of them compare against one string.
const char* const kIllegal = "Illegal preset name. Please do not use symbols .,/,\\,*,?,\"";

// One range-checked number. Like the program's readers it stores what it
// reads before it refuses a value outside 0..100.
class Tiny : public TXMLSerial
{
public:
    // Starts at 0, and tests that expect 0 after an action use that to show nothing was loaded
    // into the object.
    int value = 0;
    // Writes one element named Tiny with the value as an attribute; the tests check saved and
    // exported files by searching their text for Value="n".
    void toXMLNode(TiXmlElement& element) const override
    {
        element.SetValue("Tiny");
        element.SetAttribute("Value", value);
    }
    // The order matters: a present value is stored before the range check, so reading a file
    // holding 500 leaves 500 in the object and then throws range_error. A test that finds its old
    // 33 after such a failed read therefore shows the frame put the settings back itself.
    void fromXMLNode(const TiXmlElement& element) override
    {
        if (element.ValueStr() != "Tiny")
            throw std::runtime_error("Tiny data is damaged.");
        // Cleared first, so a file whose element lacks the attribute leaves the object at 0 rather
        // than at its old value.
        value = 0;
        int v = 0;
        if (element.QueryIntAttribute("Value", &v) != TIXML_SUCCESS)
            throw std::runtime_error("Tiny value missing.");
        value = v;
        if (v < 0 || v > 100)
            throw std::range_error("Error in parameter Value");
    }
};

// Returns an empty string when the file cannot be opened, so a contains() check on a missing file
// fails.
QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Truncate makes a rewrite replace the old text entirely. ASSERT_TRUE in a void helper ends only
// this helper on failure; the calling test goes on.
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The whole text of a valid preset, e.g. tinyFile(42) gives <Tiny Value="42" />.
QString tinyFile(int value)
{
    return QStringLiteral("<Tiny Value=\"%1\" />").arg(value);
}

class PresetFrameTest : public ::testing::Test
{
protected:
    // Both folders are emptied first so every test starts with no presets listed and no files from
    // an earlier test; the outside folder is the far end of import and export.
    void SetUp() override
    {
        folder = SystemFolders::getSpecificSettingsFolder(kSection).toQString();
        QDir(folder).removeRecursively();
        outside = QDir::tempPath() + "/presets-outside";
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);

        host.setObjectName("Host");
        combo = new QComboBox(&host);
        add = new QPushButton("Add", &host);
        remove = new QPushButton("Remove", &host);
        import = new QPushButton("Import", &host);
        exportButton = new QPushButton("Export", &host);
        // The spin box stands for all of a host's controls; its default range of 0 to 99 is
        // widened so no value a test sets is clamped.
        control = new QSpinBox(&host);
        control->setRange(-1000, 1000);
        // Every widget is a child of host and goes when host does. The setup test at the end
        // passes null for three of the buttons, so the frame accepts them missing.
        bar = new TPresetFrame(&host, add, remove, import, exportButton, combo);
        // The settings object, section, extension and type name are all set before Init; the
        // section picks the folder, and the extension and type name make the open dialog's filter
        // checked in the list test.
        bar->setXMLSettingData(&data);
        bar->setPresetSection(kSection);
        bar->setFileExtension("tiny");
        bar->setPresetTypeName("Tiny Preset");
        // BeforeSaveSettings is how the frame gets the current settings: the host copies its
        // control into data. Tests therefore set the control, not data, before Add or Export.
        QObject::connect(bar, &TPresetFrame::BeforeSaveSettings, [this] { data.value = control->value(); });
        // The tests expect the frame to ignore the name reset made during its own load, so the
        // name it has just loaded stays in the box.
        QObject::connect(bar, &TPresetFrame::OnSettingsChange, [this] {
            control->setValue(data.value);
            bar->ResetPresetName();  // what a host's control handlers do
        });
        // Init comes last; the setup test at the end shows Add does nothing until Init has run.
        bar->Init();
    }
    void TearDown() override
    {
        // InputStringForm is the name question's global dialog, made only by tests that ask for a
        // name; deleting a null pointer is a no-op in C++, so the other tests need nothing special
        // here.
        delete InputStringForm;
        QDir(folder).removeRecursively();
        QDir(outside).removeRecursively();
    }

    // Names are joined onto folder by plain concatenation: presetPath("Mine") is folder +
    // "Mine.tiny".
    QString presetPath(const QString& name) const { return folder + name + ".tiny"; }
    void makePreset(const QString& name, int value) { writeText(presetPath(name), tinyFile(value)); }
    // Includes the blank item the frame keeps at index 0, so a folder with A, b and Zed gives {"",
    // "A", "b", "Zed"}.
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // Files only, sorted by name, so a directory named like a preset never shows up here.
    QStringList presetFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Answers the name question by typing `name` and pressing OK.
    void answerName(const QString& name)
    {
        // Each push answers one name question: the script shows the dialog, clears its field,
        // types the name and clicks OK, and its result becomes the dialog's. With no script queued
        // the question counts as cancelled, which the Add test relies on.
        ui.modalScripts.push_back([name](QDialog* d) {
            auto* f = static_cast<TInputStringForm*>(d)->form();
            d->show();
            f->lineEdit->clear();
            QTest::keyClicks(f->lineEdit, name);
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
            return d->result();
        });
    }
    // Where the user's keys go: the focus widget of the shown, active host
    // after a click into the name field (the combo box, its line edit's
    // focus proxy).
    QWidget* nameFieldFocus()
    {
        // Keys and clicks reach a widget only in a shown, active window, so the host is shown and
        // activated once and later calls skip this.
        if (!host.isActiveWindow()) {
            host.show();
            host.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        }
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        // Fails the test, without stopping it, if the click put the keys anywhere but the combo;
        // the fallback then still sends them to the combo.
        EXPECT_EQ(focus, combo);
        return focus ? focus : combo;
    }
    void typeIntoCombo(const QString& text)
    {
        QWidget* focus = nameFieldFocus();
        // Ctrl+A then Delete clears whatever the box held, and the two asserts prove both the
        // clearing and the typing, so each name starts from nothing.
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Delete);
        ASSERT_TRUE(combo->currentText().isEmpty());
        QTest::keyClicks(focus, text);
        ASSERT_EQ(combo->currentText(), text);
    }
    // Return or Enter goes through the same click into the name field, so it reaches the frame as
    // a person's key would.
    void pressInNameField(Qt::Key key) { QTest::keyClick(nameFieldFocus(), key); }

    // The section that names the preset folder; SetUp and TearDown clear the folder it gives.
    static constexpr const char* kSection = "Tiny Presets";
    // Declared before host, so it is built first and destroyed after host and its widgets; its
    // queues of answers and its records of messages and modal runs are what the tests fill and
    // read.
    ruvo::test::ScriptedUi ui;
    QDialog host;
    QComboBox* combo = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* import = nullptr;
    QPushButton* exportButton = nullptr;
    QSpinBox* control = nullptr;
    TPresetFrame* bar = nullptr;
    // The one settings object the frame reads into and writes from, through the pointer given in
    // SetUp.
    Tiny data;
    QString folder;
    QString outside;
};

}  // namespace

// Only files ending in exactly .tiny are listed: c.TINY, d.other and the directory folder.tiny are
// left out, and the rest sort ignoring case, A before b before Zed. Selecting "b" picks index 2,
// while "B" matches nothing and leaves the blank item.
TEST_F(PresetFrameTest, ListShowsExactExtensionInNameOrderIgnoringCase)
{
    makePreset("b", 1);
    makePreset("A", 2);
    makePreset("Zed", 3);
    writeText(folder + "c.TINY", tinyFile(4));
    writeText(folder + "d.other", tinyFile(5));
    QDir().mkpath(folder + "folder.tiny");
    bar->RefreshPresetsList(QString("b"));
    EXPECT_EQ(items(), (QStringList{"", "A", "b", "Zed"}));
    EXPECT_EQ(combo->currentIndex(), 2);
    bar->RefreshPresetsList(QString("B"));
    EXPECT_EQ(combo->currentIndex(), 0) << "selection is by exact text";
    EXPECT_EQ(data.value, 0) << "a refresh loads nothing";
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(bar->objectName(), "TPresetFrame");
    // The open dialog's filters: the type name with its extension, then all files.
    EXPECT_EQ(bar->openDialog()->nameFilters(), (QStringList{"Tiny Preset (*.tiny)", "All Files (*)"}));
}

// "  Mine  " is saved as Mine.tiny: the typed name is trimmed, no question is asked, and the new
// preset becomes item 1, after the blank one.
TEST_F(PresetFrameTest, AddSavesUnderTheTypedNameWithoutAsking)
{
    control->setValue(42);
    typeIntoCombo("  Mine  ");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(ui.modalRuns.isEmpty());
    ASSERT_EQ(presetFiles(), QStringList{"Mine.tiny"});
    EXPECT_TRUE(readAll(presetPath("Mine")).contains("Value=\"42\""));
    EXPECT_EQ(combo->currentText(), "Mine");
    EXPECT_EQ(combo->currentIndex(), 1);
}

// With an empty name box Add asks through the name dialog, titled Add Preset, and saves under the
// trimmed answer "Asked".
TEST_F(PresetFrameTest, AddWithoutANameAsksForOneAndCancelWritesNothing)
{
    control->setValue(7);
    answerName("  Asked  ");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(ui.modalRuns, QStringList{"TInputStringForm"});
    EXPECT_EQ(InputStringForm->windowTitle(), "Add Preset");
    EXPECT_EQ(InputStringForm->property("HelpContext").toString(), "savingsettings");
    EXPECT_EQ(presetFiles(), QStringList{"Asked.tiny"});
    EXPECT_EQ(combo->currentText(), "Asked");

    // The reset empties the name so the second Add asks again; with no script queued it is
    // cancelled, the count of questions goes to 2, and neither a file nor a message follows.
    bar->ResetPresetName();
    QTest::mouseClick(add, Qt::LeftButton);  // no script: the question is cancelled
    EXPECT_EQ(ui.modalRuns.size(), 2);
    EXPECT_EQ(presetFiles(), QStringList{"Asked.tiny"});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PresetFrameTest, RefusedNamesWriteNothingAnywhere)
{
    // Names with any of these characters, only spaces, or a relative path are each refused with
    // kIllegal under the "Error saving preset" title, and no file appears.
    const QStringList refused = {"a.b", "a/b", "a\\b", "a|b", "a:b", "a*b", "a?b", "a\"b", "   ", "../x", "..\\x"};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        ui.messages.clear();
        answerName(name);
        // Cleared each time so Add asks for a name and takes the scripted answer instead of text
        // left in the box.
        bar->ResetPresetName();
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, "Error saving preset");
        EXPECT_EQ(ui.messages[0].text, kIllegal);
        EXPECT_TRUE(presetFiles().isEmpty());
    }
    // The relative names must not have written beside the preset folder, nor into it under the
    // last part of the path.
    EXPECT_FALSE(QFile::exists(folder + "../x.tiny"));
    EXPECT_FALSE(QFile::exists(folder + "x.tiny"));
    // Spaces inside a name, even two in a row, are allowed.
    EXPECT_TRUE(TPresetFrame::IsValidPresetName("Piano  soft"));
}

TEST_F(PresetFrameTest, OverwriteIsAskedAndNoKeepsTheFile)
{
    // A preset holding 5 exists and the control holds 9; with no answer queued the overwrite
    // question counts as No, so the file keeps 5.
    makePreset("Same", 5);
    control->setValue(9);
    typeIntoCombo("Same");
    QTest::mouseClick(add, Qt::LeftButton);  // unanswered: No, as Escape
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Save Preset");
    EXPECT_EQ(ui.messages[0].text, "This preset already exists. Overwrite it?");
    EXPECT_EQ(ui.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(ui.messages[0].parent, &host);
    EXPECT_TRUE(readAll(presetPath("Same")).contains("Value=\"5\""));

    // Yes is queued and the name typed again, so the second Add overwrites the file with 9.
    ui.messageAnswers.push_back(QMessageBox::Yes);
    typeIntoCombo("Same");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(readAll(presetPath("Same")).contains("Value=\"9\""));
}

// The name of a listed preset typed, then Add: the settings as edited are
// saved under it after the overwrite question. Leaving the name field for
// the button (the combo box then selects the item of that name) loads
// nothing.
TEST_F(PresetFrameTest, AddUnderTheNameOfAListedPresetSavesTheEdits)
{
    makePreset("Same", 5);
    // The refresh lists "Same", so the combo holds an item of that name before the user types it.
    bar->RefreshPresetsList(QString());
    control->setValue(9);
    ui.messageAnswers.push_back(QMessageBox::Yes);
    typeIntoCombo("Same");
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "This preset already exists. Overwrite it?");
    EXPECT_EQ(control->value(), 9);
    // The file now holds the edited 9, not its old 5.
    EXPECT_TRUE(readAll(presetPath("Same")).contains("Value=\"9\""));
    EXPECT_EQ(combo->currentText(), "Same");
}

TEST_F(PresetFrameTest, RemoveAsksAndRefusesNamesOutsideTheFolder)
{
    // Remove with no answer queued counts as No and keeps both files; Yes deletes A.tiny,
    // refreshes the list to the blank item and B, and selects the blank item.
    makePreset("A", 1);
    makePreset("B", 2);
    bar->RefreshPresetsList(QString("A"));
    QTest::mouseClick(remove, Qt::LeftButton);  // No
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Delete preset");
    EXPECT_EQ(ui.messages[0].text, "Delete preset \"A\"?");
    EXPECT_EQ(presetFiles(), (QStringList{"A.tiny", "B.tiny"}));

    ui.messageAnswers.push_back(QMessageBox::Yes);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(presetFiles(), QStringList{"B.tiny"});
    EXPECT_EQ(items(), (QStringList{"", "B"}));
    EXPECT_EQ(combo->currentIndex(), 0);

    // A file beside the preset folder, reachable by a typed relative name.
    const QString victim = folder + "../victim.tiny";
    // The file exists before the attempt, so the later check shows the refused name removed
    // nothing.
    writeText(victim, tinyFile(1));
    ui.messages.clear();
    ui.messageAnswers.push_back(QMessageBox::Yes);
    typeIntoCombo("../victim");
    // The typed name is refused with kIllegal and no delete question is shown, which the single
    // message proves.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(victim));
    ASSERT_EQ(ui.messages.size(), 1u) << "refused before any question";
    EXPECT_EQ(ui.messages[0].text, kIllegal);
    QFile::remove(victim);

    ui.messages.clear();
    // A name with no file behind it is neither asked about nor reported.
    typeIntoCombo("Missing");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(ui.messages.empty()) << "a missing preset is not asked about";
}

TEST_F(PresetFrameTest, SelectionLoadsAndKeepsTheLoadedNameShown)
{
    makePreset("Loud", 80);
    makePreset("Soft", 20);
    bar->RefreshPresetsList(QString());
    QSignalSpy changed(bar, &TPresetFrame::OnSettingsChange);
    QSignalSpy before(bar, &TPresetFrame::BeforeSaveSettings);
    // Selecting Loud loads 80 into data and the control, emits OnSettingsChange once and
    // BeforeSaveSettings not at all, and points the save dialog's start path at the loaded file.
    combo->setCurrentIndex(combo->findText("Loud"));
    EXPECT_EQ(data.value, 80);
    EXPECT_EQ(control->value(), 80);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(before.count(), 0);
    EXPECT_EQ(combo->currentText(), "Loud") << "the host's reset during its refresh is ignored";
    EXPECT_EQ(bar->saveDialog()->mStartPath, presetPath("Loud"));

    bar->ResetPresetName();  // a later user change
    // Resetting the name selects the blank item, which loads nothing and leaves data at 80.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(changed.count(), 1) << "the blank item loads and emits nothing";
    EXPECT_EQ(data.value, 80);
}

TEST_F(PresetFrameTest, ReturnInTheNameFieldLoadsOnlyListedPresetsAndNeverReachesTheHost)
{
    makePreset("Loud", 80);
    makePreset("Soft", 20);
    bar->RefreshPresetsList(QString());
    // In a QDialog, Return normally presses the default button, so an accepted host would show the
    // key escaped the frame.
    auto* ok = new QPushButton("OK", &host);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &host, &QDialog::accept);
    host.show();
    QSignalSpy accepted(&host, &QDialog::accepted);
    QSignalSpy changed(bar, &TPresetFrame::OnSettingsChange);
    const QStringList listed = items();

    // An exact listed name plus Return loads it once.
    typeIntoCombo("Loud");
    pressInNameField(Qt::Key_Return);
    EXPECT_EQ(data.value, 80);
    EXPECT_EQ(combo->currentText(), "Loud");
    EXPECT_EQ(changed.count(), 1);

    control->setValue(5);  // a pending edit; Return on the same name loads it again
    data.value = 5;
    typeIntoCombo("Loud");
    // Enter on the keypad is handled like Return.
    pressInNameField(Qt::Key_Enter);
    EXPECT_EQ(data.value, 80);
    EXPECT_EQ(changed.count(), 2);

    data.value = 7;
    // Unlisted text, a differently cased name, a path and nothing at all: none loads, none is
    // added to the list, and none brings a message.
    const char* const unlisted[] = {"New name", "loud", "../secret", ""};
    for (const char* name : unlisted) {
        typeIntoCombo(name);
        pressInNameField(Qt::Key_Return);
        EXPECT_EQ(data.value, 7) << name;
        EXPECT_EQ(items(), listed) << name << ": typed text never becomes an item";
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(accepted.count(), 0) << "Return never presses the host's default button";
    EXPECT_TRUE(host.isVisible());
}

TEST_F(PresetFrameTest, TypedPathIsRefusedBeforeAnyRead)
{
    // A file the relative name would reach, so a read of it would turn data into 77.
    const QString victim = folder + "../secret.tiny";
    writeText(victim, tinyFile(77));
    data.value = 3;
    control->setValue(3);
    QSignalSpy before(bar, &TPresetFrame::BeforeSaveSettings);
    combo->addItem("../secret");  // only a damaged list could hold such a name
    combo->setCurrentIndex(combo->count() - 1);
    EXPECT_EQ(data.value, 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error loading preset");
    EXPECT_EQ(ui.messages[0].text, kIllegal);
    // The frame asks the host for the current settings once before trying the load, and still
    // refuses the name without reading, so data stays 3.
    EXPECT_EQ(before.count(), 1);
    QFile::remove(victim);
}

TEST_F(PresetFrameTest, FailedReadsLeaveTheSettingsAsTheyWere)
{
    // Three failures: text cut inside an attribute, a value Tiny's reader refuses, and a listed
    // file removed before it is chosen.
    writeText(presetPath("Broken"), "<Tiny Value=");
    writeText(presetPath("Range"), tinyFile(500));
    writeText(presetPath("Other"), "<Other />");
    bar->RefreshPresetsList(QString());
    QFile::remove(presetPath("Other"));  // listed, then gone
    // Range is the telling case: Tiny's reader stores 500 before it throws, so finding 33 means
    // the frame restored the settings it took through BeforeSaveSettings.
    for (const char* name : {"Broken", "Range", "Other"}) {
        SCOPED_TRACE(name);
        data.value = 33;
        control->setValue(33);
        ui.messages.clear();
        QSignalSpy before(bar, &TPresetFrame::BeforeSaveSettings);
        QSignalSpy changed(bar, &TPresetFrame::OnSettingsChange);
        combo->setCurrentIndex(combo->findText(name));
        EXPECT_EQ(data.value, 33);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, "Error loading preset");
        EXPECT_EQ(before.count(), 1);
        EXPECT_EQ(changed.count(), 1) << "a selection always tells the host";
        EXPECT_EQ(combo->currentText(), "") << "the refused name is not shown over the settings";
        // Back to the blank item so the next setCurrentIndex is a real change of selection.
        bar->ResetPresetName();
    }
    // The removed file's case, last in the loop, gives this text.
    EXPECT_EQ(ui.messages.back().text, "The file does not exist.");
}

TEST_F(PresetFrameTest, FailedReadRestoresRecognitionParametersExactly)
{
    // A file whose "MIDI.Tempo" is out of range: the reader resets to the
    // defaults and reads the items before it up to the refused one.
    QDir().mkpath(outside);
    const QString file = outside + "/bad.rvset";
    writeText(file, "<halgdat Version=\"1\" MIDI.Key=\"3\" MIDI.Tempo=\"9999\" />");
    // Fields are set away from the defaults, so a reader that resets to defaults and then fails
    // would leave visible differences.
    halgdat parameters;
    parameters.MIDI_Key = -2;
    parameters.Notes_MinDuration = 321;
    parameters.Notes_LegacyPolyphony = 11;
    parameters.Equalizer.pitchCoefficients[10] = 500;
    parameters.Equalizer.frequencyArray[10] = 123;  // as stored, not as computed
    // Taken before the load; the comparisons after the failed read need the values as they were,
    // not as the reader left them.
    const halgdat before = parameters;
    bar->setXMLSettingData(&parameters);
    EXPECT_FALSE(bar->LoadPresetFromFile(hfilename::fromQString(file)));
    // The serialised form is compared whole, then two fields directly as well.
    EXPECT_EQ(parameters.toXMLString(), before.toXMLString());
    EXPECT_EQ(parameters.Notes_LegacyPolyphony, 11);
    EXPECT_EQ(parameters.Equalizer.frequencyArray, before.Equalizer.frequencyArray);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Error in parameter MIDI.Tempo");
    // With the settings object cleared, load, save and delete each return false and no further
    // message is shown.
    bar->setXMLSettingData(nullptr);
    EXPECT_FALSE(bar->LoadPresetFromFile(hfilename::fromQString(file)));
    EXPECT_FALSE(bar->SavePreset("x"));
    EXPECT_FALSE(bar->DeletePreset("x"));
    EXPECT_EQ(ui.messages.size(), 1u) << "without a settings object nothing is said";
}

TEST_F(PresetFrameTest, ImportFromElsewhereCopiesUnderACleanName)
{
    // The colon is replaced by a space, so "Piano: soft" becomes "Piano  soft" with two spaces;
    // the copy is selected and loaded with one change signal and no message.
    const QString file = outside + "/Piano: soft.tiny";
    writeText(file, tinyFile(64));
    ui.fileAnswers.push_back({file});
    QSignalSpy changed(bar, &TPresetFrame::OnSettingsChange);
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(presetFiles(), QStringList{"Piano  soft.tiny"});
    EXPECT_EQ(combo->currentText(), "Piano  soft");
    EXPECT_EQ(data.value, 64);
    EXPECT_EQ(control->value(), 64);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(ui.messages.empty());

    // The same file again: the copy is asked about; No still selects it.
    ui.fileAnswers.push_back({file});
    // No answer is queued, so the overwrite question counts as No; the preset is still selected
    // and loaded again, giving a second change signal.
    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Save Preset");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(combo->currentText(), "Piano  soft");
}

TEST_F(PresetFrameTest, ImportFromThePresetFolderUnderAnotherSpellingWritesNothing)
{
    makePreset("Here", 12);
    const QString link = outside + "/link";
    // A symbolic link outside leads to the preset folder, giving a second spelling of the same
    // files.
    ASSERT_TRUE(QFile::link(QDir(folder).absolutePath(), link));
    bar->RefreshPresetsList(QString());
    // The plain path, the path through the link and one with "/./": each is found to be already in
    // the folder, so nothing is copied, no overwrite question comes, and the preset is only
    // selected and loaded.
    for (const QString& file : {folder + "Here.tiny", link + "/Here.tiny", folder + "/./Here.tiny"}) {
        SCOPED_TRACE(file.toStdString());
        ui.fileAnswers.push_back({file});
        QTest::mouseClick(import, Qt::LeftButton);
        EXPECT_TRUE(ui.messages.empty()) << "no copy onto itself, so no overwrite question";
        EXPECT_EQ(presetFiles(), QStringList{"Here.tiny"});
        EXPECT_EQ(combo->currentText(), "Here");
        EXPECT_EQ(data.value, 12);
        bar->ResetPresetName();
        // Reset so the next spelling's load shows as 12 again.
        data.value = 0;
    }
}

TEST_F(PresetFrameTest, BrokenImportIsReportedAndNothingChanges)
{
    const QString file = outside + "/broken.tiny";
    writeText(file, "not xml at all");
    // data 5 and the control 6 differ, so the final 6 shows the restored settings are the ones
    // taken through BeforeSaveSettings at the click, with no change signal and nothing copied.
    data.value = 5;
    control->setValue(6);
    ui.fileAnswers.push_back({file});
    QSignalSpy changed(bar, &TPresetFrame::OnSettingsChange);
    QSignalSpy before(bar, &TPresetFrame::BeforeSaveSettings);
    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error loading preset");
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(data.value, 6) << "restored, then refilled from the host's control";
    EXPECT_TRUE(presetFiles().isEmpty());

    // With no file answer queued the file question is cancelled and nothing more is said.
    QTest::mouseClick(import, Qt::LeftButton);  // cancelled
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(PresetFrameTest, ExportWritesAsksAndReportsWriteFailures)
{
    makePreset("Kept", 1);
    bar->RefreshPresetsList(QString("Kept"));
    control->setValue(55);
    const QString target = outside + "/exported.tiny";
    ui.fileAnswers.push_back({target});
    // Export writes the control's 55 to the chosen file and leaves the selected preset name as it
    // was.
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_TRUE(readAll(target).contains("Value=\"55\""));
    EXPECT_EQ(combo->currentText(), "Kept");
    EXPECT_TRUE(ui.messages.empty());

    // In the real dialog: a bare name gets the preset extension; an
    // existing file is asked about once, by the dialog (No asks for another
    // name), and Export asks nothing more.
    control->setValue(56);
    // Typed names go to the real file dialog: "exported" becomes exported.tiny, which exists, so
    // the dialog's own replace question is answered No and it asks again, taking "fresh".
    ui.typedFileNames.push_back({"exported"});
    ui.typedFileNames.push_back({"fresh"});
    ui.messageAnswers.push_back(QMessageBox::No);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "exported.tiny already exists. Do you want to replace it?");
    EXPECT_TRUE(readAll(target).contains("Value=\"55\""));
    EXPECT_TRUE(readAll(outside + "/fresh.tiny").contains("Value=\"56\""));
    ui.messages.clear();
    // This time Yes replaces the file with 56; the one message is the dialog's own question, and
    // Export adds none.
    ui.typedFileNames.push_back({"exported"});
    ui.messageAnswers.push_back(QMessageBox::Yes);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(readAll(target).contains("Value=\"56\""));

    // A folder in the way: the write fails and is reported.
    const QString blocked = outside + "/blocked.tiny";
    // A directory with the target's name makes the write fail; the message names the path and the
    // system's reason, and the selection stays.
    QDir().mkpath(blocked);
    ui.messages.clear();
    ui.fileAnswers.push_back({blocked});
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error saving preset");
    EXPECT_EQ(ui.messages[0].text, "Cannot save " + blocked + ": Is a directory");
    EXPECT_EQ(combo->currentText(), "Kept");
}

TEST(PresetFrameSetup, NothingWorksBeforeInit)
{
    // A separate ScriptedUi and no fixture. Before Init, Add with a typed name writes nothing;
    // after Init the same steps write Later.tiny.
    ruvo::test::ScriptedUi ui;
    QDialog host;
    auto* combo = new QComboBox(&host);
    auto* add = new QPushButton(&host);
    Tiny data;
    TPresetFrame bar(&host, add, nullptr, nullptr, nullptr, combo);
    bar.setXMLSettingData(&data);
    bar.setPresetSection("Tiny Before Init");
    bar.setFileExtension("tiny");
    combo->setEditText("Early");
    QTest::mouseClick(add, Qt::LeftButton);
    // bar.folder() gives the folder made from the section, so the check looks where a save would
    // land.
    EXPECT_TRUE(QDir(bar.folder().toQString()).entryList(QDir::Files).isEmpty());
    bar.Init();
    combo->setEditText("Later");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(QDir(bar.folder().toQString()).entryList(QDir::Files), QStringList{"Later.tiny"});
    QDir(bar.folder().toQString()).removeRecursively();
}

TEST(PresetFrameSeeding, FirstUseCopiesTheShippedPresetsOnce)
{
    const std::string section = "Recognition Settings";
    const QString folder = SystemFolders::getSpecificSettingsFolder(section).toQString();
    QDir(folder).removeRecursively();
    // The first call fills an empty section folder with the shipped presets; after they are
    // deleted a second call leaves it empty, so seeding does not happen whenever the folder is
    // empty.
    TPresetFrame::copyPresetsIfNeeded(section);
    const QStringList shipped = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(shipped, (QStringList{"Default.rvset", "Drums.rvset", "Piano.rvset", "Voice.rvset"}));
    struct Expected
    {
        const char* name;
        int method;
    };
    for (const Expected& e : {Expected{"Default", 10}, Expected{"Drums", 9}, Expected{"Piano", 10},
                              Expected{"Voice", 3}}) {
        // Each shipped file is read back and its pitch method compared, so a wrong copy or a
        // mix-up of files shows by name.
        halgdat p;
        p.readFromXMLFile(hfilename::fromQString(folder + e.name + ".rvset"));
        EXPECT_EQ(int(p.Pitch_Method), e.method) << e.name;
    }
    for (const QString& f : shipped)
        QFile::remove(folder + f);
    TPresetFrame::copyPresetsIfNeeded(section);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "deleted presets do not come back";

    const QString eqFolder = SystemFolders::getSpecificSettingsFolder(std::string("Equalizer Presets")).toQString();
    QDir(eqFolder).removeRecursively();
    // The equalizer section gets its own three shipped presets.
    TPresetFrame::copyPresetsIfNeeded("Equalizer Presets");
    EXPECT_EQ(QDir(eqFolder).entryList(QDir::Files, QDir::Name),
              (QStringList{"Bass only.rveqp", "C major scale.rveqp", "Flat.rveqp"}));
    halgdat::TEqualizerSettings scale;
    scale.readFromXMLFile(hfilename::fromQString(eqFolder + "C major scale.rveqp"));
    // Entries of the shipped C major scale file as read back.
    EXPECT_EQ(scale.scaleMask[1], 0);
    EXPECT_EQ(scale.scaleMask[2], 1000);
    EXPECT_EQ(scale.frequencyArray[1], 0) << "C#1 is outside the C major scale";
    // Both folders removed so the next run seeds again.
    QDir(folder).removeRecursively();
    QDir(eqFolder).removeRecursively();
}
