#pragma once
// TfrmFind: the panel directory, a paged and filtered list of the panels the logged-on account
// may reach, fetched from the account service page by page. The main window opens it modally
// in one of five modes: to pick the panel to upload from, to choose the panels a download is
// distributed to, or to pick a panel to compare the open data with.

#include "service/AccountRequests.h"

#include <QDialog>
#include <QSpinBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TColListView;
class TDirectory;

enum TFindMode : int { fmUpload, fmDistributeChanges, fmDistributeAll, fmCompare, fmDistributeLanguage };

// The page size steps by 10 below 200, by 50 from 200, by 100 from 1000 and by 500 from 2000;
// a step down takes the step of the band below, so 200 goes to 190 and 1000 to 950.
int PageSizeStep(int position, bool up);

// Whether the list shows a panel in `mode`. Upload hides panels whose signature byte 11 is a
// character (0x30 to 0x7F); the other modes show only panels of the open data's type whose
// version has the open data's version index (any above 101 for languages).
bool FindRowShown(int mode, const TCPListNode& node, unsigned panelType, int versionIndex);

// The page size box: the up-down steps by the bands of PageSizeStep; the text is not typed.
class TPageSizeBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TPageSizeBox(QWidget* parent = nullptr);
    void stepBy(int steps) override;
};

class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(TDirectory& directory, QWidget* parent = nullptr);

    QComboBox* stdGroupCbo;
    QComboBox* stdShTypeCbo;
    QLineEdit* StartID;
    QCheckBox* OnLiOnly;
    TPageSizeBox* ICountUD;
    QPushButton* UpdBtn;
    QPushButton* PrevBtn;
    QPushButton* NextBtn;
    QGroupBox* View;
    QRadioButton* ViewItem0;
    QRadioButton* ViewItem1;
    QPushButton* stdSelect;
    QPushButton* PrintBtn;
    QPushButton* stdCancelBtn;
    TColListView* CPList;

    static const QStringList Msges;

    // ---- Set by the main window before showing
    int Mode = fmUpload;
    bool MarksMode = false;     // the open data is a template with marks
    unsigned PanelType = 0;     // the open data's type and version
    QString PanelVersion;
    // Fetch the list anew on the next activation (set at creation and by the log-on).
    bool Refresh = true;

    // ---- Paging state
    int PageSize = 100;  // in use
    int Start = 0;
    int Total = 0;
    int Skipped = 0;

    // The CP ID chosen in upload mode (the selected row on OK).
    QString LastCPID;
    // Distribution (modes 1, 2, 4): sends to the lines "CP-ID=pass code" of the selected rows,
    // everything when `allData`; returns the CP IDs that took it.
    std::function<QStringList(const QStringList& lines, bool allData)> Send;
    // Comparison (mode 3): compares the open data with the selected panel, printed (`print`) or
    // previewed, all data or only the differences. The dialog stays open.
    std::function<void(const TCPListNode& panel, bool print, bool allData)> Compare;

    // The choices a CP list or count request reads.
    TFindChoices Choices() const;

    enum PageButton { pbUpdate, pbPrev, pbNext };
    // Fetches the first, previous or next page; pages without a row to show are skipped.
    void UpdBtnClick(PageButton button);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    void applyMode();
    void reloadRows();
    void selectFirstRow();
    void CPListChange();
    void stdSelectClick(bool print = false);
    void sendToSelected();
    void ViewClick(bool allData);

    TDirectory& m_dir;
    bool m_activationPending = false;
    bool m_allDataConfirmed = false;
    bool m_selecting = false;
    int m_versionIndex = 0;
};
