// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/widgets.h"

#include <cmath>

#include <QAction>
#include <QMouseEvent>
#include <QPainter>

namespace {

// std::lround rounds halves away from zero on either side of 0; QPointF's
// own toPoint is not relied on for negative halves.
int px(qreal v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// ---------------------------------------------------------------- TPaintableWidget

TPaintableWidget::TPaintableWidget(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt calls mouseMoveEvent only while a button is held. With it on,
    // onMouseMove also reports hovering, with an empty buttons value.
    setMouseTracking(true);
}

TPaintableWidget::~TPaintableWidget()
{
    // A DrawBegin that was never matched by DrawEnd leaves ownPainter active, so it is ended here
    // before the widget deletes the painter it owns.
    if (ownPainter && ownPainter->isActive())
        ownPainter->end();
    delete ownPainter;
}

bool TPaintableWidget::DrawBegin()
{
    // The painter is created on the first DrawBegin and reused by every later one.
    if (!ownPainter)
        ownPainter = new QPainter();
    const bool began = ownPainter->begin(this);
    // On failure painter becomes null rather than keeping an earlier value, so callers can test
    // either painter or the result.
    painter = began ? ownPainter : nullptr;
    return began;
}

void TPaintableWidget::DrawEnd()
{
    // The comparison with ownPainter keeps DrawEnd from ending the stack painter of a paint event.
    // Called inside onPaint, it does nothing.
    if (painter && painter == ownPainter) {
        ownPainter->end();
        painter = nullptr;
    }
}

void TPaintableWidget::addSeparator()
{
    // The action is parented to the widget, so Qt deletes it with the widget.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
}

void TPaintableWidget::paintEvent(QPaintEvent* event)
{
    QPainter eventPainter(this);
    // The painter lives on the stack for this event only. Both painter and paintRect are reset
    // once onPaint returns, so neither is left pointing at a painter that no longer exists.
    painter = &eventPainter;
    paintRect = event->rect();
    // Handlers connected in the GUI thread run before this returns, so they must draw now. A
    // queued handler would find painter null.
    emit onPaint(this);
    paintRect = QRect();
    painter = nullptr;
}

void TPaintableWidget::mouseMoveEvent(QMouseEvent* e)
{
    // Moves report buttons(), every button held; press, release and double-click report button(),
    // the one that changed. px gives 12.5 → 13 and -0.5 → -1.
    emit onMouseMove(e->buttons(), e->modifiers(), px(e->localPos().x()), px(e->localPos().y()));
}

void TPaintableWidget::mousePressEvent(QMouseEvent* e)
{
    emit onMouseDown(e->button(), e->modifiers(), px(e->localPos().x()), px(e->localPos().y()));
}

void TPaintableWidget::mouseReleaseEvent(QMouseEvent* e)
{
    emit onMouseUp(e->button(), e->modifiers(), px(e->localPos().x()), px(e->localPos().y()));
}

void TPaintableWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit onMouseDoubleClick(e->button(), e->modifiers(), px(e->localPos().x()),
                            px(e->localPos().y()));
}

// By the time this is emitted Qt has already applied the new size, so handlers read the updated
// width() and height().
void TPaintableWidget::resizeEvent(QResizeEvent*) { emit onResize(this); }

// ---------------------------------------------------------------- TClickableLabel

TClickableLabel::TClickableLabel(QWidget* parent) : QLabel(parent) {}

TClickableLabel::TClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TClickableLabel::mouseMoveEvent(QMouseEvent* e)
{
    emit onMouseMove(e->buttons(), e->modifiers(), px(e->localPos().x()), px(e->localPos().y()));
}

void TClickableLabel::mousePressEvent(QMouseEvent* e)
{
    emit onMouseDown(e->button(), e->modifiers(), px(e->localPos().x()), px(e->localPos().y()));
}

void TClickableLabel::mouseReleaseEvent(QMouseEvent* e)
{
    emit onMouseUp(e->button(), e->modifiers(), px(e->localPos().x()), px(e->localPos().y()));
}

void TClickableLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit onMouseDoubleClick(e->button(), e->modifiers(), px(e->localPos().x()),
                            px(e->localPos().y()));
}

// ---------------------------------------------------------------- TGraphicLabel

TGraphicLabel::TGraphicLabel(QWidget* parent) : TClickableLabel(parent) {}

void TGraphicLabel::paintEvent(QPaintEvent* event)
{
    // A null pixmap means no picture has been set, and the label then paints its text the way
    // QLabel does.
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    // Smoothing is off, so a stretched picture shows each source pixel as a sharp block.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int w = width(), h = height();
    p.drawPixmap(QRect(0, 0, w, h), picture);
    if (guideLines) {
        // This line is drawn before setPen, so it uses the initial pen. With h = 101 the lines
        // fall at y 50, 75 and 25.
        p.drawLine(0, h / 2, w - 1, h / 2);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawLine(0, (3 * h) / 4, w - 1, (3 * h) / 4);
        p.drawLine(0, h / 4, w - 1, h / 4);
    }
}
