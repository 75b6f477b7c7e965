// The log charts: series and toggle buttons after the set-up, the series built from the drawn
// samples (times and values), the toggles, the markers button, the press and the pick.
#include "live/LogCharts.h"
#include "live/KveloLog.h"
#include "live/SampleChannel.h"
#include "common/Kvelobroadcaster.h"
#include "platform/Chart.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using platform::Chart;

// Each test gets fresh charts of the given sizes, with the toggle buttons built into the scroll
// area.
struct LogCharts : ::testing::Test {
    void SetUp() override
    {
        log.resize(394, 360);
        o2.resize(394, 200);
        charts.Init(&log, &o2, nullptr, &box);
    }
    // Lists the chart's series names in series order, so that order and names can be compared at
    // once.
    QStringList Titles(Chart& c) const
    {
        QStringList t;
        for (int i = 0; i < c.SeriesCount(); ++i) t << c.SeriesName(i);
        return t;
    }
    // A sample with only its index set, leaving every value at its default.
    static TLogChartSample Sample(int index)
    {
        TLogChartSample s;
        s.Index = index;
        return s;
    }
    Chart log, o2;
    QScrollArea box;
    TLogCharts charts;
};

TEST_F(LogCharts, SetUpMakesThirteenAndTwoSeriesWithTheButtonsOfTheActiveOnes)
{
    EXPECT_EQ(Titles(log), QStringList({"MAF", "TPS", "Converter", "Tab", "Marker", "Enrichment", "RPM/100", "O2", "Corr",
                                        "IAT", "ECT", "O2SM", "LogCorr"}));
    EXPECT_EQ(Titles(o2), QStringList({"O2", "O2SM"}));
    EXPECT_EQ(log.SeriesColour(2), 0xFFFF8000u);
    EXPECT_EQ(o2.SeriesColour(1), 0xFF86E89Cu);
    EXPECT_EQ(o2.AxisTitle(Chart::Axis::Left), "O2");

    // Thirteen series buttons, one per log series in series order, then the markers button last.
    ASSERT_EQ(charts.SeriesButtons.size(), 14u);
    QStringList shown;
    for (int i = 0; i < 13; ++i) {
        QPushButton* b = charts.SeriesButtons[static_cast<size_t>(i)];
        EXPECT_EQ(b->text(), log.SeriesName(i));
        // The buttons are stacked 33 px apart from y = 8, so button i sits at 33 * i + 8.
        EXPECT_EQ(b->geometry(), QRect(5, 33 * i + 8, 70, 25));
        // Every series button starts checked, including the hidden ones.
        EXPECT_TRUE(b->isChecked());
        // A button is shown only for a series the set-up left active.
        EXPECT_EQ(b->isVisibleTo(box.widget()), log.SeriesActive(i));
        if (log.SeriesActive(i)) shown << b->text();
    }
    EXPECT_EQ(shown, QStringList({"MAF", "O2", "O2SM", "LogCorr"}));
    QPushButton* marks = charts.SeriesButtons.back();
    EXPECT_EQ(marks->text(), "*****");
    // The markers button takes the fourteenth slot: 33 * 13 + 8 = 437.
    EXPECT_EQ(marks->y(), 437);
    EXPECT_FALSE(marks->isChecked());
    EXPECT_TRUE(marks->isVisibleTo(box.widget()));
}

