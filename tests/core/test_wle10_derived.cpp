/*
 * Checks the derived values of type 10 and 15 panels. SpreadDerived unpacks packed panel bytes
 * into scratch bytes whose bits the map rows read as item values. PackDerived and
 * PackEditedDerived write edited scratch bits back into the panel image. Each test builds a Panel
 * fixture with a data module, laid-out parameter maps and a state, filling the panel and scratch
 * images from a seeded generator so a seed always gives the same bytes. Further tests cover the
 * language class from panel byte 4078 and Names, the language and default-set lists, applying a
 * language to display rows and the code page, and the fixed user column texts.
 */
#include "core/WLe10Derived.h"

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Lists.h"
#include "params/PanelTypes.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

constexpr const char* kGen5 = "S5.02.06";     // type 10 with features 17 and 19
constexpr const char* kOldTen = "S3.04.07";   // type 10 before both

// A type 10/15 panel: a random 4096-byte image, a random scratch image and the laid-out maps.
struct Panel {
    // Members are constructed in declaration order, so owner exists before CreateParamMaps takes
    // its address. The maps are laid out for the type and version before any byte is drawn. Names
    // start as 1120 bytes of 0xFF, and the tests write only the bytes they need into them.
    Panel(unsigned type, const char* version, unsigned seed = 1)
        : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)), random(seed)
    {
        data.PanelType = type;
        data.PanelVersion = QLatin1String(version);
        LayOutParamWLe10(maps, type, data.PanelVersion);
        state.flags = WLe10Flags::For(data.PanelVersion, type);
        state.NewTimers = true;
        data.ParData->allocateBuffer(4096);
        data.Temp->allocateBuffer(100);
        data.Names->allocateBuffer(1120, 0xFF);
        for (int i = 0; i < 4096; ++i) par(i) = uint8_t(random());
        for (int i = 0; i < 100; ++i) temp(i) = uint8_t(random());
    }
    // ApplyLanguage sets the global ParamCodePage. Resetting it here lets each later Panel start
    // from the same code page.
    ~Panel() { ParamCodePage = 0; }
    uint8_t& par(int i) { return data.ParData->Buffer()[i]; }
    uint8_t& temp(int i) { return data.Temp->Buffer()[i]; }
    uint8_t& name(int i) { return data.Names->Buffer()[i]; }
    // Reads a little-endian value from the highest byte down. For example, 0x10 at 683 and 0x02 at
    // 684 give 0x0210, which is 528.
    int parValue(int address, int bytes)
    {
        int v = 0;
        for (int k = bytes - 1; k >= 0; --k) v = v << 8 | uint8_t(image()[address + k]);
        return v;
    }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096); }
    QByteArray scratch() const { return QByteArray(reinterpret_cast<const char*>(data.Temp->Buffer()), 100); }
    TParameter& row(const QString& name) const { return maps.wle10->Row(name); }
    // The time totals hold what their two scratch bytes can show (at most 255 x 60 + 59).
    void keepTotalsShowable()
    {
        for (int address : {683, 792}) {
            const int value = int(random() % (255 * 60 + 60));
            par(address) = uint8_t(value);
            par(address + 1) = uint8_t(value >> 8);
        }
    }

    TData1 data;
    QObject owner;
    ParamMapSet maps;
    WLe10State state;
    std::mt19937 random;
};

int bit(int value, int k) { return (value >> k) & 1; }

// The scratch bits a spread writes: byte -> mask.
std::map<int, uint8_t> spreadBits(bool lan, bool newTimers)
{
    std::map<int, uint8_t> bits;
    auto add = [&](int first, int last, uint8_t mask) {
        for (int b = first; b <= last; ++b) bits[b] |= mask;
    };
    add(3, 21, 0x02);   // keyfob types
    add(3, 18, 0x04);   // smart key types
    add(7, 14, 0x18);   // event group report flags 1..8
    add(7, 14, 0x20);   // keypad supervision
    add(7, lan ? 14 : 12, 0x40);  // module supervision
    add(15, 19, 0x38);  // special telephone interfaces
    add(15, 18, 0xC0);  // keypad speaker volumes
    add(22, 23, 0xFF);  // communication timeout
    if (newTimers) add(24, 25, 0xFF);  // no-motion time
    add(26, 53, 0x07);  // user partitions
    add(26, 61, 0x38);  // keyfob and smart key partitions
    add(26, 33, 0xC0);  // event group report flags 9 and 10
    return bits;
}

} // namespace

