#include "settings/TabGrid.h"

#include <QTableWidget>

void TabGrid::AttachGrid(QTableWidget* Grid_) { Grid = Grid_; }

void TabGrid::InitGrid(int32_t, int32_t, int32_t) {}
