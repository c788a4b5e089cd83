// The Battery kit importer: the patch normalised to one tag a line, then
// read element by element into pad names, pad strips, amplitude envelopes
// and sample layers through the engine's parameter directory.
#include "engine/InterBattery_c.h"

#include "base/Disk.h"
#include "base/ScopeExit.h"
#include "engine/ForeignKitText.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* PatchStart = "<BatteryPatch ";
constexpr const char* PatchEnd = "</BatteryPatch>";
constexpr const char* SlotEnd = "</SampleSlot>";
constexpr const char* SampleStart = "<Sample ";
constexpr const char* SamplesFolderSuffix = " samples";

// "status" bits of a slot.
constexpr int StatusReverse = 0x10;
constexpr int StatusEnvelope = 0x20;
constexpr int StatusSustainRelease = 0x80;

// The envelope times' full scales: attack and hold, decay and release.
constexpr int ShortEnvelopeFull = 4900;
constexpr int LongEnvelopeFull = 19500;
constexpr int MidiTop = 127;

// Values held well inside 32 bits before they are truncated.
constexpr double StepLimit = 1e9;

int truncHeld(double v) { return static_cast<int>(std::trunc(std::clamp(v, -StepLimit, StepLimit))); }

int asInt(const Kel::String_c& v) { return ForeignKit::readInt(v, INT_MIN, INT_MAX); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The longest path the system opens (PATH_MAX with its terminating zero).
constexpr size_t LongestPath = PATH_MAX - 1;

} // namespace

bool InterBattery_c::interpret(const Tool::Disk::Path_c& path) {
    patchPath = path;
    return Inter_c::interpret(path);
}

bool InterBattery_c::looksLikePatch(const std::string& text) { return text.find(SlotStart) != std::string::npos; }

int InterBattery_c::levelSteps(double ratio) {
    if (!(ratio > 0.0))
        return INT_MIN;
    return truncHeld(30.0 * std::log2(ratio));
}

int InterBattery_c::tuneSteps(double ratio) {
    if (!(ratio > 0.0))
        return INT_MIN;
    return truncHeld(400.0 * std::log10(ratio));
}

int InterBattery_c::envelopeTime(int a, int full) {
    a = std::clamp(a, 0, MidiTop);
    const double f = (std::exp(3.0 * a / MidiTop) - 1.0) / (std::exp(3.0) - 1.0);
    return truncHeld(full * f);
}

void InterBattery_c::normalizeXML(Kel::String_c& text) {
    // At most a line break more than the text for every tag: the reading
    // stays in proportion to the patch however deep its tags nest (an
    // indentation by open elements would grow with the square of a patch of
    // nested tags).
    Kel::String_c out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            continue;
        if (c == '<') {
            if (!out.empty())
                out += '\n';
            out += '<';
            while (i + 1 < text.size() && isBlank(text[i + 1]))
                ++i;
            continue;
        }
        out += c;
    }
    text = std::move(out);
}

Kel::String_c InterBattery_c::getAttributeValue(const Kel::String_c& line, const Kel::String_c& name) {
    const std::string key = std::string(" ") + static_cast<const std::string&>(name) + "=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    const size_t to = line.find('"', from);
    if (to == std::string::npos)
        return {};
    return Kel::String_c(ForeignKit::xmlTextRead(std::string_view(line).substr(from, to - from)));
}

void InterBattery_c::processData() {
    if (engine == nullptr)
        return;
    // Normalised in the place of the file's bytes, which are not read again.
    Kel::String_c text(std::move(data));
    data.clear();
    normalizeXML(text);
    named.assign(Vandrel_c::Pads, 0);
    reversed.assign(Vandrel_c::Pads, 0);

    WaveRAM2_c& memory = engine->getSampleMemory();
    const bool loading = memory.getFlagLoadEnabled();
    {
        // The layers take their names while the patch is read; the samples
        // are loaded once it is read whole.
        memory.setFlagLoadEnabled(false);
        const ScopeExit_c restore([&memory, loading] { memory.setFlagLoadEnabled(loading); });
        bool inPatch = false, inSlot = false;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const Kel::String_c line(text.substr(start, end - start));
            start = end + 1;
            if (line.empty())
                continue;
            if (!inPatch && line.contains(PatchStart, true)) {
                processPatchStart(line);
                inPatch = true;
            }
            if (inPatch && line.contains(PatchEnd, true)) {
                engine->setEditIns(savedEditIns);
                inPatch = false;
            }
            if (!inSlot && line.contains(SlotStart, true)) {
                processSlotStart(line);
                inSlot = true;
            }
            if (inSlot && line.contains(SlotEnd, true))
                inSlot = false;
            if (inSlot && line.contains(SampleStart, true))
                processSample(line);
        }
    }
    loadNamedSamples();
}

void InterBattery_c::loadNamedSamples() {
    WaveRAM2_c& memory = engine->getSampleMemory();
    // Forwards first: a layer loading a file another layer holds forwards
    // shares its data instead of reading the file again (a reversed one
    // lends nothing).
    if (memory.getFlagLoadEnabled())
        for (int p = 0; p < Vandrel_c::Pads; ++p)
            for (int n = 0; n < WaveRAM2_c::Layers; ++n) {
                if ((named[static_cast<size_t>(p)] & (1u << n)) == 0)
                    continue;
                // The follow-up of the name the layer took loads its sample;
                // the name itself is not written again.
                memory.postprocessParaChange(p, WaveRAM2_c::layerPara(n, WaveRAM2_c::Filename));
            }
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        for (int n = 0; n < WaveRAM2_c::Layers; ++n)
            if ((reversed[static_cast<size_t>(p)] & (1u << n)) != 0)
                engine->setLayerValue(p, n, WaveRAM2_c::Reverse, 1);
}

