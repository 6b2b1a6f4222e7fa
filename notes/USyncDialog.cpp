/*
 * Dialog for setting up, changing and turning off the sync account of a TSyncService. The
 * constructor lays out fixed-place fields and buttons on a TMirrorPanel. Find runs Discover
 * outside the click handler and fills the calendar combo. OK checks the chosen calendar, finds or
 * makes it, then waits with WhenIdle until no sync runs before keepAccount stores the password,
 * writes the account and starts a sync. Off forgets the password and the state. FBusy keeps these
 * operations from overlapping, and FListedFor records which server and user the combo's list
 * belongs to; each Find or OK emits answered() once done.
 */
#include "USyncDialog.h"

#include "UCalDav.h"
#include "UGlassButton.h"
#include "UMirrorPanel.h"
#include "UNoteDialogs.h"
#include "UProgramPalette.h"
#include "URoundEdit.h"
#include "USync.h"
#include "USyncSecret.h"
#include "USyncService.h"

#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>
#include <optional>

// The open dialog, if any; the destructor resets it only while it still points at this dialog.
TfrmSyncSet* frmSyncSet = nullptr;

namespace {

constexpr int ClientWidth = 420;
constexpr int ClientHeight = 300;
// 262: the bottom buttons sit 38 pixels above the dialog's bottom edge.
constexpr int StripTop = ClientHeight - 38; // the buttons' top

// Texts on the dark lower half of the ground.
const QColor LightText(0xFF, 0xFF, 0xFF);
// Colour for messages shown with Failure set.
const QColor FailureText(0xFF, 0xC0, 0x7A);

// Translucent so the panel's ground shows through the label.
QLabel* makeLabel(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Place) {
    auto* Label = new QLabel(Caption, Parent);
    Label->setObjectName(QLatin1String(Name));
    Label->setGeometry(Place);
    Label->setAttribute(Qt::WA_TranslucentBackground);
    return Label;
}

// Sets only the label's own WindowText, leaving the rest of the program palette.
void setTextColor(QLabel* Label, const QColor& Color) {
    QPalette P = Label->palette();
    P.setColor(QPalette::WindowText, Color);
    Label->setPalette(P);
}

// Worker results carried back to the callback: nullopt with Why on failure.
struct FindResult {
    std::optional<QList<DavCalendar>> Calendars;
    QString Why;
};

struct SetupResult {
    std::optional<SyncAccount> Account;
    bool Made = false;
    QString Why;
};

} // namespace

// The combo entry for making a new calendar; it always carries empty data, which advOKClick reads
// as use NewCalendarName.
QString TfrmSyncSet::NewCalendarEntry() {
    return QStringLiteral("新建日历“%1”").arg(NewCalendarName());
}

QString TfrmSyncSet::NewCalendarName() {
    return QStringLiteral("万年历");
}

