#pragma once
// Decisions of the main window's bus handler that depend only on a message's fields.

#include <QString>
#include <cstdint>

namespace shell {

// What a file chosen in the file browser is used for; the extension is compared exactly.
enum class FileAction { None, SaveSettings, LoadSettings, SaveLog, OpenLog, UploadFirmware };
FileAction FileChoiceAction(bool Save, const QString& Ext);

// The spoken prompt of an autocorrection step, by the step's colour; empty for no prompt.
QString AutoCorrPromptName(uint32_t StepColour);

// Colours of the autocorrection steps.
constexpr uint32_t kStepPulsations = 0xFFFF0000;
constexpr uint32_t kStepCorrection = 0xFF008000;
constexpr uint32_t kStepTraining = 0xFF00FF00;
constexpr uint32_t kStepReady = 0xFF808080;
constexpr uint32_t kStepForcedIdle = 0xFF87CEEB;

}  // namespace shell
