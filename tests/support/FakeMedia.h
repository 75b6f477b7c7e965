#pragma once
// A media backend that records the paths it is asked to play and can be told to fail.

#include "platform/MediaPlayer.h"

#include <QStringList>

namespace testsupport {

struct FakeMediaLog {
    QStringList Played;
    bool Fail = false;
};

// Installs the fake backend for players created from now on; the log is shared by all of them.
class FakeMedia {
public:
    FakeMedia();
    ~FakeMedia();
    static FakeMediaLog& Log();
};

}  // namespace testsupport
