// The O2 sensor panel: opening it, the fills of the reference grid by sensor type and by the fill
// button, and the endless offset dial.
#include "settings/TabGrid.h"
#include "support/LinkTestKit.h"
#include "support/WindowFixture.h"

#include <QDial>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using testsupport::ProcessEvents;

class O2Panel : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Form->MTabControl->SetTabIndex(3);
        Dialogs.Clear();
    }

    QString Cell(int row, int column) const
    {
        const QTableWidgetItem* item = Form->StringGrid2->item(row, column);
        return item ? item->text() : QString();
    }
    // The reference cells' single text, or "mixed".
    QString ReferenceText() const
    {
        const QString first = Cell(0, 1);
        for (int r = 0; r < 99; ++r)
            for (int c = 1; c < 15; ++c)
                if (Cell(r, c) != first) return QStringLiteral("mixed");
        return first;
    }
    QStringList Axes() const
    {
        QStringList texts;
        for (int r = 0; r < 100; ++r) texts << Cell(r, 0);
        for (int c = 1; c < 15; ++c) texts << Cell(99, c);
        return texts;
    }
    // Points of the grid's frame, in the window, inside reference cells and clear of their
    // texts and lines.
    std::vector<QPoint> CellBackgroundPoints() const
    {
        std::vector<QPoint> points;
        for (auto [row, column] : {std::pair{0, 1}, {2, 3}, {3, 6}, {4, 2}}) {
            const QRect cell = Form->StringGrid2->visualRect(Form->StringGrid2->model()->index(row, column));
            points.push_back(Form->StringGrid2->viewport()->mapTo(Form, cell.topLeft() + QPoint(3, 3)));
        }
        return points;
    }
    void OpenPanel()
    {
        Form->Ox_ani.Tag = 1;
        Form->Ox_ani.StartArmed();
        Clock->Advance(400);
        ProcessEvents();
    }
};

TEST_F(O2Panel, OnlyTheMetersOwnTapOpensThePanel)
{
    // The dashboard button's hint plays the animation with Tag 0.
    Tap(Form->DashTabSel_rect);
    Clock->Advance(1200);
    EXPECT_FALSE(shell::IsShown(Form->Oxygen_Sensor_layout));

    shell::SetShown(Form->OxBase_rect, true);  // meter mode 5 shows the O2 meter
    Tap(Form->OxBase_rect);
    Clock->Advance(310);
    ProcessEvents();
    EXPECT_TRUE(shell::IsShown(Form->Oxygen_Sensor_layout));
    EXPECT_FALSE(Form->Ox_ani.Enabled()) << "disarmed for the next tap";
    EXPECT_EQ(Form->focusWidget(), Form->StringGrid2);
    Clock->Advance(400);
    EXPECT_NEAR(shell::Opacity(Form->Oxygen_Sensor_layout), 0.95, 1e-9);
    EXPECT_FALSE(Form->OS_Setup_ani.Enabled());
    Tap(Form->findChild<QPushButton*>("BtnOkClosesView"));
    EXPECT_FALSE(shell::IsShown(Form->Oxygen_Sensor_layout));
}

// The panel fades in over the dashboard: every frame of the fade, and the open panel after it,
// must show the grid's light cells blended over the dashboard at the panel's opacity, at the
// first opening and at the next one.
TEST_F(O2Panel, TheGridShowsItsCellsDuringAndAfterTheFade)
{
    Clock->Advance(1000);
    const QImage dashboard = Screen();
    const QColor cell(0xE8, 0xEA, 0xED);
    const auto expectCells = [&](const char* when) {
        const QImage screen = Screen();
        const double a = shell::Opacity(Form->Oxygen_Sensor_layout);
        for (const QPoint& at : CellBackgroundPoints()) {
            const QColor below = dashboard.pixelColor(at), shown = screen.pixelColor(at);
            EXPECT_LE(testsupport::BlendError(shown, cell, a, below), 6)
                << when << " at opacity " << a << ": " << shown.name().toStdString() << " at (" << at.x() << ", "
                << at.y() << "), the dashboard there " << below.name().toStdString();
        }
    };
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        Form->Ox_ani.Tag = 1;
        Form->Ox_ani.StartArmed();
        Clock->Advance(320);
        ASSERT_TRUE(shell::IsShown(Form->Oxygen_Sensor_layout));
        for (int frame = 0; frame < 6; ++frame) {
            Clock->Advance(50);
            expectCells("during the fade");
        }
        Clock->Advance(300);
        EXPECT_NEAR(shell::Opacity(Form->Oxygen_Sensor_layout), 0.95, 1e-9);
        expectCells("after the fade");
        Tap(Form->findChild<QPushButton*>("BtnOkClosesView"));
        ASSERT_FALSE(shell::IsShown(Form->Oxygen_Sensor_layout));
    }
}

