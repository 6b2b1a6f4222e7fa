// The popup menu's items that open other windows: each dialog is made when
// there is none, runs modally and is gone afterwards; storing notes in the
// editor brings up the note window; the show/hide items keep their captions;
// a window hidden by its item stays hidden when the program comes back from
// the tray.
#include "../common/TestTray.h"
#include "UAbout.h"
#include "UClock.h"
#include "UGlassButton.h"
#include "UMain.h"
#include "UNoteAdd.h"
#include "UNoteHis.h"
#include "UNoteList.h"
#include "UNoteset.h"
#include "UReportListView.h"
#include "UReportView.h"
#include "URoundEdit.h"
#include "USettings.h"
#include "UTrackBar.h"
#include "UWeatherPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

class TestMenuWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settingsDialog();
    void aboutBox();
    void historyDialog();
    void historyOpensDaysAsTheMonthPageDoes();
    void historyImportRefreshesTheMainWindow();
    void editorStoresAndShowsNotes();
    void noteWindowItem();
    void weatherItem();
    void hiddenByItemStaysHiddenAfterRestore();

private:
    // Triggers Item and runs Inside once the modal dialog it opens is up.
    void whileModal(QAction* Item, const std::function<void(QWidget*)>& Inside);
    QTemporaryDir* FDir = nullptr;
    QPointer<TfrmManyYear> FMain;
};

// Each test gets a new temporary folder and a new main window built on it, so notes and settings
// never carry over between tests.
void TestMenuWindows::init() {
    WeatherPanelTesting::SetLibraryFile(QStringLiteral(VORN_WEATHER_PANEL_LIBRARY));
    // The clock is pinned to 8:30 on 10 December 2026. editorStoresAndShowsNotes expects that date
    // in the stored note line.
    Clock::SetNowFunction([] { return QDateTime(QDate(2026, 12, 10), QTime(8, 30, 0)); });
    FDir = new QTemporaryDir;
    FMain = new TfrmManyYear(FDir->path());
    // The alarm timer is stopped so that no tick fires while a dialog's modal event loop is
    // spinning.
    FMain->tNoteAlarm->stop();
    FMain->show();
    // The menu items are triggered on a window that is already on screen. If the window is not
    // exposed in time, the test fails here.
    QVERIFY(QTest::qWaitForWindowExposed(FMain));
}

// The note window and the weather panel are globals, not children of the test. They are deleted
// first, then the main window through its guarded pointer (deleting null does nothing), then the
// folder. Clearing the now function undoes the pin set in init.
void TestMenuWindows::cleanup() {
    delete frmNoteList;
    delete frmWeather;
    delete FMain.data();
    delete FDir;
    Clock::SetNowFunction({});
}

// Triggering an item that opens a modal dialog blocks inside that dialog's event loop. The 20 ms
// timer keeps firing inside that loop, and on the first tick that finds a visible modal widget it
// hands the widget to Inside. Inside must close, accept or reject the dialog, or trigger never
// returns.
void TestMenuWindows::whileModal(QAction* Item, const std::function<void(QWidget*)>& Inside) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Skipping invisible widgets keeps Inside from acting on a dialog that is modal but not
        // yet shown. The flag makes sure only the first dialog found is handled.
        if (!modal || ran || !modal->isVisible())
            return;
        // The flag is set before Inside runs. Inside may spin nested event loops, and the poll
        // must not enter it a second time from there.
        ran = true;
        Inside(modal);
    });
    poll.start();
    Item->trigger();
    poll.stop();
    // Reaching this line means the dialog has already ended. If no modal widget was ever seen, the
    // item opened nothing modal and the test fails.
    QVERIFY(ran);
}

