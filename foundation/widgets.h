// SPDX-License-Identifier: GPL-3.0-or-later
// Basic widgets on which windows draw and which report the mouse: the owning
// window does all drawing and mouse handling through their signals.
//
// Mouse positions are in the widget's coordinates, each rounded to the
// nearest whole pixel with halves away from zero. The events are not passed
// on to the base class. Main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

class QPainter;

// A blank widget that turns paint, mouse and resize events into signals.
class TPaintableWidget : public QWidget
{
    Q_OBJECT
public:
    // Mouse tracking is on: moves are reported without a pressed button.
    explicit TPaintableWidget(QWidget* parent = nullptr);
    ~TPaintableWidget() override;

    // Makes the widget's own painter (created on first use) the painter in
    // use and begins painting on the widget; returns whether the painter
    // began. On platforms that paint widgets only inside their paint event
    // it fails, and the painter in use stays null.
    bool DrawBegin();
    // Ends painting when the painter in use is the widget's own painter and
    // clears it; otherwise does nothing.
    void DrawEnd();
    // Adds a separator action (owned by the widget) to its action list, for
    // a context menu built from the widget's actions.
    void addSeparator();

    // The painter in use: not null only during a paint event (while onPaint
    // runs) or between DrawBegin and DrawEnd. onPaint handlers draw with it.
    QPainter* painter = nullptr;
    // The part the paint event in progress repaints (widget coordinates);
    // empty outside a paint event. onPaint handlers may draw less than the
    // whole widget by it.
    QRect paintRect;

signals:
    void onPaint(TPaintableWidget* sender);
    void onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void onMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void onMouseDoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void onResize(TPaintableWidget* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainter* ownPainter = nullptr;
};

// A label with the mouse signals of TPaintableWidget. Mouse tracking is left
// as the toolkit sets it (moves are reported only while a button is held).
class TClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickableLabel(QWidget* parent = nullptr);
    explicit TClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void onMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void onMouseDoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A clickable label whose picture is drawn stretched over the whole label,
// without smooth scaling; with `guideLines`, a line across the middle in the
// painter's initial pen and dotted black lines at a quarter and three
// quarters of the height. Without a picture it paints as a plain label.
class TGraphicLabel : public TClickableLabel
{
    Q_OBJECT
public:
    explicit TGraphicLabel(QWidget* parent = nullptr);

    // Set by the owner.
    bool guideLines = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};
