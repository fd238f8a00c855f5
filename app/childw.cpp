// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/childw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/documents.h"
#include "app/mdifactory.h"
#include "foundation/appservices.h"
#include "foundation/drawing.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/guithread.h"
#include "foundation/heldkeys.h"
#include "foundation/help.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/progress.h"
#include "foundation/shellservices.h"
#include "foundation/timebox.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/widgets.h"
#include "model/audionote.h"
#include "model/hwav.h"
#include "model/options.h"
#include "ui_childw.h"

namespace {

constexpr int kRate = 22050;  // samples per second of the sample cache
constexpr int kLongestBlock = 441;  // 20 ms: the most a column reads

// floor(x * 1000 + 0.5) / 1000
double round3(double x)
{
    return std::floor(x * 1000.0 + 0.5) / 1000.0;
}

QColor rgb(unsigned value, int alpha = 255)
{
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, alpha);
}

void makeColumn(hwav& cache, std::vector<int>& block, int start, int length, int& maximum, int& minimum)
{
    cache.makeBlock(block, start, length);
    int high = -32768, low = 32767;
    for (int v : block) {
        high = std::max(high, v);
        low = std::min(low, v);
    }
    maximum = high + 32768;
    minimum = low + 32768;
}

// Warns of what the new window's file holds once the window is up: over the
// window the file was dropped on while that window is there (the drop's
// messages all open over it), else over the new window.
void warnOnceUp(TChildW* window, const QString& title, const QString& text)
{
    const QPointer<QWidget> droppedOn = MDIFactory::messagesOver();
    QTimer::singleShot(0, window, [window, droppedOn, title, text] {
        QWidget* over = droppedOn && droppedOn->isVisible() ? droppedOn.data() : window;
        ui::messageOver(over, QMessageBox::Warning, title, text);
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Waveform columns

void TWaveOpeningTask::execute()
{
    if (window->samples->channels_count() == 2)
        window->PrepareDisplayStereoData();
    else
        window->PrepareDisplayMonoData();
}

void TChildW::PrepareDisplayMonoData()
{
    const int length = sampleCount();
    const int block = std::clamp(length / kColumns, 1, kLongestBlock);
    std::vector<int> values;
    for (int j = 0; j < kColumns; ++j) {
        const int start = static_cast<int>(static_cast<double>(length) * j / kColumns);
        makeColumn(*samples, values, start, block, leftMaxima[j], leftMinima[j]);
        ProgressMeter::setProgressAndCheckCancel(static_cast<double>(j) / kColumns);
    }
    drawKind = kDrawMono;
}

void TChildW::PrepareDisplayStereoData()
{
    const int length = sampleCount();
    const int block = std::clamp(length / kColumns, 1, kLongestBlock);
    std::vector<int> values;
    rightMaxima.resize(kColumns);
    rightMinima.resize(kColumns);
    for (int j = 0; j < kColumns; ++j) {
        const int start = static_cast<int>(static_cast<double>(length) * j / kColumns);
        samples->setStereoMode(hwav::chLeft);
        makeColumn(*samples, values, start, block, leftMaxima[j], leftMinima[j]);
        samples->setStereoMode(hwav::chRight);
        makeColumn(*samples, values, start, block, rightMaxima[j], rightMinima[j]);
        ProgressMeter::setProgressAndCheckCancel(static_cast<double>(j) / kColumns);
    }
    // The cache stays in the right channel's mode; Init sets the sum.
    drawKind = kDrawStereo;
}

std::vector<int> TChildW::columnMaxima(int channel) const
{
    if (channel == 0)
        return std::vector<int>(leftMaxima, leftMaxima + kColumns);
    return rightMaxima;
}

std::vector<int> TChildW::columnMinima(int channel) const
{
    if (channel == 0)
        return std::vector<int>(leftMinima, leftMinima + kColumns);
    return rightMinima;
}

// ---------------------------------------------------------------------------
// Construction

TChildW::TChildW(std::shared_ptr<TWavData> wavDocument)
    : TMDIChild(wavDocument), form(new Ui::TChildW), document(std::move(wavDocument))
{
    Q_INIT_RESOURCE(childw);
    std::fill(std::begin(leftMaxima), std::end(leftMaxima), 32768);
    std::fill(std::begin(leftMinima), std::end(leftMinima), 32768);
    form->setupUi(this);
    begSpin = form->BegPosSpin;
    endSpin = form->EndPosSpin;
    lengthButton = form->LengthLabel;
    paintBox = form->PaintBoxPanel;

    // Standard commands take the desktop's icons, with our own drawing as
    // the fallback.
    const struct
    {
        QAction* action;
        const char* themeName;
    } themed[] = {{form->doPlay, "media-playback-start"},
                  {form->doPause, "media-playback-pause"},
                  {form->doStop, "media-playback-stop"}};
    for (const auto& t : themed)
        t.action->setIcon(QIcon::fromTheme(QLatin1String(t.themeName), t.action->icon()));
    // Keys held down repeat: the commands that start, pause or switch
    // something take a held key as one press.
    for (QAction* action : {form->doPlay, form->doPause, form->doPlayAll, form->doSetSlowPlayback})
        action->setAutoRepeat(false);

    saveDialog.reset(xInitSaveDialog(this, QLL("Save Audio as Wave (Uncompressed)", 1007)));
    saveDialog->setNameFilters(DialogFilters::SaveWave());

    // The window's own menu bar stays visible: it carries the copies of the
    // application menus besides Transcribe.

    // The selection group goes in front of Select To End; the separator met
    // last before it is the one shown for stereo files only.
    for (QAction* action : form->toolbar->actions()) {
        if (action == form->doSelectToEnd)
            break;
        if (action->isSeparator())
            channelSeparator = action;
    }
    form->toolbar->insertWidget(form->doSelectToEnd, begSpin);
    form->toolbar->insertWidget(form->doSelectToEnd, lengthButton);
    form->toolbar->insertWidget(form->doSelectToEnd, endSpin);

    connect(begSpin, QOverload<double>::of(&TTimeBox::valueChanged), this, &TChildW::onBegEndValueChanged);
    connect(endSpin, QOverload<double>::of(&TTimeBox::valueChanged), this, &TChildW::onBegEndValueChanged);
    connect(lengthButton, &QToolButton::clicked, this, &TChildW::on_doSelectAll_triggered);

    // The cursor moves at the display's pace (interval set when playback
    // starts, from the screen the window is on).
    positionTimer = new QTimer(this);
    positionTimer->setObjectName(QStringLiteral("cursorTimer"));
    positionTimer->setTimerType(Qt::PreciseTimer);
    connect(positionTimer, &QTimer::timeout, this, &TChildW::onPlayPositionTimer);
    selectionTimer = new QTimer(this);
    selectionTimer->setSingleShot(true);
    connect(selectionTimer, &QTimer::timeout, this, &TChildW::GuiTimerTimer);

    player.Close();
    endFunction = [this] { playerFinishedCallback(); };
    player.SetEndCallback(&endFunction);
    SetDevice(Data::Options.audioOutputDevice.c_str());

    channelActions[smLeft] = form->doChannelLeft;
    channelActions[smRight] = form->doChannelRight;
    channelActions[smSum] = form->doChannelSum;
    channelActions[smDifference] = form->doChannelDiff;
    begSpin->installEventFilter(this);
    endSpin->installEventFilter(this);
    lengthButton->installEventFilter(this);
}

TChildW::~TChildW()
{
    // A listener is told also when the playback is only paused: it must
    // never keep a window that no longer exists.
    if (listener) {
        IWaveWindowListener* told = listener;
        listener = nullptr;
        told->WavePlaybackFinished(true);
    }
    ++playbackGeneration;
    player.Close();
    positionTimer->stop();
}

TChildW* TChildW::New(std::shared_ptr<TWavData> document)
{
    if (document->window)
        throw LLL("Window is already opened on this data.", 10400);
    auto* window = new TChildW(std::move(document));
    try {
        window->Init(false);
    } catch (const std::exception&) {
        delete window;
        throw;
    }
    // Once the window is up, in one box: where the audio ends early, what
    // was passed over, the damage inside the file.
    const TAudioNote note = window->document->audioFileNote();
    if (!note.empty())
        warnOnceUp(window, QString::fromStdString(note.title()), QString::fromStdString(note.text()));
    return window;
}

void TChildW::Init(bool reinit)
{
    samples = document->samples;
    const int length = sampleCount();
    if (length < kMinimumSamples)
        throw std::runtime_error(LLL("Audio file is too short", 10148));
    // The spin boxes reach 1000 s beyond the end; GuiTimerTimer pulls an end
    // beyond the duration back, so they are as wide as the duration.
    const double duration = round3(static_cast<double>(length) / kRate);
    const double top = round3(duration + 1000.0);
    spinUpdateGuard = true;
    begSpin->setMaximum(top);
    endSpin->setMaximum(top);
    begSpin->setLongestTime(duration);
    endSpin->setLongestTime(duration);
    spinUpdateGuard = false;
    setSpinsToSelection();
    std::fill(std::begin(leftMaxima), std::end(leftMaxima), 32768);
    std::fill(std::begin(leftMinima), std::end(leftMinima), 32768);

    TWaveOpeningTask task(this);
    task.title = LLL("Preparing Display...", 10149);
    task.description = document->name;  // the file being opened
    ProgressMeter::resetProgress();
    try {
        TLongOperator::takeOperation(&task);
    } catch (...) {
        // Cancelled: the window opens (or stays) with the waveform it had.
        if (!task.canceled)
            throw std::exception();
    }

    const bool stereo = samples->channels_count() == 2;
    for (QAction* action : channelActions)
        action->setVisible(stereo);
    if (channelSeparator)
        channelSeparator->setVisible(stereo);
    form->LabelB->setVisible(stereo);
    form->LabelL->setVisible(stereo);
    form->LabelR->setVisible(stereo);
    updateStateAndButtons();
    setChannelMode(smSum);
    if (!reinit) {
        // Wide enough for the whole tool bar, with the time boxes as wide as
        // this file's times in the window's language and font: no control
        // opens behind the bar's extension button.
        const int needed = form->toolbar->sizeHint().width();
        if (width() < needed)
            resize(needed, height());
        addWindow(false);
    }
}

std::shared_ptr<TWavData> TChildW::getWavData() const
{
    return document;
}

// ---------------------------------------------------------------------------
// Coordinates

int TChildW::paintWidth() const
{
    return paintBox->width();
}

int TChildW::sampleCount() const
{
    return static_cast<int>(document->sampleCount);
}

int TChildW::sampleToX(long long sample) const
{
    const int length = sampleCount();
    if (length <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(paintWidth()) * sample / length);
}

int TChildW::xToSample(int x) const
{
    const int width = paintWidth();
    if (width <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(sampleCount()) * x / width);
}

// ---------------------------------------------------------------------------
// Drawing

void TChildW::on_PaintBoxPanel_onPaint(TPaintableWidget*)
{
    // Only the columns of the repainted part (the moving cursor repaints a
    // strip many times a second), with a margin for the lines' width.
    int x0 = 0, x1 = paintWidth() - 1;
    if (const QRect dirty = paintBox->paintRect; dirty.isValid()) {
        x0 = std::max(x0, dirty.left() - 2);
        x1 = std::min(x1, dirty.right() + 2);
    }
    drawWaveForm(x0, x1, false);
    showSelection();
}

void TChildW::drawWaveForm(int x0, int x1, bool selected)
{
    switch (drawKind.load()) {
    case kDrawMono:
        DrawScope(leftMaxima, leftMinima, 0, 1, x0, x1, selected);
        break;
    case kDrawStereo: {
        const int width = paintWidth();
        const int height = paintBox->height();
        DrawScope(leftMaxima, leftMinima, 0, 2, x0, x1, selected);
        DrawScope(rightMaxima.data(), rightMinima.data(), -(height / 2), 2, x0, x1, selected);
        if (width <= 0 || !paintBox->painter)
            break;
        QPainter& painter = *paintBox->painter;
        const int last = (width - 1) * kColumns / width;
        const int y = (height - 2) / 2;
        painter.setPen(QPen(QApplication::palette().color(QPalette::Window), 3));
        painter.drawLine(0, y, std::min(last + 1, kColumns) * width / kColumns, y);
        break;
    }
    default:
        break;
    }
}

void TChildW::DrawScope(const int* maxima, const int* minima, int offset, int divisor, int x0, int x1,
                        bool selected)
{
    const int width = paintWidth();
    const int height = paintBox->height();
    QPainter* painter = paintBox->painter;
    // A box of no width draws nothing; one wider than the column count
    // steps one column at a time.
    if (width <= 0 || !painter)
        return;
    const int first = x0 * kColumns / width;
    const int last = std::min(x1 * kColumns / width, kColumns - 1);
    const int step = std::max(1, kColumns / width);

    painter->fillRect(QRect(QPoint(x0, -offset), QPoint(x1, height / divisor - offset - 1)),
                      rgb(selected ? 0x8080E5 : 0xFFFFF0));
    painter->setPen(QPen(rgb(selected ? 0xEDDCFC : 0x92A3E9), 1));
    // Unselected columns are grouped from column 0, so that a part drawn
    // alone looks as it does in the whole.
    const int start = selected ? std::max(first, 0) : (std::max(first, 0) + step - 1) / step * step;
    for (int k = start; k <= last; k += step) {
        const int end = std::min(k + step, kColumns);
        int high = maxima[k], low = minima[k];
        for (int i = k + 1; i < end; ++i) {
            high = std::max(high, maxima[i]);
            low = std::min(low, minima[i]);
        }
        const int x = k * width / kColumns;
        painter->drawLine(x, high * height / 65536 / divisor - offset, x, low * height / 65536 / divisor - offset);
    }
    const int y = (height / 2) / divisor - offset;
    painter->setPen(QPen(selected ? rgb(0x7F7F15) : QColor(Qt::black), 1));
    painter->drawLine(first * width / kColumns, y, (last + 1) * width / kColumns, y);
}

void TChildW::showSelection()
{
    QPainter* painter = paintBox->painter;
    if (!painter)
        return;
    const int height = paintBox->height();
    if (dragMode != 0) {
        const int anchorX = sampleToX(dragAnchor);
        drawWaveForm(std::min(anchorX, dragX), std::max(anchorX, dragX), true);
    }
    const int xb = sampleToX(document->selectionBegin);
    const int xe = sampleToX(document->selectionEnd);
    painter->setPen(QPen(Qt::black, 1));
    painter->drawLine(xb, 0, xb, height);
    painter->drawLine(xe, 0, xe, height);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRect(QPoint(xb + 1, 0), QPoint(xe - 1, height - 1)), rgb(0xB5C1DE, 110));
    if ((playing || paused) && !cursorHidden) {
        painter->setPen(QPen(rgb(0xFFB217), 2));
        painter->drawLine(cursorX, -1, cursorX, height + 1);
    }
    if (cursorHidden && cursorHideOnce)
        cursorHidden = cursorHideOnce = false;
    painter->setPen(QPen(rgb(0xFFFFF0), 1));
    painter->drawLine(0, 0, kColumns, 0);
}

void TChildW::on_TimeLine_onPaint(TPaintableWidget*)
{
    DrawTimeLine();
}

void TChildW::DrawTimeLine()
{
    TPaintableWidget* line = form->TimeLine;
    if (!line->painter)
        return;
    line->painter->fillRect(line->rect(), QApplication::palette().color(QPalette::Window));
    xGraphics::drawTimeLine(0, static_cast<double>(sampleCount()) / kRate, line->painter, line->width(), 20, false);
}

// ---------------------------------------------------------------------------
// Selection

void TChildW::storeSelection(long long begin, long long end)
{
    const long long length = sampleCount();
    document->selectionBegin = std::clamp<long long>(begin, 0, length);
    document->selectionEnd = std::clamp<long long>(end, 0, length);
}

void TChildW::showLength()
{
    const double seconds = static_cast<double>(document->selectionEnd - document->selectionBegin) / kRate;
    lengthButton->setText(xGraphics::decimalText(seconds, 3) + QLatin1Char(' ') + QLL("s", 702));
}

void TChildW::setSpinsToSelection()
{
    selectionTimer->stop();
    spinUpdateGuard = true;
    begSpin->setValue(round3(static_cast<double>(document->selectionBegin) / kRate));
    endSpin->setValue(round3(static_cast<double>(document->selectionEnd) / kRate));
    showLength();
    paintBox->update();
    spinUpdateGuard = false;
}

void TChildW::onBegEndValueChanged(double)
{
    if (spinUpdateGuard) {
        if (sender() == begSpin && begSpin->value() > endSpin->value())
            endSpin->setValue(begSpin->value());
        else if (sender() == endSpin && begSpin->value() > endSpin->value())
            begSpin->setValue(endSpin->value());
        return;
    }
    // A begin typed after the end, or an end before the begin: the two
    // times swap boxes, so that each stays as it was typed or shown.
    const double begin = begSpin->value();
    const double end = endSpin->value();
    if (begin > end) {
        spinUpdateGuard = true;
        begSpin->setValue(end);
        endSpin->setValue(begin);
        spinUpdateGuard = false;
    }
    selectionTimer->start(200);
}

bool TChildW::takeTypedSelection()
{
    // What the boxes show is what is used: a time still being typed (the
    // boxes take their text at Return or when they lose the focus) is taken
    // now; text that is no time is refused.
    if (!begSpin->takeOrRefuse() || !endSpin->takeOrRefuse())
        return false;
    if (selectionTimer->isActive()) {
        selectionTimer->stop();
        GuiTimerTimer();
    }
    return true;
}

void TChildW::GuiTimerTimer()
{
    spinUpdateGuard = true;
    const double duration = static_cast<double>(sampleCount()) / kRate;
    const double begin = std::min(std::max(begSpin->value(), 0.0), duration - 0.01);
    const double end = std::min(std::max(endSpin->value(), begin + 0.01), duration);
    storeSelection(static_cast<long long>(begin * kRate), static_cast<long long>(end * kRate));
    showLength();
    if (endSpin->value() > duration)
        endSpin->setValue(duration);
    if (endSpin->value() < end)
        endSpin->setValue(end);
    paintBox->update();
    spinUpdateGuard = false;
}

void TChildW::selectionStart(int x)
{
    const int width = paintWidth();
    const int xb = sampleToX(document->selectionBegin);
    const int xe = sampleToX(document->selectionEnd);
    if (std::abs(x - xb) < 3) {
        dragAnchor = static_cast<int>(document->selectionEnd);
        dragMode = 2;
        paintBox->update();
    } else if (std::abs(x - xe) < 3) {
        dragAnchor = static_cast<int>(document->selectionBegin);
        dragMode = 3;
        paintBox->update();
    } else {
        dragAnchor = xToSample(std::clamp(x, 0, width));
        dragMode = 1;
    }
    dragX = std::clamp(x, 0, width);
    dragSample = xToSample(dragX);
    prevDragX = dragX;
}

void TChildW::selectionUpdate(int x)
{
    const int height = paintBox->height();
    prevDragX = dragX;
    dragX = std::clamp(x, 0, paintWidth());
    const int left = std::min(prevDragX, dragX) - 2;
    const int right = std::max(prevDragX, dragX) + 2;
    paintBox->update(QRect(left, 0, right - left + 1, height));
    begSpin->update();
    endSpin->update();
    lengthButton->update();
}

bool TChildW::selectionStop()
{
    dragMode = 0;
    paintBox->update();
    dragSample = xToSample(dragX);
    if (dragAnchor > dragSample)
        std::swap(dragAnchor, dragSample);
    const int low = dragAnchor, high = dragSample;
    if (high - low <= kMinimumDrag)
        return false;
    const int length = sampleCount();
    const int begin = std::min(std::max(low, 0), length - kMinimumDrag);
    const int end = std::min(std::max(begin + kMinimumDrag, high), length);
    storeSelection(begin, end);
    setSpinsToSelection();
    showSelection();
    return true;
}

void TChildW::setCorrectCursor(int x)
{
    const int xb = sampleToX(document->selectionBegin);
    const int xe = sampleToX(document->selectionEnd);
    if (std::abs(x - xb) <= 2 || std::abs(x - xe) <= 2)
        paintBox->setCursor(Qt::SizeHorCursor);
    else
        paintBox->unsetCursor();
}

// The handlers take the position the event carries.
void TChildW::on_PaintBoxPanel_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    lastMousePoint = QPoint(x, y);
    setSpinsToSelection();
    if (button == Qt::LeftButton && dragMode == 0)
        selectionStart(x);
}

void TChildW::on_PaintBoxPanel_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y)
{
    lastMousePoint = QPoint(x, y);
    if (!(buttons & Qt::LeftButton))
        setCorrectCursor(x);
    else if (dragMode != 0)
        selectionUpdate(x);
}

