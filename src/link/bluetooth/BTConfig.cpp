#include "link/bluetooth/BTConfig.h"

TBTMethod::TBTMethod(QObject*, TKveloBroadcaster* Broadcaster_) : Broadcaster(Broadcaster_) {}

TBTMethod::~TBTMethod() = default;

void TBTMethod::ConnectToBtThroughTask() {}

void TBTMethod::CancelTasks() {}

bool TBTMethod::CloseSocket() { return false; }
