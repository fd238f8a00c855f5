// SPDX-License-Identifier: GPL-3.0-or-later
// A test that needs a process of its own (the interface language is chosen
// before any window is made, and static tables keep the texts they were
// made with): the test runs itself again, alone, in a child process with a
// variable set, and the child does the work.
//
//   if (!ruvo::test::isChild("RUVO_TEST_X")) {
//       ruvo::test::passesInItsOwnProcess("RUVO_TEST_X", {"LANG=de_DE.UTF-8"});
//       return;
//   }
//   ... the test itself ...
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace ruvo::test {

// True in the child that runs the test (the variable is set).
inline bool isChild(const char* variable)
{
    return !qEnvironmentVariableIsEmpty(variable);
}

// Runs the current test alone in a child process with `variable` set to 1
// and `environment` (VAR=value) added, and expects it to pass there.
inline void passesInItsOwnProcess(const char* variable, const QStringList& environment = {})
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(variable, "1");
    for (const QString& pair : environment)
        variables.insert(pair.section('=', 0, 0), pair.section('=', 1));
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace ruvo::test
