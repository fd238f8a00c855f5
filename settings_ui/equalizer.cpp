// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_ui/equalizer.h"

#include <algorithm>
#include <exception>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "devices/notepreview.h"
#include "foundation/auxwidgets.h"
#include "foundation/dialoghelpers.h"
#include "foundation/drawing.h"
#include "foundation/errors.h"
#include "foundation/translation.h"
#include "foundation/widgets.h"
#include "model/filetypes.h"
#include "model/names.h"
#include "model/notes.h"
#include "recognition/notesf.h"
#include "settings_ui/presetframe.h"

// Edits the pitch equalizer: per-band coefficients and a twelve-step scale mask held in `working`,
// each 0 to 1000. Their product divided by 1000 is the effective gain, sent to the listeners
// whenever a band or a mask step changes. Steps count from a reference note set by key and mode,
// so one mask step covers one pitch class in every octave. Mouse drags, the piano strip, scale
// rows, presets and the "All to" commands change `working`, then redraw columns of three
// off-screen pictures (bands, mask, thumbnail) that showPictures pushes to the labels.
// TEqualizerModule binds to the global form, copies settings to and from Data::AlgorithmSettings,
// and shows the form with a snapshot that Cancel restores.
TEquaForm* EquaForm = nullptr;
// The one module object; it reaches the dialog only through EquaForm, picked up in init.
TEqualizerModule EqualizerModule;

// Rows follow the order of the scale list, 0 Chromatic to 4 Melodic Minor. Each entry is the mask
// value of one step counted from the reference note: 1000 passes that pitch class and 0 removes
// it. In minor, steps count from three semitones above the tonic, so Natural Major and Natural
// Minor share one pattern.
const int TEquaForm::ScaleMasks[5][TEquaForm::kSteps] = {
    {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},  // Chromatic
    {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 1000, 0, 1000},              // Natural Major
    {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 1000, 0, 1000},              // Natural Minor
    {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 1000, 1000, 0, 1000},           // Harmonic Minor
    {1000, 0, 1000, 0, 1000, 1000, 1000, 1000, 1000, 1000, 0, 1000},        // Melodic Minor
};
// Marker position of each pitch class on the piano picture, in units of 96 per octave across a
// width of 672 and 36 down, scaled to the panel in PianoNoteShow; pitch classes 1, 3, 6, 8 and 10
// sit higher, at 14.
const int TEquaForm::PianoKeyX[12] = {6, 12, 20, 28, 33, 46, 52, 60, 68, 75, 84, 89};
const int TEquaForm::PianoKeyY[12] = {32, 14, 32, 14, 32, 32, 14, 32, 14, 32, 14, 32};

namespace {

// Creates a child with the object name that connectSlotsByName matches to the on_<name>_<signal>
// slots.
template <class W>
W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* f = named<QFrame>(parent, name);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// A layout on `owner` with no margins or spacing, so that the columns of the mask rows line up
// edge to edge.
QHBoxLayout* tightRow(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// Degree names of each step counted from the reference note. In minor the reference is three
// semitones above the tonic, so the minor row puts "I" on step 9.
const char* const kMajorDegrees[12] = {"I", "I#", "II", "II#", "III", "IV", "IV#", "V", "V#", "VI", "VI#", "VII"};
const char* const kMinorDegrees[12] = {"III", "III#", "IV", "IV#", "V", "VI", "VI#", "VII", "VII#", "I", "I#", "II"};
// Starting texts of the note-name row only; UpdateMaskNoteLabels replaces them with names counted
// from the reference note.
const char* const kKeyLabels[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "B", "H"};

// The key list's name of pitch class i in the naming now chosen: the sharp
// name, and the flat one after a slash where it differs ("C#/Db"; "A#/Bb"
// and "B" when B natural is called B, "B" and "H" when it is called H).
QString keyItemText(int i)
{
    const std::string sharp = getNoteName(i, true);
    const std::string flat = getNoteName(i, false);
    return QString::fromStdString(sharp == flat ? sharp : sharp + "/" + flat);
}

// A row of thirteen labels: the head, then one per scale step.
void labelRow(QFrame* row, const char* head, const char* const texts[12])
{
    auto* layout = tightRow(row);
    layout->addWidget(new QLabel(QString::fromLatin1(head), row));
    for (int i = 0; i < 12; ++i) {
        auto* l = new QLabel(QString::fromLatin1(texts[i]), row);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l, 1);
    }
}

// The room a label of a scale-mask row needs: its text in bold (the row of
// the mode chosen is bold) and a space, so that it stands apart from its
// neighbours' texts.
int roomInMaskRow(const QLabel* label)
{
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(label->text()) + metrics.horizontalAdvance(QLatin1Char(' '));
}

// The scale mask's rows (degrees in major, the mask area, degrees in minor,
// note names) share their columns: each row has a head as wide as the
// widest head ("M", "m"), then twelve columns as wide as the widest text any
// row puts in a column, so that every text shows whole and apart from its
// neighbours, over its own column of the mask area, in the fonts and
// language now in use.
void fitMaskColumns(TEquaForm::Form& f)
{
    int head = 0;
    int column = 0;
    for (QFrame* row : {f.MajorScalePanel, f.MinorScalePanel, f.frame}) {
        QLayout* layout = row->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget())) {
                // Item 0 of a label row is its head; every other label counts toward the shared
                // column width. The note-name row starts with a spacer, which has no widget and is
                // skipped.
                int& widest = i == 0 ? head : column;
                widest = std::max(widest, roomInMaskRow(label));
            }
    }
    // The mask area row is sized too, though it has no labels to measure.
    for (QFrame* row : {f.MajorScalePanel, f.MaskAreaPanel, f.MinorScalePanel, f.frame}) {
        QLayout* layout = row->layout();
        QLayoutItem* first = layout->itemAt(0);
        // The mask area and note-name rows start with a zero spacer, which is widened to the head
        // width in place of a label.
        if (QWidget* label = first->widget())
            label->setFixedWidth(head);
        else
            first->spacerItem()->changeSize(head, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // The mask area spans all twelve columns, so with columns of 30 pixels it gets at least
        // 360.
        for (int i = 1; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                w->setMinimumWidth(w == f.ScaleMaskArea ? TEquaForm::kSteps * column : column);
        // Makes the layout recompute at once with the new widths.
        layout->invalidate();
    }
}

// Index into a 501-entry colour table: v up to 500, 1000 - v above. Values
// outside 0..1000 never reach here; they are clamped to the table anyway.
int colourIndex(int v)
{
    // 700 gives 300, as does 300, so values equally far from 500 share a colour.
    v = std::clamp(v, 0, 1000);
    return v <= 500 ? v : 1000 - v;
}

int clampCoefficient(int v)
{
    return std::clamp(v, 0, 1000);
}

}  // namespace

