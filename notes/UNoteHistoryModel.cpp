#include "UNoteHistoryModel.h"

#include "UNoteRows.h"
#include "UNotesFile.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace {

const QString& textAt(const TBookNote& Note, int Field) {
    static const QString None;
    return Field < Note.Texts.size() ? Note.Texts.at(Field) : None;
}

int digit(QChar C) {
    return C >= u'0' && C <= u'9' ? C.unicode() - u'0' : -1;
}

// The minute of the day a time text names ("yyyy-mm-dd hh:mm" or "hh:mm"),
// or -1. Read by hand: it is asked of every note when a book is shown.
int minuteOfDay(const QString& Time) {
    QStringView Clock(Time);
    if (Clock.size() == 16 && Clock.at(10) == u' ')
        Clock = Clock.mid(11);
    if (Clock.size() != 5 || Clock.at(2) != u':')
        return -1;
    const int Digits[4] = {digit(Clock.at(0)), digit(Clock.at(1)), digit(Clock.at(3)),
                           digit(Clock.at(4))};
    if (std::any_of(std::begin(Digits), std::end(Digits), [](int D) { return D < 0; }))
        return -1;
    const int Hour = Digits[0] * 10 + Digits[1]; // [0, 99]
    const int Minute = Digits[2] * 10 + Digits[3];
    if (Hour > 23 || Minute > 59)
        return -1;
    return Hour * 60 + Minute; // [0, 1439]
}

// A note's day and minute as one number: days apart by 1441, a note without
// a clock before 00:00 of its day, a note without a date before every day.
constexpr qint64 KeysPerDay = 1441;

qint64 whenKey(const TBookNote& Note) {
    const qint64 Day =
        Note.Day.isValid() ? Note.Day.toJulianDay() : qint64(std::numeric_limits<qint32>::min());
    return Day * KeysPerDay + (minuteOfDay(Note.Time()) + 1); // minute part [0, 1440]
}

// The same number with the minute first, then the day.
std::pair<qint64, qint64> minuteThenDay(qint64 When) {
    const qint64 Day = When >= 0 ? When / KeysPerDay : -((-When + KeysPerDay - 1) / KeysPerDay);
    return {When - Day * KeysPerDay, Day};
}

// One word of a search, and how it is compared: a word with no letter that
// has a case (Chinese, digits, signs) is compared as it is, which is faster.
struct SearchWord {
    QString Text;
    Qt::CaseSensitivity Case = Qt::CaseSensitive;
};

QList<SearchWord> searchWords(const QString& Text) {
    QList<SearchWord> Words;
    for (const QString& Part :
         Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const bool Caseless = std::all_of(Part.begin(), Part.end(), [](QChar C) {
            return C.toLower() == C && C.toUpper() == C && C.toCaseFolded() == C;
        });
        Words.append({Part, Caseless ? Qt::CaseSensitive : Qt::CaseInsensitive});
    }
    return Words;
}

bool matches(const TBookNote& Note, const QList<SearchWord>& Words) {
    for (const SearchWord& Word : Words)
        if (!textAt(Note, 0).contains(Word.Text, Word.Case) &&
            !textAt(Note, 3).contains(Word.Text, Word.Case))
            return false;
    return true;
}

} // namespace

TNoteHistoryModel::TNoteHistoryModel(QObject* Parent) : QAbstractTableModel(Parent) {}

void TNoteHistoryModel::SetBook(TNoteBook Book, const QDate& Day) {
    beginResetModel();
    FBook = std::move(Book);
    const QVector<TBookNote>& Notes = FBook.Notes();
    FWhen.resize(Notes.size());
    for (qsizetype I = 0; I < Notes.size(); ++I)
        FWhen[I] = whenKey(Notes.at(I));
    // The seed document's example note is no note of the user's.
    const QString Seed = SeedDayNodeName();
    FScope.clear();
    if (Day.isValid()) {
        for (int Note : FBook.NotesOn(Day))
            if (Notes.at(Note).DayNode != Seed)
                FScope.append(Note);
    } else {
        FScope.reserve(Notes.size());
        for (int Note = 0; Note < Notes.size(); ++Note)
            if (Notes.at(Note).DayNode != Seed)
                FScope.append(Note);
    }
    sortScope();
    filterFrom(FScope);
    endResetModel();
}

void TNoteHistoryModel::SetSearch(const QString& Text) {
    if (Text == FSearch)
        return;
    // What is typed after the last search can only narrow it.
    const bool Narrows = Text.startsWith(FSearch);
    FSearch = Text;
    beginResetModel();
    if (Narrows)
        filterFrom(QVector<int>(FShown));
    else
        filterFrom(FScope);
    endResetModel();
}

void TNoteHistoryModel::filterFrom(const QVector<int>& Rows) {
    const QList<SearchWord> Words = searchWords(FSearch);
    if (Words.isEmpty()) {
        FShown = Rows;
        return;
    }
    const QVector<TBookNote>& Notes = FBook.Notes();
    FShown.clear();
    FShown.reserve(Rows.size());
    for (int Note : Rows)
        if (matches(Notes.at(Note), Words))
            FShown.append(Note);
}

int TNoteHistoryModel::RowOf(int Note) const {
    return int(FShown.indexOf(Note));
}

