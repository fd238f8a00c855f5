// SPDX-License-Identifier: GPL-3.0-or-later
#include "realtime/formrealtime.h"

#include "foundation/appservices.h"
#include "foundation/dialoghelpers.h"
#include "foundation/drawing.h"
#include "foundation/errors.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/widgets.h"
#include "foundation/winmac.h"
#include "model/algdat.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/options.h"
#include "realtime/realtimeshell.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

TFormRealTime* FormRealTime = nullptr;

namespace {

// The key picture has 125 columns of time and 84 rows, one per key. Painted into the 250×336
// widget, each column becomes 2 pixels wide and each row 4 pixels high, the same 4 pixels per key
// that the piano strip beside it uses.
constexpr int kImageWidth = 125;
constexpr int kImageHeight = 84;
// Palette index for a key the detector reports as sounding. It is one past the 256 loudness shades
// 0..255.
constexpr int kSoundingIndex = 256;

const QColor& backgroundColour()
{
    static const QColor c(147, 186, 216);
    return c;
}
const QColor& loudColour()
{
    static const QColor c(64, 152, 221);
    return c;
}
const QColor& soundingColour()
{
    static const QColor c(255, 150, 70);
    return c;
}

// Built once. Entries 0..255 go to the gradient helper, running from the background colour to the
// loud colour, and entry 256 holds the sounding colour. The table therefore has kSoundingIndex + 1
// entries, so every index ShowVisualization computes (0..256) is in range.
const QVector<QRgb>& keyPalette()
{
    static const QVector<QRgb> p = [] {
        QVector<QRgb> v(kSoundingIndex + 1);
        xGraphics::fillStraightGradientArray(v.data(), backgroundColour(), loudColour(), 256);
        v[kSoundingIndex] = soundingColour().rgb();
        return v;
    }();
    return p;
}

// The program's time text: hours, minutes, seconds and hundredths
// ("0:01:01.23"), wrapping after a day.
QString timeText(unsigned ms)
{
    // For example, 90061230 ms is one day plus 3661230 ms: the remainder gives "1:01:01.230", and
    // chop drops the last millisecond digit to leave "1:01:01.23".
    QString text = QTime(0, 0).addMSecs(static_cast<int>(ms % 86400000u)).toString("h:mm:ss.zzz");
    text.chop(1);
    return text;
}

// Clamps v into lo..hi, then narrows it to float.
float clampf(double v, double lo, double hi) { return static_cast<float>(std::min(hi, std::max(lo, v))); }
// The cast truncates toward zero before clamping, so callers add 0.5 to round: 50.5 becomes 50,
// while -3.7 becomes -3 and is then clamped to 0.
int clampi(double v, int lo, int hi) { return std::min(hi, std::max(lo, static_cast<int>(v))); }

// --- The window's own drawings: toolbar icons and the piano strip ----------

QPixmap iconPixmap(int kind, int size)
{
    // Drawing is done on a 24-unit grid scaled to the requested size, so the 24 and 48 pixel
    // versions use the same coordinates. The pixmap starts transparent so that only the shape
    // shows.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    const QColor red(205, 40, 40), dark(60, 64, 72), blue(50, 110, 190);
    switch (kind) {
    case 0:  // record
        p.setBrush(red);
        p.setPen(QPen(red.darker(130), 1.0));
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        break;
    case 1: {  // auto record: a dot with a waiting arc
        p.setBrush(red);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
        p.setPen(QPen(red, 2.0));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 100° and runs 300°,
        // leaving a 60° gap.
        p.drawArc(QRectF(3, 3, 18, 18), 100 * 16, 300 * 16);
        break;
    }
    case 2:  // stop
        p.setBrush(dark);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 1.5, 1.5);
        break;
    case 3: {  // options: a sound card with a jack
        p.setPen(QPen(dark, 1.5));
        p.setBrush(QColor(235, 238, 242));
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.setBrush(blue);
        p.drawEllipse(QPointF(9, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(16, 12), 2.5, 2.5);
        break;
    }
    case 4: {  // settings: three sliders
        p.setPen(QPen(dark, 1.5));
        for (int i = 0; i < 3; ++i) {
            const double y = 6 + i * 6;
            p.drawLine(QPointF(4, y), QPointF(20, y));
            p.setBrush(blue);
            p.drawRect(QRectF(6 + i * 5, y - 2, 4, 4));
        }
        break;
    }
    case 5: {  // equalizer: bars
        p.setPen(Qt::NoPen);
        const int heights[] = {8, 14, 11, 16, 6};
        for (int i = 0; i < 5; ++i) {
            p.setBrush(i % 2 ? blue : blue.lighter(130));
            p.drawRect(QRectF(3 + i * 3.8, 20 - heights[i], 3, heights[i]));
        }
        break;
    }
    // Covers kind 6 and any kind above it.
    default: {  // mixer: two faders
        p.setPen(QPen(dark, 1.5));
        p.drawLine(QPointF(8, 4), QPointF(8, 20));
        p.drawLine(QPointF(16, 4), QPointF(16, 20));
        p.setBrush(blue);
        p.drawRect(QRectF(5, 13, 6, 4));
        p.drawRect(QRectF(13, 7, 6, 4));
        break;
    }
    }
    return pm;
}

QIcon drawnIcon(int kind)
{
    // Both sizes go into one icon so Qt can pick the pixmap that fits the toolbar's 24-pixel size
    // or a denser screen.
    QIcon icon;
    icon.addPixmap(iconPixmap(kind, 24));
    icon.addPixmap(iconPixmap(kind, 48));
    return icon;
}

// Standard commands take the desktop's theme icon when there is one.
QIcon commandIcon(int kind)
{
    // Indexed by kind, so kind must be 0..6. A null entry always uses the drawn picture, and a
    // named entry falls back to the drawn picture when the desktop theme has no icon of that name.
    static const char* const themeNames[] = {"media-record", nullptr, "media-playback-stop", nullptr,
                                             nullptr,        nullptr, "audio-card"};
    const char* name = themeNames[kind];
    return name ? QIcon::fromTheme(name, drawnIcon(kind)) : drawnIcon(kind);
}

// 84 keys of 4 pixels, the highest at the top, 20 pixels wide.
QPixmap pianoStrip()
{
    // 84 keys at 4 pixels each make 336, the height of the key picture's widget, so each strip key
    // lines up with its row of the picture.
    QPixmap pm(20, 336);
    pm.fill(Qt::white);
    QPainter p(&pm);
    for (int key = 0; key < 84; ++key) {
        // Key 83 lands at y 0 and key 0 at y 332, the same reversed order ShowVisualization uses
        // for its rows.
        const int y = (83 - key) * 4;
        const int pc = key % 12;
        // With key 0 taken as C, pitch classes 1, 3, 6, 8 and 10 are the black keys. They are
        // drawn 12 of the strip's 20 pixels wide.
        const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        if (black)
            p.fillRect(0, y, 12, 4, QColor(30, 30, 30));
        if (pc == 0 || pc == 5)  // the edge below C and F
            p.fillRect(0, y + 3, 20, 1, QColor(150, 150, 150));
    }
    p.setPen(QColor(120, 120, 120));
    p.drawRect(0, 0, 19, 335);
    return pm;
}

// The dB marks beside the level bar, each at the height where the bar
// (0..360 for -60..0 dB) ends for that level.
class TMeterScale : public QWidget
{
public:
    TMeterScale(QWidget* parent, QWidget* bar) : QWidget(parent), m_Bar(bar) { setFixedWidth(28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        const QRect bar = m_Bar->geometry();
        // The bar's top edge, converted into this widget's coordinates. Both top and span are
        // inset 2 pixels, so 0 dB sits 2 pixels below the bar's top and -60 dB 2 pixels above its
        // bottom.
        const int top = bar.top() - geometry().top() + 2;
        const int span = bar.height() - 4;
        const struct
        {
            const char* text;
            int dB;
        } marks[] = {{" 0", 0}, {"-5", -5}, {"-10", -10}, {"-20", -20}, {"-30", -30}, {"-40", -40}, {"-50", -50}};
        // A mark's text is centred on its height, kept inside the widget.
        auto mark = [&](const char* text, int y) {
            const int h = fm.height();
            // Clamping keeps the first and last texts wholly inside the widget, even when their
            // mark lies near an edge.
            const int at = std::min(std::max(0, y - h / 2), height() - h);
            p.drawText(QRect(0, at, width() - 2, h), Qt::AlignRight | Qt::AlignVCenter, text);
        };
        for (const auto& m : marks)
            mark(m.text, top + span * (-m.dB) / 60);
        // "dB" takes the bottom position, the -60 dB end, which has no number of its own.
        mark("dB", top + span);
    }

private:
    QWidget* m_Bar;
};

QSlider* verticalSlider(QWidget* parent, const char* name, int max, int tick, QSlider::TickPosition ticks)
{
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setObjectName(name);
    s->setRange(0, max);
    // PageUp and PageDown move the slider 5 of its 0..max units, whatever its range.
    s->setPageStep(5);
    s->setTickInterval(tick);
    s->setTickPosition(ticks);
    return s;
}

}  // namespace

// Creates the window without a parent on the first call and returns that same window until it is
// destroyed.
TFormRealTime* TFormRealTime::instance()
{
    if (!FormRealTime)
        FormRealTime = new TFormRealTime(nullptr);
    return FormRealTime;
}

// Gives other code the key picture's 257 colours by index.
QRgb TFormRealTime::paletteEntry(int index) { return keyPalette()[index]; }

// Builds the widgets, sizes the window, prepares the engine's recorder and level meter, and wires
// every control. It ends by applying default module data, which also selects the devices named in
// the options.
TFormRealTime::TFormRealTime(QWidget* parent)
    : QDialog(parent), m_Engine(std::make_unique<TRealTimeRuvo>(22050, 45, 84))
{
    if (!FormRealTime)
        FormRealTime = this;
    // applyDataToControls matches the stored algorithm name against these texts, and
    // on_AlgorithmListBox_currentRowChanged chooses the detector by row index, so their order
    // matters.
    m_RowTexts[0] = QLL("Polyphonic - Sensors", 10347);
    m_RowTexts[1] = QLL("Monophonic - Correlators", 10348);
    m_RowTexts[2] = QLL("Monophonic - Sensors", 10349);
    buildForm();
    // 848 wide, or wider when the groups' texts or the toolbar's commands
    // need it in the font in use (a toolbar would otherwise hide the last
    // commands behind its extension button).
    const QMargins margins = layout()->contentsMargins();
    // The toolbar lays its commands out in one row. Its size hint plus the outer margins gives the
    // width that shows every command.
    const int toolbarNeeds = mainToolBar->sizeHint().width() + margins.left() + margins.right();
    // For example, if the toolbar needs 900 pixels the window opens 900 wide; otherwise it opens
    // 848 wide, unless the layout needs more. The height is 418 either way.
    resize(std::max({848, minimumSizeHint().width(), toolbarNeeds}), 418);
    gui::dialogs::setFixedNoHints(this);
    gui::dialogs::makeModal(this, true);
    gui::dialogs::setHelpButton(this, HelpBtn);

    m_Engine->recorder.SetMidiVolume(100);
    m_Engine->recorder.SetMidiChannel(0);
    m_Engine->recorder.SetTranspose(0);
    // The level meter starts enabled and cleared, before any capture begins.
    m_Engine->GetCapture().GetLevelMeter()->SetEnabled(true);
    m_Engine->GetCapture().GetLevelMeter()->Reset();
    // The engine's auto-start reaches the widgets through a signal. With Qt's default connection,
    // a signal emitted from another thread is delivered on the window's own thread, where
    // onAutoRecordStart runs.
    m_Engine->SetAutoStartRecordingHandler([this] { eventAutoRecordStart(); });

    for (const QString& row : m_RowTexts)
        AlgorithmListBox->addItem(row);
    // Each scan line is 125 32-bit pixels, which ShowVisualization addresses directly as QRgb
    // values.
    m_Image = QImage(kImageWidth, kImageHeight, QImage::Format_ARGB32_Premultiplied);
    initVisualization(backgroundColour());
    // The panel starts shown, so the button offers to collapse it.
    ExpandBtn->setText("<<");
    m_Timer = new QTimer(this);
    // A 25 ms interval gives about 40 updates per second of the time, the meter and the picture.
    m_Timer->setInterval(25);

    connect(NoiseGateSlider, &QSlider::valueChanged, this, &TFormRealTime::onNoiseGateSliderChanged);
    connect(HarmFilterSlider, &QSlider::valueChanged, this, &TFormRealTime::onHarmFilterSliderChanged);
    connect(PolyphonySlider, &QSlider::valueChanged, this, &TFormRealTime::onPolyphonySliderChanged);
    connect(m_Timer, &QTimer::timeout, this, &TFormRealTime::Timer1Timer);
    connect(this, &TFormRealTime::signalAutoRecordStart, this, &TFormRealTime::onAutoRecordStart);
    connect(this, &TFormRealTime::signalAutoWindowOut, this, &TFormRealTime::onAutoWindowOut);
    connect(AlgorithmListBox, &QListWidget::currentRowChanged, this,
            &TFormRealTime::on_AlgorithmListBox_currentRowChanged);
    connect(CheckBoxWaveIn, &QCheckBox::clicked, this, &TFormRealTime::on_CheckBoxWaveIn_clicked);
    connect(CheckBoxMidiOut, &QCheckBox::clicked, this, &TFormRealTime::on_CheckBoxMidiOut_clicked);
    connect(DoneBtn, &QPushButton::clicked, this, &TFormRealTime::on_DoneBtn_clicked);
    connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(ExpandBtn, &QPushButton::clicked, this, &TFormRealTime::on_ExpandBtn_clicked);
    connect(doRecord, &QAction::triggered, this, &TFormRealTime::on_doRecord_triggered);
    connect(doAutoRecord, &QAction::triggered, this, &TFormRealTime::on_doAutoRecord_triggered);
    connect(doStop, &QAction::triggered, this, &TFormRealTime::on_doStop_triggered);
    connect(doOptions, &QAction::triggered, this, &TFormRealTime::on_doOptions_triggered);
    connect(doSettings, &QAction::triggered, this, &TFormRealTime::on_doSettings_triggered);
    connect(doEqualizer, &QAction::triggered, this, &TFormRealTime::on_doEqualizer_triggered);
    connect(doMixer, &QAction::triggered, this, &TFormRealTime::on_doMixer_triggered);
    connect(VisualizationImage, &TPaintableWidget::onPaint, this, &TFormRealTime::on_VisualizationImage_onPaint);
    // Held keys repeat: a held R must not toggle takes on and off.
    for (const auto& [key, slot] : {std::make_pair(Qt::Key_R, &TFormRealTime::onKeyR),
                                    std::make_pair(Qt::Key_A, &TFormRealTime::onKeyA)}) {
        // Each pair maps a letter to its handler. Parenting the shortcut to the window ties its
        // lifetime to the window's.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, slot);
    }

    // Applies a default-constructed TData: the devices named in the options are selected and the
    // controls take its values. The window is thus complete before startRealtime loads the
    // module's stored data.
    applyState(TRealTimeModule::TData());
}

TFormRealTime::~TFormRealTime()
{
    if (FormRealTime == this)
        FormRealTime = nullptr;
}

// Creates every widget as a child of the window, so Qt deletes them along with it. Each object
// name matches its member's name.
void TFormRealTime::buildForm()
{
    setObjectName("FormRealTime");
    setWindowTitle(tr("RealTime Recognition"));
    setWindowIcon(drawnIcon(0));
    setProperty("HelpContext", "realtimemodule");

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);

