#pragma once
// The converter settings model: the 15 settings words, presets, backup, transfers.
//
// Threads: everything here runs on the UI thread, except what the store worker reads through
// its shared job state. The words and the backup are only ever written on the UI thread.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QObject;
class QDoubleSpinBox;
class QPushButton;
class TRXTX;
namespace platform { class Chart; }

// What keeps the converter link for itself for a while: a settings store (or a firmware upload)
// runs on a worker, and nothing else may start an exchange meanwhile. Shared between the model
// (UI thread) and the worker, so that neither outlives what the other still reads.
struct TLinkJob {
    enum Kind : int { None = 0, SettingsStore = 1, FirmwareUpload = 2 };
    std::atomic<int> Running{None};
    // Set on the UI thread when the worker has taken the link (its first step on the UI
    // thread); from then on an apply is held until the worker ends.
    std::atomic<bool> OnLink{false};
};

class Table {
public:
    static constexpr int SettingsCount = 15;
    using TextCallback = std::function<void(QString)>;
    using Words = std::vector<int16_t>;

    explicit Table(QObject* Owner);
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Binds the chart, the number boxes and the two text callbacks, gives the words their
    // start-up values.
    void InitTableChart(platform::Chart* Chart, bool LearnedVisible, bool SecondVisible,
                        const QString& FirstTitle, uint32_t FirstColour, const QString& SecondTitle,
                        uint32_t SecondColour, const std::vector<QDoubleSpinBox*>& Boxes,
                        TextCallback Progress, TextCallback Message);
    void InitDashChart(platform::Chart* Chart);
    // The middle colour of DashChart's background.
    void SetDashGradientColor(uint32_t Colour);
    void SetRxtx(TRXTX* Transport) { Rxtx = Transport; }

    // ---- the words ---------------------------------------------------------------------------
    // The start-up words (word 12 takes what word 10 holds at that moment).
    void SetDefaults();
    // "BMW 4pin" and "BMW 3pin": every word overwritten; nothing sent, nothing redrawn.
    void LoadPresetA();
    void LoadPresetB();
    // Settings -> SettingsBackup and back.
    void BackupSettings();
    void RestoreSettings();

    // The 30-byte settings block: word i high byte at 2i, low byte at 2i + 1.
    static QByteArray SettingsBlock(const Words& Source);
    // The words of a settings block (bytes taken unsigned, each word a signed 16-bit value).
    static Words WordsFromBlock(const uint8_t* Block);

    // ---- converter exchanges -----------------------------------------------------------------
    // Reads the 15 words on the UI thread (drain, CmdReadSettings, 30 bytes). Reports everything
    // itself and never raises. True when the words were read; false when the read was refused
    // (no link, live data holds the link, a store runs) or failed, with the words unchanged.
    bool ReadFromConverter();
    // Starts the store worker and returns at once; true when it was started. Refuses, with a
    // message box, without a link or while a store or a firmware upload runs.
    bool WriteToConverter();
    // CmdApplySettings and the block, no reply awaited. While a store holds the link the block is kept
    // (the latest one wins) and goes out when the store ends; during a firmware upload it is
    // refused with a message. A failed send raises.
    void SendApply(const QByteArray& Block);
    // Sends a command word with its payload in one write, held or refused like an apply (but
    // every one is kept, in order). A failed send raises.
    void SendCommand(std::string_view Word, const QByteArray& Payload);
    // The TPS setup's angle command, one write: CmdApplySettings, the low byte of the angle in
    // tenths of a degree (to nearest, ties to even) and 0xFF.
    static QByteArray AngleCommand(double Degrees);

    // A store (or a firmware upload) runs.
    bool LinkJobRunning() const { return Job->Running.load() != TLinkJob::None; }
    // The message that refuses a new exchange while a job runs (English, then Russian).
    static QString BusyText(int Kind);
    // A converter command may start: the link is up and no worker holds it. Otherwise tells the
    // user why not ("Converter is not connected" or the busy message) and returns false.
    bool LinkFreeForCommand();
    // Called on the UI thread by a worker (store, firmware upload) when it has taken the link
    // and when it ends. The commands held meanwhile go out then, in the order they were made,
    // while the converter is still connected; a failed send of a live command is shown. (A
    // firmware upload holds nothing: the converter starts its new firmware and must get nothing
    // after the last block, so every command is refused during it.)
    void LinkJobTaken();
    void LinkJobEnded();
    // Waits until a running store has ended, serving the UI thread meanwhile.
    void WaitForLinkJob();

    // ---- settings files (TableFiles.cpp) -------------------------------------------------------
    // The 15 words as 15 bytes, the low byte of each, nothing else. ".tab" is appended unless the
    // name ends in exactly that. The file is written whole beside the old one and replaces it only
    // when complete, so a failed save keeps the old file. Failures are shown in message boxes.
    void SaveToFile(const QString& FileName, int32_t Kind = 1);
    // Reads up to the first 600 bytes: word i := byte i (0..255), missing words 0. Only the words
    // change: nothing is redrawn or sent. Failures are shown and leave the words as they were.
    void LoadFromFile(const QString& FileName, int32_t Kind = 1);
    static const QString CantDeleteText;
    static const QString NoPermissionText;

    // ---- the airflow table (stand-ins until its feature comes) --------------------------------
    void SendTabToRam();

