#include "screenkit/ondemandlist.h"

#include "platform/db/engine.h"
#include "platform/ui/screen.h"

#include <QComboBox>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <utility>

namespace screenkit {

namespace {
// Enough for the drop-down's first view of the list (at most a few dozen
// entries), and within the rows a long recordset reads when it opens, so
// that the first view waits for no more; the view asks for the rest a
// chunk at a time as it scrolls.
constexpr int FirstChunk = 64;
constexpr int NextChunk = 2048;
// Read from an entry's place: its name's entries before it and what the
// drop-down shows after it, within the first page a long recordset reads
// when it opens (the rest of it would be read with one more).
constexpr int PlaceChunk = 96;

// Keys an editable box hands to its text without looking at its entries.
bool movesAlongText(int key) {
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
}

// Keys that step through the entries or open the drop-down on them.
bool stepsThroughEntries(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}

// What the box's text becomes once `typed` replaces its selection or goes
// in at its cursor.
QString textAfter(const QLineEdit* edit, const QString& typed) {
    QString text = edit->text();
    if (edit->hasSelectedText())
        return text.replace(edit->selectionStart(), edit->selectedText().size(), typed);
    return text.insert(edit->cursorPosition(), typed);
}

// Text a key puts into the box, as opposed to a shortcut or a control key.
QString typedBy(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() ? text : QString();
}

// The box's text with its selection or cursor, kept across a change of the
// entries under it: given new entries, the box empties its text and may
// select an entry of its own accord.
class TextKept {
public:
    explicit TextKept(QComboBox* combo)
        : combo_(combo), edit_(combo->lineEdit()), text_(combo->currentText()) {
        if (edit_) {
            start_ = edit_->selectionStart();
            length_ = int(edit_->selectedText().size());
            cursor_ = edit_->cursorPosition();
        }
    }
    void restore() const {
        if (!edit_)
            return;
        combo_->setEditText(text_);
        if (start_ < 0)
            edit_->setCursorPosition(cursor_);
        else if (cursor_ == start_)
            edit_->setSelection(start_ + length_, -length_);
        else
            edit_->setSelection(start_, length_);
    }

private:
    QComboBox* combo_;
    QLineEdit* edit_;
    QString text_;
    int start_ = -1;
    int length_ = 0;
    int cursor_ = 0;
};
} // namespace

OnDemandList::Step OnDemandList::stepsOver(
    std::shared_ptr<db::Recordset> rows,
    std::function<void(db::Recordset&, QStringList&, QList<std::int32_t>&)> take,
    std::function<void(const std::exception&)> fail) {
    return [rows = std::move(rows), take = std::move(take),
            fail = std::move(fail)](QStringList& texts, QList<std::int32_t>& ids, int count) {
        if (!rows)
            return false;
        try {
            while (!rows->eof() && ids.size() < count) {
                take(*rows, texts, ids);
                rows->moveNext();
            }
            if (!rows->eof())
                return true;
            rows->close();
        } catch (const std::exception& e) {
            fail(e);
        }
        return false;
    };
}

std::unique_ptr<db::Recordset> OnDemandList::rowsFromKey(db::Database& database, const QString& sql,
                                                         const QString& key) {
    db::QueryDef query = database.createQueryDef(QString(), sql);
    query.setParameter(QStringLiteral("par_From"), db::Value(key));
    return query.openRecordset(db::RecordsetType::Snapshot);
}

QString OnDemandList::keyOf(const QString& typed) {
    qsizetype n = 0;
    while (n < typed.size() && typed.at(n).unicode() < 0x80 && typed.at(n).isLetterOrNumber())
        ++n;
    return typed.left(n);
}

std::unique_ptr<db::Recordset> OnDemandList::rowsFromPlace(db::Database& database,
                                                           const QString& sql, std::int32_t Id) {
    db::QueryDef query = database.createQueryDef(QString(), sql);
    query.setParameter(QStringLiteral("par_Id"), db::Value::fromLong(Id));
    return query.openRecordset(db::RecordsetType::Snapshot);
}

OnDemandList::OnDemandList(QComboBox* combo, Reader reader)
    : QAbstractListModel(combo), combo_(combo), reader_(std::move(reader)) {
    {
        const QSignalBlocker blocker(combo_);
        const QString text = combo_->currentText();
        combo_->setModel(this);
        if (combo_->isEditable())
            combo_->setEditText(text);
        fitCompleter();
    }
    // Every entry is one line of text: the drop-down measures one and lays
    // out those it shows, rather than measuring every entry of a list of
    // thousands when it first opens.
    if (auto* view = qobject_cast<QListView*>(combo_->view()))
        view->setUniformItemSizes(true);
    // The box takes the keys and the focus for its text and hands them on,
    // so its events are the ones to watch, before the box acts on them.
    combo_->installEventFilter(this);
    // The open drop-down's keys, wheel and scroll bar, watched for a move up
    // past the first of the entries read from a place.
    view_ = combo_->view();
    if (view_) {
        view_->installEventFilter(this);
        view_->viewport()->installEventFilter(this);
        view_->verticalScrollBar()->installEventFilter(this);
    }
    // An entry the user chooses replaces any selection still waiting.
    connect(combo_, &QComboBox::activated, this, [this] { pendingId_ = -1; });
}

void OnDemandList::readFromKey(KeyReader reader) {
    keyReader_ = std::move(reader);
}

void OnDemandList::readFromPlace(PlaceReader reader) {
    placeReader_ = std::move(reader);
}

void OnDemandList::viewFromTop() {
    // Left where it showed the entries of before, the view would find
    // itself past the last of the new ones and ask for more at once.
    if (view_) {
        QScrollBar* bar = view_->verticalScrollBar();
        const QSignalBlocker blocker(bar);
        bar->setValue(bar->minimum());
    }
}

void OnDemandList::markStale() {
    pendingId_ = -1;
    typedInto_ = false;
    if (!read_)
        return;
    const QSignalBlocker blocker(combo_);
    const QString text = combo_->currentText();
    detachCompleter();
    viewFromTop();
    beginResetModel();
    texts_.clear();
    ids_.clear();
    step_ = nullptr;
    read_ = false;
    allRead_ = false;
    from_.clear();
    placed_ = false;
    endResetModel();
    combo_->setCurrentIndex(-1);
    if (combo_->isEditable())
        combo_->setEditText(text);
}

void OnDemandList::selectWhenRead(std::int32_t Id) {
    pendingId_ = Id;
    if (Id == -1 || !read_)
        return;
    // Read from a typed key or a place on, the list may lack the entries
    // before it; read from the first, it may not have come to it yet: read
    // again when next needed rather than now (a move to the last row of a
    // long list reads nothing).
    if (!ids_.contains(Id) && (!holdsFromFirst() || !allRead_)) {
        markStale();
        pendingId_ = Id;
        return;
    }
    selectPending();
}

void OnDemandList::read() {
    if (!read_ || !holdsFromFirst())
        startFrom(QString());
}

void OnDemandList::readAll() {
    read();
    if (allRead_)
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    while (!allRead_)
        readMore(NextChunk);
    ui::setMousePointer(ui::MousePointer::Default);
}

int OnDemandList::rowOf(std::int32_t Id) {
    if (!read_ || (!holdsFromFirst() && !ids_.contains(Id)))
        startFrom(QString());
    return readOnTo(Id);
}

int OnDemandList::readOnTo(std::int32_t Id) {
    int row = int(ids_.indexOf(Id));
    while (row < 0 && !allRead_) {
        const qsizetype from = ids_.size();
        readMore(NextChunk);
        row = int(ids_.indexOf(Id, from));
    }
    return row;
}

int OnDemandList::rowOfText(const QString& Text) {
    readForText(Text, true);
    const QString wanted = Text.toUpper();
    for (qsizetype row = 0; row < texts_.size(); ++row)
        if (texts_[row].toUpper() == wanted)
            return int(row);
    return -1;
}

// Entries read from a typed key are read on by the typing alone: their
// viewers are the completer, which would ask for more each time it is told
// of more, and no drop-down (it reads from the first). Those read from a
// place are the drop-down's, read on as it scrolls down.
bool OnDemandList::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && read_ && !allRead_ && from_.isEmpty();
}

