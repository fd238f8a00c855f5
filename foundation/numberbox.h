// SPDX-License-Identifier: GPL-3.0-or-later
// The box every whole-number field of the program uses: a spin box whose
// text is selected whenever it gets the focus, so that what is typed
// replaces the value (see TTypedBox). While typing it takes any digits; a
// number outside its range is never replaced by another: Return, or OK
// through checkNumberBoxes, refuses it with a message naming the range, and
// puts the focus back in the box with its text selected. GUI thread.
#pragma once

#include <QSpinBox>

#include "foundation/typedbox.h"

class TNumberBox : public TTypedBox<TNumberBox, QSpinBox>
{
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);

    // Whether the text is a whole number within the range (value() is then
    // that number once the text has been taken).
    bool hasAcceptableText() const;
    // What refuses any other text (takeOrRefuse): "Enter a whole number from
    // %1 to %2.".
    QString refusalText() const;

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};

// Takes the text of every enabled number box in `window`; at the first one
// that is refused (see TNumberBox::takeOrRefuse) returns false. Dialogs call
// it on OK before reading their boxes.
bool checkNumberBoxes(QWidget* window);