void TChildW::on_PaintBoxPanel_onMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    lastMousePoint = QPoint(x, y);
    if (button != Qt::LeftButton || dragMode == 0)
        return;
    const bool changed = selectionStop();
    if (!changed && playing && !paused) {
        // A click moves playback to the clicked point.
        const int width = paintWidth();
        long long sample = xToSample(std::clamp(x, 0, width));
        if (onPiece && (sample < pieceBegin || sample >= pieceEnd)) {
            // Outside the slowed piece that plays: on from there, in a
            // piece of its own.
            if (sample < rangeEnd)
                continueSlowlyFrom(sample);
            paintBox->update();
            return;
        }
        if (onPiece)
            sample -= pieceBegin;
        if (slow)
            sample = sample * 100 / slowedPercentage;
        player.SetMlscPosition(static_cast<unsigned>(sample * 1000 / kRate));
    }
    paintBox->update();
}

void TChildW::on_doSelectAll_triggered()
{
    if (sampleCount() > 0)
        storeSelection(0, sampleCount());
    setSpinsToSelection();
    showSelection();
}

void TChildW::on_doSelectFromStart_triggered()
{
    if (!takeTypedSelection())
        return;
    if (document->selectionEnd > 0)
        storeSelection(0, document->selectionEnd);
    setSpinsToSelection();
    showSelection();
}

