// The note history as the user meets it: its layout, every day's notes by
// date and time, sorting by a header, the search box, the check box that
// narrows the list to today, a row that opens its day in the note editor,
// export and import of iCalendar files, and files that are missing, damaged
// or unreadable.
#include "NoteDialogTest.h"

#include "UCheckBox.h"
#include "UClock.h"
#include "UForms.h"
#include "UGlassButton.h"
#include "UMirrorPanel.h"
#include "UNoteAdd.h"
#include "UNoteHis.h"
#include "UNoteHistoryModel.h"
#include "UReportListView.h"
#include "UReportView.h"
#include "URoundEdit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace NoteTest;

// Lets QTest data columns carry a list of days; dateColumnAndDefaultOrder_data adds such a column
// and dateColumnAndDefaultOrder reads it back with QFETCH.
Q_DECLARE_METATYPE(QList<NoteTest::Day>)

namespace {

// The fixed "now" that init installs through Clock::SetNowFunction, so every run sees 9 May 2024
// as today; Today must name the same date or the today box would find nothing.
const QDateTime Now(QDate(2024, 5, 9), QTime(10, 0));
// Name of the day node for Now's date; with the check box on, the tests expect only notes under
// this node to be listed.
const QString Today = QStringLiteral("Date2024-05-09");

// Every fixture starts with this day, and no test ever expects to see it: AllRows leaves it out,
// the counts skip it and an export names 4 notes, not 5.
const Day SeedDay{QStringLiteral("Date2000-01-01"),
                  {{QStringLiteral("测试"), QStringLiteral("2000-01-01"), QStringLiteral("是"),
                    QStringLiteral("千禧年")}}};

// Builds one note's four texts in the order title, time, flag, content; Rows prints them after the
// date, with the time cut to its clock part when its date is the note's day, so "2024-05-07 08:00"
// under 7 May shows as "08:00".
QStringList note(const char* Title, const char* Time, const char* Flag, const char* Content) {
    return {QString::fromUtf8(Title), QString::fromUtf8(Time), QString::fromUtf8(Flag),
            QString::fromUtf8(Content)};
}

// Notes on three days, saved in the order 9 May, 7 May, 8 May; the seed day
// holds a note added by hand, which stays hidden.
const QList<Day> ThreeDays = {
    {SeedDay.Name, {SeedDay.Notes.first(), note("手写", "2000-01-01 08:00", "否", "藏着")}},
    {Today, {note("早会", "2024-05-09 09:00", "是", "带电脑")}},
    {QStringLiteral("Date2024-05-07"),
     {note("a1", "2024-05-07 08:00", "是", "甲"), note("a2", "2024-05-07 09:00", "否", "乙")}},
    {QStringLiteral("Date2024-05-08"), {note("b1", "2024-05-08 10:00", "是", "丙")}},
};

// By date and time, whatever the file's order.
const QStringList AllRows = {"2024-05-07|a1|08:00|是|甲", "2024-05-07|a2|09:00|否|乙",
                             "2024-05-08|b1|10:00|是|丙", "2024-05-09|早会|09:00|是|带电脑"};

// Notes to search and sort: Chinese titles and contents, Latin letters in
// both cases, and two notes today.
const QList<Day> Mixed = {
    {SeedDay.Name, SeedDay.Notes},
    {Today,
     {note("中秋", "2024-05-09 18:00", "否", "买月饼 Mooncake"),
      note("北京", "2024-05-09 07:30", "是", "出差，带电脑")}},
    {QStringLiteral("Date2023-01-02"), {note("便签10", "2023-01-02 12:00", "是", "meeting BOB")}},
    {QStringLiteral("Date2024-02-29"),
     {note("阿姨", "2024-02-29 09:00", "否", "电话"), note("便签9", "", "是", "看电脑")}},
};

// Reads one column's display texts row by row from the view's model, so the list is in the order
// and filtering the user sees; an empty list means no rows are shown.
QStringList columnTexts(const QAbstractItemModel* Model, int Column) {
    QStringList Texts;
    for (int R = 0; R < Model->rowCount(); ++R)
        Texts << Model->index(R, Column).data().toString();
    return Texts;
}

// An iCalendar file's lines, folded lines joined again.
QStringList icsLines(const QByteArray& Ics) {
    // iCalendar folds long lines by putting CRLF and a space inside them; removing that pair first
    // unfolds them, so "SUMMARY:ab\r\n c\r\n" becomes the single line "SUMMARY:abc", and
    // SkipEmptyParts drops the empty piece after the last CRLF.
    return QString::fromUtf8(Ics)
        .replace(QStringLiteral("\r\n "), QString())
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Returns the text after "NAME:" on every unfolded line that starts with it, in file order;
// because the colon must come right after the name, a line whose name is followed by parameters
// does not match.
QStringList propertyValues(const QByteArray& Ics, const QString& Name) {
    QStringList Values;
    for (const QString& Line : icsLines(Ics))
        if (Line.startsWith(Name + u':'))
            Values << Line.mid(Name.size() + 1);
    return Values;
}

// Smallest calendar header that the import tests build on; they append VEVENT or VTODO blocks and
// then IcsTail, except the cut-short case, which stops before any END line.
const QByteArray IcsHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//history//ZH\r\n";
const QByteArray IcsTail = "END:VCALENDAR\r\n";

} // namespace

// Each private slot below runs as one test, or once per row of its _data slot, with init before it
// and cleanup after it, so every case gets a fresh folder, a fresh notes path and a fixed clock.
class TestNoteHis : public QObject {
    Q_OBJECT

    QTemporaryDir* FDir = nullptr;
    // Held as a QPointer so it reads null once the dialog has deleted itself, which the closing
    // and modal tests check.
    QPointer<TfrmNoteHis> FDialog;
    // Path of the notes file inside the temporary folder; seedFailureIsShownAndDialogOpens points
    // it under a plain file so that the folder cannot be made.
    QString FPath;

