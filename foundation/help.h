// SPDX-License-Identifier: GPL-3.0-or-later
// The help window and help topics.
//
// Help is addressed by topic: the name of one page of the help collection,
// without folder and extension ("quickstart"). Windows and dialogs name
// their topic in the dynamic property "HelpContext"; rich-text links use the
// scheme "chm" ("chm:topic" or "chm:topic.htm"). One help window serves the
// whole program; it is made by the first request and then only hidden and
// shown again. Everything here runs on the GUI thread.
#pragma once

#include <string>

#include <QMainWindow>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include "foundation/hfilename.h"

class QHelpEngine;
class QKeyEvent;

namespace Version {

// The file name of the shipped help collection.
extern const char* const HelpCollectionName;  // "ruvo.qhc"
// What comes before a topic in a page address: "qthelp://", the help
// namespace, "/ruvodoc/HTML/". A page address is prefix + topic + ".htm".
extern const char* const HelpURLPrefix;

}  // namespace Version

// A text browser that reads "qthelp" pages from a help engine.
class THelpBrowserWidget : public QTextBrowser
{
    Q_OBJECT
public:
    explicit THelpBrowserWidget(QWidget* parent = nullptr);
    // Not owned; null until set.
    void setHelpEngine(QHelpEngine* engine);
    // "qthelp" URLs: the file's bytes from the engine (an invalid value when
    // no engine is set). Other schemes: the text browser's own loading.
    QVariant loadResource(int type, const QUrl& url) override;

private:
    QHelpEngine* mHelpEngine = nullptr;
};

namespace Ui {
class THelpWindow;
}
class QAction;

// Contents tree, index and full-text search beside a page browser, on a help
// collection the window may write to.
class THelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    THelpWindow(const hfilename& collectionFile, const QString& urlPrefix, QWidget* parent = nullptr);
    ~THelpWindow() override;

    // Goes to the topic's page unless the topic is empty, then shows the
    // window, clears a minimised state, raises and activates it.
    void showPage(const QString& topic);

    THelpBrowserWidget* browser() const { return mBrowser; }
    QHelpEngine* helpEngine() const { return mHelpEngine; }
    // The toolbar's Back and Forward commands (Alt+Left, Alt+Right).
    QAction* backAction() const { return mBack; }
    QAction* forwardAction() const { return mForward; }

public slots:
    void on_OnTopCBox_clicked(bool on);

protected:
    // Escape closes (hides) the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::THelpWindow* ui;
    THelpBrowserWidget* mBrowser = nullptr;
    QHelpEngine* mHelpEngine = nullptr;
    QAction* mBack = nullptr;
    QAction* mForward = nullptr;
    QString mUrlPrefix;
};

namespace help {

// Receives "chm" links from the toolkit's desktop services.
class THelpHandler : public QObject
{
    Q_OBJECT
public slots:
    // The URL's text without any "chm:", then ".html", then ".htm" is the
    // topic.
    void showHelpUrl(const QUrl& url);
};

// Opens the help window on the topic; an empty topic keeps the page shown.
void showHelp(const QString& topic);
// The topic named by the widget's own "HelpContext" property (empty when it
// has none; parents are not asked).
void showHelp(QWidget* widget);
// Makes the link handler (once) and registers it for the scheme "chm".
void registerHelpUrlScheme();
// Deletes the help window, if any.
void cleanup();

// The help window, null before the first request.
THelpWindow* helpWindow();

// The shipped collection for an interface language, in `helpFolder`:
// "ruvo_<language>.qhc" when the language is neither empty nor "English" and
// that file exists, else "ruvo.qhc".
hfilename chooseCollection(const hfilename& helpFolder, const std::string& language);
// The user's writable copy of a shipped collection: the same file name in
// the "Help" folder of the program's settings folder (made when missing).
// The copy is (re)made from the shipped collection when it does not exist,
// when the shipped one is newer, or when the copy registers no
// documentation. A missing shipped collection is never created; the copy
// then stays as it is.
hfilename prepareUserCollection(const hfilename& shippedCollection);

}  // namespace help