// ---------------------------------------------------------------- widgets

void TEquaForm::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TEquaForm"));
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    PageControl1 = named<QTabWidget>(dialog, "PageControl1");

    // Pitch tab: information row, band area and piano on the left, the
    // "All to" buttons on the right.
    PitchTab = named<QWidget>(nullptr, "PitchTab");
    auto* pitch = new QHBoxLayout(PitchTab);
    pitch->setContentsMargins(4, 4, 2, 4);
    pitch->setSpacing(4);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    NoteInfoPanel = panel(PitchTab, "NoteInfoPanel");
    auto* info = new QHBoxLayout(NoteInfoPanel);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(4);
    Label2 = named<QLabel>(NoteInfoPanel, "Label2");
    NoteNameLbl = named<QLabel>(NoteInfoPanel, "NoteNameLbl");
    NoteDefisLbl = named<QLabel>(NoteInfoPanel, "NoteDefisLbl");
    NoteOctaveLbl = named<QLabel>(NoteInfoPanel, "NoteOctaveLbl");
    NoteFreqLbl = named<QLabel>(NoteInfoPanel, "NoteFreqLbl");
    NoteHzLbl = named<QLabel>(NoteInfoPanel, "NoteHzLbl");
    NotePercentLbl = named<QLabel>(NoteInfoPanel, "NotePercentLbl");
    NotePersSymbolLbl = named<QLabel>(NoteInfoPanel, "NotePersSymbolLbl");
    info->addWidget(Label2);
    info->addWidget(NoteNameLbl);
    info->addSpacing(0);
    info->addWidget(NoteDefisLbl);
    info->addWidget(NoteOctaveLbl);
    info->addSpacing(16);
    info->addWidget(NoteFreqLbl);
    info->addWidget(NoteHzLbl);
    info->addSpacing(16);
    info->addWidget(NotePercentLbl);
    info->addWidget(NotePersSymbolLbl);
    info->addStretch();
    left->addWidget(NoteInfoPanel);

    MainAreaPanel = panel(PitchTab, "MainAreaPanel");
    // EQArea fills this fixed panel; dragStep maps the pointer across its width to bands and down
    // its height to values.
    MainAreaPanel->setFixedSize(539, 212);
    EQArea = named<TGraphicLabel>(MainAreaPanel, "EQArea");
    EQArea->setGeometry(0, 0, 539, 212);
    // ActionsContextMenu makes the three "All to" actions, added in the constructor, the area's
    // right-click menu.
    EQArea->setContextMenuPolicy(Qt::ActionsContextMenu);
    left->addWidget(MainAreaPanel);

    PianoImagePanel = panel(PitchTab, "PianoImagePanel");
    PianoImagePanel->setFixedSize(539, 37);
    PianoImage = named<TGraphicLabel>(PianoImagePanel, "PianoImage");
    PianoImage->setGeometry(0, 0, 539, 37);
    // The marker lies on top of the piano picture; PianoNoteShow moves and shows it, and it stays
    // hidden until a band is reported.
    NoteShape = named<TGraphicLabel>(PianoImagePanel, "NoteShape");
    NoteShape->setGeometry(0, 0, 5, 5);
    NoteShape->hide();
    left->addWidget(PianoImagePanel);
    left->addStretch();
    pitch->addLayout(left);

    RightPanel = panel(PitchTab, "RightPanel");
    auto* right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 18, 0, 0);
    AT100Btn = named<QPushButton>(RightPanel, "AT100Btn");
    AT50Btn = named<QPushButton>(RightPanel, "AT50Btn");
    AT0Btn = named<QPushButton>(RightPanel, "AT0Btn");
    for (QPushButton* b : {AT100Btn, AT50Btn, AT0Btn}) {
        b->setAutoDefault(false);
        right->addWidget(b);
    }
    right->addStretch();
    pitch->addWidget(RightPanel);

    // The actions belong to the dialog and carry object names, so their on_..._triggered slots
    // connect by name; the constructor wires the three buttons to the same slots.
    doAllTo100 = new QAction(dialog);
    doAllTo100->setObjectName(QStringLiteral("doAllTo100"));
    doAllTo50 = new QAction(dialog);
    doAllTo50->setObjectName(QStringLiteral("doAllTo50"));
    doAllTo0 = new QAction(dialog);
    doAllTo0->setObjectName(QStringLiteral("doAllTo0"));
    // addTab takes the parentless page into the tab widget.
    PageControl1->addTab(PitchTab, QString());

    // Scale Mask tab: degree rows around the mask area and the note names
    // on the left, key and scales on the right.
    ScaleMaskTab = named<QWidget>(nullptr, "ScaleMaskTab");
    auto* mask = new QHBoxLayout(ScaleMaskTab);
    mask->setContentsMargins(4, 4, 4, 4);
    mask->setSpacing(8);
    auto* maskLeft = new QVBoxLayout;
    maskLeft->setSpacing(2);
    MajorScalePanel = panel(ScaleMaskTab, "MajorScalePanel");
    labelRow(MajorScalePanel, "M", kMajorDegrees);
    maskLeft->addWidget(MajorScalePanel);
    MaskAreaPanel = panel(ScaleMaskTab, "MaskAreaPanel");
    auto* maskRow = tightRow(MaskAreaPanel);
    // A zero spacer stands where the other rows have their head; fitMaskColumns widens it.
    maskRow->addSpacing(0);
    ScaleMaskArea = named<TGraphicLabel>(MaskAreaPanel, "ScaleMaskArea");
    // 200 pixels high; dragStep maps that height to values from 1000 at the top down to 0.
    ScaleMaskArea->setFixedHeight(200);
    ScaleMaskArea->setFrameShape(QFrame::NoFrame);
    maskRow->addWidget(ScaleMaskArea, 1);
    maskLeft->addWidget(MaskAreaPanel);
    MinorScalePanel = panel(ScaleMaskTab, "MinorScalePanel");
    labelRow(MinorScalePanel, "m", kMinorDegrees);
    maskLeft->addWidget(MinorScalePanel);
    frame = panel(ScaleMaskTab, "frame");
    auto* keys = tightRow(frame);
    keys->addSpacing(0);
    for (int i = 0; i < 12; ++i) {
        KeyLbl[i] = new QLabel(frame);
        KeyLbl[i]->setObjectName(QStringLiteral("KeyLbl%1").arg(i));
        KeyLbl[i]->setAlignment(Qt::AlignCenter);
        keys->addWidget(KeyLbl[i], 1);
    }
    maskLeft->addWidget(frame);
    maskLeft->addStretch();
    mask->addLayout(maskLeft, 1);

    auto* maskRight = new QVBoxLayout;
    frame_2 = panel(ScaleMaskTab, "frame_2");
    auto* key = new QVBoxLayout(frame_2);
    key->setContentsMargins(0, 0, 0, 0);
    auto* keyRow = new QHBoxLayout;
    Label13 = named<QLabel>(frame_2, "Label13");
    KeyCBox = named<TWholeItemComboBox>(frame_2, "KeyCBox");
    keyRow->addWidget(Label13);
    keyRow->addWidget(KeyCBox, 1);
    key->addLayout(keyRow);
    SMidiMajor = named<QRadioButton>(frame_2, "SMidiMajor");
    SMidiMinor = named<QRadioButton>(frame_2, "SMidiMinor");
    UseAutoKeyCBox = named<QCheckBox>(frame_2, "UseAutoKeyCBox");
    key->addWidget(SMidiMajor);
    key->addWidget(SMidiMinor);
    key->addWidget(UseAutoKeyCBox);
    maskRight->addWidget(frame_2);
    GroupBox1 = named<QGroupBox>(ScaleMaskTab, "GroupBox1");
    auto* scales = new QVBoxLayout(GroupBox1);
    ScalesListBox = named<QListWidget>(GroupBox1, "ScalesListBox");
    ApplyScaleMaskBtn = named<QPushButton>(GroupBox1, "ApplyScaleMaskBtn");
    ApplyScaleMaskBtn->setAutoDefault(false);
    scales->addWidget(ScalesListBox);
    scales->addWidget(ApplyScaleMaskBtn);
    maskRight->addWidget(GroupBox1, 1);
    mask->addLayout(maskRight);
    PageControl1->addTab(ScaleMaskTab, QString());
    outer->addWidget(PageControl1, 1);

    PresetBox = named<QGroupBox>(dialog, "PresetBox");
    auto* presets = new QHBoxLayout(PresetBox);
    presets->setContentsMargins(6, 2, 6, 4);
    PresetsCBox = named<QComboBox>(PresetBox, "PresetsCBox");
    presets->addWidget(PresetsCBox, 1);
    AddPresetBtn = named<QPushButton>(PresetBox, "AddPresetBtn");
    RemovePresetBtn = named<QPushButton>(PresetBox, "RemovePresetBtn");
    ImportPresetBtn = named<QPushButton>(PresetBox, "ImportPresetBtn");
    ExportPresetBtn = named<QPushButton>(PresetBox, "ExportPresetBtn");
    for (QPushButton* b : {AddPresetBtn, RemovePresetBtn, ImportPresetBtn, ExportPresetBtn}) {
        b->setAutoDefault(false);
        presets->addWidget(b);
    }
    outer->addWidget(PresetBox);

    BottomPanel = panel(dialog, "BottomPanel");
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    OKBtn = named<QPushButton>(BottomPanel, "OKBtn");
    OKBtn->setDefault(true);
    DefaultBtn = named<QPushButton>(BottomPanel, "DefaultBtn");
    HelpBtn = named<QPushButton>(BottomPanel, "HelpBtn");
    CancelBtn = named<QPushButton>(BottomPanel, "CancelBtn");
    bottom->addStretch();
    for (QPushButton* b : {OKBtn, DefaultBtn, HelpBtn, CancelBtn}) {
        // Only OK stays an auto-default button, so Enter reaches OK rather than a focused button.
        if (b != OKBtn)
            b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    outer->addWidget(BottomPanel);

    gui::dialogs::setTabChain({PageControl1, AT100Btn, AT50Btn, AT0Btn, KeyCBox, SMidiMajor, SMidiMinor,
                               ScalesListBox, ApplyScaleMaskBtn, OKBtn, DefaultBtn, HelpBtn, CancelBtn});

    // Literal texts, set once.
    NoteNameLbl->setText(QStringLiteral("A#"));
    NoteDefisLbl->setText(QStringLiteral("-"));
    NoteOctaveLbl->setText(QStringLiteral("5"));
    NoteFreqLbl->setText(xGraphics::decimalText(2200.9, 1));
    NotePercentLbl->setText(QStringLiteral("100"));
    NotePersSymbolLbl->setText(QStringLiteral("%"));
    AT100Btn->setText(QStringLiteral("100%"));
    AT50Btn->setText(QStringLiteral("50%"));
    AT0Btn->setText(QStringLiteral("0%"));
    for (int i = 0; i < 12; ++i) {
        KeyLbl[i]->setText(QString::fromLatin1(kKeyLabels[i]));
        KeyCBox->addItem(keyItemText(i));
    }
    // Column widths depend on the label texts just set, so this runs after them;
    // UpdateMaskNoteLabels runs it again when names or boldness change.
    fitMaskColumns(*this);

    retranslateUi(dialog);
    QObject::connect(CancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void TEquaForm::Form::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("TEquaForm", text); };
    dialog->setWindowTitle(tr("Equalizer"));
    PageControl1->setTabText(0, tr("Pitch"));
    PageControl1->setTabText(1, tr("Scale Mask"));
    Label2->setText(tr("Note :"));
    NoteHzLbl->setText(tr("Hz"));
    // QT_TRANSLATE_NOOP only marks the texts for extraction; tr looks them up each time this runs,
    // so the actions follow a change of language.
    for (auto [action, text] : {std::pair{doAllTo100, QT_TRANSLATE_NOOP("TEquaForm", "All to 100%")},
                                std::pair{doAllTo50, QT_TRANSLATE_NOOP("TEquaForm", "All to 50%")},
                                std::pair{doAllTo0, QT_TRANSLATE_NOOP("TEquaForm", "All to 0%")}}) {
        action->setText(tr(text));
        action->setToolTip(tr(text));
        action->setStatusTip(QString());
    }
    Label13->setText(tr("Key:"));
    SMidiMajor->setText(tr("Major (M)"));
    SMidiMinor->setText(tr("Minor (m)"));
    UseAutoKeyCBox->setText(tr("Use recognized Key (if detected)"));
    GroupBox1->setTitle(tr("Apply Scale Mask"));
    ApplyScaleMaskBtn->setText(tr("Apply"));
    PresetBox->setTitle(tr("Presets"));
    AddPresetBtn->setText(tr("Add"));
    RemovePresetBtn->setText(tr("Remove"));
    ImportPresetBtn->setText(tr("Import"));
    ExportPresetBtn->setText(tr("Export"));
    OKBtn->setText(tr("OK"));
    DefaultBtn->setText(tr("Default"));
    HelpBtn->setText(tr("Help"));
    CancelBtn->setText(tr("Cancel"));
}