TEST_F(O2Panel, AFingerDrawnOverTheGridScrollsItAndATapSelectsThenEdits)
{
    OpenPanel();
    ASSERT_TRUE(shell::IsShown(Form->Oxygen_Sensor_layout));
    QTableWidget* grid = Form->StringGrid2;
    auto* scroll = Find<QScrollArea>("O2Grid_scroll");
    const testsupport::Finger finger{scroll->viewport()};
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(bar->maximum(), 100);
    grid->clearSelection();
    const auto editing = [grid] {
        const QLineEdit* editor = grid->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    };
    const auto inFrame = [&](int row, int column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        return grid->viewport()->mapTo(scroll->viewport(), cell.center());
    };

    // A drag up: the grid follows the finger and flicks on after it is lifted; no cell is selected.
    const QPoint start = inFrame(4, 3);
    EXPECT_TRUE(finger.DragUp({.Start = start, .Steps = 8, .StepPx = 12}));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(grid->selectedItems().isEmpty()) << "a drag selects no cell";
    EXPECT_FALSE(editing());

    // A tap selects the cell under it; a second tap on it edits it.
    const int value = bar->value();
    const QModelIndex cell = grid->indexAt(grid->viewport()->mapFrom(scroll->viewport(), start));
    ASSERT_TRUE(cell.isValid());
    finger.Press(start);
    finger.Lift(start);
    EXPECT_EQ(grid->currentIndex(), cell);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_TRUE(grid->selectionModel()->isSelected(cell));
    EXPECT_FALSE(editing()) << "the first tap only selects";
    finger.Press(start);
    finger.Lift(start);
    EXPECT_TRUE(testsupport::PumpUntil(editing, 5000)) << "a tap on the selected cell edits it";
    EXPECT_EQ(grid->currentIndex(), cell);
    EXPECT_EQ(bar->value(), value) << "a tap scrolls nothing";
}

TEST_F(O2Panel, TheSensorTypeFillsItsReferenceValueAndLeavesTheAxes)
{
    const QStringList axes = Axes();
    const std::pair<int, const char*> cases[] = {{1, "147"}, {0, "25"}, {3, "147"}, {2, "25"}};
    for (auto [index, text] : cases) {
        Form->StringGrid2->item(5, 5)->setText("7");
        Form->ComboBoxO2->setCurrentIndex(index);
        EXPECT_EQ(ReferenceText(), text) << index;
    }
    EXPECT_EQ(Axes(), axes);
    EXPECT_EQ(Cell(99, 0), "") << "the corner";

    Form->StringGrid2->item(5, 5)->setText("7");
    Form->ComboBoxO2->setCurrentIndex(-1);
    EXPECT_EQ(Cell(5, 5), "7") << "no choice, no fill";
}

TEST_F(O2Panel, TheFillButtonWritesTheFillValueIntoEveryReferenceCell)
{
    OpenPanel();
    const QStringList axes = Axes();
    Form->O2Ref_numbox->setValue(99);
    Tap(Form->FillO2RefGrid_btn);
    EXPECT_EQ(ReferenceText(), "99");
    Form->O2Ref_numbox->setValue(0);
    Tap(Form->FillO2RefGrid_btn);
    EXPECT_EQ(ReferenceText(), "0");
    EXPECT_EQ(Axes(), axes);
}

TEST_F(O2Panel, TheDialStepsTheOffsetAgainstItsTurnAndSkipsItsSeam)
{
    struct Case {
        int last;         // the dial value seen before, degrees
        int value;        // the new dial value, degrees
        double offset;    // the offset before
        double expected;  // the offset after
        int lastAfter;
    };
    const Case cases[] = {
        {0, 45, 0, -1, 45},       {0, -45, 0, 1, -45},      {90, 45, 10, 11, 45},     {-135, 180, 3, 2, 180},
        {180, -135, 5, 5, -135},  {-180, 135, 5, 5, 135},   {180, 135, 5, 6, 135},    {-180, -135, 5, 4, -135},
        {45, 45, 5, 5, 45},       {0, -45, 255, 255, -45},  {0, 45, -255, -255, 45},
    };
    QDial* dial = Form->OffsetO2_dial;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << " -> " << c.value);
        dial->blockSignals(true);
        dial->setValue(c.value / 45 == 0 ? 1 : 0);
        dial->blockSignals(false);
        Form->O2Offset_numbox->setValue(c.offset);
        Form->LastO2DialValue = c.last;
        dial->setValue(c.value / 45);
        EXPECT_EQ(Form->O2DialDegrees(), c.value);
        EXPECT_EQ(Form->O2Offset_numbox->value(), c.expected);
        EXPECT_EQ(Form->LastO2DialValue, c.lastAfter);
    }
}

}  // namespace
