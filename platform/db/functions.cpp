// The dialect's functions, its wildcard LIKE and its text collation as SQLite
// functions. They follow the engine's rules for Null, dates (day numbers)
// and money (four decimals); a value that does not convert fails the
// statement with "jet:<number>:<description>". This file registers them, from
// one table; each family is written in a file of its own (functions_*.cpp).
#include "platform/db/dialect.h"
#include "platform/db/dialect_functions.h"
#include "platform/db/dialect_support.h"
#include "platform/db/functions_internal.h"

#include <sqlite3.h>

#include <cstdint>

namespace db::dialect {

using namespace support;
using namespace fn;

namespace {

// Each row gives the dialect's name, the SQL name, the smallest and largest argument count, a data
// type and the implementation. Rows with a null first field are registered with SQLite but cannot
// be found by dialectFunction. Two dialect names may share one SQL name: cdate and cvdate both
// lead to jet_cdate with the same implementation, so registering it twice changes nothing. The
// failure given as a template argument decides the error: jet_todate fails with conversionError,
// jet_cdate with typeMismatch. A new template argument for a function defined in a .cpp file needs
// an explicit instantiation there, or the program does not link.
const FunctionDef kFunctions[] = {
    // Helpers of the translator: operators, conversions into declared
    // column types, and the functions it gives rules of its own.
    {nullptr, "jet_like", 2, 2, DataType::Null, fnLike},
    {nullptr, "jet_num", 1, 1, DataType::Null, fnNum},
    {nullptr, "jet_add", 2, 2, DataType::Null, fnAdd},
    {nullptr, "jet_div", 2, 2, DataType::Null, fnDiv},
    {nullptr, "jet_idiv", 2, 2, DataType::Null, fnIntDiv},
    {nullptr, "jet_mod", 2, 2, DataType::Null, fnMod},
    {nullptr, "jet_pow", 2, 2, DataType::Null, fnPow},
    {nullptr, "jet_cur", 1, 1, DataType::Null, fnToCurrency<typeMismatch>},
    {nullptr, "jet_totext", 1, 1, DataType::Null, fnToText},
    {nullptr, "jet_datetext", 1, 1, DataType::Null, fnDateText},
    {nullptr, "jet_todate", 1, 1, DataType::Null, fnToDate<conversionError>},
    {nullptr, "jet_cmpdate", 1, 1, DataType::Null, fnCmpDate},
    {nullptr, "jet_cmpnum", 1, 1, DataType::Null, fnCmpNum},
    {nullptr, "jet_tocur", 1, 1, DataType::Null, fnToCurrencyColumn<false>},
    {nullptr, "jet_money", 1, 1, DataType::Null, fnToCurrencyColumn<true>},
    {nullptr, "jet_tobit", 1, 1, DataType::Null, fnToBit},
    {nullptr, "jet_toint", 1, 1, DataType::Null, fnToInt},
    {nullptr, "jet_tosng", 1, 1, DataType::Null, fnToSingle<conversionError>},
    {nullptr, "jet_sngcol", 1, 1, DataType::Null, fnSingleColumn},
    {nullptr, "jet_todbl", 1, 1, DataType::Null, fnToDouble<conversionError>},
    {nullptr, "jet_format", 1, 3, DataType::Null, fnFormat},
    {nullptr, "jet_dateonly", 1, 1, DataType::Null, fnDateOnly},
    {nullptr, "jet_timeonly", 1, 1, DataType::Null, fnTimeOnly},
    {nullptr, "jet_now", 0, 0, DataType::Null, fnNow, false},
    {nullptr, "jet_int", 1, 1, DataType::Null, fnNumeric<0>},
    {nullptr, "jet_fix", 1, 1, DataType::Null, fnNumeric<1>},
    {nullptr, "jet_abs", 1, 1, DataType::Null, fnNumeric<2>},
    {nullptr, "jet_round", 1, 2, DataType::Null, fnRound},

    // The dialect's functions, written straight through.
    {"cdate", "jet_cdate", 1, 1, DataType::Date, fnToDate<typeMismatch>},
    {"cvdate", "jet_cdate", 1, 1, DataType::Date, fnToDate<typeMismatch>},
    {"cdbl", "jet_cdbl", 1, 1, DataType::Double, fnToDouble<typeMismatch>},
    {"csng", "jet_csng", 1, 1, DataType::Single, fnToSingle<typeMismatch>},
    {"cint", "jet_cint", 1, 1, DataType::Integer, fnCInteger<-32768, 32767>},
    {"clng", "jet_clng", 1, 1, DataType::Long, fnCInteger<INT32_MIN, INT32_MAX>},
    {"cbyte", "jet_cbyte", 1, 1, DataType::Byte, fnCInteger<0, 255>},
    {"ccur", "jet_ccur", 1, 1, DataType::Currency, fnToCurrency<typeMismatch>},
    {"roundcents", "jet_roundcents", 1, 1, DataType::Currency, fnRoundCents},
    {"cbool", "jet_cbool", 1, 1, DataType::Boolean, fnCBool},
    {"cstr", "jet_cstr", 1, 1, DataType::Text, fnToText},
    {"str", "jet_str", 1, 1, DataType::Text, fnStr},
    {"val", "jet_val", 1, 1, DataType::Double, fnVal},
    {"isnumeric", "jet_isnumeric", 1, 1, DataType::Boolean, fnIsNumeric},
    {"isdate", "jet_isdate", 1, 1, DataType::Boolean, fnIsDate},
    {"weekday", "jet_weekday", 1, 2, DataType::Integer, fnWeekday},
    {"year", "jet_year", 1, 1, DataType::Integer, fnDatePartOf<0>},
    {"month", "jet_month", 1, 1, DataType::Integer, fnDatePartOf<1>},
    {"day", "jet_day", 1, 1, DataType::Integer, fnDatePartOf<2>},
    {"hour", "jet_hour", 1, 1, DataType::Integer, fnDatePartOf<3>},
    {"minute", "jet_minute", 1, 1, DataType::Integer, fnDatePartOf<4>},
    {"second", "jet_second", 1, 1, DataType::Integer, fnDatePartOf<5>},
    {"dateadd", "jet_dateadd", 3, 3, DataType::Date, fnDateAdd},
    {"datediff", "jet_datediff", 3, 4, DataType::Long, fnDateDiff},
    {"datepart", "jet_datepart", 2, 3, DataType::Integer, fnDatePart},
    {"dateserial", "jet_dateserial", 3, 3, DataType::Date, fnDateSerial},
    {"timeserial", "jet_timeserial", 3, 3, DataType::Date, fnTimeSerial},
    {"datevalue", "jet_datevalue", 1, 1, DataType::Date, fnDateOnly},
    {"timevalue", "jet_timevalue", 1, 1, DataType::Date, fnTimeOnly},
    {"sgn", "jet_sgn", 1, 1, DataType::Integer, fnNumeric<3>},
    {"sqr", "jet_sqr", 1, 1, DataType::Double, fnNumeric<4>},
    {"len", "jet_len", 1, 1, DataType::Long, fnLen},
    {"left", "jet_left", 2, 2, DataType::Text, fnLeftRight<0>},
    {"right", "jet_right", 2, 2, DataType::Text, fnLeftRight<1>},
    {"mid", "jet_mid", 2, 3, DataType::Text, fnMid},
    {"instr", "jet_instr", 2, 4, DataType::Long, fnInStr},
    {"ucase", "jet_ucase", 1, 1, DataType::Text, fnText<0>},
    {"lcase", "jet_lcase", 1, 1, DataType::Text, fnText<1>},
    {"trim", "jet_trim", 1, 1, DataType::Text, fnText<2>},
    {"ltrim", "jet_ltrim", 1, 1, DataType::Text, fnText<3>},
    {"rtrim", "jet_rtrim", 1, 1, DataType::Text, fnText<4>},
    {"space", "jet_space", 1, 1, DataType::Text, fnSpace},
    {"replace", "jet_replace", 3, 3, DataType::Text, fnReplace},
    {"chr", "jet_chr", 1, 1, DataType::Text, fnChr},
    {"asc", "jet_asc", 1, 1, DataType::Integer, fnAsc},
    {"strcomp", "jet_strcomp", 2, 3, DataType::Integer, fnStrComp},
};
} // namespace

// SQLite keeps collations and functions per connection, so this has to run on each connection
// before a statement there uses them. A table whose columns name the collation cannot be compared
// or sorted on a connection that lacks it.
void registerFunctions(sqlite3* db) {
    sqlite3_create_collation(db, TextCollation, SQLITE_UTF8, nullptr, jetCompare);
    for (const FunctionDef& f : kFunctions) {
        // The deterministic flag lets SQLite compute a call with constant arguments once and reuse
        // the answer. The row for jet_now turns it off, because its result changes between calls
        // with the same (empty) arguments.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // SQLite tells functions apart by name and argument count, so each permitted count is
        // registered by itself: jet_instr, with 2 to 4 arguments, is registered three times. A
        // call with a count outside the range is then refused when the statement is prepared, and
        // the implementation can rely on argc.
        for (int argc = f.minArgs; argc <= f.maxArgs; ++argc) {
            sqlite3_create_function(db, f.sqlName, argc, flags, nullptr, f.fn, nullptr, nullptr);
        }
    }
    // Aggregates pass a null plain function and a step and final pair instead, which is how SQLite
    // recognises them. They stand outside kFunctions, so dialectFunction does not know them.
    // jet_first and jet_last share keptFinal and differ only in their step.
    const int agg = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "jet_cursum", 1, agg, nullptr, nullptr, curSumStep, curSumFinal);
    sqlite3_create_function(db, "jet_first", 1, agg, nullptr, nullptr, firstStep, keptFinal);
    sqlite3_create_function(db, "jet_last", 1, agg, nullptr, nullptr, lastStep, keptFinal);
}

