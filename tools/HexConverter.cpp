/*
 * A small tool window that converts between a two-digit hexadecimal edit and a three-digit decimal
 * edit, with typing in both restricted by KeyFilter. The window's event filter records which edit
 * was focused or used last. Enter in either edit, or the Convert button, converts from that edit
 * into the other. The window deletes itself on close, and plain Escape closes it.
 */
#include "tools/HexConverter.h"
#include "ui/AccessibleRoles.h"

#include "params/Convert.h"
#include "tools/KeyFilterEdit.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* numberEdit(QWidget* parent, const char* name, int maxLength, const char* allowed)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    edit->setToolTip(QStringLiteral("Press Enter to Convert"));
    // Attaches the character rule that limits what can be typed or pasted into the edit.
    KeyFilter::attach(edit, QLatin1String(allowed));
    return edit;
}

} // namespace

TfrmConvert::TfrmConvert(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmConvert"));
    setWindowTitle(QStringLiteral("Hex Converter"));
    AnnounceAsWindow(this);
    // Closing by Close, Escape or the window frame destroys the widget, so holders of a pointer
    // must not use it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    Hex = numberEdit(this, "Hex", 2, "[0-9],[A-F],[a-f]");
    Dec = numberEdit(this, "Dec", 3, "[0-9]");
    // Conversion runs from hex to decimal until the decimal edit takes focus.
    m_lastEntered = Hex;
    ConvertBtn = new QPushButton(QStringLiteral("Convert"), this);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("stdCloseBtn"));
    connect(ConvertBtn, &QPushButton::clicked, this, &TfrmConvert::convert);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // The window sees the edits' events before they do.
    for (QLineEdit* edit : {Hex, Dec}) edit->installEventFilter(this);

    auto* fields = new QFormLayout;
    // Alt+H and Alt+D reach the boxes (the labels' buddies) instead of typing a letter.
    fields->addRow(QStringLiteral("&Hexadecimal"), Hex);
    fields->addRow(QStringLiteral("&Decimal"), Dec);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ConvertBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmConvert::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opened from the main window's menu, the tool takes the keyboard at once.
    raise();
    activateWindow();
    // The focus reason matches a window activation, so the edit behaves as if the user had entered
    // the window.
    Hex->setFocus(Qt::ActiveWindowFocusReason);
}

void TfrmConvert::keyPressEvent(QKeyEvent* event)
{
    // Only Escape without modifiers closes; with modifiers it passes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmConvert::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    // Records the edit on focus but returns false, so the edit still takes the focus.
    if (event->type() == QEvent::FocusIn) m_lastEntered = edit;
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    m_lastEntered = edit;
    // Decimal entries of 256 or more are clamped first, e.g. "999" becomes "255" and converts to
    // "FF".
    if (edit == Dec && Dec->text().toLongLong() >= 256) Dec->setText(QStringLiteral("255"));
    convert();
    // Selecting all lets the next typing replace the value; returning true consumes Enter so that
    // no other handler receives it.
    edit->selectAll();
    return true;
}

void TfrmConvert::convert()
{
    if (m_lastEntered == Hex)
        hexToDecimal();
    else
        decimalToHex();
}

void TfrmConvert::hexToDecimal()
{
    if (Hex->text().isEmpty()) return;
    // The digits get a 0x prefix before StrToInt, and the result is shown through uint32_t.
    Dec->setText(QString::number(uint32_t(StrToInt(QStringLiteral("0x") + Hex->text()))));
}

void TfrmConvert::decimalToHex()
{
    // Empty or non-numeric text gives 0 and shows "00"; a value is padded to two uppercase digits,
    // e.g. "10" gives "0A".
    const long long value = std::min(Dec->text().toLongLong(), 0x7FFFFFFFLL);
    Hex->setText(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
}
