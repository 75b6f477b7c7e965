#include "link/RXTX.h"

TRXTX::TRXTX(QObject*, TKveloBroadcaster* Broadcaster, TBTMethod* BtMethod_) : BtMethod(BtMethod_)
{
    Broadcaster->AddListener(this);
}

TRXTX::~TRXTX() = default;

void TRXTX::Dispatch(BusMessage*) {}
