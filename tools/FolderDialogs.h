#pragma once
// The choose-folder dialog (frmExpTFile) and its create-folder companion (frmCreFldr).
// The drive box lists the mounted file systems; connecting network drives is left to the
// desktop, so the "Network..." button is not shown.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TfrmCreFldr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreFldr(QWidget* parent = nullptr);
    void setCurrentFolder(const QString& folder);
    QString name() const;

    QLabel* CurFolder;
    QLineEdit* Name;
    QPushButton* OkBtn;

protected:
    void showEvent(QShowEvent* event) override;
};

class TfrmExpTFile : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExpTFile(QWidget* parent = nullptr);

    // Descriptions shown above the tree, chosen by the caller: 0 backup, 1 restore, 2 export.
    static const QStringList Mess;
    void setSource(const QString& text);
    QString currentFolder() const { return m_folder; }
    void setCurrentFolder(const QString& folder);

    QComboBox* DriveBox;
    QTreeView* DirListBox;
    QLabel* PathLabel;
    QLabel* Source;
    QPushButton* NewFolderBtn;
    QPushButton* NetworkBtn;

    // Makes `name` under the current folder and moves there; false when it could not be made.
    bool createFolder(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fillDrives();
    void driveChosen(int index);
    void newFolder();

    QFileSystemModel* m_model;
    QString m_folder;
};