    // Opens the history the way the main menu does: created (which loads
    // every day's notes), stored in the reference, then shown.
    TfrmNoteHis* open() {
        // The global reference is set before the dialog is shown, as the main menu does; cleanup
        // checks that it is back to nullptr once the dialog is gone.
        frmNoteHis = new TfrmNoteHis(FPath);
        FDialog = frmNoteHis;
        FDialog->show();
        // Only warns: a test whose window never appears goes on and fails on its own checks
        // instead.
        if (!QTest::qWaitForWindowExposed(FDialog))
            qWarning("the history did not appear");
        return FDialog;
    }
    void clickCheckBox() {
        // The point is near the left edge of the box, inside the 121×20 place that layout_data
        // expects.
        QTest::mouseClick(FDialog->advCheckToday, Qt::LeftButton, {}, QPoint(8, 10));
    }
    // This is the view's model, which may differ from the one holding all notes; the tests read
    // rows through it so that sorting and filtering are both seen.
    const QAbstractItemModel* shown() const { return FDialog->alvNotes->model(); }
    // Clicks 10 px into the section at half its height so the click lands on the section and not
    // on a border between sections.
    void clickHeader(int Column) {
        QHeaderView* Header = FDialog->alvNotes->header();
        QTest::mouseClick(
            Header->viewport(), Qt::LeftButton, {},
            QPoint(Header->sectionViewportPosition(Column) + 10, Header->height() / 2));
    }
    // Uses the title cell of the row; the point is in viewport coordinates, which is what clicks
    // sent to the viewport need.
    QPoint rowCentre(int Row) const {
        return FDialog->alvNotes->visualRect(shown()->index(Row, 1)).center();
    }
    // The file dialogs answer with Path (empty: the user cancelled) and note
    // what they were asked.
    void answerFileDialogs(const QString& Path, QString* Asked = nullptr) {
        // Path and the Asked pointer are captured by value, so the pointer's target must outlive
        // the dialog's use of it; the tests pass locals that live through their clicks, and the
        // record is "caption|suggested|filter" for them to split.
        auto Answer = [Path, Asked](QWidget*, const QString& Caption, const QString& Suggested,
                                    const QString& Filter) {
            if (Asked)
                *Asked = Caption + u'|' + Suggested + u'|' + Filter;
            return Path;
        };
        // Both hooks get the same answer, so one empty Path cancels export and import alike.
        FDialog->AskExportFile = Answer;
        FDialog->AskImportFile = Answer;
    }

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void listIsForReadingOnly();
    void tabOrder();
    void searchBoxHasTheFocusAndLeadsToTheList();
    void seedWrittenWhenMissing();
    void threeDaysAndTheCheckBox();
    void dateColumnAndDefaultOrder_data();
    void dateColumnAndDefaultOrder();
    void headerClickSorts_data();
    void headerClickSorts();
    void sortKeepsTheSelectedNote();
    void searchFiltersAsTyped_data();
    void searchFiltersAsTyped();
    void searchKeystrokeByKeystroke();
    void todayBoxWithSearch();
    void rowOpensItsDayInTheEditor_data();
    void rowOpensItsDayInTheEditor();
    void rowGoesThroughTheGivenEditorPath();
    void exportWritesEveryNote();
    void exportCancelledWritesNothing();
    void importAddsNotesAndShowsProblems();
    void importOfManyProblemsKeepsTheBoxShort();
    void failedTransferIsShownAndChangesNothing_data();
    void failedTransferIsShownAndChangesNothing();
    void dayWithoutDayNodeEmptiesTodaysList();
    void damagedDayStopsEarlyAndSaysWhy();
    void unreadableFileSaysSoAndStays();
    void listShowsFileAsAtLastLoad();
    void seedFailureIsShownAndDialogOpens();
    void modalRunEndsDestroyed();
    void centredOverMainWindow();
    void closingByAnyMeansDestroys_data();
    void closingByAnyMeansDestroys();
};

// The clock is fixed before any dialog is made, so its first load already sees Now; Failures is
// emptied so that each test's count of reported problems starts at zero.
void TestNoteHis::init() {
    Clock::SetNowFunction([] { return Now; });
    FDir = new QTemporaryDir;
    FPath = FDir->filePath(QStringLiteral("Notes.xml"));
    Failures().clear();
}

// Deleting a null pointer does nothing, so this holds whether or not the dialog already deleted
// itself; the editor is removed too in case a test left it open.
void TestNoteHis::cleanup() {
    delete FDialog.data();
    delete frmNoteAdd;
    // Pending deferred deletions run here, before the global reference is checked and before the
    // folder holding the notes file is removed.
    FlushDeletes();
    QCOMPARE(frmNoteHis, nullptr);
    delete FDir;
    // The clock goes back to its default last, after every dialog that could read it is gone.
    Clock::SetNowFunction({});
}

// One row per child widget, found by object name, with its geometry in dialog coordinates; for a
// button an empty caption is still compared, for a label it is skipped.
void TestNoteHis::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::newRow("background") << "Background" << QRect(0, 0, 640, 440) << QString();
    QTest::newRow("search label") << "lblSearch" << QRect(8, 14, 30, 16) << QStringLiteral("查找");
    QTest::newRow("search box") << "edSearch" << QRect(40, 10, 260, 24) << QString();
    // Right edge 310 + 322 = 632, the same as the list's 8 + 624, leaving an 8 px margin in the
    // 640 px dialog.
    QTest::newRow("count") << "lblCount" << QRect(310, 14, 322, 16) << QString();
    QTest::newRow("alvNotes") << "alvNotes" << QRect(8, 42, 624, 346) << QString();
    // Sits between the list's bottom at 42 + 346 = 388 and the buttons starting at 402.
    QTest::newRow("Bevel1") << "Bevel1" << QRect(8, 393, 624, 2) << QString();
    QTest::newRow("advCheckToday")
        << "advCheckToday" << QRect(8, 407, 121, 20) << QStringLiteral("只显示今天的便签");
    QTest::newRow("advExport") << "advExport" << QRect(140, 402, 81, 28) << QStringLiteral("导出…");
    QTest::newRow("advImport") << "advImport" << QRect(227, 402, 81, 28) << QStringLiteral("导入…");
    // Ends at 316 + 227 = 543, leaving 8 px before the close button at 551.
    QTest::newRow("sync bar") << "SyncBar" << QRect(316, 402, 227, 28) << QString();
    QTest::newRow("advClose") << "advClose" << QRect(551, 402, 81, 28) << QStringLiteral("退   出");
}

void TestNoteHis::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    // No notes file exists yet, so every row also runs the first-open path that writes the seed.
    open();
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("便签历史记录"));
    QCOMPARE(FDialog->size(), QSize(640, 440));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(FDialog->minimumSize(), FDialog->maximumSize());
    QCOMPARE(FDialog->font().pixelSize(), 11);
    auto* W = FDialog->findChild<QWidget*>(name);
    QVERIFY(W);
    QCOMPARE(W->geometry(), place);
    QVERIFY(W->isVisible());
    if (auto* Button = qobject_cast<QAbstractButton*>(W))
        QCOMPARE(Button->text(), caption);
    if (auto* Label = qobject_cast<QLabel*>(W); Label && !caption.isEmpty())
        QCOMPARE(Label->text(), caption);
    // The sync's place holds its settings button, its status and 立即同步,
    // all within it.
    QVERIFY(FDialog->SyncBarLayout);
    QCOMPARE(FDialog->SyncBar->layout(), FDialog->SyncBarLayout);
    // Exactly three items, and their order below is checked as well.
    QCOMPARE(FDialog->SyncBarLayout->count(), 3);
    QCOMPARE(FDialog->SyncBarLayout->itemAt(0)->widget(), FDialog->advSyncSet);
    QCOMPARE(FDialog->SyncBarLayout->itemAt(1)->widget(), FDialog->lblSync);
    QCOMPARE(FDialog->SyncBarLayout->itemAt(2)->widget(), FDialog->advSyncNow);
    // The three parts are placed by the bar's layout, so their geometries are in the bar's
    // coordinates and rect() is the right frame to contain them.
    for (QWidget* Part :
         {static_cast<QWidget*>(FDialog->advSyncSet), static_cast<QWidget*>(FDialog->lblSync),
          static_cast<QWidget*>(FDialog->advSyncNow)})
        QVERIFY(FDialog->SyncBar->rect().contains(Part->geometry()));
    // Without an account: the sync is off, and says so.
    QCOMPARE(FDialog->lblSync->text(), QStringLiteral("未设置同步"));
    // tabOrder relies on this: a disabled button takes no focus and drops out of the Tab chain.
    QVERIFY(!FDialog->advSyncNow->isEnabled());
}

