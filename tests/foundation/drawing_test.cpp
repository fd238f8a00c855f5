// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>

#include "foundation/drawing.h"

namespace {

// A paint device that records the lines, rectangles and texts drawn on it,
// so ruler and frame geometry can be checked exactly.
class RecordingEngine : public QPaintEngine
{
public:
    // Reporting every feature means QPainter does not have to emulate any operation, so lines,
    // rectangles and text items reach the overrides below.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawLines(const QLine* l, int n) override
    {
        for (int i = 0; i < n; ++i)
            lines.push_back(l[i]);
    }
    // Float lines are rounded with toLine, so the tests compare whole-pixel coordinates.
    void drawLines(const QLineF* l, int n) override
    {
        for (int i = 0; i < n; ++i)
            lines.push_back(l[i].toLine());
    }
    void drawRects(const QRect* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            rects.push_back(r[i]);
    }
    void drawRects(const QRectF* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            rects.push_back(r[i].toRect());
    }
    // The recorded point is the position the painter passes with the text item, which the tests
    // treat as the baseline start.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({p.toPoint(), item.text()});
    }

    struct Text
    {
        QPoint at;
        QString text;
    };
    std::vector<QLine> lines;
    std::vector<QRect> rects;
    std::vector<Text> texts;
};

class RecordingDevice : public QPaintDevice
{
public:
    // paintEngine is const but must hand out a mutable engine, which is why the engine member is
    // mutable.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // The 4000x100 size at 96 dpi is only what the device reports; the ruler width and height come
    // from the drawRuler arguments.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 4000;
        case PdmHeight: return 100;
        case PdmWidthMM: return 1058;
        case PdmHeightMM: return 26;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        }
        // Any metric not listed above reports 0.
        return 0;
    }
};

struct Ruler
{
    std::vector<QLine> ticks;
    std::vector<RecordingEngine::Text> labels;
    QFont font;
    QColor penColor;
};

// The painter lives in its own block so it ends before the recorded primitives are copied; font
// and pen are read while it is still active, to check what drawTimeLine left set on it.
Ruler drawRuler(double start, double end, int width, int height, bool bottom)
{
    RecordingDevice device;
    Ruler ruler;
    {
        QPainter p(&device);
        xGraphics::drawTimeLine(start, end, &p, width, height, bottom);
        ruler.font = p.font();
        ruler.penColor = p.pen().color();
    }
    ruler.ticks = device.engine.lines;
    ruler.labels = device.engine.texts;
    return ruler;
}

// Absolute value because bottom rulers draw their ticks upward, from the lower edge to a smaller
// y.
int tickLength(const QLine& l) { return std::abs(l.y2() - l.y1()); }

}  // namespace

TEST(TimeRuler, StepFollowsTheRangeTable)
{
    // Range in seconds -> tick step in seconds. Measured from the distance of
    // the first two ticks on a wide ruler.
    const struct
    {
        double range, step;
    } cases[] = {{0.5, 0.01}, {1, 0.02}, {2, 0.04}, {3.6, 0.1}, {5, 0.1},   {10, 0.2},
                 {40, 1},     {60, 1},   {90, 2},   {180, 4},   {600, 10}, {3600, 100}};
    // A width of 100000 px makes each tick step span hundreds of pixels or more, so rounding tick
    // positions to whole pixels stays inside the 1 px tolerance.
    const int width = 100000;
    for (const auto& c : cases) {
        // Worked case: range 10 s with step 0.2 s gives ticks 0.2 / 10 * 100000 = 2000 px apart
        // and floor(50 + 1e-6) + 1 = 51 ticks; the 1e-6 keeps a quotient such as 3.6 / 0.1 that
        // lands just under 36 from losing a tick.
        const Ruler r = drawRuler(0, c.range, width, 20, false);
        ASSERT_GE(r.ticks.size(), 2u) << c.range;
        const double expected = c.step / c.range * width;
        EXPECT_NEAR(r.ticks[1].x1() - r.ticks[0].x1(), expected, 1.0) << "range " << c.range;
        EXPECT_NEAR(double(r.ticks.size()), std::floor(c.range / c.step + 1e-6) + 1, 1.0)
            << "range " << c.range;
    }
}

