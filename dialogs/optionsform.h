// The general options dialog. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TOptionsForm* Options;

namespace OptionsManager {

// The tab the dialog opens on.
enum EPages { TabGeneral = 0, TabProcessing = 1, TabDevices = 2, TabMisc = 3 };

// Runs the one dialog on the tab; true when it was closed with OK.
bool showModal(EPages page);

}  // namespace OptionsManager
