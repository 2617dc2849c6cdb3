// Answers for the file chooser in tests: what a user does on it, run on the
// real dialog once it is loaded and activated (ui::Responder::queueDialog),
// so the chooser's own checks (an existing new name, no file chosen) run as
// well; their message boxes need queued answers like any other box.
//
//   responder.queueDialog(frame::testing::answerFileChooserPath("/tmp/x/new.log"));
//   responder.queueDialog(frame::testing::answerFileChooserCancel());
//   responder.queueDialog(frame::testing::fileChooserDriver([](frm_Select_File& d) {
//       d.openFolder(dir); frame::testing::chooseFile(d, "a.sql");
//       d.cmd_Select->click(); }));
#pragma once

#include "frame/frm_Select_File.h"

#include <QString>

#include <functional>

namespace frame::testing {

using FileChooserDriver = std::function<void(ui::Screen&)>;

FileChooserDriver fileChooserDriver(std::function<void(frm_Select_File&)> steps);
FileChooserDriver answerFileChooserCancel();
// Opens the folder of the path and chooses it: in folder mode the path
// itself is the folder; in new-file mode the last part is typed as the new
// name; in existing-file mode it is chosen in the file list.
FileChooserDriver answerFileChooserPath(const QString& path);

// Chooses a file in the file list as a user would: when it is not of the
// type shown, the other types are tried in turn.
void chooseFile(frm_Select_File& chooser, const QString& name);

} // namespace frame::testing
