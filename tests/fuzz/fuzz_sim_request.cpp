// Requests from outside reaching the simulator: its own XML reading and operation lookup.
#include "sim/SimXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray request(reinterpret_cast<const char*>(data), qsizetype(size));
    sim::XmlNode root;
    QString error;
    if (sim::parseXml(request, root, &error)) sim::soapOperation(root, &error);
    return 0;
}
