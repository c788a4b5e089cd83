// The engine's block rendering, host time and idle work.
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/Synth.h"
#include "base/FileDialog_c.h"
#include "base/FlushDenormals.h"
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "base/RunLoop_c.h"
#include "base/ScopeExit.h"
#include "platform/vst2/AEffEditor.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Host tempos outside these (or none a number) count as absent: the
// engine keeps the tempo it has. The lowest is the one it always refused.
constexpr double MinHostTempo = 1.0;  // exclusive
constexpr double MaxHostTempo = 1000.0;
// Time signatures outside these count as 4/4.
constexpr int MaxTimeSigPart = 128;

bool validTempo(double tempo) { return std::isfinite(tempo) && tempo > MinHostTempo && tempo <= MaxHostTempo; }

// A frame count from a real number: 0 for none, at most the largest int.
int framesOf(double x) {
    if (!(x > 0.0))
        return 0;
    return x >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int>(x);
}

// The host's time record of a block moved on by `frames` frames: what the
// host reports for a block that starts that far in, at the record's tempo
// and the engine's rate. The song position and the bar it lies in move;
// the transport's change is the block start's. The fields not moved (the
// system time, the SMPTE offset, the distance to the next MIDI clock) are
// marked as not given.
void moveHostTime(VstTimeInfo& t, int frames, double rate) {
    if (frames <= 0)
        return;
    t.samplePos += frames;
    t.flags &= ~(kVstTransportChanged | kVstNanosValid | kVstSmpteValid | kVstClockValid);
    if ((t.flags & kVstPpqPosValid) == 0 || (t.flags & kVstTempoValid) == 0 || !validTempo(t.tempo) ||
        !(rate > 0.0) || !std::isfinite(t.ppqPos))
        return;
    t.ppqPos += frames * t.tempo / (60.0 * rate);
    if ((t.flags & kVstBarsValid) == 0 || !std::isfinite(t.barStartPos))
        return;
    double barQuarters = 4.0;
    if ((t.flags & kVstTimeSigValid) != 0 && t.timeSigNumerator > 0 && t.timeSigNumerator <= MaxTimeSigPart &&
        t.timeSigDenominator > 0 && t.timeSigDenominator <= MaxTimeSigPart)
        barQuarters = static_cast<double>(t.timeSigNumerator) * 4.0 / t.timeSigDenominator;
    const double into = t.ppqPos - t.barStartPos;
    if (into >= barQuarters)
        t.barStartPos += std::floor(into / barQuarters) * barQuarters;
}

// SynthIdle runs at most once at a time in the whole process.
std::atomic<bool> idleRunning{false};
// Keeps syncMIDIPlayers from spreading a switch it caused itself.
std::atomic<bool> playersSyncing{false};

// Runs the follow-up of a panel or question the user answered, handed at a
// pump: inside the instance with the GUI-busy counter raised. False while
// another thread works on the instance: the answer is handed again at a
// later pump. Work that throws leaves the lock and the counter as they were.
template <class Work>
bool runAnswerInside(Synth& engine, Work&& work) {
    const Synth::InstanceHeld_c held(&engine, Synth::InstanceHeld_c::Try);
    if (!held.held())
        return false;
    Synth::GuiBusy_c busy(&engine);
    // The answer is the user's, given in the window.
    const Synth::WindowEdit_c edit(&engine);
    work();
    return true;
}

} // namespace

// Both entries render with subnormals flushed to zero (decaying feedback
// would otherwise fall onto the processor's slow path in silence) and give
// the host its own floating-point mode back when they return.
void Synth::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    FlushDenormals_c flush;
    audioThreadId.store(OsLib_c::getCurrentThreadID(), std::memory_order_relaxed);
    if (frames < 1 || outputs == nullptr || !countsValid)
        return;
    clearOut(outputs, frames);
    makeOptOut(outputs);
    processAll(inputs, hostOutputs, frames);
}

