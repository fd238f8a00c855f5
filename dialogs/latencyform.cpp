// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/latencyform.h"

#include "ui_latencyform.h"

#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/guithread.h"
#include "foundation/heldkeys.h"
#include "foundation/hfile.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "model/notes.h"
#include "model/options.h"

#include <QAbstractButton>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The window icon's fallback drawing lives in the options dialog's
// resources; registered by name, at global scope.
static void initLatencyResources()
{
    Q_INIT_RESOURCE(optionsform);
}

TLatencyForm* LatencyForm = nullptr;

namespace {

// The MIDI click track, in samples at 22050 Hz: note k (1..21) at k * 15435
// (every 700 ms from 700 ms on), 1543 samples (70 ms) long.
constexpr int kMidiClicks = 21;
constexpr long long kMidiClickDistance = 15435;
constexpr long long kMidiClickLength = 1543;
constexpr unsigned char kMidiClickKey = 51;  // MIDI note 75, claves
constexpr long kMidiClickLevel = -1086;      // velocity 80
constexpr unsigned char kPercussionChannel = 10;

}  // namespace

TLatencyForm::TLatencyForm(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TLatencyForm)
{
    initLatencyResources();
    ui->setupUi(this);
    const QString shellIcon = QStringLiteral(":/iMain/24/3.png");
    setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                   QFile::exists(shellIcon)
                                       ? QIcon(shellIcon)
                                       : QIcon(QStringLiteral(":/iOptions/Resources/iOptions/options.png"))));
    gui::dialogs::setFixedNoHints(this);

    mClickFile = hfilename::fromDirAndName(SystemFolders::getProgramResourceFolder(), "tapping.wav");
    mEndOfPlay = [this] { onPlaybackEnded(); };
    mPlayCallback.endOfPlay = mEndOfPlay;
    mPlayCallback.takeOver = mEndOfPlay;
    createMidiNotes();

    connect(ui->ButtonOK, &QAbstractButton::clicked, this, &TLatencyForm::onOkClicked);
    connect(ui->StartBtn, &QAbstractButton::clicked, this, &TLatencyForm::onStartClicked);
    connect(ui->StopBtn, &QAbstractButton::clicked, this, &TLatencyForm::onStopClicked);
    connect(ui->TapBtn, &QAbstractButton::pressed, this, &TLatencyForm::onTapPressed);
    connect(ui->CloseBtn, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] { cleanupOnClose(); });
    gui::dialogs::setHelpButton(this, ui->HelpBtn);

    // Keys pressed while a button has the focus reach the dialog's own
    // handling too (a button would take Space and Return for itself).
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TLatencyForm::~TLatencyForm()
{
    if (MidiOut.GetOwner() == &mPlayCallback)
        MidiOut.Stop(mPlayCallback);
    mPlayer.Close();
    if (LatencyForm == this)
        LatencyForm = nullptr;
}

TLatencyForm* TLatencyForm::instance()
{
    if (!LatencyForm)
        LatencyForm = new TLatencyForm();
    return LatencyForm;
}

void TLatencyForm::setClickFile(const hfilename& path)
{
    mClickFile = path;
}

void TLatencyForm::setPositionSource(std::function<std::int64_t()> source)
{
    mPositionSource = std::move(source);
}

void TLatencyForm::createMidiNotes()
{
    mMidiNotes = std::make_shared<TNotes>();
    for (int k = 1; k <= kMidiClicks; ++k) {
        const long long begin = k * kMidiClickDistance;
        mMidiNotes->InsertNote(begin, begin + kMidiClickLength, kMidiClickKey, kMidiClickLevel, 0, 1,
                               kPercussionChannel);
    }
}

bool TLatencyForm::calibrateWaveDevice(int& latency)
{
    try {
        if (!hfile::exists(mClickFile) || !init(CalibrateWave))
            throw std::runtime_error(std::string(LLL("Cannot open tapping.wav.", 10308)) + " "
                                     + LLL("Reinstall the program, please.", 11027));
    } catch (const std::exception& e) {
        showError(LLL("Calibration Error", 10309), e.what());
        return false;
    }
    return runModal(latency);
}