// Loads the three days and checks headers, widths, colours and selection rules, then tries every
// way of editing a row and expects nothing to change on screen or on disk.
void TestNoteHis::listIsForReadingOnly() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    TReportView* List = FDialog->alvNotes;
    const QStringList Captions = {"日期", "标题", "时间", "提醒", "内容"};
    QCOMPARE(shown()->columnCount(), 5);
    int Total = 0;
    for (int C = 0; C < 5; ++C) {
        QCOMPARE(shown()->headerData(C, Qt::Horizontal).toString(), Captions.at(C));
        // Each column must be at least 40 px, and their sum must still fit in the viewport.
        QVERIFY(List->columnWidth(C) >= 40);
        Total += List->columnWidth(C);
    }
    // The columns fill the list without a sideways scroll bar.
    QVERIFY2(Total <= List->viewport()->width(), qPrintable(QString::number(Total)));
    QVERIFY(!List->horizontalScrollBar()->isVisible());
    QCOMPARE(List->BackColor(), QColor(0xF0, 0xFB, 0xFF));
    QCOMPARE(List->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(List->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!FDialog->advCheckToday->isChecked());
    for (TGlassButton* B : {FDialog->advClose, FDialog->advExport, FDialog->advImport}) {
        QCOMPARE(B->BackColor(), QColor(0xBD, 0xC5, 0xC9));
        QVERIFY(!B->TextAntialiased());
    }

    // No cell opens for editing, and there is no popup menu.
    QCOMPARE(List->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int C = 0; C < 5; ++C)
        QVERIFY(!(shown()->flags(shown()->index(0, C)) & Qt::ItemIsEditable));
    // The policy is left at its default and no actions are attached to the list, so a right click
    // has nothing to offer.
    QCOMPARE(List->contextMenuPolicy(), Qt::DefaultContextMenu);
    QVERIFY(List->actions().isEmpty());
    // A snapshot taken after open, so the file must stay byte for byte the same through a click,
    // Delete and F2 on the first row.
    const QByteArray Before = ReadBytes(FPath);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QTest::keyClick(List, Qt::Key_Delete);
    QTest::keyClick(List, Qt::Key_F2);
    // An opened cell editor would appear as a line edit inside the viewport.
    QVERIFY(List->viewport()->findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(Rows(shown()), AllRows);
    QCOMPARE(ReadBytes(FPath), Before);
}

// Starting on the list, seven Tabs go once round the dialog and come back to the list; each key
// goes to whatever widget has the focus at that moment.
void TestNoteHis::tabOrder() {
    open();
    FDialog->activateWindow();
    // Focus only moves inside an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(FDialog));
    FDialog->alvNotes->setFocus();
    for (QWidget* Expected :
         {static_cast<QWidget*>(FDialog->advClose), static_cast<QWidget*>(FDialog->advCheckToday),
          static_cast<QWidget*>(FDialog->advExport), static_cast<QWidget*>(FDialog->advImport),
          // 立即同步 is off while no sync is set up, and left out.
          static_cast<QWidget*>(FDialog->advSyncSet), static_cast<QWidget*>(FDialog->edSearch),
          static_cast<QWidget*>(FDialog->alvNotes)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Expected);
    }
}

// "b" is found only in the title "b1" among the three days' notes, so Down must both move the
// focus to the list and select that single row.
void TestNoteHis::searchBoxHasTheFocusAndLeadsToTheList() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    FDialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FDialog));
    // The user types at once; Down goes on to the first note found.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FDialog->edSearch));
    QTest::keyClicks(FDialog->edSearch, QStringLiteral("b"));
    QTest::keyClick(FDialog->edSearch, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FDialog->alvNotes));
    const QModelIndexList Selected = FDialog->alvNotes->selectionModel()->selectedRows(1);
    QCOMPARE(Selected.size(), 1);
    QCOMPARE(Selected.first().data().toString(), QStringLiteral("b1"));
}

// A fresh folder has no notes file, so opening must write one equal to the expected seed; the seed
// day is hidden, so the list and the count stay at zero, and with the box on there is no node for
// 9 May either.
void TestNoteHis::seedWrittenWhenMissing() {
    open();
    QCOMPARE(ReadBytes(FPath), ReadBytes(QStringLiteral(VORN_TEST_DATA "/seed_expected.xml")));
    QCOMPARE(shown()->rowCount(), 0);
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("共 0 条便签"));
    clickCheckBox();
    QVERIFY(FDialog->advCheckToday->isChecked());
    QCOMPARE(shown()->rowCount(), 0);
    clickCheckBox();
    QCOMPARE(shown()->rowCount(), 0);
    QVERIFY(Failures().isEmpty());
}

// The file is saved as 9 May, 7 May, 8 May, yet the rows come out by date; the box narrows them to
// today's one note and Space turns it off again.
void TestNoteHis::threeDaysAndTheCheckBox() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    const QByteArray Before = ReadBytes(FPath);
    open();
    QCOMPARE(Rows(shown()), AllRows);
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("共 4 条便签"));

    clickCheckBox();
    QVERIFY(FDialog->advCheckToday->isChecked());
    QCOMPARE(Rows(shown()), QStringList({"2024-05-09|早会|09:00|是|带电脑"}));
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("共 1 条便签"));

    // The keyboard works the box as well.
    FDialog->advCheckToday->setFocus();
    QTest::keyClick(FDialog->advCheckToday, Qt::Key_Space);
    QVERIFY(!FDialog->advCheckToday->isChecked());
    QCOMPARE(Rows(shown()), AllRows);
    // Reading writes nothing.
    QCOMPARE(ReadBytes(FPath), Before);
}