void Synth::process(float** inputs, float** outputs, VstInt32 frames) {
    FlushDenormals_c flush;
    audioThreadId.store(OsLib_c::getCurrentThreadID(), std::memory_order_relaxed);
    if (frames < 1 || outputs == nullptr || !countsValid)
        return;
    makeOptOut(outputs);
    processAll(inputs, hostOutputs, frames);
}

void Synth::clearOut(float** outputs, int frames) {
    // memmove rather than memcpy: the compiler copies a size it can bound
    // inline, string instruction style, at half the speed of the library's
    // copy, and it leaves memmove to the library. The pieces never overlap.
    for (int c = 0; c < outputChannels && outputs[c] != nullptr; ++c) {
        float* out = outputs[c];
        int left = frames;
        while (left > MaxBlockSize) {
            std::memmove(out, NullBuffer, sizeof NullBuffer);
            out += MaxBlockSize;
            left -= MaxBlockSize;
        }
        std::memmove(out, NullBuffer, sizeof(float) * static_cast<size_t>(left));
    }
}

void Synth::makeOptOut(float** outputs) {
    if (hostOutputs == nullptr || outputSame == nullptr)
        return;
    bool changed = false;
    for (int c = 0; c < outputChannels; ++c) {
        outputSame[c] = hostOutputs[c] == outputs[c];
        if (!outputSame[c]) {
            hostOutputs[c] = outputs[c];
            changed = true;
        }
    }
    if (changed)
        updateOutBuf();
}

void Synth::prepareInput(float** inputs, int frames) {
    if (inputs == nullptr || inputs[0] == nullptr || inputs[1] == nullptr)
        return;
    if (hostId == HostFxTeleport && inputCopy[0] != nullptr && inputCopy[1] != nullptr &&
        frames <= maxHostBlockSize) {
        std::memcpy(inputCopy[0], inputs[0], sizeof(float) * static_cast<size_t>(frames));
        std::memcpy(inputCopy[1], inputs[1], sizeof(float) * static_cast<size_t>(frames));
        inputRead[0] = inputCopy[0];
        inputRead[1] = inputCopy[1];
    } else {
        inputRead[0] = inputs[0];
        inputRead[1] = inputs[1];
    }
}

void Synth::processAll(float** inputs, float** outs, int frames) {
    if (!ready.load()) {
        // The first block checks the host's connections and may move
        // instruments' output selections: it does so inside the in-process
        // mark, so a restore or resume (which waits for that mark) never
        // writes the same selections at the same time.
        if (!outputsValidated.load(std::memory_order_acquire)) {
            inProcess.store(true);
            if (!loading.load())
                validateOutputs();
            inProcess.store(false);
        }
        checkSetFlagReady();
        if (!ready.load())
            return;
    }
    inProcess.store(true);
    Busy_c busy(audioBusy);
    // Resume may have raised the loading flag between the test above and
    // the in-process mark: it is waiting for us to leave, so leave now.
    if (loading.load()) {
        inProcess.store(false);
        return;
    }
    if (audioInputs > 0)
        prepareInput(inputs, frames);
    beginPiece(0, 0);
    renderBlock(outs, frames);
    beginPiece(0, 0);

    // Once a host block, however many pieces it was rendered in.
    const auto now = static_cast<uint32_t>(OsLib_c::getMilliseconds());
    if (!idleTimer.running.load() &&
        (!idleSource.load() || now - lastIdleTime.load(std::memory_order_relaxed) > 1000u)) {
        idleTimer.startTimer(&Synth::idleProc, 25, this);
        idleSource.store(true);
    }
    inProcess.store(false);
}

