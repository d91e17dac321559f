// The main window's template mode: entering it (new template, marking the open data, opening a
// template file), applying and saving the template. The image work is the core's (TemplateMode.h,
// ChangeTracking.h); this unit sequences it with the window.
#include "mainwindow/MainForm.h"

#include "controls/ControlsCommon.h"
#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/MessageTexts.h"
#include "core/TemplateFile.h"
#include "core/TemplateMode.h"
#include "directory/Directory.h"
#include "panelforms/FormMarks.h"
#include "panelforms/WLess10Form.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "ui/MessageBoxes.h"

#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>

void TMainForm::NewTmpClick(const QString& sender, const QString& path)
{
    if (!m_maps) return;
    const bool marking = sender == QLatin1String("EnabMark");
    if (sender == QLatin1String("FileOpen")) {
        TemplateContents contents;
        if (const TemplateRead read = ReadTemplate(path, contents); !read) {
            ShowMsg(TemplateErrorText(path, read.status), MsgKind::Error);
            return;
        }
        m_data.PanelType = contents.panelType;
        m_data.PanelVersion = contents.version;
        Template = {path, contents.data, contents.comment};
    } else {
        if (!CheckUnsavedChanges()) return;
        if (!marking) {
            unsigned type = 0;
            QString version;
            if (!AskNewTemplate || !AskNewTemplate(TemplateChoices, type, version)) return;
            m_data.PanelType = type;
            m_data.PanelVersion = version;
        }
        Template = {};
    }

    endConnection();
    CurCPVer->setText(m_data.PanelVersion);
    m_data.SetUpImagesForType();
    if (m_session) {
        m_session->ConnectedVersion = m_data.PanelVersion;
        m_session->CP01Panel = true;  // a template of type 11 is edited under the CP-01 rules
    }
    m_data.DataLoaded = true;
    CurCPName->setText(TemplateShownName(Template.fileName));
    SetTemplateMode(true);
    Doc.OpenedFromFile = false;
    Doc.CurrentFilePath.clear();
    if (!marking) {
        ApplyTemplate();
    } else {
        RewriteNumberParams(*m_maps, m_data);
        RewriteNumberParamsOfReference(*m_maps, m_data);  // the re-writing is no change of the user's
        ShowPanelForm();
        MarkMode = true;
        showMarksFromReference();  // every change since the data was uploaded, opened or saved
        m_data.ParData->Modified = false;
        TmplMemo->setPlainText(QStringLiteral("Template from Params"));
        TmplMemo->document()->setModified(false);
    }
    m_data.Temp->Modified = false;
    UpdateTitle();
    UpdateEnabling();
}

void TMainForm::ApplyTemplate()
{
    if (!m_maps) return;
    const TemplateApplied applied = ApplyTemplateToData(*m_maps, m_data, Template.data);
    m_data.ImageAbsent = !m_data.ParData->hasBuffer();
    ShowPanelForm();
    MarkMode = true;
    showMarksFromReference();
    // Lines the template could not place are named rather than dropped without a word.
    if (applied.skipped > 0)
        ShowMsg(SkippedLinesText(applied, WalkParameters(shownFieldWalk()), m_maps->forType(m_data.PanelType).Rows(), m_data)
                    .join(u'\n'),
                MsgKind::Warning);
    // The marks live on the controls now; saving rebuilds the reference from them.
    if (!Template.data.trimmed().isEmpty()) m_data.ReferenceImage.fill('\0');
    m_data.ParData->Modified = false;
    m_data.Temp->Modified = false;
    TmplMemo->setPlainText(Template.comment);
    TmplMemo->document()->setModified(false);
}

void TMainForm::showMarksFromReference()
{
    if (!m_panelForm) return;
    WLe10State none;
    auto* form = version10Form();
    const QList<FormField> walk = shownFieldWalk();
    TChangeTracker tracker(m_data, &m_maps->forType(m_data.PanelType), WalkParameters(walk));
    tracker.DeriveTemp = HostedFormDeriveStep(m_data, form ? form->State : none);
    tracker.EvaluateReferenceTemp();
    FormMarks marks;
    tracker.SyncMarks(0, walk, marks);
    ShowFormMarks(*m_panelForm, walk, marks);
}

void TMainForm::SetTemplateMode(bool on)
{
    Doc.TemplateMode = on;
    setTemplateLook(on);
    if (on && m_directory && m_directory->Engine()) m_directory->Engine()->CurrentCPID.clear();
}

bool TMainForm::AskTemplateFileName()
{
    if (!Template.fileName.isEmpty()) return true;
    const QString chosen = ChooseTemplateFile ? ChooseTemplateFile() : QString();
    if (chosen.isEmpty()) return false;
    QString base;
    Template.fileName = TemplateFileNameFor(QFileInfo(chosen).absolutePath(), chosen, &base);
    CurCPName->setText(base);
    UpdateTitle();
    return true;
}

bool TMainForm::StoreTemplateMarks()
{
    if (!m_panelForm || !m_maps) return false;
    WLe10State none;
    auto* form = version10Form();
    const QList<FormField> walk = shownFieldWalk();
    TChangeTracker tracker(m_data, &m_maps->forType(m_data.PanelType), WalkParameters(walk));
    tracker.DeriveTemp = HostedFormDeriveStep(m_data, form ? form->State : none);
    FormMarks marks = ReadFormMarks(*m_panelForm, walk);
    return tracker.SyncMarks(1, walk, marks);
}

bool TMainForm::SaveTmpClick()
{
    if (!m_panelForm || !m_maps) return false;
    if (!StoreTemplateMarks()) {
        ShowMsg(MessageText(58), MsgKind::Information);
        return false;
    }
    WLe10State none;
    auto* form = version10Form();
    const QList<FormField> walk = shownFieldWalk();
    TChangeTracker tracker(m_data, &m_maps->forType(m_data.PanelType), WalkParameters(walk));
    tracker.DeriveTemp = HostedFormDeriveStep(m_data, form ? form->State : none);
    tracker.CollectChanges(0);  // the marked items, now in the reference
    const bool hadFile = !Template.fileName.isEmpty();
    if (!AskTemplateFileName()) return false;
    Template.data = tracker.TemplateDataText().toLatin1();
    const QString comment = TmplMemo->toPlainText();
    // Data of type 6 is kept as a type 11 template: the one type the type 6/11 form's templates
    // are opened as.
    const TemplateContents contents{TemplateTypeOfData(m_data.PanelType), CurCPVer->text(), comment, Template.data};
    const QString user = m_directory ? m_directory->Service.Connection.OrvaUserName : QString();
    if (!WriteTemplate(Template.fileName, !hadFile, contents, user, m_data.PanelModelName)) {
        ShowMsg(TemplateErrorText(Template.fileName, 0x8003001D), MsgKind::Error);
        if (!hadFile) Template.fileName.clear();
        return false;
    }
    Template.comment = comment;
    ApplyTemplate();  // the image is now exactly the template's values, marked
    UpdateTitle();
    UpdateEnabling();
    return true;
}