void OnDemandList::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        readMore(NextChunk);
}

namespace {
// The first entries a new reading gives, as many texts as ids; whether it
// has more.
bool firstEntries(const OnDemandList::Step& step, int count, QStringList& texts,
                  QList<std::int32_t>& ids) {
    const bool more = step && step(texts, ids, count);
    const qsizetype n = qMin(texts.size(), ids.size());
    texts.resize(n);
    ids.resize(n);
    return more;
}
} // namespace

void OnDemandList::startFrom(const QString& key) {
    if (pendingId_ == -1)
        pendingId_ = selectedId();
    // Read before the entries change: a step that fails shows its message
    // while the viewers still see the list as it was.
    const Step step = key.isEmpty() ? reader_() : keyReader_(key);
    QStringList texts;
    QList<std::int32_t> ids;
    const bool more = firstEntries(step, FirstChunk, texts, ids);
    holdFirst(std::move(texts), std::move(ids), more ? step : nullptr, key, false);
}

void OnDemandList::startAt(std::int32_t Id) {
    const Step step = placeReader_(Id);
    QStringList texts;
    QList<std::int32_t> ids;
    const bool more = firstEntries(step, PlaceChunk, texts, ids);
    pendingId_ = Id;
    // Stored or deleted since, or among more entries of its name than the
    // first page holds: the entry is looked for from the first.
    if (!ids.contains(Id)) {
        startFrom(QString());
        return;
    }
    holdFirst(std::move(texts), std::move(ids), more ? step : nullptr, QString(), true);
}

