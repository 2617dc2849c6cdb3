// The entries of a drop-down list that are read the first time they are
// needed rather than when the screen opens: on a school of thousands a list
// of every family or every pupil takes longer to read than the rest of the
// screen. The list stands in for the combo box's model, so whatever asks the
// box for its entries (opening the drop-down, a key or typing in it, code
// that counts, finds or selects an entry) reads them first; until then
// nothing is read, and passing through the box chooses nothing. A list
// marked stale is read again the next time it is needed.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;

namespace screenkit {

class OnDemandList : public QAbstractListModel {
    Q_OBJECT
public:
    // Gives the entries in their order: each entry's text and the row id it
    // carries as its item data. A reader that fails reports the failure
    // itself; the entries it gave so far are kept.
    using Reader = std::function<void(QStringList& texts, QList<std::int32_t>& ids)>;

    // Becomes the model of combo; the entries stand unread.
    OnDemandList(QComboBox* combo, Reader reader);

    // The entries are read again when next needed. The box keeps its text
    // and shows no entry as selected.
    void markStale();
    bool isRead() const { return read_; }
    // Makes the entry carrying Id the box's selection without changing its
    // text: at once when the entries are read, else as soon as they are.
    // -1 drops a selection still to be made.
    void selectWhenRead(std::int32_t Id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void read();
    void detachCompleter();
    bool withoutLookUp(QEvent* event);
    void select(int row);
    void announce();

    QComboBox* combo_;
    Reader reader_;
    QStringList texts_;
    QList<std::int32_t> ids_;
    bool read_ = false;
    // While set, the box's own bookkeeping (a new model, the entries
    // dropped) sees the entries as they stand and reads nothing.
    bool quiet_ = false;
    bool reading_ = false;
    bool announcing_ = false;
    std::int32_t pendingId_ = -1;
};

} // namespace screenkit
