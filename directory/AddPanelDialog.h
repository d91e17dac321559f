#pragma once
// TfrmAddCPID: enrols a new panel in the account by its 15-digit serial number, into one of the
// account's panel groups. Created for each showing. The request runs on the interface thread
// with the hourglass; the dialog stays open for further panels.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TAccountService;

class TfrmAddCPID : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddCPID(TAccountService& service, QWidget* parent = nullptr);

    QComboBox* GNameCbo;
    QLineEdit* IDEdt[5];  // ID01Edt to ID05Edt
    QPushButton* AddBtn;
    QPushButton* stdCloseBtn;

    void AddBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pasteSerial();
    TAccountService& m_service;
};
