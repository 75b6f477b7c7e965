#pragma once
// The TPS range and the O2 reference grid.

#include <cstdint>

class QTableWidget;

class TabGrid {
public:
    TabGrid() = default;

    // Binds the string grid and sizes its cells.
    void AttachGrid(QTableWidget* Grid);
    // Start values: every data cell Value, the row and column labels from the spans.
    void InitGrid(int32_t Value, int32_t ColumnSpan, int32_t RowSpan);

    int32_t TpsMin = 0;
    int32_t TpsMax = 0;
    QTableWidget* Grid = nullptr;
};
