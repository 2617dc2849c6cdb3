// The field rules of a pupil and a family that every way of storing one
// shares: the pupil screen and the pupil import check names, dates and
// genders alike and turn the texts into the same stored values.
#pragma once

#include "platform/db/value.h"

#include <QString>

namespace people {

// Blank: empty once blanks (only) are trimmed from both ends.
bool blank(const QString& text);

// Text as it reaches a text parameter: empty text is stored as Null, so that
// a cleared field reads as missing everywhere (reports test for it).
db::Value textValue(const QString& text);

// Whether the text reads as a value of the type (a date or a number in the
// user's locale) the way a save converts it; a date is a day, so a time of
// day alone is none.
bool readsAs(const QString& text, db::DataType type);

// The date a text stands for as a parameter value: Null when blank, the
// text itself when it holds no day (for the store to refuse).
db::Value dateValue(const QString& text);

// A stored gender code: "M" or "F", or "b" or "g" for the same genders
// hidden from the lists; exactly one of these letters, case and all.
bool isPupilGender(const QString& text);

// A double quote in a first or family name is refused wherever a name is
// stored (the pupil screen's lists and look-ups cannot carry one); these
// are the messages that say so.
bool holdsQuote(const QString& name);
QString firstNameQuoteMessage();
QString familyNameQuoteMessage();

// A NUL character in a name is refused as a quote is: nothing that shows or
// looks up a name can carry one.
bool holdsNul(const QString& name);
QString firstNameNulMessage();
QString familyNameNulMessage();
QString surnameNulMessage();

} // namespace people
