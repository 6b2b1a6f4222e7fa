/*
 * Implements the note history dialog. The constructor places fixed-size widgets on one mirror
 * panel, wires them to handlers, and ends with FormCreate, which seeds a missing notes file and
 * then calls LoadNotes. LoadNotes takes the book from the shared or owned TNoteBookReader and
 * passes it to TNoteHistoryModel with today's date or an invalid date. The model filters and
 * sorts, and the handlers convert between view rows and note indexes through NoteAt and RowOf.
 * Export and import call the iCalendar functions on the notes path and report counts, problems and
 * notices. The sync bar is redrawn on every statusChanged from TSyncService.
 */
#include "UNoteHis.h"

#include "UApplication.h"
#include "UCheckBox.h"
#include "UClock.h"
#include "UComm.h"
#include "UGlassButton.h"
#include "UMirrorPanel.h"
#include "UNoteAdd.h"
#include "UNoteDialogs.h"
#include "UNoteHistoryModel.h"
#include "UNoteICal.h"
#include "UProgramPalette.h"
#include "UReportView.h"
#include "URoundEdit.h"
#include "USyncDialog.h"
#include "USyncService.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QStandardPaths>

// Only the destructor here touches it, clearing it only while it still points to the dialog being
// destroyed.
TfrmNoteHis* frmNoteHis = nullptr;

namespace {

// The dialog's client area; the list takes what the search row above it and
// the button strip below it leave.
constexpr int ClientWidth = 640;
constexpr int ClientHeight = 440;
// With a 440-pixel client height the buttons start at 402; the list ends 14 pixels above that and
// the bevel sits 9 above.
constexpr int StripTop = ClientHeight - 38; // the buttons' top

const QString ICalFilter = QStringLiteral("iCalendar 文件 (*.ics);;所有文件 (*)");
// More problem lines than this go into the message box's details.
constexpr int ShownProblems = 15;

// The Documents folder is used unless Qt reports none or it is not a directory, in which case the
// home directory is used; import uses only the folder of this path.
QString defaultExportPath() {
    QString Folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        Folder = QDir::homePath();
    return QDir(Folder).filePath(QStringLiteral("便签.ics"));
}

} // namespace

