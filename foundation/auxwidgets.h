// SPDX-License-Identifier: GPL-3.0-or-later
// Small widgets for windows to use: a rectangle drawn on a
// TPaintableWidget, a scroll bar that knows which arrow was pressed, a
// colour chooser combo box with its item painter, a combo box that shows any
// of its items whole when closed, and a link label whose link opens a
// floating help tip.
//
// All of them live on the GUI thread.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QRect>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWidget>

class QPainter;
class QTextDocument;
class TPaintableWidget;

// A rectangle drawn on its owner. Bounds follow the toolkit's inclusive
// rectangles: width = right - left + 1. The shape asks its owner to repaint
// only while it is visible and the owner is idle (the owner exists and has
// no painter in use, i.e. it is not inside its paint signal nor between
// DrawBegin and DrawEnd); a change made while the owner paints is drawn by
// that very paint.
class TShape
{
public:
    TShape() = default;

    QRect boundsRect() const { return bounds; }
    int left() const { return bounds.left(); }
    int top() const { return bounds.top(); }
    int width() const { return bounds.right() - bounds.left() + 1; }
    int height() const { return bounds.bottom() - bounds.top() + 1; }

    // Each setter invalidates the old area and the new one.
    void setBoundsRect(const QRect& rect);
    // Move the shape; width and height stay.
    void setLeft(int x);
    void setTop(int y);
    // right = left + w - 1 (bottom = top + h - 1).
    void setWidth(int w);
    void setHeight(int h);
    void setRight(int x);
    void setBottom(int y);

    bool isVisible() const { return visible; }
    // Hiding invalidates the shape's area; showing does not (call
    // Invalidate afterwards).
    void setVisible(bool on);

    // Adds the shape's area (its normalised bounds grown by one pixel on
    // every side) to the dirty area and asks the owner to update it.
    void Invalidate();
    // Repaints the dirty area at once, when there is one.
    void ForceRepaint();
    // Draws the bounds with the pen and brush; without a painter, with the
    // owner's painter in use (nothing when there is none). Empties the dirty
    // area.
    void Paint(QPainter* painter = nullptr);
    // Normalises `rect`: left <= right, top <= bottom.
    static void FixRect(QRect& rect);
    void Update() {}

    QRect dirtyArea() const { return dirty; }

    TPaintableWidget* owner = nullptr;
    QColor penColor = Qt::black;
    int penStyle = Qt::SolidLine;
    double penWidth = 1.0;
    QColor brushColor = Qt::white;
    int brushStyle = Qt::SolidPattern;

private:
    QRect area() const;
    bool canInvalidate() const;
    template <typename Change>
    void change(Change c);

    QRect bounds;
    QRect dirty;
    bool visible = false;
};

// A scroll bar that records, while a mouse button is down, whether the press
// hit the arrow toward the start (sub-line) or toward the end (add-line).
class TAdvancedScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit TAdvancedScrollBar(QWidget* parent = nullptr);
    TAdvancedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool startArrowPressed = false;
    bool endArrowPressed = false;

signals:
    // Declared for users of the class; the bar does not raise them itself.
    void OnStartArrowClick();
    void OnEndArrowClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

namespace TColorCombo_ns {

// Paints a colour item: a square swatch outlined in black, then the name.
class TCustomDrawDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace TColorCombo_ns

// A colour chooser: item 0 "Custom..." opens the colour dialog, the other
// items are the toolkit's named colours (fully transparent ones left out).
// Each item's colour is its data under Qt::UserRole. The edit field shows
// the selected colour as a swatch.
class TColorComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QColor selectedColor READ getSelectedColor WRITE setSelectedColor)
public:
    explicit TColorComboBox(QWidget* parent = nullptr);

    // The colour of the current item (item 0 when there is none); invalid
    // when the item's data is not a colour.
    void getSelectedColor(QColor& color) const;
    QColor getSelectedColor() const;
    // Makes the named item holding the colour current; a colour that no
    // named item holds becomes item 0's colour and leaves no current item.
    void setSelectedColor(const QColor& color);

public slots:
    void onCurrentIndexChanged(int index);

private:
    void showSwatch(const QColor& color);
    // The item that was current before the present change, for a cancelled
    // colour dialog to return to.
    int previousIndex = 0;
};

// A combo box (not editable) that, closed, shows whichever of its items is
// chosen whole: it asks a layout for the room of its widest item at the
// least, in its font now, also after items are added or renamed.
class TWholeItemComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TWholeItemComboBox(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
};

// A tool-tip window showing rich text, whose links open help topics
// ("qhelp://topic") or anything else through the desktop. It deletes itself
// when closed, and closes as soon as it stops being the active window.
class THelpToolTip : public QWidget
{
    Q_OBJECT
public:
    explicit THelpToolTip(QWidget* parent = nullptr);

    // Takes the rich text; the window becomes the document's size plus 20
    // pixels each way (a 10-pixel margin).
    void setText(const QString& html);
    QTextDocument* textDocument() const { return document; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* e) override;

private:
    // The link at a widget position; empty when none.
    QString anchorAt(const QPoint& pos) const;
    void openLink(const QString& link);

    QTextDocument* document;
    QString pressedAnchor;
};

// A rich-text label showing its text as one link; activating it opens a
// THelpToolTip at the pointer with the label's "href" property as text.
class THelpUrl : public QLabel
{
    Q_OBJECT
public:
    explicit THelpUrl(QWidget* parent = nullptr);

    void setText(const QString& text);

public slots:
    void onLinkActivated(const QString& link);
};
