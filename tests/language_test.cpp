// The language switch: every language-dependent text in Russian and English, both ways, the unit
// lists, the hot-key help, the prompt folder and the defaults notice.
#include "shell/Language.h"
#include "live/KveloLog.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// One row per named component: the text it must show in Russian and in English, kept as UTF-8
// literals that ExpectLanguage turns into QString with fromUtf8.
struct Expected {
    const char* component;
    const char* russian;
    const char* english;
};

// Each row is checked in both languages after every switch. Several components share one text, so
// every one of them must be found and updated, not just the first with that wording.
const Expected kTexts[] = {
    {"Bt_txt", "Bluetooth устройства", "Bluetooth devices"},
    {"TabExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"LogExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"DashExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"TabInterp_btn", "Интерполяция", "Interpolation"},
    {"LogInterp_btn", "Интерполяция", "Interpolation"},
    {"DashInterp_btn", "Интерполяция", "Interpolation"},
    {"Closed_rb", "Дроссель полностью закрыт", "Throttle fully closed"},
    {"Open_rb", "Дроссель полностью открыт", "Throttle fully open"},
    {"LabelSmooth", "Сглаживание", "Smoothing"},
    {"LabelEnrichment", "Обогащение УН", "Enrichment"},
    {"LabelTpsThreshold", "Переход на таб.№2", "Table 2 threshold"},
    {"LabelTpsThrhdValue", "при значении TPS>", "TPS>"},
    {"LabelMafTime", "Выборка MAF 1/100сек *", "MAF sampling 1/100sec *"},
    {"LabelThreshold", "Порог срабатывания", "Threshold"},
    {"LabelEnrichmentFactor", "Обогащение +%", "Enrichment +%"},
    {"LabelEnleanmentFactor", "Спад обогащения -%", "Enleanment -%"},
    {"Sensor_lbl", "Датчик:", "Sensor:"},
    {"Out_lbl", "Выход:", "Out:"},
    {"RadioButton1", "Выход", "Out"},
    {"RadioButton2", "Смещение°", "Offset°"},
    {"Corr_lbl", "Коррекция", "Correction"},
    {"Corr_btn", "Коррекция", "Correction"},
    {"TpsSetup_lbl", "Насйтроки ДПДЗ", "TPS Setup"},
    {"Calibrate_btn", "Калибровать", "Calibrate"},
    {"TpsUnits_lbl", "Выводить в", "Units"},
    {"OsSettings_lbl", "Настройки лямбда зонда", "O2 Sensor Setup"},
    {"OsType_lbl", "Тип ЛЗ ", "Type "},
    {"O2Units_lbl", "Выводить в", "Units"},
    {"O2Offset_lbl", "Смещение", "Offset"},
    {"OsRefValues_lbl", "Опорные значения ЛЗ для автокоррекции", "Reference values of O2S for autocorrection"},
    {"OsTest_btn", "Тест на исправность", "Test"},
    {"FillO2RefGrid_btn", "Заполнить таблицу", "Fill in the table"},
    {"AutocorrSetup_lbl", "Настройка автокоррекции", "Autocorrection setup"},
    {"VafMode1_lbl", "При увеличении расхода воздуха", "Factory airflow meter VAF characteristics "},
    {"VafMode2_lbl", "напряжение штатного расходомера:", "when airflow rising -output voltage is"},
    {"VRise_rb", "Увеличивается", "Rising"},
    {"VFall_rb", "Уменьшаяется", "Falling(INVERT)"},
    {"MafPulsations_lbl", "Мах. пульсации MAF", "Max. pulsations of MAF"},
    {"AutocorrIntervals_lbl", "Интервалы коррекции(* 0.1 сек)", "Autocorrection intervals(* 0.1 sec)"},
    {"Fast_lbl", "Быстрая", "Fast"},
    {"Fine_lbl", "Точная", "Fine"},
    {"ForcedIdle_lbl", "Определение принудительного ХХ", "Forced idle detector "},
};

// Each test starts from a freshly created window with its clock moved on 1000 ms. The dialog
// record is then cleared, so messages raised while the window was being built don't count against
// a test.
struct Language : testsupport::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        CreateWindow();
        Clock->Advance(1000);
        Dialogs.Clear();
    }
    // Looks the component up by object name among all of the form's children.
    QString TextOf(const char* name) const
    {
        const QList<QObject*> found = Form->findChildren<QObject*>(QString::fromLatin1(name));
        // A name matching no component or several gives "<N components>" instead of a text. The
        // comparison then fails with a readable value rather than dereferencing a missing object.
        if (found.size() != 1) return QStringLiteral("<%1 components>").arg(found.size());
        // Only labels and buttons carry a text here. Any other type gives "<no text>", which never
        // equals an expected row.
        if (auto* label = qobject_cast<QLabel*>(found[0])) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(found[0])) return button->text();
        return QStringLiteral("<no text>");
    }
    // The combo box's items in order, so a list that lost or repeated an item after a switch shows
    // up in the comparison.
    QStringList Items(const char* name) const
    {
        QStringList items;
        auto* box = Find<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
    // Checks one language as a whole: every row of kTexts, both unit lists, the prompt folder, the
    // defaults notice, the too-large-log refusal, the language button and the hot-key help.
    void ExpectLanguage(bool english)
    {
        SCOPED_TRACE(english ? "English" : "Russian");
        for (const Expected& e : kTexts)
            EXPECT_EQ(TextOf(e.component), QString::fromUtf8(english ? e.english : e.russian)) << e.component;
        EXPECT_EQ(Items("ComboBoxTpsSetup"),
                  english ? QStringList({"Counts N", "Volts V"}) : QStringList({"Отсчеты N", "Вольты V"}));
        EXPECT_EQ(Items("ComboBoxO2Output"), english ? QStringList({"Counts N", "Volts V", "AFR"})
                                                     : QStringList({"Отсчеты N", "Вольты V", "AFR"}));
        // After a switch neither unit list has a selected item, in either language.
        EXPECT_EQ(Find<QComboBox>("ComboBoxTpsSetup")->currentIndex(), -1);
        EXPECT_EQ(Find<QComboBox>("ComboBoxO2Output")->currentIndex(), -1);
        EXPECT_EQ(Form->SoundFolder, english ? "Sound/Ru/en" : "Sound/Ru/");
        EXPECT_EQ(LangDefaults, english ? "Defaults" : "Значения по умолчанию");
        EXPECT_TRUE(
            Form->Logger->TooLargeText.contains(english ? "is larger than any data log" : "больше любого журнала"))
            << "the refusal of a file too large to be a log";
        EXPECT_EQ(Form->Lang_txt->text(), english ? "En" : "Ru");

        const QStringList help = Form->Memo1->toPlainText().split('\n');
        ASSERT_EQ(help.size(), 18);
        for (int empty : {2, 5, 6, 12, 17}) EXPECT_TRUE(help[empty - 1].isEmpty()) << "line " << empty;
        EXPECT_EQ(help[0], english ? "Hot keys:" : "Горячие клавиши:");
        EXPECT_EQ(help[8], english ? "'Enter'- Apply correction to table" : "'Enter'-Внести  коррекцию в таблицу");
        EXPECT_EQ(help[13], english ? "'Z'- MAF Smoothing autocorection" : "'Z'-Аавтокоррекция сглаживания маф");
        EXPECT_EQ(help[17], english ? "'R'- Reset converter" : "'R'- Сброс конвертера");
        // The help box keeps the same background colour in both languages.
        EXPECT_EQ(Form->Memo1->palette().color(QPalette::Base), QColor(0x36, 0x42, 0x5F));
    }
};

