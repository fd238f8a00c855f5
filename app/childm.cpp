// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/childm.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "dialogs/notepropertyform.h"
#include "dialogs/showfeaturesform.h"
#include "foundation/appservices.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/heldkeys.h"
#include "foundation/help.h"
#include "foundation/hfile.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/winmac.h"
#include "model/notes.h"
#include "model/options.h"
#include "model/spectralmatrix.h"

// Registers the embedded resource bundle on the first call only; the static flag turns later calls
// into no-ops. The constructor calls it before buildForm, because the icons there are loaded from
// ":/iChildM/…" paths.
static void initChildMResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(childm);
        done = true;
    }
}

namespace {

// Rate that converts between sample counts and milliseconds throughout the file, as samples * 1000
// / kSampleRate. For example, 44100 samples give 2000 ms.
constexpr int kSampleRate = 22050;
// Notes on this channel keep their key when transposing, because drum keys name instruments rather
// than pitches.
constexpr unsigned char kPercussionChannel = 10;
// Keys run 0..83 (MIDI notes 24..107).
constexpr unsigned char kKeyCount = 84;
// An instrument cache of this value holds no instrument.
constexpr unsigned char kUndefinedProgram = 128;

// Looks texts up in the "TChildM" context, the same context the QT_TRANSLATE_NOOP markers in
// buildForm use, so those marked strings find their translations.
QString tr_(const char* text)
{
    return QApplication::translate("TChildM", text);
}

}  // namespace

// --- Embedded helpers -------------------------------------------------------

void TMIDIWaveWindowListener::WavePlaybackFinished(bool) const
{
    // The audio window has already let go of the listener, so the flag is cleared first; otherwise
    // the destructor would ask the audio window to stop a playback that has ended.
    window->listenerHeld = false;
    window->stopPlayback();
}

std::int64_t TMIDISyncPlayTimeManager::GetNativeTime()
{
    // While synchronised, the sequencer's clock is the audio window's sample position in
    // milliseconds. For example, sample 66150 reads as 3000 ms. Otherwise the system time is used.
    if (window->syncActive) {
        if (TChildW* source = window->sourceWindow.data())
            return source->getPlayingPosition() * 1000 / kSampleRate;
        // The audio window has gone: the sequencer reads this clock under its
        // lock, so no box is shown here; the Stop that follows the window's
        // going ends the sync.
    }
    return static_cast<std::int64_t>(WinMac_ns::getTime());
}

void TMIDIPlayManager::Stop()
{
    window->stopPlayback();
}

void TMIDIPlayManager::Start()
{
    // Start follows the play mode that the doPlayModeMIDI and doPlayModeSync actions set.
    if (window->playModeSync())
        window->on_doSyncPlay_triggered();
    else
        window->on_doPlay_triggered();
}

void TMIDIPlayManager::Pause()
{
    window->on_doPause_triggered();
}

void TMIDIPlayManager::Forward()
{
    // The notes' end time is in samples and is turned into milliseconds. For example, 441000
    // becomes 20000 ms, so Forward seeks to the last note's end.
    const std::shared_ptr<TMidData> document = window->getMidData();
    window->SetPosition(static_cast<int>(document->notes->GetEndTime() * 1000 / kSampleRate));
}

void TMIDIPlayManager::Rewind()
{
    window->SetPosition(0);
}

bool TMIDIPlayManager::isPlaying()
{
    // For the play manager, a paused window still counts as playing.
    return window->isPlaying() || window->isPaused();
}

std::int64_t TMIDIPlayManager::getPosition()
{
    // Returns samples rather than milliseconds. The value is widened to 64 bits before
    // multiplying, so a long position cannot overflow. For example, 2000 ms gives 44100.
    return static_cast<std::int64_t>(window->getPosition()) * kSampleRate / 1000;
}

// --- The window ---------------------------------------------------------------

