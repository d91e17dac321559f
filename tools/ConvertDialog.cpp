/*
 * Asks for the firmware version to convert the open data to, and runs the conversion. Prepare runs
 * on each show and picks the ConvertKind from the panel type and the connected version; the
 * validator reads that same m_kind by reference, so the edit's character rule follows it.
 * ConvertTyped turns the typed text into a ConvertPlan and maps its verdict to one of three
 * outcomes: a warning that keeps the dialog open, a message that ends it, or a run of
 * RunConversion. m_mayClose is cleared when the dialog must stay open, and closeEvent then ignores
 * one close attempt.
 */
#include "tools/ConvertDialog.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "tools/DialogButtons.h"
#include "ui/FormScaling.h"
#include "ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// Every way text gets into the edit (typing, pasting) goes through the kind's character rule.
class VersionValidator : public QValidator {
public:
    // A reference, not a copy: each later Prepare changes which characters this validator accepts.
    VersionValidator(const ConvertKind& kind, QObject* parent) : QValidator(parent), m_kind(kind) {}
    State validate(QString& input, int&) const override
    {
        // Replays the input one character at a time, passing the text accepted so far, so the rule
        // can depend on position. The first refused character makes the whole input Invalid, and
        // the edit keeps its previous text. Intermediate is never returned.
        QString typed;
        for (const QChar c : input) {
            if (!ConvertAcceptsChar(m_kind, typed, c)) return Invalid;
            typed += c;
        }
        return Acceptable;
    }

private:
    const ConvertKind& m_kind;
};

} // namespace

TfrmWLConvert::TfrmWLConvert(TData1& data, const ConvertHost& host, QWidget* parent)
    : QDialog(parent), m_data(data), m_host(host)
{
    setObjectName(QStringLiteral("frmWLConvert"));
    setWindowTitle(QStringLiteral("Ondara Conversion Utility"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* caption = new QLabel(QStringLiteral("Control Panel Software Version"), this);
    VerPrefixLbl = new QLabel(this);
    VerPrefixLbl->setObjectName(QStringLiteral("VerPrefixLbl"));
    minorVersion = new QLineEdit(this);
    minorVersion->setObjectName(QStringLiteral("minorVersion"));
    minorVersion->setAccessibleName(caption->text());
    // Parented to the edit, so the validator is destroyed with it.
    minorVersion->setValidator(new VersionValidator(m_kind, minorVersion));
    // Twice the width of "00.00" in the edit's font.
    minorVersion->setFixedWidth(minorVersion->fontMetrics().horizontalAdvance(QStringLiteral("00.00")) * 2);
    caption->setBuddy(minorVersion);
    auto* version = new QHBoxLayout;
    version->addWidget(VerPrefixLbl);
    version->addWidget(minorVersion);
    version->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    stdOKBtn = AddOkButton(buttons, "stdOKBtn");
    stdOKBtn->setDefault(true);
    stdCancelBtn = AddCancelButton(buttons, "stdCancelBtn");
    layout->addWidget(caption);
    layout->addLayout(version);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // By default the open data's panel version is used; the host may assign another function that
    // reports the connected panel.
    ConnectedVersion = [this] { return m_data.PanelVersion; };
    FitCaption(this);
    // OK stays disabled while the edit is empty.
    connect(minorVersion, &QLineEdit::textChanged, this, [this](const QString& text) { stdOKBtn->setEnabled(!text.isEmpty()); });
    connect(stdOKBtn, &QPushButton::clicked, this, [this] {
        // The dialog closes only when ConvertTyped reports true.
        if (ConvertTyped()) accept();
    });
    connect(stdCancelBtn, &QPushButton::clicked, this, [this] {
        m_mayClose = true;
        reject();
    });
}

void TfrmWLConvert::Prepare()
{
    // m_kind starts value-initialized, so Prepare must run before any typing is checked.
    m_kind = ConvertKindFor(m_data.PanelType, ConnectedVersion());
    VerPrefixLbl->setText(m_kind.prefix);
    VerPrefixLbl->setMinimumWidth(VerPrefixLbl->sizeHint().width());  // "S4.10." is longer than "S3."
    minorVersion->setMaxLength(m_kind.maxLength);
    minorVersion->clear();
    stdOKBtn->setEnabled(false);
    minorVersion->setEnabled(true);
    minorVersion->setFocus();
    m_mayClose = true;
}

void TfrmWLConvert::showEvent(QShowEvent* event)
{
    // Runs before the base showEvent, so each opening starts from the current data with an empty
    // edit.
    Prepare();
    QDialog::showEvent(event);
}

void TfrmWLConvert::closeEvent(QCloseEvent* event)
{
    // A hold blocks just one close attempt; the flag is reset either way.
    if (!m_mayClose) event->ignore();
    m_mayClose = true;
}

void TfrmWLConvert::stayOpen(int message)
{
    ShowMsg(ConvertMessage(message), MsgKind::Warning);
    m_mayClose = false;
    minorVersion->setFocus();
}

bool TfrmWLConvert::ConvertTyped()
{
    // Read afresh on each OK, since the connected panel may have changed.
    const QString connected = ConnectedVersion();
    ConvertPlan plan = PlanConversion(m_kind, m_data.PanelType, connected, minorVersion->text(), m_host);
    switch (plan.verdict) {
    // These three verdicts warn with messages 0, 4 and 7 and keep the dialog open for another
    // entry.
    case ConvertVerdict::InvalidVersion: stayOpen(0); return false;
    case ConvertVerdict::Downgrade: stayOpen(4); return false;
    case ConvertVerdict::NoConversionNeeded: stayOpen(7); return false;
    // These three verdicts show a message and close the dialog without converting.
    case ConvertVerdict::NoConversionData: ShowMsg(NoConversionDataText(m_kind), MsgKind::Error); return true;
    case ConvertVerdict::Corrupted: ShowMsg(ConvertMessage(6), MsgKind::Error); return true;
    case ConvertVerdict::AlreadyLatest: ShowMsg(ConvertMessage(10), MsgKind::Information); return true;
    case ConvertVerdict::AskUpToHighest:
        // ReplaceMark puts the highest reachable version into message 5. A No answer keeps the
        // dialog open with no further message.
        if (AskMsg(ReplaceMark(ConvertMessage(5), plan.highestText), MsgButtonsYesNo | MsgTypeConfirmation) != AnswerYes) {
            m_mayClose = false;
            minorVersion->setFocus();
            return false;
        }
        AcceptHighest(plan);
        break;
    case ConvertVerdict::Convert:
    case ConvertVerdict::Relabel: break;
    }
    // RunConversion returns a message number; 11 is treated as success here, shown as information
    // and followed by Converted.
    const int message = RunConversion(m_data, m_kind, plan, m_host);
    if (message == 11 && Converted) Converted();
    ShowMsg(ConvertMessage(message), message == 11 ? MsgKind::Information : MsgKind::Error);
    return true;
}
