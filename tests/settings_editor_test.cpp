// The +/- editor: one step per word kind with its limits and linked words, the common tail, the
// fixed-ratio rules, and the window's buttons, auto-repeat, preset choice and service taps.
#include "settings/SettingsEditor.h"
#include "shell/SettingsWidgets.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <cmath>
#include <limits>
#include <vector>
#include <map>

namespace {

using settings::EditorRatios;
using settings::WordControl;
using Words = Table::Words;

Words Defaults()
{
    // A table with no transport, holding the words SetDefaults gives.
    Table table(nullptr);
    table.SetDefaults();
    return table.Settings;
}

Words With(std::map<int, int> changes, Words w = Defaults())
{
    // Each value is narrowed to int16_t, so a value outside -32768..32767 would wrap.
    for (const auto& [i, v] : changes) w[static_cast<size_t>(i)] = static_cast<int16_t>(v);
    return w;
}

// One editor step as the window runs it: the step, then the common tail.
Words Step(Words w, WordControl control, bool plus, EditorRatios ratios = {})
{
    // When the caller gives no ratios, one tail runs first, as the window's previous step would
    // have, so StepTail can fill the ratios from the words. Ratios the caller gives are used as
    // they are.
    if (ratios.K1Ratio == 0 && ratios.K2Ratio == 0) settings::StepTail(w, ratios);  // the previous tail
    settings::StepWord(w, control, plus, ratios);
    settings::StepTail(w, ratios);
    return w;
}

// before and after are sparse changes over the defaults. after is laid on top of before, and every
// word it leaves out must stay.
struct StepCase {
    const char* name;
    std::map<int, int> before;
    WordControl control;
    bool plus;
    std::map<int, int> after;  // every other word stays
};

TEST(SettingsEditor, EachWordStepsWithinItsLimitsAndMovesItsLinkedWords)
{
    using W = WordControl;
    // From the cases: alpha (word 14) is clamped to ±125, and a value already past a limit is
    // pulled back to it. The Out2 start (3) never passes the WOT angle (7) but pushes it along.
    // The max angle (13) stays above WOT: 880→881 pushes 13 from 880 to 882.
    const StepCase cases[] = {
        {"alpha plus", {}, W::RbAlpha, true, {{14, 1}}},
        {"alpha minus", {}, W::RbAlpha, false, {{14, -1}}},
        {"alpha minus below the limit", {{14, -130}}, W::RbAlpha, false, {{14, -125}}},
        {"alpha plus above the limit", {{14, 130}}, W::RbAlpha, true, {{14, 125}}},
        {"alpha stays at 125", {{14, 125}}, W::RbAlpha, true, {{14, 125}}},
        {"out2 start plus", {}, W::Alpha2RB, true, {{3, 145}}},
        {"out2 start minus", {}, W::Alpha2RB, false, {{3, 143}}},
        {"out2 start stops at 0", {{3, 0}}, W::Alpha2RB, false, {{3, 0}}},
        {"out2 start pushes wot", {{3, 500}, {7, 500}}, W::Alpha2RB, true, {{3, 501}, {7, 501}}},
        {"out2 start at 899", {{3, 899}, {7, 899}}, W::Alpha2RB, true, {{3, 899}, {7, 899}}},
        {"wot plus", {}, W::RB_AlphaWot, true, {{7, 801}}},
        {"wot plus pushes max angle", {{7, 880}, {13, 880}}, W::RB_AlphaWot, true, {{7, 881}, {13, 882}}},
        {"wot minus pushes start", {{3, 150}, {7, 150}}, W::RB_AlphaWot, false, {{3, 149}, {7, 150}}},
        {"wot stops at 899", {{7, 899}}, W::RB_AlphaWot, true, {{7, 899}}},
        {"knee plus", {}, W::RbHyst2, true, {{6, 226}}},
        {"knee stops at 300", {{6, 300}}, W::RbHyst2, true, {{6, 300}}},
        {"knee stops at 0", {{6, 0}}, W::RbHyst2, false, {{6, 0}}},
        {"out1 min plus", {}, W::RB_OUT1_MIN, true, {{0, 31}}},
        {"out1 min stops at out1 V", {{0, 992}}, W::RB_OUT1_MIN, true, {{0, 992}}},
        {"out1 min negative goes to 0", {{0, -5}}, W::RB_OUT1_MIN, false, {{0, 0}}},
        {"out1 V plus raises max", {{1, 500}, {9, 500}}, W::RB_OUT1, true, {{1, 501}, {9, 501}}},
        {"out1 V stops at 1023", {{1, 1023}, {9, 1023}}, W::RB_OUT1, true, {{1, 1023}, {9, 1023}}},
        {"out1 V minus", {}, W::RB_OUT1, false, {{1, 991}}},
        {"wot V plus", {{12, 500}}, W::RB_OUT2, true, {{12, 501}}},
        {"wot V stops at out2 max", {{12, 938}}, W::RB_OUT2, true, {{12, 938}}},
        {"wot V minus stops at out2 min", {{11, 100}, {12, 100}}, W::RB_OUT2, false, {{11, 100}, {12, 100}}},
        {"max angle minus", {}, W::RB_OUT_WOT_MAX_ANGLE, false, {{13, 899}}},
        {"max angle stays above wot", {{13, 801}}, W::RB_OUT_WOT_MAX_ANGLE, false, {{13, 801}}},
        {"max angle stops at 900", {}, W::RB_OUT_WOT_MAX_ANGLE, true, {{13, 900}}},
        {"at min plus", {}, W::RB_AT_MIN, true, {{4, 21}}},
        {"at min stops at at max", {{4, 224}}, W::RB_AT_MIN, true, {{4, 224}}},
        {"at max stops at 255", {{5, 255}}, W::RB_AT, true, {{5, 255}}},
        {"at max minus", {}, W::RB_AT, false, {{5, 223}}},
        {"out1 max minus", {{9, 1000}}, W::Track1MaxRB, false, {{9, 999}}},
        {"out1 max minus pulls out1 V", {{1, 500}, {9, 500}}, W::Track1MaxRB, false, {{1, 499}, {9, 499}}},
        {"out1 max at zero", {{1, 0}, {9, 0}}, W::Track1MaxRB, false, {{1, 0}, {9, 0}}},
        {"out1 max stops at 1023", {{9, 1023}}, W::Track1MaxRB, true, {{9, 1023}}},
        {"out2 max minus stops at wot V", {{12, 938}}, W::Track2MaxRB, false, {{12, 938}}},
        {"out2 max plus", {}, W::Track2MaxRB, true, {{8, 939}}},
        {"out2 min plus stops at wot V", {}, W::Track2MinRB, true, {}},
        {"out2 min plus", {{12, 500}}, W::Track2MinRB, true, {{11, 1}}},
        {"out2 min stops at 0", {}, W::Track2MinRB, false, {}},
    };
    for (const StepCase& k : cases) {
        const Words before = With(k.before);
        // The expected words are the before words with only the case's after changes applied.
        EXPECT_EQ(Step(before, k.control, k.plus), With(k.after, before)) << k.name;
    }
}

TEST(SettingsEditor, FixedRatioRulesKeepTheSlopeOfBeforeTheStep)
{
    // The fixed knee: Out1 V keeps its height above Out1 Min.
    Words w = With({{0, 30}, {1, 60}, {9, 992}});
    // The two flags select the fixed-knee and fixed-slope rules the comments name. Here only the
    // knee rule is on, with a ratio of 1.0 from these words.
    EditorRatios r{settings::K1RatioOf(w), settings::K2RatioOf(w), true, false};
    EXPECT_DOUBLE_EQ(r.K1Ratio, 1.0);
    settings::StepWord(w, WordControl::RB_OUT1_MIN, true, r);
    EXPECT_EQ(w[0], 31);
    // With a ratio of 1.0, Out1 V moves by the same step as Out1 Min: 30→31 and 60→61.
    EXPECT_EQ(w[1], 61);

    // The fixed slope: word 2 follows the Out2 start angle on minus.
    w = With({{2, 900}, {3, 450}});
    // Only the slope rule is on. K2RatioOf gives 20 for words 900 and 450.
    r = {settings::K1RatioOf(w), settings::K2RatioOf(w), false, true};
    EXPECT_DOUBLE_EQ(r.K2Ratio, 20.0);
    settings::StepWord(w, WordControl::Alpha2RB, false, r);
    EXPECT_EQ(w[3], 449);
    EXPECT_EQ(w[2], 902);  // 45.1 x 20
}

TEST(SettingsEditor, RatiosNeverDivideByZeroAndResultsWrapAsSixteenBitWords)
{
    Words w = With({{3, 900}, {2, 938}});
    // At a start angle of 90 degrees the slope has no run, so K2RatioOf returns 0 rather than
    // dividing.
    EXPECT_EQ(settings::K2RatioOf(w), 0.0) << "Out2 starting at 90 degrees has no slope";
    EditorRatios r{};
    settings::StepTail(w, r);
    // StepTail writes its ratios back into r, and they stay finite.
    EXPECT_TRUE(std::isfinite(r.K2Ratio));

    // A huge slope taken from words read from the converter, then a fixed-slope step.
    w = With({{2, 32767}, {3, 899}});
    r = {settings::K1RatioOf(w), settings::K2RatioOf(w), false, true};
    settings::StepWord(w, WordControl::Alpha2RB, false, r);
    EXPECT_EQ(w[3], 898);
    // An oversized result is wrapped into a 16-bit word through WrapWord, not clamped.
    EXPECT_EQ(w[2], settings::WrapWord(0.2 * 327670.0));

    // WrapWord reduces modulo 65536 into -32768..32767: 65541→5, 32768→-32768, -32769→32767.
    // Infinity gives 0. Halves round to even, so 2.5→2 and 3.5→4.
    EXPECT_EQ(settings::WrapWord(65536.0 + 5), 5);
    EXPECT_EQ(settings::WrapWord(32768.0), -32768);
    EXPECT_EQ(settings::WrapWord(-32769.0), 32767);
    EXPECT_EQ(settings::WrapWord(1e300), settings::WrapWord(std::fmod(1e300, 65536.0)));
    EXPECT_EQ(settings::WrapWord(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(settings::WrapWord(2.5), 2);
    EXPECT_EQ(settings::WrapWord(3.5), 4);

    // The fixed knee from extreme words.
    w = With({{0, -32768}, {1, 32767}});
    r = {settings::K1RatioOf(w), 0, true, false};
    settings::StepWord(w, WordControl::RB_OUT1_MIN, true, r);
    EXPECT_EQ(w[0], -32767);
    // Min steps from -32768 to -32767. Out1 V's result is -32767 + 65535 = 32768, which WrapWord
    // turns into -32768.
    EXPECT_EQ(w[1], settings::WrapWord(static_cast<long long>(-32767) + 65535));

    // Linked words at the top of the range wrap instead of overflowing.
    w = With({{7, 32767}, {13, 900}});
    // Pushing the max angle one above WOT 32767 gives 32768, which wraps to -32768.
    settings::StepWord(w, WordControl::RB_AlphaWot, true, {});
    EXPECT_EQ(w[13], -32768);
}

// ---- the window ---------------------------------------------------------------------------

struct EditorWindow : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
    }
    Words& W() { return Form->SettingsTable->Settings; }
    void Press(QWidget* w)
    {
        // Press and Release send the mouse event straight to the widget at (10, 10), so the
        // button's own handling runs at once without the event queue.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    void Release(QWidget* w)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
};

TEST_F(EditorWindow, ATapStepsOnceAndAHeldButtonRepeatsFasterAndFaster)
{
    Form->RbHyst2->setChecked(true);
    // A tap is a single step, 225→226, shown as the word over ten.
    Tap(Form->PlusBtn);
    EXPECT_EQ(W()[6], 226);
    EXPECT_EQ(Form->RbHyst2->text(), "α hyst=22.6°");
    EXPECT_FALSE(Form->TimerPlusMinusButtons.Enabled());

    Form->RbAlpha->setChecked(true);
    Press(Form->MinusBtn);
    // Repeat timing: the first step comes at 300 ms, then ticks run at 100 ms and, after 2 s, at
    // 50 ms. Past 4 s they run at 10 ms, so the last 100 ms step ten times, -58 to -68.
    Clock->Advance(299);
    EXPECT_EQ(W()[14], 0) << "no step before 300 ms";
    Clock->Advance(1);
    EXPECT_EQ(W()[14], -1);
    Clock->Advance(1700);  // 2 s: ticks 3 to 20 at 100 ms
    EXPECT_EQ(W()[14], -18);
    EXPECT_EQ(Form->TimerPlusMinusButtons.Interval(), 50);
    Clock->Advance(2000);  // 4 s: ticks 21 to 60 at 50 ms
    EXPECT_EQ(W()[14], -58);
    EXPECT_EQ(Form->TimerPlusMinusButtons.Interval(), 10);
    Clock->Advance(100);
    EXPECT_EQ(W()[14], -68);
    Release(Form->MinusBtn);
    EXPECT_EQ(W()[14], -69) << "the release clicks once more";
    Clock->Advance(1000);
    EXPECT_EQ(W()[14], -69);
    EXPECT_EQ(Form->RbAlpha->text(), "α°=-6.9");
}

TEST_F(EditorWindow, AReleaseOutsideTheButtonMakesNoClick)
{
    Form->RbHyst2->setChecked(true);
    Press(Form->PlusBtn);
    // The release lands at x = -50, outside the button, so no step runs, the word stays 225 and
    // the repeat timer stops.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(-50, 10), QPointF(-50, 10), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(Form->PlusBtn, &e);
    EXPECT_EQ(W()[6], 225);
    EXPECT_FALSE(Form->TimerPlusMinusButtons.Enabled());
}

TEST_F(EditorWindow, TheComboShowsNothingAtStartAndSettingsRbStepsThroughThePresets)
{
    // No preset is selected at the start.
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), -1);
    EXPECT_EQ(Form->SettingsCombo->count(), 3);
    EXPECT_EQ(Form->SettingsCombo->itemText(0), "Мои/Mine");

