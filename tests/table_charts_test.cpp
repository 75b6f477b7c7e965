// The airflow table's side of the settings model: the set-up of TableChart and the undo history,
// clearing trained points, interpolation, the one-to-one ramp, the double tap, DashChart's
// drawing; and the table page's handlers in the window.
#include "platform/Chart.h"
#include "settings/Table.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLegend>
#include <QLegendMarker>
#include <QPushButton>
#include <QValueAxis>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

namespace {

using platform::Chart;
using Axis = platform::Chart::Axis;

// The Table is built with no parent, so these tests drive the model and two bare charts with no
// window around them.
struct TableCharts : ::testing::Test {
    void SetUp() override
    {
        tableChart.resize(394, 500);
        dashChart.resize(394, 300);
        dashChart.SetAutomatic(Axis::Bottom, true);
        dashChart.SetAutomatic(Axis::Left, true);
        // InitDashChart must run after InitTableChart, because a new set-up of the table chart
        // holds DashChart until InitDashChart runs again (see
        // WhileDashChartIsNotSetUpARedrawLeavesItAsItIs).
        table.InitTableChart(&tableChart, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, {}, {}, {});
        table.InitDashChart(&dashChart);
    }
    // Counting up from a non-zero start leaves no zeros behind, so a count of zeros after a clear
    // counts only the cleared entries.
    void Fill(std::vector<int32_t>& v, int32_t from)
    {
        std::iota(v.begin(), v.end(), from);
    }
    Chart tableChart, dashChart;
    Table table{nullptr};
};

TEST_F(TableCharts, SetUpLeavesOneSnapshotEmptyCurvesAndFiveHiddenLegendButtons)
{
    // UndoPosition equals the number of snapshots, so one set-up leaves position 1 with one
    // snapshot.
    EXPECT_EQ(table.UndoPosition, 1);
    ASSERT_EQ(table.UndoHistory.size(), 1u);
    const Table::TableSnapshot& s = table.UndoHistory[0];
    EXPECT_EQ(s.TabCurve, std::vector<int32_t>(15, 0));
    EXPECT_EQ(s.Settings.size(), 15u);
    // The start-up words are already in place when the first snapshot is taken, so Settings[0] is
    // 30 and not 0.
    EXPECT_EQ(s.Settings[0], 30) << "the start-up words come before the snapshot";
    EXPECT_EQ(s.PointVectorA.size(), 256u);
    EXPECT_EQ(table.Learned, std::vector<int32_t>(256, 0));
    EXPECT_EQ(table.CellVectorA.size(), 15u);

    ASSERT_EQ(tableChart.SeriesCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tableChart.PointCount(i), 0);
    EXPECT_EQ(tableChart.SeriesName(0), "Tab1");
    EXPECT_TRUE(tableChart.SeriesActive(3)) << "Trained shown";
    EXPECT_FALSE(tableChart.SeriesActive(1));
    EXPECT_EQ(tableChart.AxisMax(Axis::Left), 110);
    EXPECT_FALSE(tableChart.LegendVisible()) << "the legend buttons stand in for the legend";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tableChart.LegendEntryVisible(i));
    EXPECT_EQ(tableChart.AxisTicks(Axis::Left), (Chart::Ticks{10, 10, 5, 4}));
    EXPECT_EQ(tableChart.AxisTicks(Axis::Bottom), (Chart::Ticks{10, 0, 3, 4}));
    for (QAbstractAxis* axis : tableChart.chart()->axes())
        EXPECT_EQ(qobject_cast<QValueAxis*>(axis)->minorTickCount(), 4) << "the plot draws the minor ticks";

    ASSERT_EQ(table.LegendButtons.size(), 5u);
    // The legend buttons stand 33 px apart, starting at y 8.
    const int ys[] = {8, 41, 74, 107, 140};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(table.LegendButtons[i]->y(), ys[i]);
        EXPECT_FALSE(table.LegendButtons[i]->isVisibleTo(&tableChart));
        // Only the first button, the Tab curve's, starts checked.
        EXPECT_EQ(table.LegendButtons[i]->isChecked(), i == 0);
    }
    EXPECT_EQ(table.LegendButtons[4]->text(), "Interpolate");
    for (QPushButton* b : table.LegendButtons) EXPECT_EQ(b->property("StyleLookup").toString(), "listitembutton");
    table.LegendButtons[2]->setChecked(true);
    EXPECT_FALSE(table.LegendButtons[0]->isChecked()) << "one group: pressing one releases the others";
}

