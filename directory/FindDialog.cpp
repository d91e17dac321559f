/*
 * TfrmFind lists the account's control panels one page at a time and lets the user choose one or
 * several of them, as Mode requires: upload, compare or one of the distribution modes. Update
 * first asks the service for the panel count and then for the first page, while Prev and Next move
 * the start offset by one page size. Each answer lands in the service's CPListNodes, and
 * reloadRows rebuilds the list from it, keeping only the rows that FindRowShown accepts. The
 * selection is mirrored into CPListNodes.Selected, and the select button accepts the dialog, calls
 * Compare or calls Send, depending on the mode. The page size is read from the Configuration
 * section of the settings and written back there.
 */
#include "directory/FindDialog.h"

#include "controls/ColListView.h"
#include "core/DataModule.h"
#include "core/IniFile.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"
#include "directory/Directory.h"
#include "directory/Notify.h"
#include "service/CommandEngine.h"
#include "ui/AccessibleRoles.h"
#include "ui/FormScaling.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"
#include "ui/TextLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The dialog's texts, line by line, as it reads them from its translated list.
QString textOf(const QObject* owner, int line) { return TextListLine(owner, QStringLiteral("Msges"), line); }
const QString kConfiguration = QStringLiteral("Configuration");
const QString kListItemCount = QStringLiteral("ListItemCount");
const QString kListCaption = QStringLiteral("Control Panel List");
// The page size box keeps its value in this range, from 10 to 10000.
constexpr int kMinPageSize = 10, kMaxPageSize = 10000;

// Step sizes by band: 150 steps by 10, 500 by 50, 1500 by 100, and 2000 and above by 500.
int stepOfBand(int position)
{
    if (position < 200) return 10;
    if (position < 1000) return 50;
    if (position < 2000) return 100;
    return 500;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so only the button chosen as default answers Enter.
    b->setAutoDefault(false);
    return b;
}

// A label that also names its box for a screen reader: the desktop's stock interface of a combo
// box names it by its current choice, so two boxes would be heard as "Any Group" and "Name".
QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    // A choice box is announced by its label, not by the value it holds.
    if (buddy && buddy->accessibleName().isEmpty()) buddy->setAccessibleName(QString(text).remove(u'&'));
    if (auto* choice = qobject_cast<QComboBox*>(buddy)) ExposeChoiceValue(choice);
    return l;
}
} // namespace

// A step down takes the band below the position, so steps come back onto the band edges: from 200
// down stepOfBand(199) = 10 gives 190, and from 1000 down it gives 950. The result is clamped, so
// 10 down stays at 10 and 9800 up gives 10000.
int PageSizeStep(int position, bool up)
{
    const int next = up ? position + stepOfBand(position) : position - stepOfBand(position - 1);
    return std::clamp(next, kMinPageSize, kMaxPageSize);
}

bool FindRowShown(int mode, const TCPListNode& node, unsigned panelType, int versionIndex)
{
    // In upload mode a row is hidden only when signature byte 11 lies in 0x30..0x7F; a signature
    // of 11 bytes or fewer always shows.
    if (mode == fmUpload) {
        const QByteArray signature = node.ChildBytes(cpcSignature);
        return !(signature.size() > 11 && uint8_t(signature[11]) >= 0x30 && uint8_t(signature[11]) <= 0x7F);
    }
    if (unsigned(PanelTypeFromDeviceName(node.Children.value(cpcDeviceName))) != panelType) return false;
    QString version = node.Children.value(cpcVersion);
    // A version with a space at index 2 is rewritten as 'S' plus up to ten characters from index
    // 3; for example "01 2.34" becomes "S2.34".
    if (version.size() > 2 && version[2] == u' ') version = u'S' + version.mid(3, 10);
    const int index = VersionIndex(panelType, version);
    // Language distribution accepts any version index above 101, while the other modes need the
    // exact index of the dialog's version.
    return mode == fmDistributeLanguage ? index > 101 : index == versionIndex;
}

TPageSizeBox::TPageSizeBox(QWidget* parent) : QSpinBox(parent)
{
    setRange(kMinPageSize, kMaxPageSize);
    // Read-only, so the value changes only through stepBy and its bands.
    lineEdit()->setReadOnly(true);
}

void TPageSizeBox::stepBy(int steps)
{
    int value = this->value();
    // Steps are taken one at a time, so a move across a band edge uses each band's own step: from
    // 190, two steps up give 200 and then 250.
    for (; steps > 0; --steps) value = PageSizeStep(value, true);
    for (; steps < 0; ++steps) value = PageSizeStep(value, false);
    setValue(value);
}

