// SPDX-License-Identifier: GPL-3.0-or-later
// Test main with a QApplication on the offscreen platform (widgets, dialogs,
// timers and anything that needs the Qt event loop). Held keys count once,
// as in the program.
#include "foundation/heldkeys.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ruvo::test::prepareEnvironment();
    QApplication app(argc, argv);
    gui::keys::countHeldKeysOnce();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
