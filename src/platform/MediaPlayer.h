#pragma once
// Plays the spoken prompts and link sounds: mp3 files by path, relative to the current directory.
//
// A missing file or a machine without an audio device plays nothing and reports nothing. Tests
// install a backend that records the paths and can be told to fail.

#include <QString>
#include <memory>

namespace platform {

class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    virtual void Play(const QString& path) = 0;
    virtual void Stop() = 0;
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

private:
    QString fileName_;
    std::unique_ptr<MediaBackend> backend_;
};

namespace testing {
// The factory of the backends that players created from now on use; nullptr restores Qt's.
using MediaBackendFactory = std::unique_ptr<MediaBackend> (*)();
void SetMediaBackendFactory(MediaBackendFactory factory);
}  // namespace testing

}  // namespace platform
