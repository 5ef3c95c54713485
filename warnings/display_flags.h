#pragma once

#include "warnings/warning_screens.h"

namespace halcyr::warnings {

// What the warning window reads of the timers: the blink phase of the
// 175 ms timer and the link-lost bar that the 100 ms timer steps. Drawing
// only reads them.
class DisplayFlags {
public:
    virtual ~DisplayFlags() = default;
    virtual bool blink_on() const = 0;
    virtual const LinkLostBar& link_lost_bar() const = 0;
};

// The flags as plain values, for a program without the timers and for tests.
class PlainDisplayFlags final : public DisplayFlags {
public:
    bool blink = true;
    LinkLostBar bar;

    bool blink_on() const override { return blink; }
    const LinkLostBar& link_lost_bar() const override { return bar; }
};

}