// The comparison is case-sensitive and the table's names are in lower case, so the caller must
// pass a lower-case name. The result points into the static table: it stays valid while the
// program runs and must not be freed. An unknown name gives null.
const FunctionDef* dialectFunction(const QString& name) {
    for (const FunctionDef& f : kFunctions) {
        // The null test has to come first. A QLatin1String made from a null pointer is an empty
        // string, so without the test an empty name would match the first helper row.
        if (f.name && name == QLatin1String(f.name)) {
            return &f;
        }
    }
    return nullptr;
}

// Takes apart the text with which a function failed its statement. The marker may stand anywhere
// in the message, since other text can precede it. "jet:13:Bad value" gives number 13 and
// description "Bad value". On false, both output arguments keep what they held.
bool parseFunctionError(const QString& message, int& number, QString& description) {
    const qsizetype at = message.indexOf(QLatin1String("jet:"));
    if (at < 0) {
        return false;
    }
    // The search starts after the four characters of the marker, or it would find the marker's own
    // colon.
    const qsizetype colon = message.indexOf(QLatin1Char(':'), at + 4);
    if (colon < 0) {
        return false;
    }
    bool ok = false;
    // The number goes into a local first, because toInt returns 0 on failure and that must not
    // reach the caller. An empty number, as in "jet::text", fails here too.
    const int n = message.mid(at + 4, colon - at - 4).toInt(&ok);
    if (!ok) {
        return false;
    }
    number = n;
    // Only the first colon after the number separates, so a description may contain colons of its
    // own.
    description = message.mid(colon + 1);
    return true;
}

// Gives C++ code the same order that SQLite uses for the registered collation. jetCompare has the
// shape of a SQLite collation callback, with each length before its text, hence the changed
// argument order. The lengths count bytes, not characters.
int compareText(const char* a, int n1, const char* b, int n2) {
    return jetCompare(nullptr, n1, a, n2, b);
}

// Takes its arguments as compareText does but goes straight to compareByKeys. The casts make UTF-8
// bytes from 0x80 upwards read as 128 to 255 instead of as negative numbers where char is signed.
int compareTextByKeys(const char* a, int n1, const char* b, int n2) {
    return compareByKeys(reinterpret_cast<const unsigned char*>(a), n1,
                         reinterpret_cast<const unsigned char*>(b), n2);
}

} // namespace db::dialect
