#pragma once
// The O2 sensor: the converter's 8-bit O2 reading as the O2 value of a sensor type, and what the
// dashboard's O2 meter shows for a value.
//
// Sensor types (the O2 sensor choice): 0 "0-1V Signal" and 2 "0-5V Signal" give the reading
// itself (1/256 of 5 V); 1 "Innovate MTX-L" and 3 "AEM 30-41,42,XX" give the air-fuel ratio
// times ten.

#include <QString>
#include <cstdint>

// The O2 value of a reading (0..255) for a sensor type; any other type gives the reading.
int32_t O2SensorValue(int32_t Reading, int32_t SensorType);

// The meter for an O2 value: a gauge value (0..255 spans the bar; not limited for types 1..3),
// the band colour (ARGB) and the text ("0.49V", "14.7AFR"). A type outside 0..3 writes nothing.
void O2Gauge(int32_t Value, int32_t SensorType, int32_t& Gauge, uint32_t& Colour, QString& Text);

// Band colours.
constexpr uint32_t O2Blue = 0xFF0080FF;
constexpr uint32_t O2Green = 0xFF00DD00;
constexpr uint32_t O2Yellow = 0xFFFFFF00;
constexpr uint32_t O2Orange = 0xFFFF8000;
constexpr uint32_t O2Red = 0xFFFF0000;
constexpr uint32_t O2DarkGreen = 0xFF008000;