    // ---- live table commands (TableLiveCommands.cpp) ----------------------------------------
    // Sent while the converter runs, no reply awaited, nothing stored on it. Without a link they
    // send nothing and say nothing; while a store holds the link they go out when it ends; during
    // a firmware upload they are refused with a message.
    // Keeps the correction and its window, sends the correction (mode 1) or the window
    // (mode 2), and redraws the window's lines on the dashboard chart.
    void SetLiveCorrection(int32_t Correction, int32_t Begin, int32_t End, int32_t Mode);
    // CmdApplySettings and one byte; a failed send raises. (SendTabToRam, above, sends
    // CmdTableToRam and the low byte of each word into the converter's working memory and reports
    // a failed send itself.)
    void SendParamByte(uint8_t Byte);
    // The dashboard chart's correction window follows LiveBeg and LiveEnd.
    void RedrawDashChart();
    int32_t LiveCorrection = 0;
    int32_t LiveBeg = 0;
    int32_t LiveEnd = 0;
    // ---- end of live table commands ---------------------------------------------------------

    std::shared_ptr<TLinkJob> Job = std::make_shared<TLinkJob>();

    Words Settings = Words(SettingsCount, 0);
    Words SettingsBackup = Words(SettingsCount, 0);
    TRXTX* Rxtx = nullptr;
    TextCallback OnProgress;
    TextCallback OnMessage;
    bool LearnedVisible = false;

    // ---- airflow table: charts, undo history, trained points ----------------------------------
    // One undo entry: copies of the words (sign-extended), the table curve, the two cell vectors,
    // the point vector and the learned points, each at its full size.
    struct TableSnapshot {
        std::vector<int32_t> Settings, TabCurve, CellVectorA, CellVectorB, PointVectorA, Learned;
    };
    // Clears the curves of TableChart (nothing adds points to them), then redraws DashChart.
    void RedrawTableChart();
    void PushUndoSnapshot();
    // The interpolation switch: a snapshot, the trained cells and points zeroed, the state kept.
    void InterpolateClick(bool Pressed);
    void SetExtrapolate(int32_t On) { Extrapolate = On; }
    // Learned points, trained cells and points first..last (inclusive, within each vector) to 0,
    // then a snapshot and the redraws.
    void ClearTrained(int32_t First, int32_t Last);
    // The last press on TableChart, in chart pixels.
    void UpdateCursorReadout(double X, double Y);
    // Turns the last press into a point of the first curve for OnChartPointPicked; with an empty
    // curve (always, as nothing fills it) nothing happens.
    void OnChartDoubleTap(QObject* Sender);
    // The one-to-one ramp: words 0..14 take the values 0..14 (the table cells the words hold).
    void ApplyOneToOne();
    // The log chart's "Tab" value of a MAF and a TPS sample: 0.
    int32_t TabValueAt(int32_t Maf, int32_t Tps) const;
    void ApplyLogPoint(int32_t Maf, int32_t Picked, int32_t Tps, int32_t Mode);
    // Hooks of the table template that change nothing.
    void OnLoadShort(int32_t) {}
    void OnLoaded(int32_t) {}
    void PrepareOutput(int32_t) {}
    void OnOneToOne(int32_t, const Words&, const Words&) {}
    void OnChartPointPicked(double, double) {}
    void ApplyCorrectionRange(int32_t, int32_t, int32_t, int32_t) {}
    void ApplyCorrection(int32_t, int32_t) {}
    void UndoRedo(bool) {}
    // (RedrawDashChart, with the live commands above, draws DashChart: learned points, the
    // correction window's two lines and the live points.)

    // The airflow table's eight number boxes, the TPS smoothing first; kept, never read here.
    std::vector<QDoubleSpinBox*> ParamBoxes;
    std::vector<QPushButton*> LegendButtons;
    std::vector<int32_t> TabCurve;
    std::vector<int32_t> CellVectorA, CellVectorB, PointVectorA, Learned, PointVectorB;
    std::vector<TableSnapshot> UndoHistory;
    int32_t UndoPosition = 0;
    double PressX = 0, PressY = 0;
    int32_t Extrapolate = 0;
    bool Interpolate = false;
    bool DashReady = false;
    struct { int32_t X = 0, Y = 0; } OutPoint;
    struct { int32_t X = 0; int8_t Y = 0; } IatPoint, EctPoint;
    // The series of TableChart and of DashChart, in chart order.
    enum TableSeries : int { Tab1Series, IatCorrSeries, EctCorrSeries, TrainedSeries };
    enum DashSeries : int {
        DashTab1, DashIatCorr, DashEctCorr, DashLearned, DashBeg, DashEnd, DashConvOut, DashIatPoint, DashEctPoint
    };
    // ---- end of airflow table ----------------------------------------------------------------

    static const QString NotConnectedText;
    static const QString DataloggerBusyText;
    static const QString UpdateFirmwareText;

private:
    platform::Chart* TableChart_ = nullptr;
    platform::Chart* DashChart_ = nullptr;
    // A command whose link a worker holds: sent when it ends. Returns false when the command
    // may go out now.
    bool HoldOrRefuse(const QByteArray& Command, bool Apply);
    struct HeldCommand {
        QByteArray Bytes;  // the command word and its payload, one write
        bool Apply;        // an apply of the 30 words: only the latest counts
    };
    std::vector<HeldCommand> Held_;
};
