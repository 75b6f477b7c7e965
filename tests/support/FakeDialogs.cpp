#include "support/FakeDialogs.h"

namespace testsupport {

FakeDialogs::FakeDialogs() { platform::testing::SetDialogs(this); }

FakeDialogs::~FakeDialogs() { platform::testing::SetDialogs(nullptr); }

void FakeDialogs::ShowMessage(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        messages_ << text;
    }
    if (OnShow) OnShow(text);
}

bool FakeDialogs::Confirm(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        messages_ << text;
    }
    return ConfirmAnswer;
}

QStringList FakeDialogs::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

void FakeDialogs::Clear()
{
    std::lock_guard lock(mutex_);
    messages_.clear();
}

}  // namespace testsupport
