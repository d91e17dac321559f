/*
 * Compares the edited parameter image with its reference copy and turns the differences into
 * download items that stay inside the gaps between download holes. CollectChanges gets the gaps
 * from gapsFor, which parses the holes again only when its GapKey changes. It skips unchanged gaps
 * and hands each changed gap to collectGap. collectGap fills ChangeList with item lines from the
 * fixed bit fields and the pending parameters, and BuildDownloadItems converts those lines into
 * Run and Bits items. Marks work through the references: MarkItem complements reference bits so
 * that ItemMarked sees a difference. SyncMarks drives both directions, and
 * EncodeDerivedIntoReference packs Temp's scratch values back into the reference bytes.
 */
#include "core/ChangeTracking.h"

#include "core/Base64.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "params/ParamMaps.h"
#include "params/PanelTypes.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Zero-padded, upper-case, six hex digits: address 88 gives "000058", so text sorting of lines
// matches address order.
QString hexAddress(int address) { return QStringLiteral("%1").arg(address, 6, 16, QChar(u'0')).toUpper(); }

// Sets the line "name=value": the first line of that name takes the value, else a line is added.
void setValue(QStringList& list, const QString& name, const QString& value)
{
    // The prefix includes "=", so only a line for exactly this name matches.
    const QString prefix = name + u'=';
    for (QString& line : list) {
        if (line.startsWith(prefix)) {
            line = prefix + value;
            return;
        }
    }
    list << prefix + value;
}

// One fixed field of a panel form: an address with either an 8-character bit mask or a decimal
// byte length.
struct FixedField {
    int address;
    const char* mask;  // 8 characters, or a decimal length
};

constexpr FixedField kFixedV6[] = {{88, "00001111"}, {88, "11110000"}, {89, "11110000"}, {93, "00000001"},
                                   {93, "00000010"}, {93, "00000100"}, {4090, "00000001"}, {4090, "00000010"},
                                   {4090, "00000100"}, {4090, "00001000"}};
constexpr FixedField kFixedV10[] = {{272, "00001111"}, {272, "11110000"}, {273, "11110000"}, {780, "00000001"},
                                    {780, "00000010"}, {780, "00000100"}, {792, "2"}, {845, "00000111"},
                                    {846, "00111000"}, {3408, "00111000"}};

// Panel types that use the version-10 tables and rules; every other type uses the version-6 ones.
bool isVersion10Form(unsigned type) { return type == ptWLe10 || type == ptWLe15; }

} // namespace

// Items run from 1 to ItemCount. Items before the gap are skipped, and the first item found past
// the gap ends the walk with false, which keeps the parameter pending for a later gap.
bool AddParameterItems(int first, int last, const TParameter& parameter, QStringList& list, QString* error)
{
    // An ItemCount of 0 is walked as a single item.
    const int count = std::max(1, int(parameter.ItemCount));
    for (int item = 1; item <= count; ++item) {
        QByteArray mask;
        const int address = parameter.GetAddress(item, mask);
        if (address < first) continue;
        if (address > last) return false;
        // Whole-byte items are recorded as the byte length; setValue keeps one line per address,
        // so a later whole-byte item at the same address overwrites the length.
        if (mask.isEmpty() || mask == "11111111") {
            setValue(list, hexAddress(address), QString::number(parameter.GetByteLength()));
        } else if (mask.size() == 8) {
            // A bit item is added only when that exact address and mask line is not already
            // present; different masks at one address give separate lines.
            const QString line = hexAddress(address) + u'=' + QString::fromLatin1(mask);
            if (!list.contains(line)) list << line;
        } else {
            // The error stops the walk for this gap; collectGap copies the message into
            // LastMessage.
            if (error) *error = parameter.objectName() + QStringLiteral(" BoolinMask Length is not 8.");
            return false;
        }
    }
    return true;
}

