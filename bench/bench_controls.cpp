// Refreshing the parameter controls against reading the same items bare.
// One refresh = every cell of the 33-row zone grid with all its columns plus 200 edit boxes.
// The baseline reads exactly those items with UpdValues in mode 'R'; the printed ratio is the
// overhead of the widgets (events, texts, repaint requests).
#include "core/DataModule.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "params/DataInfo.h"
#include "core/ProgramMaps.h"

#include <QApplication>
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Item {
    TParameter* param;
    int index;
};

class Fixture {
public:
    Fixture()
    {
        DataModuleFolders folders;
        folders.openSettings = false;
        data = std::make_unique<TData1>(nullptr, folders);
        wle10 = CreateParamMaps(&maps, *data).wle10;
        data->ParData->allocateBuffer(4096);
        data->Temp->allocateBuffer(4096);
        for (int i = 0; i < 4096; ++i) {
            images[0].push_back(uint8_t(i * 37 + 11));
            images[1].push_back(uint8_t(i * 53 + 7));
        }
        load(0);

        form.resize(1200, 900);
        grid = new TParamGrid(&form);
        grid->Parameter = &wle10->Row(QStringLiteral("ZoLCD"));
        grid->setGeometry(0, 0, 900, 400);
        grid->Loaded();
        for (TParameter* p : grid->ColParams)
            for (int row = 1; row < grid->RowCount(); ++row) items.push_back({p, row});

        // 200 boxes over text, code, lookup and integer rows.
        const char* rows[] = {"UserName", "UserCode", "ZoType", "ZoArmPe", "ZoLCD", "ZoBell", "GeExTime", "SySDelay"};
        int made = 0;
        for (const char* name : rows) {
            TParameter& p = wle10->Row(QLatin1String(name));
            for (int item = 1; item <= p.ItemCount && made < 200; ++item, ++made) {
                auto* box = new TParEdit(&form);
                box->Parameter = &p;
                box->ParamIndex = item;
                box->setGeometry(910 + (made % 4) * 70, (made / 4) * 17, 66, 17);
                box->Loaded();
                boxes.push_back(box);
                items.push_back({&p, item});
            }
        }
        form.show();
        QCoreApplication::processEvents();
    }
    // Puts image `k` into ParData; alternating two images makes every refresh show new values.
    void load(int k) { std::copy(images[k].begin(), images[k].end(), data->ParData->Buffer()); }
    std::vector<uint8_t> images[2];
    std::unique_ptr<TData1> data;
    QObject maps;
    TParamWLe10* wle10 = nullptr;
    QWidget form;
    TParamGrid* grid = nullptr;
    std::vector<TParEdit*> boxes;
    std::vector<Item> items;
};

std::unique_ptr<Fixture> theFixture;
Fixture& fixture()
{
    if (!theFixture) theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void BM_BareUpdValues(benchmark::State& state)
{
    Fixture& f = fixture();
    QString text;
    int k = 0;
    for (auto _ : state) {
        if (state.range(0)) f.load(k ^= 1);
        for (const Item& item : f.items) {
            item.param->UpdValues(text, item.index, 'R');
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.size()));
}

void BM_ControlsRefresh(benchmark::State& state)
{
    Fixture& f = fixture();
    int k = 0;
    for (auto _ : state) {
        if (state.range(0)) f.load(k ^= 1);
        f.grid->SetText();
        for (TParEdit* box : f.boxes) box->SetText();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.size()));
    // Pending repaints are part of a real refresh but not of the loop above.
    QCoreApplication::processEvents();
}

// Argument 0: the same values again; 1: every refresh shows other values.
BENCHMARK(BM_BareUpdValues)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlsRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* arg : {"/0", "/1"}) {
        const double base = reporter.nanos[std::string("BM_BareUpdValues") + arg];
        const double refresh = reporter.nanos[std::string("BM_ControlsRefresh") + arg];
        if (base > 0 && refresh > 0)
            std::printf("Refresh (%s) of %zu items (zone grid %d x %d cells + %zu boxes): %.3f ms (budget 10 ms), "
                        "%.1fx the bare UpdValues calls (%.3f ms)\n",
                        arg[1] == '0' ? "same values" : "new values", fixture().items.size(),
                        fixture().grid->RowCount() - 1, fixture().grid->ColCount() - 1, fixture().boxes.size(),
                        refresh / 1e6, refresh / base, base / 1e6);
    }
    benchmark::Shutdown();
    theFixture.reset();  // the widgets go before the application object
    return 0;
}
