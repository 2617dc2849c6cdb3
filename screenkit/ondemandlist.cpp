#include "screenkit/ondemandlist.h"

#include "platform/db/engine.h"
#include "platform/ui/screen.h"

#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <utility>

namespace screenkit {

namespace {
// Enough for the drop-down's first view of the list (at most a few dozen
// entries), and within the rows a long recordset reads when it opens, so
// that the first view waits for no more; the view asks for the rest a
// chunk at a time as it scrolls.
constexpr int FirstChunk = 64;
constexpr int NextChunk = 2048;

// Keys an editable box hands to its text without looking at its entries.
bool movesAlongText(int key) {
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
}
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

OnDemandList::OnDemandList(QComboBox* combo, Reader reader)
    : QAbstractListModel(combo), combo_(combo), reader_(std::move(reader)) {
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        const QSignalBlocker blocker(combo_);
        const QString text = combo_->currentText();
        combo_->setModel(this);
        if (combo_->isEditable())
            combo_->setEditText(text);
        detachCompleter();
    }
    // Every entry is one line of text: the drop-down measures one and lays
    // out those it shows, rather than measuring every entry of a list of
    // thousands when it first opens.
    if (auto* view = qobject_cast<QListView*>(combo_->view()))
        view->setUniformItemSizes(true);
    // The box takes the keys and the focus for its text and hands them on,
    // so its events are the ones to watch. It reads the index it steps from
    // before it counts the entries: a key or the wheel reads them first, so
    // that a selection waiting for them is there to step from.
    combo_->installEventFilter(this);
}

void OnDemandList::markStale() {
    pendingId_ = -1;
    if (!read_)
        return;
    const QSignalBlocker blocker(combo_);
    const QString text = combo_->currentText();
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        detachCompleter();
        beginResetModel();
        texts_.clear();
        ids_.clear();
        step_ = nullptr;
        read_ = false;
        allRead_ = false;
        endResetModel();
    }
    combo_->setCurrentIndex(-1);
    if (combo_->isEditable())
        combo_->setEditText(text);
}

void OnDemandList::selectWhenRead(std::int32_t Id) {
    if (Id == -1 || !read_) {
        pendingId_ = Id;
        return;
    }
    pendingId_ = Id;
    selectPending();
}

void OnDemandList::readAll() {
    if (!read_)
        rowCount();
    if (allRead_)
        return;
    ui::setMousePointer(ui::MousePointer::Hourglass);
    while (!allRead_)
        readMore(NextChunk);
    ui::setMousePointer(ui::MousePointer::Default);
}

bool OnDemandList::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && read_ && !allRead_;
}

void OnDemandList::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        readMore(NextChunk);
}

QModelIndexList OnDemandList::match(const QModelIndex& start, int role, const QVariant& value,
                                    int hits, Qt::MatchFlags flags) const {
    // Qt searches through this const function, and a search is one of the
    // moments this list reads its entries, inserting and announcing rows:
    // a change of the list, hence the cast (as in rowCount).
    const_cast<OnDemandList*>(this)->readAll();
    // An index into an empty list made before the entries were read.
    const QModelIndex from = start.isValid() ? start : index(0, start.column());
    return QAbstractListModel::match(from, role, value, hits, flags);
}

void OnDemandList::readMore(int count) {
    if (allRead_)
        return;
    QStringList texts;
    QList<std::int32_t> ids;
    bool more = false;
    {
        const QScopedValueRollback<bool> reading(reading_, true);
        more = step_(texts, ids, count);
    }
    const qsizetype n = qMin(texts.size(), ids.size());
    if (n > 0) {
        beginInsertRows(QModelIndex(), int(texts_.size()), int(texts_.size() + n - 1));
        texts_.append(texts.mid(0, n));
        ids_.append(ids.mid(0, n));
        endInsertRows();
    }
    if (!more) {
        allRead_ = true;
        step_ = nullptr;
        attachCompleter();
    }
}

// The completer looks through every entry (it asks for all of them as
// soon as it has the list): it has them once all are read, as typing
// reads them first.
void OnDemandList::attachCompleter() {
    if (QCompleter* completer = combo_->completer(); completer && !completer->model())
        completer->setModel(this);
}

// Reads on until the entry waiting to be selected is among those read.
void OnDemandList::selectPending() {
    if (pendingId_ == -1 || !read_)
        return;
    int row = int(ids_.indexOf(pendingId_));
    while (row < 0 && !allRead_) {
        const qsizetype from = ids_.size();
        readMore(NextChunk);
        row = int(ids_.indexOf(pendingId_, from));
    }
    pendingId_ = -1;
    if (row >= 0)
        select(row);
}

