/*
 * Ties one recordset to the controls bound to its fields, showing the current row in them and
 * writing changed ones back. A move first passes leaveRow(), where Validate may cancel it and the
 * edit is stored or dropped; then the recordset moves, and arrived() refills the controls and
 * emits Reposition. rowsChanged tells listeners about the rows, with true for a replaced set and
 * false for a row stored or deleted. formatValue() turns engine values into text for the controls,
 * and valueFromText() reads typed text back. filling_ keeps the source's own filling from counting
 * as a change by the user.
 */
#include "platform/data/recordsource.h"

#include "platform/db/money.h"
#include "platform/db/rounding.h"
#include "platform/db/value.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/typednumbers.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace data {

namespace {

// The controls changed since they were last filled. Kept here rather than
// as a property of each control: reading a property first searches every
// property the control's class declares, and a move asks about every bound
// box. A control that is gone leaves a null pointer behind, so another
// control made at its address does not inherit the mark.
QHash<const QWidget*, QPointer<QWidget>>& changedControls() {
    static QHash<const QWidget*, QPointer<QWidget>> controls;
    return controls;
}

// Inside a function the locator is constructed at first use, so it can be set even while other
// static objects are still being initialised.
DatabaseLocator& locator() {
    static DatabaseLocator l;
    return l;
}

// Day number of a time of day alone.
double dayFraction(const QTime& t) {
    // Divides by the milliseconds of a day: 18:00 gives 0.75.
    return t.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

void setDatabaseLocator(DatabaseLocator l) {
    locator() = std::move(l);
}

db::Database* locateDatabase(const QString& path) {
    // Without a locator the answer is null, which refresh() reports as a file not found.
    return locator() ? locator()(path) : nullptr;
}

bool isDataChanged(const QWidget* control) {
    if (!control)
        return false;
    const auto& controls = changedControls();
    const auto it = controls.constFind(control);
    return it != controls.cend() && it.value().data() == control;
}

void setDataChanged(QWidget* control, bool changed) {
    if (!control)
        return;
    auto& controls = changedControls();
    if (!changed) {
        controls.remove(control);
        return;
    }
    // Marks of destroyed controls stay behind as null pointers. They are swept only above 256
    // entries, so that marking a control does not usually walk the whole table.
    if (controls.size() > 256)
        controls.removeIf([](const auto& entry) { return entry.value().isNull(); });
    controls.insert(control, control);
}

// --- Formatting ----------------------------------------------------------------

namespace {

// The decimals a value holds as the engine writes it (a single to its 7
// digits, a money value exactly), at least two and at most a money value's
// four: money shown with them (and at least the decimals of the office's
// money) reads back as the very amount.
int moneyDecimals(const db::Value& value) {
    const QString text = value.toString();
    const qsizetype point = text.indexOf(u'.');
    // "12.5" has one decimal and gives 2, "0.1234" gives 4. In a text with an exponent the digits
    // after the point do not tell the decimals, so it gets the minimum.
    if (point < 0 || text.contains(u'E', Qt::CaseInsensitive))
        return 2;
    return int(qBound(qsizetype(2), text.size() - point - 1, qsizetype(4)));
}

// A number with fewer decimals than it holds, rounded as money is: half
// away from zero on the decimal it stands for (1.005 shows 1.01, where the
// double's binary value would show 1.00).
QString fixed(const QLocale& locale, double d, int decimals) {
    return locale.toString(db::roundHalfAway(d, decimals), 'f', decimals);
}

QString formatNumber(double d, const QString& format, int moneyDecimals) {
    const QLocale loc = ui::formatLocale();
    const QString f = format.trimmed();
    if (f.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0) {
        QLocale l = loc;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return fixed(l, d, 2);
    }
    if (f.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        return fixed(loc, d, 2);
    if (f.compare(QLatin1String("Currency"), Qt::CaseInsensitive) == 0) {
        const int decimals = std::max(moneyDecimals, db::moneyDecimals(loc));
        return loc.toCurrencyString(db::roundHalfAway(d, decimals), loc.currencySymbol(), decimals);
    }
    if (f.compare(QLatin1String("Percent"), Qt::CaseInsensitive) == 0)
        return fixed(loc, d * 100, 2) + QLatin1Char('%');
    // Anything else is read as a pattern: the text before the first and after the last 0 or # is
    // copied, and the part between sets decimals and grouping. 1234.5 with "#,##0.00 kg" shows as
    // 1,234.50 kg in an English locale. 0 and # count alike, so "0.##" shows two decimals as well.
    const int first = f.indexOf(QRegularExpression(QStringLiteral("[0#]")));
    // With no placeholder there is no pattern to follow: the format's text is ignored and the
    // locale's default form is used.
    if (first < 0)
        return loc.toString(d);
    const int last = f.lastIndexOf(QRegularExpression(QStringLiteral("[0#]")));
    const QString prefix = f.left(first);
    const QString suffix = f.mid(last + 1);
    const QString body = f.mid(first, last - first + 1);
    // 0.25 with "0%" shows as 25%. The sign itself comes from the suffix.
    if (suffix.contains(QLatin1Char('%')))
        d *= 100;
    const int point = body.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(body.size() - point - 1);
    QLocale l = loc;
    if (!body.contains(QLatin1Char(',')))
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return prefix + fixed(l, d, decimals) + suffix;
}

// The digits the engine writes for a number (a single to its seven), in the
// locale's decimal sign and digits and without group separators: the
// engine's own "1.355" would read as 1355 where the full stop parts
// thousands.
QString generalNumber(const db::Value& value) {
    const QString engine = value.toString();
    bool ok = false;
    double d = QLocale::c().toDouble(engine, &ok);
    if (!ok)
        return engine;
    // A single whose seven digits name another single (12345678 would show
    // as 12345680, 123456.78 as 123456.8) is shown by the digits that give
    // it back.
    if (value.type() == db::DataType::Single && float(d) != float(value.toDouble()))
        d = db::singleAsDecimal(float(value.toDouble()));
    QLocale l = ui::formatLocale();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Writes the fewest digits that read back as the same double, without an exponent.
    return l.toString(d, 'f', QLocale::FloatingPointShortest);
}

} // namespace

// Null shows as an empty text, which valueFromText() reads back as Null. A conversion that throws
// falls back to the engine's own text, so that one odd value does not stop a row from being shown.
QString formatValue(const db::Value& value, const QString& format) {
    if (value.isNull())
        return QString();
    try {
        switch (value.type()) {
        case db::DataType::Date: {
            const QDateTime dt = value.toStoredDateTime();
            const bool general = format.isEmpty() || format.compare(QLatin1String("General Date"),
                                                                    Qt::CaseInsensitive) == 0;
            if (!general)
                return ui::formatDateTime(dt, format);
            // A time on day zero is a time of day alone, as valueFromText() stores it: 0.75 shows
            // as the time without a date. Midnight on any day, day zero included, shows as the
            // date alone.
            if (dt.date() == db::dayZero() && dt.time() != QTime(0, 0))
                return ui::shortTime(dt.time());
            if (dt.time() == QTime(0, 0))
                return ui::shortDate(dt.date());
            return ui::generalDateTime(dt);
        }
        case db::DataType::Byte:
        case db::DataType::Integer:
        case db::DataType::Long:
        case db::DataType::Single:
        case db::DataType::Double:
        case db::DataType::Currency:
            if (format.trimmed().compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
                return generalNumber(value);
            if (!format.isEmpty())
                return formatNumber(value.toDouble(), format, moneyDecimals(value));
            // Without a format a number keeps the engine's own writing; the locale's decimal sign
            // comes in only through a format.
            return value.toString();
        default:
            return value.toString();
        }
    } catch (const std::exception&) {
        return value.toString();
    }
}

// Reads a control's text as a value for a field of the given type. Empty text is Null. Blanks
// alone are Null for numbers and dates but stay as they are in a text field. Whatever cannot be
// read is returned as the text itself, so the field's assignment has to deal with it instead of a
// wrong value being stored silently.
db::Value valueFromText(const QString& text, db::DataType type) {
    if (text.isEmpty())
        return db::Value();
    const QString t = text.trimmed();
    const QLocale loc = ui::formatLocale();
    switch (type) {
    case db::DataType::Boolean: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("yes") || l == QLatin1String("on") ||
            l == QLatin1String("-1") || l == QLatin1String("1"))
            return db::Value(true);
        if (l == QLatin1String("false") || l == QLatin1String("no") || l == QLatin1String("off") ||
            l == QLatin1String("0"))
            return db::Value(false);
        return db::Value(text);
    }
    case db::DataType::Byte:
    case db::DataType::Integer:
    case db::DataType::Long:
    case db::DataType::Single:
    case db::DataType::Double:
    case db::DataType::Currency: {
        if (t.isEmpty())
            return db::Value();
        // The one reader of typed numbers: a money box shows the locale's
        // currency symbol ("1.255,00 €") and reads what it shows. A text it
        // cannot read is passed on for the engine to refuse.
        const ui::TypedNumber number = ui::readTypedNumber(t, loc);
        if (!number.isRead())
            return db::Value(text);
        if (type == db::DataType::Currency) {
            bool exact = false;
            // Money is taken from the decimal digits and not through a double, which could shift
            // the last decimal. An amount that does not fit exactly is passed on as text.
            const db::Currency amount = db::Currency::fromString(number.decimal, &exact);
            return exact ? db::Value(amount) : db::Value(text);
        }
        const double d = number.toDouble();
        // A number too large for a double becomes infinite and is passed on as typed.
        return std::isfinite(d) ? db::Value(d) : db::Value(text);
    }
    case db::DataType::Date: {
        if (t.isEmpty())
            return db::Value();
        if (const std::optional<ui::DateTimeText> read = ui::readDateTime(t)) {
            // A time without a date is stored as its fraction of a day, which puts it on day zero;
            // formatValue() shows it as a time again.
            if (!read->date.isValid())
                return db::Value::fromDate(dayFraction(read->time));
            if (!read->time.isValid())
                return db::Value::fromDate(read->date);
            return db::Value::fromDateTime(QDateTime(read->date, read->time));
        }
        return db::Value(text);
    }
    default:
        return db::Value(text);
    }
}

// --- The record source ----------------------------------------------------------

RecordSource::RecordSource(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

// An edit still open is dropped, not saved. Nothing may leave a destructor as an exception, so
// every error is swallowed.
RecordSource::~RecordSource() {
    try {
        if (rs_) {
            if (rs_->editMode() != db::EditMode::None)
                rs_->cancelUpdate();
            rs_->close();
        }
    } catch (...) {
    }
}

// The name, the source and the type are only noted and take effect at the next refresh();
// setReadOnly() acts at once.
void RecordSource::setDatabaseName(const QString& path) {
    databaseName_ = path;
}

void RecordSource::setRecordSource(const QString& source) {
    source_ = source;
}
void RecordSource::setRecordsetType(int type) {
    type_ = type;
}
void RecordSource::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

// The entry check of the methods that need an open recordset: they throw an engine error, whereas
// bof(), eof(), recordCount() and hasCurrentRow() answer as for an empty source.
db::Recordset& RecordSource::rs() const {
    if (!rs_)
        throw db::EngineError(db::err::ObjectInvalid,
                              QStringLiteral("Object invalid or no longer set."));
    return *rs_;
}

// Opens the source anew, dropping an open edit without asking Validate. rowsAboutToChange comes
// first, while the old recordset is still in place for listeners to use.
void RecordSource::refresh() {
    emit rowsAboutToChange();
    if (rs_) {
        std::unique_ptr<db::Recordset> old = std::move(rs_);
        try {
            if (old->editMode() != db::EditMode::None)
                old->cancelUpdate();
            old->close();
        } catch (const db::EngineError&) {
        }
    }
    if (source_.trimmed().isEmpty()) {
        // A blank source is not an error: it leaves the record source without a recordset and the
        // controls empty.
        setRecordsetInternal(nullptr);
        return;
    }
    db::RecordsetType type = db::RecordsetType::Dynaset;
    if (type_ == vbRSTypeTable)
        type = db::RecordsetType::Table;
    else if (type_ == vbRSTypeSnapShot)
        type = db::RecordsetType::Snapshot;
    std::unique_ptr<db::Recordset> opened;
    try {
        db::Database* database = locateDatabase(databaseName_);
        // A null database is turned into an engine error, so that it takes the same path as a
        // failed opening.
        if (!database)
            throw db::EngineError(db::err::CannotFindFile,
                                  QStringLiteral("Could not find file '%1'.").arg(databaseName_));
        opened = database->openRecordset(source_, type);
    } catch (const db::EngineError&) {
        // The old rows are gone: the controls and grids must not go on
        // showing them as if they could still be edited.
        setRecordsetInternal(nullptr);
        throw;
    }
    setRecordsetInternal(std::move(opened));
}

// Takes ownership of the given recordset. An open edit of the old one is cancelled without
// Validate, and the old one is destroyed when it is replaced.
void RecordSource::setRecordset(std::unique_ptr<db::Recordset> recordset) {
    emit rowsAboutToChange();
    if (rs_ && rs_.get() != recordset.get()) {
        try {
            if (rs_->editMode() != db::EditMode::None)
                rs_->cancelUpdate();
        } catch (const db::EngineError&) {
        }
    }
    setRecordsetInternal(std::move(recordset));
}

void RecordSource::setRecordsetInternal(std::unique_ptr<db::Recordset> recordset) {
    rs_ = std::move(recordset);
    deleted_ = false;
    // The bookmark belonged to the rows just replaced; cancelUpdate() must not go back to it in
    // the new ones.
    beforeAddNew_.clear();
    // Neither end reached means the recordset has rows; asking for a count
    // would read a long list to its end.
    if (rs_ && !rs_->bof() && !rs_->eof()) {
        // Opened recordsets stand on their first row already.
    } else if (rs_ && !(rs_->bof() && rs_->eof())) {
        // Reached when just one of the two ends is set, so there are rows but none is current. An
        // empty recordset has both set and is left alone.
        rs_->moveFirst();
    }
    // Sent before arrived(), so that a grid can take in the new rows before Reposition asks it to
    // follow the current one.
    emit rowsChanged(true);
    arrived();
}

void RecordSource::close() {
    if (!rs_)
        return;
    emit rowsAboutToChange();
    std::unique_ptr<db::Recordset> old = std::move(rs_);
    deleted_ = false;
    if (old->editMode() != db::EditMode::None) {
        try {
            old->cancelUpdate();
        } catch (const db::EngineError&) {
        }
    }
    old->close();
    emit rowsChanged(true);
}

bool RecordSource::bof() const {
    return !rs_ || rs_->bof();
}
bool RecordSource::eof() const {
    return !rs_ || rs_->eof();
}

// deleteRecord() sets deleted_, because the recordset's ends alone do not tell that the row is
// gone. A move, a successful find, a requery or a new recordset clears it.
bool RecordSource::hasCurrentRow() const {
    return rs_ && !deleted_ && !rs_->bof() && !rs_->eof();
}

long long RecordSource::recordCount() const {
    return rs_ ? rs_->recordCount() : 0;
}
long long RecordSource::absolutePosition() const {
    return rs_ ? rs_->absolutePosition() : -1;
}

// Returns false when the caller must stay on the row: Validate cancelled, or storing failed. The
// handler gets the action and the save flag by pointer. Setting save to false drops the edit; of
// the action only a change to cancel has an effect.
bool RecordSource::leaveRow(int action) {
    // Called just for its check, so that a source without a recordset throws before Validate is
    // emitted.
    rs();
    int a = action;
    bool save = dataChanged();
    emit Validate(&a, &save);
    if (a == vbDataActionCancel)
        return false;
    // Storing needs something changed or an edit already open, and a row to write to or one being
    // added. A handler that sets save on an untouched row therefore writes nothing. When the
    // conditions fail, an open edit is cancelled below.
    if (save && !readOnly_ && (dataChanged() || editMode() != dbEditNone) &&
        (hasCurrentRow() || editMode() == dbEditAdd)) {
        try {
            if (editMode() == dbEditNone)
                rs_->edit();
            writeControls();
            rs_->update();
            clearMarks();
            emit rowsChanged(false);
        } catch (const db::EngineError& e) {
            // clearMarks() was not reached, so the typed values still count as changed and the
            // next attempt to leave tries to store them again.
            raiseError(e.number(), e.description());
            return false;
        }
    } else if (rs_->editMode() != db::EditMode::None) {
        rs_->cancelUpdate();
    }
    return true;
}

void RecordSource::arrived() {
    updateControls();
    emit Reposition();
}

// The common path of the four moves. An engine error of the move itself goes to the caller, and by
// then the edit of the old row has been stored or dropped.
void RecordSource::moveTo(int action, void (db::Recordset::*move)()) {
    if (!leaveRow(action))
        return;
    (rs_.get()->*move)();
    deleted_ = false;
    arrived();
}

void RecordSource::moveFirst() {
    moveTo(vbDataActionMoveFirst, &db::Recordset::moveFirst);
}
void RecordSource::moveLast() {
    moveTo(vbDataActionMoveLast, &db::Recordset::moveLast);
}
void RecordSource::moveNext() {
    moveTo(vbDataActionMoveNext, &db::Recordset::moveNext);
}
void RecordSource::movePrevious() {
    moveTo(vbDataActionMovePrevious, &db::Recordset::movePrevious);
}

QByteArray RecordSource::bookmark() const {
    return rs().bookmark();
}

void RecordSource::setBookmark(const QByteArray& bookmark) {
    if (!leaveRow(vbDataActionBookmark))
        return;
    rs_->setBookmark(bookmark);
    deleted_ = false;
    arrived();
}

bool RecordSource::find(const QString& criterion, bool (db::Recordset::*find)(const QString&)) {
    if (!leaveRow(vbDataActionFind))
        return false;
    // The edit has been stored or dropped before the search, whether or not a row is found. Only a
    // found row refills the controls and emits Reposition.
    const bool found = (rs_.get()->*find)(criterion);
    if (found) {
        deleted_ = false;
        arrived();
    }
    return found;
}

bool RecordSource::findFirst(const QString& criterion) {
    return find(criterion, &db::Recordset::findFirst);
}
bool RecordSource::findNext(const QString& criterion) {
    return find(criterion, &db::Recordset::findNext);
}
bool RecordSource::findLast(const QString& criterion) {
    return find(criterion, &db::Recordset::findLast);
}
bool RecordSource::findPrevious(const QString& criterion) {
    return find(criterion, &db::Recordset::findPrevious);
}

bool RecordSource::noMatch() const {
    return rs().noMatch();
}

// Runs the same recordset again instead of opening a new one. An open edit is dropped without
// Validate, and the bookmark kept by addNew() is forgotten with the old rows.
void RecordSource::requery() {
    db::Recordset& r = rs();
    emit rowsAboutToChange();
    if (r.editMode() != db::EditMode::None)
        r.cancelUpdate();
    r.requery();
    deleted_ = false;
    beforeAddNew_.clear();
    emit rowsChanged(true);
    arrived();
}

// The caller owns the clone and can walk it without moving this source or setting off Validate.
std::unique_ptr<db::Recordset> RecordSource::clone() const {
    return rs().clone();
}

db::Value RecordSource::field(const QString& name) const {
    return rs().field(name);
}

bool RecordSource::updatable() const {
    return rs_ && !readOnly_ && rs_->updatable();
}

int RecordSource::editMode() const {
    // The cast relies on db::EditMode having the values of the dbEdit constants, with which
    // leaveRow() compares the result.
    return rs_ ? int(rs_->editMode()) : dbEditNone;
}

static db::EngineError readOnlyError() {
    return db::EngineError(db::err::ReadOnly,
                           QStringLiteral("Can't update. Database or object is read-only."));
}

void RecordSource::addNew() {
    db::Recordset& r = rs();
    if (readOnly_)
        throw readOnlyError();
    // Must be read before addNew() changes the recordset's state. cancelUpdate() returns to this
    // row; an empty bookmark means there was none.
    beforeAddNew_ = hasCurrentRow() ? r.bookmark() : QByteArray();
    r.addNew();
    updateControls();
}

void RecordSource::edit() {
    db::Recordset& r = rs();
    if (readOnly_)
        throw readOnlyError();
    r.edit();
}

// Puts the changed controls into the recordset's open edit, so the caller must have called edit()
// or addNew() before and must call update() after. Labels only show values and are skipped. A
// field that does not exist throws and ends the writing there.
void RecordSource::writeControls() {
    for (Binding& b : bindings_) {
        QWidget* c = b.control;
        if (!c || !isDataChanged(c) || qobject_cast<QLabel*>(c))
            continue;
        const int index = rs_->fieldIndex(b.field);
        if (index < 0)
            throw db::EngineError(db::err::ItemNotFound,
                                  QStringLiteral("Item not found in this collection."));
        db::Value v;
        if (auto* check = qobject_cast<QCheckBox*>(c))
            v = db::Value(check->isChecked());
        else
            v = valueFromText(controlText(c), rs_->fieldType(index));
        rs_->setField(index, v);
    }
}

QByteArray RecordSource::lastModified() const {
    return rs().lastModified();
}

void RecordSource::updateRecord() {
    storeRecord();
    showStoredRecord();
}

// Writes without telling anyone: no rowsChanged, and the controls keep their marks.
// showStoredRecord() does both afterwards, as updateRecord() shows.
void RecordSource::storeRecord() {
    db::Recordset& r = rs();
    if (readOnly_)
        throw readOnlyError();
    // A row being added is already in an edit and must stay in it; only a plain row needs edit()
    // first.
    if (r.editMode() == db::EditMode::None)
        r.edit();
    writeControls();
    r.update();
    beforeAddNew_.clear();
}

void RecordSource::showStoredRecord() {
    emit rowsChanged(false);
    updateControls();
}

void RecordSource::update() {
    db::Recordset& r = rs();
    if (readOnly_)
        throw readOnlyError();
    // Stores what was set on the recordset directly. The bound controls are not read here, unlike
    // in storeRecord().
    r.update();
    beforeAddNew_.clear();
    emit rowsChanged(false);
}

void RecordSource::cancelUpdate() {
    db::Recordset& r = rs();
    // Has to be asked before cancelUpdate(), which ends the add mode.
    const bool adding = r.editMode() == db::EditMode::Add;
    r.cancelUpdate();
    if (adding && !beforeAddNew_.isEmpty()) {
        try {
            // Goes straight to the recordset and not through setBookmark(), so neither Validate
            // nor Reposition is emitted. If the row can no longer be reached, the error is
            // ignored.
            r.setBookmark(beforeAddNew_);
        } catch (const db::EngineError&) {
        }
    }
    beforeAddNew_.clear();
}

void RecordSource::deleteRecord() {
    db::Recordset& r = rs();
    if (readOnly_)
        throw readOnlyError();
    r.deleteRecord();
    // The source does not move by itself: hasCurrentRow() is false until the caller moves on.
    deleted_ = true;
    emit rowsChanged(false);
}

// --- Bound controls --------------------------------------------------------------

void RecordSource::bind(QWidget* control, const QString& dataField, const QString& format) {
    if (!control)
        return;
    // Binding a control again replaces its binding; otherwise it would have two, with the change
    // signal connected twice.
    unbind(control);
    bindings_.push_back(Binding{control, dataField, format, QString()});
    // Runs on each change signal of the control. Text equal to the last one seen sets no mark, but
    // once set a mark stays: typing "abcd" over "abc" and going back to "abc" still leaves the
    // control changed. Only filling or storing clears it.
    auto mark = [this, control] {
        if (filling_)
            return;
        for (Binding& b : bindings_) {
            if (b.control == control) {
                const QString now = controlText(control);
                if (now != b.lastText || qobject_cast<QCheckBox*>(control))
                    setDataChanged(control, true);
                b.lastText = now;
            }
        }
    };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, mark);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        connect(plain, &QPlainTextEdit::textChanged, this, mark);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::toggled, this, mark);
    connect(control, &QObject::destroyed, this, [this, control] { unbind(control); });
    // Fills the control at once when there is a row to show. A field that cannot be read is passed
    // over here; the next updateControls() reports it.
    if (rs_ && (hasCurrentRow() || editMode() == dbEditAdd)) {
        try {
            filling_ = true;
            fillControl(bindings_.back(), rs_->field(dataField));
            filling_ = false;
        } catch (const db::EngineError&) {
            filling_ = false;
        }
    }
}

void RecordSource::unbind(QWidget* control) {
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
        // When the call comes from the destroyed signal, the QPointer is already null and no
        // longer equals the control, so an entry without a control is taken as the match.
        if (it->control == control || it->control.isNull()) {
            if (it->control)
                disconnect(it->control, nullptr, this, nullptr);
            bindings_.erase(it);
            return;
        }
    }
}

