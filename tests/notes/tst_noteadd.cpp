// The note editor as the user meets it: its layout, the hour list, the arrow
// that puts the editors into the list, selecting and editing rows in place,
// deleting, confirming and closing -- and what the notes file holds after
// each of them.
#include "NoteDialogTest.h"

#include "UCheckBox.h"
#include "UClock.h"
#include "UFileIO.h"
#include "UForms.h"
#include "UGlassButton.h"
#include "UMirrorPanel.h"
#include "UNoteAdd.h"
#include "UNoteRepeat.h"
#include "UXmlDoc.h"
#include "UNoteStore.h"
#include "UReportListView.h"
#include "URoundEdit.h"

#include <QAction>
#include <QDateEdit>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <tuple>

using namespace NoteTest;

namespace {

// Every test runs with the clock fixed at 10:00 on 9 May 2024, installed in init, so the hour
// list, today's day node and the times the rows expect stay the same from run to run.
const QDateTime Now(QDate(2024, 5, 9), QTime(10, 0));
// The day node of Now's date, written as FileDays returns node names: the text Date followed by
// the ISO date.
const QString Today = QStringLiteral("Date2024-05-09");
// The line FileDays is expected to return first for every file in these tests: a day node name,
// then each of its notes in brackets with the fields joined by a bar.
const QString Seed = QStringLiteral("Date2000-01-01 [测试|2000-01-01|是|千禧年]");

// The same seed note as a Day value, so a file built by writeNotes starts with the line Seed, as a
// file seeded by the editor does.
const Day SeedDay{QStringLiteral("Date2000-01-01"),
                  {{QStringLiteral("测试"), QStringLiteral("2000-01-01"), QStringLiteral("是"),
                    QStringLiteral("千禧年")}}};

// Builds one note's four fields in the order title, time, flag, content, decoding each narrow
// literal as UTF-8 so the Chinese text reaches QString intact.
QStringList note(const char* Title, const char* Time, const char* Flag, const char* Content) {
    return {QString::fromUtf8(Title), QString::fromUtf8(Time), QString::fromUtf8(Flag),
            QString::fromUtf8(Content)};
}

} // namespace

// Each test gets a fresh temporary directory and notes path from init, and cleanup removes
// whatever dialog is left and checks that the global editor pointer was cleared.
class TestNoteAdd : public QObject {
    Q_OBJECT

    QTemporaryDir* FDir = nullptr;
    // A QPointer, so it turns null once the dialog destroys itself; the close and confirm tests
    // rely on that, and cleanup's delete does nothing when it is already null.
    QPointer<TfrmNoteAdd> FDialog;
    // The notes file inside FDir; seedFailureIsShownAndListStaysEmpty points it below a plain file
    // instead.
    QString FPath;

    // Opens the editor the way the main menu does (the reference set, the
    // dialog shown) and waits until it is on the screen.
    TfrmNoteAdd* open() {
        // The global editor pointer is set as the main menu sets it; cleanup later checks that it
        // is back to nullptr, so the dialog must clear it when it is destroyed.
        frmNoteAdd = new TfrmNoteAdd(FPath);
        FDialog = frmNoteAdd;
        FDialog->show();
        // Only a warning: QVERIFY expands to a bare return, which cannot be used in a helper that
        // returns a pointer.
        if (!QTest::qWaitForWindowExposed(FDialog))
            qWarning("the editor did not appear");
        return FDialog;
    }
    // Writes the notes file before the dialog is opened, so the dialog loads these days when it
    // starts.
    void writeNotes(const QList<Day>& Days) { WriteBytes(FPath, NotesXml(Days)); }
    // Fills the editors as a user would.
    void fill(const QString& Title, int Hour, bool Remind, const QStringList& Lines) {
        // Emptied first, so the typed title replaces whatever a selected row put there rather than
        // being added to it.
        FDialog->ceTitle->clear();
        TypeText(FDialog->ceTitle, Title);
        // Index N of the hour list is hour N of the day (index 8 gives 08:00); a negative Hour
        // leaves the box alone so the caller can type a time itself, as
        // arrowAddsRowWithJoinedLines does.
        if (Hour >= 0)
            FDialog->ccTime->setCurrentIndex(Hour);
        // Set directly rather than clicked, so the result does not depend on the check box's
        // previous state.
        FDialog->aockHint->setChecked(Remind);
        // Lines after the first are begun with a Return key press, so the content holds real line
        // breaks; the arrow later joins them, as a\nb\nc becomes abc.
        FDialog->cmContent->clear();
        FDialog->cmContent->setFocus();
        for (int I = 0; I < Lines.size(); ++I) {
            if (I > 0)
                QTest::keyClick(FDialog->cmContent, Qt::Key_Return);
            TypeText(FDialog->cmContent, Lines.at(I));
        }
    }
    // Image1 is 14 by 16 pixels in the layout, so the point (7, 8) is its centre.
    void clickArrow() { QTest::mouseClick(FDialog->Image1, Qt::LeftButton, {}, QPoint(7, 8)); }
    // Same as open, but the dialog edits the given day: its caption, hour list and rows follow
    // that day instead of today.
    TfrmNoteAdd* openDay(const QDate& Day) {
        frmNoteAdd = new TfrmNoteAdd(FPath, Day);
        FDialog = frmNoteAdd;
        FDialog->show();
        if (!QTest::qWaitForWindowExposed(FDialog))
            qWarning("the editor did not appear");
        return FDialog;
    }
    // The attributes of the first 标题 element whose text is Title.
    QMap<QString, QString> titleAttributes(const QString& Title) {
        // Loads the notes file as it is now, independently of the dialog, so the attributes seen
        // are the ones actually written.
        XmlDocument Doc;
        Doc.Load(FPath);
        QMap<QString, QString> Result;
        // Walks every day node and each of its children; the Result.isEmpty() test keeps only the
        // first matching title, and a title found nowhere gives an empty map.
        for (XmlNode D = Doc.DocumentElement().FirstChild(); D; D = D.NextSibling())
            for (XmlNode C = D.FirstChild(); C; C = C.NextSibling())
                if (C.Name() == QStringLiteral("标题") && C.Text() == Title && Result.isEmpty()) {
                    // The key day holds the name of the day node the note was found under.
                    Result.insert(QStringLiteral("day"), D.Name());
                    for (const QString& A : {UidAttribute(), RepeatAttribute(), UntilAttribute(),
                                             LeadAttribute()})
                        Result.insert(A, C.Attribute(A));
                }
        return Result;
    }
    // Clicks at x 20, inside the title column (80 pixels wide), at the vertical centre of row I,
    // which selects the whole row.
    void clickRow(int I) {
        QTreeWidgetItem* Row = FDialog->alvNotes->Row(I);
        const QRect Cell = FDialog->alvNotes->visualItemRect(Row);
        QTest::mouseClick(FDialog->alvNotes->viewport(), Qt::LeftButton, {},
                          QPoint(20, Cell.center().y()));
    }

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void listColumnsAndLook();
    void tabOrder();
    void showWritesSeedAndListsNothing();
    void showListsTodaysNotesOnly();
    void emptyTitleWarns();
    void arrowAddsRowWithJoinedLines();
    void arrowUpdatesRowOfTitleInOtherCase();
    void selectingFillsEditors_data();
    void selectingFillsEditors();
    void changedTitleAddsSecondRow();
    void cellsEditInPlace();
    void deleteRemovesNoteFromFile();
    void deleteWithoutSelectionDoesNothing();
    void deleteUnconfirmedRowLeavesFile();
    void confirmWritesTodaysDayNode();
    void confirmEmptyListWritesEmptyDayNode();
    void confirmWithFileRemovedWritesSeedAndToday();
    void confirmAfterMidnightKeepsItsDay();
    void confirmAfterTheFileChangedKeepsBoth();
    void failedWritesKeepFileAndDialog();
    void handEditedNoteSurvivesConfirm();
    void tooLongContentRefused();
    void typedTimes_data();
    void typedTimes();
    void timeEditedInItsCell();
    void closeWritesNothingButDeletionStays();
    void modalRunEndsDestroyed_data();
    void modalRunEndsDestroyed();
    void centredOverMainWindow();
    void closingByAnyMeansDestroys_data();
    void closingByAnyMeansDestroys();
    void unreadableFileIsNeverOverwritten();
    void seedFailureIsShownAndListStaysEmpty();
    void charactersOutsideGb2312Survive();
    void editorOfAnotherDay();
    void repeatingNoteOnItsDays();
    void untilBeforeFirstDayRefused();
};