// Each row gives the days to save and the rows expected under the default order: days by date,
// notes in a day by time, a note without a time first, equal times in file order, and a time text
// kept whole when its date is not the node's.
void TestNoteHis::dateColumnAndDefaultOrder_data() {
    QTest::addColumn<QList<Day>>("days");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("days saved out of order")
        << QList<Day>{SeedDay,
                      {QStringLiteral("Date2025-01-01"),
                       {note("元旦", "2025-01-01 10:00", "是", "")}},
                      {QStringLiteral("Date2023-12-31"),
                       {note("除夕", "2023-12-31 20:00", "否", "")}},
                      {QStringLiteral("Date2024-06-10"),
                       {note("端午", "2024-06-10 08:00", "是", "")}}}
        << QStringList{"2023-12-31|除夕|20:00|否|", "2024-06-10|端午|08:00|是|",
                       "2025-01-01|元旦|10:00|是|"};
    QTest::newRow("times within a day, one without a clock first")
        << QList<Day>{SeedDay,
                      {QStringLiteral("Date2024-05-07"),
                       {note("晚", "2024-05-07 21:00", "否", ""),
                        note("早", "2024-05-07 06:05", "是", ""), note("无时", "", "否", ""),
                        note("午", "2024-05-07 12:00", "否", "")}}}
        << QStringList{"2024-05-07|无时||否|", "2024-05-07|早|06:05|是|", "2024-05-07|午|12:00|否|",
                       "2024-05-07|晚|21:00|否|"};
    QTest::newRow("equal times keep the file's order")
        << QList<Day>{SeedDay,
                      {QStringLiteral("Date2024-05-07"),
                       {note("乙", "2024-05-07 09:00", "否", ""),
                        note("甲", "2024-05-07 09:00", "否", "")}}}
        << QStringList{"2024-05-07|乙|09:00|否|", "2024-05-07|甲|09:00|否|"};
    QTest::newRow("a time text of another day is shown whole")
        << QList<Day>{SeedDay,
                      {QStringLiteral("Date2024-05-07"),
                       {note("挪过", "2024-05-08 09:00", "否", "")}}}
        << QStringList{"2024-05-07|挪过|2024-05-08 09:00|否|"};
    // This note's time text carries no date, and the row expects it shown unchanged.
    QTest::newRow("a note of the seed day's date added by hand to another node")
        << QList<Day>{SeedDay,
                      {QStringLiteral("Date2024-05-07"), {note("五月", "09:30", "是", "")}}}
        << QStringList{"2024-05-07|五月|09:30|是|"};
}

// Besides the rows, the header must show the indicator on the day column, ascending, as the
// starting sort.
void TestNoteHis::dateColumnAndDefaultOrder() {
    QFETCH(QList<Day>, days);
    QFETCH(QStringList, rows);
    WriteBytes(FPath, NotesXml(days));
    open();
    QCOMPARE(Rows(shown()), rows);
    QHeaderView* Header = FDialog->alvNotes->header();
    QCOMPARE(Header->sortIndicatorSection(), int(TNoteHistoryModel::DayColumn));
    QCOMPARE(Header->sortIndicatorOrder(), Qt::AscendingOrder);
    QVERIFY(Header->isSortIndicatorShown());
}

// Mixed holds five visible notes; a first click on a new column sorts it ascending, a second
// reverses it.
void TestNoteHis::headerClickSorts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("titles");
    // By pinyin: a(阿姨) bei(北京) bian(便签), numbers by value, zhong(中秋).
    QTest::newRow("title") << 1 << 1 << QStringList{"阿姨", "北京", "便签9", "便签10", "中秋"};
    QTest::newRow("title, twice: reversed")
        << 1 << 2 << QStringList{"中秋", "便签10", "便签9", "北京", "阿姨"};
    // Only the clock part counts here: 便签9 has no time, then 07:30, 09:00, 12:00 and 18:00,
    // whatever their dates.
    QTest::newRow("time of day, without a clock first")
        << 2 << 1 << QStringList{"便签9", "北京", "阿姨", "便签10", "中秋"};
    // The two 否 notes come first by date, 2024-02-29 before 2024-05-09, then the three 是 notes,
    // 2023-01-02, 2024-02-29 and 2024-05-09.
    QTest::newRow("reminder: 否 first, each by date")
        << 3 << 1 << QStringList{"阿姨", "中秋", "便签10", "便签9", "北京"};
    // Chinese by pinyin (chu, dian, kan, mai), then Latin letters.
    QTest::newRow("content") << 4 << 1 << QStringList{"北京", "阿姨", "便签9", "中秋", "便签10"};
    // The day column is already sorted, so one click reverses it with the times too: 中秋 18:00
    // before 北京 07:30 on 9 May, and 阿姨 at 09:00 before 便签9 with no time on 29 Feb.
    QTest::newRow("date, once more: newest first")
        << 0 << 1 << QStringList{"中秋", "北京", "阿姨", "便签9", "便签10"};
    QTest::newRow("date, twice: back to oldest first")
        << 0 << 2 << QStringList{"便签10", "便签9", "阿姨", "北京", "中秋"};
}

// After sorting, two clicks on the box reload the file and a search for 电 filters it; the order
// must survive both.
void TestNoteHis::headerClickSorts() {
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, titles);
    WriteBytes(FPath, NotesXml(Mixed));
    open();
    for (int I = 0; I < clicks; ++I)
        clickHeader(column);
    QCOMPARE(FDialog->alvNotes->header()->sortIndicatorSection(), column);
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), titles);
    // The order stays when the box reloads the file and while searching.
    clickCheckBox();
    clickCheckBox();
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), titles);
    TypeText(FDialog->edSearch, QStringLiteral("电"));
    // The search keeps 北京, 阿姨 and 便签9, whose contents hold 电, so the expected list is the sorted
    // titles without 中秋 and 便签10, in the same order.
    QStringList WithPhone;
    for (const QString& T : titles)
        if (T != QStringLiteral("中秋") && T != QStringLiteral("便签10"))
            WithPhone << T;
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), WithPhone);
}

// In the default order row 2 is 阿姨, after 便签10 and 便签9; sorting by title moves it to row 0 and the
// selection must follow it.
void TestNoteHis::sortKeepsTheSelectedNote() {
    WriteBytes(FPath, NotesXml(Mixed));
    open();
    QTest::mouseClick(FDialog->alvNotes->viewport(), Qt::LeftButton, {}, rowCentre(2));
    auto selectedTitle = [this] {
        const QModelIndexList Rows = FDialog->alvNotes->selectionModel()->selectedRows(1);
        return Rows.size() == 1 ? Rows.first().data().toString() : QString();
    };
    QCOMPARE(selectedTitle(), QStringLiteral("阿姨"));
    clickHeader(TNoteHistoryModel::TitleColumn);
    QCOMPARE(selectedTitle(), QStringLiteral("阿姨"));
    QCOMPARE(FDialog->alvNotes->currentIndex().row(), 0);
    // A search that still finds it keeps it selected.
    TypeText(FDialog->edSearch, QStringLiteral("电话"));
    QCOMPARE(selectedTitle(), QStringLiteral("阿姨"));
}

