#pragma once
// The window's texts in Russian (0) and English (1).

#include <QString>

// The toast text of the table page's defaults button, set with the language.
extern QString LangDefaults;

// Sets every language-dependent text of the main window and the prompt folder.
void SetLanguage(int Code);
