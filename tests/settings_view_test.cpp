// The settings view: the word buttons' captions in the three display modes and the curves of
// TracksChart, in a locale with "." and one with ",".
#include "platform/Chart.h"
#include "settings/Table.h"
#include "shell/SettingsWidgets.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <ostream>

// Readable points in failure messages.
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

// SetUp creates the window before any test body runs, and TearDown puts back the locale saved when
// the fixture was made, so a locale one test sets never reaches the next.
struct SettingsView : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
    }
    void TearDown() override
    {
        // Restored before the base TearDown, while the window still exists.
        QLocale::setDefault(SavedLocale);
        WindowFixture::TearDown();
    }
    void UseLocale(QLocale::Language language, QLocale::Country country)
    {
        QLocale::setDefault(QLocale(language, country));
    }
    // A reference into the table's words: a write through it changes what the next
    // UpdateSettingsView reads.
    Table::Words& W() { return Form->SettingsTable->Settings; }
    // The buttons in a fixed order, which the expected lists in the tests follow.
    QStringList Captions() const
    {
        QStringList texts;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Form->RbAlpha, Form->Alpha2RB, Form->RbHyst2, Form->RB_AlphaWot, Form->RB_OUT_WOT_MAX_ANGLE,
                 Form->RB_OUT1_MIN, Form->RB_OUT1, Form->RB_OUT2, Form->Track2MinRB, Form->Track1MaxRB,
                 Form->Track2MaxRB, Form->RB_AT_MIN, Form->RB_AT})
            texts << static_cast<QAbstractButton*>(w)->text();
        return texts;
    }
    QList<QPointF> Points(int series) const { return Form->TracksChart->Points(series); }

    // Holds the default locale as it stood when the fixture was constructed, before any UseLocale
    // call.
    QLocale SavedLocale;
};

TEST_F(SettingsView, DefaultWordsInTheNormalModeWithAPointAndWithAComma)
{
    UseLocale(QLocale::English, QLocale::UnitedStates);
    // The captions are formatted only on an update, so each locale change is followed by one.
    Form->UpdateSettingsView();
    EXPECT_EQ(Captions(), (QStringList{"α°=0", "α°=14.4", "α hyst=22.5°", "wot°=80°", "Max°=90°", "Min=0.147V",
                                       "V=4.848V", "WotV=0V", "Min=0V", "Max=4.848V", "Max=4.585V", "Min=0.39V",
                                       "K= 1"}));
    EXPECT_EQ(Form->HystV_lbl->text(), "Hyst V=4.848V");

    // Same words as above: only the decimal separator in the expected captions changes.
    UseLocale(QLocale::German, QLocale::Germany);
    Form->UpdateSettingsView();
    EXPECT_EQ(Captions(), (QStringList{"α°=0", "α°=14,4", "α hyst=22,5°", "wot°=80°", "Max°=90°", "Min=0,147V",
                                       "V=4,848V", "WotV=0V", "Min=0V", "Max=4,848V", "Max=4,585V", "Min=0,39V",
                                       "K= 1"}));
}

TEST_F(SettingsView, APresetInTheServiceVoltsAndCountsModes)
{
    UseLocale(QLocale::German, QLocale::Germany);
    Form->SettingsTable->LoadPresetA();
    // A word set after the preset: the first caption shows it as -12,5.
    W()[14] = -125;
    Form->ServiceTapCount = 20;
    Form->UpdateSettingsView();
    EXPECT_EQ(Captions(), (QStringList{"α°=-12,5", "α°=15", "α hyst=23°", "wot°=88°", "Max°=90°", "Min=0,249V",
                                       "V=4,565V", "WotV=4,565V", "Min=0V", "Max=4,848V", "Max=4,848V", "Min=0,02V",
                                       "K= 0,012"}));

    // With the box checked, the voltage captions except "V=" turn into plain counts and K into a
    // whole number, while the angle captions stay as they were.
    Form->InCounts_CheckBox->setChecked(true);
    Form->UpdateSettingsView();
    EXPECT_EQ(Captions(), (QStringList{"α°=-12,5", "α°=15", "α hyst=23°", "wot°=88°", "Max°=90°", "Min=51",
                                       "V=4,565V", "WotV= 934", "Min=0", "Max=992", "Max=992", "Min=1", "K= 2"}));

    Form->ServiceTapCount = 19;  // the check box only counts from the 20th tap on
    Form->UpdateSettingsView();
    // With 19 taps the captions are volts again, and K reads 0,005 rather than the 0,012 shown at
    // 20 taps.
    EXPECT_EQ(Form->RB_OUT2->text(), "WotV=4,565V");
    EXPECT_EQ(Form->RB_AT->text(), "K= 0,005");
}

TEST_F(SettingsView, TheCurvesFollowTheWordsAndLeaveTheAngleLineAlone)
{
    UseLocale(QLocale::English, QLocale::UnitedStates);
    // A point on the angle series placed before the update, to show that the update leaves that
    // series as it was.
    Form->TracksChart->AddPoint(TTabbedForm::TracksSeries::Angle, 34.5, 0);
    Form->UpdateSettingsView();
    using P = QList<QPointF>;
    EXPECT_EQ(Points(TTabbedForm::TracksSeries::Track1), (P{{0, 0.147}, {22.5, 4.848}, {22.5, 4.848}, {90, 4.848}}));
    EXPECT_EQ(Points(TTabbedForm::TracksSeries::Track2), (P{{0, 0}, {14.4, 0}, {80, 0}}));
    EXPECT_EQ(Points(TTabbedForm::TracksSeries::Wot), (P{{80, 0}, {90, 4.585}, {90, 4.585}}));
    EXPECT_EQ(Points(TTabbedForm::TracksSeries::At), (P{{0, 0.39}, {85, 4.38}, {90, 4.38}}));
    EXPECT_EQ(Points(TTabbedForm::TracksSeries::Angle), (P{{34.5, 0}}));
    EXPECT_EQ(Form->TracksChart->SeriesName(TTabbedForm::TracksSeries::Angle), "AngleSeries");
    // The bottom axis ends at 90 and the left at 5.5 with the default words.
    EXPECT_EQ(Form->TracksChart->AxisMax(platform::Chart::Axis::Bottom), 90);
    EXPECT_EQ(Form->TracksChart->AxisMax(platform::Chart::Axis::Left), 5.5);

    // Words outside the editor's limits are drawn as they are, X kept in ascending order.
    W()[6] = 950;
    // Both words lie beyond the editor's limits, and the update draws them unchanged.
    W()[0] = -1023;
    Form->UpdateSettingsView();
    // The hysteresis point moves from 22.5 to 95, so 90 now comes before it and the X values still
    // ascend.
    EXPECT_EQ(Points(TTabbedForm::TracksSeries::Track1), (P{{0, -5}, {90, 4.848}, {95, 4.848}, {95, 4.848}}));
    EXPECT_EQ(Form->RbHyst2->text(), "α hyst=95°");
    EXPECT_EQ(Form->RB_OUT1_MIN->text(), "Min=-5V");
}

}  // namespace
