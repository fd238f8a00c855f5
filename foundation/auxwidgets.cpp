// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/auxwidgets.h"

#include "foundation/help.h"
#include "foundation/translation.h"
#include "foundation/widgets.h"
#include "foundation/winmac.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QToolTip>

// --- TShape ----------------------------------------------------------------

QRect TShape::area() const
{
    // Normalises the bounds, then grows them by one pixel on each side: bounds (10,10)-(5,5)
    // become (5,5)-(10,10), and the area is (4,4)-(11,11).
    QRect r = bounds;
    FixRect(r);
    return r.adjusted(-1, -1, 1, 1);
}

bool TShape::canInvalidate() const
{
    // While the owner's painter is in use, update requests are skipped because the paint in
    // progress already draws the change.
    return visible && owner && !owner->painter;
}

template <typename Change>
void TShape::change(Change c)
{
    // Invalidating before and after the change marks both the old and the new area. Moving a
    // 20-wide shape from left 10 to left 50 dirties x 9..30 and x 49..70, joined into one dirty
    // rectangle.
    Invalidate();
    c();
    Invalidate();
}

void TShape::setBoundsRect(const QRect& rect)
{
    change([&] { bounds = rect; });
}

void TShape::setLeft(int x)
{
    change([&] { bounds.moveLeft(x); });
}

void TShape::setTop(int y)
{
    change([&] { bounds.moveTop(y); });
}

void TShape::setWidth(int w)
{
    // With left 10 and w 5, right becomes 14. With w 0, right becomes left - 1, so width() is 0.
    change([&] { bounds.setRight(bounds.left() + w - 1); });
}

void TShape::setHeight(int h)
{
    change([&] { bounds.setBottom(bounds.top() + h - 1); });
}

void TShape::setRight(int x)
{
    change([&] { bounds.setRight(x); });
}

void TShape::setBottom(int y)
{
    change([&] { bounds.setBottom(y); });
}

void TShape::setVisible(bool on)
{
    // Hiding invalidates while the flag is still true, since canInvalidate refuses once visible is
    // false.
    if (visible)
        Invalidate();
    visible = on;
}

void TShape::Invalidate()
{
    if (!canInvalidate())
        return;
    const QRect a = area();
    // The dirty area grows with each change until ForceRepaint or Paint empties it.
    dirty = dirty.isEmpty() ? a : dirty.united(a);
    owner->update(a);
}

void TShape::ForceRepaint()
{
    if (!canInvalidate() || dirty.isEmpty())
        return;
    // Repainting happens at once and may call Paint, which clears dirty, so the rectangle is
    // copied before the call.
    const QRect d = dirty;
    owner->repaint(d);
    dirty = QRect();
}

void TShape::Paint(QPainter* painter)
{
    if (!visible)
        return;
    if (!painter)
        painter = owner ? owner->painter : nullptr;
    if (!painter)
        return;
    // The drawing about to be done covers everything that was pending.
    dirty = QRect();
    // The pen and brush are saved and restored so a painter borrowed from the owner is left as it
    // came.
    const QPen savedPen = painter->pen();
    const QBrush savedBrush = painter->brush();
    painter->setPen(QPen(QBrush(penColor), penWidth, static_cast<Qt::PenStyle>(penStyle), Qt::SquareCap,
                         Qt::BevelJoin));
    painter->setBrush(QBrush(brushColor, static_cast<Qt::BrushStyle>(brushStyle)));
    painter->drawRect(bounds);
    painter->setPen(savedPen);
    painter->setBrush(savedBrush);
}

void TShape::FixRect(QRect& rect)
{
    // Left 20 and right 5 become left 5 and right 20. Top and bottom are treated the same way.
    rect = QRect(QPoint(std::min(rect.left(), rect.right()), std::min(rect.top(), rect.bottom())),
                 QPoint(std::max(rect.left(), rect.right()), std::max(rect.top(), rect.bottom())));
}

// --- TAdvancedScrollBar ----------------------------------------------------

TAdvancedScrollBar::TAdvancedScrollBar(QWidget* parent) : QScrollBar(parent) {}

TAdvancedScrollBar::TAdvancedScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

void TAdvancedScrollBar::mousePressEvent(QMouseEvent* event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The hit test uses the bar's current style state. The flags stay set until the button is
    // released.
    const QStyle::SubControl part = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->pos(), this);
    startArrowPressed = part == QStyle::SC_ScrollBarSubLine;
    endArrowPressed = part == QStyle::SC_ScrollBarAddLine;
    QScrollBar::mousePressEvent(event);
}

void TAdvancedScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Both flags clear on any button's release.
    startArrowPressed = false;
    endArrowPressed = false;
    QScrollBar::mouseReleaseEvent(event);
}

// --- TWholeItemComboBox ----------------------------------------------------

TWholeItemComboBox::TWholeItemComboBox(QWidget* parent) : QComboBox(parent)
{
    // The size hint follows the items (the toolkit's default measures them
    // once, when the box is first shown).
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QSize TWholeItemComboBox::minimumSizeHint() const
{
    // The toolkit's minimum keeps the width it first measured, however the
    // items change; the size hint is the width of the widest item.
    return isEditable() ? QComboBox::minimumSizeHint() : sizeHint();
}

// --- TColorComboBox --------------------------------------------------------

namespace {

QColor colorOf(const QVariant& data)
{
    // The stored type must really be QColor. Data that only converts to a colour, such as a name
    // string, gives an invalid colour.
    return data.canConvert<QColor>() && data.userType() == QMetaType::QColor ? data.value<QColor>() : QColor();
}

}  // namespace

void TColorCombo_ns::TCustomDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    const QColor color = colorOf(index.data(Qt::UserRole));
    const QPalette palette = QApplication::palette();
    // A row counts as highlighted when it is selected or has focus.
    const bool highlighted = (option.state & QStyle::State_Selected) || (option.state & QStyle::State_HasFocus);
    painter->save();
    painter->fillRect(option.rect, highlighted ? palette.highlight() : palette.base());

    // The swatch is a square inset 2 px. For a 20 px row it is 16x16 with right edge at left+17,
    // so the text starts at left+21, after a leading space.
    const int side = option.rect.height() - 4;
    const QRect swatch(option.rect.left() + 2, option.rect.top() + 2, side, side);
    painter->fillRect(swatch, color);
    painter->setPen(QColor(0, 0, 0, 255));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(swatch.adjusted(0, 0, -1, -1));

    QRect text = option.rect;
    text.setLeft(swatch.right() + 1 + 3);
    painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QLatin1Char(' ') + index.data(Qt::DisplayRole).toString());
    painter->restore();
}

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new TColorCombo_ns::TCustomDrawDelegate(this));
    // Item 0 starts out holding white as its custom colour. Named colours that are fully
    // transparent are left out.
    addItem(QLL("Custom", 11125) + QStringLiteral("..."), QColor(Qt::white));
    for (const QString& name : QColor::colorNames()) {
        const QColor color(name);
        if (color.alpha() == 0)
            continue;
        addItem(name, color);
    }
    // The slot is connected only after the items are added. The first addItem makes item 0 current
    // and emits currentIndexChanged, which would otherwise open the colour dialog during
    // construction.
    previousIndex = currentIndex();
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TColorComboBox::onCurrentIndexChanged);
}

void TColorComboBox::getSelectedColor(QColor& color) const
{
    // With no current item (a custom colour shown), item 0 is read, because it holds that colour.
    const int index = currentIndex() < 0 ? 0 : currentIndex();
    color = colorOf(itemData(index, Qt::UserRole));
}

QColor TColorComboBox::getSelectedColor() const
{
    QColor color;
    getSelectedColor(color);
    return color;
}

void TColorComboBox::setSelectedColor(const QColor& color)
{
    // Item 0 is the custom slot, so only a match above 0 counts as a named item. Setting the index
    // emits the change signal; for a named item, the slot then paints the swatch.
    const int found = findData(color, Qt::UserRole, Qt::MatchExactly);
    setItemData(0, color, Qt::UserRole);
    setCurrentIndex(found > 0 ? found : -1);
    previousIndex = currentIndex();
}

void TColorComboBox::onCurrentIndexChanged(int index)
{
    // The index becomes -1 when the box is cleared or a custom colour is set.
    if (index == -1) {
        previousIndex = -1;
        return;
    }
    QColor color;
    if (index == 0) {
        // This is the index that a cancelled dialog restores.
        const int before = previousIndex;
        // Item 0 is current here, so the dialog opens on the present custom colour.
        getSelectedColor(color);
        const QColor picked = QColorDialog::getColor(color, this);
        if (!picked.isValid()) {
            // Cancelled: the earlier selection and its swatch stay.
            const QSignalBlocker block(this);
            // Signals are blocked so that restoring the index does not re-enter this slot. The
            // palette, and with it the old swatch, is untouched.
            setCurrentIndex(before);
            return;
        }
        setItemData(0, picked, Qt::UserRole);
        {
            const QSignalBlocker block(this);
            // Leaving no current item means a later pick of "Custom..." is a real change from -1
            // to 0. That emits the signal again and reopens the dialog.
            setCurrentIndex(-1);
        }
        previousIndex = -1;
        color = picked;
    } else {
        getSelectedColor(color);
        // Only named items are remembered as a place to return to.
        previousIndex = index;
    }
    showSwatch(color);
}

