// SPDX-License-Identifier: GPL-3.0-or-later
// The about box as a person sees it: its texts completed by the constructor,
// and a click on each link reaching the open program (web links with the
// program's reference added, the mail link as it is); below the picture the
// legal notice, whose link opens the help, and the Close button.
#include "dialogs/aboutbox.h"
#include "foundation/systemfolders.h"
#include "foundation/version.h"
#include "tests/support/test_util.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QUrl>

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

// Clicks the link to `target` in a rich-text label, found where the label
// reports it under the mouse.
bool clickLinkTo(QLabel* label, const QString& target)
{
    QString hovered;
    const QMetaObject::Connection watch =
        QObject::connect(label, &QLabel::linkHovered, [&hovered](const QString& link) { hovered = link; });
    QPoint at(-1, -1);
    for (int y = 2; y < label->height() && at.x() < 0; y += 3)
        for (int x = 2; x < label->width() && at.x() < 0; x += 4) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(label, &move);
            if (hovered == target)
                at = QPoint(x, y);
        }
    QObject::disconnect(watch);
    if (at.x() < 0)
        return false;
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// Records the help links handed to the desktop services.
class HelpLinkRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { links.push_back(url.toString()); }

public:
    QStringList links;
};

}  // namespace

TEST(AboutBox, ShowsNameVersionAndBuildAndItsLinksOpen)
{
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.PictureFrame->size(), QSize(650, 366));
    EXPECT_EQ(box.width(), 650);
    EXPECT_EQ(box.property("HelpContext").toString(), "aboutruvoproject");
    EXPECT_EQ(box.VerLabel->text(), QString("Version %1 Build %2").arg(Version::VersionString).arg(TAboutBox::BuildNumber));
    EXPECT_TRUE(box.ProgramNameLabel->text().startsWith(QString(Version::ProgramName) + " "));
    EXPECT_TRUE(box.GetSupportLinkLabel->text().contains(">click here</a>"));
    EXPECT_FALSE(box.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(box.ProgramNameLabel->font().pointSize(), box.WebsiteLinkLabel->font().pointSize());

    std::remove(std::getenv("RUVO_OPEN_LOG"));  // what earlier tests of this process opened
    // Each link goes to a detached run of the open program; the runs may
    // finish in any order, so each is waited for before the next click.
    clickLink(box.WebsiteLinkLabel, "www");
    ASSERT_EQ(ruvo::test::waitForOpenLog(1).size(), 1u);
    clickLink(box.ContactMailLabel, TAboutBox::SupportMail);
    ASSERT_EQ(ruvo::test::waitForOpenLog(2).size(), 2u);
    clickLink(box.GetSupportLinkLabel, "click here");
    const std::vector<std::string> opened = ruvo::test::waitForOpenLog(3);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].rfind(TAboutBox::HomePage, 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("ref="), std::string::npos) << opened[0];
    EXPECT_EQ(opened[1], std::string("mailto:") + TAboutBox::SupportMail);
    EXPECT_EQ(opened[2].rfind(TAboutBox::SupportPage, 0), 0u) << opened[2];
}

// Free software under the GPL version 3 or later, no warranty, where the
// licence and the third-party notices are (the help's page, the installed
// documents' folder), wholly inside the box in both languages; its own Close
// button closes it.
TEST(AboutBox, CarriesTheLegalNoticeAndClosesWithItsButton)
{
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QString notice = box.LicenceLabel->text();
    EXPECT_TRUE(notice.contains("free software")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("GNU General Public License, version 3 or (at your option) any later version"));
    EXPECT_TRUE(notice.contains("NO WARRANTY"));
    EXPECT_TRUE(notice.contains("<a href=\"chm:thirdparty\">Licence and third-party software</a>"));
    // /usr/bin/ruvo keeps its documents in /usr/share/doc/ruvo; here the test
    // program's folder stands for bin/.
    const QString docs = QDir::cleanPath(QApplication::applicationDirPath() + "/../share/doc/ruvo");
    EXPECT_EQ(TAboutBox::documentFolder(), docs);
    EXPECT_TRUE(notice.contains(docs.toHtmlEscaped()));

    // The box grows to hold the wrapped notice above its button, in German too.
    const auto fits = [&box] {
        const QRect label = box.LicenceLabel->geometry();
        EXPECT_GE(label.height(), box.LicenceLabel->heightForWidth(label.width()));
        EXPECT_GE(label.top(), box.PictureFrame->geometry().bottom());
        EXPECT_LE(label.bottom(), box.CloseButton->geometry().top());
        EXPECT_LE(box.CloseButton->geometry().bottom(), box.height());
    };
    fits();
    QTranslator german;
    ASSERT_TRUE(german.load(QString::fromStdString(SystemFolders::getProgramResourceFolder().str()) + "Localizations/German.qm"));
    QApplication::installTranslator(&german);
    QApplication::processEvents();
    EXPECT_TRUE(box.LicenceLabel->text().contains("freie Software")) << box.LicenceLabel->text().toStdString();
    EXPECT_EQ(box.CloseButton->text(), QString::fromUtf8("Schließen"));
    fits();
    QApplication::removeTranslator(&german);
    QApplication::processEvents();
    EXPECT_EQ(box.CloseButton->text(), "Close");

    HelpLinkRecorder help;
    QDesktopServices::setUrlHandler("chm", &help, "open");
    box.showLink("chm:thirdparty");
    QDesktopServices::unsetUrlHandler("chm");
    EXPECT_EQ(help.links, QStringList{"chm:thirdparty"});

    EXPECT_TRUE(box.CloseButton->isDefault());
    QTest::mouseClick(box.CloseButton, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// Once the help link was clicked, Return closes the box: the keys are back
// on the Close button, not on the link, which would open the help again.
TEST(AboutBox, ReturnClosesTheBoxAfterALinkWasClicked)
{
    TAboutBox box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    HelpLinkRecorder help;
    QDesktopServices::setUrlHandler("chm", &help, "open");
    ASSERT_TRUE(clickLinkTo(box.LicenceLabel, "chm:thirdparty"));
    EXPECT_EQ(help.links, QStringList{"chm:thirdparty"});
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QDesktopServices::unsetUrlHandler("chm");
    EXPECT_EQ(help.links, QStringList{"chm:thirdparty"});
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

#include "aboutbox_test.moc"
