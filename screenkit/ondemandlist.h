// The entries of a drop-down list that are read the first time they are
// needed rather than when the screen opens: on a school of thousands a list
// of every family or every pupil takes longer to read than the rest of the
// screen. The list stands in for the combo box's model; until it is needed
// nothing is read, and passing through the box chooses nothing. A list
// marked stale is read again the next time it is needed.
//
// Reading changes the list (its viewers are told of the entries it gains),
// so it is done by the list's own non-const functions before anything looks
// at the entries, never from within a count or a search: the box's events
// that need the entries (a key, typing, the wheel, a click that opens the
// drop-down, leaving the box after typing) read them first, and code that
// counts, finds or selects entries calls read, readAll, rowOf or
// selectWhenRead first. The box's count and search answer from what is read.
//
// The entries are read a chunk at a time: the drop-down opening reads the
// first ones, and its view asks for more as it scrolls down to them. A key
// that steps through the entries reads from the entry the box stands on as
// far as the entry it moves to (End: to the last); F4 as far as the
// drop-down shows past it. In a list given a reading from an entry's place
// (readFromPlace), F4 reads from the place of the entry the box stands on
// rather than from the first; the entries above it are read from the first
// when the open drop-down moves up to them. Typed text, in a list
// given a reading from a key (readFromKey), reads from where the entries it
// can match begin and only as far as they go; the list then holds the
// entries from there on, and is read again from the first when something
// needs those before them.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class QAbstractItemView;
class QComboBox;

namespace db {
class Database;
class Recordset;
} // namespace db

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
    // Starts a reading of the entries from the first whose text, in the
    // list's order, comes at or after the key given (see keyOf).
    using KeyReader = std::function<Step(const QString& key)>;
    // Starts a reading of the entries from the place of the entry carrying
    // Id: the entries in the list's order from one at or before it, no
    // further before it than the entries of its own name, so that it comes
    // within the first few dozen.
    using PlaceReader = std::function<Step(std::int32_t Id)>;
    // The steps over a recordset from its first row: `take` appends the
    // entry of the current row (or none); `fail` reports a failure.
    static Step
    stepsOver(std::shared_ptr<db::Recordset> rows,
              std::function<void(db::Recordset&, QStringList&, QList<std::int32_t>&)> take,
              std::function<void(const std::exception&)> fail);

    // The rows of a statement read from a typed key: its text parameter
    // par_From holds the key, a bound value whatever the user typed.
    static std::unique_ptr<db::Recordset> rowsFromKey(db::Database& database, const QString& sql,
                                                      const QString& key);
    // The rows of a statement read from an entry's place: its long
    // parameter par_Id holds the entry's id.
    static std::unique_ptr<db::Recordset> rowsFromPlace(db::Database& database, const QString& sql,
                                                        std::int32_t Id);

    // The key typed text is read from: its leading plain letters and
    // digits. An entry the box can complete the text to (its text starts
    // with the typed text, ignoring case) starts with the key; in a list
    // ordered by its text without regard to case, such entries come
    // together, from the first at or after the key. Beyond plain letters
    // and digits a character's case or accent may place a text elsewhere in
    // that order, so the key stops before them. Empty: the entries can lie
    // anywhere.
    static QString keyOf(const QString& typed);

    // Becomes the model of combo; the entries stand unread.
    OnDemandList(QComboBox* combo, Reader reader);

    // Typed text then reads from its key rather than from the first entry.
    // The reader's entries are ordered as the full list's, by a text
    // each entry's own text starts with.
    void readFromKey(KeyReader reader);
    // F4 then reads from the place of the entry the box stands on.
    void readFromPlace(PlaceReader reader);

    // The entries are read again when next needed. The box keeps its text
    // and shows no entry as selected.
    void markStale();
    bool isRead() const { return read_; }
    // Reads the first entries unless the list holds them (a list holding
    // them from a typed key on is read again from the first, its selection
    // kept).
    void read();
    // Reads every entry still unread.
    void readAll();
    // The row of the entry carrying Id, read as far as it (-1: none).
    int rowOf(std::int32_t Id);
    // The row of the first entry whose text is Text, letter case aside (as
    // toUpper has it), read as far as the entries that can be it (-1:
    // none).
    int rowOfText(const QString& Text);
    // Makes the entry carrying Id the box's selection without changing its
    // text: at once when it is among the entries read, else as soon as the
    // entries are next read (the box meanwhile stands on no entry). -1 drops
    // a selection still to be made.
    void selectWhenRead(std::int32_t Id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts reading again from the key (empty: the first), the entries
    // read so far dropped; the box keeps its text and its selection.
    void startFrom(const QString& key);
    // Starts reading again from the place of the entry carrying Id, the
    // entries read so far dropped, and selects it; from the first when the
    // place's first entries lack it.
    void startAt(std::int32_t Id);
    void holdFirst(QStringList texts, QList<std::int32_t> ids, Step rest, const QString& key,
                   bool placed);
    // The entries before those read from a place, read from the first and
    // put before them, the open drop-down showing the same entries.
    void readAbove();
    // Puts the drop-down's view at its top before the entries are read
    // again.
    void viewFromTop();
    // Whether the entries held begin at the first.
    bool holdsFromFirst() const { return from_.isEmpty() && !placed_; }
    // A key, the wheel or the scroll bar of the open drop-down: reads the
    // entries above those read from a place when it may move up to them.
    void beforeDropDownMoves(QObject* watched, QEvent* event);
    // Reads up to count further entries, telling the viewers.
    void readMore(int count);
    // Reads from the key of Text as far as the first entry the text
    // matches: one it starts (or, Whole, one it is), ignoring case.
    void readForText(const QString& Text, bool Whole);
    // Reads the entry the box stands on (its selection, or the one waiting
    // to be made) and gives its row (-1: none).
    int readToCurrent();
    // Reads what a key that steps through the entries (or opens the
    // drop-down) moves through, from the entry the box stands on.
    void readForStep(int key, Qt::KeyboardModifiers modifiers);
    // Reads on from the entries read until the one carrying Id is among
    // them; its row, or -1 when the rest of the list lacks it.
    int readOnTo(std::int32_t Id);
    void selectPending();
    void fitCompleter();
    void detachCompleter();
    bool withoutLookUp(QEvent* event);
    void select(int row);
    int selectedId() const;

    QComboBox* combo_;
    Reader reader_;
    KeyReader keyReader_;
    PlaceReader placeReader_;
    // The drop-down's view, watched for moves up (null once gone).
    QPointer<QAbstractItemView> view_;
    QStringList texts_;
    QList<std::int32_t> ids_;
    Step step_;
    bool read_ = false;
    bool allRead_ = false;
    // The key the entries read begin at; empty when they begin at the first.
    QString from_;
    // The entries read begin at an entry's place rather than the first.
    bool placed_ = false;
    // Typed into since the list was last marked stale: leaving the box
    // looks its text up among the entries.
    bool typedInto_ = false;
    std::int32_t pendingId_ = -1;
};

} // namespace screenkit
