#pragma once
#include "platform/event_pump.h"

namespace kivro::platform::qt {

// Qt's event processing. wait_events() sleeps in the event loop until anything
// arrives; the program's 50 ms QtTickTimer bounds that sleep.
class QtEventPump : public EventPump {
public:
    void do_events() override;
    void wait_events() override;
};

}  // namespace kivro::platform::qt
