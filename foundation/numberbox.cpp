// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/numberbox.h"

#include <QLineEdit>

#include "foundation/translation.h"

namespace {

// More digits than this are no number a box can hold (nor overflow an int).
constexpr int kMostDigits = 9;

// An optional sign and up to kMostDigits digits; `digits` tells whether
// there is at least one.
bool wellFormed(const QString& part, bool& digits)
{
    digits = false;
    for (int i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits = true;
    }
    const int signLength = !part.isEmpty() && !part.at(0).isDigit() ? 1 : 0;
    return part.size() - signLength <= kMostDigits;
}

}  // namespace

TNumberBox::TNumberBox(QWidget* parent) : TTypedBox(parent)
{
}

bool TNumberBox::hasAcceptableText() const
{
    const QString text = lineEdit()->displayText();
    if (!specialValueText().isEmpty() && text == specialValueText())
        return true;
    const QString part = numberPart(text);
    bool digits = false;
    if (!wellFormed(part, digits) || !digits)
        return false;
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok && n >= minimum() && n <= maximum();
}

QString TNumberBox::refusalText() const
{
    // Without thousands separators, as the box shows its numbers.
    return QLL("Enter a whole number from %1 to %2.", 96100)
        .arg(QString::number(minimum()), QString::number(maximum()));
}

QValidator::State TNumberBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos)
    if (!specialValueText().isEmpty() && text == specialValueText())
        return QValidator::Acceptable;
    const QString part = numberPart(text);
    bool digits = false;
    if (!wellFormed(part, digits))
        return QValidator::Invalid;
    if (!digits)
        return QValidator::Intermediate;
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok && n >= minimum() && n <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TNumberBox::fixup(QString&) const
{
    // Nothing is corrected: a number out of range is refused, not replaced.
}

bool checkNumberBoxes(QWidget* window)
{
    if (!window)
        return true;
    for (TNumberBox* box : window->findChildren<TNumberBox*>())
        if (box->isEnabled() && !box->takeOrRefuse())
            return false;
    return true;
}
