// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/dialoghelpers.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include "foundation/appfilter.h"
#include "foundation/help.h"
#include "foundation/numberbox.h"
#include "foundation/uiseams.h"

namespace gui::dialogs {

namespace {

// Marks the windows that hold a document (markAsDocumentWindow).
constexpr const char* kDocumentWindow = "ruvo_documentWindow";
// Marks the dialogs about their parent's window (openOverParent).
constexpr const char* kOverParent = "ruvo_overParent";

void layOutNow(QWidget* window);

// Keeps a fixed widget at the larger of its designed size and what its
// layout needs now: texts set later (a translation, a larger font, filled
// lists) ask for room through a layout request; what changed on a page not
// shown (a tab's other page) asks nothing of the layouts above it, and is
// measured when the widget is shown.
class TFixedSizeKeeper : public QObject
{
public:
    static constexpr const char* kName = "ruvo_fixedSizeKeeper";

    TFixedSizeKeeper(QWidget* widget, QSize designed) : QObject(widget), mWidget(widget), mDesigned(designed)
    {
        setObjectName(kName);
        widget->installEventFilter(this);
        apply();
    }

    void setDesigned(QSize designed)
    {
        mDesigned = designed;
        apply();
    }

    void apply()
    {
        QSize size = mDesigned;
        if (QLayout* layout = mWidget->layout()) {
            size = size.expandedTo(layout->totalMinimumSize());
            if (layout->hasHeightForWidth())
                size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
        }
        if (mWidget->minimumSize() != size || mWidget->maximumSize() != size)
            mWidget->setFixedSize(size);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWidget && event->type() == QEvent::LayoutRequest)
            apply();
        else if (watched == mWidget && event->type() == QEvent::Show && !event->spontaneous())
            layOutNow(mWidget);
        return false;
    }

private:
    QWidget* mWidget;
    QSize mDesigned;
};

// The frame a window manager drew around a shown window (zero without one).
QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const bool sane = margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0
                      && margins.top() < 200 && margins.left() < 100;
    return sane ? margins : QMargins();
}

bool onScreen(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

// The window a dialog that is being shown belongs to: the window the user
// works in, else the window of the dialog's parent; null when neither is on
// the screen. The window in use is the active one; a dialog a dialog opens
// belongs to that dialog. The toolkit's active window lags behind the
// window manager's, though: while the activation is on its way back from a
// dialog that closed (`handedBackTo`), the window manager may meanwhile
// activate one of its own choice, and as the next step of a command opens
// its dialog, the toolkit may still name the dialog of the step before or
// none; the window in use is then the one the activation goes to, else the
// window of the program that was active last (`lastInUse`). A dialog about
// its parent's window belongs to that window, wherever the person works.
QWidget* owningWindow(const QWidget* dialog, QWidget* handedBackTo, QWidget* lastInUse)
{
    if (dialog->property(kOverParent).toBool() && dialog->parentWidget()
        && onScreen(dialog->parentWidget()->window()))
        return dialog->parentWidget()->window();
    QWidget* active = QApplication::activeWindow();
    if (active == dialog || !onScreen(active))
        active = nullptr;
    const bool fromADialog = active && active->windowType() == Qt::Dialog;
    QWidget* over = active;
    if (onScreen(handedBackTo) && !fromADialog)
        over = handedBackTo;
    else if (!over && onScreen(lastInUse))
        over = lastInUse;
    if (!over)
        over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    return onScreen(over) ? over : nullptr;
}

// Forgets what a layout and the layouts within it measured.
void forgetMeasures(QLayout* layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            forgetMeasures(inner);
}

// Brings a window that is being shown to the size its contents ask for now
// (texts set, panels shown or hidden just before the show, a page not shown
// changed), which its layouts would otherwise reach only after the show, one
// posted layout request at a time, or never: every widget is measured
// afresh, the widgets' own layouts laid out innermost first, then the
// window's, then a fixed size follows them.
void layOutNow(QWidget* window)
{
    // Children come after their parents in the list; those of other
    // windows (a dialog's own dialogs) are left alone.
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it)
        if ((*it)->window() == window) {
            if ((*it)->layout())
                forgetMeasures((*it)->layout());
            (*it)->updateGeometry();
        }
    if (window->layout())
        forgetMeasures(window->layout());
    // Those on a page not shown are laid out when it is.
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it)
        if ((*it)->layout() && (*it)->window() == window && (*it)->isVisibleTo(window))
            (*it)->layout()->activate();
    if (window->layout())
        window->layout()->activate();
    if (QObject* keeper =
            window->findChild<QObject*>(QString::fromLatin1(TFixedSizeKeeper::kName), Qt::FindDirectChildrenOnly))
        static_cast<TFixedSizeKeeper*>(keeper)->apply();
}

