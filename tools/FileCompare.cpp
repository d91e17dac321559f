/*
 * Modal choice of what a comparison lists and whether it is previewed or printed. Preview and
 * Print both go through SelectClick, which records the pressed button and accepts; Cancel rejects.
 * After exec the caller reads Scope() and Pressed().
 */
#include "tools/FileCompare.h"

#include "tools/DialogButtons.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmCompare::TfrmCompare(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("File Compare"));
    auto* layout = new QVBoxLayout(this);
    View = new QGroupBox(QStringLiteral(" Show "), this);
    View->setObjectName(QStringLiteral("View"));
    auto* choices = new QVBoxLayout(View);
    OnlyDifferences = new QRadioButton(QStringLiteral("Only Differences"), View);
    AllData = new QRadioButton(QStringLiteral("All Data"), View);
    // Radio buttons sharing a parent are exclusive, so exactly one choice is checked, starting
    // with Only Differences.
    OnlyDifferences->setChecked(true);
    choices->addWidget(OnlyDifferences);
    choices->addWidget(AllData);
    layout->addWidget(View);

    auto* buttons = new QDialogButtonBox(this);
    Select = AddButton(buttons, QStringLiteral("Preview"), QDialogButtonBox::AcceptRole, "Select");
    Select->setDefault(true);
    PrintBtn = AddButton(buttons, QStringLiteral("&Print"), QDialogButtonBox::AcceptRole, "PrintBtn");
    stdCancelBtn = AddCancelButton(buttons, "stdCancelBtn");
    layout->addWidget(buttons);
    for (QPushButton* button : {Select, PrintBtn})
        connect(button, &QPushButton::clicked, this, [this, button] { SelectClick(button); });
    connect(stdCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

CompareScope TfrmCompare::Scope() const
{
    // Anything other than All Data counts as Only Differences.
    return AllData->isChecked() ? CompareScope::AllData : CompareScope::OnlyDifferences;
}

void TfrmCompare::SelectClick(QPushButton* button)
{
    button->setFocus();
    // Stored before accept so that Pressed() is valid once exec returns.
    m_pressed = button;
    accept();
}
