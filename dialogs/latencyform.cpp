#include "dialogs/latencyform.h"

TLatencyForm* LatencyForm = nullptr;

TLatencyForm::TLatencyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TLatencyForm");
}
