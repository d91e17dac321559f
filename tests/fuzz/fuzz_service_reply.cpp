// Replies of the service from outside: every reader of the account and relay services must
// accept or refuse them with an error, never read out of bounds or crash.
#include "service/RPRequest.h"
#include "service/RpCpIn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto guarded = [](auto read) {
        try {
            read();
        } catch (const std::exception&) {
        }
    };
    guarded([&] { Orva::ReadGetCPListBCB6Response(reply); });
    guarded([&] { Orva::ReadSendGenericCPRequestResponse(reply); });
    guarded([&] { Orva::ReadGetControlPanelsCountResponse(reply); });
    guarded([&] { Relay::ReadRelayReply(QStringLiteral("CPUploadData"), reply); });
    guarded([&] { Relay::ReadRelayReply(QStringLiteral("CPGetStatus"), reply); });
    return 0;
}
