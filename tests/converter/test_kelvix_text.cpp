// Version texts, numbers, ini files and data files of the converter.
#include "converter/KelvixCore.h"
#include "converter/DataFileScramble.h"

#include <gtest/gtest.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvix;

TEST(KelvixVersions, TargetSourceAndRewrittenForms)
{
    EXPECT_EQ(TargetDigits("S5.01"), "50100");
    EXPECT_EQ(TargetDigits("S5.01.02"), "50102");
    EXPECT_EQ(TargetDigits("S3.02.01.7"), "30201");  // at most seven characters after the S
    EXPECT_EQ(TargetDigits("S0.00"), std::nullopt);   // zero
    EXPECT_EQ(TargetDigits("5.01.02"), std::nullopt);
    EXPECT_EQ(TargetDigits("S5.0A"), std::nullopt);   // digits only
    EXPECT_EQ(TargetDigits(""), std::nullopt);

    EXPECT_EQ(SourceNumber("S5.01.02"), 0x50102u);
    EXPECT_EQ(SourceNumber("S5.01"), 0x50100u);
    EXPECT_EQ(SourceNumber("S5.0Z"), 0x99999u);
    EXPECT_EQ(SourceNumber("S"), 0u);

    EXPECT_EQ(RewriteVersion("50200"), "S5.02.00");
    EXPECT_EQ(RewriteVersion("30107"), "S3.01.07");
    EXPECT_EQ(KnotNumber("501"), 0x50100u);
    EXPECT_EQ(KnotNumber("301070"), std::nullopt);
    EXPECT_EQ(KnotNumber("5x"), std::nullopt);
}

TEST(KelvixNumbers, UsualIntegerSyntax)
{
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"1622", 1622}, {"0x10", 16}, {"$FF", 255}, {"-1", -1}, {" 42 ", 42}, {"0X1f", 31},
        {"", std::nullopt}, {"12a", std::nullopt}, {"0x", std::nullopt}, {"99999999999", std::nullopt}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseInt(text), value) << text;
}

TEST(KelvixIni, SectionsInFileOrderAndKeysWithoutCase)
{
    const IniDocument ini = IniDocument::Parse("; comment\r\n[1622#2]\r\nAddress=0x20\r\nsize = 4\r\n[7]\nMask=$30\n"
                                               "[1622#2]\nAddress=99\nMaskOut=3\n");
    ASSERT_EQ(ini.Sections().size(), 2u);
    EXPECT_EQ(ini.Sections()[0].name, "1622#2");
    EXPECT_EQ(ini.Sections()[1].name, "7");
    const IniSection& first = ini.Sections()[0];
    EXPECT_EQ(ini.Integer(first, "ADDRESS", -1), 0x20);  // the first value of a repeated section wins
    EXPECT_EQ(ini.Integer(first, "Size", 0), 4);
    EXPECT_EQ(ini.Integer(first, "MaskOut", 0), 3);    // keys of a repeated section are added
    EXPECT_EQ(ini.Integer(ini.Sections()[1], "Mask", 0), 0x30);
    EXPECT_EQ(ini.Integer(ini.Sections()[1], "Address", -1), -1);
}

// A file of many sections is read in time proportional to its length: finding the section a
// header adds to must not search all sections before it.
TEST(KelvixIni, ManySectionsAreParsedInLinearTime)
{
    constexpr int count = 200000;
    std::string text;
    for (int i = 0; i < count; ++i) text += "[S" + std::to_string(i) + "]\nA=" + std::to_string(i) + "\n";
    text += "[s123]\nB=7\n";  // adds to [S123]

    const auto start = std::chrono::steady_clock::now();
    const IniDocument ini = IniDocument::Parse(text);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(ini.Sections().size(), std::size_t(count));
    const IniSection* last = ini.Section("s199999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(ini.Integer(*last, "A", -1), 199999);
    ASSERT_NE(ini.Section("S123"), nullptr);
    EXPECT_EQ(ini.Integer(*ini.Section("S123"), "B", -1), 7);
    EXPECT_EQ(ini.Section("S200000"), nullptr);
    // A search through the earlier sections for each one takes minutes here; a linear parse well
    // under a second, even in the sanitizer build.
    EXPECT_LT(seconds, 10.0);
}

// Only regular files within the limit are read. A FIFO is refused at once instead of waiting for
// a writer (a guard opens its other end should the reader block, so a fault fails instead of
// hanging); a device is refused instead of being read without end.
TEST(KelvixFiles, OnlyRegularFilesWithinTheLimitAreRead)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kelvix-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "small.ini", std::ios::binary) << "[Knots List]\n50100=\n";
    std::ofstream(dir / "large.ini", std::ios::binary) << std::string(100, 'x');
    const std::string fifo = (dir / "Kelvix.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(ReadTextFile((dir / "small.ini").string(), 100), std::optional<std::string>("[Knots List]\n50100=\n"));
    EXPECT_EQ(ReadTextFile((dir / "large.ini").string(), 100), std::string(100, 'x'));  // exactly the limit
    bool tooLarge = false;
    EXPECT_EQ(ReadRegularFile((dir / "large.ini").string(), 99, &tooLarge), std::nullopt);
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(ReadRegularFile((dir / "folder").string(), 100, &tooLarge), std::nullopt);
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(ReadTextFile((dir / "missing.ini").string(), 100), std::nullopt);
    EXPECT_EQ(ReadTextFile("/dev/zero", MaxDataFileBytes), std::nullopt);

    auto reads = std::async(std::launch::async, [&] {
        ParFile file;
        return !ReadTextFile(fifo, 100) && !IniDocument::Load(fifo) && ReadParFile(fifo, file) == ReadStatus::CannotOpen;
    });
    const bool finished = reads.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (reads.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // ends a blocked reader's wait
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(finished) << "reading a FIFO waited for a writer";
    EXPECT_TRUE(reads.get());
    fs::remove_all(dir);
}

namespace {

void put32(Bytes& out, int32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// A current-layout file made by hand: count, type, lengths, scrambled header, image.
Bytes handMade(int32_t type, const std::vector<std::string>& fields, std::size_t imageLength, int32_t count = 0)
{
    Bytes out;
    put32(out, count ? count : -int32_t(fields.size()));
    put32(out, type);
    Bytes header{'A', 'b', '3', '4', '5', '6'};
    for (const auto& f : fields) {
        put32(out, int32_t(f.size()));
        header.insert(header.end(), f.begin(), f.end());
    }
    DataFileScramble::Scramble(header.data(), header.size());
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), imageLength, 0x5A);
    return out;
}

const std::vector<std::string> seven = {"CP 1", "", "S3.01.07", "", "8", "names", "FALSE"};

} // namespace

