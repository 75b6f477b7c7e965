// The dashboard's correction controls: the correction value in each dial mode, the endless
// dial, the apply step, the autocorrection switch, the MAF window's track bars, the setup panel,
// the dashboard chart's axes and the kick-down switch.
#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "settings/Table.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QDial>
#include <algorithm>

namespace {

using testsupport::ProcessEvents;

class Autocorrection : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
    }
    // Runs an animation to its end on the fake clock.
    void Play(int ms)
    {
        Clock->Advance(ms);
        ProcessEvents();
    }
    // The apply button's tap and the end of its animation.
    void Apply()
    {
        Form->DashApplyToTable_rectClick(Form->DashApplyToTable_rect);
        Play(500);
    }
};

TEST_F(Autocorrection, TheCorrectionValueShowsAndHandsOnByMode)
{
    // The design's offset mode: half the value in degrees, copied to the offset box.
    const struct {
        double value;
        const char* text;
        double offset;
    } offsetCases[] = {{1, "0.5°", 1}, {13, "6.5°", 12.5}, {-7, "-3.5°", -7}, {-30, "-15°", -12.5}, {0, "0°", 0}};
    ASSERT_TRUE(Form->RadioButton2->isChecked());
    for (const auto& c : offsetCases) {
        SCOPED_TRACE(c.value);
        Form->Corr_numbox->setValue(c.value);
        EXPECT_EQ(Form->Corr_txt->text(), QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(Form->SmoothTps_nb->value(), c.offset);
        EXPECT_DOUBLE_EQ(shell::Opacity(Form->Corr_txt), 0.5);
        EXPECT_EQ(Form->Corr_txt->Colour(), 0xFFFFF8DCu) << "light text while the chart is hidden";
        EXPECT_EQ(Form->Logger->Correction, 0) << "the offset mode leaves the logger's correction alone";
    }
    Play(1100);
    Play(1100);
    EXPECT_DOUBLE_EQ(shell::Opacity(Form->Corr_txt), 0.0) << "the text fades out a second after the change";

    // Output mode: the box shown and whole-numbered from 0; a change goes to the logger and the
    // live correction with the MAF window, as a percentage of 256.
    Form->TrackBarMafNach->setValue(40);
    Form->TrackBarMafKon->setValue(60);
    Form->Corr_numbox->setValue(5);
    Form->RadioButton1->setChecked(true);
    EXPECT_TRUE(Form->Corr_numbox->isVisibleTo(Form->Corr_numbox->parentWidget()));
    EXPECT_EQ(Form->Corr_numbox->value(), 0);
    EXPECT_EQ(Form->Corr_numbox->maximum(), 255);
    Form->Corr_numbox->setValue(-7);
    EXPECT_EQ(Form->Corr_txt->text(), "-2.73%");
    EXPECT_EQ(Form->Logger->Correction, -7);
    EXPECT_EQ(Form->SettingsTable->LiveCorrection, -7);
    EXPECT_EQ(Form->SettingsTable->LiveBeg, 40);
    EXPECT_EQ(Form->SettingsTable->LiveEnd, 60);

    // Min mode hands the value on only while autocorrection is on.
    Form->RadioButton3->setChecked(true);
    Form->Corr_numbox->setValue(9);
    EXPECT_EQ(Form->Corr_numbox->value(), 9);
    EXPECT_EQ(Form->Logger->Correction, -7) << "autocorrection is off";
    Form->DashAutoRectClick(Form->DashAutoRect);
    Form->Corr_numbox->setValue(11);
    EXPECT_EQ(Form->Logger->Correction, 11);

    // Back to the offset: the box hidden, real-valued within the offset's range, at the offset.
    Form->SmoothTps_nb->setValue(-2.5);
    Form->RadioButton2->setChecked(true);
    EXPECT_FALSE(Form->Corr_numbox->isVisibleTo(Form->Corr_numbox->parentWidget()));
    EXPECT_DOUBLE_EQ(Form->Corr_numbox->minimum(), -12.5);
    EXPECT_DOUBLE_EQ(Form->Corr_numbox->value(), -2.5);
    EXPECT_EQ(Form->Corr_txt->text(), "-1.25°");
}

TEST_F(Autocorrection, TheEndlessDialStepsAgainstItsTurnAndJumpsItsSeam)
{
    // Dial notches of 45 degrees: a notch on subtracts a step, a notch back adds one; the jump
    // from 180 to the negative side, or from -180 to 0 and above, only moves the reference.
    const struct {
        int notch;
        double offsetMode, outputMode;
    } turns[] = {{1, -0.5, -1}, {2, -1, -2}, {1, -0.5, -1}, {4, -1, -2}, {-3, -1, -2},
                 {-4, -0.5, -1}, {0, -0.5, -1}, {0, -0.5, -1}, {-1, 0, 0}};
    // (Output first: going back to the offset makes the box real-valued for the half steps.)
    for (bool offset : {false, true}) {
        SCOPED_TRACE(offset ? "offset mode" : "output mode");
        (offset ? Form->RadioButton2 : Form->RadioButton1)->setChecked(true);
        Form->Corr_dial->setValue(0);
        Form->LastCorrDialValue = 0;
        Form->Corr_numbox->setValue(0);
        for (const auto& t : turns) {
            SCOPED_TRACE(t.notch);
            Form->Corr_dial->setValue(t.notch);
            EXPECT_DOUBLE_EQ(Form->Corr_numbox->value(), offset ? t.offsetMode : t.outputMode);
            EXPECT_FLOAT_EQ(Form->LastCorrDialValue, t.notch * 45.0f);
        }
    }
}

TEST_F(Autocorrection, TheApplyStepClearsTheChosenCellAndResetsTheCorrection)
{
    Table& table = *Form->SettingsTable;
    ASSERT_EQ(table.Learned.size(), 256u);
    ASSERT_EQ(table.CellVectorA.size(), 15u);

    // The offset mode only stops the animation.
    Form->Corr_numbox->setValue(4);
    Form->Logger->Correction = 3;
    Apply();
    EXPECT_FALSE(Form->DashApplyToTable_ani.Running());
    EXPECT_EQ(Form->Corr_numbox->value(), 4);
    EXPECT_EQ(Form->Logger->Correction, 3);

    const struct {
        const char* name;
        bool max;
        uint8_t index;
        bool cellCleared;
    } cases[] = {{"min cell 3", false, 3, true},
                 {"max cell 14", true, 14, true},
                 {"max cell 255, past the trained cells", true, 255, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.Learned.assign(256, 9);
        table.CellVectorA.assign(15, 9);
        (c.max ? Form->RadioButton4 : Form->RadioButton3)->setChecked(true);
        (c.max ? Form->MaxCellIndex : Form->MinCellIndex) = c.index;
        Form->Corr_numbox->setValue(6);
        Apply();
        EXPECT_EQ(table.Learned[c.index], 0);
        EXPECT_EQ(std::count(table.Learned.begin(), table.Learned.end(), 0), 1) << "only that learned point";
        EXPECT_EQ(std::count(table.CellVectorA.begin(), table.CellVectorA.end(), 0), c.cellCleared ? 1 : 0);
        if (c.cellCleared) {
            EXPECT_EQ(table.CellVectorA[c.index], 0);
        }
        EXPECT_EQ(Form->Corr_numbox->value(), 0);
        EXPECT_EQ(Form->Logger->Correction, 0);
    }

    // Output mode, whatever the type: the correction is reset.
    Form->RadioButton1->setChecked(true);
    for (int type : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(type);
        Form->ComboBoxAutoCorrType->setCurrentIndex(type);
        Form->Corr_numbox->setValue(12);
        Apply();
        EXPECT_EQ(Form->Corr_numbox->value(), 0);
        EXPECT_EQ(Form->Logger->Correction, 0);
    }
}

TEST_F(Autocorrection, TheSwitchTogglesOnlyForTheTableAndSmoothingTypes)
{
    const struct {
        int type;
        bool toggles;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Form->ComboBoxAutoCorrType->setCurrentIndex(c.type);
        EXPECT_EQ(Form->CorrType_lbl->text(), Form->ComboBoxAutoCorrType->currentText());
        Form->Logger->AutoCorrectionType = -5;
        Form->DashAutoRectClick(Form->DashAutoRect);
        EXPECT_EQ(shell::IsShown(Form->DashAutoEnabled_img), c.toggles);
        EXPECT_NE(shell::IsShown(Form->DashAutoDisabled_img), shell::IsShown(Form->DashAutoEnabled_img));
        EXPECT_EQ(Form->Logger->AutoCorrectionOn, c.toggles);
        EXPECT_EQ(Form->Logger->AutoCorrectionType, c.toggles ? c.type : -5);
        if (c.toggles) {
            Form->DashAutoRectClick(Form->DashAutoRect);
            EXPECT_FALSE(shell::IsShown(Form->DashAutoEnabled_img));
            EXPECT_FALSE(Form->Logger->AutoCorrectionOn);
        }
    }
}

TEST_F(Autocorrection, TheMafWindowKeepsItsEndAtOrAboveItsStart)
{
    EXPECT_EQ(Form->Pulsations_lbl->text(), "Pulsations=255") << "the start-up window is 0 to 255";
    const struct {
        int beg, end;
        int expectBeg, expectEnd;
    } windows[] = {{40, 60, 40, 60}, {60, 40, 40, 40}, {0, 255, 0, 255}};
    for (const auto& w : windows) {
        SCOPED_TRACE(QString("%1..%2").arg(w.beg).arg(w.end).toStdString());
        Form->TrackBarMafNach->setValue(w.beg);
        Form->TrackBarMafKon->setValue(w.end);
        EXPECT_EQ(Form->TrackBarMafNach->value(), w.expectBeg);
        EXPECT_EQ(Form->TrackBarMafKon->value(), w.expectEnd);
        EXPECT_EQ(Form->MafBeg_nbox->value(), w.expectBeg);
        EXPECT_EQ(Form->MafEnd_nbox->value(), w.expectEnd);
        EXPECT_EQ(Form->Pulsations_lbl->text(), QString("Pulsations=%1").arg(w.expectEnd - w.expectBeg));
        EXPECT_EQ(Form->SettingsTable->LiveBeg, w.expectBeg);
        EXPECT_EQ(Form->SettingsTable->LiveEnd, w.expectEnd);
    }
    // The end follows the start down as well.
    Form->TrackBarMafNach->setValue(10);
    Form->TrackBarMafKon->setValue(200);
    Form->TrackBarMafNach->setValue(5);
    EXPECT_EQ(Form->TrackBarMafKon->value(), 5);
    EXPECT_EQ(Form->Pulsations_lbl->text(), "Pulsations=0");
}

TEST_F(Autocorrection, ThePanelTheBordersTheChartAxesAndThePlusMinusButtons)
{
    Form->CorrSetup_rectClick(Form->CorrSetup_rect);
    Play(400);
    EXPECT_TRUE(shell::IsShown(Form->Corr_Setup_layout));
    Play(400);
    EXPECT_NEAR(shell::Opacity(Form->Corr_Setup_layout), 0.95, 1e-9);
    Form->BtnOkClosesViewClick(Form->findChild<QWidget*>("Button6"));
    EXPECT_FALSE(shell::IsShown(Form->Corr_Setup_layout)) << "its OK closes it";

    Form->ShowBordersSliders_rectClick(Form->ShowBordersSliders_rect);
    EXPECT_TRUE(shell::IsShown(Form->Borders_rect));
    EXPECT_EQ(Form->ShowBordersSliders_rect->FirstColour(), 0xFFF45151u);
    Form->ShowBordersSliders_rectClick(Form->ShowBordersSliders_rect);
    EXPECT_FALSE(shell::IsShown(Form->Borders_rect));
    EXPECT_EQ(Form->ShowBordersSliders_rect->FirstColour(), 0xFFA7A7A7u);

    using Axis = platform::Chart::Axis;
    const bool bottom = Form->DashChart->Automatic(Axis::Bottom), left = Form->DashChart->Automatic(Axis::Left);
    Form->DashChartClick(Form->DashChart);
    EXPECT_NE(Form->DashChart->Automatic(Axis::Bottom), bottom);
    EXPECT_NE(Form->DashChart->Automatic(Axis::Left), left);
    Form->DashChartClick(Form->DashChart);
    EXPECT_EQ(Form->DashChart->Automatic(Axis::Bottom), bottom);
    EXPECT_EQ(Form->DashChart->Automatic(Axis::Left), left);

    Form->ButtonPlusClick(Form->ButtonPlus);
    Form->ButtonPlusClick(Form->ButtonPlus);
    Form->ButtonMinusClick(Form->ButtonMinus);
    EXPECT_EQ(Form->Corr_numbox->value(), 1);
    EXPECT_DOUBLE_EQ(Form->SmoothTps_nb->value(), 1);
}

TEST_F(Autocorrection, TheKickDownSwitchCopiesOrClearsItsCell)
{
    Table& table = *Form->SettingsTable;
    table.Settings[2] = 867;
    Form->KickDownCellIndex = 2;
    Form->KickDown_switch->click();
    EXPECT_EQ(table.Learned[2], 867);
    EXPECT_EQ(table.CellVectorA[2], 867);
    Form->KickDown_switch->click();
    EXPECT_EQ(table.Learned[2], 0);
    EXPECT_EQ(table.CellVectorA[2], 0);

    // Past the settings words (255 at start-up): nothing to copy; switching off clears the point.
    Form->KickDownCellIndex = 255;
    table.Learned[255] = 7;
    Form->KickDown_switch->click();
    EXPECT_EQ(table.Learned[255], 7);
    Form->KickDown_switch->click();
    EXPECT_EQ(table.Learned[255], 0);
    EXPECT_EQ(table.CellVectorA.size(), 15u);
}

}  // namespace