const QStringList TfrmFind::Msges = {
    QStringLiteral("Upload Parameters"), QStringLiteral("Upload"),  QStringLiteral("Send"),
    QStringLiteral("Preview"),           QStringLiteral("Only Differences"), QStringLiteral("Changes"),
    QStringLiteral("Show"),              QStringLiteral("Marks"),   QStringLiteral("Any Group")};

TfrmFind::TfrmFind(TDirectory& directory, QWidget* parent) : QDialog(parent), m_dir(directory)
{
    setObjectName(QStringLiteral("frmFind"));
    AddTextList(this, QStringLiteral("Msges"), Msges + QStringList{kListCaption});  // the list's caption as line 9
    setWindowTitle(kListCaption);

    stdGroupCbo = new QComboBox(this);
    stdGroupCbo->setObjectName(QStringLiteral("stdGroupCbo"));
    stdGroupCbo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    stdShTypeCbo = new QComboBox(this);
    stdShTypeCbo->setObjectName(QStringLiteral("stdShTypeCbo"));
    StartID = new QLineEdit(this);
    StartID->setObjectName(QStringLiteral("StartID"));
    OnLiOnly = new QCheckBox(QStringLiteral("On Line Only"), this);
    OnLiOnly->setObjectName(QStringLiteral("OnLiOnly"));
    ICountUD = new TPageSizeBox(this);
    ICountUD->setObjectName(QStringLiteral("ICountUD"));
    UpdBtn = button(this, "UpdBtn", QStringLiteral("&Update"));
    PrevBtn = button(this, "PrevBtn", QStringLiteral("&Prev"));
    NextBtn = button(this, "NextBtn", QStringLiteral("&Next"));

    View = new QGroupBox(this);
    View->setObjectName(QStringLiteral("View"));
    ViewItem0 = new QRadioButton(View);
    ViewItem1 = new QRadioButton(QStringLiteral("All Data"), View);
    auto* viewLayout = new QHBoxLayout(View);
    viewLayout->addWidget(ViewItem0);
    viewLayout->addWidget(ViewItem1);
    // ViewItem0 has no text until applyMode sets it for the mode.
    ViewItem0->setChecked(true);

    CPList = new TColListView(this);
    CPList->setObjectName(QStringLiteral("CPList"));
    CPList->setAccessibleName(QStringLiteral("Control Panel List"));
    CPList->setHeaderLabels({QStringLiteral("Control Panel ID"), QStringLiteral("Name"), QStringLiteral("SW Version"),
                             QStringLiteral("SWHW Version"), QStringLiteral("Armed"), QStringLiteral("Trouble")});
    CPList->RememberCaptions();
    CPList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CPList->setRootIsDecorated(false);
    CPList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CPList->header()->setStretchLastSection(true);

    stdSelect = button(this, "stdSelect", textOf(this, 1));
    stdSelect->setDefault(true);
    PrintBtn = button(this, "PrintBtn", QStringLiteral("Print"));
    stdCancelBtn = button(this, "stdCancelBtn", MessageText(TextCancel));

    auto* search = new QGridLayout;
    search->addWidget(label(this, "Label1", QStringLiteral("Search In"), stdGroupCbo), 0, 0);
    search->addWidget(stdGroupCbo, 1, 0);
    search->addWidget(label(this, "Label2", QStringLiteral("Search By"), stdShTypeCbo), 0, 1);
    search->addWidget(stdShTypeCbo, 1, 1);
    search->addWidget(label(this, "Label3", QStringLiteral("Search"), StartID), 0, 2);
    search->addWidget(StartID, 1, 2);
    search->addWidget(OnLiOnly, 1, 3);
    search->addWidget(label(this, "Label4", QStringLiteral("Items per Page"), ICountUD), 0, 4);
    search->addWidget(ICountUD, 1, 4);
    search->setColumnStretch(2, 1);

    auto* paging = new QHBoxLayout;
    paging->addWidget(UpdBtn);
    paging->addWidget(PrevBtn);
    paging->addWidget(NextBtn);
    paging->addStretch(1);
    paging->addWidget(View);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(stdSelect);
    actions->addWidget(PrintBtn);
    actions->addWidget(stdCancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(paging);
    layout->addWidget(CPList, 1);
    layout->addLayout(actions);
    resize(760, 480);

    bool ok = false;
    const int stored = m_dir.Data.Settings ? m_dir.Data.Settings->ReadString(kConfiguration, kListItemCount).toInt(&ok) : 0;
    // A missing, non-numeric or too small stored value gives 100. The box clamps a value above
    // 10000, and the next Update reads the page size back from the box.
    PageSize = ok && stored >= kMinPageSize ? stored : 100;
    ICountUD->setValue(PageSize);
    stdShTypeCbo->addItems({QStringLiteral("Name"), QStringLiteral("Control Panel ID")});
    // Searches go by panel ID unless the user changes it.
    stdShTypeCbo->setCurrentIndex(1);

    connect(UpdBtn, &QPushButton::clicked, this, [this] { UpdBtnClick(pbUpdate); });
    connect(PrevBtn, &QPushButton::clicked, this, [this] { UpdBtnClick(pbPrev); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { UpdBtnClick(pbNext); });
    // Toggling online-only runs the search again from the first page.
    connect(OnLiOnly, &QCheckBox::clicked, this, [this] { UpdBtnClick(pbUpdate); });
    connect(CPList, &QTreeWidget::itemSelectionChanged, this, &TfrmFind::CPListChange);
    connect(CPList, &QTreeWidget::itemDoubleClicked, this, [this] { stdSelectClick(false); });
    connect(stdSelect, &QPushButton::clicked, this, [this] { stdSelectClick(false); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { stdSelectClick(true); });
    connect(stdCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ViewItem0, &QRadioButton::clicked, this, [this] { ViewClick(false); });
    connect(ViewItem1, &QRadioButton::clicked, this, [this] { ViewClick(true); });
    // While the focus is in the search text, Enter presses Update; anywhere else it presses
    // Select.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool searching = now == StartID;
        UpdBtn->setDefault(searching);
        stdSelect->setDefault(!searching);
    });
    PrevBtn->setEnabled(false);
    NextBtn->setEnabled(false);
    // These stay disabled until a page and a selection exist.
    stdSelect->setEnabled(false);
}

TFindChoices TfrmFind::Choices() const
{
    TFindChoices choices;
    choices.SearchType = stdShTypeCbo->currentIndex();
    choices.OnlineOnly = OnLiOnly->isChecked();
    // An empty group box gives index -1, which is taken as 0, the "Any Group" entry.
    choices.GroupIndex = std::max(0, stdGroupCbo->currentIndex());
    choices.GroupText = stdGroupCbo->currentText();
    return choices;
}

void TfrmFind::applyMode()
{
    setWindowTitle(Mode == fmUpload ? textOf(this, 0) : textOf(this, 9));
    const bool distribute = Mode == fmDistributeChanges || Mode == fmDistributeAll;
    stdSelect->setText(Mode == fmUpload ? textOf(this, 1) : Mode == fmCompare ? textOf(this, 3) : textOf(this, 2));
    View->setVisible(distribute || Mode == fmCompare);
    PrintBtn->setVisible(Mode == fmCompare);
    if (distribute) {
        View->setTitle(u' ' + textOf(this, 2) + u' ');
        ViewItem0->setText(MarksMode ? textOf(this, 7) : textOf(this, 5));
        (Mode == fmDistributeChanges ? ViewItem0 : ViewItem1)->setChecked(true);
        View->setEnabled(Mode == fmDistributeChanges && !MarksMode);
    } else if (Mode == fmCompare) {
        View->setTitle(u' ' + textOf(this, 6) + u' ');
        ViewItem0->setText(textOf(this, 4));
        ViewItem0->setChecked(true);
        View->setEnabled(true);
    }
}

void TfrmFind::showEvent(QShowEvent* event)
{
    if (isMinimized()) showNormal();
    // Loading the list waits for the window's activation, handled in event().
    m_activationPending = true;
    // The version index is worked out once per showing, and reloadRows filters with it.
    m_versionIndex = VersionIndex(PanelType, PanelVersion);
    // All Data counts as already confirmed only in DistributeAll mode; in every other mode it must
    // be confirmed again on each showing.
    m_allDataConfirmed = Mode == fmDistributeAll;
    const int searchBy = stdShTypeCbo->currentIndex();
    stdShTypeCbo->clear();
    // Refilled from the header captions in the same order, Name and then ID, so the index kept in
    // searchBy still means the same choice.
    stdShTypeCbo->addItems({CPList->headerItem()->text(1), CPList->headerItem()->text(0)});
    stdShTypeCbo->setCurrentIndex(searchBy);
    const int group = stdGroupCbo->currentIndex();
    stdGroupCbo->clear();
    stdGroupCbo->addItem(textOf(this, 8));
    stdGroupCbo->addItems(m_dir.Service.GroupNames);
    // The earlier group is kept while it still exists; otherwise "Any Group" is chosen.
    stdGroupCbo->setCurrentIndex(group > 0 && group < stdGroupCbo->count() ? group : 0);
    applyMode();
    CentreOver(parentWidget() ? parentWidget() : MainWindow(), this);
    QDialog::showEvent(event);
}

bool TfrmFind::event(QEvent* event)
{
    // Only the first activation after each showing loads the list.
    if (event->type() == QEvent::WindowActivate && m_activationPending) {
        m_activationPending = false;
        if (Refresh) {
            Refresh = false;
            UpdBtnClick(pbUpdate);
        } else {
            // Without Refresh, the rows are rebuilt from the nodes already held, filtered for the
            // current mode.
            reloadRows();
        }
        CPList->setFocus();
        // In upload mode the row of the last uploaded panel is chosen again.
        if (Mode == fmUpload && !LastCPID.isEmpty())
            for (int i = 0; i < CPList->topLevelItemCount(); ++i)
                if (CPList->topLevelItem(i)->text(0) == LastCPID) CPList->setCurrentItem(CPList->topLevelItem(i));
        selectFirstRow();
        CPListChange();
    }
    return QDialog::event(event);
}

void TfrmFind::selectFirstRow()
{
    // Where one panel is picked (upload, compare) the row the list's focus is on is the chosen one,
    // so that the action is ready without a further key, also for a single search result. The
    // distribution modes choose their panels themselves.
    if ((Mode != fmUpload && Mode != fmCompare) || CPList->topLevelItemCount() == 0 || !CPList->selectedItems().isEmpty())
        return;
    CPList->setCurrentItem(CPList->topLevelItem(0));
}

void TfrmFind::reloadRows()
{
    // Signals are blocked, so building the list fires no CPListChange for each row; callers call
    // it once afterwards.
    const QSignalBlocker block(CPList);
    CPList->clear();
    Skipped = 0;
    const std::vector<TCPListNode>& nodes = m_dir.Service.CPListNodes.Nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!FindRowShown(Mode, nodes[i], PanelType, m_versionIndex)) {
            // Rows hidden outside upload mode still count as part of the page, for the Next test.
            if (Mode != fmUpload) ++Skipped;
            continue;
        }
        // The first six child texts become the columns, and the node's index is stored with the
        // row for CPListChange to read back.
        CPList->AddRow(nodes[i].Children.mid(0, 6), quintptr(i));
    }
    m_dir.Service.CPListNodes.Selected = -1;
}