// ---------------------------------------------------------------- construction

TEquaForm::TEquaForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Form>())
{
    // The library is static: its pictures are registered on first use.
    Q_INIT_RESOURCE(equalizer);
    // EquaShow reports currentBand, so it starts on band 0.
    currentBand = 0;
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/iEquaForm/icon20.png")));
    setProperty("HelpContext", QStringLiteral("equalizer"));
    ui->PageControl1->setCurrentIndex(0);
    resize(632, 426);
    gui::dialogs::setFixedNoHints(this);

    // The preset frame drives the four preset buttons and the preset list.
    presetFrame = new TPresetFrame(this, ui->AddPresetBtn, ui->RemovePresetBtn, ui->ImportPresetBtn,
                                   ui->ExportPresetBtn, ui->PresetsCBox);

    // Pictures are drawn one pixel column per band or step: 100 rows for a coefficient or a mask
    // value, 51 for the thumbnail.
    bandPixmap = QPixmap(kBands, 100);
    maskPixmap = QPixmap(kSteps, 100);
    thumbnailPixmap = QPixmap(kBands, 51);
    for (QPixmap* p : {&bandPixmap, &maskPixmap, &thumbnailPixmap})
        p->fill(Qt::white);
    xGraphics::fillGradientArray(CoefficientColors.data(), 0xFFDBA5, 0xFFDBA5, int(CoefficientColors.size()));
    xGraphics::fillGradientArray(EffectiveColors.data(), 0xDFA97A, 0xDFA97A, int(EffectiveColors.size()));

    ui->ScalesListBox->addItem(QLL("Chromatic", 144));
    ui->ScalesListBox->addItem(QLL("Natural Major", 145));
    ui->ScalesListBox->addItem(QLL("Natural Minor", 146));
    ui->ScalesListBox->addItem(QLL("Harmonic Minor", 147));
    ui->ScalesListBox->addItem(QLL("Melodic Minor", 148));
    // Every scale shows at once, whole, in the font now in use.
    QListWidget* scales = ui->ScalesListBox;
    // The list's minimum height is one row's height times the number of rows, plus both frame
    // edges.
    scales->setMinimumHeight(scales->sizeHintForRow(0) * scales->count() + 2 * scales->frameWidth());

    ui->EQArea->setPixmap(bandPixmap);
    ui->EQArea->addAction(ui->doAllTo100);
    ui->EQArea->addAction(ui->doAllTo50);
    ui->EQArea->addAction(ui->doAllTo0);
    ui->EQArea->guideLines = true;
    ui->PianoImage->setPixmap(QPixmap(QStringLiteral(":/iEquaForm/PianoImage.png")));
    ui->NoteShape->setPixmap(QPixmap(QStringLiteral(":/iEquaForm/redCircle.png")));

    // keyLabels holds the labels of the note-name row for UpdateMaskNoteLabels.
    for (int i = 0; i < 12; ++i) {
        keyLabels[i] = ui->KeyLbl[i];
        QFont f = ui->KeyLbl[0]->font();
        f.setPointSizeF(f.pointSizeF() - 1);
        keyLabels[i]->setFont(f);
    }
    ui->ScalesListBox->setCurrentRow(0);
    ui->ScaleMaskArea->setPixmap(maskPixmap);
    // The buttons share the slots of the context-menu actions.
    connect(ui->AT100Btn, &QPushButton::clicked, this, &TEquaForm::on_doAllTo100_triggered);
    connect(ui->AT50Btn, &QPushButton::clicked, this, &TEquaForm::on_doAllTo50_triggered);
    connect(ui->AT0Btn, &QPushButton::clicked, this, &TEquaForm::on_doAllTo0_triggered);

    // The preset frame reads and writes `working` in place; OnSettingsChange, connected before
    // Init, lands in PresetFrame1Update.
    presetFrame->setXMLSettingData(&working);
    presetFrame->setPresetSection("Equalizer Presets");
    presetFrame->setFileExtension(ruvo::filetypes::EqualizerPreset.extension);
    presetFrame->setPresetTypeName(ruvo::filetypes::EqualizerPreset.description);
    connect(presetFrame, &TPresetFrame::OnSettingsChange, this, &TEquaForm::PresetFrame1Update);
    presetFrame->Init();

    // A 100 ms tick counter for dragStep, which treats moves no more than two ticks apart as one
    // stroke; show starts it and a hide from code stops it.
    timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &TEquaForm::Timer1Timer);
    tickCount = 0;
    // From here on UpdateTonalityParameters writes the controls into `working`.
    initialized = true;
    painting = false;
    // The key controls start from the block's key, so reading them keeps it
    // (the radio buttons would otherwise read as minor).
    EquaShow();
    UpdateTonalityParameters();
    gui::dialogs::setHelpButton(this, ui->HelpBtn);
    // The note preview must not outlive the application object.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { previewStream.reset(); });
}