TfrmNoteHis::TfrmNoteHis(const QString& NotesPath, TNoteBookReader* Reader, QWidget* Parent,
                         TSyncService* Sync)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FNotesPath(NotesPath), FReader(Reader), FSync(Sync) {
    // With no shared reader the dialog owns one through FOwnReader, so FReader is never null
    // afterwards.
    if (!FReader) {
        FOwnReader = std::make_unique<TNoteBookReader>();
        FReader = FOwnReader.get();
    }
    if (!FSync) {
        // Parented to the dialog, so an own service is destroyed with it.
        FSync = new TSyncService(NotesPath, this);
        // What its sync brings shows at once; elsewhere the program's own
        // service tells the windows.
        connect(FSync, &TSyncService::notesChanged, this, [this] {
            (void)LoadNotes(advCheckToday->isChecked());
            emit notesChanged();
        });
    }
    setObjectName(QStringLiteral("frmNoteHis"));
    setWindowTitle(QStringLiteral("便签历史记录"));
    // Its texts stand on its own pictures and panels: its own colours, not
    // the desktop theme's.
    UseProgramPalette(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
    NoteDialogs::SetDialogFont(this);

    // The hooks are called only from the handlers, so a caller can replace these defaults after
    // construction.
    AskExportFile = [](QWidget* Parent, const QString& Caption, const QString& Suggested,
                       const QString& Filter) {
        return QFileDialog::getSaveFileName(Parent, Caption, Suggested, Filter);
    };
    AskImportFile = [](QWidget* Parent, const QString& Caption, const QString& Suggested,
                       const QString& Filter) {
        return QFileDialog::getOpenFileName(Parent, Caption, Suggested, Filter);
    };
    OpenSyncSettings = [this] {
        // frmSyncSet is not cleared here; a non-null value stops a second settings dialog from
        // opening.
        if (frmSyncSet)
            return;
        frmSyncSet = new TfrmSyncSet(FSync, this);
        frmSyncSet->exec();
    };
    OpenDayEditor = [this](const QDate& Day) {
        // frmNoteAdd works the same way, allowing at most one editor from this hook.
        if (frmNoteAdd)
            return;
        frmNoteAdd = new TfrmNoteAdd(FNotesPath, Day);
        frmNoteAdd->exec();
    };

    Background = new TMirrorPanel(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->setGeometry(0, 0, ClientWidth, ClientHeight);
    NoteDialogs::StyleBackground(Background);

    lblSearch = new QLabel(QStringLiteral("查找"), Background);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    lblSearch->setGeometry(8, 14, 30, 16);
    lblSearch->setAttribute(Qt::WA_TranslucentBackground);

    edSearch = new TRoundEdit(Background);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setGeometry(40, 10, 260, 24);
    edSearch->setPlaceholderText(QStringLiteral("标题或内容里的字"));
    edSearch->setClearButtonEnabled(true);
    // Lets eventFilter move Down and Enter from the search box to the list.
    edSearch->installEventFilter(this);
    lblSearch->setBuddy(edSearch);

    lblCount = new QLabel(Background);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setGeometry(310, 14, ClientWidth - 8 - 310, 16);
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCount->setAttribute(Qt::WA_TranslucentBackground);

    FModel = new TNoteHistoryModel(this);
    alvNotes = new TReportView(Background);
    alvNotes->setObjectName(QStringLiteral("alvNotes"));
    // The list runs from y 42 to 14 pixels above the strip: 402 - 14 - 42 gives a height of 346.
    alvNotes->setGeometry(8, 42, ClientWidth - 16, StripTop - 14 - 42);
    NoteDialogs::StyleNoteList(alvNotes);
    alvNotes->setModel(FModel);
    // The list sorts itself by the clicked header; by date and time at first.
    alvNotes->header()->setSortIndicator(TNoteHistoryModel::DayColumn, Qt::AscendingOrder);
    alvNotes->setSortingEnabled(true);
    alvNotes->header()->setSectionsClickable(true);
    // The five widths add up to 608 of the list's 624 pixels.
    const int Widths[TNoteHistoryModel::ColumnCount] = {84, 130, 48, 40, 306};
    for (int C = 0; C < TNoteHistoryModel::ColumnCount; ++C)
        alvNotes->setColumnWidth(C, Widths[C]);

    Bevel1 = NoteDialogs::MakeBevel(Background, "Bevel1", false);
    Bevel1->setGeometry(8, StripTop - 9, ClientWidth - 16, 2);

    advCheckToday = new TCheckBox(QStringLiteral("只显示今天的便签"), Background);
    advCheckToday->setObjectName(QStringLiteral("advCheckToday"));
    advCheckToday->setGeometry(8, StripTop + 5, 121, 20);
    advCheckToday->setChecked(false);
    // It sits on the dark lower half of the background.
    advCheckToday->SetTextColor(Qt::white);

    advExport = new TGlassButton(QStringLiteral("导出…"), Background);
    advExport->setObjectName(QStringLiteral("advExport"));
    advExport->setGeometry(140, StripTop, 81, 28);
    advExport->setToolTip(QStringLiteral("把全部便签存为 iCalendar 文件（.ics）"));
    NoteDialogs::StyleButton(advExport);

    advImport = new TGlassButton(QStringLiteral("导入…"), Background);
    advImport->setObjectName(QStringLiteral("advImport"));
    advImport->setGeometry(227, StripTop, 81, 28);
    advImport->setToolTip(QStringLiteral("把 iCalendar 文件（.ics）里的事件加入便签"));
    NoteDialogs::StyleButton(advImport);

    SyncBar = new QWidget(Background);
    SyncBar->setObjectName(QStringLiteral("SyncBar"));
    // 640 - 8 - 81 - 8 - 316 gives 227 pixels, from 8 past the import button's right edge (308) to
    // 8 before the close button (551).
    SyncBar->setGeometry(316, StripTop, ClientWidth - 8 - 81 - 8 - 316, 28);
    SyncBar->setAttribute(Qt::WA_TranslucentBackground);
    SyncBarLayout = new QHBoxLayout(SyncBar);
    SyncBarLayout->setObjectName(QStringLiteral("SyncBarLayout"));
    SyncBarLayout->setContentsMargins(0, 0, 0, 0);
    SyncBarLayout->setSpacing(4);
    advSyncSet = new TGlassButton(QStringLiteral("同步设置…"), SyncBar);
    advSyncSet->setObjectName(QStringLiteral("advSyncSet"));
    advSyncSet->setFixedSize(64, 28);
    advSyncSet->setToolTip(QStringLiteral("与 CalDAV 日历服务器同步便签"));
    NoteDialogs::StyleButton(advSyncSet);
    lblSync = new QLabel(SyncBar);
    lblSync->setObjectName(QStringLiteral("lblSync"));
    lblSync->setAttribute(Qt::WA_TranslucentBackground);
    lblSync->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    {
        // It stands on the dark lower half of the background.
        QPalette Light = lblSync->palette();
        Light.setColor(QPalette::WindowText, Qt::white);
        lblSync->setPalette(Light);
    }
    advSyncNow = new TGlassButton(QStringLiteral("立即同步"), SyncBar);
    advSyncNow->setObjectName(QStringLiteral("advSyncNow"));
    advSyncNow->setFixedSize(54, 28);
    NoteDialogs::StyleButton(advSyncNow);
    SyncBarLayout->addWidget(advSyncSet);
    // With stretch 1 the label takes what the fixed buttons leave: 227 - 64 - 54 - 2 × 4 spacing =
    // 101 pixels.
    SyncBarLayout->addWidget(lblSync, 1);
    SyncBarLayout->addWidget(advSyncNow);

    advClose = new TGlassButton(QStringLiteral("退   出"), Background);
    advClose->setObjectName(QStringLiteral("advClose"));
    advClose->setGeometry(ClientWidth - 8 - 81, StripTop, 81, 28);
    NoteDialogs::StyleButton(advClose);

    // Tab order: search, list, close, check box, export, import, the sync's
    // settings and 立即同步.
    setTabOrder(edSearch, alvNotes);
    setTabOrder(alvNotes, advClose);
    setTabOrder(advClose, advCheckToday);
    setTabOrder(advCheckToday, advExport);
    setTabOrder(advExport, advImport);
    setTabOrder(advImport, advSyncSet);
    setTabOrder(advSyncSet, advSyncNow);

    connect(advCheckToday, &QAbstractButton::clicked, this, &TfrmNoteHis::advCheckTodayClick);
    connect(advClose, &QAbstractButton::clicked, this, &TfrmNoteHis::advCloseClick);
    connect(advExport, &QAbstractButton::clicked, this, &TfrmNoteHis::advExportClick);
    connect(advImport, &QAbstractButton::clicked, this, &TfrmNoteHis::advImportClick);
    connect(advSyncSet, &QAbstractButton::clicked, this, &TfrmNoteHis::advSyncSetClick);
    connect(advSyncNow, &QAbstractButton::clicked, this, &TfrmNoteHis::advSyncNowClick);
    connect(FSync, &TSyncService::statusChanged, this, &TfrmNoteHis::showSyncStatus);
    connect(edSearch, &QLineEdit::textChanged, this, &TfrmNoteHis::edSearchChange);
    connect(alvNotes, &QAbstractItemView::activated, this, &TfrmNoteHis::alvNotesDblClick);
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] {
        // A new order: the selected note stays in sight.
        if (const QModelIndex Current = alvNotes->currentIndex(); Current.isValid())
            alvNotes->scrollTo(Current);
    });

    // This first pass runs before the layout has sized lblSync; showEvent repeats it with the real
    // width.
    showSyncStatus();
    FormCreate();
}

