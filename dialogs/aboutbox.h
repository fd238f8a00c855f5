// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program's name, version and build, the maker's notice
// and three links (support e-mail, web site, support page) on its picture;
// below it the legal notice (free software under the GPL version 3 or later,
// no warranty, where the licence and the third-party notices are) and a
// Close button. One instance,
// the global AboutBox, made at start-up with the main window as parent; the
// Help menu's About command runs it application-modal. GUI thread.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // The program's build number, shown after the version.
    static const int BuildNumber;
    // The maker's support address, and its home and support pages.
    static const char* const SupportMail;
    static const char* const HomePage;
    static const char* const SupportPage;

    QLabel* ProgramNameLabel = nullptr;
    QLabel* VerLabel = nullptr;
    QLabel* CopyrightLabel = nullptr;
    QLabel* ContactLabel = nullptr;
    QLabel* ContactMailLabel = nullptr;
    QLabel* GetSupportLabel = nullptr;
    QLabel* GetSupportLinkLabel = nullptr;
    QLabel* WebsiteLabel = nullptr;
    QLabel* WebsiteLinkLabel = nullptr;
    // The picture with the labels above.
    QFrame* PictureFrame = nullptr;
    // The legal notice; its link opens the help's page of the licence and
    // the third-party software.
    QLabel* LicenceLabel = nullptr;
    QPushButton* CloseButton = nullptr;

    // The folder of the installed documents (licence, copyright, third-party
    // notice): "../doc/ruvo" beside the program's data folder, so
    // /usr/share/doc/ruvo for /usr/bin/ruvo.
    static QString documentFolder();

public slots:
    // A web link opens in the browser with the program's reference and
    // language added; a "mailto:" link opens the mail program. The keys go
    // back to the Close button, so that Return closes the box rather than
    // opening the link again.
    void showLink(const QString& url);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    // What the constructor puts into the translated texts.
    void completeTexts();
    // The box as high as the picture and the wrapped notice below it need.
    void fitHeight();
};

extern TAboutBox* AboutBox;
