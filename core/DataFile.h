#pragma once
// Exported data files (".srp"): one panel's parameter image with its identity memory, optionally
// its event log, a few texts and a six-character pass code.

#include "core/SaveFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

class TData1;

// The parts of a data file. Fields are numbered as in the file: 0 panel ID, 2 version,
// 4 "8", 5 identity memory, 6 "FALSE", 7 event log, 8 log upload time.
struct DataFileImage {
    bool legacy = false;
    int32_t panelType = 0;
    QByteArray passcode;
    QList<QByteArray> fields;
    QByteArray image;

    QByteArray field(int index) const { return fields.value(index); }
};

// A parsed data file, or nothing and the reason the bytes are not one (for example "Image of
// 4095 bytes, where type 10 takes 3168, 4090 or 4096").
struct ParsedDataFile : std::optional<DataFileImage> {
    QString refusal;
};

// Parses the bytes of a data file of either layout; nothing for any structural fault.
// Every length is checked against the bytes that are really there.
ParsedDataFile ParseDataFile(const QByteArray& bytes);
// Reads and parses the data file at `path`; a file longer than the data-file size limit is refused
// before it is read. Raises EFileError when the file cannot be read.
ParsedDataFile LoadDataFile(const QString& path);
// The bytes of a data file in the current layout (N = the number of fields, 7 or 9).
QByteArray BuildDataFile(const DataFileImage& file);

// MS-DOS file date-time: the date in the high 16 bits, the time (two-second steps) in the low.
uint32_t ToMsDosDateTime(const QDateTime& time);
QDateTime FromMsDosDateTime(uint32_t value);

enum class DataFileRead { Ok, WrongFormat, Cancelled, DoesNotFit };

// The outcome of ReadDataFile; `reason` says why a WrongFormat or DoesNotFit file was refused.
struct DataFileReadResult {
    DataFileRead status = DataFileRead::Ok;
    QString reason;
};

// What the window shows after a file was read.
struct DataFileInfo {
    QString panelId;          // field 0
    QString versionLabel;     // field 2, or the version of the device signature
    QByteArray passcode;      // remembered for a plain Save of the same file
    bool cp01Panel = false;   // the file's type is 11
};

// The version label of data of `version` whose identity memory is `names`: the version of the
// panel's own signature when the memory holds one (as after an upload), else `version`.
QString VersionLabelText(const QString& version, const QByteArray& names);

// Asked with the stored pass code before a file is accepted; true when the user gave it.
using PasscodeCheck = std::function<bool(const QByteArray& storedPasscode)>;

// Purpose 1 opens the file as the current data; purpose 2 reads its image and identity memory in
// place of the current ones for a comparison, when it fits the open data (same type, same
// version class). Nothing changes unless the status is Ok. Raises EFileError when the file
// cannot be read.
DataFileReadResult ReadDataFile(TData1& data, const QString& path, int purpose, const PasscodeCheck& askPasscode,
                          DataFileInfo* info = nullptr);

// The current data as a file: panel ID text, version, identity memory, and the log when it holds
// records (its upload time, or now when none is known).
// Raises EFileError when the panel ID or the version has characters the file's 8-bit code page
// cannot hold (TextNotForDataFile).
DataFileImage CurrentDataFile(const TData1& data, const QByteArray& passcode, const QString& panelId);
// Why `text` (the panel ID, the version) cannot be kept in a data file: the characters its 8-bit
// code page cannot hold, named with the page; empty when it can be kept.
QString TextNotForDataFile(const QString& what, const QString& text);

// Writes the current data. The old file is replaced only once the new one is completely
// written. `fromFile`: the data came from a file, which now matches the saved state (the
// reference image is renewed and the image counts as unmodified). Raises EFileError.
void WriteDataFile(TData1& data, const QString& path, const QByteArray& passcode, const QString& panelId,
                   bool fromFile);
