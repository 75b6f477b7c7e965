#pragma once
// The log charts' drawing side: ChartLog with thirteen series of the logged quantities over time,
// ChartO2 with the O2 reading and its smoothed form in volts, a toggle button per ChartLog series
// plus the "*****" markers button, and the double-tap pick of a point on ChartLog.
//
// The logger hands the samples to draw as plain rows (only the samples a drawing pass shows, so
// no channel is copied whole and no lock is held while the charts draw).

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QAbstractButton;
class QPushButton;
class QWidget;
class Table;
namespace platform { class Chart; }

// A point picked on ChartLog for the settings model: the MAF value of the sample under the
// finger, the value picked on the left axis and the sample's TPS value, each 0..255.
struct TLogPick {
    int32_t Maf = 0, Picked = 0, Tps = 0;
};

// One drawn sample: its index in the record and the channel values the charts show.
struct TLogChartSample {
    int32_t Index = 0;
    int32_t TpsAngle = 0;  // raw channel, tenths of a degree
    int32_t Tps = 0, Marker = 0, Enrichment = 0, Maf = 0, Rpm = 0, O2 = 0, Corr = 0, Iat = 0, Ect = 0, O2sm = 0,
            LogCorr = 0;
};

class TLogCharts {
public:
    // The fifteen series, in this order.
    enum SeriesId : int {
        MafLog, TpsLog, ConverterLog, TabLog, MarkerLog, EnrichmentLog, RpmLog, O2Log, O2Volts, CorrLog, IatLog,
        EctLog, O2smLog, O2smVolts, LogCorrLog, SeriesCount
    };
    struct SeriesStyle {
        const char* Title;
        const char* Legend;  // the series' text in its chart's legend
        bool OnO2Chart;
        uint32_t Colour;
        bool ActiveAtStart;
    };
    static const std::array<SeriesStyle, SeriesCount> Styles;
    static constexpr int LogSeriesCount = 13;

    // Styles both charts, creates the series and the toggle buttons in ButtonBox (a scroll area's
    // content or any widget). Charts and box are not owned.
    void Init(platform::Chart* ChartLog, platform::Chart* ChartO2, Table* Settings, QWidget* ButtonBox);

    // Refills every filled series from the samples, N being the record's length.
    void Fill(const std::vector<TLogChartSample>& Samples, int32_t N);

    // The X value of sample i: milliseconds of the day, 50 samples a second.
    static double TimeOf(int32_t Sample);
    // The drawn values.
    static double ConverterValue(int32_t TpsAngle);
    static double EnrichmentValue(int32_t Enrichment);
    static double Volts(int32_t O2);
    static int32_t RpmChartValue(int32_t Rpm) { return Rpm; }

    // A toggle button's click: its series on or off, or (the "*****" button) every ChartLog
    // series' point markers.
    void SeriesToggleClick(QAbstractButton* Sender);
    // The press on ChartLog that a double tap picks (the logger asks only while it has data).
    void ChartLogMouseDown(double X, double Y);
    // Turns the last press into a point for the settings model; nothing when the press lies
    // outside the plot or no point of the MAF series is under it.
    std::optional<TLogPick> PickChartPoint();

    // Where series s lives: its chart and its index there.
    platform::Chart* ChartOf(int Series) const;
    int IndexOf(int Series) const { return Index_[static_cast<size_t>(Series)]; }

    platform::Chart* ChartLog = nullptr;
    platform::Chart* ChartO2 = nullptr;
    Table* SettingsTable = nullptr;
    std::vector<QPushButton*> SeriesButtons;
    int32_t CursorX = 0, CursorY = 0;
    int32_t Samples = 0;
    bool ShowHints = false;
    bool NativeView = true;

private:
    std::array<int, SeriesCount> Index_{};
};
