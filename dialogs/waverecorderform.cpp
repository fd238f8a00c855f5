// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/waverecorderform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <initializer_list>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/drawing.h"
#include "foundation/appservices.h"
#include "foundation/binarystream.h"
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/heldkeys.h"
#include "foundation/hfile.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/winmac.h"
#include "model/options.h"

TWaveRecorderModule WaveRecorderModule;
TWaveRecForm* WaveRecForm = nullptr;

namespace {

const char kRecordKey[] = "WaveRecorderModule";

// Every item of the record is raw, integers little-endian.
void putInt(Stream::TBinaryOut& out, std::int32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
    out.write(reinterpret_cast<const char*>(bytes), 4, true);
}

std::int32_t getInt(Stream::TBinaryIn& in)
{
    unsigned char bytes[4];
    in.read(reinterpret_cast<char*>(bytes), 4);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

// The fallback drawings of the tool bar's commands live in the resources
// under the names the form uses; the desktop's theme comes first.
QIcon commandIcon(const char* themeName, const char* resource)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QIcon(QString::fromLatin1(resource)));
}

void setTips(QWidget* widget, const QString& tip)
{
    widget->setToolTip(tip);
    widget->setStatusTip(tip);
}

void setTips(QAction* action, const QString& tip)
{
    action->setToolTip(tip);
    action->setStatusTip(tip);
}

}  // namespace

// ---- the module ------------------------------------------------------------

std::vector<char> TWaveRecorderModule::toRecord(const TData& data)
{
    Stream::TMemoryStreamOut out;
    out.write(kRecordKey, sizeof kRecordKey, true);  // the signature and its NUL
    putInt(out, 0);                                  // version
    putInt(out, data.bits);
    putInt(out, data.sampleRate);
    putInt(out, data.channels);
    return out.bytes();
}

TWaveRecorderModule::TData TWaveRecorderModule::fromRecord(const std::vector<char>& bytes)
{
    Stream::TMemoryStreamIn in;
    in.bytes() = bytes;
    in.checkSignatureAndGetVersion(kRecordKey);  // the version is not checked
    // A value the recorder does not offer takes its default.
    const TData defaults;
    const auto oneOf = [](std::int32_t value, std::initializer_list<std::int32_t> allowed, std::int32_t fallback) {
        for (std::int32_t a : allowed)
            if (value == a)
                return value;
        return fallback;
    };
    TData data;
    data.bits = oneOf(getInt(in), {8, 16, 24, 32}, defaults.bits);
    data.sampleRate = oneOf(getInt(in), {22050, 44100, 48000}, defaults.sampleRate);
    data.channels = oneOf(getInt(in), {1, 2}, defaults.channels);
    return data;
}

