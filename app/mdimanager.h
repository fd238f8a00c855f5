// SPDX-License-Identifier: GPL-3.0-or-later
// The window manager: shows the document windows, gives each a copy of the
// main window's menus (sharing the main window's actions), tracks the active
// document window and closes all windows at shut-down.
//
// Offers TMDIManager and IMDIMainWindow, the narrow view of the main window
// that the manager, the document windows and the window factory use: the
// main window (TMainWindow) implements it and calls TMDIManager::init(this)
// from its constructor. Tests implement it with a small stand-in.
//
// GUI thread only; nothing here throws.
#pragma once

#include <set>
#include <vector>

#include <QObject>

#include "foundation/hfilename.h"

class QEvent;
class QMenu;
class QMenuBar;
class QWidget;
class TMDIChild;

// What the window manager and the document windows need of the main window.
class IMDIMainWindow
{
public:
    virtual ~IMDIMainWindow() = default;

    // A document window was shown (after it entered the manager's set).
    virtual void onAddMDIChild(TMDIChild* window) = 0;
    // A document window is closing (before it leaves the set).
    virtual void onRemoveMDIChild(TMDIChild* window) = 0;
    // A document window became the active one.
    virtual void onActivateMDIChild(TMDIChild* window) = 0;
    // The active document window stopped being active (also when it closes).
    virtual void onDeactivateMDIChild(TMDIChild* window) = 0;
    // The menu bar whose menus every document window copies; null or empty
    // for none.
    virtual QMenuBar* appMenu() = 0;
    // The window-list menu among those menus, or null.
    virtual QMenu* windowListMenu() = 0;
    // A document window's copy of the window-list menu is about to show:
    // the main window refreshes its list and fills `copy` with its entries.
    virtual void onChildWindowListShow(QMenu* copy) = 0;
    // Adds the path to the recent-files list.
    virtual void AddToMRUList(const hfilename& path) = 0;
    // The main window as an object: the second event filter of every
    // document window.
    virtual QObject* asEventFilter() = 0;
};

class TMDIManager : public QObject
{
    Q_OBJECT

public:
    TMDIManager() = default;
    ~TMDIManager() override;

    // Stores the main window and makes this the manager every document
    // window reports to (TMDIChild::mManager).
    void init(IMDIMainWindow* mainWindow);
    IMDIMainWindow* getMainWindow() const { return mainWindow; }

    // Shows a new window: delete-on-close, copies of the main menus, this
    // manager and the main window as event filters, shown (fixed at its
    // shown size and without a maximise button when `fixedSize`) and, while
    // the program is the one in use, activated; then entered in the set and
    // announced to the main window.
    void addWindow(TMDIChild* window, bool fixedSize);
    // Copies the main menus into the window's menu bar: a copy of the first
    // in front of the window's own menus, the others after them.
    void initMacMenu(TMDIChild* window);
    // `out` becomes a new menu (child of `parent`) with the source's title
    // holding the source's own actions; submenus are copied the same way.
    // Nothing when `source` is null.
    static void copyMenu(QMenu* source, QMenu*& out, QWidget* parent);
    // Forgets a closing window (called by its closeEvent).
    void closeWindow(TMDIChild* window);
    // Asks every window to close, in the order of the set; false as soon as
    // one refuses (the rest stay open). A window that accepts its close but
    // is still in the set afterwards is dropped from the set, so this always
    // ends.
    bool tryCloseAllWindows();
    TMDIChild* getActiveWindow() const { return activeWindow; }
    const std::set<TMDIChild*>& getWindows() const { return windows; }

    // Tracks window activation; never consumes an event. The activation of
    // a document window that has closed (its question's box gone, the window
    // manager hands the focus back to it, maybe after the window that
    // replaced it became active) is handed on to the document window used
    // last, once the toolkit has nothing else active.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Activates the open document window used (or added) last when the
    // toolkit's active window is none or a hidden one.
    void handBackActivation();
    // The window becomes the active one (the one before is deactivated),
    // the one used last, and the main window is told.
    void becomeActive(TMDIChild* window);
    // The toolkit's active window, when it is an open document window, is
    // the active one here too.
    void followActiveWindow();
    void forgetUse(TMDIChild* window);

    IMDIMainWindow* mainWindow = nullptr;
    // By address.
    std::set<TMDIChild*> windows;
    TMDIChild* activeWindow = nullptr;
    // The windows of the set, the one activated or added last at the end.
    std::vector<TMDIChild*> usedOrder;
};
