#pragma once
// Message boxes that record their texts and answer at once.

#include "platform/Dialogs.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <mutex>

namespace testsupport {

class FakeDialogs : public platform::Dialogs {
public:
    FakeDialogs();  // installs itself
    ~FakeDialogs() override;

    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;

    QStringList Messages() const;
    // The window each box would have opened over, in the order of Messages().
    QList<QWidget*> Parents() const;
    void Clear();
    bool ConfirmAnswer = true;
    // Runs inside ShowMessage, as a modal box's nested event loop would run other work.
    std::function<void(const QString&)> OnShow;

private:
    mutable std::mutex mutex_;
    QStringList messages_;
    QList<QPointer<QWidget>> parents_;
};

}  // namespace testsupport
