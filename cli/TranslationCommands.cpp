// vantor-cli translation: converts a language file to XLIFF 1.2 for translation tools and back.
#include "cli/Commands.h"
#include "core/AppFolders.h"
#include "core/InterfaceTexts.h"
#include "core/LangXliff.h"
#include "core/SaveFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An existing path that is not a regular file is refused before reading. A missing path is left to
// ReadFileUpTo, whose CannotRead status ends the command, as does TooLarge beyond limit bytes.
QByteArray readWhole(const QString& path, qsizetype limit)
{
    // A pipe would be waited on for ever, a device read without end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) throw CliError(QStringLiteral("%1 is not a regular file").arg(path));
    FileBytes read = ReadFileUpTo(path, limit);
    if (read.status == FileBytes::CannotRead) throw CliError(QStringLiteral("Cannot read %1: %2").arg(path, read.error));
    if (read.status == FileBytes::TooLarge) throw CliError(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit));
    return read.bytes;
}

// WriteWholeFile's error text is passed on inside the CliError.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!WriteWholeFile(path, bytes, &error)) throw CliError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

// The lines of a text list such as "AppTexts.txt", each a text.
QStringList textsOf(const QString& path)
{
    // An empty path, as when --texts is not given, yields no texts and reads nothing.
    if (path.isEmpty()) return {};
    QString problem;
    const std::optional<QString> text = DecodeLangText(readWhole(path, LangFileMaxBytes), &problem);
    if (!text) throw CliError(QStringLiteral("%1: %2").arg(path, problem));
    QStringList texts;
    // Lines end at LF, every CR is removed and blank lines are dropped, so A CRLF CRLF B gives A
    // and B.
    for (const QString& line : text->split(u'\n')) {
        const QString trimmed = QString(line).remove(u'\r');
        if (!trimmed.isEmpty()) texts << trimmed;
    }
    return texts;
}

// The argument check also requires exactly two arguments: the action and the language file.
CliExit exportXliff(const CliCall& call)
{
    const QStringList args = CliArguments(call, 2, 2);
    if (args[0] != QLatin1String("export")) throw CliWrongCall(QStringLiteral("the first argument is export or import"));
    const QString out = call.option(QStringLiteral("xliff"));
    if (out.isEmpty()) throw CliWrongCall(QStringLiteral("--xliff OUT.xlf is required"));
    // The language file is parsed whole; a missing content ends the command with the parser's
    // problem text.
    const LangReadResult read = ParseLangFile(readWhole(args[1], LangFileMaxBytes));
    if (!read.content) throw CliError(QStringLiteral("%1: %2").arg(args[1], read.problem));
    XliffOptions options;
    options.original = QFileInfo(args[1]).fileName();
    options.targetLanguage = call.option(QStringLiteral("target-language"));
    options.untranslated = textsOf(call.option(QStringLiteral("texts")));
    // A window's own entry shows its English text as the source: from the reference of every
    // window's texts installed with the program (the command line cannot make the windows).
    QString referencePath = call.option(QStringLiteral("english-texts"));
    // Without --english-texts, the reference is looked for in the data folder of the program
    // folder.
    if (referencePath.isEmpty())
        referencePath = QDir(AppFolders::DataFolder(AppFolders::ProgramFolder())).filePath(EnglishReferenceFileName);
    EnglishReference reference;
    QString referenceProblem;
    // defaultOf captures reference by reference, which stays valid because LangToXliff runs
    // further down inside this function. When the reference cannot be read, a notice is printed
    // only if the file has window sections.
    if (reference.read(referencePath, &referenceProblem))
        options.defaultOf = [&reference](const QString& window, const QString& key) { return reference.text(window, key); };
    else if (!read.content->sections.isEmpty())
        call.err << "Window texts carry their translation as source: " << referenceProblem << ".\n";
    QByteArray xml;
    // A runtime_error from the conversion is turned into a CliError, so it is reported as a
    // command failure.
    try {
        xml = LangToXliff(*read.content, options);
    } catch (const std::runtime_error& error) {
        throw CliError(QString::fromUtf8(error.what()));
    }
    writeWhole(out, xml);
    // The summary goes to err and counts the common texts plus the entries of all window sections.
    int windowEntries = 0;
    for (const LangSection& section : read.content->sections) windowEntries += int(section.entries.size());
    call.err << read.content->common.size() << " common and " << windowEntries << " window-specific texts written to "
             << out << ".\n";
    return CliExit::Ok;
}

CliExit importXliff(const CliCall& call)
{
    const QStringList args = CliArguments(call, 2, 2);
    // The option is looked up by its long name; -o sets the same value.
    const QString out = call.option(QStringLiteral("output"));
    if (out.isEmpty()) throw CliWrongCall(QStringLiteral("-o Lang.olt.uni is required"));
    // args[1] is the XLIFF input, bounded by XliffMaxBytes; translation has already checked that
    // args[0] is import.
    const XliffReadResult read = XliffToLang(readWhole(args[1], XliffMaxBytes));
    if (!read.content) throw CliError(QStringLiteral("%1: %2").arg(args[1], read.problem));
    // Written only when the program will read it back as it is.
    const LangWriteResult written = SerializeLangFileChecked(*read.content);
    if (!written.problem.isEmpty()) throw CliError(QStringLiteral("%1: %2").arg(args[1], written.problem));
    writeWhole(out, written.bytes);
    return CliExit::Ok;
}

// Dispatches on the first argument; an empty argument list and an unknown action are both usage
// errors.
CliExit translation(const CliCall& call)
{
    const QStringList args = call.arguments();
    if (args.isEmpty()) throw CliWrongCall(QStringLiteral("export or import is required"));
    if (args[0] == QLatin1String("export")) return exportXliff(call);
    if (args[0] == QLatin1String("import")) return importXliff(call);
    throw CliWrongCall(QStringLiteral("unknown action %1: export or import").arg(args[0]));
}

} // namespace

// A single command, translation, whose -o has the long name output that importXliff reads;
// translation is its handler.
std::vector<CliCommand> TranslationCommands()
{
    return {{"translation", "export Lang.olt.uni --xliff OUT.xlf [--texts AppTexts.txt] | import IN.xlf -o Lang.olt.uni",
             "Converts the interface language file to XLIFF 1.2 for translation tools, and back.\n"
             "export writes every common text as a unit (source English, target the translation) and\n"
             "every window's own texts as units of a group named after the window, with the English text\n"
             "from the reference installed with the program as source; --texts adds the\n"
             "untranslated texts of a text list (one per line, as the translation utility's Ctrl+A\n"
             "writes it) with empty targets. import writes the units that have a target as a language\n"
             "file; a file written by the program comes back byte for byte.\n",
             {{QStringLiteral("xliff"), QStringLiteral("The XLIFF file to write (export)."), QStringLiteral("OUT.xlf")},
              {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The language file to write (import)."),
               QStringLiteral("FILE")},
              {QStringLiteral("texts"), QStringLiteral("A list of English texts, one per line, to offer untranslated (export)."),
               QStringLiteral("FILE")},
              {QStringLiteral("target-language"), QStringLiteral("The language code of the translation, for example de (export)."),
               QStringLiteral("CODE")},
              {QStringLiteral("english-texts"),
               QStringLiteral("The English texts of every window (export; default: EnglishTexts.uni installed with the program)."),
               QStringLiteral("FILE")}},
             translation}};
}
