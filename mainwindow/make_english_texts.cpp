// Writes the English reference of the interface texts: every window the program can make is
// made offscreen, as at the translation utility's first use, and every text it can show is
// written as "[window]" and "key=English text" lines (the language file's layout). Run when the
// program is built; the file is installed beside the program for vantor-cli and for saving.
// Usage: make_english_texts OUT
#include "core/DataModule.h"
#include "core/InterfaceTexts.h"
#include "core/ProgramMaps.h"
#include "core/SaveFile.h"
#include "directory/Directory.h"
#include "mainwindow/MainForm.h"
#include "panelforms/ParamListForm.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "tools/ToolForms.h"
#include "translation/Language.h"
#include "ui/AppUi.h"
#include "ui/MessageBoxes.h"

#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_english_texts OUT\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Nothing may wait for an answer at build time.
    SetMessageBoxHook([](const QString&, int) { return int(AnswerOk); });
    QTemporaryDir folders;
    TData1 data(nullptr, DataModuleFolders{folders.filePath("prog"), folders.filePath("user")});
    data.UserLevel = ulSupervisor;
    TranslatingFormHost host;
    data.DynFormServ().setHost(&host);
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    RegisterToolForms(data.DynFormServ());
    RegisterParamListForms(data.DynFormServ(), maps, data);
    RegisterWLess10Form(data.DynFormServ(), maps, data);
    RegisterWLess6Form(data.DynFormServ(), maps, data);
    TMainForm window(data);
    // The directory's and the session's windows (monitor, log viewer, ...), with no service behind.
    TAccountService service(DataModuleHost(data));
    TCommandEngine engine(service, data);
    TDirectory directory(data, service);
    directory.SetEngine(&engine);
    directory.RegisterForms(data.DynFormServ());
    TPanelSession session(engine, data, maps);
    window.SetDirectory(&directory);
    window.SetSession(&session, &maps);
    int written = 1;
    {
        TLanguage language(data, &window);
        host.setLanguage(&language);
        window.SetTranslation(&language);
        language.CollectAll();
        QString error;
        if (WriteWholeFile(out, SerializeLangFile(EnglishReferenceContent(language.Texts)), &error)) {
            written = 0;
        } else {
            std::fprintf(stderr, "make_english_texts: %s\n", qPrintable(error));
        }
        window.SetTranslation(nullptr);
        host.setLanguage(nullptr);
    }
    window.SetSession(nullptr, nullptr);
    window.SetDirectory(nullptr);
    return written;
}
