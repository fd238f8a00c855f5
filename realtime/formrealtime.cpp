#include "realtime/formrealtime.h"

TFormRealTime* FormRealTime = nullptr;

TFormRealTime::TFormRealTime(QWidget* parent) : QDialog(parent)
{
    setObjectName("TFormRealTime");
}
