// Pages, the bottom page bar, the slide-in panels, the setup panels' OK, the hot-key help, the
// language button and the meter modes.
#include "shell/TabbedForm.h"

#include "shell/Language.h"

namespace {
// The first colour of a meter mode button: the selected mode gets the first, each other mode the
// second.
constexpr uint32_t kModeSelected = 0xFFCD5C5C;
constexpr uint32_t kModeNotSelected = 0xFFFFA500;
// The page tag whose switch also plays the dashboard's setup-button hints.
constexpr int kDashboardPage = 3;

// The two slide-in panels share one build; these are the values that tell them apart.
struct SlideIn {
    // The button only gets its closed colours back when the panel is hidden; the fade animates the
    // panel's opacity between 0 and openOpacity.
    shell::TRect* button;
    platform::Animation& icon;
    platform::Animation& blink;
    shell::TLayout* panel;
    platform::Animation& fade;
    double openOpacity;
    uint32_t closedFirst;
    uint32_t closedSecond;
};

// Toggles the panel. A hidden panel is shown at once and fades in from 0, with the blink started.
// A shown panel stays shown and fades out to 0.
void SlideInIconFinished(const SlideIn& s)
{
    s.icon.SetEnabled(false);
    if (!shell::IsShown(s.panel)) {
        s.blink.StartArmed();
        shell::SetShown(s.panel, true);
        s.fade.StartValue = 0.0;
        s.fade.StopValue = s.openOpacity;
        s.fade.StartArmed();
    } else {
        // The panel stays visible while it fades out; the fade's end hides it.
        s.fade.StartValue = s.openOpacity;
        s.fade.StopValue = 0.0;
        s.fade.StartArmed();
    }
}

// StopValue tells the two fades apart. An opening fade (StopValue 0.95 for TabMore) returns here.
// Only the closing fade (StopValue 0) hides the panel, stops the blink and resets the button.
void SlideInFadeFinished(const SlideIn& s)
{
    s.fade.SetEnabled(false);
    if (s.fade.StopValue != 0.0) return;
    shell::SetShown(s.panel, false);
    s.blink.SetEnabled(false);
    s.button->SetRadial(s.closedFirst, s.closedSecond);
}
}  // namespace

// ---- bottom page bar ----------------------------------------------------------------------

void TTabbedForm::BTTabSel_rectClick(QObject* Sender)
{
    const auto* component = dynamic_cast<shell::Component*>(Sender);
    // A sender that is not a Component gets tag -1, which falls to the error toast.
    const int tag = component ? component->Tag : -1;
    switch (tag) {
    case 0: BluetoothButtonTap(); break;
    case 1: TabTabSel_ani.StartArmed(); break;
    case 2: LogTabSel_ani.StartArmed(); break;
    case 3: DashTabSel_ani.StartArmed(); break;
    case 4: MoreTabSel_ani.StartArmed(); break;
    default: ToastMessage_Off(QStringLiteral("Error:BTTabSel_rectClick something wrong!")); break;
    }
}

void TTabbedForm::BTTabSel_aniFinish(platform::Animation& Sender)
{
    Sender.SetEnabled(false);
    const int tag = Sender.Tag;
    // Tag 0 leaves the tab index as it is.
    if (tag != 0) MTabControl->SetTabIndex(tag);
    if (tag == kDashboardPage) {
        // A hint: the dashboard's setup buttons play once; with Tag 0 they open nothing.
        for (platform::Animation* hint : {&CorrSetup_ani, &Ox_ani, &Throttle_ani}) {
            // These Tag and Delay values stay set. Ox_aniFinish acts only on Tag 1, so the hint
            // opens nothing until OxBase_rectClick sets Tag 1 and Delay 0 again.
            hint->Delay = 0.3;
            hint->Tag = 0;
            hint->StartArmed();
        }
    }
}

// ---- hot-key help ---------------------------------------------------------------------------

void TTabbedForm::About_ImageButtonClick(QObject*) { About_BitAni.StartArmed(); }

