// What the dashboard repaints for its live values: a moved angle repaints the angle line's old and
// new strip of the transfer chart and the angle's box, values that stand still repaint nothing,
// and whatever was repainted in part looks as a whole new painting of the window would. A
// dashboard that is not shown gets the latest values when it is.
#include "platform/Chart.h"
#include "shell/TabbedForm.h"
#include "support/WindowFixture.h"

#include <QChartView>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <map>

namespace {

// Every widget's paint regions while it is installed.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) regions[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    std::map<QObject*, QRegion> regions;
};

struct DashboardPainting : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Clock->Advance(1000);
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void Values(int angle, int out1, int out2, uint32_t o2Colour = 0xFF23BF03)
    {
        LiveValuesMessage m;
        m.Raw[1] = angle;
        m.Raw[3] = out1;
        m.Raw[4] = out2;
        m.Raw[5] = 128;
        m.O2GaugeValue = 100;
        m.O2Colour = o2Colour;
        m.O2Text = QStringLiteral("0.50V");
        Form->Broadcaster->Broadcast(&m);
    }
    // The window as shown (every repaint so far, whole or in part) and a whole new painting of it.
    QImage Shown() const
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(Form->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage Fresh() const { return Form->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The chart's pixel column of an angle in degrees.
    int AngleColumn(double degrees) const
    {
        return static_cast<int>(
            Form->TracksChart->view()
                ->viewport()
                ->mapFrom(Form->TracksChart, QPoint(static_cast<int>(Form->TracksChart->XToPixel(degrees)), 0))
                .x());
    }
};

TEST_F(DashboardPainting, AMovedAngleRepaintsTheLinesTwoStripsAndStillValuesRepaintNothing)
{
    Values(455, 300, 700);
    Settle();
    QWidget* chartViewport = Form->TracksChart->view()->viewport();
    const int before = AngleColumn(45.5);
    const int after = AngleColumn(30.0);

    {
        // The throttle stays above the knee of Out1, so the outputs' frames keep their look.
        PaintLog log;
        Values(300, 300, 700);
        Settle();
        // The chart: two narrow strips, one around each place of the line.
        ASSERT_TRUE(log.regions.count(chartViewport));
        const QRegion chart = log.regions[chartViewport];
        EXPECT_TRUE(chart.contains(QPoint(before, chartViewport->height() / 2)));
        EXPECT_TRUE(chart.contains(QPoint(after, chartViewport->height() / 2)));
        for (const QRect& r : chart) EXPECT_LE(r.width(), 20) << "a strip, not the chart";
        EXPECT_FALSE(chart.contains(QPoint((before + after) / 2, chartViewport->height() / 2)))
            << "nothing between them";
        // Elsewhere only the angle's box, and what lies under it.
        const QRect box(Form->TPSAngle_numbox->mapTo(Form, QPoint(0, 0)), Form->TPSAngle_numbox->size());
        for (const auto& [widget, region] : log.regions) {
            auto* w = static_cast<QWidget*>(widget);
            if (w == chartViewport || w->window() != Form) continue;
            const QRegion onWindow = region.translated(w->mapTo(Form, QPoint(0, 0)));
            EXPECT_TRUE((onWindow - box).isEmpty())
                << w->objectName().toStdString() << " repainted outside the angle's box";
        }
        EXPECT_FALSE(log.regions.count(Form->Out1_lbl)) << "an output that did not change is not repainted";
        EXPECT_FALSE(log.regions.count(Form->Out1Rect));
    }
    EXPECT_EQ(Form->TracksChart->Points(TTabbedForm::TracksSeries::Angle), (QList<QPointF>{{30.0, 0.0}, {30.0, 5.5}}));
    EXPECT_TRUE(Shown() == Fresh()) << "the strips leave nothing of the old line behind";

    {
        PaintLog log;
        Values(300, 300, 700);
        Settle();
        EXPECT_TRUE(log.regions.empty()) << "the same values again: nothing is repainted";
    }

    // An output that changes repaints its own text only.
    {
        PaintLog log;
        Values(300, 512, 700);
        Settle();
        EXPECT_EQ(Form->Out1_lbl->text(), "2.5V");
        ASSERT_TRUE(log.regions.count(Form->Out1_lbl));
        EXPECT_FALSE(log.regions.count(Form->Out1Rect)) << "the text paints its own background";
        EXPECT_FALSE(log.regions.count(Form->TracksChart->view()->viewport()));
    }
    EXPECT_TRUE(Shown() == Fresh());
}

TEST_F(DashboardPainting, ValuesThatArriveWhileTheDashboardIsHiddenAreShownWithIt)
{
    Values(455, 300, 700);
    Form->MTabControl->setCurrentWidget(Form->TabItem3);
    Settle();
    Values(200, 100, 0, 0xFFFF0000);
    Values(321, 1023, 0, 0xFFFF0000);  // only the latest counts
    Settle();

    Form->MTabControl->setCurrentWidget(Form->TabItem4);
    Settle();
    EXPECT_DOUBLE_EQ(Form->TPSAngle_numbox->value(), 32.1);
    EXPECT_EQ(Form->TracksChart->Points(TTabbedForm::TracksSeries::Angle), (QList<QPointF>{{32.1, 0.0}, {32.1, 5.5}}));
    EXPECT_EQ(Form->Out1_lbl->text(), "5V");
    EXPECT_EQ(Form->Out2_lbl->text(), "0V");
    EXPECT_EQ(Form->Out2Rect->FillKind(), shell::TRect::Fill::None);
    EXPECT_EQ(Form->OxMeter_rect->FirstColour(), 0xFFFF0000u);
    EXPECT_TRUE(Shown() == Fresh());
}

// The angle line is painted by the chart itself over Qt Charts' painting: it must look as Qt
// Charts would paint that series, wherever it stands (the ends of the axis included).
TEST_F(DashboardPainting, TheAngleLineLooksAsTheChartsOwnSeriesWould)
{
    platform::Chart* chart = Form->TracksChart;
    const int angle = TTabbedForm::TracksSeries::Angle;
    for (double a : {0.0, 0.3, 12.0, 45.5, 67.25, 89.9, 90.0}) {
        chart->ClearSeries(angle);
        chart->AddPoint(angle, a, 0.0);
        chart->AddPoint(angle, a, 5.5);
        Settle();
        const QImage overlay = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        chart->SetOverlay(angle, false);
        Settle();
        const QImage series = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        chart->SetOverlay(angle, true);
        Settle();
        EXPECT_TRUE(overlay == series) << "at " << a << " degrees";
    }
}

}  // namespace

