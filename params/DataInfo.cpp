/*
 * Holds one memory image: its layout numbers and a byte buffer. The buffer counts as loaded once
 * any of the buffer setters runs, and stops counting after freeBuffer.
 */
#include "params/DataInfo.h"

#include "params/Convert.h"

TDataInfo::TDataInfo(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
}

int TDataInfo::startAddress() const
{
    return StrToIntDef(QString::fromLatin1(Address), 0);
}

int TDataInfo::byteSize() const
{
    return Record ? Length * RecordLength : Length;
}

void TDataInfo::allocateBuffer(int size, uint8_t fill)
{
    // A negative size gives an empty buffer that still counts as loaded.
    m_buffer.assign(size_t(std::max(size, 0)), fill);
    m_loaded = true;
}

void TDataInfo::setBuffer(const uint8_t* bytes, int size)
{
    m_buffer.assign(bytes, bytes + std::max(size, 0));
    m_loaded = true;
}

void TDataInfo::setBuffer(std::vector<uint8_t> bytes)
{
    m_buffer = std::move(bytes);
    m_loaded = true;
}

void TDataInfo::freeBuffer()
{
    m_buffer.clear();
    // This releases the memory and not only the contents.
    m_buffer.shrink_to_fit();
    m_loaded = false;
}