TChildM::TChildM(const std::shared_ptr<TMidData>& document)
    : TMDIChild(document)
{
    // Must run before buildForm, which loads icons from this resource bundle.
    initChildMResources();
    // The sequencer reports the end of play and a takeover only through these signals. onMIDIStop
    // and onMIDIStopUnload, connected below, do the actual work.
    playCallback.endOfPlay = [this] { emit signalMIDIStop(); };
    playCallback.takeOver = [this] { emit signalMIDIUnload(); };
    buildForm();
    positionTimer = new QTimer(this);
    // Matches the slider's unit of 50 ms, so each tick can move the slider by at most about one
    // step.
    positionTimer->setInterval(50);
    connect(positionTimer, &QTimer::timeout, this, &TChildM::PlayPosTimerTimer);
    connect(this, &TChildM::signalMIDIStop, this, &TChildM::onMIDIStop);
    connect(this, &TChildM::signalMIDIUnload, this, &TChildM::onMIDIStopUnload);
    saveDialog.reset(xInitSaveDialog(this, QLL("Save MIDI File", 48)));
    saveDialog->setNameFilters({DialogFilters::midiFilesFilter(), DialogFilters::allFilesFilter()});
}

void TChildM::buildForm()
{
    setObjectName(QStringLiteral("TChildM"));
    setWindowIcon(QIcon(QStringLiteral(":/iChildM/iChildM16.png")));
    setMinimumSize(200, 120);
    resize(480, 160);
    setProperty("HelpContext", QStringLiteral("midiwindow"));

    // Each action is owned by the window. A theme icon is preferred when one is named, with the
    // bundled icon as fallback. When no tip is given, the tool tip and status tip repeat the text.
    auto makeAction = [this](const char* name, const char* icon, const char* theme, const char* text,
                             const char* tip) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        if (icon) {
            const QIcon own(QString::fromLatin1(icon));
            action->setIcon(theme ? QIcon::fromTheme(QString::fromLatin1(theme), own) : own);
        }
        action->setText(tr_(text));
        action->setToolTip(tr_(tip ? tip : text));
        action->setStatusTip(tr_(tip ? tip : text));
        return action;
    };
    doPlay = makeAction("doPlay", ":/iChildM/24/0.png", "media-playback-start", QT_TRANSLATE_NOOP("TChildM", "Play"),
                        nullptr);
    doPause = makeAction("doPause", ":/iChildM/24/1.png", "media-playback-pause", QT_TRANSLATE_NOOP("TChildM", "Pause"),
                         nullptr);
    doStop = makeAction("doStop", ":/iChildM/24/2.png", "media-playback-stop", QT_TRANSLATE_NOOP("TChildM", "Stop"),
                        nullptr);
    doSyncPlay =
        makeAction("doSyncPlay", ":/iChildM/24/3.png", nullptr, QT_TRANSLATE_NOOP("TChildM", "Sync Play"), nullptr);
    doProperty = makeAction("doProperty", ":/iChildM/24/8.png", "document-properties",
                            QT_TRANSLATE_NOOP("TChildM", "Edit MIDI File Properties..."),
                            QT_TRANSLATE_NOOP("TChildM", "Edit current MIDI file properties"));
    doTranspose = makeAction("doTranspose", ":/iChildM/24/4.png", nullptr, QT_TRANSLATE_NOOP("TChildM", "Transpose"),
                             QT_TRANSLATE_NOOP("TChildM", "Transpose all notes up or down"));
    doSetInstrument =
        makeAction("doSetInstrument", ":/iChildM/24/5.png", nullptr, QT_TRANSLATE_NOOP("TChildM", "Set Instrument"),
                   QT_TRANSLATE_NOOP("TChildM", "Change all notes to a specific instrument"));
    QAction* doAssociateWithSource =
        makeAction("doAssociateWithSource", nullptr, nullptr, QT_TRANSLATE_NOOP("TChildM", "&Associate with Audio..."),
                   QT_TRANSLATE_NOOP("TChildM", "Associate MIDI data with an Audio file"));
    doOpenSource = makeAction("doOpenSource", ":/iChildM/24/23.png", nullptr,
                              QT_TRANSLATE_NOOP("TChildM", "&Open Associated Audio"),
                              QT_TRANSLATE_NOOP("TChildM", "Open associated Audio file"));
    // These two actions are not kept in fields; connectSlotsByName reaches their slots through the
    // object names alone.
    makeAction("doPlayModeMIDI", nullptr, nullptr, QT_TRANSLATE_NOOP("TChildM", "Play"), nullptr);
    makeAction("doPlayModeSync", nullptr, nullptr, QT_TRANSLATE_NOOP("TChildM", "Sync Play"), nullptr);
    doShowFeatures = makeAction("doShowFeatures", ":/iChildM/24/7.png", nullptr,
                                QT_TRANSLATE_NOOP("TChildM", "Composition Analysis"), nullptr);
    // The menu copies carry mnemonics and forward their trigger to the toolbar actions below. Each
    // command therefore runs through the one slot named after the toolbar action.
    QAction* doTranspose_2 =
        makeAction("doTranspose_2", ":/iChildM/24/17.png", nullptr, QT_TRANSLATE_NOOP("TChildM", "&Transpose"),
                   QT_TRANSLATE_NOOP("TChildM", "Transpose all notes up or down"));
    QAction* doSetInstrument_2 =
        makeAction("doSetInstrument_2", ":/iChildM/24/18.png", nullptr,
                   QT_TRANSLATE_NOOP("TChildM", "Set &Instrument"),
                   QT_TRANSLATE_NOOP("TChildM", "Change all notes to a specific instrument"));
    QAction* doShowFeatures_2 = makeAction("doShowFeatures_2", ":/iChildM/24/20.png", nullptr,
                                           QT_TRANSLATE_NOOP("TChildM", "&Composition Analysis"), nullptr);
    doShowFeatures_2->setToolTip(QString());
    doShowFeatures_2->setStatusTip(QString());
    QAction* doProperty_2 = makeAction("doProperty_2", ":/iChildM/24/21.png", nullptr,
                                       QT_TRANSLATE_NOOP("TChildM", "Edit MIDI File &Properties..."),
                                       QT_TRANSLATE_NOOP("TChildM", "Edit current MIDI file properties"));
    doProperty_2->setStatusTip(QString());
    connect(doTranspose_2, &QAction::triggered, doTranspose, &QAction::trigger);
    connect(doSetInstrument_2, &QAction::triggered, doSetInstrument, &QAction::trigger);
    connect(doShowFeatures_2, &QAction::triggered, doShowFeatures, &QAction::trigger);
    connect(doProperty_2, &QAction::triggered, doProperty, &QAction::trigger);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 4);
    // The slider counts in 50 ms steps. Init later sets its maximum from the notes' length.
    TrackBar1 = new QSlider(Qt::Horizontal, central);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setSingleStep(20);
    TrackBar1->setPageStep(200);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setMinimumHeight(20);
    TrackBar1->setMaximum(1000);
    TrackBar1->setTickInterval(50);
    // This text is replaced by SetPosition during Init.
    timeLabel = new QLabel(QStringLiteral("00:00:00"), central);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    timeLabel->setTextFormat(Qt::PlainText);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLabel->setMinimumHeight(20);
    layout->addWidget(TrackBar1);
    layout->addWidget(timeLabel);
    setCentralWidget(central);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->addAction(doPlay);
    toolBar->addAction(doPause);
    toolBar->addAction(doStop);
    toolBar->addAction(doSyncPlay);
    toolBar->addSeparator();
    toolBar->addAction(doTranspose);
    toolBar->addAction(doSetInstrument);
    toolBar->addSeparator();
    toolBar->addAction(doProperty);
    toolBar->addAction(doShowFeatures);
    addToolBar(Qt::TopToolBarArea, toolBar);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* menuEdit = bar->addMenu(tr_("&Edit"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuEdit->addAction(doTranspose_2);
    menuEdit->addAction(doSetInstrument_2);
    QMenu* menuView = bar->addMenu(tr_("&View"));
    menuView->setObjectName(QStringLiteral("menuView"));
    menuView->addAction(doShowFeatures_2);
    QMenu* menuOperations = bar->addMenu(tr_("O&perations"));
    menuOperations->setObjectName(QStringLiteral("menuOperations"));
    menuOperations->addAction(doProperty_2);
    menuOperations->addSeparator();
    menuOperations->addAction(doAssociateWithSource);
    menuOperations->addAction(doOpenSource);
    // Space plays or pauses through the window's own key handling (the
    // menu names it); the other keys are the window's shortcuts.
    QMenu* menuPlayback = bar->addMenu(tr_("P&layback"));
    menuPlayback->setObjectName(QStringLiteral("menuPlayback"));
    doPlay->setShortcut(QKeySequence(Qt::Key_Space));
    doPlay->setShortcutContext(Qt::WidgetShortcut);
    doPause->setShortcut(QKeySequence(Qt::Key_Space));
    doPause->setShortcutContext(Qt::WidgetShortcut);
    doSyncPlay->setShortcut(QKeySequence(Qt::SHIFT + Qt::Key_Space));
    doStop->setShortcut(QKeySequence(Qt::Key_Escape));
    // A held key repeats: playing, pausing and Sync Play take it as one press.
    for (QAction* action : {doPlay, doPause, doSyncPlay})
        action->setAutoRepeat(false);
    // The menu's texts with their mnemonics; the tool tips stay as they are.
    doPlay->setText(tr_("&Play"));
    doSyncPlay->setText(tr_("S&ync Play"));
    doPause->setText(tr_("Pa&use"));
    doStop->setText(tr_("&Stop"));
    menuPlayback->addAction(doPlay);
    menuPlayback->addAction(doSyncPlay);
    menuPlayback->addAction(doPause);
    menuPlayback->addAction(doStop);

    // Binds every on_<objectName>_<signal> slot, so the object names set above must match the slot
    // names. For example, "doPlay" with triggered reaches on_doPlay_triggered, and "TrackBar1"
    // with valueChanged reaches on_TrackBar1_valueChanged.
    QMetaObject::connectSlotsByName(this);
}

TChildM* TChildM::New(const std::shared_ptr<TMidData>& document)
{
    // Only one window may exist per document. The check runs before anything is built.
    if (document->window)
        throw LLL("Window is already opened on this data.", 10400);
    auto* window = new TChildM(document);
    // If Init fails, for example because the notes are too short, the half-built window is deleted
    // and the exception is passed on unchanged.
    try {
        window->Init();
    } catch (...) {
        delete window;
        throw;
    }
    return window;
}

TChildM::~TChildM()
{
    // Ends MIDI playback, and also the audio playback when a sync is active.
    stopPlayback();
    // A synchronised run that a Play ended still leaves the audio window
    // holding this window's listener: end that playback now.
    if (listenerHeld && sourceWindow)
        TGenUtil::stopWavePlayback(sourceWindow.data());
    listenerHeld = false;
    MidiOut.Stop(playCallback);
}

void TChildM::Init()
{
    // Init can run on a fresh window; every playback flag starts cleared.
    playing = paused = syncActive = false;
    const std::shared_ptr<TMidData> document = getMidData();
    // The audible end is in samples. For example, 2205 samples give 100 ms and are accepted, while
    // 2204 give 99 ms and throw.
    length = static_cast<int>(document->notes->getAudibleEndTime() * 1000 / kSampleRate);
    if (length < 100)
        throw std::runtime_error(LLL("MIDI file too short", 10145));
    sliderGuard = false;
    // One slider step is 50 ms. For example, 30000 ms gives 600 steps with ticks every 20 steps (1
    // s), and 60000 ms gives 1200 steps with ticks every 200 steps (10 s).
    TrackBar1->setMaximum(length / 50);
    TrackBar1->setTickInterval(length < 40000 ? 20 : 200);
    SetPosition(0);
    UpdateButtons();
    // The window is shown only after all the checks above have passed.
    addWindow(true);
}

std::shared_ptr<TMidData> TChildM::getMidData() const
{
    // The cast is unchecked; the window's data is always the TMidData it was created with.
    return std::static_pointer_cast<TMidData>(data);
}

bool TChildM::needAskToSave()
{
    return Data::Options.askToSaveUnsavedMidi;
}

bool TChildM::saveFile(const hfilename& path)
{
    const char* title = LLL("Error writing MIDI file", 10401);
    try {
        const std::shared_ptr<TWinData> document = data;
        // The notes are written first; the base class then renames the window and marks it saved,
        // but only for an ordinary file.
        TRUVOState::saveAs(*document, path);
        // A named pipe or a device keeps nothing: the window is not named
        // after it and stays as unsaved as it was.
        if (hfile::writesInPlace(path))
            return true;
        return TMDIChild::saveFile(path);
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showError(std::string(title) + "\n" + LLL("(RUVO damaged?)", 20001));
    }
    return false;
}

void TChildM::setSliderValue(int value)
{
    // Stops the slider's own valueChanged from calling SetPosition again. Without it, position
    // 1234 ms would show as step 24 and be sent back as 1200 ms, moving the sequencer.
    sliderGuard = true;
    TrackBar1->setValue(value);
    sliderGuard = false;
}

void TChildM::SetPosition(int ms)
{
    // Keeps the stored position, the slider, the label and the sequencer's cue in step with one
    // another.
    position = ms;
    setSliderValue(ms / 50);
    timeLabel->setText(QString::fromStdString(TGenUtil::MsTime2string(static_cast<std::uint32_t>(ms))));
    MidiOut.SetMlscPosition(playCallback, ms);
}

void TChildM::UpdateButtons()
{
    doPlay->setEnabled(!playing);
    doStop->setEnabled(playing || paused);
    doPause->setEnabled(playing);
    doTranspose->setEnabled(!playing);
    doSetInstrument->setEnabled(!playing);
    // Opening the source is possible only once a spectrogram links the notes to audio.
    doOpenSource->setEnabled(getMidData()->spectrogram != nullptr);
}

void TChildM::Play(bool pauseOnly, bool quiet)
{
    try {
        // In sync, Pause and Play act on the audio window's playback too;
        // the sync ends only with a Stop or the audio window's going.
        if (syncActive && !sourceWindow)
            syncActive = false;
        TChildW* source = syncActive ? sourceWindow.data() : nullptr;
        if (playing) {
            // Pausing while playing also pauses the audio in sync and moves the notes to the
            // audio's position. For example, audio at sample 66150 with begin 22050 gives
            // (44100)*1000/22050 = 2000 ms. Audio that stands before begin clamps to 0.
            if (pauseOnly) {
                MidiOut.Pause(playCallback);
                playing = false;
                paused = true;
                if (source) {
                    TGenUtil::pauseWavePlayback(source);
                    // The notes go on from where the audio stands: MIDI time
                    // 0 is the transcribed range's first sample.
                    const long long begin = getMidData()->spectrogram ? getMidData()->spectrogram->begin : 0;
                    SetPosition(static_cast<int>(
                        std::max(0LL, (source->getPlayingPosition() - begin) * 1000 / kSampleRate)));
                }
                UpdateButtons();
            }
            return;
        }
        // Pausing again while already paused does nothing.
        if (paused && pauseOnly)
            return;
        // In sync the sequencer runs on the audio's clock (syncClock).
        MidiOut.Play(playCallback, *getMidData()->notes, true, 100, syncActive ? &syncClock : nullptr);
        playing = false;
        paused = true;
        SetPosition(position);
        if (!pauseOnly) {
            MidiOut.Resume(playCallback, nullptr);
            playing = true;
            paused = false;
            positionTimer->start();
            if (source)
                TGenUtil::startWavePlayback(source);
        }
        UpdateButtons();
    } catch (const std::exception& e) {
        // A quiet failure still refreshes the buttons, so they show that playback did not start.
        if (!quiet)
            showException(LLL("Error Playing MIDI", 10405), e);
        UpdateButtons();
    } catch (...) {
        if (!quiet)
            showUnknownError(LLL("Error Playing MIDI", 10405));
        UpdateButtons();
    }
}

void TChildM::on_doPlay_triggered()
{
    Play(false);
}

void TChildM::on_doPause_triggered()
{
    Play(true);
}

void TChildM::stopPlayback()
{
    // The flags are cleared before the audio window is stopped. Its Stop tells waveListener, which
    // calls stopPlayback again; that inner call sees no sync and goes no further.
    const bool wasSync = syncActive;
    playing = paused = syncActive = false;
    if (positionTimer)
        positionTimer->stop();
    // Stop always rewinds to 0.
    SetPosition(0);
    MidiOut.Stop(playCallback);
    UpdateButtons();
    if (wasSync && sourceWindow)
        TGenUtil::stopWavePlayback(sourceWindow.data());
}

void TChildM::on_doStop_triggered()
{
    stopPlayback();
}

void TChildM::syncPlay()
{
    const std::shared_ptr<TMidData> document = getMidData();
    // The audio window is found through the spectrogram link. The guarded pointer is set even when
    // none is found, so getSourceWindow reports the outcome.
    TChildW* source = TGenUtil::getParentWaveWindow(document->spectrogram, true);
    sourceWindow = source;
    if (!source)
        throw std::runtime_error(std::string(LLL("Cannot find corresponding Source File", 10146)) + ". "
                                 + LLL("Choose its audio file with Operations, Associate with Audio.", 97407));
    // Set before preparing, because a successful prepare leaves the audio window holding
    // waveListener.
    listenerHeld = true;
    // The audio is prepared over the transcribed range, from the spectrogram's begin to its end,
    // with waveListener to be told when it ends.
    const bool prepared =
        TGenUtil::prepareWaveForPlaying(source, static_cast<int>(document->spectrogram->begin),
                                        static_cast<int>(document->spectrogram->end), &waveListener, false);
    // The audio window that refused the playback has said why and holds no
    // listener; the MIDI part still plays. One press says one failure: a
    // MIDI output that fails then (the built-in synthesizer on the same
    // audio output) says nothing more, and one that fails to cue the notes
    // is not started again.
    if (!prepared)
        listenerHeld = false;
    stopPlayback();
    SetPosition(0);
    // The first call cues the notes paused. If cueing worked (paused is set), the second call
    // starts them. When the audio refused, both calls stay quiet.
    Play(true, !prepared);
    if (paused)
        Play(false, !prepared);
    // With neither audio nor MIDI running, the sync is not entered.
    if (!prepared && !playing)
        return;
    // Set only once the MIDI part has started. From here on, Pause and Stop also act on the audio
    // window.
    syncActive = true;
    positionTimer->start();
    // The audio is started through the guarded pointer rather than the raw one taken earlier.
    if (sourceWindow)
        TGenUtil::startWavePlayback(sourceWindow.data());
}

void TChildM::on_doSyncPlay_triggered()
{
    const char* title = LLL("Error in Sync Playback", 10403);
    try {
        syncPlay();
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showUnknownError(title);
    }
}

void TChildM::on_doPlayModeMIDI_triggered()
{
    playMode = false;
}

void TChildM::on_doPlayModeSync_triggered()
{
    playMode = true;
}

void TChildM::on_doProperty_triggered()
{
    const std::shared_ptr<TMidData> document = getMidData();
    // A reference, so the check below sees the metre as the dialog left it.
    TBars& bars = document->notes->bars;
    const unsigned numerator = bars.metreNumerator;
    if (!TGenUtil::editMidiProperty(document->notes, document->generateCaption()))
        return;
    // Bars of the old length no longer hold whole bars of the new metre.
    if (bars.metreNumerator != numerator)
        bars.makeConsistent();
    document->makeUnsaved();
}

void TChildM::on_doTranspose_triggered()
{
    // Transposes only when the dialog is confirmed; the dialog fills in the semitone count.
    char semitones = 0;
    if (NotePropertyTranspose(semitones))
        applyTranspose(semitones);
}

void TChildM::applyTranspose(char semitones)
{
    // Returns before makeUnsaved, so a shift of 0 leaves the saved state untouched.
    if (semitones == 0)
        return;
    const std::shared_ptr<TMidData> document = getMidData();
    TNoteArray all;
    document->notes->getAllNotes(all);
    // Drum notes stand for instruments, not pitches. A key below 0 wraps
    // to 220 or more.
    const auto keyAfter = [semitones](const TNote* note) {
        // The shift wraps in unsigned char. For example, key 2 shifted by -5 becomes 253, and key
        // 80 shifted by +5 becomes 85; both are 84 or more and count as lost. A drum note already
        // at 84 or more counts as well.
        return note->channel == kPercussionChannel ? note->key : static_cast<unsigned char>(note->key + semitones);
    };
    const auto lost =
        std::count_if(all.begin(), all.end(), [&](const TNote* note) { return keyAfter(note) >= kKeyCount; });
    // Notes pushed out of the range are deleted: the user decides first.
    if (lost > 0) {
        const QString text =
            QLL("%1 of the %2 notes would leave the range of notes (MIDI notes 24 to 107) and be deleted.\n\n"
                "Transpose anyway?",
                10431)
                .arg(lost)
                .arg(static_cast<int>(all.size()));
        if (ui::question(this, QLL("Transpose", 10432), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    // All keys are set before any note is deleted. The second pass tests the stored key, so it
    // removes shifted notes and out-of-range drum notes alike.
    for (TNote* note : all)
        if (note->channel != kPercussionChannel)
            note->SetKey(keyAfter(note));
    for (TNote* note : all)
        if (note->key >= kKeyCount)
            note->Delete();
    document->makeUnsaved();
}

void TChildM::on_doSetInstrument_triggered()
{
    setInstrument();
}

void TChildM::setInstrument()
{
    const std::shared_ptr<TMidData> document = getMidData();
    const TNotes::TNoteSet& notes = document->notes->getNoteSet();
    // Worked out only while the cache is undefined. It becomes the notes' shared program, or 128
    // when the programs differ. With no notes it stays 128.
    if (instrumentCache == kUndefinedProgram && !notes.empty()) {
        instrumentCache = (*notes.begin())->program;
        for (const TNote* note : notes)
            if (note->program != instrumentCache) {
                instrumentCache = kUndefinedProgram;
                break;
            }
    }
    unsigned char chosen = instrumentCache;
    // If the dialog is cancelled, the cache keeps its earlier value.
    if (!NotePropertyInstrument(chosen))
        return;
    instrumentCache = chosen;
    // A choice of 128 or more means "<Undefined>". It is remembered as the next preselection, but
    // no note changes.
    if (instrumentCache >= kUndefinedProgram)
        return;
    for (TNote* note : notes)
        note->program = instrumentCache;
    document->makeUnsaved();
}

void TChildM::on_doShowFeatures_triggered()
{
    // The features form may not exist; the command then does nothing.
    if (!ShowFeaturesForm)
        return;
    const std::shared_ptr<TMidData> document = getMidData();
    bool changed = false;
    ShowFeaturesForm->ShowFeatures(document->features.get(), document->notes.get(), changed);
    if (changed)
        document->makeUnsaved();
}

void TChildM::on_doAssociateWithSource_triggered()
{
    associateWithSourceFile();
}

void TChildM::associateWithSourceFile()
{
    const std::shared_ptr<TMidData> document = getMidData();
    const std::shared_ptr<TGSData> old = document->spectrogram;
    hfilename start;
    // The dialog starts at the audio file of the current link, when there is one.
    if (old && old->source)
        start = old->source->filePath;
    const QString chosen = TGenUtil::executeWavOpenDialog(this, start);
    if (chosen.isEmpty())
        return;
    const char* title = LLL("Error opening Source File", 10408);
    try {
        std::shared_ptr<TWavData> audio;
        TWavData::New(hfilename::fromQString(chosen), audio, false);
        // The existing spectral matrix is kept when there is one; otherwise an empty one is made.
        std::shared_ptr<HSpectralMatrix> matrix = old ? old->matrix : nullptr;
        if (!matrix)
            matrix = std::make_shared<HSpectralMatrix>();
        // The link covers sample 0 to the notes' end, clamped so that it fits the int that
        // TGSData::New takes.
        const long long end = std::min<long long>(document->notes->GetEndTime(), INT_MAX);
        std::shared_ptr<TGSData> link;
        TGSData::New(matrix, audio, std::string(), 0, static_cast<int>(end), link);
        // Assigned only after both New calls have succeeded, so a failure keeps the old link. The
        // saved state is not touched.
        document->spectrogram = link;
        UpdateButtons();
    } catch (const std::exception& e) {
        showError(title, std::string(e.what()) + " " + chosen.toStdString() + " ");
    } catch (...) {
        showUnknownError(title);
    }
}

void TChildM::on_doOpenSource_triggered()
{
    // Opening the audio window can fail (a file too short to show); the
    // failure is reported here rather than escaping the event loop.
    const char* title = LLL("Error opening Source File", 10408);
    try {
        TGenUtil::getParentWaveWindow(getMidData()->spectrogram, false);
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showUnknownError(title);
    }
}

void TChildM::on_TrackBar1_valueChanged(int value)
{
    // Ignores changes that setSliderValue makes itself, and avoids dividing by a zero maximum.
    if (sliderGuard || TrackBar1->maximum() <= 0)
        return;
    // Maps a slider step to milliseconds over the whole length. For example, length 30000 with
    // maximum 600 and value 300 gives 15000 ms.
    SetPosition(static_cast<int>(static_cast<float>(value) * static_cast<float>(length) /
                                 static_cast<float>(TrackBar1->maximum())));
}

void TChildM::PlayPosTimerTimer()
{
    // The timer runs only during playback, but a stop notice may still be queued; the check skips
    // such a late tick.
    if (!playing)
        return;
    TNotesPlayer& player = MidiOut.GetPlayer();
    player.GetPosition();
    // A player that reports rate 0 is read at the file's own rate, which avoids a division by
    // zero.
    const std::uint32_t rate = player.GetRate() ? player.GetRate() : kSampleRate;
    // Ticks are widened to 64 bits before being multiplied by 1000, so long playbacks do not
    // overflow.
    position = static_cast<int>(static_cast<std::uint64_t>(player.GetPositionTicks()) * 1000 / rate);
    setSliderValue(position / 50);
    timeLabel->setText(QString::fromStdString(TGenUtil::MsTime2string(static_cast<std::uint32_t>(position))));
}

void TChildM::onMIDIStop()
{
    // The end of play stops the sequencer and rewinds the window to 0.
    MidiOut.Stop(playCallback);
    playing = paused = false;
    positionTimer->stop();
    UpdateButtons();
    SetPosition(0);
}

void TChildM::onMIDIStopUnload()
{
    // A takeover stops the sequencer like an end of play but keeps the current position.
    MidiOut.Stop(playCallback);
    playing = paused = false;
    positionTimer->stop();
    UpdateButtons();
}

bool TChildM::event(QEvent* e)
{
    // Status tips go to the application's status display instead of this window's own status bar.
    if (e->type() == QEvent::StatusTip) {
        Application::showStatusTip(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return TMDIChild::event(e);
}

void TChildM::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        // A held Space counts once: its repeats would pause and play
        // again, or reach a menu opened while it is held.
        if (!gui::keys::pressActs(*e))
            break;
        // Shift+Space goes through the Sync Play action, so it gets that action's error reporting.
        if (e->modifiers() & Qt::ShiftModifier)
            doSyncPlay->trigger();
        else if (playing)
            Play(true);
        else
            Play(false);
        break;
    case Qt::Key_F1:
    case Qt::Key_Help:
        help::showHelp(static_cast<QWidget*>(this));
        break;
    default:
        break;
    }
    // Every key is accepted, so none of them passes on to the parent widgets.
    e->accept();
}
