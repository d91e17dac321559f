// The path of conversion steps through the knots of an information folder, the application of
// one step file to an image, and the list of new parameters.
#include "converter/KelvixCore.h"

#include <algorithm>
#include <cctype>

namespace kelvix {

namespace {

// One entry of the "Knots List" section: the key text exactly as listed, used to build the step
// file name "<key>to<key>.ini" and the default file name "<key>Def.srp", and its number for
// ordering.
struct Knot {
    std::string key;  // as listed: it names the step and default files
    // The key padded to five digits and read as hexadecimal, so "502" gives 0x50200.
    uint32_t number;
};

// Returns the knots in file order. It returns nothing when Kelvix.ini cannot be read, when the
// section is missing or empty, when a key is not one to five hex digits, or when a number is
// smaller than the one before it. Equal numbers pass, and the values of the keys are ignored.
std::optional<std::vector<Knot>> readKnots(const std::string& folder)
{
    const auto ini = IniDocument::Load(folder + "/Kelvix.ini");
    if (!ini) return std::nullopt;
    const IniSection* list = ini->Section("Knots List");
    if (!list || list->keys.empty()) return std::nullopt;
    std::vector<Knot> knots;
    for (const auto& [key, value] : list->keys) {
        const auto number = KnotNumber(key);
        // The path search below depends on ascending numbers, so a list that goes down is refused
        // rather than sorted.
        if (!number || (!knots.empty() && *number < knots.back().number)) return std::nullopt;
        knots.push_back({key, *number});
    }
    return knots;
}

// First and last knot of the path: the layout of a version is that of the greatest knot not
// above it.
std::pair<std::size_t, std::size_t> pathEnds(const std::vector<Knot>& knots, uint32_t low, uint32_t high)
{
    // The first knot inside [low, high]; when there is none, {0, 0} gives FindPath an empty path.
    const auto inside = std::find_if(knots.begin(), knots.end(),
                                     [&](const Knot& k) { return k.number >= low && k.number <= high; });
    if (inside == knots.end()) return {0, 0};
    const std::size_t first = std::size_t(inside - knots.begin());
    // When low falls between knots, the path starts one knot earlier, at the layout low actually
    // has: knots 0x50000, 0x50100, 0x50200 with low 0x50150 and high 0x50200 give start 1 and end
    // 2.
    const std::size_t start = first > 0 && knots[first].number != low ? first - 1 : first;
    // When no knot from first on reaches high, the last knot ends the path.
    std::size_t end = knots.size() - 1;
    for (std::size_t j = first; j < knots.size(); ++j) {
        if (knots[j].number == high) {
            end = j;
            break;
        }
        if (knots[j].number > high) {
            // This cannot go below first, since the knot at first is not above high.
            end = j - 1;
            break;
        }
    }
    return {start, end};
}

} // namespace

// The search runs from the lower version's knot up to the higher one whatever the direction. It is
// greedy: from each knot it tries the farthest knot first, for example "501to503.ini" before
// "501to502.ini", and it takes the first step file that exists. It fails when no step file leaves
// a knot.
std::optional<ConversionPath> FindPath(const std::string& folder, const std::string& source,
                                       const std::string& targetDigits)
{
    if (source.empty() || source[0] != 'S') return std::nullopt;
    const uint32_t from = SourceNumber(source);
    const auto to = ParseHex(targetDigits);
    const auto knots = readKnots(folder);
    if (!to || !knots) return std::nullopt;

    ConversionPath path;
    // Equal versions count as forward.
    path.reverse = *to < from;
    const auto [start, end] = pathEnds(*knots, std::min(from, *to), std::max(from, *to));
    for (std::size_t at = start; at < end;) {
        std::size_t next = end;
        for (; next > at; --next) {
            const std::string step = folder + "/" + (*knots)[at].key + "to" + (*knots)[next].key + ".ini";
            if (!FileExists(step)) continue;
            path.steps.push_back(step);
            path.defaults.push_back(folder + "/" + (*knots)[next].key + "Def.srp");
            break;
        }
        // No step file leads from this knot to any later knot up to the end.
        if (next == at) return std::nullopt;
        at = next;
    }
    path.start = PadDigits((*knots)[start].key);
    // Going down, each step leads to its lower knot. The forward defaults [B, C] of the path
    // A->B->C become [B, A], matching the reversed steps [BtoC, AtoB]. The resize keeps both lists
    // empty when the path has no steps.
    if (path.reverse) {
        std::reverse(path.steps.begin(), path.steps.end());
        if (!path.defaults.empty()) path.defaults.pop_back();
        path.defaults.insert(path.defaults.begin(), folder + "/" + (*knots)[start].key + "Def.srp");
        path.defaults.resize(path.steps.size());
        std::reverse(path.defaults.begin(), path.defaults.end());
        path.reachable = PadDigits((*knots)[start].key);
    } else {
        path.reachable = PadDigits((*knots)[end].key);
    }
    return path;
}

// Builds the result in a copy of `defaults`, so `image` is only written after every move has
// succeeded. Each section is one move: the name up to '#' is the source address and "Address" is
// the destination. Because Parse merges sections of the same name, the '#' suffix lets one source
// address have several moves. The address text is read by ParseInt.
bool ApplyStep(const IniDocument& step, const Bytes& defaults, bool reverse, Bytes& image)
{
    if (image.size() < defaults.size()) return false;
    Bytes work = defaults;
    // True when [at, at + count) lies inside `bytes`; a negative address or a size of zero or
    // below fails.
    const auto fits = [](int64_t at, int64_t count, const Bytes& bytes) {
        return at >= 0 && count > 0 && at + count <= int64_t(bytes.size());
    };
    for (const IniSection& move : step.Sections()) {
        const std::string addressText = move.name.substr(0, move.name.find('#'));
        const auto address = addressText.empty() ? std::nullopt : ParseInt(addressText);
        if (!address) return false;
        int64_t src = *address, dst = step.Integer(move, "Address", -1);
        // -1 is also the fallback, so an explicit Address=-1 fails the step.
        if (dst == -1) return false;
        if (reverse) std::swap(src, dst);
        const int64_t size = step.Integer(move, "Size", 0);
        // A move with a size copies whole bytes; one without a size moves a bit field given by
        // Mask.
        if (size != 0) {
            if (!fits(src, size, image) || !fits(dst, size, work)) return false;
            std::copy_n(image.begin() + src, size, work.begin() + dst);
            continue;
        }
        // Only the low eight bits of each mask are used.
        uint8_t mask = uint8_t(step.Integer(move, "Mask", 0));
        uint8_t maskOut = uint8_t(step.Integer(move, "MaskOut", 0));
        if (mask == 0 || !fits(src, 1, image) || !fits(dst, 1, work)) return false;
        uint8_t& out = work[std::size_t(dst)];
        const uint8_t in = image[std::size_t(src)];
        // Same bit positions on both sides: mask 0x0C with in 0xFF and out 0x00 gives 0x0C.
        if (maskOut == 0) {
            out = uint8_t((in & mask) | (out & ~mask));
            continue;
        }
        // Reversing swaps the masks just as it swapped the addresses.
        if (reverse) std::swap(mask, maskOut);
        const uint8_t destinationMask = maskOut;
        uint8_t value = in & mask;
        // This aligns the field's lowest bit with that of maskOut. For mask 0x30, maskOut 0x06 and
        // in 0x20: shifting 0x20 right by four gives 0x02, and shifting left by one gives 0x04.
        // Both masks are non-zero here, so the loops end.
        for (; !(mask & 1); mask >>= 1) value >>= 1;
        for (; !(maskOut & 1); maskOut >>= 1) value = uint8_t(value << 1);
        // Only the destination's own bits change, even when the source field is wider.
        out = uint8_t((out & ~destinationMask) | (value & destinationMask));
    }
    // Only the first defaults.size() bytes of `image` are replaced; longer images keep their tail.
    std::copy(work.begin(), work.end(), image.begin());
    return true;
}

std::string StepName(const std::string& stepPath)
{
    // With no '/' the find gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = stepPath.substr(stepPath.find_last_of('/') + 1);
    if (const auto to = name.find("to"); to != std::string::npos) name.erase(to, 2);
    // Removes the first '.' and the three characters after it, which is the ".ini" of a step file.
    if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot, 4);
    return name;
}