// The entries a new reading begins with, in place of those held; the box's
// text and the entry waiting to be chosen are kept across the change.
void OnDemandList::holdFirst(QStringList texts, QList<std::int32_t> ids, Step rest,
                             const QString& key, bool placed) {
    {
        const QSignalBlocker blocker(combo_);
        const TextKept kept(combo_);
        detachCompleter();
        viewFromTop();
        beginResetModel();
        texts_ = std::move(texts);
        ids_ = std::move(ids);
        allRead_ = !rest;
        step_ = std::move(rest);
        read_ = true;
        from_ = key;
        placed_ = placed;
        endResetModel();
        fitCompleter();
        combo_->setCurrentIndex(-1);
        kept.restore();
    }
    selectPending();
}

void OnDemandList::readAbove() {
    if (!placed_)
        return;
    // The entries from the first up to those held: every entry before the
    // place comes before the first entry of its name.
    QStringList texts;
    QList<std::int32_t> ids;
    if (const Step step = reader_()) {
        const QSet<std::int32_t> held(ids_.cbegin(), ids_.cend());
        ui::setMousePointer(ui::MousePointer::Hourglass);
        for (bool more = true, met = false; more && !met;) {
            QStringList someTexts;
            QList<std::int32_t> someIds;
            more = step(someTexts, someIds, NextChunk);
            const qsizetype n = qMin(someTexts.size(), someIds.size());
            for (qsizetype i = 0; i < n && !met; ++i) {
                met = held.contains(someIds[i]);
                if (!met) {
                    texts << someTexts[i];
                    ids << someIds[i];
                }
            }
        }
        ui::setMousePointer(ui::MousePointer::Default);
    }
    QAbstractItemView* view = view_;
    const int top = view && view->isVisible() ? view->indexAt(QPoint(0, 0)).row() : -1;
    placed_ = false;
    if (!texts.isEmpty()) {
        // The entry chosen stays chosen, now further down.
        const QSignalBlocker blocker(combo_);
        const TextKept kept(combo_);
        beginInsertRows(QModelIndex(), 0, int(texts.size() - 1));
        texts_ = texts + texts_;
        ids_ = ids + ids_;
        endInsertRows();
        kept.restore();
    }
    fitCompleter();
    if (top >= 0) {
        view->doItemsLayout();
        view->scrollTo(index(top + int(texts.size())), QAbstractItemView::PositionAtTop);
    }
}

