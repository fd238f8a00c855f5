// SPDX-License-Identifier: GPL-3.0-or-later
// The auxiliary widgets on the offscreen platform: shape geometry, drawing
// and repaint requests; the scroll bar's arrows; the combo box that shows
// its items whole; the colour combo box with the real colour dialog; the
// help tip's size, placement, links and closing.
#include "foundation/auxwidgets.h"

#include "foundation/help.h"
#include "foundation/systemfolders.h"
#include "foundation/widgets.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// Unlike the other waitFor, this one also delivers deferred deletions on each turn, so a test can
// wait for a deleteLater'd widget to disappear; the default is five seconds, with 2 ms sleeps.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// Three passes, so events posted while earlier ones are handled, and deletions those events
// schedule, are delivered too.
void flushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A closed tip stays in this list until its deferred deletion has run.
QList<THelpToolTip*> openTips()
{
    QList<THelpToolTip*> tips;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<THelpToolTip*>(w))
            tips.push_back(tip);
    return tips;
}

void closeTips()
{
    for (THelpToolTip* tip : openTips())
        tip->close();
    flushEvents();
}

// The buttons state is LeftButton for a press but NoButton for a release, matching what a real
// left-button release reports.
void click(QWidget* w, QEvent::Type type, const QPoint& at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

using ruvo::test::openLog;

}  // namespace

// --- TShape ------------------------------------------------------------------

TEST(Shape, Geometry)
{
    TShape s;
    // QRect built from two inclusive corners: (5,7) to (14,26) is 10 wide and 20 high.
    s.setBoundsRect(QRect(QPoint(5, 7), QPoint(14, 26)));
    EXPECT_EQ(s.width(), 10);
    EXPECT_EQ(s.height(), 20);
    // setLeft and setTop move the shape and keep its size, so right becomes 30+10-1=39 and bottom
    // becomes 1+20-1=20.
    s.setLeft(30);
    s.setTop(1);
    EXPECT_EQ(s.boundsRect(), QRect(QPoint(30, 1), QPoint(39, 20)));
    // setWidth and setHeight keep the top-left corner and move the far edges: right is 30+4-1=33
    // and bottom is 1+3-1=3.
    s.setWidth(4);
    s.setHeight(3);
    EXPECT_EQ(s.width(), 4);
    EXPECT_EQ(s.height(), 3);
    EXPECT_EQ(s.boundsRect(), QRect(QPoint(30, 1), QPoint(33, 3)));
    // setRight and setBottom move only that edge, so the width grows to 11 and the height to 2.
    s.setRight(40);
    s.setBottom(2);
    EXPECT_EQ(s.boundsRect(), QRect(QPoint(30, 1), QPoint(40, 2)));

    // FixRect swaps each axis on its own when it is reversed, leaving left<=right and top<=bottom;
    // an already ordered rectangle comes back unchanged.
    const std::pair<QRect, QRect> fixes[] = {
        {QRect(QPoint(1, 2), QPoint(3, 4)), QRect(QPoint(1, 2), QPoint(3, 4))},
        {QRect(QPoint(9, 2), QPoint(3, 4)), QRect(QPoint(3, 2), QPoint(9, 4))},
        {QRect(QPoint(1, 8), QPoint(3, 4)), QRect(QPoint(1, 4), QPoint(3, 8))},
        {QRect(QPoint(9, 8), QPoint(3, 4)), QRect(QPoint(3, 4), QPoint(9, 8))},
    };
    for (auto [in, out] : fixes) {
        TShape::FixRect(in);
        EXPECT_EQ(in, out);
    }
}

TEST(Shape, PaintsWithItsPenAndBrush)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    TShape s;
    s.setBoundsRect(QRect(QPoint(2, 3), QPoint(11, 12)));
    s.penColor = Qt::red;
    s.brushColor = Qt::blue;
    {
        QPainter p(&image);
        s.Paint(&p);  // hidden: nothing
        EXPECT_EQ(image.pixelColor(2, 3), QColor(Qt::green));
        s.setVisible(true);
        p.setPen(Qt::yellow);
        s.Paint(&p);
        EXPECT_EQ(p.pen().color(), QColor(Qt::yellow));  // restored
    }
    // The outline is drawn in the pen colour and covers the top-left corner pixel itself.
    EXPECT_EQ(image.pixelColor(2, 3), QColor(Qt::red));
    // The toolkit's outline of an inclusive rectangle ends one pixel past it.
    EXPECT_EQ(image.pixelColor(12, 13), QColor(Qt::red));
    // The interior is filled with the brush colour.
    EXPECT_EQ(image.pixelColor(6, 7), QColor(Qt::blue));
    // Just outside the outline, the background is left untouched.
    EXPECT_EQ(image.pixelColor(13, 14), QColor(Qt::green));
}

