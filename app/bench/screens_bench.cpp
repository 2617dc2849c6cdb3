// Prints what opening the screens of the main menu costs on a large school:
// the sample school at 16 times its default size (32,000 families, 47,000
// pupils) with a year's activity dates, results, invoices and receipts in
// proportion, opened as the default database. Each screen the menu's
// commands open is opened from the menu three times, the first of them
// timed on its own as the cold opening (the first time the walk meets the
// screen); on the second opening each long list (one read as it is
// needed) meets End, and on the last a typed letter ("y", the text
// selected first, as a user looks a name up), each key timed with the
// repaint after it, on the list as the opening left it, unread, and on an
// opening of its own, since what one key reads the other would find read
// (the screen's own rows among it); then each of its drop-down
// lists is used once, its first use timed (opened, painted and closed
// again), and where the screen has a record to move (its Next button, else
// its first grid, else its first list to choose from), 60 moves are made
// as the user makes them, each followed by the repaint. A move the screen
// refuses (a box answered, nothing moved) is not counted and ends the
// moves. One line per screen: the median and the cold opening, the worst
// move, the worst End and letter, the worst first use of a list and the
// process's memory once the screen is closed again; then the memory after
// the first screen and at the end of the walk; the last line reads "worst
// open N ms (screen), worst cold open N ms (screen), worst move N ms
// (screen), worst list N ms (screen), worst End N ms (screen), worst letter
// N ms (screen), worst Page Down N ms (screen list), worst Down ..., worst
// Up ..., worst F4 ..., save N ms, delete N ms (frm_Pupil), worst write on
// another screen N ms (screen: write), peak RSS N MB".
// Page Down, Down, Up and F4 are each pressed in each long list on an
// opening of their own after the three, the list unread and the screen's
// row waiting to be selected in it, as a freshly opened screen has it
// (timed with the repaint, F4's drop-down then closed again). On the pupil
// screen openings of their own time a note typed and saved by Update, and
// the deletion (answered Yes) of a pupil of no course or invoice added in
// the family of the pupil it opens on, and opened on her.
// On the families, teachers, courses and activities screens one
// opening times a note typed and saved by Update, and another the deletion
// (answered Yes) of a row added for it, the screen moved onto it first; on
// Pupil Sizes a size saved in the register of the first course and the
// deletion of that register's sizes; on the course and activity registers a
// pupil entered (the first listed, on the first course, or on the activity
// and date the screen opens on) and taken off again; on Money Received a
// note saved on the first receipt listed and its deletion; on Manual
// Invoices a new amount saved on the first line listed, in the invoice
// editor (Update Line, and the editor left until the screen's lists stand
// again), and the deletion of that line. These writes are made in
// turn, each on nine openings of its own, and each line gives the median,
// with the median of the time the program spent on the processor for it,
// and says whether it is within 100 ms. The figures of these writes (the
// pupil screen's among them) are kept beside the school file, in "<school>.writes"; given an
// earlier run's such file in SCREENS_BENCH_WRITES_BEFORE (the run at 16 times, when this one is at
// 32), each write's growth from it is printed (its processor time's beside it), saying
// whether it is at most 1.5. The screens that
// fill a table as they open (Pupil Sizes, Automated Invoices) have a line of their own below
// theirs: the median of their openings and closings beside the same writes
// on SQLite itself (app/bench/bare_writes.h), measured before the walk.
// Targets: an opening within 100 ms, a move within 16 ms, a list's first
// use, End, a letter, each step key, F4, a save and a delete within 100 ms,
// the walk ending under 1.5 times the
// memory after its first screen.
//
//   screens_bench [scale] [school file] [screen]
//
// Given a screen's name, or several separated by commas, only those
// screens are opened (for profiling, or for the writes alone).
// A school file that exists is used as it is (so repeated runs skip
// building the school); one that does not is built there and kept.
#include "activities/frm_ExamRegister.h"
#include "app/bench/bare_writes.h"
#include "courses/frm_Register.h"
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "datastore/Sample_School.h"
#include "datastore/bench/School_Activity.h"
#include "frame/Main.h"
#include "frame/frm_Main_Menu.h"
#include "frame/screenregistry.h"
#include "frame/testing/frametest.h"
#include "invoicing/frm_Invoice_Lines.h"
#include "invoicing/frm_Invoices.h"
#include "invoicing/frm_Receipts.h"
#include "people/frm_Size.h"
#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/ui/ending.h"
#include "platform/ui/files.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/screen.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "platform/ui/testing/dropdown.h"
#include "platform/ui/testing/responder.h"
#include "screenkit/ondemandlist.h"
#include "screenkit/recordscreen.h"
#include "services/Globals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Openings = 3;
// Each write is made this many times, on an opening of its own, and its
// median printed: three were too few for a growth figure that holds from
// one run to the next on a machine shared with other work.
constexpr int WriteRuns = 9;
constexpr int Moves = 60;

