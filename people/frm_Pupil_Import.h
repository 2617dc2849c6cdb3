// The pupil import: reads a pupil import file (people/pupilimportfile.h)
// and stores every record with its family, each in a transaction of its own.
// A pupil already held (same first name in a family of the same name) has
// its non-blank values written over the stored ones, and so has its family;
// any other pupil is added under the family of the same name and first
// address line, which is made when there is none.
#pragma once

#include "people/pupilimportfile.h"
#include "platform/db/engine.h"
#include "platform/ui/screen.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frm_Pupil_Import : public ui::Screen {
    Q_OBJECT
public:
    frm_Pupil_Import();
    ~frm_Pupil_Import() override;

    static constexpr int Values = people::PupilImportFile::ValuesPerRecord;
    static constexpr std::int32_t HelpContextId = 1520;

    // A text value of a record, the column it goes into and the name the
    // screen gives it.
    struct TextField {
        int position;
        const char* table;
        const char* column;
        const char* name;
    };

    // --- Screen state --------------------------------------------------------
    std::array<QString, Values + 1> Value; // positions 1 to 27; [0] unused
    std::int32_t Import_Record_Number = 0;
    bool Import_Cancelled = false;
    bool Header_Record = false;
    bool Import_Processing = false;

    // --- Procedures (public so tests drive them as the handlers do) ----------
    void Report_Import_Error(const QString& Message);
    void Import_Record();
    bool Validate_Family();
    bool Validate_Pupil();
    bool Does_Pupil_Already_Exist(std::int32_t& FamilyId, std::int32_t& PupilId, bool& Found);
    bool Add_New_Family(std::int32_t& FamilyId);
    bool Update_Old_Family(std::int32_t FamilyId);
    bool Add_New_Pupil(std::int32_t FamilyId);
    bool Update_Old_Pupil(std::int32_t PupilId);
    void Show_Record();
    void Show_Details(bool Visible);

    void cmd_Select_Click();
    void cmd_Add_Click();
    void cmd_Cancel_Click();
    void mnu_Exit_Click();
    void mnu_view_log_Click();
    void mnu_Help_Click();

    // --- Controls --------------------------------------------------------------
    QLineEdit* txt_File_Name = nullptr;
    QPushButton* cmd_Select = nullptr;
    QPushButton* cmd_Add = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    // The value boxes by position (1 to 27; [0] unused).
    std::array<QLineEdit*, Values + 1> ValueBoxes{};
    QLineEdit* txt_First_Name = nullptr;
    QLineEdit* txt_Family_Name = nullptr;
    QLineEdit* txt_BirthDate = nullptr;
    QLineEdit* txt_StartDate = nullptr;
    QList<QLabel*> lbl_Array;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_view_log = nullptr;
    QAction* mnu_Help = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    // The pupils of that first name in families of that name (Pupil_id,
    // Pupil_Family_id); a failure raises.
    virtual std::unique_ptr<db::Recordset> lookUpPupil(const QString& FirstName,
                                                       const QString& FamilyName);

private:
    struct Statements;

    // The lines that do not end a record, told before anything is stored;
    // false when the user stops there.
    bool confirmMisalignedLines(const people::PupilImportFile& file);
    // Names the records read as Windows-1252, before anything is stored.
    bool confirmWindowsRecords(const people::PupilImportFile& file);
    void headerCheck();
    // A stored query of the catalogue, read once a run.
    db::QueryDef& storedQuery(std::optional<db::QueryDef>& held, const char* name);
    // The record's date at that position (4 or 16), read once a record.
    db::Value recordDate(int position);
    // The characters a text column holds (0: no limit known).
    int columnSize(const char* table, const char* column);
    // False, after the report, when a value is longer than its column.
    bool valuesFit(std::span<const TextField> fields);
    // False, after the report, when a value of the record holds a character
    // no value may hold (ui::unreadableCharacterAt), named with its line.
    bool valuesReadable();
    void unexpected(const std::exception& e, const QString& message, const QString& proc);
    QString pupilName() const;
    // Runs an update built for a record (parameters p1, p2, ... and p_id).
    bool runUpdate(const QString& sql, const QList<db::Value>& values, std::int32_t id);

    // Shows the record in hand (its names and dates) and how far the run
    // is, when they have changed since the screen last showed them.
    void showRecordInHand();

    std::unique_ptr<Statements> statements_;
    // The line of the file each value of the record in hand starts on.
    std::array<int, Values + 1> valueLines_{};
    // The record in hand as the screen is to show it: shown when the screen
    // next paints, hears a button or puts a message up.
    struct InHand {
        std::array<QString, 4> values; // positions 1, 2, 4 and 16
        int record = 0;
        int records = 0;
        bool pending = false;
    } inHand_;

    QList<QWidget*> detailWidgets_; // the 23 detail boxes, shown with lbl_Array
};
