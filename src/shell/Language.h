#pragma once
// The window's texts in Russian (0) and English (1). Every function reaches the main window
// through the global TabbedForm and sets the texts of its components by their design names.

#include <QString>

// The toast text of the table page's defaults button, set with the language.
extern QString LangDefaults;

// Everything below, in this order: main texts (with the setup texts), message texts, the prompt
// folder, the hot-key help.
void SetLanguage(int Code);

// The connection page's title, the chart buttons and the TPS setup's throttle positions; then
// ApplySetupTexts.
void ApplyMainTexts(int Code);
// The setup panels' captions and the two unit lists (refilled, with no item selected).
void ApplySetupTexts(int Code);
// LangDefaults, and the logger's refusal of a file larger than any data log.
void ApplyMessageTexts(int Code);
// That refusal in Russian (0) or English (1); %1 the file, %2 its size in MB.
QString LogTooLargeText(int Code);
// What a close says while a firmware upload runs, English then Russian, whatever the language.
QString CloseAfterUploadText();
// SoundFolder: "Sound/Ru/" for 0, "Sound/Ru/en" for 1.
void ApplySoundFolder(int Code);
// The 18 lines of the hot-key help in Memo1.
void ApplyHotKeyHelp(int Code);