// The time this thread spent on the processor: on a machine shared with
// other work the wall time says more about the others than about us.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double rssMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1
               ? double(parts[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
               : 0;
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The clock of a timed write: its wall time, which the write's target is
// set in, and the time this thread spent on the processor meanwhile, kept
// in lastWriteCpu, the figure that other work on a shared machine disturbs
// least (a commit's wait for the disk is in the first alone).
double lastWriteCpu = -1;

struct WriteClock {
    QElapsedTimer wall;
    double cpuStart = 0;
    void start() {
        cpuStart = cpuMs();
        wall.start();
    }
    bool started() const { return wall.isValid(); }
    // The wall milliseconds since start, noting the processor's.
    double stop() {
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        lastWriteCpu = cpuMs() - cpuStart;
        return ms;
    }
};

void flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

frm_Main_Menu* showMenu() {
    auto* m = static_cast<frm_Main_Menu*>(ui::screenNamed(QStringLiteral("frm_Main_Menu")));
    m->showScreen();
    flush();
    return m;
}

// The menu's commands that open a screen, as the user finds them: its
// buttons, then its menu entries (not Exit, not help).
QList<QObject*> screenCommands(QWidget* menu) {
    QList<QObject*> out;
    for (QObject* c : frame::testing::screenCommands(menu)) {
        const QString name = c->objectName();
        if (name != QLatin1String("cmd_exit") && !name.startsWith(QLatin1String("mnu_Help")))
            out << c;
    }
    return out;
}

void press(QObject* command) {
    if (auto* button = qobject_cast<QPushButton*>(command))
        button->click();
    else if (auto* action = qobject_cast<QAction*>(command))
        action->trigger();
}

// Presses the command and returns the screen it opened (null if none), with
// the time until it stood painted.
ui::Screen* openFrom(QObject* command, double& ms, double& cpu) {
    QElapsedTimer t;
    const double cpuStart = cpuMs();
    t.start();
    press(command);
    QCoreApplication::processEvents();
    ms = double(t.nsecsElapsed()) / 1e6;
    cpu = cpuMs() - cpuStart;
    ui::Screen* shown = ui::Screen::activeScreen();
    if (!shown || shown->objectName() == QLatin1String("frm_Main_Menu"))
        return nullptr;
    return shown;
}

// Gives the milliseconds until the screen was gone, and in `cpu` the
// time on the processor.
double closeScreen(ui::Screen* screen, double* cpu = nullptr) {
    QElapsedTimer t;
    const double cpuStart = cpuMs();
    t.start();
    QPointer<ui::Screen> s(screen);
    s->close();
    flush();
    if (s && s->isVisible())
        s->unload();
    flush();
    if (cpu)
        *cpu = cpuMs() - cpuStart;
    return double(t.nsecsElapsed()) / 1e6;
}

// What a move changes on a screen: the texts it shows and where its lists
// and grids stand.
QStringList shownState(ui::Screen* screen) {
    QStringList out;
    for (QLineEdit* e : screen->findChildren<QLineEdit*>())
        if (e->isVisibleTo(screen))
            out << e->text();
    for (QComboBox* c : screen->findChildren<QComboBox*>())
        out << QString::number(c->currentIndex());
    for (data::DataGrid* g : screen->findChildren<data::DataGrid*>())
        out << QString::number(g->currentIndex().row());
    return out;
}

// One move as the user makes it on this screen, with the repaint after it;
// what was moved is named in `how`. Negative when the screen has nothing
// (left) to move or refused the move: a box was answered, or nothing it
// shows changed.
double moveOnce(ui::Screen* screen, const ui::Responder& boxes, QString& how) {
    QElapsedTimer t;
    const qsizetype answered = boxes.boxes().size();
    const QStringList before = shownState(screen);
    const auto moved = [&](double ms) {
        return boxes.boxes().size() == answered && shownState(screen) != before ? ms : -1.0;
    };
    for (QPushButton* b : screen->findChildren<QPushButton*>(QStringLiteral("cmd_Next"))) {
        if (!b->isVisibleTo(screen))
            continue;
        how = QStringLiteral("Next");
        if (!b->isEnabled())
            return -1;
        t.start();
        b->click();
        QCoreApplication::processEvents();
        return moved(double(t.nsecsElapsed()) / 1e6);
    }
    for (data::DataGrid* g : screen->findChildren<data::DataGrid*>()) {
        if (!g->isVisibleTo(screen) || !g->model() || g->model()->rowCount() < 2)
            continue;
        how = g->objectName();
        const QModelIndex current = g->currentIndex();
        if (current.isValid() && current.row() + 1 >= g->model()->rowCount() &&
            !g->model()->canFetchMore(QModelIndex()))
            return -1;
        g->setFocus();
        t.start();
        QTest::keyClick(g, Qt::Key_Down);
        QCoreApplication::processEvents();
        return moved(double(t.nsecsElapsed()) / 1e6);
    }
    for (QComboBox* c : screen->findChildren<QComboBox*>()) {
        if (!c->isVisibleTo(screen) || !c->isEnabled() || c->count() < 2 ||
            !c->objectName().startsWith(QLatin1String("cmb_")))
            continue;
        how = c->objectName();
        if (c->currentIndex() + 1 >= c->count())
            return -1;
        c->setFocus();
        t.start();
        QTest::keyClick(c, Qt::Key_Down);
        QCoreApplication::processEvents();
        return moved(double(t.nsecsElapsed()) / 1e6);
    }
    return -1;
}

// The first use of each drop-down list the screen shows: the list opened
// as a click on its button opens it, painted, and closed again. Gives the
// worst in milliseconds (negative when the screen has none), naming its
// list in `which`.
double firstListUses(ui::Screen* screen, QString& which) {
    double worst = -1;
    for (QComboBox* c : screen->findChildren<QComboBox*>()) {
        if (!c->isVisibleTo(screen) || !c->isEnabled())
            continue;
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(c, Qt::LeftButton, {}, ui::testing::dropDownButton(c));
        QCoreApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        c->hidePopup();
        QCoreApplication::processEvents();
        if (ms > worst) {
            worst = ms;
            which = c->objectName();
        }
    }
    return worst;
}

// End, or a letter typed over the selected text, in each long list the
// screen shows, on the list unread as the opening left it and put back so
// after it. Gives the worst in milliseconds (negative when the screen has
// no long list), naming its list.
struct KeyTimes {
    double end = -1, letter = -1;
    QString endList, letterList;
};

double timedKey(QComboBox* c, char key) {
    QElapsedTimer t;
    t.start();
    QTest::keyClick(c, key);
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

KeyTimes keysInLongLists(ui::Screen* screen, bool end) {
    KeyTimes out;
    for (QComboBox* c : screen->findChildren<QComboBox*>()) {
        auto* list = qobject_cast<screenkit::OnDemandList*>(c->model());
        if (!list || !c->isVisibleTo(screen) || !c->isEnabled() || !c->isEditable() ||
            list->isRead())
            continue;
        const QString text = c->currentText();
        c->setFocus();
        QCoreApplication::processEvents();
        double endMs = -1, letter = -1;
        if (end) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(c, Qt::Key_End);
            QCoreApplication::processEvents();
            endMs = double(t.nsecsElapsed()) / 1e6;
        } else {
            c->lineEdit()->selectAll();
            letter = timedKey(c, 'y');
        }
        {
            const QSignalBlocker blocker(c);
            list->markStale();
            c->setEditText(text);
        }
        if (endMs > out.end) {
            out.end = endMs;
            out.endList = c->objectName();
        }
        if (letter > out.letter) {
            out.letter = letter;
            out.letterList = c->objectName();
        }
    }
    return out;
}

// The keys that step through a long list's entries (Page Down, Down, Up)
// or open its drop-down (F4), each timed with the repaint after it (F4's
// drop-down then closed again), on the list as the opening left it,
// unread, with the screen's row waiting to be selected in it.
struct StepKey {
    Qt::Key key;
    const char* name;
};
constexpr StepKey StepKeys[] = {
    {Qt::Key_PageDown, "Page Down"},
    {Qt::Key_Down, "Down"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_F4, "F4"},
};
constexpr int StepKeyCount = int(std::size(StepKeys));

QList<QComboBox*> longLists(ui::Screen* screen) {
    QList<QComboBox*> out;
    for (QComboBox* c : screen->findChildren<QComboBox*>()) {
        auto* list = qobject_cast<screenkit::OnDemandList*>(c->model());
        if (list && c->isVisibleTo(screen) && c->isEnabled() && c->isEditable() && !list->isRead())
            out << c;
    }
    return out;
}

// The key in the list'th long list of the screen (negative when the screen
// has no such list), naming the list.
double stepKeyIn(ui::Screen* screen, int list, Qt::Key key, QString& which) {
    const QList<QComboBox*> lists = longLists(screen);
    if (list >= lists.size())
        return -1;
    QComboBox* c = lists.at(list);
    which = c->objectName();
    c->setFocus();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QTest::keyClick(c, key);
    QCoreApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    c->hidePopup();
    QCoreApplication::processEvents();
    return ms;
}

// On the screen as it opened: a note typed (on the pupil screen, on the
// pupil's tab; elsewhere in `field`) and Update pressed, timed until the row
// saved stands repainted; the status the screen then shows in `status`.
double saveANote(ui::Screen* screen, QString& status,
                 const QString& field = QStringLiteral("txt_Notes")) {
    auto* tabs = screen->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    auto* notes = screen->findChild<QLineEdit*>(tabs ? QStringLiteral("txt_Pupil_Notes") : field);
    auto* update = screen->findChild<QPushButton*>(QStringLiteral("cmd_Update"));
    auto* shown = screen->findChild<QLineEdit*>(QStringLiteral("txt_Status"));
    if (!notes || !update || !shown)
        return -1;
    if (tabs)
        tabs->setCurrentIndex(1);
    QCoreApplication::processEvents();
    notes->setFocus();
    QCoreApplication::processEvents();
    notes->selectAll();
    QTest::keyClicks(
        notes, QStringLiteral("Bench note %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000));
    WriteClock t;
    t.start();
    // As a mouse click does, the focus goes to Update first: a field that
    // takes its change as it is left has it.
    update->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    update->click();
    QCoreApplication::processEvents();
    const double ms = t.stop();
    status = shown->text();
    return ms;
}

// On the pupil screen opened on a pupil of no course, invoice or result
// (added for it): Delete pressed and answered Yes, timed until the pupil
// after her stands repainted.
double deleteThePupil(ui::Screen* screen, ui::Responder& boxes, QString& status) {
    auto* remove = screen->findChild<QPushButton*>(QStringLiteral("cmd_Delete"));
    auto* shown = screen->findChild<QLineEdit*>(QStringLiteral("txt_Status"));
    if (!remove || !shown)
        return -1;
    boxes.queueAnswer(ui::AnswerYes);
    WriteClock t;
    t.start();
    remove->click();
    QCoreApplication::processEvents();
    const double ms = t.stop();
    status = shown->text();
    return ms;
}

// What a step took, the repaint after it included.
double timed(const std::function<void()>& step) {
    WriteClock t;
    t.start();
    step();
    QCoreApplication::processEvents();
    return t.stop();
}

// A row added for a screen to delete: its key (-1 when none could be added).
std::int32_t addRow(const QString& insert, const QString& table, const QString& key) {
    try {
        DB_Database->execute(insert, db::dbFailOnError);
        std::unique_ptr<db::Recordset> rs = DB_Database->openRecordset(
            QStringLiteral("SELECT Max(%1) AS Added FROM %2").arg(key, table),
            db::RecordsetType::Snapshot);
        return rs->field(0).toLong();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no row to delete in %s: %s\n", qPrintable(table), e.what());
        return -1;
    }
}

// A text no earlier run has stored (the unique columns of the rows added).
QString benchMark() {
    return QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
}

// On a record screen: moved (untimed) onto the row added for it, then
// Delete pressed and answered Yes, timed until the row after it stands
// repainted.
double deleteTheRow(ui::Screen* screen, std::int32_t id, ui::Responder& boxes, QString& status) {
    auto* records = dynamic_cast<screenkit::RecordScreen*>(screen);
    if (!records || id == -1)
        return -1;
    records->Move_Selected(id);
    QCoreApplication::processEvents();
    return deleteThePupil(screen, boxes, status);
}

// Pupil Sizes on the register of its first course, chosen as a click does.
frm_Size* onFirstCourse(ui::Screen* screen) {
    auto* sizes = dynamic_cast<frm_Size*>(screen);
    if (!sizes)
        return nullptr;
    sizes->opt_Courses->click();
    if (sizes->dbg_Course->rowCount() < 2)
        return nullptr;
    sizes->dbg_Course->setRow(1);
    sizes->dbg_Course->setRow(0);
    QCoreApplication::processEvents();
    return sizes;
}

double saveASize(ui::Screen* screen, std::int32_t, ui::Responder&, QString& status) {
    frm_Size* sizes = onFirstCourse(screen);
    if (!sizes || sizes->dbg_Register->rowCount() == 0)
        return -1;
    bool saved = false;
    const QString height = QString::number(100 + QDateTime::currentMSecsSinceEpoch() % 50);
    const double ms = timed([&] {
        saved = sizes->dbg_Register->editCell(0, frm_Size::ColFirstNumber, height) &&
                sizes->dbg_Register->commitRow();
    });
    status = saved ? QStringLiteral("a height saved") : QStringLiteral("NOT saved");
    return ms;
}

double deleteTheSizes(ui::Screen* screen, std::int32_t, ui::Responder& boxes, QString& status) {
    frm_Size* sizes = onFirstCourse(screen);
    if (!sizes)
        return -1;
    boxes.queueAnswer(ui::AnswerYes);
    const double ms = timed([&] { sizes->cmd_Delete->click(); });
    status = sizes->txt_Status->text().isEmpty()
                 ? QStringLiteral("%1 rows read again").arg(sizes->txt_Num_Records->text())
                 : sizes->txt_Status->text();
    return ms;
}

// The number of the first pupil a register screen lists (-1 when none).
std::int32_t firstListedPupil(data::DataGrid* pupils, data::RecordSource* source) {
    if (pupils->rowBookmark(0).isEmpty())
        return -1;
    std::unique_ptr<db::Recordset> rows = source->clone();
    rows->setBookmark(pupils->rowBookmark(0));
    return rows->field(QStringLiteral("Pid")).toLong();
}

// Chooses the register's row of the pupil; false when she is not on it.
bool chooseOnRegister(data::DataGrid* grid, data::RecordSource* source, std::int32_t pupil) {
    if (!source->isOpen() || source->isEmpty())
        return false;
    std::unique_ptr<db::Recordset> rows = source->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        if (rows->field(QStringLiteral("Pid")).toLong() == pupil) {
            grid->clearSelBookmarks();
            grid->addSelBookmark(rows->bookmark());
            return true;
        }
    }
    return false;
}

// The course register on its first course, chosen as a click does.
frm_Register* onFirstRegister(ui::Screen* screen) {
    auto* reg = dynamic_cast<frm_Register*>(screen);
    if (!reg || reg->dbg_Course->rowCount() < 2)
        return nullptr;
    reg->dbg_Course->setRow(1);
    reg->dbg_Course->setRow(0);
    reg->dbg_Course->clearSelBookmarks();
    reg->dbg_Course->addSelBookmark(reg->dbg_Course->rowBookmark(0));
    QCoreApplication::processEvents();
    return reg;
}

double enterOnCourse(ui::Screen* screen, std::int32_t, ui::Responder&, QString& status) {
    frm_Register* reg = onFirstRegister(screen);
    if (!reg || reg->dbg_Pupil->rowBookmark(0).isEmpty())
        return -1;
    reg->dbg_Pupil->clearSelBookmarks();
    reg->dbg_Pupil->addSelBookmark(reg->dbg_Pupil->rowBookmark(0));
    const double ms = timed([&] { reg->cmd_Add->click(); });
    status = reg->txt_Status->text();
    return ms;
}

double takeOffCourse(ui::Screen* screen, std::int32_t, ui::Responder& boxes, QString& status) {
    frm_Register* reg = onFirstRegister(screen);
    if (!reg)
        return -1;
    const std::int32_t pupil = firstListedPupil(reg->dbg_Pupil, reg->data_Pupils);
    if (!chooseOnRegister(reg->dbg_Register, reg->data_Register, pupil)) {
        status = QStringLiteral("the first pupil listed is not on the register");
        return -1;
    }
    boxes.queueAnswer(ui::AnswerYes);
    const double ms = timed([&] { reg->cmd_Delete->click(); });
    status = reg->txt_Status->text();
    return ms;
}

// On the activity and date the activity register opens on.
double enterOnActivity(ui::Screen* screen, std::int32_t, ui::Responder&, QString& status) {
    auto* reg = dynamic_cast<frm_ExamRegister*>(screen);
    if (!reg || reg->dbg_Pupil->rowBookmark(0).isEmpty())
        return -1;
    reg->dbg_Pupil->clearSelBookmarks();
    reg->dbg_Pupil->addSelBookmark(reg->dbg_Pupil->rowBookmark(0));
    const double ms = timed([&] { reg->cmd_Add->click(); });
    status = reg->txt_Status->text();
    return ms;
}

double takeOffActivity(ui::Screen* screen, std::int32_t, ui::Responder& boxes, QString& status) {
    auto* reg = dynamic_cast<frm_ExamRegister*>(screen);
    if (!reg)
        return -1;
    const std::int32_t pupil = firstListedPupil(reg->dbg_Pupil, reg->data_Pupils);
    if (!chooseOnRegister(reg->dbg_Register, reg->data_Register, pupil)) {
        status = QStringLiteral("the first pupil listed is not on the register");
        return -1;
    }
    boxes.queueAnswer(ui::AnswerYes);
    const double ms = timed([&] { reg->cmd_Delete->click(); });
    status = reg->txt_Status->text();
    return ms;
}

// An account screen (invoices, receipts) on a family: one opened on none
// moves to the first.
void onAFamily(ui::Screen* screen) {
    auto* invoices = screen->findChild<QListWidget*>(QStringLiteral("lst_Invoices"));
    const auto none = [invoices] {
        return invoices->count() == 0 || invoices->item(0)->data(Qt::UserRole).toInt() == 0;
    };
    for (const char* button : {"cmd_First", "cmd_Next"}) {
        auto* move = screen->findChild<QPushButton*>(QLatin1String(button));
        if (invoices && move && none()) {
            move->click();
            QCoreApplication::processEvents();
        }
    }
}

// Money Received on the first receipt of the family it opens on, chosen as
// a click does; false when the family has none.
bool onFirstReceipt(ui::Screen* screen, QString& status) {
    auto* receipts = dynamic_cast<frm_Receipts*>(screen);
    if (!receipts)
        return false;
    onAFamily(screen);
    // The first invoice listed that has a receipt, in this family or one of
    // the next (an earlier run may have deleted this family's).
    auto* invoices = receipts->findChild<QListWidget*>(QStringLiteral("lst_Invoices"));
    auto* next = receipts->findChild<QPushButton*>(QStringLiteral("cmd_Next"));
    const auto hasAReceipt = [receipts] {
        return receipts->lst_Receipts->count() > 0 &&
               receipts->lst_Receipts->item(0)->data(Qt::UserRole).toInt() > 0;
    };
    for (int family = 0; invoices && next && family < 20 && !hasAReceipt(); ++family) {
        for (int row = 0; row < invoices->count() && !hasAReceipt(); ++row) {
            invoices->setCurrentRow(row);
            QCoreApplication::processEvents();
        }
        if (!hasAReceipt()) {
            next->click();
            QCoreApplication::processEvents();
        }
    }
    if (!hasAReceipt()) {
        status = QStringLiteral("no receipt listed");
        return false;
    }
    receipts->selectReceiptEntry(0);
    QCoreApplication::processEvents();
    return true;
}

// On the invoices screen: the first line listed, in the invoice it opens on
// or the first after it that has one, in this family or one of the next (an
// earlier run may have deleted this family's lines), chosen as a click does;
// false when none was found within 20 families.
bool onFirstLine(ui::Screen* screen, QString& status) {
    auto* invoices = screen->findChild<QListWidget*>(QStringLiteral("lst_Invoices"));
    auto* lines = screen->findChild<QListWidget*>(QStringLiteral("lst_Lines"));
    if (!invoices || !lines)
        return false;
    onAFamily(screen);
    // An entry's number is its data; a note such as "no lines" has none.
    const auto hasALine = [lines] {
        return lines->count() > 0 && lines->item(0)->data(Qt::UserRole).toInt() > 0;
    };
    auto* next = screen->findChild<QPushButton*>(QStringLiteral("cmd_Next"));
    for (int family = 0; next && family < 20 && !hasALine(); ++family) {
        for (int row = 0; row < invoices->count() && !hasALine(); ++row) {
            invoices->setCurrentRow(row);
            QCoreApplication::processEvents();
        }
        if (!hasALine()) {
            next->click();
            QCoreApplication::processEvents();
        }
    }
    if (!hasALine()) {
        status = QStringLiteral("no line listed");
        return false;
    }
    lines->setCurrentRow(0);
    QCoreApplication::processEvents();
    return true;
}

// On the invoices screen: the first line listed chosen (untimed), then
// Delete Line pressed and answered Yes, timed.
double deleteALine(ui::Screen* screen, std::int32_t, ui::Responder& boxes, QString& status) {
    auto* remove = screen->findChild<QPushButton*>(QStringLiteral("cmd_Delete_Line"));
    auto* shown = screen->findChild<QLineEdit*>(QStringLiteral("txt_Status"));
    if (!remove || !shown || !onFirstLine(screen, status))
        return -1;
    boxes.queueAnswer(ui::AnswerYes);
    const double ms = timed([&] { remove->click(); });
    status = shown->text();
    return ms;
}

// On the invoices screen: the first line listed opened in the invoice
// editor by Change Line (untimed), a new amount typed, then Update Line
// pressed and the editor left, timed until the invoice screen stands
// repainted with its lists read again.
double saveALine(ui::Screen* screen, std::int32_t, ui::Responder& boxes, QString& status) {
    auto* invoices = dynamic_cast<frm_Invoices*>(screen);
    if (!invoices || !onFirstLine(screen, status))
        return -1;
    WriteClock t;
    const QString amount =
        QStringLiteral("%1.25").arg(10 + QDateTime::currentMSecsSinceEpoch() % 50);
    boxes.queueDialog([&](ui::Screen& shown) {
        auto& editor = static_cast<frm_Invoice_Lines&>(shown);
        editor.txt_Amount->setText(amount);
        editor.txt_Amount_LostFocus();
        t.start();
        editor.cmd_Update_Line_Click();
        QCoreApplication::processEvents();
        status = editor.txt_Status->text();
        editor.mnu_Exit_Click();
    });
    invoices->cmd_Change_Line_Click();
    QCoreApplication::processEvents();
    return t.started() ? t.stop() : -1;
}

// A write timed on a screen as it opens, on an opening of its own.
struct ScreenWrite {
    const char* screen;
    const char* what;
    // Before the screen opens, untimed: the row the write needs (-1: none).
    std::function<std::int32_t()> prepare;
    // The write, timed with the repaint after it; its status in `status`.
    std::function<double(ui::Screen*, std::int32_t, ui::Responder&, QString&)> write;
};

double noteSaved(ui::Screen* screen, std::int32_t, ui::Responder&, QString& status) {
    return saveANote(screen, status);
}

// The pupil screen: a note saved on the pupil it opens on (whose family
// the deletion after it adds a pupil to), and the deletion of a pupil of no
// course or invoice, added for it and opened on.
double pupilNoteSaved(ui::Screen* screen, std::int32_t, ui::Responder&, QString& status) {
    if (auto* family = screen->findChild<QLineEdit*>(QStringLiteral("txt_Family_id")))
        Glob_Family_Id = family->text().toInt();
    return saveANote(screen, status);
}

std::int32_t addDeletablePupil(std::int32_t family);

std::int32_t pupilToDelete() {
    const std::int32_t pupil = addDeletablePupil(Glob_Family_Id);
    Glob_Pupil_Id = pupil;
    Glob_Family_Id = -1;
    return pupil;
}

double pupilDeleted(ui::Screen* screen, std::int32_t pupil, ui::Responder& boxes, QString& status) {
    return pupil == -1 ? -1 : deleteThePupil(screen, boxes, status);
}

const std::vector<ScreenWrite>& screenWrites() {
    static const std::vector<ScreenWrite> writes = {
        {"frm_Pupil", "save of a note", nullptr, pupilNoteSaved},
        {"frm_Pupil", "delete", pupilToDelete, pupilDeleted},
        {"frm_Family", "save of a note", nullptr, noteSaved},
        {"frm_Family", "delete",
         [] {
             return addRow(QStringLiteral("INSERT INTO Families (Family_Name) VALUES ('Bench')"),
                           QStringLiteral("Families"), QStringLiteral("Family_id"));
         },
         deleteTheRow},
        {"frm_Teachers", "save of a note", nullptr, noteSaved},
        {"frm_Teachers", "delete",
         [] {
             return addRow(QStringLiteral("INSERT INTO Teachers (Teacher_Name, Teacher_SurName, "
                                          "Teacher_NickName) VALUES ('Bench', 'Bench', 'B%1')")
                               .arg(benchMark()),
                           QStringLiteral("Teachers"), QStringLiteral("Teacher_id"));
         },
         deleteTheRow},
        {"frm_Courses", "save of a note", nullptr, noteSaved},
        {"frm_Courses", "delete",
         [] {
             return addRow(QStringLiteral("INSERT INTO Courses (Course_Title, Day_of_Week) "
                                          "VALUES ('Bench %1', 1)")
                               .arg(benchMark()),
                           QStringLiteral("Courses"), QStringLiteral("Course_id"));
         },
         deleteTheRow},
        {"frm_Exam", "save of a note", nullptr, noteSaved},
        {"frm_Exam", "delete",
         [] {
             return addRow(QStringLiteral("INSERT INTO Exams (Exam_Type, Exam_Title, Exam_Dance, "
                                          "Exam_Level) VALUES (1, 'Bench', 'Bench %1', 1)")
                               .arg(benchMark()),
                           QStringLiteral("Exams"), QStringLiteral("Exam_id"));
         },
         deleteTheRow},
        {"frm_Size", "save of a size", nullptr, saveASize},
        {"frm_Size", "delete of a register's sizes", nullptr, deleteTheSizes},
        {"frm_Register", "pupil entered", nullptr, enterOnCourse},
        {"frm_Register", "pupil taken off", nullptr, takeOffCourse},
        {"frm_ExamRegister", "pupil entered", nullptr, enterOnActivity},
        {"frm_ExamRegister", "pupil taken off", nullptr, takeOffActivity},
        {"frm_Receipts", "save of a note", nullptr,
         [](ui::Screen* screen, std::int32_t, ui::Responder&, QString& status) {
             if (!onFirstReceipt(screen, status))
                 return -1.0;
             return saveANote(screen, status, QStringLiteral("txt_Pay_Notes"));
         }},
        {"frm_Receipts", "delete", nullptr,
         [](ui::Screen* screen, std::int32_t, ui::Responder& boxes, QString& status) {
             if (!onFirstReceipt(screen, status))
                 return -1.0;
             return deleteThePupil(screen, boxes, status);
         }},
        {"frm_Invoices", "save of a line", nullptr, saveALine},
        {"frm_Invoices", "delete of a line", nullptr, deleteALine},
    };
    return writes;
}

// A write's figure, kept for the growth between two runs.
struct WriteFigure {
    QString name; // "screen: write"
    double ms;
    double cpu = -1; // on the processor; -1 when not known
};

// The figures of an earlier run's "<school>.writes" file, by name.
// A line is "name<TAB>ms", then "<TAB>cpu" where the processor's time was
// kept.
QHash<QString, WriteFigure> readWriteFigures(const QString& path) {
    QHash<QString, WriteFigure> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!file.atEnd()) {
        const QStringList parts = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (parts.size() == 2 || parts.size() == 3)
            out.insert(parts[0], {parts[0], parts[1].toDouble(),
                                  parts.size() == 3 ? parts[2].toDouble() : -1});
    }
    return out;
}

// A pupil that sorts first in the family of the pupil the screen opens on:
// her id (-1 when none could be added).
std::int32_t addDeletablePupil(std::int32_t family) {
    try {
        DB_Database->execute(QStringLiteral("INSERT INTO Pupils (Pupil_FirstName, Pupil_Gender, "
                                            "Pupil_Family_Id) VALUES ('A', 'F', %1)")
                                 .arg(family),
                             db::dbFailOnError);
        std::unique_ptr<db::Recordset> rs =
            DB_Database->openRecordset(QStringLiteral("SELECT Max(Pupil_id) AS Added FROM Pupils"),
                                       db::RecordsetType::Snapshot);
        return rs->field(0).toLong();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no pupil to delete: %s\n", e.what());
        return -1;
    }
}

QString makeSchool(const QString& path, int scale) {
    DB_Create_Workspace();
    if (!QFileInfo::exists(path)) {
        QElapsedTimer t;
        t.start();
        const auto size = datastore::sample::SampleSchoolSize::times(scale);
        QString name = path;
        if (!DB_Create_Database(name, true) || !DB_Open_File(name))
            return QString();
        // The generator writes the one row of the school's values itself.
        DB_Database->execute(QStringLiteral("DELETE FROM Standard_Values"), db::dbFailOnError);
        datastore::sample::loadSampleSchool(*DB_Database,
                                            datastore::sample::generateSampleSchool(size));
        const datastore::sample::SchoolActivity activity =
            datastore::sample::addSchoolActivity(*DB_Database);
        DB_Close_All();
        std::printf("sample school x%d: %d families, %d pupils, %d register rows, %d activity "
                    "dates, %lld results, %lld invoices, %lld invoice lines, %lld receipts, "
                    "built in %.0f ms\n",
                    scale, size.families, size.pupils, size.registers, activity.activityDates,
                    activity.results, activity.invoices, activity.invoiceLines, activity.receipts,
                    double(t.elapsed()));
    }
    return path;
}

} // namespace

// The offscreen platform's notes (it cannot raise a window) would bury
// the figures.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

int main(int argc, char** argv) {
    qInstallMessageHandler(quiet);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int scale = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 16;
    QTemporaryDir dir;

    // The program's settings and folders in a folder of the benchmark's
    // own; every box is answered at once and counted.
    ui::Responder boxes;
    ui::installResponder(&boxes);
    ui::setSettingsFile(dir.filePath(QStringLiteral("config/Velmora.ini")));
    ui::setProgramFolder(dir.path());
    ui::setUserFolders(dir.filePath(QStringLiteral("Documents")),
                       dir.filePath(QStringLiteral("data")));
    ui::setFormatLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ui::setDisplaySize(QSize(1920, 1080) * ui::TwipsPerPixel);
    frame::setInstanceLockFile(dir.filePath(QStringLiteral("Velmora.lock")));
    Glob_Settings = Startup_Settings();
    Glob_Init_Globals();
    Glob_App_Title = QStringLiteral("Brevalto benchmark");
    Glob_Log_File = dir.filePath(QStringLiteral("Velmora.log"));
    frame::registerScreen(QStringLiteral("frm_Main_Menu"),
                          []() -> ui::Screen* { return new frm_Main_Menu(); });
    report::testing::setDefaultPrinter(report::PrinterSettings{
        QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
    Glob_Settings.Repfmt_Dir = QStringLiteral(BREVALTO_REPORT_FORMATS);
    Glob_Settings.RepLst_File = Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");

    const QString path = makeSchool(
        args.size() > 2 ? args.at(2) : dir.filePath(QStringLiteral("School.mdb")), scale);
    Glob_Settings.Default_DB = path;
    QHash<QString, bench::BareWrites> bareWrites;
    try {
        bareWrites = bench::measureBareWrites(path, Openings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no baseline of the screens' writes: %s\n", e.what());
    }
    QString opened;
    if (!DB_Open_Database(path, false, opened)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path),
                     qPrintable(boxes.boxTexts().join(u'|')));
        return 1;
    }
    std::printf("school %s, RSS at start %.0f MB\n", qPrintable(QFileInfo(path).fileName()),
                rssMb());

    const QStringList only =
        args.size() > 3 ? args.at(3).split(u',', Qt::SkipEmptyParts) : QStringList();
    QSet<QString> measured;
    double worstOpen = 0, worstCold = 0, worstMove = 0, worstList = 0, worstEnd = 0,
           worstLetter = 0, firstRss = 0, lastRss = 0, saveMs = -1, deleteMs = -1,
           worstOtherSave = -1;
    QString worstOtherSaveName;
    std::vector<WriteFigure> writeFigures;
    QString worstOpenName, worstColdName, worstMoveName, worstListName, worstEndName,
        worstLetterName;
    std::array<double, StepKeyCount> worstStep{};
    std::array<QString, StepKeyCount> worstStepName;
    QStringList names;
    {
        frm_Main_Menu* menu = showMenu();
        const QList<QObject*> commands = screenCommands(menu);
        for (QObject* command : commands) {
            QPointer<QObject> guard(command);
            const QString control = command->objectName();
            if (!command->property("enabled").toBool())
                continue;
            std::vector<double> openings, cpuOpenings, closings, cpuClosings;
            double moveWorst = -1, listWorst = -1;
            KeyTimes keys;
            int moves = 0;
            QString how, name, list;
            bool skip = false;
            // After the openings measured, one for each step key in each
            // long list, and one for each write: each on the screen as it
            // opens.
            int runs = Openings, longListCount = 0;
            // The writes timed on other screens, by the run they take.
            QHash<int, const ScreenWrite*> writeRuns;
            std::int32_t prepared = -1;
            // Each write's times and the status it left last.
            QHash<const ScreenWrite*, std::vector<double>> writeTimes, writeCpu;
            QHash<const ScreenWrite*, QString> writeStatus;
            std::array<double, StepKeyCount> steps;
            steps.fill(-1);
            std::array<QString, StepKeyCount> stepLists;
            for (int run = 0; run < runs && !skip; ++run) {
                if (const ScreenWrite* w = writeRuns.value(run))
                    prepared = w->prepare ? w->prepare() : -1;
                menu = showMenu();
                QObject* again = nullptr;
                for (QObject* c : screenCommands(menu))
                    if (c->objectName() == control)
                        again = c;
                if (!again)
                    break;
                double ms = 0, cpu = 0;
                ui::Screen* shown = openFrom(again, ms, cpu);
                if (!shown)
                    break;
                name = shown->objectName();
                if (run == 0 &&
                    (measured.contains(name) || (!only.isEmpty() && !only.contains(name)))) {
                    closeScreen(shown);
                    skip = true;
                    break;
                }
                if (run == 0) {
                    longListCount = int(longLists(shown).size());
                    runs += StepKeyCount * longListCount;
                    // In turn (a pupil entered, then taken off again).
                    for (int repeat = 0; repeat < WriteRuns; ++repeat)
                        for (const ScreenWrite& w : screenWrites())
                            if (name == QLatin1String(w.screen))
                                writeRuns.insert(runs++, &w);
                }
                if (run >= Openings) {
                    Glob_Pupil_Id = -1;
                    const int step = run - Openings;
                    QString what;
                    if (const ScreenWrite* w = writeRuns.value(run)) {
                        lastWriteCpu = -1;
                        writeTimes[w].push_back(w->write(shown, prepared, boxes, what));
                        writeCpu[w].push_back(lastWriteCpu);
                        writeStatus[w] = what;
                    } else if (longListCount > 0) {
                        const int k = step / longListCount;
                        QString which;
                        const double ms =
                            stepKeyIn(shown, step % longListCount, StepKeys[k].key, which);
                        if (ms > steps[std::size_t(k)]) {
                            steps[std::size_t(k)] = ms;
                            stepLists[std::size_t(k)] = which;
                        }
                    }
                    closeScreen(shown);
                    continue;
                }
                openings.push_back(ms);
                cpuOpenings.push_back(cpu);
                // End and the letter each on an opening of its own: what
                // one of them reads the other would find read.
                if (run == Openings - 2) {
                    const KeyTimes ends = keysInLongLists(shown, true);
                    keys.end = ends.end;
                    keys.endList = ends.endList;
                }
                if (run == Openings - 1) {
                    const KeyTimes letters = keysInLongLists(shown, false);
                    keys.letter = letters.letter;
                    keys.letterList = letters.letterList;
                    listWorst = firstListUses(shown, list);
                    for (int m = 0; m < Moves; ++m) {
                        const double moveMs = moveOnce(shown, boxes, how);
                        if (moveMs < 0)
                            break;
                        ++moves;
                        moveWorst = std::max(moveWorst, moveMs);
                    }
                }
                double closeCpu = 0;
                closings.push_back(closeScreen(shown, &closeCpu));
                cpuClosings.push_back(closeCpu);
            }
            if (skip || openings.empty())
                continue;
            // Each write's median (a failed one counts as -1), in the table's
            // order.
            for (const ScreenWrite& w : screenWrites()) {
                std::vector<double> times = writeTimes.value(&w);
                if (times.empty())
                    continue;
                std::sort(times.begin(), times.end());
                const double ms = times[times.size() / 2];
                std::vector<double> cpuTimes = writeCpu.value(&w);
                std::sort(cpuTimes.begin(), cpuTimes.end());
                const double cpu = cpuTimes[cpuTimes.size() / 2];
                const QString label = name + QStringLiteral(": ") + QLatin1String(w.what);
                writeFigures.push_back({label, ms, cpu});
                if (name == QLatin1String("frm_Pupil")) {
                    (QLatin1String(w.what) == QLatin1String("delete") ? deleteMs : saveMs) = ms;
                } else if (ms > worstOtherSave) {
                    worstOtherSave = ms;
                    worstOtherSaveName = label;
                }
                std::printf("%-22s %s %.1f ms (cpu %.1f), median of %zu (last: %s): %s\n",
                            qPrintable(name), w.what, ms, cpu, times.size(),
                            qPrintable(writeStatus.value(&w)),
                            ms >= 0 && ms <= 100 ? "within 100 ms" : "OVER 100 ms");
            }
            measured.insert(name);
            names << name;
            const double cold = openings.front();
            std::sort(openings.begin(), openings.end());
            const double median = openings[openings.size() / 2];
            std::sort(cpuOpenings.begin(), cpuOpenings.end());
            const double cpuMedian = cpuOpenings[cpuOpenings.size() / 2];
            const double rss = rssMb();
            if (firstRss == 0)
                firstRss = rss;
            lastRss = rss;
            if (median > worstOpen) {
                worstOpen = median;
                worstOpenName = name;
            }
            if (cold > worstCold) {
                worstCold = cold;
                worstColdName = name;
            }
            if (keys.end > worstEnd) {
                worstEnd = keys.end;
                worstEndName = name + QLatin1Char(' ') + keys.endList;
            }
            if (keys.letter > worstLetter) {
                worstLetter = keys.letter;
                worstLetterName = name + QLatin1Char(' ') + keys.letterList;
            }
            for (std::size_t k = 0; k < std::size_t(StepKeyCount); ++k)
                if (steps[k] > worstStep[k]) {
                    worstStep[k] = steps[k];
                    worstStepName[k] = name + QLatin1Char(' ') + stepLists[k];
                }
            if (moveWorst > worstMove) {
                worstMove = moveWorst;
                worstMoveName = name;
            }
            if (listWorst > worstList) {
                worstList = listWorst;
                worstListName = name;
            }
            QString listText =
                listWorst < 0
                    ? QStringLiteral("no list")
                    : QStringLiteral("worst list %1 ms (%2)").arg(listWorst, 0, 'f', 1).arg(list);
            if (keys.end >= 0)
                listText += QStringLiteral(", End %1 ms, letter %2 ms (%3)")
                                .arg(keys.end, 0, 'f', 1)
                                .arg(keys.letter, 0, 'f', 1)
                                .arg(keys.endList);
            for (std::size_t k = 0; k < std::size_t(StepKeyCount); ++k)
                if (steps[k] >= 0)
                    listText += QStringLiteral(", %1 %2 ms (%3)")
                                    .arg(QLatin1String(StepKeys[k].name))
                                    .arg(steps[k], 0, 'f', 1)
                                    .arg(stepLists[k]);
            if (moves > 0)
                std::printf("%-22s open %6.1f ms (cpu %6.1f, cold %6.1f), worst move %6.1f ms (%d "
                            "x %s), %s, RSS %4.0f MB\n",
                            qPrintable(name), median, cpuMedian, cold, moveWorst, moves,
                            qPrintable(how), qPrintable(listText), rss);
            else
                std::printf("%-22s open %6.1f ms (cpu %6.1f, cold %6.1f), no record moved%s, %s, "
                            "RSS %4.0f MB\n",
                            qPrintable(name), median, cpuMedian, cold,
                            how.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(how)),
                            qPrintable(listText), rss);
            if (const auto bare = bareWrites.constFind(name); bare != bareWrites.constEnd()) {
                std::sort(closings.begin(), closings.end());
                std::sort(cpuClosings.begin(), cpuClosings.end());
                const double close = closings[closings.size() / 2];
                const double cpuClose = cpuClosings[cpuClosings.size() / 2];
                std::printf("%-22s same writes on SQLite: open %.1f ms against %.1f (cpu %.1f "
                            "against %.1f, %.2f times), close %.1f ms against %.1f (cpu %.1f "
                            "against %.1f, %.2f times)\n",
                            qPrintable(name), median, bare->open, cpuMedian, bare->openCpu,
                            cpuMedian / bare->openCpu, close, bare->close, cpuClose, bare->closeCpu,
                            cpuClose / bare->closeCpu);
            }
            std::fflush(stdout);
        }
    }
    std::printf("memory walk: RSS %.0f MB after the first screen, %.0f MB at the end (%.2f "
                "times)\n",
                firstRss, lastRss, firstRss > 0 ? lastRss / firstRss : 0.0);
    QStringList texts;
    for (const ui::ShownBox& box : boxes.boxes())
        if (!texts.contains(box.text))
            texts << box.text;
    std::printf("boxes answered on the way: %d (%s)\n", int(boxes.boxes().size()),
                qPrintable(texts.join(QStringLiteral(" | ")).left(600)));
    QString stepText;
    for (std::size_t k = 0; k < std::size_t(StepKeyCount); ++k)
        stepText += QStringLiteral("worst %1 %2 ms (%3), ")
                        .arg(QLatin1String(StepKeys[k].name))
                        .arg(worstStep[k], 0, 'f', 0)
                        .arg(worstStepName[k]);
    std::printf("worst open %.0f ms (%s), worst cold open %.0f ms (%s), worst move %.0f ms (%s), "
                "worst list %.0f ms (%s), worst End %.0f ms (%s), worst letter %.0f ms (%s), "
                "%ssave %.0f ms, delete %.0f ms (frm_Pupil), worst write on another screen %.0f "
                "ms (%s), peak RSS %.0f MB\n",
                worstOpen, qPrintable(worstOpenName), worstCold, qPrintable(worstColdName),
                worstMove, qPrintable(worstMoveName), worstList, qPrintable(worstListName),
                worstEnd, qPrintable(worstEndName), worstLetter, qPrintable(worstLetterName),
                qPrintable(stepText), saveMs, deleteMs, worstOtherSave,
                qPrintable(worstOtherSaveName), peakRssMb());

    // The writes' figures beside the school, and their growth from an
    // earlier run's.
    {
        QFile kept(path + QStringLiteral(".writes"));
        if (kept.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            for (const WriteFigure& f : writeFigures)
                kept.write(QStringLiteral("%1\t%2\t%3\n")
                               .arg(f.name)
                               .arg(f.ms, 0, 'f', 2)
                               .arg(f.cpu, 0, 'f', 2)
                               .toUtf8());
        const QString earlier = qEnvironmentVariable("SCREENS_BENCH_WRITES_BEFORE");
        const QHash<QString, WriteFigure> before =
            earlier.isEmpty() ? QHash<QString, WriteFigure>() : readWriteFigures(earlier);
        // The growth of the wall time, the target's; beside it that of the
        // processor's time, which says whether a growth over the target is
        // the write's own or the machine's.
        for (const WriteFigure& f : writeFigures) {
            const auto was = before.constFind(f.name);
            if (was == before.constEnd() || was->ms <= 0 || f.ms < 0)
                continue;
            const double growth = f.ms / was->ms;
            QString cpu;
            if (was->cpu > 0 && f.cpu > 0)
                cpu = QStringLiteral(" (cpu %1 -> %2 ms, %3 times)")
                          .arg(was->cpu, 0, 'f', 1)
                          .arg(f.cpu, 0, 'f', 1)
                          .arg(f.cpu / was->cpu, 0, 'f', 2);
            std::printf("growth %-44s %.1f -> %.1f ms, %.2f times%s: %s\n", qPrintable(f.name),
                        was->ms, f.ms, growth, qPrintable(cpu),
                        growth <= 1.5 ? "at most 1.5" : "OVER 1.5");
        }
    }
    std::fflush(stdout);

    // Taken down as at the end of the program, without the closing question.
    ui::endProgram();
    const QList<ui::Screen*> loaded = ui::loadedScreens();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        if (QPointer<ui::Screen> s(*it); s)
            s->unload();
    flush();
    ui::installResponder(nullptr);
    DB_Close_Workspace();
    report::testing::resetDefaultPrinter();
    return 0;
}
