#pragma once
// Keeps the open data of the data module for the lifetime of the guard and puts it back when the
// guard ends, whatever happened meanwhile: the bytes and lengths of every image, the panel type,
// version and model, the reference image and whether data is loaded. A command that fills the
// images with other data for a while (reading a panel's memory to compare it) holds one.

#include <QByteArray>
#include <QString>
#include <array>

class TData1;
class TDataInfo;

class DataModuleSnapshot {
public:
    explicit DataModuleSnapshot(TData1& data);
    ~DataModuleSnapshot();
    DataModuleSnapshot(const DataModuleSnapshot&) = delete;
    DataModuleSnapshot& operator=(const DataModuleSnapshot&) = delete;

private:
    struct Image {
        TDataInfo* image;
        bool loaded;
        QByteArray bytes;
        int length;
        bool modified;
    };
    TData1& m_data;
    std::array<Image, 5> m_images;
    unsigned m_panelType;
    QString m_panelVersion, m_modelName;
    QByteArray m_reference;
    int m_dataLoaded;
    bool m_imageAbsent;
};