// Installs the fixed clock before any dialog is made, so the hour list is built from Now.
void TestNoteAdd::init() {
    Clock::SetNowFunction([] { return Now; });
    // A new directory per test, so no test sees a notes file left by another.
    FDir = new QTemporaryDir;
    FPath = FDir->filePath(QStringLiteral("Notes.xml"));
    // Both collectors start empty, so the counts each test checks cover only its own messages.
    Failures().clear();
    Notices().clear();
}

void TestNoteAdd::cleanup() {
    // Deletes a dialog still open; FlushDeletes then runs any deferred deletions, after which the
    // dialog's own teardown must have cleared frmNoteAdd.
    delete FDialog.data();
    FlushDeletes();
    QCOMPARE(frmNoteAdd, nullptr);
    delete FDir;
    // An empty function puts the clock back to real time for whatever runs after this class.
    Clock::SetNowFunction({});
}

// Each row names a child widget, its geometry inside Background (Background itself is placed in
// the dialog), and the caption to check.
void TestNoteAdd::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    // Background covers the whole dialog: 552 by 269, the fixed size that layout also checks.
    QTest::newRow("background") << "Background" << QRect(0, 0, 552, 269) << QString();
    QTest::newRow("Label1") << "Label1" << QRect(16, 24, 33, 13) << QStringLiteral("标题");
    QTest::newRow("Label2") << "Label2" << QRect(16, 56, 33, 13) << QStringLiteral("时间");
    QTest::newRow("Label3") << "Label3" << QRect(16, 150, 33, 13) << QStringLiteral("内容");
    QTest::newRow("Label4") << "Label4" << QRect(16, 90, 33, 13) << QStringLiteral("重复");
    QTest::newRow("Label5") << "Label5" << QRect(16, 120, 33, 13) << QStringLiteral("截止");
    QTest::newRow("ceTitle") << "ceTitle" << QRect(59, 16, 202, 24) << QString();
    QTest::newRow("ccTime") << "ccTime" << QRect(59, 52, 146, 24) << QString();
    QTest::newRow("aockHint") << "aockHint" << QRect(214, 54, 49, 20) << QStringLiteral("提醒");
    QTest::newRow("ccRepeat") << "ccRepeat" << QRect(59, 84, 96, 24) << QString();
    QTest::newRow("ccLead") << "ccLead" << QRect(159, 84, 102, 24) << QString();
    QTest::newRow("deUntil") << "deUntil" << QRect(59, 114, 202, 24) << QString();
    QTest::newRow("cmContent") << "cmContent" << QRect(59, 146, 202, 63) << QString();
    QTest::newRow("Image1") << "Image1" << QRect(261, 154, 14, 16) << QString();
    QTest::newRow("Bevel2") << "Bevel2" << QRect(275, 12, 2, 201) << QString();
    QTest::newRow("alvNotes") << "alvNotes" << QRect(280, 16, 261, 193) << QString();
    QTest::newRow("Bevel1") << "Bevel1" << QRect(10, 217, 532, 2) << QString();
    // The captions have three spaces between their two characters and are compared exactly.
    QTest::newRow("advOK") << "advOK" << QRect(371, 227, 81, 28) << QStringLiteral("确   定");
    QTest::newRow("advClose") << "advClose" << QRect(463, 227, 81, 28) << QStringLiteral("退   出");
}

void TestNoteAdd::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    open();
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("便签维护"));
    QCOMPARE(FDialog->size(), QSize(552, 269));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(FDialog->minimumSize(), FDialog->maximumSize());
    QCOMPARE(FDialog->font().pixelSize(), 11);

    // Found by object name, so a renamed widget fails here with a null pointer.
    auto* W = FDialog->findChild<QWidget*>(name);
    QVERIFY(W);
    QCOMPARE(W->geometry(), place);
    // Every widget other than Background must sit directly on Background, or its geometry would be
    // measured from another parent.
    if (name != QLatin1String("Background"))
        QCOMPARE(W->parentWidget(), FDialog->Background);
    // A label's text is checked only when the row gives a caption, so a label shown only as a
    // picture is not required to have any text.
    if (auto* Label = qobject_cast<QLabel*>(W); Label && !caption.isEmpty())
        QCOMPARE(Label->text(), caption);
    // Every button-derived widget has its text compared, even where the caption in the row is
    // empty.
    if (auto* Button = qobject_cast<QAbstractButton*>(W))
        QCOMPARE(Button->text(), caption);
}

void TestNoteAdd::listColumnsAndLook() {
    open();
    TReportListView* List = FDialog->alvNotes;
    QCOMPARE(List->columnCount(), 5);
    const QStringList Captions = {"标题", "时间", "提醒", "内容", "重复"};
    // The widths add up to 80 + 96 + 40 + 200 + 110 = 526, far wider than the 261-pixel list, so
    // the later columns are only reached by scrolling horizontally.
    const int Widths[5] = {80, 96, 40, 200, 110};
    for (int C = 0; C < 5; ++C) {
        QCOMPARE(List->headerItem()->text(C), Captions.at(C));
        QCOMPARE(List->columnWidth(C), Widths[C]);
    }
    QCOMPARE(List->selectionBehavior(), QAbstractItemView::SelectRows);
    // In-place editing of cells is switched on; cellsEditInPlace and timeEditedInItsCell depend on
    // it.
    QVERIFY(List->SubItemEditing());
    QCOMPARE(List->BackColor(), QColor(0xF0, 0xFB, 0xFF));
    // The list's ground as drawn, below the header where there is no row.
    const QImage Shot = List->viewport()->grab().toImage();
    // No notes exist yet, so a pixel 20 pixels above the viewport's bottom is bare ground and must
    // show the configured back colour as it is actually painted.
    QCOMPARE(QColor(Shot.pixel(Shot.width() / 2, Shot.height() - 20)), QColor(0xF0, 0xFB, 0xFF));
    // The popup menu holds exactly one action, N1, and nothing else.
    QCOMPARE(FDialog->PopupMenu1->actions(), QList<QAction*>{FDialog->N1});
    QCOMPARE(FDialog->N1->text(), QStringLiteral("删除"));

    // The background: light grey-blue at the top, dark navy at the bottom.
    const QImage Back = FDialog->Background->grab().toImage();
    // Rows 0 and 268 are the first and last pixel rows of the 269-pixel background, so this checks
    // both ends of the gradient.
    QCOMPARE(QColor(Back.pixel(5, 0)), QColor(0xEF, 0xF6, 0xF9));
    QCOMPARE(QColor(Back.pixel(5, 268)), QColor(0x0B, 0x2A, 0x55));
    // Both buttons: grey glass with a white caption drawn without smoothing.
    for (TGlassButton* B : {FDialog->advOK, FDialog->advClose}) {
        QCOMPARE(B->BackColor(), QColor(0xBD, 0xC5, 0xC9));
        QCOMPARE(B->GlowColor(), QColor(0xBD, 0xC5, 0xC9));
        // Text antialiasing must be off on each button.
        QVERIFY(!B->TextAntialiased());
        QCOMPARE(B->font().family(), QStringLiteral("Tahoma"));
    }
    // The arrow picture must be loaded and exactly fill Image1's 14 by 16 rectangle.
    QVERIFY(!FDialog->Image1->pixmap().isNull());
    QCOMPARE(FDialog->Image1->pixmap().size(), QSize(14, 16));
}

