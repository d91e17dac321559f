// TCommandEngine without the simulator: storing answers into images, the relay error texts, the
// device signature, and what the tunnel sends and refuses (against a canned HTTP server).
#include "tests/support/CoreAppEnvironment.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/FakeHttpServer.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "params/DataInfo.h"
#include "service/CommandEngine.h"
#include "service/PanelUpload.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using Relay::TRangeData;

namespace {

// Members are built in declaration order: server, then data, then service from data, then engine
// from service and data. Moving a member above one it is built from would hand it an object not
// yet constructed.
class CommandEngineTest : public ::testing::Test {
protected:
    // Every relay request of the engine goes to the canned server, and the CP ID 10000001 is the
    // one the expected error texts and the default CPID check below name.
    void SetUp() override
    {
        service.Connection.OrvaURL = server.url();
        service.Connection.OrvaUserName = "supervisor";
        service.Connection.OrvaPassword = "demo";
        engine.CurrentCPID = "10000001";
    }

    static QByteArray bytesOf(const TDataInfo& image)
    {
        // Copies bufferSize() bytes, not Length, so checks also see bytes past Length, such as the
        // rest of the log's 16-byte buffer when Length is 2.
        return QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    }

    // The relay envelopes the server received inside SendGenericCPRequest.
    QList<QByteArray> relayEnvelopes() const
    {
        QList<QByteArray> envelopes;
        // The capture stops at the first '<', which base64 never holds; it is compiled once for
        // all calls.
        static const QRegularExpression reqData(QStringLiteral("<ReqData>([^<]*)</ReqData>"));
        for (const auto& received : server.received()) {
            const auto match = reqData.match(QString::fromUtf8(received.body));
            // Requests without ReqData are skipped, so the list holds only relay envelopes, in the
            // order they were received.
            if (match.hasMatch()) envelopes << QByteArray::fromBase64(match.captured(1).toLatin1());
        }
        return envelopes;
    }

    // Queues a successful SendGenericCPRequest whose RspData is `relay` (left out when empty).
    void queueRelayReply(const QByteArray& relay)
    {
        // Status 200 with ErrorCode ASNoError, so any failure in a case comes from the relay
        // content. An empty `relay` leaves out RspData entirely, which is the "no RspData" case.
        server.queue({200, R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
                           R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>)"
                           R"(<RPReply><AccessLevel>RPSupervisor</AccessLevel>)"
                               + (relay.isEmpty() ? QByteArray() : "<RspData>" + relay.toBase64() + "</RspData>")
                               + "</RPReply></SendGenericCPRequestResponse></soap:Body></soap:Envelope>",
                      0});
    }

    // A relay reply envelope whose Body holds `content`.
    static QByteArray relayEnvelope(const QByteArray& content)
    {
        // An empty `content` gives an envelope with an empty Body, which the engine must report as
        // an empty response.
        return R"(<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>)"
               + content + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    }

    // The reply element of `operation` with `parts`.
    static QByteArray relayResponse(const QByteArray& operation, const QByteArray& parts)
    {
        // For example relayResponse("CPClearLog", ...) yields <s1:CPClearLogResponse ...>, which
        // lets a case answer one command with another command's reply element.
        return relayEnvelope("<s1:" + operation + R"(Response xmlns:s1="http://vantor.example/RP">)" + parts + "</s1:" + operation
                             + "Response>");
    }

    FakeHttpServer server;
    TData1 data{nullptr, DataModuleFolders{.openSettings = false}};
    TAccountService service{DataModuleHost(data)};
    TCommandEngine engine{service, data};
};

} // namespace

