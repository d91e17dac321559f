/*
 * The dialog collects a panel ID in five boxes of three digits each and fills its group choice
 * from the account service's group names on every showing. An event filter on every box moves the
 * focus on once a box's third digit is typed, and in the first box it spreads a pasted 15-digit
 * clipboard text over all five boxes. Add joins the boxes into one serial, names the target group
 * on the service and runs the enrol request on the service directly under the wait cursor; a
 * success clears the boxes for the next panel.
 */
#include "directory/AddPanelDialog.h"

#include "core/MessageTexts.h"
#include "service/AccountRequests.h"
#include "ui/FormScaling.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// A pasted serial must be exactly kGroupLength * kGroups = 15 characters long.
constexpr int kGroupLength = 3, kGroups = 5;
} // namespace

TfrmAddCPID::TfrmAddCPID(TAccountService& service, QWidget* parent) : QDialog(parent), m_service(service)
{
    setObjectName(QStringLiteral("frmAddCPID"));
    setWindowTitle(QStringLiteral("Add Panel by ID"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    GNameCbo = new QComboBox(this);
    GNameCbo->setObjectName(QStringLiteral("GNameCbo"));
    GNameCbo->setMinimumContentsLength(20);
    auto* ids = new QHBoxLayout;
    // One validator, owned by the dialog, serves all five boxes; it takes up to three digits, and
    // an empty box is also acceptable.
    const auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    // Each box is as wide as four zero digits plus a margin, so three digits fit with room to
    // spare.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12;
    for (int i = 0; i < kGroups; ++i) {
        IDEdt[i] = new QLineEdit(this);
        IDEdt[i]->setObjectName(QStringLiteral("ID0%1Edt").arg(i + 1));
        IDEdt[i]->setMaxLength(kGroupLength);
        IDEdt[i]->setValidator(validator);
        IDEdt[i]->setFixedWidth(width);
        IDEdt[i]->setAlignment(Qt::AlignCenter);
        // Every key press in a box reaches eventFilter before the box sees it.
        IDEdt[i]->installEventFilter(this);
        // The label names the first box; each box is one group of the ID.
        IDEdt[i]->setAccessibleName(QStringLiteral("Panel ID, part %1 of %2").arg(i + 1).arg(kGroups));
        ids->addWidget(IDEdt[i]);
    }
    ids->addStretch(1);
    auto* grid = new QGridLayout;
    auto* groupLbl = new QLabel(QStringLiteral("Group Name"), this);
    groupLbl->setBuddy(GNameCbo);
    auto* idLbl = new QLabel(QStringLiteral("Panel ID"), this);
    idLbl->setBuddy(IDEdt[0]);
    grid->addWidget(groupLbl, 0, 0);
    grid->addWidget(GNameCbo, 0, 1);
    grid->addWidget(idLbl, 1, 0);
    grid->addLayout(ids, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    AddBtn = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::ActionRole);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setDefault(true);
    stdCloseBtn = buttons->addButton(MessageText(TextClose), QDialogButtonBox::RejectRole);
    stdCloseBtn->setObjectName(QStringLiteral("stdCloseBtn"));
    // Not auto-default, so Enter in the boxes presses Add and not Close.
    stdCloseBtn->setAutoDefault(false);
    connect(AddBtn, &QPushButton::clicked, this, &TfrmAddCPID::AddBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmAddCPID::showEvent(QShowEvent* event)
{
    // Refilled on every showing, so the list follows the service's current group names.
    GNameCbo->clear();
    GNameCbo->addItems(m_service.GroupNames);
    // With no groups the box stays empty, and Add then sends an empty group name.
    if (GNameCbo->count() > 0) GNameCbo->setCurrentIndex(0);
    IDEdt[0]->setFocus();
    QDialog::showEvent(event);
}

bool TfrmAddCPID::pasteSerial()
{
    QLineEdit* first = IDEdt[0];
    // Only an empty or wholly selected first box takes the spread paste; otherwise the ordinary
    // paste runs.
    if (first->selectedText() != first->text()) return false;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.size() != kGroupLength * kGroups) return false;
    QStringList groups;
    for (int i = 0; i < kGroups; ++i) {
        // For example "123456789012345" becomes "123", "456", "789", "012", "345"; any group that
        // does not convert as a number leaves the boxes untouched.
        const QString group = text.mid(i * kGroupLength, kGroupLength);
        bool number = false;
        group.toInt(&number);
        if (!number) return false;
        groups << group;
    }
    // Every group is checked before any box is written, so a refused clipboard changes nothing.
    for (int i = 0; i < kGroups; ++i) IDEdt[i]->setText(groups[i]);
    AddBtn->setFocus();
    return true;
}

bool TfrmAddCPID::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The result is kGroups when the event comes from none of the boxes.
    const int index = int(std::find(std::begin(IDEdt), std::end(IDEdt), watched) - std::begin(IDEdt));
    if (index >= kGroups) return QDialog::eventFilter(watched, event);
    // The key is consumed only when pasteSerial took the paste.
    if (index == 0 && key->matches(QKeySequence::Paste) && pasteSerial()) return true;
    QLineEdit* box = IDEdt[index];
    // The third digit of a box completes it: the focus moves on to the next box.
    if (!box->hasSelectedText() && box->cursorPosition() >= kGroupLength - 1 && box->text().size() < kGroupLength &&
        key->text().size() == 1 && key->text()[0].isDigit()) {
        // For example "12" with the cursor at 2 and the key '3' gives "123", and the focus goes to
        // the next box, or to Add after the fifth; returning true keeps the box from inserting the
        // digit a second time.
        box->insert(key->text());
        (index + 1 < kGroups ? static_cast<QWidget*>(IDEdt[index + 1]) : AddBtn)->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddCPID::AddBtnClick()
{
    QString serial;
    // The boxes are joined in order, whatever they hold.
    for (QLineEdit* box : IDEdt) serial += box->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_service.EnrolTargetGroup = GNameCbo->currentText();
    // Both buffers start as the serial; a failed request leaves its error text in data.
    QByteArray data = serial.toUtf8(), buf = data;
    const bool ok = m_service.RunAccountRequest(akEnrolCP, data, buf);
    // A failure hands back the text of its service error, as the status line shows it.
    const QString text = ok ? MessageText(110) : QString::fromUtf8(data);
    if (ok) {
        for (QLineEdit* box : IDEdt) box->clear();
        IDEdt[0]->setFocus();
    }
    // The wait cursor is restored before the message box, so the box does not show the hourglass.
    QApplication::restoreOverrideCursor();
    ShowMsg(text, ok ? MsgKind::Information : MsgKind::Error);
}
