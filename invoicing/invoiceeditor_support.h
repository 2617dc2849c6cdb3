// What the two halves of the invoice editor share: the change marks, the
// list entries and their item data, and the columns a save is checked
// against. For frm_Invoice_Lines' own source files only.
#pragma once

#include "invoicing/frm_Invoice_Lines.h"
#include "invoicing/invoicerules.h"
#include "platform/db/value.h"
#include "platform/ui/colours.h"

#include <QListWidget>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace invoicing::editor {

inline const QString CrLf = QStringLiteral("\r\n");
constexpr int DateRole = Qt::UserRole + 1;

// The columns a change of the invoice or the line is checked against.
constexpr std::initializer_list<const char*> InvoiceColumns = {
    "Invoice_Family_id", "Invoice_Date",      "Invoice_Activity_Date", "Invoice_Term_id",
    "Invoice_Reason",    "Invoice_Generated", "Invoice_Notes"};
constexpr std::initializer_list<const char*> LineColumns = {"Inv_Line_Inv_id",
                                                            "Inv_Line_Pupil_id",
                                                            "Inv_Line_Course_id",
                                                            "Inv_Line_Exam_id",
                                                            "Inv_Line_Type",
                                                            "Description",
                                                            "Amount"};

inline void setMark(QWidget* w, bool on) {
    ui::setBackColour(w, on ? frm_Invoice_Lines::ChangedColour : frm_Invoice_Lines::ClearColour);
}

inline bool marked(const QWidget* w) {
    return ui::backColour(w) == frm_Invoice_Lines::ChangedColour;
}

inline std::int32_t itemData(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// The entry the user (or the program for the user) chose: the current entry
// only when it is also selected. Tabbing into a list without a choice makes
// its first entry current but chooses nothing.
inline int chosenRow(const QListWidget* list) {
    const int row = list->currentRow();
    const QListWidgetItem* item = list->item(row);
    return item && item->isSelected() ? row : -1;
}

// The chosen entry's item data; std::nullopt when nothing is chosen.
inline invoicing::ListChoice choiceOf(const QListWidget* list) {
    const int row = chosenRow(list);
    if (row < 0)
        return std::nullopt;
    return itemData(list, row);
}

inline void addEntry(QListWidget* list, const QString& text, std::int32_t data) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, data);
}

inline db::Value idOrNull(std::int32_t id) {
    return id > 0 ? db::Value::fromLong(id) : db::Value::null();
}

inline std::int32_t idOf(const db::Value& v) {
    return v.isNull() ? 0 : v.toLong();
}

} // namespace invoicing::editor