// Each row gives the typed text and the titles expected in the default date order; only titles and
// contents are searched, and letters match in either case.
void TestNoteHis::searchFiltersAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("Chinese in titles") << QStringLiteral("便签") << QStringList{"便签10", "便签9"};
    QTest::newRow("Chinese in contents") << QStringLiteral("电脑") << QStringList{"便签9", "北京"};
    QTest::newRow("title or content") << QStringLiteral("中") << QStringList{"中秋"};
    QTest::newRow("letters in either case") << QStringLiteral("bob") << QStringList{"便签10"};
    QTest::newRow("capitals find small letters") << QStringLiteral("MOON") << QStringList{"中秋"};
    QTest::newRow("digits") << QStringLiteral("10") << QStringList{"便签10"};
    // The words are split at blanks and each must be found somewhere: 北 in the title 北京 and 电脑 in
    // its content.
    QTest::newRow("every word, each in title or content")
        << QStringLiteral("电脑 北") << QStringList{"北京"};
    QTest::newRow("blanks around") << QStringLiteral("  月饼 ") << QStringList{"中秋"};
    QTest::newRow("not the time") << QStringLiteral("09:00") << QStringList{};
    QTest::newRow("not the date") << QStringLiteral("2024") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("火星") << QStringList{};
}

void TestNoteHis::searchFiltersAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QStringList, titles);
    WriteBytes(FPath, NotesXml(Mixed));
    open();
    // Latin text key by key, Chinese as an input method commits it.
    bool Latin = true;
    // A text is typed key by key only when every character is ASCII, so "09:00" goes through
    // keyClicks while "  月饼 " goes through TypeText with its blanks.
    for (QChar C : typed)
        Latin = Latin && C.unicode() < 0x80;
    if (Latin)
        QTest::keyClicks(FDialog->edSearch, typed);
    else
        TypeText(FDialog->edSearch, typed);
    QCOMPARE(FDialog->edSearch->text(), typed);
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), titles);
    // The total is the five notes shown when nothing is typed; the seed's note is not counted.
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("找到 %1 条，共 5 条").arg(titles.size()));
    // Emptying the box shows every note again, in the date order.
    FDialog->edSearch->clear();
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn),
             QStringList({"便签10", "便签9", "阿姨", "北京", "中秋"}));
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("共 5 条便签"));
}

// Traced on Mixed: 电 finds 便签9, 阿姨 and 北京 (3); 电话 finds only 阿姨 (1); Backspace returns to 电 (3);
// 电脑 finds 便签9 and 北京 (2).
void TestNoteHis::searchKeystrokeByKeystroke() {
    WriteBytes(FPath, NotesXml(Mixed));
    open();
    // Each key narrows the list at once; a backspace widens it again.
    const QList<std::pair<QString, int>> Steps = {{QStringLiteral("电"), 3},
                                                  {QStringLiteral("话"), 1},
                                                  {QString(), 3},
                                                  {QStringLiteral("脑"), 2}};
    for (const auto& [Key, Count] : Steps) {
        if (Key.isEmpty())
            QTest::keyClick(FDialog->edSearch, Qt::Key_Backspace);
        else
            TypeText(FDialog->edSearch, Key);
        QCOMPARE(shown()->rowCount(), Count);
    }
    QCOMPARE(FDialog->edSearch->text(), QStringLiteral("电脑"));
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), QStringList({"便签9", "北京"}));
}

// Search and box narrow together: with 电 and the box on only 北京 remains, and the total becomes
// today's two notes.
void TestNoteHis::todayBoxWithSearch() {
    WriteBytes(FPath, NotesXml(Mixed));
    open();
    TypeText(FDialog->edSearch, QStringLiteral("电"));
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn),
             QStringList({"便签9", "阿姨", "北京"}));
    // Today's notes that hold the word.
    clickCheckBox();
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), QStringList({"北京"}));
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("找到 1 条，共 2 条"));
    // The search stays while the box changes, and the box while it searches.
    FDialog->edSearch->clear();
    // Today's two notes by time: 北京 at 07:30, then 中秋 at 18:00.
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), QStringList({"北京", "中秋"}));
    // "cake" is found in the content "Mooncake", so only 中秋 stays, and it keeps matching after the
    // box is turned off.
    QTest::keyClicks(FDialog->edSearch, QStringLiteral("cake"));
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), QStringList({"中秋"}));
    clickCheckBox();
    QVERIFY(!FDialog->advCheckToday->isChecked());
    QCOMPARE(FDialog->edSearch->text(), QStringLiteral("cake"));
    QCOMPARE(columnTexts(shown(), TNoteHistoryModel::TitleColumn), QStringList({"中秋"}));
    QCOMPARE(FDialog->lblCount->text(), QStringLiteral("找到 1 条，共 5 条"));
}

void TestNoteHis::rowOpensItsDayInTheEditor_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("double click") << false;
    QTest::newRow("Enter") << true;
}

// The editor runs modally, so the click below does not return until it closes; a timer started
// from the event loop polls every 10 ms inside that modal run, records what the editor shows and
// then adds a note and confirms.
void TestNoteHis::rowOpensItsDayInTheEditor() {
    QFETCH(bool, byKeyboard);
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    // The second note of 7 May.
    QString Caption, EditorDay;
    QStringList EditorRows;
    bool HistoryBelow = false;
    // The lambdas capture locals by reference; this is sound only because the test waits below
    // until the editor is gone before these locals go out of scope.
    QTimer::singleShot(0, this, [&] {
        auto* Poll = new QTimer(this);
        Poll->setInterval(10);
        connect(Poll, &QTimer::timeout, this, [&, Poll] {
            auto* Editor = qobject_cast<TfrmNoteAdd*>(QApplication::activeModalWidget());
            if (!Editor || !Editor->isVisible())
                return;
            // The poll deletes itself once it has found the editor, so it cannot act twice on the
            // same editor.
            Poll->deleteLater();
            Poll->stop();
            Caption = Editor->windowTitle();
            EditorDay = Editor->Day().toString(Qt::ISODate);
            EditorRows = Rows(Editor->alvNotes);
            HistoryBelow = FDialog && FDialog->isVisible();
            // The user adds a note to the day and confirms.
            Editor->ceTitle->setText(QStringLiteral("a3"));
            Editor->ccTime->setEditText(QStringLiteral("18:00"));
            Editor->Image1Click();
            QTest::mouseClick(Editor->advOK, Qt::LeftButton);
        });
        Poll->start();
    });
    if (byKeyboard) {
        FDialog->alvNotes->setFocus();
        // Row 1 in the default order is a2, the second note of 7 May, the same row the double
        // click hits.
        FDialog->alvNotes->setCurrentIndex(shown()->index(1, 0));
        QTest::keyClick(FDialog->alvNotes, Qt::Key_Return);
    } else {
        DoubleClick(FDialog->alvNotes->viewport(), rowCentre(1));
    }
    // Waits until the editor's global reference is cleared, which happens only after the editor
    // has closed.
    QTRY_VERIFY(!frmNoteAdd);
    QCOMPARE(Caption, QStringLiteral("便签维护 — 2024年5月7日 星期二"));
    QCOMPARE(EditorDay, QStringLiteral("2024-05-07"));
    QCOMPARE(EditorRows, QStringList({"a1|2024-05-07 08:00|是|甲", "a2|2024-05-07 09:00|否|乙"}));
    QVERIFY(HistoryBelow);
    // Back in the history, which shows what the editor stored, that day's
    // first note selected.
    QVERIFY(FDialog->isVisible());
    // The note added as a3 at 18:00 with flag 否 sorts after a2 at 09:00 and before 8 May's b1.
    QCOMPARE(Rows(shown()), QStringList({AllRows[0], AllRows[1], "2024-05-07|a3|18:00|否|",
                                         AllRows[2], AllRows[3]}));
    QCOMPARE(FDialog->alvNotes->currentIndex().row(), 0);
    QVERIFY(Failures().isEmpty());
}

