// One conversion of a full image across every knot of the delivered folder ConvInfoGPRS (the
// check and the image conversion, with the plug-in), against reading the source data file and
// writing the converted one alone. Target: under 10 ms per conversion.
#include "RatioReporter.h"
#include "converter/Kelvix.h"
#include "converter/KelvixCore.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string folder = std::string(VANTOR_CONVINFO_DIR) + "/ConvInfoGPRS";
const std::string output = "/tmp/bench-kelvix-" + std::to_string(::getpid()) + ".srp";

// The first knot's default file stands for the user's data file throughout.
void writeFile(const kelvix::ParFile& file)
{
    const kelvix::Bytes bytes = kelvix::BuildParFile(file);
    std::ofstream(output, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_ReadAndWriteFiles(benchmark::State& state)
{
    for (auto _ : state) {
        kelvix::ParFile file;
        kelvix::ReadParFile(folder + "/30107Def.srp", file);
        writeFile(file);
    }
}

void BM_ConvertAcrossEveryKnot(benchmark::State& state)
{
    Kelvix_SetProgramFolder(VANTOR_CONVINFO_DIR);
    for (auto _ : state) {
        kelvix::ParFile file;
        kelvix::ReadParFile(folder + "/30107Def.srp", file);
        char target[10] = "S3.02.01";
        int highest = 0;
        uint8_t* converted = nullptr;
        int length = 0;
        if (_Kelvix_Check("S3.01.07", target, "ConvInfoGPRS", &highest) != 0 ||
            _Kelvix_BufToBuf(file.image.data(), int(file.image.size()), &converted, &length, "S3.01.07", target) != 0)
            state.SkipWithError("conversion failed");
        file.image.assign(converted, converted + length);
        file.fields[2] = target;
        writeFile(file);
    }
}

BENCHMARK(BM_ReadAndWriteFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAcrossEveryKnot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.nanos["BM_ReadAndWriteFiles"];
    const double convert = reporter.nanos["BM_ConvertAcrossEveryKnot"];
    if (base > 0 && convert > 0)
        std::printf("Conversion with its files: %.3f ms (limit 10 ms), %.1fx reading and writing the files alone\n",
                    convert / 1e6, convert / base);
    std::remove(output.c_str());
    benchmark::Shutdown();
    return 0;
}
