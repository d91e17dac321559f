// The panel forms of types 10 and 11: loading a panel into each, and a refresh of every field where every
// value changed, against setting the same texts into plain Qt widgets of the same shape (a
// QLineEdit per single field, a QTableWidget with the same cells per grid, on the same pages).
// Both are timed in turns in one process; the medians of the rounds are printed.
#include "BenchTiming.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "params/DataInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The texts the form showed for one image: single boxes in order, then every grid cell.
struct Shown {
    std::vector<QString> boxes;
    std::vector<std::vector<QString>> grids;  // per grid, column-major data cells
};

struct Bench {
    explicit Bench(unsigned type)
    {
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{.openSettings = false});
        data->PanelType = type;
        data->PanelVersion = type == 11 ? QStringLiteral("S0.70.11") : QStringLiteral("S5.02.06");
        data->SetUpImagesForType();
        data->ParData->allocateBuffer(4096);
        data->Temp->allocateBuffer(4096);
        maps = CreateParamMaps(&owner, *data);
        for (int i = 0; i < 4096; ++i) {
            images[0].push_back(uint8_t(i * 37 + 11));
            images[1].push_back(uint8_t(i * 53 + 7));
        }
        if (type == 11) {
            auto wle6 = std::make_unique<TpanWLess_6>(maps, *data);
            wle6->State.CP01Panel = true;
            form = std::move(wle6);
        } else {
            form = std::make_unique<TpanWLess_10>(maps, *data);
        }
        form->SetUp(1);
        form->resize(1200, 900);
        form->show();
        for (TParEdit* box : form->findChildren<TParEdit*>())
            if (!box->Grid() && box->Parameter) boxes.push_back(box);
        for (TParamGrid* grid : form->findChildren<TParamGrid*>())
            if (grid->Parameter) grids.push_back(grid);
        for (int k = 0; k < 2; ++k) {
            load(k);
            shown[k] = capture();
        }
        buildPlain();
        QCoreApplication::processEvents();
    }
    void load(int k)
    {
        std::copy(images[k].begin(), images[k].end(), data->ParData->Buffer());
        form->SetPanelVersion(data->PanelVersion);
        form->RefreshControls();
    }
    Shown capture() const
    {
        Shown s;
        for (TParEdit* box : boxes) s.boxes.push_back(box->text());
        for (TParamGrid* grid : grids) {
            std::vector<QString> cells;
            for (int c = 1; c < grid->ColCount(); ++c)
                for (int r = 1; r < grid->RowCount(); ++r) cells.push_back(grid->Cell(c, r));
            s.grids.push_back(cells);
        }
        return s;
    }
    // The same shapes in plain widgets: a page per form page, a line edit per box, a table per grid.
    void buildPlain()
    {
        plain.resize(1200, 900);
        auto* tabs = new QTabWidget(&plain);
        tabs->resize(1200, 900);
        for (int page = 0; page < form->Panes->count(); ++page) {
            auto* content = new QWidget;
            new QVBoxLayout(content);
            tabs->addTab(content, form->Panes->tabText(page));
        }
        auto pageOf = [&](QWidget* w) {
            for (int page = 0; page < form->Panes->count(); ++page)
                if (form->Panes->widget(page)->isAncestorOf(w)) return tabs->widget(page);
            return tabs->widget(0);
        };
        for (TParEdit* box : boxes) {
            auto* edit = new QLineEdit(pageOf(box));
            pageOf(box)->layout()->addWidget(edit);
            plainBoxes.push_back(edit);
        }
        for (TParamGrid* grid : grids) {
            auto* table = new QTableWidget(grid->RowCount() - 1, grid->ColCount() - 1, pageOf(grid));
            pageOf(grid)->layout()->addWidget(table);
            for (int c = 0; c < table->columnCount(); ++c)
                for (int r = 0; r < table->rowCount(); ++r) table->setItem(r, c, new QTableWidgetItem);
            plainGrids.push_back(table);
        }
        plain.show();
    }
    void fillPlain(const Shown& s)
    {
        for (size_t i = 0; i < plainBoxes.size(); ++i) plainBoxes[i]->setText(s.boxes[i]);
        for (size_t g = 0; g < plainGrids.size(); ++g) {
            QTableWidget* table = plainGrids[g];
            size_t n = 0;
            for (int c = 0; c < table->columnCount(); ++c)
                for (int r = 0; r < table->rowCount(); ++r) table->item(r, c)->setText(s.grids[g][n++]);
        }
    }

    std::vector<uint8_t> images[2];
    std::unique_ptr<TData1> data;
    QObject owner;
    ParamMapSet maps{};
    std::unique_ptr<TFormEngine> form;
    std::vector<TParEdit*> boxes;
    std::vector<TParamGrid*> grids;
    Shown shown[2];
    QWidget plain;
    std::vector<QLineEdit*> plainBoxes;
    std::vector<QTableWidget*> plainGrids;
};

// Times loads, refreshes and the plain widgets of the form of `type` in turns and prints the medians.
void run(unsigned type, int rounds)
{
    Bench b(type);
    std::vector<double> loads, refreshes, plains;
    int k = 0;
    for (int round = 0; round < rounds; ++round) {  // in turns, so that all see the same machine
        k ^= 1;
        std::copy(b.images[k].begin(), b.images[k].end(), b.data->ParData->Buffer());
        loads.push_back(timed([&] {
            b.form->SetPanelVersion(b.data->PanelVersion);
            b.form->RefreshControls();
        }));
        k ^= 1;
        std::copy(b.images[k].begin(), b.images[k].end(), b.data->ParData->Buffer());
        refreshes.push_back(timed([&] { b.form->RefreshControls(); }));
        // The plain widgets hold the other image's texts first, so that every value changes
        // there too (setting a text a widget already shows costs next to nothing).
        b.fillPlain(b.shown[k ^ 1]);
        QCoreApplication::processEvents();
        plains.push_back(timed([&] { b.fillPlain(b.shown[k]); }));
    }
    size_t cells = 0;
    for (const auto& g : b.shown[0].grids) cells += g.size();
    const double load = median(loads), refresh = median(refreshes), plain = median(plains);
    std::printf("Type %u form of %zu boxes and %zu grids (%zu cells), median of %d rounds:\n"
                "  load and refresh: %.2f ms (budget 100 ms)\n"
                "  refresh with every value changed: %.2f ms, %.2fx setting the same texts into plain widgets "
                "(%.2f ms; budget %s)\n",
                type, b.boxes.size(), b.grids.size(), cells, rounds, load, refresh, refresh / plain, plain,
                type == 11 ? "2x" : "1.5x");
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    // A type may be named after the rounds; both forms otherwise.
    if (argc > 2) {
        run(unsigned(atoi(argv[2])), rounds);
        return 0;
    }
    run(10, rounds);
    run(11, rounds);
    return 0;
}