void AddFixedBitFields(unsigned panelType, int first, int last, QStringList& list)
{
    const bool v10 = isVersion10Form(panelType);
    const FixedField* begin = v10 ? std::begin(kFixedV10) : std::begin(kFixedV6);
    const FixedField* end = v10 ? std::end(kFixedV10) : std::end(kFixedV6);
    // Entries outside [first, last] are ignored; 8-character masks become bit lines, and anything
    // else (such as "2") becomes a whole-byte length line.
    for (const FixedField* f = begin; f != end; ++f) {
        if (f->address < first || f->address > last) continue;
        const QString value = QString::fromLatin1(f->mask);
        if (value.size() == 8) {
            const QString line = hexAddress(f->address) + u'=' + value;
            if (!list.contains(line)) list << line;
        } else {
            setValue(list, hexAddress(f->address), value);
        }
    }
}

namespace {

// The item lines of one gap read into what each byte of the gap carries.
struct GapItems {
    std::vector<uint8_t> run;       // 1: the byte belongs to a changed whole-byte item
    std::vector<uint8_t> bitItems;  // the union of the bit items' masks at the byte
    std::vector<uint8_t> sentBits;  // the masks of the bit items with a changed bit
};

} // namespace

void BuildDownloadItems(int first, int last, const QStringList& itemLines, const QByteArray& image,
                        const QByteArray& reference, TDownloadItems& items)
{
    // Clips the gap to the bytes that both buffers have: last 5000 with 4096-byte buffers becomes
    // 4095, and a negative first becomes 0.
    last = std::min(last, int(std::min(image.size(), reference.size())) - 1);
    first = std::max(first, 0);
    if (last < first) return;
    const int length = last - first + 1;
    const auto byteAt = [](const QByteArray& bytes, int offset) { return uint8_t(bytes[offset]); };
    // The XOR gives the bits that differ between image and reference at an absolute offset.
    const auto changedBits = [&](int offset) { return uint8_t(byteAt(image, offset) ^ byteAt(reference, offset)); };

    // All three vectors are indexed by offset minus first.
    GapItems gap{std::vector<uint8_t>(length), std::vector<uint8_t>(length), std::vector<uint8_t>(length)};
    for (const QString& line : itemLines) {
        const int eq = line.indexOf(u'=');
        const QString value = line.mid(eq + 1);
        // Lines without "=" or with an empty value are skipped.
        if (eq < 0 || value.isEmpty()) continue;
        // The address part is read as hexadecimal.
        const int a = line.left(eq).toInt(nullptr, 16);
        // A value of exactly eight 0/1 characters is a bit mask; anything else is a decimal byte
        // length.
        const bool bitItem = value.size() == 8 && value.count(u'0') + value.count(u'1') == 8;
        if (bitItem) {
            if (a < first || a > last) continue;
            // The last character is bit 0, so "00001111" gives 0x0F.
            const uint8_t mask = uint8_t(value.toUInt(nullptr, 2));
            gap.bitItems[a - first] |= mask;
            // When any bit under the mask changed, the whole mask is sent, including that item's
            // unchanged bits.
            if (changedBits(a) & mask) gap.sentBits[a - first] |= mask;
            continue;
        }
        // A whole-byte item is sent whole when any of its bytes differ, but never past the gap:
        // the bytes after it belong to an area the panel keeps.
        const int from = std::max(a, first), to = std::min(a + value.toInt(), last + 1);
        if (to <= from || std::memcmp(image.constData() + from, reference.constData() + from, size_t(to - from)) == 0)
            continue;
        // Overlapping or adjacent whole-byte items just set the same flags, and they merge in the
        // loop below.
        std::fill(gap.run.begin() + (from - first), gap.run.begin() + (to - first), uint8_t(1));
    }

    // Every changed bit of the gap is sent, whatever items share its byte: a run takes its bytes
    // whole (adjacent changed items merge into one run), a byte of bit items sends the masks of
    // its changed items together with every other changed bit of the byte, and any other changed
    // byte sends its changed bits. Nothing of an unchanged item is sent.
    for (int i = 0; i < length;) {
        const int offset = first + i;
        if (gap.run[i]) {
            int end = i;
            while (end < length && gap.run[end]) ++end;
            items << TDownloadItem::Run(offset, end - i);
            i = end;
            continue;
        }
        const uint8_t changed = changedBits(offset);
        // Example: bit items cover 0x0F, one of them changed (sentBits 0x0F), and the XOR is 0x21;
        // the mask is 0x0F | (0x21 & 0xF0) = 0x2F.
        const uint8_t mask = uint8_t(gap.sentBits[i] | (changed & ~gap.bitItems[i]));
        // The value is the whole image byte; only the bits under the mask are meant to be taken.
        if (mask) items << TDownloadItem::Bits(offset, byteAt(image, offset), mask);
        ++i;
    }
}