// Repaint requests only while visible and while the owner is idle; painting
// empties the dirty area, so a forced repaint right after it does nothing.
TEST(Shape, InvalidationFollowsVisibilityAndTheOwnersPainting)
{
    TPaintableWidget owner;
    owner.resize(200, 200);
    owner.show();
    flushEvents();
    TShape s;
    s.owner = &owner;
    int paints = 0;
    std::function<void()> duringPaint;
    // Every paint of the owner is counted, may run the hook, and then paints the shape, which is
    // what empties its dirty area.
    QObject::connect(&owner, &TPaintableWidget::onPaint, [&](TPaintableWidget*) {
        ++paints;
        if (duringPaint)
            duringPaint();
        s.Paint();
    });

    s.setBoundsRect(QRect(10, 10, 10, 10));  // hidden: nothing to repaint
    EXPECT_TRUE(s.dirtyArea().isEmpty());
    s.setVisible(true);  // showing does not invalidate by itself
    EXPECT_TRUE(s.dirtyArea().isEmpty());
    s.Invalidate();
    // Invalidate marks the bounds grown by one pixel on each side: (10,10)-(19,19) becomes
    // (9,9)-(20,20).
    EXPECT_EQ(s.dirtyArea(), QRect(QPoint(9, 9), QPoint(20, 20)));
    s.setLeft(50);
    // A move while visible unites the new area with the old: the new bounds (50,10)-(59,19),
    // padded to (49,9)-(60,20), joined with (9,9)-(20,20), give (9,9)-(60,20).
    EXPECT_EQ(s.dirtyArea(), QRect(QPoint(9, 9), QPoint(60, 20)));

    paints = 0;
    // The first ForceRepaint paints once and clears the area; the second finds nothing dirty and
    // causes no paint.
    s.ForceRepaint();
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(s.dirtyArea().isEmpty());
    s.ForceRepaint();
    EXPECT_EQ(paints, 1);

    // Changed while the owner paints: no request.
    duringPaint = [&] { s.setTop(100); };
    // The move to top 100 happens inside the owner's paint, so it leaves nothing dirty.
    owner.repaint();
    duringPaint = nullptr;
    EXPECT_EQ(s.top(), 100);
    EXPECT_TRUE(s.dirtyArea().isEmpty());

    // Hiding invalidates the area it leaves.
    s.setVisible(false);
    // The area left behind is the last bounds, (50,100)-(59,109), padded by one pixel.
    EXPECT_EQ(s.dirtyArea(), QRect(QPoint(49, 99), QPoint(60, 110)));
    s.ForceRepaint();  // hidden: nothing
    // A hidden shape is not repainted, so the area stays dirty.
    EXPECT_FALSE(s.dirtyArea().isEmpty());
}

// --- TAdvancedScrollBar ------------------------------------------------------

TEST(AdvancedScrollBar, KnowsWhichArrowIsPressed)
{
    TAdvancedScrollBar bar(Qt::Vertical);
    bar.resize(20, 200);
    bar.setRange(0, 100);
    bar.show();
    // The option mirrors the bar, so the style reports each part at the position where the bar
    // actually draws it.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.subControls = QStyle::SC_All;
    auto centre = [&](QStyle::SubControl part) {
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar).center();
    };

    // The sub-line arrow is the start arrow and the add-line arrow is the end arrow; a click in
    // the page area sets neither flag.
    const std::tuple<QStyle::SubControl, bool, bool> cases[] = {
        {QStyle::SC_ScrollBarSubLine, true, false},
        {QStyle::SC_ScrollBarAddLine, false, true},
        {QStyle::SC_ScrollBarAddPage, false, false},
    };
    for (const auto& [part, start, end] : cases) {
        const QPoint at = centre(part);
        click(&bar, QEvent::MouseButtonPress, at);
        EXPECT_EQ(bar.startArrowPressed, start) << part;
        EXPECT_EQ(bar.endArrowPressed, end) << part;
        click(&bar, QEvent::MouseButtonRelease, at);
        // A release clears both flags, whichever one the press set.
        EXPECT_FALSE(bar.startArrowPressed);
        EXPECT_FALSE(bar.endArrowPressed);
    }
}