TEST_F(LogCharts, SamplesBecomePointsAtTheirTimeOfDayInTheChartsUnits)
{
    const struct {
        int32_t sample;
        double ms;
    } times[] = {{0, 0}, {1, 20}, {51, 1020}, {3000, 60000}, {180000, 3600000}, {4319999, 86399980}};
    // One sample is 20 ms of the day. For example, sample 51 is 51 * 20 = 1020 ms, and sample
    // 4319999 is 86399980 ms, the last step before 24 hours.
    for (const auto& t : times) EXPECT_EQ(TLogCharts::TimeOf(t.sample), t.ms) << t.sample;

    TLogChartSample s = Sample(51);
    s.TpsAngle = 455;
    s.Tps = 77;
    s.Marker = 1;
    s.Enrichment = 0;
    s.Rpm = 3000;
    s.O2 = 255;
    s.Corr = -3;
    s.Iat = 21;
    s.Ect = 90;
    s.O2sm = 128;
    s.LogCorr = 7;
    TLogChartSample t = Sample(52);
    t.Enrichment = 128;
    t.O2 = 128;
    charts.Fill({s, t}, 200);

    // Reads the y value of one point of one series.
    const auto y = [](Chart& c, int series, int point) { return c.Data(series).at(static_cast<size_t>(point)).y(); };
    EXPECT_EQ(log.Data(2).at(0).x(), 1020);
    // A TpsAngle of 455 is plotted as 45.5.
    EXPECT_EQ(y(log, 2, 0), 45.5);   // Converter: degrees
    EXPECT_EQ(y(log, 1, 0), 77);     // TPS
    EXPECT_EQ(y(log, 3, 0), 0);      // Tab
    EXPECT_EQ(y(log, 4, 0), 1);      // Marker
    // An enrichment of 0 is plotted at -100 and 128 at 0, so 128 is the zero line.
    EXPECT_EQ(y(log, 5, 0), -100);   // Enrichment 0
    EXPECT_EQ(y(log, 5, 1), 0);      // Enrichment 128
    EXPECT_EQ(y(log, 6, 0), 3000);   // RPM unchanged
    // O2 of 255 is plotted as 4.98 and 128 as 2.5, on the O2 chart rather than the log chart.
    EXPECT_EQ(y(o2, 0, 0), 4.98);    // O2 255
    EXPECT_EQ(y(o2, 0, 1), 2.5);     // O2 128
    EXPECT_EQ(y(o2, 1, 0), 2.5);     // O2SM 128
    EXPECT_EQ(y(log, 8, 0), -3);     // Corr
    EXPECT_EQ(y(log, 9, 0), 21);     // IAT
    EXPECT_EQ(y(log, 10, 0), 90);    // ECT
    EXPECT_EQ(y(log, 12, 0), 7);     // LogCorr
    // Fill leaves MAF, O2 and O2SM on the log chart empty, since the O2 values go to the other
    // chart.
    for (int never : {0, 7, 11}) EXPECT_EQ(log.PointCount(never), 0) << never;
    EXPECT_TRUE(log.SeriesActive(2)) << "a drawing shows Converter although its button stays hidden";
    EXPECT_FALSE(charts.SeriesButtons[2]->isVisibleTo(box.widget()));

    // A second drawing replaces the content.
    charts.Fill({Sample(0)}, 200);
    // The second Fill has one sample, so one point per series shows the old points are gone.
    EXPECT_EQ(log.PointCount(2), 1);
    EXPECT_EQ(o2.PointCount(0), 1);
}

TEST_F(LogCharts, TogglesSwitchTheirSeriesAndTheMarksButtonEveryLogSeriesMarkers)
{
    QPushButton* logCorr = charts.SeriesButtons[12];
    // Each click flips its own series only, so two clicks restore it.
    logCorr->click();
    EXPECT_FALSE(log.SeriesActive(12));
    logCorr->click();
    EXPECT_TRUE(log.SeriesActive(12));

    QPushButton* marks = charts.SeriesButtons.back();
    // The markers button switches markers on every series of the log chart and on none of the O2
    // chart.
    marks->click();
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(log.MarkersVisible(i)) << i;
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(o2.MarkersVisible(i)) << "ChartO2 is not affected";
    marks->click();
    for (int i = 0; i < 13; ++i) EXPECT_FALSE(log.MarkersVisible(i)) << i;
}

