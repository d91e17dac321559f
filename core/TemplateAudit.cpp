#include "core/TemplateAudit.h"

#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/TemplateMode.h"
#include "core/ViewChanges.h"
#include "params/DataInfo.h"

namespace {

QByteArray bytesOf(const TDataInfo& image)
{
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

// Puts an image's bytes back as they were when the guard was made.
class ImageRestore {
public:
    explicit ImageRestore(TDataInfo& image) : m_image(image), m_had(image.hasBuffer()), m_bytes(bytesOf(image)) {}
    ~ImageRestore()
    {
        if (m_had) m_image.setBuffer(reinterpret_cast<const uint8_t*>(m_bytes.constData()), int(m_bytes.size()));
    }
    ImageRestore(const ImageRestore&) = delete;
    ImageRestore& operator=(const ImageRestore&) = delete;

private:
    TDataInfo& m_image;
    bool m_had;
    QByteArray m_bytes;
};

} // namespace

QList<TemplateAuditRow> TemplateDifferences(TChangeTracker& tracker, const ReportForm& form,
                                            const QByteArray& templateData)
{
    TData1& data = tracker.Data();
    if (!data.ParData->hasBuffer()) return {};
    const QByteArray panel = bytesOf(*data.ParData);
    QByteArray standard = panel;
    ApplyTemplateLines(standard, nullptr, templateData);
    if (standard == panel) return {};

    // The template's values are the edited image and the panel's own its reference: the list of
    // changes then names every field the template would change, "now" being the template's value.
    const QByteArray savedReference = data.ReferenceImage;
    const ImageRestore scratch(*data.Temp);
    data.ReferenceImage = panel;
    std::optional<QList<ReportLine>> lines;
    {
        const ImageBufferSwap withTemplate(*data.ParData, standard);
        if (tracker.DeriveTemp) tracker.DeriveTemp(data);
        lines = ViewChangesLines(tracker, form);
    }
    data.ReferenceImage = savedReference;

    // The comparison's heading lines name the group of the items that follow them.
    QList<TemplateAuditRow> rows;
    QString group;
    if (lines)
        for (const ReportLine& line : *lines) {
            if (line.heading) group = line.item;
            else rows << TemplateAuditRow{group, line.item, line.a, line.b};
        }
    return rows;
}
