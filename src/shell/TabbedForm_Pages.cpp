// Pages, the language button and the meter modes.
#include "shell/TabbedForm.h"

#include "shell/Language.h"

namespace {
constexpr uint32_t kModeSelected = 0xFFCD5C5C;
constexpr uint32_t kModeNotSelected = 0xFFFFA500;
}  // namespace

void TTabbedForm::ResetMeterModeButtons()
{
    for (int mode : {1, 2, 4, 3, 5, 6}) {
        shell::SetShown(MeterImages[mode - 1], false);
        ModeRects[mode - 1]->SetFirstColour(kModeNotSelected);
    }
}

void TTabbedForm::LangAnimationFinish(platform::Animation& Sender)
{
    const int tag = Sender.Tag;
    if (tag == 0) {
        QString text;
        if (Lang_txt->text() == QStringLiteral("Ru")) {
            LanguageCode = 1;
            SetLanguage(1);
            Lang_txt->setText(QStringLiteral("En"));
            text = QStringLiteral("English ");
        } else {
            LanguageCode = 0;
            SetLanguage(0);
            Lang_txt->setText(QStringLiteral("Ru"));
            text = QStringLiteral("Русский язык");
        }
        ToastMessage_On(text);
        ToastMessage_Off(text);
        LangAnimation.Stop();
        return;
    }
    if (tag < 1 || tag > 6) return;
    shell::SetShown(OffsetLabel, tag == 4);
    Sender.Stop();
    MeterMode = tag;
    ResetMeterModeButtons();
    shell::SetShown(MeterImages[tag - 1], true);
    if (tag == 5) shell::SetShown(OxBase_rect, true);
    ModeRects[tag - 1]->SetFirstColour(kModeSelected);
}