void TestMenuWindows::settingsDialog() {
    // The settings dialog global starts out null, which shows it is created only when the item
    // asks for it.
    QVERIFY(!frmNoteSet);
    QPointer<QWidget> seen;
    // Inside the dialog, the blend track bar is moved to 4 and Save is clicked, which ends the
    // dialog.
    whileModal(FMain->N6, [&](QWidget* modal) {
        seen = modal;
        QCOMPARE(modal, static_cast<QWidget*>(frmNoteSet));
        QCOMPARE(modal->windowTitle(), QStringLiteral("便签设置"));
        frmNoteSet->atbBlend->SetPosition(4);
        QTest::mouseClick(frmNoteSet->abtnSave, Qt::LeftButton);
    });
    // The guarded pointer turns null once the dialog object is destroyed. QTRY allows for a
    // deferred deletion.
    QTRY_VERIFY(seen.isNull());
    QVERIFY(!frmNoteSet);
    // Saving writes the chosen value both to the global blend and to the config file as the line
    // blend=4.
    QCOMPARE(blend, 4);
    QFile config(FMain->ConfigFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(config.readAll().contains("blend=4"));
}

void TestMenuWindows::aboutBox() {
    QVERIFY(!frmAbout);
    QPointer<QWidget> seen;
    whileModal(FMain->N11, [&](QWidget* modal) {
        seen = modal;
        QCOMPARE(modal, static_cast<QWidget*>(frmAbout));
        // Escape ends the about box. Afterwards both the seen pointer and the global must be null.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTRY_VERIFY(seen.isNull());
    QVERIFY(!frmAbout);
}

void TestMenuWindows::historyDialog() {
    // The notes file holds one note on 1 December 2026, so the history list is expected to show
    // exactly one row.
    QFile notes(FMain->NotesFile());
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><便签列表><Date2026-12-01><标题>旧事</标题>"
        "<日期>2026-12-01 09:00</日期><提醒>否</提醒><内容>x</内容></Date2026-12-01>"
        "</便签列表>");
    notes.close();
    QPointer<QWidget> seen;
    int rows = -1;
    whileModal(FMain->N7, [&](QWidget* modal) {
        seen = modal;
        QCOMPARE(modal, static_cast<QWidget*>(frmNoteHis));
        rows = frmNoteHis->alvNotes->model()->rowCount();
        modal->close();
    });
    QCOMPARE(rows, 1);
    QTRY_VERIFY(seen.isNull());
    QVERIFY(!frmNoteHis);
}

void TestMenuWindows::historyOpensDaysAsTheMonthPageDoes() {
    QFile notes(FMain->NotesFile());
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><便签列表><Date2026-12-01><标题>旧事</标题>"
        "<日期>2026-12-01 09:00</日期><提醒>否</提醒><内容>x</内容></Date2026-12-01>"
        "</便签列表>");
    notes.close();
    // The month page has read the file; the history shares what it read.
    (void)FMain->NoteBook();
    const int Walks = FMain->NotesFileWalks();
    QString caption;
    QStringList seenRows;
    bool noteWindowAfter = false;
    int walksWhenOpen = -1;
    int rowsAfter = -1;
    whileModal(FMain->N7, [&](QWidget* modal) {
        walksWhenOpen = FMain->NotesFileWalks();
        QTreeView* list = frmNoteHis->alvNotes;
        // The centre of the row-0 cell in column 1 is where the double click lands.
        const QRect row = list->visualRect(list->model()->index(0, 1));
        // The editor, opened from the row, is given a note and confirmed.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            // A non-empty caption marks the editor as already handled, so later ticks do nothing.
            if (!frmNoteAdd || !frmNoteAdd->isVisible() || !caption.isEmpty())
                return;
            caption = frmNoteAdd->windowTitle();
            for (int i = 0; i < frmNoteAdd->alvNotes->RowCount(); ++i)
                seenRows << frmNoteAdd->alvNotes->Row(i)->text(0);
            frmNoteAdd->ceTitle->setText(QStringLiteral("新事"));
            // As in editorStoresAndShowsNotes, the click on Image1 puts the typed title into the
            // editor's list. OK then stores it.
            QTest::mouseClick(frmNoteAdd->Image1, Qt::LeftButton, {}, QPoint(7, 8));
            QTest::mouseClick(frmNoteAdd->advOK, Qt::LeftButton);
        });
        poll.start();
        // A double click as the window system delivers it.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row.center());
        poll.stop();
        noteWindowAfter = frmNoteList && frmNoteList->isVisible();
        rowsAfter = list->model()->rowCount();
        modal->close();
    });
    QCOMPARE(walksWhenOpen, Walks);
    // The editor's caption names the day of the row, 1 December 2026, which is a Tuesday.
    QCOMPARE(caption, QStringLiteral("便签维护 — 2026年12月1日 星期二"));
    QCOMPARE(seenRows, QStringList{"旧事"});
    // The history showed what the editor stored.
    QCOMPARE(rowsAfter, 2);
    // As after the month page's editor: the note window is up.
    QVERIFY(noteWindowAfter);
    QTRY_VERIFY(!frmNoteHis);
}

void TestMenuWindows::historyImportRefreshesTheMainWindow() {
    const QString ics = FDir->filePath(QStringLiteral("in.ics"));
    QFile file(ics);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A one-event calendar for 15 December 2026 at 9:00, with CRLF line ends.
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
               "DTSTART:20261215T090000\r\nSUMMARY:体检\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    file.close();
    // The spy counts how often the main window announces saved notes. Exactly one announcement is
    // expected from the import.
    QSignalSpy saved(FMain.data(), &TfrmManyYear::NotesSaved);
    QString told;
    whileModal(FMain->N7, [&](QWidget* modal) {
        // The import file question is replaced by a function that always returns the calendar
        // path, so no file dialog blocks the test.
        frmNoteHis->AskImportFile = [&](QWidget*, const QString&, const QString&, const QString&) {
            return ics;
        };
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            // The import shows a message box. Its text is recorded and the box is accepted so that
            // the click on Import can return.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        poll.start();
        QTest::mouseClick(frmNoteHis->advImport, Qt::LeftButton);
        poll.stop();
        modal->close();
    });
    // The summary counts one added note, none updated and none unchanged.
    QCOMPARE(told, QStringLiteral("新增 1 条，更新 0 条，未变 0 条。"));
    // The month page has read the new note.
    QCOMPARE(saved.size(), 1);
    // The month page's note book now knows 15 December. It learned this through the save
    // announcement, not through a later tick.
    QVERIFY(FMain->NoteBook().HasNotesOn(QDate(2026, 12, 15)));
    QTRY_VERIFY(!frmNoteHis);
}