// Places each dialog when it is shown and hands the keys back when it goes
// (see placeDialogsOverTheirWindows).
class TDialogPlacer : public QObject
{
public:
    static constexpr const char* kName = "ruvo_dialogPlacer";
    explicit TDialogPlacer(QObject* parent) : QObject(parent) { setObjectName(kName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (mHandedBackTo && handedBackOrLeft(watched, event))
            mHandedBackTo = nullptr;
        if (type == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->windowType() != Qt::Dialog)
                mLastInUse = window;
        }
        if (type == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            // A document window the command of a shown dialog made (the
            // wizard's transcription) is what that dialog leaves in use; a
            // window beside it (the help) is not.
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->property(kDocumentWindow).toBool())
                for (auto& shown : mOwners)
                    shown.second.made = window;
        }
        if (type == QEvent::Resize && watched == mBeingShown && !event->spontaneous()) {
            // A message box works out its size in its own show event, after
            // it was placed: it is placed again for that size.
            place(mBeingShown, mBeingShownOver);
            return false;
        }
        if (type == QEvent::Move && event->spontaneous())
            placeOverPlacedWindow(watched);
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* dialog = static_cast<QWidget*>(watched);
        if (!dialog->isWindow() || dialog->windowType() != Qt::Dialog)
            return false;
        if (type == QEvent::Hide) {
            // The frame the window manager drew, for the next show. (Asked
            // while the dialog is being shown, before the window manager has
            // framed it, the window system would keep an empty frame.)
            const QMargins margins = frameMargins(dialog);
            if (!margins.isNull())
                dialog->setProperty(kFrameProperty, QVariantList{margins.left(), margins.top(), margins.right(),
                                                                 margins.bottom()});
            handBack(dialog);
            return false;
        }
        QWidget* over = owningWindow(dialog, mHandedBackTo, mLastInUse);
        belongTo(dialog, over);
        layOutNow(dialog);
        place(dialog, over);
        // A window shown just before (a file's new window) is where the
        // toolkit asked for it until the window manager has placed and
        // framed it: the dialog follows it there.
        if (over && frameMargins(over).isNull())
            mOverUnplaced.emplace_back(over, dialog);
        // Until the show has run its course (the next turn of the event
        // loop), a new size of the dialog places it again.
        mBeingShown = dialog;
        mBeingShownOver = over;
        QTimer::singleShot(0, this, [this, dialog] {
            if (mBeingShown == dialog)
                mBeingShown = nullptr;
        });
        return false;
    }

