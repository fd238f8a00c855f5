// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it looks after some work: recent files listed, an
// equalizer picture in the status bar and a status tip showing.
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>

#include "app/mainwindow.h"
#include "app/startup.h"
#include "foundation/appservices.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/version.h"
#include "foundation/widgets.h"
#include "tests/screenshots/shots.h"

namespace {

// A small picture of equalizer bands, as the equalizer draws into the status
// bar.
QPixmap equalizerThumbnail()
{
    QPixmap picture(84, 26);
    picture.fill(QColor(0x1e, 0x2a, 0x36));
    QPainter painter(&picture);
    for (int band = 0; band < 84; ++band) {
        const int height = 6 + (band * 7 % 17);
        painter.fillRect(band, 26 - height, 1, height, band % 12 == 0 ? QColor(0xe8, 0xc2, 0x3c) : QColor(0x3f, 0xbf, 0x6a));
    }
    return picture;
}

}  // namespace

static shots::Register shot("mainwindow", [] {
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    {
        TSettings recent("Recent");
        recent.writeString("0", "/home/user/Music/Etude in C.mid");
        recent.writeString("1", "/home/user/Music/Etude in C.wav");
        recent.writeString("2", "/home/user/Music/Sonatina, first movement.mp3");
    }
    auto* window = new TMainWindow(nullptr);
    MainWindow = window;
    Application::setMainWindowServices(window);
    window->equalizerPicture()->setPixmap(equalizerThumbnail());
    window->resize(720, 220);
    window->show();
    Application::showStatusTip(QStringLiteral("Open Audio, MIDI or Note Editor file"));
    return window;
});
