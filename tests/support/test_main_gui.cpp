// SPDX-License-Identifier: GPL-3.0-or-later
// Test main with a QApplication on the offscreen platform (widgets, dialogs,
// timers and anything that needs the Qt event loop).
#include "tests/support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ruvo::test::prepareEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