TEST(WLe10Derived, SpreadWritesOnlyTheScratchBitsOfItsRows)
{
    for (const bool lan : {true, false}) {
        for (const bool newTimers : {true, false}) {
            SCOPED_TRACE(testing::Message() << "LAN " << lan << ", new timers " << newTimers);
            // Two spreads of the same image over opposite scratch bytes: a bit that comes out the
            // same in both was written, any other kept its value.
            Panel a(ptWLe10, kGen5), b(ptWLe10, kGen5);
            for (Panel* p : {&a, &b}) {
                p->state.Show(QStringLiteral("LANPan"), lan);
                p->state.NewTimers = newTimers;
            }
            for (int i = 0; i < 100; ++i) b.temp(i) = uint8_t(~a.temp(i));
            const QByteArray beforeA = a.scratch();
            const QByteArray image = a.image();
            SpreadDerived(a.data, a.state);
            SpreadDerived(b.data, b.state);
            const auto expected = spreadBits(lan, newTimers);
            for (int i = 0; i < 100; ++i) {
                // A bit that comes out equal in a and b gives 0 under XOR, so the complement marks
                // it as written. The next check requires every other bit of a to keep its value
                // from before the spread.
                const uint8_t written = uint8_t(~(a.temp(i) ^ b.temp(i)));
                const auto it = expected.find(i);
                EXPECT_EQ(written, it == expected.end() ? 0 : it->second) << "scratch byte " << i;
                EXPECT_EQ(a.temp(i) & ~written, uint8_t(beforeA[i]) & ~written) << "scratch byte " << i;
            }
            EXPECT_EQ(a.image(), image);
        }
    }
}

// Each row's items are compared with the panel bits they come from, on a version with features 17
// and 19 and on one without. Keyfob types are the low 19 bits of a three-byte value at 706.
// Speaker volumes take two bits each from byte 688. Partitions take three bits per item, two items
// per byte: UserPart item 4 is bits 3 to 5 of byte 834.
TEST(WLe10Derived, SpreadValuesReadThroughTheirMapRows)
{
    for (const char* version : {kGen5, kOldTen}) {
        SCOPED_TRACE(version);
        Panel p(ptWLe10, version, 7);
        SpreadDerived(p.data, p.state);
        auto item = [&](const char* row, int i) { return p.row(QLatin1String(row)).GetIntValue(i); };

        const int keyfobs = p.parValue(706, 3), smartKeys = p.parValue(704, 2);
        for (int k = 0; k < 19; ++k) EXPECT_EQ(item("DeKFType", k + 1), bit(keyfobs, k)) << k;
        for (int k = 0; k < 16; ++k) EXPECT_EQ(item("DeSKType", k + 1), bit(smartKeys, k)) << k;
        // CoEvGO1, 2 and 8 show both flags of their group, the others the flag of byte 788.
        for (int k = 0; k < 8; ++k) {
            const QByteArray name = "CoEvGO" + QByteArray::number(k + 1);
            const int both = bit(p.par(788), k) << 1 | bit(p.par(790), k);
            EXPECT_EQ(item(name, 1), k == 0 || k == 1 || k == 7 ? both : bit(p.par(788), k)) << name.data();
        }
        EXPECT_EQ(item("CoEvGO9", 1), bit(p.par(794), 0) << 1 | bit(p.par(796), 0));
        EXPECT_EQ(item("CoEvGO10", 1), bit(p.par(794), 1));
        for (int k = 0; k < 8; ++k) EXPECT_EQ(item("FaKP_SV", k + 1), bit(p.par(4075), k)) << k;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(item("FaMod_SV", k + 1), bit(p.par(4076), k)) << k;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(item("SyKPSpkVol", k + 1), (p.par(688) >> 2 * k) & 3) << k;
        // The five interface items are 15 bits: bits 3 to 5 of 3408, then the low six bits of 3409
        // and of 3410, three bits per item.
        const int interfaces = (p.par(3408) >> 3 & 7) | (p.par(3409) & 0x3F) << 3 | (p.par(3410) & 0x3F) << 9;
        for (int k = 0; k < 5; ++k) EXPECT_EQ(item("CoSpTInterf", k + 1), (interfaces >> 3 * k) & 7) << k;
        // The totals are split into a remainder of 60 and a quotient capped at 255. A timeout of
        // 185 shows 5 and 3.
        const int timeout = p.parValue(792, 2), noMotion = p.parValue(683, 2);
        EXPECT_EQ(item("CoSDC_TOutS", 1), timeout % 60);
        EXPECT_EQ(item("CoSDC_TOutM", 1), std::min(timeout / 60, 255));
        EXPECT_EQ(item("GeNMTiOut_MM", 1), noMotion % 60);
        EXPECT_EQ(item("GeNMTiOut_HH", 1), std::min(noMotion / 60, 255));
        for (int i = 1; i <= 28; ++i)
            EXPECT_EQ(item("UserPart", i), (p.par(833 + (i - 1) / 2) >> 3 * ((i - 1) % 2)) & 7) << i;
        for (int i = 1; i <= 19; ++i)
            EXPECT_EQ(item("DeKFPart", i), (p.par(847 + (i - 1) / 2) >> 3 * ((i - 1) % 2)) & 7) << i;
        for (int i = 1; i <= 16; ++i)
            EXPECT_EQ(item("DeSKPart", i), (p.par(857 + (i - 1) / 2) >> 3 * ((i - 1) % 2)) & 7) << i;
    }
}

