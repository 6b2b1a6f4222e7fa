// A Radicale CalDAV server of a test's or a benchmark's own on 127.0.0.1:
// a free port, a storage folder, and the user alice with the password
// secret; with Tls, a certificate of its own that nobody trusts.
#pragma once

#include "USync.h"
#include "USyncSecret.h"
#include "USyncState.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <memory>

inline bool WriteTestFile(const QString& Path, const QByteArray& Bytes) {
    QFile F(Path);
    return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(Bytes) == Bytes.size();
}

inline quint16 freePort() {
    QTcpServer S;
    S.listen(QHostAddress::LocalHost, 0);
    return S.serverPort();
}

// A Radicale server of the test's own.
class RadicaleServer {
public:
    ~RadicaleServer() { Stop(); }

    bool Start(const QString& Dir, bool Tls = false) {
        if (FDir.isEmpty()) {
            FDir = Dir;
            FPort = freePort();
            FTls = Tls;
            QDir().mkpath(FDir);
            WriteTestFile(FDir + QStringLiteral("/users"),
                          (User() + u':' + Password() + u'\n').toUtf8());
            QString Config = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n").arg(FPort);
            if (Tls) {
                QProcess Ssl;
                Ssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                           "/CN=127.0.0.1", "-keyout", FDir + "/key.pem", "-out",
                           FDir + "/cert.pem"});
                if (!Ssl.waitForFinished(60000) || Ssl.exitCode() != 0)
                    return false;
                Config +=
                    QStringLiteral("ssl = True\ncertificate = %1/cert.pem\nkey = %1/key.pem\n")
                        .arg(FDir);
            }
            Config += QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1/users\n"
                                     "htpasswd_encryption = plain\n"
                                     "[storage]\nfilesystem_folder = %1/collections\n"
                                     "[rights]\ntype = owner_only\n"
                                     "[logging]\nlevel = warning\n")
                          .arg(FDir);
            WriteTestFile(FDir + QStringLiteral("/config"), Config.toUtf8());
        }
        FProcess = std::make_unique<QProcess>();
        FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess->start(QStringLiteral("radicale"),
                        {QStringLiteral("--config"), FDir + QStringLiteral("/config")});
        if (!FProcess->waitForStarted(10000))
            return false;
        // Ready when it takes a connection (bounded: 20 s).
        for (int I = 0; I < 200; ++I) {
            QTcpSocket S;
            S.connectToHost(QHostAddress::LocalHost, FPort);
            if (S.waitForConnected(100))
                return true;
            if (FProcess->state() == QProcess::NotRunning)
                return false;
            QThread::msleep(100);
        }
        return false;
    }

    void Stop() {
        if (!FProcess)
            return;
        FProcess->kill();
        FProcess->waitForFinished(10000);
        FProcess.reset();
    }

    QString Url() const {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(FTls ? "https" : "http").arg(FPort);
    }

    // Sets the sync of the data folder DataDir up on this server's calendar
    // 万年历 (made when there is none yet), with the password kept as the
    // program keeps it. Empty, or why it could not.
    QString SetUpSync(const QString& DataDir) const {
        bool Made = false;
        QString Why;
        std::optional<SyncAccount> Account =
            FindSyncCalendar(Url(), User(), Password(), QStringLiteral("万年历"), &Made, &Why);
        if (!Account)
            return Why;
        if (const StoreResult Stored =
                StoreSyncPassword(DataDir, *Account, Password(), &Account->SecretStore);
            !Stored)
            return Stored.Error;
        return SetSyncAccount(SyncFiles::StatePath(DataDir), *Account).Error;
    }

    static QString User() { return QStringLiteral("alice"); }
    static QString Password() { return QStringLiteral("secret"); }

private:
    QString FDir;
    quint16 FPort = 0;
    bool FTls = false;
    std::unique_ptr<QProcess> FProcess;
};
