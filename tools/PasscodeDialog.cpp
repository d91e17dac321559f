/*
 * A dialog that either sets a new passcode or checks one already stored; setExpected chooses the
 * mode, and an empty value means set mode. Both boxes hide what is typed, hold at most kLength
 * characters and accept only the kAllowed characters. In set mode, leaving the first box for
 * another control of the dialog with the wrong length brings up a message and sends the focus
 * back, and OK needs the two entries to match. In check mode the first box alone is shown, and OK
 * needs exactly the expected bytes. AskPasscode has the form service create the dialog, sets it
 * up, shows it and reads the entry back before the dialog is destroyed.
 */
#include "tools/PasscodeDialog.h"

#include "core/DynForms.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"
#include "tools/DialogButtons.h"
#include "tools/KeyFilterEdit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets both boxes' length limit, and it is the length the focus-out check and OK require.
constexpr int kLength = 6;
const QString kAllowed = QStringLiteral("[0-9],[a-z],[A-Z]");

QLineEdit* codeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kLength);
    KeyFilter::attach(edit, kAllowed);
    return edit;
}

void inform(int text) { ShowMsg(MessageText(text), MsgKind::Information); }

} // namespace

TfrmImpCode::TfrmImpCode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpCode"));
    setWindowTitle(QStringLiteral("Save as File Passcode"));
    m_explanation = new QLabel(QStringLiteral("Enter a 6 character passcode for use when importing the file."), this);
    m_explanation->setWordWrap(true);
    NCode = codeEdit(this, "NCode");
    CCode = codeEdit(this, "CCode");
    m_confirmLabel = new QLabel(QStringLiteral("Confirm Passcode"), this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Passcode"), NCode);
    fields->addRow(m_confirmLabel, CCode);

    auto* buttons = new QDialogButtonBox(this);
    OkBtn = AddOkButton(buttons);
    CancelBtn = AddCancelButton(buttons);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmImpCode::okClicked);
    // Any result other than 1 counts as not accepted in AskPasscode, so Cancel returns false
    // there.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(7); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Lets this dialog see the first box's focus changes; eventFilter ignores every other object.
    NCode->installEventFilter(this);
    NCode->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * 12);
}

void TfrmImpCode::setExpected(const QByteArray& expected)
{
    m_expected = expected;
    // True means set mode: the explanation and the confirm row show only when nothing is expected,
    // and adjustSize shrinks the fixed-size dialog to the rows that are left.
    const bool set = expected.isEmpty();
    m_explanation->setVisible(set);
    m_confirmLabel->setVisible(set);
    CCode->setVisible(set);
    adjustSize();
}

QByteArray TfrmImpCode::passcode() const { return NCode->text().toLatin1(); }

bool TfrmImpCode::eventFilter(QObject* watched, QEvent* event)
{
    // In check mode nothing is done, and the filter always returns false, so the box itself still
    // gets every event.
    if (watched != NCode || !m_expected.isEmpty()) return false;
    // Editing the passcode again clears the confirmation, so any changed passcode has to be
    // confirmed anew.
    if (event->type() == QEvent::FocusIn) {
        CCode->clear();
        CCode->setEnabled(true);
    } else if (event->type() == QEvent::FocusOut && !m_checking && movesWithinDialog() &&
               NCode->text().size() != kLength) {
        // m_checking stops a nested FocusOut from raising a second message while this one is up.
        m_checking = true;
        inform(20);
        NCode->setFocus();
        m_checking = false;
    }
    return false;
}

// The focus left the first box for another control of this dialog other than Cancel (not for a
// menu, another window or nothing).
bool TfrmImpCode::movesWithinDialog() const
{
    QWidget* next = QApplication::focusWidget();
    // The window must be visible and the focus must go to a widget inside it that is neither the
    // first box nor Cancel. The mouse must also not be over Cancel, so reaching Cancel never
    // brings up the length message.
    return isVisible() && next && next != NCode && next != CancelBtn && isAncestorOf(next) && !CancelBtn->underMouse();
}

void TfrmImpCode::okClicked()
{
    const QString code = NCode->text();
    if (!m_expected.isEmpty()) {
        // Check mode compares the exact Latin-1 bytes, so case counts; a wrong code leaves the
        // dialog open.
        if (code.toLatin1() != m_expected) return inform(17);
        return done(1);
    }
    if (code.isEmpty()) return inform(18);
    // A wrong length closes nothing and shows no message here.
    if (code.size() != kLength) return;
    // The confirmation ignores case, so "abc123" confirms "ABC123", unlike the check in check
    // mode.
    if (code.compare(CCode->text(), Qt::CaseInsensitive) != 0) return inform(19);
    done(1);
}

bool AskPasscode(DynFormService& forms, const QString& caption, QByteArray& passcode)
{
    const QString name = QStringLiteral("frmImpCode");
    // Only creates the form; form() then returns null if no form is registered under the name or
    // if it is another type.
    forms.ShowDynForm(name, DynFormService::CreateOnly);
    auto* dialog = qobject_cast<TfrmImpCode*>(forms.form(name));
    if (!dialog) return false;
    dialog->setWindowTitle(caption);
    dialog->setExpected(passcode);
    TfrmImpCode* shown = dialog;
    QByteArray entered;
    // The service shows the dialog and destroys it afterwards; keep the entry before that.
    QObject::connect(shown, &QDialog::finished, shown, [&entered, shown] { entered = shown->passcode(); });
    const int result = forms.ShowDynForm(name, DynFormService::ShowForm);
    if (result != 1) return false;
    // Only set mode writes the entry back; in check mode a passcode already equal to it is left as
    // it was.
    if (passcode.isEmpty()) passcode = entered;
    return true;
}
