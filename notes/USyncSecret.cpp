/*
 * Keeps the sync password in the desktop secret store through QtKeychain, under one service name
 * and a key per account, or else in a private file in the data folder. Storing tries the store
 * first unless an environment variable turns it off. On success it removes any file copy;
 * otherwise it writes the file and reports which place was used. Reading follows the account's
 * SecretStore: the file is read at once, while the store is asked asynchronously with a timer
 * racing the job, and the blocking read wraps the asynchronous one in a local event loop.
 */
#include "USyncSecret.h"

#include "UFileIO.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <qt6keychain/keychain.h>
#include <utility>

namespace {

// The blocking waits in finish and the asynchronous read's timer share this limit, so a store that
// never answers costs at most five seconds per call.
constexpr int KeychainWaitMs = 5000;
const QString Service = QStringLiteral("org.vorn.vorncalendar");

QString keyOf(const SyncAccount& Account) {
    // For example user "ann" on server "srv" gives "caldav:ann@srv", so each user and server pair
    // has its own entry.
    return QStringLiteral("caldav:%1@%2").arg(Account.User, Account.Server);
}

// Runs Job to its end (or for KeychainWaitMs); false when the store did
// not answer in time.
bool finish(QKeychain::Job& Job) {
    QEventLoop Loop;
    bool Done = false;
    // Connected before start, so a job that finishes inside start still sets Done, and the check
    // on Done then skips the loop.
    QObject::connect(&Job, &QKeychain::Job::finished, &Loop, [&] {
        Done = true;
        Loop.quit();
    });
    // The timer's context is Loop, so the timeout is dropped together with Loop and cannot quit
    // anything later.
    QTimer::singleShot(KeychainWaitMs, &Loop, &QEventLoop::quit);
    Job.start();
    if (!Done)
        Loop.exec();
    return Done;
}

bool keychainDisabled() {
    // For tests and for machines whose store would ask a question nobody
    // can answer.
    return qEnvironmentVariable("VORN_SYNC_SECRET_STORE") == QLatin1String("file");
}

} // namespace

StoreResult StoreSyncPassword(const QString& DataDir, const SyncAccount& Account,
                              const QString& Password, QString* Store) {
    const QString FilePath = SyncFiles::PasswordPath(DataDir);
    if (!keychainDisabled()) {
        QKeychain::WritePasswordJob Job(Service);
        // The job lives on the stack, so auto-deletion is turned off; finish drives it and the
        // object ends with this function.
        Job.setAutoDelete(false);
        Job.setKey(keyOf(Account));
        Job.setTextData(Password);
        // A timeout or any store error falls through to the file.
        if (finish(Job) && Job.error() == QKeychain::NoError) {
            *Store = QStringLiteral("keychain");
            // No copy stays in the file.
            if (QFile::exists(FilePath))
                QFile::remove(FilePath);
            return {};
        }
    }
    try {
        FileIO::MakePrivateDir(DataDir);
        FileIO::WriteFileAtomically(FilePath, Password.toUtf8());
        // The file may have existed with wider rights.
        QFile::setPermissions(FilePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const FileError& E) {
        // On failure *Store is left as it was.
        return StoreResult::Failed(E.Message());
    }
    *Store = QStringLiteral("file");
    return {};
}

void ReadSyncPasswordLater(QObject* Context, const QString& DataDir, const SyncAccount& Account,
                           PasswordHandler Done) {
    // Anything not marked "keychain" is read from the file without asking the store, so Done runs
    // before this function returns.
    if (Account.SecretStore != QLatin1String("keychain")) {
        try {
            Done(QString::fromUtf8(FileIO::ReadWholeFile(SyncFiles::PasswordPath(DataDir))),
                 QString());
        } catch (const FileError& E) {
            Done(std::nullopt, QStringLiteral("读不到同步密码：%1").arg(E.Message()));
        }
        return;
    }
    // The store's answer or the time limit, whichever comes first.
    auto* Job = new QKeychain::ReadPasswordJob(Service, Context); // deletes itself when finished
    Job->setKey(keyOf(Account));
    // The timer and the job both belong to Context, and both handlers run in its thread; the
    // shared Answered flag lets whichever fires first call Done and makes the other return at
    // once.
    auto* Limit = new QTimer(Context);
    Limit->setSingleShot(true);
    auto Answered = std::make_shared<bool>(false);
    QObject::connect(Limit, &QTimer::timeout, Context, [Answered, Limit, Done] {
        Limit->deleteLater();
        if (std::exchange(*Answered, true))
            return;
        Done(std::nullopt, QStringLiteral("密钥环没有回应，读不到同步密码"));
    });
    QObject::connect(Job, &QKeychain::Job::finished, Context, [Answered, Limit, Job, Done] {
        // Stopping the timer keeps a timeout from firing after the answer is in.
        Limit->stop();
        Limit->deleteLater();
        if (std::exchange(*Answered, true))
            return;
        if (Job->error() != QKeychain::NoError)
            Done(std::nullopt, QStringLiteral("密钥环里没有同步密码（%1），请在同步设置中重新输入")
                                   .arg(Job->errorString()));
        else
            Done(Job->textData(), QString());
    });
    // The timer is started before the job, so a job that finishes at once still finds it running
    // and stops it.
    Limit->start(KeychainWaitMs);
    Job->start();
}

std::optional<QString> ReadSyncPassword(const QString& DataDir, const SyncAccount& Account,
                                        QString* Why) {
    std::optional<QString> Password;
    bool Answered = false;
    QEventLoop Loop;
    // Loop is the context, so the handler runs in this thread; when the file path calls Done
    // synchronously, Answered is already set and the loop is never entered.
    ReadSyncPasswordLater(&Loop, DataDir, Account,
                          [&](std::optional<QString> Read, const QString& Failure) {
                              Password = std::move(Read);
                              *Why = Failure;
                              Answered = true;
                              Loop.quit();
                          });
    if (!Answered)
        Loop.exec();
    return Password;
}

void ForgetSyncPassword(const QString& DataDir, const SyncAccount& Account) {
    // The store is asked only when the account was stored there and the store is not turned off;
    // the file is removed in every case, so a leftover file copy goes too.
    if (Account.SecretStore == QLatin1String("keychain") && !keychainDisabled()) {
        QKeychain::DeletePasswordJob Job(Service);
        Job.setAutoDelete(false);
        Job.setKey(keyOf(Account));
        finish(Job);
    }
    QFile::remove(SyncFiles::PasswordPath(DataDir));
}

QString SecretStoreText(const QString& Store) {
    if (Store == QLatin1String("keychain"))
        return QStringLiteral("密码保存在系统密钥环中");
    if (Store == QLatin1String("file"))
        return QStringLiteral("没有可用的系统密钥环，密码保存在只有您能读的文件中（SyncPassword）");
    // Any other value gets an empty text.
    return QString();
}
