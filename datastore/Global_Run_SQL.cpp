// The runner of SQL script files. The file format is shared with script
// files written outside the program, so every rule of reading, classifying
// and executing a line is kept exactly; see Global_Run_SQL.h.
#include "datastore/Global_Run_SQL.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/datastoresupport.h"

#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/db/typednumbers.h"
#include "platform/db/value.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

bool Run_SQL_On_Error_Cont = false;

namespace {

const QString Tag = QStringLiteral("Global_Run_SQL");
const QString CrLf = QStringLiteral("\r\n");

using datastore::support::database;
using datastore::support::errorNumberOf;
using datastore::support::Options160;
// Line numbers and character positions are 16-bit counters in this format:
// a file holds at most this many lines, a line at most this many characters.
constexpr int MaxCounter = 32767;

[[noreturn]] void raiseOverflow() {
    throw ui::RuntimeError(6, QStringLiteral("Overflow"));
}

[[noreturn]] void raiseTypeMismatch() {
    throw ui::RuntimeError(13, QStringLiteral("Type mismatch"));
}

bool startsWithKeyword(const QString& line, const char* keyword) {
    const QString word = QString::fromLatin1(keyword);
    return line.left(word.size()).toLower() == word;
}

// Splits the file's text into lines. A carriage return, a line feed, or the
// two together end a line: a script saved by any editor, on any system,
// reads as the same lines (a file of line feeds alone would otherwise be one
// line, and all of it after its first ";" left unrun).
class LineReader {
public:
    explicit LineReader(QString text) : text_(std::move(text)) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    QString next() {
        qsizetype end = pos_;
        while (end < text_.size() && text_.at(end) != QLatin1Char('\r') &&
               text_.at(end) != QLatin1Char('\n')) {
            ++end;
        }
        const QString line = text_.mid(pos_, end - pos_);
        pos_ = end;
        if (pos_ < text_.size()) {
            const bool carriageReturn = text_.at(pos_) == QLatin1Char('\r');
            ++pos_;
            if (carriageReturn && pos_ < text_.size() && text_.at(pos_) == QLatin1Char('\n')) {
                ++pos_;
            }
        }
        return line;
    }

private:
    QString text_;
    qsizetype pos_ = 0;
};

// --- Converting a value by the parameter's declared type ------------------------

// A number as every box reads one: by the one reader in the user's locale.
// A text that could mean two numbers fails in the reader's words.
db::TypedNumber readNumber(const QString& text) {
    const db::TypedNumber read = db::readTypedNumber(text, ui::formatLocale());
    if (!read.refusal.isEmpty()) {
        throw ui::RuntimeError(13, read.refusal);
    }
    return read;
}

std::optional<double> parseNumber(const QString& text) {
    const db::TypedNumber read = readNumber(text);
    const double v = read.toDouble();
    if (!read.isRead() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Whole-number conversions round half to even, as the platform's do.
std::int64_t roundedInRange(const QString& text, double low, double high) {
    const std::optional<double> v = parseNumber(text);
    if (!v) {
        raiseTypeMismatch();
    }
    const double r = std::nearbyint(*v);
    if (r < low || r > high) {
        raiseOverflow();
    }
    return static_cast<std::int64_t>(r);
}

db::Currency parseCurrency(const QString& text) {
    const db::TypedNumber read = readNumber(text);
    if (!read.isRead()) {
        raiseTypeMismatch();
    }
    // Exact to four decimals: the digits themselves, not through a double.
    bool ok = false;
    const db::Currency exact = db::Currency::fromString(read.decimal, &ok);
    if (!ok) {
        raiseOverflow();
    }
    return exact;
}

int monthFromName(const QString& name) {
    const QLocale locale = ui::formatLocale();
    for (int m = 1; m <= 12; ++m) {
        if (name.compare(locale.monthName(m, QLocale::LongFormat), Qt::CaseInsensitive) == 0 ||
            name.compare(locale.monthName(m, QLocale::ShortFormat), Qt::CaseInsensitive) == 0 ||
            name.compare(QLocale::c().monthName(m, QLocale::LongFormat), Qt::CaseInsensitive) ==
                0 ||
            name.compare(QLocale::c().monthName(m, QLocale::ShortFormat), Qt::CaseInsensitive) ==
                0) {
            return m;
        }
    }
    return 0;
}

int fullYear(int year, int digits) {
    if (digits <= 2) {
        return year < 30 ? 2000 + year : 1900 + year;
    }
    return year;
}

// The order of day, month and year in the user's short date format.
QString localeDateOrder() {
    switch (ui::localeItems().shortDateOrder) {
    case 0:
        return QStringLiteral("mdy");
    case 2:
        return QStringLiteral("ymd");
    default:
        return QStringLiteral("dmy");
    }
}

// A date, a time or both, read in the user's locale date order; the day
// number of the engine (days from 30 December 1899, time as the fraction).
double parseDateValue(const QString& input) {
    static const QRegularExpression timePattern(
        QStringLiteral("(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?$"));
    QString text = input.trimmed();
    if (text.isEmpty()) {
        raiseTypeMismatch();
    }
    double fraction = 0;
    bool hasTime = false;
    const QRegularExpressionMatch tm = timePattern.match(text);
    if (tm.hasMatch()) {
        int h = tm.captured(1).toInt();
        const int mi = tm.captured(2).toInt();
        const int s = tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt();
        const QString ampm = tm.captured(4).toLower();
        if (!ampm.isEmpty()) {
            if (h < 1 || h > 12) {
                raiseTypeMismatch();
            }
            h = (h % 12) + (ampm == QLatin1String("pm") ? 12 : 0);
        }
        if (h > 23 || mi > 59 || s > 59) {
            raiseTypeMismatch();
        }
        fraction = (h * 3600 + mi * 60 + s) / 86400.0;
        hasTime = true;
        text = text.left(tm.capturedStart()).trimmed();
    }
    if (text.isEmpty()) {
        if (!hasTime) {
            raiseTypeMismatch();
        }
        return fraction;
    }
    static const QRegularExpression splitter(QStringLiteral("[\\s/.,-]+"));
    const QStringList parts = text.split(splitter, Qt::SkipEmptyParts);
    if (parts.size() != 3) {
        raiseTypeMismatch();
    }
    int day = 0, month = 0, year = 0;
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int nameAt = -1;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        digits[i] = int(parts[i].size());
        if (!ok) {
            const int m = monthFromName(parts[i]);
            if (m == 0 || nameAt >= 0) {
                raiseTypeMismatch();
            }
            nameAt = i;
            numbers[i] = m;
        }
    }
    if (nameAt >= 0) {
        // "16 Nov 2024" or "Nov 16 2024": the name is the month, the
        // four-digit (or last) number the year.
        month = numbers[nameAt];
        int others[2], otherDigits[2], k = 0;
        for (int i = 0; i < 3; ++i) {
            if (i != nameAt) {
                otherDigits[k] = digits[i];
                others[k++] = numbers[i];
            }
        }
        if (otherDigits[0] == 4) {
            year = others[0];
            day = others[1];
        } else {
            day = others[0];
            year = fullYear(others[1], otherDigits[1]);
        }
    } else if (digits[0] == 4) {
        year = numbers[0];
        month = numbers[1];
        day = numbers[2];
    } else {
        const QString order = localeDateOrder();
        for (int i = 0; i < 3; ++i) {
            switch (order.at(i).unicode()) {
            case 'd':
                day = numbers[i];
                break;
            case 'm':
                month = numbers[i];
                break;
            default:
                year = fullYear(numbers[i], digits[i]);
                break;
            }
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        raiseTypeMismatch();
    }
    const double days = double(db::daysFromDayZero(date));
    // Before the base day the fraction counts away from it, as the engine
    // keeps such times.
    return days < 0 ? days - fraction : days + fraction;
}

db::Value convertScriptValue(const QString& text, db::DataType type) {
    switch (type) {
    case db::DataType::Boolean: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return db::Value(true);
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return db::Value(false);
        }
        const std::optional<double> v = parseNumber(t);
        if (!v) {
            raiseTypeMismatch();
        }
        return db::Value(*v != 0);
    }
    case db::DataType::Byte:
        return db::Value::fromByte(std::uint8_t(roundedInRange(text, 0, 255)));
    case db::DataType::Integer:
        return db::Value::fromInteger(std::int16_t(roundedInRange(text, -32768, 32767)));
    case db::DataType::Long:
        return db::Value::fromLong(std::int32_t(roundedInRange(text, -2147483648.0, 2147483647.0)));
    case db::DataType::Currency:
        return db::Value(parseCurrency(text));
    case db::DataType::Single: {
        const std::optional<double> v = parseNumber(text);
        if (!v) {
            raiseTypeMismatch();
        }
        if (std::fabs(*v) > double(std::numeric_limits<float>::max())) {
            raiseOverflow();
        }
        return db::Value::fromSingle(float(*v));
    }
    case db::DataType::Double: {
        const std::optional<double> v = parseNumber(text);
        if (!v) {
            raiseTypeMismatch();
        }
        return db::Value(*v);
    }
    case db::DataType::Date:
        return db::Value::fromDate(parseDateValue(text));
    case db::DataType::Text:
    default:
        // Text, and any type no catalogue query declares, get the text itself.
        return db::Value(text);
    }
}

// The opening of text left unrun, for the report: enough to find it in the
// file, not the rest of the file, and what a reader cannot see named.
QString unrunText(const QString& pending) {
    constexpr qsizetype Shown = 200;
    const QString text = pending.trimmed();
    return ui::namedInvisibles(text.size() <= Shown ? text
                                                    : text.left(Shown) + QStringLiteral("..."));
}

// --- Errors of a command ----------------------------------------------------------

QString commitFailedMessage(const std::exception& e) {
    QString text = QStringLiteral("The changes of the script file could not be saved in the "
                                  "database, so none of them is stored.");
    const int number = errorNumberOf(e);
    if (number == db::err::ResourceExceeded || number == db::err::DiskError)
        text += CrLf + QStringLiteral("The disk that holds the database may be full.");
    return text;
}

// The failure of a command, reported and logged with every character of
// the script a reader cannot see named in words: the engine's description
// quotes the command's text where it could not read it ("at '...'"), and
// the step may quote a parameter's name.
void reportCommandError(const std::exception& e, const QString& message, const QString& command) {
    ui::pendingError().setFrom(e);
    std::vector<db::ErrorEntry> errors = db::lastErrors();
    for (db::ErrorEntry& entry : errors) {
        entry.description = ui::namedInvisibles(entry.description);
    }
    ui::pendingError().set(ui::pendingError().number(),
                           ui::namedInvisibles(ui::pendingError().description()));
    db::setLastErrors(std::move(errors));
    Glob_Handle_Error(Err_Runtime, ui::namedInvisibles(message), 0, Tag,
                      QStringLiteral("Obey_Command - ") + ui::namedInvisibles(command));
    ui::pendingError().clear();
}

// After a failed command: skip it silently under "on error cont", else let
// the user choose between undoing the run (false) and going on (true).
bool continueAfterError() {
    if (Run_SQL_On_Error_Cont) {
        return true;
    }
    const int answer = ui::messageBox(
        QStringLiteral("Do you wish to cancel the updates and revert to the pre-run database? "),
        ui::MbYesNo | ui::MbQuestion, ui::AnswerYes);
    return answer != ui::AnswerYes;
}

int positionChecked(qsizetype position) {
    if (position > MaxCounter) {
        raiseOverflow();
    }
    return int(position);
}

void callStoredQuery(QString& command, QString& step) {
    const qsizetype semicolon = command.indexOf(QLatin1Char(';'));
    if (semicolon >= 0) {
        command[semicolon] = QLatin1Char(' ');
    }
    // Positions are 1-based, as the format's error texts give them.
    const qsizetype length = command.size();
    const int firstBlank = positionChecked(command.indexOf(QLatin1Char(' ')) + 1);
    QString name;
    int pos = 0;
    if (firstBlank == 0) {
        name = command;
        pos = positionChecked(length + 1);
    } else {
        name = command.left(firstBlank - 1);
        pos = positionChecked(firstBlank + 1);
    }

    step = QStringLiteral("setting up querydef");
    db::QueryDef query = database().queryDef(name);
    const std::vector<db::Parameter> declared = query.parameters();

    while (pos <= length) {
        step = QStringLiteral("searching for parameter starting at ") + QString::number(pos);
        const int blank = positionChecked(command.indexOf(QLatin1Char(' '), pos - 1) + 1);
        if (blank == 0) {
            break;
        }
        const QString paramName = command.mid(pos - 1, blank - pos);
        pos = positionChecked(blank + 1);

        step = QStringLiteral("searching for parameter value starting at ") + QString::number(pos);
        const int open = positionChecked(command.indexOf(QLatin1Char('"'), pos - 1) + 1);
        if (open == 0) {
            break;
        }
        pos = positionChecked(open + 1);
        const int close = positionChecked(command.indexOf(QLatin1Char('"'), pos - 1) + 1);
        if (close == 0) {
            break;
        }
        const QString value = command.mid(pos - 1, close - pos);
        pos = positionChecked(close + 1);
        while (pos <= length && command.at(pos - 1) == QLatin1Char(' ')) {
            pos = positionChecked(pos + 1);
        }

        if (services::trimBlanks(paramName).isEmpty()) {
            continue;
        }
        step = QStringLiteral("setting up parameter called ") + paramName;
        std::optional<db::DataType> type;
        for (const db::Parameter& p : declared) {
            if (p.name.compare(paramName, Qt::CaseInsensitive) == 0) {
                type = p.type;
                break;
            }
        }
        if (!type) {
            // Not a parameter of the query: the engine says so (3265).
            query.setParameter(paramName, db::Value(value));
            continue;
        }
        query.setParameter(paramName, convertScriptValue(value, *type));
    }

    step = QStringLiteral("executing query");
    query.execute(Options160);
}

} // namespace

