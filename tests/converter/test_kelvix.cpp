// The exports of libkelvix.so over conversion-information folders made by hand.
#include "ConverterFixture.h"

using kelvix::Bytes;

namespace {

// Knots 50000, 50100, 50200, 50300 with a step between each pair; each knot's default image is
// filled with its own byte.
class KelvixPath : public ConverterFixture {
protected:
    void SetUp() override
    {
        ConverterFixture::SetUp();
        writeKnots({"50000", "50100", "50200", "50300"}, "50300");
        const char* keys[] = {"50000", "50100", "50200", "50300"};
        for (int i = 0; i < 4; ++i) writeDefaults(keys[i], {}, uint8_t(0xD0 + i));
        // Each step moves all 4096 bytes from address 0 to address 0, so a conversion along any
        // path gives back its input image.
        for (int i = 0; i < 3; ++i) write(std::string(keys[i]) + "to" + keys[i + 1] + ".ini", "[0]\nAddress=0\nSize=4096\n");
    }
};

} // namespace

// S5.01.50 lies between knots 50100 and 50200, and the target 50250 lies between 50200 and 50300.
// The check therefore rewrites the target to the highest knot not above it, S5.02.00, and the path
// is the single step 50100to50200.
TEST_F(KelvixPath, ForwardPathEndsAtTheKnotBelowTheTarget)
{
    std::string target = "S5.02.50";
    int maxKnown = 0;
    EXPECT_EQ(check("S5.01.50", target, &maxKnown), 0);
    EXPECT_EQ(target, "S5.02.00");
    EXPECT_EQ(maxKnown, 0x50300);

    const auto path = kelvix::FindPath(info(), "S5.01.50", "50250");
    ASSERT_TRUE(path);
    EXPECT_FALSE(path->reverse);
    ASSERT_EQ(path->steps.size(), 1u);
    EXPECT_EQ(fs::path(path->steps[0]).filename(), "50100to50200.ini");
    EXPECT_EQ(fs::path(path->defaults[0]).filename(), "50200Def.srp");
}

// With 50000to50300 present, the path is that one step rather than three single ones. Once it and
// 50100to50200 are removed, no chain of steps gets past 50100.
TEST_F(KelvixPath, LongestDirectStepIsTaken)
{
    write("50000to50300.ini", "[0]\nAddress=0\nSize=4096\n");
    const auto path = kelvix::FindPath(info(), "S5.00.00", "50300");
    ASSERT_TRUE(path);
    ASSERT_EQ(path->steps.size(), 1u);
    EXPECT_EQ(fs::path(path->steps[0]).filename(), "50000to50300.ini");
    fs::remove(info() / "50000to50300.ini");
    fs::remove(info() / "50100to50200.ini");
    EXPECT_FALSE(kelvix::FindPath(info(), "S5.00.00", "50300"));  // no way past 50100
}

// Going down from 50300 to 50100, the step files are used in descending order, each paired with
// the default file of the knot it arrives at.
TEST_F(KelvixPath, ReversePathPairsEachStepWithTheLowerKnot)
{
    std::string target = "S5.01.00";
    EXPECT_EQ(check("S5.02.00", target), 0);
    EXPECT_EQ(target, "S5.01.00");
    const auto path = kelvix::FindPath(info(), "S5.03.00", "50100");
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->reverse);
    ASSERT_EQ(path->steps.size(), 2u);
    EXPECT_EQ(fs::path(path->steps[0]).filename(), "50200to50300.ini");
    EXPECT_EQ(fs::path(path->defaults[0]).filename(), "50200Def.srp");
    EXPECT_EQ(fs::path(path->steps[1]).filename(), "50100to50200.ini");
    EXPECT_EQ(fs::path(path->defaults[1]).filename(), "50100Def.srp");
    EXPECT_EQ(path->reachable, "50100");
}

// Both versions fall between knots 50100 and 50200, so no step is needed and the image comes back
// unchanged. The conversion is given the target as written, not as the check rewrote it.
TEST_F(KelvixPath, VersionsBetweenTheSameKnotsNeedNoStep)
{
    std::string target = "S5.01.60";
    EXPECT_EQ(check("S5.01.50", target), 0);
    EXPECT_EQ(target, "S5.00.00");  // rewritten to the first knot's version
    Bytes image(4096, 7), out;
    EXPECT_EQ(convert(image, "S5.01.50", "S5.01.60", out), 0);
    EXPECT_EQ(out, image);
}