private:
    static constexpr const char* kFrameProperty = "ruvo_frameMargins";

    // Centres the dialog, at its size now, over `over` (or the screen),
    // whole on the screen with its frame.
    static void place(QWidget* dialog, QWidget* over)
    {
        QScreen* screen = nullptr;
        if (over)
            screen = QGuiApplication::screenAt(over->frameGeometry().center());
        if (!screen)
            screen = dialog->screen();
        if (!screen)
            return;
        QMargins frame;
        const QVariantList known = dialog->property(kFrameProperty).toList();
        if (known.size() == 4)
            frame = QMargins(known[0].toInt(), known[1].toInt(), known[2].toInt(), known[3].toInt());
        else if (over)
            frame = frameMargins(over);
        dialog->setGeometry(dialogPlacement(dialog->size(), frame, over, screen->availableGeometry()));
    }

    // The window a shown dialog belongs to, and the widget that had the
    // keys there.
    struct TOwner
    {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
        // The last document window shown while the dialog was.
        QPointer<QWidget> made;
    };

    // The dialogs are made once, most as the main window's children; shown
    // from a document window they belong to it for this showing: the
    // window manager keeps them above it (transient for it) and gives it
    // back the activation when they close.
    void belongTo(QWidget* dialog, QWidget* window)
    {
        mOwners.erase(dialog);
        if (!window)
            return;
        if (QWindow* handle = dialog->windowHandle())
            if (QWindow* owner = window->windowHandle())
                handle->setTransientParent(owner);
        mOwners[dialog] = TOwner{window, window->focusWidget(), {}};
    }

    // The window manager has placed `window`: the dialogs shown over it
    // before are placed over it again, until it has its frame.
    void placeOverPlacedWindow(QObject* window)
    {
        if (mOverUnplaced.empty())
            return;
        const bool framed = window->isWidgetType() && !frameMargins(static_cast<QWidget*>(window)).isNull();
        for (auto it = mOverUnplaced.begin(); it != mOverUnplaced.end();) {
            if (!it->first || !it->second || !it->second->isVisible()) {
                it = mOverUnplaced.erase(it);
                continue;
            }
            if (it->first == window) {
                place(it->second, it->first);
                if (framed) {
                    it = mOverUnplaced.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }

    // A dialog closing while the program has the activation, and no other
    // shown window of it, activates its window again, with the widget that
    // had the keys there; the window manager alone would pick one of its own
    // choice. (The activation may already have left the dialog, or a message
    // box it opened, as it hides.) A dialog closing while the person works
    // in another program takes nothing from it.
    void handBack(QWidget* dialog)
    {
        const auto found = mOwners.find(dialog);
        if (found == mOwners.end())
            return;
        TOwner owner = found->second;
        mOwners.erase(found);
        // A window the person works beside (not modal: the news) may have
        // been opened over another window than the one used last; that one
        // gets the keys, with the widget that had them there.
        if (!dialog->isModal() && onScreen(mLastInUse) && mLastInUse != owner.window)
            owner = TOwner{mLastInUse, mLastInUse->focusWidget(), {}};
        // A window made while a dialog over a window was up (not one over
        // another dialog, which goes on) gets the keys: it is the one the
        // person goes on with.
        else if (onScreen(owner.made) && owner.window && owner.window->windowType() != Qt::Dialog)
            owner = TOwner{owner.made, owner.made->focusWidget(), {}};
        QWidget* window = owner.window;
        if (!window || !window->isVisible() || window->isMinimized())
            return;
        if (QWidget* kept = dialogKeptInFront(); kept && kept != window)
            return;
        QWidget* active = QApplication::activeWindow();
        if (QGuiApplication::applicationState() != Qt::ApplicationActive
            || (active && active != dialog && active->isVisible() && !mHandedBackTo))
            return;
        QWidget* focus = owner.focus;
        if (focus && focus->window() == window && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::ActiveWindowFocusReason);
        window->activateWindow();
        // A dialog shown before the window manager has made it active (the
        // next step of the same command) belongs to it too, and it is the
        // window in use should the activation never reach it.
        mHandedBackTo = window;
        if (window->windowType() != Qt::Dialog)
            mLastInUse = window;
    }

    // The activation handed back has arrived, or the person has gone on in
    // another window of the program (a click or a key there).
    bool handedBackOrLeft(QObject* watched, QEvent* event) const
    {
        if (!watched->isWidgetType())
            return false;
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        switch (event->type()) {
        case QEvent::WindowActivate:
            return window == mHandedBackTo;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            return event->spontaneous() && window->windowType() != Qt::Dialog;
        default:
            return false;
        }
    }

    std::map<QObject*, TOwner> mOwners;
    // The window the last closed dialog gave the activation back to, until
    // it is active or the person goes on elsewhere.
    QPointer<QWidget> mHandedBackTo;
    // The window other than a dialog that was active last.
    QPointer<QWidget> mLastInUse;
    // The dialog whose show is running, and the window it was placed over.
    QPointer<QWidget> mBeingShown;
    QPointer<QWidget> mBeingShownOver;
    // Windows not yet placed by the window manager when a dialog was shown
    // over them, with that dialog.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> mOverUnplaced;
};

}  // namespace

QRect dialogPlacement(QSize dialogSize, QMargins dialogFrame, const QWidget* over, QRect screen)
{
    const QSize frameSize = dialogSize.grownBy(dialogFrame);
    const QPoint centre = over ? over->frameGeometry().center() : screen.center();
    QRect frame(QPoint(centre.x() - frameSize.width() / 2, centre.y() - frameSize.height() / 2), frameSize);
    // Whole on the screen; a frame taller or wider than the screen keeps its
    // title bar and left edge on it.
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    if (frame.bottom() > screen.bottom())
        frame.moveBottom(screen.bottom());
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    if (frame.top() < screen.top())
        frame.moveTop(screen.top());
    return QRect(frame.topLeft() + QPoint(dialogFrame.left(), dialogFrame.top()), dialogSize);
}

void openOverParent(QWidget* dialog)
{
    dialog->setProperty(kOverParent, true);
}

void markAsDocumentWindow(QWidget* window)
{
    window->setProperty(kDocumentWindow, true);
}

void placeDialogsOverTheirWindows()
{
    gui::appfilter::installOnce<TDialogPlacer>();
}

void stopPlacingDialogs()
{
    gui::appfilter::remove(TDialogPlacer::kName);
}

void setDesignedSize(QWidget* widget, QSize designed)
{
    if (QObject* keeper =
            widget->findChild<QObject*>(QString::fromLatin1(TFixedSizeKeeper::kName), Qt::FindDirectChildrenOnly))
        static_cast<TFixedSizeKeeper*>(keeper)->setDesigned(designed);
    else
        widget->setFixedSize(designed);
}

void setFixedNoHints(QWidget* widget)
{
    // Called again: the size now is the designed one.
    delete widget->findChild<QObject*>(QString::fromLatin1(TFixedSizeKeeper::kName), Qt::FindDirectChildrenOnly);
    new TFixedSizeKeeper(widget, widget->geometry().size());
    widget->setWindowFlags(widget->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void keepInFrontOfWindowsItOpens(QDialog* dialog)
{
    dialog->setProperty("keptInFront", true);
}

QWidget* dialogKeptInFront()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && modal->windowModality() == Qt::ApplicationModal
                   && modal->property("keptInFront").toBool()
               ? modal
               : nullptr;
}

int executeAsModal(QDialog* dialog)
{
    const Qt::WindowModality modality = dialog->windowModality();
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = ui::runModal(dialog);
    dialog->setWindowModality(modality);
    return result;
}

void makeModal(QWidget* widget, bool on)
{
    widget->setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
}

void setHelpButton(QDialog* dialog, QAbstractButton* help)
{
    if (help)
        QObject::connect(help, &QAbstractButton::clicked, dialog, [dialog] { help::showHelp(dialog); });
}

void setBasicButtons(QDialog* dialog, QAbstractButton* ok, QAbstractButton* cancel, QAbstractButton* help)
{
    if (ok)
        QObject::connect(ok, &QAbstractButton::clicked, dialog, [dialog] {
            if (checkNumberBoxes(dialog))
                dialog->accept();
        });
    if (cancel)
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    setHelpButton(dialog, help);
}

void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace gui::dialogs
