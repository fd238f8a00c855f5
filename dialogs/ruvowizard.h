// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up wizard: leads through transcribing a file, recording then
// transcribing, or live recognition. Made anew for each run
// (showStartUpWizard) and deleted afterwards. Each page's Next or Finish
// hands the work to the part of the program that does it; a failure there is
// shown and the page stays. GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QString>
#include <QWizard>
#include <QWizardPage>

#include "foundation/hfilename.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TMDIChild;
class TPresetFrame;
class TWavData;

// The wizard while a run lasts, null otherwise (the news window places
// itself beside it).
extern QPointer<QWizard> RuvoWizard;

// Runs one wizard; its result (nobody uses it).
int showStartUpWizard();

// What the pages call to do their work. Each member starts as the program's
// own operation (those of the shell through dialogs/dialogshell.h); tests
// replace them. A member left empty does nothing (a question gets the empty
// answer, an operation reports failure).
struct TWizardActions
{
    // Opens the file in its window (not quietly).
    std::function<bool(const hfilename&)> showFile;
    // The audio open dialog (empty when cancelled).
    std::function<QString(QWidget* parent)> chooseAudioFile;
    // The open audio window, null when there is none.
    std::function<TMDIChild*()> findAudioWindow;
    // Transcribes the audio window; failures are shown by the callee.
    std::function<bool(TMDIChild*)> transcribe;
    // The recognition settings dialog; its result.
    std::function<int()> runRecognitionSettings;
    // The wave recorder (1 when a recording was accepted) and its file.
    std::function<int()> record;
    std::function<void(hfilename& file, bool& temporary)> recordedFile;
    // The audio document of a recorded file; throws on failure.
    std::function<std::shared_ptr<TWavData>(const hfilename&, bool temporary)> makeAudioDocument;
    std::function<void(std::shared_ptr<TWavData>)> showDocument;
    std::function<void()> runRealTime;
    std::function<void()> showQuickStart;
    std::function<void(const hfilename&)> openFolder;
    std::function<void(const std::string& url)> openWebLink;
};
// The actions the next wizard uses; reset() puts the program's own back.
TWizardActions& wizardActions();
void resetWizardActions();

// The common page: a top text and below it a group box for the controls.
class BasePage : public QWizardPage
{
    Q_OBJECT
public:
    explicit BasePage(QWidget* parent = nullptr);
    void setTopText(const QString& text);
    void setGroupText(const QString& text);
    // Shown: the top text is at least 200 high; hidden: 300.
    void showGroupbox(bool show);

    QLabel* topLabel = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    QVBoxLayout* pageLayout = nullptr;
};

class IntroPage : public BasePage
{
    Q_OBJECT
public:
    explicit IntroPage(QWidget* parent = nullptr);
    // Every run starts with the first action.
    void initializePage() override;
    // 10, 20 or 30 for the first three actions; -1 otherwise. No side
    // effects: the toolkit asks this whenever it updates its buttons.
    int nextId() const override;
    // The fourth action opens the quick-start topic; the fourth and fifth
    // close the wizard (and give false: there is no page to go to).
    bool validatePage() override;

    QRadioButton* actions[5] = {};
    QCheckBox* chkShowWizard = nullptr;

private slots:
    void on_chkShowWizard_clicked(bool checked);
};

class TransOpenPage : public BasePage
{
    Q_OBJECT
public:
    explicit TransOpenPage(QWidget* parent = nullptr);
    int nextId() const override { return 11; }
    bool isComplete() const override;
    bool validatePage() override;

    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;

public slots:
    void doBrowse();
};

class TransSettingsPage : public BasePage
{
    Q_OBJECT
public:
    explicit TransSettingsPage(QWidget* parent = nullptr);
    ~TransSettingsPage() override;
    int nextId() const override { return 12; }
    // Transcribes the open audio window; without one, says so and stays.
    bool validatePage() override;

    QComboBox* presetsCombo = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* settingsButton = nullptr;
    TPresetFrame* presetBar() const { return mPresets.get(); }

public slots:
    void doSettings();

private:
    std::unique_ptr<TPresetFrame> mPresets;
};

class TransCompletePage : public BasePage
{
    Q_OBJECT
public:
    explicit TransCompletePage(QWidget* parent = nullptr);
    int nextId() const override { return -1; }

    QPushButton* samplesButton = nullptr;
    QPushButton* wwwSamplesButton = nullptr;

public slots:
    void doSamples();
    void doWWWSamples();
};

class TRecordPage : public BasePage
{
    Q_OBJECT
public:
    explicit TRecordPage(QWidget* parent = nullptr);
    int nextId() const override { return 11; }
    // Records; an accepted recording opens in its audio window. A recording
    // that cannot be opened is shown under "Error opening Source File".
    bool validatePage() override;
};

class TRealtimePage : public BasePage
{
    Q_OBJECT
public:
    explicit TRealtimePage(QWidget* parent = nullptr);
    int nextId() const override { return -1; }
    bool validatePage() override;
};

class TRuvoWizard : public QWizard
{
    Q_OBJECT
public:
    enum { IntroId = 1, OpenId = 10, SettingsId = 11, CompleteId = 12, RecordId = 20, RealtimeId = 30 };
    explicit TRuvoWizard(QWidget* parent = nullptr);
};
