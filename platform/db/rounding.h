// Money rounded as an office rounds it, for the engine's functions and the
// report formulas alike.
#pragma once

namespace db {

// A number rounded to `decimals` places (0 to 15) as an office rounds
// money: half away from zero (182.175 to 182.18, -182.175 to -182.18), on
// the decimal the double stands for rather than on its binary value. The
// double is read at fifteen significant digits, all a double holds for sure,
// which takes off the hair arithmetic leaves on either side of a half: 17.35
// an hour for 45 minutes 14 times comes out as 182.17500000000004, and 15.13
// for the same as 158.86499999999998; both stand for a half and round up.
// NaN and the infinities come back as they are.
double roundHalfAway(double v, int decimals);

} // namespace db