TEST_F(TableCharts, ClearTrainedZeroesWithinEachVectorAndAlwaysAddsASnapshot)
{
    // One index range clears both vectors and is clipped to each vector's length. {10, 9} clears
    // nothing; {-3, 2} clears indices 0..2, three in each; {250, 300} clears learned 250..255 (6
    // points) and no cell, since cells stop at index 14.
    const struct {
        int32_t first, last;
        int zeroLearned;  // how many of the 256 learned points become 0
        int zeroCells;    // of the 15 trained cells
    } cases[] = {{10, 9, 0, 0}, {0, 255, 256, 15}, {5, 7, 3, 3}, {-3, 2, 3, 3}, {250, 300, 6, 0}, {14, 14, 1, 1}};
    int snapshots = table.UndoPosition;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        Fill(table.Learned, 1);
        Fill(table.PointVectorA, 1);
        Fill(table.CellVectorA, 1);
        // CellVectorB is filled with 9s so the test can see that the clear leaves it untouched.
        table.CellVectorB.assign(15, 9);
        table.ClearTrained(c.first, c.last);
        EXPECT_EQ(std::count(table.Learned.begin(), table.Learned.end(), 0), c.zeroLearned);
        EXPECT_EQ(std::count(table.PointVectorA.begin(), table.PointVectorA.end(), 0), c.zeroLearned);
        EXPECT_EQ(std::count(table.CellVectorA.begin(), table.CellVectorA.end(), 0), c.zeroCells);
        EXPECT_EQ(table.CellVectorB, std::vector<int32_t>(15, 9));
        EXPECT_EQ(table.Learned.size(), 256u);
        EXPECT_EQ(table.CellVectorA.size(), 15u);
        // A snapshot is added even when the range clears nothing, as in the first case.
        EXPECT_EQ(table.UndoPosition, ++snapshots);
        EXPECT_EQ(table.UndoHistory.size(), static_cast<size_t>(snapshots));
        EXPECT_EQ(table.UndoHistory.back().Learned, table.Learned) << "the snapshot holds the cleared state";
    }
}

TEST_F(TableCharts, InterpolationAndTheRampKeepTheStateBeforeThemInASnapshot)
{
    // A negative word is set first, so the snapshot shows how words are widened.
    table.Settings[3] = -5;
    Fill(table.CellVectorA, 1);
    Fill(table.CellVectorB, 1);
    Fill(table.PointVectorA, 1);
    // The snapshot is taken before the vectors are zeroed: CellVectorA[14] is still 15, from the
    // count that started at 1.
    table.InterpolateClick(true);
    EXPECT_TRUE(table.Interpolate);
    EXPECT_EQ(table.CellVectorA, std::vector<int32_t>(15, 0));
    EXPECT_EQ(table.CellVectorB, std::vector<int32_t>(15, 0));
    EXPECT_EQ(table.PointVectorA, std::vector<int32_t>(256, 0));
    ASSERT_EQ(table.UndoPosition, 2);
    EXPECT_EQ(table.UndoHistory[1].CellVectorA[14], 15) << "taken before the zeroing";
    EXPECT_EQ(table.UndoHistory[1].Settings[3], -5) << "words sign-extended";

    // The ramp sets Settings[i] = i, and the snapshot it adds still holds the -5 from before the
    // ramp.
    table.ApplyOneToOne();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(table.Settings[static_cast<size_t>(i)], i);
    EXPECT_EQ(table.UndoPosition, 3);
    EXPECT_EQ(table.UndoHistory[2].Settings[3], -5);
    EXPECT_EQ(table.Settings.size(), 15u);
}

TEST_F(TableCharts, ADoubleTapOnTheEmptyCurveChangesNothing)
{
    // The readout records a press at (200, 200). A double tap on an empty curve has no point to
    // pick, so the press, the history and the curve values stay as they were.
    table.UpdateCursorReadout(200, 200);
    table.OnChartDoubleTap(nullptr);
    EXPECT_EQ(table.PressX, 200) << "the press stays: no point to map or pick";
    EXPECT_EQ(table.UndoPosition, 1);
    EXPECT_EQ(table.TabValueAt(120, 30), 0);
}

