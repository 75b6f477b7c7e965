// The charts' view controls: the zoom/move buttons, the long-tap full screen of the table and
// log pages, the double-tap point picks, showing and hiding DashChart, and ChartO2 following the
// time window of ChartLog.
#include "shell/TabbedForm.h"

#include "link/Commands.h"
#include "link/RXTX.h"
#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Time.h"
#include "settings/Table.h"

namespace {

const QString kMoveCaption = QStringLiteral("←/→");
const QString kZoomCaption = QStringLiteral("+/-");

void ToggleZoomMove(QPushButton* button, platform::Chart* chart)
{
    button->setText(button->text() == kMoveCaption ? kZoomCaption : kMoveCaption);
    using B = platform::Chart::MouseButton;
    chart->SetZoomButton(chart->ZoomButton() == B::Right ? B::Left : B::Right);
}

QWidget* Named(QWidget* form, const char* name) { return form->findChild<QWidget*>(QString::fromLatin1(name)); }

// The long tap's full screen: hides or shows a page's top bar, the bottom bar and the chart's
// tool strip, keyed on the top bar.
void ToggleFullScreen(QWidget* form, QWidget* topBar, QWidget* strip, QWidget* bottomBar)
{
    const bool show = !shell::IsShown(topBar);
    for (QWidget* w : {topBar, bottomBar, strip})
        if (w) shell::SetShown(w, show);
}

}  // namespace

void TTabbedForm::ZoomMoveTable_sbtnClick(QObject*) { ToggleZoomMove(ZoomMoveTable_sbtn, TableChart); }

void TTabbedForm::ZoomMoveLog_sbtnClick(QObject*) { ToggleZoomMove(ZoomMoveLog_sbtn, ChartLog); }

void TTabbedForm::ZoomMoveDashChart_sbtnClick(QObject*) { ToggleZoomMove(ZoomMoveDashChart_sbtn, DashChart); }

void TTabbedForm::TableChartGesture(QObject*, int GestureId, bool&)
{
    if (GestureId == platform::Chart::DoubleTapGesture) SettingsTable->OnChartDoubleTap(this);
    if (GestureId == platform::Chart::LongTapGesture) {
        ToggleFullScreen(this, Named(this, "TabTopRectangle"), Named(this, "Rectangle8"), Rectangle18);
        LayoutChartPages();
    }
}

void TTabbedForm::ChartLogGesture(QObject*, int GestureId, bool&)
{
    if (GestureId == platform::Chart::DoubleTapGesture) Logger->PickChartPoint();
    if (GestureId == platform::Chart::LongTapGesture) {
        ToggleFullScreen(this, Named(this, "LogTop_rect"), Named(this, "Rectangle9"), Rectangle18);
        LayoutChartPages();
    }
}

void TTabbedForm::DashChartGesture(QObject*, int GestureId, bool&)
{
    if (GestureId == platform::Chart::LongTapGesture && shell::IsShown(DashChart)) shell::SetShown(DashChart, false);
}

void TTabbedForm::SpeedButton3Click(QObject*) { shell::SetShown(DashChart, true); }

namespace {
void FollowTimeWindow(platform::Chart* from, platform::Chart* to)
{
    using A = platform::Chart::Axis;
    to->SetAutomatic(A::Bottom, false);
    to->SetAxisRange(A::Bottom, from->AxisMin(A::Bottom), from->AxisMax(A::Bottom));
}
}  // namespace

void TTabbedForm::ChartLogScroll(QObject*) { FollowTimeWindow(ChartLog, ChartO2); }

void TTabbedForm::ChartLogZoom(QObject*) { FollowTimeWindow(ChartLog, ChartO2); }

void TTabbedForm::ChartLogUndoZoom(QObject*) { FollowTimeWindow(ChartLog, ChartO2); }

