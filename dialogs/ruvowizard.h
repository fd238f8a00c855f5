// The start-up wizard. Stand-in until the wizard itself lands.
#pragma once

// Runs one wizard; its result (nobody uses it).
int showStartUpWizard();
