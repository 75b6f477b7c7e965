// The main window's lifecycle: creation, show, close and destruction.
#include "shell/TabbedForm.h"

#include "link/RXTX.h"
#include "link/bluetooth/BTConfig.h"
#include "live/KveloLog.h"
#include "platform/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Tasks.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "settings/TabGrid.h"
#include "settings/Table.h"
#include "shell/File.h"
#include "shell/Language.h"
#include "shell/SaveLoadProgramState.h"

#include <QCloseEvent>
#include <QDir>
#include <QShowEvent>

TTabbedForm* TabbedForm = nullptr;
TFile_frm* File_frm = nullptr;

void BuildTabbedFormDesign(TTabbedForm& Form);

namespace {
// How long the window waits, at most, for workers that are still running when it goes.
constexpr int kWorkerGraceMs = 2000;

// Sets a track bar and runs its change handler also when the value stays the same, as the
// design's track bars do on every assignment.
void AssignTrackBar(QSlider* bar, int value, const std::function<void()>& changed)
{
    const bool same = bar->value() == value;
    bar->setValue(value);
    if (same) changed();
}
}  // namespace

TTabbedForm::TTabbedForm(QWidget* Owner) : QWidget(Owner)
{
    BuildTabbedFormDesign(*this);
}

TTabbedForm::~TTabbedForm()
{
    // Workers still running must neither wait for this window nor outlive what they use: the
    // hand-over to the UI thread is abandoned, they are asked to stop and given a bounded time.
    platform::ui::Abandon();
    platform::WorkerThread::TerminateAll();
    if (BtMethod) BtMethod->CancelTasks();
    platform::WorkerThread::WaitAll(kWorkerGraceMs);

    // The last created goes first, so every object goes before the objects it refers to.
    delete Logger;
    Logger = nullptr;
    delete SettingsTable;
    SettingsTable = nullptr;
    delete Rxtx;
    Rxtx = nullptr;
    delete BtMethod;
    BtMethod = nullptr;
    // The bus and the O2 grid have no owner and live until the process ends.
}

void TTabbedForm::FormCreate(QObject*)
{
    // The start-up pause; the window is not shown yet.
    platform::Sleep(1000);

    // No service taps yet; the autocorrection's cell indexes span the whole table.
    ServiceTapCount = 0;
    MinCellIndex = 0;
    MaxCellIndex = 255;
    KickDownCellIndex = 255;

    // Every meter mode button unselected and its meter hidden, then the first meter shown.
    ResetMeterModeButtons();
    shell::SetShown(TpsMultimeter1_img, true);

    // The O2 grid.
    O2Grid = new TabGrid();
    O2Grid->AttachGrid(StringGrid2);

    // Zoom with the left button, scroll with the right one.
    for (platform::Chart* chart : {TableChart, ChartLog, DashChart}) {
        chart->SetZoomButton(platform::Chart::MouseButton::Left);
        chart->SetScrollButton(platform::Chart::MouseButton::Right);
    }

    // The bus; the window is its first listener.
    Broadcaster = new TKveloBroadcaster(this);
    Broadcaster->AddListener(this);

    // The link object and its handshake profile.
    BtMethod = new TBTMethod(this, Broadcaster);
    TBtTestDeviceIDAndConnectionStruct profile;
    profile.ExpectedDeviceId[0] = 3;
    profile.ExpectedDeviceId[1] = 0;
    profile.NeedToRead = 1;
    BtMethod->DeviceProfile = profile;

    // The transport: the second listener.
    if (BeforeCreating) BeforeCreating("transport");
    Rxtx = new TRXTX(this, Broadcaster, BtMethod);

    // The settings model with its chart, number boxes and toasts.
    if (BeforeCreating) BeforeCreating("settings");
    SettingsTable = new Table(this);
    SettingsTable->InitTableChart(
        TableChart, true, true, QStringLiteral("Tab1"), 0xFFFF0000, QStringLiteral("Tab2"), 0xFF0000FF,
        {SmoothTps_nb, SmoothMaf_nb, SmoothRpm_nb, MafTime_nb, Treshold_nb, EnrichmentFactor_nb,
         EnleanmentFactor_nb, TpsThreshold_nb},
        [this](QString Text) { ToastMessage_On(std::move(Text)); },
        [this](QString Text) { ToastMessage_Off(std::move(Text)); });
    SettingsTable->InitDashChart(DashChart);

    // Open on the dashboard with the tab strip hidden.
    MTabControl->setCurrentWidget(TabItem1);
    shell::SetOpacity(ToastLayout, 0.0);
    MTabControl->Position = shell::TTabControl::TabPosition::Bottom;
    MTabControl->SetTabIndex(3);
    MTabControl->Position = shell::TTabControl::TabPosition::None;

    // The data logger: the third listener.
    if (BeforeCreating) BeforeCreating("logger");
    Logger = new TKveloLog(this, Broadcaster, Rxtx, O2Grid);
    Logger->InitCharts(ChartLog, ChartO2, SettingsTable, Log_VScrlBox);

    // The dashboard's more panel hidden, the connection log empty, the correction window at its
    // widest.
    shell::SetShown(DashMore_rect, false);
    TextConnection->clear();
    AssignTrackBar(TrackBarMafNach, 0, [this] { TrackBarMafNachChange(TrackBarMafNach); });
    AssignTrackBar(TrackBarMafKon, 255, [this] { TrackBarMafNachChange(TrackBarMafKon); });

    // Russian until the program state says otherwise.
    LanguageCode = 0;

    // The program state; a failure of this step is shown and the creation goes on.
    CreationComplete = true;
    try {
        if (LoadProgramState(ConfigFileName)) {
            Lang_txt->setText(LanguageCode == 1 ? QStringLiteral("En") : QStringLiteral("Ru"));
            SetLanguage(LanguageCode == 1 ? 1 : 0);
        } else {
            LanguageCode = 0;
            SetLanguage(0);
            WorkFolder = QDir::currentPath();
            O2Grid->InitGrid(25, 6500, 100);
            O2Grid->TpsMin = 0;
            O2Grid->TpsMax = 255;
            ShowTpsRange(*this);  // the range in force, not the one the file held
            MeterMode = 1;
        }
    } catch (...) {
        platform::ShowMessage(platform::ExceptionMessage(std::current_exception()));
    }

    // Show the stored meter mode through its button's animation.
    platform::Animation* modeAnimations[] = {&One_ani, &Two_ani, &AT_ani, &REF_ani, &O2_ani, &IAT_ani};
    if (MeterMode >= 1 && MeterMode <= 6) modeAnimations[MeterMode - 1]->Restart();
}