TEST_F(TableCharts, DashChartDrawsLearnedPointsTheWindowLinesAndTheOutputPoint)
{
    ASSERT_EQ(dashChart.SeriesCount(), 9);
    EXPECT_EQ(dashChart.SeriesName(0), "Tab1");
    EXPECT_EQ(dashChart.SeriesColour(1), 0xFF0000FFu);
    EXPECT_FALSE(dashChart.SeriesActive(8));
    EXPECT_EQ(dashChart.PointCount(Table::DashLearned), 256);
    for (const QPointF& p : dashChart.Data(Table::DashLearned)) EXPECT_EQ(p.y(), 0);
    // Beg and End are vertical lines from y 0 to 110 at the x of their window edge; with no window
    // set yet both stand at x 0.
    EXPECT_EQ(dashChart.Points(Table::DashBeg), (QList<QPointF>{{0, 0}, {0, 110}}));
    EXPECT_EQ(dashChart.Points(Table::DashEnd), (QList<QPointF>{{0, 0}, {0, 110}}));
    EXPECT_EQ(dashChart.Points(Table::DashConvOut), (QList<QPointF>{{0, 0}}));

    table.LiveBeg = 51;
    table.LiveEnd = 102;
    table.RedrawDashChart();
    // A window edge maps to value * 100 / 255 on the x axis: 51 gives 20 and 102 gives 40.
    EXPECT_EQ(dashChart.Data(Table::DashBeg)[0].x(), 20);
    EXPECT_EQ(dashChart.Data(Table::DashEnd)[0].x(), 40);
    EXPECT_TRUE(dashChart.Automatic(Axis::Bottom)) << "an automatic view is not narrowed";

    // With a manual axis the view follows the window. 51..102 gives lines at 20 and 40 and a view
    // from 10 to 50, 10 past each line. With 200..100 the start lies past the end, and the view is
    // 20 wide and ends 10 past End's x of 39.2. The left axis stays -10..10 in both cases.
    const struct {
        int32_t beg, end;
        double xMin, xMax;
    } manual[] = {{51, 102, 10, 50}, {200, 100, 100 * 100 / 255.0 + 10 - 20, 100 * 100 / 255.0 + 10}};
    for (const auto& c : manual) {
        dashChart.SetAutomatic(Axis::Bottom, false);
        table.LiveBeg = c.beg;
        table.LiveEnd = c.end;
        table.RedrawDashChart();
        EXPECT_NEAR(dashChart.AxisMin(Axis::Bottom), c.xMin, 1e-9) << c.beg;
        EXPECT_NEAR(dashChart.AxisMax(Axis::Bottom), c.xMax, 1e-9) << c.beg;
        EXPECT_NEAR(dashChart.AxisMin(Axis::Left), -10, 1e-9);
        EXPECT_NEAR(dashChart.AxisMax(Axis::Left), 10, 1e-9);
    }

    table.SetDashGradientColor(0xFF112233);
    EXPECT_EQ(dashChart.GradientMiddle(), 0xFF112233u);
}

TEST_F(TableCharts, LoadingASettingsFileLeavesOneSnapshotOfTheLoadedWords)
{
    // Two snapshots are added first, so the reset to a single snapshot on load can be seen.
    table.ClearTrained(0, 255);
    table.InterpolateClick(true);
    QTemporaryDir dir;
    QFile f(dir.path() + "/w.tab");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Fifteen bytes, one per word: the last byte shows up as Settings[14] in the single snapshot
    // that loading leaves.
    f.write(QByteArray::fromHex("01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"));
    f.close();
    table.LoadFromFile(f.fileName(), 1);
    EXPECT_EQ(table.UndoPosition, 1);
    ASSERT_EQ(table.UndoHistory.size(), 1u);
    EXPECT_EQ(table.UndoHistory[0].Settings[14], 15);
}