TEST_F(CommandEngineTest, RangesLandAtTheirOwnAddressesWhateverTheirOrder)
{
    // Each range lands at its address minus the image's start address and is clipped to the 8
    // bytes: with start 0x100, range 0x102 "ab" goes to offsets 2 and 3, 0xFF falls at -1 and is
    // dropped; "XYZ" at 6 keeps only "XY".
    const struct {
        QByteArray address;
        std::vector<TRangeData> received;
        QByteArray expected;  // of an 8-byte image filled with '.'
    } cases[] = {
        {"0", {{4, "EF", 0}, {0, "AB", 0}, {2, "CD", 0}}, "ABCDEF.."},
        {"0", {{6, "XYZ", 0}}, "......XY"},         // cut at the end of the image
        {"0", {{8, "Q", 0}, {-1, "Q", 0}}, "........"},  // outside the image
        {"0x100", {{0x102, "ab", 0}, {0xFF, "z", 0}}, "..ab...."},  // by the image's own start address
    };
    for (const auto& c : cases) {
        // A fresh image per case, so one case's bytes never show up in the next.
        TDataInfo image(nullptr, "ParData");
        image.Address = c.address;
        image.Length = 8;
        image.allocateBuffer(8, '.');
        // StoreRanges returns true even when every range falls outside the image.
        EXPECT_TRUE(engine.StoreRanges(image, c.received));
        EXPECT_EQ(bytesOf(image), c.expected) << c.address.toStdString();
    }
}

TEST_F(CommandEngineTest, StoreBlockFillsTheLogOnlyForAKnownPanelType)
{
    TDataInfo& log = *data.Log;
    log.Record = true;
    log.RecordLength = 8;
    log.Length = 2;
    log.allocateBuffer(16, 0xEE);
    // 27 bytes: three whole 8-byte records plus three stray bytes.
    const QByteArray records = QByteArray(8, '\x01') + QByteArray(8, '\x02') + QByteArray(8, '\x03') + "xyz";

    // With no log layout the call fails and leaves Length and the 0xEE fill untouched.
    service.DetectedPanelType = 7;  // no log layout for this type
    EXPECT_FALSE(engine.StoreBlock(log, records));
    EXPECT_EQ(log.Length, 2);
    EXPECT_EQ(bytesOf(log), QByteArray(16, '\xEE'));

    service.DetectedPanelType = 10;
    // "S502" gives 0x502, so bytes 02 and 05 follow a zero at offsets 24 to 26.
    data.PanelVersion = "S502";
    ASSERT_TRUE(engine.StoreBlock(log, records));
    // 27 / 8 = 3 whole records; "xyz" is dropped.
    EXPECT_EQ(log.Length, 3);  // whole records only
    EXPECT_EQ(bytesOf(log).left(24), records.left(24));
    // The record after the last carries the version number (the three characters after the "S",
    // as hexadecimal, little-endian in bytes 1 and 2).
    EXPECT_EQ(bytesOf(log).mid(24, 3), QByteArray::fromHex("000205"));
    // Storing the received log does not set Modified.
    EXPECT_FALSE(log.Modified);
}

TEST_F(CommandEngineTest, WirelessDeviceBlocksOfEightyBytesAreSpread)
{
    // Type 11 is set on the data module, not on the service's detected type.
    data.PanelType = 11;
    TDataInfo device(nullptr, "WDevInfo");
    device.Length = 160;
    device.allocateBuffer(160, 0xAA);
    QByteArray block(80, 0);
    for (int i = 0; i < 80; ++i) block[i] = char(i + 1);
    // The checks show block byte 0 at offset 0, a 0 written over the 0xAA fill at offset 1, and
    // block byte 79 (value 80) at offset 158: two image bytes for each block byte, 80 filling all
    // 160.
    ASSERT_TRUE(engine.StoreRanges(device, block));
    EXPECT_EQ(device.Buffer()[0], 1);
    EXPECT_EQ(device.Buffer()[1], 0);
    EXPECT_EQ(device.Buffer()[158], 80);
    TDataInfo other(nullptr, "Temp");
    other.Length = 16;
    // The refusal depends on the image, not the block, which is the same 80 bytes that were
    // accepted above.
    EXPECT_FALSE(engine.StoreRanges(other, block));  // neither the log nor the device image
}

