#include "tools/TmplNew.h"

#include "tools/DialogButtons.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTmplNew::TfrmTmplNew(const QStringList& models, TemplateDialogMemory& memory, QWidget* parent)
    : QDialog(parent), m_memory(memory)
{
    setObjectName(QStringLiteral("frmTmplNew"));
    setWindowTitle(QStringLiteral("New Template"));
    const bool remembered = memory.modelCode >= 0 && memory.versionIndex >= 0;
    const int model = remembered ? memory.modelCode : 10;
    m_pendingVersionIndex = remembered ? memory.versionIndex : -1;

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Label2 = new QLabel(QStringLiteral("Control Panel Type"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setToolTip(QStringLiteral("The panel model and the firmware versions the template is for"));
    CPTypes = new QComboBox(this);
    CPTypes->setObjectName(QStringLiteral("CPTypes"));
    for (const QString& line : models) {
        const qsizetype eq = line.lastIndexOf(u'=');
        if (eq > 0) CPTypes->addItem(line.left(eq), line.mid(eq + 1).toInt());
    }
    CPVers = new QComboBox(this);
    CPVers->setObjectName(QStringLiteral("CPVers"));
    CPVers->setAccessibleName(QStringLiteral("Software Version"));
    CPVers->hide();
    form->addRow(Label2, CPTypes);
    form->addRow(QString(), CPVers);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    stdOKBtn = AddOkButton(buttons);
    stdOKBtn->setObjectName(QStringLiteral("stdOKBtn"));
    stdOKBtn->setDefault(true);
    stdCancelBtn = AddCancelButton(buttons);
    stdCancelBtn->setObjectName(QStringLiteral("stdCancelBtn"));
    layout->addWidget(buttons);
    connect(stdOKBtn, &QPushButton::clicked, this, &TfrmTmplNew::stdOKBtnClick);
    connect(stdCancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    CPTypes->setCurrentIndex(std::max(0, CPTypes->findData(model)));
    CPTypesSetText();
    connect(CPTypes, &QComboBox::currentIndexChanged, this, &TfrmTmplNew::CPTypesSetText);
}

int TfrmTmplNew::ModelCode() const { return CPTypes->currentData().toInt(); }

// The ranges of the chosen model: the remembered one the first time, later the newest.
void TfrmTmplNew::CPTypesSetText()
{
    CPVers->show();
    const QStringList choices = TemplateVersionChoices(ModelCode());
    CPVers->clear();
    CPVers->addItems(choices);
    const int index = m_pendingVersionIndex >= 0 && m_pendingVersionIndex < choices.size() ? m_pendingVersionIndex
                                                                                         : int(choices.size()) - 1;
    m_pendingVersionIndex = -1;
    CPVers->setCurrentIndex(index);
}

void TfrmTmplNew::stdOKBtnClick()
{
    if (CPVers->currentIndex() < 0) return;  // a model without known versions cannot make a template
    PanelType = TemplatePanelTypeOf(ModelCode());
    PanelVersion = CPVers->currentText();
    accept();
}

void TfrmTmplNew::done(int result)
{
    m_memory.modelCode = ModelCode();
    m_memory.versionIndex = CPVers->currentIndex();
    QDialog::done(result);
}
