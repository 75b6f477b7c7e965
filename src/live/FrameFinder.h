#pragma once
// Finds the converter's live frames in its byte stream.
//
// A frame has no start byte, length or counter: only its CRC-8 tells where it lies, and any 19
// bytes pass that check by chance once in 256. So a window whose CRC checks is taken only once
// the stream has vouched for it:
// - the first window of a stream is taken as it is (the converter starts a stream with a whole
//   frame);
// - a window that follows a frame taken is taken once the window 19 bytes after it checks as
//   well, or, when that one was corrupted, the window 38 bytes after it; when neither does, it
//   is held while the windows that start up to 20 bytes after it are searched, and taken unless
//   one of them checks;
// - a window found by sliding over the stream one byte at a time (after a mismatch) is taken,
//   together with the next one, only when the two windows after it check as well; when it
//   overlaps the last frame, only the frames after it are taken;
// - a window that starts 18 or 20 bytes after the last frame is never taken: one of the two
//   holds a byte that was lost or added, and which one cannot be told.
// A window that cannot vouch for itself costs one byte: the search goes on one byte further on,
// so the good frames after a corrupted stretch are found within one frame. Once the stream goes
// quiet, the frame that waited only for the next one is taken as it stands.
//
// The finder does no reading of its own: its user reads Needed() bytes to Space() and calls
// Step() once they are there.

#include "live/LiveFrame.h"

#include <array>
#include <cstdint>

class LiveFrameFinder {
public:
    // The bytes the next step still needs at Space(); 0 when it can go on with what it holds.
    int Needed() const { return need_ > have_ ? need_ - have_ : 0; }
    uint8_t* Space() { return buffer_.data() + start_ + have_; }

    // Examines what it holds once Needed() bytes have been put at Space(). Returns the number of
    // frames it takes (0 to 2), in stream order at Taken(0) and Taken(1) until the next call.
    int Step();
    const uint8_t* Taken(int i) const { return taken_[static_cast<std::size_t>(i)].data(); }
    // The bytes this step passed over without taking them as a frame.
    int Dropped() const { return dropped_; }

    // The stream went quiet or broke off: the frame that waited only for the bytes after it (or
    // nullptr), valid until the next call. The finder then waits for a new stream.
    const uint8_t* End();
    // A new stream follows; what was held is let go.
    void Restart();

private:
    enum class Stage {
        First,       // the first window of a stream, not yet checked
        Next,        // the window right after the first frame, not yet checked
        Waiting,     // a good window at offset 0 waits for the one after it
        Skipping,    // ... whose next window was corrupted: the one after that decides
        Searching,   // sliding one byte at a time; the window at at_ is not yet checked
        Candidate,   // the window at at_ checks: so must the next one
        Confirming,  // ... and the one after that
    };

    // A held window waits until the windows that start up to this many bytes on are searched.
    static constexpr int HoldReach = LiveFrameSize + 1;
    static constexpr int Capacity = HoldReach + 3 * LiveFrameSize;
    // What it holds moves back to the front of the buffer only once it reaches the end.
    static constexpr int BufferSize = 16 * Capacity;
    static constexpr int NoAnchor = -1000000;

    bool Checks(int At) const { return LiveFrameCrcOk(buffer_.data() + start_ + At); }
    // Whether a run found by sliding, starting After bytes after the last frame, may keep its
    // first window.
    bool MayTakeFirst(int After) const;
    void Take(int At);
    // Lets go of the first Count bytes, PassedOver of them not taken as a frame.
    void Drop(int Count, int PassedOver = 0);
    // The window at at_ cannot vouch for itself: the search goes on one byte further on.
    void Slide();
    void Go(Stage Next, int Need);

    std::array<uint8_t, BufferSize> buffer_{};
    int start_ = 0;  // what it holds: have_ bytes from start_ on
    int have_ = 0;
    int need_ = LiveFrameSize;
    Stage stage_ = Stage::First;
    // The search goes on at offset at_. While anchored_, what it holds starts with the window held,
    // and held_ while no window near it spoke against it.
    int at_ = 0;
    bool anchored_ = false;
    bool held_ = false;
    // How far what it holds starts after the last frame taken or held; NoAnchor before the first.
    int anchor_ = NoAnchor;
    std::array<std::array<uint8_t, LiveFrameSize>, 2> taken_{};
    int takenCount_ = 0;
    int dropped_ = 0;
};
