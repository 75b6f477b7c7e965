#pragma once
// Plays the spoken prompts and link sounds: mp3 files by path, relative to the current directory,
// in any folder the file system holds (Cyrillic and blanks included).
//
// A missing file or a machine without an audio device (no sound server) plays nothing and
// reports nothing; a file that cannot be opened or decoded is Failed as soon as Play returns.
// Tests install a backend that records the paths and can be told to fail.

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {

enum class MediaState {
    Idle,     // nothing played yet, stopped, or nothing could be played (no file, no device)
    Playing,  // loading or playing
    Ended,    // played to the end of the file
    Failed,   // the file could not be opened, decoded or played
};

class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    virtual void Play(const QString& path) = 0;
    virtual void Stop() = 0;
    virtual MediaState State() const { return MediaState::Idle; }
    // The length of the current file and the place reached in it, in milliseconds (0: unknown).
    virtual int64_t DurationMs() const { return 0; }
    virtual int64_t PositionMs() const { return 0; }
};

class MediaPlayer {
public:
    MediaPlayer();
    ~MediaPlayer();

    void SetFileName(const QString& path) { fileName_ = path; }
    const QString& FileName() const { return fileName_; }
    // Plays FileName from its start. A backend that fails raises to the caller.
    void Play();
    void Stop();

    MediaState State() const { return backend_->State(); }
    int64_t DurationMs() const { return backend_->DurationMs(); }
    int64_t PositionMs() const { return backend_->PositionMs(); }

private:
    QString fileName_;
    std::unique_ptr<MediaBackend> backend_;
};

// Chooses Qt's media backend for the whole program: FFmpeg, which decodes mp3 by itself and plays
// through the PulseAudio client (a PulseAudio or PipeWire sound server). Call once at start-up,
// before any other thread runs and before the first sound.
void SelectMediaBackend();

namespace testing {
// The factory of the backends that players created from now on use; nullptr restores Qt's.
using MediaBackendFactory = std::unique_ptr<MediaBackend> (*)();
void SetMediaBackendFactory(MediaBackendFactory factory);
// A seam for the tests alone, which the program never reads: how many prompt files Qt's backend
// closed, since the program started, while Qt's player still had them as its source (the player
// may read such a file after it is gone, which a test would see crash only now and then).
int PromptFilesClosedWhileRead();
}  // namespace testing

}  // namespace platform
