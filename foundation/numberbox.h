// SPDX-License-Identifier: GPL-3.0-or-later
// The box every whole-number field of the program uses: a spin box whose
// text is selected whenever it gets the focus (by Tab, by a click, or when
// its window is activated again), so that what is typed replaces the value.
// While typing it takes any digits; a number outside its range is never
// replaced by another: Return, or OK through checkNumberBoxes, refuses it
// with a message naming the range, and puts the focus back in the box with
// its text selected. GUI thread.
#pragma once

#include <QSpinBox>

class TNumberBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);

    // Whether the text is a whole number within the range (value() is then
    // that number once the text has been taken).
    bool hasAcceptableText() const;
    // Takes the text when it is acceptable and returns true; otherwise
    // refuses it: the message "Enter a whole number from %1 to %2.", the box
    // brought forward (its tab page shown) with the focus and its text
    // selected; returns false.
    bool takeOrRefuse();

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Typed text that cannot be taken: what Return and OK refuse, and what
    // stays in the box when it loses the focus or is hidden.
    bool refusable() const;

    // The text was typed (not set by the program) since it was last taken.
    bool mTyped = false;
    // A click that gave the focus selects the whole text when released
    // (unless the mouse selected some text itself).
    bool mSelectOnRelease = false;
};

// Takes the text of every enabled number box in `window`; at the first one
// that is refused (see TNumberBox::takeOrRefuse) returns false. Dialogs call
// it on OK before reading their boxes.
bool checkNumberBoxes(QWidget* window);
