// The main window's comparison of the open data with an exported data file, and the comparison
// step (CompareWithImage) that lists the differences. The file is read into a data module of its
// own, so the open data cannot change, whatever happens.
#include "mainwindow/MainForm.h"

#include "core/DataFile.h"
#include "core/DataSnapshot.h"
#include "directory/Directory.h"
#include "directory/FindDialog.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "service/PanelUpload.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ReportDocument.h"
#include "core/Versions.h"
#include "panelforms/WLess10Form.h"
#include "params/DataInfo.h"
#include "reports/PreviewWindow.h"
#include "ui/MessageBoxes.h"

#include <QFileInfo>
#include <QLabel>

namespace {

// Copies the image's buffer bytes into a byte array; an image without a buffer gives an empty
// array, which CompareWithPanel takes as a failed upload.
QByteArray imageOf(const TDataInfo& image)
{
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

} // namespace

void TMainForm::CompMIClick()
{
    // The open data's buffer must exist, because its size sets the size of the file's buffer
    // below.
    if (EditInvalid() || !m_maps || !m_data.DataLoaded || !m_data.ParData->hasBuffer()) return;
    const QString path = ChooseCompareFile ? ChooseCompareFile() : QString();
    if (path.isEmpty()) return;

    // The file's image, read for the open data's panel type and version class.
    TData1 file(nullptr, DataModuleFolders{.openSettings = false});
    // Type and version are copied before SetUpImagesForType, so the file's images are laid out
    // like the open data's and get a buffer of the same size.
    file.PanelType = m_data.PanelType;
    file.PanelVersion = m_data.PanelVersion;
    file.SetUpImagesForType();
    file.ParData->allocateBuffer(m_data.ParData->bufferSize());
    // Cleared before the read, so a failed or cancelled read leaves no identity behind; it is set
    // again only after an Ok read.
    Doc.LastFileIdentity.clear();
    DataFileInfo info;
    DataFileReadResult read;
    try {
        read = ReadDataFile(file, path, 2, filePasscodeCheck(), &info);
    } catch (const EFileError& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
        return;
    }
    switch (read.status) {
    case DataFileRead::Ok: break;
    case DataFileRead::DoesNotFit: ShowMsg(MessageText(87)); return;  // another type or version class
    case DataFileRead::WrongFormat: ShowMsg(MessageText(49)); return;
    case DataFileRead::Cancelled: return;  // the pass code was not given
    }
    Doc.LastFileIdentity = info.panelId;

    // Defaults in case the options dialog does not change them; a missing or cancelled dialog
    // stops the comparison.
    CompareScope scope = CompareScope::OnlyDifferences;
    bool print = false;
    if (!AskCompareOptions || !AskCompareOptions(scope, print)) return;
    // Identities are compared only when the version 10 form is hosted; otherwise they count as
    // equal.
    const bool identitiesEqual = !version10Form() || ComparisonIdentitiesEqual(*m_maps, m_data, file);
    CompareWithImage(print, imageOf(*file.ParData), identitiesEqual, path, scope, this);
}

// Shared by the file and the panel comparison: the open image is always one side, and otherImage
// is the other.
void TMainForm::CompareWithImage(bool print, const QByteArray& otherImage, bool identitiesEqual, const QString& otherName,
                                 CompareScope scope, QWidget* owner)
{
    const QByteArray current = imageOf(*m_data.ParData);
    // The ranges are fetched only when a panel form is hosted, and they go to the quick difference
    // check.
    const QStringList holes = m_panelForm ? m_data.RangesFor(m_data.PanelVersion, 4) : QStringList();
    // Equal identities and no reported difference end here with message 37; differing identities
    // always go on to build the report lines.
    if (identitiesEqual && !ImagesDifferForReport(current, otherImage, holes, scope)) {
        AskMsg(MessageText(37), MsgTypeInformation | MsgButtonsOk);
        return;
    }
    try {
        // Stands in when no hosted form keeps a state.
        WLe10State none;
        WLe10State* state = hostedFormState();
        const QList<ReportLine> lines =
            ComparisonLines(HostedReportForm(*m_maps, m_data, state ? *state : none), m_data, otherImage, scope);
        if (lines.isEmpty()) {
            ShowMsg(MessageText(99), MsgKind::Information);
            return;
        }
        const ReportDocument report =
            ComparisonReport(lines, m_data.PanelModelName, CurCPName->text(), otherName, CompareScopeText(scope));
        // Without a ShowReport callback the report is built but not shown.
        if (ShowReport) ShowReport(report, print, owner);
    } catch (const std::exception& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
    }
}

void TMainForm::CompCommMIClick()
{
    if (EditInvalid() || !m_maps || !m_directory || !m_directory->Engine() || !m_data.DataLoaded ||
        !m_data.ParData->hasBuffer())
        return;
    TfrmFind& find = *m_directory->Find;
    find.Mode = fmCompare;
    find.MarksMode = Doc.TemplateMode;
    find.PanelType = m_data.PanelType;
    find.PanelVersion = m_data.PanelVersion;
    // The callback captures the dialog by reference, so it is cleared after exec; the mode goes
    // back to fmUpload.
    find.Compare = [this, &find](const TCPListNode& panel, bool print, bool allData) {
        CompareWithPanel(TUploadEntry::FromNode(panel), print,
                         allData ? CompareScope::AllData : CompareScope::OnlyDifferences, &find);
    };
    find.exec();
    find.Compare = nullptr;
    find.Mode = fmUpload;
}

void TMainForm::CompareWithPanel(const TUploadEntry& entry, bool print, CompareScope scope, QWidget* owner)
{
    TCommandEngine* engine = m_directory ? m_directory->Engine() : nullptr;
    // Returns silently while another command is running on the engine.
    if (!engine || engine->CommandRunning) return;
    QByteArray panelImage;
    unsigned panelType = 0;
    QString panelVersion;
    {
        // The panel's memory passes through the images; the open data is put back whatever happens.
        const DataModuleSnapshot keep(m_data);
        // The engine's current panel ID is saved here and restored before the block ends. At the
        // closing brace, the snapshot puts the open data back and the relay session ends, before
        // any comparison runs.
        const QString currentCPID = engine->CurrentCPID;
        TRelaySessionEnd sessionEnd(*engine, entry);
        const TUploadResult result = UploadParameters(*engine, m_data, nullptr, entry);
        // Only a connected upload fills panelImage; otherwise it stays empty and the engine's
        // failure text is shown.
        if (result.Connected) {
            panelImage = imageOf(*m_data.ParData);
            panelType = m_data.PanelType;
            panelVersion = m_data.PanelVersion;
        }
        engine->CurrentCPID = currentCPID;
    }
    if (panelImage.isEmpty()) {
        ShowMsg(UploadFailureText(*engine), MsgKind::Warning);
        return;
    }
    // The panel must have the open data's type and version class, as with a file; otherwise
    // message 87 is shown.
    if (panelType != m_data.PanelType ||
        VersionClass(panelType, panelVersion) != VersionClass(m_data.PanelType, m_data.PanelVersion)) {
        ShowMsg(MessageText(87));
        return;
    }
    // A panel comparison always passes identitiesEqual as true.
    CompareWithImage(print, panelImage, true, entry.CPID, scope, owner);
}