void TestNoteAdd::tabOrder() {
    open();
    // Focus moves only in an active window, so the dialog is activated and waited for before any
    // Tab is sent.
    FDialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FDialog));
    // QTRY because the first focus can arrive a few events after activation.
    QTRY_COMPARE(QApplication::focusWidget(), FDialog->ceTitle);
    // The end date is skipped while the note does not repeat.
    const QList<QWidget*> Order = {FDialog->alvNotes,  FDialog->ccTime, FDialog->aockHint,
                                   FDialog->ccRepeat,  FDialog->ccLead, FDialog->cmContent,
                                   FDialog->advOK,     FDialog->advClose, FDialog->ceTitle};
    // Each Tab is sent to whatever has focus now; the order wraps from advClose back to ceTitle.
    for (QWidget* Expected : Order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* Focus = QApplication::focusWidget();
        // The ancestor test accepts focus landing on a child of the expected widget, such as an
        // inner editor or the list's viewport.
        QVERIFY2(Focus == Expected || Expected->isAncestorOf(Focus),
                 qPrintable(QStringLiteral("focus on %1, expected %2")
                                .arg(Focus ? Focus->objectName() : QStringLiteral("nothing"),
                                     Expected->objectName())));
    }
}

void TestNoteAdd::showWritesSeedAndListsNothing() {
    // The file must not exist beforehand, so the bytes compared below can only have been written
    // by opening the editor.
    QVERIFY(!QFile::exists(FPath));
    open();
    // Opening with no file writes a seed file whose bytes must equal the stored sample byte for
    // byte.
    QCOMPARE(ReadBytes(FPath), ReadBytes(QStringLiteral(VORN_TEST_DATA "/seed_expected.xml")));
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
    QVERIFY(Failures().isEmpty());

    // The hour list: today's date and each hour of the day, none chosen.
    QCOMPARE(FDialog->ccTime->count(), 24);
    QCOMPARE(FDialog->ccTime->itemText(0), QStringLiteral("2024-05-09 00:00"));
    QCOMPARE(FDialog->ccTime->itemText(8), QStringLiteral("2024-05-09 08:00"));
    QCOMPARE(FDialog->ccTime->itemText(23), QStringLiteral("2024-05-09 23:00"));
    // The 24 entries exist but none is chosen, so the box starts empty rather than showing 00:00.
    QCOMPARE(FDialog->ccTime->currentText(), QString());
    // Editable, so a user may type a time that is not in the list; typedTimes covers what is
    // accepted.
    QVERIFY(FDialog->ccTime->isEditable());
    QVERIFY(!FDialog->aockHint->isChecked());
    QCOMPARE(FDialog->focusWidget(), FDialog->ceTitle);
}

// Three days are written, but only the notes under today's node may become rows; the seed note and
// the one dated 8 May are left out.
void TestNoteAdd::showListsTodaysNotesOnly() {
    writeNotes({SeedDay,
                {QStringLiteral("Date2024-05-08"), {note("昨天", "2024-05-08 09:00", "是", "旧")}},
                {Today,
                 {note("早会", "2024-05-09 09:00", "是", "带电脑"),
                  note("Lunch", "2024-05-09 12:00", "否", "")}}});
    open();
    QCOMPARE(Rows(FDialog->alvNotes),
             QStringList({"早会|2024-05-09 09:00|是|带电脑", "Lunch|2024-05-09 12:00|否|"}));
}

void TestNoteAdd::emptyTitleWarns() {
    writeNotes({SeedDay, {Today, {note("早会", "2024-05-09 09:00", "是", "带电脑")}}});
    // The file bytes before opening; an existing file is not rewritten by open, and the refused
    // arrow must not write either.
    const QByteArray Before = ReadBytes(FPath);
    open();
    fill(QString(), 8, true, {QStringLiteral("内容")});
    SeenBox Box;
    // Catches the next message box and records its caption, text, icon and buttons in Box.
    AnswerNextMessageBox(&Box);
    clickArrow();
    // The box can appear after the click returns, so its arrival is polled for.
    QTRY_VERIFY(Box.Seen);
    QCOMPARE(Box.Caption, QStringLiteral("警告"));
    QCOMPARE(Box.Text, QStringLiteral("标题不能为空！"));
    QCOMPARE(Box.Icon, QMessageBox::Warning);
    QCOMPARE(Box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // After the warning the list, the editors and the file are all left as they were.
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"早会|2024-05-09 09:00|是|带电脑"}));
    QCOMPARE(FDialog->cmContent->toPlainText(), QStringLiteral("内容"));
    QCOMPARE(ReadBytes(FPath), Before);
}

void TestNoteAdd::arrowAddsRowWithJoinedLines() {
    open();
    // Read after open, so the seed written on opening is part of Before and only writes made by
    // the arrow would show.
    const QByteArray Before = ReadBytes(FPath);
    fill(QStringLiteral("复习"), 8, true, {"a", "b", "c"});
    clickArrow();
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"复习|2024-05-09 08:00|是|abc"}));
    // The editors keep their values, and nothing is written yet.
    QCOMPARE(FDialog->ceTitle->text(), QStringLiteral("复习"));
    QCOMPARE(FDialog->cmContent->toPlainText(), QStringLiteral("a\nb\nc"));
    // The arrow changes only the list; nothing reaches the file until the confirm button is
    // pressed.
    QCOMPARE(ReadBytes(FPath), Before);

    // A time of day typed into the box goes in with the day's date; an
    // unticked box gives 否.
    fill(QStringLiteral("散步"), -1, false, {QStringLiteral("公园")});
    // A bare time of day; the arrow stores it with the editor's date in front, here 2024-05-09
    // 19:30.
    FDialog->ccTime->setEditText(QStringLiteral("19:30"));
    clickArrow();
    QCOMPARE(Rows(FDialog->alvNotes),
             QStringList({"复习|2024-05-09 08:00|是|abc", "散步|2024-05-09 19:30|否|公园"}));
}

void TestNoteAdd::arrowUpdatesRowOfTitleInOtherCase() {
    // Two notes whose titles differ only in case.
    writeNotes({SeedDay,
                {Today,
                 {note("Meeting", "2024-05-09 09:00", "否", "room 1"),
                  note("meeting", "2024-05-09 11:00", "否", "second")}}});
    open();
    // MEETING matches both rows without regard to case; only the first, Meeting, is updated.
    fill(QStringLiteral("MEETING"), 15, true, {QStringLiteral("room 2")});
    clickArrow();
    // The first row of that title, whatever its case, takes the values and
    // keeps its caption; no row is added.
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"Meeting|2024-05-09 15:00|是|room 2",
                                                   "meeting|2024-05-09 11:00|否|second"}));
}

void TestNoteAdd::selectingFillsEditors_data() {
    // flag is the stored third field; checkedBefore is the check box state set before the row is
    // clicked, and checkedAfter the state expected after it.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("checkedAfter");
    QTest::newRow("是 ticks") << QStringLiteral("是") << false << true;
    QTest::newRow("否 unticks") << QStringLiteral("否") << true << false;
    // Text other than 是 or 否 leaves the check box unchanged, so these two rows try it from both
    // starting states.
    QTest::newRow("other text leaves it ticked") << QStringLiteral("yes") << true << true;
    QTest::newRow("other text leaves it unticked") << QStringLiteral("") << false << false;
}

