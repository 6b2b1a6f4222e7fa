// The sync's password: in the desktop's secret store (through QtKeychain:
// the Secret Service of GNOME and others, KWallet), never in Config.ini or
// the sync state. Where no secret store answers, it is kept in the file
// SyncPassword in the data folder, readable by the user alone (0600), and
// the account says so, so that the settings dialog and `vorncal sync
// --status` can tell the user.
//
// Storing and the waiting read wait for the secret store's answer (a few
// seconds at most); the sync's own runs read it without waiting.
#pragma once

#include "UStoreResult.h"
#include "USyncState.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;

// Stores Password for Account; *Store becomes "keychain" or "file".
StoreResult StoreSyncPassword(const QString& DataDir, const SyncAccount& Account,
                              const QString& Password, QString* Store);
// The password of Account from where Account.SecretStore says, given to
// Done in Context's thread: at once from the file, from the secret store
// when it answers (within a few seconds). Nothing waits meanwhile; nothing
// is called when Context is gone by then. Without the password, nullopt and
// why.
using PasswordHandler = std::function<void(std::optional<QString> Password, const QString& Why)>;
void ReadSyncPasswordLater(QObject* Context, const QString& DataDir, const SyncAccount& Account,
                           PasswordHandler Done);
// The same, waiting for the answer (for the command line and the settings
// dialog's buttons); nullopt with Why when it is not there.
std::optional<QString> ReadSyncPassword(const QString& DataDir, const SyncAccount& Account,
                                        QString* Why);
// Removes it from both places.
void ForgetSyncPassword(const QString& DataDir, const SyncAccount& Account);

// What the user is told about where the password is.
QString SecretStoreText(const QString& Store);
