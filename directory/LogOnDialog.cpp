/*
 * Runs the log-on dialog. Its address list comes from the OrvaUrls section of the settings, where
 * each key is an address and each value is the user name last used there. Choosing an address
 * fills in that name and any stored password, and OK is enabled only when address, name and
 * password are all filled. OK disconnects, puts the new credentials on the service connection and
 * sends a one-record CP list request while the notification window shows progress. On success it
 * remembers the address and closes the dialog; done() reports Accepted only after such a success.
 */
#include "directory/LogOnDialog.h"

#include "core/ProcessSecurity.h"

#include "core/DataModule.h"
#include "core/IniFile.h"
#include "core/MessageTexts.h"
#include "directory/Directory.h"
#include "directory/FindDialog.h"
#include "directory/Notify.h"
#include "service/AccountRequests.h"
#include "ui/FormScaling.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"
#include "ui/TextLists.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog's texts, line by line, as it reads them from its translated list.
QString textOf(const QObject* owner, int line) { return TextListLine(owner, QStringLiteral("Msges"), line); }
// Settings section whose keys are the remembered addresses and whose values are the user names
// last used with them.
const QString kOrvaUrls = QStringLiteral("OrvaUrls");
// Settings section holding the stored list position (UrlIndex) and any hand-written
// "<user>Password" entries.
const QString kConfiguration = QStringLiteral("Configuration");

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

const QStringList TfrmEnter::Msges = {QStringLiteral("If you work offline, you can connect later by clicking"),
                                      QStringLiteral("Work Offline")};

// Maps the user level to the message holding its role and places that text into message 54; an
// unlisted level gives an empty role text.
QString LoggedOnText(int userLevel)
{
    int role = -1;
    switch (userLevel) {
    case ulSupervisor: role = 10; break;
    case ulTechnician: role = 11; break;
    case ulOperator: role = 12; break;
    case ulInstaller: role = 104; break;
    }
    return ReplaceMark(MessageText(54), role < 0 ? QString() : MessageText(role));
}

