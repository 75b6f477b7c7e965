#include "common/Kvelobroadcaster.h"

#include <algorithm>

TKveloBroadcaster::TKveloBroadcaster(void*) {}

TKveloBroadcaster::~TKveloBroadcaster() = default;

void TKveloBroadcaster::AddListener(TBusListener* Listener) { Listeners_.push_back(Listener); }

void TKveloBroadcaster::DeliverToListener(TBusListener* Listener) { Listener->Dispatch(CurrentMessage_); }

void TKveloBroadcaster::Broadcast(BusMessage* Message)
{
    PendingMessages_.push_back(Message);
    BusMessage* const interrupted = CurrentMessage_;
    const auto finish = [&] {
        // Only this call's record leaves the queue; an interrupted delivery keeps its own.
        auto it = std::find(PendingMessages_.rbegin(), PendingMessages_.rend(), Message);
        if (it != PendingMessages_.rend()) PendingMessages_.erase(std::next(it).base());
        CurrentMessage_ = interrupted;
    };
    try {
        // The length is read again before every pass: a listener may register another.
        for (size_t i = 0; i < Listeners_.size(); ++i) {
            CurrentMessage_ = Message;  // a nested broadcast may have changed it
            DeliverToListener(Listeners_[i]);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
