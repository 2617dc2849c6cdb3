// The pupil screen's lists and browsing: the pending-change check every
// move makes, the list of every pupil and of every family (read when first
// needed), the course list, and choosing a pupil or a family from them.
#include "people/frm_Pupil.h"

#include "datastore/Global_DB_Handling.h"
#include "datastore/Query_Definitions.h"
#include "people/pupilrules.h"
#include "platform/ui/colours.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "screenkit/ondemandlist.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString ListModule = QStringLiteral("fPupils");

using people::blank;

} // namespace

bool frm_Pupil::Check_Changes_Pending() {
    // Leaving the box being edited runs its leave and validation handlers;
    // queued events then run once so that whatever they started has finished.
    // A button has no such handlers: with the focus on one (the move buttons,
    // Update itself) there is nothing to wait for, and running the queue
    // would only repaint the pupil about to be replaced.
    QWidget* left = QApplication::focusWidget();
    cmd_Update->setFocus(Qt::OtherFocusReason);
    if (left && !qobject_cast<QAbstractButton*>(left))
        ui::doEvents();
    return Pupil_Changed || Family_Changed || Sizes_Changed || anyCourseTicked();
}

// Asked on every move; the list holds every course of the school.
bool frm_Pupil::anyCourseTicked() {
    if (!courseTicked_) {
        courseTicked_ = false;
        for (int i = 0; i < lst_Courses_Added->count() && !*courseTicked_; ++i)
            courseTicked_ = lst_Courses_Added->item(i)->checkState() == Qt::Checked;
    }
    return *courseTicked_;
}

void frm_Pupil::Setup_Navig_List(int& Index) {
    // The list is read when next needed: opening the screen needs no more
    // than the pupil it shows.
    Index = -1;
    navigationList_->markStale();
    cmb_Navigation->setCurrentIndex(-1);
    cmb_Navigation->clearEditText();
    // No display name is empty, so an empty name needs no look at the list.
    if (Selected_Pupil_Name.isEmpty())
        return;
    navigationList_->readAll();
    for (int i = cmb_Navigation->count() - 1; i >= 0 && Index < 0; --i)
        if (cmb_Navigation->itemText(i) == Selected_Pupil_Name)
            Index = i;
}

