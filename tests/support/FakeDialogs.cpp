/*
 * Records each message box text and the window it would open over, under a mutex so tests may read
 * them from any thread. Confirm answers ConfirmAnswer at once, and ShowMessage then runs OnShow.
 */
#include "support/FakeDialogs.h"

namespace testsupport {

FakeDialogs::FakeDialogs() { platform::testing::SetDialogs(this); }

FakeDialogs::~FakeDialogs() { platform::testing::SetDialogs(nullptr); }

void FakeDialogs::ShowMessage(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        messages_ << text;
        // QPointer turns a parent window destroyed later into null in Parents().
        parents_ << platform::DialogParent();
    }
    // Called outside the lock, so OnShow may itself call Messages or Clear.
    if (OnShow) OnShow(text);
}

bool FakeDialogs::Confirm(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        messages_ << text;
        parents_ << platform::DialogParent();
    }
    return ConfirmAnswer;
}

QStringList FakeDialogs::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

QList<QWidget*> FakeDialogs::Parents() const
{
    std::lock_guard lock(mutex_);
    QList<QWidget*> parents;
    for (const QPointer<QWidget>& p : parents_) parents << p.data();
    return parents;
}

void FakeDialogs::Clear()
{
    std::lock_guard lock(mutex_);
    messages_.clear();
    parents_.clear();
}

}  // namespace testsupport
