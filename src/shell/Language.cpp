// The window's texts in Russian and English, the prompt folder and the hot-key help.
#include "shell/Language.h"

#include "live/KveloLog.h"
#include "shell/TabbedForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>

// Starts empty and is assigned only by ApplyMessageTexts: "Defaults" for code 1, the Russian text
// for any other code.
QString LangDefaults;

namespace {

// One row of a text table: a component's design name and its two captions, both UTF-8 and
// converted when applied.
struct Text {
    const char* component;
    const char* russian;
    const char* english;
};

// Table 1: the page title, the chart buttons and the throttle positions of the TPS setup.
const Text kMainTexts[] = {
    {"Bt_txt", "Bluetooth устройства", "Bluetooth devices"},
    {"TabExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"LogExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"DashExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"TabInterp_btn", "Интерполяция", "Interpolation"},
    {"LogInterp_btn", "Интерполяция", "Interpolation"},
    {"DashInterp_btn", "Интерполяция", "Interpolation"},
    {"Closed_rb", "Дроссель полностью закрыт", "Throttle fully closed"},
    {"Open_rb", "Дроссель полностью открыт", "Throttle fully open"},
};

// Table 2: the setup panels and the dashboard's boxes.
const Text kSetupTexts[] = {
    // The table page's slide-in panel.
    {"LabelSmooth", "Сглаживание", "Smoothing"},
    {"LabelEnrichment", "Обогащение УН", "Enrichment"},
    {"LabelTpsThreshold", "Переход на таб.№2", "Table 2 threshold"},
    {"LabelTpsThrhdValue", "при значении TPS>", "TPS>"},
    {"LabelMafTime", "Выборка MAF 1/100сек *", "MAF sampling 1/100sec *"},
    {"LabelThreshold", "Порог срабатывания", "Threshold"},
    {"LabelEnrichmentFactor", "Обогащение +%", "Enrichment +%"},
    {"LabelEnleanmentFactor", "Спад обогащения -%", "Enleanment -%"},
    // The dashboard's meter box and control strip.
    {"Sensor_lbl", "Датчик:", "Sensor:"},
    {"Out_lbl", "Выход:", "Out:"},
    {"RadioButton1", "Выход", "Out"},
    {"RadioButton2", "Смещение°", "Offset°"},
    {"Corr_lbl", "Коррекция", "Correction"},
    {"Corr_btn", "Коррекция", "Correction"},
    // The TPS setup panel.
    {"TpsSetup_lbl", "Насйтроки ДПДЗ", "TPS Setup"},
    {"Calibrate_btn", "Калибровать", "Calibrate"},
    {"TpsUnits_lbl", "Выводить в", "Units"},
    // The O2 sensor panel.
    {"OsSettings_lbl", "Настройки лямбда зонда", "O2 Sensor Setup"},
    {"OsType_lbl", "Тип ЛЗ ", "Type "},
    {"O2Units_lbl", "Выводить в", "Units"},
    {"O2Offset_lbl", "Смещение", "Offset"},
    {"OsRefValues_lbl", "Опорные значения ЛЗ для автокоррекции", "Reference values of O2S for autocorrection"},
    {"OsTest_btn", "Тест на исправность", "Test"},
    {"FillO2RefGrid_btn", "Заполнить таблицу", "Fill in the table"},
    // The correction setup panel.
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

// Table 3: the hot-key help, 18 lines each.
const char* const kHotKeysRussian[] = {
    "Горячие клавиши:",
    "",
    "'S'- Старт и стоп панели приборов",
    "'Пробел'- Маркер лога",
    "",
    "",
    "'Стрелки Верх/Вниз'-Ручная коррекция",
    "'Q'- Коррекция=0",
    "'Enter'-Внести  коррекцию в таблицу",
    "'I'-Внести коррекцию в таблицу IAT",
    "'O'-Внести коррекцию в таблицу ECT",
    "",
    "'A'- Автокоррекция вкл-выкл",
    "'Z'-Аавтокоррекция сглаживания маф",
    "'W'-Сброс обученных точек в окне коррекции",
    "'E'-Сброс всех обученных точек",
    "",
    "'R'- Сброс конвертера",
};
// Same count and order as the Russian lines, so each position holds the same key in both
// languages.
const char* const kHotKeysEnglish[] = {
    "Hot keys:",
    "",
    "'S'- Start and stop the dashboard",
    "'Space'- Log marker",
    "",
    "",
    "'Up/Down arrows'-Manual correction",
    "'Q'- Correction=0",
    "'Enter'- Apply correction to table",
    "'I'- Apply correction to IAT table",
    "'O'- Apply correction to ECT table",
    "",
    "'A'- Autocorrection on-off",
    "'Z'- MAF Smoothing autocorection",
    "'W'- Clear trained points in corr.window",
    "'E'- Clear all trained points",
    "",
    "'R'- Reset converter",
};

// ARGB value handed to shell::Argb as the background of the hot-key memo.
constexpr uint32_t kHotKeyCanvas = 0xFF36425F;

// Sets the text of every component of that name that the window holds: the caption of a label
// or a button, or the text property of any other kind.
void SetComponentText(QObject* form, const char* name, const QString& text)
{
    // findChildren searches the whole object tree, so every object with this design name gets the
    // text; a name with no match changes nothing.
    const QList<QObject*> found = form->findChildren<QObject*>(QString::fromLatin1(name));
    for (QObject* object : found) {
        // A label or button gets its caption; any other object gets setProperty("text"), which on
        // an object without that property adds a dynamic property instead of failing.
        if (auto* label = qobject_cast<QLabel*>(object)) label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(object)) button->setText(text);
        else object->setProperty("text", text);
    }
}

// Only code 1 selects English; 0 and any other value give the Russian column.
void ApplyTexts(QObject* form, const Text* texts, size_t count, bool english)
{
    for (size_t i = 0; i < count; ++i)
        SetComponentText(form, texts[i].component,
                         QString::fromUtf8(english ? texts[i].english : texts[i].russian));
}

// Empties a unit list and fills it again; afterwards no item is selected.
void RefillList(QObject* form, const char* name, const QStringList& items)
{
    // Only combo boxes with this name are refilled; a name with no match leaves nothing changed.
    const QList<QComboBox*> found = form->findChildren<QComboBox*>(QString::fromLatin1(name));
    for (QComboBox* list : found) {
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(-1);  // the combo box selects the first item by itself
    }
}

}  // namespace

// With no main window nothing is applied; otherwise the setup texts follow, so one call covers
// both tables.
void ApplyMainTexts(int Code)
{
    if (!TabbedForm) return;
    // For example, code 1 sets Bt_txt to "Bluetooth devices", while code 0 or 2 sets the Russian
    // caption.
    ApplyTexts(TabbedForm, kMainTexts, std::size(kMainTexts), Code == 1);
    ApplySetupTexts(Code);
}

void ApplySetupTexts(int Code)
{
    if (!TabbedForm) return;
    const bool english = Code == 1;
    ApplyTexts(TabbedForm, kSetupTexts, std::size(kSetupTexts), english);
    // Both unit lists are rebuilt on every call, so a choice made before a language change is
    // dropped and the boxes show no selection.
    RefillList(TabbedForm, "ComboBoxTpsSetup",
               english ? QStringList{QStringLiteral("Counts N"), QStringLiteral("Volts V")}
                       : QStringList{QStringLiteral("Отсчеты N"), QStringLiteral("Вольты V")});
    RefillList(TabbedForm, "ComboBoxO2Output",
               english ? QStringList{QStringLiteral("Counts N"), QStringLiteral("Volts V"), QStringLiteral("AFR")}
                       : QStringList{QStringLiteral("Отсчеты N"), QStringLiteral("Вольты V"), QStringLiteral("AFR")});
}

// LangDefaults is set even without a main window; the logger's text is set only when both the
// window and its Logger exist.
void ApplyMessageTexts(int Code)
{
    LangDefaults = Code == 1 ? QStringLiteral("Defaults") : QStringLiteral("Значения по умолчанию");
    // The logger keeps a copy of the text, so changing the language later needs this call again.
    if (TabbedForm && TabbedForm->Logger) TabbedForm->Logger->TooLargeText = LogTooLargeText(Code);
}

// The placeholders are left for the caller to fill with arg, the file first, then its size.
QString LogTooLargeText(int Code)
{
    // %1: the file, %2: its size in MB.
    return Code == 1 ? QStringLiteral("The file %1 (%2 MB) is larger than any data log: a log of 100 hours "
                                      "takes 270 MB. It was not opened.")
                     : QStringLiteral("Файл %1 (%2 МБ) больше любого журнала данных: журнал за 100 часов "
                                      "занимает 270 МБ. Файл не открыт.");
}

// Independent of the language code: both versions are in one text, English first, separated by a
// blank line.
QString CloseAfterUploadText()
{
    return QStringLiteral("The firmware is being uploaded: the program will close by itself when the upload ends "
                          "(stopping it could leave the converter without working firmware).\n\n"
                          "Идет загрузка прошивки: программа закроется сама, когда загрузка закончится "
                          "(ее прерывание может оставить конвертер без рабочей прошивки).");
}

// Codes other than 0 and 1 leave SoundFolder as it was.
void ApplySoundFolder(int Code)
{
    if (!TabbedForm) return;
    if (Code == 0) TabbedForm->SoundFolder = QStringLiteral("Sound/Ru/");
    else if (Code == 1) TabbedForm->SoundFolder = QStringLiteral("Sound/Ru/en");
}

void ApplyHotKeyHelp(int Code)
{
    // Unlike the text functions, any code other than 0 or 1 changes nothing here.
    if (!TabbedForm || (Code != 0 && Code != 1)) return;
    const QList<QPlainTextEdit*> memos = TabbedForm->findChildren<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QStringList lines;
    // The range-for works over the conditional because both arrays have the same type, 18 pointers
    // each; empty entries become blank lines.
    for (const char* line : Code == 1 ? kHotKeysEnglish : kHotKeysRussian) lines << QString::fromUtf8(line);
    for (QPlainTextEdit* memo : memos) {
        memo->clear();
        QPalette pal = memo->palette();
        // The Base role is the memo's text-area background, set on a copy of its palette and then
        // written back.
        pal.setColor(QPalette::Base, shell::Argb(kHotKeyCanvas));
        memo->setPalette(pal);
        // Eighteen lines joined by seventeen newlines, with no trailing newline.
        memo->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

// Each step checks TabbedForm on its own, so with no main window only LangDefaults changes. A code
// such as 2 gives Russian texts but leaves the prompt folder and the hot-key help untouched.
void SetLanguage(int Code)
{
    ApplyMainTexts(Code);
    ApplyMessageTexts(Code);
    ApplySoundFolder(Code);
    ApplyHotKeyHelp(Code);
}