// Ten seconds on 500 px uses a 0.2 s step, so ticks fall 10 px apart: 51 ticks in all, long (8 px)
// on whole seconds, every fifth tick, and labelled every 2 s, every tenth tick.
TEST(TimeRuler, TenSecondsOnFiveHundredPixels)
{
    const Ruler r = drawRuler(0, 10, 500, 20, false);
    ASSERT_EQ(r.ticks.size(), 51u);
    for (size_t i = 0; i < r.ticks.size(); ++i) {
        const QLine& t = r.ticks[i];
        EXPECT_NEAR(t.x1(), double(i) * 10, 1.0) << i;
        EXPECT_EQ(t.x1(), t.x2());
        EXPECT_EQ(t.y1(), 0);  // hanging from the upper edge
        EXPECT_EQ(tickLength(t), i % 5 == 0 ? 8 : 4) << i;
    }
    EXPECT_EQ(r.ticks.back().x1(), 499);  // the last tick time is just below 10

    // 0.00 at the left edge, 2.00..8.00 two pixels left of their ticks, no
    // 10.00 (it would pass the right edge). Baselines at the lower edge.
    ASSERT_EQ(r.labels.size(), 5u);
    const char* texts[] = {"0.00", "2.00", "4.00", "6.00", "8.00"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.labels[i].text, texts[i]);
        // Labels sit every tenth tick, so label i belongs to tick 10 * i, which is 100 px further
        // on.
        const int tickX = r.ticks[size_t(i) * 10].x1();
        // The label at time 0 is placed at x = 0 instead of two pixels left of its tick.
        EXPECT_EQ(r.labels[i].at.x(), i == 0 ? 0 : tickX - 2) << texts[i];
        EXPECT_EQ(r.labels[i].at.y(), 20);
    }
    // The font pixel size is two thirds of the height with integer division: 2 * 20 / 3 = 13.
    EXPECT_EQ(r.font.pixelSize(), 13);
    EXPECT_EQ(r.penColor, QColor(0, 0, 32));
}

// The labels are written as the time boxes beside the ruler write their
// numbers: the desktop's decimal separator, no group separators.
TEST(TimeRuler, LabelsUseTheDesktopsDecimalSeparator)
{
    // The old default is restored before any assertion, so an ASSERT that returns early cannot
    // leave the German locale set for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const Ruler r = drawRuler(1000, 1010, 500, 20, false);
    QLocale::setDefault(saved);
    ASSERT_FALSE(r.labels.empty());
    // The comma is the German decimal separator, and there is no group separator ("1.000,00" would
    // be wrong).
    EXPECT_EQ(r.labels[0].text, "1000,00");
}

// With bottom set, ticks rise from y = height: the long tick goes 30 to 22, the short one 30 to
// 26, and the label baseline sits at 21, one pixel above the long tick's tip; the font is 2 * 30 /
// 3 = 20.
TEST(TimeRuler, BottomTicksStandOnTheLowerEdge)
{
    const Ruler r = drawRuler(0, 10, 500, 30, true);
    ASSERT_EQ(r.ticks.size(), 51u);
    EXPECT_EQ(r.ticks[0].y1(), 30);
    EXPECT_EQ(r.ticks[0].y2(), 22);
    EXPECT_EQ(r.ticks[1].y2(), 26);
    ASSERT_FALSE(r.labels.empty());
    EXPECT_EQ(r.labels[0].at.y(), 21);
    EXPECT_EQ(r.font.pixelSize(), 20);
}

TEST(TimeRuler, TooSmallDrawsNothingButKeepsFontAndPen)
{
    // The three cases are a ruler 29 px wide, a ruler 9 px high, and an empty time range.
    for (const auto& [width, height, start, end] :
         {std::tuple{29, 20, 0.0, 10.0}, std::tuple{500, 9, 0.0, 10.0},
          std::tuple{500, 20, 5.0, 5.0}}) {
        const Ruler r = drawRuler(start, end, width, height, false);
        EXPECT_TRUE(r.ticks.empty()) << width << "x" << height;
        EXPECT_TRUE(r.labels.empty());
        // Even with nothing drawn the font is still set: 13 for height 20 and 6 for height 9.
        EXPECT_EQ(r.font.pixelSize(), (2 * height) / 3);
        EXPECT_EQ(r.penColor, QColor(0, 0, 32));
    }
}