TfrmSyncSet::TfrmSyncSet(TSyncService* Sync, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FSync(Sync) {
    setObjectName(QStringLiteral("frmSyncSet"));
    setWindowTitle(QStringLiteral("同步设置"));
    // Its texts stand on its own panels: its own colours, not the desktop
    // theme's.
    UseProgramPalette(this);
    // The dialog deletes itself on close, and the destructor then clears frmSyncSet.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
    NoteDialogs::SetDialogFont(this);

    Background = new TMirrorPanel(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->setGeometry(0, 0, ClientWidth, ClientHeight);
    NoteDialogs::StyleBackground(Background);

    // The fields on the light upper half.
    lblServer =
        makeLabel(Background, "lblServer", QStringLiteral("服务器地址"), QRect(12, 18, 64, 16));
    edServer = new TRoundEdit(Background);
    edServer->setObjectName(QStringLiteral("edServer"));
    edServer->setGeometry(80, 14, 328, 24);
    edServer->setPlaceholderText(QStringLiteral("https://… 或主机名"));
    lblServer->setBuddy(edServer);

    lblUser = makeLabel(Background, "lblUser", QStringLiteral("用户名"), QRect(12, 50, 64, 16));
    edUser = new TRoundEdit(Background);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setGeometry(80, 46, 328, 24);
    lblUser->setBuddy(edUser);

    lblPassword =
        makeLabel(Background, "lblPassword", QStringLiteral("密码"), QRect(12, 82, 64, 16));
    edPassword = new TRoundEdit(Background);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setGeometry(80, 78, 328, 24);
    edPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edPassword);

    lblCalendar =
        makeLabel(Background, "lblCalendar", QStringLiteral("日历"), QRect(12, 114, 64, 16));
    cbCalendar = new TRoundCombo(Background);
    cbCalendar->setObjectName(QStringLiteral("cbCalendar"));
    cbCalendar->setGeometry(80, 110, 236, 24);
    cbCalendar->setEditable(false);
    cbCalendar->addItem(NewCalendarEntry(), QString());
    lblCalendar->setBuddy(cbCalendar);

    advFind = new TGlassButton(QStringLiteral("查找日历"), Background);
    advFind->setObjectName(QStringLiteral("advFind"));
    advFind->setGeometry(327, 108, 81, 28);
    advFind->setToolTip(QStringLiteral("列出服务器上您的日历"));
    NoteDialogs::StyleButton(advFind);

    // What the dialog tells, on the dark lower half.
    lblSecret = makeLabel(Background, "lblSecret", QString(), QRect(12, 158, 396, 28));
    lblSecret->setWordWrap(true);
    setTextColor(lblSecret, LightText);
    lblStatus = makeLabel(Background, "lblStatus", QString(), QRect(12, 190, 396, 16));
    setTextColor(lblStatus, LightText);
    lblMessage = makeLabel(Background, "lblMessage", QString(), QRect(12, 210, 396, 32));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColor(lblMessage, LightText);

    Bevel1 = NoteDialogs::MakeBevel(Background, "Bevel1", false);
    Bevel1->setGeometry(8, StripTop - 9, ClientWidth - 16, 2);

    advOff = new TGlassButton(QStringLiteral("关闭同步"), Background);
    advOff->setObjectName(QStringLiteral("advOff"));
    advOff->setGeometry(8, StripTop, 81, 28);
    advOff->setToolTip(QStringLiteral("不再同步，忘掉服务器和密码（便签保留）"));
    advOK = new TGlassButton(QStringLiteral("确   定"), Background);
    advOK->setObjectName(QStringLiteral("advOK"));
    // OK sits at x 242 and Close at 331, each 81 wide with 8 between and 8 to the right edge.
    advOK->setGeometry(ClientWidth - 8 - 81 - 8 - 81, StripTop, 81, 28);
    advOK->setToolTip(QStringLiteral("保存设置并立即同步"));
    advClose = new TGlassButton(QStringLiteral("退   出"), Background);
    advClose->setObjectName(QStringLiteral("advClose"));
    advClose->setGeometry(ClientWidth - 8 - 81, StripTop, 81, 28);
    for (TGlassButton* B : {advOff, advOK, advClose})
        NoteDialogs::StyleButton(B);

    // Tab order runs down the fields, through OK and Close, and ends on Off although Off stands
    // leftmost.
    setTabOrder(edServer, edUser);
    setTabOrder(edUser, edPassword);
    setTabOrder(edPassword, cbCalendar);
    setTabOrder(cbCalendar, advFind);
    setTabOrder(advFind, advOK);
    setTabOrder(advOK, advClose);
    setTabOrder(advClose, advOff);

    connect(advFind, &QAbstractButton::clicked, this, &TfrmSyncSet::advFindClick);
    connect(advOK, &QAbstractButton::clicked, this, &TfrmSyncSet::advOKClick);
    connect(advOff, &QAbstractButton::clicked, this, &TfrmSyncSet::advOffClick);
    connect(advClose, &QAbstractButton::clicked, this, &QDialog::reject);
    // Status changes from the service, such as a sync ending, refresh the status and Off.
    connect(FSync, &TSyncService::statusChanged, this, &TfrmSyncSet::showState);

    // The account as set up, the password never shown again.
    const SyncAccount& Account = FSync->State().Account;
    if (Account.IsSet()) {
        edServer->setText(Account.Server);
        edUser->setText(Account.User);
        // The saved calendar goes before the new-calendar entry and is selected. FListedFor then
        // lets OK use its URL without a new search.
        cbCalendar->insertItem(0, Account.CalendarName, Account.Calendar.toString());
        cbCalendar->setCurrentIndex(0);
        FListedFor = listKey();
        edPassword->setPlaceholderText(QStringLiteral("已保存；更换时输入"));
    }
    showState();
}

TfrmSyncSet::~TfrmSyncSet() {
    if (frmSyncSet == this)
        frmSyncSet = nullptr;
}

// Refreshes the secret-store text, the status line and Off from the service's current state.
void TfrmSyncSet::showState() {
    const SyncAccount& Account = FSync->State().Account;
    lblSecret->setText(Account.IsSet()
                           ? SecretStoreText(Account.SecretStore)
                           : QStringLiteral("密码只保存在本机：系统密钥环，或没有密钥环时"
                                            "只有您能读的文件"));
    const QString Status = FSync->StatusText();
    // Elided to the label's width; the whole text stays readable in the tooltip.
    lblStatus->setText(fontMetrics().elidedText(Status, Qt::ElideRight, lblStatus->width()));
    lblStatus->setToolTip(Status);
    advOff->setEnabled(Account.IsSet() && !FBusy);
}

// Off also needs the service to be set up, so it does not simply follow Busy.
void TfrmSyncSet::setBusy(bool Busy, const QString& Waiting) {
    FBusy = Busy;
    for (QWidget* W : {static_cast<QWidget*>(advFind), static_cast<QWidget*>(advOK),
                       static_cast<QWidget*>(edServer), static_cast<QWidget*>(edUser),
                       static_cast<QWidget*>(edPassword), static_cast<QWidget*>(cbCalendar)})
        W->setEnabled(!Busy);
    advOff->setEnabled(!Busy && FSync->IsSetUp());
    if (Busy)
        showMessage(Waiting, false);
}

void TfrmSyncSet::showMessage(const QString& Text, bool Failure) {
    setTextColor(lblMessage, Failure ? FailureText : LightText);
    lblMessage->setText(Text);
}

bool TfrmSyncSet::checkFields() {
    if (edServer->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("请填写服务器地址"), true);
        edServer->setFocus();
        return false;
    }
    if (edUser->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("请填写用户名"), true);
        edUser->setFocus();
        return false;
    }
    // An empty password is allowed only when the saved account's password can be reused.
    if (edPassword->text().isEmpty() && !keepsPassword()) {
        showMessage(QStringLiteral("请填写密码"), true);
        edPassword->setFocus();
        return false;
    }
    return true;
}

