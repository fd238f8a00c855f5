// The start-up wizard. Stand-in until the wizard itself lands.
#pragma once

#include <QPointer>
#include <QWizard>

// The wizard while a run lasts, null otherwise (the news window places
// itself beside it).
extern QPointer<QWizard> RuvoWizard;

// Runs one wizard; its result (nobody uses it).
int showStartUpWizard();
