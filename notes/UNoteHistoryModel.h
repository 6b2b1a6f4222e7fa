// The rows of the note history: every note of a book, one row each, in the
// order of a chosen column, narrowed to the notes of a day and to those whose
// title or content holds what the user searches for.
//
// Made for books of many years: it holds the book itself and, per note, one
// number to sort by; the rows are indexes into the book, so nothing of a
// note's texts is copied, and a row's texts are made only when the view asks
// for them. A search that grows by what is typed looks only at the rows it
// already shows.
#pragma once

#include "UNoteBook.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QVector>

class TNoteHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DayColumn, TitleColumn, TimeColumn, FlagColumn, ContentColumn, ColumnCount };

    explicit TNoteHistoryModel(QObject* Parent = nullptr);

    // Shows the notes of Book but those of the seed day node: every one, or,
    // with Day valid, those on Day as TNoteBook::NotesOn gives them (its own
    // and the repeating notes of earlier days that fall on it). The search
    // and the order stay. The book is shared with whoever gave it, not
    // copied, until one of them changes it.
    void SetBook(TNoteBook Book, const QDate& Day = QDate());
    const TNoteBook& Book() const { return FBook; }

    // Keeps the rows whose title or content holds every word of Text (words
    // are parted by blanks; a letter matches in either case). An empty Text
    // keeps every row.
    void SetSearch(const QString& Text);
    const QString& Search() const { return FSearch; }

    // The rows there are before the search narrows them.
    int ScopeCount() const { return int(FScope.size()); }
    // The note a row shows (an index into Book().Notes()), and the row that
    // shows a note (-1 when none does).
    int NoteAt(int Row) const { return FShown.at(Row); }
    int RowOf(int Note) const;

    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    // The time a row shows: the clock alone ("09:00") when the note's time
    // text is its own day's date and a clock, else the text as it stands.
    static QString TimeText(const TBookNote& Note);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    // Day: by date and time; time: by the time of day, then the date; title
    // and content: in Chinese dictionary order (pinyin, numbers by value);
    // reminder: 否 before 是. Equal rows stay in file order; the descending
    // order is the ascending one reversed.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;

private:
    void sortScope();
    void filterFrom(const QVector<int>& Rows);

    TNoteBook FBook;
    // Per note: its day and minute as one number, for the date order.
    QVector<qint64> FWhen;
    // The notes of the scope in the chosen order, and those of them shown.
    QVector<int> FScope;
    QVector<int> FShown;
    QString FSearch;
    int FSortColumn = DayColumn;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
