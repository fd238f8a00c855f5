// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/aboutbox.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPalette>
#include <QVBoxLayout>
#include <QVariant>

#include "foundation/appservices.h"
#include "foundation/systemfolders.h"
#include "foundation/version.h"

// Holds the single about box once it is created and stays null before that.
TAboutBox* AboutBox = nullptr;

// completeTexts appends this number after the version string, as in "Build 1".
const int TAboutBox::BuildNumber = 1;
// retranslateUi uses the address both as the shown text and, with "mailto:" put in front, as the
// link target.
const char* const TAboutBox::SupportMail = "support@kelandra.example";
const char* const TAboutBox::HomePage = "http://www.kelandra.example/common/index.html";
const char* const TAboutBox::SupportPage = "http://www.kelandra.example/common/support.html";

namespace {

// The help topic of the licence and the third-party software.
const char* const LicenceTopic = "chm:thirdparty";

}  // namespace

namespace {

// A link label's text: two non-breaking spaces each side of the link.
QString linkText(const QString& target, const QString& shown)
{
    // Only the target is HTML-escaped, so the shown text may carry markup or a "%1" placeholder.
    // For example, target "a&b" with shown "x" gives an anchor with href "a&amp;b" and text "x",
    // padded by two non-breaking spaces on each side.
    return QStringLiteral("&nbsp;&nbsp;<a href=\"%1\">%2</a>&nbsp;&nbsp;").arg(target.toHtmlEscaped(), shown);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    // Registers the compiled-in resource with the picture. It must run before setupUi, whose style
    // sheet loads the frame's background from that resource path.
    Q_INIT_RESOURCE(about);
    setupUi();

    // All nine picture labels get ProgramNameLabel's font (Trebuchet MS 11 from setupUi) raised by
    // 6 to 17 points, which replaces the font makeLabel gave them. The notice and the Close button
    // keep their own fonts.
    QFont font = ProgramNameLabel->font();
    font.setPointSize(font.pointSize() + 6);
    for (QLabel* label : {ProgramNameLabel, VerLabel, CopyrightLabel, ContactLabel, ContactMailLabel,
                          GetSupportLabel, GetSupportLinkLabel, WebsiteLabel, WebsiteLinkLabel})
        label->setFont(font);

    // With CustomizeWindowHint set, only the title and the close button remain, so the minimise,
    // maximise and context-help buttons are dropped.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // completeTexts must follow setupUi, whose retranslateUi set the texts it fills in and appends
    // to. fitHeight comes last so that the height fits the final wrapped notice.
    completeTexts();
    fitHeight();
}

TAboutBox::~TAboutBox() = default;

QString TAboutBox::documentFolder()
{
    // An unknown base folder gives an empty result, and the notice then names an empty folder.
    const std::string data = SystemFolders::getProgramBaseFolder();
    if (data.empty())
        return QString();
    // The suffix is appended without a separator, so the base text's trailing separator matters:
    // "/a/b/" becomes "/a/b/../doc/…", which cleanPath turns into "/a/doc/…".
    return QDir::cleanPath(QString::fromStdString(data) + QStringLiteral("../doc/ruvo"));
}

void TAboutBox::setupUi()
{
    setObjectName(QStringLiteral("TAboutBox"));
    setProperty("HelpContext", QStringLiteral("aboutruvoproject"));

    PictureFrame = new QFrame(this);
    PictureFrame->setObjectName(QStringLiteral("PictureFrame"));
    // fitHeight takes the dialog's width from this frame, so changing the fixed size changes the
    // dialog's width too.
    PictureFrame->setFixedSize(650, 366);
    PictureFrame->setStyleSheet(
        QStringLiteral("#PictureFrame {\n background-image: url(:/iAbout/about.png);\n}"));

    QFont labelFont(QStringLiteral("Trebuchet MS"), 11);
    QPalette palette;
    // Only the non-link labels get this palette: dark blue text, grey when disabled.
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 51, 102));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 51, 102));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));

    // Link labels do not open URLs themselves (setOpenExternalLinks is false), so every click
    // reaches showLink through linkActivated. Their links respond to the mouse only.
    auto makeLabel = [&](const char* name, bool link) {
        auto* label = new QLabel(PictureFrame);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(labelFont);
        if (link) {
            label->setTextFormat(Qt::RichText);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                           Qt::LinksAccessibleByMouse);
            label->setOpenExternalLinks(false);
            connect(label, &QLabel::linkActivated, this, &TAboutBox::showLink);
        } else {
            label->setPalette(palette);
        }
        return label;
    };
    ProgramNameLabel = makeLabel("ProgramNameLabel", false);
    VerLabel = makeLabel("VerLabel", false);
    CopyrightLabel = makeLabel("CopyrightLabel", false);
    ContactLabel = makeLabel("ContactLabel", false);
    ContactMailLabel = makeLabel("ContactMailLabel", true);
    GetSupportLabel = makeLabel("GetSupportLabel", false);
    GetSupportLinkLabel = makeLabel("GetSupportLinkLabel", true);
    WebsiteLabel = makeLabel("WebsiteLabel", false);
    WebsiteLinkLabel = makeLabel("WebsiteLinkLabel", true);
    // The three caption labels become selectable but get no link flags. The link labels keep the
    // flags makeLabel gave them and only get the top-left alignment.
    for (QLabel* label : {ContactLabel, GetSupportLabel, WebsiteLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    for (QLabel* label : {ContactMailLabel, GetSupportLinkLabel, WebsiteLinkLabel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* links = new QGridLayout;
    links->setHorizontalSpacing(8);
    links->addWidget(ContactLabel, 0, 0);
    links->addWidget(ContactMailLabel, 0, 1);
    links->addWidget(GetSupportLabel, 1, 0);
    links->addWidget(GetSupportLinkLabel, 1, 1);
    links->addWidget(WebsiteLabel, 2, 0);
    links->addWidget(WebsiteLinkLabel, 2, 1);
    // Stretching the empty third column keeps the caption and link columns at their natural widths
    // on the left.
    links->setColumnStretch(2, 1);

    auto* picture = new QVBoxLayout(PictureFrame);
    picture->setContentsMargins(36, 30, 36, 80);
    picture->addWidget(ProgramNameLabel);
    picture->addWidget(VerLabel);
    picture->addSpacing(6);
    picture->addWidget(CopyrightLabel);
    picture->addStretch(1);
    picture->addLayout(links);

    // The legal notice and the Close button, in the dialog's own colours.
    LicenceLabel = new QLabel(this);
    LicenceLabel->setObjectName(QStringLiteral("LicenceLabel"));
    LicenceLabel->setWordWrap(true);
    LicenceLabel->setTextFormat(Qt::RichText);
    // Unlike the picture's links, this link can also be reached and followed from the keyboard.
    LicenceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                          Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LicenceLabel->setOpenExternalLinks(false);
    connect(LicenceLabel, &QLabel::linkActivated, this, &TAboutBox::showLink);
    CloseButton = new QPushButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // As the default button it accepts the box on Return, which is why showLink moves the focus
    // back here.
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* notice = new QVBoxLayout;
    notice->setContentsMargins(16, 12, 16, 12);
    notice->setSpacing(12);
    notice->addWidget(LicenceLabel);
    notice->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    // Zero margins let the picture frame fill the dialog's width, so the dialog is as wide as the
    // frame's 650 pixels.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PictureFrame);
    layout->addLayout(notice);

    retranslateUi();
}

void TAboutBox::retranslateUi()
{
    setWindowTitle(tr("About"));
    ProgramNameLabel->setText(QString::fromUtf8(Version::ProgramName));
    // This is a placeholder: completeTexts replaces it with the version and build.
    VerLabel->setText(tr("Version"));
    CopyrightLabel->setText(tr("Copyright © 2026 KELANDRA"));
    ContactLabel->setText(tr("Contact:"));
    ContactMailLabel->setText(linkText(QStringLiteral("mailto:") + QString::fromLatin1(SupportMail),
                                       QString::fromLatin1(SupportMail)));
    GetSupportLabel->setText(tr("Support:"));
    // The shown text stays "%1" until completeTexts replaces it with the translated "click here".
    GetSupportLinkLabel->setText(linkText(QString::fromLatin1(SupportPage), QStringLiteral("%1")));
    WebsiteLabel->setText(tr("Website:"));
    WebsiteLinkLabel->setText(linkText(QString::fromLatin1(HomePage), QStringLiteral("www.kelandra.example")));
    // The notice of GPL-3 sections 0 and 5(d): free software, no warranty,
    // where the licence and the notices of the software it carries are.
    const QString freeSoftware =
        tr("%1 is free software: you may share and change it under the terms of the GNU General Public "
           "License, version 3 or (at your option) any later version. It comes with ABSOLUTELY NO "
           "WARRANTY, to the extent permitted by law.")
            .toHtmlEscaped()
            .arg(QString::fromUtf8(Version::ProgramName).toHtmlEscaped());
    // Each template is escaped before arg, so its own placeholders survive while the inserted
    // texts are escaped separately. An ampersand or angle bracket in the program name or folder
    // therefore shows literally.
    const QString helpLink = QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(QString::fromLatin1(LicenceTopic),
                                      tr("Licence and third-party software").toHtmlEscaped());
    // The two-argument arg fills %1 and %2 in one pass, so the help link's markup stays unescaped
    // and a "%" in the folder path is not substituted again.
    const QString notices = tr("The licence and the notices of the third-party software it contains and uses "
                               "are in the help (%1) and in the folder %2.")
                                .toHtmlEscaped()
                                .arg(helpLink, documentFolder().toHtmlEscaped());
    // The line breaks are HTML because LicenceLabel shows rich text.
    LicenceLabel->setText(freeSoftware + QStringLiteral("<br><br>") + notices);
    CloseButton->setText(tr("Close"));
}

void TAboutBox::completeTexts()
{
    // This must run exactly once after each retranslateUi. Run twice in a row, it would append the
    // suffix to the program name again and find no "%1" left to fill.
    GetSupportLinkLabel->setText(GetSupportLinkLabel->text().arg(tr("click here")));
    // This replaces the translated "Version" with a literal English "Version": a version string
    // "2.1" gives "Version 2.1 Build 1".
    VerLabel->setText(QStringLiteral("Version ") + QString::fromUtf8(Version::VersionString) +
                      QStringLiteral(" Build ") + QString::number(BuildNumber));
    ProgramNameLabel->setText(ProgramNameLabel->text() + QStringLiteral(" ") + tr("Transcriber"));
}

void TAboutBox::changeEvent(QEvent* event)
{
    // A language switch rebuilds every text in the same order as the constructor and refits the
    // height, because a translated notice can wrap to a different number of lines.
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        completeTexts();
        fitHeight();
    }
    // The base class still receives every change event, language changes included.
    QDialog::changeEvent(event);
}

void TAboutBox::fitHeight()
{
    // The notice word-wraps, so its height depends on this width, which the fixed-size frame
    // provides.
    const int width = PictureFrame->width();
    // activate makes the layout recompute now from the current texts before their height is asked
    // for.
    layout()->activate();
    // Height-for-width is used when the layout reports it, which the wrapping notice label causes;
    // otherwise the size hint's height is used. setFixedSize also stops the user from resizing the
    // box.
    setFixedSize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                      : layout()->totalSizeHint().height());
}

void TAboutBox::showLink(const QString& url)
{
    // A clicked label keeps the focus on its link, where Return opens it.
    CloseButton->setFocus(Qt::OtherFocusReason);
    // The focus has already moved to Close by the time the link opens.
    Application::showRichURL(url, true);
}