void TTabbedForm::LayoutChartPages()
{
    // The pages end at the bottom bar, or at the window's bottom while the bar is hidden.
    const int pageHeight = shell::IsShown(Rectangle18) ? Rectangle18->y() : Rectangle18->geometry().bottom() + 1;
    MTabControl->resize(MTabControl->width(), pageHeight);
    // The log page: ChartO2 at the page's bottom, ChartLog from below the tool strip (or the
    // page's top) down to ChartO2.
    ChartO2->move(ChartO2->x(), pageHeight - ChartO2->height());
    const int logTop = shell::IsShown(Named(this, "LogTop_rect")) ? 85 : 0;
    ChartLog->setGeometry(0, logTop, ChartLog->width(), ChartO2->y() - logTop);
    if (LogSetup_layt) LogSetup_layt->setGeometry(ChartLog->geometry());
    // The table page: the chart's page of Table_tabcontrol below the strip (or from the top).
    const int tableTop = shell::IsShown(Named(this, "TabTopRectangle")) ? 104 : 0;
    Table_tabcontrol->setGeometry(0, tableTop, Table_tabcontrol->width(), pageHeight - tableTop);
    TableChart->setGeometry(0, 0, Table_tabcontrol->width(), pageHeight - tableTop);
}

// ---- the table page's editing -------------------------------------------------------------------

namespace {
void SelectCurve(Table* table, shell::TText* caption, size_t legend, const QString& text)
{
    if (legend < table->LegendButtons.size()) table->LegendButtons[legend]->setChecked(true);
    caption->setText(text);
}

bool Pressed(QObject* Sender)
{
    auto* b = qobject_cast<QAbstractButton*>(Sender);
    return b && b->isChecked();
}
}  // namespace

void TTabbedForm::TabEdit_spbtnClick(QObject*) { SelectCurve(SettingsTable, TabChartCurve_lbl, 0, QStringLiteral("Tab")); }

void TTabbedForm::IatCorrEdit_spbtnClick(QObject*) { SelectCurve(SettingsTable, TabChartCurve_lbl, 1, QStringLiteral("IAT")); }

void TTabbedForm::EctCorrEdit_spbtnClick(QObject*) { SelectCurve(SettingsTable, TabChartCurve_lbl, 2, QStringLiteral("ECT")); }

void TTabbedForm::TrainedEdit_spbtnClick(QObject*)
{
    SelectCurve(SettingsTable, TabChartCurve_lbl, 3, QStringLiteral("Обученные/Trained"));
}

void TTabbedForm::OneToOne_txtClick(QObject*) { OneToOne_ani.Restart(); }

void TTabbedForm::OneToOne_aniFinish(platform::Animation& Sender)
{
    Sender.Stop();
    SettingsTable->ApplyOneToOne();
}

void TTabbedForm::TabExtrap_btnClick(QObject* Sender)
{
    const bool on = Pressed(Sender);
    for (const char* name : {"TabExtrap_btn", "LogExtrap_btn", "DashExtrap_btn"})
        if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name))) b->setChecked(on);
    SettingsTable->SetExtrapolate(on ? 1 : 0);
}

void TTabbedForm::TabInterp_btnClick(QObject* Sender)
{
    const bool on = Pressed(Sender);
    for (const char* name : {"TabInterp_btn", "LogInterp_btn", "DashInterp_btn"})
        if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name))) b->setChecked(on);
    SettingsTable->InterpolateClick(on);
}

void TTabbedForm::TabUndo_btnClick(QObject*)
{
    SettingsTable->UndoRedo(false);
    SettingsTable->RedrawTableChart();
    Logger->Redraw();
}

void TTabbedForm::TabRedo_btnClick(QObject*)
{
    SettingsTable->UndoRedo(true);
    SettingsTable->RedrawTableChart();
    Logger->Redraw();
}

void TTabbedForm::TabReset_rectClick(QObject*) { TabReset_ani.Restart(); }

void TTabbedForm::TabReset_aniFinish(platform::Animation& Sender)
{
    Sender.Stop();
    if (!SettingsTable->LinkFreeForCommand()) return;
    if (!shell::IsShown(Start_img)) StartStop_rectClick(findChild<QWidget*>(QStringLiteral("StartStop_rect")));
    if (!Rxtx->ConverterConnected) return;  // the stop found the link lost and said so
    platform::Sleep(200);
    try {
        Rxtx->Write(CmdReset);  // the converter restarts; no reply
    } catch (...) {
        Rxtx->ReportPortError(std::current_exception());
        return;
    }
    platform::Sleep(200);
    SettingsTable->ReadFromConverter();
    SettingsTable->ClearTrained(TrackBarMafNach->minimum(), TrackBarMafKon->maximum());
}
