#include "settings/Table.h"

Table::Table(QObject*) {}

Table::~Table() = default;

void Table::InitTableChart(platform::Chart* Chart, bool LearnedVisible_, bool, const QString&, uint32_t,
                           const QString&, uint32_t, const std::vector<QDoubleSpinBox*>& Boxes,
                           TextCallback Progress, TextCallback Message)
{
    TableChart_ = Chart;
    LearnedVisible = LearnedVisible_;
    Boxes_ = Boxes;
    OnProgress = std::move(Progress);
    OnMessage = std::move(Message);
}

void Table::InitDashChart(platform::Chart* Chart) { DashChart_ = Chart; }

void Table::ReadFromConverter() {}

void Table::SaveToFile(const QString&, int32_t) {}

void Table::LoadFromFile(const QString&, int32_t) {}

void Table::SendTabToRam() {}

void Table::SetDashGradientColor(uint32_t) {}
