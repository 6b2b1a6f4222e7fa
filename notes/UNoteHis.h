// The note history "便签历史记录": every day's notes, or only today's, for
// finding and reading. The rows are sorted by date and time, or by the column
// whose header was clicked; the search box keeps the notes whose title or
// content holds what is typed; a double click on a note opens its day in the
// note editor. 导出… writes every note to an iCalendar file, 导入… reads one
// into the notes. Apart from those two it writes nothing but the seed
// document when there is no notes file at all.
//
// The list is a view over TNoteHistoryModel, which holds the notes as one
// book. The book comes from a TNoteBookReader: the main window gives the one
// it keeps for its month page, so that the history shares the notes it
// already holds and opens without walking the file again while the file is
// unchanged; a history without one reads the file itself.
#pragma once

#include "UXmlDoc.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class TCheckBox;
class TGlassButton;
class TMirrorPanel;
class TNoteBookReader;
class TNoteHistoryModel;
class TReportView;
class TRoundEdit;
class TSyncService;

class TfrmNoteHis : public QDialog {
    Q_OBJECT
public:
    // Creating the dialog is FormCreate: the seed document when NotesPath
    // does not exist, then every day's notes in the list. The dialog destroys
    // itself when it closes, by any means, and then empties frmNoteHis; it
    // centres itself over the main window when shown. Reader, when given,
    // is the notes file's reader to share and must outlive the dialog.
    // Sync, when given, is the program's sync service (it must outlive the
    // dialog); a history without one keeps one of its own, which syncs only
    // when asked.
    explicit TfrmNoteHis(const QString& NotesPath, TNoteBookReader* Reader = nullptr,
                         QWidget* Parent = nullptr, TSyncService* Sync = nullptr);
    ~TfrmNoteHis() override;

    // Reads the notes file again: the list shows the notes of the scope
    // (today's, or every day's but the seed day's), narrowed by the search
    // box, in the order chosen. False, after telling the user, when the file
    // could not be read to its end (the notes read before stay).
    bool LoadNotes(bool TodayOnly);

    // Event handlers.
    void FormCreate();
    void advCheckTodayClick();
    void advCloseClick();
    void edSearchChange();
    void advExportClick();
    void advImportClick();
    // A double click (or Enter) on a row: its note's day in the note editor.
    void alvNotesDblClick(const QModelIndex& Index);
    // 同步设置…: the sync settings dialog, modal.
    void advSyncSetClick();
    // 立即同步.
    void advSyncNowClick();

    QString NotesPath() const { return FNotesPath; }
    TNoteHistoryModel* Model() const { return FModel; }
    TSyncService* Sync() const { return FSync; }
    // Opens the sync settings dialog and returns when it has closed; tests
    // replace it to work the dialog without a nested loop.
    std::function<void()> OpenSyncSettings;

    // Asks for a file: Parent, caption, the suggested path, the filter; the
    // path chosen, or empty when the user cancelled. QFileDialog's by
    // default; a test answers without a window.
    using FileQuestion = std::function<QString(QWidget* Parent, const QString& Caption,
                                               const QString& Suggested, const QString& Filter)>;
    FileQuestion AskExportFile;
    FileQuestion AskImportFile;
    // Opens the note editor for a day and returns when it has closed. The
    // main window gives the way its month page opens a day; alone, the
    // history opens the editor itself.
    std::function<void(const QDate& Day)> OpenDayEditor;

    TMirrorPanel* Background = nullptr;
    QLabel* lblSearch = nullptr;
    TRoundEdit* edSearch = nullptr;
    // How many notes the list shows, and of how many.
    QLabel* lblCount = nullptr;
    TReportView* alvNotes = nullptr;
    QFrame* Bevel1 = nullptr;
    TCheckBox* advCheckToday = nullptr;
    TGlassButton* advExport = nullptr;
    TGlassButton* advImport = nullptr;
    // The sync's place in the bottom strip, between 导入… and 退出: its
    // settings button, how the last sync went, and 立即同步.
    QWidget* SyncBar = nullptr;
    QHBoxLayout* SyncBarLayout = nullptr;
    TGlassButton* advSyncSet = nullptr;
    QLabel* lblSync = nullptr;
    TGlassButton* advSyncNow = nullptr;
    TGlassButton* advClose = nullptr;
    XmlDocument XMLDoc;

signals:
    // An import changed the notes file: what shows notes elsewhere should
    // read it again.
    void notesChanged();

protected:
    void showEvent(QShowEvent* Event) override;
    // Down or Enter in the search box goes on to the list.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void showCount();
    void showSyncStatus();
    // The note selected in the list (an index into the model's book), or -1;
    // and selecting one again after the list was made anew.
    int selectedNote() const;
    void selectNote(int Note);

    QString FNotesPath;
    std::unique_ptr<TNoteBookReader> FOwnReader;
    TNoteBookReader* FReader = nullptr;
    TNoteHistoryModel* FModel = nullptr;
    TSyncService* FSync = nullptr;
};

// The one history dialog, or nullptr while none exists.
extern TfrmNoteHis* frmNoteHis;
