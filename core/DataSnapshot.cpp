/*
 * Saves the module's five images (bytes or the lack of a buffer, Length, Modified) and its type,
 * version, model name, reference image, DataLoaded and ImageAbsent. The destructor writes all of
 * them back, so whatever is loaded into the module meanwhile is undone when the snapshot leaves
 * scope.
 */
#include "core/DataSnapshot.h"

#include "core/DataModule.h"
#include "params/DataInfo.h"

DataModuleSnapshot::DataModuleSnapshot(TData1& data)
    : m_data(data), m_panelType(data.PanelType), m_panelVersion(data.PanelVersion), m_modelName(data.PanelModelName),
      m_reference(data.ReferenceImage), m_dataLoaded(data.DataLoaded), m_imageAbsent(data.ImageAbsent)
{
    // The order must match m_images, which the loop walks.
    TDataInfo* images[] = {data.ParData, data.Status, data.Names, data.Log, data.Temp};
    for (size_t k = 0; k < m_images.size(); ++k) {
        TDataInfo* image = images[k];
        m_images[k] = {image, image->hasBuffer(),
                       image->hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image->Buffer()), image->bufferSize())
                                          : QByteArray(),
                       image->Length, image->Modified};
    }
}

DataModuleSnapshot::~DataModuleSnapshot()
{
    for (const Image& kept : m_images) {
        // An image that had no buffer loses any buffer gained since.
        if (kept.loaded)
            kept.image->setBuffer(reinterpret_cast<const uint8_t*>(kept.bytes.constData()), int(kept.bytes.size()));
        else
            kept.image->freeBuffer();
        kept.image->Length = kept.length;
        kept.image->Modified = kept.modified;
    }
    m_data.PanelType = m_panelType;
    m_data.PanelVersion = m_panelVersion;
    m_data.PanelModelName = m_modelName;
    m_data.ReferenceImage = m_reference;
    m_data.DataLoaded = m_dataLoaded;
    m_data.ImageAbsent = m_imageAbsent;
}