void TChildW::on_doSelectToEnd_triggered()
{
    if (!takeTypedSelection())
        return;
    if (document->selectionBegin >= 0 && document->selectionBegin < sampleCount())
        storeSelection(document->selectionBegin, sampleCount());
    setSpinsToSelection();
    showSelection();
}

// ---------------------------------------------------------------------------
// Channel, keys, status tips, Transcribe

void TChildW::setChannelMode(TStereoMode mode)
{
    channelActions[channelMode]->setChecked(false);
    if (samples)
        samples->setStereoMode(static_cast<hwav::TChannelMode>(mode));
    channelMode = mode;
    channelActions[mode]->setChecked(true);
}

void TChildW::on_doChannelLeft_triggered()
{
    setChannelMode(smLeft);
}

void TChildW::on_doChannelRight_triggered()
{
    setChannelMode(smRight);
}

void TChildW::on_doChannelSum_triggered()
{
    setChannelMode(smSum);
}

void TChildW::on_doChannelDiff_triggered()
{
    setChannelMode(smDifference);
}

void TChildW::on_doTranscribe_triggered()
{
    if (!takeTypedSelection())
        return;
    TGenUtil::processWaveWindow(this);
}

void TChildW::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        form->doSelectAll->trigger();
    else if (key == Qt::Key_Space) {
        // A held Space counts once: its repeats would pause and play
        // again, or reach a menu opened while it is held.
        if (gui::keys::pressActs(*event)) {
            if (event->modifiers() & Qt::ShiftModifier)
                form->doPlayAll->trigger();
            else
                (playing ? form->doPause : form->doPlay)->trigger();
        }
    }
    else if (key == Qt::Key_F1 || key == Qt::Key_Help)
        help::showHelp(static_cast<QWidget*>(this));
    event->accept();
}

