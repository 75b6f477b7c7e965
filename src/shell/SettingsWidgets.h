#pragma once
// Component kinds of the settings editor on the dashboard.

#include "shell/Widgets.h"

#include <QRadioButton>
#include <QString>
#include <cstdint>

namespace shell {

// A push button that reports the press and the release for any mouse button, and between them,
// on a left release inside it, the click: the click comes before the release, as the editor's
// auto-repeat expects (unlike QAbstractButton, which signals the release before the click).
class TSpeedButton : public QWidget, public Component {
    Q_OBJECT
public:
    TSpeedButton(const QString& glyph, QWidget* parent = nullptr);
    const QString& Glyph() const { return glyph_; }
    bool Pressed() const { return pressed_; }

signals:
    void MouseDown(QWidget* sender);
    void Click(QWidget* sender);
    void MouseUp(QWidget* sender);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString glyph_;
    bool pressed_ = false;
};

// A word button of the settings view: a touch-sized radio button that shows its caption and,
// when checked, stands out in its curve's colour.
class TWordButton : public QRadioButton {
    Q_OBJECT
public:
    TWordButton(const QString& caption, uint32_t accent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    // The whole button takes the tap, not only its caption.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    uint32_t accent_;
};

}  // namespace shell