// --- TWholeItemComboBox ------------------------------------------------------

// Items added or renamed after a layout first measured the box (a dialog
// fixed at its size, then filled) still get their room: in a row squeezed
// to its minimum the closed box shows the widest item whole.
TEST(WholeItemComboBox, AsksForTheRoomOfItsWidestItemWhateverChangedSince)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* box = new TWholeItemComboBox(&row);
    layout->addWidget(box);
    row.show();
    const QString wide = QStringLiteral("62 Gedämpfte hohe Conga, eine lange Zeile");
    auto fits = [&](const QString& text) {
        QApplication::sendPostedEvents();
        // Posted events are sent first so a pending layout request counts; then the row shrinks to
        // its minimum, giving the box exactly the width it asks for.
        row.resize(layout->totalMinimumSize());
        QApplication::sendPostedEvents();
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // The text counts as whole when its advance is no wider than the edit field the style
        // reserves inside the box.
        return box->fontMetrics().horizontalAdvance(text) <= field.width();
    };
    box->addItem(QStringLiteral("C"));
    box->addItem(wide);
    EXPECT_TRUE(fits(wide)) << "an item added";
    const QString wider = wide + QStringLiteral(" und noch länger");
    box->setItemText(0, wider);
    EXPECT_TRUE(fits(wider)) << "an item renamed";
}

// --- TColorComboBox ----------------------------------------------------------

namespace {

// Answers the next colour dialog from inside its modal loop: picks `color`,
// or cancels when it is invalid.
void answerColorDialog(QColor color)
{
    // The dialog exists only once setCurrentIndex has entered the modal loop, so the timer polls
    // every 5 ms and deletes itself after answering one dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, color] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // Ticks before the dialog opens do nothing and wait for the next one.
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (color.isValid()) {
            dialog->setCurrentColor(color);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    timer->start();
}

QColor swatchText(const TColorComboBox& box)
{
    // The box shows its selected colour through the Text brush of its palette.
    return box.palette().brush(QPalette::Text).color();
}

}  // namespace

TEST(ColorComboBox, ItemsAndSelection)
{
    TColorComboBox box;
    // Item 0 is the custom entry, which holds white until a custom colour is chosen.
    EXPECT_EQ(box.itemText(0), QString("Custom..."));
    EXPECT_EQ(box.itemData(0, Qt::UserRole).value<QColor>(), QColor(Qt::white));
    // Named colours with zero alpha are left out, so the count is one plus the named colours with
    // alpha above zero, and "transparent" is absent.
    int named = 0;
    for (const QString& name : QColor::colorNames())
        named += QColor(name).alpha() > 0;
    EXPECT_EQ(box.count(), 1 + named);
    EXPECT_EQ(box.findText("transparent"), -1);
    for (int i = 0; i < box.count(); ++i)
        ASSERT_GT(box.itemData(i, Qt::UserRole).value<QColor>().alpha(), 0) << i;

    // A named colour becomes the current item and the swatch.
    box.setSelectedColor(QColor("tomato"));
    EXPECT_EQ(box.currentText(), QString("tomato"));
    EXPECT_EQ(box.getSelectedColor(), QColor("tomato"));
    EXPECT_EQ(swatchText(box), QColor("tomato"));

    // A colour without a name: no current item, held by item 0.
    const QColor odd(1, 2, 3);
    box.setSelectedColor(odd);
    EXPECT_EQ(box.currentIndex(), -1);
    QColor got;
    box.getSelectedColor(got);
    EXPECT_EQ(got, odd);
    // The same colour can also be read through the Qt property "selectedColor".
    EXPECT_EQ(box.property("selectedColor").value<QColor>(), odd);
    EXPECT_EQ(box.itemData(0, Qt::UserRole).value<QColor>(), odd);
}

TEST(ColorComboBox, CustomColourFromTheDialog)
{
    TColorComboBox box;
    box.show();
    box.setSelectedColor(QColor("navy"));
    const int navy = box.currentIndex();

    // Cancelled: the selection and its swatch stay.
    answerColorDialog(QColor());
    // Choosing item 0 opens the dialog; cancelling it returns the box to the previous item.
    box.setCurrentIndex(0);
    EXPECT_EQ(box.currentIndex(), navy);
    EXPECT_EQ(box.getSelectedColor(), QColor("navy"));
    EXPECT_EQ(swatchText(box), QColor("navy"));

    // Picked: item 0 holds it, no current item, the swatch shows it.
    const QColor picked(12, 34, 56);
    answerColorDialog(picked);
    box.setCurrentIndex(0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.getSelectedColor(), picked);
    EXPECT_EQ(swatchText(box), picked);
    // The swatch is the texture of the Base brush: the colour fills the centre of the edit field,
    // and its corner stays white.
    const QImage swatch = box.palette().brush(QPalette::Base).texture().toImage();
    QStyleOptionComboBox option;
    option.initFrom(&box);
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    EXPECT_EQ(swatch.pixelColor(field.center()), picked);
    EXPECT_EQ(swatch.pixelColor(field.topLeft()), QColor(Qt::white));

    // Cancelled while the custom colour is selected: it stays.
    answerColorDialog(QColor());
    box.setCurrentIndex(0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.getSelectedColor(), picked);
}

TEST(ColorComboBox, DelegatePaintsSwatchAndName)
{
    TColorComboBox box;
    const QModelIndex tomato = box.model()->index(box.findText("tomato"), 0);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    option.state = QStyle::State_Enabled;
    QImage image(120, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    {
        QPainter p(&image);
        box.itemDelegate()->paint(&p, option, tomato);
    }
    const QPalette palette = QApplication::palette();
    // The delegate fills the option rect with the Base colour when unselected and with Highlight
    // when selected.
    EXPECT_EQ(image.pixelColor(119, 0), palette.color(QPalette::Base));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));      // outline
    EXPECT_EQ(image.pixelColor(17, 17), QColor(Qt::black));    // 16 px square
    EXPECT_EQ(image.pixelColor(9, 9), QColor("tomato"));
    EXPECT_EQ(image.pixelColor(1, 9), palette.color(QPalette::Base));
    bool text = false;
    // The name is drawn to the right of the swatch, so any non-Base pixel from x=22 onwards counts
    // as text.
    for (int x = 22; x < 119 && !text; ++x)
        for (int y = 0; y < 20 && !text; ++y)
            text = image.pixelColor(x, y) != palette.color(QPalette::Base);
    EXPECT_TRUE(text);