bool TChildW::eventFilter(QObject* watched, QEvent* event)
{
    // Space plays or pauses (Shift+Space plays all) wherever the focus is
    // among the time boxes: the length button between them would take it as
    // a click (Select All), a time box as text.
    if ((watched == begSpin || watched == endSpin || watched == lengthButton) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return TMDIChild::eventFilter(watched, event);
}

bool TChildW::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        Application::showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return TMDIChild::event(event);
}

// ---------------------------------------------------------------------------
// Playback

void TChildW::on_doPlayAll_triggered()
{
    preparePlayback(0, -1, slow, nullptr);
    resumePlayback();
}

void TChildW::on_doPlay_triggered()
{
    if (!takeTypedSelection())
        return;
    preparePlayback(document->selectionBegin, document->selectionEnd, slow, nullptr);
    resumePlayback();
}

void TChildW::on_doPause_triggered()
{
    player.Pause();
    updateStateAndButtons();
}

void TChildW::on_doStop_triggered()
{
    Stop();
}

void TChildW::on_doSetSlowPlayback_triggered(bool checked)
{
    slow = checked;
}

void TChildW::preparePlayback(long long begin, long long end, bool slowly, IWaveWindowListener* newListener)
{
    Stop();
    // The player is closed now: no end notice is being made. Notices of the
    // playback prepared here carry this number.
    preparedGeneration = playbackGeneration.load();
    try {
        wholeFile = (begin == 0 && end == -1) || continuingWholeFile;
        if (slowly && !document->slowAudioReady(Data::Options.slowAudioSpeed)) {
            // The whole slowed copy is not there yet: the range is slowed
            // piece by piece, so playback starts at once.
            openSlowPiece(begin, end == -1 ? sampleCount() : end);
            player.SetMlscSelectionBegin(0);
            player.SetMlscSelectionEnd(
                static_cast<unsigned>(((pieceEnd - pieceBegin) * 1000 / kRate) * 100 / slowedPercentage));
        } else {
            reopenPlayer(slowly);
            const long long percent = slowly ? slowedPercentage : 100;
            // The two bounds round in a different order; both are kept as
            // they are, so that a range plays the same whichever caller asks.
            player.SetMlscSelectionBegin(static_cast<unsigned>((begin * 100 / percent) * 1000 / kRate));
            if (end == -1)
                end = sampleCount();
            player.SetMlscSelectionEnd(static_cast<unsigned>((end * 1000 / kRate) * 100 / percent));
        }
        if (!player.Pause())
            throw std::runtime_error(player.GetLastErrorText());
        listener = newListener;
    } catch (const operation_canceled&) {
        // The user cancelled waiting for the slowed-down copy.
    } catch (const std::exception& e) {
        showException(LLL("Audio Playback Error", 10417), e);
    }
    updateStateAndButtons();
}