bool TWaveRecorderModule::init()
{
    std::vector<char> bytes;
    if (!TSettings().readByteArray(kRecordKey, bytes))
        return false;
    try {
        data = fromRecord(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool TWaveRecorderModule::store() const
{
    return TSettings().writeByteArray(kRecordKey, toRecord(data));
}

int TWaveRecorderModule::recordWave()
{
    return WaveRecForm ? WaveRecForm->recordWave() : 0;
}

void TWaveRecorderModule::getRecordedFile(hfilename& file, bool& temporary)
{
    if (WaveRecForm)
        WaveRecForm->takeRecordedFile(file, temporary);
}

// ---- the dialog --------------------------------------------------------------

TWaveRecForm::TWaveRecForm(QWidget* parent, IWaveDumper* writer, double queueSeconds)
    : QDialog(parent), mRecorder(writer, queueSeconds)
{
    Q_INIT_RESOURCE(waverecorder);
    buildForm();
    setProperty("HelpContext", QStringLiteral("waverecorder"));

    SamplesPerSecCombo->setCurrentIndex(2);
    MonoRB->setChecked(true);

    mSaveDialog.reset(xInitSaveDialog(this, QString::fromUtf8(LLL("Save Audio as Wave (Uncompressed)", 1007))));
    mSaveDialog->setNameFilters(DialogFilters::SaveWave());

    mUiTimer = new QTimer(this);
    mUiTimer->setInterval(20);
    connect(mUiTimer, &QTimer::timeout, this, &TWaveRecForm::UpdateUITimerEvent);
    mEarlierTimer = new QTimer(this);
    mEarlierTimer->setInterval(100);
    connect(mEarlierTimer, &QTimer::timeout, this, &TWaveRecForm::showEarlierOutcomes);

    connect(SamplesPerSecCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { applySettings(mInputRunning, true); });
    connect(MonoRB, &QRadioButton::clicked, this, [this] { applySettings(mInputRunning, true); });
    connect(StereoRB, &QRadioButton::clicked, this, [this] { applySettings(mInputRunning, true); });
    connect(MeterCBox, &QCheckBox::clicked, this, [this] { applySettings(MeterCBox->isChecked(), true); });
    connect(doMixer, &QAction::triggered, this, [] { WinMac_ns::launchAudioMidiPref(); });
    connect(doRecord, &QAction::triggered, this, &TWaveRecForm::on_doRecord_triggered);
    connect(doPause, &QAction::triggered, this, &TWaveRecForm::on_doPause_triggered);
    connect(doStop, &QAction::triggered, this, &TWaveRecForm::on_doStop_triggered);
    connect(DoneBtn, &QPushButton::clicked, this, &TWaveRecForm::on_DoneBtn_clicked);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    gui::dialogs::setHelpButton(this, HelpBtn);
    connect(this, &QDialog::finished, this, &TWaveRecForm::cleanupOnClose);

    // R is the window's key wherever the keys are inside it: the rate list,
    // which has them when the window opens, would take the letter to look
    // for an item.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    adjustSize();
    gui::dialogs::setFixedNoHints(this);
}

TWaveRecForm::~TWaveRecForm()
{
    // The recorder's own end waits for the file only so long.
    mRecorder.BeginStop(true);
}

void TWaveRecForm::buildForm()
{
    setObjectName(QStringLiteral("TWaveRecForm"));

    doRecord = new QAction(commandIcon("media-record", ":/iRecordWave/24/3.png"), QString(), this);
    doRecord->setObjectName(QStringLiteral("doRecord"));
    doPause = new QAction(commandIcon("media-playback-pause", ":/iRecordWave/24/1.png"), QString(), this);
    doPause->setObjectName(QStringLiteral("doPause"));
    doStop = new QAction(commandIcon("media-playback-stop", ":/iRecordWave/24/4.png"), QString(), this);
    doStop->setObjectName(QStringLiteral("doStop"));
    doMixer = new QAction(commandIcon("audio-volume-high", ":/iRecordWave/24/0.png"), QString(), this);
    doMixer->setObjectName(QStringLiteral("doMixer"));

    mainToolBar = new QToolBar(this);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->setStyleSheet(QStringLiteral("QToolBar\n{\nborder:none;\n}"));
    mainToolBar->setIconSize(QSize(24, 24));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainToolBar->addAction(doRecord);
    mainToolBar->addAction(doPause);
    mainToolBar->addAction(doStop);
    mainToolBar->addAction(doMixer);

    SamplesPerSecGBox = new QGroupBox(this);
    SamplesPerSecGBox->setObjectName(QStringLiteral("SamplesPerSecGBox"));
    SamplesPerSecCombo = new QComboBox(SamplesPerSecGBox);
    SamplesPerSecCombo->setObjectName(QStringLiteral("SamplesPerSecCombo"));
    SamplesPerSecCombo->addItems({QStringLiteral("22050"), QStringLiteral("44100"), QStringLiteral("48000")});
    (new QVBoxLayout(SamplesPerSecGBox))->addWidget(SamplesPerSecCombo);

    ChannelsGroupBox = new QGroupBox(this);
    ChannelsGroupBox->setObjectName(QStringLiteral("ChannelsGroupBox"));
    StereoRB = new QRadioButton(ChannelsGroupBox);
    StereoRB->setObjectName(QStringLiteral("StereoRB"));
    MonoRB = new QRadioButton(ChannelsGroupBox);
    MonoRB->setObjectName(QStringLiteral("MonoRB"));
    auto* channelsLayout = new QHBoxLayout(ChannelsGroupBox);
    channelsLayout->addWidget(StereoRB);
    channelsLayout->addWidget(MonoRB);

    RecDataGBox = new QGroupBox(this);
    RecDataGBox->setObjectName(QStringLiteral("RecDataGBox"));
    Label10 = new QLabel(RecDataGBox);
    Label10->setObjectName(QStringLiteral("Label10"));
    TimeL = new QLabel(QStringLiteral("00:00:00.000"), RecDataGBox);
    TimeL->setObjectName(QStringLiteral("TimeL"));
    Label14 = new QLabel(RecDataGBox);
    Label14->setObjectName(QStringLiteral("Label14"));
    BytesL = new QLabel(QStringLiteral("0"), RecDataGBox);
    BytesL->setObjectName(QStringLiteral("BytesL"));
    auto* dataLayout = new QGridLayout(RecDataGBox);
    dataLayout->addWidget(Label10, 0, 0);
    dataLayout->addWidget(TimeL, 0, 1);
    dataLayout->addWidget(Label14, 1, 0);
    dataLayout->addWidget(BytesL, 1, 1);
    LostL = new QLabel(RecDataGBox);
    LostL->setObjectName(QStringLiteral("LostL"));
    LostL->setStyleSheet(QStringLiteral("color: #b00000;"));
    LostL->setMinimumHeight(LostL->fontMetrics().height());
    dataLayout->addWidget(LostL, 2, 0, 1, 2);
    WritingL = new QLabel(RecDataGBox);
    WritingL->setObjectName(QStringLiteral("WritingL"));
    WritingL->setMinimumHeight(WritingL->fontMetrics().height());
    dataLayout->addWidget(WritingL, 3, 0, 1, 2);
    EarlierL = new QLabel(RecDataGBox);
    EarlierL->setObjectName(QStringLiteral("EarlierL"));
    EarlierL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dataLayout->addWidget(EarlierL, 4, 0, 1, 2);
    dataLayout->setColumnStretch(1, 1);
    TimeL->setMinimumWidth(110);

    DoneBtn = new QPushButton(this);
    DoneBtn->setObjectName(QStringLiteral("DoneBtn"));
    DoneBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);

    // The right panel: levels over the two bars with the dB scale beside them.
    LevelLeftLbl = new QLabel(QStringLiteral("-99.0"), this);
    LevelLeftLbl->setObjectName(QStringLiteral("LevelLeftLbl"));
    LevelLeftLbl->setMinimumWidth(30);
    LevelLeftLbl->setAlignment(Qt::AlignCenter);
    LevelRightLbl = new QLabel(QStringLiteral("-99.0"), this);
    LevelRightLbl->setObjectName(QStringLiteral("LevelRightLbl"));
    LevelRightLbl->setMinimumWidth(30);
    LevelRightLbl->setAlignment(Qt::AlignCenter);
    auto makeBar = [this](const char* name) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setOrientation(Qt::Vertical);
        bar->setRange(0, 360);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setFixedWidth(18);
        bar->setMinimumHeight(180);
        return bar;
    };
    LeftPBar = makeBar("LeftPBar");
    RightPBar = makeBar("RightPBar");
    MeterCBox = new QCheckBox(this);
    MeterCBox->setObjectName(QStringLiteral("MeterCBox"));

    // The scale: 0 dB at the top, -60 dB (empty) at the bottom, 6 steps a dB.
    auto* scale = new QWidget(this);
    auto* scaleLayout = new QVBoxLayout(scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(0);
    const char* marks[] = {" 0", "-5", "-10", "-20", "-30", "-40", "-50"};
    const int dbs[] = {0, -5, -10, -20, -30, -40, -50};
    int previous = 0;
    for (int i = 0; i < 7; ++i) {
        scaleLayout->addStretch(previous - dbs[i]);
        auto* mark = new QLabel(QString::fromLatin1(marks[i]), scale);
        mark->setStyleSheet(QStringLiteral("color: #505050; font-size: 8pt;"));
        scaleLayout->addWidget(mark);
        previous = dbs[i];
    }
    scaleLayout->addStretch(10);
    auto* dbLabel = new QLabel(QStringLiteral("dB"), scale);
    dbLabel->setStyleSheet(QStringLiteral("color: #505050; font-size: 8pt;"));
    scaleLayout->addWidget(dbLabel);

    auto* meters = new QGridLayout;
    meters->addWidget(LevelLeftLbl, 0, 0);
    meters->addWidget(LevelRightLbl, 0, 1);
    meters->addWidget(LeftPBar, 1, 0, Qt::AlignHCenter);
    meters->addWidget(RightPBar, 1, 1, Qt::AlignHCenter);
    meters->addWidget(scale, 1, 2);
    meters->addWidget(MeterCBox, 2, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DoneBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto* left = new QVBoxLayout;
    left->addWidget(mainToolBar);
    auto* format = new QHBoxLayout;
    format->addWidget(SamplesPerSecGBox);
    format->addWidget(ChannelsGroupBox);
    left->addLayout(format);
    left->addWidget(RecDataGBox);
    left->addStretch(1);
    left->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(meters);

    retranslateUi();
}

void TWaveRecForm::retranslateUi()
{
    setWindowTitle(tr("Wave Recorder"));
    doRecord->setText(tr("Record"));
    setTips(doRecord, tr("Start Recording"));
    doPause->setText(tr("Pause"));
    setTips(doPause, tr("Pause"));
    doStop->setText(tr("Stop"));
    setTips(doStop, tr("Stop"));
    doMixer->setText(tr("Mixer"));
    setTips(doMixer, tr("Mixer Settings"));
    mainToolBar->setWindowTitle(tr("Main Toolbar"));
    SamplesPerSecGBox->setTitle(tr("Samples Per Second"));
    setTips(SamplesPerSecCombo, tr("Number of samples per second"));
    ChannelsGroupBox->setTitle(tr("Channels"));
    StereoRB->setText(tr("Stereo"));
    MonoRB->setText(tr("Mono"));
    RecDataGBox->setTitle(tr("Recorded Data"));
    Label10->setText(tr("Time:"));
    Label14->setText(tr("Bytes:"));
    DoneBtn->setText(tr("Done"));
    CancelBtn->setText(tr("Cancel"));
    HelpBtn->setText(tr("Help"));
    setTips(LeftPBar, tr("Left Level Meter"));
    setTips(RightPBar, tr("Right Level Meter"));
    MeterCBox->setText(tr("Level"));
    setTips(MeterCBox, tr("Turns Meter on or off."));
}

void TWaveRecForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

int TWaveRecForm::recordWave()
{
    mRecorder.SelectDevice(Data::Options.audioInputDevice.c_str());
    showRecorderError(LLL("Selecting Device", 10173));

    const int rateRow = SamplesPerSecCombo->findText(QString::number(WaveRecorderModule.data.sampleRate));
    if (rateRow >= 0) {
        // Setting the row is not a user's change of format: the input starts
        // below, in step with the channels.
        const QSignalBlocker block(SamplesPerSecCombo);
        SamplesPerSecCombo->setCurrentIndex(rateRow);
    }
    if (WaveRecorderModule.data.channels == 2)
        StereoRB->setChecked(true);
    else if (WaveRecorderModule.data.channels == 1)
        MonoRB->setChecked(true);

    // Whatever the last run left is forgotten; a take of it that is still
    // being written (a disk that stalls) is completed by itself meanwhile,
    // its outcome shown then, and a new take can be recorded beside it.
    if (mRecorder.SetAsideUnwritten())
        mEarlierTimer->start();
    else
        mRecorder.Discard(false);
    mRecordedFile = hfilename();
    mTemporary = false;
    mKeep = false;
    mFinishing = false;
    mDonePending = false;
    UpdateButtonsState();
    applySettings(true, false);
    UpdateTimeDisplay();
    mUiTimer->start();

    const int result = gui::dialogs::executeAsModal(this);

    WaveRecorderModule.data.sampleRate = SamplesPerSecCombo->currentText().toInt();
    WaveRecorderModule.data.channels = StereoRB->isChecked() ? 2 : 1;
    return result;
}

void TWaveRecForm::takeRecordedFile(hfilename& file, bool& temporary)
{
    file = mRecordedFile;
    temporary = mTemporary;
    mRecordedFile = hfilename();
}

unsigned TWaveRecForm::chosenRate() const
{
    return SamplesPerSecCombo->currentText().toUInt();
}

unsigned short TWaveRecForm::chosenChannels() const
{
    return StereoRB->isChecked() ? 2 : 1;
}

void TWaveRecForm::showRecorderError(const char* caption)
{
    if (!mRecorder.GetLastErrorText().empty())
        showError(caption, mRecorder.GetLastErrorText());
}

void TWaveRecForm::applySettings(bool on, bool report)
{
    if (LevelMeter* meter = mRecorder.GetLevelMeter()) {
        meter->SetEnabled(on);
        meter->Reset();
    }
    if (mRecorder.GetState() != 0) {
        MeterCBox->setChecked(mInputRunning);
        return;
    }
    if (on) {
        if (mRecorder.StartDevice(chosenRate(), chosenChannels(), 16)) {
            mInputRunning = true;
            MeterCBox->setChecked(true);
            return;
        }
        if (report)
            showRecorderError(LLL("Starting Device", 10174));
    } else {
        mRecorder.StopDevice();
    }
    mInputRunning = false;
    MeterCBox->setChecked(false);
}

void TWaveRecForm::doPrepareExecute()
{
    try {
        const unsigned rate = chosenRate();
        const unsigned short channels = chosenChannels();
        hfilename file;
        bool temporary = false;
        // While an earlier take is still being written (its disk may never
        // come back), a new one goes to the temporary folder.
        if (Data::Options.recordToTemporaryFiles || !mRecorder.GetTakesBeingWritten().empty()) {
            // The name is claimed at once, so no other recording or program
            // can take it between naming and writing.
            file = hfile::createTemporary("Record", "wav");
            if (file.empty())
                throw std::runtime_error(LLL("Cannot create temporary file", 0));
            temporary = true;
        } else {
            if (!mSaveDialog->exec())
                return;
            file = hfilename::fromQString(mSaveDialog->mSelectedFile);
        }
        // The file becomes the recorded file only once the recorder holds
        // it: closing the dialog deletes the recorded file, and a chosen file
        // that a failed preparation never wrote is left as it was.
        if (!mRecorder.Prepare(file, rate, channels, 16)) {
            const std::string text = mRecorder.GetLastErrorText();
            if (temporary)
                hfile::remove(file);
            throw std::runtime_error(text);
        }
        mRecordedFile = file;
        mRecordedIdentity = hfile::identifyFile(file);
        mTemporary = temporary;
        UpdateButtonsState();
        UpdateTimeDisplay();
    } catch (const std::exception& e) {
        showException(LLL("Prepare recording", 10523), e);
    } catch (...) {
        showUnknownError(LLL("Prepare recording", 10523));
    }
}

void TWaveRecForm::on_doRecord_triggered()
{
    // The last take's file is still open (the key R reaches here too).
    if (mFinishing || mRecorder.IsFinishing())
        return;
    if (mRecorder.GetState() == 0 && !mRecordedFile.empty()) {
        // A stopped take is only replaced by a new one once the person
        // agreed to lose it.
        if (!mayDiscardTake())
            return;
        mRecorder.Discard(false);
        hfile::removeWrittenFile(mRecordedFile, mRecordedIdentity);
        mRecordedFile = hfilename();
        mTemporary = false;
    }
    if (mRecorder.GetState() != 1) {
        doPrepareExecute();
        if (mRecorder.GetState() != 1)
            return;
    }
    mRecorder.Start();
    UpdateButtonsState();
    showRecorderError(LLL("Start Recording", 382));
}

void TWaveRecForm::on_doPause_triggered()
{
    if (mRecorder.GetState() == 1)
        return;
    mRecorder.Pause();
    UpdateButtonsState();
    UpdateTimeDisplay();
    showRecorderError(LLL("Pause Recording", 10176));
}

void TWaveRecForm::on_doStop_triggered()
{
    endTake();
}

void TWaveRecForm::endTake()
{
    if (mRecorder.GetState() == 0)
        return;
    // Capture into the take stops at once; the disk may take its time with
    // the rest (UpdateUITimerEvent looks after it).
    mRecorder.BeginStop(false);
    mFinishing = true;
    UpdateButtonsState();
    UpdateTimeDisplay();
}

void TWaveRecForm::takeWritten()
{
    mFinishing = false;
    const bool ok = mRecorder.FinishStop();
    UpdateButtonsState();
    UpdateTimeDisplay();
    // A file that could not be completed (a full disk) is not silently kept.
    if (!ok)
        showRecorderError(LLL("Stop Recording", 0));
    if (mDonePending) {
        mDonePending = false;
        handOver();
    }
}

void TWaveRecForm::completeTakeOnDisk()
{
    // No box now: the session may not let anyone answer it. The file is
    // completed by the recorder's writing thread.
    endTake();
}

void TWaveRecForm::on_DoneBtn_clicked()
{
    if (mDonePending)
        return;
    endTake();
    if (mFinishing) {
        // The take opens once it is on disk.
        mDonePending = true;
        UpdateButtonsState();
        UpdateTimeDisplay();
        return;
    }
    handOver();
}

void TWaveRecForm::handOver()
{
    // A file that could not be completed is still handed over when it holds
    // audio: what was written before the failure can be read.
    const unsigned frame = std::max(1u, mRecorder.GetBytesPerFrame());
    if (mRecorder.GetBytesWritten() / frame >= 1) {
        mKeep = true;
        if (!mTemporary && !mRecordedIdentity.regular) {
            // Written into a device, which keeps nothing: no file to open.
            ui::information(this, windowTitle(),
                            QLL("%1 is not a file: the take was written into it, and it keeps nothing. There is "
                                "nothing to open.",
                                97400)
                                .arg(mRecordedFile.toQString()));
            mRecordedFile = hfilename();
            QDialog::done(QDialog::Rejected);
            return;
        }
        accept();
    } else {
        reject();
    }
}

bool TWaveRecForm::mayDiscardTake()
{
    const unsigned frame = std::max(1u, mRecorder.GetBytesPerFrame());
    if (mKeep || mRecordedFile.empty() || mRecorder.GetBytesWritten() / frame < 1)
        return true;
    if (mRecorder.GetState() == 2)
        on_doPause_triggered();
    const unsigned perSecond = mRecorder.GetBytesPerSecond();
    const std::uint64_t ms = perSecond ? mRecorder.GetBytesWritten() * 1000 / perSecond : 0;
    if (!mFinishing && !mRecorder.IsFinishing())
        return TGenUtil::askDiscardRecording(this, windowTitle(), ms);

    // The disk has not taken the whole take yet (a disk that stalls may
    // never take it): Close leaves it to the writing thread, so that the
    // window and the program can close without losing it.
    const QString kept =
        mTemporary ? QLL("The take is still being written to disk. Close keeps it: it is completed in the "
                         "background and offered at the next start.",
                         95102)
                   : QLL("The take is still being written to disk. Close keeps it: it is completed in the "
                         "background in %1.",
                         95103)
                         .arg(QString::fromStdString(mRecordedFile.str()));
    const int answer = ui::question(this, windowTitle(),
                                    TGenUtil::discardRecordingQuestion(ms) + QStringLiteral("\n\n") + kept,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Close, QMessageBox::No);
    if (answer == QMessageBox::Close) {
        // Nobody waits for the file, so the program can end meanwhile (the
        // file then holds what reached the disk and is mended when adopted).
        mKeep = true;
        mDonePending = false;
        return true;
    }
    return answer == QMessageBox::Yes;
}

void TWaveRecForm::reject()
{
    if (!mayDiscardTake())
        return;
    QDialog::reject();
}

void TWaveRecForm::cleanupOnClose()
{
    // Never waits for the disk: a take still being written is completed (or
    // dropped, when discarded) by the recorder's writing thread.
    if (!mKeep && !mRecordedFile.empty()) {
        mRecorder.Discard(true);
        hfile::removeWrittenFile(mRecordedFile, mRecordedIdentity);
        mRecordedFile = hfilename();
    } else {
        mRecorder.BeginStop(true);
        if (mFinishing) {
            // A take kept while the disk held it back: its outcome is shown
            // once it is written, now when that happened meanwhile.
            if (mRecorder.SetAsideUnwritten())
                mEarlierTimer->start();
            else if (!mRecorder.FinishStop())
                showRecorderError(LLL("Stop Recording", 0));
        }
    }
    mFinishing = false;
    mDonePending = false;
    mInputRunning = false;
    mUiTimer->stop();
}

void TWaveRecForm::keyPressEvent(QKeyEvent* event)
{
    // A held R repeats its presses (each flagged, see foundation/heldkeys.h):
    // it counts once, or the take would be paused and resumed at the repeat
    // rate; its repeats reach no menu or list opened while it is held.
    if (event->key() == Qt::Key_R && gui::keys::pressActs(*event)) {
        if (mRecorder.GetState() == 2)
            on_doPause_triggered();
        else
            on_doRecord_triggered();
    }
    QDialog::keyPressEvent(event);
}

bool TWaveRecForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_R) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != this && widget->window() == this) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            // Taken here: the widgets around it do not get it again.
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TWaveRecForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        Application::showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TWaveRecForm::UpdateButtonsState()
{
    const int state = mRecorder.GetState();
    const bool writing = mFinishing || mRecorder.IsFinishing();
    doRecord->setEnabled(state != 2 && !writing);
    DoneBtn->setEnabled(!mDonePending);
    doPause->setEnabled(state == 2);
    doStop->setEnabled(state != 0);
    SamplesPerSecGBox->setEnabled(state == 0);
    ChannelsGroupBox->setEnabled(state == 0);
    if (state != 0)
        mInputRunning = true;
    MeterCBox->setChecked(mInputRunning);
}

void TWaveRecForm::UpdateTimeDisplay()
{
    const std::uint64_t bytes = mRecorder.GetBytesWritten();
    const unsigned perSecond = mRecorder.GetBytesPerSecond();
    // Before any format is chosen there is no rate to divide by.
    const std::uint64_t ms = perSecond ? bytes * 1000 / perSecond : 0;
    TimeL->setText(QString::fromStdString(TGenUtil::MsTime2string(static_cast<std::uint32_t>(ms))));
    BytesL->setText(QStringLiteral("%L1").arg(qulonglong(bytes)));
    // Audio lost on the way to the file (a busy computer, a stalled disk).
    std::uint64_t lost = 0;
    for (const TWaveFileRecorder::TGap& gap : mRecorder.GetGaps())
        lost += gap.bytes;
    // The row is kept empty rather than hidden: the window does not change
    // size while recording.
    LostL->setText(lost > 0 && perSecond
                       ? QLL("Lost: %1 s", 94205).arg(xGraphics::decimalText(double(lost) / perSecond, 2))
                       : QString());
    // An ended take that the disk has not taken yet.
    const bool writing = mFinishing || mRecorder.IsFinishing();
    const double left = perSecond ? double(mRecorder.GetQueuedBytes()) / perSecond : 0.0;
    WritingL->setText(writing ? QLL("Writing to disk: %1 s of audio left", 95100).arg(xGraphics::decimalText(left, 1))
                              : QString());
    // Earlier takes still being written: which, and where.
    QStringList earlier = earlierTakesText();
    if (!earlier.isEmpty() && !Data::Options.recordToTemporaryFiles)
        earlier << QLL("A new take goes to the temporary folder meanwhile.", 95111);
    const QString text = earlier.join(QLatin1Char('\n'));
    if (EarlierL->text() != text)
        EarlierL->setText(text);
}

QStringList TWaveRecForm::earlierTakesText() const
{
    QStringList lines;
    for (const TWaveFileRecorder::TUnwritten& take : mRecorder.GetTakesBeingWritten()) {
        // The take of this window's Stop is told by the row above.
        if (mFinishing && take.path.str() == mRecordedFile.str())
            continue;
        lines << QLL("Still being written to disk: %1 (%2 s of audio left)", 95110)
                     .arg(take.path.toQString())
                     .arg(xGraphics::decimalText(double(take.bytesLeft) / take.bytesPerSecond, 1));
    }
    return lines;
}

void TWaveRecForm::showEarlierOutcomes()
{
    if (mShowingOutcomes)
        return;
    mShowingOutcomes = true;
    for (const std::string& text : mRecorder.EarlierOutcomes())
        showError(LLL("Stop Recording", 0), text);
    mShowingOutcomes = false;
    if (!mRecorder.HasEarlierTakes())
        mEarlierTimer->stop();
    if (isVisible())
        UpdateTimeDisplay();
}

bool TWaveRecForm::mayQuit(QWidget* parent)
{
    if (mRecorder.GetTakesBeingWritten().empty())
        return true;
    QStringList takes;
    for (const TWaveFileRecorder::TUnwritten& take : mRecorder.GetTakesBeingWritten())
        takes << QLL("%1 (%2 s of audio left)", 95112)
                     .arg(take.path.toQString())
                     .arg(xGraphics::decimalText(double(take.bytesLeft) / take.bytesPerSecond, 1));
    const QString text =
        QLL("A take is still being written to disk: %1. If the program ends now, the audio not yet written is "
            "lost from it.",
            95113)
            .arg(takes.join(QStringLiteral("; ")))
        + QStringLiteral("\n\n")
        + QLL("Wait until it is written, then quit? No quits now; Cancel goes back to the program.", 95114);
    const int answer = ui::question(parent, QLL("Quit", 95115), text,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;

    // Waiting: a window says what is left and lets the person quit at once.
    QDialog waiting(parent);
    waiting.setObjectName(QStringLiteral("QuitWaitDialog"));
    waiting.setWindowTitle(QLL("Quit", 95115));
    auto* label = new QLabel(&waiting);
    label->setObjectName(QStringLiteral("WaitL"));
    auto* buttons = new QDialogButtonBox(&waiting);
    buttons->addButton(QLL("Quit Now", 95116), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, &waiting, &QDialog::reject);
    auto* layout = new QVBoxLayout(&waiting);
    layout->addWidget(label);
    layout->addWidget(buttons);
    const auto update = [this, label, &waiting] {
        const std::vector<TWaveFileRecorder::TUnwritten> left = mRecorder.GetTakesBeingWritten();
        if (left.empty()) {
            waiting.accept();
            return;
        }
        double seconds = 0;
        for (const TWaveFileRecorder::TUnwritten& take : left)
            seconds += double(take.bytesLeft) / take.bytesPerSecond;
        label->setText(QLL("Waiting for the take to be written to disk: %1 s of audio left.", 95117)
                           .arg(xGraphics::decimalText(seconds, 1)));
    };
    update();
    if (waiting.result() == QDialog::Accepted)
        return true;
    QTimer poll;
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, &waiting, update);
    poll.start();
    if (gui::dialogs::executeAsModal(&waiting) == QDialog::Accepted)
        showEarlierOutcomes();  // told before the program ends
    return true;
}

void TWaveRecForm::UpdateMeterValues()
{
    LevelMeter* meter = mRecorder.GetLevelMeter();
    const float left = meter ? meter->GetDecibel(0) : -90.309f;
    const float right = meter && mRecorder.GetChannels() == 2 ? meter->GetDecibel(1) : left;
    auto show = [](QProgressBar* bar, QLabel* label, float db) {
        // 6 steps a dB from -60 dB; a level above 0 dB fills the bar.
        const double steps = std::trunc((double(db) + 60.0) * 6.0);
        bar->setValue(int(std::clamp(std::isfinite(steps) ? steps : 0.0, 0.0, 360.0)));
        const double shown = std::isfinite(db) ? std::max(std::trunc(double(db)), -90.0) : -90.0;
        label->setText(QString::number(int(std::min(shown, 999.0))));
    };
    show(LeftPBar, LevelLeftLbl, left);
    show(RightPBar, LevelRightLbl, right);
}

void TWaveRecForm::UpdateUITimerEvent()
{
    UpdateMeterValues();
    if (mFinishing && !mRecorder.IsFinishing()) {
        takeWritten();
        return;
    }
    // What the disk has still to take, and Record back once it has (also
    // for a take discarded while it was being written).
    if (mFinishing || mRecorder.IsFinishing() || !WritingL->text().isEmpty()) {
        UpdateButtonsState();
        UpdateTimeDisplay();
    }
    // A take whose file cannot be written any more (a full disk) stops at
    // once and says why, instead of seeming to record.
    if (mRecorder.GetState() != 0 && mRecorder.HasFailed()) {
        on_doStop_triggered();
        return;
    }
    if (mRecorder.GetState() == 2)
        UpdateTimeDisplay();
}