int OnDemandList::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (!read_ && !quiet_ && !reading_)
        const_cast<OnDemandList*>(this)->read();
    return int(texts_.size());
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
    // A box going away (its focus given up) is a box no more.
    if (allRead_ || !qobject_cast<QComboBox*>(watched))
        return false;
    bool needed = false;
    bool all = false;
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The box lays out its drop-down again for a new font, counting
        // the entries: that is no need of them.
        if (!read_ && !quiet_) {
            const QScopedValueRollback<bool> quiet(quiet_, true);
            return static_cast<QObject*>(combo_)->event(event);
        }
        break;
    case QEvent::KeyPress: {
        // Every key the box takes reads them all (the box counts the
        // entries first, and typing looks among all of them); Tab only
        // moves on. In a box that is typed into, the keys that move the
        // cursor along its text (End among them) go to the text alone: the
        // box counts the entries before it hands such a key on, and that is
        // no need of them.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (combo_->isEditable() && movesAlongText(key)) {
            if (read_ || quiet_)
                return false;
            const QScopedValueRollback<bool> quiet(quiet_, true);
            return static_cast<QObject*>(combo_)->event(event);
        }
        needed = all = key != Qt::Key_Tab && key != Qt::Key_Backtab;
        break;
    }
    case QEvent::InputMethod:
    case QEvent::Wheel:
        needed = all = true;
        break;
    case QEvent::FocusOut:
        return withoutLookUp(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // On the box's button (a click into its text goes to the text and
        // only places the cursor): the drop-down shows the first entries.
        needed = true;
        break;
    default:
        break;
    }
    if (needed) {
        if (all)
            readAll();
        else
            rowCount();
        // The drop-down about to open is told here, before it shows.
        announce();
    }
    return false;
}

// Left, the box looks its text up among the entries and chooses the one it
// names. Not all read, nothing was typed into it (typing reads them all):
// the text is the screen's own or that of the entry chosen, and needs no
// look-up.
bool OnDemandList::withoutLookUp(QEvent* event) {
    QLineEdit* edit = combo_->lineEdit();
    if (!edit)
        return false;
    const QSignalBlocker blocker(edit);
    return static_cast<QObject*>(combo_)->event(event);
}

void OnDemandList::read() {
    {
        const QScopedValueRollback<bool> reading(reading_, true);
        QStringList texts;
        QList<std::int32_t> ids;
        step_ = reader_();
        const bool more = step_ && step_(texts, ids, FirstChunk);
        const qsizetype n = qMin(texts.size(), ids.size());
        texts.resize(n);
        ids.resize(n);
        texts_ = std::move(texts);
        ids_ = std::move(ids);
        read_ = true;
        if (!more) {
            allRead_ = true;
            step_ = nullptr;
        }
    }
    if (allRead_)
        attachCompleter();
    // Whatever looked at the list before (the drop-down's view) saw it
    // empty; it is told once the one that asked has its answer.
    if (!announcing_) {
        announcing_ = true;
        QMetaObject::invokeMethod(this, &OnDemandList::announce, Qt::QueuedConnection);
    }
    if (pendingId_ != -1) {
        // Asked for from within a count, the list grows without telling
        // its viewers; they are told once the count is answered.
        const QSignalBlocker blocker(this);
        selectPending();
    }
}

// The box's completer counts the entries whenever the box's text is set:
// it has them only once they are read. Typing reads them first.
void OnDemandList::detachCompleter() {
    if (QCompleter* completer = combo_->completer())
        completer->setModel(nullptr);
}

void OnDemandList::select(int row) {
    const QSignalBlocker blocker(combo_);
    const QString text = combo_->currentText();
    QLineEdit* edit = combo_->lineEdit();
    // The key that read the list has still to reach the text: it replaces
    // what the user selected there, or goes in where the cursor stood.
    const int start = edit ? edit->selectionStart() : -1;
    const int length = edit ? int(edit->selectedText().size()) : 0;
    const int cursor = edit ? edit->cursorPosition() : 0;
    combo_->setCurrentIndex(row);
    if (!edit)
        return;
    combo_->setEditText(text);
    if (start < 0)
        edit->setCursorPosition(cursor);
    else if (cursor == start)
        edit->setSelection(start + length, -length);
    else
        edit->setSelection(start, length);
}

void OnDemandList::announce() {
    if (!announcing_)
        return;
    announcing_ = false;
    // Marked stale since, the list has told its viewers already.
    if (!read_)
        return;
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

} // namespace screenkit