TEST(TimeRuler, FirstTickIsTheFirstMultipleOfTheStep)
{
    // Start 0.3 with a step of 0.2: the first tick is at 0.4, 5 px in.
    Ruler r = drawRuler(0.3, 10.3, 500, 20, false);
    ASSERT_FALSE(r.ticks.empty());
    EXPECT_NEAR(r.ticks[0].x1(), 5, 1);
    EXPECT_EQ(tickLength(r.ticks[0]), 4);  // 0.4 s is the second tick of its 2 s group

    // A start that is a multiple gets its tick at x = 0, long and labelled.
    r = drawRuler(2.0, 12.0, 500, 20, false);
    ASSERT_FALSE(r.ticks.empty());
    EXPECT_EQ(r.ticks[0].x1(), 0);
    EXPECT_EQ(tickLength(r.ticks[0]), 8);
    ASSERT_FALSE(r.labels.empty());
    EXPECT_EQ(r.labels[0].text, "2.00");
    // Unlike 0.00 in the 0..10 ruler, which is placed at x = 0, this first label keeps the 2 px
    // offset and starts left of the edge.
    EXPECT_EQ(r.labels[0].at.x(), -2);
}

TEST(TimeRuler, OverlappingLabelIsSkippedButItsTickStaysLong)
{
    // 0..10 s on 100 px: labels every 20 px, narrower than "0.00" + 4.
    const Ruler r = drawRuler(0, 10, 100, 20, false);
    ASSERT_EQ(r.ticks.size(), 51u);
    QStringList shown;
    for (const auto& l : r.labels)
        shown << l.text;
    EXPECT_EQ(shown.first(), "0.00");
    EXPECT_FALSE(shown.contains("2.00"));
    EXPECT_TRUE(shown.contains("4.00"));
    EXPECT_EQ(tickLength(r.ticks[10]), 8);  // the tick of the skipped 2.00
}

TEST(Colours, SwapsAndReversal)
{
    // swapFromColor exchanges the lowest and third bytes; a zero alpha byte becomes 0xFF, while a
    // nonzero one is kept as it is.
    EXPECT_EQ(xGraphics::swapFromColor(0x0000FF), 0xFFFF0000u);  // opaque red
    EXPECT_EQ(xGraphics::swapFromColor(0x00123456), 0xFF563412u);
    EXPECT_EQ(xGraphics::swapFromColor(int(0x80123456u)), 0x80563412u);  // alpha kept
    // swapToColor swaps the same bytes but leaves alpha untouched, so zero stays zero.
    EXPECT_EQ(xGraphics::swapToColor(0x00123456u), 0x00563412u);
    EXPECT_EQ(xGraphics::swapToColor(0xFFFF0000u), 0xFF0000FFu);
    // reverseColor swaps red and blue and drops the alpha in favour of 255.
    EXPECT_EQ(xGraphics::reverseColor(QColor(1, 2, 3, 50)), QColor(3, 2, 1, 255));
}

TEST(Colours, BlendsTruncateTowardZero)
{
    // 200 + (0 - 200) * 1 / 3 = 200 - 66 (truncation, not floor).
    EXPECT_EQ(xGraphics::getMediumColor(QColor(200, 0, 10), QColor(0, 30, 10), 1, 3),
              QColor(134, 10, 10));
    // The blend's alpha is 255 even though the first colour has alpha 0.
    EXPECT_EQ(xGraphics::getMediumColor(QColor(10, 20, 30, 0), QColor(90, 20, 30), 5, 10).alpha(),
              255);
    // Reversed layout: red in the lowest byte. A negative step counts as 0.
    EXPECT_EQ(xGraphics::getReverseColor(0x0000C8, 0x1E0000, 1, 3), QColor(134, 0, 10));
    EXPECT_EQ(xGraphics::getReverseColor(0x0000C8, 0x1E0000, -4, 3), QColor(200, 0, 0));
}

