// Requests from outside reaching the simulator: its own XML reading, the envelope, and the checks
// of an account operation and of a relay envelope against the contract.
#include "sim/SimContract.h"
#include "sim/SimXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray request(reinterpret_cast<const char*>(data), qsizetype(size));
    sim::XmlNode root;
    QString error;
    QString encoding;
    if (!sim::parseXml(request, root, &error, &encoding)) return 0;
    const sim::XmlNode* operation = nullptr;
    if (sim::checkEnvelope(root, encoding, operation).isEmpty()) sim::checkAccountOperation(*operation);
    sim::checkRelayEnvelope(root, encoding, operation);
    return 0;
}