    mainToolBar = new QToolBar(this);
    mainToolBar->setObjectName("mainToolBar");
    mainToolBar->setWindowTitle(tr("Main Toolbar"));
    mainToolBar->setMovable(false);
    mainToolBar->setFloatable(false);
    mainToolBar->setIconSize(QSize(24, 24));
    mainToolBar->setStyleSheet("QToolBar { border: 0px }");
    auto action = [this](const char* name, int icon, const QString& text, const QString& tip) {
        auto* a = new QAction(commandIcon(icon), text, this);
        a->setObjectName(name);
        a->setToolTip(tip);
        a->setStatusTip(tip);
        return a;
    };
    doRecord = action("doRecord", 0, tr("Record"), tr("Start recording MIDI"));
    doAutoRecord = action("doAutoRecord", 1, tr("Auto Record"), tr("Auto recording"));
    doStop = action("doStop", 2, tr("Stop"), tr("Stop recording"));
    doOptions = action("doOptions", 3, tr("Options"), tr("Select devices"));
    doSettings = action("doSettings", 4, tr("Settings"), tr("Settings"));
    doEqualizer = action("doEqualizer", 5, tr("Equalizer"), tr("Show Equalizer window"));
    doMixer = action("doMixer", 6, tr("Mixer"), tr("Mixer Settings"));
    mainToolBar->addActions({doRecord, doAutoRecord, doStop});
    mainToolBar->addSeparator();
    mainToolBar->addActions({doOptions, doSettings, doEqualizer, doMixer});
    // Text beside the icons is what makes the toolbar wide. The constructor reads the toolbar's
    // size hint after this style is set.
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // As the layout's menu bar, the toolbar spans the full width above the row of columns.
    outer->setMenuBar(mainToolBar);

