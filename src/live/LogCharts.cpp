/*
 * Draws a recorded log on two charts and turns a press on the first chart into a picked point.
 * Init must come first: it styles both charts, adds each Styles entry to the chart its OnO2Chart
 * flag names, keeps each series' chart index in Index_, and makes the toggle buttons. Fill clears
 * the series, redraws them from the rows and stores the record length in Samples.
 * ChartLogMouseDown stores the press and sets the tooltip, and PickChartPoint later reads that
 * stored press.
 */
#include "live/LogCharts.h"

#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "platform/NumberFormat.h"
#include "settings/Table.h"

#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

// The order must follow SeriesId, because Index_ and ChartOf index this array by it. Only O2Volts
// and O2smVolts go to ChartO2; O2Log and O2smLog stay on ChartLog.
const std::array<TLogCharts::SeriesStyle, TLogCharts::SeriesCount> TLogCharts::Styles = {{
    {"MAF", "MAF", false, 0xFF4466A3, true},
    {"TPS", "TPS", false, 0xFF9000FF, false},
    {"Converter", "Converter", false, 0xFFFF8000, false},
    {"Tab", "Tab", false, 0xFFB00000, false},
    {"Marker", "Marker", false, 0xFFFF0000, false},
    {"Enrichment", "Enrichment", false, 0xFFFFFF00, false},
    {"RPM/100", "RPM", false, 0xFFA8D3FF, false},
    {"O2", "O2", false, 0xFF01D10C, true},
    {"O2", "O2", true, 0xFF01D10C, true},
    {"Corr", "Corr", false, 0xFFBADCC0, false},
    {"IAT", "IAT", false, 0xFFEC9FE4, false},
    {"ECT", "ECT", false, 0xFFED8481, false},
    {"O2SM", "O2SM", false, 0xFF86E89C, true},
    {"O2SM", "O2SM", true, 0xFF86E89C, true},
    {"LogCorr", "LogCorr", false, 0xFFC9A5A8, true},
}};

namespace {
using Axis = platform::Chart::Axis;

constexpr uint32_t kBackground = 0xFF000000;
constexpr uint32_t kText = 0xFFC0C0C0;
constexpr uint32_t kLines = 0xFF808080;

void StyleChart(platform::Chart* chart)
{
    chart->SetTheme(kBackground, kText, kLines);
    chart->SetTimeLabels(true);
    chart->SetAutomatic(Axis::Left, true);
    chart->SetAutomatic(Axis::Bottom, true);
}
}  // namespace

platform::Chart* TLogCharts::ChartOf(int Series) const
{
    return Styles[static_cast<size_t>(Series)].OnO2Chart ? ChartO2 : ChartLog;
}

