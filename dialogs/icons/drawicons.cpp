// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the dialogs' own icons (kept as PNG files beside this source and
// compiled into the program through dialogs/*.qrc). Not part of the build;
// run again after changing a drawing:
//   g++ -std=c++17 -fPIC drawicons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/drawicons
//   QT_QPA_PLATFORM=offscreen /tmp/drawicons dialogs/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The composition analysis: ranked bars of how well each key fits, beside a
// quaver. Drawn on a 24-unit grid, scaled to the image size.
QImage compositionAnalysis(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);

    // Frame of the table.
    p.setPen(QPen(QColor(70, 90, 120), 1.0));
    p.setBrush(QColor(250, 252, 255));
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 2, 2);

    // Fit bars, best first.
    const double lengths[3] = {12.0, 8.0, 5.0};
    for (int i = 0; i < 3; ++i) {
        const QRectF bar(4, 6 + i * 4.5, lengths[i], 3);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(60, 130, 220) : QColor(155, 205, 255));
        p.drawRect(bar);
    }

    // A quaver at the right.
    p.setPen(QPen(QColor(30, 30, 40), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20.0, 6.0), QPointF(20.0, 15.5));
    QPainterPath flag;
    flag.moveTo(20.0, 6.0);
    flag.cubicTo(21.5, 8.0, 22.5, 8.5, 21.5, 11.0);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 40));
    p.save();
    p.translate(18.3, 16.2);
    p.rotate(-25);
    p.drawEllipse(QRectF(-2.1, -1.4, 4.2, 2.8));
    p.restore();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = compositionAnalysis(24).save(dir + "/compositionanalysis24.png");
    ok = compositionAnalysis(48).save(dir + "/compositionanalysis48.png") && ok;
    return ok ? 0 : 1;
}