void TestNoteAdd::selectingFillsEditors() {
    QFETCH(QString, flag);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, checkedAfter);
    // The time 下午三点 is not a time the arrow would accept, and the content holds a line break;
    // selection shows both exactly as stored.
    writeNotes({SeedDay,
                {Today,
                 {{QStringLiteral("手写"), QStringLiteral("下午三点"), flag,
                   QStringLiteral("第一行\n第二行")}}}});
    open();
    FDialog->aockHint->setChecked(checkedBefore);
    clickRow(0);
    QCOMPARE(FDialog->alvNotes->Selected(), FDialog->alvNotes->Row(0));
    QCOMPARE(FDialog->ceTitle->text(), QStringLiteral("手写"));
    // Selecting does not check the time; it copies the cell's text into the box as it stands.
    QCOMPARE(FDialog->ccTime->currentText(), QStringLiteral("下午三点"));
    QCOMPARE(FDialog->aockHint->isChecked(), checkedAfter);
    QCOMPARE(FDialog->cmContent->toPlainText(), QStringLiteral("第一行\n第二行"));

    // Unselecting leaves the editors as they are.
    FDialog->alvNotes->clearSelection();
    QCOMPARE(FDialog->ceTitle->text(), QStringLiteral("手写"));
}

void TestNoteAdd::changedTitleAddsSecondRow() {
    writeNotes({SeedDay, {Today, {note("原题", "2024-05-09 09:00", "是", "内容")}}});
    open();
    clickRow(0);
    // The title is selected so the typed text replaces it; time, flag and content stay as the row
    // filled them.
    FDialog->ceTitle->selectAll();
    TypeText(FDialog->ceTitle, QStringLiteral("新题"));
    // No row has the title 新题, so the arrow adds a second row instead of changing 原题.
    clickArrow();
    QCOMPARE(Rows(FDialog->alvNotes),
             QStringList({"原题|2024-05-09 09:00|是|内容", "新题|2024-05-09 09:00|是|内容"}));
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
    // Confirming writes both rows under today's node, in the list's order.
    QCOMPARE(FileDays(FPath),
             QStringList({Seed, Today + " [原题|2024-05-09 09:00|是|内容] [新题|2024-05-09 "
                                        "09:00|是|内容]"}));
}

void TestNoteAdd::cellsEditInPlace() {
    writeNotes({SeedDay, {Today, {note("早会", "2024-05-09 09:00", "是", "带电脑")}}});
    open();
    TReportListView* List = FDialog->alvNotes;
    const int RowY = List->visualItemRect(List->Row(0)).center().y();

    // The caption is not edited in place.
    DoubleClick(List->viewport(), QPoint(20, RowY));
    QCOMPARE(List->CellEditor(), nullptr);

    // The time cell is: type over it and press Enter.
    DoubleClick(List->viewport(), QPoint(120, RowY));
    auto* Editor = qobject_cast<QLineEdit*>(List->CellEditor());
    QVERIFY(Editor);
    QCOMPARE(Editor->text(), QStringLiteral("2024-05-09 09:00"));
    Editor->selectAll();
    QTest::keyClicks(Editor, QStringLiteral("2024-05-09 10:00"));
    // Enter commits the edit and closes the editor; the new text is then in the row.
    QTest::keyClick(Editor, Qt::Key_Return);
    QTRY_COMPARE(List->CellEditor(), nullptr);
    QCOMPARE(Rows(List), QStringList({"早会|2024-05-09 10:00|是|带电脑"}));

    // An edit still open when the user confirms counts too.
    List->scrollToItem(List->Row(0), QAbstractItemView::EnsureVisible);
    // The content column spans 216 to 416 (80 + 96 + 40, plus 200), past the 261-pixel viewport,
    // so the list is scrolled to its right end before the cell's x is taken.
    List->horizontalScrollBar()->setValue(List->horizontalScrollBar()->maximum());
    const int ContentX = List->visualRect(List->model()->index(0, 3)).center().x();
    DoubleClick(List->viewport(), QPoint(ContentX, RowY));
    Editor = qobject_cast<QLineEdit*>(List->CellEditor());
    QVERIFY(Editor);
    Editor->selectAll();
    TypeText(Editor, QStringLiteral("带电脑和投影仪"));
    // Called while the cell editor is still open; the pending text must be committed into the row
    // before the notes are written.
    FDialog->advOKClick();
    QCOMPARE(FileDays(FPath),
             QStringList({Seed, Today + " [早会|2024-05-09 10:00|是|带电脑和投影仪]"}));
}

void TestNoteAdd::deleteRemovesNoteFromFile() {
    // B exists on 8 May and today, so the delete must remove only today's B.
    writeNotes(
        {SeedDay,
         {QStringLiteral("Date2024-05-08"), {note("B", "2024-05-08 09:00", "否", "昨天的")}},
         {Today,
          {note("A", "2024-05-09 08:00", "是", "1"), note("B", "2024-05-09 09:00", "否", "2"),
           note("C", "2024-05-09 10:00", "是", "3")}}});
    open();
    QSignalSpy Deleted(FDialog.data(), &TfrmNoteAdd::noteDeleted);
    // A right click on the second row selects it and opens the list's
    // popup menu; its item 删除 deletes.
    QWidget* Viewport = FDialog->alvNotes->viewport();
    const QPoint OnB(20, FDialog->alvNotes->visualItemRect(FDialog->alvNotes->Row(1)).center().y());
    // The press and release select the row; the QContextMenuEvent sent after them is what opens
    // the popup menu.
    QTest::mousePress(Viewport, Qt::RightButton, {}, OnB);
    QTest::mouseRelease(Viewport, Qt::RightButton, {}, OnB);
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, OnB, Viewport->mapToGlobal(OnB));
    QApplication::sendEvent(Viewport, &Menu);
    QCOMPARE(FDialog->alvNotes->Selected(), FDialog->alvNotes->Row(1));
    QVERIFY(QTest::qWaitForWindowExposed(FDialog->PopupMenu1));
    FDialog->PopupMenu1->setActiveAction(FDialog->N1);
    // Return triggers the active action, 删除; the test then waits for the menu to close.
    QTest::keyClick(FDialog->PopupMenu1, Qt::Key_Return);
    QTRY_VERIFY(!FDialog->PopupMenu1->isVisible());

    QCOMPARE(Rows(FDialog->alvNotes),
             QStringList({"A|2024-05-09 08:00|是|1", "C|2024-05-09 10:00|是|3"}));
    // A delete is written to the file at once, with no confirm, and the note of the same title on
    // 8 May is untouched.
    QCOMPARE(FileDays(FPath),
             QStringList({Seed, "Date2024-05-08 [B|2024-05-08 09:00|否|昨天的]",
                          Today + " [A|2024-05-09 08:00|是|1] [C|2024-05-09 10:00|是|3]"}));
    // One noteDeleted signal per note removed.
    QCOMPARE(Deleted.count(), 1);

    // The last two go too; today's day node goes with the last.
    for (int I = 0; I < 2; ++I) {
        clickRow(0);
        FDialog->N1->trigger();
    }
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
    // With its last note gone, today's node is removed from the file, whereas a confirm of an
    // empty list writes an empty node (confirmEmptyListWritesEmptyDayNode).
    QCOMPARE(FileDays(FPath), QStringList({Seed, "Date2024-05-08 [B|2024-05-08 09:00|否|昨天的]"}));
    QCOMPARE(Deleted.count(), 3);
}

void TestNoteAdd::deleteWithoutSelectionDoesNothing() {
    writeNotes({SeedDay, {Today, {note("A", "2024-05-09 08:00", "是", "1")}}});
    const QByteArray Before = ReadBytes(FPath);
    open();
    QSignalSpy Deleted(FDialog.data(), &TfrmNoteAdd::noteDeleted);
    // Triggered with no row selected: no row, byte or signal may change.
    FDialog->N1->trigger();
    QCOMPARE(FDialog->alvNotes->RowCount(), 1);
    QCOMPARE(ReadBytes(FPath), Before);
    QCOMPARE(Deleted.count(), 0);
}