TEST_F(KelvixPath, CheckResultCodes)
{
    struct Case {
        const char* what;
        std::function<void(ConverterFixture&)> damage;
        std::string source, target;
        int result;
    };
    const std::vector<Case> cases = {
        {"valid", [](ConverterFixture&) {}, "S5.01.00", "S5.02.00", 0},
        {"bad target", [](ConverterFixture&) {}, "S5.01.00", "5.02.00", 10},
        {"zero target", [](ConverterFixture&) {}, "S5.01.00", "S0.00", 10},
        {"bad source", [](ConverterFixture&) {}, "5.01.00", "S5.02.00", 9},
        {"no Kelvix.ini", [](ConverterFixture& f) { fs::remove(f.root / "Info" / "Kelvix.ini"); }, "S5.01.00", "S5.02.00", 9},
        {"empty knot list", [](ConverterFixture& f) { f.write("Kelvix.ini", "[Knots List]\n[Other]\nx=1\n"); }, "S5.01.00", "S5.02.00", 9},
        {"knots out of order", [](ConverterFixture& f) { f.writeKnots({"50100", "50000", "50200"}); }, "S5.01.00", "S5.02.00", 9},
        {"knot not a number", [](ConverterFixture& f) { f.writeKnots({"50100", "5x200"}); }, "S5.01.00", "S5.02.00", 9},
        {"no step file", [](ConverterFixture& f) { fs::remove(f.root / "Info" / "50100to50200.ini"); }, "S5.01.00", "S5.02.00", 9},
        {"no default file", [](ConverterFixture& f) { fs::remove(f.root / "Info" / "50200Def.srp"); }, "S5.01.00", "S5.02.00", 2},
        {"default not a data file", [](ConverterFixture& f) { f.write("50200Def.srp", "not a data file"); }, "S5.01.00", "S5.02.00", 4},
    };
    // Each case calls SetUp and TearDown itself, so its damage is made to a freshly written
    // folder.
    for (const Case& c : cases) {
        SetUp();
        c.damage(*this);
        std::string target = c.target;
        int maxKnown = -1;
        EXPECT_EQ(check(c.source, target, &maxKnown), c.result) << c.what;
        // A failing check leaves maxKnown as it was. Only a bad default file reports a message,
        // and it reports exactly one.
        EXPECT_EQ(maxKnown, c.result == 0 ? 0x50300 : -1) << c.what;
        EXPECT_EQ(messages.size(), c.result == 4 ? 1u : 0u) << c.what;
        if (c.result == 4) {
            EXPECT_EQ(messages[0], "Wrong File Format");
        }
        Bytes out;
        // The conversion returns 1 for every failing case, whatever code the check gave.
        EXPECT_EQ(convert(Bytes(4096, 1), c.source, c.target, out), c.result == 0 ? 0 : 1) << c.what;
        TearDown();
    }
}

TEST_F(KelvixPath, MissingFolderAndMessagesWithoutHandler)
{
    std::string target = "S5.02.00";
    EXPECT_EQ(check("S5.01.00", target, nullptr, "NoSuchFolder"), 9);
    Kelvix_SetMessageHandler(nullptr, nullptr);  // nothing is shown, the code still comes back
    write("50200Def.srp", "broken");
    EXPECT_EQ(check("S5.01.00", target), 4);
    EXPECT_TRUE(messages.empty());
}

namespace {

// One step 10000 -> 20000 with the given moves; the default image of 20000 is 0xD0 throughout.
class KelvixStep : public ConverterFixture {
protected:
    // The two defaults differ (0xC0 and 0xD0), so a test can tell which one filled a byte that was
    // not moved. Naming a library that is not there leaves only the step file to act.
    void SetUp() override
    {
        ConverterFixture::SetUp();
        writeKnots({"10000", "20000"});
        writeDefaults("10000", {}, 0xC0);
        writeDefaults("20000", {}, 0xD0);
        Kelvix_SetPluginFile("libkelvix-test-no-plugin.so");
    }
    // Returns 100 plus any non-zero check code. The image is replaced only when the conversion
    // returns 0, so a failing run leaves the caller's input as it was.
    int run(const std::string& moves, Bytes& image, bool reverse = false)
    {
        write("10000to20000.ini", moves);
        std::string target = reverse ? "S1.00.00" : "S2.00.00";
        const std::string source = reverse ? "S2.00.00" : "S1.00.00";
        if (const int checked = check(source, target)) return 100 + checked;
        Bytes out;
        const int result = convert(image, source, target, out);
        if (result == 0) image = out;
        return result;
    }
};

} // namespace

