#pragma once
// TDataInfo: one memory image, a copy of a region of a panel's memory.

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <vector>

class TDataInfo : public QObject {
    Q_OBJECT
public:
    explicit TDataInfo(QObject* owner = nullptr, const QString& name = {});

    // Panel address of the first byte, as text ("0", "0x2000"); matters only to the code that
    // uploads and downloads the image. Parameters address the buffer directly.
    QByteArray Address = "";
    int32_t Length = 0;        // bytes, or records when Record is set
    int32_t RecordLength = 4;  // bytes per record when Record is set
    bool Record = false;
    bool ReadOnly = false;
    bool Modified = false;

    // The panel address as a number (0 when the text is not one).
    int startAddress() const;

    // Bytes the image holds when loaded: Length, or Length x RecordLength for a record image.
    int byteSize() const;

    // Null while no data is loaded.
    uint8_t* Buffer() { return m_loaded ? m_buffer.data() : nullptr; }
    const uint8_t* Buffer() const { return m_loaded ? m_buffer.data() : nullptr; }
    bool hasBuffer() const { return m_loaded; }
    // Real size of the current buffer (0 without one); it may differ from byteSize() when the
    // filler chose another length.
    int bufferSize() const { return m_loaded ? int(m_buffer.size()) : 0; }

    // Replaces the buffer as a whole.
    void allocateBuffer(int size, uint8_t fill = 0);
    void allocateBuffer() { allocateBuffer(byteSize()); }
    void setBuffer(const uint8_t* bytes, int size);
    void setBuffer(std::vector<uint8_t> bytes);
    void freeBuffer();

private:
    std::vector<uint8_t> m_buffer;
    bool m_loaded = false;
};