    // With Settings_rb chosen, plus and minus walk the preset list rather than a word.
    Form->Settings_rb->setChecked(true);
    Form->MinusBtnClick(Form->MinusBtn);
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 2) << "minus with no item selects the last";
    Table preset(nullptr);
    preset.LoadPresetB();
    EXPECT_EQ(W(), preset.Settings);
    // No read has happened yet, so the backup is still 15 zeros.
    EXPECT_EQ(Form->SettingsTable->SettingsBackup, Words(15, 0));
    EXPECT_EQ(Form->Alpha2RB->text(), "α°=0");

    // The handler decides plus or minus by the sender, so passing PlusBtn steps forward.
    Form->MinusBtnClick(Form->PlusBtn);
    EXPECT_EQ(Form->SettingsCombo->currentIndex(), 0) << "plus past the last item wraps to the first";
    EXPECT_EQ(W(), Words(15, 0)) << "Mine restores the backup, 15 zeros before any read";
    Form->MinusBtnClick(Form->PlusBtn);
    preset.LoadPresetA();
    EXPECT_EQ(W(), preset.Settings);
}

TEST_F(EditorWindow, ChoosingAPresetKeepsTheUsersWordsAndEditsOnAPresetAreNotBackedUp)
{
    W() = With({{0, 40}});
    // The user's words with word 0 set to 40 become the backup before a preset is chosen.
    Form->SettingsTable->BackupSettings();
    Form->SettingsCombo->setCurrentIndex(1);
    Form->RB_OUT1_MIN->setChecked(true);
    Tap(Form->PlusBtn);
    EXPECT_EQ(W()[0], 52);
    // An edit made on a preset does not touch the backup.
    EXPECT_EQ(Form->SettingsTable->SettingsBackup[0], 40);
    Form->SettingsCombo->setCurrentIndex(0);
    // Going back to Mine restores the backed-up 40.
    EXPECT_EQ(W()[0], 40);
    Tap(Form->PlusBtn);
    // An edit of Mine is backed up when the button is released, 40→41.
    EXPECT_EQ(Form->SettingsTable->SettingsBackup[0], 41) << "edits of Mine are backed up on release";
}