TEST_F(TableCharts, WhileDashChartIsNotSetUpARedrawLeavesItAsItIs)
{
    table.LiveBeg = 51;
    // Redrawn with LiveBeg 51, the Beg line stands at x 20; this line is kept to compare against
    // after the new set-up.
    table.RedrawDashChart();
    const QList<QPointF> lines = dashChart.Points(Table::DashBeg);
    ASSERT_EQ(lines, (QList<QPointF>{{20, 0}, {20, 110}}));

    // A new set-up of the table chart holds DashChart until InitDashChart runs again.
    Chart other;
    table.InitTableChart(&other, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, {}, {}, {});
    EXPECT_FALSE(table.DashReady);
    table.Learned[7] = 200;
    // The model takes the new window (LiveBeg becomes 102), but DashChart keeps its old lines and
    // learned points until InitDashChart runs again.
    table.SetLiveCorrection(0, 102, 153, 3);  // stores the window and redraws
    table.RedrawDashChart();
    EXPECT_EQ(table.LiveBeg, 102);
    EXPECT_EQ(dashChart.Points(Table::DashBeg), lines);
    EXPECT_EQ(dashChart.Data(Table::DashLearned)[7].y(), 0);
}

TEST(TableChartsBeforeSetUp, WithoutChartsTheTrainedPointsClearAndTheHistoryGrows)
{
    Table table(nullptr);
    // Without a chart and with the dash side off, the redraw draws nothing, but ClearTrained still
    // zeroes the points and adds a snapshot.
    table.InitTableChart(nullptr, false, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, {}, {}, {});
    table.Learned[9] = 40;
    table.RedrawDashChart();
    table.ClearTrained(0, 255);
    EXPECT_FALSE(table.DashReady);
    EXPECT_EQ(table.Learned[9], 0);
    EXPECT_EQ(table.UndoPosition, 2);
}

// The window's table handlers.
struct TablePage : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Clock->Advance(1000);
    }
    QAbstractButton* Button(const char* name) { return Find<QAbstractButton>(name); }
};

// Each action has three twin buttons, one per page, and they stay in step with the one clicked.
// Each interpolation click adds one snapshot, so two clicks move UndoPosition by 2.
TEST_F(TablePage, TwinButtonsFollowTheClickedOneAndUndoRedoOnlyRedraw)
{
    Table* table = Form->SettingsTable;
    const int before = table->UndoPosition;
    QAbstractButton* dashInterp = Button("DashInterp_btn");
    dashInterp->click();
    for (const char* name : {"TabInterp_btn", "LogInterp_btn", "DashInterp_btn"}) EXPECT_TRUE(Button(name)->isChecked()) << name;
    EXPECT_TRUE(table->Interpolate);
    dashInterp->click();
    for (const char* name : {"TabInterp_btn", "LogInterp_btn", "DashInterp_btn"}) EXPECT_FALSE(Button(name)->isChecked()) << name;
    EXPECT_FALSE(table->Interpolate);
    EXPECT_EQ(table->CellVectorA, std::vector<int32_t>(15, 0));
    EXPECT_EQ(table->UndoPosition, before + 2);

    Button("LogExtrap_btn")->click();
    for (const char* name : {"TabExtrap_btn", "LogExtrap_btn", "DashExtrap_btn"}) EXPECT_TRUE(Button(name)->isChecked()) << name;
    EXPECT_EQ(table->Extrapolate, 1);

    const auto words = table->Settings;
    const auto history = table->UndoHistory.size();
    // Each undo and redo button is clicked once in turn; neither the words nor the number of
    // snapshots change.
    for (const char* name : {"TabUndo_btn", "TabRedo_btn", "LogUndoBtn", "LogRedo_btn"}) Button(name)->click();
    EXPECT_EQ(table->Settings, words);
    EXPECT_EQ(table->UndoHistory.size(), history);

    // The edit buttons choose the edited curve: the matching legend button becomes checked and the
    // curve label shows that curve's title.
    Button("TrainedEdit_spbtn")->click();
    EXPECT_TRUE(table->LegendButtons[3]->isChecked());
    EXPECT_EQ(Form->TabChartCurve_lbl->text(), "Обученные/Trained");
    Button("TabEdit_spbtn")->click();
    EXPECT_TRUE(table->LegendButtons[0]->isChecked());
    EXPECT_EQ(Form->TabChartCurve_lbl->text(), "Tab");
}