void InterBattery_c::processPatchStart(const Kel::String_c& line) {
    savedEditIns = engine->getEditIns();
    const Kel::String_c volume = getAttributeValue(line, "volume");
    if (!volume.empty())
        engine->setEntryValue(VandrelId::KitVolume, levelSteps(ForeignKit::readNumber(volume)));
}

void InterBattery_c::processSlotStart(const Kel::String_c& line) {
    pad = 0;
    reverse = false;
    auto value = [&](const char* name) { return getAttributeValue(line, name); };
    const Kel::String_c index = value("index");
    if (!index.empty()) {
        pad = ForeignKit::readInt(index, 0, Vandrel_c::Pads - 1);
        engine->setEditIns(pad);
    }
    Kel::String_c label = value("label");
    if (!label.empty())
        engine->setProgramName(label.data());
    auto strip = [&](int row) { return VandrelId::padStrip(pad, row); };
    if (const Kel::String_c v = value("volume"); !v.empty())
        engine->setEntryValue(strip(VandrelId::PadLevelRow), levelSteps(ForeignKit::readNumber(v)));
    if (const Kel::String_c v = value("pan"); !v.empty())
        engine->setEntryNormalised(strip(VandrelId::PadPanRow), pad,
                                   static_cast<float>(std::clamp(ForeignKit::readNumber(v), 0.0, 1.0)));
    if (const Kel::String_c v = value("output"); !v.empty())
        engine->setEntryValue(strip(VandrelId::PadOutRow), asInt(v));
    if (const Kel::String_c v = value("muteGroup"); !v.empty())
        engine->setEntryValue(strip(VandrelId::PadGroupRow), asInt(v));
    const int status = asInt(value("status"));
    if (const Kel::String_c lo = value("lowKey"); !lo.empty())
        engine->setEntryValue(strip(VandrelId::PadTriggerRow), asInt(lo));
    else if (const Kel::String_c hi = value("highKey"); !hi.empty())
        engine->setEntryValue(strip(VandrelId::PadTriggerRow), asInt(hi));

    if ((status & StatusEnvelope) != 0) {
        auto time = [&](const char* name, int id, int full) {
            if (const Kel::String_c v = value(name); !v.empty())
                engine->setEntryValue(id, envelopeTime(asInt(v), full));
        };
        time("vattack", VandrelId::EnvAmpAttack, ShortEnvelopeFull);
        time("vhold", VandrelId::EnvAmpHold, ShortEnvelopeFull);
        time("vdecay", VandrelId::EnvAmpDecay, LongEnvelopeFull);
        if ((status & StatusSustainRelease) != 0) {
            if (const Kel::String_c v = value("vsustain"); !v.empty())
                engine->setEntryNormalised(VandrelId::EnvAmpSustain, pad,
                                           static_cast<float>(std::clamp(asInt(v), 0, MidiTop)) / MidiTop);
            time("vrelease", VandrelId::EnvAmpRelease, LongEnvelopeFull);
        }
    }
    if (const Kel::String_c v = value("pitch"); !v.empty())
        engine->setEntryValue(strip(VandrelId::PadTuneRow), tuneSteps(ForeignKit::readNumber(v)));
    reverse = (status & StatusReverse) != 0;
    layerCount = 0;
}

void InterBattery_c::processSample(const Kel::String_c& line) {
    const int n = layerCount;
    if (n >= WaveRAM2_c::Layers)
        return;
    const int row = n % Vandrel_c::LayerPageRows;
    auto entry = [&](int position) { return VandrelId::layerRow(row, position); };
    engine->setEntryValue(VandrelId::VelZone, n / Vandrel_c::LayerPageRows);
    if (const Kel::String_c file = getAttributeValue(line, "file"); !file.empty()) {
        const Tool::Disk::Path_c path = findSamplePath(file);
        if (!path.empty()) {
            engine->setParaPath(entry(VandrelId::LayerFilename), path);
            named[static_cast<size_t>(pad)] |= 1u << n;
        }
    }
    if (const Kel::String_c v = getAttributeValue(line, "lowVelo"); !v.empty())
        engine->setEntryValue(entry(VandrelId::LayerVeloLo), asInt(v));
    if (const Kel::String_c v = getAttributeValue(line, "highVelo"); !v.empty())
        engine->setEntryValue(entry(VandrelId::LayerVeloHi), asInt(v));
    if (const Kel::String_c v = getAttributeValue(line, "layerVolume"); !v.empty())
        engine->setEntryValue(entry(VandrelId::LayerVolume), levelSteps(ForeignKit::readNumber(v)));
    if (reverse)
        reversed[static_cast<size_t>(pad)] |= 1u << n;
    layerCount = n + 1;
    engine->setEntryValue(VandrelId::VelZone, 0);
}

Tool::Disk::Path_c InterBattery_c::findSamplePath(const Kel::String_c& file) {
    if (file.size() > LongestPath || std::memchr(file.data(), 0, file.size()) != nullptr)
        return {};
    const Tool::Disk::Path_c folder(patchPath.getExtStripped() + SamplesFolderSuffix);
    // The folder is this disk's: only the name is read as its writer meant it.
    const Tool::Disk::Path_c asWritten = folder / Tool::Disk::Path_c(file);
    if (asWritten.size() > LongestPath)
        return {};
    const Tool::Disk::Path_c found = ForeignKit::firstOnDisk({asWritten, folder / Tool::Disk::separatorsRead(file)});
    return Tool::Disk::exists(found) == Tool::Disk::Exists ? found : asWritten;
}
