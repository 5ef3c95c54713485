/*
 * Checks TimeDateEdit, the working copy behind the set time/date screen. from turns a LocalTime
 * into a 1..12 hour with a pm flag, up and down step one field with wrap-around, and to_local_time
 * gives back what ACCEPT stores. field_text, am_pm_text, month_name and day_name give the text
 * shown in the screen's boxes. Each case opens an edit from a time, applies its steps, then
 * compares the result.
 */
#include "service/time_date.h"

#include <gtest/gtest.h>

#include <functional>

namespace halcyr::service {
namespace {

using platform::LocalTime;

// The working copy shows the hour as 1..12 with AM / PM and goes back to
// 0..23 on ACCEPT.
TEST(TimeDate, TwelveHourClockBothWays)
{
    // hour12 and pm are what the screen shows for hour24, and converting back must give the
    // original time.
    struct Case {
        int hour24;
        int hour12;
        bool pm;
    };
    // The edges: 0 is 12 AM, 11 is 11 AM, 12 is 12 PM, 13 is 1 PM, and 23 is 11 PM.
    const Case cases[] = { { 0, 12, false }, { 1, 1, false }, { 11, 11, false }, { 12, 12, true }, { 13, 1, true }, { 23, 11, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour24);
        const LocalTime t { 2024, 5, 3, c.hour24, 30, 17 };
        const TimeDateEdit e = TimeDateEdit::from(t);
        EXPECT_EQ(e.hour, c.hour12);
        EXPECT_EQ(e.pm, c.pm);
        EXPECT_EQ(e.to_local_time(), t) << "opening and accepting changes nothing";
    }
}

TEST(TimeDate, StepsWrapAndAcceptStoresWhatWasShown)
{
    // steps can be any edit, or none, so one loop covers plain opening, stepping and setting pm
    // directly.
    struct Case {
        const char* what;
        LocalTime opened;
        std::function<void(TimeDateEdit&)> steps;
        LocalTime stored;
    };
    // 11 PM UP gives 12 with pm unchanged, stored as 12:10. Day steps wrap 31 to 1 and 1 to 31
    // whatever the month. The stored day becomes the month's last day: 31 Jan UP gives 28 Feb in
    // 2023, and 31 Mar DOWN gives 29 Feb in 2024. Years wrap between 2000 and 2050, a clock past
    // 2050 opens at 2050, minute 59 UP gives 0 without carrying, and the weekday is never stored.
    const Case cases[] = {
        { "12:30 AM is stored as 00:30", { 2024, 5, 3, 0, 30, 5 }, [](TimeDateEdit&) { }, { 2024, 5, 3, 0, 30, 5 } },
        { "11 PM UP is 12 PM, stored as 12:xx", { 2024, 5, 3, 23, 10, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Hour); },
            { 2024, 5, 3, 12, 10, 0 } },
        { "12 AM UP is 1 AM", { 2024, 5, 3, 0, 10, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Hour); }, { 2024, 5, 3, 1, 10, 0 } },
        { "PM chosen for a morning hour", { 2024, 5, 3, 9, 10, 0 }, [](TimeDateEdit& e) { e.pm = true; }, { 2024, 5, 3, 21, 10, 0 } },
        { "day 31 UP is 1 whatever the month", { 2024, 3, 31, 8, 0, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Day); },
            { 2024, 3, 1, 8, 0, 0 } },
        { "day 1 DOWN is 31", { 2024, 3, 1, 8, 0, 0 }, [](TimeDateEdit& e) { e.down(TimeField::Day); }, { 2024, 3, 31, 8, 0, 0 } },
        { "31 February is stored as the month's last day", { 2023, 1, 31, 8, 0, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Month); },
            { 2023, 2, 28, 8, 0, 0 } },
        { "in a leap year too", { 2024, 3, 31, 8, 0, 0 }, [](TimeDateEdit& e) { e.down(TimeField::Month); }, { 2024, 2, 29, 8, 0, 0 } },
        { "31 April", { 2024, 3, 31, 8, 0, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Month); }, { 2024, 4, 30, 8, 0, 0 } },
        { "December UP is January", { 2024, 12, 5, 8, 0, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Month); }, { 2024, 1, 5, 8, 0, 0 } },
        { "2050 UP is 2000", { 2050, 6, 5, 8, 0, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Year); }, { 2000, 6, 5, 8, 0, 0 } },
        { "2000 DOWN is 2050", { 2000, 6, 5, 8, 0, 0 }, [](TimeDateEdit& e) { e.down(TimeField::Year); }, { 2050, 6, 5, 8, 0, 0 } },
        { "minute 59 UP is 0, the hour stays", { 2024, 6, 5, 8, 59, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Minute); },
            { 2024, 6, 5, 8, 0, 0 } },
        { "the day of the week changes nothing stored", { 2024, 6, 5, 8, 0, 0 }, [](TimeDateEdit& e) { e.up(TimeField::Weekday); },
            { 2024, 6, 5, 8, 0, 0 } },
        { "a machine clock past 2050 opens at 2050", { 2061, 6, 5, 8, 0, 0 }, [](TimeDateEdit&) { }, { 2050, 6, 5, 8, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeDateEdit e = TimeDateEdit::from(c.opened);
        // Steps change the edit in place; what is compared is what to_local_time would store.
        c.steps(e);
        EXPECT_EQ(e.to_local_time(), c.stored);
    }
}

TEST(TimeDate, FieldsShowAsTheBoxesDo)
{
    // 19:05 on 29 Feb 2024 shows as hour 7 with PM; every box's text starts with a space, and
    // neither the hour nor the minute is padded.
    TimeDateEdit e = TimeDateEdit::from({ 2024, 2, 29, 19, 5, 0 });
    EXPECT_EQ(field_text(e, TimeField::Month), " FEBRUARY");
    EXPECT_EQ(field_text(e, TimeField::Day), " 29");
    EXPECT_EQ(field_text(e, TimeField::Year), " 2024");
    EXPECT_EQ(field_text(e, TimeField::Weekday), " THURSDAY");
    EXPECT_EQ(field_text(e, TimeField::Hour), " 7");
    EXPECT_EQ(field_text(e, TimeField::Minute), " 5");
    EXPECT_EQ(am_pm_text(e.pm), "PM");
    // Five steps down from THURSDAY pass SUNDAY and wrap to SATURDAY.
    e.down(TimeField::Weekday);
    e.down(TimeField::Weekday);
    e.down(TimeField::Weekday);
    e.down(TimeField::Weekday);
    e.down(TimeField::Weekday);
    EXPECT_EQ(field_text(e, TimeField::Weekday), " SATURDAY") << "Sunday DOWN wraps to Saturday";
    // Month 0 and weekday 7 lie outside the named ranges and give empty text.
    EXPECT_EQ(month_name(0), "");
    EXPECT_EQ(day_name(7), "");
}

}
}