QList<TParameter*> FieldsInMapOrder(const ParamMapSet& maps, unsigned panelType)
{
    return maps.forType(panelType).Rows();
}

TChangeTracker::TChangeTracker(TData1& data, TParamMap* map, QList<TParameter*> fields)
    : m_data(data), m_map(map), m_fields(std::move(fields))
{
}

// Mode 2 uses HoleList as given. Other modes use the version's ranges, and mode 1 without
// keepHoles on a version-10 form with the 2WRF module also adds the 2WRF range, then sorts the
// list as text.
QStringList TChangeTracker::holesFor(int mode, bool keepHoles) const
{
    if (mode == 2) return HoleList;
    QStringList holes = m_data.RangesFor(m_data.PanelVersion, 1);
    if (mode == 1 && !keepHoles && Has2WRFModule && isVersion10Form(m_data.PanelType) && !holes.isEmpty()) {
        holes << m_data.PelZ2WRFHoles->Range;
        holes.sort();
    }
    return holes;
}

const QList<TChangeTracker::Gap>& TChangeTracker::gapsFor(int mode, bool keepHoles, int length)
{
    // HoleList enters the key only in mode 2, so editing it does not invalidate the gaps of other
    // modes.
    const GapKey key{m_data.PanelType, m_data.PanelVersion, USEdition, mode == 2, mode == 2 ? HoleList : QStringList{},
                     mode == 1 && !keepHoles && Has2WRFModule, length};
    // A cache hit returns the same list without parsing.
    if (m_gapKey && *m_gapKey == key) return m_gaps;
    m_gapKey = key;
    m_gaps.clear();
    QStringList holes = holesFor(mode, keepHoles);
    // No holes at all gives no gaps, and CollectChanges then returns false without touching Items.
    if (holes.isEmpty()) return m_gaps;
    // A closing hole at length makes the last gap end at length - 1.
    holes << QStringLiteral("%1-%1").arg(length);
    int start = 0;
    // Example: holes "100-199" and "300-399" with length 1000 give the gaps [0,99], [200,299] and
    // [400,999].
    for (const QString& hole : holes) {
        if (start >= length) break;
        const std::optional<std::pair<int, int>> area = AreaOf(hole);
        // Holes that AreaOf cannot read are ignored.
        if (!area) continue;
        const auto [first, last] = *area;
        const int gapLast = std::min(first - 1, length - 1);
        if (gapLast >= start) m_gaps.append({start, gapLast});
        // Never back into a hole already passed, even when holes overlap.
        start = std::max(start, last + 1);
    }
    if (m_gaps.isEmpty()) m_gaps.append({length, length - 1});  // holes but no area: not "no holes"
    return m_gaps;
}