// Keeps the lines after the "S<start>" marker and before the "S<reach>" marker; a missing marker
// leaves that side uncut. Lines after a "New Parameter" line are collected as names until a "New
// Parameter Value" line. Other 'S' lines are dropped. Every name is then written once, sorted,
// under a single "New Parameter" heading at the end, and all lines end in CRLF.
std::string NewParamsText(const std::vector<std::string>& all, const std::string& startDigits,
                          const std::string& reachDigits)
{
    const auto shortKnot = [](const std::string& digits) {
        // Five digits ending in "00" become three, so "50200" matches the marker "S502".
        return digits.size() == 5 && digits.compare(3, 2, "00") == 0 ? digits.substr(0, 3) : digits;
    };
    std::vector<std::string> lines = all;
    if (const auto at = std::find(lines.begin(), lines.end(), "S" + shortKnot(startDigits)); at != lines.end())
        lines.erase(lines.begin(), at + 1);
    if (const auto at = std::find(lines.begin(), lines.end(), "S" + shortKnot(reachDigits)); at != lines.end())
        lines.erase(at, lines.end());

    const auto lower = [](std::string text) {
        for (char& c : text) c = char(std::tolower(uint8_t(c)));
        return text;
    };
    std::vector<std::string> kept, names;
    bool namesMode = false;
    for (const std::string& line : lines) {
        if (line.find("New Parameter Value") != std::string::npos) {
            namesMode = false;
            kept.push_back(line);
        } else if (!line.empty() && line[0] == 'S') {
        } else if (line == "New Parameter") {
            namesMode = true;
        } else if (namesMode) {
            // The case-folded comparison keeps `names` sorted regardless of case. A name that
            // differs from one already in the list only by case is dropped, so the first spelling
            // wins.
            const auto at = std::lower_bound(names.begin(), names.end(), line,
                                             [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
            if (at == names.end() || lower(*at) != lower(line)) names.insert(at, line);
        } else {
            kept.push_back(line);
        }
    }
    std::string text;
    for (const std::string& line : kept) text += line + "\r\n";
    if (!names.empty()) {
        text += "New Parameter\r\n";
        for (const std::string& name : names) text += name + "\r\n";
    }
    return text;
}

} // namespace kelvix
