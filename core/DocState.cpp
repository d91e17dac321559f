/*
 * Gathers the data module's modified flags into TUnsavedFacts and applies the unsaved-changes
 * rule, and the texts around it, to a TDocState. UnsavedFactsOf comes first; the window fills in
 * MarkedItems before passing its result to ChangesCount.
 */
#include "core/DocState.h"

#include "core/DataModule.h"

#include <QFileInfo>

TUnsavedFacts UnsavedFactsOf(const TData1& data, bool commentModified)
{
    // ParData's whole buffer is copied so it can be compared byte for byte with ReferenceImage.
    const QByteArray image(reinterpret_cast<const char*>(data.ParData->Buffer()), data.ParData->bufferSize());
    TUnsavedFacts facts;
    facts.DataLoaded = data.DataLoaded != 0;
    facts.ParDataModified = data.ParData->Modified;
    facts.NamesModified = data.Names->Modified;
    facts.TempModified = data.Temp->Modified;
    facts.CommentModified = commentModified;
    facts.ImageChanged = image != data.ReferenceImage;
    // Marks live on the form's controls: the window reports them.
    facts.MarkedItems = false;
    return facts;
}

bool ChangesCount(const TDocState& doc, const TUnsavedFacts& facts)
{
    if (!facts.DataLoaded) return false;
    // First something must be modified: Names counts only for file data, the comment and Temp only
    // for templates. Then the source must make it matter. Uploaded ParData that was edited and
    // edited back is modified but equals the reference, so it is not counted.
    const bool changed = facts.ParDataModified || (doc.TemplateMode && (facts.CommentModified || facts.TempModified)) ||
                         (doc.OpenedFromFile && facts.NamesModified);
    if (!changed) return false;
    if (doc.OpenedFromFile) return true;
    if (doc.TemplateMode) return facts.MarkedItems;
    return doc.ConvertedUnsaved || facts.ImageChanged;
}

KeepChanges KeepChangesBy(const TDocState& doc, bool canDownload)
{
    if (doc.OpenedFromFile || doc.TemplateMode) return KeepChanges::Save;
    if (doc.ConvertedUnsaved || !canDownload) return KeepChanges::SaveAs;
    return KeepChanges::Download;
}

QString UnsavedQuestionName(const TDocState& doc, const QString& panelId)
{
    if (!doc.OpenedFromFile) return panelId;
    QString name = QFileInfo(doc.CurrentFilePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name that only starts with a dot, such as ".cfg", whole.
    if (dot > 0) name.truncate(dot);
    return name.left(50);
}

QString DataTitleSuffix(const TData1& data, const QString& panelId)
{
    if (!data.DataLoaded) return {};
    QString suffix = QStringLiteral(" - ") + (panelId.isEmpty() ? QStringLiteral("Unknown") : panelId);
    if (!data.PanelModelName.isEmpty()) suffix += QStringLiteral(" (") + data.PanelModelName + u')';
    return suffix;
}