bool TChangeTracker::CollectChanges(int mode, bool keepHoles)
{
    // Without a map or a ParData buffer, Items and ChangeList stay as they were.
    if (!m_map || !m_data.ParData->hasBuffer()) return false;
    const int length = m_data.ParData->bufferSize();
    const QList<Gap>& gaps = gapsFor(mode, keepHoles, length);
    if (gaps.isEmpty()) return false;
    // Mode 1 lists the gap areas themselves as runs, with no comparison against the reference.
    if (mode == 1) {
        Items.clear();
        for (const Gap& gap : gaps)
            if (gap.last >= gap.first) Items << TDownloadItem::Run(gap.first, gap.last - gap.first + 1);
        ChangeList = LinesOf(Items);
        return !Items.isEmpty();
    }
    const char* image = reinterpret_cast<const char*>(m_data.ParData->Buffer());
    const QByteArray& reference = m_data.ReferenceImage;
    // Shared by all gaps, so a parameter that is finished in one gap is not walked again in later
    // ones.
    std::optional<QList<TParameter*>> pending;  // the fields not yet used, made at the first change
    TDownloadItems items;
    LastMessage.clear();
    for (const Gap& gap : gaps) {
        const int count = gap.last - gap.first + 1;
        if (count <= 0) continue;
        // When the reference is too short for the gap, the gap is treated as changed.
        const bool same = gap.last < reference.size()
            && std::memcmp(image + gap.first, reference.constData() + gap.first, count) == 0;
        if (same) continue;
        if (!pending) pending = m_fields;
        collectGap(gap.first, gap.last, *pending, items);
    }
    // Items is replaced even when no gap changed, so an unchanged image leaves Items empty and
    // returns false.
    Items = std::move(items);
    ChangeList = LinesOf(Items);
    return !Items.isEmpty();
}

void TChangeTracker::collectGap(int first, int last, QList<TParameter*>& pending, TDownloadItems& items)
{
    // ChangeList serves as scratch for one gap's item lines and is cleared for each gap;
    // CollectChanges rewrites it from Items afterwards.
    ChangeList.clear();
    AddFixedBitFields(m_data.PanelType, first, last, ChangeList);
    // When a fixed field lies in this gap, RegDType takes RNZone's address before the walk, so its
    // items are listed at that address.
    if (!ChangeList.isEmpty()) {
        TParameter* regDType = m_map->Param(QStringLiteral("RegDType"));
        TParameter* rnZone = m_map->Param(QStringLiteral("RNZone"));
        if (regDType && rnZone) regDType->Address = rnZone->Address;
    }
    for (auto it = pending.begin(); it != pending.end();) {
        TParameter* parameter = *it;
        // Parameters of another image (such as Temp) are dropped from pending for good.
        if (parameter->DataInfo != m_data.ParData) {
            it = pending.erase(it);
            continue;
        }
        QString message;
        const bool done = AddParameterItems(first, last, *parameter, ChangeList, &message);
        // A malformed mask ends the walk for this gap; the bad parameter is not erased, so it
        // reports again in later gaps.
        if (!message.isEmpty()) {
            LastMessage = message;
            break;
        }
        it = done ? pending.erase(it) : it + 1;
    }
    ChangeList.sort();
    // fromRawData wraps ParData's buffer without copying, so the buffer must stay unchanged during
    // BuildDownloadItems.
    const QByteArray image = QByteArray::fromRawData(reinterpret_cast<const char*>(m_data.ParData->Buffer()),
                                                     m_data.ParData->bufferSize());
    BuildDownloadItems(first, last, ChangeList, image, m_data.ReferenceImage, items);
}

QByteArray& TChangeTracker::TempRef()
{
    // Created lazily, zero-filled to Temp's byteSize, and then kept across calls.
    if (!m_tempRef) m_tempRef = QByteArray(m_data.Temp->byteSize(), '\0');
    return *m_tempRef;
}

QByteArray* TChangeTracker::referenceOf(const TDataInfo* image)
{
    // Only ParData and Temp have references; any other image, or null, gives null and the callers
    // do nothing.
    if (image && image == m_data.ParData) return &m_data.ReferenceImage;
    if (image && image == m_data.Temp) return &TempRef();
    return nullptr;
}

