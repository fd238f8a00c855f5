// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line text question: a title, a prompt, the line, and OK, Help
// (shown only with a help topic) and Cancel. One instance, kept in
// InputStringForm; callers ask through TInputStringForm::InputString.
// Main thread only.
#pragma once

#include <memory>

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputStringForm : public QDialog
{
    Q_OBJECT
public:
    // The widgets; object names are those the slots connect by.
    struct Form
    {
        QLabel* label = nullptr;
        QLineEdit* lineEdit = nullptr;
        QPushButton* btnOK = nullptr;
        QPushButton* btnHelp = nullptr;
        QPushButton* btnCancel = nullptr;
        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };

    explicit TInputStringForm(QWidget* parent = nullptr);
    ~TInputStringForm() override;

    // Asks on the global instance (made on first use when the program has
    // not made it). True when confirmed; `value` then holds the line as
    // typed. False on Cancel, Escape or close; `value` is left alone.
    static bool InputString(const QString& title, const QString& prompt, const QString& helpContext,
                            QString& value);
    bool xInputString(const QString& title, const QString& prompt, const QString& helpContext,
                      QString& value);

    Form* form() const { return ui.get(); }

private slots:
    void on_btnOK_clicked();

private:
    std::unique_ptr<Form> ui;
};

extern TInputStringForm* InputStringForm;