QString TNoteHistoryModel::TimeText(const TBookNote& Note) {
    const QString& Time = textAt(Note, 1);
    if (Time.size() == 16 && Time.at(10) == u' ' && Note.Day.isValid() &&
        QStringView(Time).left(10) == Note.Day.toString(Qt::ISODate))
        return Time.mid(11);
    return Time;
}

int TNoteHistoryModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : int(FShown.size());
}

int TNoteHistoryModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant TNoteHistoryModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= FShown.size())
        return {};
    const TBookNote& Note = FBook.Notes().at(FShown.at(Index.row()));
    if (Role == Qt::DisplayRole) {
        switch (Index.column()) {
        case DayColumn:
            return Note.Day.isValid() ? Note.Day.toString(Qt::ISODate) : Note.DayNode;
        case TitleColumn:
            return textAt(Note, 0);
        case TimeColumn:
            return TimeText(Note);
        case FlagColumn:
            return textAt(Note, 2);
        case ContentColumn:
            return textAt(Note, 3);
        }
    } else if (Role == Qt::ToolTipRole) {
        // What a narrow column may cut off: the whole title or content, and
        // how a note repeats.
        switch (Index.column()) {
        case DayColumn: {
            const QString Repeat = RepeatText(Note.Extras);
            return Repeat.isEmpty() ? QVariant() : QVariant(Repeat);
        }
        case TitleColumn:
        case ContentColumn: {
            const QString& Text = textAt(Note, Index.column() == TitleColumn ? 0 : 3);
            return Text.isEmpty() ? QVariant() : QVariant(Text);
        }
        }
    }
    return {};
}

QVariant TNoteHistoryModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    static const char* const Captions[ColumnCount] = {"日期", "标题", "时间", "提醒", "内容"};
    return Section >= 0 && Section < ColumnCount ? QString::fromUtf8(Captions[Section])
                                                 : QVariant();
}

void TNoteHistoryModel::sort(int Column, Qt::SortOrder Order) {
    if (Column < 0 || Column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList Before = persistentIndexList();
    QVector<int> BeforeNotes;
    for (const QModelIndex& Index : Before)
        BeforeNotes.append(FShown.at(Index.row()));

    FSortColumn = Column;
    FSortOrder = Order;
    sortScope();
    // The shown rows in the new order: the scope's, narrowed as before.
    QVector<bool> Shown(FBook.Notes().size(), false);
    for (int Note : std::as_const(FShown))
        Shown[Note] = true;
    FShown.clear();
    for (int Note : std::as_const(FScope))
        if (Shown[Note])
            FShown.append(Note);

    QVector<int> RowOfNote(FBook.Notes().size(), -1);
    for (int Row = 0; Row < FShown.size(); ++Row)
        RowOfNote[FShown[Row]] = Row;
    QModelIndexList After;
    for (qsizetype I = 0; I < Before.size(); ++I)
        After.append(index(RowOfNote[BeforeNotes[I]], Before[I].column()));
    changePersistentIndexList(Before, After);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TNoteHistoryModel::sortScope() {
    const QVector<TBookNote>& Notes = FBook.Notes();
    const bool Up = FSortOrder == Qt::AscendingOrder;
    // Every order ends with the file's, so that no two rows are equal and
    // the descending order is exactly the ascending one reversed.
    auto ordered = [Up](auto A, auto B, int NoteA, int NoteB) {
        if (A != B)
            return Up ? A < B : B < A;
        return Up ? NoteA < NoteB : NoteB < NoteA;
    };
    switch (FSortColumn) {
    case DayColumn:
        std::sort(FScope.begin(), FScope.end(),
                  [&](int A, int B) { return ordered(FWhen[A], FWhen[B], A, B); });
        break;
    case TimeColumn:
        std::sort(FScope.begin(), FScope.end(), [&](int A, int B) {
            return ordered(minuteThenDay(FWhen[A]), minuteThenDay(FWhen[B]), A, B);
        });
        break;
    case FlagColumn:
        std::sort(FScope.begin(), FScope.end(), [&](int A, int B) {
            // 否 (U+5426) sorts before 是 (U+662F) by its code.
            return ordered(std::tie(textAt(Notes[A], 2), FWhen[A]),
                           std::tie(textAt(Notes[B], 2), FWhen[B]), A, B);
        });
        break;
    case TitleColumn:
    case ContentColumn: {
        // Each text's key is made once; comparing keys is cheap.
        QCollator Collator(QLocale(QLocale::Chinese, QLocale::China));
        Collator.setNumericMode(true);
        const int Field = FSortColumn == TitleColumn ? 0 : 3;
        struct Keyed {
            QCollatorSortKey Key;
            qint64 When;
            int Note;
        };
        std::vector<Keyed> Keys;
        Keys.reserve(size_t(FScope.size()));
        for (int Note : std::as_const(FScope))
            Keys.push_back({Collator.sortKey(textAt(Notes[Note], Field)), FWhen[Note], Note});
        std::sort(Keys.begin(), Keys.end(), [&](const Keyed& A, const Keyed& B) {
            const int Text = A.Key.compare(B.Key);
            if (Text != 0)
                return Up ? Text < 0 : Text > 0;
            return ordered(A.When, B.When, A.Note, B.Note);
        });
        for (qsizetype I = 0; I < FScope.size(); ++I)
            FScope[I] = Keys[size_t(I)].Note;
        break;
    }
    }
}