TEST_F(KelvixStep, ByteAndBitMoves)
{
    Bytes image(4096, 0);
    for (int i = 0; i < 4096; ++i) image[i] = uint8_t(i * 7);
    image[100] = 0x3A;  // bits 4..5 = 3
    image[1622] = 0xAB;
    // A section name is the source address and Address is the destination, in decimal, 0x or $
    // form; a #suffix lets one source appear in several sections. A Mask field is shifted down and
    // placed into MaskOut, or into the same mask when there is no MaskOut. Here 0x3A & 0x30 gives
    // 3, which goes into bits 0..1 of the 0xD0 default as 0xD3; 0x3A & 0x0F = 0x0A gives 0xDA.
    ASSERT_EQ(run("[0x10]\nAddress=$20\nSize=3\n"
                  "[1622#2]\nAddress=50\nSize=1\n"
                  "[100]\nAddress=200\nMask=0x30\nMaskOut=0x03\n"
                  "[100#b]\nAddress=201\nMask=0x0F\n",
                  image),
              0);
    EXPECT_EQ(image[0x20], uint8_t(0x10 * 7));
    EXPECT_EQ(image[0x22], uint8_t(0x12 * 7));
    EXPECT_EQ(image[0x23], 0xD0);   // not moved: the default image
    EXPECT_EQ(image[50], 0xAB);
    EXPECT_EQ(image[200], 0xD3);    // bits 0..1 from source bits 4..5, the rest the default's
    EXPECT_EQ(image[201], 0xDA);    // the same bits, the rest the default's
    EXPECT_EQ(image[0], 0xD0);
}

TEST_F(KelvixStep, ReverseExchangesAddressesAndMasks)
{
    Bytes image(4096, 0x00);
    image[200] = 0x02;  // bits 0..1
    image[0x20] = 0x11, image[0x21] = 0x22;
    // In reverse, each section moves from Address back to its own address, and MaskOut is the
    // field read. The value 2 in bits 0..1 of byte 200 becomes bits 4..5 over the 0xC0 default:
    // 0xC0 | 0x20 = 0xE0. Nothing moves into byte 200, so it takes the default.
    ASSERT_EQ(run("[0x10]\nAddress=0x20\nSize=2\n[100]\nAddress=200\nMask=0x30\nMaskOut=0x03\n", image, true), 0);
    EXPECT_EQ(image[0x10], 0x11);
    EXPECT_EQ(image[0x11], 0x22);
    EXPECT_EQ(image[100], 0xE0);  // 0xC0 default with bits 4..5 = 2
    EXPECT_EQ(image[200], 0xC0);
}

TEST_F(KelvixStep, WiderSourceFieldChangesOnlyTheDestinationBits)
{
    Bytes image(4096, 0);
    image[100] = 0x30;  // field value 3 into a one-bit destination
    // Only as many low bits of the value as the destination mask holds are placed: 3 into mask
    // 0x04 sets only bit 2, giving 0xD0 | 0x04 = 0xD4.
    ASSERT_EQ(run("[100]\nAddress=200\nMask=0x30\nMaskOut=0x04\n", image), 0);
    EXPECT_EQ(image[200], 0xD4);  // bit 2 set, bit 3 (the value's second bit) left as the default's
}

TEST_F(KelvixStep, FaultyStepsFailWithSeven)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mask 0", "[5]\nAddress=6\n"},
        {"no destination", "[5]\nSize=1\n"},
        {"section not a number", "[x5]\nAddress=6\nSize=1\n"},
        {"empty address before #", "[#5]\nAddress=6\nSize=1\n"},
        {"byte move past the source", "[4090]\nAddress=0\nSize=7\n"},
        {"byte move past the default", "[0]\nAddress=4095\nSize=2\n"},
        {"negative size", "[10]\nAddress=0\nSize=-4\n"},
        {"negative source", "[-3]\nAddress=0\nSize=1\n"},
        {"bit source outside", "[4096]\nAddress=0\nMask=1\n"},
        {"bit destination outside", "[0]\nAddress=5000\nMask=1\n"},
    };
    // The check passes in every case, and the conversion then fails with 7. For example, 7 bytes
    // from 4090 would end at 4097, past the 4096-byte source, and 2 bytes written at 4095 would
    // run past the default image.
    for (const auto& [what, moves] : cases) {
        Bytes image(4096, 9);
        EXPECT_EQ(run(moves, image), 7) << what;
    }
    Bytes shorter(4095, 9);  // shorter than the default image of the next knot
    EXPECT_EQ(run("[0]\nAddress=0\nSize=1\n", shorter), 7);
}

TEST_F(KelvixStep, LongerImageKeepsItsTail)
{
    Bytes image(5000, 0x11);
    // The first ten bytes are moved and bytes 10 to 4095 come from the 4096-byte default. The
    // bytes past the default are kept from the source.
    ASSERT_EQ(run("[0]\nAddress=0\nSize=10\n", image), 0);
    ASSERT_EQ(image.size(), 5000u);
    EXPECT_EQ(image[9], 0x11);
    EXPECT_EQ(image[10], 0xD0);
    EXPECT_EQ(image[4096], 0x11);
}

