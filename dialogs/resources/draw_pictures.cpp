// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the options dialog's pictures (not part of the build; run by hand
// when a picture changes, from this folder):
//   g++ -std=c++17 -fPIC draw_pictures.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/draw_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/draw_pictures
// NotesHB.png and NotesBBb.png (100 x 90): A, the note a semitone above it
// and B natural on a small treble staff, named as the program names them
// (model/names.h, the sharp names the equalizer shows): "A B H" (B flat
// called B, B natural called H) and "A A# B"; options.png
// (24 x 24) and options@2x.png: the options window's fallback icon, three
// sliders.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// Staff lines at y = top + 6k, k = 0..4 (top line F5, bottom line E4).
constexpr double kTop = 14, kGap = 6;

double noteY(int stepsAboveE4) { return kTop + 4 * kGap - stepsAboveE4 * kGap / 2; }

void drawNote(QPainter& p, double x, int steps, const QString& accidental, const QString& name)
{
    const double y = noteY(steps);
    p.save();
    p.translate(x, y);
    p.rotate(-20);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(-4, -2.8, 8, 5.6));
    p.restore();
    p.drawLine(QPointF(x + 3.6, y - 1), QPointF(x + 3.6, y - 20));
    if (!accidental.isEmpty()) {
        QFont f("DejaVu Sans", 1);
        f.setPixelSize(15);
        p.setFont(f);
        p.drawText(QRectF(x - 17, y - 10, 11, 18), Qt::AlignCenter, accidental);
    }
    QFont f("DejaVu Sans", 10, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(x - 14, 62, 28, 20), Qt::AlignCenter, name);
}

void drawNaming(const QString& file, const QStringList& names, const QStringList& accidentals)
{
    QImage image(100, 90, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 5; ++k)
        p.drawLine(QPointF(2, kTop + k * kGap), QPointF(98, kTop + k * kGap));
    // A4 is two steps above G4, i.e. 3 steps above E4; B4 is 4.
    drawNote(p, 22, 3, QString(), names[0]);
    drawNote(p, 54, accidentals[1] == "b" ? 4 : 3, accidentals[1] == "b" ? QStringLiteral("\u266D") : QStringLiteral("\u266F"), names[1]);
    drawNote(p, 84, 4, accidentals[2], names[2]);
    p.end();
    image.save(file);
}

void drawIcon(const QString& file, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    const QColor track(0x55, 0x5b, 0x66), knob(0x2f, 0x7d, 0xd1);
    const double knobs[3] = {8, 16, 11};
    for (int i = 0; i < 3; ++i) {
        const double y = 5 + i * 7;
        p.setPen(QPen(track, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, y), QPointF(21, y));
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(knob);
        p.drawEllipse(QPointF(knobs[i], y), 3, 3);
    }
    p.end();
    image.save(file);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    drawNaming("NotesHB.png", {"A", "B", "H"}, {"", "b", "\u266E"});
    drawNaming("NotesBBb.png", {"A", "A#", "B"}, {"", "#", ""});
    drawIcon("options.png", 24);
    drawIcon("options@2x.png", 48);
    return 0;
}
