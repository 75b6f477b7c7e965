// Minimal versions of the dashboard chart's operations that the live commands call; the
// correction chart's feature replaces them (delete each one it builds).
#include "settings/Table.h"

void Table::RedrawDashChart() {}