bool TfrmSyncSet::takeFields(QString* Server, QString* User, QString* Password) {
    if (!checkFields())
        return false;
    *Server = edServer->text().trimmed();
    *User = edUser->text().trimmed();
    return password(Password);
}

// Server and user joined by a newline, compared with FListedFor to tell whether the combo's list
// still fits the fields.
QString TfrmSyncSet::listKey() const {
    return edServer->text().trimmed() + u'\n' + edUser->text().trimmed();
}

// Only the server and user must match the saved account; the calendar may differ and still reuse
// the kept password.
bool TfrmSyncSet::keepsPassword() const {
    const SyncAccount& Account = FSync->State().Account;
    return Account.IsSet() && Account.Server == edServer->text().trimmed() &&
           Account.User == edUser->text().trimmed();
}

// Takes the typed password, or else the one kept for the saved account; a failed read shows its
// reason and returns false.
bool TfrmSyncSet::password(QString* Password) {
    *Password = edPassword->text();
    if (!Password->isEmpty())
        return true;
    // The account's own password, as kept.
    QString Why;
    const std::optional<QString> Kept =
        ReadSyncPassword(FSync->DataDir(), FSync->State().Account, &Why);
    if (!Kept) {
        showMessage(Why, true);
        edPassword->setFocus();
        return false;
    }
    *Password = *Kept;
    return true;
}

