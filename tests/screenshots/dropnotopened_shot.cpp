// SPDX-License-Identifier: GPL-3.0-or-later
// What a drop of several files says about those that did not open: a
// folder, random bytes under an audio file's name, a preset file and a file
// gone meanwhile, as MDIFactory::openDropped words it.
#include <QDir>
#include <QMessageBox>

#include "app/mdifactory.h"
#include "foundation/uiseams.h"
#include "model/algdat.h"
#include "tests/screenshots/shots.h"
#include "tests/support/test_env.h"
#include "tests/support/test_util.h"

static shots::Register shot("drop-not-opened", [] {
    const std::string dir = ruvo::test::processDir() + "Dropped/";
    QDir().mkpath(QString::fromStdString(dir + "Rehearsal"));
    ruvo::test::writeFile(dir + "junk.wav", std::string(4096, '\x5a'));
    halgdat().writeToXMLFile(dir + "Piano.rvset");
    const std::vector<hfilename> files = {hfilename(dir + "Rehearsal"), hfilename(dir + "junk.wav"),
                                          hfilename(dir + "Piano.rvset"), hfilename(dir + "gone.mid")};
    ui::MessageRequest said;
    const ui::MessageHandler asking = ui::setMessageHandler([&said](const ui::MessageRequest& request) {
        said = request;
        return int(QMessageBox::Ok);
    });
    MDIFactory::openDropped(files, nullptr);
    ui::setMessageHandler(asking);
    auto* box = new QMessageBox(said.icon, said.title, said.text, QMessageBox::Ok);
    box->show();
    return box;
});