TfrmEnter::TfrmEnter(TDirectory& directory, QWidget* parent) : QDialog(parent), m_dir(directory)
{
    setObjectName(QStringLiteral("frmEnter"));
    AddTextList(this, QStringLiteral("Msges"), Msges);
    setWindowTitle(QStringLiteral("Log On"));
    auto* grid = new QGridLayout;
    ORVALbl = label(this, "ORVALbl", QStringLiteral("ORVA URL"));
    stdOrvaUrls = new QComboBox(this);
    stdOrvaUrls->setObjectName(QStringLiteral("stdOrvaUrls"));
    // Editable but with NoInsert, so a typed address joins the list only through rememberUrl after
    // a successful log-on.
    stdOrvaUrls->setEditable(true);
    stdOrvaUrls->setInsertPolicy(QComboBox::NoInsert);
    stdOrvaUrls->setMinimumContentsLength(40);
    stdOrvaUrls->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label2 = label(this, "Label2", QStringLiteral("User Name"));
    User = new QLineEdit(this);
    User->setObjectName(QStringLiteral("User"));
    Label1 = label(this, "Label1", QStringLiteral("Password"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    NoteNLbl = label(this, "NoteNLbl", QStringLiteral("Note:"));
    NoteLbl = label(this, "NoteLbl", QString());
    NoteLbl->setWordWrap(true);
    grid->addWidget(ORVALbl, 0, 0);
    grid->addWidget(stdOrvaUrls, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(User, 1, 1);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(Password, 2, 1);
    grid->addWidget(NoteNLbl, 3, 0, Qt::AlignTop);
    grid->addWidget(NoteLbl, 3, 1);
    grid->setColumnStretch(1, 1);
    for (QLabel* l : {ORVALbl, Label2, Label1}) l->setBuddy(l == ORVALbl ? static_cast<QWidget*>(stdOrvaUrls)
                                                            : l == Label2 ? User : Password);

    auto* buttons = new QDialogButtonBox(this);
    stdOKBtn = buttons->addButton(MessageText(TextOk), QDialogButtonBox::AcceptRole);
    stdOKBtn->setObjectName(QStringLiteral("stdOKBtn"));
    stdOKBtn->setDefault(true);
    stdOKBtn->setAutoDefault(true);
    stdCancelBtn = buttons->addButton(MessageText(TextCancel), QDialogButtonBox::RejectRole);
    stdCancelBtn->setObjectName(QStringLiteral("stdCancelBtn"));
    stdCancelBtn->setAutoDefault(false);
    stdCancelBtn->setProperty("keepCaption", true);  // "Work Offline" at start-up
    // OK logs on and closes only on success; Cancel (and Escape) close without logging on.
    connect(stdOKBtn, &QPushButton::clicked, this, &TfrmEnter::stdOKBtnClick);
    // Reject always ends in done(), which makes the result Rejected unless a log-on has succeeded.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Fixed size makes the dialog follow its contents, so it resizes when showEvent hides or shows
    // the note.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(stdOrvaUrls, &QComboBox::editTextChanged, this, &TfrmEnter::ORVAChange);
    connect(User, &QLineEdit::textChanged, this, &TfrmEnter::UserChange);
    connect(Password, &QLineEdit::textChanged, this, &TfrmEnter::UserChange);
}

// findText is exact and case-sensitive, so a typed address that differs only in case from a listed
// one gives -1.
int TfrmEnter::UrlIndex() const { return stdOrvaUrls->findText(stdOrvaUrls->currentText()); }

void TfrmEnter::fillUrls()
{
    IniFile* settings = m_dir.Data.Settings.get();
    QStringList urls = settings ? settings->ReadSection(kOrvaUrls) : QStringList();
    if (!OfferedUrl.isEmpty() && !urls.contains(OfferedUrl, Qt::CaseInsensitive)) urls << OfferedUrl;
    urls.sort(Qt::CaseInsensitive);
    // Signals are blocked so that clearing and refilling the list does not run ORVAChange and wipe
    // the fields; showEvent calls ORVAChange itself afterwards.
    const QSignalBlocker block(stdOrvaUrls);
    stdOrvaUrls->clear();
    stdOrvaUrls->addItems(urls);
}

void TfrmEnter::showEvent(QShowEvent* event)
{
    fillUrls();
    // Only the first showing reads the position. Later showings reuse the one rememberUrl set
    // after the last success.
    if (m_urlIndex < 0) {
        bool ok = false;
        m_urlIndex = m_dir.Data.Settings ? m_dir.Data.Settings->ReadString(kConfiguration, QStringLiteral("UrlIndex")).toInt(&ok) : 0;
        // A missing or non-numeric stored value selects the first address.
        if (!ok) m_urlIndex = 0;
        // When an offered address is set, it replaces the stored position at the first showing.
        if (!OfferedUrl.isEmpty()) m_urlIndex = stdOrvaUrls->findText(OfferedUrl);
    }
    {
        const QSignalBlocker block(stdOrvaUrls);
        User->clear();
        stdOrvaUrls->setEditText(QString());
        stdOrvaUrls->setCurrentIndex(-1);
        // A stored position past the end of the list, for example 5 with three addresses, leaves
        // the address blank.
        if (m_urlIndex >= 0 && m_urlIndex < stdOrvaUrls->count()) stdOrvaUrls->setCurrentIndex(m_urlIndex);
    }
    User->setFocus();
    ORVAChange();
    // The failure texts are set on the service again each time the dialog is shown.
    m_dir.Service.AccessDeniedText = MessageText(62);
    m_dir.Service.UrlNotFoundText = MessageText(61);
    NoteNLbl->setVisible(StartUp);
    NoteLbl->setVisible(StartUp);
    if (StartUp) {
        NoteLbl->setText(textOf(this, 0) + u' ' + LogOnMenuPath);
        stdCancelBtn->setText(textOf(this, 1));
    } else {
        stdCancelBtn->setText(MessageText(TextCancel));
        m_shrunk = true;
    }
    // The note's visibility has just changed the dialog's size, so it is resized before being
    // centred.
    adjustSize();
    CentreOver(parentWidget() ? parentWidget() : MainWindow(), this);
    QDialog::showEvent(event);
}

void TfrmEnter::ORVAChange()
{
    IniFile* settings = m_dir.Data.Settings.get();
    const QString url = stdOrvaUrls->currentText();
    const bool known = !url.isEmpty() && settings && settings->ValueExists(kOrvaUrls, url);
    // An unknown or empty address clears both fields, so no credentials carry over from another
    // address.
    if (!known) {
        User->clear();
        Password->clear();
    } else {
        const QString user = settings->ReadString(kOrvaUrls, url);
        User->setText(user);
        // A password stored by hand under [Configuration] is read; the program never writes one.
        Password->setText(settings->ReadString(kConfiguration, user + QStringLiteral("Password")));
    }
    UserChange();
}

void TfrmEnter::UserChange()
{
    // OK needs all three fields non-empty. stdOKBtnClick checks the same state, so Enter cannot
    // bypass it.
    stdOKBtn->setEnabled(!stdOrvaUrls->currentText().isEmpty() && !User->text().isEmpty() && !Password->text().isEmpty());
}

void TfrmEnter::rememberUrl(const QString& url, const QString& user)
{
    // A new address is inserted where it falls in case-insensitive order. With the items "a" and
    // "c", the address "b" sorts to index 1 and is inserted there.
    if (stdOrvaUrls->findText(url) < 0) {
        QStringList urls;
        for (int i = 0; i < stdOrvaUrls->count(); ++i) urls << stdOrvaUrls->itemText(i);
        urls << url;
        urls.sort(Qt::CaseInsensitive);
        const QSignalBlocker block(stdOrvaUrls);
        stdOrvaUrls->insertItem(int(urls.indexOf(url)), url);
    }
    m_urlIndex = stdOrvaUrls->findText(url);
    // Without settings only the list changes, and nothing is saved.
    if (!m_dir.Data.Settings) return;
    try {
        m_dir.Data.Settings->WriteString(kOrvaUrls, url, user);
        m_dir.Data.Settings->UpdateFile();
    } catch (const std::exception& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
    }
}

void TfrmEnter::stdOKBtnClick()
{
    if (!stdOKBtn->isEnabled()) return;
    // The old session is closed before its connection fields are overwritten.
    if (m_dir.Disconnect) m_dir.Disconnect();
    TAccountConnection& connection = m_dir.Service.Connection;
    connection.OrvaURL = stdOrvaUrls->currentText();
    connection.OrvaUserName = User->text();
    // The previous session's password goes for good where nobody else holds it any more.
    WipeString(connection.OrvaPassword);
    connection.OrvaPassword = Password->text();
    if (m_dir.SetConnectionText) m_dir.SetConnectionText(MessageText(56));
    if (m_dir.LeaveLoggedOn) m_dir.LeaveLoggedOn();
    TspeNotify& notify = *m_dir.Notify;
    notify.ShowNotify(m_dir.MainCaption(), MessageText(71), true);
    QByteArray data;
    // Asking for one record from the start is enough: the request's authentication checks the
    // credentials and its reply gives the access level.
    QByteArray buf = "Count=1\nStart=0";
    // Tells the panel directory to fetch its list again when next activated, since the account may
    // have changed.
    m_dir.Find->Refresh = true;
    const bool ok = m_dir.AccountRequestWait(akGetCPList, data, buf);
    if (ok) {
        rememberUrl(connection.OrvaURL, connection.OrvaUserName);
        if (m_dir.SetConnectionText) m_dir.SetConnectionText(MessageText(57));
        if (notify.NotifyActive()) {
            notify.NotifyMessage(LoggedOnText(m_dir.Data.UserLevel), true);
            // On success the notice waits until the user closes it.
            notify.WaitClosed();
        }
        m_loggedOn = true;
    }
    // Reached still active only when the request failed or no logged-on notice was shown; the
    // message stays up for a second before the window hides. The dialog stays open so the user can
    // try again.
    if (notify.NotifyActive()) {
        TspeNotify::Pause(1000);
        notify.HideNotify();
    }
    if (ok) accept();
}

void TfrmEnter::done(int)
{
    // Whatever result is passed in, the dialog returns Accepted only after a successful log-on,
    // and the flag is reset so the next showing starts as not logged on.
    const int result = m_loggedOn ? Accepted : Rejected;
    m_loggedOn = false;
    QDialog::done(result);
}
