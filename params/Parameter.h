#pragma once
// TParameter: one configurable item of a panel (or a table of like items) over a memory image,
// with the conversion between its stored bits and the text a user sees.
//
// Two choices this implementation makes where the behaviour is open:
// - Writing an empty text to a one-character string parameter without a value list writes
//   nothing: the byte keeps its value (the image still counts as modified).
// - Every byte access is checked against the image's buffer: a byte outside it (or any byte of
//   an image without buffer) reads as 0 and is not written. Item numbers themselves are not
//   checked; they only matter through the addresses they give.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDataInfo;

enum TDataType : int32_t { dtString = 0, dtInteger = 1, dtMBInt = 2, dtCheckBox = 3 };
enum TCharLength : int32_t { cl4Bits = 0, cl8Bits = 1 };

// Code page of string parameters: 0 = the program's ANSI code page, otherwise a Windows code
// page number (1252, 1255, 1251, 20936). Set from the panel's display language, on the interface
// thread, which alone converts parameter texts.
extern int ParamCodePage;

class TParameter : public QObject {
    Q_OBJECT
public:
    explicit TParameter(QObject* owner = nullptr, const QString& name = {});
    ~TParameter() override;

    // ---- Published settings, in their declaration order.
    TParameter* NextColParam = nullptr;
    TParameter* LookUpGet = nullptr;
    const QStringList& LookUpList() const { return m_lookUpList; }
    const QStringList& CharConvert() const { return m_charConvert; }
    QStringList Range;
    QString ParamName;
    const QByteArray& BoolinMask() const { return m_boolinMask; }
    void SetBoolinMask(const QByteArray& mask);
    int32_t Address = 0;
    int32_t MaxLength = 0;
    int32_t MaxValue = 0;
    int32_t MinValue = 0;
    int32_t MinLength = 0;
    int32_t ItemCount = 1;
    int32_t ItemOffset = 0;
    int32_t Increment = 0;
    bool LookUpVar = false;
    TDataInfo* DataInfo = nullptr;
    TDataType DataType = dtString;
    TCharLength CharLength = cl8Bits;
    int32_t Tag = 0;

    // ---- Run-time state.
    int32_t LookUpIndex = -1;  // line of the effective list last read; set before writing a lookup
    int32_t LastValue = 0;     // raw value of the last read

    // ---- Operations (item numbers are 1-based).
    // Mode 'R' reads item i as display text, 'W' writes `text` into item i, any other mode reads
    // only the raw value into LastValue. Raises EConvertError for a non-numeric integer or
    // non-hexadecimal multi-byte text.
    void UpdValues(QString& text, int item, char mode);
    int32_t GetIntValue(int item);
    int32_t GetAddress(int item, QByteArray& mask) const;
    int32_t GetByteLength() const;

    const QStringList& GetLookUpList() const;
    int32_t GetLookUpValue(int line) const;
    QString GetLookUpName(int line) const;
    int32_t GetLookUpValByName(const QString& name) const;
    int32_t FindLookUpValue(int32_t value) const;
    QString ValName(const QStringList& list, int32_t value);

    void SetLookUpList(const QStringList& lines);
    void SetCharConvert(const QStringList& lines);
    void SetRange(const QStringList& lines) { Range = lines; }
    void SetConvTbls();

    // The conversion tables; null until CharConvert has been set with lines.
    const uint8_t* EncodeTable() const { return m_encode ? m_encode->data() : nullptr; }
    const uint8_t* DecodeTable() const { return m_decode ? m_decode->data() : nullptr; }

    // A value-list line split at its last '='.
    struct LookupLine {
        QString name;
        int32_t value = -1;
        bool numeric = false;  // the text after '=' is a number
        bool hasName = false;  // at least one character stands before '='
    };

private:
    using Table = std::array<uint8_t, 256>;

    const std::vector<LookupLine>& effectiveLines() const;
    void locate(int item, int& address, uint8_t& mask) const;
    int mbIntBytes() const { return (MaxLength + 1) / 2; }
    uint8_t byteAt(int address) const;
    void putByte(int address, uint8_t value);
    QString readString(int address) const;
    void writeString(const QString& text, int address);
    void writeMBInt(const QString& text, int address);
    void writeInteger(const QString& text, int address, uint8_t mask, uint8_t unit, uint8_t rest);

    QStringList m_lookUpList;
    std::vector<LookupLine> m_lookupLines;
    QStringList m_charConvert;
    QByteArray m_boolinMask;
    int m_packedBits = 0;      // 1, 2 or 4 for packed items, else 0
    uint8_t m_fixedMask = 0xFF;
    std::unique_ptr<Table> m_encode;
    std::unique_ptr<Table> m_decode;
};