bool TLatencyForm::calibrateMIDIDevice(int& latency)
{
    init(CalibrateMIDI);
    return runModal(latency);
}

bool TLatencyForm::runModal(int& latency)
{
    if (gui::dialogs::executeAsModal(this) != QDialog::Accepted)
        return false;
    latency = static_cast<int>(std::trunc(mMean));
    return true;
}

bool TLatencyForm::init(TCalibrateMode mode)
{
    bool ok = true;
    if (mode == CalibrateWave) {
        ok = mPlayer.SelectDevice(Data::Options.audioOutputDevice.c_str());
        if (ok) {
            ok = mPlayer.Open(mClickFile);
            if (ok)
                mPlayer.SetEndCallback(&mEndOfPlay);
        }
    }
    mMode = mode;
    ui->LabelLatency->setText(QStringLiteral("0"));
    ui->ButtonOK->setEnabled(false);
    ui->StartBtn->setEnabled(true);
    ui->StopBtn->setEnabled(false);
    ui->TapBtn->setEnabled(false);
    showTapButton(false);
    mTapping = false;
    return ok;
}

void TLatencyForm::start()
{
    if (mMode == CalibrateWave) {
        mPlayer.SetMlscPosition(0);
        if (!mPlayer.Play()) {
            showError(LLL("Playback Error", 11031), mPlayer.GetLastErrorText());
            return;
        }
    } else {
        try {
            MidiOut.Play(mPlayCallback, *mMidiNotes, false, 100, nullptr);
        } catch (const std::exception& e) {
            showException(LLL("Playback Error", 11031), e);
            return;
        }
    }
    ++mRun;
    mTaps.clear();
    ui->LabelLatency->setText(QStringLiteral("0"));
    ui->ButtonOK->setEnabled(false);
    ui->StartBtn->setEnabled(false);
    ui->StopBtn->setEnabled(true);
    ui->TapBtn->setEnabled(true);
    showTapButton(false);
    mTapping = true;
    ui->TapBtn->setFocus();
}

void TLatencyForm::stop()
{
    if (mMode == CalibrateWave)
        mPlayer.Stop(true);
    else
        MidiOut.Stop(mPlayCallback);  // ignored when another caller owns it
    ui->StartBtn->setEnabled(true);
    ui->StopBtn->setEnabled(false);
    ui->TapBtn->setEnabled(false);
    showTapButton(false);
    mTapping = false;
}

void TLatencyForm::showTapButton(bool down)
{
    ui->TapBtn->setDown(down);
}

std::int64_t TLatencyForm::clickPosition()
{
    if (mPositionSource)
        return mPositionSource();
    if (mMode == CalibrateWave)
        return std::int64_t(mPlayer.GetMlscPosition());
    TNotesPlayer& sequencer = MidiOut.GetPlayer();
    if (MidiOut.GetOwner() != &mPlayCallback || sequencer.GetRate() == 0)
        return -1;
    sequencer.GetPosition();
    // Signed 64-bit: a clock that reads before the start gives a negative
    // position (an ignored tap), never a wrapped huge one.
    return std::int64_t(sequencer.GetPositionTicks()) * 1000 / std::int64_t(sequencer.GetRate());
}

std::optional<int> TLatencyForm::tapOffset(std::int64_t positionMs)
{
    if (positionMs < kFirstTapMs)
        return std::nullopt;
    const std::int64_t half = kClickPeriodMs - kFirstTapMs;  // 250
    return static_cast<int>((positionMs + half) % kClickPeriodMs - half);
}

void TLatencyForm::processTap()
{
    if (!mTapping)
        return;
    showTapButton(true);
    const std::optional<int> offset = tapOffset(clickPosition());
    if (!offset)
        return;
    ui->LabelLatency->setText(QString::number(*offset));
    mTaps.push_back(*offset);
}