TEquaForm::~TEquaForm()
{
    if (EquaForm == this)
        EquaForm = nullptr;
    EqualizerModule.forget(this);
}

// ---------------------------------------------------------------- model

void TEquaForm::AddListener(TEqualizerListener* listener)
{
    // Null and already present listeners are ignored, so each listener is told once per change.
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void TEquaForm::DelListener(TEqualizerListener* listener)
{
    // Removes every copy; an unknown listener is a no-op.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

int TEquaForm::referenceNote() const
{
    const int tonality = working.Equalizer_Tonality;
    // In minor the reference is three semitones above the tonic: tonality 9 in minor gives (9 + 3)
    // % 12 = 0.
    return working.Equalizer_Major != 0 ? tonality : (tonality + 3) % 12;
}

int TEquaForm::effectiveGain(int band) const
{
    // Adding 12 keeps the step non-negative for reference notes 0 to 11. Band 14 with reference 0
    // is step 2, and a coefficient of 800 with a mask of 500 gives 800 * 500 / 1000 = 400.
    const int step = (band - referenceNote() + 12) % 12;
    return working.pitchCoefficients[band] * working.scaleMask[step] / 1000;
}

void TEquaForm::notify(int band)
{
    // Listeners receive the effective gain, not the raw coefficient.
    const int gain = effectiveGain(band);
    for (TEqualizerListener* l : listeners)
        l->onEqualizerChanged(band, gain);
}

void TEquaForm::SetEqua(int band, int value)
{
    // Out-of-range bands are ignored, values are clamped to 0..1000, and an unchanged value
    // notifies nobody; drawing is left to the caller through ItemShow.
    if (band < 0 || band >= kBands)
        return;
    value = clampCoefficient(value);
    if (working.pitchCoefficients[band] == value)
        return;
    working.pitchCoefficients[band] = value;
    notify(band);
}

void TEquaForm::SetScaleMask(int step, int value)
{
    if (step < 0 || step >= kSteps)
        return;
    value = clampCoefficient(value);
    if (working.scaleMask[step] == value)
        return;
    working.scaleMask[step] = value;
    // A step covers one pitch class in every octave: step 2 with reference 9 notifies bands 11,
    // 23, 35 and so on.
    for (int band = (step + referenceNote()) % 12; band < kBands; band += 12)
        notify(band);
}

void TEquaForm::UpdateAll()
{
    // Redraws everything, gives every listener every band, and drops the preset name, because the
    // values need no longer match a preset.
    EquaShow();
    for (int band = 0; band < kBands; ++band)
        notify(band);
    presetFrame->ResetPresetName();
}

void TEquaForm::UpdateTonalityParameters()
{
    // Skipped while the constructor runs and while EquaShow sets the controls, which emit change
    // signals; otherwise half-set controls would be written into `working` and EquaShow would be
    // entered again through UpdateAll.
    if (!initialized || painting)
        return;
    working.Equalizer_Tonality = ui->KeyCBox->currentIndex();
    working.Equalizer_Major = ui->SMidiMajor->isChecked() ? 1 : 0;
    working.Equalizer_UseRecognizedKey = ui->UseAutoKeyCBox->isChecked() ? 1 : 0;
    // The mask labels depend on the reference note just read, so they are set before the redraw.
    UpdateMaskNoteLabels();
    UpdateAll();
}

void TEquaForm::clampWorking()
{
    for (int& c : working.pitchCoefficients)
        c = clampCoefficient(c);
    for (int& c : working.scaleMask)
        c = clampCoefficient(c);
}

void TEquaForm::PresetFrame1Update()
{
    // A preset read that stopped part-way may have stored coefficients the
    // drawing and the gain rule cannot take.
    clampWorking();
    UpdateAll();
    changed = true;
}

void TEquaForm::reject()
{
    // Restores the copy that show took and gives the listeners the restored gains; both Esc and
    // Cancel end up here.
    working = snapshot;
    UpdateAll();
    QDialog::reject();
}

void TEquaForm::on_OKBtn_clicked()
{
    accept();
}

void TEquaForm::on_DefaultBtn_clicked()
{
    // Resets every equalizer setting, key and mode included, to the defaults of
    // TEqualizerSettings.
    working = halgdat::TEqualizerSettings();
    UpdateAll();
}

void TEquaForm::on_doAllTo100_triggered()
{
    // Coefficients only; the scale mask is kept.
    working.pitchCoefficients.fill(1000);
    UpdateAll();
    changed = true;
}

void TEquaForm::on_doAllTo50_triggered()
{
    working.pitchCoefficients.fill(500);
    UpdateAll();
    changed = true;
}

void TEquaForm::on_doAllTo0_triggered()
{
    working.pitchCoefficients.fill(0);
    UpdateAll();
    changed = true;
}

void TEquaForm::applyScaleRow()
{
    const int row = ui->ScalesListBox->currentRow();
    // With no row chosen the index is -1, and nothing happens.
    if (row < 0 || row >= 5)
        return;
    // Mask values are stored per step, so they follow the reference note wherever the mode switch
    // below moves it.
    for (int step = 0; step < kSteps; ++step) {
        SetScaleMask(step, ScaleMasks[row][step]);
        ScaleItemShow(step);
    }
    showPictures(true);
    // Chromatic leaves the mode alone, Natural Major picks major and the three minor scales pick
    // minor. setChecked emits no clicked signal, so the tonality is read explicitly afterwards.
    if (row == 1)
        ui->SMidiMajor->setChecked(true);
    else if (row >= 2)
        ui->SMidiMinor->setChecked(true);
    UpdateTonalityParameters();
}

void TEquaForm::on_ApplyScaleMaskBtn_clicked()
{
    applyScaleRow();
}

void TEquaForm::on_ScalesListBox_doubleClicked()
{
    applyScaleRow();
}

void TEquaForm::on_KeyCBox_currentIndexChanged(int)
{
    UpdateTonalityParameters();
}

void TEquaForm::on_SMidiMajor_clicked()
{
    UpdateTonalityParameters();
}

void TEquaForm::on_SMidiMinor_clicked()
{
    UpdateTonalityParameters();
}

void TEquaForm::on_UseAutoKeyCBox_toggled(bool)
{
    UpdateTonalityParameters();
}

// ---------------------------------------------------------------- drawing

void TEquaForm::ItemShow(int band)
{
    if (band < 0 || band >= kBands)
        return;
    const int p = working.pitchCoefficients[band];
    const int e = effectiveGain(band);
    // The effective part of the column is drawn at 80% of its height. For p = 600 and e = 300, h
    // is 240: the effective colour runs from row 100 up to 75, the coefficient colour from 75 to
    // 39, and white fills the rest above.
    const int h = static_cast<int>(e * 0.8);
    const int index = colourIndex(p);
    {
        QPainter painter(&bandPixmap);
        painter.setPen(QColor(EffectiveColors[index]));
        painter.drawLine(band, 100, band, 99 - h / 10);
        painter.setPen(QColor(CoefficientColors[index]));
        painter.drawLine(band, 99 - h / 10, band, 99 - p / 10);
        // From 990 on the coefficient line already reaches row 0, so there is no white part.
        if (p <= 989) {
            painter.setPen(Qt::white);
            painter.drawLine(band, 0, band, 99 - p / 10);
        }
    }
    // The thumbnail: the effective gain, 50 rows for 0..1000.
    const int t = clampCoefficient(e) * 50 / 1000;
    QPainter small(&thumbnailPixmap);
    small.setPen(Qt::white);
    small.drawLine(band, 0, band, 50 - t);
    // An effective gain of 500 gives t = 25: white from row 0 to 25 and colour from row 50 up to
    // 26. A gain under 20 gives t = 0 and an all-white column.
    if (t > 0) {
        small.setPen(QColor(EffectiveColors[colourIndex(e)]));
        small.drawLine(band, 50, band, 51 - t);
    }
}

void TEquaForm::ScaleItemShow(int step)
{
    if (step < 0 || step >= kSteps)
        return;
    const int m = working.scaleMask[step];
    {
        QPainter painter(&maskPixmap);
        painter.setPen(QColor(EffectiveColors[colourIndex(m)]));
        painter.drawLine(step, 100, step, 100 - m / 10);
        // Mask values from 990 on fill the column to the top, leaving no white.
        if (m < 990) {
            painter.setPen(Qt::white);
            painter.drawLine(step, 0, step, 99 - m / 10);
        }
    }
    // Every band of this pitch class is redrawn, because its effective gain uses this step.
    for (int band = (step + referenceNote()) % 12; band < kBands; band += 12)
        ItemShow(band);
}

void TEquaForm::showPictures(bool mask)
{
    // The pictures are drawn off-screen, and setPixmap shows their present state; with `mask`
    // false the mask area, which band edits leave unchanged, is skipped.
    if (thumbnail)
        thumbnail->setPixmap(thumbnailPixmap);
    ui->EQArea->setPixmap(bandPixmap);
    if (mask)
        ui->ScaleMaskArea->setPixmap(maskPixmap);
}

void TEquaForm::EquaShow()
{
    // `painting` keeps the change handlers of the key list, the mode buttons and the auto-key box
    // from writing the controls back while they are set below.
    painting = true;
    for (int band = 0; band < kBands; ++band)
        ItemShow(band);
    CapReport(currentBand);
    for (int step = 0; step < kSteps; ++step)
        ScaleItemShow(step);
    showPictures(true);
    ui->KeyCBox->setCurrentIndex(working.Equalizer_Tonality);
    // Only the value 1 counts as major.
    const bool major = working.Equalizer_Major == 1;
    ui->SMidiMajor->setChecked(major);
    ui->SMidiMinor->setChecked(!major);
    ui->UseAutoKeyCBox->setChecked(working.Equalizer_UseRecognizedKey == 1);
    UpdateNoteNames();
    painting = false;
}

void TEquaForm::UpdateNoteNames()
{
    // Refreshed for a change of note naming; the list's current index stays.
    for (int i = 0; i < ui->KeyCBox->count() && i < 12; ++i)
        ui->KeyCBox->setItemText(i, keyItemText(i));
    UpdateMaskNoteLabels();
    if (currentBand >= 0 && currentBand < kBands)
        ui->NoteNameLbl->setText(QString::fromStdString(getNoteName(currentBand, true)));
}

void TEquaForm::CapReport(int band)
{
    // An invalid band, such as the -1 of a click between keys, leaves the labels as they were;
    // PianoNoteShow then hides the marker.
    if (band >= 0 && band < kBands) {
        ui->NoteNameLbl->setText(QString::fromStdString(getNoteName(band, true)));
        ui->NoteOctaveLbl->setText(QString::asprintf("%d", band / 12));
        ui->NoteFreqLbl->setText(xGraphics::decimalText(NotesF[band], 1));
        // Shown as a percentage of the raw coefficient, 0 to 100.
        ui->NotePercentLbl->setText(QString::asprintf("%d", working.pitchCoefficients[band] / 10));
    }
    PianoNoteShow(band);
}

void TEquaForm::PianoNoteShow(int band)
{
    if (band >= 0 && band < kBands) {
        const int W = ui->PianoImagePanel->width();
        const int H = ui->PianoImagePanel->height();
        const int pc = band % 12;
        // Design units of 672 by 36 are scaled to the panel. Band 13 (class 1, octave 1) on a 539
        // by 37 panel goes to x = (12 + 96 - 2) * 539 / 672 = 85 and y = (14 - 7) * 37 / 36 = 7.
        ui->NoteShape->move((PianoKeyX[pc] + 96 * (band / 12) - 2) * W / 672, (PianoKeyY[pc] - 7) * H / 36);
        ui->NoteShape->show();
        // Keeps the marker above the piano picture, its sibling.
        ui->NoteShape->raise();
    } else {
        ui->NoteShape->hide();
        band = -1;
    }
    // currentBand is -1 while no key is marked; a double-click on the piano then does nothing.
    currentBand = band;
}

void TEquaForm::UpdateMaskNoteLabels()
{
    const int reference = referenceNote();
    for (int i = 0; i < 12; ++i)
        keyLabels[i]->setText(QString::fromStdString(getNoteName(i + reference, true)));
    const bool major = ui->SMidiMajor->isChecked();
    auto weigh = [](QWidget* owner, bool bold) {
        for (QWidget* child : owner->findChildren<QWidget*>()) {
            QFont f = child->font();
            // Weight 75 goes to every child of the chosen mode's panel and weight 50 to every
            // child of the other.
            f.setWeight(bold ? 75 : 50);
            child->setFont(f);
        }
    };
    weigh(ui->MajorScalePanel, major);
    weigh(ui->MinorScalePanel, !major);
    // Bold texts are wider, so the columns are fitted again.
    fitMaskColumns(*ui);
}

int TEquaForm::pianoKeyAt(int u, int r)
{
    struct Span
    {
        int first, last, key;
    };
    // Ranges of the horizontal position within one octave of 96 units. The upper spans cover the
    // black keys and the white keys between them, the lower spans the white keys only, and
    // positions between spans hit no key.
    static const Span upper[] = {{1, 7, 0},    {8, 15, 1},   {16, 23, 2},  {24, 32, 3},
                                 {33, 38, 4},  {41, 47, 5},  {48, 55, 6},  {56, 63, 7},
                                 {64, 71, 8},  {72, 79, 9},  {80, 87, 10}, {88, 94, 11}};
    static const Span lower[] = {{1, 11, 0},  {14, 25, 2}, {28, 38, 4}, {41, 51, 5},
                                 {54, 66, 7}, {69, 81, 9}, {84, 94, 11}};
    // Outside the 672 by 40 grid there is no key.
    if (u < 0 || u >= 672 || r < 0 || r >= 40)
        return -1;
    const int octave = u / 96;
    const int e = u % 96;
    auto find = [&](const Span* begin, const Span* end) {
        for (const Span* s = begin; s != end; ++s)
            if (e >= s->first && e <= s->last)
                return s->key + 12 * octave;
        return -1;
    };
    // Rows below 22 (of 40) use the upper spans. For u = 110 the octave is 1 and the offset 14: at
    // r = 10 that falls in span 8..15, key 1, band 13; at r = 30 in span 14..25, key 2, band 14.
    return r < 22 ? find(std::begin(upper), std::end(upper)) : find(std::begin(lower), std::end(lower));
}

int TEquaForm::PianoNote(int x, int y) const
{
    const int W = ui->PianoImage->width();
    const int H = ui->PianoImage->height();
    if (x < 0 || y < 0 || x >= W || y >= H)
        return -1;
    // Widget pixels are scaled to the 672 by 40 grid that pianoKeyAt works in.
    return pianoKeyAt(x * 672 / W, y * 40 / H);
}

void TEquaForm::SetSmallImage(QLabel* label)
{
    // May be null; showPictures then skips the thumbnail.
    thumbnail = label;
    if (thumbnail)
        thumbnail->setPixmap(thumbnailPixmap);
}

// ---------------------------------------------------------------- mouse

void TEquaForm::resetDragState()
{
    tickCount = 0;
    // -100 puts any earlier move far back, so the next one starts a new stroke.
    lastMoveTick = -100;
    lastX = 0;
    lastY = 0;
    dragging = false;
}

void TEquaForm::startTimer100()
{
    timer->start();
}

void TEquaForm::Timer1Timer()
{
    ++tickCount;
}

void TEquaForm::hideEvent(QHideEvent* event)
{
    // Only a hide from code stops the tick counter; a hide from the window system, or minimising,
    // keeps it running.
    if (!event->spontaneous() && !isMinimized())
        timer->stop();
    QDialog::hideEvent(event);
}

void TEquaForm::dragStep(bool onMask, Qt::MouseButtons buttons, int x, int y)
{
    TGraphicLabel* area = onMask ? ui->ScaleMaskArea : ui->EQArea;
    const int W = area->width();
    const int H = area->height();
    // A label not laid out yet has no size to map the pointer to.
    if (W <= 0 || H <= 0)
        return;
    // Without the left button, or with no press on this area, the move only records the position.
    if (!(buttons & Qt::LeftButton) || !dragging) {
        dragging = false;
        lastX = x;
        lastY = y;
        return;
    }
    const int n = onMask ? kSteps : kBands;
    // Clamped positions keep a stroke that leaves the area on its edge columns and rows; the
    // single-column branch below still needs the raw x inside the area.
    const int cx = std::clamp(x, 0, W - 1);
    const int cy = std::clamp(y, 0, H - 1);
    // The top row gives 1000 and the bottom row 0, in steps of 10: with H = 212, row 106 gives
    // 1000 - 10 * 50 = 500.
    auto valueAt = [H](int py) { return 1000 - 10 * (py * 101 / H); };
    auto set = [&](int column, int value) {
        if (onMask) {
            SetScaleMask(column, value);
            ScaleItemShow(column);
        } else {
            SetEqua(column, value);
            ItemShow(column);
        }
    };
    // Moves no more than two ticks apart that cross into another column fill every column between,
    // interpolating the height so a fast stroke leaves no gaps. On the mask (n = 12, W = 360), a
    // move from x 30, y 0 to x 130, y 150 gives columns 1 to 4 the heights 0, 50, 100 and 150.
    if (tickCount - lastMoveTick <= 2 && (lastX - cx) * n / W != 0) {
        const int l = lastX * n / W;
        const int g = cx * n / W;
        const int d = g - l != 0 ? g - l : 1;
        for (int b = std::min(l, g); b <= std::max(l, g); ++b)
            set(b, valueAt(lastY + (b - l) * (cy - lastY) / d));
    } else if (x >= 0 && x < W) {
        set(cx * n / W, valueAt(cy));
    }
    if (onMask) {
        showPictures(true);
        lastMoveTick = tickCount;
    } else {
        lastMoveTick = tickCount;
        // The info row follows the band under the pointer.
        CapReport(cx * n / W);
    }
    // Any edit means the values no longer match the chosen preset.
    presetFrame->ResetPresetName();
    if (!onMask)
        showPictures(false);
    lastX = cx;
    lastY = cy;
}

void TEquaForm::on_EQArea_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    // Far behind the tick counter, so a press never joins the previous stroke; `changed` is set on
    // any press and feeds show's result.
    lastMoveTick = tickCount - 100;
    dragging = true;
    dragStep(false, button, x, y);
    changed = true;
}

void TEquaForm::on_EQArea_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y)
{
    dragStep(false, buttons, x, y);
}