TEST(WLe10Derived, ModuleSupervisionWithoutLanShowsTheUpperSixBits)
{
    Panel p(ptWLe10, kGen5);
    p.state.Show(QStringLiteral("LANPan"), false);
    // Without a LAN, items 1 to 6 are bits 2 to 7 of byte 4076, here 0b101101. Flipping 0x40 of
    // scratch byte 7 clears module 1, which is bit 2, giving 0b10110010.
    p.par(4076) = 0b10110110;
    SpreadDerived(p.data, p.state);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(p.row(QStringLiteral("FaMod_SV")).GetIntValue(k + 1), bit(0b101101, k)) << k;
    // An edit of the first module keeps the two lowest bits.
    p.temp(7) ^= 0x40;
    ASSERT_TRUE(PackDerived(QStringLiteral("FaMod_SV"), p.data, p.state));
    EXPECT_EQ(p.par(4076), 0b10110010);
}

// Per packed row: the panel bytes it may write and how many of its items a spread fills.
struct PackedRow {
    const char* row;
    std::vector<int> bytes;
    int items;
};

// Inclusive at both ends: span(833, 846) gives 14 bytes, enough for the 28 three-bit user
// partitions.
static std::vector<int> span(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

static const PackedRow kPackedRows[] = {
    {"DeKFType", {706, 707, 708}, 19},
    {"DeSKType", {704, 705}, 16},
    {"CoEvGO1", {788, 790}, 1},
    {"CoEvGO5", {788, 790}, 1},
    {"CoEvGO8", {788, 790}, 1},
    {"CoEvGO9", {794, 796}, 1},
    {"CoEvGO10", {794, 796}, 1},
    {"FaKP_SV", {4075}, 8},
    {"FaMod_SV", {4076}, 8},
    {"CoSpTInterf", {3408, 3409, 3410}, 5},
    {"SyKPSpkVol", {688}, 4},
    {"UserPart", span(833, 846), 28},
    {"DeKFPart", span(847, 856), 19},
    {"DeSKPart", span(857, 864), 16},
    {"CoSDC_TOutM", {792, 793}, 1},
    {"CoSDC_TOutS", {792, 793}, 1},
    {"GeNMTiOut_HH", {683, 684}, 1},
    {"GeNMTiOut_MM", {683, 684}, 1},
};

TEST(WLe10Derived, PackOfAnUneditedSpreadGivesBackThePanelBytes)
{
    // Every row listed here must be one of DerivedRows, so the byte limits checked later cover
    // real rows.
    for (const PackedRow& c : kPackedRows) EXPECT_TRUE(DerivedRows().contains(QLatin1String(c.row))) << c.row;
    for (const QString& row : DerivedRows()) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            for (const bool lan : {true, false}) {
                SCOPED_TRACE(testing::Message() << row.toStdString() << ", seed " << seed << ", LAN " << lan);
                // Odd seeds use type 10 and even seeds type 15. Seeds 1, 2, 5 and 6 use S5.02.06,
                // and the others S1.06.00.
                Panel p(seed % 2 ? ptWLe10 : ptWLe15, seed % 4 < 2 ? kGen5 : "S1.06.00", seed);
                p.state.Show(QStringLiteral("LANPan"), lan);
                p.keepTotalsShowable();
                SpreadDerived(p.data, p.state);
                QByteArray expected = p.image();
                // The keyfob types are 19 bits of a 24-bit value; the five above are always 0.
                if (row == u"DeKFType") expected[708] = char(expected[708] & 0x07);
                p.data.ParData->Modified = false;
                // Packing right after a spread must give back the image and still set Modified.
                // The totals are kept showable so the 255 cap does not alter them.
                ASSERT_TRUE(PackDerived(row, p.data, p.state));
                EXPECT_TRUE(p.data.ParData->Modified);
                EXPECT_EQ(p.image(), expected);
            }
        }
    }
}