void TLogCharts::Init(platform::Chart* ChartLog_, platform::Chart* ChartO2_, Table* Settings, QWidget* ButtonBox)
{
    ChartLog = ChartLog_;
    ChartO2 = ChartO2_;
    SettingsTable = Settings;
    Samples = 0;
    SeriesButtons.clear();
    if (!ChartLog || !ChartO2) return;  // a logger without charts records and draws nothing
    StyleChart(ChartLog);
    StyleChart(ChartO2);
    ChartLog->SetAxisTitle(Axis::Left, QString(), kText, 12);
    ChartLog->SetLegendVisible(false);
    ChartO2->SetAxisTitle(Axis::Left, SeriesTitleO2, kText, 12);
    // Before the first drawing: a minute of time, 0..100 and 0..5 V.
    ChartLog->SetAxisRange(Axis::Bottom, 0, 60000);
    ChartO2->SetAxisRange(Axis::Bottom, 0, 60000);
    ChartLog->SetAxisRange(Axis::Left, 0, 100);
    ChartO2->SetAxisRange(Axis::Left, 0, 5);
    // ChartLog leaves the room of ChartO2's axis title, so both time axes line up.
    ChartLog->SetMargins(4 + 11, 4, 6, 30);
    ChartO2->SetMargins(4, 4, 6, 4);

    // ChartLog's series first (its indexes 0..12), then ChartO2's two.
    int logIndex = 0, o2Index = 0;
    // logIndex counts only ChartLog entries, so it falls behind SeriesId after the skipped
    // O2Volts. CorrLog (9) gets logIndex 8, and LogCorrLog (14) gets 12.
    for (int s = 0; s < SeriesCount; ++s) {
        const SeriesStyle& style = Styles[static_cast<size_t>(s)];
        if (style.OnO2Chart) continue;
        Index_[static_cast<size_t>(s)] = ChartLog->AddLineSeries(QString::fromLatin1(style.Title), style.Colour, 2);
        ChartLog->SetLegendText(logIndex, QString::fromLatin1(style.Legend));
        ChartLog->SetSeriesActive(logIndex, style.ActiveAtStart);
        ChartLog->SetMarkers(logIndex, false, 6);
        ++logIndex;
    }
    for (int s = 0; s < SeriesCount; ++s) {
        const SeriesStyle& style = Styles[static_cast<size_t>(s)];
        if (!style.OnO2Chart) continue;
        Index_[static_cast<size_t>(s)] = ChartO2->AddLineSeries(QString::fromLatin1(style.Title), style.Colour, 2);
        ChartO2->SetLegendText(o2Index, QString::fromLatin1(style.Legend));
        ChartO2->SetSeriesActive(o2Index++, style.ActiveAtStart);
    }

    // The toggle buttons, one per ChartLog series in its order, then the markers button.
    QWidget* box = ButtonBox;
    // Inside a scroll area, the buttons go on its content widget, which is made here when the area
    // has none.
    if (auto* scroll = qobject_cast<QScrollArea*>(ButtonBox)) {
        if (!scroll->widget()) {
            auto* content = new QWidget();
            content->setObjectName(QStringLiteral("Log_VScrlBoxContent"));
            scroll->setWidget(content);
        }
        box = scroll->widget();
        // The box takes the scroll area's width. Its content draws no background of its own:
        // the panel around it fades in with an opacity effect, and Qt leaves a child that fills
        // its own background out of the faded picture.
        scroll->setWidgetResizable(true);
        box->setAutoFillBackground(false);
    }
    const int x = box ? 5 : 0;
    // There are fourteen passes: i 0..12 make the series buttons and i 13 makes the markers
    // button. Each button is 25 pixels high on a 33-pixel pitch from y 8. The markers button ends
    // at 462, and the minimum height of 470 leaves 8 pixels below it.
    for (int i = 0; i <= LogSeriesCount; ++i) {
        auto* b = new QPushButton(box);
        const bool marks = i == LogSeriesCount;
        b->setObjectName(marks ? QStringLiteral("AllSeriesMark_btn") : QStringLiteral("Series%1_btn").arg(i));
        b->setText(marks ? AllSeriesMark : ChartLog->SeriesName(i));
        b->setCheckable(true);
        // Series buttons start pressed and the markers button starts off. A series that is
        // inactive at start keeps its button hidden, so only MAF, O2, O2SM, LogCorr and the
        // markers show.
        b->setChecked(!marks);
        b->setGeometry(x, 33 * i + 8, 70, 25);
        // Tag holds the ChartLog index that SeriesToggleClick switches. The markers button is told
        // apart by its text, not by its Tag of 0.
        b->setProperty("Tag", marks ? 0 : i);
        b->setProperty("StyleLookup", QStringLiteral("listitembutton"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setVisible(marks || ChartLog->SeriesActive(i));
        QObject::connect(b, &QPushButton::clicked, b, [this, b] { SeriesToggleClick(b); });
        SeriesButtons.push_back(b);
    }
    if (box) box->setMinimumHeight(33 * LogSeriesCount + 8 + 25 + 8);
}

double TLogCharts::TimeOf(int32_t Sample)
{
    // Whole hours, minutes, seconds and milliseconds of a day at 50 samples a second.
    const int64_t i = Sample;
    // For example, sample 183051 gives h 1, m 1, s 1 and ms 20, which makes 3661020. For any
    // sample, the sum comes to Sample times 20.
    const int64_t h = i / 180000, m = (i % 180000) / 3000, s = (i % 3000) / 50, ms = (i % 50) * 20;
    return static_cast<double>(((h * 60 + m) * 60 + s) * 1000 + ms);
}

// Tenths of a degree become degrees at one decimal, so 457 gives 45.7.
double TLogCharts::ConverterValue(int32_t TpsAngle) { return platform::RoundHalfEven(TpsAngle / 10.0, 1); }

// 128 maps to zero, 256 gives 100 and 0 gives -100.
double TLogCharts::EnrichmentValue(int32_t Enrichment) { return platform::RoundHalfEven((Enrichment - 128) / 1.28, 0); }

// The 8-bit reading goes onto a 5 V scale at two decimals: 128 gives 2.5 and 255 gives 4.98.
double TLogCharts::Volts(int32_t O2) { return platform::RoundHalfEven(O2 * 5.0 / 256.0, 2); }

void TLogCharts::Fill(const std::vector<TLogChartSample>& Rows, int32_t N)
{
    if (!ChartLog || !ChartO2) return;
    ChartLog->BeginUpdate();
    ChartO2->BeginUpdate();
    // Whatever a point adds, the charts are closed again.
    struct Closer {
        TLogCharts* self;
        ~Closer()
        {
            self->ChartO2->EndUpdate();
            self->ChartLog->EndUpdate();
        }
    } closer{this};
    ChartO2->ClearSeries(IndexOf(O2Volts));
    ChartO2->ClearSeries(IndexOf(O2smVolts));
    // Every ChartLog series is emptied, but the loop below adds no points to MafLog, O2Log or
    // O2smLog.
    for (int i = 0; i < LogSeriesCount; ++i) ChartLog->ClearSeries(i);

    const auto add = [this](int series, double x, double y) { ChartOf(series)->AddPoint(IndexOf(series), x, y); };
    for (const TLogChartSample& r : Rows) {
        const double x = TimeOf(r.Index);
        NativeView = true;
        add(ConverterLog, x, ConverterValue(r.TpsAngle));
        // Any non-empty Rows turns the Converter series on, whatever its button shows.
        ChartLog->SetSeriesActive(IndexOf(ConverterLog), true);
        add(TpsLog, x, r.Tps);
        // Tab plots the settings table's value at this sample's MAF and TPS, or 0 when there is no
        // table.
        add(TabLog, x, SettingsTable ? SettingsTable->TabValueAt(r.Maf, r.Tps) : 0);
        add(MarkerLog, x, r.Marker);
        add(EnrichmentLog, x, EnrichmentValue(r.Enrichment));
        // An RPM of 0 is drawn as 0. Other values pass through RpmChartValue and are rounded to
        // whole numbers.
        add(RpmLog, x, r.Rpm == 0 ? 0.0 : platform::RoundHalfEven(RpmChartValue(r.Rpm), 0));
        add(O2Volts, x, Volts(r.O2));
        add(CorrLog, x, r.Corr);
        add(IatLog, x, r.Iat);
        add(EctLog, x, r.Ect);
        add(O2smVolts, x, Volts(r.O2sm));
        add(LogCorrLog, x, r.LogCorr);
    }
    // Samples is the record length N, not the row count; the press handler measures its last-20
    // cut-off against it.
    Samples = N;
}

void TLogCharts::SeriesToggleClick(QAbstractButton* Sender)
{
    if (!Sender || !ChartLog) return;
    if (Sender->text() != AllSeriesMark) {
        const int series = Sender->property("Tag").toInt();
        if (series >= 0 && series < LogSeriesCount) ChartLog->SetSeriesActive(series, Sender->isChecked());
        return;
    }
    // The markers button sets point markers of size 6 on every ChartLog series, following its own
    // checked state.
    for (int i = 0; i < LogSeriesCount; ++i) ChartLog->SetMarkers(i, Sender->isChecked(), 6);
}

void TLogCharts::ChartLogMouseDown(double X, double Y)
{
    if (!ChartLog) return;
    CursorX = static_cast<int32_t>(X);
    CursorY = static_cast<int32_t>(Y);
    // The point under the finger: the nearest drawn sample within a few pixels, on any series.
    int found = -1;
    for (int i = 0; i < LogSeriesCount; ++i) {
        if (!ChartLog->SeriesActive(i)) continue;
        const std::vector<QPointF>& data = ChartLog->Data(i);
        const double x = ChartLog->PixelToX(X);
        const auto at = std::lower_bound(data.begin(), data.end(), x, [](const QPointF& p, double v) { return p.x() < v; });
        // The nearer of the two points around the finger, when it lies within a few pixels.
        double best = 1e9;
        int nearest = -1;
        // This tests the first point at or after the finger and the point before it. At the
        // series' start, both are the same point.
        for (auto it : {at, at == data.begin() ? at : at - 1}) {
            if (it == data.end()) continue;
            const double dx = std::abs(ChartLog->XToPixel(it->x()) - X), dy = std::abs(ChartLog->YToPixel(it->y()) - Y);
            // A point counts when it lies within 4 pixels on both axes, and the smaller dx+dy
            // wins.
            if (dx <= 4 && dy <= 4 && dx + dy < best) {
                best = dx + dy;
                nearest = static_cast<int>(it - data.begin());
            }
        }
        // found keeps the hit of the last active series that had one. Once Samples reaches 20, the
        // last 20 indexes are left out: with Samples 100, any index above 80 is ignored.
        if (nearest >= 0 && (Samples < 20 || nearest <= Samples - 20)) found = nearest;
    }
    // A hit at index 0 gives no hint, because found must exceed 0.
    ShowHints = found > 0;
    // The hint: the time and the shown series' values at the point found.
    QString hint;
    if (ShowHints) {
        const auto k = static_cast<size_t>(found);
        for (int i = 0; i < LogSeriesCount; ++i) {
            const std::vector<QPointF>& data = ChartLog->Data(i);
            if (!ChartLog->SeriesActive(i) || k >= data.size()) continue;
            // The hint opens with the time of day of the first shown series' point. It then adds a
            // name and value line for each active series at index k.
            if (hint.isEmpty()) hint = platform::chartmath::TimeOfDayText(data[k].x());
            hint += QStringLiteral("\n%1: %2").arg(ChartLog->SeriesName(i)).arg(data[k].y());
        }
    }
    ChartLog->setToolTip(hint);
}

std::optional<TLogPick> TLogCharts::PickChartPoint()
{
    if (!ChartLog) return std::nullopt;
    // The pick reads the MAF series, which a drawing pass leaves empty: nothing to pick then.
    const std::vector<QPointF>& maf = ChartLog->Data(IndexOf(MafLog));
    if (maf.size() < 2) return std::nullopt;
    const double pxMin = ChartLog->XToPixel(ChartLog->AxisMin(Axis::Bottom));
    const double pxMax = ChartLog->XToPixel(ChartLog->AxisMax(Axis::Bottom));
    const double pyMin = ChartLog->YToPixel(ChartLog->AxisMin(Axis::Left));
    const double pyMax = ChartLog->YToPixel(ChartLog->AxisMax(Axis::Left));
    // The test takes pyMax as the plot's top edge, which has the smaller pixel y.
    if (CursorX < pxMin || CursorX > pxMax || CursorY < pyMax || CursorY > pyMin) return std::nullopt;
    float x = static_cast<float>(ChartLog->PixelToX(CursorX));
    if (x < 0) x = 0;
    int32_t picked = static_cast<int32_t>(std::lround(ChartLog->PixelToY(CursorY)));
    // The press is used up once it lies in the plot, even when no sample is found below it.
    CursorX = 0;
    size_t taken = maf.size();
    // Each pair splits at its midpoint, and x goes to the nearer point. With points at 0 and 20
    // ms, x 9 takes k and x 10 takes k+1. The first pair that holds x ends the walk, and an x past
    // the last point takes nothing.
    for (size_t k = 0; k + 1 < maf.size(); ++k) {
        const double m = (maf[k].x() + maf[k + 1].x()) / 2.0;
        if (maf[k].x() <= x && x < m) taken = k;
        else if (m <= x && x <= maf[k + 1].x()) taken = k + 1;
        if (taken != maf.size()) break;
    }
    if (taken == maf.size()) return std::nullopt;
    // The MAF y is truncated and the picked y is rounded; both are then clamped to 0..255.
    int32_t mafValue = static_cast<int32_t>(maf[taken].y());
    picked = std::clamp(picked, 0, 255);
    mafValue = std::clamp(mafValue, 0, 255);
    const std::vector<QPointF>& tps = ChartLog->Data(IndexOf(TpsLog));
    const int32_t tpsValue = taken < tps.size() ? static_cast<int32_t>(tps[taken].y()) : 0;
    return TLogPick{mafValue, picked, tpsValue};
}