void TChildW::reopenPlayer(bool slowly)
{
    if (player.GetState() != TWavePlayer::Closed && slowly == slow && !onPiece) {
        if (!slowly)
            return;
        if (slowedPercentage == Data::Options.slowAudioSpeed)
            return;
    }
    player.Close();
    onPiece = false;
    hfilename file = document->sourceFile;
    if (slowly)
        file = document->getSlowAudioFile(Data::Options.slowAudioSpeed);
    if (!player.Open(file))
        throw std::runtime_error(player.GetLastErrorText());
    slow = slowly;
    slowedPercentage = slowly ? Data::Options.slowAudioSpeed : 100;
}

void TChildW::openSlowPiece(long long begin, long long end)
{
    player.Close();
    onPiece = false;
    const int percent = Data::Options.slowAudioSpeed;
    const TWavData::TSlowPiece piece = document->getSlowPiece(percent, begin, end);
    if (!player.Open(piece.file))
        throw std::runtime_error(player.GetLastErrorText());
    onPiece = true;
    pieceBegin = piece.begin;
    pieceEnd = piece.end;
    rangeEnd = end;
    slow = true;
    slowedPercentage = percent;
    if (pieceEnd < rangeEnd)
        document->prepareSlowPiece(percent, pieceEnd, rangeEnd);
}

