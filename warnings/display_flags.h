#pragma once

namespace halcyr::warnings {

// The two display flags of the panel that the warning window reads: the
// blink phase of the 175 ms timer and the bar step request that the 100 ms
// timer sets every 300 ms and the link-lost screen takes.
class DisplayFlags {
public:
    virtual ~DisplayFlags() = default;
    virtual bool blink_on() const = 0;
    virtual bool& bar_step_request() = 0;
};

// The flags as plain values, for a program without the timers and for tests.
class PlainDisplayFlags final : public DisplayFlags {
public:
    bool blink = true;
    bool bar_step = false;

    bool blink_on() const override { return blink; }
    bool& bar_step_request() override { return bar_step; }
};

}