// With OpenDayEditor replaced, a double click hands the row's date to the hook and no editor is
// made; the search leaves only 9 May's 早会, so the hook must get 9 May.
void TestNoteHis::rowGoesThroughTheGivenEditorPath() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    QList<QDate> Opened;
    FDialog->OpenDayEditor = [&Opened](const QDate& Day) { Opened << Day; };
    TypeText(FDialog->edSearch, QStringLiteral("早会"));
    DoubleClick(FDialog->alvNotes->viewport(), rowCentre(0));
    QCOMPARE(Opened, QList<QDate>{QDate(2024, 5, 9)});
    QVERIFY(!frmNoteAdd);
    // The list read the file again and kept the search.
    QCOMPARE(Rows(shown()), QStringList{AllRows[3]});
}

// The target sits in a subfolder with a Chinese name, made first so the write can succeed.
void TestNoteHis::exportWritesEveryNote() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    const QString Target = FDir->filePath(QStringLiteral("导出/便签.ics"));
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("导出")));
    QString Asked;
    answerFileDialogs(Target, &Asked);
    SeenBox Box;
    AnswerNextMessageBox(&Box);
    QTest::mouseClick(FDialog->advExport, Qt::LeftButton);
    QTRY_VERIFY(Box.Seen);
    QVERIFY2(Failures().isEmpty(), qPrintable(Failures().join(u'\n')));
    // The recorded question splits into caption, suggested path and filter; the suggested path
    // must end in the file name and the filter must offer *.ics.
    const QStringList AskedParts = Asked.split(u'|');
    QCOMPARE(AskedParts.value(0), QStringLiteral("导出便签"));
    QVERIFY2(AskedParts.value(1).endsWith(QStringLiteral("/便签.ics")), qPrintable(Asked));
    QVERIFY(AskedParts.value(2).contains(QStringLiteral("*.ics")));
    QCOMPARE(Box.Caption, QStringLiteral("导出便签"));
    QVERIFY2(Box.Text.startsWith(QStringLiteral("已把 4 条便签导出到 ")), qPrintable(Box.Text));

    // Every note but the seed day's, each with the identity it now has in
    // the notes file.
    const QByteArray Ics = ReadBytes(Target);
    QStringList Titles = propertyValues(Ics, QStringLiteral("SUMMARY"));
    Titles.sort();
    QCOMPARE(Titles, QStringList({"a1", "a2", "b1", "早会"}));
    // Four notes give four UIDs, and each must appear in quotes in the notes file, so the export
    // and the notes file name each note the same way.
    QStringList Uids = propertyValues(Ics, QStringLiteral("UID"));
    QCOMPARE(Uids.size(), 4);
    const QString NotesText = QString::fromUtf8(ReadBytes(FPath));
    // std::as_const keeps the range-for from detaching the shared QStringList.
    for (const QString& Uid : std::as_const(Uids))
        QVERIFY2(NotesText.contains(QStringLiteral("\"%1\"").arg(Uid)), qPrintable(Uid));
    QVERIFY(icsLines(Ics).contains(QStringLiteral("DESCRIPTION:带电脑")));
    // The list is as it was.
    QCOMPARE(Rows(shown()), AllRows);

    // A second export names the notes with the same UIDs.
    AnswerNextMessageBox(&Box);
    Box.Seen = false;
    QTest::mouseClick(FDialog->advExport, Qt::LeftButton);
    QTRY_VERIFY(Box.Seen);
    // Both lists are sorted before comparing, so the order of events in the file does not matter,
    // only that the same four UIDs return.
    QStringList Again = propertyValues(ReadBytes(Target), QStringLiteral("UID"));
    Uids.sort();
    Again.sort();
    QCOMPARE(Again, Uids);
}

// An empty answer means cancel, and it is given to both buttons; afterwards no modal box may be
// left, no problem reported, the notes file unchanged and no other file created.
void TestNoteHis::exportCancelledWritesNothing() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    const QByteArray Before = ReadBytes(FPath);
    open();
    answerFileDialogs(QString());
    QTest::mouseClick(FDialog->advExport, Qt::LeftButton);
    QTest::mouseClick(FDialog->advImport, Qt::LeftButton);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(Failures().isEmpty());
    QCOMPARE(ReadBytes(FPath), Before);
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files), QStringList{"Notes.xml"});
}

