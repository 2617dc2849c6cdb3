// The entries of a drop-down list that are read the first time they are
// needed rather than when the screen opens: on a school of thousands a list
// of every family or every pupil takes longer to read than the rest of the
// screen. The list stands in for the combo box's model, so whatever asks the
// box for its entries (opening the drop-down, a key or typing in it, code
// that counts, finds or selects an entry) reads them first; until then
// nothing is read, and passing through the box chooses nothing. A list
// marked stale is read again the next time it is needed.
//
// The entries are read a chunk at a time: the drop-down opening reads the
// first ones, and its view asks for more as it scrolls down to them. A key,
// typing, a search (the box's findText and findData) or a selection still
// to be made reads as far as it needs; code that walks every entry calls
// readAll first.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class QComboBox;

namespace db {
class Recordset;
}

namespace screenkit {

class OnDemandList : public QAbstractListModel {
    Q_OBJECT
public:
    // Appends up to `count` further entries in their order, each entry's
    // text and the row id it carries as its item data, and says whether
    // any remain. A step that fails reports the failure itself and says
    // none remain; the entries it gave so far are kept.
    using Step = std::function<bool(QStringList& texts, QList<std::int32_t>& ids, int count)>;
    // Starts a reading of the entries from the first: the steps that give
    // them.
    using Reader = std::function<Step()>;
    // The steps over a recordset from its first row: `take` appends the
    // entry of the current row (or none); `fail` reports a failure.
    static Step
    stepsOver(std::shared_ptr<db::Recordset> rows,
              std::function<void(db::Recordset&, QStringList&, QList<std::int32_t>&)> take,
              std::function<void(const std::exception&)> fail);

    // Becomes the model of combo; the entries stand unread.
    OnDemandList(QComboBox* combo, Reader reader);

    // The entries are read again when next needed. The box keeps its text
    // and shows no entry as selected.
    void markStale();
    bool isRead() const { return read_; }
    // Reads every entry still unread.
    void readAll();
    // Makes the entry carrying Id the box's selection without changing its
    // text: at once when the entries are read, else as soon as they are.
    // -1 drops a selection still to be made.
    void selectWhenRead(std::int32_t Id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // A search looks through every entry.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void read();
    // Reads up to count further entries, telling the viewers.
    void readMore(int count);
    void selectPending();
    void detachCompleter();
    void attachCompleter();
    bool withoutLookUp(QEvent* event);
    void select(int row);
    void announce();

    QComboBox* combo_;
    Reader reader_;
    QStringList texts_;
    QList<std::int32_t> ids_;
    Step step_;
    bool read_ = false;
    bool allRead_ = false;
    // While set, the box's own bookkeeping (a new model, the entries
    // dropped) sees the entries as they stand and reads nothing.
    bool quiet_ = false;
    bool reading_ = false;
    bool announcing_ = false;
    std::int32_t pendingId_ = -1;
};

} // namespace screenkit