    m_MainLayout = new QHBoxLayout();
    m_MainLayout->setSpacing(10);
    outer->addLayout(m_MainLayout);

    // Left column: switches, algorithm, the take's time, the buttons.
    auto* left = new QVBoxLayout();
    CheckBoxWaveIn = new QCheckBox(tr("Recognize now"), this);
    CheckBoxWaveIn->setObjectName("CheckBoxWaveIn");
    CheckBoxWaveIn->setToolTip(tr("Start recognition process"));
    CheckBoxWaveIn->setStatusTip(CheckBoxWaveIn->toolTip());
    CheckBoxMidiOut = new QCheckBox(tr("Play MIDI notes"), this);
    CheckBoxMidiOut->setObjectName("CheckBoxMidiOut");
    CheckBoxMidiOut->setToolTip(tr("Play recognized MIDI notes"));
    CheckBoxMidiOut->setStatusTip(CheckBoxMidiOut->toolTip());
    LabelAlgorithm = new QLabel(tr("Algorithm:"), this);
    LabelAlgorithm->setObjectName("LabelAlgorithm");
    AlgorithmListBox = new QListWidget(this);
    AlgorithmListBox->setObjectName("AlgorithmListBox");
    AlgorithmListBox->setToolTip(tr("List of available algorithms"));
    AlgorithmListBox->setStatusTip(AlgorithmListBox->toolTip());
    AlgorithmListBox->setFixedHeight(76);
    GroupBox2 = new QGroupBox(tr("Recorded Notes"), this);
    GroupBox2->setObjectName("GroupBox2");
    auto* timeRow = new QHBoxLayout(GroupBox2);
    Label10 = new QLabel(tr("Time:"), GroupBox2);
    Label10->setObjectName("Label10");
    LabelRecordingPos = new QLabel("00:00:00.000", GroupBox2);
    LabelRecordingPos->setObjectName("LabelRecordingPos");
    QFont big = LabelRecordingPos->font();
    // The take's time is shown 1.6 times the normal font size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    LabelRecordingPos->setFont(big);
    timeRow->addWidget(Label10);
    timeRow->addWidget(LabelRecordingPos, 1);
    LabelLost = new QLabel(GroupBox2);
    LabelLost->setObjectName("LabelLost");
    LabelLost->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Hidden until Timer1Timer sees lost audio.
    LabelLost->setVisible(false);
    timeRow->addWidget(LabelLost);
    DoneBtn = new QPushButton(tr("Done"), this);
    DoneBtn->setObjectName("DoneBtn");
    DoneBtn->setToolTip(tr("Close RealTime Recognition Module"));
    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setToolTip(tr("Cancel recording"));
    HelpBtn = new QPushButton(tr("Help"), this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setToolTip(tr("Help on Recorder"));
    ExpandBtn = new QPushButton(this);
    ExpandBtn->setObjectName("ExpandBtn");
    ExpandBtn->setFixedWidth(40);
    for (QPushButton* b : {DoneBtn, CancelBtn, HelpBtn}) {
        b->setStatusTip(b->toolTip());
        // With auto-default off and no default button, Enter does not press Done, Cancel or Help.
        b->setAutoDefault(false);
    }
    ExpandBtn->setAutoDefault(false);
    left->addWidget(CheckBoxWaveIn);
    left->addWidget(CheckBoxMidiOut);
    left->addSpacing(6);
    left->addWidget(LabelAlgorithm);
    left->addWidget(AlgorithmListBox);
    left->addWidget(GroupBox2);
    left->addStretch(1);
    auto* buttons = new QGridLayout();
    buttons->addWidget(DoneBtn, 0, 0);
    buttons->addWidget(CancelBtn, 0, 1);
    buttons->addWidget(HelpBtn, 1, 0);
    buttons->addWidget(ExpandBtn, 1, 1, Qt::AlignRight);
    left->addLayout(buttons);
    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(250);
    m_MainLayout->addWidget(leftBox);

    // Level meter with its dB scale.
    auto* meterBox = new QGroupBox(this);
    auto* meter = new QHBoxLayout(meterBox);
    LeftPBar = new QProgressBar(meterBox);
    LeftPBar->setObjectName("LeftPBar");
    LeftPBar->setOrientation(Qt::Vertical);
    // The range 0..360 gives six steps per dB over the -60..0 dB span that Timer1Timer maps into
    // it.
    LeftPBar->setRange(0, 360);
    LeftPBar->setValue(0);
    LeftPBar->setTextVisible(false);
    LeftPBar->setFixedWidth(18);
    LeftPBar->setToolTip(tr("Left Level Meter"));
    LeftPBar->setStatusTip(LeftPBar->toolTip());
    // The scale reads the bar's geometry each time it paints, so it follows the bar wherever the
    // layout places it.
    auto* scale = new TMeterScale(meterBox, LeftPBar);
    meter->addWidget(scale);
    meter->addWidget(LeftPBar);
    m_MainLayout->addWidget(meterBox);

    // Noise gate.
    auto* gateBox = new QGroupBox(this);
    auto* gate = new QVBoxLayout(gateBox);
    Label9 = new QLabel(tr("Noise Gate"), gateBox);
    Label9->setObjectName("Label9");
    // The range 0..100 maps to -50..0 dB at half a dB per step (see applyNoiseGate and
    // updateState).
    NoiseGateSlider = verticalSlider(gateBox, "NoiseGateSlider", 100, 10, QSlider::TicksBothSides);
    NoiseGateSlider->setToolTip(tr("Noise suppression level"));
    NoiseGateSlider->setStatusTip(NoiseGateSlider->toolTip());
    gate->addWidget(Label9, 0, Qt::AlignHCenter);
    gate->addWidget(NoiseGateSlider, 1, Qt::AlignHCenter);
    m_MainLayout->addWidget(gateBox);

    // The mode's own gate.
    AlgSettingsPages = new QStackedWidget(this);
    AlgSettingsPages->setObjectName("AlgSettingsPages");
    SensorsPage = new QWidget(AlgSettingsPages);
    SensorsPage->setObjectName("SensorsPage");
    {
        auto* l = new QVBoxLayout(SensorsPage);
        l->addWidget(new QLabel(QString(), SensorsPage));
        // The correlators' page holds only this disabled 0..240 slider and an empty label.
        TrackBar1 = verticalSlider(SensorsPage, "TrackBar1", 240, 24, QSlider::TicksBothSides);
        TrackBar1->setEnabled(false);
        l->addWidget(TrackBar1, 1, Qt::AlignHCenter);
    }
    AdvSensorsMonoPage = new QWidget(AlgSettingsPages);
    AdvSensorsMonoPage->setObjectName("AdvSensorsMonoPage");
    {
        auto* l = new QVBoxLayout(AdvSensorsMonoPage);
        Label11 = new QLabel(tr("Harm. filter"), AdvSensorsMonoPage);
        Label11->setObjectName("Label11");
        HarmFilterSlider = verticalSlider(AdvSensorsMonoPage, "HarmFilterSlider", 100, 10, QSlider::TicksBothSides);
        HarmFilterSlider->setToolTip(tr("Harmonics filtering"));
        HarmFilterSlider->setStatusTip(HarmFilterSlider->toolTip());
        l->addWidget(Label11, 0, Qt::AlignHCenter);
        l->addWidget(HarmFilterSlider, 1, Qt::AlignHCenter);
    }
    AdvSensorsPolyPage = new QWidget(AlgSettingsPages);
    AdvSensorsPolyPage->setObjectName("AdvSensorsPolyPage");
    {
        auto* l = new QVBoxLayout(AdvSensorsPolyPage);
        Label3 = new QLabel(tr("Polyphony"), AdvSensorsPolyPage);
        Label3->setObjectName("Label3");
        PolyphonySlider = verticalSlider(AdvSensorsPolyPage, "PolyphonySlider", 100, 10, QSlider::TicksBothSides);
        PolyphonySlider->setToolTip(tr("Number of voices"));
        PolyphonySlider->setStatusTip(PolyphonySlider->toolTip());
        l->addWidget(Label3, 0, Qt::AlignHCenter);
        l->addWidget(PolyphonySlider, 1, Qt::AlignHCenter);
    }
    // Pages are chosen by widget rather than by index, so their order here need not follow the
    // list's rows.
    AlgSettingsPages->addWidget(SensorsPage);
    AlgSettingsPages->addWidget(AdvSensorsMonoPage);
    AlgSettingsPages->addWidget(AdvSensorsPolyPage);
    // Shown until an algorithm is selected.
    AlgSettingsPages->setCurrentWidget(AdvSensorsMonoPage);
    auto* pagesBox = new QGroupBox(this);
    auto* pagesLayout = new QVBoxLayout(pagesBox);
    pagesLayout->setContentsMargins(2, 2, 2, 2);
    pagesLayout->addWidget(AlgSettingsPages);
    // As wide as its longest label ("Polyphony", "Harm. filter" and their
    // translations) needs in the font in use, at least 90; the window makes
    // room for it (see the constructor) instead of cutting the text.
    pagesBox->setMinimumWidth(std::max(90, pagesBox->minimumSizeHint().width()));
    m_MainLayout->addWidget(pagesBox);

    // The key picture and the piano.
    ExpandPanel = new QGroupBox(this);
    ExpandPanel->setObjectName("ExpandPanel");
    auto* picture = new QHBoxLayout(ExpandPanel);
    picture->setSpacing(0);
    picture->setContentsMargins(6, 6, 6, 6);
    VisualizationImage = new TPaintableWidget(ExpandPanel);
    VisualizationImage->setObjectName("VisualizationImage");
    // 250×336 is twice the image's width and four times its height.
    VisualizationImage->setFixedSize(250, 336);
    KBImage1 = new QLabel(ExpandPanel);
    KBImage1->setObjectName("KBImage1");
    KBImage1->setFixedSize(20, 336);
    KBImage1->setPixmap(pianoStrip());
    picture->addWidget(VisualizationImage);
    picture->addWidget(KBImage1);
    m_MainLayout->addWidget(ExpandPanel);
}

// --- Settings ----------------------------------------------------------------

void TFormRealTime::applyState(const TRealTimeModule::TData& data)
{
    // Device selection reports failure through GetLastError. A non-empty text after each call is
    // shown under that step's title, and the following steps still run.
    m_Engine->SelectWaveDevice(Data::Options.audioInputDevice.c_str());
    if (!m_Engine->GetLastError().empty())
        showError(LLL("Changing WAVE Input device", 10350), m_Engine->GetLastError());
    m_Engine->SelectMidiDevice(Data::Options.midiOutputDevice.c_str());
    if (!m_Engine->GetLastError().empty())
        showError(LLL("Changing MIDI Output device", 10351), m_Engine->GetLastError());
    m_Engine->recorder.SetMidiInstrument(Data::AlgorithmSettings.Notes_MusicPatch);
    applyDataToControls(data);
}

void TFormRealTime::applyDataToControls(const TRealTimeModule::TData& data)
{
    // While m_Updating is set, the list and slider handlers return at once. Setting each control
    // therefore neither reselects the detector nor pushes gates one at a time; the detector is set
    // up once, below.
    m_Updating = true;
    const QString text = QString::fromStdString(data.algorithm);
    int row = 0;
    // The stored name is compared with the row texts. When nothing matches, as with an empty or
    // unknown name, row 0 remains.
    for (int r = 0; r < 3; ++r)
        if (text == m_RowTexts[r]) {
            row = r;
            break;
        }
    AlgorithmListBox->setCurrentRow(row);
    // A gate of -25 dB gives -50 + 100.5 = 50.5, truncated to 50. updateState turns 50 back into
    // 50 × 0.5 − 50 = -25.
    NoiseGateSlider->setValue(clampi(static_cast<double>(data.noiseGate) * 2 + 100.5, 0, 100));
    // Inverted scale: a gate of 0.3 gives 100.5 − 30 = 70.5, so the slider shows 70, and
    // updateState returns 1 − 0.70 = 0.3.
    PolyphonySlider->setValue(clampi(100.5 - static_cast<double>(data.polyphonyGate) * 100, 0, 100));
    // A gate of 0.42 gives 42.5, so the slider shows 42; the added 0.5 rounds because clampi
    // truncates.
    HarmFilterSlider->setValue(clampi(static_cast<double>(data.harmonicsGate) * 100 + 0.5, 0, 100));
    CheckBoxWaveIn->setChecked(data.waveIn);
    CheckBoxMidiOut->setChecked(data.midiOut);
    m_Updating = false;
    // Called after m_Updating is cleared, so the handler runs in full: it selects the row's
    // detector and applies its gates and equalizer.
    on_AlgorithmListBox_currentRowChanged();
    applyNoiseGate();
}

void TFormRealTime::updateState()
{
    // Writes into the module's own data. applyState reads that data back after the options and
    // settings dialogs.
    TRealTimeModule::TData& d = RealTimeModule.data;
    // currentRow is -1 when nothing is selected, and row 0 is stored then. If even that row is
    // missing, the name stored is empty.
    const int row = std::max(0, AlgorithmListBox->currentRow());
    d.algorithm = AlgorithmListBox->item(row) ? AlgorithmListBox->item(row)->text().toStdString() : std::string();
    d.noiseGate = clampf(NoiseGateSlider->value() * 0.5 - 50, -50, 0);
    d.polyphonyGate = clampf(1 - PolyphonySlider->value() / 100.0, 0, 1);
    d.harmonicsGate = clampf(HarmFilterSlider->value() / 100.0, 0, 1);
    d.waveIn = CheckBoxWaveIn->isChecked();
    d.midiOut = CheckBoxMidiOut->isChecked();
}

void TFormRealTime::applyNoiseGate()
{
    // For example, a slider value of 60 gives 60 × 0.5 − 50 = -20 dB.
    const float dB = clampf(NoiseGateSlider->value() * 0.5 - 50, -50, 0);
    // The detector pointer is cast to the class that matches the engine's algorithm. With no
    // algorithm selected, nothing is set.
    if (m_Engine->algorithm == TRealTimeRuvo::algAdvancedSensors)
        static_cast<TAdvancedSensors*>(m_Engine->noteDetector)->SetAbsoluteGate(dB);
    else if (m_Engine->algorithm == TRealTimeRuvo::algCorrelators)
        static_cast<TRealTimeCorr1*>(m_Engine->noteDetector)->SetAbsoluteGate(dB);
}

void TFormRealTime::applyEqualizer()
{
    int gains[84];
    // Uses the shell's gain reader when one is installed, and otherwise the gains saved in the
    // algorithm settings.
    if (rtshell::readEqualizerGains)
        rtshell::readEqualizerGains(gains);
    else
        Data::AlgorithmSettings.readfreqcorr(gains);
    // Every band, 0..83, goes through the same path as a live change from the equalizer.
    for (int k = 0; k < 84; ++k)
        onEqualizerChanged(k, gains[k]);
}

void TFormRealTime::onEqualizerChanged(int band, int value)
{
    // Gains arrive as 0..1000 and are scaled to 0..1; for example, 750 becomes 0.75.
    const float gain = static_cast<float>(value) * 0.001f;
    if (m_Engine->algorithm == TRealTimeRuvo::algCorrelators)
        static_cast<TRealTimeCorr1*>(m_Engine->noteDetector)->SetEqualizerKoeficient(band, gain);
    else if (m_Engine->algorithm == TRealTimeRuvo::algAdvancedSensors)
        static_cast<TAdvancedSensors*>(m_Engine->noteDetector)->SetEqualizerKoeficient(band, gain);
}

// Only the advanced sensors take a relative gate. Both the polyphony and the harmonics sliders
// feed it, and the selected row decides which slider applies.
void TFormRealTime::setAlgorithmRelativeGate(float gate)
{
    if (!m_Updating && m_Engine->algorithm == TRealTimeRuvo::algAdvancedSensors)
        static_cast<TAdvancedSensors*>(m_Engine->noteDetector)->SetRelativeGate(gate);
}

void TFormRealTime::on_AlgorithmListBox_currentRowChanged()
{
    if (m_Updating)
        return;
    // A current row of -1 (no selection) is treated as row 0.
    const int row = std::max(0, AlgorithmListBox->currentRow());
    switch (row) {
    case 0:
        m_Engine->SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors);
        // The options are set on the detector that was just selected; a null detector is skipped.
        if (auto* d = static_cast<TAdvancedSensors*>(m_Engine->noteDetector)) {
            d->SetOption_Monophonic(false);
            d->SetOption_Equalizer(true);
            d->SetOption_AutoTune(false);
            // Row 0 is polyphonic with selectivity 0.02. Row 2 is monophonic with selectivity 0.06
            // and retrigger off.
            d->SetSelectivity(0.02f);
        }
        AlgSettingsPages->setCurrentWidget(AdvSensorsPolyPage);
        // Slider 70 gives a relative gate of 1 − 0.70 = 0.3.
        setAlgorithmRelativeGate(clampf(1 - PolyphonySlider->value() / 100.0, 0, 1));
        break;
    case 1:
        m_Engine->SelectAlgorithm(TRealTimeRuvo::algCorrelators);
        if (auto* d = static_cast<TRealTimeCorr1*>(m_Engine->noteDetector)) {
            d->Equalizer = true;
            d->SetOption_AutoTune(false);
            d->Retrigger = true;
        }
        AlgSettingsPages->setCurrentWidget(SensorsPage);
        break;
    case 2:
        m_Engine->SelectAlgorithm(TRealTimeRuvo::algAdvancedSensors);
        if (auto* d = static_cast<TAdvancedSensors*>(m_Engine->noteDetector)) {
            d->SetOption_Monophonic(true);
            d->SetOption_Equalizer(true);
            d->SetOption_AutoTune(false);
            d->SetSelectivity(0.06f);
            d->SetOption_Retrigger(false);
        }
        AlgSettingsPages->setCurrentWidget(AdvSensorsMonoPage);
        setAlgorithmRelativeGate(clampf(HarmFilterSlider->value() / 100.0, 0, 1));
        break;
    default:
        m_Engine->SelectAlgorithm(TRealTimeRuvo::algNone);
        break;
    }
    // ShowVisualization draws only while this is non-null.
    m_Visualized = m_Engine->noteDetector;
    if (!m_Updating)
        applyNoiseGate();
    // Sends the equalizer's gains to whichever detector is now selected.
    applyEqualizer();
}