// The search for 游泳 is typed before the import, so the new rows must appear through it without
// retyping.
void TestNoteHis::importAddsNotesAndShowsProblems() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    TypeText(FDialog->edSearch, QStringLiteral("游泳"));
    QCOMPARE(shown()->rowCount(), 0);
    const QString Source = FDir->filePath(QStringLiteral("外来.ics"));
    // Three components: a one-off event, a weekly event with an RRULE and a to-do; two events are
    // added and two problems are listed, one for the rule dropped and one for the to-do skipped.
    WriteBytes(Source, IcsHead +
                           "BEGIN:VEVENT\r\nUID:ext-1\r\nDTSTART:20240510T073000\r\n"
                           "SUMMARY:游泳\r\nDESCRIPTION:带泳镜\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:ext-2\r\nDTSTART:20240513T190000\r\n"
                           "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\nSUMMARY:游泳课\r\nEND:VEVENT\r\n"
                           "BEGIN:VTODO\r\nUID:ext-3\r\nSUMMARY:交电费\r\nEND:VTODO\r\n" +
                           IcsTail);
    QString Asked;
    answerFileDialogs(Source, &Asked);
    QSignalSpy Changed(FDialog.data(), &TfrmNoteHis::notesChanged);
    SeenBox Box;
    AnswerNextMessageBox(&Box);
    QTest::mouseClick(FDialog->advImport, Qt::LeftButton);
    QTRY_VERIFY(Box.Seen);
    QVERIFY2(Failures().isEmpty(), qPrintable(Failures().join(u'\n')));
    QCOMPARE(Asked.section(u'|', 0, 0), QStringLiteral("导入便签"));
    QCOMPARE(Box.Caption, QStringLiteral("导入便签"));
    QCOMPARE(Box.Icon, QMessageBox::Information);
    const QStringList Lines = Box.Text.split(u'\n');
    QCOMPARE(Lines.value(0), QStringLiteral("新增 2 条，更新 0 条，未变 0 条。"));
    QCOMPARE(Lines.mid(2), QStringList({
                               "有 2 处没有照原样导入：",
                               "“游泳课”（2024-05-13）：RRULE:FREQ=WEEKLY;BYDAY=MO,WE "
                               "无法表示，按不重复导入",
                               "待办事项（VTODO）“交电费”不是事件，无法表示，未导入",
                           }));
    QVERIFY(Box.Details.isEmpty());
    // One notesChanged emission for the import that added notes.
    QCOMPARE(Changed.size(), 1);
    // The list shows them at once, the search still applied.
    QCOMPARE(Rows(shown()),
             QStringList({"2024-05-10|游泳|07:30|否|带泳镜", "2024-05-13|游泳课|19:00|否|"}));
    FDialog->edSearch->clear();
    // Four notes from the three days plus the two imported.
    QCOMPARE(shown()->rowCount(), 6);

    // The same file again: nothing new.
    AnswerNextMessageBox(&Box);
    Box.Seen = false;
    QTest::mouseClick(FDialog->advImport, Qt::LeftButton);
    QTRY_VERIFY(Box.Seen);
    // The same UIDs again: nothing is added or updated, both count as unchanged, no further
    // notesChanged is emitted and the list stays at 6.
    QCOMPARE(Box.Text.section(u'\n', 0, 0), QStringLiteral("新增 0 条，更新 0 条，未变 2 条。"));
    QCOMPARE(Changed.size(), 1);
    QCOMPARE(shown()->rowCount(), 6);
}

// Twenty to-dos give twenty problems; the box shows the first 15 and sends the rest to its
// details.
void TestNoteHis::importOfManyProblemsKeepsTheBoxShort() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    QByteArray Ics = IcsHead;
    for (int I = 1; I <= 20; ++I)
        Ics += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(I) + "\r\nSUMMARY:待办" +
               QByteArray::number(I) + "\r\nEND:VTODO\r\n";
    Ics += IcsTail;
    const QString Source = FDir->filePath(QStringLiteral("todo.ics"));
    WriteBytes(Source, Ics);
    answerFileDialogs(Source);
    SeenBox Box;
    AnswerNextMessageBox(&Box);
    QTest::mouseClick(FDialog->advImport, Qt::LeftButton);
    QTRY_VERIFY(Box.Seen);
    const QStringList Lines = Box.Text.split(u'\n');
    QCOMPARE(Lines.value(2), QStringLiteral("有 20 处没有照原样导入："));
    // Counts line, unchecked line and heading (3), then 15 problem lines, then one pointer to the
    // other 5: 19 lines.
    QCOMPARE(Lines.size(), 3 + 15 + 1);
    QCOMPARE(Lines.last(), QStringLiteral("……其余 5 处见详细信息。"));
    // Every line is in the details.
    const QStringList Details = Box.Details.split(u'\n');
    // The details hold all twenty problem lines, one per line, ending with the last to-do.
    QCOMPARE(Details.size(), 20);
    QCOMPARE(Details.last(), QStringLiteral("待办事项（VTODO）“待办20”不是事件，无法表示，未导入"));
}

// Each row makes one transfer fail; the expected text only has to begin the reported problem, so
// the cut-short row checks just the common prefix.
void TestNoteHis::failedTransferIsShownAndChangesNothing_data() {
    QTest::addColumn<bool>("isExport");
    QTest::addColumn<QString>("file");     // under the test's folder
    QTest::addColumn<QByteArray>("bytes"); // written to file first, unless empty
    QTest::addColumn<QString>("says");
    QTest::newRow("export into a folder that does not exist")
        << true << QStringLiteral("无此目录/便签.ics") << QByteArray()
        << QStringLiteral("导出失败：无法写入");
    // The test body makes the folder 目录 for every row, so this target exists as a directory and
    // cannot be written as a file.
    QTest::newRow("export over a folder")
        << true << QStringLiteral("目录") << QByteArray() << QStringLiteral("导出失败：无法写入");
    QTest::newRow("import of a file that is gone")
        << false << QStringLiteral("没有.ics") << QByteArray()
        << QStringLiteral("导入失败：无法读取");
    QTest::newRow("import of a file that is no calendar")
        << false << QStringLiteral("假的.ics") << QByteArray("这不是日历\r\n")
        << QStringLiteral("导入失败：不是完整的 iCalendar 文件");
    QTest::newRow("import of a calendar cut short")
        << false << QStringLiteral("半截.ics")
        << QByteArray(IcsHead + "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240510T073000\r\n")
        << QStringLiteral("导入失败：");
}

// Every failure must be reported once through Failures, with no message box, and must leave the
// notes file, the chosen file and the list as they were.
void TestNoteHis::failedTransferIsShownAndChangesNothing() {
    QFETCH(bool, isExport);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    WriteBytes(FPath, NotesXml(ThreeDays));
    const QByteArray Before = ReadBytes(FPath);
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("目录")));
    const QString Path = FDir->filePath(file);
    if (!bytes.isEmpty())
        WriteBytes(Path, bytes);
    open();
    answerFileDialogs(Path);
    // A message box of success would be closed, and counted.
    int Boxes = 0;
    // If a box did open, the timer runs inside its modal loop, counts it and rejects it, so a
    // wrong result fails the count instead of hanging the click.
    auto* Watch = new QTimer(FDialog);
    connect(Watch, &QTimer::timeout, FDialog, [&Boxes] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++Boxes;
            Box->reject();
        }
    });
    Watch->start(10);
    QTest::mouseClick(isExport ? FDialog->advExport : FDialog->advImport, Qt::LeftButton);
    QCOMPARE(Failures().size(), 1);
    QVERIFY2(Failures().first().startsWith(says), qPrintable(Failures().first()));
    QCOMPARE(Boxes, 0);
    // The timer lives on with the dialog until cleanup, so it is stopped before Boxes, the local
    // it writes to, goes away.
    Watch->stop();
    // The notes file, and the file chosen, as they were.
    QCOMPARE(ReadBytes(FPath), Before);
    // For the folder row QFileInfo sees a directory, so isFile is false there too.
    if (isExport)
        QVERIFY(!QFileInfo(Path).isFile());
    else
        QCOMPARE(ReadBytes(Path), bytes);
    QCOMPARE(Rows(shown()), AllRows);
}

