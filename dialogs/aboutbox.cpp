// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/aboutbox.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QVariant>

#include "foundation/appservices.h"
#include "foundation/version.h"

TAboutBox* AboutBox = nullptr;

const int TAboutBox::BuildNumber = 1;
const char* const TAboutBox::SupportMail = "support@kelandra.example";
const char* const TAboutBox::HomePage = "http://www.kelandra.example/common/index.html";
const char* const TAboutBox::SupportPage = "http://www.kelandra.example/common/support.html";

namespace {

// A link label's text: two non-breaking spaces each side of the link.
QString linkText(const QString& target, const QString& shown)
{
    return QStringLiteral("&nbsp;&nbsp;<a href=\"%1\">%2</a>&nbsp;&nbsp;").arg(target.toHtmlEscaped(), shown);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    Q_INIT_RESOURCE(about);
    setupUi();

    QFont font = ProgramNameLabel->font();
    font.setPointSize(font.pointSize() + 6);
    for (QLabel* label : {ProgramNameLabel, VerLabel, CopyrightLabel, ContactLabel, ContactMailLabel,
                          GetSupportLabel, GetSupportLinkLabel, WebsiteLabel, WebsiteLinkLabel})
        label->setFont(font);

    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    completeTexts();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::setupUi()
{
    setObjectName(QStringLiteral("TAboutBox"));
    setFixedSize(650, 366);
    setStyleSheet(QStringLiteral("QDialog {\n background-image: url(:/iAbout/about.png);\n}"));
    setProperty("HelpContext", QStringLiteral("aboutruvoproject"));

    QFont labelFont(QStringLiteral("Trebuchet MS"), 11);
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 51, 102));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 51, 102));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));

    auto makeLabel = [&](const char* name, bool link) {
        auto* label = new QLabel(this);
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
    links->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 30, 36, 80);
    layout->addWidget(ProgramNameLabel);
    layout->addWidget(VerLabel);
    layout->addSpacing(6);
    layout->addWidget(CopyrightLabel);
    layout->addStretch(1);
    layout->addLayout(links);

    retranslateUi();
}

void TAboutBox::retranslateUi()
{
    setWindowTitle(tr("About"));
    ProgramNameLabel->setText(QString::fromUtf8(Version::ProgramName));
    VerLabel->setText(tr("Version"));
    CopyrightLabel->setText(tr("Copyright © 2026 KELANDRA"));
    ContactLabel->setText(tr("Contact:"));
    ContactMailLabel->setText(linkText(QStringLiteral("mailto:") + QString::fromLatin1(SupportMail),
                                       QString::fromLatin1(SupportMail)));
    GetSupportLabel->setText(tr("Support:"));
    GetSupportLinkLabel->setText(linkText(QString::fromLatin1(SupportPage), QStringLiteral("%1")));
    WebsiteLabel->setText(tr("Website:"));
    WebsiteLinkLabel->setText(linkText(QString::fromLatin1(HomePage), QStringLiteral("www.kelandra.example")));
}

void TAboutBox::completeTexts()
{
    GetSupportLinkLabel->setText(GetSupportLinkLabel->text().arg(tr("click here")));
    VerLabel->setText(QStringLiteral("Version ") + QString::fromUtf8(Version::VersionString) +
                      QStringLiteral(" Build ") + QString::number(BuildNumber));
    ProgramNameLabel->setText(ProgramNameLabel->text() + QStringLiteral(" ") + tr("Transcriber"));
}

void TAboutBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        completeTexts();
    }
    QDialog::changeEvent(event);
}

void TAboutBox::showLink(const QString& url)
{
    Application::showRichURL(url, true);
}