void TestMenuWindows::editorStoresAndShowsNotes() {
    QVERIFY(!frmNoteList);
    // The editor opened by this item is empty, so after Image1 takes the title its list holds one
    // row. OK then stores it.
    whileModal(FMain->N4, [&](QWidget* modal) {
        QCOMPARE(modal, static_cast<QWidget*>(frmNoteAdd));
        frmNoteAdd->ceTitle->setText(QStringLiteral("看牙"));
        frmNoteAdd->ccTime->setCurrentIndex(15);
        QTest::mouseClick(frmNoteAdd->Image1, Qt::LeftButton, {}, QPoint(7, 8));
        QCOMPARE(frmNoteAdd->alvNotes->RowCount(), 1);
        QTest::mouseClick(frmNoteAdd->advOK, Qt::LeftButton);
    });
    // The editor is deleted after it closes. Storing a note then brings up the note window, which
    // did not exist before.
    QTRY_VERIFY(!frmNoteAdd);
    // The note window shows what was stored, and its item now hides it.
    QVERIFY(frmNoteList);
    QVERIFY(frmNoteList->isVisible());
    // The line starts with the entry number, the title and the day from the pinned clock, joined
    // by " | ".
    QVERIFY(frmNoteList->NoteText().startsWith(QStringLiteral("1.看牙 | 2026-12-10 15:00 | ")));
    // With the note window up, the item's caption offers to hide it.
    QCOMPARE(FMain->N5->text(), TfrmManyYear::HideNotesCaption);
}

void TestMenuWindows::noteWindowItem() {
    // The item shows the note window, hides it, then shows it again. The same object is kept
    // throughout, so hiding only hides and never destroys.
    FMain->N5->trigger();
    QVERIFY(frmNoteList && frmNoteList->isVisible());
    QCOMPARE(FMain->N5->text(), TfrmManyYear::HideNotesCaption);
    TfrmNoteList* window = frmNoteList;
    FMain->N5->trigger();
    // Hidden, not closed.
    QCOMPARE(frmNoteList, window);
    QVERIFY(!window->isVisible());
    QCOMPARE(FMain->N5->text(), TfrmManyYear::ShowNotesCaption);
    FMain->N5->trigger();
    QCOMPARE(frmNoteList, window);
    QVERIFY(window->isVisible());
}

// The item creates the weather panel on first use and registers it as the main window's weather
// window.
void TestMenuWindows::weatherItem() {
    QVERIFY(!frmWeather);
    FMain->N1->trigger();
    QVERIFY(frmWeather);
    QCOMPARE(FMain->WeatherWindow(), static_cast<QWidget*>(frmWeather));
    QVERIFY(frmWeather->isVisible());
    QCOMPARE(FMain->N1->text(), TfrmManyYear::HideWeatherCaption);
    // Docked against the main window's right edge.
    QTRY_COMPARE(frmWeather->frameGeometry().left(), FMain->frameGeometry().right() + 1);
    QCOMPARE(frmWeather->frameGeometry().top(), FMain->frameGeometry().top());
    TWeatherPanel* panel = frmWeather;
    // A second trigger only hides the panel: the global still points at the same object, and the
    // caption switches back to show.
    FMain->N1->trigger();
    QCOMPARE(frmWeather, panel);
    QVERIFY(!panel->isVisible());
    QCOMPARE(FMain->N1->text(), TfrmManyYear::ShowWeatherCaption);
}

void TestMenuWindows::hiddenByItemStaysHiddenAfterRestore() {
    // The helper provides a notification area. When there is none and none can be started,
    // minimizing to the tray cannot be tested and the test is skipped.
    TTestTray tray;
    if (!tray.Need())
        QSKIP("no notification area here and no trayer to start one");
    FMain->N5->trigger();
    QVERIFY(frmNoteList->isVisible());
    // Going to the tray hides the note window along with the main window.
    FMain->MinimizeProgram();
    QVERIFY(!frmNoteList->isVisible());
    // "隐藏便签" from the tray menu while the program is in the tray.
    FMain->N5->trigger();
    // The item was triggered while the program was in the tray. Restoring therefore brings back
    // only the main window, and the caption says show.
    FMain->RestoreProgram();
    QVERIFY(FMain->isVisible());
    QVERIFY(!frmNoteList->isVisible());
    QCOMPARE(FMain->N5->text(), TfrmManyYear::ShowNotesCaption);
}

QTEST_MAIN(TestMenuWindows)
#include "tst_menuwindows.moc"
