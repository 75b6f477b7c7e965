// The O2 sensor conversion and the O2 meter's gauge value, colour and text.
#include "live/Oxygensensor.h"
#include "support/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The texts follow the locale's decimal separator: a point in the C locale, in which the test
// program starts each test.
class O2Sensor : public ::testing::Test {};

TEST_F(O2Sensor, ReadingsBecomeTheValuesOfEachSensorType)
{
    struct Case {
        int32_t reading, type, value;
    };
    const Case cases[] = {
        {200, 0, 200}, {200, 2, 200},  // voltage sensors: the reading itself
        {0, 1, 73},    {255, 1, 223},  // 7.35 .. 22.39 AFR, truncated
        {128, 1, 148}, {0, 3, 100},    {255, 3, 199}, {128, 3, 150},
        {77, 7, 77},  // an unknown type keeps the reading
    };
    for (const Case& c : cases)
        EXPECT_EQ(O2SensorValue(c.reading, c.type), c.value) << "reading " << c.reading << " type " << c.type;
}

TEST_F(O2Sensor, TheGaugeGivesItsValueBandAndText)
{
    struct Case {
        int32_t value, type, gauge;
        uint32_t colour;
        const char* text;
    };
    const Case cases[] = {
        // Narrow-band: the bar spans about 1 V; bands by the whole gauge value.
        {0, 0, 0, O2Blue, "0V"},
        {25, 0, 124, O2Blue, "0.49V"},  // 124.5 truncated stays blue
        {26, 0, 129, O2Green, "0.51V"},
        {32, 0, 159, O2Green, "0.62V"},  // 0.625 V: the half goes to the even neighbour
        {40, 0, 199, O2Green, "0.78V"},
        {41, 0, 204, O2Yellow, "0.8V"},
        {45, 0, 224, O2Yellow, "0.88V"},
        {46, 0, 229, O2Red, "0.9V"},
        {51, 0, 253, O2Red, "1V"},
        {52, 0, 255, O2Red, "1.02V"},
        {255, 0, 255, O2Red, "4.98V"},
        // 0-5 V signal: the value itself, not limited, one colour.
        {255, 2, 255, O2DarkGreen, "4.98V"},
        {300, 2, 300, O2DarkGreen, "5.86V"},
        // Wideband: rich fills the bar; the gauge is not limited.
        {147, 1, 129, O2Green, "14.7AFR"},
        {150, 1, 124, O2Blue, "15AFR"},
        {147, 3, 129, O2Green, "14.7AFR"},
        {73, 1, 255, O2Red, "7.3AFR"},
        {223, 3, 0, O2Blue, "22.3AFR"},
        {224, 1, -1, O2Blue, "22.4AFR"},
        {135, 1, 149, O2Yellow, "13.5AFR"},
        {125, 3, 166, O2Yellow, "12.5AFR"},
        {110, 1, 192, O2Orange, "11AFR"},
        {100, 1, 209, O2Red, "10AFR"},
        {60, 3, 277, O2Red, "6AFR"},
    };
    for (const Case& c : cases) {
        int32_t gauge = -99;
        uint32_t colour = 0;
        QString text;
        O2Gauge(c.value, c.type, gauge, colour, text);
        EXPECT_EQ(gauge, c.gauge) << "value " << c.value << " type " << c.type;
        EXPECT_EQ(colour, c.colour) << "value " << c.value << " type " << c.type;
        EXPECT_EQ(text, c.text) << "value " << c.value << " type " << c.type;
    }
}

TEST_F(O2Sensor, AnUnknownTypeLeavesTheMeterAsItWasAndTheTextFollowsTheLocale)
{
    int32_t gauge = 42;
    uint32_t colour = 0x12345678;
    QString text = QStringLiteral("as before");
    O2Gauge(25, 4, gauge, colour, text);
    O2Gauge(25, -1, gauge, colour, text);
    EXPECT_EQ(gauge, 42);
    EXPECT_EQ(colour, 0x12345678u);
    EXPECT_EQ(text, "as before");

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    O2Gauge(25, 0, gauge, colour, text);
    EXPECT_EQ(text, "0,49V");
    O2Gauge(147, 1, gauge, colour, text);
    EXPECT_EQ(text, "14,7AFR");
}

}  // namespace
