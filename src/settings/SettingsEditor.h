#pragma once
// The +/- editor's rules for the settings words: one step of one word with its limits and the
// words linked to it, the common tail after every step, and the two fixed-ratio rules.
//
// Arithmetic is done wide and a result is stored as the converter's 16-bit words hold it (the
// low 16 bits, two's complement), so words read from the converter outside the editor's limits
// never overflow a step.

#include "settings/Table.h"

#include <cstdint>

namespace settings {

// The word buttons, in the order the editor looks for the checked one.
enum class WordControl {
    RbAlpha,
    Alpha2RB,
    RB_AlphaWot,
    RbHyst2,
    RB_OUT1_MIN,
    RB_OUT1,
    RB_OUT2,
    RB_OUT_WOT_MAX_ANGLE,
    RB_AT_MIN,
    RB_AT,
    Track1MaxRB,
    Track2MaxRB,
    Track2MinRB,
};

struct EditorRatios {
    double K1Ratio = 0.0;  // (w1 - w0) / 30
    double K2Ratio = 0.0;  // w2 / ((900 - w3) / 10); 0 while w3 is 900
    bool K1Fixed = false;  // the fixed-knee rule is on
    bool K2Fixed = false;  // the fixed-slope rule is on
};

// The low 16 bits of a wide value as a signed word.
int16_t WrapWord(long long value);
// A real value rounded to the nearest integer (halves to even), then wrapped; not finite gives 0.
int16_t WrapWord(double value);

double K1RatioOf(const Table::Words& w);
double K2RatioOf(const Table::Words& w);

// One step of the word of the control: Plus raises it, otherwise it is lowered. The fixed-ratio
// rules use the ratios as they stand (those of the previous tail).
void StepWord(Table::Words& w, WordControl control, bool Plus, const EditorRatios& ratios);

// After every step: word 9 not below word 1, then both ratios recomputed.
void StepTail(Table::Words& w, EditorRatios& ratios);

}  // namespace settings
