// Changing a stored receipt without writing over another user's change:
// the one path by which a receipt shown on screen is written back.
#pragma once

#include "datastore/Shown_Row.h"

#include <cstdint>

namespace db {
class Database;
class QueryDef;
} // namespace db

namespace invoicing {

// The receipt's columns as read for display (empty when there is no such
// receipt); a change is written only over exactly these.
datastore::ShownRow readShownReceipt(db::Database& database, std::int32_t receiptId);

// Runs Qry_Update_Receipt, whose new values (p_Amount, p_Method, p_date,
// p_notes) the caller has set, for the receipt of the invoice as it was
// shown. True when written; false when the receipt is gone or is not the
// invoice's. When another user changed it since it was shown nothing is
// written and the engine's 3197 is raised.
bool executeReceiptUpdate(db::Database& database, db::QueryDef& update, std::int32_t receiptId,
                          std::int32_t invoiceId, const datastore::ShownRow& shown);

} // namespace invoicing
