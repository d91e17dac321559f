// Parameter conversion against reading the same bytes directly.
// Each benchmark reads or writes the same 5,000 items; the baseline touches the same bytes with
// no conversion, so the printed ratio is the cost of the conversion itself.
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One parameter together with a 1-based item index into it. The fixture adds one Item for each
// index from 1 to the parameter's ItemCount.
struct Item {
    TParameter* param;
    int index;
};

// A mixed set of parameters over a 4096-byte image: lookups with masks and packed bits,
// integers (plain, stepped, BCD), multi-byte hexadecimal values and strings.
class Fixture {
public:
    Fixture()
    {
        // Every byte of the image is i*37+11 truncated to a byte. For example, byte 1 is 48 and
        // byte 7 is 270 mod 256 = 14, so masks and lookups see varied values.
        image.allocateBuffer(4096);
        for (int i = 0; i < 4096; ++i) image.Buffer()[i] = uint8_t(i * 37 + 11);

        // Each parameter is created under the shared owner, points at the shared image and gets
        // its ItemCount before setup runs. The eight counts add up to
        // 1000+1000+600+400+500+200+200+1100 = 5000 items.
        auto add = [&](auto setup, int count) {
            auto* p = new TParameter(&owner);
            p->DataInfo = &image;
            p->ItemCount = count;
            setup(*p);
            for (int i = 1; i <= count; ++i) items.push_back({p, i});
        };
        add([](TParameter& p) { p.Address = 592; p.ItemOffset = 2; p.SetBoolinMask("00011111");
                                p.SetLookUpList(zoneTypes()); }, 1000);
        add([](TParameter& p) { p.Address = 10; p.SetBoolinMask("2");
                                p.SetLookUpList({"A=0", "B=1", "C=2", "D=3"}); }, 1000);
        add([](TParameter& p) { p.Address = 2000; p.DataType = dtInteger; p.SetBoolinMask("01110000"); }, 600);
        add([](TParameter& p) { p.Address = 2600; p.DataType = dtInteger; p.Increment = 5; p.MinValue = 10; }, 400);
        add([](TParameter& p) { p.Address = 3000; p.DataType = dtInteger; p.CharLength = cl4Bits; }, 500);
        add([](TParameter& p) { p.Address = 3500; p.DataType = dtMBInt; p.MaxLength = 6; p.ItemOffset = 3; }, 200);
        add([](TParameter& p) { p.Address = 80; p.MaxLength = 16; p.ItemOffset = 16; }, 200);
        add([](TParameter& p) { p.Address = 1000; p.SetBoolinMask("00000001"); p.ItemOffset = 1;
                                p.SetLookUpList({"No=0", "Yes=1"}); }, 1100);
    }

    // Lookup entries are written as "text=value".
    static QStringList zoneTypes()
    {
        return {"Not Used=0", "Normal=1", "Entry/Exit=2", "Follower=3", "Panic Zone=4", "Medical=5", "Fire=6",
                "24 Hours=7", "24HR-X=8", "Gas=9", "Flood=10", "Environmental=11", "No Motion=12"};
    }

    QObject owner;
    TDataInfo image;
    std::vector<Item> items;
};

Fixture& fixture()
{
    // This function-local static is built once, on the first call. Every benchmark and main then
    // share the same items and image.
    static Fixture f;
    return f;
}

// The baseline: each item's byte (or bytes) read at a precomputed address and masked.
void BM_DirectByteReads(benchmark::State& state)
{
    auto& f = fixture();
    struct Place {
        int address;
        int bytes;
        uint8_t mask;
    };
    std::vector<Place> places;
    // The address, byte length and mask are worked out outside the timed loop, so only the byte
    // reads are timed.
    for (const Item& item : f.items) {
        QByteArray maskText;
        const int address = item.param->GetAddress(item.index, maskText);
        uint8_t mask = 0xFF;
        // An eight-character mask becomes bits with the rightmost character as bit 0: "00011111"
        // gives 0x1F and "01110000" gives 0x70. A mask of any other length, such as "2", leaves
        // the mask at 0xFF.
        if (maskText.size() == 8) {
            mask = 0;
            for (int k = 0; k < 8; ++k)
                if (maskText[7 - k] == '1') mask |= uint8_t(1u << k);
        }
        // At least one byte is read even when GetByteLength gives zero or less.
        places.push_back({address, std::max(item.param->GetByteLength(), 1), mask});
    }
    const uint8_t* buffer = f.image.Buffer();
    for (auto _ : state) {
        for (const Place& place : places) {
            unsigned value = 0;
            // Folding the bytes with *31 makes every byte of a multi-byte value count towards the
            // result.
            for (int k = 0; k < place.bytes; ++k) value = value * 31 + buffer[place.address + k];
            benchmark::DoNotOptimize(value & place.mask);
        }
    }
    // The count of items processed makes the report show a per-item rate that can be compared
    // across the benchmarks.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.size()));
}

void BM_UpdValuesRaw(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        for (const Item& item : f.items) benchmark::DoNotOptimize(item.param->GetIntValue(item.index));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.size()));
}

void BM_UpdValuesRead(benchmark::State& state)
{
    auto& f = fixture();
    // One QString is reused for every read, so no new string is created for each item.
    QString text;
    for (auto _ : state) {
        for (const Item& item : f.items) {
            item.param->UpdValues(text, item.index, 'R');
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.size()));
}

void BM_UpdValuesWrite(benchmark::State& state)
{
    auto& f = fixture();
    std::vector<QString> texts;
    // Each item's text is read once, outside the timed loop, so every write is given a value that
    // the parameter itself produced.
    for (const Item& item : f.items) {
        QString text;
        item.param->UpdValues(text, item.index, 'R');
        texts.push_back(text);
    }
    for (auto _ : state) {
        for (size_t k = 0; k < f.items.size(); ++k) {
            const Item& item = f.items[k];
            item.param->UpdValues(texts[k], item.index, 'R');  // sets LookUpIndex for lookups
            // Each timed step holds one read and one write, so this figure includes the cost of a
            // read.
            item.param->UpdValues(texts[k], item.index, 'W');
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.size()));
}

BENCHMARK(BM_DirectByteReads);
BENCHMARK(BM_UpdValuesRaw);
BENCHMARK(BM_UpdValuesRead);
BENCHMARK(BM_UpdValuesWrite);


} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.nanos["BM_DirectByteReads"];
    // n is the fixture's item count, 5000.
    const size_t n = fixture().items.size();
    for (const char* name : {"BM_UpdValuesRaw", "BM_UpdValuesRead", "BM_UpdValuesWrite"}) {
        const double t = reporter.nanos[name];
        // A ratio is printed only when both the baseline and this benchmark reported a positive
        // time.
        if (base > 0 && t > 0)
            std::printf("%s: %zu items in %.3f ms, %.1fx the direct byte reads\n", name, n, t / 1e6, t / base);
    }
    benchmark::Shutdown();
    return 0;
}
