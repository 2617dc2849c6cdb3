// What stands in for the user while the demo school is made
// (make_demo_database.cpp): nobody is there to answer a box, so each one is
// answered at once with the answer that changes nothing and kept to be
// printed; no modal screen waits. The maker links library
// brevalto_demo_stand_in, whose seam::standIn() replaces the program's
// none (platform/ui/Stand_In.h).
#pragma once

#include <QString>
#include <QStringList>

namespace demo {

// The folder the program runs from, as the program made beside it sees it.
void setProgramFolder(const QString& folder);
// The texts of the boxes answered so far.
QStringList answeredBoxes();

} // namespace demo