screenkit::OnDemandList::Step frm_Pupil::readNavigationList(const QString& FamilyFrom,
                                                            std::int32_t At) {
    // The list shows a name and carries an id: it reads those columns alone
    // rather than stepping a copy of the record source, whose every column
    // of every pupil would be read for them. Like any long recordset it
    // reads its first rows when it opens and the rest as the list asks for
    // them.
    std::shared_ptr<db::Recordset> rows;
    try {
        if (At != -1)
            rows = screenkit::OnDemandList::rowsFromPlace(
                *DB_Database, QString::fromUtf8(datastore::pupilNamesFromPlaceStatement()), At);
        else
            rows =
                FamilyFrom.isEmpty()
                    ? DB_Database->openRecordset(
                          QString::fromUtf8(datastore::pupilNamesStatement()),
                          db::RecordsetType::Snapshot)
                    : screenkit::OnDemandList::rowsFromKey(
                          *DB_Database, QString::fromUtf8(datastore::pupilNamesFromKeyStatement()),
                          FamilyFrom);
        // A save or delete here need not read the rest first: the list is
        // read again after it, and what is still unread is read as the file
        // then stands.
        rows->followWrites(QStringLiteral("Pupil_id"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Navig_List"), true);
        rows.reset();
    }
    return screenkit::OnDemandList::stepsOver(
        std::move(rows),
        [this](db::Recordset& row, QStringList& names, QList<std::int32_t>& ids) {
            names << Make_Display_Name(&row, false);
            ids << row.field(0).toLong();
        },
        [this](const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_Navig_List"), true);
        });
}

void frm_Pupil::Move_Selected_Navigation(std::int32_t PupilId) {
    try {
        const QString criterion = QStringLiteral("Pupil_id = ") + QString::number(PupilId);
        if (data_Navigation->isEmpty()) {
            Glob_Handle_Error(Err_Program_Detected,
                              QStringLiteral("Unexpected error - pupil names are out of date"), 64,
                              ListModule, QStringLiteral("Move_Selected_Navigation"));
            return;
        }
        std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
        const bool found = copy->findFirst(criterion);
        copy->close();
        if (!found) {
            Glob_Handle_Error(
                Err_Program_Detected,
                QStringLiteral("Unexpected error - selected pupil name could not be found"), 64,
                ListModule, QStringLiteral("Move_Selected_Navigation"));
            return;
        }
        data_Navigation->findFirst(criterion);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Move_Selected_Navigation"), true);
    }
}

void frm_Pupil::Setup_Family_List() {
    // Read when next needed (a family chosen, typed or looked up): a family
    // stored or added in between is then in it.
    familyList_->markStale();
    cmb_Family_Names->setCurrentIndex(-1);
    cmb_Family_Names->clearEditText();
}

screenkit::OnDemandList::Step frm_Pupil::readFamilyList(const QString& FamilyFrom,
                                                        std::int32_t At) {
    std::shared_ptr<db::Recordset> rs;
    try {
        if (At != -1)
            rs = screenkit::OnDemandList::rowsFromPlace(
                *DB_Database, QString::fromUtf8(datastore::familyNamesFromPlaceStatement()), At);
        else
            rs = FamilyFrom.isEmpty()
                     ? DB_Database->queryDef(QStringLiteral("Qry_Select_Family_Details"))
                           .openRecordset(db::RecordsetType::Dynaset)
                     : screenkit::OnDemandList::rowsFromKey(
                           *DB_Database,
                           QString::fromUtf8(datastore::familyNamesFromKeyStatement()), FamilyFrom);
        // As the pupils' list: it is read again after a family is stored.
        rs->followWrites(QStringLiteral("Family_id"));
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Setup_Family_List"), true);
        rs.reset();
    }
    return screenkit::OnDemandList::stepsOver(
        std::move(rs),
        [](db::Recordset& row, QStringList& names, QList<std::int32_t>& ids) {
            names << row.field(QStringLiteral("Family_Name")).toString();
            ids << row.field(QStringLiteral("Family_id")).toLong();
        },
        [this](const std::exception& e) {
            reportUnexpected(e, QStringLiteral("Setup_Family_List"), true);
        });
}

void frm_Pupil::Setup_Course_List() {
    try {
        lst_Courses_Added->clear();
        QString query = Glob_Settings.Course_Order_Qry;
        if (query.isEmpty())
            query = QStringLiteral("Qry_Order_Courses_Title");
        std::unique_ptr<db::Recordset> rs =
            DB_Database->queryDef(query).openRecordset(db::RecordsetType::Dynaset);
        if (!rs->eof()) {
            ui::setMousePointer(ui::MousePointer::Hourglass);
            while (!rs->eof()) {
                auto* item = new QListWidgetItem(
                    rs->field(QStringLiteral("Course_Title")).toString(), lst_Courses_Added);
                item->setData(Qt::UserRole, rs->field(QStringLiteral("Course_id")).toLong());
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
                rs->moveNext();
            }
            ui::setMousePointer(ui::MousePointer::Default);
        }
        rs->close();
    } catch (const std::exception& e) {
        ui::setMousePointer(ui::MousePointer::Default);
        reportUnexpected(e, QStringLiteral("Setup_Course_List"), true);
    }
}

void frm_Pupil::selectNavigationEntry(int Index) {
    cmb_Navigation->setCurrentIndex(Index);
    cmb_Navigation_Click();
}

void frm_Pupil::selectFamilyEntry(int Index) {
    cmb_Family_Names->setCurrentIndex(Index);
    cmb_Family_Names_Click();
}

void frm_Pupil::Refresh_Navigation(std::int32_t PupilId) {
    // The record source is read again from its first rows and the names
    // list when next needed, its entry for the pupil then selected: a name
    // stored moves its pupil in the list, a pupil deleted leaves it, and
    // nothing that did not change is read for it now.
    data_Navigation->requery();
    navigationList_->markStale();
    cmb_Navigation->setCurrentIndex(-1);
    cmb_Navigation->clearEditText();
    std::int32_t pupil = -1;
    if (PupilId != -1) {
        // The pupil may have gone meanwhile (another user deleted her).
        std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
        if (copy->findFirst(QStringLiteral("Pupil_id = ") + QString::number(PupilId)))
            pupil = PupilId;
        copy->close();
    }
    if (pupil == -1) {
        data_Navigation->updateControls();
        return;
    }
    navigationList_->selectWhenRead(pupil);
    choosePupil(pupil);
}

void frm_Pupil::Activate_Extra() {
    showTab(0);
    Selected_Pupil_Name.clear();
    txt_Pupil_id->clear();
    txt_Family_id->clear();
    Pupil_Changed = Family_Changed = Sizes_Changed = Setting_Gender = false;
    familyLeft_.clear();
    familyRenamed_.clear();
    Setup_Family_List();
    Setup_Course_List();
    Setup_Sizes();
}

void frm_Pupil::Setup_List() {
    int index = -1;
    Setup_Navig_List(index);
}

void frm_Pupil::Show_First_Record() {
    // The entry to select is found in the record source the list is read
    // from (same rows, same order), so opening does not read the list.
    std::int32_t pupil = -1;
    try {
        std::unique_ptr<db::Recordset> copy = data_Navigation->clone();
        const bool found =
            Glob_Pupil_Id != -1
                ? copy->findFirst(QStringLiteral("Pupil_id = ") + QString::number(Glob_Pupil_Id))
                : (copy->moveFirst(), !copy->eof());
        if (found)
            pupil = copy->field(QStringLiteral("Pupil_id")).toLong();
        copy->close();
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("Move_Selected_Navigation"), true);
        return;
    }
    if (pupil == -1) {
        // The pupil handed over is gone: the screen stays on the row it
        // shows, whose ids the activation emptied.
        data_Navigation->updateControls();
        return;
    }
    navigationList_->selectWhenRead(pupil);
    choosePupil(pupil);
}

void frm_Pupil::cmb_Navigation_Click() {
    const int index = cmb_Navigation->currentIndex();
    if (index < 0)
        return;
    choosePupil(cmb_Navigation->itemData(index).toInt());
}

void frm_Pupil::choosePupil(std::int32_t PupilId) {
    try {
        if (data_Navigation->isEmpty())
            return;
        if (Check_Changes_Pending()) {
            ui::messageBox(QStringLiteral("Cannot move - there are outstanding changes."), 0);
            navigationList_->selectWhenRead(-1);
            cmb_Navigation->setCurrentIndex(-1);
            if (data_Navigation->hasCurrentRow() && !blank(txt_Pupil_id->text()))
                cmb_Navigation->setEditText(Make_Display_Name(data_Navigation->recordset(), false));
            return;
        }
        Move_Selected_Navigation(PupilId);
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmb_Navigation_Click"));
    }
}

void frm_Pupil::cmb_Family_Names_Click() {
    try {
        const int index = cmb_Family_Names->currentIndex();
        if (index < 0)
            return;
        if (Family_Changed) {
            ui::messageBox(QStringLiteral("There are outstanding changes to the family."), 0);
            return;
        }
        const std::int32_t chosen = cmb_Family_Names->itemData(index).toInt();
        Display_Family(chosen);
        const db::Value current = data_Navigation->hasCurrentRow()
                                      ? data_Navigation->field(QStringLiteral("Pupil_Family_id"))
                                      : db::Value();
        if (current.isNull() || current.toLong() != idOf(txt_Family_id)) {
            Pupil_Changed = true;
            txt_Family_id->setText(QString::number(chosen));
            ui::setBackColour(txt_Family_Name, ChangedColour);
        }
    } catch (const std::exception& e) {
        reportUnexpected(e, QStringLiteral("cmb_Family_Names_Click"));
    }
}