TfrmNoteHis::~TfrmNoteHis() {
    if (frmNoteHis == this)
        frmNoteHis = nullptr;
}

// An invalid Day means no one-day scope. For an existing file, Ok and Failure come from the
// reader, and may belong to an earlier walk the reader kept because the bytes were unchanged.
bool TfrmNoteHis::LoadNotes(bool TodayOnly) {
    const QDate Day = TodayOnly ? Clock::Now().date() : QDate();
    bool Ok = false;
    QString Failure;
    if (!QFileInfo::exists(FNotesPath)) {
        FModel->SetBook(TNoteBook(), Day);
        Failure = QStringLiteral("便签文件 %1 不存在。").arg(FNotesPath);
    } else {
        // The file's bytes are read again; they are walked again only when
        // they changed since the reader last walked them.
        FModel->SetBook(FReader->Book(FNotesPath), Day);
        Ok = FReader->Ok();
        Failure = FReader->Failure();
    }
    showCount();
    // The notes read before the failure stay, and the user is told why the
    // list may be incomplete.
    if (!Ok)
        ShowApplicationError(Failure);
    return Ok;
}

void TfrmNoteHis::FormCreate() {
    // Called before seeding so the count label is filled even if seeding fails and the method
    // returns early.
    showCount();
    if (!QFileInfo::exists(FNotesPath)) {
        if (const StoreResult Seeded = CreateNotesFile(XMLDoc, FNotesPath); !Seeded) {
            // The dialog opens all the same, with an empty list.
            ShowApplicationError(Seeded.Error);
            return;
        }
    }
    (void)LoadNotes(false); // a failure is shown there
}