// The angle's box is drawn as a read-only spin box without buttons would draw it (it replaces one
// that cost most of a live tick), and it keeps its value as a spin box does.
TEST_F(DashboardPainting, TheAngleBoxLooksAndRoundsAsASpinBoxWould)
{
    shell::TNumberBox* box = Form->TPSAngle_numbox;
    QDoubleSpinBox spin(box->parentWidget());
    spin.setObjectName(box->objectName());  // the window's style sheet rule for the box
    spin.setGeometry(box->geometry());
    spin.setRange(box->minimum(), box->maximum());
    spin.setDecimals(1);
    spin.setSuffix(QStringLiteral("°"));
    spin.setReadOnly(true);
    spin.setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin.setAlignment(Qt::AlignCenter);
    spin.setFont(box->font());
    spin.show();
    box->raise();
    const auto pixels = [](QWidget* w) {
        // Over the same background: the box's parent painted without its children.
        QImage image(w->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    for (const double value : {0.0, 5.0, 12.25, 45.55, -7.5, -255.0, 300.0, -1000.0, 99.95}) {
        box->setValue(value);
        spin.setValue(value);
        Settle();
        EXPECT_DOUBLE_EQ(box->value(), spin.value()) << value;
        EXPECT_EQ(box->text(), spin.text()) << value;
        EXPECT_TRUE(pixels(box) == pixels(&spin)) << "the box looks unlike a spin box at " << value;
    }
}