bool TChangeTracker::ItemMarked(TParameter& parameter, int item)
{
    TDataInfo* image = parameter.DataInfo;
    const QByteArray* reference = referenceOf(image);
    if (!reference || !image->hasBuffer()) return false;
    item = std::max(item, 1);
    const uint8_t* bytes = image->Buffer();
    // The image's own bytes are copied first because setBuffer replaces them; the value is read
    // through the reference and then the copy is restored.
    std::vector<uint8_t> own(bytes, bytes + image->bufferSize());
    image->setBuffer(reinterpret_cast<const uint8_t*>(reference->constData()), int(reference->size()));
    const int32_t before = parameter.GetIntValue(item);
    image->setBuffer(std::move(own));
    // The comparison goes through GetIntValue, so a byte difference that yields the same integer
    // value does not count as marked.
    return parameter.GetIntValue(item) != before;
}

void TChangeTracker::MarkItem(const TParameter& parameter, int item)
{
    QByteArray* reference = referenceOf(parameter.DataInfo);
    if (!reference || !parameter.DataInfo->hasBuffer()) return;
    QByteArray mask;
    const int address = parameter.GetAddress(item, mask);
    // Addresses outside the reference or the image are ignored.
    if (address < 0 || address >= reference->size() || address >= parameter.DataInfo->bufferSize()) return;
    // Masks that are not 8 characters affect the whole byte.
    const uint8_t bits = mask.size() == 8 ? uint8_t(QByteArray(mask).toUInt(nullptr, 2)) : 0xFF;
    const uint8_t image = parameter.DataInfo->Buffer()[address];
    uint8_t& ref = reinterpret_cast<uint8_t&>((*reference)[address]);
    // Example: image 0x05, bits 0x0F, reference 0xA3 gives (0xA3 & 0xF0) | (0xFA & 0x0F) = 0xAA,
    // so every bit under the mask now differs from the image.
    ref = uint8_t((ref & ~bits) | (~image & bits));
}

QString TChangeTracker::TemplateDataText() const
{
    const QByteArrayView image(m_data.ParData->Buffer(), m_data.ParData->bufferSize());
    QStringList lines;
    for (const TDownloadItem& item : Items) {
        if (!item.IsRun()) {
            lines << item.Line();
            continue;
        }
        // Clamping keeps Base64Encode from throwing: a run at 4090 of 10 bytes in a 4096-byte
        // image encodes 6 bytes.
        const qsizetype from = std::clamp<qsizetype>(item.Offset, 0, image.size());
        const qsizetype n = std::clamp<qsizetype>(item.Count, 0, image.size() - from);
        lines << QString::number(item.Offset) + u'=' + QString::fromLatin1(Base64Encode(image, from, n, false));
    }
    return lines.join(u'\n');
}

