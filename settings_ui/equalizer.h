// SPDX-License-Identifier: GPL-3.0-or-later
// The equalizer: 84 band coefficients (C1..B7), a 12-step scale mask laid
// out from the key's reference note, and the key itself. The effective gain
// of band i is pitch[i] * mask[step(i)] / 1000.
//
// TEquaForm (global EquaForm) is the one equalizer dialog and holds the block
// being edited (`working`); listeners follow every change of an effective
// gain. TEqualizerModule (global EqualizerModule) is the only way the rest of
// the program reaches the dialog: it copies the block between the dialog and
// Data::AlgorithmSettings, shows and hides the dialog and registers
// listeners. Main thread only.
#pragma once

#include "realtime/equalizerlistener.h"

#include <array>
#include <memory>
#include <vector>

#include <QDialog>
#include <QPixmap>
#include <QRgb>

#include "model/algdat.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHideEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QWidget;
class TGraphicLabel;
class TNoteMIDIStream;
class TPresetFrame;

// Listeners (realtime/equalizerlistener.h) receive band changes: band
// 0..83, value the band's effective gain 0..1000, synchronously on the main
// thread, in the order the listeners were added.
class TEquaForm : public QDialog
{
    Q_OBJECT
public:
    struct Form
    {
        QTabWidget* PageControl1 = nullptr;
        QWidget* PitchTab = nullptr;
        QWidget* ScaleMaskTab = nullptr;
        QFrame* NoteInfoPanel = nullptr;
        QLabel* Label2 = nullptr;
        QLabel* NoteNameLbl = nullptr;
        QLabel* NoteDefisLbl = nullptr;
        QLabel* NoteOctaveLbl = nullptr;
        QLabel* NoteFreqLbl = nullptr;
        QLabel* NoteHzLbl = nullptr;
        QLabel* NotePercentLbl = nullptr;
        QLabel* NotePersSymbolLbl = nullptr;
        QFrame* MainAreaPanel = nullptr;
        TGraphicLabel* EQArea = nullptr;
        QFrame* PianoImagePanel = nullptr;
        TGraphicLabel* PianoImage = nullptr;
        TGraphicLabel* NoteShape = nullptr;
        QFrame* RightPanel = nullptr;
        QPushButton* AT100Btn = nullptr;
        QPushButton* AT50Btn = nullptr;
        QPushButton* AT0Btn = nullptr;
        QAction* doAllTo100 = nullptr;
        QAction* doAllTo50 = nullptr;
        QAction* doAllTo0 = nullptr;
        QFrame* MajorScalePanel = nullptr;
        QFrame* MaskAreaPanel = nullptr;
        TGraphicLabel* ScaleMaskArea = nullptr;
        QFrame* MinorScalePanel = nullptr;
        QFrame* frame = nullptr;
        std::array<QLabel*, 12> KeyLbl{};
        QFrame* frame_2 = nullptr;
        QLabel* Label13 = nullptr;
        QComboBox* KeyCBox = nullptr;
        QRadioButton* SMidiMajor = nullptr;
        QRadioButton* SMidiMinor = nullptr;
        QCheckBox* UseAutoKeyCBox = nullptr;
        QGroupBox* GroupBox1 = nullptr;
        QListWidget* ScalesListBox = nullptr;
        QPushButton* ApplyScaleMaskBtn = nullptr;
        QGroupBox* PresetBox = nullptr;
        QComboBox* PresetsCBox = nullptr;
        QPushButton* AddPresetBtn = nullptr;
        QPushButton* RemovePresetBtn = nullptr;
        QPushButton* ImportPresetBtn = nullptr;
        QPushButton* ExportPresetBtn = nullptr;
        QFrame* BottomPanel = nullptr;
        QPushButton* OKBtn = nullptr;
        QPushButton* DefaultBtn = nullptr;
        QPushButton* HelpBtn = nullptr;
        QPushButton* CancelBtn = nullptr;
        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };

    static constexpr int kBands = 84;
    static constexpr int kSteps = 12;
    // Mask coefficients of the scales list's rows, steps counted from the
    // reference note.
    static const int ScaleMasks[5][kSteps];
    // Marker places by pitch class: x in piano units (96 an octave), y in
    // the marker's vertical units (36 the panel's height).
    static const int PianoKeyX[12];
    static const int PianoKeyY[12];

    explicit TEquaForm(QWidget* parent = nullptr);
    ~TEquaForm() override;

    Form* form() const { return ui.get(); }

    void AddListener(TEqualizerListener* listener);
    void DelListener(TEqualizerListener* listener);