void TFormRealTime::onNoiseGateSliderChanged()
{
    if (!m_Updating)
        applyNoiseGate();
}

void TFormRealTime::onHarmFilterSliderChanged()
{
    // Reaches the detector only when row 2's advanced sensors are in use and the controls are not
    // being filled in.
    setAlgorithmRelativeGate(clampf(HarmFilterSlider->value() / 100.0, 0, 1));
}

void TFormRealTime::onPolyphonySliderChanged()
{
    // Slider 100 gives a relative gate of 0; slider 0 gives 1.
    setAlgorithmRelativeGate(clampf(1 - PolyphonySlider->value() / 100.0, 0, 1));
}

// --- Opening, the timer and the picture --------------------------------------

void TFormRealTime::startRealtime()
{
    // Loads the stored module data into the devices and controls before anything starts.
    applyState(RealTimeModule.data);
    m_Engine->ClearRecordedArray();
    m_Engine->SetRecordingPos(0);
    m_Notes.reset();
    // MIDI output, and the window-out callback with it, opens only when its box is ticked.
    if (CheckBoxMidiOut->isChecked()) {
        m_Engine->OpenMidiOut();
        m_Engine->OpenWindowOut([this](unsigned int code, int ms) { emit signalAutoWindowOut(code, ms); });
    }
    if (CheckBoxWaveIn->isChecked())
        m_Engine->WaveStart();
    // Stays 0 unless Done finds notes; closeEvent and the callback read it.
    m_ResultCode = 0;
    initVisualization(backgroundColour());
    DrawRecordingPos();
    UpdateButtonsState();
    m_Timer->start();
    // Runs one tick at once, so the time, meter and picture are current before the first 25 ms
    // have passed.
    Timer1Timer();
    // show() returns at once; the window was made modal in the constructor.
    show();
}

