// What the sync with a CalDAV server remembers between runs, in Sync.json
// beside the notes file: the account (server, user, calendar; never the
// password), the server's sync token, and for every event the sync knows its
// href, the ETag it last saw and a digest of the note as it last stood on
// both sides. A change on either side is what differs from that digest or
// that ETag, so changes made while offline, or before a restart, are found
// at the next sync without a queue of their own.
//
// The file is written like the notes file: under its own lock, to a fresh
// file that replaces it only once it is whole on disk.
#pragma once

#include "UStoreResult.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

struct SyncAccount {
    QString Server; // as the user gave it
    QString User;
    QUrl Calendar;        // the calendar collection the notes go to
    QString CalendarName; // its display name
    // Where the password is: "keychain" (the desktop's secret store) or
    // "file" (SyncPassword in the data folder, mode 0600).
    QString SecretStore;
    bool IsSet() const { return Calendar.isValid() && !Calendar.isEmpty(); }
};

// One event on the server that stands for a note.
struct SyncItem {
    QString Href;
    QByteArray ETag;
    QByteArray Digest; // NoteDigest of the note as both sides last agreed
};

struct SyncState {
    SyncAccount Account;
    QString SyncToken;
    QHash<QString, SyncItem> Items;      // by the note's identity (UID)
    QHash<QString, QByteArray> Foreign;  // href -> ETag of events no note can stand for
    QHash<QString, QString> ForeignUids; // href -> their UID
    QDateTime LastSuccess;               // the end of the last sync that went through
    QDateTime LastAttempt;
    QString LastError;       // empty after a sync that went through
    QStringList LastNotices; // what the last sync had to tell
};

namespace SyncFiles {
QString StatePath(const QString& DataDir);    // DataDir + "/Sync.json"
QString PasswordPath(const QString& DataDir); // DataDir + "/SyncPassword"
} // namespace SyncFiles

// Reads Path; a missing file is a state without an account. A file that
// cannot be read or understood is a failure (and is never overwritten by a
// sync that could not read it).
[[nodiscard]] StoreResult LoadSyncState(const QString& Path, SyncState* State);
// Writes State to Path, checked as the notes file is (read back before it
// replaces the old file).
[[nodiscard]] StoreResult SaveSyncState(const QString& Path, const SyncState& State);
