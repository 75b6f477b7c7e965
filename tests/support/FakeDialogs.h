#pragma once
// Message boxes for the tests: records every text and answers confirmations without blocking.
// Installs itself while it lives.

#include "platform/Dialogs.h"

#include <QStringList>
#include <mutex>

class FakeDialogs final : public platform::Dialogs {
public:
    FakeDialogs() { platform::testing::SetDialogs(this); }
    ~FakeDialogs() override { platform::testing::SetDialogs(nullptr); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    void ShowMessage(const QString& text) override
    {
        std::lock_guard lock(mutex_);
        messages_.append(text);
    }
    bool Confirm(const QString& text) override
    {
        std::lock_guard lock(mutex_);
        questions_.append(text);
        return answer_;
    }

    QStringList Messages() const
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    QStringList Questions() const
    {
        std::lock_guard lock(mutex_);
        return questions_;
    }
    void SetAnswer(bool yes)
    {
        std::lock_guard lock(mutex_);
        answer_ = yes;
    }

private:
    mutable std::mutex mutex_;
    QStringList messages_;
    QStringList questions_;
    bool answer_ = true;
};
