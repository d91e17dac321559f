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

class CommandEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.Connection.OrvaURL = server.url();
        service.Connection.OrvaUserName = "supervisor";
        service.Connection.OrvaPassword = "demo";
        engine.CurrentCPID = "10000001";
    }

    static QByteArray bytesOf(const TDataInfo& image)
    {
        return QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    }

    // The relay envelopes the server received inside SendGenericCPRequest.
    QList<QByteArray> relayEnvelopes() const
    {
        QList<QByteArray> envelopes;
        static const QRegularExpression reqData(QStringLiteral("<ReqData>([^<]*)</ReqData>"));
        for (const auto& received : server.received()) {
            const auto match = reqData.match(QString::fromUtf8(received.body));
            if (match.hasMatch()) envelopes << QByteArray::fromBase64(match.captured(1).toLatin1());
        }
        return envelopes;
    }

    FakeHttpServer server;
    TData1 data{nullptr, DataModuleFolders{.openSettings = false}};
    TAccountService service{DataModuleHost(data)};
    TCommandEngine engine{service, data};
};

} // namespace

TEST_F(CommandEngineTest, RangesLandAtTheirOwnAddressesWhateverTheirOrder)
{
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
        TDataInfo image(nullptr, "ParData");
        image.Address = c.address;
        image.Length = 8;
        image.allocateBuffer(8, '.');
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
    const QByteArray records = QByteArray(8, '\x01') + QByteArray(8, '\x02') + QByteArray(8, '\x03') + "xyz";

    service.DetectedPanelType = 7;  // no log layout for this type
    EXPECT_FALSE(engine.StoreBlock(log, records));
    EXPECT_EQ(log.Length, 2);
    EXPECT_EQ(bytesOf(log), QByteArray(16, '\xEE'));

    service.DetectedPanelType = 10;
    data.PanelVersion = "S502";
    ASSERT_TRUE(engine.StoreBlock(log, records));
    EXPECT_EQ(log.Length, 3);  // whole records only
    EXPECT_EQ(bytesOf(log).left(24), records.left(24));
    // The record after the last carries the version number (the three characters after the "S",
    // as hexadecimal, little-endian in bytes 1 and 2).
    EXPECT_EQ(bytesOf(log).mid(24, 3), QByteArray::fromHex("000205"));
    EXPECT_FALSE(log.Modified);
}

TEST_F(CommandEngineTest, WirelessDeviceBlocksOfEightyBytesAreSpread)
{
    data.PanelType = 11;
    TDataInfo device(nullptr, "WDevInfo");
    device.Length = 160;
    device.allocateBuffer(160, 0xAA);
    QByteArray block(80, 0);
    for (int i = 0; i < 80; ++i) block[i] = char(i + 1);
    ASSERT_TRUE(engine.StoreRanges(device, block));
    EXPECT_EQ(device.Buffer()[0], 1);
    EXPECT_EQ(device.Buffer()[1], 0);
    EXPECT_EQ(device.Buffer()[158], 80);
    TDataInfo other(nullptr, "Temp");
    other.Length = 16;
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
    for (const auto& [code, text] : cases) EXPECT_EQ(TCommandEngine::RelayErrorText(code, "42=123456;43=1"), text) << code;
}

TEST_F(CommandEngineTest, AnUploadWithoutRangesSendsNothing)
{
    TDataInfo image(nullptr, "ParData");
    EXPECT_TRUE(engine.RunRelayCommand(rcUploadData, &image));
    engine.DownloadItems.clear();
    QByteArray bytes(16, 0);
    EXPECT_TRUE(engine.RunRelayCommand(rcDownloadChgs, bytes));
    EXPECT_TRUE(server.received().empty());
}

TEST_F(CommandEngineTest, TheTunnelSendsTheAccessListAsLinesAndTheEnvelopeWithS1)
{
    server.queue({500, "Internal Server Error", 0});
    engine.CPAccessList = "10000002=111111; ;10000003=222222";
    QByteArray image(4096, 0);
    image[4078] = 7;
    engine.DownloadItems = {TDownloadItem::Run(4078, 1), TDownloadItem::Bits(100, 5, 255)};
    service.GeneralStatusBuf = QByteArray(22, '\x09');
    EXPECT_FALSE(engine.RunRelayCommand(rcDownloadChgs, image));  // the tunnel failed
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
    service.GeneralStatusBuf = QByteArray(5, '\x07');
    service.BypassStatusBuf = QByteArray(2, '\x07');
    ASSERT_TRUE(engine.RunRelayCommand(rcGetStatus));
    EXPECT_EQ(service.GeneralStatusBuf, QByteArray::fromHex("0102030707"));  // the rest keeps its bytes
    EXPECT_EQ(service.BypassStatusBuf, QByteArray::fromHex("0907"));
    // Without an access list the panel's default pass code goes with the current CP ID.
    EXPECT_TRUE(server.received().front().body.contains("<CPID>10000001</CPID><PassCode>111111</PassCode>"));
}

TEST(DeviceSignature, ThirtyNineByteSignatureFillsTheIdentityBytes)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    data.PanelType = 10;
    data.SetUpImagesForType();
    TDataInfo hw(nullptr, "HWVerInfo");
    hw.Length = 586;
    hw.allocateBuffer(586, 0);
    QByteArray signature(39, 0);
    for (int i = 0; i < 39; ++i) signature[i] = char(0x40 + i);
    signature[5] = 'E';
    signature[6] = 'F';
    signature[7] = 'Z';  // unknown letter
    TDeviceSignature out;
    ASSERT_TRUE(DecodeDeviceSignature(data, &hw, {}, signature, true, out));
    const QByteArray& info = out.DeviceInfoBytes;
    EXPECT_EQ(info.left(3), QByteArray() + signature[3] + signature[2] + signature[11]);
    EXPECT_EQ(info.mid(3, 6), QByteArray() + signature[16] + signature[15] + signature[29] + signature[28] + signature[24]
                                  + signature[37]);
    EXPECT_EQ(info.mid(11, 4), QByteArray::fromHex("0311FFFF"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(hw.Buffer()) + 195, 13), signature.mid(13, 13));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.Names->Buffer()) + 512, 15), signature.left(15));
    EXPECT_EQ(hw.Buffer()[480], 0);  // the hardware information block after the versions stays

    StoreIdentityBytes(data, info);
    EXPECT_EQ(uint8_t(data.Names->Buffer()[5]), 3);
    EXPECT_EQ(uint8_t(data.Names->Buffer()[9]), 0xFF);  // 0 would be written as 254; 0xFF stays

    EXPECT_FALSE(DecodeDeviceSignature(data, &hw, {}, signature.left(12), true, out));
    EXPECT_EQ(data.PanelType, 11u);
}

TEST(PanelUpload, VersionOfTheListColumn)
{
    EXPECT_EQ(VersionFromListText("WL 5.02.06"), "S5.02.06");
    EXPECT_EQ(VersionFromListText(""), "202");
    EXPECT_EQ(VersionFromListText("S5.02.06"), "S5.02.06");
}