void TTabbedForm::About_BitAniFinish(platform::Animation&)
{
    About_BitAni.SetEnabled(false);
    // Each finish flips the help's visibility, so the same button both opens and closes it.
    shell::SetShown(Hotkeys_layout, !shell::IsShown(Hotkeys_layout));
}

// ---- slide-in panels ----------------------------------------------------------------------

void TTabbedForm::TabMore_rectClick(QObject*) { TabMoreImg_ani.StartArmed(); }

void TTabbedForm::TabMoreImg_aniFinish(platform::Animation&)
{
    // This call and the one in TabMoreLayout_aniFinish must pass the same values, or the two steps
    // would animate different things.
    SlideInIconFinished({TabMore_rect, TabMoreImg_ani, TabMoreRect_ani, TabMore_layt, TabMoreLayout_ani, 0.95,
                         0xFF041C51, 0xFF484F6E});
}

void TTabbedForm::TabMoreLayout_aniFinish(platform::Animation&)
{
    SlideInFadeFinished({TabMore_rect, TabMoreImg_ani, TabMoreRect_ani, TabMore_layt, TabMoreLayout_ani, 0.95,
                         0xFF041C51, 0xFF484F6E});
}

void TTabbedForm::LogSetup_rectClick(QObject*) { LogSetup_ani.StartArmed(); }

void TTabbedForm::LogSetup_aniFinish(platform::Animation&)
{
    SlideInIconFinished({LogSetup_rect, LogSetup_ani, LogSetupRect_ani, LogSetup_layt, LogSetupLayout_ani, 1.0,
                         0xFF2E2F30, 0xFF5E5F63});
}

void TTabbedForm::LogSetupLayout_aniFinish(platform::Animation&)
{
    SlideInFadeFinished({LogSetup_rect, LogSetup_ani, LogSetupRect_ani, LogSetup_layt, LogSetupLayout_ani, 1.0,
                         0xFF2E2F30, 0xFF5E5F63});
}

void TTabbedForm::BtnOkClosesViewClick(QObject*)
{
    // All three setup panels close together; their opacity is left at 0 because Ox_aniFinish shows
    // the O2 panel from opacity 0.
    for (shell::TLayout* panel : {Oxygen_Sensor_layout, TPS_Setup_layout, Corr_Setup_layout}) {
        shell::SetOpacity(panel, 0.0);
        shell::SetShown(panel, false);
    }
}

// ---- language and meter modes ---------------------------------------------------------------

void TTabbedForm::Lang_txtClick(QObject* Sender)
{
    const auto* component = dynamic_cast<shell::Component*>(Sender);
    if (!component) return;
    platform::Animation* animations[] = {&LangAnimation, &One_ani, &Two_ani, &AT_ani, &REF_ani, &O2_ani, &IAT_ani};
    // The sender's Tag indexes this array; tags outside 0 to 6 do nothing.
    if (component->Tag >= 0 && component->Tag <= 6) animations[component->Tag]->Restart();
}

void TTabbedForm::ResetMeterModeButtons()
{
    // Clears all six modes: slot mode - 1 loses its image and gets the not-selected colour.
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
        // The label names the language a press switches to. With "Ru" shown, code 1 is set and the
        // label becomes "En".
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
    // Tags 1 to 6 pick the meter mode. For tag 5: all buttons are reset, MeterImages[4] is shown,
    // OxBase_rect is shown and ModeRects[4] is coloured as selected. OffsetLabel is shown only for
    // tag 4. No mode here hides OxBase_rect again.
    if (tag < 1 || tag > 6) return;
    shell::SetShown(OffsetLabel, tag == 4);
    Sender.Stop();
    MeterMode = tag;
    ResetMeterModeButtons();
    shell::SetShown(MeterImages[tag - 1], true);
    if (tag == 5) shell::SetShown(OxBase_rect, true);
    ModeRects[tag - 1]->SetFirstColour(kModeSelected);
}
