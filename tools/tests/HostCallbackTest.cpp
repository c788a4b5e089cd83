// The host's answers, seen from a plug-in linked into the test: musical time
// as blocks advance (tempo and transport changes included), pins, abilities,
// names and the process level.
#include "platform/vst2/AudioEffectX.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qdvhost;

namespace {

// One record per processReplacing call: the time info as the host gave it, or a zeroed one when it
// gave none, and the process level during that call.
struct Seen {
    VstTimeInfo time;
    VstInt32 level;
};

// A minimal synth with one program, no parameters, no inputs and two outputs, which only records
// what the host reports on each block and outputs silence.
class Probe : public AudioEffectX {
public:
    explicit Probe(audioMasterCallback host) : AudioEffectX(host, 1, 0) {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        isSynth();
    }
    void processReplacing(float**, float** out, VstInt32 frames) override {
        // The returned struct is copied at once into seen, so later blocks cannot change earlier
        // records; a null answer is stored as zero flags.
        const VstTimeInfo* t = getTimeInfo(kVstTempoValid | kVstPpqPosValid);
        seen.push_back({t ? *t : VstTimeInfo{}, getCurrentProcessLevel()});
        std::memset(out[0], 0, sizeof(float) * frames);
        std::memset(out[1], 0, sizeof(float) * frames);
    }
    std::vector<Seen> seen;
};

// The entry handed to PluginHost::attach; the tests reach the Probe again through probeOf.
AEffect* probeEntry(audioMasterCallback host) {
    return (new Probe(host))->getAeffect();
}

// The static_cast holds only for a host attached with probeEntry.
Probe* probeOf(PluginHost& host) {
    return static_cast<Probe*>(AudioEffect::fromAeffect(host.effect()));
}

TEST(HostCallbackTest, TimeFollowsTheBlocksTempoAndTransport) {
    HostSetup s;
    s.sampleRate = 48000.0;
    s.blockSize = 24000;  // half a second per block
    // 48000 Hz and 24000-frame blocks give six half-second blocks, so each script event below
    // lands exactly on a block start.
    s.length = 24000 * 6;
    s.tempo = 120.0;
    s.timeSigNumerator = 3;
    s.timeSigDenominator = 4;
    // Frame 48000 starts block 2, so blocks 0 and 1 stay at 120 BPM.
    ASSERT_TRUE(s.applyLine("tempo-at 48000 60", nullptr));
    ASSERT_TRUE(s.applyLine("transport-at 72000 stop", nullptr));
    ASSERT_TRUE(s.applyLine("transport-at 96000 play", nullptr));
    PluginHost host(s);
    ASSERT_TRUE(host.attach(probeEntry));
    host.render();
    const auto& seen = probeOf(host)->seen;
    ASSERT_EQ(seen.size(), 6u);
    // Quarter positions: 120 BPM for two blocks (1 quarter each), then 60 BPM
    // (half a quarter each); stopped from 72000 to 96000.
    const double ppq[] = {0.0, 1.0, 2.0, 2.5, 2.5, 3.0};
    // With 3/4, a bar is three quarters: blocks at ppq 0 to 2.5 lie in bar one, and block 5 at ppq
    // 3.0 opens bar two.
    const double barStart[] = {0.0, 0.0, 0.0, 0.0, 0.0, 3.0};
    // Block 3 starts at frame 72000, where the transport stops, and block 4 at 96000, where it
    // plays again.
    const bool plays[] = {true, true, true, false, true, true};
    for (size_t b = 0; b < 6; ++b) {
        const VstTimeInfo& t = seen[b].time;
        EXPECT_DOUBLE_EQ(t.ppqPos, ppq[b]) << b;
        EXPECT_DOUBLE_EQ(t.barStartPos, barStart[b]) << b;
        EXPECT_EQ((t.flags & kVstTransportPlaying) != 0, plays[b]) << b;
        EXPECT_EQ(t.timeSigNumerator, 3);
        EXPECT_EQ(t.timeSigDenominator, 4);
        EXPECT_EQ(t.sampleRate, 48000.0);
        const VstInt32 valid = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
        EXPECT_EQ(t.flags & valid, valid);
        // Blocks called from render report the realtime level; the direct call at the end of
        // PinsAbilitiesAndNames reports the user level.
        EXPECT_EQ(seen[b].level, kVstProcessLevelRealtime);
    }
    EXPECT_EQ(seen[1].time.tempo, 120.0);
    EXPECT_EQ(seen[2].time.tempo, 60.0);
    // The transport-changed bit marks the first block and each change.
    EXPECT_TRUE(seen[0].time.flags & kVstTransportChanged);
    EXPECT_FALSE(seen[1].time.flags & kVstTransportChanged);
    EXPECT_TRUE(seen[3].time.flags & kVstTransportChanged);
    EXPECT_TRUE(seen[4].time.flags & kVstTransportChanged);
    // Position froze during the stopped block, so block 4 resumes at 72000 rather than 96000.
    EXPECT_EQ(seen[4].time.samplePos, 72000.0);  // did not move while stopped
}

TEST(HostCallbackTest, NoTimeWhenTheScriptSaysSo) {
    HostSetup s;
    s.length = 100;
    // With time info withheld, getTimeInfo returns null and the Probe stores a zeroed record.
    s.giveTimeInfo = false;
    PluginHost host(s);
    ASSERT_TRUE(host.attach(probeEntry));
    host.render();
    ASSERT_EQ(probeOf(host)->seen.size(), 1u);
    EXPECT_EQ(probeOf(host)->seen[0].time.flags, 0);
}

TEST(HostCallbackTest, PinsAbilitiesAndNames) {
    HostSetup s;
    ASSERT_TRUE(s.applyScript("outputs-connected 3\ninputs-connected 0\n"
                              "host-product Cubase VST\nhost-vendor Some Vendor\nhost-version 10\n"
                              "cando supplyIdle -1\n",
                              nullptr));
    PluginHost host(s);
    ASSERT_TRUE(host.attach(probeEntry));
    Probe* p = probeOf(host);
    EXPECT_TRUE(p->isOutputConnected(0));
    EXPECT_TRUE(p->isOutputConnected(2));
    // Only outputs 0 to 2 count as connected under outputs-connected 3.
    EXPECT_FALSE(p->isOutputConnected(3));
    EXPECT_FALSE(p->isInputConnected(0));
    char what1[] = "acceptIOChanges", what2[] = "supplyIdle", what3[] = "nonsense";
    // acceptIOChanges has no script line, yet the host still answers 1, while supplyIdle takes the
    // scripted -1 and an unknown text gets 0.
    EXPECT_EQ(p->canHostDo(what1), 1);
    EXPECT_EQ(p->canHostDo(what2), -1);
    EXPECT_EQ(p->canHostDo(what3), 0);
    char text[320];
    EXPECT_TRUE(p->getHostProductString(text));
    EXPECT_STREQ(text, "Cubase VST");
    EXPECT_TRUE(p->getHostVendorString(text));
    EXPECT_STREQ(text, "Some Vendor");
    EXPECT_EQ(p->getHostVendorVersion(), 10);
    EXPECT_EQ(p->getMasterVersion(), 2400);
    EXPECT_EQ(p->getCurrentProcessLevel(), kVstProcessLevelUser);
    // The requests are all on record, can-do texts included.
    const auto asked = host.requests();
    int canDoCount = 0;
    for (const HostRequest& r : asked)
        if (r.opcode == audioMasterCanDo) {
            EXPECT_FALSE(r.text.empty());
            ++canDoCount;
        }
    // The three canHostDo calls above each leave one recorded request.
    EXPECT_EQ(canDoCount, 3);
    // The four pin checks above, three outputs and one input, each make one pin request.
    EXPECT_EQ(host.countRequests(audioMasterPinConnected), 4);
}

} // namespace