void TfrmFind::UpdBtnClick(PageButton pressed)
{
    TspeNotify& notify = *m_dir.Notify;
    // One notification window with Cancel covers the whole of the paging.
    notify.ShowNotify(m_dir.MainCaption(), MessageText(30), true);
    const QByteArray filter = StartID->text().toUtf8();
    bool ok = true;
    QPushButton* const pressedButton = pressed == pbPrev ? PrevBtn : pressed == pbNext ? NextBtn : nullptr;
    // Prev and Next repeat while a page shows no rows, their own button is still enabled and the
    // user has not closed the notification, so wholly filtered pages are skipped; Update runs only
    // once, since pressedButton is null for it.
    do {
        if (pressed == pbUpdate) {
            Start = 0;
            PageSize = ICountUD->value();
            QByteArray data = filter, count;
            ok = m_dir.AccountRequestWait(akGetCPCount, data, count);
            bool number = false;
            // A failed count request, or an answer that is not a number, gives a Total of 0.
            Total = ok ? count.trimmed().toInt(&number) : 0;
            if (!number) Total = 0;
            // The old nodes are dropped and the list is cleared before the new page is asked for;
            // a failed count request stops there.
            m_dir.Service.CPListNodes = {};
            reloadRows();
            if (!ok) break;
        } else if (pressed == pbPrev) {
            // Prev never goes below the first panel.
            Start = std::max(0, Start - PageSize);
        } else {
            Start += PageSize;
        }
        QByteArray data = filter;
        // The paging goes in buf, for example "Count=100\nStart=200".
        QByteArray buf = QStringLiteral("Count=%1\nStart=%2").arg(PageSize).arg(Start).toUtf8();
        ok = m_dir.AccountRequestWait(akGetCPList, data, buf);
        reloadRows();
        PrevBtn->setEnabled(Start > 0);
        // For example, Start 100, with 80 rows shown, 20 skipped and a Total of 250, gives 200 <
        // 250, so Next stays enabled.
        NextBtn->setEnabled(CPList->topLevelItemCount() + Skipped + Start < Total);
    } while (ok && CPList->topLevelItemCount() == 0 && pressedButton && pressedButton->isEnabledTo(this) &&
             notify.NotifyActive());
    // Worked out again here, since a failed count request leaves the loop before these lines.
    PrevBtn->setEnabled(Start > 0);
    NextBtn->setEnabled(CPList->topLevelItemCount() + Skipped + Start < Total);
    selectFirstRow();
    CPListChange();
    // Unless the user has closed it, the notification stays for a second and is then hidden.
    if (notify.NotifyActive()) {
        TspeNotify::Pause(1000);
        notify.HideNotify();
    }
    IniFile* settings = m_dir.Data.Settings.get();
    // The setting is written only when it has changed; a write error is shown to the user and goes
    // no further.
    if (settings && settings->ReadString(kConfiguration, kListItemCount) != QString::number(PageSize)) {
        try {
            settings->WriteString(kConfiguration, kListItemCount, QString::number(PageSize));
        } catch (const std::exception& error) {
            ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
        }
    }
}

