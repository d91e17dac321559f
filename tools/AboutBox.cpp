/*
 * Builds a fixed-size box with the program name in an enlarged bold font, a version line, an
 * ownership notice and three contact lines whose links open in the desktop's browser or mail
 * program. VersionText is static, so it can be called without a dialog, and the constructor uses
 * it for the label named "Version". The OK button ends the dialog with result 1.
 */
#include "tools/AboutBox.h"

#include "core/DataModule.h"
#include "tools/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A contact line that opens its target (a web address, or mail for an e-mail address).
QLabel* contact(QWidget* parent, const QString& caption, const QString& text, const QString& target)
{
    // Only the visible text is HTML-escaped; the caption and target go into the markup as given,
    // e.g. caption "Sales:" becomes plain text before the link.
    auto* label = new QLabel(QStringLiteral("%1 <a href=\"%2\">%3</a>").arg(caption, target, text.toHtmlEscaped()), parent);
    // The label hands a clicked link to the desktop's URL handler instead of only emitting
    // linkActivated, so a mailto: target opens the mail program.
    label->setOpenExternalLinks(true);
    // TextBrowserInteraction makes the link clickable by mouse and reachable by keyboard, and lets
    // the text be selected.
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

} // namespace

QString TspeAbout::VersionText()
{
    QString text = QStringLiteral("Version ") + QStringLiteral(VANTOR_VERSION_TEXT).left(7);
    if (USEdition) text += QStringLiteral(" US");
    return text;
}

TspeAbout::TspeAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("speAbout"));
    setWindowTitle(QStringLiteral("About Vovavu Dorezevire"));
    auto* title = new QLabel(QStringLiteral("Vovavu Dorezevire"), this);
    QFont big = title->font();
    // Scales the label's default size, e.g. 9 pt becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(VersionText(), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* notice = new QLabel(QStringLiteral("Copyright \u00a9 2026 Vantor. All rights reserved."), this);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = AddOkButton(buttons);
    // Result 1 equals QDialog::Accepted, so exec() returns 1 when OK is pressed.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(notice);
    layout->addWidget(contact(this, QStringLiteral("Web:"), QStringLiteral("www.vantor.example"),
                              QStringLiteral("https://www.vantor.example")));
    layout->addWidget(contact(this, QStringLiteral("Sales:"), QStringLiteral("sales@vantor.example"),
                              QStringLiteral("mailto:sales@vantor.example")));
    layout->addWidget(contact(this, QStringLiteral("Support:"), QStringLiteral("support@vantor.example"),
                              QStringLiteral("mailto:support@vantor.example")));
    layout->addWidget(buttons);
    // The dialog takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
