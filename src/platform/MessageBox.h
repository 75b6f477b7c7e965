#pragma once
// The program's message box: a text with OK, or with OK and Cancel.
//
// Qt's own box makes itself up to 500 pixels wide whatever window it opens over, which is wider
// than the program's narrow window. This one is no wider than the window it is given (the text
// wraps, and a word too long for a line, such as a file path, breaks where it must), yet wide
// enough for a window manager to show its whole title; no higher than the screen (a longer text
// scrolls, the buttons stay in sight); and it opens centred on the window it opens over, or on the
// screen while that window is not shown yet.

#include <QDialog>
#include <QDialogButtonBox>

class QLabel;
class QScrollArea;

namespace platform {

class MessageBox final : public QDialog {
    Q_OBJECT
public:
    MessageBox(const QString& title, const QString& text, QDialogButtonBox::StandardButtons buttons, QWidget* parent);

    // The widest the box may be, frame included: the narrowest window it has to fit in. Zero (the
    // start) is a box with no window to fit in, which keeps to a narrow window's width.
    void SetWidthLimit(int width) { widthLimit_ = width; }

    QString Text() const { return text_; }
    QDialogButtonBox::StandardButtons Buttons() const;
    QAbstractButton* Button(QDialogButtonBox::StandardButton which) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fit();
    void Place();
    int TitleBarHeight() const;

    QString text_;
    int widthLimit_ = 0;
    QScrollArea* scroller_;
    QLabel* label_;
    QDialogButtonBox* buttons_;
};

}  // namespace platform