TEST(Colours, GradientArrays)
{
    // Entries still holding the sentinel show which slots a fill left unwritten.
    const QRgb sentinel = 0x12345678;
    std::vector<QRgb> v(6, sentinel);

    // Straight: divisor n - 1, both ends exact.
    xGraphics::fillStraightGradientArray(v.data(), QColor(0, 0, 0), QColor(255, 100, 7), 2);
    EXPECT_EQ(v[0], qRgb(0, 0, 0));
    EXPECT_EQ(v[1], qRgb(255, 100, 7));
    xGraphics::fillStraightGradientArray(v.data(), QColor(9, 8, 7), QColor(255, 100, 7), 1);
    EXPECT_EQ(v[0], qRgb(9, 8, 7));
    v.assign(6, sentinel);
    xGraphics::fillStraightGradientArray(v.data(), QColor(9, 8, 7), QColor(255, 100, 7), 0);
    EXPECT_EQ(v[0], sentinel);

    // Divisor n: the second of two is the midpoint, not `to`.
    xGraphics::fillGradientArray(v.data(), 0x000000, 0x0000FF, 2);
    EXPECT_EQ(v[0], qRgb(0, 0, 0));
    // 255 * 1 / 2 truncates to 127; with n = 2 only two entries are written, so v[2] keeps the
    // sentinel.
    EXPECT_EQ(v[1], qRgb(127, 0, 0));
    EXPECT_EQ(v[2], sentinel);

    // Three points, n = 5: two entries toward c2 (divisor 2), three from c2
    // toward c3 (divisor 3). Reversed layout: 0xBBGGRR.
    v.assign(6, sentinel);
    // c2 is red 100 and c3 adds blue 100: the first two entries run red 0 and 50 toward c2, then
    // the next three hold red 100 with blue 0, 33 and 66 (100 / 3 and 200 / 3, truncated).
    xGraphics::fill3PointGradientArray(v.data(), 0x000000, 0x000064, 0x640064, 5);
    EXPECT_EQ(v[0], qRgb(0, 0, 0));
    EXPECT_EQ(v[1], qRgb(50, 0, 0));
    EXPECT_EQ(v[2], qRgb(100, 0, 0));
    EXPECT_EQ(v[3], qRgb(100, 0, 33));
    EXPECT_EQ(v[4], qRgb(100, 0, 66));
    EXPECT_EQ(v[5], sentinel);
    // With n = 1 the single entry is c2, not c1.
    xGraphics::fill3PointGradientArray(v.data(), 0x000000, 0x000064, 0x640064, 1);
    EXPECT_EQ(v[0], qRgb(100, 0, 0));
}

TEST(ScrollBar, NonPositiveStepsBecomeOne)
{
    QScrollBar bar;
    // A maximum of 0, a page step of 0 and a single step of -5 all come out as 1; positive values
    // pass through unchanged.
    xGraphics::setSafeScrollBar(&bar, 0, 77, 0, -5);
    EXPECT_EQ(bar.maximum(), 1);
    EXPECT_EQ(bar.pageStep(), 1);
    EXPECT_EQ(bar.singleStep(), 1);
    xGraphics::setSafeScrollBar(&bar, 500, 77, 40, 3);
    EXPECT_EQ(bar.maximum(), 500);
    EXPECT_EQ(bar.pageStep(), 40);
    EXPECT_EQ(bar.singleStep(), 3);
}