void TFormRealTime::Timer1Timer()
{
    if (m_Engine->IsRecording())
        DrawRecordingPos();
    // Audio the computer could not take in is missing from what is heard
    // and recorded; the notes after it keep their time.
    const long long lost = m_Engine->GetLostMs();
    if (lost > 0) {
        // For example, 1234 lost ms shows "Lost: 1.23 s".
        LabelLost->setText(QLL("Lost: %1 s", 94205).arg(double(lost) / 1000.0, 0, 'f', 2));
        LabelLost->setToolTip(QLL("Audio was lost: the computer could not keep up.", 94206));
    }
    LabelLost->setVisible(lost > 0);
    // -20 dB fills (−20 + 60) × 6 = 240 of 360. At -60 dB or below, the bar stays empty.
    LeftPBar->setValue(static_cast<int>(std::max(0.0f, (m_Engine->GetDecibel() + 60.0f) * 6.0f)));
    ShowVisualization();
}

void TFormRealTime::DrawRecordingPos()
{
    // The recorder's clock runs on after a take: an ended take shows its
    // length, the one its discard question names.
    const bool takeEnded = m_Notes && !m_Engine->IsRecording() && !m_Engine->IsAutoStartRecording();
    const long long ms = takeEnded ? m_TakeMs : recordingMs();
    LabelRecordingPos->setText(timeText(static_cast<unsigned>(ms)));
}