TEST(WLe10Derived, PackWritesTheEditedScratchBitsIntoItsOwnBytesOnly)
{
    for (const PackedRow& c : kPackedRows) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << c.row << ", seed " << seed);
            Panel p(ptWLe10, kGen5, seed);
            SpreadDerived(p.data, p.state);
            // Any edit of the scratch image: fresh random bytes, the time halves in their ranges.
            for (int i = 0; i < 100; ++i) p.temp(i) = uint8_t(p.random());
            // Scratch bytes 23 and 25 are the remainder halves of the two totals. Keeping them
            // below 60 makes the edit representable.
            p.temp(23) %= 60;
            p.temp(25) %= 60;
            TParameter& row = p.row(QLatin1String(c.row));
            std::vector<int> edited;
            // The values are read before the pack, so they record the edit as the scratch shows
            // it. The spread after the pack must show the same values.
            for (int item = 1; item <= c.items; ++item) edited.push_back(row.GetIntValue(item));
            const QByteArray before = p.image();

            ASSERT_TRUE(PackDerived(QLatin1String(c.row), p.data, p.state));
            const std::set<int> own(c.bytes.begin(), c.bytes.end());
            for (int i = 0; i < 4096; ++i)
                if (!own.count(i)) {
                    ASSERT_EQ(p.par(i), uint8_t(before[i])) << "panel byte " << i;
                }
            // Spreading the packed bytes again shows the edit unchanged.
            SpreadDerived(p.data, p.state);
            for (int item = 1; item <= c.items; ++item)
                EXPECT_EQ(row.GetIntValue(item), edited[size_t(item - 1)]) << "item " << item;
        }
    }
}

// Before a download only what was edited is packed: random panel bytes (totals beyond what their
// scratch shows, bits above the keyfobs) stay as the panel has them.
TEST(WLe10Derived, PackingTheEditedRowsLeavesUneditedPanelBytesAlone)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Panel p(ptWLe10, kGen5, seed);
        p.state.NewTimers = true;
        // Besides the totals, the five bits above the keyfob types are set. A pack of those rows
        // would lose both, so nothing may be packed while no row is edited.
        p.par(683) = p.par(684) = p.par(792) = p.par(793) = 0xFF;  // 65535: more than 255 x 60 + 59
        p.par(708) |= 0xF8;
        SpreadDerived(p.data, p.state);
        const QByteArray unedited = p.image();
        EXPECT_TRUE(PackEditedDerived(p.data, p.state).isEmpty());
        EXPECT_EQ(p.image(), unedited);

        // Flipping 0x04 of scratch byte 3 makes only DeSKType count as edited. Only bit 0 of panel
        // byte 704 changes.
        p.temp(3) ^= 0x04;  // smart key 1's type, as its box writes it
        EXPECT_EQ(PackEditedDerived(p.data, p.state), QStringList{"DeSKType"});
        QByteArray expected = unedited;
        expected[704] = char(expected[704] ^ 0x01);
        EXPECT_EQ(p.image(), expected);
    }
}

TEST(WLe10Derived, PackedTotalsAndRowsThatAreNotPacked)
{
    Panel p(ptWLe10, kGen5);
    p.temp(24) = 72;
    p.temp(25) = 30;
    ASSERT_TRUE(PackDerived(QStringLiteral("GeNMTiOut_MM"), p.data, p.state));
    // 72 x 60 + 30 gives 4350, which the pack writes even above 4320. Likewise 3 x 60 + 5 below
    // gives 185.
    EXPECT_EQ(p.parValue(683, 2), 72 * 60 + 30);  // the limit of 4320 is the field rule's
    p.temp(22) = 3;
    p.temp(23) = 5;
    ASSERT_TRUE(PackDerived(QStringLiteral("CoSDC_TOutS"), p.data, p.state));
    EXPECT_EQ(p.parValue(792, 2), 185);

    // Without the new timers the no-motion halves are not shown, and their scratch bytes hold
    // nothing of the panel's.
    p.state.NewTimers = false;
    const QByteArray before = p.image();
    p.data.ParData->Modified = false;
    // None of these names packs anything: a hidden no-motion half, rows outside DerivedRows, or an
    // empty name. Each returns false and leaves both the image and Modified untouched.
    for (const char* row : {"GeNMTiOut_HH", "ZoType", "CoCCont", ""}) {
        EXPECT_FALSE(PackDerived(QLatin1String(row), p.data, p.state)) << row;
    }
    EXPECT_EQ(p.image(), before);
    EXPECT_FALSE(p.data.ParData->Modified);
}

