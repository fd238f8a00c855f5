// SPDX-License-Identifier: GPL-3.0-or-later
// The about box as a person sees it: its texts completed by the constructor,
// and a click on each link reaching the open program (web links with the
// program's reference added, the mail link as it is).
#include "dialogs/aboutbox.h"
#include "foundation/version.h"
#include "tests/support/test_util.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Clicks the middle of the first word of a link label's link: the text
// starts with two non-breaking spaces and is aligned to the top left.
void clickLink(QLabel* label, const QString& shown)
{
    const QFontMetrics metrics(label->font());
    const int x = label->contentsMargins().left() + metrics.horizontalAdvance(QString(2, QChar(0xA0))) +
                  metrics.horizontalAdvance(shown.left(3));
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(x, metrics.height() / 2 + 1));
}

}  // namespace

TEST(AboutBox, ShowsNameVersionAndBuildAndItsLinksOpen)
{
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), QSize(650, 366));
    EXPECT_EQ(box.property("HelpContext").toString(), "aboutruvoproject");
    EXPECT_EQ(box.VerLabel->text(), QString("Version %1 Build %2").arg(Version::VersionString).arg(TAboutBox::BuildNumber));
    EXPECT_TRUE(box.ProgramNameLabel->text().startsWith(QString(Version::ProgramName) + " "));
    EXPECT_TRUE(box.GetSupportLinkLabel->text().contains(">click here</a>"));
    EXPECT_FALSE(box.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(box.ProgramNameLabel->font().pointSize(), box.WebsiteLinkLabel->font().pointSize());

    std::remove(std::getenv("RUVO_OPEN_LOG"));  // what earlier tests of this process opened
    clickLink(box.WebsiteLinkLabel, "www");
    clickLink(box.ContactMailLabel, TAboutBox::SupportMail);
    clickLink(box.GetSupportLinkLabel, "click here");
    const std::vector<std::string> opened = ruvo::test::waitForOpenLog(3);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].rfind(TAboutBox::HomePage, 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("ref="), std::string::npos) << opened[0];
    EXPECT_EQ(opened[1], std::string("mailto:") + TAboutBox::SupportMail);
    EXPECT_EQ(opened[2].rfind(TAboutBox::SupportPage, 0), 0u) << opened[2];
}