void TfrmSyncSet::advFindClick() {
    QString Server, User, Password;
    if (FBusy || !takeFields(&Server, &User, &Password))
        return;
    setBusy(true, QStringLiteral("正在查找…"));
    // Copied to a local so the worker lambda captures only values and never this.
    const int Timeout = TimeoutMs;
    SyncWorkers::Run<FindResult>(
        this,
        [Server, User, Password, Timeout] {
            FindResult R;
            TCalDavClient Client(User, Password, Timeout);
            QUrl Home;
            R.Calendars = Client.Discover(QUrl::fromUserInput(Server), &Home, &R.Why);
            return R;
        },
        [this, Key = listKey()](FindResult R) {
            setBusy(false, QString());
            if (!R.Calendars) {
                showMessage(R.Why, true);
            } else {
                // The calendars found, then the one to make; the one chosen
                // before stays chosen where it is still there.
                const QString Chosen = cbCalendar->currentData().toString();
                FListedFor = Key;
                cbCalendar->clear();
                for (const DavCalendar& C : std::as_const(*R.Calendars))
                    cbCalendar->addItem(C.Name, C.Url.toString());
                cbCalendar->addItem(NewCalendarEntry(), QString());
                // The earlier choice is found again by its URL; the new-calendar entry has empty
                // data and so goes through the fallback below.
                int Index = cbCalendar->findData(Chosen);
                if (Chosen.isEmpty() || Index < 0) {
                    // The program's own calendar where there is one already.
                    Index = cbCalendar->findText(NewCalendarName());
                    if (Index < 0)
                        Index = 0;
                }
                cbCalendar->setCurrentIndex(Index);
                // Example: three calendars found gives the found-count message, with the
                // new-calendar entry still added after them.
                showMessage(R.Calendars->isEmpty()
                                ? QStringLiteral("服务器上还没有日历，可以新建")
                                : QStringLiteral("找到 %1 个日历").arg(R.Calendars->size()),
                            false);
            }
            emit answered();
        });
}

void TfrmSyncSet::advOKClick() {
    QString Server, User, Password;
    if (FBusy || !takeFields(&Server, &User, &Password))
        return;
    setBusy(true, QStringLiteral("正在连接服务器…"));
    // An existing calendar by its address; the new one by its name (found
    // rather than made again when it is there already). The list holds the
    // calendars of the server and user it was made for: for others, the
    // program's own calendar.
    QString Url = cbCalendar->currentData().toString();
    // The list was made for another server or user, so its URL means nothing there; the calendar
    // is then found or made by NewCalendarName.
    if (FListedFor != listKey())
        Url.clear();
    const QString Name = cbCalendar->currentText();
    const int Timeout = TimeoutMs;
    SyncWorkers::Run<SetupResult>(
        this,
        [Server, User, Password, Url, Name, Timeout] {
            SetupResult R;
            if (!Url.isEmpty()) {
                // It must still be there: a calendar is never made under an
                // address for a name.
                TCalDavClient Client(User, Password, Timeout);
                QUrl Home;
                const std::optional<QList<DavCalendar>> Calendars =
                    Client.Discover(QUrl::fromUserInput(Server), &Home, &R.Why);
                if (!Calendars)
                    return R;
                const bool There =
                    std::any_of(Calendars->begin(), Calendars->end(),
                                [&Url](const DavCalendar& C) { return C.Url.toString() == Url; });
                if (!There) {
                    R.Why =
                        QStringLiteral("服务器上已没有日历“%1”，请点“查找日历”重新选择").arg(Name);
                    return R;
                }
            }
            // A URL checked present matches by its URL text inside FindSyncCalendar, so nothing is
            // made for it; only the name path can make a calendar.
            R.Account = FindSyncCalendar(Server, User, Password,
                                         Url.isEmpty() ? NewCalendarName() : Url, &R.Made, &R.Why);
            return R;
        },
        [this, Password](SetupResult R) {
            // On failure busy is lifted here; on success it stays set until keepAccount finishes.
            if (!R.Account) {
                setBusy(false, QString());
                showMessage(R.Why, true);
                emit answered();
                return;
            }
            // Not while a sync writes the state of the account it runs for.
            showMessage(QStringLiteral("正在保存…"), false);
            FSync->WhenIdle(this,
                            [this, Password, R] { keepAccount(*R.Account, R.Made, Password); });
        });
}

