// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing functions the windows share: the busy cursor, colour conversions
// and colour ramps, dotted lines and frames, the time ruler, and label
// eliding.
//
// Two colour integer layouts occur:
//   - the toolkit's colour value (QRgb): 0xAARRGGBB, blue in the lowest byte;
//   - the reversed layout 0x00BBGGRR, red in the lowest byte.
// Sizes and positions are pixels; times are seconds. Main thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QRgb>
#include <QString>
#include <Qt>

class QLabel;
class QPainter;
class QScrollBar;

namespace xGraphics {

// Installs the busy cursor as the application's override cursor for the
// object's life.
class TWaitCursor
{
public:
    TWaitCursor();
    virtual ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Reversed layout -> toolkit value: red and blue exchanged, green kept; the
// top byte is kept, or 0xFF when it is 0 (so a plain reversed value becomes
// opaque).
unsigned swapFromColor(int c);
// Lowest and third bytes exchanged; second and top bytes kept.
unsigned swapToColor(unsigned c);
// Red and blue exchanged; opaque.
QColor reverseColor(QColor c);

// The colour `pos` of `count` steps from `from` to `to` (reversed layout),
// each channel from + (to - from) * max(pos, 0) / count, truncated toward
// zero. Opaque. A count of 0 gives `from`.
QColor getReverseColor(int from, int to, int pos, int count);
// The same blend of two toolkit colours; alpha 255.
QColor getMediumColor(QColor from, QColor to, int pos, int count);

// values[i] = getMediumColor(from, to, i, n - 1), i = 0 .. n-1: the first is
// `from`, the last `to`. n = 1 gives `from`; n <= 0 writes nothing.
void fillStraightGradientArray(QRgb* values, QColor from, QColor to, int n);
// Reversed-layout ends; entry i has each channel from + (to - from) * i / n,
// so the last entry stops one step short of `to`. Opaque toolkit values.
void fillGradientArray(QRgb* values, int from, int to, int n);
// Reversed-layout colours: the first n/2 entries run from c1 toward c2, the
// rest from c2 toward c3. n = 1 gives c2. Opaque toolkit values.
void fill3PointGradientArray(QRgb* values, int c1, int c2, int c3, int n);

// Maximum, page step and single step, each raised to 1 when it is <= 0.
// `ignored` has no effect.
void setSafeScrollBar(QScrollBar* bar, int maximum, int ignored, int page, int single);

// A dashed horizontal line at `y` from `x1` toward `x2`: segments of `dash`
// pixels with gaps of `dash` pixels, the last segment cut at `x2`. Runs right
// to left when x2 < x1. A dash below 1 counts as 1.
void drawDotHLine(QPainter* painter, int x1, int x2, int y, int dash);
// The same vertically at `x`, always from the smaller to the larger y.
void drawDotVLine(QPainter* painter, int y1, int y2, int x, int dash);

// Fills `rect` with the painter's brush and draws a frame of pen width
// `width` (solid or dashed) inside it; the pen stays set on the painter.
// `rect` is first grown to at least `width` each way, then moved inward by
// width / 2 (left and top only for width 2) and written back.
void drawInsideRectangle(QPainter* painter, QRect& rect, bool solid, int width);

// A time ruler for `start`..`end` seconds over `width` x `height` pixels,
// ticks on the lower edge when `bottom`. Sets the painter's font (pixel size
// 2 * height / 3) and pen (dark blue) and leaves them set, even when the
// ruler is too small to draw.
// Labels are written as decimalText writes them.
void drawTimeLine(double start, double end, QPainter* painter, int width, int height, bool bottom);

// A number with `digits` digits after the decimal separator as the interface
// shows numbers: the separator of the default locale (the desktop's), no
// group separators, as the spin boxes beside it show theirs.
QString decimalText(double value, int digits);

}  // namespace xGraphics

namespace QTUtil {

// Replaces the label's text by the text shortened to the label's present
// width with its font, the omission placed as `mode` says.
void elideLabel(QLabel* label, Qt::TextElideMode mode);

}  // namespace QTUtil
