/*
 * Two dialogs. TfrmExpTFile shows a directory-only tree of the file system, a drive box of mounted
 * volumes and the chosen path. setCurrentFolder keeps m_folder, the path label, the tree selection
 * and the drive box in step. New Folder opens TfrmCreFldr, which returns 1 with a name or 7 on
 * cancel; createFolder then makes the folder under the current one. On show, the start folder is
 * Data1's ExportFolder or the home folder, and every close writes the current folder back to Data1
 * and ends with 1 or 7.
 */
#include "tools/FolderDialogs.h"

#include "tools/DialogButtons.h"

#include "core/DataModule.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {


} // namespace

// ---- Create folder

TfrmCreFldr::TfrmCreFldr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreFldr"));
    setWindowTitle(QStringLiteral("Create Folder"));
    CurFolder = new QLabel(this);
    CurFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Name = new QLineEdit(this);
    Name->setObjectName(QStringLiteral("Name"));
    // Wide enough for about twenty "W" characters.
    Name->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * 20);

    auto* buttons = new QDialogButtonBox(this);
    OkBtn = AddOkButton(buttons);
    QPushButton* cancel = AddCancelButton(buttons);
    // OK stays disabled until a name is typed; the textChanged connection below enables it.
    OkBtn->setEnabled(false);
    OkBtn->setDefault(true);
    connect(Name, &QLineEdit::textChanged, this, [this](const QString& text) { OkBtn->setEnabled(!text.isEmpty()); });
    // The results are 1 and 7 rather than Accepted and Rejected, so callers test exec() against 1.
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(7); });

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Current Folder"), CurFolder);
    fields->addRow(QStringLiteral("Name"), Name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

// Shown with native separators, e.g. "C:/data" appears as "C:\data" on Windows.
void TfrmCreFldr::setCurrentFolder(const QString& folder) { CurFolder->setText(QDir::toNativeSeparators(folder)); }

QString TfrmCreFldr::name() const { return Name->text(); }

void TfrmCreFldr::showEvent(QShowEvent* event)
{
    // Cleared on each show, so a reused dialog never offers the previous name.
    Name->clear();
    Name->setFocus();
    QDialog::showEvent(event);
}

// ---- Choose folder

const QStringList TfrmExpTFile::Mess{QStringLiteral("Create backup in:"), QStringLiteral("Restore backup from:"),
                                     QStringLiteral("Export translation files to:")};

TfrmExpTFile::TfrmExpTFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExpTFile"));
    setWindowTitle(QStringLiteral("Choose Folder"));
    Source = new QLabel(this);
    Source->setObjectName(QStringLiteral("Source"));
    DriveBox = new QComboBox(this);
    PathLabel = new QLabel(this);
    PathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new QFileSystemModel(this);
    // Directories only, without the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    DirListBox = new QTreeView(this);
    DirListBox->setObjectName(QStringLiteral("DirListBox"));
    DirListBox->setModel(m_model);
    // Keeps only the name column (0) and hides the model's other columns.
    for (int column = 1; column < m_model->columnCount(); ++column) DirListBox->hideColumn(column);
    DirListBox->header()->hide();
    DirListBox->setMinimumSize(360, 280);
    // Moving in the tree feeds setCurrentFolder; its index comparison stops the selection from
    // being set back in a loop.
    connect(DirListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid()) setCurrentFolder(m_model->filePath(index));
            });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = AddOkButton(buttons);
    QPushButton* cancel = AddCancelButton(buttons);
    NewFolderBtn = AddButton(buttons, QStringLiteral("New Folder..."), QDialogButtonBox::ActionRole, "NewFolderBtn");
    NetworkBtn = AddButton(buttons, QStringLiteral("Network..."), QDialogButtonBox::ActionRole, "NetworkBtn");
    NetworkBtn->hide();
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(7); });
    connect(NewFolderBtn, &QPushButton::clicked, this, &TfrmExpTFile::newFolder);
    // activated fires only on a user's choice, not on setCurrentIndex, so setCurrentFolder
    // updating the box does not re-enter driveChosen.
    connect(DriveBox, &QComboBox::activated, this, &TfrmExpTFile::driveChosen);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Source);
    layout->addWidget(DriveBox);
    layout->addWidget(DirListBox, 1);
    layout->addWidget(PathLabel);
    layout->addWidget(buttons);
    fillDrives();
}

void TfrmExpTFile::setSource(const QString& text) { Source->setText(text); }

void TfrmExpTFile::fillDrives()
{
    DriveBox->clear();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are not ready, such as empty removable drives, are left out.
        if (!volume.isValid() || !volume.isReady()) continue;
        const QString root = volume.rootPath();
        // Shows "name (root)" unless the name is the root itself, e.g. "Data (/mnt/data)" but just
        // "/".
        const QString label = volume.displayName() == root ? root : volume.displayName() + QStringLiteral(" (") + root + u')';
        // The root is stored as item data, so findData in setCurrentFolder can match it.
        DriveBox->addItem(label, root);
    }
}

void TfrmExpTFile::setCurrentFolder(const QString& folder)
{
    // cleanPath folds redundant separators and ".." segments, so the tree lookup and the path
    // label use one form.
    m_folder = QDir::cleanPath(folder);
    PathLabel->setText(QDir::toNativeSeparators(m_folder));
    const QModelIndex index = m_model->index(m_folder);
    // The index is invalid for a path the model cannot find; in that case only the label and drive
    // box change.
    if (index.isValid() && DirListBox->currentIndex() != index) {
        DirListBox->setCurrentIndex(index);
        DirListBox->scrollTo(index);
    }
    // Selects the entry for the volume holding the folder; with no match the box is left as it
    // was.
    const int drive = DriveBox->findData(QStorageInfo(m_folder).rootPath());
    if (drive >= 0) DriveBox->setCurrentIndex(drive);
}

void TfrmExpTFile::driveChosen(int index)
{
    const QString root = DriveBox->itemData(index).toString();
    // A readable root becomes the current folder.
    if (QDir(root).isReadable()) return setCurrentFolder(root);
    // Otherwise message 8 names the root, and the box is set back to the current folder's volume.
    ShowMsg(ReplaceMark(MessageText(8), root));
    setCurrentFolder(m_folder);
}

bool TfrmExpTFile::createFolder(const QString& name)
{
    const QString path = QDir(m_folder).filePath(name);
    // mkpath also makes missing parents and returns true when the folder already exists.
    if (!QDir().mkpath(path)) return false;
    setCurrentFolder(path);
    return true;
}

void TfrmExpTFile::newFolder()
{
    TfrmCreFldr dialog(this);
    dialog.setCurrentFolder(m_folder);
    // Only the OK result of the create dialog makes a folder.
    if (dialog.exec() == 1) createFolder(dialog.name());
}

void TfrmExpTFile::showEvent(QShowEvent* event)
{
    fillDrives();
    // Data1 may be null; a saved folder that no longer exists falls back to the home folder.
    const QString start = Data1 && !Data1->ExportFolder.isEmpty() ? Data1->ExportFolder : QDir::homePath();
    setCurrentFolder(QDir(start).exists() ? start : QDir::homePath());
    QDialog::showEvent(event);
}

void TfrmExpTFile::done(int result)
{
    // Stored on every close, Cancel included.
    if (Data1) Data1->ExportFolder = m_folder;
    // Any result other than 1 becomes 7, e.g. Escape's reject calls done(0), which ends as 7.
    QDialog::done(result == 1 ? 1 : 7);
}