TEST_F(LogCharts, APressIsKeptAndAPickWithoutMafPointsChangesNothing)
{
    std::vector<TLogChartSample> rows;
    for (int i = 0; i < 98; ++i) rows.push_back(Sample(i));
    charts.Fill(rows, 118);
    // Fractional press coordinates are kept truncated: 120.7 and 80.2 become 120 and 80.
    charts.ChartLogMouseDown(120.7, 80.2);
    EXPECT_EQ(charts.CursorX, 120);
    EXPECT_EQ(charts.CursorY, 80);
    // Returns false and keeps the cursor, because the MAF series has no points.
    EXPECT_FALSE(charts.PickChartPoint()) << "no drawing fills MAF, so there is nothing to pick";
    EXPECT_EQ(charts.CursorX, 120);
}

TEST_F(LogCharts, APressOnADrawnPointShowsItsValuesAsAHint)
{
    // The chart is shown before values are turned into pixel positions for the press.
    log.show();
    QApplication::processEvents();
    std::vector<TLogChartSample> rows;
    for (int i = 0; i < 98; ++i) {
        TLogChartSample s = Sample(i);
        s.TpsAngle = 100 + i;
        rows.push_back(s);
    }
    charts.Fill(rows, 118);
    // Point 50 of Converter lies at 50 * 20 = 1000 ms, with an angle of 150, plotted as 15. The
    // hint shows that time as 0:0:1:0, and LogCorr as its default of 0.
    const QPointF p = log.Data(2)[50];
    charts.ChartLogMouseDown(log.XToPixel(p.x()), log.YToPixel(p.y()));
    EXPECT_TRUE(charts.ShowHints);
    EXPECT_EQ(log.toolTip(), "0:0:1:0\nConverter: 15\nLogCorr: 0");
    // A press 40 px above the point hits no curve, which hides the hint and empties the tooltip.
    charts.ChartLogMouseDown(log.XToPixel(p.x()), log.YToPixel(p.y()) - 40);  // off the curves
    EXPECT_FALSE(charts.ShowHints);
    EXPECT_EQ(log.toolTip(), "");
}

}  // namespace