    // The tonic in major, the tonic of the relative major in minor.
    int referenceNote() const;
    // pitch[band] * mask[step of band] / 1000.
    int effectiveGain(int band) const;
    // Clamp to 0..1000; when the value differs, store it and tell every
    // listener (the mask: the seven bands of its pitch class, ascending).
    void SetEqua(int band, int value);
    void SetScaleMask(int step, int value);
    // Redraws everything, tells every listener all 84 bands, resets the
    // preset name.
    void UpdateAll();
    // The key controls into the block; then mask labels and UpdateAll.
    void UpdateTonalityParameters();
    // Brings every coefficient of `working` into 0..1000.
    void clampWorking();

    // Drawing.
    void EquaShow();
    void ItemShow(int band);
    void ScaleItemShow(int step);
    void CapReport(int band);
    void PianoNoteShow(int band);
    void UpdateMaskNoteLabels();
    // Every note name the dialog shows, in the naming now chosen: the mask
    // step labels, the key list and the information labels' note.
    void UpdateNoteNames();
    // The band under (x, y) of the piano strip, -1 outside and on gaps.
    int PianoNote(int x, int y) const;
    // The band for a point of the piano given in the 672 x 40 key units.
    static int pianoKeyAt(int u, int r);
    void SetSmallImage(QLabel* label);
    // The drag state as a new showing starts it.
    void resetDragState();
    void startTimer100();

    // Equalizer data.
    halgdat::TEqualizerSettings working;
    halgdat::TEqualizerSettings snapshot;
    std::vector<TEqualizerListener*> listeners;
    bool changed = false;
    bool painting = false;
    bool initialized = false;
    TPresetFrame* presetFrame = nullptr;

    // View data.
    QPixmap bandPixmap;
    QPixmap maskPixmap;
    QPixmap thumbnailPixmap;
    QLabel* thumbnail = nullptr;
    std::array<QLabel*, 12> keyLabels{};
    int currentBand = 0;
    int tickCount = 0;
    int lastMoveTick = -100;
    int lastX = 0;
    int lastY = 0;
    bool dragging = false;
    QTimer* timer = nullptr;
    std::array<QRgb, 501> CoefficientColors{};
    std::array<QRgb, 501> EffectiveColors{};

public slots:
    void reject() override;
    void PresetFrame1Update();
    void Timer1Timer();

    void on_OKBtn_clicked();
    void on_DefaultBtn_clicked();
    void on_doAllTo100_triggered();
    void on_doAllTo50_triggered();
    void on_doAllTo0_triggered();
    void on_ApplyScaleMaskBtn_clicked();
    void on_ScalesListBox_doubleClicked();
    void on_KeyCBox_currentIndexChanged(int index);
    void on_SMidiMajor_clicked();
    void on_SMidiMinor_clicked();
    void on_UseAutoKeyCBox_toggled(bool checked);

    void on_EQArea_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_EQArea_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_ScaleMaskArea_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_ScaleMaskArea_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_PianoImage_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_PianoImage_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_PianoImage_onMouseDoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_NoteShape_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_NoteShape_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_NoteShape_onMouseDoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void notify(int band);
    void applyScaleRow();
    // One drag step on the band area (columns 84) or the mask area (12).
    void dragStep(bool onMask, Qt::MouseButtons buttons, int x, int y);
    void showPictures(bool mask);
    void previewBand(int band);

    std::unique_ptr<Form> ui;
    // Made on the first preview; goes with the dialog or at application end.
    std::unique_ptr<TNoteMIDIStream> previewStream;
};

class TEqualizerModule
{
public:
    // Binds the module to the dialog in EquaForm (stays unbound when that is
    // null), hands it the thumbnail label (may be null) and copies the
    // global block into it. Tells no listener.
    void init(QLabel* thumbnail);
    // The dialog takes the block of Data::AlgorithmSettings and redraws;
    // tells no listener. Nothing while unbound.
    void applyState();
    // Data::AlgorithmSettings takes the dialog's block. Nothing while
    // unbound.
    void updateState();
    // Modeless: shows the dialog, true. Modal: true when it closed with OK
    // after an edit that marks it changed.
    bool show(bool modal);
    void hide();
    // The note naming changed: the dialog names its notes anew, also while
    // it is shown. Nothing while unbound.
    void noteNamingChanged();
    // The 84 effective gains 0..1000 of the equalizer's current state: the
    // dialog's block when bound (an edit closed with OK is there before
    // anything copies it to Data::AlgorithmSettings), else the global block.
    void readGains(int* gains) const;
    void addListener(TEqualizerListener* listener);
    void delListener(TEqualizerListener* listener);

    bool isBound() const { return form != nullptr; }
    // Unbinds (the dialog is about to go away).
    void reset() { form = nullptr; }
    // Unbinds when bound to `dialog`; the dialog's destructor calls it.
    void forget(const TEquaForm* dialog)
    {
        if (form == dialog)
            form = nullptr;
    }

private:
    TEquaForm* form = nullptr;
};

// The one dialog (null until the shell makes it) and the one module.
extern TEquaForm* EquaForm;
extern TEqualizerModule EqualizerModule;
