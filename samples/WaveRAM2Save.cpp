// The sample memory's file work for exports and kit loads: a layer's sample
// saved into a folder under a free name (copied, or written in the own
// float format), a 24-bit AIFF copy, layer paths moved from one folder to
// another, a layer stepped to the neighbouring file of its folder, and all
// layers of a slot put on one key range. User-interface thread only.
#include "samples/WaveRAM2_c.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The types a layer steps through (the float formats included).
constexpr const char* StepTypes = "aif aiff wav d4t d4u";
constexpr int StepListLimit = 4096;
// Extensions whose samples exist only decoded in memory.
constexpr const char* MemoryOnlyTypes[] = {"rex", "rx2", "rcy"};
constexpr const char* FloatType = "d4t";
constexpr const char* AiffType = "aif";

bool isMemoryOnly(const Kel::String_c& ext) {
    for (const char* t : MemoryOnlyTypes)
        if (ext.compare(t, false) == 0)
            return true;
    return false;
}

// The trailing decimal number of a name and the name before it; false when
// the name ends in no digit or the number does not fit 64 bits with room to
// count on (such digits are part of the text).
bool splitNumber(const std::string& base, std::string& prefix, uint64_t& value) {
    size_t start = base.size();
    while (start > 0 && base[start - 1] >= '0' && base[start - 1] <= '9')
        --start;
    const size_t slash = base.rfind('/');
    if (start == base.size() || (slash != std::string::npos && start <= slash))
        return false;
    uint64_t v = 0;
    for (size_t i = start; i < base.size(); ++i) {
        const auto digit = static_cast<uint64_t>(base[i] - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    if (v == UINT64_MAX)
        return false;
    prefix = base.substr(0, start);
    value = v;
    return true;
}

} // namespace

Tool::Disk::Path_c WaveRAM2_c::freeName(const Tool::Disk::Path_c& dest, const Tool::Disk::Path_c* sameAs) {
    if (Tool::Disk::exists(dest) == Tool::Disk::DoesNotExist)
        return dest;
    const Kel::String_c ext = dest.getExt();
    const std::string base = dest.getExtStripped();
    std::string prefix;
    uint64_t n = 0;
    if (splitNumber(base, prefix, n))
        ++n;
    else {
        prefix = base + "_";
        n = 0;
    }
    std::string dotExt;
    if (!ext.empty())
        dotExt.append(".").append(ext.c_str());
    for (int tried = 0; tried < FreeNameTries; ++tried, ++n) {
        std::string name = prefix;
        name.append(std::to_string(n)).append(dotExt);
        const Tool::Disk::Path_c candidate(name);
        const int there = Tool::Disk::exists(candidate);
        if (there == Tool::Disk::DoesNotExist)
            return candidate;
        if (sameAs != nullptr && there == Tool::Disk::Exists && Tool::Disk::compare(*sameAs, candidate))
            return candidate;
        if (n == UINT64_MAX - 1)
            break;
    }
    return Tool::Disk::Path_c::EmptyPath;
}

Tool::Disk::Path_c WaveRAM2_c::saveSample(int slot, int layer, const Tool::Disk::Path_c& folder, bool asFloatFile) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return Tool::Disk::Path_c::EmptyPath;
    const Tool::Disk::Path_c src = pathOf(r, layer, Filename);
    if (src.empty())
        return Tool::Disk::Path_c::EmptyPath;
    Tool::Disk::Path_c dest = folder / src.getLeaf();
    if (Tool::Disk::exists(dest) == Tool::Disk::Exists && Tool::Disk::compare(src, dest))
        return dest;
    dest = freeName(dest, &src);
    if (dest.empty())
        return dest;
    const Kel::String_c ext = dest.getExt();
    if (isMemoryOnly(ext) || (asFloatFile && ext.compare(FloatType, false) != 0)) {
        dest.changeExtension(FloatType);
        dest = freeName(dest, nullptr);
        if (dest.empty())
            return dest;
        WaveSample_c& s = layerAt(slot, layer);
        if (s.saveD4TSample(dest) < 0)
            return Tool::Disk::Path_c::EmptyPath;
        return dest;
    }
    if (Tool::Disk::exists(dest) == Tool::Disk::Exists)
        return dest;  // an identical file found by the free-name search
    Tool::Disk::copy(src, dest);
    // The copy is only reported when it is there whole.
    if (!Tool::Disk::compare(src, dest))
        return Tool::Disk::Path_c::EmptyPath;
    return dest;
}

