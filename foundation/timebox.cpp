// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/timebox.h"

#include <cmath>

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "foundation/translation.h"
#include "foundation/uiseams.h"

namespace {

// Longer text is no time a box can hold.
constexpr int kLongestText = 24;
// The inner text field keeps this many pixels free at each side (the
// toolkit's fixed margin), and one more for the cursor.
constexpr int kTextMargin = 2;

}  // namespace

TTimeBox::TTimeBox(QWidget* parent) : TTypedBox(parent)
{
}

void TTimeBox::setLongestTime(double seconds)
{
    mLongest = seconds;
    updateGeometry();
}

bool TTimeBox::readSeconds(const QString& text, double& seconds)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > kLongestText)
        return false;
    QString plain;
    bool mark = false;
    bool digits = false;
    for (const QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += c;
            digits = true;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !mark) {
            plain += QLatin1Char('.');
            mark = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    seconds = value;
    return true;
}

bool TTimeBox::hasAcceptableText() const
{
    double seconds = 0;
    return readSeconds(numberPart(lineEdit()->displayText()), seconds);
}

QString TTimeBox::refusalText() const
{
    return QLL("Enter a time in seconds, such as %1.", 96101).arg(locale().toString(2.5, 'f', 1));
}

QValidator::State TTimeBox::validate(QString& text, int&) const
{
    // Anything short may be typed; Return or takeOrRefuse judges it.
    const QString part = numberPart(text);
    if (part.size() > kLongestText)
        return QValidator::Invalid;
    double seconds = 0;
    return readSeconds(part, seconds) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TTimeBox::fixup(QString&) const
{
    // Text that is no time is refused, never replaced.
}

double TTimeBox::valueFromText(const QString& text) const
{
    double seconds = 0;
    if (!readSeconds(numberPart(text), seconds))
        return value();
    const double scale = std::pow(10.0, decimals());
    return std::min(std::round(seconds * scale) / scale, maximum());
}

QString TTimeBox::textFromValue(double value) const
{
    QLocale shown = locale();
    shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
    return shown.toString(value, 'f', decimals());
}

QSize TTimeBox::sizeHint() const
{
    ensurePolished();
    // The longest text the box shows: its maximum or the longest time set,
    // each digit as wide as the widest digit of the font.
    const QFontMetrics metrics(fontMetrics());
    int widestDigit = 0;
    for (char d = '0'; d <= '9'; ++d)
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QLatin1Char(d)));
    int width = 0;
    const double longest = mLongest < 0 ? maximum() : std::min(mLongest, maximum());
    for (const double limit : {minimum(), longest}) {
        const QString text = textFromValue(limit);
        int advance = metrics.horizontalAdvance(prefix() + suffix());
        for (const QChar c : text)
            advance += c.isDigit() ? widestDigit : metrics.horizontalAdvance(c);
        width = std::max(width, advance);
    }
    width += 2 * kTextMargin + 1;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(width, lineEdit()->sizeHint().height());
    // The style turns the text field's size into the box's: measure what it
    // leaves the text field and add what is missing.
    QSize box = style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
    option.rect = QRect(QPoint(0, 0), box);
    const int field = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this).width();
    if (field < width)
        box.rwidth() += width - field;
    return box.expandedTo(QApplication::globalStrut());
}

QSize TTimeBox::minimumSizeHint() const
{
    return sizeHint();
}

void TTimeBox::changeEvent(QEvent* event)
{
    QDoubleSpinBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::StyleChange)
        updateGeometry();
}