TEST_F(EditorWindow, ServiceTapsSwitchTheDisplayAndShowTheCountsOption)
{
    auto* more = Form->Rectangle16;
    // Twenty taps are not enough to enter service mode.
    for (int i = 0; i < 20; ++i) Form->Rectangle16Click(more);
    EXPECT_FALSE(shell::IsShown(Form->InCounts_CheckBox));
    EXPECT_NE(more->FirstColour(), 0xFF808080u);
    Form->UpdateSettingsView();
    // In service mode the volt figures skip the hidden label, which keeps its text.
    EXPECT_EQ(Form->HystV_lbl->text(), "Hyst V=0.00V") << "service volts leave the hidden label alone";

    // The 21st tap shows the counts option and turns the fill grey.
    Form->Rectangle16Click(more);
    EXPECT_TRUE(shell::IsShown(Form->InCounts_CheckBox));
    EXPECT_EQ(more->FirstColour(), 0xFF808080u);
    Form->InCounts_CheckBox->setChecked(true);  // redraws at once
    // With counts on, Out1 Min shows its raw count, while Out1 V still shows volts.
    EXPECT_EQ(Form->RB_OUT1_MIN->text(), "Min=30");
    EXPECT_EQ(Form->RB_OUT1->text(), "V=4.848V");
}

