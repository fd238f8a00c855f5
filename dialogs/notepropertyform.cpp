// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/notepropertyform.h"

#include "foundation/dialoghelpers.h"
#include "foundation/translation.h"
#include "model/names.h"
#include "ui_notepropertyform.h"

TNotePropertyForm* NotePropertyForm = nullptr;

namespace {

constexpr int kUndefinedProgram = 128;

// The box starts at `value` with the focus and its text selected, so that
// what is typed first replaces it.
void startAt(QSpinBox* spin, int value)
{
    spin->setValue(value);
    spin->setFocus(Qt::OtherFocusReason);
    spin->selectAll();
}

bool runNoteProperty(TNotePropertyForm* form)
{
    return gui::dialogs::executeAsModal(form) == QDialog::Accepted;
}

}  // namespace

TNotePropertyForm::TNotePropertyForm(QWidget* parent) : QDialog(parent), ui(new Ui::TNotePropertyForm)
{
    ui->setupUi(this);
    gui::dialogs::setBasicButtons(this, ui->OKBtn, ui->CancelBtn, ui->HelpBtn);
    gui::dialogs::setFixedNoHints(this);
}

TNotePropertyForm::~TNotePropertyForm()
{
    delete ui;
}

void TNotePropertyForm::setActivePanel(QWidget* panel)
{
    mActivePanel = panel;
    ui->StackedPanel->setCurrentWidget(panel);
    setWindowTitle(panel->whatsThis());
    setProperty("HelpContext", panel->property("HelpContext"));
}

// Each question reads the global once and returns false when start-up has not made the dialog. The
// page is made active before startAt, so the focus goes to a box on the visible page.
bool NotePropertyTranspose(char& semitones)
{
    TNotePropertyForm* form = NotePropertyForm;
    if (!form)
        return false;
    Ui::TNotePropertyForm* ui = form->form();
    form->setActivePanel(ui->TransposePanel);
    startAt(ui->TransposeSpin, 0);
    if (!runNoteProperty(form))
        return false;
    // A negative value such as -3 becomes 253 where char is unsigned, which is the modulo-256 form
    // the header describes.
    semitones = static_cast<char>(ui->TransposeSpin->value());
    return true;
}

bool NotePropertyInstrument(unsigned char& program)
{
    TNotePropertyForm* form = NotePropertyForm;
    if (!form)
        return false;
    Ui::TNotePropertyForm* ui = form->form();
    form->setActivePanel(ui->InstrumentPanel);
    // Rebuilt on every use, so that the names follow the interface language.
    ui->GMPatchBox->clear();
    for (const char* name : GMPatchNames())
        ui->GMPatchBox->addItem(QString::fromUtf8(name));
    // Clamping examples: program 5 selects index 5 with no extra entry, while program 200 is
    // clamped to 128 and selects the appended "<Undefined>" entry. Because the box is cleared
    // above, an entry added on an earlier call never lingers.
    const int shown = program > kUndefinedProgram ? kUndefinedProgram : program;
    if (shown == kUndefinedProgram)
        ui->GMPatchBox->addItem(QLL("<Undefined>", 10510));
    ui->GMPatchBox->setCurrentIndex(shown);
    if (!runNoteProperty(form))
        return false;
    // currentIndex is -1 only for an empty box, and then the caller's program is kept as it was.
    const int chosen = ui->GMPatchBox->currentIndex();
    if (chosen >= 0)
        program = static_cast<unsigned char>(chosen);
    return true;
}

bool NotePropertyRelativeVelocity(long& change)
{
    TNotePropertyForm* form = NotePropertyForm;
    if (!form)
        return false;
    Ui::TNotePropertyForm* ui = form->form();
    form->setActivePanel(ui->VelocityPanel);
    startAt(ui->RelativeVelocitySpin, 0);
    if (!runNoteProperty(form))
        return false;
    // The box's range of -127..127 fits in long with no conversion.
    change = ui->RelativeVelocitySpin->value();
    return true;
}
