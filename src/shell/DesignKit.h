#pragma once
// What the window's design files share: the window's measures, the colours of its dark style
// and small makers of named components.

#include "shell/Widgets.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <utility>

namespace shell::design {

// The window: 394 x 689, the pages above the 49-pixel bottom bar.
constexpr int kClientWidth = 394;
constexpr int kClientHeight = 689;
constexpr int kBarHeight = 49;
constexpr int kPageHeight = kClientHeight - kBarHeight;

// The dashboard: the top button row, the meter card, and below it the area of the settings
// view (the transfer characteristic's chart, the settings word buttons, the +/- editor and the
// preset choice): from kDashSettingsTop to the page's foot, the full width of the page.
constexpr int kMenuHeight = 64;
constexpr int kMeterCardTop = kMenuHeight + 4;
constexpr int kMeterCardHeight = 172;
constexpr int kDashSettingsTop = kMeterCardTop + kMeterCardHeight + 8;

// Colours of the window's dark style.
constexpr uint32_t kWindow = 0xFF1B1D21;
constexpr uint32_t kHeader = 0xFF24272C;
constexpr uint32_t kCard = 0xFF26292E;
constexpr uint32_t kPanel = 0xFF202327;
constexpr uint32_t kCardStroke = 0xFF34383E;
constexpr uint32_t kWell = 0xFF16181B;
constexpr uint32_t kTextMain = 0xFFE8EAED;
constexpr uint32_t kTextDim = 0xFF9AA0A6;
constexpr uint32_t kAccent = 0xFFF6D367;
constexpr uint32_t kIconDark = 0xFF26282C;
constexpr uint32_t kIconLightArgb = 0xFFD0D4DA;
constexpr uint32_t kBluetoothBlue = 0xFF1A73E8;
// Texts on the grey that the more page turns to in service mode, where the light texts of the
// dark style would be hard to read (both keep at least 4.5:1 on that grey).
constexpr uint32_t kServiceText = 0xFF000000;
constexpr uint32_t kServiceTextDim = 0xFF121212;

// The look of the program's message boxes, added to the style sheet of each window that raises
// them (the main window and the file browser), so that a box looks the same over either: the
// dark box, its light text, the window's buttons and its thin scroll bar.
inline constexpr char kMessageBoxStyle[] = R"(
platform--MessageBox { background: #24272C; }
platform--MessageBox QLabel { color: #E8EAED; font-size: 15px; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
platform--MessageBox QPushButton {
    background: #2F3338; color: #E8EAED; border: 1px solid #40454C; border-radius: 10px;
    padding: 6px 14px; font-size: 15px; min-height: 30px;
}
platform--MessageBox QPushButton:pressed { background: #40454C; }
platform--MessageBox QScrollArea { background: transparent; border: none; }
platform--MessageBox QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
platform--MessageBox QScrollBar::handle:vertical { background: #4A4F57; border-radius: 3px; min-height: 32px; }
platform--MessageBox QScrollBar::add-line:vertical, platform--MessageBox QScrollBar::sub-line:vertical { height: 0; }
platform--MessageBox QScrollBar::add-page:vertical, platform--MessageBox QScrollBar::sub-page:vertical {
    background: transparent;
}
)";

inline QColor IconRest() { return Argb(kIconDark); }
inline QColor IconFlash() { return QColor(255, 255, 255); }
inline QColor IconLight() { return Argb(kIconLightArgb); }

// A component with its design name as its object name.
template <typename T, typename... Args>
T* Make(QWidget* parent, const char* name, Args&&... args)
{
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QFont PixelFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A text of the design; its words come from the language texts.
inline TText* Label(QWidget* parent, const char* name, QRect geometry, int size = 15, uint32_t colour = kTextMain,
                    bool bold = false, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* text = Make<TText>(parent, name, QString());
    text->setGeometry(geometry);
    text->setFont(PixelFont(size, bold));
    text->SetColour(colour);
    text->setAlignment(align);
    text->setWordWrap(true);
    return text;
}

// A rounded panel with a thin outline.
inline TRect* Card(QWidget* parent, const char* name, QRect geometry, uint32_t fill = kCard, double radius = 14)
{
    auto* rect = Make<TRect>(parent, name);
    rect->setGeometry(geometry);
    rect->SetSolid(fill);
    rect->SetStroke(kCardStroke, 1);
    rect->SetRadius(radius);
    return rect;
}

// The icon of a round button that flashes when its animation plays: it blends from the flash
// picture to the resting one.
inline TImage* ButtonIcon(TRect* button, const char* name, const QPixmap& flash, const QPixmap& rest, int inset)
{
    auto* image = Make<TImage>(button, name);
    image->setGeometry(inset, inset, button->width() - 2 * inset, button->height() - 2 * inset);
    image->SetPixmaps(flash, rest, 1.0);
    SetHitTest(image, false);
    return image;
}

// A round yellow button with such an icon, a quarter of its height in from its edge.
inline TRect* RoundIconButton(QWidget* parent, const char* name, const char* imageName, const QPixmap& flash,
                              const QPixmap& rest, QRect geometry)
{
    auto* rect = Make<TRect>(parent, name);
    rect->setGeometry(geometry);
    rect->SetRadial(kAccent, 0xFFE0B84A);
    rect->SetRadius(-1);
    ButtonIcon(rect, imageName, flash, rest, geometry.height() / 4);
    return rect;
}

}  // namespace shell::design
