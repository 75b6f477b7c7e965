#pragma once
// The main window: owner of the long-lived objects and of every component of the window design.
//
// Its handlers live in feature files (TabbedForm.cpp for the lifecycle, TabbedForm_Toast.cpp,
// TabbedForm_Pages.cpp, ...); its components are made by TabbedFormDesign.cpp, each with its
// design name as the Qt object name.

#include "platform/Animation.h"
#include "platform/MediaPlayer.h"
#include "platform/Timer.h"
#include "shell/Kvelobroadcaster.h"
#include "shell/Widgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QSlider>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class TBTMethod;
class TRXTX;
class Table;
class TabGrid;
class TKveloLog;
namespace platform { class Chart; }

class TTabbedForm : public QWidget, public TBusListener {
    Q_OBJECT
public:
    explicit TTabbedForm(QWidget* Owner = nullptr);
    ~TTabbedForm() override;

    // The bus handler.
    void Dispatch(BusMessage* Message) override;

    // Lifecycle handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);

    // Toast line; both may be called from any thread.
    void ToastMessage_On(QString Text);
    void ToastMessage_Off(QString Text);
    void ToastAnimationFinish(platform::Animation& Sender);

    // Meter modes.
    void ResetMeterModeButtons();
    void LangAnimationFinish(platform::Animation& Sender);

    // Live data start/stop button.
    void StartStop_rectClick(QObject* Sender);
    // The shared change handler of the MAF window's track bars.
    void TrackBarMafNachChange(QObject* Sender);

    // ---- members -------------------------------------------------------------------------
    TKveloBroadcaster* Broadcaster = nullptr;
    TBTMethod* BtMethod = nullptr;
    TRXTX* Rxtx = nullptr;
    Table* SettingsTable = nullptr;
    TKveloLog* Logger = nullptr;
    TabGrid* O2Grid = nullptr;
    uint8_t LanguageCode = 0;  // 0 Russian, 1 English; every other value shows Russian
    QString SoundFolder;
    QString WorkFolder;
    QString FileSaveCaption;
    QString FileOpenCaption;
    QString FileCancelCaption;
    int32_t MeterMode = 0;
    uint8_t MinCellIndex = 0;
    uint8_t MaxCellIndex = 0;
    uint8_t KickDownCellIndex = 0;
    int32_t BtCountdown = 0;
    int32_t ServiceTapCount = 0;

    // ---- components of the window design -------------------------------------------------
    // Pages.
    shell::TTabControl* MTabControl = nullptr;
    shell::TLayout* TabItem1 = nullptr;  // connection
    shell::TLayout* TabItem2 = nullptr;  // table
    shell::TLayout* TabItem3 = nullptr;  // log
    shell::TLayout* TabItem4 = nullptr;  // dashboard
    shell::TLayout* TabItem5 = nullptr;  // more

    // Bottom page bar.
    shell::TRect* Rectangle18 = nullptr;
    shell::TLayout* Layout22 = nullptr;
    shell::TRect* BTTabSel_rect = nullptr;
    shell::TRect* DashTabSel_rect = nullptr;
    shell::TRect* LogTabSel_rect = nullptr;
    shell::TRect* MoreTabSel_rect = nullptr;
    shell::TRect* TabTabSel_rect = nullptr;
    shell::TRect* RoundRect1 = nullptr;
    shell::TText* Lang_txt = nullptr;
    shell::TImage* About_ImageButton = nullptr;
    platform::Animation LangAnimation;

    // Connection page.
    shell::TMemo* TextConnection = nullptr;
    shell::TText* BtTime_lbl = nullptr;

    // Dashboard.
    shell::TRect* StartStop_rect = nullptr;
    shell::TImage* Start_img = nullptr;
    shell::TImage* Stop_img = nullptr;
    shell::TImage* GStart_img = nullptr;
    shell::TImage* GStop_img = nullptr;
    shell::TRect* DashMore_rect = nullptr;
    shell::TText* Corr_txt = nullptr;
    platform::Chart* DashChart = nullptr;
    shell::TLayout* TPS_layout = nullptr;
    shell::TRect* MultimeterRectangle = nullptr;
    shell::TLayout* Buttons_layout = nullptr;
    shell::TText* OffsetLabel = nullptr;
    shell::TRect* OxBase_rect = nullptr;
    // Meter modes 1..6: One, Two, AT, REF, O2, IAT.
    std::array<shell::TRect*, 6> ModeRects{};
    std::array<shell::TText*, 6> ModeTexts{};
    std::array<shell::TImage*, 6> MeterImages{};
    shell::TImage*& TpsMultimeter1_img = MeterImages[0];
    platform::Animation One_ani, Two_ani, AT_ani, REF_ani, O2_ani, IAT_ani;

    // Table page and its settings panel.
    platform::Chart* TableChart = nullptr;
    shell::TTabControl* Table_tabcontrol = nullptr;
    shell::TLayout* TabMore_layt = nullptr;
    QDoubleSpinBox* SmoothMaf_nb = nullptr;
    QDoubleSpinBox* SmoothTps_nb = nullptr;
    QDoubleSpinBox* SmoothRpm_nb = nullptr;
    QDoubleSpinBox* MafTime_nb = nullptr;
    QDoubleSpinBox* Treshold_nb = nullptr;
    QDoubleSpinBox* EnrichmentFactor_nb = nullptr;
    QDoubleSpinBox* EnleanmentFactor_nb = nullptr;
    QDoubleSpinBox* TpsThreshold_nb = nullptr;
    // The hidden MAF window.
    QSlider* TrackBarMafNach = nullptr;
    QSlider* TrackBarMafKon = nullptr;

    // Log page.
    platform::Chart* ChartLog = nullptr;
    platform::Chart* ChartO2 = nullptr;
    shell::TLayout* LogSetup_layt = nullptr;
    QScrollArea* Log_VScrlBox = nullptr;

    // O2 sensor panel.
    QTableWidget* StringGrid2 = nullptr;

    // Toast line.
    shell::TLayout* ToastLayout = nullptr;
    shell::TRect* MessageRect = nullptr;
    shell::TText* MsgText = nullptr;
    platform::Animation ToastAnimation;

    // Timers and the media player.
    platform::Timer TimerBT{1000};
    platform::Timer TimerPlusMinusButtons{100};
    platform::MediaPlayer MediaPlayer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend void BuildTabbedFormDesign(TTabbedForm& Form);
    bool closed_ = false;
};

// The main window and the file browser window, for the few components that reach them.
extern TTabbedForm* TabbedForm;
class TFile_frm;
extern TFile_frm* File_frm;

// Shared text constants.
inline const QString ConfigFileName = QStringLiteral("config.cfg");
