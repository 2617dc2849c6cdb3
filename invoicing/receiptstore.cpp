/*
 * Reads a single receipt through one stored query for two purposes: the columns a screen shows,
 * and the check handed to an update that the receipt still belongs to the invoice.
 */
#include "invoicing/receiptstore.h"

#include "platform/db/engine.h"

namespace invoicing {

namespace {

std::unique_ptr<db::Recordset> openReceipt(db::Database& database, std::int32_t receiptId) {
    db::QueryDef select = database.queryDef(QStringLiteral("Qry_Select_Receipt"));
    select.setParameter(QStringLiteral("par_Receipt_id"), db::Value::fromLong(receiptId));
    return select.openRecordset(db::RecordsetType::Snapshot);
}

} // namespace

datastore::ShownRow readShownReceipt(db::Database& database, std::int32_t receiptId) {
    auto rs = openReceipt(database, receiptId);
    if (rs->eof())
        return {};
    // The row read here later supplies the update's p_ parameters through setShownParameters, so
    // this column list and the query's parameters must change together.
    return datastore::shownRow(
        *rs, {"Receipt_Date", "Receipt_Amount", "Receipt_Method", "Receipt_Notes"});
}

bool executeReceiptUpdate(db::Database& database, db::QueryDef& update, std::int32_t receiptId,
                          std::int32_t invoiceId, const datastore::ShownRow& shown) {
    update.setParameter(QStringLiteral("p_Receipt_id"), db::Value::fromLong(receiptId));
    update.setParameter(QStringLiteral("p_invoice_id"), db::Value::fromLong(invoiceId));
    datastore::setShownParameters(update, shown, QStringLiteral("p_"));
    return datastore::executeShownRowUpdate(update, [&] {
        auto rs = openReceipt(database, receiptId);
        // The eof test has to come first, since a deleted receipt has no field to read.
        return !rs->eof() && rs->field(QStringLiteral("Receipt_Invoice_id")).toLong() == invoiceId;
    });
}

} // namespace invoicing
