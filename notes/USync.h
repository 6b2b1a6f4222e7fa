// Two-way sync of the notes with a calendar on a CalDAV server.
//
// A run, in this order:
//  1. every note gets an identity (its UID on the server);
//  2. what changed on the server since the last run: a sync-collection
//     report (RFC 6578) from the last sync token where the server offers it,
//     otherwise every href with its ETag compared with the last run's;
//  3. the changed events are fetched (calendar-multiget) and reach the notes
//     file through its one save path, under its lock: a new or changed event
//     becomes the note of its UID, a deleted one removes its note. An event
//     no note can stand for (an exception of a series, a rule the notes do
//     not have, several alarms, …) is left on the server as it is and only
//     counted; its UID is never written from here;
//  4. notes made, changed or deleted here go to the server (a lunar repeat
//     as its days of the next years, its rule kept in an X- property, since
//     servers that check rules refuse RSCALE) with conditional
//     requests (If-None-Match: * for a new event, If-Match with the last ETag
//     for a change or a delete), so that nothing there is overwritten
//     blindly; a request the server refuses because the event changed
//     meanwhile fetches that event and goes back to step 3 for it.
// A note changed on both sides since the last run keeps both versions: the
// server's keeps the identity, this machine's becomes a new note beside it
// (and goes up as a new event); the run's notices say so.
//
// The state (USyncState) is saved after the notes file has taken the
// server's changes and after every few requests, so a run cut off anywhere
// (the server gone, the program ended) loses nothing and doubles nothing:
// the next run finds the same differences again, and an event found already
// on the server as the note reads is simply taken as synced.
#pragma once

#include "UCalDav.h"
#include "UNoteBook.h"
#include "UNoteStore.h"
#include "UStoreResult.h"
#include "USyncState.h"

#include <QString>
#include <QStringList>

struct SyncReport {
    int Uploaded = 0;     // events made or changed on the server
    int DeletedThere = 0; // events deleted on the server
    int Downloaded = 0;   // notes made or changed here from the server
    int DeletedHere = 0;  // notes deleted here because their event went
    int Conflicts = 0;    // notes changed on both sides (both kept)
    int Foreign = 0;      // events on the server that no note stands for
    QStringList Notices;  // what the user should know, in Chinese
};

struct SyncOptions {
    // Off: always compare every ETag, as with a server without sync-collection.
    bool UseSyncCollection = true;
    int TimeoutMs = 30000;
};

// A digest of what a note says (its day, four texts, repeat, end and lead;
// not its identity): what the sync compares to find a change.
QByteArray NoteDigest(const TBookNote& Note);
QByteArray NoteDigest(const QDate& Day, const NoteTexts& Texts, const NoteExtras& Extras);

// One run for the notes file NotesPath and the state file StatePath (whose
// account says where). Only one run at a time: a second one fails at once.
// The state's LastSuccess or LastError tells how it went.
StoreResult RunSync(const QString& NotesPath, const QString& StatePath, const QString& Password,
                    SyncReport* Report, const SyncOptions& Options = {});

// The account for the calendar named CalendarName (its display name, or its
// URL) among User's calendars at Server; the calendar is made when there is
// none of that name (*Made is then set). nullopt with Why when the server
// refused or did not answer. SecretStore is left empty.
std::optional<SyncAccount> FindSyncCalendar(const QString& Server, const QString& User,
                                            const QString& Password, const QString& CalendarName,
                                            bool* Made, QString* Why);

// Sets up the account in the state file. A different server, user or
// calendar starts afresh (every note goes up again as a new event, found
// already there where it is).
StoreResult SetSyncAccount(const QString& StatePath, const SyncAccount& Account);
// Forgets the account and the state (the notes stay as they are).
StoreResult ClearSyncAccount(const QString& StatePath);

// The status line: "最后同步：2026-12-13 09:30", "同步失败：…", or "未设置同步".
QString SyncStatusText(const SyncState& State);
