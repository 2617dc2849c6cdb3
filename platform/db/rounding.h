// The one reading of a double as the decimal it stands for, and money
// rounded as an office rounds it, for the engine's functions, its money
// columns and the report formulas alike.
#pragma once

#include <cstdint>

namespace db {

// Where a half goes: away from zero, as an office rounds money, or to the
// even neighbour, as the engine turns a fraction into a whole number and
// four decimals.
enum class Half { AwayFromZero, ToEven };

// The decimal a double stands for, in whole units of 10^-decimals (0 to
// 15). The double is read at fifteen significant digits, all a double
// holds for sure, which takes off the hair arithmetic leaves on either
// side of a half: 17.35 an hour for 45 minutes 14 times comes out as
// 182.17500000000004, and 15.13 for the same as 158.86499999999998; both
// stand for a half. That decimal is then rounded at the place, a half going
// as `half` says. The caller keeps the units within 64 bits (|v| below
// 9.2e18 / 10^decimals); NaN and the infinities give 0.
std::int64_t decimalUnits(double v, int decimals, Half half);

// The same as a double: the double nearest the rounded decimal. A number
// with no digit past the place (all fifteen stand before it) comes back as
// it is, and so do NaN and the infinities.
double roundDecimal(double v, int decimals, Half half);

// A number rounded to `decimals` places as an office rounds money: half
// away from zero on the decimal the double stands for (182.175 to 182.18,
// -182.175 to -182.18).
inline double roundHalfAway(double v, int decimals) {
    return roundDecimal(v, decimals, Half::AwayFromZero);
}

} // namespace db
