// The equalizer module: the one place through which the rest of the program
// moves the equalizer block between the equalizer dialog and the global
// recognition parameters (Data::AlgorithmSettings), shows the dialog and
// registers listeners of band changes.
//
// This is the module's interface with a minimal dialog behind it: the dialog
// holds the block being edited (`working`) and shows no controls of its own
// yet: a modal show runs it (through the modal seam), restores the block when
// it is not accepted, and reports whether it was accepted with `changed` set.
// Main thread only.
#pragma once

#include "realtime/equalizerlistener.h"

#include <vector>

#include <QDialog>

#include "model/algdat.h"

class QLabel;

// Receives equalizer band changes: band 0..83, value the band's effective
// gain 0..1000. Called synchronously on the main thread.

// The equalizer dialog. Holds the block the user edits.
class TEquaForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEquaForm(QWidget* parent = nullptr);

    void AddListener(TEqualizerListener* listener);
    void DelListener(TEqualizerListener* listener);

    // The block being edited, and its copy taken when the dialog is shown.
    halgdat::TEqualizerSettings working;
    halgdat::TEqualizerSettings snapshot;
    // Set by edits made in the dialog; cleared when it is shown.
    bool changed = false;
    std::vector<TEqualizerListener*> listeners;
};

class TEqualizerModule
{
public:
    // Binds the module to the dialog in EquaForm (stays unbound when that is
    // null) and copies the global block into it. `thumbnail` may be null.
    void init(QLabel* thumbnail);
    // The dialog takes the block of Data::AlgorithmSettings. Nothing while
    // unbound.
    void applyState();
    // Data::AlgorithmSettings takes the dialog's block. Nothing while
    // unbound.
    void updateState();
    // True when a modal run ended with an accepted change.
    bool show(bool modal);
    void hide();
    void addListener(TEqualizerListener* listener);
    void delListener(TEqualizerListener* listener);

    bool isBound() const { return form != nullptr; }
    // Unbinds (the dialog is about to go away).
    void reset() { form = nullptr; }

private:
    TEquaForm* form = nullptr;
};

// The one dialog (null until the shell makes it) and the one module.
extern TEquaForm* EquaForm;
extern TEqualizerModule EqualizerModule;
