// A state the host hands over and the engine refuses: kept as it came and
// handed back by the host's saves while the instance has not changed since,
// and told to the user in words they can act on.
//
// "Changed" is one comparison, not a list of the ways in: the state the
// instance would save now against the one it would have saved when it
// refused, each as a digest of its bank chain with the editor's view left
// out, which the parameter sets tell as they write the chain
// (ParaSet_c::digestWithoutView). Whatever moves a stored value
// moves the digest (an edit, a load, a host's or controller's value, a set
// change, another state); what only moves the view (the edited pad, a
// page), or nothing stored at all (a note), leaves it.

#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Synth.h"
#include "base/MD5.h"
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "base/ScopeExit.h"
#include "base/Utf8Cut.h"

#include <algorithm>
#include <cstring>

namespace {

// Every parameter set a bank write goes through tells its blocks, the view
// left out, to `digest` (null: to none).
void digestWithoutView(const RegMod_t* records, int count, ParaSet_c* tuning, Tool::MD5* digest) {
    for (int r = 0; r < count; ++r)
        if (records[r].set != nullptr)
            records[r].set->digestWithoutView(digest);
    if (tuning != nullptr)
        tuning->digestWithoutView(digest);
}

// Why, in the user's words.
const char* whyOf(Synth::Refusal_t why) {
    switch (why) {
    case Synth::Refusal_t::Damaged:
        return "the saved state is damaged";
    case Synth::Refusal_t::Unknown:
        return "it holds parts this version does not know: a later version of it saved the state, or the state "
               "is damaged";
    case Synth::Refusal_t::TooLarge:
        return "the saved state is larger than any state it saves";
    case Synth::Refusal_t::NoBytes:
        return "the saved state holds no data";
    }
    return "the saved state cannot be read";
}

} // namespace

void Synth::refuseRestore(bool isPreset, const void* data, int size, Refusal_t why, const char* title,
                          const std::string& text) {
    if (isPreset)
        tellUserSafe(title, text.c_str());
    else
        refuseHostState(data, size, why, text);
}

void Synth::refuseHostState(const void* data, int64_t size, Refusal_t why, const std::string& detail) {
    // The bytes as they came, before the chunk buffer is written (a host
    // may hand back the very buffer of an earlier save).
    bool kept = false;
    if (why != Refusal_t::TooLarge && why != Refusal_t::NoBytes && size > 0 && size <= MaxStateBytes)
        kept = refusedState.keep(data, static_cast<size_t>(size));
    else
        refusedState.forget();
    if (kept && openFlag) {
        void* own = nullptr;
        int length = 0;
        refusedState.setBaseline(ownBankChunk(&own, &length));
    }

    const std::string product = productName != nullptr && productName[0] != 0 ? productName : "the plug-in";
    const std::string instance = "this " + product;
    std::string text = "The sound saved in this project for " + instance + " could not be loaded: ";
    text += whyOf(why);
    text += ".\n";
    // The start-up kit comes with the host's first resume of an instance
    // that has no state yet.
    if (!stateLoaded) {
        text += "It plays its start-up kit instead.\n\n";
    } else {
        const std::string playing = playingSoundName();
        text += playing.empty() ? "It goes on playing the sound it had.\n\n"
                                : "It goes on playing the kit it had, \"" + Kel::controlsEscaped(playing) + "\".\n\n";
    }
    if (kept) {
        text += "The saved sound is kept: every save of the project keeps it as it was until you change "
                "something in " +
                instance +
                " (a sound, a kit, a sample, a preset); from then on, what it plays is saved instead. Playing "
                "notes and choosing a pad or page change nothing.\n\nKeep a copy of the project before you "
                "change anything here";
        text += why == Refusal_t::Unknown ? ": a later version can load the sound from it." : ".";
    } else {
        text += "The saved sound cannot be kept: the next save of the project stores what " + instance +
                " plays in its place. Keep a copy of the project before you save it.";
    }
    text += "\n\n(" + detail + ")";

    MessageBox_t box;
    box.heading = RefusedStateTitle;
    box.text = text;
    box.buttons = {"OK"};
    box.namesInstance = instance;
    tellUserAbout(box);
}

std::string Synth::ownBankChunk(void** data, int* length) {
    const int last = std::max(instrumentPrograms, instrumentCount) - 1;
    Tool::MD5 digest;
    {
        ParaSet_c* tuning = getTuningParaSet();
        digestWithoutView(regMod, regModCount, tuning, &digest);
        const ScopeExit_c untold([this, tuning] { digestWithoutView(regMod, regModCount, tuning, nullptr); });
        *length = getBlockChunk(data, 0, last, 0, sendPrograms - 1, true, true, true);
    }
    if (*length <= 0 || *data == nullptr)
        return {};
    return digest.getDigestString().c_str();
}

int Synth::bankChunkForHost(void** data) {
    if (!refusedState.isKept()) {
        const int last = std::max(instrumentPrograms, instrumentCount) - 1;
        return getBlockChunk(data, 0, last, 0, sendPrograms - 1, true, true, true);
    }
    int own = 0;
    const std::string now = ownBankChunk(data, &own);
    if (now.empty() || now != refusedState.getBaseline()) {
        // Changed since the refusal: its own state from now on.
        refusedState.forget();
        return own;
    }
    // The kept bytes go out in the chunk buffer, or one of their own length
    // when they are longer (as a long chain of the instance's own does).
    const std::vector<uint8_t>& kept = refusedState.getBytes();
    uint8_t* target = chunkBuffer.get();
    if (kept.size() > static_cast<size_t>(MaxChainBytes)) {
        longChainBuffer.reset(new (std::nothrow) uint8_t[kept.size()]);
        target = longChainBuffer.get();
    }
    if (target == nullptr) {
        // The instance's own bytes went with the buffer: written again.
        const int last = std::max(instrumentPrograms, instrumentCount) - 1;
        return getBlockChunk(data, 0, last, 0, sendPrograms - 1, true, true, true);
    }
    std::memcpy(target, kept.data(), kept.size());
    *data = target;
    return static_cast<int>(kept.size());
}

void Synth::loadStartupState() {
    loadStartupPatches();
    // Every display shows a value from the start, as after a state read,
    // so the state saved now reads back the same.
    showGlobalDisplaysWithoutEntry();
    // The start-up kit plays in place of a state refused before it came:
    // what the instance would save unchanged is what it saves with the kit.
    if (refusedState.isKept()) {
        void* own = nullptr;
        int length = 0;
        refusedState.setBaseline(ownBankChunk(&own, &length));
    }
}