bool Obey_Command(QString& Command) {
    QString step = QStringLiteral("Reading command");
    const QChar kind = Command.isEmpty() ? QChar() : Command.at(0).toUpper();
    try {
        if (kind == QLatin1Char('A') || kind == QLatin1Char('C') || kind == QLatin1Char('D') ||
            kind == QLatin1Char('I') || kind == QLatin1Char('U')) {
            database().execute(Command, Options160);
            return true;
        }
        if (kind == QLatin1Char('Q')) {
            callStoredQuery(Command, step);
            return true;
        }
    } catch (const std::exception& e) {
        if (step == QLatin1String("executing query")) {
            const int number = errorNumberOf(e);
            if (number == db::err::DuplicateKey) {
                ui::pendingError().clear();
                ui::messageBox(
                    QStringLiteral("The data cannot be inserted because there are already records "
                                   "there.") +
                        CrLf + QStringLiteral("Delete the old records first, then try again."),
                    ui::MbOkOnly);
                return false;
            }
            if (number == db::err::ItemNotFound) {
                ui::pendingError().clear();
                ui::messageBox(
                    QStringLiteral("The query in the Script file has not been recognised.") + CrLf +
                        QStringLiteral("Try doing a Refresh on the database (from the main menu, "
                                       "select 'Options', 'Refresh Database'), then try again.") +
                        CrLf + QStringLiteral("Otherwise, contact Support"),
                    ui::MbOkOnly);
                return false;
            }
            reportCommandError(e, QStringLiteral("Error occurred while executing script file. "),
                               Command);
            return continueAfterError();
        }
        reportCommandError(
            e, QStringLiteral("Error occurred while executing command while ") + step, Command);
        return continueAfterError();
    }

    // Unknown command.
    const QString shown = ui::namedInvisibles(Command);
    const int answer =
        ui::messageBox(QStringLiteral("Unknown Command in file. ") + CrLf +
                           QStringLiteral("Continue reading the file? ") + CrLf + CrLf + shown,
                       ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo);
    if (answer == ui::AnswerYes) {
        return true;
    }
    Glob_Handle_Error(Err_Log_Only, QStringLiteral("Error occurred while executing command "), 0,
                      Tag, QStringLiteral("Obey_Command - ") + shown);
    return false;
}

