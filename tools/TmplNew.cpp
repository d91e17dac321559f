#include "tools/TmplNew.h"

#include "controls/ControlsCommon.h"
#include "controls/HintWin.h"
#include "controls/ParEdit.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "tools/DialogButtons.h"
#include "ui/FormScaling.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <limits>

namespace {

constexpr int kImageVersion = 0;  // DInfo byte of the version range's index
constexpr int kImageModel = 1;    // DInfo byte of the model code
constexpr int kFirstModel = 10;
constexpr int kFirstVersionIndex = 2;

}  // namespace

TfrmTmplNew::TfrmTmplNew(TParameter& cpNames, TemplateDialogMemory& memory, QWidget* parent)
    : QDialog(parent), m_cpNames(cpNames), m_memory(memory), m_cpNamesImage(cpNames.DataInfo),
      m_cpNamesAddress(cpNames.Address), m_markMode(MarkMode)
{
    setObjectName(QStringLiteral("frmTmplNew"));
    setWindowTitle(QStringLiteral("New Template"));
    const double s = DpiScale(this);

    DInfo = new TDataInfo(this, QStringLiteral("DInfo"));
    DInfo->Length = 2;
    DInfo->allocateBuffer(2);
    const bool remembered = memory.modelCode >= 0 && memory.versionIndex >= 0;
    DInfo->Buffer()[kImageVersion] = uint8_t(remembered ? memory.versionIndex : kFirstVersionIndex);
    DInfo->Buffer()[kImageModel] = uint8_t(remembered ? memory.modelCode : kFirstModel);

    SwVer = new TParameter(this, QStringLiteral("SwVer"));
    SwVer->ParamName = QStringLiteral("Software Version");
    SwVer->SetBoolinMask("11111111");
    SwVer->Address = kImageVersion;
    SwVer->DataInfo = DInfo;

    m_cpNames.DataInfo = DInfo;
    m_cpNames.Address = kImageModel;
    MarkMode = false;  // the dialog's boxes are plain choices, whatever the main window shows

    Label2 = new QLabel(QStringLiteral("Control Panel Type"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setToolTip(QStringLiteral("The panel model and the firmware versions the template is for"));
    Label2->setGeometry(ScaledPx(8, s), ScaledPx(13, s), ScaledPx(118, s), ScaledPx(16, s));

    CPTypes = new TParEdit(this);
    CPTypes->setObjectName(QStringLiteral("CPTypes"));
    CPTypes->Parameter = &m_cpNames;
    CPTypes->LabelPosition = 0;  // Label2 names it
    CPTypes->setGeometry(ScaledPx(130, s), ScaledPx(10, s), ScaledPx(190, s), ScaledPx(22, s));
    CPTypes->Loaded();
    Label2->setBuddy(CPTypes);
    CPTypes->OnSetText = [this](QObject*) { CPTypesSetText(); };

    CPVers = new TParEdit(this);
    CPVers->setObjectName(QStringLiteral("CPVers"));
    CPVers->Parameter = SwVer;
    CPVers->LabelPosition = 8;
    CPVers->setGeometry(ScaledPx(130, s), ScaledPx(40, s), ScaledPx(190, s), ScaledPx(22, s));
    CPVers->Loaded();
    CPVers->hide();
    if (CPVers->Label()) CPVers->Label()->hide();

    auto* buttons = new QDialogButtonBox(this);
    stdOKBtn = AddOkButton(buttons, "stdOKBtn");
    stdOKBtn->setDefault(true);
    stdCancelBtn = AddCancelButton(buttons, "stdCancelBtn");
    buttons->setGeometry(ScaledPx(8, s), ScaledPx(76, s), ScaledPx(312, s), ScaledPx(30, s));
    connect(stdOKBtn, &QPushButton::clicked, this, &TfrmTmplNew::stdOKBtnClick);
    connect(stdCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ApplyProgramFont(this);
    ApplyProgramFont(Label2);
    // Room under the version box for a whole open list, which lies over the buttons as an open
    // list does.
    m_buttons = buttons;
    fitHeight();
    if (HintWin) HintWin->HookLabels(this);  // a label cut off by a large font shows its whole text
}

TfrmTmplNew::~TfrmTmplNew() { detach(); }

int TfrmTmplNew::ModelCode() const
{
    if (CPTypes->ListIndex >= 0) return m_cpNames.GetLookUpValue(CPTypes->ListIndex);
    return DInfo->Buffer()[kImageModel];
}

void TfrmTmplNew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!CPVers->isVisible()) CPTypes->SetText();  // the model box's text event builds the versions
}

void TfrmTmplNew::fitHeight()
{
    const double s = DpiScale(this);
    const int listBottom = CPVers->geometry().bottom() + 1 + CPVers->OpenListHeight(std::numeric_limits<int>::max());
    const int height = std::max(ScaledPx(114, s), listBottom + ScaledPx(4, s));
    m_buttons->move(m_buttons->x(), height - ScaledPx(38, s));
    setFixedSize(ScaledPx(328, s), height);
}

// The version ranges of the chosen model: the remembered range for the first list built after
// opening, the newest range for every later one.
void TfrmTmplNew::CPTypesSetText()
{
    CPVers->show();
    if (CPVers->Label()) CPVers->Label()->show();
    const QStringList choices = TemplateVersionChoices(ModelCode());
    if (m_memory.versionIndex < 0) DInfo->Buffer()[kImageVersion] = uint8_t(std::max<qsizetype>(choices.size() - 1, 0));
    m_memory.versionIndex = -1;
    QStringList lines;
    for (qsizetype i = 0; i < choices.size(); ++i) lines << choices[i] + u'=' + QString::number(i);
    SwVer->SetLookUpList(lines);
    CPVers->TakeParameterKind();
    CPVers->SetText();
}

void TfrmTmplNew::stdOKBtnClick()
{
    commitBoxes();
    if (CPVers->ListIndex < 0 || CPVers->text().isEmpty()) return;  // no known version: no template
    PanelType = TemplatePanelTypeOf(ModelCode());
    PanelVersion = CPVers->text();
    accept();
}

// Writes what the boxes show into DInfo: a choice made without leaving its box counts as well.
void TfrmTmplNew::commitBoxes()
{
    for (TParEdit* box : {CPTypes, CPVers})
        if (box->Parameter && box->isModified() && box->ListIndex >= 0) {
            box->UpdateParamValue();
            box->setModified(false);
        }
}

void TfrmTmplNew::done(int result)
{
    commitBoxes();
    m_memory.versionIndex = DInfo->Buffer()[kImageVersion];
    m_memory.modelCode = DInfo->Buffer()[kImageModel];
    detach();
    QDialog::done(result);
}

void TfrmTmplNew::detach()
{
    if (!m_attached) return;
    m_attached = false;
    CPTypes->Parameter = nullptr;  // the boxes may still lose the focus: they write nothing now
    CPVers->Parameter = nullptr;
    m_cpNames.DataInfo = m_cpNamesImage;
    m_cpNames.Address = m_cpNamesAddress;
    MarkMode = m_markMode;
}
