// The logger's log charts: set-up, the press and the double-tap pick on ChartLog.
#include "live/KveloLog.h"

#include "platform/Chart.h"
#include "settings/Table.h"

void TKveloLog::InitLogCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox)
{
    Charts.Init(ChartLog, ChartO2, Settings, ButtonBox);
    if (ChartLog)
        ChartLog->OnMouseDown = [this](platform::Chart::MouseButton, double X, double Y) { ChartLogMouseDown(X, Y); };
}

void TKveloLog::ChartLogMouseDown(double X, double Y)
{
    // HasData is atomic because the reader thread also sets it; a press before any data is drawn
    // is ignored.
    if (HasData) Charts.ChartLogMouseDown(X, Y);
}

void TKveloLog::PickChartPoint()
{
    if (!HasData) return;
    const std::optional<TLogPick> pick = Charts.PickChartPoint();
    if (!pick) return;
    PassPointToTable(pick->Maf, pick->Picked, pick->Tps);
    // DrawWindow does nothing while Recording, so a pick during live data reaches the settings
    // model but leaves the charts as they are.
    DrawWindow(ViewStep);
}

void TKveloLog::PassPointToTable(int32_t MafValue, int32_t PickedValue, int32_t TpsValue)
{
    // Without a settings model the picked point is dropped.
    if (SettingsTable) SettingsTable->ApplyLogPoint(MafValue, PickedValue, TpsValue, 1);
}