QList<QWidget*> RecordSource::boundControls() const {
    QList<QWidget*> out;
    for (const Binding& b : bindings_)
        if (b.control)
            out << b.control;
    return out;
}

QString RecordSource::dataField(const QWidget* control) const {
    for (const Binding& b : bindings_)
        if (b.control == control)
            return b.field;
    return QString();
}

QString RecordSource::controlText(const QWidget* c) const {
    if (auto* edit = qobject_cast<const QLineEdit*>(c))
        return edit->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(c))
        return plain->toPlainText();
    // These texts only serve to notice a change; writeControls() takes the state from the box
    // itself.
    if (auto* check = qobject_cast<const QCheckBox*>(c))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* label = qobject_cast<const QLabel*>(c))
        return label->text();
    return QString();
}

void RecordSource::fillControl(Binding& b, const db::Value& value) {
    QWidget* c = b.control;
    if (!c)
        return;
    if (auto* check = qobject_cast<QCheckBox*>(c)) {
        // Null and a value that toBool() refuses both show as unchecked.
        bool on = false;
        try {
            on = !value.isNull() && value.toBool();
        } catch (const std::exception&) {
        }
        check->setChecked(on);
    } else {
        const QString text = formatValue(value, b.format);
        // A box the user has modified is set even to the same text, because setText() also clears
        // the modified flag of QLineEdit.
        if (auto* edit = qobject_cast<QLineEdit*>(c)) {
            // Laying the same text out again is most of a move's cost for a
            // box whose value did not change (blank lines of an address, the
            // family of a brother or sister).
            if (edit->isModified() || edit->text() != text)
                edit->setText(text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(c))
            plain->setPlainText(text);
        else if (auto* label = qobject_cast<QLabel*>(c))
            label->setText(text);
    }
    // Read back from the control, since a control may keep less than it was given (a line edit
    // cuts at its maximum length). The next change is then compared with what is really there.
    b.lastText = controlText(c);
    setDataChanged(c, false);
}

void RecordSource::updateControls() {
    // A row being added has values to show even when the recordset stood at an end or on a deleted
    // row. Without a row each control is filled with Null, so it shows empty or unchecked.
    const bool row =
        rs_ && ((!deleted_ && !rs_->bof() && !rs_->eof()) || rs_->editMode() == db::EditMode::Add);
    int failed = 0;
    QString description;
    filling_ = true;
    // A control's change handler may bind or unbind; walk a copy.
    const std::vector<Binding> snapshot = bindings_;
    for (const Binding& s : snapshot) {
        db::Value v;
        if (row) {
            try {
                v = rs_->field(s.field);
            } catch (const db::EngineError& e) {
                // Only the first error is kept and reported after the loop. One unreadable field
                // thus neither leaves the other controls on the old row nor raises a message for
                // each box.
                if (!failed) {
                    failed = e.number();
                    description = e.description();
                }
            }
        }
        for (Binding& b : bindings_)
            if (b.control == s.control)
                fillControl(b, v);
    }
    filling_ = false;
    if (failed)
        raiseError(failed, description);
}

// Makes the present contents the stored state without refilling: leaveRow() calls it after
// update(), with the move still to come.
void RecordSource::clearMarks() {
    for (Binding& b : bindings_) {
        if (b.control) {
            b.lastText = controlText(b.control);
            setDataChanged(b.control, false);
        }
    }
}

bool RecordSource::dataChanged() const {
    for (const Binding& b : bindings_)
        if (b.control && isDataChanged(b.control))
            return true;
    return false;
}

void raiseDataError(int number, const QString& description,
                    const std::function<void(int number, int* response)>& error) {
    // The handler may set the response to continue to suppress the message box; left alone or set
    // to anything else, the message appears.
    int response = vbDataErrDisplay;
    error(number, &response);
    if (response != vbDataErrContinue)
        ui::messageBox(description, ui::MbOkOnly | ui::MbExclamation);
}

void RecordSource::raiseError(int number, const QString& description) {
    raiseDataError(number, description, [this](int n, int* response) { emit Error(n, response); });
}

// The source comes back unopened: the caller still sets the database and the source and calls
// refresh(). The parent, if given, owns it.
RecordSource* readOnlySource(const QString& name, QObject* parent) {
    auto* source = new RecordSource(name, parent);
    source->setRecordsetType(vbRSTypeSnapShot);
    source->setReadOnly(true);
    return source;
}

} // namespace data