TEST(WLe10Derived, LanguageClass)
{
    // code -> class
    const std::pair<int, int> classes[] = {{0, 1}, {1, 1}, {4, 4}, {15, 16}, {20, 20}, {33, 16}, {32, 1}, {255, 1}};
    for (const auto& [code, expected] : classes) {
        SCOPED_TRACE(code);
        // The new panels name their language code directly.
        Panel gen5(ptWLe10, kGen5);
        gen5.par(4078) = uint8_t(code);
        EXPECT_EQ(LanguageClass(gen5.data, gen5.maps, gen5.state), expected);
        // Older panels: the code of the language slot in Names.
        Panel old(ptWLe10, kOldTen);
        old.par(4078) = 6;  // slot 6 & 3 = 2
        old.name(7) = uint8_t(code);
        EXPECT_EQ(LanguageClass(old.data, old.maps, old.state), expected);
    }

    // With a name table the codes follow its text: 995 + length gives the count, then the codes.
    Panel p(ptWLe15, "S1.06.00");
    p.name(992) = 0;
    p.name(993) = 4;
    p.name(994) = 0;
    p.name(999) = 2;      // two codes
    p.name(1000) = 4;
    p.name(1001) = 20;
    p.name(5 + 2) = 15;   // the slot code, used when the table has no code for the language
    p.name(5 + 1) = 0;
    const struct {
        int language;
        int expected;
    } tabled[] = {{0, 4}, {1, 20}, {2, 16}, {5, 1}};
    for (const auto& c : tabled) {
        p.par(4078) = uint8_t(c.language);
        EXPECT_EQ(LanguageClass(p.data, p.maps, p.state), c.expected) << c.language;
    }
    // A count whose codes run past the image leaves the table alone.
    p.name(993) = 0x6F;  // 995 + 111 = 1106: count there
    p.name(994) = 0;
    p.name(1106) = 20;
    p.name(1108) = 20;  // the code language 1 would have
    p.par(4078) = 1;
    EXPECT_EQ(LanguageClass(p.data, p.maps, p.state), 1);  // slot 1's code 0
    // Names too short for a table.
    p.data.Names->allocateBuffer(992, 0);
    p.par(4078) = 1;
    EXPECT_EQ(LanguageClass(p.data, p.maps, p.state), 1);
}

// The four slot codes are read from Names 5 to 8, and each entry is "language=slot". Slots holding
// 0xFF are left out. The same list becomes SyLang's look-up list. Names of only four bytes cannot
// hold the slots, so the list falls back to English.
TEST(WLe10Derived, LanguageListOfThePanelsSlots)
{
    const struct {
        std::array<uint8_t, 4> codes;
        QStringList expected;
    } cases[] = {
        {{1, 4, 0xFF, 0xFF}, {"Dutch=0", "Hebrew=1"}},
        {{0xFE, 2, 0xFE, 5}, {"English=0", "French=1", "German=3"}},  // first spare = code 0
        {{3, 200, 20, 0xFE}, {"Spanish=0", "Chinese=2", "English=3"}},  // unknown code skipped
        {{0xFF, 0xFF, 0xFF, 0xFF}, {"English=0"}},
        {{0xFE, 0xFE, 0xFE, 0xFE}, {"English=0"}},
        {{200, 201, 0xFF, 0xFF}, {"English=0"}},  // nothing found: the first language
    };
    for (const auto& c : cases) {
        Panel p(ptWLe10, kGen5);
        for (int i = 0; i < 4; ++i) p.name(5 + i) = c.codes[size_t(i)];
        EXPECT_EQ(LoadLanguageList(p.data, p.maps), c.expected);
        EXPECT_EQ(p.row(QStringLiteral("SyLang")).LookUpList(), c.expected);
    }
    Panel shortNames(ptWLe10, kGen5);
    shortNames.data.Names->allocateBuffer(4, 0);
    EXPECT_EQ(LoadLanguageList(shortNames.data, shortNames.maps), QStringList{"English=0"});
}