void TEquaForm::on_ScaleMaskArea_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    lastMoveTick = tickCount - 100;
    dragging = true;
    dragStep(true, button, x, y);
    changed = true;
}

void TEquaForm::on_ScaleMaskArea_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y)
{
    dragStep(true, buttons, x, y);
}

void TEquaForm::previewBand(int band)
{
    // Two seconds (44100 samples at 22050 Hz) of MIDI note band + 24 at
    // velocity 80 (level -1086).
    try {
        // Created on first use and dropped when the application quits.
        if (!previewStream)
            previewStream = std::make_unique<TNoteMIDIStream>();
        *previewStream << TSimpleNote(0, 44100, static_cast<unsigned char>(band), -1086, 0, 1, 1);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showUnknownError(LLL("Error", 10315));
    }
}

void TEquaForm::on_PianoImage_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    // A left click reports the key under the pointer, or hides the marker between keys; Shift or
    // Ctrl with it also plays the key, but only on a key.
    if (button == Qt::LeftButton)
        CapReport(PianoNote(x, y));
    const int band = PianoNote(x, y);
    if (button == Qt::LeftButton && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) && band != -1)
        previewBand(band);
}

void TEquaForm::on_PianoImage_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y)
{
    // Dragging with the left button moves the marker from key to key.
    if (buttons & Qt::LeftButton)
        CapReport(PianoNote(x, y));
}

