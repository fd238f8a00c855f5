// The parts of TGenUtil that need the document windows.
#include <QMessageBox>

#include "app/documents.h"
#include "app/mdichild.h"
#include "app/mdimanager.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "model/options.h"

bool TGenUtil::canReopenWave()
{
    TMDIChild* open = RUVOState ? RUVOState->findWavWindow() : nullptr;
    if (!open)
        return true;
    if (!Data::Options.askToClosePreviousWave)
        return open->close();
    QWidget* parent = nullptr;
    if (TMDIChild::mManager && TMDIChild::mManager->getMainWindow())
        parent = qobject_cast<QWidget*>(TMDIChild::mManager->getMainWindow()->asEventFilter());
    const int answer = ui::question(
        parent, QString(),
        QLL("Only one Audio file may be opened at a time. Would you like to close previous Audio file?", 10153),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    return open->close();
}