void TestNoteAdd::deleteUnconfirmedRowLeavesFile() {
    writeNotes({SeedDay, {Today, {note("A", "2024-05-09 08:00", "是", "1")}}});
    open();
    fill(QStringLiteral("新的"), 9, false, {QStringLiteral("未保存")});
    // The added row exists only in the list; nothing writes it to the file.
    clickArrow();
    const QStringList Before = FileDays(FPath);
    clickRow(1);
    // Deleting a row never written changes only the list; the file is left as it was.
    FDialog->N1->trigger();
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"A|2024-05-09 08:00|是|1"}));
    QCOMPARE(FileDays(FPath), Before);
}

void TestNoteAdd::confirmWritesTodaysDayNode() {
    writeNotes({SeedDay,
                {QStringLiteral("Date2024-05-08"), {note("昨天", "2024-05-08 09:00", "是", "旧")}},
                {Today, {note("早会", "2024-05-09 09:00", "否", "带电脑")}}});
    open();
    // The loaded note is changed through the arrow, a new one is added.
    fill(QStringLiteral("早会"), 10, true, {QStringLiteral("带投影仪")});
    clickArrow();
    fill(QStringLiteral("复习"), 20, false, {QStringLiteral("第三章")});
    clickArrow();

    QStringList SeenWhenStored;
    // Connected before the spy and run when the signal is emitted, so it records the file exactly
    // as the main window would find it at that moment.
    connect(FDialog.data(), &TfrmNoteAdd::notesStored, this,
            [&] { SeenWhenStored = FileDays(FPath); });
    QSignalSpy Stored(FDialog.data(), &TfrmNoteAdd::notesStored);
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);

    const QStringList Expected = {Seed, "Date2024-05-08 [昨天|2024-05-08 09:00|是|旧]",
                                  Today + " [早会|2024-05-09 10:00|是|带投影仪] "
                                          "[复习|2024-05-09 20:00|否|第三章]"};
    QCOMPARE(FileDays(FPath), Expected);
    QCOMPARE(Stored.count(), 1);
    // The main window is told only once the file holds the notes.
    QCOMPARE(SeenWhenStored, Expected);
    // Confirm accepts and hides the dialog, and after the deferred deletions have run the dialog
    // is gone and the global pointer is null.
    QCOMPARE(FDialog->result(), int(QDialog::Accepted));
    QVERIFY(!FDialog->isVisible());
    FlushDeletes();
    QVERIFY(FDialog.isNull());
    QCOMPARE(frmNoteAdd, nullptr);

    // The file is written in GB2312, and reads back the same in a new editor.
    QVERIFY(ReadBytes(FPath).startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    open();
    QCOMPARE(Rows(FDialog->alvNotes),
             QStringList({"早会|2024-05-09 10:00|是|带投影仪", "复习|2024-05-09 20:00|否|第三章"}));
}

void TestNoteAdd::confirmEmptyListWritesEmptyDayNode() {
    // Only the seed day exists, and no rows are added before the confirm.
    writeNotes({SeedDay});
    open();
    FDialog->advOKClick();
    // An empty list still writes today's node, with no notes in it.
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today}));
}

void TestNoteAdd::confirmWithFileRemovedWritesSeedAndToday() {
    writeNotes({SeedDay,
                {QStringLiteral("Date2024-05-08"), {note("昨天", "2024-05-08 09:00", "是", "旧")}},
                {Today, {note("早会", "2024-05-09 09:00", "否", "带电脑")}}});
    open();
    fill(QStringLiteral("复习"), 20, false, {QStringLiteral("第三章")});
    clickArrow();
    // The file is removed after the dialog loaded it, and before the confirm.
    QVERIFY(QFile::remove(FPath));
    FDialog->advOKClick();
    // The confirm writes a new file from the seed and today's rows, both the one loaded and the
    // one added; the 8 May day is lost with the removed file.
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today + " [早会|2024-05-09 09:00|否|带电脑] "
                                                         "[复习|2024-05-09 20:00|否|第三章]"}));
}

void TestNoteAdd::confirmAfterMidnightKeepsItsDay() {
    // Opened one minute before midnight, so the hour list and rows belong to 9 May.
    Clock::SetNowFunction([] { return QDateTime(QDate(2024, 5, 9), QTime(23, 59)); });
    writeNotes({SeedDay, {Today, {note("夜读", "2024-05-09 23:00", "是", "一章")}}});
    open();
    fill(QStringLiteral("早起"), 6, true, {QStringLiteral("跑步")});
    clickArrow();
    // The clock moves to the next day before the confirm; the save must still use the day the
    // editor was opened on.
    Clock::SetNowFunction([] { return QDateTime(QDate(2024, 5, 10), QTime(0, 1)); });
    // The hour list keeps the day the editor was opened on, and so does the
    // save: the new day gets no copy of the old day's notes.
    QCOMPARE(FDialog->ccTime->itemText(6), QStringLiteral("2024-05-09 06:00"));
    FDialog->advOKClick();
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today + " [夜读|2024-05-09 23:00|是|一章] "
                                                         "[早起|2024-05-09 06:00|是|跑步]"}));
}

void TestNoteAdd::confirmAfterTheFileChangedKeepsBoth() {
    writeNotes({SeedDay,
                {Today,
                 {note("早会", "2024-05-09 09:00", "是", "带电脑"),
                  note("午饭", "2024-05-09 12:00", "否", "食堂")}}});
    open();
    // Meanwhile another writer (a second window, the command line, a sync
    // tool) adds a note and changes 早会.
    QVERIFY(EditDay(FPath, QDate(2024, 5, 9),
                    {{NoteEdit::Kind::Add, {}, {"别处", "2024-05-09 15:00", "否", "另一个程序"}},
                     {NoteEdit::Kind::Change,
                      {"早会", "2024-05-09 09:00", "是", "带电脑"},
                      {"早会", "2024-05-09 09:30", "是", "带电脑"}}})
                .Ok);
    // Here the user changes 早会's content and adds a note of their own.
    clickRow(0);
    fill(QStringLiteral("早会"), 9, true, {QStringLiteral("带投影仪")});
    clickArrow();
    fill(QStringLiteral("复习"), 20, false, {QStringLiteral("第三章")});
    clickArrow();
    QSignalSpy Stored(FDialog.data(), &TfrmNoteAdd::notesStored);
    // The user's 早会 no longer matches what is on disk; the saved result below keeps both versions.
    FDialog->advOKClick();
    QCOMPARE(Stored.count(), 1);
    // The conflict is reported as a notice, not as a failure.
    QVERIFY(Failures().isEmpty());
    // Nothing is lost: both versions of 早会, the other note, the untouched
    // 午饭 and the new one; the user is told about 早会.
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today + " [早会|2024-05-09 09:30|是|带电脑] "
                                                         "[午饭|2024-05-09 12:00|否|食堂] "
                                                         "[别处|2024-05-09 15:00|否|另一个程序] "
                                                         "[早会|2024-05-09 09:00|是|带投影仪] "
                                                         "[复习|2024-05-09 20:00|否|第三章]"}));
    // Exactly one notice, and it names the title that had two versions.
    QCOMPARE(Notices().size(), 1);
    QVERIFY2(Notices().first().contains(QStringLiteral("早会")), qPrintable(Notices().first()));
}