Tool::Disk::Path_c WaveRAM2_c::saveSampleCopy(int slot, int layer, const Tool::Disk::Path_c& folder, bool asAIFF) {
    if (!validSlot(slot) || !validLayer(layer))
        return Tool::Disk::Path_c::EmptyPath;
    WaveSample_c& s = layerAt(slot, layer);
    const Tool::Disk::Path_c src = s.info.getFilename();
    if (src.empty())
        return Tool::Disk::Path_c::EmptyPath;  // a decoded loop records no source file
    Tool::Disk::Path_c dest = folder / src.getLeaf();
    if (asAIFF)
        dest.changeExtension(AiffType);
    dest = freeName(dest, nullptr);
    if (dest.empty())
        return dest;
    if (asAIFF && src.getExt().compare(dest.getExt(), false) != 0) {
        if (s.saveAIFSample(dest) < 0)
            return Tool::Disk::Path_c::EmptyPath;
        return dest;
    }
    Tool::Disk::copy(src, dest);
    if (!Tool::Disk::compare(src, dest))
        return Tool::Disk::Path_c::EmptyPath;
    return dest;
}

void WaveRAM2_c::swapDirectoryDrum(const Tool::Disk::Path_c& from, const Tool::Disk::Path_c& to, int first, int last,
                                   const PathReading_t& asMeant, const Tool::Disk::Path_c& fromAsMeant) {
    if (from.empty() || to.empty())
        return;
    // The path below `to` of a path below `folder` (the part after `folder`
    // and its separator); false, and the path left, for any other path.
    const auto move = [&to](Tool::Disk::Path_c& path, const Tool::Disk::Path_c& folder) {
        if (path.empty() || !path.isAtOrBelowPath(folder) || path.size() <= folder.size())
            return false;
        std::string rest = path.substr(folder.size());
        rest.erase(0, rest.find_first_not_of('/'));
        path = to / Tool::Disk::Path_c(rest);
        return true;
    };
    for (int slot = std::max(first, 0); slot <= last && slot < Slots; ++slot) {
        Parameter_c* r = row(slot);
        if (r == nullptr)
            continue;
        for (int layer = 0; layer < Layers; ++layer) {
            const Tool::Disk::Path_c path = pathOf(r, layer, Filename);
            Tool::Disk::Path_c place = path;
            bool moved = move(place, from);
            if (asMeant && !path.empty() && Tool::Disk::exists(place) != Tool::Disk::Exists) {
                Tool::Disk::Path_c meant = asMeant(path);
                if (!fromAsMeant.empty())
                    move(meant, fromAsMeant);
                if (meant != place) {
                    place = meant;
                    moved = true;
                }
            }
            if (moved)
                setParaPath(slot, layerPara(layer, Filename), place);
        }
    }
}

bool WaveRAM2_c::nextSample(bool forward, int slot, int layer) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return false;
    const Tool::Disk::Path_c current = pathOf(r, layer, Filename);
    if (current.empty())
        return false;
    Tool::Disk::Path_c next;
    if (!Disk_c::getNextFile(forward, current, next, Tool::Disk::Extension_c(StepTypes), StepListLimit) ||
        next.empty())
        return false;
    r[layerPara(layer, Filename)].setPath(next);
    postprocessParaChange(slot, layerPara(layer, Filename));
    return true;
}

void WaveRAM2_c::setAllZones(int slot, int lo, int hi) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return;
    for (int layer = 0; layer < Layers; ++layer) {
        setQuiet(r, layer, ZoneLo, lo);
        setQuiet(r, layer, ZoneHi, hi);
        WaveSample_c& s = layerAt(slot, layer);
        s.zoneLo = val(r, layer, ZoneLo);
        s.zoneHi = val(r, layer, ZoneHi);
    }
    publishSlot(slot);
}