void TfrmNoteHis::advCheckTodayClick() {
    (void)LoadNotes(advCheckToday->isChecked());
}

void TfrmNoteHis::advCloseClick() {
    close();
}

void TfrmNoteHis::edSearchChange() {
    const int Selected = selectedNote();
    FModel->SetSearch(edSearch->text());
    selectNote(Selected);
    showCount();
}

void TfrmNoteHis::alvNotesDblClick(const QModelIndex& Index) {
    if (!Index.isValid() || !OpenDayEditor)
        return;
    // NoteAt turns the view row, which depends on sort and search, into an index into the book's
    // notes.
    const QDate Day = FModel->Book().Notes().at(FModel->NoteAt(Index.row())).Day;
    if (!Day.isValid())
        return; // a day node that names no date has no editor
    OpenDayEditor(Day);
    // The editor may have changed the day's notes: the list reads the file
    // again and shows the first of that day's notes.
    if (!isVisible())
        return;
    (void)LoadNotes(advCheckToday->isChecked());
    // Scans rows in the current order, so the first visible note of that day is selected. If
    // search or scope hides the day, nothing is selected.
    for (int Row = 0; Row < FModel->rowCount(); ++Row) {
        if (FModel->Book().Notes().at(FModel->NoteAt(Row)).Day == Day) {
            selectNote(FModel->NoteAt(Row));
            break;
        }
    }
}

void TfrmNoteHis::advExportClick() {
    const QString Path =
        AskExportFile(this, QStringLiteral("导出便签"), defaultExportPath(), ICalFilter);
    if (Path.isEmpty())
        return;
    int Exported = 0;
    const StoreResult Result =
        ExportICalendarFile(FNotesPath, Path, QDate(), QDate(), ICalLunarRules::RScale, &Exported);
    if (!Result) {
        ShowApplicationError(QStringLiteral("导出失败：%1").arg(Result.Error));
        return;
    }
    QString Text = QStringLiteral("已把 %1 条便签导出到 %2。")
                       .arg(Exported)
                       .arg(QDir::toNativeSeparators(Path));
    // Each notice from the export goes on its own line below the count.
    for (const QString& Notice : Result.Notices)
        Text += u'\n' + Notice;
    QMessageBox::information(this, QStringLiteral("导出便签"), Text);
}

void TfrmNoteHis::advImportClick() {
    const QString Path = AskImportFile(this, QStringLiteral("导入便签"),
                                       QFileInfo(defaultExportPath()).path(), ICalFilter);
    if (Path.isEmpty())
        return;
    ICalImportReport Report;
    const StoreResult Result = ImportICalendarFile(FNotesPath, Path, &Report);
    if (!Result) {
        QString Text = QStringLiteral("导入失败：%1").arg(Result.Error);
        // The problems gathered before the failure are shown with the error.
        for (const QString& Problem : std::as_const(Report.Problems))
            Text += u'\n' + Problem;
        ShowApplicationError(Text);
        return;
    }
    // The counts first, then what could not be carried over, line by line.
    QString Text = QStringLiteral("新增 %1 条，更新 %2 条，未变 %3 条。")
                       .arg(Report.Added)
                       .arg(Report.Updated)
                       .arg(Report.Unchanged);
    // Problems come before notices. For example, 20 lines show the first 15 in the text with "其余 5
    // 处", and all 20 go into the details.
    const QStringList Lines = Report.Problems + Result.Notices;
    QMessageBox Box(QMessageBox::Information, QStringLiteral("导入便签"), QString(),
                    QMessageBox::Ok, this);
    if (!Lines.isEmpty()) {
        Text += QStringLiteral("\n\n有 %1 处没有照原样导入：").arg(Lines.size());
        Text += u'\n' + Lines.mid(0, ShownProblems).join(u'\n');
        if (Lines.size() > ShownProblems) {
            Text += QStringLiteral("\n……其余 %1 处见详细信息。").arg(Lines.size() - ShownProblems);
            Box.setDetailedText(Lines.join(u'\n'));
        }
    }
    Box.setText(Text);
    (void)LoadNotes(advCheckToday->isChecked());
    if (Report.Added + Report.Updated > 0)
        emit notesChanged();
    Box.exec();
}

