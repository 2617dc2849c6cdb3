// The bound record source: the control behind every `data_...` name. It holds
// one recordset of the open database (a table, a stored query or SQL text, or
// a recordset handed to it), keeps a current row, fills the controls bound to
// it by column name and writes them back on request, and tells its screen
// about moves (Reposition), the row about to be left (Validate) and errors
// met in its own work (Error).
//
// Calls made by code on the record source raise db::EngineError to the
// caller, whose error trap reports it; the Error signal is for failures in
// the control's own automatic work (filling bound controls, saving on a move
// that Validate allowed).
//
// The recordset is opened on the very database object of the program (not a
// connection of its own), so whatever it stores belongs to the workspace's
// open transaction, if any.
#pragma once

#include "platform/db/engine.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace data {

// RecordsetType property values.
enum RecordsetTypeValue : int {
    vbRSTypeTable = 0,
    vbRSTypeDynaset = 1,
    vbRSTypeSnapShot = 2,
};

// Options property bits the screens pass (kept; the engine always reports
// other users' changes on update and keeps updates consistent).
enum RecordSourceOption : int {
    dbConsistent = 32,
    dbSeeChanges = 512,
};

// Edit modes (EditMode).
enum EditModeValue : int {
    dbEditNone = 0,
    dbEditInProgress = 1,
    dbEditAdd = 2,
};

// The Action of the Validate event; a handler sets it to vbDataActionCancel
// to keep the record source where it is.
enum ValidateAction : int {
    vbDataActionCancel = 0,
    vbDataActionMoveFirst = 1,
    vbDataActionMovePrevious = 2,
    vbDataActionMoveNext = 3,
    vbDataActionMoveLast = 4,
    vbDataActionAddNew = 5,
    vbDataActionUpdate = 6,
    vbDataActionDelete = 7,
    vbDataActionFind = 8,
    vbDataActionBookmark = 9,
    vbDataActionClose = 10,
    vbDataActionUnload = 11,
};

// The Response of the Error events: display the control's own message box
// (the default) or carry on silently.
enum DataErrResponse : int {
    vbDataErrContinue = 0,
    vbDataErrDisplay = 1,
};

// Finds the open database object for a DatabaseName. The frame's screen
// registry (frame/screenregistry.cpp) installs one when the program starts,
// with the first screen registered, that answers the data store's one open
// database; without a locator (or when it answers nullptr) Refresh fails
// with error 3024.
using DatabaseLocator = std::function<db::Database*(const QString& path)>;
void setDatabaseLocator(DatabaseLocator locator);
db::Database* locateDatabase(const QString& path);

// A data error of a record source or a grid: the screen's Error handler is
// asked first (through error, with the response vbDataErrDisplay) and may
// answer vbDataErrContinue when it has told the user itself; otherwise the
// description is shown.
void raiseDataError(int number, const QString& description,
                    const std::function<void(int number, int* response)>& error);

// The changed mark of a bound control: cleared when the record source fills
// the control from a row, set by any other change of its content, typed or
// written by code.
bool isDataChanged(const QWidget* control);
void setDataChanged(QWidget* control, bool changed);

// A value as a bound control or a grid cell shows it, with an optional
// format: for dates the program's format codes ("dd mmm yyyy", "hh:nn
// ampm"), for numbers "0", "0.00", "#,##0.00", "Fixed", "Standard",
// "Currency", "Percent", "General Number" (the number's own digits in the
// locale's notation, without group separators). "Currency" keeps the
// decimals the value holds beyond two (up to a money value's four), so that
// it reads back as the same amount. Null gives empty text.
QString formatValue(const db::Value& value, const QString& format = QString());
// Text typed into a bound control turned into a value for a column of the
// given type: empty text is Null; numbers and dates are read as the user's
// locale writes them (a number by the one reader of typed numbers,
// ui::readTypedNumber, with the locale's currency symbol as well);
// text that cannot be read is passed on as text so the
// engine refuses it with its own error (13).
db::Value valueFromText(const QString& text, db::DataType type);

class RecordSource : public QObject {
    Q_OBJECT
public:
    // The name is the control's own ("data_Families"); it becomes objectName.
    explicit RecordSource(const QString& name, QObject* parent = nullptr);
    ~RecordSource() override;

    // --- Properties (take effect at the next refresh) -----------------------
    void setDatabaseName(const QString& path);
    QString databaseName() const { return databaseName_; }
    // Table name, stored query name or SQL text in the engine's dialect.
    void setRecordSource(const QString& source);
    QString recordSource() const { return source_; }
    void setRecordsetType(int type); // vbRSTypeTable, vbRSTypeDynaset, vbRSTypeSnapShot
    int recordsetType() const { return type_; }
    void setReadOnly(bool readOnly);
    bool readOnly() const { return readOnly_; }
    void setOptions(int options) { options_ = options; }
    int options() const { return options_; }

    // --- The recordset ---------------------------------------------------------
    // Opens the record source afresh from the properties, stands on its first
    // row, fills the bound controls and signals Reposition. An empty record
    // source closes the recordset and empties the controls.
    void refresh();
    // Takes over a recordset opened by code (a stored query with parameters,
    // a sorted copy); it stands on its first row. nullptr closes.
    void setRecordset(std::unique_ptr<db::Recordset> recordset);
    // The recordset itself, for reading; nullptr when none is open. Moves and
    // edits should go through the record source so its controls follow.
    db::Recordset* recordset() const { return rs_.get(); }
    bool isOpen() const { return rs_ != nullptr; }
    // Closes the recordset (its screen unloads), dropping a pending edit;
    // the controls keep their text.
    void close();