TEST(KelvixDataFile, ImageLengthsOfEveryPanelType)
{
    struct Case {
        int32_t type;
        std::size_t length;
        bool valid;
    };
    const std::vector<Case> cases = {{2, 500, true}, {3, 500, true}, {5, 500, true}, {5, 4096, false},
                                     {4, 138, true}, {7, 189, true}, {8, 154, true}, {8, 155, false},
                                     {6, 3168, true}, {6, 4090, true}, {6, 4096, true}, {6, 4095, false},
                                     {10, 4096, true}, {10, 3168, false}, {15, 4096, true}, {99, 4096, true}};
    for (const Case& c : cases) {
        const auto file = ParseParFile(handMade(c.type, seven, c.length));
        EXPECT_EQ(file.has_value(), c.valid) << "type " << c.type << " length " << c.length;
        if (file) {
            EXPECT_EQ(file->image.size(), c.length);
        }
    }
}

TEST(KelvixDataFile, StructuralFaultsAreRefused)
{
    EXPECT_FALSE(ParseParFile(handMade(10, {"CP", "", ""}, 4096)));           // empty version
    EXPECT_FALSE(ParseParFile(Bytes{0xF0, 0xFF}));                             // shorter than a count
    Bytes negative = handMade(10, seven, 4096);
    negative[8 + 4] = 0xFF, negative[9 + 4] = 0xFF, negative[10 + 4] = 0xFF, negative[11 + 4] = 0xFF;  // L[1] = -1
    EXPECT_FALSE(ParseParFile(negative));
    std::vector<std::string> fifty(50, "");
    fifty[2] = "S1.00";
    EXPECT_TRUE(ParseParFile(handMade(10, fifty, 4096)));
    fifty.push_back("");
    EXPECT_FALSE(ParseParFile(handMade(10, fifty, 4096)));
    // A header that claims more than the file holds.
    Bytes huge = handMade(10, seven, 4096);
    huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;
    EXPECT_FALSE(ParseParFile(huge));
    // Every truncation of a valid file is refused without reading past its end.
    const Bytes valid = handMade(10, seven, 4096);
    for (std::size_t size = 0; size < valid.size(); size += 97)
        EXPECT_FALSE(ParseParFile(Bytes(valid.begin(), valid.begin() + std::ptrdiff_t(size)))) << size;
}

TEST(KelvixDataFile, ReadsBothLayoutsAndWritesSevenFields)
{
    const auto file = ParseParFile(handMade(10, {"CP 1", "", "S3.01.07", "", "8", "names", "FALSE", "log!", "12345"}, 4096));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->passcode, "Ab3456");
    EXPECT_EQ(file->panelType, "10");
    ASSERT_EQ(file->fields.size(), 9u);
    EXPECT_EQ(file->fields[2], "S3.01.07");
    EXPECT_EQ(file->fields[7], "log!");

    // Written again: seven length fields (no log, no upload time), byte for byte the hand-made file.
    EXPECT_EQ(BuildParFile(*file), handMade(10, seven, 4096));

    // The older layout: five lengths from the start, the header shifted, the type after it.
    Bytes legacy;
    const std::vector<std::string> five = {"CP", "", "S1.01", "", "x"};
    for (const auto& f : five) put32(legacy, int32_t(f.size()));
    Bytes header{'p', 'a', 's', 's', '0', '1'};
    for (const auto& f : five) header.insert(header.end(), f.begin(), f.end());
    for (uint8_t& b : header) b = uint8_t(b - DataFileScramble::LegacyOffset);
    legacy.insert(legacy.end(), header.begin(), header.end());
    put32(legacy, 6);
    legacy.insert(legacy.end(), 3168, 1);
    const auto old = ParseParFile(legacy);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->passcode, "pass01");
    EXPECT_EQ(old->panelType, "6");
    EXPECT_EQ(old->fields[2], "S1.01");
    EXPECT_EQ(old->image.size(), 3168u);
}
