// The equalizer dialog and its module. Stand-in until the equalizer itself
// lands: an empty dialog and a module with the entry points the application
// shell calls.
#pragma once

#include <QDialog>

class QLabel;

// Receives equalizer band changes (band 0..83, gain 0..1000).
class TEqualizerListener
{
public:
    virtual ~TEqualizerListener() = default;
    virtual void onEqualizerChanged(int band, int value) = 0;
};

class TEquaForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEquaForm(QWidget* parent = nullptr);
};

class TEqualizerModule
{
public:
    // Binds the module to the dialog in EquaForm (stays unbound when that is
    // null). `thumbnail` may be null.
    void init(QLabel* thumbnail);
    void applyState() {}
    void updateState() {}
    // Modeless: shows the dialog, true. Modal: runs it; true after OK.
    bool show(bool modal);
    void hide();
    void addListener(TEqualizerListener*) {}
    void delListener(TEqualizerListener*) {}

private:
    TEquaForm* form = nullptr;
};

// The one dialog (null until start-up makes it) and the one module.
extern TEquaForm* EquaForm;
extern TEqualizerModule EqualizerModule;
