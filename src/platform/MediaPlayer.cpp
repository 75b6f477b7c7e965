#include "platform/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

#include <atomic>

namespace platform {

namespace {

std::atomic<int> g_filesClosedWhileRead{0};

// The prompt file the player reads. The player reads it in a thread of its own until it is given
// another source or none; a file closed before that is read after it is gone. Each such close is
// counted for the tests' seam (testing::PromptFilesClosedWhileRead), which sees it on every run,
// where the read that would find the file gone comes only now and then.
class PromptFile final : public QFile {
public:
    PromptFile(const QString& path, const QMediaPlayer* reader) : QFile(path), reader_(reader) {}
    ~PromptFile() override
    {
        if (reader_ && reader_->sourceDevice() == this) ++g_filesClosedWhileRead;
    }

private:
    QPointer<const QMediaPlayer> reader_;
};

// Qt Multimedia: one player and one output, made on the first sound that is really played.
class QtMediaBackend final : public MediaBackend {
public:
    void Play(const QString& path) override
    {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile()) return;
        // Without a sound server there is no output device, and Qt's player must not be started
        // then: it has nowhere to play and may crash on the way. The prompts stay silent.
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        if (!player_) {
            player_ = std::make_unique<QMediaPlayer>();
            output_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(output_.get());
            // Also the errors that the player's play() clears again, and those found while it plays.
            QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(), [this] { failed_ = true; });
        }
        // The player reads the file through a device opened here rather than by its path: Qt 6.4's
        // FFmpeg backend hands a file's path on in Latin-1, so that a path with a letter beyond ASCII
        // (Cyrillic, or even "é") no longer names the file, and the player plays nothing.
        auto file = std::make_unique<PromptFile>(info.absoluteFilePath(), player_.get());
        failed_ = false;
        if (!file->open(QIODevice::ReadOnly)) {
            player_->setSource(QUrl());
            file_.reset();
            failed_ = true;
            return;
        }
        // The backend opens and probes the file here and now, and reads it until it is given another
        // source: the file it played before is let go only after that.
        player_->setSourceDevice(file.get());
        file_ = std::move(file);
        if (failed_) return;  // not decodable: play() would report it playing for ever
        player_->play();
    }

    void Stop() override
    {
        if (player_) player_->stop();
        failed_ = false;
    }

    MediaState State() const override
    {
        if (failed_) return MediaState::Failed;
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
    std::unique_ptr<PromptFile> file_;  // what the player reads; goes after the player
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> output_;
    bool failed_ = false;  // the current file could not be opened or decoded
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
int PromptFilesClosedWhileRead() { return g_filesClosedWhileRead.load(); }
}  // namespace testing

}  // namespace platform
