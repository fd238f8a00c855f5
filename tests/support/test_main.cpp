// SPDX-License-Identifier: GPL-3.0-or-later
// Test main without a Qt application object (engine and model tests).
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ruvo::test::prepareEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
