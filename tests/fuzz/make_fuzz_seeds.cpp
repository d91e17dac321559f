// Writes starting inputs for the fuzz targets: data files of both layouts, a template, compound
// files whose directories are larger and deeper than a template's (a long chain of siblings,
// entries that share one stream), small enough for the fuzzer's input length, and an XLIFF file
// nested deep.
#include "core/DataFile.h"
#include "converter/DataFileScramble.h"
#include "core/SaveFile.h"
#include "core/TemplateFile.h"
#include "tests/support/CompoundFileBuilder.h"

#include <QDir>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out + "/fuzz_datafile");
    QDir().mkpath(out + "/fuzz_template");

    DataFileImage file;
    file.panelType = 10;
    file.passcode = "Ab3456";
    file.fields = {"CP 1", "", "S5.02.06", "", "8", QByteArray(992, '\x11'), "FALSE"};
    file.image = QByteArray(4096, '\0');
    SaveFileAtomically(out + "/fuzz_datafile/seven.srp", BuildDataFile(file));
    file.fields << QByteArray(24, '\x4C') << "1234567";
    file.image.truncate(3168);
    SaveFileAtomically(out + "/fuzz_datafile/nine.srp", BuildDataFile(file));

    QByteArray legacy;
    for (int32_t length : {4, 0, 8, 0, 0}) legacy.append(reinterpret_cast<const char*>(&length), 4);
    QByteArray header = "Old123CP 7S0.40.11";
    for (char& c : header) c = char(uint8_t(c) - DataFileScramble::LegacyOffset);
    const int32_t type = 11;
    legacy += header + QByteArray(reinterpret_cast<const char*>(&type), 4) + QByteArray(4096, '\1');
    SaveFileAtomically(out + "/fuzz_datafile/legacy.srp", legacy);

    SaveFileAtomically(out + "/fuzz_template/many-entries.tpl", BuildCompoundFile(SiblingChainLayout(40)));
    CompoundLayout shared = SiblingChainLayout(6);
    for (size_t k = 1; k < shared.entries.size(); ++k) {
        shared.entries[k].start = 0;
        shared.entries[k].size = 4096;
    }
    shared.dataSectors = 8;
    SaveFileAtomically(out + "/fuzz_template/shared-stream.tpl", BuildCompoundFile(shared));

    // An XLIFF file with 60,000 elements nested inside one target: deep enough to run a recursive
    // reader's stack out.
    QDir().mkpath(out + "/fuzz_langfile");
    QByteArray deep = "<xliff version=\"1.2\"><file><body><group resname=\"Common Translation\">"
                      "<trans-unit id=\"c1\"><source>OK</source><target>";
    deep += QByteArray("<g>").repeated(60000) + "Gut" + QByteArray("</g>").repeated(60000);
    deep += "</target></trans-unit></group></body></file></xliff>";
    SaveFileAtomically(out + "/fuzz_langfile/deep.xlf", deep);

    TemplateContents contents{10, "S5.02.06", "Comment", "592=AQ==\r674=64,192"};
    return WriteTemplate(out + "/fuzz_template/seed.tpl", true, contents, "installer", "Tarvex") ? 0 : 1;
}