TEST_F(CommandEngineTest, RelayErrorTexts)
{
    const std::pair<int, QString> cases[] = {
        {1, "Invalid CP '42' Request or Data."},
        {2, "CP '42' Request General Error."},
        {3, "CP '42' Access is not available.\nPlease, try again later."},
        {4, "Empty CP '42' Response."},
        {5, "CP '42' Access is not available."},
    };
    // Each text names 42, the ID before '=' in the first entry, and none shows its pass code. Only
    // code 3 adds a second line.
    for (const auto& [code, text] : cases) EXPECT_EQ(TCommandEngine::RelayErrorText(code, "42=123456;43=1"), text) << code;
}

// Replies that carry nothing, cannot be read, or lack what was asked for fail the command with
// their reason, and an upload then leaves its image as it was.
TEST_F(CommandEngineTest, ARelayReplyWithoutTheAnswerFails)
{
    const QString empty = QStringLiteral("Empty CP '10000001' Response.");
    const QString partial = QStringLiteral("The reply of CP '10000001' does not hold all of the requested memory.");
    const QByteArray ok = "<CPError>CPNoError</CPError>";
    // Builds one DataArray item: decimal address and base64 data.
    const auto range = [](int address, const QByteArray& bytes) {
        return "<item><Address>" + QByteArray::number(address) + "</Address><Data>" + bytes.toBase64() + "</Data></item>";
    };
    const struct {
        const char* what;
        int kind;
        QByteArray relay;
        bool result;
        QString error;  // LastRelayError, or a part of it
    } cases[] = {
        {"download, no RspData", rcDownloadChgs, "", false, empty},
        {"download, empty Body", rcDownloadChgs, relayEnvelope(""), false, empty},
        {"download, cut off", rcDownloadChgs, relayEnvelope("<s1:CPDownloadChgsResponse xmlns:s1=\"http://vantor.example/RP\"><ret"),
         false, "not well-formed"},
        {"download, another operation's reply", rcDownloadChgs, relayResponse("CPClearLog", "<return>CPNoError</return>"), false,
         "Unexpected reply element"},
        {"download answered", rcDownloadChgs, relayResponse("CPDownloadChgs", "<return>CPNoError</return>"), true, ""},
        {"end of session, empty Body", rcEndSession, relayEnvelope(""), false, empty},
        {"status without status", rcGetStatus, relayResponse("CPGetStatus", ok), false, empty},
        {"log without records", rcUploadLog, relayResponse("CPUploadLog", ok), true, ""},
        {"log, empty Body", rcUploadLog, relayEnvelope(""), false, empty},
        {"device block without data", rcUploadWDS, relayResponse("CPUploadWDS", ok), false, empty},
        {"upload, empty Body", rcUploadData, relayEnvelope(""), false, empty},
        {"upload without ranges", rcUploadData, relayResponse("CPUploadData", ok), false, empty},
        {"upload, ranges without data", rcUploadData,
         relayResponse("CPUploadData", ok + "<DataArray><item><Address>0</Address></item></DataArray>"), false, empty},
        {"upload, range outside the image", rcUploadData,
         relayResponse("CPUploadData", ok + "<DataArray>" + range(4096, QByteArray(16, 'x')) + "</DataArray>"), false, partial},
        {"upload, part of the request", rcUploadData,
         relayResponse("CPUploadData", ok + "<DataArray>" + range(0, QByteArray(8, 'x')) + range(9, QByteArray(7, 'y')) + "</DataArray>"),
         false, partial},
        {"upload refused by the panel", rcUploadData, relayResponse("CPUploadData", "<CPError>NoCPAccess</CPError>"), false,
         "CP '10000001' Access is not available."},
        {"upload in two pieces", rcUploadData,
         relayResponse("CPUploadData", ok + "<DataArray>" + range(8, QByteArray(8, 'y')) + range(0, QByteArray(8, 'x')) + "</DataArray>"),
         true, ""},
    };
    // Type 10 has a log layout, so the log cases exercise the reply handling rather than
    // StoreBlock's refusal.
    service.DetectedPanelType = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One reply is queued per case and consumed by that case's single request.
        queueRelayReply(c.relay);
        // Images are rebuilt each case so a failing case can be checked for leaving them as they
        // were.
        TDataInfo image(nullptr, "ParData");
        image.Length = 16;
        image.allocateBuffer(16, '.');
        TDataInfo& log = *data.Log;
        log.Record = true;
        log.RecordLength = 8;
        log.Length = 1;
        log.allocateBuffer(16, 0xEE);
        TDataInfo device(nullptr, "WDevInfo");
        device.Length = 160;
        device.allocateBuffer(160, 0xAA);
        // Asks for addresses 0 to 15, the whole 16-byte image: data at 4096 lies outside it, and
        // ranges 0..7 plus 9..15 miss byte 8, so both count as partial; 8..15 then 0..7, out of
        // order, covers it.
        engine.SetRangeList("0=16");
        // Without a download item the download command sends nothing and succeeds, as a later
        // check shows, so this item makes the download cases reach the server.
        engine.DownloadItems = {TDownloadItem::Run(0, 16)};
        QByteArray bytes(16, 'd');
        bool result = false;
        // Each kind needs its own target: an image pointer, the log, the device image, or download
        // bytes.
        switch (c.kind) {
        case rcUploadData: result = engine.RunRelayCommand(rcUploadData, &image); break;
        case rcUploadLog: result = engine.RunRelayCommand(rcUploadLog, &log); break;
        case rcUploadWDS: result = engine.RunRelayCommand(rcUploadWDS, &device); break;
        case rcDownloadChgs: result = engine.RunRelayCommand(rcDownloadChgs, bytes); break;
        default: result = engine.RunRelayCommand(c.kind); break;
        }
        EXPECT_EQ(result, c.result);
        // The engine is shared across cases, so a success after a failing case also proves
        // LastRelayError is cleared at the start of each command.
        if (c.error.isEmpty()) EXPECT_TRUE(engine.LastRelayError.isEmpty()) << engine.LastRelayError;
        else EXPECT_TRUE(engine.LastRelayError.contains(c.error)) << engine.LastRelayError;
        if (c.kind == rcUploadData)
            EXPECT_EQ(bytesOf(image), c.result ? QByteArray(8, 'x') + QByteArray(8, 'y') : QByteArray(16, '.'));
        if (c.kind == rcUploadData) EXPECT_EQ(engine.UploadDone, c.result);
        // A log answered without records ends with Length 0; a failed log upload keeps the Length
        // of 1 set above.
        if (c.kind == rcUploadLog && c.result) EXPECT_EQ(log.Length, 0);
        if (c.kind == rcUploadLog && !c.result) EXPECT_EQ(log.Length, 1);
        // UploadDone is set by a successful upload and is not cleared by the next command here, so
        // it is reset by hand.
        engine.UploadDone = false;
    }
}