void TestNoteAdd::failedWritesKeepFileAndDialog() {
    // A full disk: the confirm and the delete both fail, say so, and leave
    // the file, the rows and the dialog as they were.
    writeNotes({SeedDay, {Today, {note("A", "2024-05-09 08:00", "是", "1")}}});
    open();
    const QByteArray Before = ReadBytes(FPath);
    fill(QStringLiteral("新的"), 9, true, {QStringLiteral("内容")});
    clickArrow();
    // Every write fails with ENOSPC from here on, until SetWriteFault(0) below.
    FileIOTesting::SetWriteFault(ENOSPC, 16);
    QSignalSpy Stored(FDialog.data(), &TfrmNoteAdd::notesStored);
    QSignalSpy Deleted(FDialog.data(), &TfrmNoteAdd::noteDeleted);
    FDialog->advOKClick();
    clickRow(0);
    FDialog->N1->trigger();
    // Cleared before the checks, so the later reads and cleanup run without a write fault.
    FileIOTesting::SetWriteFault(0);
    // One message for the confirm and one for the delete, each naming the full disk.
    QCOMPARE(Failures().size(), 2);
    for (const QString& Failure : Failures())
        QVERIFY2(Failure.contains(QStringLiteral("磁盘空间不足")), qPrintable(Failure));
    QCOMPARE(Stored.count(), 0);
    QCOMPARE(Deleted.count(), 0);
    // The failed confirm neither closes the dialog nor emits notesStored, and the failed delete
    // keeps its row.
    QVERIFY(FDialog->isVisible());
    QCOMPARE(Rows(FDialog->alvNotes),
             QStringList({"A|2024-05-09 08:00|是|1", "新的|2024-05-09 09:00|是|内容"}));
    QCOMPARE(ReadBytes(FPath), Before);
}

void TestNoteAdd::handEditedNoteSurvivesConfirm() {
    // A hand edit put <备注> among a note's fields: the dialog says the file
    // is not as the program writes it, and an unchanged confirm keeps it.
    QVERIFY(QFile::copy(QStringLiteral(VORN_TEST_DATA "/hand_edited.xml"), FPath));
    // The copy is made writable by its owner, so a file left unchanged shows it was kept on
    // purpose, not that writing it was impossible.
    QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray Before = ReadBytes(FPath);
    open();
    // Opening reports one failure for the unexpected element in the file.
    QCOMPARE(Failures().size(), 1);
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"看病|2024-05-09 09:00|是"}));
    FDialog->advOKClick();
    // Confirming with nothing changed leaves the file byte for byte as it was.
    QCOMPARE(ReadBytes(FPath), Before);
}

// stored is the time the row must hold; refused means a warning box is expected and no row is
// added.
void TestNoteAdd::typedTimes_data() {
    // What the time box takes, and what the row then holds ("" when refused
    // with a message). The dialog edits 9 May 2024.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("refused");
    QTest::newRow("an entry of the list") << "2024-05-09 08:00"
                                          << "2024-05-09 08:00" << false;
    QTest::newRow("any minute of the day") << "2024-05-09 14:25"
                                           << "2024-05-09 14:25" << false;
    QTest::newRow("a bare time") << "9:00"
                                 << "2024-05-09 09:00" << false;
    QTest::newRow("a bare time, two digits") << "21:05"
                                             << "2024-05-09 21:05" << false;
    // An empty time box is accepted, and the row's time stays empty.
    QTest::newRow("no time at all") << ""
                                    << "" << false;
    QTest::newRow("another day's date") << "2024-05-10 09:00"
                                        << "" << true;
    // Hours run from 00 to 23 and minutes from 00 to 59; hour 24 and minute 60 are refused.
    QTest::newRow("hour 24") << "2024-05-09 24:00"
                             << "" << true;
    QTest::newRow("minute 60") << "12:60"
                               << "" << true;
    QTest::newRow("seconds") << "2024-05-09 09:00:00"
                             << "" << true;
    QTest::newRow("words") << "明天早上"
                           << "" << true;
    // A bare time may have a one-digit hour, as 9:00 does, but the minutes need two digits, so 9:5
    // is refused.
    QTest::newRow("one-digit minute") << "9:5"
                                      << "" << true;
}

void TestNoteAdd::typedTimes() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    open();
    // Only a title and a time are set; the content is empty and the check box unticked, which
    // gives the 否 and empty last field expected below.
    FDialog->ceTitle->setText(QStringLiteral("开会"));
    FDialog->ccTime->setEditText(typed);
    SeenBox Box;
    // A box is caught only where a refusal is expected.
    if (refused)
        AnswerNextMessageBox(&Box);
    clickArrow();
    if (refused) {
        QTRY_VERIFY(Box.Seen);
        QCOMPARE(Box.Caption, QStringLiteral("警告"));
        // The refusal shows the dialog's own bad-time text, which includes an example time on the
        // day being edited, 2024-05-09 09:30.
        QCOMPARE(Box.Text, FDialog->BadTimeText());
        QVERIFY(Box.Text.contains(QStringLiteral("2024-05-09 09:30")));
        QCOMPARE(FDialog->alvNotes->RowCount(), 0);
    } else {
        QCOMPARE(Rows(FDialog->alvNotes), QStringList({"开会|" + stored + "|否|"}));
    }
}

void TestNoteAdd::timeEditedInItsCell() {
    writeNotes({SeedDay, {Today, {note("早会", "2024-05-09 09:00", "是", "带电脑")}}});
    open();
    TReportListView* List = FDialog->alvNotes;
    const int RowY = List->visualItemRect(List->Row(0)).center().y();
    // Two rounds on the same cell: 10:30 is accepted and gets today's date; 25:00 is refused, and
    // the cell keeps the 10:30 of the first round.
    for (const auto& [Typed, Expected, Refused] :
         {std::tuple{QStringLiteral("10:30"), QStringLiteral("2024-05-09 10:30"), false},
          std::tuple{QStringLiteral("25:00"), QStringLiteral("2024-05-09 10:30"), true}}) {
        DoubleClick(List->viewport(), QPoint(120, RowY));
        auto* Editor = qobject_cast<QLineEdit*>(List->CellEditor());
        QVERIFY(Editor);
        Editor->selectAll();
        QTest::keyClicks(Editor, Typed);
        SeenBox Box;
        if (Refused)
            AnswerNextMessageBox(&Box);
        // Enter ends the edit whether the value is taken or refused; with a refusal the warning
        // box follows.
        QTest::keyClick(Editor, Qt::Key_Return);
        QTRY_COMPARE(List->CellEditor(), nullptr);
        if (Refused)
            QTRY_VERIFY(Box.Seen);
        // Sub-item 0 is the time cell, the first column after the caption.
        QCOMPARE(TReportListView::SubItem(List->Row(0), 0), Expected);
    }
    FDialog->advOKClick();
    // Only the accepted 10:30 reaches the file.
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today + " [早会|2024-05-09 10:30|是|带电脑]"}));
}

void TestNoteAdd::tooLongContentRefused() {
    open();
    FDialog->ceTitle->setText(QStringLiteral("长文"));
    // One character more than the file reads back, as lines of 200 (the
    // line breaks are dropped when the row is made).
    const QString Line = QString(200, QLatin1Char('x')) + QLatin1Char('\n');
    // NoteTextLimit() / 200 + 1 lines of 200 characters always exceed the limit once the breaks
    // are dropped; a limit of 1000, for example, gives 6 lines, 1200 characters.
    FDialog->cmContent->setPlainText(Line.repeated(int(NoteTextLimit() / 200) + 1));
    SeenBox Box;
    AnswerNextMessageBox(&Box);
    clickArrow();
    QTRY_VERIFY(Box.Seen);
    QCOMPARE(Box.Caption, QStringLiteral("警告"));
    QCOMPARE(Box.Text, TfrmNoteAdd::TooLongText());
    // The warning shows the dialog's too-long text, and the list stays empty.
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
}