void TChildW::continueSlowlyFrom(long long sample)
{
    IWaveWindowListener* going = listener;
    listener = nullptr;
    continuingWholeFile = wholeFile;
    preparePlayback(sample, rangeEnd, true, going);
    continuingWholeFile = false;
    resumePlayback();
}

void TChildW::resumePlayback()
{
    if (paused && !player.Play())
        showError(LLL("Audio Playback Error", 10417), player.GetLastErrorText());
    updateStateAndButtons();
}

void TChildW::Stop()
{
    ++playbackGeneration;
    player.Stop(true);
    player.Close();
    updateStateAndButtons();
    paintBox->update();
    if (listener) {
        IWaveWindowListener* told = listener;
        listener = nullptr;
        told->WavePlaybackFinished(true);
    }
    cursorHidden = cursorHideOnce = true;
    paintBox->update(QRect(cursorX - 4, 0, 9, paintBox->height()));
}

void TChildW::releaseListener(const IWaveWindowListener* gone)
{
    if (listener == gone)
        listener = nullptr;
}

void TChildW::updateStateAndButtons()
{
    const TWavePlayer::State state = player.GetState();
    playing = state == TWavePlayer::Playing;
    paused = state == TWavePlayer::Paused;
    if (playing && !positionTimer->isActive())
        positionTimer->start(cursorInterval());
    else if (!playing)
        positionTimer->stop();
    form->doPlay->setEnabled(!(playing && !wholeFile));
    form->doPlayAll->setEnabled(!(playing && wholeFile));
    form->doStop->setEnabled(playing || paused);
    form->doPause->setEnabled(playing);
    form->doSetSlowPlayback->setEnabled(!playing && !paused);
    form->doSetSlowPlayback->setChecked(slow);
}

