#pragma once

#include <functional>

// The root of everything that raises events: handlers are told who raised an
// event by a pointer to it, so one handler can serve several senders and tell
// them apart.
class TObject
{
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