void TFormRealTime::initVisualization(QColor colour) { m_Image.fill(colour); }

void TFormRealTime::ShowVisualization()
{
    if (!m_Visualized)
        return;
    // The recorder's copy of the last frame: the detector's own arrays are
    // being written by the processing thread.
    unsigned char states[kImageHeight];
    float levels[kImageHeight];
    // n is the number of keys copied, at most 84.
    const int n = m_Engine->recorder.Snapshot(states, levels, kImageHeight);
    // The floor of 1e-6 keeps the logarithm finite when every level is 0.
    float m = 1e-6f;
    for (int k = 0; k < n; ++k)
        m = std::max(m, levels[k]);
    // m_Mean is a running average of the log of the loudest key, taking 7% from each tick. The
    // shading therefore follows the overall loudness rather than jumping with every frame.
    m_Mean = 0.07f * std::log(m) + 0.93f * m_Mean;
    int index[kImageHeight] = {};
    for (int k = 0; k < n; ++k) {
        const float level = levels[k];
        if (level > 0.0f) {
            // A key at the running mean gets shade 255, and each factor of e quieter loses 70. A
            // key at mean × e^−2 gets 115, and one e^−4 or more below the mean gets 0.
            const float v = (std::log(level) - m_Mean) * 70.0f + 255.0f;
            index[k] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<int>(v);
        }
        // A sounding key takes the sounding colour, whatever its level.
        if (states[k])
            index[k] = kSoundingIndex;
    }
    const QVector<QRgb>& p = keyPalette();
    for (int r = 0; r < n; ++r) {
        // Each row scrolls one pixel to the left and the newest column is written at the right
        // edge, so the picture runs as a time line.
        auto* line = reinterpret_cast<QRgb*>(m_Image.scanLine(r));
        std::memmove(line, line + 1, (kImageWidth - 1) * sizeof(QRgb));
        // Row r shows key n−1−r, which puts the highest key at the top, as on the piano strip.
        line[kImageWidth - 1] = p[index[n - 1 - r]];
    }
    VisualizationImage->update();
}

