#include "live/FrameFinder.h"

#include <cstring>

namespace {

constexpr int F = LiveFrameSize;

}  // namespace

int LiveFrameFinder::Step()
{
    have_ = need_ > have_ ? need_ : have_;  // what was read to Space()
    takenCount_ = 0;
    dropped_ = 0;
    switch (stage_) {
    case Stage::First:
        if (Checks(0)) {
            Take(0);
            Drop(F);
            Go(Stage::Next, F);
        } else {
            Slide();
        }
        break;
    case Stage::Next:
        if (Checks(0)) Go(Stage::Waiting, 2 * F);
        else Slide();
        break;
    case Stage::Waiting:
        if (Checks(F)) {
            Take(0);
            Drop(F);
            Go(Stage::Waiting, 2 * F);
        } else {
            Go(Stage::Skipping, 3 * F);
        }
        break;
    case Stage::Skipping:
        if (Checks(2 * F)) {
            // The frame in between was corrupted; the one after it keeps to the same rhythm.
            Take(0);
            Drop(2 * F, F);
            Go(Stage::Waiting, 2 * F);
        } else {
            // Held while the windows that start up to 20 bytes on are searched.
            anchored_ = held_ = true;
            anchor_ = 0;
            at_ = 0;
            Slide();
        }
        break;
    case Stage::Searching:
        if (!Checks(at_)) {
            Slide();
            break;
        }
        held_ = false;  // a good window that overlaps the held one or starts close after it
        // A good window 18 or 20 bytes after the last frame: one of the two holds a byte that was
        // lost or added, and which one cannot be told, so neither is taken.
        if (anchor_ + at_ == F - 1 || anchor_ + at_ == F + 1) Slide();
        else Go(Stage::Candidate, at_ + 2 * F);
        break;
    case Stage::Candidate:
        if (Checks(at_ + F)) Go(Stage::Confirming, at_ + 3 * F);
        else Slide();
        break;
    case Stage::Confirming:
        if (Checks(at_ + 2 * F)) {
            if (MayTakeFirst(anchor_ + at_)) Take(at_);
            Take(at_ + F);
            Drop(at_ + 2 * F, at_);
            anchored_ = held_ = false;
            at_ = 0;
            Go(Stage::Waiting, 2 * F);
        } else {
            Slide();
        }
        break;
    }
    return takenCount_;
}

bool LiveFrameFinder::MayTakeFirst(int After) const
{
    // A run that overlaps the last frame begins with a window that holds a byte of it.
    return anchor_ == NoAnchor || After >= F;
}

const uint8_t* LiveFrameFinder::End()
{
    const bool waiting = stage_ == Stage::Waiting;
    if (waiting) std::memcpy(taken_[0].data(), buffer_.data() + start_, F);
    Restart();
    return waiting ? taken_[0].data() : nullptr;
}

void LiveFrameFinder::Restart()
{
    start_ = 0;
    have_ = 0;
    at_ = 0;
    anchor_ = NoAnchor;
    anchored_ = held_ = false;
    takenCount_ = 0;
    dropped_ = 0;
    Go(Stage::First, F);
}

void LiveFrameFinder::Take(int At)
{
    anchor_ = -At;
    std::memcpy(taken_[static_cast<std::size_t>(takenCount_++)].data(), buffer_.data() + start_ + At, F);
}

void LiveFrameFinder::Drop(int Count, int PassedOver)
{
    start_ += Count;
    have_ -= Count;
    if (start_ + Capacity > BufferSize) {
        std::memmove(buffer_.data(), buffer_.data() + start_, static_cast<std::size_t>(have_));
        start_ = 0;
    }
    if (anchor_ != NoAnchor) anchor_ += Count;
    dropped_ += PassedOver;
}

void LiveFrameFinder::Slide()
{
    if (anchored_ && at_ < HoldReach) {
        ++at_;
    } else if (anchored_) {
        // Every window near the held frame is searched: it is taken unless one spoke against it.
        if (held_) Take(0);
        Drop(at_ + 1, held_ ? at_ + 1 - F : at_ + 1);
        anchored_ = held_ = false;
        at_ = 0;
    } else {
        Drop(1, 1);
    }
    Go(Stage::Searching, at_ + F);
}

void LiveFrameFinder::Go(Stage Next, int Need)
{
    stage_ = Next;
    need_ = Need;
}