void TColorComboBox::showSwatch(const QColor& color)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The edit field's rectangle comes from the style, trimmed by one pixel on the right. It is
    // filled white with the colour inset one pixel, giving a white border.
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    field.setRight(field.right() - 1);
    QPixmap picture(size());
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.fillRect(field, Qt::white);
        p.fillRect(field.adjusted(1, 1, -1, -1), color);
    }
    // Base and Highlight get the pixmap, and the text roles get the colour itself, for every
    // colour group. The closed box then shows the same swatch whether active, inactive or
    // disabled.
    QPalette pal = palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        pal.setBrush(group, QPalette::Highlight, QBrush(picture));
        pal.setBrush(group, QPalette::Base, QBrush(picture));
        pal.setBrush(group, QPalette::HighlightedText, QBrush(color));
        pal.setBrush(group, QPalette::Text, QBrush(color));
    }
    setPalette(pal);
}

// --- THelpToolTip ----------------------------------------------------------

namespace {

// Painting and hit testing share this offset, so anchors line up with what is drawn.
const QPoint kDocumentOffset(10, 10);

}  // namespace

THelpToolTip::THelpToolTip(QWidget* parent) : QWidget(parent, Qt::ToolTip), document(new QTextDocument(this))
{
    // Mouse tracking delivers move events with no button held, which lets the cursor change over
    // links.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
}

void THelpToolTip::setText(const QString& html)
{
    document->setHtml(html);
    const QSizeF size = document->size();
    // A document of 200x80.4 gives a 220x100 window: 10 px of margin on each side.
    resize(qRound(size.width()) + 20, qRound(size.height()) + 20);
}

void THelpToolTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(kDocumentOffset);
    document->drawContents(&painter);
}

QString THelpToolTip::anchorAt(const QPoint& pos) const
{
    return document->documentLayout()->anchorAt(pos - kDocumentOffset);
}

void THelpToolTip::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(anchorAt(event->pos()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void THelpToolTip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressedAnchor = anchorAt(event->pos());
    QWidget::mousePressEvent(event);
}

void THelpToolTip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QString anchor = anchorAt(event->pos());
        if (!anchor.isEmpty() && anchor == pressedAnchor)
            openLink(anchor);
    }
    QWidget::mouseReleaseEvent(event);
}

void THelpToolTip::openLink(const QString& link)
{
    static const QString kHelpScheme = QStringLiteral("qhelp://");
    if (link.left(kHelpScheme.size()).compare(kHelpScheme, Qt::CaseInsensitive) == 0)
        help::showHelp(link.mid(kHelpScheme.size()));
    else
        WinMac_ns::showURL(link.toUtf8().toStdString());
}

bool THelpToolTip::event(QEvent* e)
{
    if (e->type() == QEvent::WindowDeactivate) {
        // Closing deletes the window because of WA_DeleteOnClose.
        close();
        return true;
    }
    return QWidget::event(e);
}

// --- THelpUrl --------------------------------------------------------------

THelpUrl::THelpUrl(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    // The "href" property is a dynamic property, empty until a user sets it. It holds the tip's
    // rich text.
    setProperty("href", QString());
}

void THelpUrl::setText(const QString& text)
{
    // The anchor target '#' goes unused; the slot ignores the link it is given.
    QLabel::setText(QStringLiteral("<HTML><BODY><A HREF='#'>") + text + QStringLiteral("</A></BODY></HTML>"));
    // Once only: a label whose text is set again still opens one tip a click.
    connect(this, &QLabel::linkActivated, this, &THelpUrl::onLinkActivated, Qt::UniqueConnection);
}

void THelpUrl::onLinkActivated(const QString&)
{
    // The tip has no parent and lives until it closes itself.
    auto* tip = new THelpToolTip(nullptr);
    tip->setPalette(QToolTip::palette());
    tip->setText(property("href").toString());

    QPoint at = QCursor::pos();
    // The tip is kept inside the primary screen's size. On a 1920-wide screen with a 300-wide tip
    // and the cursor at x 1800, 2100 exceeds 1920, so x becomes 1920-300-7 = 1613.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (at.x() + tip->width() > screen.width())
        at.setX(screen.width() - tip->width() - 7);
    if (at.y() + tip->height() > screen.height())
        at.setY(screen.height() - tip->height() - 8);
    tip->move(at);
    tip->show();
    // Activation is needed because the tip closes as soon as it loses it.
    tip->activateWindow();
}
