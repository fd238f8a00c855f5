// SPDX-License-Identifier: GPL-3.0-or-later
// A main window for benchmarks that open document windows: the window
// manager's interface with nothing behind it but the menu bar. Main thread.
#pragma once

#include <QMainWindow>
#include <QMenuBar>

#include "app/mdimanager.h"

namespace bench {

class BenchMainWindow : public QMainWindow, public IMDIMainWindow
{
public:
    void onAddMDIChild(TMDIChild*) override {}
    void onRemoveMDIChild(TMDIChild*) override {}
    void onActivateMDIChild(TMDIChild*) override {}
    void onDeactivateMDIChild(TMDIChild*) override {}
    QMenuBar* appMenu() override { return menuBar(); }
    QMenu* windowListMenu() override { return nullptr; }
    void onChildWindowListShow(QMenu*) override {}
    void AddToMRUList(const hfilename&) override {}
    QObject* asEventFilter() override { return this; }
};

}  // namespace bench
