// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's number and time boxes share as text is typed into
// them: the text is selected whenever the box gets the focus (by Tab, by a
// click, or when its window is activated again), so that what is typed
// replaces the value; typed text that the box cannot take stays as typed
// when the box loses the focus, is hidden or shown again (the toolkit would
// put the last value back), and Return refuses it. `Self` gives
// hasAcceptableText() (whether the text can be taken) and refusalText() (the
// message that refuses it); `Box` is the toolkit's spin box. GUI thread.
#pragma once

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

namespace typedbox {

// `text` without `prefix`, `suffix` and the spaces around the rest.
QString numberPart(const QString& text, const QString& prefix, const QString& suffix);
// Refuses what was typed into `box`: the tab pages that hold the box are
// shown and it has the focus with its text selected, then `message` shows
// over its window; afterwards the box has the focus again.
void refuse(QAbstractSpinBox* box, const QString& message);

}  // namespace typedbox

template <class Self, class Box>
class TTypedBox : public Box
{
public:
    explicit TTypedBox(QWidget* parent) : Box(parent)
    {
        this->lineEdit()->installEventFilter(this);
        QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this, [this] { mTyped = true; });
    }

    // Takes the text when it can be taken and returns true; otherwise
    // refuses it with the box's message (see typedbox::refuse) and returns
    // false.
    bool takeOrRefuse()
    {
        if (refusable()) {
            typedbox::refuse(this, self().refusalText());
            return false;
        }
        if (mTyped)
            this->interpretText();
        mTyped = false;
        return true;
    }

protected:
    // The box's text without its prefix, suffix and spaces.
    QString numberPart(const QString& text) const
    {
        return typedbox::numberPart(text, this->prefix(), this->suffix());
    }

    // Typed text that cannot be taken: what Return and OK refuse, and what
    // stays in the box when it loses the focus or is hidden.
    bool refusable() const { return mTyped && !self().hasAcceptableText(); }

    void focusInEvent(QFocusEvent* event) override
    {
        Box::focusInEvent(event);
        this->selectAll();
        // The press that follows a click places the cursor; its release
        // selects the text again.
        mSelectOnRelease = event->reason() == Qt::MouseFocusReason;
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        mSelectOnRelease = false;
        if (!refusable()) {
            Box::focusOutEvent(event);
            return;
        }
        // The base class would put the last value back in place of what was
        // typed: the text stays until it is taken or refused.
        QCoreApplication::sendEvent(this->lineEdit(), event);
        QWidget::focusOutEvent(event);
    }

    void hideEvent(QHideEvent* event) override
    {
        // Hidden with its page, or shown again, the box keeps what was typed.
        if (!refusable())
            Box::hideEvent(event);
        else
            QWidget::hideEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        if (!refusable())
            Box::showEvent(event);
        else
            QWidget::showEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && refusable()) {
            takeOrRefuse();
            event->accept();
            return;
        }
        Box::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == this->lineEdit() && event->type() == QEvent::MouseButtonRelease && mSelectOnRelease) {
            mSelectOnRelease = false;
            const bool result = Box::eventFilter(watched, event);
            if (!this->lineEdit()->hasSelectedText())
                this->selectAll();
            return result;
        }
        return Box::eventFilter(watched, event);
    }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }

    // The text was typed (not set by the program) since it was last taken.
    bool mTyped = false;
    // A click that gave the focus selects the whole text when released
    // (unless the mouse selected some text itself).
    bool mSelectOnRelease = false;
};
