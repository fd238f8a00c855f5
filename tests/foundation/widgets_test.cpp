// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "foundation/widgets.h"

namespace {

// One recorded signal emission. `kind` names the signal ("move", "down", "up" or "double").
// Buttons and modifiers are kept as plain ints so the tests can compare them with int(Qt::...).
struct MouseReport
{
    QString kind;
    int buttons = 0;
    int modifiers = 0;
    int x = 0, y = 0;
};

// Connects the four mouse signals of a TPaintableWidget or TClickableLabel.
template <typename W>
void recordMouse(W* w, std::vector<MouseReport>& out)
{
    // onMouseMove carries the whole Qt::MouseButtons set that is held, so it gets its own lambda.
    // The other three signals carry the single Qt::MouseButton that caused the event.
    QObject::connect(w, &W::onMouseMove,
                     [&out](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) {
                         out.push_back({"move", int(b), int(m), x, y});
                     });
    // Builds one handler per kind. `kind` is a string literal, so the captured pointer stays
    // valid; `out` is captured by reference and must outlive every emission.
    auto single = [&out](const char* kind) {
        return [&out, kind](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            out.push_back({kind, int(b), int(m), x, y});
        };
    };
    QObject::connect(w, &W::onMouseDown, single("down"));
    QObject::connect(w, &W::onMouseUp, single("up"));
    QObject::connect(w, &W::onMouseDoubleClick, single("double"));
}

// Gives the same point as local, scene and global position. sendEvent delivers synchronously, so
// the signal has been recorded before this returns.
void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, at, at, at, button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(PaintableWidget, MousePositionsRoundHalvesAwayFromZero)
{
    TPaintableWidget w;
    std::vector<MouseReport> got;
    recordMouse(&w, got);

    const struct
    {
        QPointF at;
        int x, y;
    } cases[] = {{{10.5, 3.4}, 11, 3}, {{-0.5, -2.5}, -1, -3}, {{0.49, 7.5}, 0, 8}, {{-1.4, 2}, -1, 2}};
    for (const auto& c : cases) {
        got.clear();
        sendMouse(&w, QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton,
                  Qt::ShiftModifier);
        // A press must produce exactly one report, and it must be a "down" with no extra move.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, "down");
        EXPECT_EQ(got[0].buttons, int(Qt::LeftButton));
        EXPECT_EQ(got[0].modifiers, int(Qt::ShiftModifier));
        // On failure, the source coordinate is streamed so the failing case can be identified.
        EXPECT_EQ(got[0].x, c.x) << c.at.x();
        EXPECT_EQ(got[0].y, c.y) << c.at.y();
    }
}

TEST(PaintableWidget, ReportsEveryMouseEventKind)
{
    TPaintableWidget w;
    // Mouse tracking is on from construction, so moves with no button pressed still reach
    // onMouseMove.
    EXPECT_TRUE(w.hasMouseTracking());
    std::vector<MouseReport> got;
    recordMouse(&w, got);

    // The move has no causing button but holds Left and Right; the report must carry the held set.
    sendMouse(&w, QEvent::MouseMove, {1, 2}, Qt::NoButton, Qt::RightButton | Qt::LeftButton);
    // Right is released while Left stays held. The "up" report must carry Right, not the remaining
    // held set.
    sendMouse(&w, QEvent::MouseButtonRelease, {3, 4}, Qt::RightButton, Qt::LeftButton,
              Qt::ControlModifier);
    sendMouse(&w, QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, "move");
    EXPECT_EQ(got[0].buttons, int(Qt::RightButton | Qt::LeftButton));  // the buttons held
    EXPECT_EQ(got[1].kind, "up");
    EXPECT_EQ(got[1].buttons, int(Qt::RightButton));  // the button that caused it
    EXPECT_EQ(got[1].modifiers, int(Qt::ControlModifier));
    EXPECT_EQ(got[2].kind, "double");
    EXPECT_EQ(got[2].x, 5);
    EXPECT_EQ(got[2].y, 6);
}

TEST(PaintableWidget, PaintsThroughThePainterInUseOnlyDuringOnPaint)
{
    TPaintableWidget w;
    w.resize(30, 20);
    int paints = 0;
    QObject::connect(&w, &TPaintableWidget::onPaint, [&](TPaintableWidget* sender) {
        ++paints;
        EXPECT_EQ(sender, &w);
        // ASSERT inside the lambda only leaves the lambda, so the fills below are skipped when the
        // painter is null.
        ASSERT_NE(sender->painter, nullptr);
        sender->painter->fillRect(0, 0, 30, 20, Qt::red);
        sender->painter->fillRect(0, 0, 10, 10, Qt::green);
    });
    EXPECT_EQ(w.painter, nullptr);
    // grab() renders the widget, which runs a paint event and so emits onPaint before returning.
    const QImage image = w.grab().toImage();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(w.painter, nullptr);
    // Green is filled after red, so it wins inside the 10 x 10 corner.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::red));

    // Outside a paint event: whatever the platform answers, the painter in
    // use is set exactly when painting began, and DrawEnd clears it.
    const bool began = w.DrawBegin();
    EXPECT_EQ(w.painter != nullptr, began);
    w.DrawEnd();
    EXPECT_EQ(w.painter, nullptr);
}

TEST(PaintableWidget, ResizeAndSeparator)
{
    TPaintableWidget w;
    int resized = 0;
    QObject::connect(&w, &TPaintableWidget::onResize, [&](TPaintableWidget* s) {
        EXPECT_EQ(s, &w);
        ++resized;
    });
    // The new size is 50 x 40 and the old size 10 x 10; a single event must emit onResize exactly
    // once.
    QResizeEvent e(QSize(50, 40), QSize(10, 10));
    QApplication::sendEvent(&w, &e);
    EXPECT_EQ(resized, 1);

    // The separator is a QAction whose parent is the widget, so the widget owns it.
    w.addSeparator();
    ASSERT_EQ(w.actions().size(), 1);
    EXPECT_TRUE(w.actions()[0]->isSeparator());
    EXPECT_EQ(w.actions()[0]->parent(), &w);
}

TEST(ClickableLabel, ReportsMouseLikeThePaintableWidget)
{
    TClickableLabel label("text");
    // Unlike TPaintableWidget, the label has no mouse tracking, yet an explicitly sent move is
    // still reported.
    EXPECT_FALSE(label.hasMouseTracking());
    std::vector<MouseReport> got;
    recordMouse(&label, got);
    sendMouse(&label, QEvent::MouseButtonPress, {10.5, 3.4}, Qt::MiddleButton, Qt::MiddleButton);
    // -2.5 rounds away from zero to -3.
    sendMouse(&label, QEvent::MouseMove, {-2.5, 0}, Qt::NoButton, Qt::MiddleButton);
    sendMouse(&label, QEvent::MouseButtonRelease, {1, 1}, Qt::MiddleButton, Qt::NoButton);
    sendMouse(&label, QEvent::MouseButtonDblClick, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, "down");
    EXPECT_EQ(got[0].buttons, int(Qt::MiddleButton));
    EXPECT_EQ(got[0].x, 11);
    EXPECT_EQ(got[0].y, 3);
    EXPECT_EQ(got[1].kind, "move");
    EXPECT_EQ(got[1].x, -3);
    EXPECT_EQ(got[2].kind, "up");
    EXPECT_EQ(got[3].kind, "double");
}

TEST(GraphicLabel, StretchesItsPictureWithoutSmoothingAndDrawsGuides)
{
    QImage source(2, 2, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::green);
    source.setPixelColor(0, 1, Qt::blue);
    source.setPixelColor(1, 1, Qt::yellow);

    TGraphicLabel label;
    label.resize(40, 40);
    label.setPixmap(QPixmap::fromImage(source));
    // WindowText becomes the painter's initial pen, which draws the middle guide in magenta.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Qt::magenta);
    label.setPalette(palette);

    QImage image = label.grab().toImage();
    // Nearest-neighbour stretch: each source pixel fills one 20 x 20 quarter.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(19, 19), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 0), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(0, 39), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(39, 39), QColor(Qt::yellow));
    // Row 20 already belongs to the lower half of the stretch, so it shows blue.
    EXPECT_EQ(image.pixelColor(5, 20), QColor(Qt::blue));  // no guide line yet

    label.guideLines = true;
    image = label.grab().toImage();
    // The middle line in the painter's initial pen (the label's text colour)
    // from x 0 to width - 1.
    EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(39, 20), QColor(Qt::magenta));
    // Dotted black lines at a quarter and three quarters of the height.
    for (int y : {10, 30}) {
        // Between 5 and 35 black pixels out of 40 means a dotted line, neither absent nor solid.
        int black = 0;
        for (int x = 0; x < 40; ++x)
            black += image.pixelColor(x, y) == QColor(Qt::black);
        EXPECT_GT(black, 5) << y;
        EXPECT_LT(black, 35) << y;
    }
    // The guides leave the picture's other pixels unchanged.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}