void TEquaForm::on_PianoImage_onMouseDoubleClick(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (currentBand < 0 || currentBand >= kBands)
        return;
    const int band = currentBand;
    // Toggles the marked band: exactly 1000 becomes 0 and any other value becomes 1000, so 600
    // becomes 1000.
    SetEqua(band, working.pitchCoefficients[band] == 1000 ? 0 : 1000);
    ItemShow(band);
    showPictures(true);
}

namespace {

QPoint toPiano(TEquaForm::Form* f, int x, int y)
{
    // The marker lies over the piano and receives the clicks on it; mapping its point through the
    // panel gives the piano point beneath, so the piano handlers act as if the marker were not
    // there.
    return f->PianoImage->mapFrom(f->PianoImagePanel, f->NoteShape->mapTo(f->PianoImagePanel, QPoint(x, y)));
}

}  // namespace

void TEquaForm::on_NoteShape_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    const QPoint p = toPiano(ui.get(), x, y);
    on_PianoImage_onMouseDown(button, modifiers, p.x(), p.y());
}

void TEquaForm::on_NoteShape_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)
{
    const QPoint p = toPiano(ui.get(), x, y);
    on_PianoImage_onMouseMove(buttons, modifiers, p.x(), p.y());
}

void TEquaForm::on_NoteShape_onMouseDoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x,
                                                 int y)
{
    const QPoint p = toPiano(ui.get(), x, y);
    on_PianoImage_onMouseDoubleClick(button, modifiers, p.x(), p.y());
}

