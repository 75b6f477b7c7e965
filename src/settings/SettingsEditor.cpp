/*
 * Applies one +/- press of the settings editor to the words. StepWord reads the words wide, moves
 * the chosen word by one inside its limits, pushes or pulls the words linked to it so their order
 * holds, and writes each result back wrapped to 16 bits. StepTail then keeps word 9 at or above
 * word 1 and recomputes both ratios, which the fixed-ratio rules of the next StepWord use.
 */
#include "settings/SettingsEditor.h"

#include <cmath>

namespace settings {

// Keeps the low 16 bits as two's complement: 70000 gives 4464, 40000 gives -25536, -1 stays -1.
int16_t WrapWord(long long value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

int16_t WrapWord(double value)
{
    if (!std::isfinite(value)) return 0;
    // Whole numbers keep their low bits through fmod exactly, whatever their size.
    const double rounded = std::fmod(std::nearbyint(value), 65536.0);
    // fmod keeps the sign: -70000 becomes -4464, which is already in range.
    return WrapWord(static_cast<long long>(rounded));
}

// With w0 = 30 and w1 = 990 the ratio is 32.
double K1RatioOf(const Table::Words& w) { return (w[1] - w[0]) / 30.0; }

double K2RatioOf(const Table::Words& w)
{
    const double span = (900 - w[3]) / 10.0;
    // With w3 = 144 the span is 75.6, so w2 = 938 gives about 12.407; w3 = 900 gives 0 instead of
    // a division by zero.
    return span == 0.0 ? 0.0 : w[2] / span;
}

void StepWord(Table::Words& w, WordControl control, bool Plus, const EditorRatios& ratios)
{
    // Wide copies of the words, so that nothing below overflows; each result is wrapped.
    const auto get = [&w](int i) -> long long { return w[static_cast<size_t>(i)]; };
    const auto set = [&w](int i, long long v) { w[static_cast<size_t>(i)] = WrapWord(v); };

    switch (control) {
    case WordControl::RbAlpha:
        if (!Plus) set(14, get(14) > -125 ? get(14) - 1 : -125);
        else set(14, get(14) < 125 ? get(14) + 1 : 125);
        break;
    case WordControl::Alpha2RB:
        if (!Plus) {
            if (get(3) > 0) set(3, get(3) - 1);
            // Word 2 follows word 3 to keep the previous slope: w3 from 144 to 143 makes the span
            // 75.7, and 75.7 × 12.407 ≈ 939.2 stores 939. This runs even when word 3 was already
            // 0.
            if (ratios.K2Fixed) set(2, WrapWord((900 - get(3)) / 10.0 * ratios.K2Ratio));
        } else if (get(3) < get(7)) {
            set(3, get(3) + 1);
        } else {
            // Raising word 3 when it has reached word 7 lifts word 7 (up to 899) and word 3
            // follows it, so word 3 never passes word 7.
            if (get(7) < 899) set(7, get(7) + 1);
            set(3, get(7));
        }
        break;
    case WordControl::RB_AlphaWot:
        if (!Plus) {
            if (get(7) > get(3)) {
                set(7, get(7) - 1);
            } else {
                if (get(3) > 0) set(3, get(3) - 1);
                set(7, get(3) + 1);
            }
        } else {
            if (get(7) < 899) set(7, get(7) + 1);
            // Word 13 is pushed to stay above word 7.
            if (get(7) > get(13)) set(13, get(7) + 1);
        }
        break;
    case WordControl::RbHyst2:
        if (!Plus) {
            if (get(6) > 0) set(6, get(6) - 1);
        } else if (get(6) < 300) {
            set(6, get(6) + 1);
        }
        break;
    case WordControl::RB_OUT1_MIN:
        if (!Plus) set(0, get(0) > 0 ? get(0) - 1 : 0);
        else if (get(0) < get(1)) set(0, get(0) + 1);
        // The knee keeps its height above word 0 (wrapping first changes nothing modulo 2^16).
        if (ratios.K1Fixed) set(1, get(0) + WrapWord(ratios.K1Ratio * 30.0));
        break;
    case WordControl::RB_OUT1:
        if (!Plus) set(1, get(1) > 0 ? get(1) - 1 : 0);
        else set(1, get(1) < 1023 ? get(1) + 1 : 1023);
        break;
    case WordControl::RB_OUT2:
        // Word 12 stays between word 11 and word 8.
        if (!Plus) set(12, get(12) > get(11) ? get(12) - 1 : get(11));
        else set(12, get(12) < get(8) ? get(12) + 1 : get(8));
        break;
    case WordControl::RB_OUT_WOT_MAX_ANGLE:
        if (!Plus) {
            // Word 13 is not lowered below word 7 + 1.
            if (get(13) > get(7) + 1) set(13, get(13) - 1);
        } else {
            set(13, get(13) < 900 ? get(13) + 1 : 900);
        }
        break;
    case WordControl::RB_AT_MIN:
        if (!Plus) set(4, get(4) > 0 ? get(4) - 1 : 0);
        else if (get(4) < get(5)) set(4, get(4) + 1);
        break;
    case WordControl::RB_AT:
        if (!Plus) {
            if (get(5) > 0) set(5, get(5) - 1);
        } else {
            set(5, get(5) < 255 ? get(5) + 1 : 255);
        }
        break;
    case WordControl::Track1MaxRB:
        if (!Plus) {
            // At word 1, lowering word 9 lowers word 1 instead and word 9 follows it.
            if (get(9) > get(1)) {
                set(9, get(9) - 1);
            } else {
                if (get(1) > 0) set(1, get(1) - 1);
                set(9, get(1));
            }
        } else {
            set(9, get(9) < 1023 ? get(9) + 1 : 1023);
        }
        break;
    case WordControl::Track2MaxRB:
        if (!Plus) {
            if (get(8) > get(12)) set(8, get(8) - 1);
        } else {
            set(8, get(8) < 1023 ? get(8) + 1 : 1023);
        }
        break;
    case WordControl::Track2MinRB:
        if (!Plus) {
            if (get(11) > 0) set(11, get(11) - 1);
        } else if (get(11) < get(12)) {
            set(11, get(11) + 1);
        }
        break;
    }
}

void StepTail(Table::Words& w, EditorRatios& ratios)
{
    // Word 1 may have moved in the step, so word 9 is lifted before the ratios are taken.
    if (w[9] < w[1]) w[9] = w[1];
    ratios.K2Ratio = K2RatioOf(w);
    ratios.K1Ratio = K1RatioOf(w);
}

}  // namespace settings
