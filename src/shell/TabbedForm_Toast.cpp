// The toast line: a sticky progress text and a fading result text, callable from any thread.
#include "shell/TabbedForm.h"

#include "platform/Ui.h"

void TTabbedForm::ToastMessage_On(QString Text)
{
    platform::ui::Queue([this, Text = std::move(Text)]() {
        ToastLayout->show();
        ToastLayout->setFixedWidth(width());
        ToastLayout->move(0, (height() - ToastLayout->height()) / 2);
        shell::SetOpacity(ToastLayout, 1.0);
        ToastAnimation.SetEnabled(false);  // a running fade stops; the next result starts a new one
        MsgText->setText(Text);
    });
}

void TTabbedForm::ToastMessage_Off(QString Text)
{
    platform::ui::Queue([this, Text = std::move(Text)]() {
        ToastLayout->show();
        ToastAnimation.SetEnabled(true);  // starts a fade only when none was started since the last On
        MsgText->setText(Text);
    });
}

void TTabbedForm::ToastAnimationFinish(platform::Animation&) {}