int TChildW::cursorInterval() const
{
    // One cursor step per frame the display shows; 60 Hz when the screen
    // does not tell.
    const QScreen* shown = screen();
    const double hz = shown && shown->refreshRate() >= 1.0 ? shown->refreshRate() : 60.0;
    return std::max(1, static_cast<int>(std::lround(1000.0 / hz)));
}

void TChildW::onPlayPositionTimer()
{
    ShowPlayPos();
}

void TChildW::ShowPlayPos()
{
    if (!playing && !paused)
        return;
    const int x = sampleToX(getPlayingPosition());
    // The strip from the old cursor to the new one; after a jump back it
    // still covers the old cursor.
    const int left = std::min(cursorX - 4, x - 4);
    const int right = std::max(cursorX + 4, x + 2);
    paintBox->update(QRect(left, 0, right - left + 1, paintBox->height()));
    cursorX = x - 2;
    cursorHidden = cursorHideOnce = false;
}

long long TChildW::getPlayingPosition()
{
    long long sample = static_cast<long long>(player.GetMlscPosition()) * kRate / 1000;
    if (slow)
        sample = sample * slowedPercentage / 100;
    if (onPiece)
        sample += pieceBegin;
    return sample;
}

void TChildW::playerFinishedCallback()
{
    // Render thread, under the player's lock: only queue. The number is the
    // one this playback was prepared with: Stop() counts on before it waits
    // for the lock, so the current count may already belong to the next one.
    const unsigned generation = preparedGeneration.load();
    gui::postToGuiThread(this, [this, generation] {
        if (generation == playbackGeneration.load())
            handlePlaybackFinished();
    });
}