void OnDemandList::beforeDropDownMoves(QObject* watched, QEvent* event) {
    // Only these, never met while the view goes away, look at the view.
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::Wheel && type != QEvent::MouseButtonPress) ||
        !placed_ || !view_ || !view_->isVisible())
        return;
    bool up = false;
    switch (type) {
    case QEvent::KeyPress:
        if (watched == view_) {
            // Up, or a letter the view looks up from the entry it is on to
            // the last and then from the first.
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            up = key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_Home ||
                 !typedBy(keyEvent).isEmpty();
        }
        break;
    case QEvent::Wheel:
        up = (watched == view_->viewport() || watched == view_->verticalScrollBar()) &&
             static_cast<QWheelEvent*>(event)->angleDelta().y() > 0;
        break;
    case QEvent::MouseButtonPress:
        // The scroll bar's arrow, groove or handle, as it may move up.
        up = watched == view_->verticalScrollBar();
        break;
    default:
        break;
    }
    if (up)
        readAbove();
}

void OnDemandList::readMore(int count) {
    if (allRead_)
        return;
    QStringList texts;
    QList<std::int32_t> ids;
    const bool more = step_(texts, ids, count);
    const qsizetype n = qMin(texts.size(), ids.size());
    if (n > 0) {
        // Given entries when it has none, the box selects the first.
        const bool first = texts_.isEmpty();
        const QSignalBlocker blocker(first ? combo_ : nullptr);
        const TextKept kept(combo_);
        const int selected = combo_->currentIndex();
        beginInsertRows(QModelIndex(), int(texts_.size()), int(texts_.size() + n - 1));
        texts_.append(texts.mid(0, n));
        ids_.append(ids.mid(0, n));
        endInsertRows();
        if (first && combo_->currentIndex() != selected) {
            combo_->setCurrentIndex(selected);
            kept.restore();
        }
    }
    if (!more) {
        allRead_ = true;
        step_ = nullptr;
        fitCompleter();
    }
}

// The completer looks through the entries it is given and asks for more
// each time it is told of more, so that it would read the whole list: it
// has the entries once all are read, or read from a typed key, which it
// completes.
void OnDemandList::fitCompleter() {
    QCompleter* completer = combo_->completer();
    if (!completer)
        return;
    QAbstractItemModel* wanted = (allRead_ && !placed_) || !from_.isEmpty() ? this : nullptr;
    if (completer->model() != wanted)
        completer->setModel(wanted);
}

void OnDemandList::detachCompleter() {
    if (QCompleter* completer = combo_->completer(); completer && completer->model())
        completer->setModel(nullptr);
}

void OnDemandList::readForText(const QString& Text, bool Whole) {
    if (allRead_)
        return;
    const QString key = keyReader_ ? keyOf(Text) : QString();
    if (key.isEmpty()) {
        readAll();
        return;
    }
    if (!read_ || placed_ || from_ != key)
        startFrom(key);
    const auto matches = [&](const QString& entry) {
        return Whole ? entry.compare(Text, Qt::CaseInsensitive) == 0
                     : entry.startsWith(Text, Qt::CaseInsensitive);
    };
    // The entries that can match all start with the key and come together:
    // read on while the last one read may still be followed by one.
    qsizetype from = 0;
    for (;;) {
        for (; from < texts_.size(); ++from)
            if (matches(texts_[from]))
                return;
        if (allRead_ || (!texts_.isEmpty() && !texts_.last().startsWith(key, Qt::CaseInsensitive)))
            return;
        readMore(NextChunk);
    }
}

int OnDemandList::readToCurrent() {
    // From the first, as far as the entry waiting (rows the screens and
    // their users count from the first).
    if (!read_ || (pendingId_ != -1 && !ids_.contains(pendingId_)))
        read();
    return combo_->currentIndex();
}

void OnDemandList::readForStep(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_End) {
        readAll();
        return;
    }
    if (key == Qt::Key_Home) {
        read();
        return;
    }
    const bool opens = key == Qt::Key_F4 || ((key == Qt::Key_Up || key == Qt::Key_Down) &&
                                             (modifiers & Qt::AltModifier));
    // The drop-down opens on the entry the box stands on: given a reading
    // from a place, from its place, whatever entries were read before it.
    if (opens && placeReader_) {
        const std::int32_t id = pendingId_ != -1 ? pendingId_ : selectedId();
        if (id != -1 && (!read_ || !from_.isEmpty() || !ids_.contains(id)))
            startAt(id);
    }
    // Entries read from a key have no drop-down (it reads from the first),
    // and none read from a key or a place has an entry before the first
    // one held: the drop-down there, and a key that moves up from there or
    // from no entry, read from the first.
    const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
    int row = readToCurrent();
    if (!holdsFromFirst() && ((opens && !placed_) || row < 0 || (up && row == 0))) {
        read();
        row = combo_->currentIndex();
    }
    // The drop-down shows the entry with at most a page of them after it
    // (its view asks for more when it shows the last one read, as it
    // scrolls); a step down needs the entry after it.
    const int wanted = opens ? row + qMax(1, combo_->maxVisibleItems()) : up ? row : row + 1;
    while (!allRead_ && wanted >= texts_.size())
        readMore(opens ? int(wanted + 1 - texts_.size()) : FirstChunk);
}