void TestNoteAdd::closeWritesNothingButDeletionStays() {
    writeNotes(
        {SeedDay,
         {Today,
          {note("A", "2024-05-09 08:00", "是", "1"), note("B", "2024-05-09 09:00", "否", "2")}}});
    open();
    QSignalSpy Stored(FDialog.data(), &TfrmNoteAdd::notesStored);
    clickRow(0);
    // This delete of A is written at once and survives the close.
    FDialog->N1->trigger();
    fill(QStringLiteral("B"), 11, true, {QStringLiteral("改过")});
    clickArrow();
    fill(QStringLiteral("C"), 12, true, {QStringLiteral("新的")});
    clickArrow();
    // The close discards the change to B and the new note C; the file keeps B as it was loaded,
    // and notesStored is never emitted.
    QTest::mouseClick(FDialog->advClose, Qt::LeftButton);
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today + " [B|2024-05-09 09:00|否|2]"}));
    QCOMPARE(Stored.count(), 0);
}

void TestNoteAdd::modalRunEndsDestroyed_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("result");
    QTest::newRow("close button") << false << int(QDialog::Rejected);
    QTest::newRow("confirm button") << true << int(QDialog::Accepted);
}

void TestNoteAdd::modalRunEndsDestroyed() {
    QFETCH(bool, confirm);
    QFETCH(int, result);
    // As the main menu runs it: modal, and gone when it returns.
    frmNoteAdd = new TfrmNoteAdd(FPath);
    FDialog = frmNoteAdd;
    bool WasModal = false;
    // A zero-delay timer runs inside exec's event loop, so the check and the button click happen
    // while the dialog is running modally.
    QTimer::singleShot(0, FDialog.data(), [this, &WasModal, confirm] {
        WasModal = FDialog->isModal() && QApplication::activeModalWidget() == FDialog;
        QAbstractButton* Button =
            confirm ? static_cast<QAbstractButton*>(FDialog->advOK) : FDialog->advClose;
        QTest::mouseClick(Button, Qt::LeftButton);
    });
    // exec returns Rejected for the close button and Accepted for confirm.
    QCOMPARE(frmNoteAdd->exec(), result);
    QVERIFY(WasModal);
    // Checked with no FlushDeletes call: once exec returns, the dialog must already be destroyed
    // and the global pointer cleared.
    QVERIFY(FDialog.isNull());
    QCOMPARE(frmNoteAdd, nullptr);
}

void TestNoteAdd::centredOverMainWindow() {
    QWidget Main;
    Main.setWindowTitle(QStringLiteral("main"));
    // The main window's centre is about (505, 388), from 300 + 410 / 2 and 200 + 376 / 2.
    Main.setGeometry(300, 200, 410, 376);
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    // Registered before open so the dialog can centre itself on it, and cleared right after
    // because Main is a local that goes away when this test ends.
    SetMainForm(&Main);
    open();
    SetMainForm(nullptr);
    // Within 40 pixels, measured as the sum of the x and y differences, to allow for window
    // decorations.
    QTRY_VERIFY2(
        (FDialog->frameGeometry().center() - Main.frameGeometry().center()).manhattanLength() < 40,
        qPrintable(QStringLiteral("dialog at %1,%2")
                       .arg(FDialog->frameGeometry().x())
                       .arg(FDialog->frameGeometry().y())));
}

void TestNoteAdd::closingByAnyMeansDestroys_data() {
    // means chooses the way the dialog is closed: 0 the close button, 1 Escape, 2 close() as the
    // title bar's close box does, 3 confirm.
    QTest::addColumn<int>("means");
    QTest::newRow("close button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("title bar close box") << 2;
    QTest::newRow("confirm button") << 3;
}

void TestNoteAdd::closingByAnyMeansDestroys() {
    QFETCH(int, means);
    open();
    QCOMPARE(frmNoteAdd, FDialog.data());
    switch (means) {
    case 0:
        QTest::mouseClick(FDialog->advClose, Qt::LeftButton);
        break;
    case 1:
        // Escape is sent to the focused title editor and still has to close the dialog.
        QTest::keyClick(FDialog->ceTitle, Qt::Key_Escape);
        break;
    case 2:
        FDialog->close();
        break;
    case 3:
        QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
        break;
    }
    // Deferred deletions are run before checking that the dialog and the global pointer are gone
    // in every case.
    FlushDeletes();
    QVERIFY(FDialog.isNull());
    QCOMPARE(frmNoteAdd, nullptr);
}

void TestNoteAdd::unreadableFileIsNeverOverwritten() {
    // The root element and the day element are opened but never closed, so the file cannot be
    // parsed.
    const QByteArray Broken =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<便签列表><Date2024-05-09>";
    WriteBytes(FPath, Broken);
    open();
    // Opening says that the file cannot be read; the list is empty.
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
    QCOMPARE(Failures().size(), 1);
    // Opening reports that the file is damaged and shows no rows.
    QVERIFY2(Failures().first().contains(QStringLiteral("已损坏")), qPrintable(Failures().first()));

    QSignalSpy Stored(FDialog.data(), &TfrmNoteAdd::notesStored);
    fill(QStringLiteral("新的"), 9, true, {QStringLiteral("内容")});
    clickArrow();
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
    // The confirmation shows why it failed and the dialog stays as it was.
    QCOMPARE(Failures().size(), 2);
    // The confirm is refused with a message that nothing was changed; the dialog stays open, keeps
    // its row and does not emit notesStored.
    QVERIFY2(Failures().last().contains(QStringLiteral("未作改动")), qPrintable(Failures().last()));
    QVERIFY(FDialog->isVisible());
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"新的|2024-05-09 09:00|是|内容"}));
    QCOMPARE(Stored.count(), 0);
    // The damaged file is left byte for byte, so none of its content is lost by a rewrite.
    QCOMPARE(ReadBytes(FPath), Broken);

    // The row was never confirmed: deleting it leaves the file alone.
    clickRow(0);
    // Deleting the unconfirmed row needs no write and adds no third failure.
    FDialog->N1->trigger();
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
    QCOMPARE(ReadBytes(FPath), Broken);
    QCOMPARE(Failures().size(), 2);
}

void TestNoteAdd::seedFailureIsShownAndListStaysEmpty() {
    // A plain file stands where the data folder should be.
    WriteBytes(FDir->filePath(QStringLiteral("blocker")), "x");
    FPath = FDir->filePath(QStringLiteral("blocker/Notes.xml"));
    open();
    // Writing the seed fails and is reported once; the list is empty, but the hour list is still
    // built.
    QCOMPARE(Failures().size(), 1);
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
    QCOMPARE(FDialog->ccTime->count(), 24);

    fill(QStringLiteral("新的"), 9, true, {QStringLiteral("内容")});
    clickArrow();
    // The confirm fails too, a second failure; the dialog stays open and no file appears.
    FDialog->advOKClick();
    QCOMPARE(Failures().size(), 2);
    QVERIFY(FDialog->isVisible());
    QVERIFY(!QFile::exists(FPath));
}

void TestNoteAdd::charactersOutsideGb2312Survive() {
    open();
    // Typed through an input method: an emoji, a character of a CJK extension,
    // characters only GBK has, and a euro sign.
    const QString Title = QStringLiteral("😀 堃𠀀");
    // The <&> also checks that XML special characters are escaped on write and read back as typed.
    const QString Content = QStringLiteral("€5 喆 🎉 <&>");
    FDialog->ceTitle->setText(Title);
    FDialog->ccTime->setCurrentIndex(7);
    FDialog->cmContent->setPlainText(Content);
    clickArrow();
    FDialog->advOKClick();
    FlushDeletes();

    const QByteArray Bytes = ReadBytes(FPath);
    QVERIFY(Bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    // Nothing outside GB2312 is written as raw bytes: no byte sequence of
    // UTF-8 for the emoji, every such character as a character reference.
    QVERIFY(!Bytes.contains(QStringLiteral("😀").toUtf8()));
    QVERIFY(Bytes.contains("&#"));
    // Reading the file back gives the exact title and content, and a new editor shows them
    // unchanged.
    QCOMPARE(FileDays(FPath),
             QStringList({Seed, Today + " [" + Title + "|2024-05-09 07:00|否|" + Content + "]"}));
    open();
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({Title + "|2024-05-09 07:00|否|" + Content}));
}


