// Notes changed as the editor changes them, for the sync's tests.
#pragma once

#include "UNoteBook.h"
#include "UNoteStore.h"

#include <QDate>
#include <QString>

// Gives the first note of Day in the notes file at Path the title Title,
// through the file's own save path. False when Day holds no note or the
// save failed.
inline bool RetitleNoteOn(const QString& Path, const QDate& Day, const QString& Title) {
    TNoteBookReader Reader;
    for (const TBookNote& Note : Reader.Book(Path).Notes()) {
        if (Note.Day != Day)
            continue;
        NoteEdit Edit;
        Edit.What = NoteEdit::Kind::Change;
        Edit.Before = Note.Texts;
        Edit.After = {Title, Note.Time(), Note.Flag(), Note.Content()};
        return EditDay(Path, Note.Day, {Edit}).Ok;
    }
    return false;
}
