// Helpers around SQLite's C API shared by the engine's source files and the
// translator.
#include "platform/db/engine_internal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace db::detail {

sqlite3_stmt* prepare(sqlite3* conn, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(conn, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raiseSqlite(conn, rc);
    }
    return stmt;
}

void exec(sqlite3* conn, const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(conn, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString();
        sqlite3_free(message);
        raise(mapSqlite(sqlite3_extended_errcode(conn), text));
    }
}

CachedStatement::~CachedStatement() {
    sqlite3_finalize(stmt);
    sqlite3_finalize(ignoreStmt);
}

QString quoteId(const QString& name) {
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

QString quoteText(const QString& text) {
    QString body = text;
    body.replace(u'\'', QLatin1String("''"));
    if (!body.contains(QChar(0))) {
        return u'\'' + body + u'\'';
    }
    QStringList pieces = body.split(QChar(0));
    for (QString& p : pieces) {
        p = u'\'' + p + u'\'';
    }
    return u'(' + pieces.join(QLatin1String(" || char(0) || ")) + u')';
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& v) {
    switch (v.type()) {
    case DataType::Null:
        sqlite3_bind_null(stmt, index);
        break;
    case DataType::Boolean:
        sqlite3_bind_int64(stmt, index, v.toBool() ? -1 : 0);
        break;
    case DataType::Byte:
    case DataType::Integer:
    case DataType::Long:
        sqlite3_bind_int64(stmt, index, v.toLong());
        break;
    case DataType::Single:
    case DataType::Double:
    case DataType::Date:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case DataType::Currency: {
        // Checked on the exact amount: its REAL may lie on the other side of
        // the limit, and files made before the column checked its bounds
        // exactly rely on this alone. An amount of more digits than the
        // column gives back is refused rather than stored as another.
        const Currency money = v.toCurrency();
        if (!money.storable()) {
            raise(err::Overflow);
        }
        sqlite3_bind_double(stmt, index, money.toDouble());
        break;
    }
    case DataType::Text: {
        // Handed over in the file's own encoding: text bound as UTF-16 is
        // converted again by SQLite before every comparison and write.
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

namespace {

// Whether the bytes are plain ASCII, looked at a machine word at a time; the
// last, partial word is read again overlapping the one before it, so that a
// short text costs one or two reads.
bool plainAscii(const unsigned char* u, int bytes) {
    if (bytes >= 8) {
        std::uint64_t high = 0, word = 0;
        for (int i = 0; i + 8 <= bytes; i += 8) {
            std::memcpy(&word, u + i, sizeof word);
            high |= word;
        }
        std::memcpy(&word, u + bytes - 8, sizeof word);
        return ((high | word) & 0x8080808080808080u) == 0;
    }
    if (bytes >= 4) {
        std::uint32_t first = 0, last = 0;
        std::memcpy(&first, u, sizeof first);
        std::memcpy(&last, u + bytes - 4, sizeof last);
        return ((first | last) & 0x80808080u) == 0;
    }
    unsigned char high = 0;
    for (int i = 0; i < bytes; ++i) {
        high |= u[i];
    }
    return (high & 0x80) == 0;
}

// Widens ASCII bytes to the UTF-16 code units that are their characters.
// With SSE2 eight at a time, the last eight (or four) again overlapping the
// ones before, which writes the same units twice.
void widenAscii(const unsigned char* u, int bytes, char16_t* to) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (bytes >= 8) {
        const auto widen8 = [&](int at) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(b, zero));
        };
        int i = 0;
        for (; i + 8 <= bytes; i += 8) {
            widen8(i);
        }
        if (i < bytes) {
            widen8(bytes - 8);
        }
        return;
    }
    if (bytes >= 4) {
        const auto widen4 = [&](int at) {
            std::int32_t word = 0;
            std::memcpy(&word, u + at, sizeof word);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero));
        };
        widen4(0);
        widen4(bytes - 4);
        return;
    }
#endif
    for (int i = 0; i < bytes; ++i) {
        to[i] = u[i];
    }
}

} // namespace

void columnTextInto(QString& out, const char* utf8, int bytes) {
    const auto* u = reinterpret_cast<const unsigned char*>(utf8);
    if (bytes > 0 && out.isDetached() && out.capacity() >= bytes && plainAscii(u, bytes)) {
        out.resize(bytes);
        widenAscii(u, bytes, reinterpret_cast<char16_t*>(out.data()));
        return;
    }
    out = columnText(utf8, bytes);
}

