#pragma once
// The main window: owner of the long-lived objects and of every component of the window design.
//
// Its handlers live in feature files (TabbedForm.cpp for the lifecycle, TabbedForm_Toast.cpp,
// TabbedForm_Pages.cpp, ...); its components are made by TabbedFormDesign.cpp, each with its
// design name as the Qt object name.

#include "platform/Animation.h"
#include "platform/MediaPlayer.h"
#include "platform/Timer.h"
#include "common/Kvelobroadcaster.h"
#include "shell/Widgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QDial;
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

    // Bluetooth page and link watch. BluetoothButtonTap is the Tag 0 case of BTTabSel_rectClick.
    void BluetoothButtonTap();
    void StartReconnection();
    void TimerBTTimer(QObject* Sender);
    void TextConnectionChange(QObject* Sender);

    // Pages, bottom bar, slide-in panels, hot-key help, language and meter modes.
    void BTTabSel_rectClick(QObject* Sender);
    void BTTabSel_aniFinish(platform::Animation& Sender);
    void About_ImageButtonClick(QObject* Sender);
    void About_BitAniFinish(platform::Animation& Sender);
    void Lang_txtClick(QObject* Sender);
    void TabMore_rectClick(QObject* Sender);
    void TabMoreImg_aniFinish(platform::Animation& Sender);
    void TabMoreLayout_aniFinish(platform::Animation& Sender);
    void LogSetup_rectClick(QObject* Sender);
    void LogSetup_aniFinish(platform::Animation& Sender);
    void LogSetupLayout_aniFinish(platform::Animation& Sender);
    void BtnOkClosesViewClick(QObject* Sender);
    void ResetMeterModeButtons();
    void LangAnimationFinish(platform::Animation& Sender);

    // Handlers of the settings and live-data features that the bus handler and the page bar
    // reach.
    void ReadTab_rectClick(QObject* Sender);
    void ReadTab_aniFinish(platform::Animation& Sender);
    void DashApplyToTable_rectClick(QObject* Sender);
    void DashAutoRectClick(QObject* Sender);
    void Corr_numboxChange(QObject* Sender);
    void StartFirmwareUpdate(const QString& FileName);
    // A firmware upload has ended, whatever its outcome (UI thread).
    void UploadEnded();
    void Throttle_aniFinish(platform::Animation& Sender);
    void Ox_aniFinish(platform::Animation& Sender);
    void CorrSetup_aniFinish(platform::Animation& Sender);

    // Live data start/stop button.
    void StartStop_rectClick(QObject* Sender);
    // The stop of live data as the button makes it, without telling a failed stop word: that
    // raises to the caller once the dashboard shows the stop.
    void StopLiveData();
    // The shared change handler of the MAF window's track bars.
    void TrackBarMafNachChange(QObject* Sender);

    // ---- live data ----
    // The marker (Marker_rect and RoundRect12 pressed and released), the window's hot keys and
    // the two buttons that clear trained points. StartStop_rectClick is declared above.
    void Marker_rectMouseDown(QObject* Sender);
    void Marker_rectMouseUp(QObject* Sender);
    // Key is a key code (13 Enter, 38 Up, 40 Down, 32 Space, 65..90 the letters), KeyChar a
    // character; a call looks at the code when Key is not 0 and at the character when it is 0.
    void FormKeyDown(QObject* Sender, uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void FormKeyUp(QObject* Sender, uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void ClearTrainedInWindow_sbtnClick(QObject* Sender);
    void ClearTrainedAll_sbtnClick(QObject* Sender);
    // What the hot keys ask of the airflow table's editing: steps that it fills in (they
    // change nothing yet).
    void LiveClearTrained(int32_t First, int32_t Last);
    void LiveApplyCorrection(int32_t Value, int32_t TableIndex);
    void LiveResetConverter();
    // The window's keys go to FormKeyDown and FormKeyUp.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    shell::TRect* GStartStop_rct = nullptr;
    shell::TRect* RoundRect11 = nullptr;
    shell::TRect* RoundRect12 = nullptr;
    QPushButton* ClearTrainedInWindow_sbtn = nullptr;
    QPushButton* ClearTrainedAll_sbtn = nullptr;
    // ---- end of live data ----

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
    int32_t MeterMode = 0;
    uint8_t MinCellIndex = 0;
    uint8_t MaxCellIndex = 0;
    uint8_t KickDownCellIndex = 0;
    int32_t BtCountdown = 0;
    int32_t ServiceTapCount = 0;
    // The creation handler got as far as reading the program state: every long-lived object
    // exists. A window whose creation stopped earlier is shown, but writes no state at its close.
    bool CreationComplete = false;
    // Called by the creation handler before it makes each object that follows the link object,
    // with the object's name ("transport", "settings", "logger"): the tests stop a creation there
    // by throwing. Empty in the program.
    std::function<void(const char* Object)> BeforeCreating;
    // Runs once the window's close has completed (the program entry ends the application there).
    std::function<void()> OnClosed;
    // The link watch: the link was up at the last tick that looked at it.
    bool WasConnected = false;
    // The prompt chosen for the last autocorrection step (not played), and the no-repeat flag.
    QString AutoCorrPrompt;
    bool AutoCorrPromptNoRepeat = false;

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
    shell::TImage* BTTabSel_img = nullptr;
    shell::TImage* DashTabSel_img = nullptr;
    shell::TImage* LogTabSel_img = nullptr;
    shell::TImage* MoreTabSel_img = nullptr;
    shell::TImage* TabTabSel_img = nullptr;
    platform::Animation BTTabSel_ani, TabTabSel_ani, LogTabSel_ani, DashTabSel_ani, MoreTabSel_ani;
    platform::Animation About_BitAni;
    platform::Animation LangAnimation;

    // Connection page, and the link-watch overlay drawn over every page.
    shell::TRect* Marker_rect = nullptr;
    shell::TRect* Rectangle1 = nullptr;
    shell::TText* Bt_txt = nullptr;
    shell::TMemo* TextConnection = nullptr;
    shell::TLayout* Hotkeys_layout = nullptr;
    shell::TMemo* Memo1 = nullptr;
    shell::TRect* BtAniRect = nullptr;
    shell::TActivityIndicator* BtAniIndicator = nullptr;
    shell::TText* BtTime_lbl = nullptr;

    // Dashboard: the top button row.
    shell::TLayout* Menu_lay = nullptr;
    shell::TRect* DashReadTab_rect = nullptr;
    shell::TRect* DashWriteTab_rect = nullptr;
    shell::TRect* StartStop_rect = nullptr;
    shell::TImage* Start_img = nullptr;
    shell::TImage* Stop_img = nullptr;
    shell::TImage* GStart_img = nullptr;
    shell::TImage* GStop_img = nullptr;
    shell::TRect* DashMore_rect = nullptr;
    shell::TRect* RoundRect8 = nullptr;
    // Dashboard: the throttle meter and the output readings.
    shell::TRect* Throttle_rect = nullptr;
    shell::TImage* Throttle_img = nullptr;
    shell::TNumberBox* TPSAngle_numbox = nullptr;
    shell::TRect* ThrottleMeter_rect = nullptr;
    shell::TRect* Out1Rect = nullptr;
    shell::TRect* Out2Rect = nullptr;
    shell::TText* Out1_lbl = nullptr;
    shell::TText* Out2_lbl = nullptr;
    shell::TText* At_lbl = nullptr;
    shell::TRect* OxMeter_rect = nullptr;
    shell::TText* OxValue_lbl = nullptr;
    platform::Animation Throttle_ani, Ox_ani, CorrSetup_ani;
    // Dashboard: the correction controls and the chart (hidden in the design).
    QDoubleSpinBox* Corr_numbox = nullptr;
    shell::TRect* DashAutoRect = nullptr;
    shell::TImage* DashAutoDisabled_img = nullptr;
    shell::TImage* DashAutoEnabled_img = nullptr;
    shell::TRect* DashApplyToTable_rect = nullptr;
    platform::Animation DashApplyToTable_ani;
    shell::TRect* DashMafMeter_rect = nullptr;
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

    // Dashboard: the setup panels.
    shell::TLayout* TPS_Setup_layout = nullptr;
    shell::TLayout* Oxygen_Sensor_layout = nullptr;
    shell::TLayout* Corr_Setup_layout = nullptr;
    QComboBox* ComboBoxO2 = nullptr;

    // Table page and its settings panel.
    shell::TRect* ReadTab_rect = nullptr;
    shell::TRect* WriteTab_rect = nullptr;
    platform::Animation ReadTab_ani;
    shell::TRect* TabMore_rect = nullptr;
    platform::Animation TabMoreImg_ani, TabMoreRect_ani, TabMoreLayout_ani;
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
    shell::TRect* LogSetup_rect = nullptr;
    platform::Animation LogSetup_ani, LogSetupRect_ani, LogSetupLayout_ani;

    // O2 sensor panel.
    QTableWidget* StringGrid2 = nullptr;

    // Toast line.
    shell::TLayout* ToastLayout = nullptr;
    shell::TRect* MessageRect = nullptr;
    shell::TText* MsgText = nullptr;
    // The notice of a close that waits for a firmware upload: at the window's top, clear of the
    // toast with the upload's percent, hidden until such a close.
    shell::TRect* CloseNotice_rect = nullptr;
    shell::TText* CloseNotice_txt = nullptr;
    platform::Animation ToastAnimation;

    // Timers and the media player.
    platform::Timer TimerBT{1000};
    platform::Timer TimerPlusMinusButtons{100};
    platform::MediaPlayer MediaPlayer1;

    // ---- settings ------------------------------------------------------------------------
    // ReadTab_rectClick and ReadTab_aniFinish (above) serve every read and write button by its
    // Tag: 0 read, 1 store on the table page; 2 read, 3 store on the dashboard; 4 the
    // engine-temperature toggle.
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
    // A close that came during a firmware upload waits for its end: true from then on.
    bool CloseWaitsForUpload() const { return closeAfterUpload_; }

    double K1Ratio = 0.0;
    double K2Ratio = 0.0;
    int32_t RepeatTicks = 0;
    int32_t HeldTag = 0;

    // Dashboard: the animations of the read and write buttons of the top row.
    platform::Animation DashReadTab_ani, DashWriteTab_ani;
    shell::TRect* DashEngineTemp_rect = nullptr;  // hidden
    platform::Animation DashEngineTemp_ani;
    shell::TRect* RoundRect6 = nullptr;  // hidden read and write buttons of the correction chart
    shell::TRect* RoundRect7 = nullptr;
    platform::Animation BitmapAnimation3, BitmapAnimation4;
    // Dashboard: the transfer characteristic; series 0 Track1Series, 1 Track2Series,
    // 2 WotSeries, 3 AtSeries, 4 AngleSeries (the live throttle angle).
    platform::Chart* TracksChart = nullptr;
    struct TracksSeries {
        enum : int { Track1 = 0, Track2 = 1, Wot = 2, At = 3, Angle = 4 };
    };
    // The dashboard's meters, the angle line and the outputs show the latest live values: at once
    // while the dashboard can be seen, else when it is shown again (a hidden page is neither laid
    // out nor painted for values nobody sees). Each component is touched only when what it shows
    // changes.
    void ShowLiveValues();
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
    // Table page: the write button's animation and the defaults button.
    platform::Animation WriteTab_ani;
    shell::TRect* Defaults_rct = nullptr;
    platform::Animation Defaults_ani;
    // More page: its background (service taps) and the counts option.
    shell::TRect* Rectangle16 = nullptr;
    QCheckBox* InCounts_CheckBox = nullptr;
    // ---- end of settings -----------------------------------------------------------------

    // ---- charts: view controls, log charts, table editing -----------------------------------
    // The zoom/move buttons ("←/→": zoom with the left button; "+/-": with the right one).
    void ZoomMoveTable_sbtnClick(QObject* Sender);
    void ZoomMoveLog_sbtnClick(QObject* Sender);
    void ZoomMoveDashChart_sbtnClick(QObject* Sender);
    // Gestures: 264 long tap, 265 double tap.
    void TableChartGesture(QObject* Sender, int GestureId, bool& Handled);
    void ChartLogGesture(QObject* Sender, int GestureId, bool& Handled);
    void DashChartGesture(QObject* Sender, int GestureId, bool& Handled);
    void SpeedButton3Click(QObject* Sender);
    // ChartO2 follows the time window of ChartLog.
    void ChartLogScroll(QObject* Sender);
    void ChartLogZoom(QObject* Sender);
    void ChartLogUndoZoom(QObject* Sender);
    // Places the table and log charts in the room their page's bars leave.
    void LayoutChartPages();
    // The table page's editing handlers.
    void TabEdit_spbtnClick(QObject* Sender);
    void IatCorrEdit_spbtnClick(QObject* Sender);
    void EctCorrEdit_spbtnClick(QObject* Sender);
    void TrainedEdit_spbtnClick(QObject* Sender);
    void OneToOne_txtClick(QObject* Sender);
    void OneToOne_aniFinish(platform::Animation& Sender);
    void TabExtrap_btnClick(QObject* Sender);
    void TabInterp_btnClick(QObject* Sender);
    void TabUndo_btnClick(QObject* Sender);
    void TabRedo_btnClick(QObject* Sender);
    // The converter reset: stops live data, sends CmdReset, reads the words again, clears trained points.
    void TabReset_rectClick(QObject* Sender);
    void TabReset_aniFinish(platform::Animation& Sender);

    shell::TRect* TabReset_rect = nullptr;
    platform::Animation TabReset_ani;
    QPushButton* ZoomMoveTable_sbtn = nullptr;
    QPushButton* ZoomMoveLog_sbtn = nullptr;
    QPushButton* ZoomMoveDashChart_sbtn = nullptr;  // hidden
    QPushButton* SpeedButton3 = nullptr;
    shell::TText* TabChartCurve_lbl = nullptr;
    platform::Animation OneToOne_ani;
    // ---- end of charts -------------------------------------------------------------------

    // ---- TPS setup page and O2 sensor page (TabbedForm_Tps.cpp, TabbedForm_O2.cpp) ---------
    // The throttle meter opens the TPS panel; the panel reads the converter's Ref input mode,
    // calibrates fully open (or closed) throttle and switches the Ref input.
    void Throttle_rectClick(QObject* Sender);
    void TPSAngle_numboxMouseDown(QObject* Sender);
    void TPS_Setup_aniFinish(platform::Animation& Sender);
    void SetRefLabelColours(bool On);
    void Calibrate_btnClick(QObject* Sender);
    void RefSwitchClick(QObject* Sender);
    void Angle_SpinBoxChange(QObject* Sender);
    void SmoothTps_nbChange(QObject* Sender);
    // The O2 sensor panel: sensor type, fill of the reference grid, the endless offset dial.
    void OS_Setup_aniFinish(platform::Animation& Sender);
    void OxBase_rectClick(QObject* Sender);
    void ComboBoxO2Change(QObject* Sender);
    void ComboBoxO2OutputChange(QObject* Sender);
    void O2Offset_numboxChange(QObject* Sender);
    void FillO2RefGrid_btnClick(QObject* Sender);
    void OffsetO2_dialChange(QObject* Sender);
    // The offset dial's value in degrees (it turns in 45 degree notches).
    double O2DialDegrees() const;

    platform::Animation TPS_Setup_ani, OS_Setup_ani;
    QRadioButton* Open_rb = nullptr;
    QRadioButton* Closed_rb = nullptr;
    QPushButton* Calibrate_btn = nullptr;
    QPushButton* Max_btn = nullptr;       // hidden
    QPushButton* Min_btn = nullptr;       // hidden
    QPushButton* KickDown_btn = nullptr;  // hidden
    QComboBox* ComboBoxTpsSetup = nullptr;
    shell::TRect* Rectangle28 = nullptr;  // the Ref box (hidden)
    QAbstractButton* RefSwitch = nullptr;
    shell::TText* Label8 = nullptr;
    shell::TText* Label9 = nullptr;
    QDoubleSpinBox* Angle_SpinBox = nullptr;  // hidden
    QComboBox* ComboBoxO2Output = nullptr;
    QDial* OffsetO2_dial = nullptr;
    QDoubleSpinBox* O2Offset_numbox = nullptr;
    QDoubleSpinBox* O2Ref_numbox = nullptr;
    QPushButton* FillO2RefGrid_btn = nullptr;
    int32_t LastO2DialValue = 0;
    // ---- end of TPS setup page and O2 sensor page ------------------------------------------

    // ---- files and firmware (TabbedForm_Files.cpp, TabbedFormDesign_Files.cpp) -----------
    // Open and save of settings files and data logs through the file browser, by the Tag of the
    // pressed button and of its finished animation: 0 open "tab", 1 save "tab", 2 open "log",
    // 3 save "log".
    void TabOpen_rectClick(QObject* Sender);
    void TabOpen_aniFinish(platform::Animation& Sender);
    // Save-all: the settings file and the data log under one dated name in WorkFolder.
    void SaveAll_rectClick(QObject* Sender);
    void SaveAll_aniFinish(platform::Animation& Sender);
    // "D" and the local date and time, with ':' -> '_', '.' removed and blanks -> 'T'.
    QString DatedName() const;
    // The firmware button: the file browser for "enc"; the choice starts the upload.
    void FwUpd_rectClick(QObject* Sender);
    // The controls that an upload locks: the dashboard's top row, the page bar, the more page.
    void SetUpdateUiEnabled(bool Enabled);

    shell::TRect* TabOpen_rect = nullptr;
    shell::TRect* TabSave_rect = nullptr;
    shell::TRect* LogOpen_rct = nullptr;
    shell::TRect* LogSave_rct = nullptr;
    shell::TRect* RoundRect13 = nullptr;  // hidden
    shell::TRect* RoundRect14 = nullptr;  // hidden
    shell::TRect* SaveAll_rect = nullptr; // hidden
    shell::TRect* RoundRect5 = nullptr;   // hidden, on the hidden chart panel
    shell::TRect* FwUpd_rect = nullptr;
    platform::Animation TabOpen_ani, TabSave_ani, LogOpen_ani, LogSave_ani, SaveAll_ani;
    // The local time of the dated names.
    std::function<QDateTime()> CurrentTime = [] { return QDateTime::currentDateTime(); };
    // Where the upload's percent texts go: the sticky toast and the fading one.
    std::function<void(QString)> FirmwareToastOn = [this](QString Text) { ToastMessage_On(std::move(Text)); };
    std::function<void(QString)> FirmwareToastOff = [this](QString Text) { ToastMessage_Off(std::move(Text)); };
    // ---- end of files and firmware -------------------------------------------------------

    // ---- autocorrection controls ----------------------------------------------------------
    void DashApplyToTable_aniFinish(platform::Animation& Sender);
    void Corr_dialChange(QObject* Sender);
    void RadioButton1Change(QObject* Sender);
    void CorrSetup_rectClick(QObject* Sender);
    void Corr_Setup_aniFinish(platform::Animation& Sender);
    void ShowBordersSliders_rectClick(QObject* Sender);
    void ComboBoxAutoCorrTypeChange(QObject* Sender);
    void DashChartClick(QObject* Sender);
    void ButtonPlusClick(QObject* Sender);
    void ButtonMinusClick(QObject* Sender);
    void KickDown_switchClick(QObject* Sender);
    // The endless dial around Corr_numbox (45 degree notches) and its value at the last change.
    QDial* Corr_dial = nullptr;
    float LastCorrDialValue = 0;
    // The group DialType: output, offset (checked in the design), min, max.
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QComboBox* ComboBoxAutoCorrType = nullptr;
    QLabel* CorrType_lbl = nullptr;
    QDoubleSpinBox* MafBeg_nbox = nullptr;
    QDoubleSpinBox* MafEnd_nbox = nullptr;
    QLabel* Pulsations_lbl = nullptr;
    shell::TRect* Borders_rect = nullptr;
    shell::TRect* ShowBordersSliders_rect = nullptr;
    QPushButton* ButtonPlus = nullptr;
    QPushButton* ButtonMinus = nullptr;
    shell::TRect* CorrSetup_rect = nullptr;
    QAbstractButton* KickDown_switch = nullptr;
    platform::Animation Corr_Setup_ani, CorrTxt_ani;
    // ---- end of autocorrection controls ---------------------------------------------------

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend void BuildTabbedFormDesign(TTabbedForm& Form);
    bool closed_ = false;
    // A close came while a firmware upload ran: the window closes once the upload has ended.
    bool closeAfterUpload_ = false;
    // The last live values for the dashboard, and whether it has yet to show them.
    struct {
        std::array<int32_t, 8> Raw{};
        int32_t O2GaugeValue = 0;
        uint32_t O2Colour = 0;
        QString O2Text;
        bool Pending = false;
    } liveValues_;
};

// The main window and the file browser window, for the few components that reach them.
extern TTabbedForm* TabbedForm;
class TFile_frm;
extern TFile_frm* File_frm;

// Shared text constants.
inline const QString ConfigFileName = QStringLiteral("config.cfg");