// Reads on until the entry waiting to be selected is among those read.
// Read from a typed key, the entries before the key are not there to read
// on to: the selection waits for a reading from the first.
void OnDemandList::selectPending() {
    if (pendingId_ == -1 || !read_ || (!holdsFromFirst() && !ids_.contains(pendingId_)))
        return;
    // An entry the list lacks (deleted meanwhile) leaves the box on none.
    select(readOnTo(std::exchange(pendingId_, -1)));
}

int OnDemandList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(texts_.size());
}

QVariant OnDemandList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= texts_.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return texts_[index.row()];
    case Qt::UserRole:
        return int(ids_[index.row()]);
    default:
        return QVariant();
    }
}

bool OnDemandList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != combo_) {
        beforeDropDownMoves(watched, event);
        return false;
    }
    // A box going away (its focus given up) is a box no more.
    if (!qobject_cast<QComboBox*>(watched))
        return false;
    QLineEdit* edit = combo_->lineEdit();
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        if (edit) {
            // The keys that move the cursor along the text (End among them)
            // go to the text alone.
            if (movesAlongText(key))
                return false;
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete ||
                keyEvent->matches(QKeySequence::Paste) || keyEvent->matches(QKeySequence::Cut) ||
                keyEvent->matches(QKeySequence::Undo) || keyEvent->matches(QKeySequence::Redo)) {
                typedInto_ = true;
                return false;
            }
            // The box looks the text up among the entries.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                readForText(edit->text(), true);
                return false;
            }
            if (const QString typed = typedBy(keyEvent); !typed.isEmpty()) {
                typedInto_ = true;
                readForText(textAfter(edit, typed), false);
                return false;
            }
        }
        if (stepsThroughEntries(key)) {
            readForStep(key, keyEvent->modifiers());
            return false;
        }
        // A box only chosen from looks a typed letter up among all of its
        // entries. Other keys (Tab, Escape, a modifier held for the next
        // letter) need none of them.
        if (!edit && !typedBy(keyEvent).isEmpty())
            readAll();
        return false;
    }
    case QEvent::InputMethod: {
        const QString typed = static_cast<QInputMethodEvent*>(event)->commitString();
        if (edit && !typed.isEmpty()) {
            typedInto_ = true;
            readForText(textAfter(edit, typed), false);
        }
        return false;
    }
    case QEvent::Wheel:
        readAll();
        return false;
    case QEvent::FocusOut:
        return withoutLookUp(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // On the box's button (a click into its text goes to the text and
        // only places the cursor): the drop-down shows the first entries.
        read();
        return false;
    default:
        return false;
    }
}

// Left, the box looks its text up among the entries and chooses the one it
// names. Typed into, the entry is read first. Otherwise the text is the
// screen's own or that of the entry chosen, and needs no look-up.
bool OnDemandList::withoutLookUp(QEvent* event) {
    QLineEdit* edit = combo_->lineEdit();
    if (!edit || (allRead_ && !placed_))
        return false;
    if (typedInto_) {
        readForText(edit->text(), true);
        return false;
    }
    const QSignalBlocker blocker(edit);
    return static_cast<QObject*>(combo_)->event(event);
}

int OnDemandList::selectedId() const {
    const int row = combo_->currentIndex();
    return row >= 0 && row < ids_.size() ? ids_[row] : -1;
}

void OnDemandList::select(int row) {
    const QSignalBlocker blocker(combo_);
    const TextKept kept(combo_);
    combo_->setCurrentIndex(row);
    kept.restore();
}

} // namespace screenkit