namespace {

// A packed value shown as separate scratch values in Temp: `groups` bytes from the row's address
// on, each holding `width` bits at bit `shift`, the first byte giving the least significant group.
struct DerivedField {
    // Whether the entry applies to the version-10 form or to the version-6 form.
    bool version10;
    // Name of the map row whose Temp address holds the groups.
    const char* row;
    int groups, width, shift;
    enum Target { Bytes, LowNibble, LowBits93, CCont88, Minutes792 } target;
    int address = 0;  // Bytes: the first of the little-endian bytes written; LowNibble: the byte
    // Number of little-endian bytes written for Bytes targets.
    int bytes = 1;
    bool only2WRF = false;  // only with the 2WRF module
};

// EncodeDerivedIntoReference applies only the entries that match the form version and, for
// only2WRF entries, the module.
constexpr DerivedField kDerived[] = {
    {false, "CoCCont", 3, 1, 0, DerivedField::LowBits93},
    {false, "CoCCont", 3, 4, 3, DerivedField::CCont88},
    {false, "DeKFType", 8, 1, 1, DerivedField::Bytes, 1552},
    {false, "DeSKType", 16, 1, 2, DerivedField::Bytes, 1550, 2},
    {false, "CoEvGO1", 8, 1, 4, DerivedField::Bytes, 97},
    {false, "CoEvGO1", 8, 1, 3, DerivedField::Bytes, 1555},
    {false, "CoEvGO1", 4, 1, 5, DerivedField::LowNibble, 4090},
    {true, "DeKFType", 19, 1, 1, DerivedField::Bytes, 706, 3},
    {true, "DeSKType", 16, 1, 2, DerivedField::Bytes, 704, 2},
    {true, "CoEvGO1", 8, 1, 4, DerivedField::Bytes, 788},
    {true, "CoEvGO1", 8, 1, 3, DerivedField::Bytes, 790},
    {true, "CoEvGO9", 8, 1, 7, DerivedField::Bytes, 794},
    {true, "CoEvGO9", 8, 1, 6, DerivedField::Bytes, 796},
    {true, "CoSDC_TOutM", 2, 8, 0, DerivedField::Minutes792},
    {true, "SyKPSpkVol", 4, 2, 6, DerivedField::Bytes, 688, 1, true},
};

} // namespace