void TfrmNoteHis::advSyncSetClick() {
    if (OpenSyncSettings)
        OpenSyncSettings();
}

// SyncNow's result is ignored because progress and outcome arrive through statusChanged and
// showSyncStatus.
void TfrmNoteHis::advSyncNowClick() {
    if (!FSync->IsSetUp()) {
        // Nothing to sync with yet: the settings first.
        advSyncSetClick();
        return;
    }
    (void)FSync->SyncNow();
}

void TfrmNoteHis::showSyncStatus() {
    // Two short lines: what it is ("最后同步：") above, the time or the
    // reason below, cut to the room there is; the whole text, with what the
    // last sync had to tell, in the tooltip.
    const QString Status = FSync->StatusText();
    // Looks for the full-width colon; Colon + 1 keeps the colon on the first line.
    const qsizetype Colon = Status.indexOf(QStringLiteral("："));
    // At least 20 pixels, so text still shows before the layout has given the label a width.
    const int Room = qMax(20, lblSync->width());
    const QFontMetrics Metrics(lblSync->font());
    QString Shown;
    if (Colon < 0) {
        Shown = Metrics.elidedText(Status, Qt::ElideRight, Room);
    } else {
        Shown = Status.left(Colon + 1) + u'\n' +
                Metrics.elidedText(Status.mid(Colon + 1), Qt::ElideRight, Room);
    }
    lblSync->setText(Shown);
    QStringList Tip{Status};
    if (FSync->IsSetUp() && !FSync->IsRunning())
        Tip += FSync->State().LastNotices;
    lblSync->setToolTip(Tip.join(u'\n'));
    advSyncNow->setEnabled(FSync->IsSetUp() && !FSync->IsRunning());
}

void TfrmNoteHis::showCount() {
    const int Shown = FModel->rowCount();
    const int Scope = FModel->ScopeCount();
    // A blank or whitespace-only search shows only the scope's total.
    lblCount->setText(FModel->Search().trimmed().isEmpty()
                          ? QStringLiteral("共 %1 条便签").arg(Scope)
                          : QStringLiteral("找到 %1 条，共 %2 条").arg(Shown).arg(Scope));
}

int TfrmNoteHis::selectedNote() const {
    const QModelIndex Current = alvNotes->selectionModel()->currentIndex();
    // The current index counts only if its row is selected. Returning a note index instead of a
    // row lets the selection survive refiltering.
    if (!Current.isValid() || !alvNotes->selectionModel()->isRowSelected(Current.row()))
        return -1;
    return FModel->NoteAt(Current.row());
}

void TfrmNoteHis::selectNote(int Note) {
    // RowOf gives a negative row when the note is not in the view, and the selection is then left
    // as it was.
    const int Row = Note < 0 ? -1 : FModel->RowOf(Note);
    if (Row < 0)
        return;
    const QModelIndex Index = FModel->index(Row, 0);
    alvNotes->selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    alvNotes->scrollTo(Index);
}

bool TfrmNoteHis::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == edSearch && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Down || Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            if (FModel->rowCount() > 0) {
                if (!alvNotes->selectionModel()->hasSelection())
                    selectNote(FModel->NoteAt(0));
                alvNotes->setFocus();
            }
            // These keys are consumed even when the list is empty, so Enter never reaches the
            // dialog's own key handling.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmNoteHis::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Spontaneous show events, such as those from the window system, do not move the dialog; only
    // the program's own show centres it.
    if (Event->spontaneous())
        return;
    NoteDialogs::CentreOverMainForm(this);
    // The status is cut to the room its label got.
    SyncBarLayout->activate();
    showSyncStatus();
    // A history that finds things: the user can type at once.
    edSearch->setFocus();
}
