// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/inputstringform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVariant>

#include "foundation/dialoghelpers.h"

// The one shared dialog. InputString makes it at its first use, without a parent. The destructor
// nulls it again, so a deleted dialog is never reused.
TInputStringForm* InputStringForm = nullptr;

void TInputStringForm::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TInputStringForm"));
    // The grid puts the label and the line edit across three columns, with the three buttons in
    // the row below.
    dialog->resize(360, 104);
    auto* grid = new QGridLayout(dialog);
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0, 1, 3);
    lineEdit = new QLineEdit(dialog);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    grid->addWidget(lineEdit, 1, 0, 1, 3);
    btnOK = new QPushButton(dialog);
    // connectSlotsByName at the end of setupUi finds on_btnOK_clicked through this object name.
    // Renaming it leaves OK without a handler.
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    grid->addWidget(btnOK, 2, 0);
    btnHelp = new QPushButton(dialog);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    grid->addWidget(btnHelp, 2, 1);
    btnCancel = new QPushButton(dialog);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(btnCancel, 2, 2);
    retranslateUi(dialog);
    // Cancel is wired here directly. OK reaches accept only through the name-based connection
    // below.
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void TInputStringForm::Form::retranslateUi(QDialog* dialog)
{
    // These placeholder texts are overwritten on each call by xInputString.
    dialog->setWindowTitle(QCoreApplication::translate("TInputStringForm", "Dialog"));
    label->setText(QCoreApplication::translate("TInputStringForm", "TextLabel"));
    btnOK->setText(QCoreApplication::translate("TInputStringForm", "OK"));
    btnHelp->setText(QCoreApplication::translate("TInputStringForm", "Help"));
    btnCancel->setText(QCoreApplication::translate("TInputStringForm", "Cancel"));
}

TInputStringForm::TInputStringForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Form>())
{
    ui->setupUi(this);
    gui::dialogs::setFixedNoHints(this);
    gui::dialogs::setHelpButton(this, ui->btnHelp);
}

TInputStringForm::~TInputStringForm()
{
    // Only the shared instance clears the pointer. Another instance leaves it alone.
    if (InputStringForm == this)
        InputStringForm = nullptr;
}

bool TInputStringForm::InputString(const QString& title, const QString& prompt, const QString& helpContext,
                                   QString& value)
{
    // The dialog is reused across calls, so prompt, text, title and help context are set afresh
    // each time.
    if (!InputStringForm)
        InputStringForm = new TInputStringForm(nullptr);
    return InputStringForm->xInputString(title, prompt, helpContext, value);
}

bool TInputStringForm::xInputString(const QString& title, const QString& prompt, const QString& helpContext,
                                    QString& value)
{
    ui->label->setText(prompt);
    ui->lineEdit->setText(value);
    setWindowTitle(title);
    // Without a help context the Help button is hidden. The context is kept as the dialog's
    // "HelpContext" property.
    ui->btnHelp->setVisible(!helpContext.isEmpty());
    setProperty("HelpContext", helpContext);
    ui->lineEdit->setFocus();
    // On Cancel or a close, `value` keeps what the caller passed in.
    if (gui::dialogs::executeAsModal(this) != QDialog::Accepted)
        return false;
    value = ui->lineEdit->text();
    return true;
}

void TInputStringForm::on_btnOK_clicked()
{
    accept();
}