void TFormRealTime::on_VisualizationImage_onPaint()
{
    // Draws only when the widget provides a painter, scaling the image to fill the widget.
    if (QPainter* painter = VisualizationImage->painter)
        painter->drawImage(VisualizationImage->rect(), m_Image);
}

// --- Takes ---------------------------------------------------------------------

void TFormRealTime::showEngineError(const QString& title)
{
    showError(title.toStdString(), m_Engine->GetLastError());
}

long long TFormRealTime::recordingMs() const
{
    const long long rate = static_cast<long long>(m_Engine->GetCaptureRate());
    // For example, a position of 44100 at a rate of 22050 gives 2000 ms. A rate of 0 gives 0
    // rather than a division by zero.
    return rate > 0 ? std::max(0LL, m_Engine->GetRecordingPos() * 1000 / rate) : 0;
}

bool TFormRealTime::mayDiscardTake()
{
    // The window keeps no audio: the notes are all there is of what was
    // played.
    if (!m_Notes || m_Notes->getNoteCount() == 0)
        return true;
    // Asks, giving the take's length. No returns false and leaves the notes as they are; Yes drops
    // them.
    if (!TGenUtil::askDiscardRecording(this, windowTitle(), static_cast<std::uint64_t>(m_TakeMs)))
        return false;
    m_Notes.reset();
    return true;
}

void TFormRealTime::BeginRecord(bool autoStart)
{
    // While a take is running nothing happens, so a repeated command cannot restart it.
    if (m_Engine->IsRecording())
        return;
    if (!mayDiscardTake())
        return;
    // Starts capture if it is not running. If it cannot start, the engine's error is shown and no
    // take begins.
    if (!m_Engine->IsWaveStarted() && !m_Engine->WaveStart()) {
        showEngineError(QLL("Real Time Converter", 10346));
        return;
    }
    m_Engine->ClearRecordedArray();
    m_Engine->SetRecordingPos(0);
    const int minDuration = Data::AlgorithmSettings.Notes_MinDuration;
    m_Engine->SetMinimalNoteDurationMlsc(static_cast<unsigned long>(std::max(0, minDuration)));
    // Row 1 (correlators) records with no minimal pause. The other rows use the same minimum as
    // for notes, and a negative setting counts as 0.
    m_Engine->SetMinimalPauseDurationMlsc(
        AlgorithmListBox->currentRow() == 1 ? 0ul : static_cast<unsigned long>(std::max(0, minDuration)));
    // With autoStart, the engine is armed to start recording by itself; the handler set in the
    // constructor then reports the start.
    m_Engine->BeginRecording(autoStart);
}

void TFormRealTime::EndRecord()
{
    xGraphics::TWaitCursor wait;
    m_Engine->EndRecording();
    // The length is read after recording ends and before the array is cleared. DrawRecordingPos
    // shows it, and the discard question names it.
    m_TakeMs = recordingMs();
    Notes::createNewNotes(Data::AlgorithmSettings, m_Notes);
    if (Data::AlgorithmSettings.Notes_SingleTrack != 0)
        m_Engine->export2TNotesTrack(*m_Notes);
    else
        m_Engine->export2TNotes(*m_Notes, 9);
    // The notes now hold the take, so the recorded array is emptied.
    m_Engine->ClearRecordedArray();
}

void TFormRealTime::UpdateButtonsState()
{
    // Set so that the click handlers, which check it, ignore the state changes made here.
    m_Updating = true;
    const bool capturing = m_Engine->IsWaveStarted();
    const bool recording = m_Engine->IsRecording();
    const bool armed = m_Engine->IsAutoStartRecording();
    // The boxes follow the engine's actual state, so a start that failed leaves its box unticked.
    CheckBoxWaveIn->setChecked(capturing);
    CheckBoxMidiOut->setChecked(m_Engine->MidiOutIsOpen());
    doRecord->setEnabled(!recording);
    doAutoRecord->setEnabled(!recording && !armed);
    if (recording || armed) {
        // While a take is running or armed, the algorithm is locked, and capture can be switched
        // on from its box but not off.
        CheckBoxWaveIn->setEnabled(!capturing);
        AlgorithmListBox->setEnabled(false);
        doStop->setEnabled(true);
    } else {
        CheckBoxWaveIn->setEnabled(true);
        AlgorithmListBox->setEnabled(true);
        doStop->setEnabled(false);
    }
    m_Updating = false;
}

