#include "platform/Chart.h"

#include <QChart>
#include <QChartView>
#include <QVBoxLayout>

namespace platform {

Chart::Chart(QWidget* parent) : QWidget(parent), view_(new QChartView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->chart()->legend()->hide();
    view_->chart()->setMargins(QMargins(4, 4, 4, 4));
}

Chart::~Chart() = default;

QChart* Chart::chart() const { return view_->chart(); }

}  // namespace platform