TEST_F(KelvixStep, FileToFile)
{
    write("10000to20000.ini", "[0]\nAddress=0\nSize=16\n");
    std::string target = "S2.00.00";
    ASSERT_EQ(check("S1.00.00", target), 0);
    // Built with nine fields, the file comes back from conversion with seven. The 992-character
    // sixth field is carried over unchanged.
    kelvix::ParFile source{"Pass12", "10", {"Site", "", "S1.00.00", "", "8", std::string(992, 'n'), "FALSE", "log", "1"},
                           Bytes(4096, 0x42)};
    const Bytes bytes = kelvix::BuildParFile(source);
    const std::string in = (root / "in.srp").string(), out = (root / "out.srp").string();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    EXPECT_EQ(_Kelvix_FileToFile(in.c_str(), out.c_str(), "S1.00.00", "S2.00.00"), 0);
    kelvix::ParFile converted;
    ASSERT_EQ(kelvix::ReadParFile(out, converted), kelvix::ReadStatus::Ok);
    EXPECT_EQ(converted.passcode, "Pass12");
    EXPECT_EQ(converted.fields.size(), 7u);
    EXPECT_EQ(converted.fields[2], "S2.00.00");
    EXPECT_EQ(converted.fields[5], source.fields[5]);
    EXPECT_EQ(converted.image[15], 0x42);
    // Only the 16 moved bytes keep 0x42; the rest is the target knot's 0xD0 default.
    EXPECT_EQ(converted.image[16], 0xD0);

    EXPECT_EQ(_Kelvix_FileToFile(in.c_str(), out.c_str(), "S1.00.00", "S2.00.00"), 8);  // never replaces a file
    // Codes: 2 for a missing or empty input name, 3 for an empty output name, 1 for a bad target,
    // and 5 for an unreadable input. The unreadable input also reports one message and creates no
    // output.
    EXPECT_EQ(_Kelvix_FileToFile((root / "none.srp").c_str(), "x", "S1.00.00", "S2.00.00"), 2);
    EXPECT_EQ(_Kelvix_FileToFile("", "x", "S1.00.00", "S2.00.00"), 2);
    EXPECT_EQ(_Kelvix_FileToFile(in.c_str(), "", "S1.00.00", "S2.00.00"), 3);
    EXPECT_EQ(_Kelvix_FileToFile(in.c_str(), (root / "x.srp").c_str(), "S1.00.00", "T2"), 1);
    std::ofstream(root / "bad.srp") << "bad";
    EXPECT_EQ(_Kelvix_FileToFile((root / "bad.srp").c_str(), (root / "y.srp").c_str(), "S1.00.00", "S2.00.00"), 5);
    EXPECT_EQ(messages, std::vector<std::string>{"Wrong File Format"});
    EXPECT_FALSE(fs::exists(root / "y.srp"));
}

TEST_F(KelvixStep, NewParameters)
{
    write("10000to20000.ini", "[0]\nAddress=0\nSize=16\n");
    std::string target = "S2.00.00";
    ASSERT_EQ(check("S1.00.00", target), 0);  // names the folder
    char* text = nullptr;
    EXPECT_EQ(_GetNewParams("S1.00.00", "S2.00.00", &text), 1);  // no NewPars.txt
    ASSERT_NE(text, nullptr);
    // Even the empty text counts its terminator, so the length returned is 1.
    EXPECT_STREQ(text, "");

    // Lines after the S100 and S1.5 markers are taken; those after S0 and S200 are not. Lines
    // under a New Parameter heading from both sections are gathered into one list at the end,
    // sorted and kept once regardless of case (zeta and ZETA give one zeta). Every line ends in CR
    // LF.
    write("NewPars.txt", "S0\nold\nS100\nNew Parameter Value\r\nZone Type gets Gas=9\nNew Parameter\nzeta\nAlpha\nZETA\n"
                         "New Parameter Value 2\nkept\nS1.5\nNew Parameter\nbeta\nS200\nafter\n");
    const int length = _GetNewParams("S1.00.00", "S2.00.00", &text);
    const std::string expected = "New Parameter Value\r\nZone Type gets Gas=9\r\nNew Parameter Value 2\r\nkept\r\n"
                                 "New Parameter\r\nAlpha\r\nbeta\r\nzeta\r\n";
    EXPECT_EQ(text, expected);
    // The length includes the terminating NUL.
    EXPECT_EQ(length, int(expected.size() + 1));
    EXPECT_EQ(_GetNewParams("S1.00.00", "bad", &text), 1);
}
