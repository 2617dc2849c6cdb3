/*
 * Builds the functions that play the user on the real file chooser. The ready-made answers finish
 * by clicking one of the dialog's own buttons, so its normal click handling decides the result.
 */
#include "frame/testing/File_Chooser_Answers.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace frame::testing {

FileChooserDriver fileChooserDriver(std::function<void(frm_Select_File&)> steps) {
    return [steps = std::move(steps)](ui::Screen& screen) {
        // A dialog of another class is left untouched; the steps do not run.
        if (auto* dialog = qobject_cast<frm_Select_File*>(&screen))
            steps(*dialog);
    };
}

FileChooserDriver answerFileChooserCancel() {
    return fileChooserDriver([](frm_Select_File& d) { d.cmd_Cancel->click(); });
}

FileChooserDriver answerFileChooserPath(const QString& path) {
    return fileChooserDriver([path](frm_Select_File& d) {
        // Read when the dialog is up, not when the answer is queued, so the mode is the opener's.
        const File_Select& fs = Glob_File_Select;
        if (!fs.Want_File) {
            d.openFolder(path);
        } else {
            const QFileInfo fi(path);
            d.openFolder(fi.absolutePath());
            if (fs.Existing_File)
                chooseFile(d, fi.fileName());
            else
                d.txt_New_File->setText(fi.fileName());
        }
        d.cmd_Select->click();
    });
}

void chooseFile(frm_Select_File& chooser, const QString& name) {
    if (chooser.lst_File->chooseFile(name))
        return;
    for (int i = 0; i < chooser.cmb_file_type->count(); ++i) {
        chooser.cmb_file_type->setCurrentIndex(i);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by
        // hand.
        emit chooser.cmb_file_type->activated(i);
        if (chooser.lst_File->chooseFile(name))
            return;
    }
}

} // namespace frame::testing
