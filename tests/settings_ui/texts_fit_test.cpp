// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the equalizer and drum detection dialogs shows whole, in
// English and in German, with the desktop's text at 96 dpi and a quarter
// larger as at 120 dpi: each label, button, box title, tab and every item a
// closed combo box can show fits the room its widget has, measured with the
// widget's own font, and the scale mask's degree and note labels stand
// apart from their neighbours, each over its own column of the mask.
#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "foundation/translation.h"
#include "foundation/widgets.h"
#include "settings_ui/drumdetectionform.h"
#include "settings_ui/equalizer.h"
#include "tests/support/interface_language.h"
#include "tests/support/own_process.h"

namespace ruvo::test {
namespace {

// A text as the widget shows it: without the mnemonic's ampersand.
QString shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString where(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The widget's rectangle in the window's coordinates.
QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The texts of the window's visible widgets that do not fit their room, as
// "object: text (needs N, has M)".
QStringList cutTexts(QWidget* window)
{
    QStringList faults;
    auto fault = [&](const QWidget* w, const QString& text, int needs, int has) {
        faults << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(where(w), text).arg(needs).arg(has);
    };
    std::vector<std::pair<const QWidget*, QString>> texts;  // widgets whose text shows, for the overlap check
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
                continue;
            const QString text = shown(label->text());
            const QRect room = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(),
                                                                             label->margin(), label->margin()));
            if (fm.horizontalAdvance(text) > room.width())
                fault(label, text, fm.horizontalAdvance(text), room.width());
            if (fm.height() > room.height())
                fault(label, text + " (height)", fm.height(), room.height());
            texts.emplace_back(label, text);
        } else if (auto* box = qobject_cast<QCheckBox*>(w); box || qobject_cast<QRadioButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            if (button->sizeHint().width() > button->width())
                fault(button, shown(button->text()), button->sizeHint().width(), button->width());
            texts.emplace_back(button, shown(button->text()));
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
            if (fm.horizontalAdvance(shown(push->text())) > room)
                fault(push, shown(push->text()), fm.horizontalAdvance(shown(push->text())), room);
            texts.emplace_back(push, shown(push->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->title().isEmpty() && group->minimumSizeHint().width() > group->width())
                fault(group, group->title(), group->minimumSizeHint().width(), group->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
            // Whichever item is chosen, the closed box shows it whole.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.frame = combo->hasFrame();
            const int room =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            for (int i = 0; i < combo->count(); ++i)
                if (fm.horizontalAdvance(combo->itemText(i)) > room)
                    fault(combo, combo->itemText(i), fm.horizontalAdvance(combo->itemText(i)), room);
            texts.emplace_back(combo, combo->currentText());
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            const QLineEdit* edit = spin->findChild<QLineEdit*>();
            const int needs = fm.horizontalAdvance(spin->text()) + 4;
            if (edit && needs > edit->width())
                fault(spin, spin->text(), needs, edit->width());
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            // Short of room, the tabs' texts are shortened or scroll.
            QStringList tabs;
            for (int i = 0; i < bar->count(); ++i)
                tabs << shown(bar->tabText(i));
            if (bar->sizeHint().width() > bar->width())
                fault(bar, tabs.join(QStringLiteral(", ")), bar->sizeHint().width(), bar->width());
        }
    }
    // No text lies over another.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i].first;
            const QWidget* b = texts[j].first;
            if (!a->isAncestorOf(b) && !b->isAncestorOf(a) && inWindow(a).intersects(inWindow(b)))
                faults << QStringLiteral("\"%1\" (%2) lies over \"%3\" (%4)")
                              .arg(texts[i].second, where(a), texts[j].second, where(b));
        }
    return faults;
}

