// Note rows: the dialogs' note lists, one row per note (caption the title;
// sub-items the time text, the flag text and the content, and in the editor
// a fourth, shown only: the note's repeat).
#pragma once

#include "UNoteStore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class TReportListView;
class XmlDocument;

// LoadNotes as both dialogs run it: removes every row, then walks Path with
// skipSeed true and appends one row per note -- the row first, then its
// caption, then the sub-items in order, so a short group leaves a partly
// filled row before the walk stops. Each row keeps the texts it was read
// with (LoadedTexts), so that a save knows what the user changed. The walk's
// result; Failure (when given) receives why it stopped.
[[nodiscard]] bool LoadNoteRows(TReportListView* List, XmlDocument& Document,
                                const QString& Path, bool TodayOnly, QString* Failure = nullptr);

// The editor's rows of Day: the notes of Day's own day nodes as the walk
// gives them (as LoadNoteRows does for today), then, when the walk ran to
// its end, the repeating notes of earlier days that fall on Day, each with
// the day it stands on (RowOrigin).
[[nodiscard]] bool LoadDayRows(TReportListView* List, XmlDocument& Document, const QString& Path,
                               const QDate& Day, QString* Failure = nullptr);

// The texts a row was read from the file with; empty for a row the user added.
QStringList LoadedTexts(const QTreeWidgetItem* Row);
void SetLoadedTexts(QTreeWidgetItem* Row, const QStringList& Texts);
// The extras a row was read with, and the ones it carries now (both set for a
// row read from the file; a new row carries its new identity).
NoteExtras LoadedExtras(const QTreeWidgetItem* Row);
NoteExtras RowExtras(const QTreeWidgetItem* Row);
void SetRowExtras(QTreeWidgetItem* Row, const NoteExtras& Extras);
// The day the row's note stands on, when it is not the dialog's day.
QDate RowOrigin(const QTreeWidgetItem* Row);
// The shown text of a repeat: "每年", "每周至2026-06-30", "每天，提前10分钟", "".
QString RepeatText(const NoteExtras& Extras);

// The row's caption and its three sub-items. A sub-item a row lacks (a row
// left partly filled by a damaged file) reads as empty.
NoteTexts RowTexts(const QTreeWidgetItem* Row);

// Every row as the save path takes it: what it was read with, what it holds.
QList<NoteRow> NoteRowsOf(const TReportListView* List);
