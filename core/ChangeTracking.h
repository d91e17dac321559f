#pragma once
// Change tracking: the edited panel image (ParData) against its reference copy (ReferenceImage),
// turned into download items restricted to the areas that may be written to the panel.
//
// While collecting, ChangeList holds one line per parameter item of the area being examined:
// "AAAAAA=n" (six hexadecimal digits of the address, byte length) or "AAAAAA=bbbbbbbb" (bit
// mask, last character bit 0). Afterwards it holds the download items: "offset=count" (bytes
// sent as they are in ParData) or "offset=value,mask" (the bits of mask take those of value).

#include "core/DownloadItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class TData1;
class TDataInfo;
class TParameter;
class TParamMap;
struct ParamMapSet;
struct FormField;

// The marks shown on the form's controls: the marked boxes, and per grid its marked cells as
// (column, row), both from 1.
struct FormMarks {
    QSet<QString> boxes;
    QHash<QString, QSet<std::pair<int, int>>> cells;
    bool operator==(const FormMarks&) const = default;
};

// Adds the items of `parameter` that lie in [first, last] to `list`. Returns true when all the
// parameter's items have been walked (none lies after the gap), false when it continues after
// `last` or its bit mask is malformed (then `error` gets the message text).
bool AddParameterItems(int first, int last, const TParameter& parameter, QStringList& list, QString* error = nullptr);

// Adds the fixed bit fields of a panel form that lie in [first, last]: the version-10 form's for
// types 10 and 15, the version-6 form's otherwise.
void AddFixedBitFields(unsigned panelType, int first, int last, QStringList& list);

// Turns the item lines of one gap [first, last] into download items, appended to `items` in
// address order. Every bit of the gap that differs between `image` and `reference` is sent,
// whatever items share its byte; a changed whole-byte item goes whole (never past the gap), the
// bits of a byte's bit items go with their masks, and nothing of an unchanged item is sent.
void BuildDownloadItems(int first, int last, const QStringList& itemLines, const QByteArray& image,
                        const QByteArray& reference, TDownloadItems& items);

// Every parameter of a panel type's map, in map order: the widest walk, for tests and benchmarks.
// The program walks the hosted form's shown fields (FormFieldWalk.h), never this: the map's
// alternative layouts overlap.
QList<TParameter*> FieldsInMapOrder(const ParamMapSet& maps, unsigned panelType);

// Lets `image` hold `bytes` for the guard's lifetime: the image's own bytes wait in `bytes` and
// are put back (and `bytes` gets what the image then held) when the guard ends.
class ImageBufferSwap {
public:
    ImageBufferSwap(TDataInfo& image, QByteArray& bytes, bool active = true);
    ~ImageBufferSwap();
    ImageBufferSwap(const ImageBufferSwap&) = delete;
    ImageBufferSwap& operator=(const ImageBufferSwap&) = delete;

private:
    TDataInfo& m_image;
    QByteArray& m_bytes;
    bool m_active;
};

class TChangeTracker {
public:
    // `fields` are the shown parameter fields of the hosted form in walk order; `map` is the
    // hosted form's map (null: no form is hosted, nothing is collected).
    TChangeTracker(TData1& data, TParamMap* map, QList<TParameter*> fields);

    TDownloadItems Items;    // the download items of the last collection
    QStringList ChangeList;  // the same items in their text form
    QStringList HoleList;        // excluded ranges of mode 2
    bool Has2WRFModule = false;  // the version-10 form reports the 2WRF module
    QString LastMessage;         // the last malformed-mask message, empty when none

    // Mode 0: download items of all changes outside the version's download holes; mode 1: the
    // areas between the holes as offset=length (the 2WRF holes added unless keepHoles); mode 2:
    // as mode 0 with HoleList. True when ChangeList ends non-empty.
    bool CollectChanges(int mode, bool keepHoles = false);

    // Marks: an item is marked when its value read through the reference (ReferenceImage for
    // ParData, TempRef for Temp) differs from its value in the image. Item 0 counts as 1.
    bool ItemMarked(TParameter& parameter, int item);
    // Makes the item differ from its reference by complementing, in the reference, the item's bits
    // of its first byte.
    void MarkItem(const TParameter& parameter, int item);
    // The reference of the Temp image, Temp's length of zero bytes until set otherwise.
    QByteArray& TempRef();

    TData1& Data() const { return m_data; }

    // ChangeList with every byte count replaced by the Base64 text of those bytes of ParData.
    QString TemplateDataText() const;

    // The hosted form's own step that fills the scratch values of Temp from ParData (null: the
    // form has none).
    std::function<void(TData1&)> DeriveTemp;
    // Runs DeriveTemp over the reference: ParData's buffer replaced by ReferenceImage and Temp's
    // by TempRef, so that TempRef gets the scratch values of the reference; both are put back.
    void EvaluateReferenceTemp();
    // Rebuilds the packed panel bytes of the reference from the scratch values in TempRef, so
    // that marks on scratch values reach the bytes sent.
    void EncodeDerivedIntoReference();
    // Direction 1: the references become copies of the images and the marks of `walk`'s
    // controls (read from `marks`) are put into them. Direction 0: `marks` gets the marked items
    // of `walk`. Both end with CollectChanges(0) and return its result (marks exist); without a
    // hosted form (no map) false.
    bool SyncMarks(int direction, const QList<FormField>& walk, FormMarks& marks);

private:
    struct Gap {
        int first, last;
    };
    // What the gaps depend on; they are parsed again only when it changes.
    struct GapKey {
        unsigned type;
        QString version;
        bool usEdition;
        bool fromHoleList;
        QStringList holeList;
        bool with2WRF;
        int length;
        bool operator==(const GapKey&) const = default;
    };
    const QList<Gap>& gapsFor(int mode, bool keepHoles, int length);
    QStringList holesFor(int mode, bool keepHoles) const;
    void collectGap(int first, int last, QList<TParameter*>& pending, TDownloadItems& items);

    TData1& m_data;
    TParamMap* m_map;
    QList<TParameter*> m_fields;
    QByteArray* referenceOf(const TDataInfo* image);
    std::optional<GapKey> m_gapKey;
    std::optional<QByteArray> m_tempRef;
    QList<Gap> m_gaps;
};