// The scale mask's rows of labels: each text stands apart from the next by
// at least a space of its font, and each label's middle lies over the
// middle of its column of the mask area.
QStringList crowdedMaskLabels(TEquaForm* dialog)
{
    QStringList faults;
    const TEquaForm::Form* f = dialog->form();
    const QRect area = inWindow(f->ScaleMaskArea);
    for (const QWidget* row : {static_cast<QWidget*>(f->MajorScalePanel), static_cast<QWidget*>(f->MinorScalePanel),
                               static_cast<QWidget*>(f->frame)}) {
        std::vector<QLabel*> labels;
        for (QLabel* l : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            labels.push_back(l);
        std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
        // The last twelve name the mask's steps; a head ("M", "m") may come first.
        const std::size_t first = labels.size() - TEquaForm::kSteps;
        int previousEnd = -1000000;
        QString previous;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QLabel* l = labels[i];
            const QFontMetrics fm = l->fontMetrics();
            const int width = fm.horizontalAdvance(l->text());
            const QRect r = inWindow(l);
            const int left = (l->alignment() & Qt::AlignHCenter) ? r.center().x() - width / 2 : r.left();
            if (left - previousEnd < fm.horizontalAdvance(QLatin1Char(' ')))
                faults << QStringLiteral("%1: \"%2\" and \"%3\" are %4 px apart")
                              .arg(row->objectName(), previous, l->text())
                              .arg(left - previousEnd);
            previousEnd = left + width;
            previous = l->text();
            if (i < first)
                continue;
            const int step = int(i - first);
            const double columnMiddle = area.left() + (step + 0.5) * area.width() / TEquaForm::kSteps;
            if (std::abs(r.left() + r.width() / 2.0 - columnMiddle) > 2)
                faults << QStringLiteral("%1: \"%2\" stands at %3, its column's middle at %4")
                              .arg(row->objectName(), l->text())
                              .arg(r.left() + r.width() / 2.0)
                              .arg(columnMiddle);
        }
    }
    return faults;
}

TEST(DialogTextsTest, EveryTextOfTheEqualizerAndDrumDialogsShowsWholeInEnglishAndGerman)
{
    if (!isChild("RUVO_TEST_TEXTS_FIT")) {
        passesInItsOwnProcess("RUVO_TEST_TEXTS_FIT", {"RUVO_TEST_TEXTS_LANGUAGE=English"});
        passesInItsOwnProcess("RUVO_TEST_TEXTS_FIT", {"RUVO_TEST_TEXTS_LANGUAGE=German"});
        return;
    }
    const QByteArray language = qgetenv("RUVO_TEST_TEXTS_LANGUAGE");
    ASSERT_TRUE(chooseInterfaceLanguage(language.toStdString()));
    ASSERT_EQ(shownInterfaceLanguage(), language.toStdString());
    const QFont desktop = QApplication::font();
    // 96 dpi, and text a quarter larger as on a 120 dpi screen.
    for (const double scale : {1.0, 1.25}) {
        SCOPED_TRACE(language.toStdString() + " at " + std::to_string(int(96 * scale)) + " dpi");
        QFont font = desktop;
        font.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(font);

        // The equalizer in both modes (the bold degree row is the mode's),
        // on each of its pages.
        for (const bool major : {true, false}) {
            auto dialog = std::make_unique<TEquaForm>();
            dialog->working.Equalizer_Tonality = 9;
            dialog->working.Equalizer_Major = major ? 1 : 0;
            dialog->EquaShow();
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            EXPECT_EQ(dialog->form()->SMidiMajor->text(),
                      language == "German" ? QString("Dur (M)") : QString("Major (M)"));
            const QSize opened = dialog->size();
            for (int page = 0; page < dialog->form()->PageControl1->count(); ++page) {
                dialog->form()->PageControl1->setCurrentIndex(page);
                QApplication::processEvents();
                SCOPED_TRACE("equalizer, page " + std::to_string(page) + (major ? ", major" : ", minor"));
                EXPECT_EQ(dialog->size(), opened) << "the dialog keeps the size it opened at";
                const QStringList cut = cutTexts(dialog.get());
                EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
            }
            const QStringList crowded = crowdedMaskLabels(dialog.get());
            EXPECT_TRUE(crowded.isEmpty()) << crowded.join('\n').toStdString();
            // The scales list shows every scale without scrolling.
            const QListWidget* scales = dialog->form()->ScalesListBox;
            for (int row = 0; row < scales->count(); ++row)
                EXPECT_TRUE(scales->viewport()->rect().contains(scales->visualItemRect(scales->item(row))))
                    << scales->item(row)->text().toStdString();
        }

        // The drum dialog as it opens with the defaults, and with the
        // medium class's range hidden.
        auto drums = std::make_unique<TDrumDetectionForm>();
        drums->setAllControls();
        drums->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drums.get()));
        for (const bool byPitch : {true, false}) {
            SCOPED_TRACE(byPitch ? "drums by pitch" : "drums not by pitch");
            drums->form()->DiffInstrumentsCBox->setChecked(byPitch);
            QApplication::processEvents();
            const QStringList cut = cutTexts(drums.get());
            EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        }
    }
    QApplication::setFont(desktop);
}

}  // namespace
}  // namespace ruvo::test
