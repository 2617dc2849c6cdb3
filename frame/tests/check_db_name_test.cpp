/*
 * Runs Glob_Check_New_DB_Name over a table of typed names and checks its return value, the text
 * left in the box and the message shown. One line edit and one message recorder serve all the
 * cases, so both are set afresh for each.
 */
#include "frame/tests/fake_screen.h"

#include "platform/ui/messagebox.h"

#include <QFile>
#include <QLineEdit>

namespace {

class CheckDbNameTest : public FrameTest {};

// One call and all that should come of it; label names the case in a failure report.
struct NameCase {
    const char* label;
    QString typed;
    bool mustNotExist;
    bool accepted;
    QString keptText; // the box's text afterwards
    QString message;  // empty: no box
    int style;
};

TEST_F(CheckDbNameTest, NamesAreCheckedInOrder) {
    // Only Old.mdb is created. The case that types Old without an extension must still be refused,
    // which shows that the check looks for the .mdb file while leaving the typed text as it was.
    QFile existing(tempPath(QStringLiteral("Old.mdb")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString exists = QStringLiteral("This filename already exists.\r\n"
                                          "Enter a new filename and try again.");
    // Blanks around a name are dropped from the box: three spaces leave an empty text, and the
    // padded path to New comes back without its padding. The last argument but one of the check
    // matters twice: with mustNotExist false, both an existing file and a missing folder are
    // accepted.
    const NameCase cases[] = {
        {"blank", QStringLiteral("   "), true, false, QString(),
         QStringLiteral("Enter a New database name and try again."), 64},
        {"no drive", QStringLiteral("New.mdb"), true, false, QStringLiteral("New.mdb"),
         QStringLiteral("Error: This must be a full file name,  including the folder."), 0},
        {"new name, no extension",
         QStringLiteral("  ") + tempPath(QStringLiteral("New")) + QStringLiteral(" "), true, true,
         tempPath(QStringLiteral("New")), QString(), 0},
        {"existing name given without extension", tempPath(QStringLiteral("Old")), true, false,
         tempPath(QStringLiteral("Old")), exists, 64},
        {"existing name with extension", tempPath(QStringLiteral("Old.mdb")), true, false,
         tempPath(QStringLiteral("Old.mdb")), exists, 64},
        {"existing name allowed", tempPath(QStringLiteral("Old")), false, true,
         tempPath(QStringLiteral("Old")), QString(), 0},
        // A new file needs a folder to go into; one message names it.
        {"missing folder", tempPath(QStringLiteral("nowhere/New.mdb")), true, false,
         tempPath(QStringLiteral("nowhere/New.mdb")),
         QStringLiteral("The folder ") + tempPath(QStringLiteral("nowhere")) +
             QStringLiteral(" does not exist.\r\nEnter a new filename and try again."),
         64},
        {"missing folder, existing name allowed", tempPath(QStringLiteral("nowhere/Old")), false,
         true, tempPath(QStringLiteral("nowhere/Old")), QString(), 0},
    };
    QLineEdit box;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        // The answer has to be waiting before the call, because the box opens inside it.
        if (!c.message.isEmpty())
            boxes.queueAnswer(ui::AnswerOk);
        box.setText(c.typed);
        EXPECT_EQ(Glob_Check_New_DB_Name(&box, c.mustNotExist), c.accepted);
        EXPECT_EQ(box.text(), c.keptText);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().isEmpty());
        } else {
            // Stops the test here when no box came, since the next lines read the first one.
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, c.message);
            EXPECT_EQ(boxes.boxes()[0].style, c.style);
        }
    }
}

} // namespace
