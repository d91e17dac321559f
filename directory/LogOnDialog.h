#pragma once
// TfrmEnter: the log-on dialog. The user picks the service address and enters name and
// password; logging on is a CP list request for one record, whose basic authentication is the
// credential check and whose reply gives the account's access level. Addresses that worked are
// remembered in the configuration with the user name last used for each.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDirectory;

class TfrmEnter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEnter(TDirectory& directory, QWidget* parent = nullptr);

    QLabel* ORVALbl;
    QComboBox* stdOrvaUrls;
    QLabel* Label2;
    QLineEdit* User;
    QLabel* Label1;
    QLineEdit* Password;
    QPushButton* stdOKBtn;
    QPushButton* stdCancelBtn;
    QLabel* NoteNLbl;
    QLabel* NoteLbl;

    // Set by the main window before showing: the start-up showing with the offline note.
    bool StartUp = false;
    // The menu path the note points to, e.g. "File -> Log On...".
    QString LogOnMenuPath = QStringLiteral("File -> Log On...");
    // An address offered in the list without being remembered (the demo service); preselected
    // at the first showing when no remembered address is chosen.
    QString OfferedUrl;

    // Position of the current address in the list, -1 when it is not there.
    int UrlIndex() const;

    // The texts of the dialog's list Msges.
    static const QStringList Msges;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void ORVAChange();
    void UserChange();
    void stdOKBtnClick();
    void fillUrls();
    void rememberUrl(const QString& url, const QString& user);

    TDirectory& m_dir;
    int m_urlIndex = -1;  // -1 until first shown
    bool m_shrunk = false;
    bool m_loggedOn = false;
};

// The notice shown after a log-on: message 54 with the role of the user level.
QString LoggedOnText(int userLevel);
