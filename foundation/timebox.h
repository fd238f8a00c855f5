// SPDX-License-Identifier: GPL-3.0-or-later
// A box for a time in seconds. It takes a point or a comma as the decimal
// mark, whatever the language (a time holds no thousands), and shows its
// value with the language's mark. Its text is selected whenever it gets the
// focus, so that what is typed replaces the time. Text that is no time is
// refused at Return, or through takeOrRefuse, with a message giving an
// example, and the focus is back in the box with its text selected; a time
// beyond the maximum is taken as the maximum. Its width holds the longest
// time it shows (its maximum, or the time set with setLongestTime), in its
// language and font. GUI thread.
#pragma once

#include <QDoubleSpinBox>

#include "foundation/typedbox.h"

class TTimeBox : public TTypedBox<TTimeBox, QDoubleSpinBox>
{
    Q_OBJECT
public:
    explicit TTimeBox(QWidget* parent = nullptr);

    // The longest time the box shows for long: its width holds this time
    // rather than its maximum (a time typed beyond it scrolls in the field
    // until it is put back). Negative: the maximum.
    void setLongestTime(double seconds);

    // Reads `text` (the box's prefix and suffix removed) as seconds: digits
    // with at most one point or comma, not negative; false for anything else.
    static bool readSeconds(const QString& text, double& seconds);

    // Whether the text is a time.
    bool hasAcceptableText() const;
    // What refuses any other text (takeOrRefuse): "Enter a time in seconds,
    // such as %1.".
    QString refusalText() const;

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    double mLongest = -1;
};