void TChildW::handlePlaybackFinished()
{
    if (onPiece && pieceEnd < rangeEnd) {
        // The range goes on in its next piece (or in the whole copy, once
        // it is there).
        continueSlowlyFrom(pieceEnd);
        return;
    }
    ++playbackGeneration;
    player.Close();
    updateStateAndButtons();
    paintBox->update();
    if (listener) {
        IWaveWindowListener* told = listener;
        listener = nullptr;
        told->WavePlaybackFinished(false);
    }
}

void TChildW::SetDevice(const char* name)
{
    if (!player.SelectDevice(name))
        throw std::runtime_error(LLL("This WAVE device does not exist", 10151));
    if (player.GetLastError() != 0) {
        updateStateAndButtons();
        throw std::runtime_error(player.GetLastErrorText());
    }
}

// ---------------------------------------------------------------------------
// Saving

bool TChildW::needAskToSave()
{
    // The option spares questions about decoded audio; a take is the only
    // copy of a performance, so closing one always asks.
    if (document && document->recordingTake && document->temporarySource)
        return true;
    return Data::Options.askToSaveUnsavedWave;
}

bool TChildW::saveFile(const hfilename& path)
{
    const char* title = LLL("Error writing WAVE file", 10422);
    try {
        if (document->sourceFile.expandAndCanonize() == path.expandAndCanonize()) {
            // Saved under the name of the file it reads: nothing to write,
            // and the file stops being temporary (a take, made readable by
            // its owner alone, gets the permissions of a file saved anew).
            if (document->recordingTake && document->temporarySource)
                hfile::giveNewFileMode(document->sourceFile);
            document->temporarySource = false;
            return TMDIChild::saveFile(path);
        }
        Stop();
        if (hfile::writesInPlace(path)) {
            // A named pipe or a device takes the audio and keeps none of it:
            // the window goes on showing its own file, as unsaved as it was.
            TRUVOState::saveAs(*document, path);
            return true;
        }
        if (document->recordingTake && document->temporarySource && hfile::isProgramTemporary(document->sourceFile)) {
            // A take is handed over whole: moved to its name (copied only
            // across file systems), so that it is neither kept twice nor
            // offered again as a recording that was not saved.
            if (RUVOState) {
                TMDIChild* shown = RUVOState->findWindow(path.expandAndCanonize());
                if (shown && shown != this)
                    throw std::runtime_error(
                        LLL("Some other window is associated with this file. Please close it first.", 10230));
            }
            const std::string failure = hfile::moveReplacing(document->sourceFile, path);
            if (!failure.empty())
                throw std::runtime_error(hfile::saveFailureText(path, failure));
            document->temporarySource = false;
            document->recordingTake = false;
        } else {
            TRUVOState::saveAs(*document, path);
        }
        std::shared_ptr<TWavData> written;
        TWavData::New(path, written, false);
        written->selectionBegin = std::clamp<std::int64_t>(document->selectionBegin, 0, written->sampleCount);
        written->selectionEnd = std::clamp<std::int64_t>(document->selectionEnd, 0, written->sampleCount);
        replaceWinData(written);
        document = written;
        TMDIChild::saveFile(path);
        try {
            Init(true);
        } catch (...) {
            close();
            throw;
        }
        return true;
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showUnknownError(title);
    }
    return false;
}

hfilename TChildW::suggestNewFileName()
{
    if (!document->filePath.empty())
        return document->filePath;
    return document->sourceFile.getFullName().changeExtension("wav");
}
