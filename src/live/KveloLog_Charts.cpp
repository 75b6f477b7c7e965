// The logger's log charts: set-up, the press and the double-tap pick on ChartLog.
#include "live/KveloLog.h"

#include "platform/Chart.h"

void TKveloLog::InitLogCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox)
{
    Charts.Init(ChartLog, ChartO2, Settings, ButtonBox);
    if (ChartLog)
        ChartLog->OnMouseDown = [this](platform::Chart::MouseButton, double X, double Y) { ChartLogMouseDown(X, Y); };
}

void TKveloLog::ChartLogMouseDown(double X, double Y) { Charts.ChartLogMouseDown(X, Y); }

void TKveloLog::PickChartPoint()
{
    if (Charts.PickChartPoint()) DrawWindow(ViewStep);
}