bool TLatencyForm::calculateStatistics(std::vector<std::int32_t> taps, double& mean, double& spread)
{
    const std::size_t n = taps.size();
    if (n < std::size_t(kMinTaps))
        return false;
    long long sum = 0;
    for (std::int32_t x : taps)
        sum += x;
    const double firstMean = double(sum) / double(n);
    std::sort(taps.begin(), taps.end(), [firstMean](std::int32_t a, std::int32_t b) {
        return std::fabs(a - firstMean) < std::fabs(b - firstMean);
    });
    const std::size_t h = n - kDroppedTaps;
    sum = 0;
    for (std::size_t i = 0; i < h; ++i)
        sum += taps[i];
    const double m = double(sum) / double(h);
    double squares = 0;
    for (std::size_t i = 0; i < h; ++i)
        squares += (taps[i] - m) * (taps[i] - m);
    mean = m;
    spread = squares / (double(h) * double(h));
    return spread < kMaxSpread && mean > 0;
}

bool TLatencyForm::calculateStatistics()
{
    return calculateStatistics(mTaps, mMean, mSpread);
}

void TLatencyForm::onPlaybackEnded()
{
    // Any thread, possibly under the player's or the sequencer's lock: only
    // queue. Queued even on the main thread, so that the sequencer is never
    // stopped from inside its own callback.
    const unsigned run = mRun.load();
    gui::postToGuiThread(this, [this, run] { onEndMessageHandler(run); });
}

void TLatencyForm::onEndMessageHandler(unsigned run)
{
    if (!mTapping || run != mRun.load())
        return;
    stop();
    if (calculateStatistics()) {
        ui->LabelLatency->setText(QString::number(static_cast<int>(std::trunc(mMean))));
        ui->ButtonOK->setEnabled(true);
        ui->ButtonOK->setFocus();
    } else {
        showError(LLL("Error calculating latency", 10310),
                  LLL("The tapping was too uneven to determine the latency.\n Please, try once again.", 10311));
        ui->StartBtn->setFocus();
    }
}

void TLatencyForm::cleanupOnClose()
{
    stop();
    if (mMode == CalibrateWave)
        mPlayer.Close();
}

bool TLatencyForm::handleKey(QObject* receiver, QKeyEvent* key)
{
    const bool press = key->type() == QEvent::KeyPress;
    // A held key repeats its press (and release): it is one tap, and a held
    // Escape that stopped the calibration does not close the dialog too.
    // Every repeated press is flagged (foundation/heldkeys.h); a repeated
    // release only when Qt saw its press already. A press that taps or
    // stops keeps its repeats out of every other window.
    const bool repeat = key->isAutoRepeat();
    switch (key->key()) {
    case Qt::Key_Escape:
        // Escape stops a running calibration and leaves the dialog open;
        // otherwise it closes the dialog. X11 gives it text: never a tap.
        if (press && gui::keys::pressActs(*key)) {
            if (mTapping)
                stop();
            else
                reject();
        }
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;  // moves the focus as everywhere
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A focused button takes these as a click (the Tap button's press
        // is a tap of its own).
        if (qobject_cast<QAbstractButton*>(receiver))
            return false;
        break;
    default:
        break;
    }
    if (key->text().isEmpty())
        return false;
    if (repeat)
        return true;
    if (press && gui::keys::pressActs(*key))
        processTap();
    else if (!press)
        showTapButton(false);
    return true;
}

bool TLatencyForm::event(QEvent* e)
{
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        && handleKey(this, static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::event(e);
}

bool TLatencyForm::eventFilter(QObject* watched, QEvent* e)
{
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched != this
        && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched)))
        return handleKey(watched, static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(watched, e);
}

void TLatencyForm::onOkClicked()
{
    accept();
}

void TLatencyForm::onStartClicked()
{
    start();
}

void TLatencyForm::onStopClicked()
{
    stop();
}

void TLatencyForm::onTapPressed()
{
    processTap();
    showTapButton(false);
}
