// Interface translation: collecting the texts of every window on first use (every window created,
// walked and destroyed again), against creating and destroying the same windows without walking
// them; and switching every open window to the other language and back, against setting the same
// number of texts into plain labels. Timed in turns in one process; the medians of the rounds are
// printed with their ratios.
#include "BenchTiming.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "directory/Directory.h"
#include "mainwindow/MainForm.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "panelforms/ParamListForm.h"
#include "panelforms/WLess10Form.h"
#include "tools/ToolForms.h"
#include "translation/Language.h"
#include "ui/AppUi.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Program {
    explicit Program(const QString& folder)
    {
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{folder + "/prog", folder + "/user"});
        // ulSupervisor is set on the data module before any form is registered or the main window
        // is built, since every later step here reads this same data module.
        data->UserLevel = ulSupervisor;
        // The form host is attached to the form service now, but it only gets its language near
        // the end, once TLanguage exists.
        data->DynFormServ().setHost(&host);
        // The parameter maps are built with owner and the data module; owner is declared before
        // maps, so it outlives them during destruction.
        maps = CreateParamMaps(&owner, *data);
        RegisterToolForms(data->DynFormServ());
        RegisterParamListForms(data->DynFormServ(), maps, *data);
        RegisterWLess10Form(data->DynFormServ(), maps, *data);
        // The main window is built only after every form family is registered with the form
        // service, so its "All" can reach each of them.
        window = std::make_unique<TMainForm>(*data);
        // The directory's and the session's windows (monitor, log viewer, ...) with no service behind.
        service = std::make_unique<TAccountService>(DataModuleHost(*data));
        engine = std::make_unique<TCommandEngine>(*service, *data);
        directory = std::make_unique<TDirectory>(*data, *service);
        directory->SetEngine(engine.get());
        directory->RegisterForms(data->DynFormServ());
        // The session takes the engine, data module and maps built above; the engine and directory
        // depend on the service, so this order cannot be reversed.
        session = std::make_unique<TPanelSession>(*engine, *data, maps);
        window->SetDirectory(directory.get());
        window->SetSession(session.get(), &maps);
        // The language takes the main window, and is then handed both to the form host and to the
        // window, so every window is translated through this one object.
        language = std::make_unique<TLanguage>(*data, window.get());
        language->NoticeMilliseconds = 0;
        host.setLanguage(language.get());
        window->SetTranslation(language.get());
    }
    ~Program()
    {
        // The session and directory are detached, then the window is reset before the language.
        // Left alone, reverse declaration order would destroy the language, declared last, before
        // the window.
        window->SetSession(nullptr, nullptr);
        window->SetDirectory(nullptr);
        window.reset();
        language.reset();
    }
    // Members are destroyed in reverse order of declaration, so the data module, which every other
    // member refers to, is destroyed last.
    std::unique_ptr<TData1> data;
    QObject owner;
    ParamMapSet maps;
    TranslatingFormHost host;
    std::unique_ptr<TMainForm> window;
    std::unique_ptr<TAccountService> service;
    std::unique_ptr<TCommandEngine> engine;
    std::unique_ptr<TDirectory> directory;
    std::unique_ptr<TPanelSession> session;
    std::unique_ptr<TLanguage> language;
};

// This measures wall time around one call and turns nanoseconds into milliseconds; for example,
// 2,500,000 ns prints as 2.5 ms.
double milliseconds(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before the application object exists, because the platform
    // plugin is loaded when it is constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    // Every message box is answered with AnswerOk at once, so creating a window that asks
    // something does not stop the timed run.
    SetMessageBoxHook([](const QString&, int) { return int(AnswerOk); });
    // Each Program puts its prog and user folders under this one temporary directory, which is
    // removed when dir goes out of scope.
    QTemporaryDir dir;
    const int rounds = 7;

    // First use: a fresh program each round.
    std::vector<double> collect, createOnly;
    // Each round builds two fresh programs in separate scopes, and the first is destroyed before
    // the second is built, so both measurements start with no window yet created.
    for (int round = 0; round < rounds; ++round) {
        {
            Program program(dir.path());
            createOnly.push_back(milliseconds([&] {
                // "All" creates every window without showing it. The loop then destroys only those
                // windows of the table that actually exist.
                program.data->ShowDynForm("All", DynFormService::CreateOnly);
                for (const DynFormInfo& info : DynFormTable())
                    if (program.data->DynFormServ().form(QLatin1String(info.name)))
                        program.data->ShowDynForm(QLatin1String(info.name), DynFormService::Destroy);
            }));
        }
        {
            Program program(dir.path());
            // CollectAll creates, walks and destroys every window itself, so the createOnly time
            // above is the same work without the walk.
            collect.push_back(milliseconds([&] { program.language->CollectAll(); }));
        }
    }

    // Switching: every window open, every text translated.
    Program program(dir.path());
    // Every window is created and its texts collected, so the Texts tables cover all windows
    // before the translation is built.
    program.data->ShowDynForm("All", DynFormService::CreateOnly);
    program.language->CollectAll();
    LangTable table;
    // Each distinct text gets one alternative with a prefix, for example "Cancel" becomes
    // "Übersetzt Cancel", so every collected text changes on a switch.
    for (const QString& text : program.language->Texts.distinctTexts()) table.setCommonAlternative(text, "Übersetzt " + text);
    // The user folder is made first, before Save writes the translation built from the table.
    QDir().mkpath(program.data->UserFolder);
    program.language->Save(table.content(program.language->Texts.textSet()));
    int texts = 0;
    // This counts texts window by window, so a text shown in three windows counts three times,
    // unlike distinctTexts above.
    for (const CollectedWindow& w : program.language->Texts.windows()) texts += int(w.texts.size());
    std::vector<std::unique_ptr<QLabel>> labels;
    // There is one plain label per counted text, so the baseline sets as many texts as a switch
    // does.
    for (int i = 0; i < texts; ++i) labels.push_back(std::make_unique<QLabel>("English"));

    std::vector<double> toOther, toEnglish, plain;
    for (int round = 0; round < rounds; ++round) {
        toOther.push_back(milliseconds([&] { program.language->SwitchAll(true, false); }));
        toEnglish.push_back(milliseconds([&] { program.language->SwitchAll(false, false); }));
        plain.push_back(milliseconds([&] {
            // Each call flips every label between the two strings, so each round really changes
            // each text: the odd rounds set "Übersetzt English" and the even rounds set "English"
            // back.
            for (auto& label : labels) label->setText(label->text() == "English" ? "Übersetzt English" : "English");
        }));
    }

    const double m = median(collect), base = median(createOnly);
    std::printf("collect every window's texts (first use): %8.1f ms  (windows created and destroyed only: %.1f ms, ratio %.2f)\n",
                m, base, m / base);
    std::printf("texts collected: %d in %d windows\n", texts, int(program.language->Texts.windows().size()));
    const double o = median(toOther), e = median(toEnglish), p = median(plain);
    std::printf("switch all windows to the other language: %8.1f ms  (ratio %.1f against %d label texts set: %.2f ms)\n", o,
                o / p, texts, p);
    std::printf("switch all windows back to English:       %8.1f ms  (ratio %.1f)\n", e, e / p);
    return 0;
}