    option.state |= QStyle::State_Selected;
    {
        QPainter p(&image);
        box.itemDelegate()->paint(&p, option, tomato);
    }
    EXPECT_EQ(image.pixelColor(119, 0), palette.color(QPalette::Highlight));
}

// --- THelpToolTip and THelpUrl ----------------------------------------------

TEST(HelpTip, SizeAndPlacementAtTheScreenEdges)
{
    THelpUrl label;
    // The href property holds the tip's HTML, while setText wraps the label text as a single link
    // to '#'.
    label.setProperty("href", QString("<p>Some help about <b>this</b> setting.</p>"));
    label.setText("What is this?");
    EXPECT_EQ(label.text(), QString("<HTML><BODY><A HREF='#'>What is this?</A></BODY></HTML>"));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::pair<QPoint, bool> cases[] = {{QPoint(20, 30), false},
                                             {QPoint(screen.width() - 5, screen.height() - 5), true}};
    for (const auto& [pointer, clamped] : cases) {
        QCursor::setPos(pointer);
        // Checks that the platform honoured setPos, since the placement checks below depend on the
        // pointer position.
        ASSERT_EQ(QCursor::pos(), pointer);
        label.onLinkActivated("#");
        const auto tips = openTips();
        ASSERT_EQ(tips.size(), 1);
        THelpToolTip* tip = tips.front();
        const QSizeF doc = tip->textDocument()->size();
        // The tip is its document's size plus 20 px, a 10 px margin on each side, the same offset
        // positionOf subtracts.
        EXPECT_EQ(tip->size(), QSize(qRound(doc.width()) + 20, qRound(doc.height()) + 20));
        EXPECT_TRUE(tip->isVisible());
        // Near the bottom-right corner the tip is pulled back on screen, 7 px from the right edge
        // and 8 px from the bottom; elsewhere its top-left sits at the pointer.
        if (clamped)
            EXPECT_EQ(tip->pos(), QPoint(screen.width() - tip->width() - 7, screen.height() - tip->height() - 8));
        else
            EXPECT_EQ(tip->pos(), pointer);
        closeTips();
        EXPECT_TRUE(openTips().isEmpty()) << "deleted when closed";
    }
}

