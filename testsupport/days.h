// The day a step of the program takes as today, as a test can know it: the
// day read before the step and the day read after it. A suite run at midnight
// has steps that begin on one day and end on the next, so a test that read
// the day once, before or after, would hold the program to a day it need not
// have seen. A test holds it to either of the two instead.
#pragma once

#include <gmock/gmock.h>

#include <QDate>

#include <type_traits>
#include <utility>

namespace testsupport {

struct DaysOfAStep {
    QDate before;
    QDate after;

    // Matches what the program gives on either day: onDay(day) is what it
    // gives on that day (a date, a name holding it, a date as shown).
    template <class F> auto onEither(F&& onDay) const {
        return ::testing::AnyOf(::testing::Eq(onDay(before)), ::testing::Eq(onDay(after)));
    }
    // Whether what the program gave holds on either day.
    template <class F> bool onEitherHolds(F&& holdsOn) const {
        return holdsOn(before) || holdsOn(after);
    }
    // Matches the day itself.
    auto day() const {
        return onEither([](QDate d) { return d; });
    }
};

// Runs the step, noting the day before and after it. A step that takes a
// QDate is given the day before, to make what it hands the program from.
template <class F> DaysOfAStep daysOf(F&& step) {
    DaysOfAStep days;
    days.before = QDate::currentDate();
    if constexpr (std::is_invocable_v<F, QDate>)
        std::forward<F>(step)(days.before);
    else
        std::forward<F>(step)();
    days.after = QDate::currentDate();
    return days;
}

} // namespace testsupport
