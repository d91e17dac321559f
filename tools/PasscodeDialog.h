#pragma once
// The file pass-code dialog (frmImpCode). Set mode (no expected pass code): a new six-character
// pass code is entered twice. Check mode: the pass code of a file is asked once.

#include <QDialog>

class DynFormService;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmImpCode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImpCode(QWidget* parent = nullptr);

    // Check mode when `expected` is not empty. The result is read with passcode() after OK.
    void setExpected(const QByteArray& expected);
    QByteArray passcode() const;

    QLineEdit* NCode;
    QLineEdit* CCode;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okClicked();
    bool movesWithinDialog() const;
    QLabel* m_explanation;
    QLabel* m_confirmLabel;
    QByteArray m_expected;
    bool m_checking = false;  // a length message is up
};

// Asks for a pass code through the dynamic form service: with an empty `passcode` a new one is
// set and stored in it; otherwise exactly that pass code must be given. `caption` is text 39
// ("Save as File") or 40 ("Open File"). True when accepted.
bool AskPasscode(DynFormService& forms, const QString& caption, QByteArray& passcode);
