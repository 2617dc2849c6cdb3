// The stored-query catalogue as the program ships it (the data store's own
// texts), one text per name, in the order the catalogue is built (invoicing
// first), for translating against.
#pragma once

#include "datastore/Query_Definitions.h"

#include <QString>

#include <utility>
#include <vector>

namespace dialect_test {

inline std::vector<std::pair<QString, QString>> storedQueries() {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& list :
         {datastore::invoiceQueryDefinitions(), datastore::generalQueryDefinitions()}) {
        for (const datastore::QueryDefinition& q : list) {
            out.emplace_back(QString::fromUtf8(q.name), QString::fromUtf8(q.sql));
        }
    }
    return out;
}

} // namespace dialect_test