// Setting the text again keeps one connection: one click, one tip.
TEST(HelpTip, TextSetAgainStillOpensOneTip)
{
    THelpUrl label;
    label.setProperty("href", QString("help"));
    for (int i = 0; i < 3; ++i)
        label.setText(QString("link %1").arg(i));
    // The signal is emitted directly, so the tip count shows how many slot connections the three
    // setText calls left.
    emit label.linkActivated("#");
    EXPECT_EQ(openTips().size(), 1);
    closeTips();
}

TEST(HelpTip, ClosesWhenItStopsBeingActive)
{
    // The QPointer turns null once the tip is deleted, which lets the wait see it close itself
    // after another window takes activation.
    QPointer<THelpToolTip> tip = new THelpToolTip;
    tip->setText("tip");
    tip->show();
    tip->activateWindow();
    ASSERT_TRUE(waitFor([&] { return tip->isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(waitFor([&] { return tip.isNull(); }));
}

// Links open only when press and release meet the same link: help topics
// ("qhelp://", any letter case) in the help window, anything else through
// the desktop.
TEST(HelpTip, LinksOpenHelpTopicsOrTheDesktop)
{
    std::remove(std::getenv("RUVO_OPEN_LOG"));
    THelpToolTip* tip = new THelpToolTip;
    tip->setText("<p><a href='QHelp://quickstart'>Quick start</a></p>"
                 "<p>and then</p>"
                 "<p><a href='https://kelandra.example/faq?q=a b'>Questions</a></p>");
    tip->show();
    // A widget position on each link.
    auto positionOf = [&](const QString& anchor) {
        // Scans widget points for the first one whose document point, shifted by the 10 px margin,
        // hits the anchor; (-1,-1) means none was found.
        for (int y = 0; y < tip->height(); ++y)
            for (int x = 0; x < tip->width(); ++x)
                if (tip->textDocument()->documentLayout()->anchorAt(QPointF(x - 10, y - 10)) == anchor)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QPoint helpLink = positionOf("QHelp://quickstart");
    const QPoint webLink = positionOf("https://kelandra.example/faq?q=a b");
    ASSERT_NE(helpLink, QPoint(-1, -1));
    ASSERT_NE(webLink, QPoint(-1, -1));

    // Pressed on one link, released on the other or beside it: nothing.
    click(tip, QEvent::MouseButtonPress, helpLink);
    click(tip, QEvent::MouseButtonRelease, webLink);
    click(tip, QEvent::MouseButtonPress, webLink);
    click(tip, QEvent::MouseButtonRelease, QPoint(tip->width() - 2, tip->height() - 2));
    // Leaves time for any opening that wrongly started to reach the log before the log is checked.
    QThread::msleep(200);
    EXPECT_TRUE(openLog().empty());
    EXPECT_EQ(help::helpWindow(), nullptr);

    click(tip, QEvent::MouseButtonPress, webLink);
    click(tip, QEvent::MouseButtonRelease, webLink);
    EXPECT_TRUE(waitFor([] { return !openLog().empty(); }));
    // The link reaches the desktop verbatim: the space is not encoded, and no ref or language is
    // added.
    EXPECT_EQ(openLog(), std::vector<std::string>{"https://kelandra.example/faq?q=a b"});

    click(tip, QEvent::MouseButtonPress, helpLink);
    click(tip, QEvent::MouseButtonRelease, helpLink);
    // The help link is opened synchronously in the help window, whose source becomes the
    // quickstart.htm page despite the mixed-case scheme.
    ASSERT_NE(help::helpWindow(), nullptr);
    EXPECT_TRUE(help::helpWindow()->browser()->source().toString().endsWith("quickstart.htm"));
    help::cleanup();
    // Removes the Help settings folder, so no help files are left behind for later tests.
    std::filesystem::remove_all(SystemFolders::getSpecificSettingsFolder("Help").str());

    // The pointer's shape follows the links.
    QMouseEvent move(QEvent::MouseMove, webLink, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tip, &move);
    // The pointer becomes a pointing hand over a link and returns to an arrow away from one.
    EXPECT_EQ(tip->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent away(QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tip, &away);
    EXPECT_EQ(tip->cursor().shape(), Qt::ArrowCursor);
    closeTips();
}