    // --- Position ----------------------------------------------------------------
    // Without a recordset both are true.
    bool bof() const;
    bool eof() const;
    // A row is current (neither before the first nor after the last).
    bool hasCurrentRow() const;
    // No rows at all: before the first and after the last at once.
    bool isEmpty() const { return bof() && eof(); }
    long long recordCount() const;
    long long absolutePosition() const;

    // Each move first signals Validate (a cancelled Action keeps the row;
    // Save, true by default when a bound control changed, stores the bound
    // controls first; otherwise a pending edit is dropped), then moves, fills
    // the controls and signals Reposition.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    QByteArray bookmark() const;
    void setBookmark(const QByteArray& bookmark);
    // The row last added or changed through this record source (empty if
    // none); a bookmark of this record source and of its clones.
    QByteArray lastModified() const;
    // Criterion in the engine's dialect over the recordset's fields; on a
    // match the record source moves there (as a move), else it stays and
    // noMatch() is true.
    bool findFirst(const QString& criterion);
    bool findNext(const QString& criterion);
    bool findLast(const QString& criterion);
    bool findPrevious(const QString& criterion);
    bool noMatch() const;
    // Reads the rows again; stands on the first.
    void requery();
    // A second cursor over the same rows, for walking without moving this
    // record source. The caller owns and closes it.
    std::unique_ptr<db::Recordset> clone() const;

    // A field of the current row (or of the row being edited).
    db::Value field(const QString& name) const;
    bool updatable() const;

    // --- Editing ---------------------------------------------------------------
    int editMode() const;
    // Starts a new empty row: the controls show it, unchanged.
    void addNew();
    void edit();
    // Writes every changed bound control into the pending row (starting an
    // edit of the current row when none is pending) and stores it. On
    // failure the edit stays pending with its controls still marked.
    void updateRecord();
    // updateRecord in its two steps: the row stored (a failure stores
    // nothing), then the stored row shown in the controls, which reads the
    // file again and can fail although the row is stored.
    void storeRecord();
    void showStoredRecord();
    // Stores the pending row as it is (no control is read).
    void update();
    // Drops the pending row; after a dropped addition the row that was
    // current before AddNew is current again. The controls are not refilled
    // (call updateControls).
    void cancelUpdate();
    // Deletes the current row; no row is current until the next move.
    void deleteRecord();

    // --- Bound controls ------------------------------------------------------
    // Binds a text box (QLineEdit, QPlainTextEdit), a check box or a label to
    // a column (matched without regard to case), with an optional display
    // format. The control is filled at once when a row is current.
    void bind(QWidget* control, const QString& dataField, const QString& format = QString());
    void unbind(QWidget* control);
    QList<QWidget*> boundControls() const;
    QString dataField(const QWidget* control) const;
    // Fills every bound control from the current row (empty without one) and
    // clears their changed marks.
    void updateControls();
    // Whether any bound control carries its changed mark.
    bool dataChanged() const;
    // True while the record source itself writes its bound controls (a
    // control's change handler tells a fill from an edit by it).
    bool isFilling() const { return filling_; }

    // Reports an error met by this control or a grid over it: signals Error
    // and shows the error's own message unless the handler answered
    // vbDataErrContinue.
    void raiseError(int number, const QString& description);

signals:
    // The record source arrived on a row (or on none); the controls show it.
    void Reposition();
    // About to leave the current row (Action, see ValidateAction; Save).
    void Validate(int* Action, bool* Save);
    // An error of the control's own work (DataErr the engine's number;
    // Response, see DataErrResponse).
    void Error(int DataErr, int* Response);
    // The rows changed: reset is true after refresh, requery and a new
    // recordset, false after a row was stored or deleted. Grids rebuild.
    void rowsChanged(bool reset);
    // The rows are about to be read again or replaced (refresh, requery, a
    // new recordset, close): a grid writes its pending row edit first.
    void rowsAboutToChange();

private:
    struct Binding {
        QPointer<QWidget> control;
        QString field;
        QString format;
        QString lastText;
    };

    db::Recordset& rs() const; // error 3420 when none is open
    bool leaveRow(int action);
    void moveTo(int action, void (db::Recordset::*move)());
    bool find(const QString& criterion, bool (db::Recordset::*find)(const QString&));
    void arrived();
    void fillControl(Binding& b, const db::Value& value);
    QString controlText(const QWidget* control) const;
    void writeControls();
    void clearMarks();
    void setRecordsetInternal(std::unique_ptr<db::Recordset> rs);

    QString databaseName_;
    QString source_;
    int type_ = vbRSTypeDynaset;
    bool readOnly_ = false;
    int options_ = 0;

    std::unique_ptr<db::Recordset> rs_;
    QByteArray beforeAddNew_;
    std::vector<Binding> bindings_;
    bool filling_ = false;
    bool deleted_ = false; // the current row was deleted; no row until a move
};

// A snapshot source that only reads: the lists the work screens choose from.
RecordSource* readOnlySource(const QString& name, QObject* parent);
// The same from the literal name a screen's layout code holds.
inline RecordSource* readOnlySource(const char* name, QObject* parent) {
    return readOnlySource(QString::fromLatin1(name), parent);
}

} // namespace data
