#pragma once
// The convert-to-version dialog (frmWLConvert, "Ondara Conversion Utility"): the user types the
// newer firmware version of the open data, the converter library converts the parameter image and
// the host shows the converted data under the new version.

#include "core/VersionConvert.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TData1;

class TfrmWLConvert : public QDialog {
    Q_OBJECT
public:
    TfrmWLConvert(TData1& data, const ConvertHost& host, QWidget* parent = nullptr);

    QLabel* VerPrefixLbl;
    QLineEdit* minorVersion;
    QPushButton* stdOKBtn;
    QPushButton* stdCancelBtn;

    // The version of the connected panel, else of the open data.
    std::function<QString()> ConnectedVersion;
    // Called once the data hold the converted image and its new version.
    std::function<void()> Converted;

    // Sets the prefix and the edit for the kind of the open data and empties the edit.
    void Prepare();
    // The OK button: checks, asks, converts; false when the dialog stays open.
    bool ConvertTyped();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stayOpen(int message);
    TData1& m_data;
    ConvertHost m_host;
    ConvertKind m_kind{};
    bool m_mayClose = true;
};