TEST(ReplyCoverage, EveryRequestedByteMustArriveInsideTheImage)
{
    using Relay::TRangeSize;
    // The pair is {start, length}.
    const std::pair<qint64, qint64> image{0x100, 16};  // addresses 0x100 to 0x10F
    const struct {
        const char* what;
        std::vector<TRangeSize> requested;
        std::vector<TRangeData> received;
        std::optional<std::pair<qint64, qint64>> bounds;
        bool covered;
    } cases[] = {
        {"one range", {{0x100, 16}}, {{0x100, QByteArray(16, 'a'), 0}}, image, true},
        {"overlapping pieces out of order", {{0x100, 16}}, {{0x108, QByteArray(8, 'b'), 0}, {0x100, QByteArray(10, 'a'), 0}}, image, true},
        {"a gap of one byte", {{0x100, 16}}, {{0x100, QByteArray(7, 'a'), 0}, {0x108, QByteArray(8, 'b'), 0}}, image, false},
        {"cut at the image's end", {{0x108, 8}}, {{0x108, QByteArray(100, 'a'), 0}}, image, true},
        {"bytes only beyond the image", {{0x100, 16}}, {{0x110, QByteArray(16, 'a'), 0}}, image, false},
        {"a request reaching past the image", {{0x108, 16}}, {{0x108, QByteArray(16, 'a'), 0}}, image, false},
        {"two requests, one met", {{0x100, 4}, {0x10C, 4}}, {{0x100, QByteArray(4, 'a'), 0}}, image, false},
        {"no image: any address", {{5000, 4}}, {{4999, QByteArray(6, 'a'), 0}}, std::nullopt, true},
        {"empty request", {{0x100, 0}}, {}, image, true},
    };
    // With no bounds only the request matters: 4999..5004 covers 5000..5003. A zero-length request
    // is covered by no data at all.
    for (const auto& c : cases) EXPECT_EQ(ReplyCoversRequest(c.requested, c.received, c.bounds), c.covered) << c.what;
}