void TfrmFind::CPListChange()
{
    const QList<QTreeWidgetItem*> selected = CPList->selectedItems();
    const bool one = selected.size() == 1;
    // Select is enabled in every case in language distribution, in Changes mode with its first
    // view choice, and otherwise only for exactly one row; Print needs at least one selected row.
    stdSelect->setEnabled(Mode == fmDistributeLanguage || (Mode == fmDistributeChanges && ViewItem0->isChecked()) || one);
    PrintBtn->setEnabled(!selected.isEmpty());
    // The node index of the first selected row, or -1 when there is none.
    m_dir.Service.CPListNodes.Selected =
        selected.isEmpty() ? -1 : int(selected.front()->data(0, TColListView::DataRole).value<quintptr>());
}

void TfrmFind::ViewClick(bool allData)
{
    if (allData && Mode != fmCompare && !m_allDataConfirmed) {  // a comparison sends nothing
        // Both questions must be answered Yes; a No returns to the first choice, and a
        // confirmation holds until the next showing.
        m_allDataConfirmed = AskMsg(MessageText(34), MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes &&
                             AskMsg(MessageText(35), MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes;
        if (!m_allDataConfirmed) ViewItem0->setChecked(true);
    }
    CPListChange();
}

void TfrmFind::stdSelectClick(bool print)
{
    // Guards against re-entry while Compare or Send runs, and ignores a double-click while Select
    // is disabled.
    if (m_selecting || !stdSelect->isEnabled()) return;
    m_selecting = true;
    const TCPListNodes& nodes = m_dir.Service.CPListNodes;
    // Compare is called only with a node index inside the list.
    if (Mode == fmCompare && Compare && nodes.Selected >= 0 && nodes.Selected < int(nodes.Nodes.size()))
        Compare(nodes.Nodes[size_t(nodes.Selected)], print, ViewItem1->isChecked());
    if (Mode == fmUpload) {
        const QList<QTreeWidgetItem*> selected = CPList->selectedItems();
        if (!selected.isEmpty()) {
            // Kept so that the next showing chooses this row again.
            LastCPID = selected.front()->text(0);
            accept();
        }
    }
    const bool distribute = Mode == fmDistributeChanges || Mode == fmDistributeAll || Mode == fmDistributeLanguage;
    if (distribute && Send) sendToSelected();
    m_selecting = false;
}

// The selected panels get the download; those that took it are deselected, so that Send can be
// pressed again for the ones that failed. The dialog stays open.
void TfrmFind::sendToSelected()
{
    QStringList lines;
    const QList<QTreeWidgetItem*> selected = CPList->selectedItems();
    // Each line pairs a panel ID with the default pass code, as "ID=code".
    for (const QTreeWidgetItem* row : selected) lines << row->text(0) + u'=' + QLatin1String(DefaultCPPassCode);
    if (lines.isEmpty()) return;
    // The second argument asks for all data, and is never true for a language distribution.
    const QStringList done = Send(lines, Mode != fmDistributeLanguage && ViewItem1->isChecked());
    for (QTreeWidgetItem* row : selected)
        if (done.contains(row->text(0))) row->setSelected(false);
    if (CPList->selectedItems().isEmpty()) stdSelect->setEnabled(false);
}

void TfrmFind::done(int result)
{
    // The title, View title and Print button are reset here; applyMode sets them again for the
    // mode on the next showing.
    setWindowTitle(textOf(this, 9));
    View->setTitle(QString());
    PrintBtn->setVisible(true);
    QDialog::done(result);
}
