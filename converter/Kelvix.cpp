// The C exports of libkelvix.so and the library's process-wide state.
#include "converter/Kelvix.h"
#include "converter/KelvixCore.h"

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <unistd.h>

using namespace kelvix;

namespace {

// The plug-in name used until Kelvix_SetPluginFile names another one; passing null there restores
// it.
constexpr const char* DefaultPlugin = "libzubrin.so";
constexpr const char* PluginEntry = "_Kelvix_External";
constexpr const char* WrongFileFormat = "Wrong File Format";

using PluginFunction = void (*)(const uint8_t* previous, int previousLength, uint8_t* converted, const char* stepName);

// Holds the host's settings and the two outputs whose buffers are handed to callers. Each output
// stays valid only until the next call of the export that fills it, because that call clears or
// overwrites it.
struct LibraryState {
    std::string programFolder;
    std::string infoFolder;  // empty until a host names one
    std::string pluginFile = DefaultPlugin;
    KelvixMessageHandler messageHandler = nullptr;
    void* messageContext = nullptr;
    Bytes convertedImage;      // output of _Kelvix_BufToBuf
    std::string newParamsText; // output of _GetNewParams
};

// A function-local static, so the state is built on first use and every export shares the one
// instance.
LibraryState& state()
{
    static LibraryState instance;
    return instance;
}

// Turns a null C string into an empty one, so exports can accept null arguments without checking
// at each use.
std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// A folder set by the host wins. Otherwise the executable's path is read from /proc/self/exe.
// readlink writes no NUL, so its returned length builds the string. For example,
// "/opt/app/bin/tool" gives "/opt/app/bin". A failed readlink gives ".".
std::string programFolder()
{
    if (!state().programFolder.empty()) return state().programFolder;
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string exe(path, std::size_t(length));
    return exe.substr(0, exe.find_last_of('/'));
}

// An empty infoFolder means neither the host nor _Kelvix_Check named one, so the ConvInfo folder
// below the program folder is used.
std::string infoFolder()
{
    return state().infoFolder.empty() ? programFolder() + "/ConvInfo" : state().infoFolder;
}

void showWrongFormat()
{
    if (state().messageHandler) state().messageHandler(WrongFileFormat, state().messageContext);
}

// Reads a data file; `cannotOpen` or `wrongFormat` when it fails (a wrong format is also shown).
int readFile(const std::string& path, ParFile& file, int cannotOpen, int wrongFormat)
{
    // Maps the three read outcomes to the caller's own codes; only a wrong format is shown to the
    // user. The return after the switch covers a status outside the enumeration.
    switch (ReadParFile(path, file)) {
    case ReadStatus::Ok: return 0;
    case ReadStatus::CannotOpen: return cannotOpen;
    case ReadStatus::WrongFormat: showWrongFormat(); return wrongFormat;
    }
    return cannotOpen;
}

// The path check shared by every export; `target` is replaced by the version actually reached.
int checkPath(const std::string& source, std::string& target, ConversionPath& path)
{
    // Returns 10 when the target text yields no digits and 9 when no path is found. When the path
    // reaches a different version, `target` is rewritten to it. Each step is then checked in
    // order: its default file exists (2), reads as a data file (3 or 4), and its step file exists
    // (1). The first failure is returned.
    const auto digits = TargetDigits(target);
    if (!digits) return 10;
    auto found = FindPath(infoFolder(), source, *digits);
    if (!found) return 9;
    path = std::move(*found);
    if (path.reachable != *digits) target = RewriteVersion(path.reachable);
    for (std::size_t i = 0; i < path.steps.size(); ++i) {
        if (!FileExists(path.defaults[i])) return 2;
        ParFile defaults;
        if (const int failed = readFile(path.defaults[i], defaults, 3, 4)) return failed;
        if (!FileExists(path.steps[i])) return 1;
    }
    return 0;
}

// The plug-in is installed beside this library; a name without a folder is looked for there
// first, then the usual way.
void* openPlugin()
{
    const std::string& name = state().pluginFile;
    Dl_info self{};
    // dladdr on one of this library's own exports gives this library's path. A plug-in beside it
    // is preferred only when the name has no slash and that file exists. For example,
    // /usr/lib/app/libkelvix.so with "libzubrin.so" tries /usr/lib/app/libzubrin.so first.
    if (name.find('/') == std::string::npos && ::dladdr(reinterpret_cast<void*>(&_Kelvix_Check), &self) && self.dli_fname) {
        const std::string library = self.dli_fname;
        const auto slash = library.find_last_of('/');
        const std::string beside = (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/" + name;
        if (FileExists(beside)) return ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Loads the plug-in for one call after a step; a missing plug-in or entry point means no call.
void callPlugin(const Bytes& previous, Bytes& converted, const std::string& stepPath)
{
    // The plug-in is opened for each step and closed again after its one call.
    void* library = openPlugin();
    if (!library) return;
    if (auto entry = reinterpret_cast<PluginFunction>(::dlsym(library, PluginEntry)))
        entry(previous.data(), int(previous.size()), converted.data(), StepName(stepPath).c_str());
    ::dlclose(library);
}

// Runs the steps of the path over the image; 0, or 4, 5 for a default file, 7 for a step.
int convertImage(const ConversionPath& path, Bytes& image)
{
    // Each step reads its own default file and step file. `previous` keeps the image from before
    // the step so the plug-in gets both the before and after images. When a later step fails,
    // earlier steps have already changed `image`.
    for (std::size_t i = 0; i < path.steps.size(); ++i) {
        ParFile defaults;
        if (const int failed = readFile(path.defaults[i], defaults, 4, 5)) return failed;
        const auto step = IniDocument::Load(path.steps[i]);
        const Bytes previous = image;
        if (!step || !ApplyStep(*step, defaults.image, path.reverse, image)) return 7;
        callPlugin(previous, image, path.steps[i]);
    }
    return 0;
}

bool writeNewFile(const std::string& path, const Bytes& bytes)
{
    // O_EXCL makes the open fail when the destination exists, so an existing file is never
    // replaced. A short write or failed close removes the file this call created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += std::size_t(n);
    }
    const bool ok = ::close(fd) == 0 && written == bytes.size();
    if (!ok) ::unlink(path.c_str());
    return ok;
}

} // namespace

extern "C" {

int _Kelvix_Check(const char* source, char* target, const char* folder, int* maxKnown)
{
    // A null target is refused before anything else. A non-empty folder name is stored and used by
    // later calls too.
    if (!target) return 10;
    if (folder && *folder) state().infoFolder = programFolder() + "/" + folder;
    std::string reached = target;
    ConversionPath path;
    const int result = checkPath(text(source), reached, path);
    if (reached != target) std::strcpy(target, reached.c_str());
    if (result == 0 && maxKnown) {
        // MaxKnownVer comes from the Configuration section of Kelvix.ini. A missing file, section
        // or key, or an unreadable number, yields 0.
        const auto ini = IniDocument::Load(infoFolder() + "/Kelvix.ini");
        const IniSection* configuration = ini ? ini->Section("Configuration") : nullptr;
        const std::string known = configuration ? ini->Value(*configuration, "MaxKnownVer").value_or("0") : "0";
        *maxKnown = int(KnotNumber(known).value_or(0));
    }
    return result;
}

int _Kelvix_BufToBuf(const uint8_t* image, int length, uint8_t** out, int* outLength, const char* source,
                     const char* target)
{
    // Swapping with an empty vector frees the previous output at once, so the pointer given out by
    // the last call is invalid even when this call fails.
    Bytes().swap(state().convertedImage);
    if (!out || !outLength || length < 0 || (length > 0 && !image)) return 11;
    *out = nullptr;
    *outLength = 0;
    std::string reached = text(target);
    ConversionPath path;
    // Every check failure becomes 1 here. The conversion works on a copy, so the caller's image is
    // left untouched; running out of memory while copying or converting gives 11.
    if (checkPath(text(source), reached, path) != 0) return 1;
    try {
        Bytes work(image, image + length);
        if (const int failed = convertImage(path, work)) return failed;
        state().convertedImage = std::move(work);
    } catch (const std::bad_alloc&) {
        return 11;
    }
    *out = state().convertedImage.data();
    *outLength = int(state().convertedImage.size());
    return 0;
}

int _Kelvix_FileToFile(const char* sourceFile, const char* destinationFile, const char* source, const char* target)
{
    std::string reached = text(target);
    ConversionPath path;
    if (checkPath(text(source), reached, path) != 0) return 1;
    if (text(sourceFile).empty() || !FileExists(sourceFile)) return 2;
    if (text(destinationFile).empty()) return 3;
    ParFile file;
    if (const int failed = readFile(sourceFile, file, 4, 5)) return failed;
    if (const int failed = convertImage(path, file.image)) return failed;
    // The version field takes the target text as passed. A panel type "6" converted to S5.01 is
    // then written as type "10" with S1.01.
    file.fields[2] = text(target);
    if (file.panelType == "6" && file.fields[2] == "S5.01") {
        file.panelType = "10";
        file.fields[2] = "S1.01";
    }
    return writeNewFile(destinationFile, BuildParFile(file)) ? 0 : 8;
}

int _GetNewParams(const char* source, const char* target, char** result)
{
    // Cleared first, so any failure still returns an empty text of length 1. The file is split on
    // LF with a trailing CR removed. A final line without LF is kept, and a trailing LF adds no
    // empty line. The returned length counts the NUL that std::string keeps after its data.
    std::string& out = state().newParamsText;
    out.clear();
    const auto digits = TargetDigits(text(target));
    const auto path = digits ? FindPath(infoFolder(), text(source), *digits) : std::nullopt;
    const auto newPars = path ? ReadTextFile(infoFolder() + "/NewPars.txt", MaxDataFileBytes) : std::nullopt;
    try {
        if (newPars) {
            std::vector<std::string> lines;
            std::size_t at = 0;
            while (at < newPars->size()) {
                std::size_t end = newPars->find('\n', at);
                if (end == std::string::npos) end = newPars->size();
                std::string line = newPars->substr(at, end - at);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(std::move(line));
                at = end + 1;
            }
            out = NewParamsText(lines, path->start, path->reachable);
        }
    } catch (const std::bad_alloc&) {
        if (result) *result = nullptr;
        return 0;
    }
    if (result) *result = out.data();
    return int(out.size() + 1);
}

void Kelvix_SetMessageHandler(KelvixMessageHandler handler, void* context)
{
    state().messageHandler = handler;
    state().messageContext = context;
}

void Kelvix_SetProgramFolder(const char* folder)
{
    // A null or empty folder makes programFolder fall back to the executable's folder.
    state().programFolder = text(folder);
}

void Kelvix_SetPluginFile(const char* fileName)
{
    state().pluginFile = fileName ? fileName : DefaultPlugin;
}

} // extern "C"
