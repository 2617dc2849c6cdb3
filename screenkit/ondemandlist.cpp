#include "screenkit/ondemandlist.h"

#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <utility>

namespace screenkit {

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
        read_ = false;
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
    select(int(ids_.indexOf(Id)));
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
    Q_UNUSED(watched);
    if (read_)
        return false;
    bool needed = false;
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The box lays out its drop-down again for a new font, counting
        // the entries: that is no need of them.
        if (!quiet_) {
            const QScopedValueRollback<bool> quiet(quiet_, true);
            return static_cast<QObject*>(combo_)->event(event);
        }
        break;
    case QEvent::KeyPress: {
        // Every key the box takes reads them (the box counts the entries
        // first); Tab only moves on.
        const int key = static_cast<QKeyEvent*>(event)->key();
        needed = key != Qt::Key_Tab && key != Qt::Key_Backtab;
        break;
    }
    case QEvent::InputMethod:
        needed = true;
        break;
    case QEvent::FocusOut:
        return withoutLookUp(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // On the box's button (a click into its text goes to the text and
        // only places the cursor).
        needed = true;
        break;
    default:
        break;
    }
    if (needed) {
        rowCount();
        // The drop-down about to open is told here, before it shows.
        announce();
    }
    return false;
}

// Left, the box looks its text up among the entries and chooses the one it
// names. Unread, nothing was typed into it: the text is the
// screen's own, no choice of the user's, and needs no look-up.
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
        reader_(texts, ids);
        const qsizetype n = qMin(texts.size(), ids.size());
        texts.resize(n);
        ids.resize(n);
        texts_ = std::move(texts);
        ids_ = std::move(ids);
        read_ = true;
    }
    if (QCompleter* completer = combo_->completer(); completer && !completer->model())
        completer->setModel(this);
    // Whatever looked at the list before (the drop-down's view) saw it
    // empty; it is told once the one that asked has its answer.
    if (!announcing_) {
        announcing_ = true;
        QMetaObject::invokeMethod(this, &OnDemandList::announce, Qt::QueuedConnection);
    }
    if (pendingId_ != -1) {
        const int row = int(ids_.indexOf(pendingId_));
        pendingId_ = -1;
        if (row >= 0)
            select(row);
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
