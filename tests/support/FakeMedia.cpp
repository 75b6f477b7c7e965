/*
 * Installs a factory of backends that all log to one static FakeMediaLog. Play throws when Fail is
 * set and otherwise records the path.
 */
#include "support/FakeMedia.h"

#include <stdexcept>

namespace testsupport {

namespace {
class Backend final : public platform::MediaBackend {
public:
    void Play(const QString& path) override
    {
        if (FakeMedia::Log().Fail) throw std::runtime_error("Media player failure");
        FakeMedia::Log().Played << path;
    }
    void Stop() override {}
};

std::unique_ptr<platform::MediaBackend> Create() { return std::make_unique<Backend>(); }
}  // namespace

FakeMedia::FakeMedia()
{
    // Reset first, so each FakeMedia starts with an empty Played list and Fail off.
    Log() = FakeMediaLog{};
    platform::testing::SetMediaBackendFactory(&Create);
}

FakeMedia::~FakeMedia() { platform::testing::SetMediaBackendFactory(nullptr); }

FakeMediaLog& FakeMedia::Log()
{
    static FakeMediaLog log;
    return log;
}

}  // namespace testsupport