namespace {

// The logger's drawing passes: the samples of its channels on the charts.
struct LoggerCharts : ::testing::Test {
    // Same sizes as the chart tests, but the logger owns the charts here.
    void SetUp() override
    {
        log.resize(394, 360);
        o2.resize(394, 200);
        logger.InitCharts(&log, &o2, nullptr, &box);
    }
    void Record(int n)
    {
        // Converter and TPS change with the index so that the last point shows which sample was
        // taken.
        for (int i = 0; i < n; ++i) {
            TLogSample s;
            // The Converter curve is drawn from this raw angle (455 gives 45.5), not from the
            // Converter channel set below.
            s[RawChannel::TpsAngle] = 455;
            s[LogChannel::Converter] = i % 256;
            s[LogChannel::TPS] = i % 200;
            s[LogChannel::O2] = 128;
            s[LogChannel::O2SM] = 255;
            s[LogChannel::RPM] = 3000;
            logger.AppendSample(s);
        }
    }
    void Draw(int32_t start, int32_t end)
    {
        const int32_t n = static_cast<int32_t>(logger.SampleCount());
        logger.WindowStart = start;
        logger.WindowEnd = end;
        // The view step is taken from the sample count less 20: up to 859 gives step 1, 860 gives
        // step 2, and 1980 gives step 4.
        logger.SetViewStep(n - 20);
        logger.DrawWindow(logger.ViewStep);
    }
    Chart log, o2;
    QScrollArea box;
    TKveloBroadcaster bus;
    TKveloLog logger{nullptr, &bus, nullptr, nullptr};
};

TEST_F(LoggerCharts, ADrawingPassTakesEveryStepthSampleOfItsWindowFromTheChannels)
{
    const struct {
        int n, start, end;
        int points;  // on every filled series
        int32_t first, last;  // sample indexes of the first and last point
    } cases[] = {
        {117, 0, 97, 0, -1, -1},     // too short: nothing drawn
        {118, 0, 98, 98, 0, 97},     // step 1, the window ends 20 before the record's end
        {879, 0, 859, 859, 0, 858},  // n - 20 = 859: still step 1
        {880, 0, 860, 430, 0, 858},  // n - 20 = 860: step 2
        {2000, 100, 1000, 227, 96, 1000},  // step 4 (1980 / 430): from one step before the window to below one step after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The channels and the chart are cleared between cases so that points do not carry over.
        logger.ClearChannels();
        Record(c.n);
        log.ClearAllSeries();
        Draw(c.start, c.end);
        // Converter on the log chart and O2 on the O2 chart both get every drawn point.
        EXPECT_EQ(log.PointCount(2), c.points);
        EXPECT_EQ(o2.PointCount(0), c.points);
        EXPECT_EQ(logger.HasData, c.points > 0);
        if (c.points == 0) continue;
        EXPECT_EQ(log.Data(2).front().x(), TLogCharts::TimeOf(c.first));
        EXPECT_EQ(log.Data(2).back().x(), TLogCharts::TimeOf(c.last));
        EXPECT_EQ(log.Data(2).back().y(), 45.5) << "Converter shows the raw throttle angle in degrees";
        // TPS was recorded as index % 200, so sample 1000 shows 0.
        EXPECT_EQ(log.Data(1).back().y(), c.last % 200) << "TPS";
        EXPECT_EQ(log.Data(6).back().y(), 3000) << "RPM";
        EXPECT_EQ(o2.Data(0).back().y(), 2.5);
        EXPECT_EQ(o2.Data(1).back().y(), 4.98);
    }
}

TEST_F(LoggerCharts, NothingIsDrawnWhileRecordingAndADoubleTapWithoutMafPointsRedrawsNothing)
{
    Record(200);
    // While recording, a drawing pass adds no points.
    logger.Recording = true;
    Draw(0, 180);
    EXPECT_EQ(log.PointCount(2), 0);
    logger.Recording = false;
    Draw(0, 180);
    // 200 samples give 180 as the step value, so step 1 draws all 180 samples of the window.
    EXPECT_EQ(log.PointCount(2), 180);
    logger.ChartLogMouseDown(100, 100);
    logger.PickChartPoint();
    // The cursor still holds the press at 100, since the pick stops at the empty MAF series.
    EXPECT_EQ(logger.Charts.CursorX, 100) << "no MAF point: the pick ends before it uses the press";
}

// The press and the pick ask the logger's own data flag, which a live start or the opening of a
// log clears, while the charts still show the drawing before it.
TEST_F(LoggerCharts, ThePressAndThePickWaitForTheLoggersData)
{
    log.show();
    Record(200);
    Draw(0, 180);
    // A MAF curve for the pick to work on (no drawing pass fills it).
    for (int i = 0; i < 180; ++i) log.AddPoint(0, TLogCharts::TimeOf(i), 50);
    // A press at sample 90's time, at the value 40, below the MAF line at 50.
    const double x = log.XToPixel(TLogCharts::TimeOf(90)), y = log.YToPixel(40);

    // With no logger data, the press is dropped and the cursor stays at its initial 0.
    logger.HasData = false;
    logger.ChartLogMouseDown(x, y);
    EXPECT_EQ(logger.Charts.CursorX, 0) << "no data: the press is not kept";
    // The cursor is set by hand so the pick has a press it could use.
    logger.Charts.CursorX = static_cast<int32_t>(x);
    logger.Charts.CursorY = static_cast<int32_t>(y);
    logger.PickChartPoint();
    EXPECT_EQ(logger.Charts.CursorX, static_cast<int32_t>(x)) << "no data: nothing is picked";

    logger.HasData = true;
    logger.ChartLogMouseDown(x + 1, y);
    EXPECT_EQ(logger.Charts.CursorX, static_cast<int32_t>(x + 1));
    // Converter is emptied so that the redraw after the pick can be seen to refill its 180 points.
    log.ClearSeries(2);
    logger.PickChartPoint();
    // The pick resets the cursor to 0 once it has used the press.
    EXPECT_EQ(logger.Charts.CursorX, 0) << "the pick used the press";
    EXPECT_EQ(log.PointCount(2), 180) << "and the charts were drawn again";
}

}  // namespace