// Without 9 May's node, a1, a2 and b1 still show, and the today box finds no node and shows
// nothing.
void TestNoteHis::dayWithoutDayNodeEmptiesTodaysList() {
    QList<Day> Days = ThreeDays;
    Days.removeAt(1); // no day node for 9 May
    WriteBytes(FPath, NotesXml(Days));
    open();
    QCOMPARE(shown()->rowCount(), 3);
    clickCheckBox();
    QCOMPARE(shown()->rowCount(), 0);
}

void TestNoteHis::damagedDayStopsEarlyAndSaysWhy() {
    // 8 May holds one note and a stray title; 9 May's note then arrives short.
    QVERIFY(QFile::copy(QStringLiteral(VORN_TEST_DATA "/shifted.xml"), FPath));
    open();
    QCOMPARE(Rows(shown()),
             QStringList({"2024-05-08|完整|08:00|是|一", "2024-05-09|后来|09:00|否|"}));
    // Exactly one problem is reported for this load, and it must say 不完整.
    QCOMPARE(Failures().size(), 1);
    QVERIFY2(Failures().first().contains(QStringLiteral("不完整")), qPrintable(Failures().first()));
}

// The file ends inside its root element, so it cannot be parsed; each failed load is reported and
// the broken file is left byte for byte, never replaced by a seed.
void TestNoteHis::unreadableFileSaysSoAndStays() {
    const QByteArray Broken = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<便签列表><Date2024";
    WriteBytes(FPath, Broken);
    open();
    QCOMPARE(shown()->rowCount(), 0);
    clickCheckBox();
    QCOMPARE(shown()->rowCount(), 0);
    // Every load that fails says why.
    QCOMPARE(Failures().size(), 2);
    QVERIFY2(Failures().first().contains(QStringLiteral("已损坏")), qPrintable(Failures().first()));
    QCOMPARE(ReadBytes(FPath), Broken);
}

// The file is rewritten after open with a second note on 9 May; the list keeps what it loaded
// until something reloads.
void TestNoteHis::listShowsFileAsAtLastLoad() {
    WriteBytes(FPath, NotesXml(ThreeDays));
    open();
    QList<Day> Days = ThreeDays;
    Days[1].Notes.append(note("午饭", "2024-05-09 12:00", "否", ""));
    WriteBytes(FPath, NotesXml(Days));
    QCOMPARE(Rows(shown()), AllRows);
    // A search does not read the file; each click on the box does.
    TypeText(FDialog->edSearch, QStringLiteral("饭"));
    QCOMPARE(shown()->rowCount(), 0);
    // The search is cleared before the box is clicked, so the reload shows both of today's notes,
    // not just the one holding 饭.
    FDialog->edSearch->clear();
    clickCheckBox();
    QCOMPARE(Rows(shown()),
             QStringList({"2024-05-09|早会|09:00|是|带电脑", "2024-05-09|午饭|12:00|否|"}));
}

// Writing the seed fails, which is reported once, yet the dialog still opens with an empty list.
void TestNoteHis::seedFailureIsShownAndDialogOpens() {
    // A plain file stands where the data folder should be.
    WriteBytes(FDir->filePath(QStringLiteral("blocker")), "x");
    FPath = FDir->filePath(QStringLiteral("blocker/Notes.xml"));
    open();
    QCOMPARE(Failures().size(), 1);
    QVERIFY(FDialog->isVisible());
    QCOMPARE(shown()->rowCount(), 0);
    // The box loads again and says that there is no file to read.
    clickCheckBox();
    QCOMPARE(shown()->rowCount(), 0);
    QCOMPARE(Failures().size(), 2);
}

// Opened without show(), as the menu does, so exec makes it modal; the single shot runs inside
// exec's loop, records whether it is the active modal widget, then presses close.
void TestNoteHis::modalRunEndsDestroyed() {
    // As the main menu runs it: modal, and gone when it returns.
    frmNoteHis = new TfrmNoteHis(FPath);
    FDialog = frmNoteHis;
    bool WasModal = false;
    QTimer::singleShot(0, FDialog.data(), [this, &WasModal] {
        WasModal = FDialog->isModal() && QApplication::activeModalWidget() == FDialog;
        QTest::mouseClick(FDialog->advClose, Qt::LeftButton);
    });
    // Close ends the run as Rejected.
    QCOMPARE(frmNoteHis->exec(), int(QDialog::Rejected));
    QVERIFY(WasModal);
    // No FlushDeletes here: the dialog and its global reference must already be gone when exec
    // returns.
    QVERIFY(FDialog.isNull());
    QCOMPARE(frmNoteHis, nullptr);
}

// The main form is set only while the dialog opens, then cleared, so nothing keeps pointing at the
// stack widget after the test; the dialog's frame centre must land within 40 px of the main
// window's.
void TestNoteHis::centredOverMainWindow() {
    QWidget Main;
    Main.setWindowTitle(QStringLiteral("main"));
    Main.setGeometry(300, 200, 410, 376);
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    SetMainForm(&Main);
    open();
    SetMainForm(nullptr);
    // QTRY waits, since the window system may move the window after it is shown.
    QTRY_VERIFY2(
        (FDialog->frameGeometry().center() - Main.frameGeometry().center()).manhattanLength() < 40,
        qPrintable(QStringLiteral("dialog at %1,%2")
                       .arg(FDialog->frameGeometry().x())
                       .arg(FDialog->frameGeometry().y())));
}

void TestNoteHis::closingByAnyMeansDestroys_data() {
    QTest::addColumn<int>("means");
    QTest::newRow("close button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("title bar close box") << 2;
}

// Each way of closing must leave both the QPointer and the global reference null once deferred
// deletions have run.
void TestNoteHis::closingByAnyMeansDestroys() {
    QFETCH(int, means);
    open();
    QCOMPARE(frmNoteHis, FDialog.data());
    switch (means) {
    case 0:
        QTest::mouseClick(FDialog->advClose, Qt::LeftButton);
        break;
    case 1:
        // Escape is sent to the list, which has the focus, so it has to reach the dialog from
        // there.
        QTest::keyClick(FDialog->alvNotes, Qt::Key_Escape);
        break;
    case 2:
        // close() is what the title bar's close box does.
        FDialog->close();
        break;
    }
    FlushDeletes();
    QVERIFY(FDialog.isNull());
    QCOMPARE(frmNoteHis, nullptr);
}

NOTE_DIALOG_TEST_MAIN(TestNoteHis)
#include "tst_notehis.moc"