void TFormRealTime::onAutoRecordStart()
{
    UpdateButtonsState();
    DrawRecordingPos();
}

// Window-out notices arrive here through signalAutoWindowOut, and nothing is done with them.
void TFormRealTime::onAutoWindowOut(unsigned int, int) {}

// Called by the engine's auto-start handler. It only emits, leaving the widget work to
// onAutoRecordStart.
void TFormRealTime::eventAutoRecordStart() { emit signalAutoRecordStart(); }

// --- Controls --------------------------------------------------------------------

void TFormRealTime::on_CheckBoxWaveIn_clicked()
{
    if (m_Updating)
        return;
    if (m_Engine->IsWaveStarted()) {
        // Stopping capture also closes MIDI output if it is open.
        m_Engine->WaveStop();
        if (m_Engine->MidiOutIsOpen())
            m_Engine->CloseMidiOut();
    } else if (!m_Engine->WaveStart()) {
        showEngineError(QLL("Real Time Converter", 10346));
    }
    UpdateButtonsState();
}

void TFormRealTime::on_CheckBoxMidiOut_clicked()
{
    if (m_Updating)
        return;
    if (m_Engine->MidiOutIsOpen()) {
        m_Engine->CloseMidiOut();
    } else if (m_Engine->OpenMidiOut()) {
        // Once MIDI output opens, capture is started if it is off.
        if (!m_Engine->IsWaveStarted())
            m_Engine->WaveStart();
    } else {
        showEngineError(QLL("Real Time Converter", 10346));
    }
    UpdateButtonsState();
}

void TFormRealTime::on_doRecord_triggered()
{
    BeginRecord(false);
    DrawRecordingPos();
    UpdateButtonsState();
}

void TFormRealTime::on_doAutoRecord_triggered()
{
    BeginRecord(true);
    DrawRecordingPos();
    UpdateButtonsState();
}

void TFormRealTime::on_doStop_triggered()
{
    EndRecord();
    DrawRecordingPos();
    UpdateButtonsState();
}

void TFormRealTime::on_doOptions_triggered()
{
    // Writes the controls into the module's data first, so that applyState afterwards restores
    // their present values rather than older ones.
    updateState();
    if (rtshell::showOptionsDevices && rtshell::showOptionsDevices()) {
        applyState(RealTimeModule.data);
        UpdateButtonsState();  // a device change may have stopped the capture
    }
}

void TFormRealTime::on_doSettings_triggered()
{
    updateState();
    // Changes are applied only when the settings dialog returns 1.
    if (rtshell::showSettingsMidi && rtshell::showSettingsMidi() == 1) {
        applyState(RealTimeModule.data);
        UpdateButtonsState();
    }
}

void TFormRealTime::on_doEqualizer_triggered()
{
    if (rtshell::showEqualizer)
        rtshell::showEqualizer();
}

void TFormRealTime::on_doMixer_triggered() { WinMac_ns::launchAudioMidiPref(); }

void TFormRealTime::on_ExpandBtn_clicked()
{
    int width;
    if (m_Expanded) {
        // Collapsing remembers the full width, and expanding returns to it.
        m_CollapsedFromWidth = this->width();
        ExpandPanel->hide();
        ExpandBtn->setText(">>");
        // For example, a window 848 wide with a 290-pixel panel and the layout's 10-pixel spacing
        // becomes 548 wide.
        width = m_CollapsedFromWidth - ExpandPanel->width() - m_MainLayout->spacing();
    } else {
        ExpandPanel->show();
        ExpandBtn->setText("<<");
        width = m_CollapsedFromWidth;
    }
    m_Expanded = !m_Expanded;
    // The row's cached needs still count the panel as it was.
    m_MainLayout->invalidate();
    gui::dialogs::setDesignedSize(this, QSize(width, height()));
}

void TFormRealTime::on_DoneBtn_clicked()
{
    if (m_Engine->IsRecording())
        EndRecord();
    // A result of 5 marks a take with notes: closeEvent then skips the discard question and the
    // callback receives 5. Any other outcome gives 0.
    m_ResultCode = m_Notes && m_Notes->getNoteCount() > 0 ? 5 : 0;
    // A take that caught nothing is said to, rather than nothing opening.
    if (m_Notes && m_ResultCode != 5)
        ui::information(this, windowTitle(), QLL("No notes were recorded.", 95101));
    // close() runs closeEvent, which tears everything down and calls the callback.
    close();
}

// --- Events ------------------------------------------------------------------------

void TFormRealTime::onKeyR()
{
    // R toggles the take: it ends a take that is running and otherwise starts one.
    if (m_Engine->IsRecording())
        EndRecord();
    else
        BeginRecord(false);
    DrawRecordingPos();
    UpdateButtonsState();
}

void TFormRealTime::onKeyA()
{
    // A arms auto recording; BeginRecord does nothing while a take is running.
    BeginRecord(true);
    DrawRecordingPos();
    UpdateButtonsState();
}

// R and A are window shortcuts (see the constructor): they reach the window
// wherever the focus is, before a list's keyboard search sees the letter.
void TFormRealTime::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through close(), so closeEvent's question runs. Other keys are taken here and
    // not passed to the dialog's own key handling.
    if (event->key() == Qt::Key_Escape)
        close();
}

// The callback may open the take's MIDI window at once; it runs before the
// window's own state is written back and the close is accepted.
void TFormRealTime::closeEvent(QCloseEvent* event)
{
    // Cancel, Escape and the close box: a take with notes goes only after
    // the question; one being recorded ends first, and No keeps it.
    if (m_ResultCode != 5) {
        // A take still recording is ended first, so its notes exist when the question is asked.
        if (m_Engine->IsRecording()) {
            EndRecord();
            DrawRecordingPos();
            UpdateButtonsState();
        }
        if (!mayDiscardTake()) {
            event->ignore();
            return;
        }
    }
    // Runs only once the close is settled: listeners, MIDI, capture, the recorded array and the
    // timer are stopped in that order.
    m_Engine->CloseListeners();
    m_Engine->ReleaseMidiOut();  // the synthesiser does not run on behind a closed window
    m_Engine->WaveStop();
    m_Engine->ClearRecordedArray();
    m_Timer->stop();
    if (m_Callback)
        m_Callback(m_ResultCode);
    // The controls are written into the module's data after the callback has run.
    updateState();
    event->accept();
}

bool TFormRealTime::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips from the window's controls go to the application's status display and are
        // consumed here.
        Application::showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}
