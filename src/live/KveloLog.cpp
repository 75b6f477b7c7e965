#include "live/KveloLog.h"

TKveloLog::TKveloLog(QObject*, TKveloBroadcaster* Broadcaster_, TRXTX* Rxtx_, TabGrid* O2Grid_)
    : Broadcaster(Broadcaster_), Rxtx(Rxtx_), O2Grid(O2Grid_)
{
    Broadcaster->AddListener(this);
}

TKveloLog::~TKveloLog() = default;

void TKveloLog::Dispatch(BusMessage*) {}

void TKveloLog::InitCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox)
{
    InitLogCharts(ChartLog, ChartO2, Settings, ButtonBox);
}

void TKveloLog::SaveLog(const QString&) {}

void TKveloLog::OpenLog(const QString&) {}