bool Run_SQL_Script(const QString& ScriptFile, QString& ResultText) {
    int lineNumber = 0;
    Run_SQL_On_Error_Cont = false;

    QFile file(ScriptFile);
    if (ScriptFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (ScriptFile.isEmpty() || !QFile::exists(ScriptFile)) {
            ui::pendingError().set(ui::rterr::FileNotFound, QStringLiteral("File not found"));
        } else {
            ui::pendingError().set(ui::rterr::PathFileAccessError,
                                   QStringLiteral("Path/File access error"));
        }
        Glob_Handle_Error(Err_Runtime, QStringLiteral("Cannot open file ") + ScriptFile, 0, Tag);
        ui::pendingError().clear();
        return false;
    }

    // The whole script is one transaction: any way out but the end of the
    // file undoes it.
    std::optional<db::Transaction> trans;

    try {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw ui::RuntimeError(ui::rterr::PathFileAccessError, file.errorString());
        }
        // A final Ctrl-Z ends the script; one with text after it is text,
        // and fails the run as any other text that is no command would.
        LineReader reader(ui::readTextFile(bytes).text);

        QString pending;
        trans.emplace(datastore::support::workspace());
        ResultText.clear();

        while (!reader.atEnd()) {
            if (lineNumber >= MaxCounter) {
                raiseOverflow();
            }
            ++lineNumber;
            const QString raw = reader.next();
            if (raw.size() > MaxCounter) {
                raiseOverflow();
            }
            // Blanks only: a line indented by a tab is command text.
            const QString line = services::trimBlanks(raw);

            if (line.isEmpty() || startsWithKeyword(line, "comment")) {
                continue;
            }
            // A line holding a character no reader can see (a form feed, a
            // zero-width space, a Ctrl-Z or a byte-order mark where files
            // were joined) is not the line its writer reads: the run stops
            // there, storing nothing, and says what and where.
            if (const qsizetype at = ui::unreadableCharacterAt(line); at >= 0) {
                trans.reset();
                ui::pendingError().clear();
                Glob_Handle_Error(Err_Runtime,
                                  QStringLiteral("Invalid line in file on line %1, which holds %2")
                                      .arg(lineNumber)
                                      .arg(ui::namedCharacterAt(line, at)),
                                  0, Tag, QStringLiteral("Run_SQL_Script - ") + ScriptFile);
                file.close();
                ResultText = QStringLiteral("Script file abandoned and all changes undone");
                return false;
            }
            if (startsWithKeyword(line, "display")) {
                ResultText = ui::namedInvisibles(line.mid(8));
                continue;
            }
            if (startsWithKeyword(line, "on error cont")) {
                Run_SQL_On_Error_Cont = true;
                continue;
            }
            if (startsWithKeyword(line, "on error end")) {
                Run_SQL_On_Error_Cont = false;
                continue;
            }
            if (startsWithKeyword(line, "question")) {
                const int answer = ui::messageBox(
                    ui::namedInvisibles(line.mid(9)) + CrLf + QStringLiteral("Continue?"),
                    ui::MbYesNo | ui::MbQuestion | ui::MbDefaultButton2, ui::AnswerNo);
                if (answer != ui::AnswerYes || ui::endingRequested()) {
                    file.close();
                    return false;
                }
                continue;
            }

            const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
            if (semicolon < 0) {
                pending += line + QLatin1Char(' ');
                continue;
            }
            QString command = pending + line.left(semicolon);
            // Asked to end while the command ran (a signal, heard here), or
            // while a box about it was up (a failure let go on, the unknown
            // command's question): the run is undone rather than carried on.
            if (!Obey_Command(command) || ui::endingRequested()) {
                trans.reset();
                ResultText = QStringLiteral("Script file abandoned and all changes undone");
                file.close();
                return false;
            }
            pending = line.mid(semicolon + 1);
        }

        if (!pending.trimmed().isEmpty()) {
            // Text after the last ";" is no command the run could carry out:
            // the script is not what its writer meant (a ";" left off, or
            // lines it was not read as), so nothing of it is stored.
            trans.reset();
            ui::pendingError().clear();
            Glob_Handle_Error(Err_Runtime,
                              QStringLiteral("Text after the last \";\" of the script file was "
                                             "not run, so none of its changes is stored: ") +
                                  unrunText(pending),
                              0, Tag, QStringLiteral("Run_SQL_Script - ") + ScriptFile);
            file.close();
            ResultText = QStringLiteral("Script file abandoned and all changes undone");
            return false;
        }
        try {
            trans->commit();
        } catch (const std::exception& e) {
            // Every line ran; it is the saving that failed (a full disk,
            // above all), and nothing of the run is stored.
            reportException(e, Err_Runtime, commitFailedMessage(e), 0, Tag,
                            QStringLiteral("Run_SQL_Script - ") + ScriptFile);
            file.close();
            trans.reset();
            ResultText = QStringLiteral("Script file abandoned and all changes undone");
            return false;
        }
        ResultText += QStringLiteral(" Script successfully applied");
        file.close();
        return true;
    } catch (const std::exception& e) {
        reportException(e, Err_Runtime,
                        QStringLiteral("Invalid line in file") + QStringLiteral(" on line ") +
                            QString::number(lineNumber),
                        0, Tag);
        file.close();
        trans.reset();
        // Whatever a display line said, the run did not happen.
        ResultText = QStringLiteral("Script file abandoned and all changes undone");
        return false;
    }
}