TEST_F(TablePage, TheOneToOneRampRunsWhenItsAnimationEnds)
{
    // The ramp is not applied 290 ms after the tap and is applied by 320 ms.
    Form->OneToOne_txtClick(nullptr);
    Clock->Advance(290);
    EXPECT_NE(Form->SettingsTable->Settings[14], 14);
    Clock->Advance(30);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(Form->SettingsTable->Settings[static_cast<size_t>(i)], i) << "0.3 s after the tap";
}

TEST_F(TablePage, TheParameterBoxesAreKeptTpsSmoothingFirst)
{
    // ParamBoxes keeps the boxes in this exact order, with the TPS smoothing box first.
    const std::vector<QDoubleSpinBox*> boxes = {Form->SmoothTps_nb,       Form->SmoothMaf_nb,       Form->SmoothRpm_nb,
                                                Form->MafTime_nb,         Form->Treshold_nb,        Form->EnrichmentFactor_nb,
                                                Form->EnleanmentFactor_nb, Form->TpsThreshold_nb};
    EXPECT_EQ(Form->SettingsTable->ParamBoxes, boxes);
}

// DashChart lists every one of its series in its legend by its title, the inactive ones too,
// also after a series is switched off and on; the other charts keep their legends hidden, their
// series' entries still named.
TEST_F(TablePage, DashChartShowsALegendOfItsSeriesAndTheOtherChartsHideTheirs)
{
    platform::Chart* dash = Form->DashChart;
    EXPECT_TRUE(dash->LegendVisible());
    EXPECT_TRUE(dash->chart()->legend()->isVisible());
    const QList<QLegendMarker*> markers = dash->chart()->legend()->markers();
    ASSERT_EQ(markers.size(), 9);
    // The labels of the visible markers, in legend order.
    const auto shown = [&] {
        QStringList labels;
        for (QLegendMarker* marker : markers)
            if (marker->isVisible()) labels << marker->label();
        return labels;
    };
    // Nine titles; IATCorr and ECTCorr each appear twice.
    const QStringList all = {"Tab1", "IATCorr", "ECTCorr", "Learned", "Beg", "End", "ConvOut", "IATCorr", "ECTCorr"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(dash->LegendEntryVisible(i));
        EXPECT_EQ(markers[i]->label(), dash->SeriesName(i));
    }
    EXPECT_FALSE(dash->SeriesActive(1));
    EXPECT_FALSE(dash->SeriesActive(8));
    EXPECT_EQ(shown(), all);
    // Each entry has a line of its own, wide enough for its whole title (seen with the chart
    // shown on its page, the design hiding it and its frame).
    Form->MTabControl->setCurrentWidget(Form->TabItem4);
    // The chart's page is made current and both the chart and its frame are shown; after the
    // events are processed the legend has a real size to measure.
    shell::SetShown(dash->parentWidget(), true);
    shell::SetShown(dash, true);
    QCoreApplication::processEvents();
    const QRectF legend = dash->chart()->legend()->geometry();
    const QFontMetrics metrics(dash->chart()->legend()->font());
    EXPECT_GE(legend.height(), 9 * metrics.height());
    for (const QString& title : all) EXPECT_GE(legend.width(), metrics.horizontalAdvance(title)) << title.toStdString();
    EXPECT_LE(legend.right(), dash->width()) << "in sight";
    // Switching series off and on leaves every marker visible under the same label.
    dash->SetSeriesActive(3, false);
    dash->SetSeriesActive(1, true);
    EXPECT_EQ(shown(), all);
    dash->SetSeriesActive(3, true);
    dash->SetSeriesActive(1, false);
    EXPECT_EQ(shown(), all);

    // Each of the other charts keeps its legend hidden, on the chart widget and on its legend
    // alike.
    for (platform::Chart* hidden : {Form->TableChart, Form->ChartLog, Form->ChartO2, Form->TracksChart}) {
        EXPECT_FALSE(hidden->LegendVisible()) << hidden->objectName().toStdString();
        EXPECT_FALSE(hidden->chart()->legend()->isVisible()) << hidden->objectName().toStdString();
    }
    // A series' name and its legend text can differ: ChartLog's series 6 is named "RPM/100" but
    // its legend entry reads "RPM".
    EXPECT_EQ(Form->ChartLog->SeriesName(6), "RPM/100");
    EXPECT_EQ(Form->ChartLog->LegendText(6), "RPM");
}

}  // namespace
