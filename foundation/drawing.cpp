// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/drawing.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>

namespace xGraphics {

namespace {

// Three channels held as plain ints, so a difference between two channels may be negative while
// blending.
struct Rgb
{
    int r, g, b;
};

// Reads a colour int with red in the low byte, green in the next and blue in bits 16 to 23; the
// top byte is ignored. For example, 0x00FF8000 gives r 0, g 0x80, b 0xFF.
Rgb fromReversed(int c) { return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}; }
Rgb fromQColor(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

// One channel `pos` of `count` steps from a to b; C++ division truncates
// toward zero, which is the rounding the colour tables were made with.
int blend(int a, int b, int pos, int count)
{
    // A count of zero returns the start channel and avoids dividing by zero.
    if (count == 0)
        return a;
    // For example, a 255, b 0, pos 1, count 2 gives 255 + (-255) / 2 = 255 - 127 = 128.
    return a + (b - a) * pos / count;
}

QRgb blendRgb(const Rgb& a, const Rgb& b, int pos, int count)
{
    return qRgb(blend(a.r, b.r, pos, count), blend(a.g, b.g, pos, count),
                blend(a.b, b.b, pos, count));
}

// Dark blue of the time ruler's ticks and labels.
const QColor kRulerColor(0, 0, 32);

}  // namespace

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

// Swaps the low byte and the third byte, and turns a zero top byte into 0xFF. For example,
// 0x000000FF becomes 0xFFFF0000.
unsigned swapFromColor(int c)
{
    const unsigned u = static_cast<unsigned>(c);
    unsigned top = u & 0xFF000000u;
    if (top == 0)
        top = 0xFF000000u;
    return top | ((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu);
}

// Keeps the top byte as it is and swaps only the low byte and the third byte. For example,
// 0xFFFF0000 becomes 0xFF0000FF.
unsigned swapToColor(unsigned c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

QColor reverseColor(QColor c) { return QColor(c.blue(), c.green(), c.red()); }

QColor getReverseColor(int from, int to, int pos, int count)
{
    // A negative pos counts as 0; a pos above count is not clamped.
    return QColor(blendRgb(fromReversed(from), fromReversed(to), std::max(pos, 0), count));
}

QColor getMediumColor(QColor from, QColor to, int pos, int count)
{
    return QColor(blendRgb(fromQColor(from), fromQColor(to), std::max(pos, 0), count));
}

void fillStraightGradientArray(QRgb* values, QColor from, QColor to, int n)
{
    // Uses n - 1 steps, so the last entry is exactly `to`. With n 1 the count is 0, so the single
    // entry is `from`.
    for (int i = 0; i < n; ++i)
        values[i] = getMediumColor(from, to, i, n - 1).rgba();
}

void fillGradientArray(QRgb* values, int from, int to, int n)
{
    const Rgb a = fromReversed(from), b = fromReversed(to);
    // Divides by n, so the last entry stops one step short of `to`. For example, n 4 from 0 to 255
    // gives 0, 63, 127, 191.
    for (int i = 0; i < n; ++i)
        values[i] = blendRgb(a, b, i, n);
}

void fill3PointGradientArray(QRgb* values, int c1, int c2, int c3, int n)
{
    if (n <= 0)
        return;
    const Rgb a = fromReversed(c1), b = fromReversed(c2), c = fromReversed(c3);
    // The first h entries run from c1 toward c2, and from index h they run from c2 toward c3. For
    // example, n 5 gives h 2, so c2 sits at index 2. With n 1 the single entry is c2.
    const int h = n / 2;
    if (n > 1)
        for (int i = 0; i < h; ++i)
            values[i] = blendRgb(a, b, i, h);
    for (int j = 0; j < n - h; ++j)
        values[h + j] = blendRgb(b, c, j, n - h);
}

void setSafeScrollBar(QScrollBar* bar, int maximum, int /*ignored*/, int page, int single)
{
    // A maximum, page step or single step below 1 becomes 1.
    bar->setMaximum(maximum > 0 ? maximum : 1);
    bar->setPageStep(page > 0 ? page : 1);
    bar->setSingleStep(single > 0 ? single : 1);
}

void drawDotHLine(QPainter* painter, int x1, int x2, int y, int dash)
{
    // A dash below 1 counts as 1, so the loop always advances. With dash 3 from 0 to 10, the line
    // draws 0 to 2 and 6 to 8.
    dash = std::max(dash, 1);
    // The pattern is anchored at x1 whichever way the line runs.
    if (x1 <= x2) {
        for (int x = x1; x <= x2; x += 2 * dash)
            painter->drawLine(x, y, std::min(x + dash - 1, x2), y);
    } else {
        for (int x = x1; x >= x2; x -= 2 * dash)
            painter->drawLine(x, y, std::max(x - dash + 1, x2), y);
    }
}

void drawDotVLine(QPainter* painter, int y1, int y2, int x, int dash)
{
    dash = std::max(dash, 1);
    // A vertical line always dashes downwards from the smaller y.
    const int lo = std::min(y1, y2), hi = std::max(y1, y2);
    for (int y = lo; y <= hi; y += 2 * dash)
        painter->drawLine(x, y, x, std::min(y + dash - 1, hi));
}

void drawInsideRectangle(QPainter* painter, QRect& rect, bool solid, int width)
{
    // The caller's rect is grown to at least `width` in each direction. On return it holds the
    // inset rectangle the edges were drawn on.
    if (rect.right() < rect.left() + width)
        rect.setRight(rect.left() + width);
    if (rect.bottom() < rect.top() + width)
        rect.setBottom(rect.top() + width);

    QPen pen = painter->pen();
    pen.setWidth(width);
    pen.setStyle(solid ? Qt::SolidLine : Qt::DashLine);
    painter->setPen(pen);

    // The fill uses the painter's current brush and comes before the edges, so the edges stay on
    // top.
    painter->fillRect(rect, painter->brush());

    // With width 2 only the left and top edges move in.
    const int d = width / 2;
    rect.setLeft(rect.left() + d);
    rect.setTop(rect.top() + d);
    if (width != 2) {
        rect.setRight(rect.right() - d);
        rect.setBottom(rect.bottom() - d);
    }

    painter->drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter->drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    painter->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
}

QString decimalText(double value, int digits)
{
    QLocale locale;
    // Without group separators, 1234.5 with two digits reads 1234.50, with the locale's decimal
    // point.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', digits);
}

void drawTimeLine(double start, double end, QPainter* painter, int width, int height, bool bottom)
{
    QFont font = painter->font();
    // The font and pen stay changed on the painter, including when the early return below draws
    // nothing.
    font.setPixelSize((2 * height) / 3);
    painter->setFont(font);
    QPen pen = painter->pen();
    pen.setColor(kRulerColor);
    painter->setPen(pen);

    const double r = end - start;
    if (r < 1e-8 || width < 30 || height < 10)
        return;

    // The decade of the range: r / m ends up in [1, 10].
    double m = 1.0;
    // For r 60: m goes from 1 to 10, q rounds 6 to 6, so m / 2 is 5 and / 5 gives 1 s. For r 0.5:
    // m becomes 0.1, q is 5, and the tick step is 0.01.
    if (r > 1) {
        while (r > 10 * m)
            m *= 10;
    } else {
        while (m > r)
            m /= 10;
    }
    // Coarse steps for ranges near the decade's bottom, then five ticks per
    // step: r = 1 -> 0.02 s, 10 -> 0.2 s, 60 -> 1 s, 3600 -> 100 s.
    const signed char q = static_cast<signed char>(static_cast<int>(r / m + 0.5));
    if (q == 1)
        m /= 10;
    else if (q <= 3)
        m /= 5;
    else if (q < 8)
        m /= 2;
    m /= 5;

    // The first tick lies at or after start; when it falls past end, nothing is drawn.
    int k = static_cast<int>(std::ceil(start / m));
    if (end < k * m)
        return;

    // A bottom ruler puts its labels 9 pixels above the edge, clear of its ticks, which are at
    // most 8 pixels long.
    const int baseline = bottom ? height - 9 : height;
    double t = k * m;
    int nextFree = -2;  // first x at which a label may start
    do {
        // Every tenth tick (k 0) is long and may carry a label, and every fifth tick is long.
        k %= 10;
        const int x = static_cast<int>((t - start) / r * width);
        // A label is drawn only if it starts at least 2 pixels past the end of the previous one,
        // so labels never overlap.
        if (k == 0 && x - 2 >= nextFree) {
            const QString text = decimalText(t, 2);
            const QRect box = painter->boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text);
            const int w = box.right() - box.left();
            // The zero label starts at its own tick and keeps a 4 pixel gap after it.
            if (std::fabs(t) < 0.01) {
                nextFree = x + w + 4;
                if (x + w - 1 <= width)
                    painter->drawText(x, baseline, text);
            } else {
                // Labels other than zero sit 2 pixels left of their tick.
                nextFree = x + w + 2;
                if (x + w - 3 <= width)
                    painter->drawText(x - 2, baseline, text);
            }
        }
        const int length = (k == 0 || k == 5) ? 8 : 4;
        if (bottom)
            painter->drawLine(x, height, x, height - length);
        else
            painter->drawLine(x, 0, x, length);
        ++k;
        // Repeated addition, not k * m: the tick times of a long ruler drift
        // by rounding, and the last tick of 0..10 s is 9.999999999999996.
        t += m;
    } while (t <= end);
}

}  // namespace xGraphics

namespace QTUtil {

void elideLabel(QLabel* label, Qt::TextElideMode mode)
{
    // Elides to the label's width now, so it has to be called again after a resize.
    label->setText(label->fontMetrics().elidedText(label->text(), mode, label->width()));
}

}  // namespace QTUtil