namespace {

// Copies the bytes into Names from the given index, adding no terminator.
void putText(Panel& p, int at, const QByteArray& text)
{
    for (int i = 0; i < text.size(); ++i) p.name(at + i) = uint8_t(text[i]);
}

// Name slots are 16 bytes, padded with spaces.
QByteArray slot16(const char* name) { return QByteArray(name).leftJustified(16, ' '); }

// A name table: language names, '|', default-set names, then the counted codes.
void putNameTable(Panel& p, const QByteArray& text, const QByteArray& languageCodes, const QByteArray& defaultCodes)
{
    p.name(992) = 0;
    p.name(993) = uint8_t(text.size());
    p.name(994) = uint8_t(text.size() >> 8);
    putText(p, 995, text);
    const int at = 995 + int(text.size());
    p.name(at) = uint8_t(languageCodes.size());
    putText(p, at + 1, languageCodes);
    p.name(at + 1 + int(languageCodes.size())) = uint8_t(defaultCodes.size());
    putText(p, at + 2 + int(languageCodes.size()), defaultCodes);
}

} // namespace

// With fixed slots, the default-set presence bytes start at 520 and their names at 1056. Language
// presence bytes start at 517 and their names at 992, each 16 bytes per slot; leading blanks are
// dropped, as in FLAT. New panels give a language the code from its slot byte; older panels give
// the slot number. Both lists are also set as the look-up lists of FaCurDefault and SyLangNew.
// Empty results fall back to "Default 1=0" and "English=0".
TEST(WLe10Derived, NameListsOfDefaultSetsAndLanguages)
{
    const QByteArray table = slot16("ENGLISH") + slot16("FRANCAIS") + "|" + slot16("HOME") + slot16("SHOP");
    const struct {
        const char* name;
        const char* version;
        std::function<void(Panel&)> setUp;
        QStringList defaults;
        QStringList languages;
    } cases[] = {
        {"Names shorter than 996 bytes", kGen5, [](Panel& p) { p.data.Names->allocateBuffer(992, 0); },
         {"Default 1=0"}, {"English=0"}},
        {"no name present", kGen5, [](Panel&) {}, {"Default 1=0"}, {"English=0"}},
        {"presence bytes of the fixed slots", kOldTen,
         [](Panel& p) {
             p.name(520) = 0;
             p.name(522) = 7;
             putText(p, 1056, slot16("HOUSE"));
             putText(p, 1056 + 32, slot16("  FLAT"));
             p.name(518) = 1;
             putText(p, 992 + 16, slot16("DEUTSCH"));
             p.name(5 + 1) = 5;
         },
         {"HOUSE=0", "FLAT=2"}, {"DEUTSCH=1"}},
        {"fixed slot codes of the new panels", kGen5,
         [](Panel& p) {
             p.name(518) = 1;
             putText(p, 992 + 16, slot16("DEUTSCH"));
             p.name(5 + 1) = 5;
         },
         {"Default 1=0"}, {"DEUTSCH=5"}},
        {"Names too short for the default slots", kOldTen,
         [](Panel& p) {
             // At 1050 bytes, Names cannot hold the default-set names that start at 1056, so only
             // the language slot is read.
             p.data.Names->allocateBuffer(1050, 0xFF);
             p.name(520) = 0;
             p.name(517) = 0;
             putText(p, 992, slot16("NORSK"));
         },
         {"Default 1=0"}, {"NORSK=0"}},
        {"name table with codes", kGen5, [&](Panel& p) { putNameTable(p, table, QByteArray::fromHex("0002"), QByteArray::fromHex("0709")); },
         {"HOME=7", "SHOP=9"}, {"ENGLISH=0", "FRANCAIS=2"}},
        {"name table of an older panel numbers the slots", kOldTen,
         [&](Panel& p) { putNameTable(p, table, QByteArray::fromHex("0002"), QByteArray::fromHex("0709")); }, {"HOME=0", "SHOP=1"},
         {"ENGLISH=0", "FRANCAIS=1"}},
        {"an empty slot ends a list", kGen5,
         [&](Panel& p) { putNameTable(p, slot16("ENGLISH") + slot16("") + slot16("LOST") + "|", QByteArray::fromHex("03"), {}); },
         {"Default 1=0"}, {"ENGLISH=3"}},
        {"codes running past Names leave the table unused", kGen5,
         [&](Panel& p) {
             putNameTable(p, table, QByteArray::fromHex("0002"), QByteArray::fromHex("0709"));
             p.name(995 + int(table.size())) = 100;
         },
         {"Default 1=0"}, {"English=0"}},
        {"a table longer than Names is no table", kOldTen,
         [&](Panel& p) {
             p.name(992) = 0;
             p.name(993) = 200;
             p.name(994) = 0;
         },
         {"Default 1=0"}, {"English=0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p(ptWLe10, c.version);
        c.setUp(p);
        const WLe10NameLists lists = LoadNameLists(p.data, p.maps, p.state);
        EXPECT_EQ(lists.defaults, c.defaults);
        EXPECT_EQ(lists.languages, c.languages);
        EXPECT_EQ(p.row(QStringLiteral("FaCurDefault")).LookUpList(), c.defaults);
        EXPECT_EQ(p.row(QStringLiteral("SyLangNew")).LookUpList(), c.languages);
    }
}

// With the last argument true, presence is read from the HWVerInfo buffer: default sets at 8 plus
// slot and languages at 5 plus slot, where 0 means present. Names byte 520 is then not consulted.
TEST(WLe10Derived, NameListsFromTheModulesPresenceBytes)
{
    Panel p(ptWLe10, kOldTen);
    TDataInfo& modules = *p.maps.wle10->HWVerInfo;
    modules.allocateBuffer(15, 0xFF);
    modules.Buffer()[8 + 1] = 0;  // default set 1
    modules.Buffer()[5 + 2] = 0;  // language 2
    p.name(520) = 0;              // ignored: the modules tell
    putText(p, 1056, slot16("IGNORED"));
    putText(p, 1056 + 16, slot16("SHOP"));
    putText(p, 992 + 32, slot16("SVENSKA"));
    const WLe10NameLists lists = LoadNameLists(p.data, p.maps, p.state, true);
    EXPECT_EQ(lists.defaults, QStringList{"SHOP=1"});
    EXPECT_EQ(lists.languages, QStringList{"SVENSKA=2"});
}

namespace {

// Names whose slot 0 holds a language code, and the language slot chosen.
void chooseLanguage(Panel& p, int code)
{
    p.name(5) = uint8_t(code);
    p.par(4078) = 0;
}

} // namespace

// ApplyLanguage sets ParamCodePage and replaces the Range of every display row in both maps. It
// rebuilds a 64-entry conversion from " =32" to "_=95", one entry per character code from 32 to
// 95. While Loading it lists no grids to refresh. Applied from FaCurLang, it names SyLangNew as
// the box to mirror.
TEST(WLe10Derived, LanguageChangeSetsTheCharactersOfEveryDisplayText)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList displayRows{"DeKFDesc", "UserName", "ZoLCD", "SyBaner", "InPWord", "DeWSir"};

    Panel p(ptWLe10, kOldTen);
    p.data.DataFolder = folder.path();
    chooseLanguage(p, 4);
    p.state.Loading = true;
    WLe10LanguageChange change = ApplyLanguage(QStringLiteral("SyLangNew"), p.data, p.maps, p.state);
    EXPECT_EQ(change.languageClass, 4);
    EXPECT_EQ(ParamCodePage, 1255);
    EXPECT_TRUE(change.rangesReplaced);
    EXPECT_TRUE(change.refreshGrids.isEmpty());  // loading refreshes every field anyway
    EXPECT_TRUE(change.mirrorBox.isEmpty());
    EXPECT_TRUE(change.hintBoxes.contains(QStringLiteral("SyBaner")));
    for (const QString& row : displayRows) EXPECT_EQ(p.row(row).Range, QStringList{WLe10Lists::DescRange()}) << row;
    EXPECT_EQ(p.maps.wless->Row(QStringLiteral("StaZLCD")).Range, QStringList{WLe10Lists::DescRange()});
    EXPECT_EQ(p.data.ParLang->CharConvert().size(), 64);
    EXPECT_EQ(p.data.ParLang->CharConvert().first(), QStringLiteral(" =32"));
    EXPECT_EQ(p.data.ParLang->CharConvert().last(), QStringLiteral("_=95"));
    // The same language again changes nothing.
    EXPECT_FALSE(ApplyLanguage(QStringLiteral("SyLangNew"), p.data, p.maps, p.state).rangesReplaced);

    // The character file adds the language's own characters: lines of exactly 9 characters.
    QFile file(folder.filePath(QStringLiteral("OndaraML.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[1]\n0xC4=0x5B\n[4]\n0xE0=0x60\n0xE1=0x7B\n225=96\n0xE2=0x7CC\n");
    file.close();
    p.state.Loading = false;
    change = ApplyLanguage(QStringLiteral("FaCurLang"), p.data, p.maps, p.state);
    EXPECT_TRUE(change.rangesReplaced);
    EXPECT_EQ(change.mirrorBox, QStringLiteral("SyLangNew"));
    EXPECT_TRUE(change.refreshGrids.contains(QStringLiteral("DeWSirGrd")));
    EXPECT_TRUE(change.refreshBoxes.contains(QStringLiteral("InPrIPAddr")));
    const QString hebrew = WLe10Lists::DescRange() + QStringLiteral(",'\u05D0','\u05D1'");
    for (const QString& row : displayRows) EXPECT_EQ(p.row(row).Range, QStringList{hebrew}) << row;
    EXPECT_EQ(p.maps.wless->Row(QStringLiteral("StaHADesc")).Range, QStringList{hebrew});
    const QStringList conversion = p.row(QStringLiteral("UserName")).CharConvert();
    EXPECT_EQ(conversion.size(), 66);
    EXPECT_EQ(conversion.mid(64), (QStringList{"0xE0=0x60", "0xE1=0x7B"}));
    ASSERT_NE(p.row(QStringLiteral("ZoLCD")).EncodeTable(), nullptr);
    // The encode table is indexed by the character code, so 0xE1 maps to 0x7B as the file's line
    // says.
    EXPECT_EQ(p.row(QStringLiteral("ZoLCD")).EncodeTable()[0xE1], 0x7B);
    EXPECT_EQ(p.data.ParLang->CharConvert(), conversion);

    // Without a visible language box the file is not read.
    p.state.Show(QStringLiteral("SyLangNew"), false);
    p.state.Show(QStringLiteral("FaCurLang"), false);
    ApplyLanguage(QStringLiteral("SyLangNew"), p.data, p.maps, p.state);
    EXPECT_EQ(p.row(QStringLiteral("DeKFDesc")).Range, QStringList{WLe10Lists::DescRange()});

    // Chinese admits every character: one empty range line.
    chooseLanguage(p, 20);
    change = ApplyLanguage(QStringLiteral("SyLangNew"), p.data, p.maps, p.state);
    EXPECT_EQ(change.languageClass, 20);
    EXPECT_FALSE(change.upperCaseKeys());
    EXPECT_EQ(ParamCodePage, 20936);
    for (const QString& row : displayRows) EXPECT_EQ(p.row(row).Range, QStringList{QString()}) << row;

    // Cyrillic, and back to Western.
    chooseLanguage(p, 33);
    EXPECT_EQ(ApplyLanguage(QStringLiteral("Lang"), p.data, p.maps, p.state).languageClass, 16);
    EXPECT_EQ(ParamCodePage, 1251);
    chooseLanguage(p, 1);
    EXPECT_TRUE(ApplyLanguage(QStringLiteral("Lang"), p.data, p.maps, p.state).upperCaseKeys());
    EXPECT_EQ(ParamCodePage, 1252);
}

TEST(WLe10Derived, ChineseOnAFreshMapStillSetsTheRanges)
{
    // The descriptors start without a range; the empty range of class 20 must still be set on
    // every display text and their conversion with it.
    Panel p(ptWLe10, kGen5);
    // On this newer version, byte 4078 holds the language code itself, here 20.
    p.par(4078) = 20;
    const WLe10LanguageChange change = ApplyLanguage(QStringLiteral("SyLangNew"), p.data, p.maps, p.state);
    EXPECT_TRUE(change.rangesReplaced);
    EXPECT_EQ(p.row(QStringLiteral("UserName")).Range, QStringList{QString()});
    EXPECT_EQ(p.row(QStringLiteral("UserName")).CharConvert().size(), 64);
}

// UsersFixedColText(33) gives one text for each of users 1 to 32: a two-digit number and a role.
// The rows check the first and last user of each role. An argument of 1 gives no texts.
TEST(WLe10Derived, UsersFixedColumnNamesEachUsersRole)
{
    const QStringList texts = UsersFixedColText(33);
    ASSERT_EQ(texts.size(), 32);
    const std::pair<int, const char*> rows[] = {
        {1, "01 Master"},      {2, "02 Controlled"},      {19, "19 Controlled"},
        {20, "20 Non-controlled"}, {25, "25 Non-controlled"}, {26, "26 Limited"},
        {27, "27 Limited"},    {28, "28 Duress"},         {29, "29 Telecontrol"},
        {30, "30 Central station two-way audio"}, {31, "31 Guard"}, {32, "32 Installer"},
    };
    for (const auto& [user, text] : rows) EXPECT_EQ(texts[user - 1], QLatin1String(text));
    EXPECT_TRUE(UsersFixedColText(1).isEmpty());
}
