// SPDX-License-Identifier: GPL-3.0-or-later
// The number and time boxes on their own, in a small dialog: what typing
// gives, what is refused, the selection on focus, and the time box's width.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/numberbox.h"
#include "foundation/timebox.h"
#include "foundation/uiseams.h"
#include "tests/support/scripted_ui.h"

namespace {

using ruvo::test::ScriptedUi;

// The texts of the message boxes asked so far.
QStringList texts(const ScriptedUi& answers)
{
    // Collects the texts in the order they were asked, so comparing with a QStringList checks both
    // how many messages were shown and what each one said.
    QStringList shown;
    for (const ui::MessageRequest& request : answers.messages)
        shown << request.text;
    return shown;
}

// The table shows that validate judges text while it is being typed. Empty text, a lone "-", "3"
// (below 30) and "300" (above 250) are all Intermediate, so the user can keep typing. Only
// non-digits, an inner space and the ten-digit text are Invalid.
TEST(NumberBoxTest, TypingTakesAnyDigitsAndRangeIsJudgedOnlyWhenTaken)
{
    struct Case
    {
        const char* typed;
        QValidator::State state;
    } cases[] = {
        {"", QValidator::Intermediate},     {"-", QValidator::Intermediate},
        {"3", QValidator::Intermediate},    {"30", QValidator::Acceptable},
        {"300", QValidator::Intermediate},  {"2500", QValidator::Intermediate},
        {"+90", QValidator::Acceptable},    {"12a", QValidator::Invalid},
        {"1 2", QValidator::Invalid},       {"1234567890", QValidator::Invalid},
    };
    // The range 30..250 is chosen so that "3" lies below it and "300" and "2500" lie above it.
    // That makes both out-of-range sides show up as Intermediate.
    TNumberBox box;
    box.setRange(30, 250);
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.typed);
        int pos = text.size();
        EXPECT_EQ(box.validate(text, pos), c.state) << c.typed;
    }
    // With a suffix, the number part is judged.
    box.setSuffix(" bpm");
    QString text = "300 bpm";
    // The cursor sits after "300", before the suffix. The expected result shows the suffix is not
    // counted, and only the out-of-range number makes the text Intermediate.
    int pos = 3;
    EXPECT_EQ(box.validate(text, pos), QValidator::Intermediate);
}

// The box is placed on the second of two tabs. This checks that a refusal brings its page back
// into view and puts the focus back in the box.
TEST(NumberBoxTest, ReturnRefusesANumberOutOfRangeOnATabPageAndOkAcceptsAfterTheFix)
{
    ScriptedUi answers;
    QDialog dialog;
    dialog.setWindowTitle("Numbers");
    auto* layout = new QHBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs);
    tabs->addTab(new QWidget, "First");
    auto* page = new QWidget;
    tabs->addTab(page, "Second");
    auto* box = new TNumberBox(page);
    box->setRange(-36, 36);
    box->setValue(5);
    auto* ok = new QPushButton("OK", &dialog);
    // OK is made the default button, so a Return typed in the box later clicks it and runs the
    // same check as a mouse click.
    ok->setDefault(true);
    layout->addWidget(ok);
    int accepted = 0;
    // accepted counts only the clicks where checkNumberBoxes passed. A refused click leaves it
    // unchanged and asks for a message through ScriptedUi instead.
    QObject::connect(ok, &QPushButton::clicked, [&] {
        if (checkNumberBoxes(&dialog))
            ++accepted;
    });
    dialog.show();
    dialog.activateWindow();
    // Keyboard input from QTest needs an active window. Stopping here avoids misleading failures
    // further down.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    tabs->setCurrentIndex(1);
    box->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), box);
    // The text becomes "40" rather than "540", which shows that the tab focus selected the old "5"
    // and typing replaced it.
    QTest::keyClicks(QApplication::focusWidget(), "40");
    // Moving to the other tab takes the focus away. The out-of-range "40" must stay as typed and
    // not be clamped into range.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "40") << "kept while the focus is elsewhere";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(texts(answers), QStringList{"Enter a whole number from -36 to 36."});
    EXPECT_EQ(tabs->currentIndex(), 1) << "its page is shown";
    // After a refusal the wrong number is selected, so the user's next typing replaces it.
    EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), "40");

    ASSERT_EQ(QApplication::focusWidget(), box) << "back in the box";
    QTest::keyClicks(QApplication::focusWidget(), "-12");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(box->value(), -12);
    // Still one message: taking -12, which is in range, asked nothing new.
    EXPECT_EQ(texts(answers).size(), 1);
}

