// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of the latency calibration while the user taps: the click track
// plays on the headless output and a scripted clock places the taps.
#include "dialogs/latencyform.h"

#include "model/options.h"
#include "tests/screenshots/shots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

static shots::Register shot("latency", [] {
    Data::Options.audioOutputDevice = "Virtual Output";
    auto* form = new TLatencyForm();
    static std::int64_t position = 0;
    form->setPositionSource([] { return position; });
    form->init(TLatencyForm::CalibrateWave);
    form->show();
    form->findChild<QPushButton*>("StartBtn")->click();
    for (int k = 1; k <= 5; ++k) {
        position = 700 * k + 83;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(form, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(form, &release);
    }
    return form;
});

}  // namespace
