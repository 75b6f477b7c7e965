#include "platform/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {

namespace {

// Qt Multimedia: one player and one output, made on the first sound that is really played.
class QtMediaBackend final : public MediaBackend {
public:
    void Play(const QString& path) override
    {
        const QFileInfo file(path);
        if (!file.exists() || !file.isFile()) return;
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        if (!player_) {
            player_ = std::make_unique<QMediaPlayer>();
            output_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(output_.get());
        }
        player_->stop();
        player_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
        player_->play();
    }

    void Stop() override
    {
        if (player_) player_->stop();
    }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> output_;
};

testing::MediaBackendFactory g_factory = nullptr;

}  // namespace

MediaPlayer::MediaPlayer()
    : backend_(g_factory ? g_factory() : std::make_unique<QtMediaBackend>())
{
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::Play() { backend_->Play(fileName_); }
void MediaPlayer::Stop() { backend_->Stop(); }

namespace testing {
void SetMediaBackendFactory(MediaBackendFactory factory) { g_factory = factory; }
}  // namespace testing

}  // namespace platform
