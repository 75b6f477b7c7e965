#pragma once
// The TPS range and the O2 reference grid: a table of reference values indexed by throttle
// position (rows) and engine speed (columns), with its block in the program-state file.

#include <QString>
#include <cstdint>

class QIODevice;
class QTableWidget;

class TabGrid {
public:
    TabGrid() = default;

    // Binds the string grid, sizes its cells and installs the cell painter.
    void AttachGrid(QTableWidget* Grid);
    // Start values: every reference cell Value; the TPS axis from MaxTps down, the RPM axis up
    // to MaxRpm.
    void InitGrid(int32_t Value, int32_t MaxRpm, int32_t MaxTps);
    // Every reference cell := Value; the axes and the corner stay.
    void FillValues(int32_t Value);

    // The block of the program-state file: TpsMin, TpsMax (32-bit, low byte first) and every
    // cell but the corner, row by row, two bytes each, high byte first. A failed write or a read
    // past the end raises the stream's error; cells read before it keep their texts.
    void SaveToStream(QIODevice& Stream) const;
    void LoadFromStream(QIODevice& Stream);

    // The 16-bit value a cell's text is stored as, and the text a stored value gives.
    static uint16_t CellValue(const QString& Text);
    static QString CellText(uint8_t High, uint8_t Low);

    int32_t TpsMin = 0;
    int32_t TpsMax = 0;
    QTableWidget* Grid = nullptr;
};