// 310 ms after a tap the language has switched. The next test places the switch between 200 and
// 310 ms after the last tap.
TEST_F(Language, TheStartIsRussianAndTheButtonSwitchesEveryTextBothWays)
{
    ExpectLanguage(false);

    Tap(Form->Lang_txt);
    Clock->Advance(310);
    EXPECT_EQ(Form->LanguageCode, 1);
    ExpectLanguage(true);
    EXPECT_EQ(Form->MsgText->text(), "English ");

    Tap(Form->Lang_txt);
    Clock->Advance(310);
    EXPECT_EQ(Form->LanguageCode, 0);
    ExpectLanguage(false);
    EXPECT_EQ(Form->MsgText->text(), "Русский язык");
}

// Tap at 0 ms, second tap at 200 ms. At 400 ms, only 200 ms after the second tap, nothing has
// switched yet. At 510 ms, 310 ms after it, one switch has happened.
TEST_F(Language, TwoTapsWithinTheAnimationSwitchOnce)
{
    Tap(Form->Lang_txt);
    Clock->Advance(200);
    Tap(Form->RoundRect1);
    Clock->Advance(200);
    EXPECT_EQ(Form->LanguageCode, 0) << "the second tap restarted the animation";
    Clock->Advance(110);
    EXPECT_EQ(Form->LanguageCode, 1);
    // A further second changes nothing, so the two taps gave a single switch rather than two that
    // cancel out.
    Clock->Advance(1000);
    EXPECT_EQ(Form->LanguageCode, 1);
}

// The click handler is called directly with a button text other than "Ru" and code 1 set, and it
// lands on Russian (code 0). SetLanguage(0) twice more must leave exactly the Russian state; the
// exact item lists would show items added a second time.
TEST_F(Language, AnyTextButRuSwitchesToRussianAndRepeatedCallsChangeNothing)
{
    Form->Lang_txt->setText("xx");
    Form->LanguageCode = 1;
    Form->Lang_txtClick(Form->Lang_txt);
    Clock->Advance(310);
    EXPECT_EQ(Form->LanguageCode, 0);
    SetLanguage(0);
    SetLanguage(0);
    ExpectLanguage(false);
}

}  // namespace
