// The sync settings dialog "同步设置": the CalDAV server, the user and the
// password, and the calendar the notes go to. 查找日历 lists the user's
// calendars on the server; 确定 keeps the password (in the desktop's secret
// store, or a file only the user can read), sets up the account and starts
// a sync; 关闭同步 forgets both. The server is only ever asked from a worker
// thread: the dialog shows what it waits for and stays usable meanwhile.
// A failure is shown in the dialog, and nothing is kept then.
#pragma once

#include "USyncState.h"

#include <QDialog>
#include <QList>
#include <QUrl>

class QFrame;
class QLabel;
class TGlassButton;
class TMirrorPanel;
class TRoundCombo;
class TRoundEdit;
class TSyncService;

class TfrmSyncSet : public QDialog {
    Q_OBJECT
public:
    // Sync is the program's sync service: its state is shown and changed,
    // and it runs the sync after 确定. It must outlive the dialog.
    explicit TfrmSyncSet(TSyncService* Sync, QWidget* Parent = nullptr);
    ~TfrmSyncSet() override;

    // The entry of the calendar list that makes a calendar of its own.
    static QString NewCalendarEntry(); // 新建日历“万年历”
    static QString NewCalendarName();  // 万年历

    // Event handlers.
    void advFindClick();
    void advOKClick();
    void advOffClick();

    // True while the server is being asked.
    bool IsBusy() const { return FBusy; }
    // Each request's time limit (tests shorten it).
    int TimeoutMs = 30000;

    TMirrorPanel* Background = nullptr;
    QLabel* lblServer = nullptr;
    TRoundEdit* edServer = nullptr;
    QLabel* lblUser = nullptr;
    TRoundEdit* edUser = nullptr;
    QLabel* lblPassword = nullptr;
    TRoundEdit* edPassword = nullptr;
    QLabel* lblCalendar = nullptr;
    TRoundCombo* cbCalendar = nullptr;
    TGlassButton* advFind = nullptr;
    // Where the password is kept.
    QLabel* lblSecret = nullptr;
    // How the last sync went.
    QLabel* lblStatus = nullptr;
    // What the dialog waits for, what went wrong, or what was done.
    QLabel* lblMessage = nullptr;
    QFrame* Bevel1 = nullptr;
    TGlassButton* advOff = nullptr;
    TGlassButton* advOK = nullptr;
    TGlassButton* advClose = nullptr;

signals:
    // The server's answer to 查找日历 or 确定 is in (and shown).
    void answered();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void showState();
    void setBusy(bool Busy, const QString& Waiting);
    void showMessage(const QString& Text, bool Failure);
    bool checkFields();
    // The password field is empty and the account's own password is kept.
    bool keepsPassword() const;
    // The password typed, or the one kept for the account; false (told) when
    // it cannot be read.
    bool password(QString* Password);
    // The server, the user and the password for a request to the server;
    // false (told) when one is missing or cannot be read.
    bool takeFields(QString* Server, QString* User, QString* Password);
    // Keeps the account found by 确定 and its password, and starts a sync.
    void keepAccount(SyncAccount Account, bool Made, const QString& Password);

    // The server and user the calendar list was made for.
    QString listKey() const;
    TSyncService* FSync = nullptr;
    bool FBusy = false;
    QString FListedFor;
};

// The one sync settings dialog, or nullptr while none exists.
extern TfrmSyncSet* frmSyncSet;
