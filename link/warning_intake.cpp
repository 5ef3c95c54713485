#include "link/warning_intake.h"

namespace halcyr::link {

bool WarningIntake::take(WarningPair reported)
{
    // A pair with warning id 0 is shown by the warning window, never recorded.
    if (reported.warning_id == 0)
        return false;
    bool record = !(reported == m_last_recorded && m_hold_off > 0);
    if (record)
        m_hold_off = kHoldOffSeconds;
    m_last_recorded = reported;
    return record;
}

void WarningIntake::tick()
{
    if (m_hold_off > 0)
        --m_hold_off;
}

}