TEST_F(CommandEngineTest, AnUploadWithoutRangesSendsNothing)
{
    // No range list has been set, so the upload has nothing to ask for.
    TDataInfo image(nullptr, "ParData");
    EXPECT_TRUE(engine.RunRelayCommand(rcUploadData, &image));
    engine.DownloadItems.clear();
    QByteArray bytes(16, 0);
    EXPECT_TRUE(engine.RunRelayCommand(rcDownloadChgs, bytes));
    // Both commands returned true without sending any request.
    EXPECT_TRUE(server.received().empty());
}

TEST_F(CommandEngineTest, TheTunnelSendsTheAccessListAsLinesAndTheEnvelopeWithS1)
{
    server.queue({500, "Internal Server Error", 0});
    // The request carries the first entry's ID and pass code instead of CurrentCPID 10000001.
    engine.CPAccessList = "10000002=111111; ;10000003=222222";
    QByteArray image(4096, 0);
    image[4078] = 7;
    // One byte from the image at 4078, and a bit item with value 5 and mask 255; both appear as
    // base64 Data in the envelope.
    engine.DownloadItems = {TDownloadItem::Run(4078, 1), TDownloadItem::Bits(100, 5, 255)};
    service.GeneralStatusBuf = QByteArray(22, '\x09');
    EXPECT_FALSE(engine.RunRelayCommand(rcDownloadChgs, image));  // the tunnel failed
    // A failed HTTP exchange returns false without a relay error text, and leaves the status
    // buffer as it was.
    EXPECT_TRUE(engine.LastRelayError.isEmpty());                 // not a relay error
    EXPECT_EQ(service.GeneralStatusBuf, QByteArray(22, '\x09'));

    ASSERT_EQ(server.received().size(), 1u);
    const QByteArray body = server.received().front().body;
    EXPECT_TRUE(body.contains("<CPID>10000002</CPID>")) << body.toStdString();
    EXPECT_TRUE(body.contains("<PassCode>111111</PassCode>"));
    const QList<QByteArray> envelopes = relayEnvelopes();
    ASSERT_EQ(envelopes.size(), 1);
    const QByteArray& envelope = envelopes.front();
    EXPECT_TRUE(envelope.contains("<s1:CPDownloadChgs")) << envelope.toStdString();
    // The operation element uses the s1 prefix, and no NS1 prefix appears anywhere in the
    // envelope.
    EXPECT_FALSE(envelope.contains("NS1"));
    EXPECT_TRUE(envelope.contains("<Address>4078</Address><Data>Bw==</Data>")) << envelope.toStdString();
    EXPECT_TRUE(envelope.contains("<Address>100</Address><Data>BQ==</Data><Mask>255</Mask>"));
}

