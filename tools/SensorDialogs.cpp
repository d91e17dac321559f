/*
 * Two detector dialogs built from label-less parameter boxes in a form layout, with one shared
 * setup: always on top, deleted on close, and an OK button alone that ends with result 1. Showing
 * either dialog first re-reads each box that has a parameter bound. In the dual-sensor dialog, the
 * Type box's text callback enables or disables the other rows from its list line. Showing that
 * dialog also gives an unselected zone lookup its first entry.
 */
#include "tools/SensorDialogs.h"

#include "tools/DialogButtons.h"
#include "controls/ParEdit.h"
#include "params/Parameter.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A box without a label of its own: the dialog's form layout labels it.
TParEdit* sensorBox(QWidget* parent, const char* name)
{
    auto* box = new TParEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->LabelPosition = 0;
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 12);
    return box;
}

void setUpDialog(QDialog* dialog, const char* name, const char* caption, QFormLayout* fields)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowTitle(QLatin1String(caption));
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Each close frees the dialog, so a reopened one is built anew.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = AddOkButton(buttons);
    // There is no Cancel; OK is the only button, and it ends with 1.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // Keeps the dialog at the size its rows need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void reread(std::initializer_list<TParEdit*> boxes)
{
    // Boxes with no parameter bound are skipped; SetText reloads the others from their parameters.
    for (TParEdit* box : boxes)
        if (box->Parameter) box->SetText();
}

} // namespace

TfrmFarlookSens::TfrmFarlookSens(QWidget* parent) : QDialog(parent)
{
    MwSens = sensorBox(this, "MwSens");
    PosSens = sensorBox(this, "PosSens");
    AmDet = sensorBox(this, "AmDet");
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("MW SENSITIVITY"), MwSens);
    fields->addRow(QStringLiteral("POS. SENSOR"), PosSens);
    fields->addRow(QStringLiteral("AM DETECTION"), AmDet);
    setUpDialog(this, "frmFarlookSens", "Farlook Sensor parameters", fields);
}

void TfrmFarlookSens::showEvent(QShowEvent* event)
{
    reread({MwSens, PosSens, AmDet});
    QDialog::showEvent(event);
}

TfrmMagUniDet::TfrmMagUniDet(QWidget* parent) : QDialog(parent)
{
    Type = sensorBox(this, "Type");
    AddZone = sensorBox(this, "AddZone");
    Pulses = sensorBox(this, "Pulses");
    InpProt = sensorBox(this, "InpProt");
    m_pulsesLabel = new QLabel(QStringLiteral("Pulses"), this);
    m_inpProtLabel = new QLabel(QStringLiteral("Input Protect"), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Type"), Type);
    fields->addRow(QStringLiteral("Additional Zone"), AddZone);
    fields->addRow(m_pulsesLabel, Pulses);
    fields->addRow(m_inpProtLabel, InpProt);
    setUpDialog(this, "frmMagUniDet", "Dual Sensor parameters", fields);
    // Runs the rules each time Type's text is set, which includes the re-read on show.
    Type->OnSetText = [this](QObject*) { applyTypeRules(); };
}

void TfrmMagUniDet::applyTypeRules()
{
    const int line = Type->ListIndex;
    AddZone->SetEnabled(line == 2 || line == 4);
    for (QWidget* widget : std::initializer_list<QWidget*>{Pulses, m_pulsesLabel, InpProt, m_inpProtLabel})
        widget->setEnabled(line > 2);
}

void TfrmMagUniDet::showEvent(QShowEvent* event)
{
    reread({Type, AddZone, Pulses, InpProt});
    // A zone lookup with no selection after the re-read shows its first entry, index 0, instead of
    // staying blank.
    if (AddZone->Parameter && AddZone->ListIndex < 0 && AddZone->IsLookup()) {
        AddZone->ListIndex = 0;
        AddZone->setText(AddZone->Parameter->GetLookUpName(0));
    }
    // Called directly as well, because a Type box with no parameter is not re-read and so never
    // fires its callback.
    applyTypeRules();
    QDialog::showEvent(event);
}
