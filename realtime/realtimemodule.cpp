#include "realtime/realtimemodule.h"

#include "realtime/formrealtime.h"

TRealTimeModule RealTimeModule;

bool TRealTimeModule::init()
{
    return false;
}

void TRealTimeModule::store() {}

void TRealTimeModule::startRealtime(std::function<void(int)> callback)
{
    if (FormRealTime)
        FormRealTime->show();
    if (callback)
        callback(0);
}