TEST_F(CommandEngineTest, AStatusAnswerWithATrailingZeroByteFillsTheStatusBuffers)
{
    const QByteArray relay =
        R"(<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>)"
        R"(<s1:CPGetStatusResponse xmlns:s1="http://vantor.example/RP"><CPError>CPNoError</CPError>)"
        R"(<CPStatus><GeneralStatus>AQID</GeneralStatus><BypassStatus>CQ==</BypassStatus></CPStatus>)"
        R"(</s1:CPGetStatusResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>)";
    server.queue({200, R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
                       R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>)"
                       R"(<RPReply><AccessLevel>RPSupervisor</AccessLevel><RspData>)"
                           + (relay + '\0').toBase64()
                           + "</RspData></RPReply></SendGenericCPRequestResponse></soap:Body></soap:Envelope>",
                  0});
    // Both buffers are longer than the answer, filled with 0x07, so the checks show the answer
    // overwrites only the leading bytes.
    service.GeneralStatusBuf = QByteArray(5, '\x07');
    service.BypassStatusBuf = QByteArray(2, '\x07');
    ASSERT_TRUE(engine.RunRelayCommand(rcGetStatus));
    // A 5-byte buffer given 3 status bytes keeps its last two 0x07 bytes; the 2-byte bypass buffer
    // keeps its second.
    EXPECT_EQ(service.GeneralStatusBuf, QByteArray::fromHex("0102030707"));  // the rest keeps its bytes
    EXPECT_EQ(service.BypassStatusBuf, QByteArray::fromHex("0907"));
    // Without an access list the panel's default pass code goes with the current CP ID.
    EXPECT_TRUE(server.received().front().body.contains("<CPID>10000001</CPID><PassCode>111111</PassCode>"));
}

TEST(DeviceSignature, ThirtyNineByteSignatureFillsTheIdentityBytes)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    data.PanelType = 10;
    // SetUpImagesForType builds the images, Names among them, that the decode writes into.
    data.SetUpImagesForType();
    TDataInfo hw(nullptr, "HWVerInfo");
    hw.Length = 586;
    hw.allocateBuffer(586, 0);
    QByteArray signature(39, 0);
    // Every byte is distinct (0x40 + i), so each checked output byte shows which signature index
    // it came from.
    for (int i = 0; i < 39; ++i) signature[i] = char(0x40 + i);
    signature[5] = 'E';
    signature[6] = 'F';
    signature[7] = 'Z';  // unknown letter
    TDeviceSignature out;
    // The fourth argument is an empty value and the fifth is true.
    ASSERT_TRUE(DecodeDeviceSignature(data, &hw, {}, signature, true, out));
    const QByteArray& info = out.DeviceInfoBytes;
    // Identity bytes are taken out of order: 0..2 from signature 3, 2, 11 and 3..8 from 16, 15,
    // 29, 28, 24, 37.
    EXPECT_EQ(info.left(3), QByteArray() + signature[3] + signature[2] + signature[11]);
    EXPECT_EQ(info.mid(3, 6), QByteArray() + signature[16] + signature[15] + signature[29] + signature[28] + signature[24]
                                  + signature[37]);
    EXPECT_EQ(info.mid(11, 4), QByteArray::fromHex("0311FFFF"));
    // Signature bytes 13..25 are copied to the hardware image at 195, and bytes 0..14 to Names at
    // 512.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(hw.Buffer()) + 195, 13), signature.mid(13, 13));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.Names->Buffer()) + 512, 15), signature.left(15));
    EXPECT_EQ(hw.Buffer()[480], 0);  // the hardware information block after the versions stays

    StoreIdentityBytes(data, info);
    // StoreIdentityBytes writes identity byte 3 into Names at 5.
    EXPECT_EQ(uint8_t(data.Names->Buffer()[5]), 3);
    EXPECT_EQ(uint8_t(data.Names->Buffer()[9]), 0xFF);  // 0 would be written as 254; 0xFF stays

    // A 12-byte signature is refused. After both decodes PanelType reads 11, though it was set to
    // 10 before decoding.
    EXPECT_FALSE(DecodeDeviceSignature(data, &hw, {}, signature.left(12), true, out));
    EXPECT_EQ(data.PanelType, 11u);
}

TEST(PanelUpload, VersionOfTheListColumn)
{
    // The WL prefix becomes S; an already S-prefixed text is returned unchanged; an empty text
    // gives "202".
    EXPECT_EQ(VersionFromListText("WL 5.02.06"), "S5.02.06");
    EXPECT_EQ(VersionFromListText(""), "202");
    EXPECT_EQ(VersionFromListText("S5.02.06"), "S5.02.06");
}