void Synth::renderBlock(float**, int frames) {
    getHostTempoInfo();

    // Note work handed over by other threads, the work on the running
    // instances of the modules, then the editor's records.
    takeInstrumentMail();
    takeInstanceWork();
    retryDeferredNotes();
    HoldData_c record;
    while (ringToRT.unholdEvent(&record))
        processRTCmd(record);
    retryDeferredWrites();

    for (MIDIPlayer_c* player : midiPlayers)
        if (player != nullptr)
            player->scheduleEvents(frames);

    zoneTableFresh = false;
    zoneTableInBlock = true;
    // The instruments' part of the block: where no other thread holds or
    // waits for an instrument's or a layer's lock, one atomic check passes
    // the audio thread by all of them (nothing in this part waits).
    renderGate.enterAudio();
    renderVoicesAhead(frames);
    visitAwakeInstruments(frames);
    finishVoicesAhead(frames);
    zoneTableInBlock = false;
    for (int i = 0; i < sendCount; ++i)
        if (sendInstruments[i] != nullptr)
            sendInstruments[i]->processBlock(frames);
    renderGate.leaveAudio();

    sampleCounter.fetch_add(static_cast<uint32_t>(frames), std::memory_order_relaxed);
    audioFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

void Synth::takeInstanceWork() {
    // The work reads the parameters of its row, which the user-interface
    // side writes holding the render or parameter lock of the row's
    // instrument or send unit: a row whose owner is held waits for a later
    // block. The engine-wide row has no owner.
    registry.takeDueWork([this](int group, int row, auto&& work) {
        Instrument_c* owner = nullptr;
        if (group == ModuleRegistry_c::PerInstrument)
            owner = instruments != nullptr && row < instrumentCount ? instruments[row] : nullptr;
        else if (group == ModuleRegistry_c::PerSendUnit)
            owner = sendInstruments != nullptr && row < sendCount ? sendInstruments[row] : nullptr;
        if (owner == nullptr) {
            work();
            return true;
        }
        if (!owner->getRenderLock().getImmediateReadPermission())
            return false;
        const bool free = owner->getParaLock().getImmediateReadPermission();
        if (free) {
            work();
            owner->getParaLock().releaseReadPermission();
        }
        owner->getRenderLock().releaseReadPermission();
        return free;
    });
}

uint32_t Synth::renderedFrames(void* user) {
    const auto* engine = static_cast<const Synth*>(user);
    const int inBlock = engine->clockInstrument != nullptr ? engine->clockInstrument->getBlockPosition() : 0;
    return engine->getSampleCounter() + static_cast<uint32_t>(inBlock);
}

int64_t Synth::getAudioMilliseconds() const {
    const int inBlock = clockInstrument != nullptr ? clockInstrument->getBlockPosition() : 0;
    const uint64_t frames = audioFrames.load(std::memory_order_relaxed) + static_cast<uint64_t>(inBlock);
    const double msPerFrame = rate > 0.0f ? 1000.0 / static_cast<double>(rate) : 0.0;
    return static_cast<int64_t>(static_cast<double>(frames) * msPerFrame);
}

int64_t Synth::renderedMilliseconds(const void* user) {
    return static_cast<const Synth*>(user)->getAudioMilliseconds();
}

void Synth::wakeInstrument(int index) {
    if (index < 0 || index >= MaxInstruments)
        return;
    awakeInstruments[index / WakeBits].fetch_or(uint64_t{1} << (index % WakeBits));
}

void Synth::visitAwakeInstruments(int frames) {
    // Instruments at rest (inactive, no events) would return at once from
    // their block: they are not visited, so a block costs nothing for the
    // hundreds of instruments that sleep. The rest are visited in index
    // order, as they add into shared buffers. The word is read again after
    // every instrument, so one woken meanwhile further on is still visited
    // in this block.
    for (int w = 0; w < WakeWords && w * WakeBits < instrumentCount; ++w) {
        std::atomic<uint64_t>& word = awakeInstruments[w];
        uint64_t ahead = ~uint64_t{0};  // the bits past the last one visited
        uint64_t resting = 0;           // those found at rest
        for (uint64_t bits = word.load(std::memory_order_relaxed) & ahead; bits != 0;
             bits = word.load(std::memory_order_relaxed) & ahead) {
            const int b = std::countr_zero(bits);
            ahead = b + 1 < WakeBits ? ~uint64_t{0} << (b + 1) : 0;
            const int i = w * WakeBits + b;
            if (i >= instrumentCount)
                break;
            Instrument_c* ins = instruments[i];
            if (ins == nullptr)
                continue;
            clockInstrument = ins;
            ins->processBlock(frames);
            clockInstrument = nullptr;
            if (ins->isAtRest())
                resting |= uint64_t{1} << b;
        }
        // Those at rest are taken off together once the word is visited (a
        // note batch wakes hundreds that only end their queue), then looked
        // at again: a wake between the look and the removal, from another
        // thread or from an instrument visited later, puts one back.
        if (resting == 0)
            continue;
        word.fetch_and(~resting);
        uint64_t back = 0;
        for (uint64_t rest = resting; rest != 0; rest &= rest - 1) {
            const int b = std::countr_zero(rest);
            if (!instruments[w * WakeBits + b]->isAtRest())
                back |= uint64_t{1} << b;
        }
        if (back != 0)
            word.fetch_or(back);
    }
}

void Synth::renderVoicesAhead(int frames) {
    aheadCount = 0;
    // Only in a block that passed the gate free: the instruments rendered
    // ahead keep their locks until their turns, which then costs no mutex;
    // a block with a writer about renders every instrument at its turn, one
    // instrument's locks at a time.
    if (!voicesAhead || !renderGate.audioFree())
        return;
    // The instruments the visit starts from, in its order. An event of any
    // of them may take, steal or fade a voice of another, or wake one: such
    // a block renders every voice at its instrument's turn.
    int listed = 0;
    for (int w = 0; w < WakeWords && w * WakeBits < instrumentCount; ++w)
        for (uint64_t bits = awakeInstruments[w].load(std::memory_order_relaxed); bits != 0; bits &= bits - 1) {
            const int i = w * WakeBits + std::countr_zero(bits);
            if (i >= instrumentCount)
                break;
            Instrument_c* ins = instruments[i];
            if (ins == nullptr)
                continue;
            if (ins->hasEventsDue(frames))
                return;
            aheadInstruments[listed++] = ins;
        }
    if (listed == 0 || !openVoicesAhead(frames))
        return;
    aheadOpen = true;
    for (int k = 0; k < listed; ++k) {
        Instrument_c* ins = aheadInstruments[k];
        clockInstrument = ins;
        if (ins->renderVoicesAhead(frames))
            aheadInstruments[aheadCount++] = ins;
        clockInstrument = nullptr;
    }
    blocksAhead += aheadCount;
    renderVoicesTogether();
}

void Synth::finishVoicesAhead(int frames) {
    if (!aheadOpen)
        return;
    // Every instrument that rendered ahead had its turn in the visit (it was
    // awake); one that somehow had none finishes its block now, so that its
    // locks are never left held.
    for (int k = 0; k < aheadCount; ++k)
        if (aheadInstruments[k]->hasVoicesAhead())
            aheadInstruments[k]->processBlock(frames);
    aheadCount = 0;
    aheadOpen = false;
    closeVoicesAhead();
}

// ---------------------------------------------------------------------------
// Host time

void Synth::getHostTempoInfo() {
    takeHostTime(TempoFilter);
    if ((timeInfo.flags & kVstTempoValid) == 0)
        return;
    if (validTempo(timeInfo.tempo) && (!tempoKnown || timeInfo.tempo != Bpm)) {
        tempoKnown = true;
        Bpm = timeInfo.tempo;
        RecBpm = 1.0 / timeInfo.tempo;
        notifyBPMChange();
    }
    const bool nowPlaying = (timeInfo.flags & kVstTransportPlaying) != 0;
    if (!playing && nowPlaying)
        PlaybackStarted();
    else if (playing && !nowPlaying)
        PlaybackStopped();
    playing = nowPlaying;
}

void Synth::takeHostTime(VstInt32 filter) {
    // The host answers for its whole block: a later piece of it moves the
    // answer on to where the piece starts. Without an answer the copy stays
    // as the last piece left it.
    if (const VstTimeInfo* info = getTimeInfo(filter)) {
        timeInfo = *info;
        moveHostTime(timeInfo, piece.start, static_cast<double>(rate));
    }
}

void Synth::notifyBPMChange() {
    for (MIDIPlayer_c* player : midiPlayers)
        if (player != nullptr && player->needsBPM())
            player->notifyBPMChange();
    for (int i = 0; i < instrumentCount; ++i)
        if (instruments[i] != nullptr)
            instruments[i]->notifyBPMChange();
    for (int r = 0; r < regModCount; ++r) {
        const RegMod_t& rec = regMod[r];
        if (rec.count < 1 || rec.parts[0] == nullptr || !rec.parts[0]->needsBPM())
            continue;
        for (int k = 0; k < rec.count; ++k)
            if (rec.parts[k] != nullptr)
                rec.parts[k]->notifyBPMChange();
    }
    setSyncStepUp();
}

void Synth::PlaybackStarted() {
    if (midiPlayers[0] == nullptr)
        return;
    int barLength = 0;
    int position = 0;
    const bool hostPlays = getPosInBar(&barLength, &position, nullptr, nullptr);
    for (MIDIPlayer_c* player : midiPlayers) {
        if (player == nullptr)
            continue;
        player->PlaybackStarted();
        if (hostPlays)
            player->sync(barLength, position);
    }
}

void Synth::PlaybackStopped() {
    for (MIDIPlayer_c* player : midiPlayers)
        if (player != nullptr)
            player->PlaybackStopped();
}

void Synth::setMIDIPlayerPtr(int index, MIDIPlayer_c* player) {
    if (index >= 0 && index < MaxMIDIPlayers)
        midiPlayers[index] = player;
}

MIDIPlayer_c* Synth::getMIDIPlayerPtr(int index) {
    return index >= 0 && index < MaxMIDIPlayers ? midiPlayers[index] : nullptr;
}

bool Synth::syncMIDIPlayers(MIDIPlayer_c* caller, bool flag) {
    if (playersSyncing.exchange(true))
        return true;
    bool result = false;
    for (MIDIPlayer_c* player : midiPlayers)
        if (player != nullptr && player != caller)
            result = player->syncMIDIPlayers(flag);
    playersSyncing.store(false);
    return result;
}

bool Synth::getPosInBar(int* barLength, int* position, int* numerator, int* denominator) {
    int num = 4;
    int den = 4;
    int length = static_cast<int>(2.0 * static_cast<double>(rate) + 0.1);
    int pos = 0;
    bool result = false;

    takeHostTime(PositionFilter);
    // A tempo or a position out of range is no tempo or position at all.
    if ((timeInfo.flags & kVstTempoValid) != 0 && validTempo(timeInfo.tempo)) {
        if ((timeInfo.flags & kVstTimeSigValid) != 0 && timeInfo.timeSigNumerator > 0 &&
            timeInfo.timeSigNumerator <= MaxTimeSigPart && timeInfo.timeSigDenominator > 0 &&
            timeInfo.timeSigDenominator <= MaxTimeSigPart) {
            num = timeInfo.timeSigNumerator;
            den = timeInfo.timeSigDenominator;
        }
        const double sr = static_cast<double>(rate);
        const double recTempo = 1.0 / timeInfo.tempo;
        length = framesOf(sr * (static_cast<double>(num) / den * 240.0) * recTempo + 0.1);
        // The bar in quarter notes: numerator x 4 / denominator.
        const double barQuarters = static_cast<double>(num) * 4.0 / den;
        double p = timeInfo.ppqPos;
        if (std::isfinite(p)) {
            if (p < 0.0)
                p += std::ceil(-p / barQuarters) * barQuarters;  // raised by whole bars
            p = std::fmod(p, barQuarters);
            pos = framesOf(sr * (recTempo * (p * 60.0)));
            result = (timeInfo.flags & kVstTransportPlaying) != 0;
        }
    }
    if (barLength)
        *barLength = length;
    if (position)
        *position = pos;
    if (numerator)
        *numerator = num;
    if (denominator)
        *denominator = den;
    return result;
}

// ---------------------------------------------------------------------------
// Idle

void Synth::SynthIdle() {
    if (idleRunning.exchange(true))
        return;
    // Down again however the records' work ends: one that throws (a kit
    // load of a program change that runs out of memory, say) must not stop
    // every later idle of the process.
    const ScopeExit_c running([] { idleRunning.store(false); });
    if (!idleLock.getImmediateReadPermission())
        return;
    const ScopeExit_c held([this] { idleLock.releaseReadPermission(); });
    const auto now = static_cast<uint32_t>(OsLib_c::getMilliseconds());
    HoldData_c record;
    while (ringToGUI.unholdEvent(&record))
        processGuiHoldBufferCmd(record);
    lastIdleTime.store(now, std::memory_order_relaxed);
}

void Synth::idleProc(void* user) {
    if (user == nullptr)
        return;
    Synth* engine = static_cast<Synth*>(user);
    // Another thread works on this instance: the next tick comes again.
    const InstanceHeld_c held(engine, InstanceHeld_c::Try);
    if (!held.held())
        return;
    Busy_c busy(engine->guiBusy);
    engine->SynthIdle();
}

void Synth::enterInstance() {
    instanceLock.getWritePermission();
    if (instanceDepth++ == 0) {
        instanceOwner.store(OsLib_c::getCurrentThreadID());
        Responder_c::beginAsking(this);
    }
}

bool Synth::tryEnterInstance() {
    if (!instanceLock.getImmediateReadPermission())
        return false;
    if (instanceDepth++ == 0) {
        instanceOwner.store(OsLib_c::getCurrentThreadID());
        Responder_c::beginAsking(this);
    }
    return true;
}

void Synth::leaveInstance() {
    if (--instanceDepth == 0) {
        instanceOwner.store(0);
        Responder_c::endAsking(this);
    }
    instanceLock.releaseWritePermission();
}

bool Synth::holdsInstance() const { return instanceOwner.load() == OsLib_c::getCurrentThreadID(); }

void Synth::deleteEditor() {
    // Before the lock: a panel's answer being handed on another thread
    // only tries it, and ends before this goes on.
    Responder_c::current().cancelDialogs(this);
    // The editor's destructor closes its window and lets the effect go.
    AEffEditor* e = editor;
    if (e == nullptr)
        return;
    const InstanceHeld_c held(this);
    delete e;
    editor = nullptr;
    synthEditor = nullptr;
}

void Synth::askForFile(FileDialog_c& dialog, std::function<void(const Tool::Disk::Path_c&)> chosen) {
    dialog.owner = this;
    dialog.start([this, chosen](const Tool::Disk::Path_c& path) {
        return runAnswerInside(*this, [&] {
            if (chosen)
                chosen(path);
        });
    });
}

void Synth::askQuestion(const char* title, const char* question, std::function<void(bool yes)> answered) {
    OsLib_c::askUserThen(title, question, this, [this, answered](bool yes) {
        return runAnswerInside(*this, [&] {
            if (answered)
                answered(yes);
        });
    });
}

bool Synth::onAudioThread() const { return OsLib_c::getCurrentThreadID() == getAudioThreadId(); }

bool Synth::handFollowUpToEditor() const {
    const int64_t self = OsLib_c::getCurrentThreadID();
    return self == getAudioThreadId() && self != followUpThread.load();
}

VstIntPtr Synth::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Decided before the call: closing deletes the engine. Event delivery
    // runs on the audio thread, where timers must never fire and no lock
    // is taken.
    const bool userInterfaceCall =
        opcode != effProcessEvents && !onAudioThread();
    if (!userInterfaceCall)
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    VstIntPtr result = 0;
    if (opcode == effEditIdle || opcode == effIdle) {
        // Idles only try the instance lock themselves.
        result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    } else {
        const InstanceHeld_c held(this);
        result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    // Pumped outside the lock: the timers' calls try it on their own.
    RunLoop_c::pump();
    return result;
}

VstInt32 Synth::fxIdle() {
    if (const InstanceHeld_c held(this, InstanceHeld_c::Try); held.held()) {
        Busy_c busy(guiBusy);
        SynthIdle();
    }
    // The host's idle call is one of the places our run loop is pumped.
    RunLoop_c::pump();
    return 1;
}
