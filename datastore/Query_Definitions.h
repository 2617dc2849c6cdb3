// The texts of the stored-query catalogue, in build order.
#pragma once

#include <span>

namespace datastore {

struct QueryDefinition {
    const char* name;
    const char* sql;
};

// The invoicing builder's definitions (invoices, lines, receipts, balances
// and invoice runs), in the order they are built.
std::span<const QueryDefinition> invoiceQueryDefinitions();

// The general builder's definitions (system row, course order, families,
// pupils, courses, registers, activities, timetable, terms, holidays), in the
// order they are built; they are built after the invoicing ones.
std::span<const QueryDefinition> generalQueryDefinitions();

// Statements beside the catalogue, for the lists of every pupil and every
// family: the rows and order of Qry_Select_Pupil_Details and of
// Qry_Select_Family_Details with the columns a list shows, all of them or
// from the first family whose name comes at or after the text parameter
// par_From (a typed key; the family names' index reads from there).
const char* pupilNamesStatement();
const char* pupilNamesFromKeyStatement();
const char* familyNamesFromKeyStatement();
// The same from the place of one pupil or family, the long parameter
// par_Id: the families from that family on; the pupils from the first of
// those who share that pupil's family name and first name (their order
// beyond those names is the plan's own, so the list holds them all from
// the first of them). None when the id names no row or its name is empty.
const char* pupilNamesFromPlaceStatement();
const char* familyNamesFromPlaceStatement();
// The same for the course list in the title order (Qry_Order_Courses_Title):
// the courses from the first whose title comes at or after par_From, or from
// the course par_Id on.
const char* courseTitlesFromKeyStatement();
const char* courseTitlesFromPlaceStatement();

} // namespace datastore