namespace {
// Exchanges the image's buffer contents with `other`; the image's bytes are copied out before
// setBuffer replaces them.
void swapBuffer(TDataInfo& image, QByteArray& other)
{
    QByteArray own(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    image.setBuffer(reinterpret_cast<const uint8_t*>(other.constData()), int(other.size()));
    other = std::move(own);
}
} // namespace

// With active false, the guard does nothing in either its constructor or its destructor.
ImageBufferSwap::ImageBufferSwap(TDataInfo& image, QByteArray& bytes, bool active)
    : m_image(image), m_bytes(bytes), m_active(active)
{
    if (m_active) swapBuffer(m_image, m_bytes);
}

ImageBufferSwap::~ImageBufferSwap()
{
    if (m_active) swapBuffer(m_image, m_bytes);
}

void TChangeTracker::EvaluateReferenceTemp()
{
    // Needs DeriveTemp and both buffers, and a reference of exactly ParData's size.
    if (!DeriveTemp || !m_data.ParData->hasBuffer() || !m_data.Temp->hasBuffer()) return;
    if (m_data.ReferenceImage.size() != m_data.ParData->bufferSize()) return;
    QByteArray& tempRef = TempRef();
    // A TempRef of the wrong size is reset to zeros of Temp's size.
    if (tempRef.size() != m_data.Temp->bufferSize()) tempRef = QByteArray(m_data.Temp->bufferSize(), '\0');
    const ImageBufferSwap parData(*m_data.ParData, m_data.ReferenceImage);
    // The guards end in reverse order, so Temp is restored first; TempRef then holds what
    // DeriveTemp wrote, and ReferenceImage gets back whatever ParData held.
    const ImageBufferSwap temp(*m_data.Temp, tempRef);
    DeriveTemp(m_data);
}

void TChangeTracker::EncodeDerivedIntoReference()
{
    if (!m_map) return;
    const bool v10 = isVersion10Form(m_data.PanelType);
    const QByteArray& temp = TempRef();
    QByteArray& ref = m_data.ReferenceImage;
    // Bits in keep survive from the reference and the rest come from value; addresses outside the
    // reference are ignored.
    auto setByte = [&](int address, unsigned value, unsigned keep = 0) {
        if (address >= 0 && address < ref.size()) ref[address] = char((uint8_t(ref[address]) & keep) | (value & ~keep & 0xFF));
    };
    for (const DerivedField& f : kDerived) {
        if (f.version10 != v10) continue;
        if (f.only2WRF && !Has2WRFModule) continue;
        const TParameter* row = m_map->Param(QLatin1String(f.row));
        // Only rows that live in Temp are read, and the groups must fit in TempRef.
        if (!row || row->DataInfo != m_data.Temp) continue;
        const int a = row->Address;
        if (a < 0 || a + f.groups > temp.size()) continue;
        uint32_t v = 0;
        for (int i = 0; i < f.groups; ++i)
            v |= ((uint8_t(temp[a + i]) >> f.shift) & ((1u << f.width) - 1)) << (i * f.width);
        switch (f.target) {
        case DerivedField::Bytes:
            // Low byte first: DeSKType's 16 bits go to 1550 and 1551.
            for (int i = 0; i < f.bytes; ++i) setByte(f.address + i, v >> (8 * i));
            break;
        // The low nibble comes from v and the high nibble is kept.
        case DerivedField::LowNibble: setByte(f.address, v, 0xF0); break;
        // Only the low three bits of byte 93 are replaced.
        case DerivedField::LowBits93: setByte(93, v, 0xF8); break;
        case DerivedField::CCont88:
            // Account 1 in the high nibble of 88, account 2 in its low nibble, account 3 in the
            // high nibble of 89: as the scratch values are spread from them.
            setByte(88, ((v >> 4) & 0x0F) | ((v << 4) & 0xF0));
            // The low nibble of 89 is kept.
            setByte(89, (v >> 8) << 4, 0x0F);
            break;
        case DerivedField::Minutes792: {
            // The first byte counts 60 each: 2 and 15 give 135, stored low byte first at 792 and
            // 793.
            const unsigned total = uint8_t(temp[a]) * 60u + uint8_t(temp[a + 1]);
            setByte(792, total);
            setByte(793, total >> 8);
            break;
        }
        }
    }
}

bool TChangeTracker::SyncMarks(int direction, const QList<FormField>& walk, FormMarks& marks)
{
    if (!m_map) return false;
    // Makes sure m_tempRef exists before it is dereferenced below.
    TempRef();
    if (direction == 1) {
        // Direction 1 discards the old references, so the only marks afterwards are the ones put
        // in from `marks`.
        m_data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(m_data.ParData->Buffer()), m_data.ParData->bufferSize());
        if (m_data.Temp->hasBuffer())
            *m_tempRef = QByteArray(reinterpret_cast<const char*>(m_data.Temp->Buffer()), m_data.Temp->bufferSize());
    } else {
        // Any direction other than 1 clears `marks`, but only direction 0 reads marks back.
        marks = {};
    }
    for (const FormField& field : walk) {
        // A box uses item 1 of its first parameter.
        if (!field.grid) {
            TParameter* parameter = field.parameters.value(0);
            if (!parameter) continue;
            if (direction == 1 && marks.boxes.contains(field.control)) MarkItem(*parameter, 1);
            if (direction == 0 && ItemMarked(*parameter, 1)) marks.boxes.insert(field.control);
            continue;
        }
        const QSet<std::pair<int, int>> shown = marks.cells.value(field.control);
        QSet<std::pair<int, int>> found;
        for (int col = 1; col <= field.parameters.size(); ++col) {
            TParameter& parameter = *field.parameters[col - 1];
            // Rows stop at the grid's row count or at the parameter's item count, whichever is
            // smaller.
            const int rows = std::min(field.rows, std::max(1, int(parameter.ItemCount)));
            for (int row = 1; row <= rows; ++row) {
                if (direction == 1 && shown.contains({col, row})) MarkItem(parameter, row);
                if (direction == 0 && ItemMarked(parameter, row)) found.insert({col, row});
            }
        }
        // Grids with no marked cell get no entry.
        if (!found.isEmpty()) marks.cells.insert(field.control, found);
    }
    // Runs in both directions before collecting, so marks on scratch values show up in the packed
    // reference bytes.
    EncodeDerivedIntoReference();
    return CollectChanges(0);
}
