/*
 * Converts the converter's 8-bit O2 reading into the value of the chosen sensor type, and turns
 * that value into the O2 meter's gauge position, band colour and text.
 */
#include "live/Oxygensensor.h"

#include "platform/NumberFormat.h"

#include <cmath>

namespace {

int32_t Truncated(double value) { return static_cast<int32_t>(std::trunc(value)); }

QString VoltText(int32_t value) { return platform::FormatFixed(value * 5.0 / 256.0, 2) + QStringLiteral("V"); }

QString AfrText(int32_t value) { return platform::FormatFixed(value / 10.0, 1) + QStringLiteral("AFR"); }

}  // namespace

int32_t O2SensorValue(int32_t Reading, int32_t SensorType)
{
    switch (SensorType) {
    // Example: reading 128 gives (754.95 + 735) / 10 = 148.99, truncated to 148 (AFR 14.8); type 3
    // gives 150 for the same reading.
    case 1: return Truncated((Reading * 1504.0 / 255.0 + 735.0) / 10.0);
    case 3: return Truncated((Reading * 998.0 / 255.0 + 1000.0) / 10.0);
    default: return Reading;
    }
}

void O2Gauge(int32_t Value, int32_t SensorType, int32_t& Gauge, uint32_t& Colour, QString& Text)
{
    switch (SensorType) {
    case 0: {
        // The bar spans 0 to about 1 V of reading.
        const double scaled = Value * 4.98;
        // Value 40 gives 199.2, truncated to 199: green; value 52 gives 258.96, capped at 255:
        // red.
        const int32_t g = scaled > 255.0 ? 255 : Truncated(scaled);
        Gauge = g;
        if (g < 124.5) Colour = O2Blue;
        else if (g <= 199.2) Colour = O2Green;
        else if (g <= 224.1) Colour = O2Yellow;
        else Colour = O2Red;
        Text = VoltText(Value);
        break;
    }
    case 2:
        Gauge = Value;
        Colour = O2DarkGreen;
        Text = VoltText(Value);
        break;
    case 1:
    case 3: {
        // AFR 7.3 fills the bar, AFR 22.3 leaves it empty.
        const int32_t g = Truncated((Value - 73) * -1.7 + 255.0);
        Gauge = g;
        if (g < 124.5) Colour = O2Blue;
        else if (g <= 144.42) Colour = O2Green;
        else if (g <= 174.3) Colour = O2Yellow;
        else if (g <= 204.18) Colour = O2Orange;
        else Colour = O2Red;
        Text = AfrText(Value);
        break;
    }
    default: break;  // an unknown sensor: the meter keeps what it shows
    }
}