void TestNoteAdd::editorOfAnotherDay() {
    writeNotes({SeedDay, {Today, {note("早会", "2024-05-09 09:00", "否", "带电脑")}}});
    // Opens the editor for 20 May, a day other than the clock's.
    openDay(QDate(2024, 5, 20));
    // The caption names the day; its hours are that day's; today's notes
    // are not its notes.
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("便签维护 — 2024年5月20日 星期一"));
    QCOMPARE(FDialog->ccTime->count(), 24);
    QCOMPARE(FDialog->ccTime->itemText(9), QStringLiteral("2024-05-20 09:00"));
    // Today's 早会 is not listed, since only the opened day's notes are rows.
    QCOMPARE(Rows(FDialog->alvNotes), QStringList());
    fill(QStringLiteral("体检"), 9, true, {QStringLiteral("空腹")});
    clickArrow();
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
    // The new note goes under a new 20 May node, written after today's node, which is left as it
    // was.
    QCOMPARE(FileDays(FPath),
             QStringList({Seed, Today + " [早会|2024-05-09 09:00|否|带电脑]",
                          "Date2024-05-20 [体检|2024-05-20 09:00|是|空腹]"}));
    FlushDeletes();

    // Opened again for that day, it shows the note; a delete works on that
    // day's node.
    openDay(QDate(2024, 5, 20));
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"体检|2024-05-20 09:00|是|空腹"}));
    clickRow(0);
    // Called directly rather than through the menu; with the row selected it deletes the note, and
    // the now empty 20 May node goes with it.
    FDialog->N1Click();
    QCOMPARE(FileDays(FPath), QStringList({Seed, Today + " [早会|2024-05-09 09:00|否|带电脑]"}));
}

void TestNoteAdd::repeatingNoteOnItsDays() {
    writeNotes({SeedDay});
    open(); // today, 2024-05-09: the fourth lunar month's 2nd
    fill(QStringLiteral("妈妈生日"), 8, true, {QStringLiteral("打电话")});
    // The repeat and lead are chosen by their visible text and item data, not by index.
    FDialog->ccRepeat->setCurrentIndex(FDialog->ccRepeat->findText(QStringLiteral("农历每年")));
    FDialog->ccLead->setCurrentIndex(FDialog->ccLead->findData(LeadDay));
    // A repeat other than none enables the end date, which tabOrder shows skipped while there is
    // no repeat.
    QVERIFY(FDialog->deUntil->isEnabled());
    FDialog->deUntil->setDate(QDate(2030, 12, 31));
    clickArrow();
    // The fifth column sums up the repeat: its kind, end date and lead.
    QCOMPARE(FDialog->alvNotes->Row(0)->text(4), QStringLiteral("农历每年至2030-12-31，提前1天"));
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
    FlushDeletes();

    // The file: the note on its own day, the repeat in its title's
    // attributes, which an older reader passes over.
    QCOMPARE(FileDays(FPath),
             QStringList({Seed, Today + " [妈妈生日|2024-05-09 08:00|是|打电话]"}));
    const QMap<QString, QString> Attributes = titleAttributes(QStringLiteral("妈妈生日"));
    QCOMPARE(Attributes.value(RepeatAttribute()), QStringLiteral("农历每年"));
    QCOMPARE(Attributes.value(UntilAttribute()), QStringLiteral("2030-12-31"));
    // The lead is stored in minutes: one day is 24 × 60 = 1440.
    QCOMPARE(Attributes.value(LeadAttribute()), QStringLiteral("1440"));
    const QString Uid = Attributes.value(UidAttribute());
    // Each note gets an identifier of 36 characters, which must stay the same when the note is
    // changed later.
    QCOMPARE(Uid.size(), 36);

    // A year later on the same lunar day (2025-04-29) the editor shows it,
    // with its repeat; a change made there stays with the note's own day.
    openDay(QDate(2025, 4, 29));
    QCOMPARE(Rows(FDialog->alvNotes), QStringList({"妈妈生日|2024-05-09 08:00|是|打电话"}));
    QCOMPARE(FDialog->alvNotes->Row(0)->text(4), QStringLiteral("农历每年至2030-12-31，提前1天"));
    clickRow(0);
    QCOMPARE(FDialog->ccRepeat->currentText(), QStringLiteral("农历每年"));
    QCOMPARE(FDialog->ccLead->currentData().toInt(), LeadDay);
    QCOMPARE(FDialog->deUntil->date(), QDate(2030, 12, 31));
    FDialog->cmContent->setPlainText(QStringLiteral("打电话，寄礼物"));
    // The change made on this other day is written back to the note's own 9 May node, not to 29
    // April 2025, and keeps the same identifier.
    clickArrow();
    QTest::mouseClick(FDialog->advOK, Qt::LeftButton);
    FlushDeletes();
    QVERIFY2(FileDays(FPath) ==
                 QStringList({Seed, Today + " [妈妈生日|2024-05-09 08:00|是|打电话，寄礼物]"}),
             qPrintable(FileDays(FPath).join('\n')));
    QCOMPARE(titleAttributes(QStringLiteral("妈妈生日")).value(UidAttribute()), Uid);

    // Not on a day the lunar date does not fall on.
    openDay(QDate(2025, 4, 30));
    QCOMPARE(Rows(FDialog->alvNotes), QStringList());
    // Deleted by hand, because this dialog was never closed and the next openDay replaces both
    // pointers.
    delete FDialog.data();
    FlushDeletes();

    // Deleting it on one of its days asks first: No keeps it, Yes removes it
    // from its own day.
    openDay(QDate(2026, 5, 18)); // 2026's fourth month's 2nd
    QCOMPARE(FDialog->alvNotes->RowCount(), 1);
    clickRow(0);
    // The same selected row is deleted twice, first answered No and then Yes.
    for (const auto Answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString Asked;
        auto* Poll = new QTimer(this);
        // Polls every 20 ms until the question box is the active modal widget, then reads its text
        // and clicks the chosen answer; deleteLater and stop make each timer act only once.
        connect(Poll, &QTimer::timeout, this, [&, Poll, Answer] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Box)
                return;
            Poll->deleteLater();
            Poll->stop();
            Asked = Box->text();
            Box->button(Answer)->click();
        });
        Poll->start(20);
        // Runs the question box modally, so this returns only after the timer has answered it.
        FDialog->N1Click();
        QVERIFY2(Asked.contains(QStringLiteral("妈妈生日")), qPrintable(Asked));
        // After No both day lines remain; after Yes only the seed remains, because the note was
        // removed from its own day and that day's node went with it.
        QCOMPARE(FileDays(FPath).size(), Answer == QMessageBox::No ? 2 : 1);
    }
    QCOMPARE(FileDays(FPath), QStringList({Seed}));
    QCOMPARE(Rows(FDialog->alvNotes), QStringList());
}

void TestNoteAdd::untilBeforeFirstDayRefused() {
    writeNotes({SeedDay});
    open();
    // No content lines are given, so the content editor stays empty.
    fill(QStringLiteral("晨跑"), 6, false, {});
    FDialog->ccRepeat->setCurrentIndex(FDialog->ccRepeat->findText(QStringLiteral("每天")));
    // An end date of 1 May comes before the note's first day, 9 May.
    FDialog->deUntil->setDate(QDate(2024, 5, 1));
    SeenBox Box;
    AnswerNextMessageBox(&Box);
    clickArrow();
    QTRY_VERIFY(Box.Seen);
    // The warning names the note's first day, and no row is added.
    QVERIFY2(Box.Text.contains(QStringLiteral("2024-05-09")), qPrintable(Box.Text));
    QCOMPARE(FDialog->alvNotes->RowCount(), 0);
}

NOTE_DIALOG_TEST_MAIN(TestNoteAdd)
#include "tst_noteadd.moc"