// Order: read the old password, store the new one, write the account, then for another server or
// user forget the old password and store the new one again. Any failure before the account is
// written undoes the password change through putBack.
void TfrmSyncSet::keepAccount(SyncAccount Account, bool Made, const QString& Password) {
    auto failed = [this](const QString& Why) {
        setBusy(false, QString());
        showMessage(Why, true);
        emit answered();
    };
    SyncAccount Had = FSync->State().Account;
    // Only a different server or user counts; a different calendar of the same account keeps its
    // password.
    const bool Other = Had.IsSet() && (Had.Server != Account.Server || Had.User != Account.User);
    // Without a secret store every account's password is the one file: the
    // old password is read first, to put back should the new account not
    // be kept.
    std::optional<QString> HadPassword;
    if (Had.IsSet()) {
        QString Ignored;
        HadPassword = ReadSyncPassword(FSync->DataDir(), Had, &Ignored);
    }
    // Forgets the new password and restores the old one, recording where it went in
    // Had.SecretStore.
    auto putBack = [&] {
        ForgetSyncPassword(FSync->DataDir(), Account);
        if (HadPassword)
            (void)StoreSyncPassword(FSync->DataDir(), Had, *HadPassword, &Had.SecretStore);
    };
    // The store also records in Account.SecretStore where the password went, before SetSyncAccount
    // writes the account.
    if (const StoreResult Stored =
            StoreSyncPassword(FSync->DataDir(), Account, Password, &Account.SecretStore);
        !Stored) {
        putBack();
        failed(Stored.Error);
        return;
    }
    if (const StoreResult Saved = SetSyncAccount(FSync->StatePath(), Account); !Saved) {
        // Nothing is kept.
        putBack();
        failed(Saved.Error);
        return;
    }
    if (Other) {
        // The other account's password goes (from wherever it was), the
        // new one stays.
        ForgetSyncPassword(FSync->DataDir(), Had);
        QString Store;
        // Stored again because forgetting the old account's password may have cleared the same
        // place. On failure the account is already written, so the state is reloaded before the
        // message.
        if (const StoreResult Again =
                StoreSyncPassword(FSync->DataDir(), Account, Password, &Store);
            !Again) {
            FSync->ReloadState();
            failed(Again.Error);
            return;
        }
    }
    FSync->ReloadState();
    edPassword->clear();
    edPassword->setPlaceholderText(QStringLiteral("已保存；更换时输入"));
    cbCalendar->clear();
    cbCalendar->addItem(Account.CalendarName, Account.Calendar.toString());
    showMessage(
        Made ? QStringLiteral("已在服务器上新建日历“%1”，同步已设置").arg(Account.CalendarName)
             : QStringLiteral("同步已设置：日历“%1”").arg(Account.CalendarName),
        false);
    setBusy(false, QString());
    (void)FSync->SyncNow();
    showState();
    emit answered();
}

void TfrmSyncSet::advOffClick() {
    if (FBusy)
        return;
    // Waits for the running sync to end, then runs this handler again with busy lifted so the
    // FBusy check passes.
    if (FSync->IsRunning()) {
        setBusy(true, QStringLiteral("正在等同步结束…"));
        FSync->WhenIdle(this, [this] {
            setBusy(false, QString());
            advOffClick();
        });
        return;
    }
    const SyncAccount Account = FSync->State().Account;
    // The password is forgotten first, then the account and state are cleared.
    if (Account.IsSet())
        ForgetSyncPassword(FSync->DataDir(), Account);
    if (const StoreResult Cleared = ClearSyncAccount(FSync->StatePath()); !Cleared) {
        showMessage(Cleared.Error, true);
        return;
    }
    FSync->ReloadState();
    edPassword->clear();
    edPassword->setPlaceholderText(QString());
    cbCalendar->clear();
    cbCalendar->addItem(NewCalendarEntry(), QString());
    showMessage(QStringLiteral("同步已关闭，服务器和密码已忘掉；便签保留在本机"), false);
}

// A spontaneous show (the window system showing it again) changes nothing; a show from the program
// centres it and focuses the server field when empty, else the password.
void TfrmSyncSet::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (Event->spontaneous())
        return;
    NoteDialogs::CentreOverMainForm(this);
    (edServer->text().isEmpty() ? edServer : edPassword)->setFocus();
}