// WCAG 2 contrast of two colours: 1 (none) to 21 (black on white).
double Contrast(QColor a, QColor b)
{
    const auto luminance = [](QColor c) {
        // sRGB channels are linearised first; the weights then give relative luminance.
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Brighter plus 0.05 over darker plus 0.05. Black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text of the more page, on its dark fill and after the service taps on the grey, stays
// readable: at least 4.5:1 against the fill behind it.
TEST_F(EditorWindow, TheMorePagesTextsStayReadableOnBothFills)
{
    auto* more = Form->Rectangle16;
    // Collects the shown, non-empty direct text children in their own colours. It adds the counts
    // option when shown, polished first so its palette's WindowText is the styled one.
    const auto expectReadable = [this, more](const char* when) {
        const QColor fill = shell::Argb(more->FirstColour());
        std::vector<std::pair<QString, QColor>> texts;
        for (shell::TText* text : more->findChildren<shell::TText*>(Qt::FindDirectChildrenOnly))
            if (shell::IsShown(text) && !text->text().isEmpty()) texts.emplace_back(text->text(), shell::Argb(text->Colour()));
        if (shell::IsShown(Form->InCounts_CheckBox)) {
            Form->InCounts_CheckBox->ensurePolished();
            texts.emplace_back(Form->InCounts_CheckBox->text(), Form->InCounts_CheckBox->palette().color(QPalette::WindowText));
        }
        // At least two texts are required, so the contrast check cannot pass on an empty page.
        ASSERT_GE(texts.size(), 2u) << when;
        for (const auto& [text, colour] : texts)
            EXPECT_GE(Contrast(colour, fill), 4.5) << when << ": \"" << text.toStdString() << "\" in "
                                                   << colour.name().toStdString() << " on " << fill.name().toStdString();
    };
    expectReadable("before the taps");
    // Twenty-two taps, one past the 21st, so the page is checked grey after a further tap.
    for (int i = 0; i < 22; ++i) Form->Rectangle16Click(more);  // every tap from the 21st on greys it again
    ASSERT_EQ(more->FirstColour(), 0xFF808080u);
    expectReadable("in service mode");
}

}  // namespace