QString columnText(const char* utf8, int bytes) {
    // Most of a list's text is plain ASCII, and short: each byte is its
    // character, and widening it costs less than taking it through the
    // UTF-8 decoder.
    const auto* u = reinterpret_cast<const unsigned char*>(utf8);
    if (bytes <= 0 || !plainAscii(u, bytes)) {
        return QString::fromUtf8(utf8, bytes);
    }
    QString out(bytes, Qt::Uninitialized);
    widenAscii(u, bytes, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

Value convertedColumnValue(const RawColumn& c, DataType declared) {
    const int t = c.type;
    if (t == SQLITE_NULL) {
        return Value();
    }
    // The file holds UTF-8: read as it is, with no conversion by SQLite.
    auto text = [&] { return columnText(c.text, c.bytes); };
    auto raw = [&]() -> Value {
        switch (t) {
        case SQLITE_INTEGER: {
            if (c.integer >= INT32_MIN && c.integer <= INT32_MAX) {
                return Value::fromLong(std::int32_t(c.integer));
            }
            return Value(double(c.integer));
        }
        case SQLITE_FLOAT:
            return Value(c.real);
        default:
            return Value(text());
        }
    };
    try {
        switch (declared) {
        case DataType::Null:
            return raw();
        case DataType::Boolean:
            if (t == SQLITE_TEXT) {
                return raw().convertedTo(DataType::Boolean);
            }
            return Value(c.real != 0);
        case DataType::Byte:
        case DataType::Integer:
        case DataType::Long:
            if (t == SQLITE_INTEGER) {
                const sqlite3_int64 i = c.integer;
                if (declared == DataType::Byte && i >= 0 && i <= 255) {
                    return Value::fromByte(std::uint8_t(i));
                }
                if (declared == DataType::Integer && i >= -32768 && i <= 32767) {
                    return Value::fromInteger(std::int16_t(i));
                }
                if (i >= INT32_MIN && i <= INT32_MAX) {
                    return Value::fromLong(std::int32_t(i));
                }
                return Value(double(i));
            }
            return raw().convertedTo(declared);
        case DataType::Single:
            if (t != SQLITE_TEXT) {
                return Value::fromSingle(float(c.real));
            }
            return raw().convertedTo(declared);
        case DataType::Double:
            if (t != SQLITE_TEXT) {
                return Value(c.real);
            }
            return raw().convertedTo(declared);
        case DataType::Currency:
            if (t != SQLITE_TEXT) {
                return Value(Currency::fromDouble(c.real));
            }
            return raw().convertedTo(declared);
        case DataType::Date:
            if (t != SQLITE_TEXT) {
                return Value::fromDate(c.real);
            }
            return raw().convertedTo(declared);
        case DataType::Text:
            if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
                return Value(text());
            }
            return Value(raw().toString());
        }
    } catch (const EngineError&) {
        // A stored value the declared type cannot hold is shown as it is.
        return raw();
    }
    return raw();
}

Value columnValue(sqlite3_stmt* stmt, int index, DataType declared) {
    return rawColumnValue(rawColumn(stmt, index), declared);
}

double nowDayNumber() {
    return Value::fromDateTime(QDateTime::currentDateTime()).toDate();
}

namespace {

void skipFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const bool* flag = static_cast<const bool*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, flag && *flag ? 1 : 0);
}

// Text written into a date column is read as the engine reads it, month first.
void toDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const QString text = QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    try {
        sqlite3_result_double(ctx, Value(text).toDate());
    } catch (const EngineError&) {
        const QByteArray message = "brevalto:" + QByteArray::number(err::ConversionError);
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    }
}

} // namespace

void registerEngineFunctions(sqlite3* conn, const bool* skipRows) {
    // The text collation is the dialect's own (dialect::registerFunctions);
    // every connection registers both before it reads a schema.
    sqlite3_create_function_v2(conn, "brevalto_skip", 0, SQLITE_UTF8, const_cast<bool*>(skipRows),
                               skipFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(conn, "brevalto_todate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, toDateFunction, nullptr, nullptr, nullptr);
}

FileKind fileKind(const QString& path) {
    QFile f(path);
    if (!f.exists()) {
        return FileKind::Missing;
    }
    if (!QFileInfo(path).isFile()) {
        return FileKind::NotAFile;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        return FileKind::Unreadable;
    }
    const QByteArray head = f.read(32);
    if (head.isEmpty()) {
        return FileKind::Empty;
    }
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        return FileKind::Sqlite;
    }
    if (head.size() >= 19 && head.mid(4, 15) == QByteArray("Standard Jet DB")) {
        return FileKind::OldEngine;
    }
    return FileKind::Other;
}

} // namespace db::detail