void TTabbedForm::FormShow(QObject*)
{
    Table_tabcontrol->SetTabIndex(3);
    Table_tabcontrol->Position = shell::TTabControl::TabPosition::None;
    shell::SetShown(LogSetup_layt, false);
    shell::SetOpacity(LogSetup_layt, 0.0);
    shell::SetShown(TabMore_layt, false);
    shell::SetOpacity(TabMore_layt, 0.0);
    if (shell::IsShown(Corr_txt)) shell::SetOpacity(Corr_txt, 0.0);
    Lang_txt->setText(LanguageCode == 1 ? QStringLiteral("En") : QStringLiteral("Ru"));
    SetLanguage(LanguageCode == 1 ? 1 : 0);
}

void TTabbedForm::FormClose(QObject*)
{
    // The file browser goes with the main window, as if it had never been asked: no choice is
    // sent and the work folder stays as it was.
    if (File_frm) File_frm->Dismiss();
    WaitForSettingsStore();  // a store takes seconds; nothing it uses may go before it ends
    try {
        // A window whose creation stopped part-way has neither live data nor connection tasks.
        if (Rxtx && Logger && Broadcaster && BtMethod && shell::IsShown(Stop_img)) {
            // As the button stops it, but a stop word that cannot go out is the close's own
            // failure: the program is ending, so a link found lost here starts no reconnection.
            if (Rxtx->ConverterConnected) StopLiveData();
            else StartStop_rectClick(StartStop_rect);  // only says the converter is not connected
            platform::Sleep(500);
        }
        if (BtMethod) BtMethod->CancelTasks();
    } catch (...) {
        platform::ShowMessage(QStringLiteral("MainForm_ErrorClosBT:") +
                              platform::ExceptionMessage(std::current_exception()));
    }
    SaveProgramState(ConfigFileName);
    platform::Sleep(200);
}

void TTabbedForm::closeEvent(QCloseEvent* event)
{
    // A firmware upload is never cut: a converter left with part of an image may not start
    // again. The window says so at once, keeps showing the percent and closes by itself at the
    // upload's end (UploadEnded); a further close meanwhile changes nothing.
    if (!closed_ && SettingsTable && SettingsTable->Job->Running.load() == TLinkJob::FirmwareUpload) {
        event->ignore();
        if (!closeAfterUpload_) {
            closeAfterUpload_ = true;
            CloseNotice_txt->setText(CloseAfterUploadText());
            CloseNotice_rect->show();
            CloseNotice_rect->raise();
        }
        return;
    }
    if (!closed_) {
        closed_ = true;
        platform::GuardedCall([this] { FormClose(this); });
    }
    event->accept();
    if (OnClosed) OnClosed();
}

void TTabbedForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) platform::GuardedCall([this] { FormShow(this); });
}

