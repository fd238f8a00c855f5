// SPDX-License-Identifier: GPL-3.0-or-later
// A second start of the program for the language tests: a process of its
// own, in the settings of the test that runs it (its environment), taking
// the start-up's steps up to the main window (translator, main window with
// its stored options and interface language). Prints the texts the
// interface shows, one "key<TAB>text" line each (UTF-8), and ends.
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWizard>

#include "app/mainwindow.h"
#include "devices/waveplayer.h"
#include "dialogs/languagesform.h"
#include "dialogs/newsform.h"
#include "foundation/appservices.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"

namespace {

void print(const char* key, const QString& text)
{
    std::printf("%s\t%s\n", key, text.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    attachTranslatorToApplication();
    MainWindow = new TMainWindow(nullptr);
    Application::setMainWindowServices(MainWindow);

    print("language", QString::fromStdString(InterfaceLanguage));
    print("error", QLL("Error", 10315));
    print("instrument", QLL("0 Acoustic Grand Piano", 10008));
    print("fileMenu", MainWindow->findChild<QMenu*>(QStringLiteral("menuFile"))->title());
    print("helpMenu", MainWindow->findChild<QMenu*>(QStringLiteral("menuHelp"))->title());
    TLanguagesForm languages(nullptr);
    print("languagesTitle", languages.windowTitle());
    print("languagesCancel", languages.form()->CancelBtn->text());
    // Qt's own buttons, as the wizard and the questions show them.
    QWizard wizard;
    print("wizardNext", wizard.buttonText(QWizard::NextButton));
    QMessageBox question;
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    print("questionYes", question.button(QMessageBox::Yes)->text());
    // A news item's date as the news window writes it, and a web link.
    TNewsList news;
    TNewsItem item;
    item.time = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    item.dated = true;
    item.title = "News";
    news.items.emplace(item.time, item);
    const QString page = TNewsForm::newsHtml(news);
    const int from = page.indexOf(QLatin1String("<p><b>")) + 6;
    print("newsDate", page.mid(from, page.indexOf(QLatin1String("</b>"), from) - from));
    print("webLink", QString::fromStdString(InternetUtil::addInfo("https://example.org/ruvo")));
    // An audio output that is not there, as playback reports it.
    TWavePlayer player;
    player.SelectDevice(TWavePlayer::GetDeviceCount() + 1000);
    print("noOutput", QString::fromStdString(player.GetLastErrorText()));
    std::fflush(stdout);

    delete MainWindow;
    MainWindow = nullptr;
    return 0;
}