// Either a dot or a comma counts as the decimal mark, and it may come first (",5" gives 0.5) or
// last ("7." gives 7). Surrounding spaces are dropped. Two marks, a sign, an exponent, empty text
// or a lone mark all give no time.
TEST(TimeBoxTest, EitherMarkIsTheDecimalMarkAndOtherTextIsNoTime)
{
    struct Case
    {
        const char* text;
        bool time;
        double seconds;
    } cases[] = {
        {"2.5", true, 2.5},   {"2,5", true, 2.5},   {"1200", true, 1200}, {" 0,25 ", true, 0.25},
        {",5", true, 0.5},    {"7.", true, 7},      {"1.234,5", false, 0}, {"1,2,3", false, 0},
        {"-1", false, 0},     {"abc", false, 0},    {"", false, 0},        {".", false, 0},
        {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        // The preset -1 is only compared when the text was read as a time. For refused text, what
        // readSeconds leaves in seconds is not checked.
        double seconds = -1;
        EXPECT_EQ(TTimeBox::readSeconds(QString::fromLatin1(c.text), seconds), c.time) << c.text;
        if (c.time) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        }
    }
}

// The box is wide enough for the longest time it shows, whatever the
// language's mark and the font's size: its text field keeps the toolkit's
// margins free beside the whole text.
TEST(TimeBoxTest, HoldsItsLongestTimeInEveryLanguageAndFont)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        for (int pixels : {11, 13, 16, 20, 27}) {
            SCOPED_TRACE(locale.name().toStdString() + " " + std::to_string(pixels) + " px");
            QWidget window;
            window.setLocale(locale);
            QFont font = window.font();
            font.setPixelSize(pixels);
            window.setFont(font);
            auto* box = new TTimeBox(&window);
            box->setDecimals(3);
            box->setMaximum(2200);
            // With three decimals and a maximum of 2200, this value gives an eight-character text.
            box->setValue(2188.888);
            box->resize(box->sizeHint());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QString text = box->findChild<QLineEdit*>()->text();
            EXPECT_EQ(text, locale.language() == QLocale::German ? "2188,888" : "2188.888");
            // The width needed is the text's advance in the field's own font plus 4 pixels, so it
            // grows with every font size tried.
            const int needed = box->findChild<QLineEdit*>()->fontMetrics().horizontalAdvance(text) + 4;
            EXPECT_GE(box->findChild<QLineEdit*>()->width(), needed);
        }
    }
}

TEST(TimeBoxTest, ReturnRefusesTextThatIsNoTimeAndKeepsIt)
{
    ScriptedUi answers;
    QWidget window;
    // A German locale makes the comma the decimal mark. That is why the focused text is "4,000"
    // and the message gives "2,5".
    window.setLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* box = new TTimeBox(&window);
    box->setDecimals(3);
    box->setMaximum(100);
    box->setValue(4);
    // Without keyboard tracking, the value changes only when the text is taken. So the refused
    // "1,2,3" leaves the value at 4.
    box->setKeyboardTracking(false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), "4,000");
    QTest::keyClicks(QApplication::focusWidget(), "1,2,3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(texts(answers), QStringList{"Enter a time in seconds, such as 2,5."});
    EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "1,2,3");
    EXPECT_EQ(box->value(), 4.0);
    // Asking again still refuses, because the kept text is still no time.
    EXPECT_FALSE(box->takeOrRefuse());
    ASSERT_EQ(QApplication::focusWidget(), box) << "still in the box";
    QTest::keyClicks(QApplication::focusWidget(), "250");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // 250 is above the maximum of 100 and is clamped to it.
    EXPECT_EQ(box->value(), 100.0) << "a time beyond the last is the last";
    EXPECT_EQ(texts(answers).size(), 2);
}

}  // namespace
