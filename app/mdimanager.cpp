// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mdimanager.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/mdichild.h"
#include "foundation/dialoghelpers.h"

TMDIManager::~TMDIManager()
{
    if (TMDIChild::mManager == this)
        TMDIChild::mManager = nullptr;
}

void TMDIManager::init(IMDIMainWindow* window)
{
    mainWindow = window;
    TMDIChild::mManager = this;
    // The toolkit's activation may reach a document window without an
    // activation event the filter sees (one that came while the window was
    // being replaced): the active window is also taken from the toolkit
    // whenever its focus moves, once the events of that move are through.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::focusWindowChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { followActiveWindow(); }); });
}

void TMDIManager::addWindow(TMDIChild* window, bool fixedSize)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    initMacMenu(window);
    // At least as wide as its menu bar (in any language and font size), so
    // that no menu hides behind the bar's extension button.
    if (QMenuBar* bar = window->menuBar()) {
        const int needed = bar->sizeHint().width();
        if (window->width() < needed)
            window->resize(needed, window->height());
    }
    window->installEventFilter(this);
    if (mainWindow)
        if (QObject* filter = mainWindow->asEventFilter())
            window->installEventFilter(filter);
    if (fixedSize) {
        // No maximise button, and no resizing once shown. The close and
        // minimise buttons are named explicitly: with the customise hint a
        // Linux window manager shows only the buttons the flags list.
        Qt::WindowFlags flags = window->windowFlags();
        flags &= ~Qt::WindowMaximizeButtonHint;
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        window->setWindowFlags(flags);
        window->show();
        window->setFixedSize(window->size());
    } else {
        window->show();
    }
    // The window just opened is the one the person works in next: in front
    // and active, also when the window manager was about to give the keys
    // back to the window a question closed over. (Not while the person
    // works in another program, nor under a dialog modal to the whole
    // program that opened it, such as the start-up wizard: the person goes
    // on in that dialog, and the window could not take the keys.)
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && !gui::dialogs::dialogKeptInFront())
        window->activate();
    windows.insert(window);
    forgetUse(window);
    usedOrder.push_back(window);
    if (mainWindow)
        mainWindow->onAddMDIChild(window);
    // An activation that arrived while the window was being shown, before it
    // was in the set, is taken now.
    if (window->isActiveWindow() && activeWindow != window) {
        QEvent activated(QEvent::WindowActivate);
        eventFilter(window, &activated);
    }
}

void TMDIManager::initMacMenu(TMDIChild* window)
{
    if (!mainWindow)
        return;
    QMenuBar* mainBar = mainWindow->appMenu();
    if (!mainBar)
        return;
    QList<QMenu*> mainMenus;
    for (QAction* action : mainBar->actions())
        if (action->menu())
            mainMenus.push_back(action->menu());
    if (mainMenus.isEmpty())
        return;

    QMenuBar* bar = window->menuBar();
    const QList<QAction*> own = bar->actions();
    QMenu* windowList = mainWindow->windowListMenu();
    IMDIMainWindow* main = mainWindow;
    for (int i = 0; i < mainMenus.size(); ++i) {
        QMenu* copy = nullptr;
        copyMenu(mainMenus[i], copy, bar);
        if (i == 0 && !own.isEmpty())
            bar->insertMenu(own.first(), copy);
        else
            bar->addMenu(copy);
        if (mainMenus[i] == windowList)
            QObject::connect(copy, &QMenu::aboutToShow, copy, [main, copy] { main->onChildWindowListShow(copy); });
    }
}

void TMDIManager::copyMenu(QMenu* source, QMenu*& out, QWidget* parent)
{
    if (!source)
        return;
    out = new QMenu(source->title(), parent);
    for (QAction* action : source->actions()) {
        if (QMenu* sub = action->menu()) {
            QMenu* subCopy = out->addMenu(action->text());
            for (QAction* subAction : sub->actions())
                subCopy->addAction(subAction);
        } else {
            out->addAction(action);
        }
    }
}

void TMDIManager::closeWindow(TMDIChild* window)
{
    if (mainWindow)
        mainWindow->onRemoveMDIChild(window);
    windows.erase(window);
    forgetUse(window);
    if (activeWindow == window) {
        activeWindow = nullptr;
        if (mainWindow)
            mainWindow->onDeactivateMDIChild(window);
    }
}

bool TMDIManager::tryCloseAllWindows()
{
    const TMDIChild::CloseAllScope closingAll;
    while (!windows.empty()) {
        TMDIChild* first = *windows.begin();
        if (!first->close())
            return false;
        // A window that accepted its close but did not leave the set would
        // be asked again and again.
        if (windows.count(first))
            closeWindow(first);
    }
    return true;
}

void TMDIManager::forgetUse(TMDIChild* window)
{
    usedOrder.erase(std::remove(usedOrder.begin(), usedOrder.end(), window), usedOrder.end());
}

void TMDIManager::handBackActivation()
{
    QWidget* now = QApplication::activeWindow();
    if (now && now->isVisible()) {
        // Already with a window of its own choice: the active one, also
        // for the menus.
        followActiveWindow();
        return;
    }
    for (auto it = usedOrder.rbegin(); it != usedOrder.rend(); ++it)
        if ((*it)->isVisible()) {
            // Asked of the window manager, and taken by the toolkit at once
            // (which may still hold its own window as the focused one).
            (*it)->activate();
            QApplication::setActiveWindow(*it);
            return;
        }
}

void TMDIManager::becomeActive(TMDIChild* window)
{
    if (TMDIChild* previous = activeWindow) {
        activeWindow = nullptr;
        if (mainWindow)
            mainWindow->onDeactivateMDIChild(previous);
    }
    activeWindow = window;
    forgetUse(window);
    usedOrder.push_back(window);
    if (mainWindow)
        mainWindow->onActivateMDIChild(window);
}

void TMDIManager::followActiveWindow()
{
    auto* window = dynamic_cast<TMDIChild*>(QApplication::activeWindow());
    if (window && windows.count(window) && window->isVisible() && window != activeWindow)
        becomeActive(window);
}

bool TMDIManager::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        auto* window = dynamic_cast<TMDIChild*>(object);
        if (window && !windows.count(window) && !window->isVisible()) {
            // Late, for a window that has closed: after the events now
            // waiting (the window that replaced it may be about to come).
            QTimer::singleShot(0, this, [this] { handBackActivation(); });
        }
        if (window && windows.count(window) && window != activeWindow)
            becomeActive(window);
    } else if (event->type() == QEvent::WindowDeactivate) {
        if (object == activeWindow && activeWindow) {
            TMDIChild* window = activeWindow;
            activeWindow = nullptr;
            if (mainWindow)
                mainWindow->onDeactivateMDIChild(window);
        }
    }
    return false;
}
