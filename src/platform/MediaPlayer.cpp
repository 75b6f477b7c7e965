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
        // Without a sound server there is no output device, and Qt's player must not be started
        // then: it has nowhere to play and may crash on the way. The prompts stay silent.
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

    MediaState State() const override
    {
        if (!player_) return MediaState::Idle;
        const QMediaPlayer::MediaStatus status = player_->mediaStatus();
        if (player_->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia)
            return MediaState::Failed;
        if (status == QMediaPlayer::EndOfMedia) return MediaState::Ended;
        if (player_->playbackState() == QMediaPlayer::PlayingState) return MediaState::Playing;
        return MediaState::Idle;
    }

    int64_t DurationMs() const override { return player_ ? player_->duration() : 0; }
    int64_t PositionMs() const override { return player_ ? player_->position() : 0; }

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

void SelectMediaBackend()
{
    // Qt 6.4 starts with GStreamer on Linux, which needs further plugin packages for mp3 and for
    // the sound server; its FFmpeg backend needs only what Qt Multimedia's package brings. Qt reads
    // the choice when the first media object is made.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

namespace testing {
void SetMediaBackendFactory(MediaBackendFactory factory) { g_factory = factory; }
}  // namespace testing

}  // namespace platform