TEST(DottedLines, SegmentsAndGapsOfDashPixels)
{
    // The helper returns the recorded lines only after the painter has ended.
    auto draw = [](auto fn) {
        RecordingDevice device;
        {
            QPainter p(&device);
            fn(&p);
        }
        return device.engine.lines;
    };
    // Dash 3 from x 0 to 7 on row 4: pixels 0..2 drawn, 3..5 skipped, then 6 onward cut short at
    // 7.
    auto lines = draw([](QPainter* p) { xGraphics::drawDotHLine(p, 0, 7, 4, 3); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QLine(0, 4, 2, 4));
    EXPECT_EQ(lines[1], QLine(6, 4, 7, 4));  // cut at x2

    lines = draw([](QPainter* p) { xGraphics::drawDotHLine(p, 7, 0, 4, 3); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QLine(7, 4, 5, 4));  // right to left
    EXPECT_EQ(lines[1], QLine(1, 4, 0, 4));

    // Dash 2 over y 9 down to 0 at x 2 gives segments 0..1, 4..5 and 8..9.
    lines = draw([](QPainter* p) { xGraphics::drawDotVLine(p, 9, 0, 2, 2); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], QLine(2, 0, 2, 1));  // always from the smaller y
    EXPECT_EQ(lines[2], QLine(2, 8, 2, 9));
}

// The frame is inset by half the pen width: width 2 moves only the top-left by 1, width 3 moves
// both corners by 1, and width 4 moves both by 2; a 0..1 rect with width 4 first grows to 0..4 and
// then shrinks to 2..2.
TEST(InsideRectangle, FrameMovesInwardByHalfTheWidth)
{
    const struct
    {
        QRect in;
        int width;
        QRect out;
    } cases[] = {
        {QRect(QPoint(10, 10), QPoint(29, 29)), 2, QRect(QPoint(11, 11), QPoint(29, 29))},
        {QRect(QPoint(10, 10), QPoint(29, 29)), 3, QRect(QPoint(11, 11), QPoint(28, 28))},
        {QRect(QPoint(10, 10), QPoint(29, 29)), 4, QRect(QPoint(12, 12), QPoint(27, 27))},
        // Too small: grown to right = left + width first.
        {QRect(QPoint(0, 0), QPoint(1, 1)), 4, QRect(QPoint(2, 2), QPoint(2, 2))},
    };
    for (const auto& c : cases) {
        RecordingDevice device;
        QRect rect = c.in;
        QPen pen;
        {
            QPainter p(&device);
            p.setBrush(Qt::yellow);
            // Passing false for width 3 checks that the flag chooses a dashed pen instead of a
            // solid one.
            xGraphics::drawInsideRectangle(&p, rect, c.width != 3, c.width);
            pen = p.pen();
        }
        EXPECT_EQ(rect, c.out) << "width " << c.width;
        EXPECT_EQ(pen.width(), c.width);
        EXPECT_EQ(pen.style(), c.width != 3 ? Qt::SolidLine : Qt::DashLine);
        const auto& lines = device.engine.lines;
        ASSERT_EQ(lines.size(), 4u);
        const QRect& o = c.out;
        // The edges are expected in the order top, bottom, left, right.
        EXPECT_EQ(lines[0], QLine(o.left(), o.top(), o.right(), o.top()));
        EXPECT_EQ(lines[1], QLine(o.left(), o.bottom(), o.right(), o.bottom()));
        EXPECT_EQ(lines[2], QLine(o.left(), o.top(), o.left(), o.bottom()));
        EXPECT_EQ(lines[3], QLine(o.right(), o.top(), o.right(), o.bottom()));
    }
}

// On a real image the brush fills the inside and the pen draws the edges; with width 2 the top
// edge moves from y 5 to y 6.
TEST(InsideRectangle, FillsWithTheBrushOnAnImage)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRect rect(5, 5, 20, 20);
    {
        QPainter p(&image);
        p.setBrush(Qt::yellow);
        p.setPen(Qt::blue);
        xGraphics::drawInsideRectangle(&p, rect, true, 2);
    }
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(15, 6), QColor(Qt::blue));  // top edge at y = 6
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white));
}

TEST(WaitCursor, OverridesForItsScopeAndRestores)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // A cross cursor is set first, so the test can show that TWaitCursor restores the previous
        // override instead of clearing every override.
        QApplication::setOverrideCursor(Qt::CrossCursor);
        {
            xGraphics::TWaitCursor wait;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QApplication::restoreOverrideCursor();
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ElideLabel, ShortensOnlyWhatDoesNotFit)
{
    QLabel label;
    label.resize(400, 20);
    label.setText("short.wav");
    // A 400 px label holds the short name unchanged; the long path is middle-elided with U+2026,
    // keeping both its start and its end, and the result fits the width.
    QTUtil::elideLabel(&label, Qt::ElideMiddle);
    EXPECT_EQ(label.text(), "short.wav");

    const QString longName = "/home/user/music/" + QString(200, 'x') + "/the end.wav";
    label.setText(longName);
    QTUtil::elideLabel(&label, Qt::ElideMiddle);
    const QString shown = label.text();
    EXPECT_LT(shown.size(), longName.size());
    EXPECT_TRUE(shown.startsWith("/home/user"));
    EXPECT_TRUE(shown.endsWith("the end.wav"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), 400);
}
