/*
 * Fills the dialogs' note lists from the notes file and gathers the rows back for saving. Each row
 * keeps extra data under roles on column 0: the texts and extras it was loaded with, the extras it
 * carries now, and, for a repeat shown away from its own day, that day. NoteRowsOf pairs this data
 * with the shown texts, so that the save path can tell untouched, changed and added rows apart.
 */
#include "UNoteRows.h"

#include "UNoteBook.h"
#include "UNotesFile.h"
#include "UReportListView.h"
#include "UXmlDoc.h"

Q_DECLARE_METATYPE(NoteExtras)

namespace {
// Past the roles the list view keeps for itself.
constexpr int LoadedRole = Qt::UserRole + 64;
// These role numbers must stay clear of the list view's own roles. They hold the loaded extras,
// the current extras and the origin day.
constexpr int LoadedExtrasRole = Qt::UserRole + 66;
constexpr int ExtrasRole = Qt::UserRole + 67;
constexpr int OriginRole = Qt::UserRole + 68;

// The repeat column's text, where the list has that column.
void showRepeat(QTreeWidgetItem* Row) {
    // Column 4 exists only in lists with at least five columns. Other lists get no repeat text.
    if (Row->treeWidget() && Row->treeWidget()->columnCount() > 4)
        Row->setText(4, RepeatText(RowExtras(Row)));
}

QTreeWidgetItem* addRow(TReportListView* List, const NoteRecord& Note) {
    QTreeWidgetItem* Row = List->AddRow();
    SetLoadedTexts(Row, Note.Texts);
    // Loaded and current extras start out equal, so SaveNotes treats the row's extras as untouched
    // until SetRowExtras changes them.
    Row->setData(0, LoadedExtrasRole, QVariant::fromValue(Note.Extras));
    SetRowExtras(Row, Note.Extras);
    TReportListView::SetCaption(Row, Note.Title());
    TReportListView::AddSubItem(Row, Note.TimeText());
    TReportListView::AddSubItem(Row, Note.FlagText());
    TReportListView::AddSubItem(Row, Note.Content());
    return Row;
}
} // namespace

QString RepeatText(const NoteExtras& Extras) {
    QString Text = RepeatWord(Extras.Repeat);
    // The end date is shown only after a repeat word, so an end without a repeat stays hidden.
    if (!Text.isEmpty() && Extras.Until.isValid())
        Text += QStringLiteral("至") + Extras.Until.toString(QStringLiteral("yyyy-MM-dd"));
    if (Extras.LeadMinutes > 0) {
        // A lead that is a whole multiple of LeadDay shows in days; any other lead shows in
        // minutes.
        const QString Lead = Extras.LeadMinutes % LeadDay == 0
                                 ? QStringLiteral("提前%1天").arg(Extras.LeadMinutes / LeadDay)
                                 : QStringLiteral("提前%1分钟").arg(Extras.LeadMinutes);
        // The comma goes in only when repeat text comes before it, so a lead on its own has no
        // leading separator.
        Text += (Text.isEmpty() ? QString() : QStringLiteral("，")) + Lead;
    }
    return Text;
}

bool LoadNoteRows(TReportListView* List, XmlDocument& Document, const QString& Path,
                  bool TodayOnly, QString* Failure) {
    List->ClearRows();
    return ReadNotes(
        Document, Path, TodayOnly, true, [List](const NoteRecord& Note) { addRow(List, Note); },
        nullptr, Failure);
}

bool LoadDayRows(TReportListView* List, XmlDocument& Document, const QString& Path,
                 const QDate& Day, QString* Failure) {
    List->ClearRows();
    try {
        // When loading fails, the list is left empty and the exception's message becomes the
        // failure.
        Document.Load(Path);
    } catch (const std::exception& E) {
        if (Failure)
            *Failure = QString::fromUtf8(E.what());
        return false;
    }
    if (!WalkNotes(
            Document, DayNodeName(Day), true, [List](const NoteRecord& Note) { addRow(List, Note); },
            nullptr, Failure))
        return false;
    // The repeating notes of earlier days that fall on this one.
    TNoteBook Book;
    QString BookFailure;
    // The book's repeats are added even when its read fails. That failure is reported after the
    // loop.
    const bool Ok = Book.Read(Document, true, &BookFailure);
    for (int I : Book.Repeating()) {
        const TBookNote& N = Book.Notes()[I];
        // Notes of Day itself are skipped because the walk already added them.
        if (N.Day == Day || !NoteFallsOn(N.First(), N.Extras, Day))
            continue;
        NoteRecord Record;
        Record.Texts = N.Texts;
        Record.DayNode = N.DayNode;
        Record.Extras = N.Extras;
        QTreeWidgetItem* Row = addRow(List, Record);
        // The origin day makes SaveNotes change the note on the day it stands on.
        Row->setData(0, OriginRole, N.Day);
    }
    if (!Ok && Failure)
        *Failure = BookFailure;
    return Ok;
}

QStringList LoadedTexts(const QTreeWidgetItem* Row) {
    return Row->data(0, LoadedRole).toStringList();
}

void SetLoadedTexts(QTreeWidgetItem* Row, const QStringList& Texts) {
    Row->setData(0, LoadedRole, Texts);
}

NoteExtras LoadedExtras(const QTreeWidgetItem* Row) {
    return Row->data(0, LoadedExtrasRole).value<NoteExtras>();
}

NoteExtras RowExtras(const QTreeWidgetItem* Row) {
    return Row->data(0, ExtrasRole).value<NoteExtras>();
}

void SetRowExtras(QTreeWidgetItem* Row, const NoteExtras& Extras) {
    Row->setData(0, ExtrasRole, QVariant::fromValue(Extras));
    showRepeat(Row);
}

QDate RowOrigin(const QTreeWidgetItem* Row) {
    return Row->data(0, OriginRole).toDate();
}

NoteTexts RowTexts(const QTreeWidgetItem* Row) {
    return {Row->text(0), TReportListView::SubItem(Row, 0), TReportListView::SubItem(Row, 1),
            TReportListView::SubItem(Row, 2)};
}

QList<NoteRow> NoteRowsOf(const TReportListView* List) {
    QList<NoteRow> Rows;
    for (int I = 0; I < List->RowCount(); ++I) {
        const QTreeWidgetItem* Row = List->Row(I);
        // A row the user added has no role data. It reads as an empty list, default extras and an
        // invalid date.
        Rows.append({LoadedTexts(Row), RowTexts(Row), LoadedExtras(Row), RowExtras(Row),
                     RowOrigin(Row)});
    }
    return Rows;
}
