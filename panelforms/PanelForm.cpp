#include "panelforms/PanelForm.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

TPanelForm::TPanelForm(QWidget* parent) : QWidget(parent)
{
    Panes = new QTabWidget(this);
    Panes->setObjectName(QStringLiteral("Panes"));
    GeneralBox = new QScrollArea;
    GeneralBox->setObjectName(QStringLiteral("GeneralBox"));
    GeneralBox->setWidgetResizable(true);
    GeneralBox->setFrameShape(QFrame::NoFrame);
    auto* general = new QWidget;
    GeneralLayout = new QVBoxLayout(general);
    GeneralLayout->setAlignment(Qt::AlignTop);
    GeneralBox->setWidget(general);
    Panes->addTab(GeneralBox, QStringLiteral("General"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panes);
}

void TPanelForm::RefreshControls()
{
    for (TParEdit* box : findChildren<TParEdit*>())
        if (box->Parameter && !box->Grid()) box->SetText();
    for (TParamGrid* grid : findChildren<TParamGrid*>())
        if (grid->Parameter) grid->SetText();
    AfterRefresh();
}

void TPanelForm::PlaceIdentity(QWidget* identity)
{
    m_identity = identity;
    GeneralLayout->insertWidget(0, identity);
    GeneralBox->verticalScrollBar()->setValue(0);
    GeneralBox->horizontalScrollBar()->setValue(0);
}

QWidget* TPanelForm::TakeIdentity()
{
    QWidget* identity = m_identity;
    if (identity) {
        GeneralLayout->removeWidget(identity);
        identity->setParent(nullptr);
    }
    m_identity = nullptr;
    return identity;
}
