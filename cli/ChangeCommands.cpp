// vantor-cli commands on the changes between parameter images: changes.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "core/ChangeTracking.h"
#include "core/FormFieldWalk.h"

namespace {

// There is one pass-code file per image; the pair comes from PasscodeFilesOfTwo, so one given file
// can serve both.
struct ChangesOptions {
    QString from, to;
    std::pair<QString, QString> passcodeFiles;
};

// The download items that turn the image of `from` into that of `to`: `to` is the edited image,
// `from` stands for the panel's memory (the reference).
CliExit changes(const ChangesOptions& options, const CliCall& call)
{
    OpenFile from, to;
    OpenComparable(from, options.from, PasscodeSource(options.passcodeFiles.first, call.prompts), to, options.to,
                   PasscodeSource(options.passcodeFiles.second, call.prompts));
    const TDataInfo& image = *from.data.ParData;
    // A file holding no image is refused too, along with images of unequal size, because the
    // byte-wise comparison needs two buffers of the same length.
    if (!image.hasBuffer() || image.bufferSize() != to.data.ParData->bufferSize())
        throw CliError(QStringLiteral("%1 and %2 hold images of different sizes").arg(options.from, options.to));
    // A's image is copied in as B's reference, so the tracker compares B's data against A's bytes
    // as if A were the panel's memory.
    to.data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    TChangeTracker tracker(to.data, &to.map(), WalkParameters(to.walk()));
    // CollectChanges fills ChangeList with one download item per line and returns whether any item
    // was found.
    const bool found = tracker.CollectChanges(0);
    for (const QString& line : tracker.ChangeList) call.out << line << u'\n';
    if (!tracker.LastMessage.isEmpty()) call.err << tracker.LastMessage << u'\n';
    // Items found give FilesDiffer (exit 1), and no items give Ok (exit 0), as the help text
    // states.
    return found ? CliExit::FilesDiffer : CliExit::Ok;
}

} // namespace

std::vector<CliCommand> ChangeCommands()
{
    return {
        {"changes", "A.srp B.srp [--passcode-file F [--passcode-file G]]",
         "The download items that turn A's parameter image into B's.\n"
         "One per line: OFFSET=COUNT (bytes as in B) or OFFSET=VALUE,MASK (the bits of MASK take those of\n"
         "VALUE); areas the panel keeps are left out. The fields walked are those the panel form shows\n"
         "for B's panel; a changed byte of no shown field goes bit by bit.\n"
         "One --passcode-file serves both files; given twice, F is A's and G is B's.\n"
         "Exit code 0: nothing to send, 1: items printed.\n",
         {passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, 2);
             return changes({args[0], args[1], PasscodeFilesOfTwo(call)}, call);
         }},
    };
}