// ---------------------------------------------------------------- module

void TEqualizerModule::init(QLabel* thumbnail)
{
    // Binds to the form in EquaForm at this moment; without one, the later calls do nothing,
    // return false, or read the stored settings.
    form = EquaForm;
    if (!form)
        return;
    form->SetSmallImage(thumbnail);
    applyState();
}

void TEqualizerModule::applyState()
{
    if (!form)
        return;
    // Settings are clamped on the way in, since the drawing and the gain rule expect 0..1000;
    // EquaShow redraws but tells no listener.
    form->working = Data::AlgorithmSettings.Equalizer;
    form->clampWorking();
    form->EquaShow();
}

void TEqualizerModule::updateState()
{
    // Writes the dialog's settings back, whatever the dialog's last result was.
    if (form)
        Data::AlgorithmSettings.Equalizer = form->working;
}

bool TEqualizerModule::show(bool modal)
{
    if (!form)
        return false;
    // A visible modeless form is hidden first, so it can be shown again, modal or not.
    if (form->isVisible())
        form->hide();
    form->resetDragState();
    form->CapReport(0);
    // The naming may have changed since the dialog last drew its names.
    form->UpdateNoteNames();
    form->startTimer100();
    // Cancel restores this copy through reject.
    form->snapshot = form->working;
    form->changed = false;
    if (!modal) {
        form->show();
        return true;
    }
    const int result = gui::dialogs::executeAsModal(form);
    // A modeless show returns true at once. A modal one returns true only when OK closed the
    // dialog after something set `changed`: a press on an area, a preset or an "All to" command.
    return result == QDialog::Accepted && form->changed;
}

void TEqualizerModule::readGains(int* gains) const
{
    if (!form) {
        // Without a form the gains come from the stored settings; with one, `gains` receives
        // kBands effective gains.
        Data::AlgorithmSettings.readfreqcorr(gains);
        return;
    }
    for (int band = 0; band < TEquaForm::kBands; ++band)
        gains[band] = form->effectiveGain(band);
}

void TEqualizerModule::hide()
{
    if (form)
        form->hide();
}

void TEqualizerModule::noteNamingChanged()
{
    if (form)
        form->UpdateNoteNames();
}

void TEqualizerModule::addListener(TEqualizerListener* listener)
{
    if (form)
        form->AddListener(listener);
}

void TEqualizerModule::delListener(TEqualizerListener* listener)
{
    if (form)
        form->DelListener(listener);
}
