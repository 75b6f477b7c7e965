#pragma once
// The data logger: live start and stop, the sample channels, the live-values broadcast, log files
// and log charts.

#include "live/LogCharts.h"
#include "shell/Kvelobroadcaster.h"

class QObject;
class QWidget;
class TRXTX;
class TabGrid;
class Table;
namespace platform { class Chart; }

// Shared text constants of the log chart.
inline const QString AllSeriesMark = QStringLiteral("*****");

class TKveloLog : public TBusListener {
public:
    // Registers itself with the bus (the third listener).
    TKveloLog(QObject* Owner, TKveloBroadcaster* Broadcaster, TRXTX* Rxtx, TabGrid* O2Grid);
    ~TKveloLog() override;

    void Dispatch(BusMessage* Message) override;
    void InitCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox);
    // Data log files.
    void SaveLog(const QString& FileName);
    void OpenLog(const QString& FileName);

    TKveloBroadcaster* Broadcaster;
    TRXTX* Rxtx;
    TabGrid* O2Grid;

    // ---- log charts: drawing side ---------------------------------------------------------------
    // Styles both charts, makes the series and their toggle buttons, takes ChartLog's presses.
    void InitLogCharts(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox);
    // The double tap on ChartLog: the last press as a point for the settings model.
    void PickChartPoint();
    // The press on ChartLog that a double tap picks.
    void ChartLogMouseDown(double X, double Y);
    TLogCharts Charts;
    // ---- end of log charts --------------------------------------------------------------------
};
