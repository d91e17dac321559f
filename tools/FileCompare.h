#pragma once
// "File Compare" (`TfrmCompare`): what the comparison with a data file lists ("Only Differences"
// or "All Data"), and whether it is previewed or printed. The pressed button is the dialog's
// active control when it closes.

#include "core/ReportWalk.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TfrmCompare : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCompare(QWidget* parent = nullptr);

    QGroupBox* View;  // " Show "
    QRadioButton* OnlyDifferences;
    QRadioButton* AllData;
    QPushButton* Select;  // "Preview"
    QPushButton* PrintBtn;
    QPushButton* stdCancelBtn;

    CompareScope Scope() const;
    // The button that closed the dialog with result 1: Select or PrintBtn.
    QPushButton* Pressed() const { return m_pressed; }

private:
    void SelectClick(QPushButton* button);
    QPushButton* m_pressed = nullptr;
};
