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

class QButtonGroup;
class QCheckBox;
class TBTMethod;
class TRXTX;
class Table;
class TabGrid;
class TKveloLog;
namespace platform { class Chart; }
namespace shell {
class TSpeedButton;
class TWordButton;
}  // namespace shell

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

    // ---- settings ------------------------------------------------------------------------
    // Read and write buttons (Tag: 0 read, 1 store on the table page; 2 read, 3 store on the
    // dashboard; 4 the engine-temperature toggle).
    void ReadTab_rectClick(QObject* Sender);
    void ReadTab_aniFinish(platform::Animation& Sender);
    void Defaults_rctClick(QObject* Sender);
    void Defaults_aniFinish(platform::Animation& Sender);
    // The +/- editor, its auto-repeat and the preset choice.
    void MinusBtnClick(QObject* Sender);
    void MinusBtnMouseDown(QObject* Sender);
    void MinusBtnMouseUp(QObject* Sender);
    void TimerPlusMinusButtonsTimer(QObject* Sender);
    void SettingsComboChange(QObject* Sender);
    void K2Fixed_checkboxChange(QObject* Sender);
    void Rectangle16Click(QObject* Sender);
    void InCounts_CheckBoxChange(QObject* Sender);
    // The word buttons' captions and the curves of TracksChart.
    void UpdateSettingsView();
    // Returns once no settings store runs, serving the UI thread meanwhile (closing).
    void WaitForSettingsStore();

    double K1Ratio = 0.0;
    double K2Ratio = 0.0;
    int32_t RepeatTicks = 0;
    int32_t HeldTag = 0;

    // Dashboard: the top button row with the read and write buttons.
    shell::TLayout* Menu_lay = nullptr;
    shell::TRect* DashReadTab_rect = nullptr;
    shell::TRect* DashWriteTab_rect = nullptr;
    platform::Animation DashReadTab_ani, DashWriteTab_ani;
    shell::TRect* DashEngineTemp_rect = nullptr;  // hidden
    platform::Animation DashEngineTemp_ani;
    shell::TRect* RoundRect6 = nullptr;  // hidden read and write buttons of the correction chart
    shell::TRect* RoundRect7 = nullptr;
    platform::Animation BitmapAnimation3, BitmapAnimation4;
    // Dashboard: the transfer characteristic; series 0 Track1Series, 1 Track2Series,
    // 2 WotSeries, 3 AtSeries, 4 AngleSeries (the live throttle angle).
    platform::Chart* TracksChart = nullptr;
    enum TracksSeries { Track1Series = 0, Track2Series = 1, WotSeries = 2, AtSeries = 3, AngleSeries = 4 };
    // Dashboard: the word buttons (group ChooseButtons) and the editor.
    QButtonGroup* ChooseButtons = nullptr;
    shell::TLayout* Layout10 = nullptr;  // RbAlpha with MinusBtn and PlusBtn
    shell::TLayout* Layout44 = nullptr;  // the Out1 words
    shell::TLayout* Layout45 = nullptr;  // the Out2 words
    shell::TRect* Rectangle39 = nullptr; // the AT words (hidden)
    shell::TWordButton* RbAlpha = nullptr;
    shell::TWordButton* RB_OUT1_MIN = nullptr;
    shell::TWordButton* RB_OUT1 = nullptr;
    shell::TWordButton* RbHyst2 = nullptr;
    shell::TWordButton* Track1MaxRB = nullptr;
    shell::TWordButton* Alpha2RB = nullptr;
    shell::TWordButton* RB_AlphaWot = nullptr;
    shell::TWordButton* RB_OUT_WOT_MAX_ANGLE = nullptr;
    shell::TWordButton* RB_OUT2 = nullptr;
    shell::TWordButton* Track2MaxRB = nullptr;
    shell::TWordButton* Track2MinRB = nullptr;
    shell::TWordButton* RB_AT_MIN = nullptr;
    shell::TWordButton* RB_AT = nullptr;
    shell::TWordButton* Settings_rb = nullptr;
    shell::TText* HystV_lbl = nullptr;  // hidden
    shell::TSpeedButton* PlusBtn = nullptr;
    shell::TSpeedButton* MinusBtn = nullptr;
    QComboBox* SettingsCombo = nullptr;
    QCheckBox* K1Fixed_checkbox = nullptr;  // hidden
    QCheckBox* K2Fixed_checkbox = nullptr;  // hidden
    // Table page: its read, write and defaults buttons.
    shell::TRect* ReadTab_rect = nullptr;
    shell::TRect* WriteTab_rect = nullptr;
    platform::Animation ReadTab_ani, WriteTab_ani;
    shell::TRect* Defaults_rct = nullptr;
    platform::Animation Defaults_ani;
    // More page: its background (service taps) and the counts option.
    shell::TRect* Rectangle16 = nullptr;
    QCheckBox* InCounts_CheckBox = nullptr;
    // ---- end of settings -----------------------------------------------------------------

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
