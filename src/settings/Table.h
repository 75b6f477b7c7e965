#pragma once
// The converter settings model: the 15 settings words, presets, backup, transfers.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class QDoubleSpinBox;
class TRXTX;
namespace platform { class Chart; }

class Table {
public:
    static constexpr int SettingsCount = 15;
    using TextCallback = std::function<void(QString)>;

    explicit Table(QObject* Owner);
    virtual ~Table();

    // Binds the chart, the number boxes and the two text callbacks, gives the words their
    // start-up values.
    void InitTableChart(platform::Chart* Chart, bool LearnedVisible, bool SecondVisible,
                        const QString& FirstTitle, uint32_t FirstColour, const QString& SecondTitle,
                        uint32_t SecondColour, const std::vector<QDoubleSpinBox*>& Boxes,
                        TextCallback Progress, TextCallback Message);
    void InitDashChart(platform::Chart* Chart);
    void SetRxtx(TRXTX* Transport) { Rxtx = Transport; }

    // Converter and file operations the main window calls.
    void ReadFromConverter();
    void SaveToFile(const QString& FileName, int32_t Kind);
    void LoadFromFile(const QString& FileName, int32_t Kind);
    void SendTabToRam();
    void SetDashGradientColor(uint32_t Colour);

    std::vector<int16_t> Settings = std::vector<int16_t>(SettingsCount, 0);
    std::vector<int16_t> SettingsBackup = std::vector<int16_t>(SettingsCount, 0);
    TRXTX* Rxtx = nullptr;
    TextCallback OnProgress;
    TextCallback OnMessage;
    bool LearnedVisible = false;

private:
    platform::Chart* TableChart_ = nullptr;
    platform::Chart* DashChart_ = nullptr;
    std::vector<QDoubleSpinBox*> Boxes_;
};
