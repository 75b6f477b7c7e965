#include "shell/Language.h"

#include "shell/TabbedForm.h"

QString LangDefaults;

void SetLanguage(int Code)
{
    TTabbedForm* form = TabbedForm;
    const bool english = Code == 1;
    LangDefaults = english ? QStringLiteral("Defaults") : QStringLiteral("Значения по умолчанию");
    if (form) form->SoundFolder = english ? QStringLiteral("Sound/Ru/en") : QStringLiteral("Sound/Ru/");
}
