// The sine device's whole surface through qdv-auhost: every property and
// call an instrument shell answers (formats, counts, names, maximum frames,
// state, host callbacks, parameters, the view, the MIDI output, the unit's
// own properties), with scope, element, size, writability and status.
#include "platform/au/AUTypes.h"
#include "tools/auhost/tests/PropertyTable.h"

namespace {

using auhosttest::CallRow;
using auhosttest::PropertyRow;
using auhosttest::UnitTable;

// The host tool and the sine unit library, as the build passes them in; each test below runs the
// tool once against that library.
const std::string kTool = QDV_AUHOST_TOOL;
const std::string kUnit = QDV_AU_SINE_UNIT;

// The parameter-info row expects exactly the size of AudioUnitParameterInfo, so that row follows
// the structure's size and not a fixed number.
constexpr int kInfoSize = sizeof(AudioUnitParameterInfo);

// Before initialize: output elements 0 to 15 exist and 16 does not, elements below 8 are
// two-channel and those from 8 up are one-channel, and element-name answers its info with status 0
// while its read gives PropertyNotInUse.
TEST(PropertyTable, TheSineDeviceUninitialised) {
    // Each row becomes two script lines, e.g. "info stream-format output 16" and "get
    // stream-format output 16". Where infoStatus is not 0, size and writable are left 0 because
    // the expected answer is only "status" and the status. getArgs is appended to the get line
    // only, and properties given as "64000" and the like are the unit's own, named by number.
    const UnitTable table{
        {},
        {
            {"stream-format", "output", 0, 0, 40, 1, 0, "", "44100 Hz 2 channels canonical"},
            {"stream-format", "output", 8, 0, 40, 1, 0, "", "44100 Hz 1 channels canonical"},
            {"stream-format", "output", 15, 0, 40, 1, 0, "", "1 channels"},
            {"stream-format", "output", 16, kAudioUnitErr_InvalidElement, 0, 0, kAudioUnitErr_InvalidElement},
            {"stream-format", "global", 0, 0, 40, 1, 0, "", "2 channels"},
            {"stream-format", "global", 1, kAudioUnitErr_InvalidElement, 0, 0, kAudioUnitErr_InvalidElement},
            {"stream-format", "input", 0, kAudioUnitErr_InvalidElement, 0, 0, kAudioUnitErr_InvalidElement},
            {"stream-format", "group", 0, kAudioUnitErr_InvalidScope, 0, 0, kAudioUnitErr_InvalidScope},
            {"sample-rate", "global", 0, 0, 8, 1, 0, "", "44100"},
            {"element-count", "output", 0, 0, 4, 0, 0, "", "16"},
            {"element-count", "input", 0, 0, 4, 0, 0, "", "0"},
            {"element-count", "global", 0, 0, 4, 0, 0, "", "1"},
            {"element-count", "7", 0, kAudioUnitErr_InvalidScope, 0, 0, kAudioUnitErr_InvalidScope},
            {"element-name", "output", 0, 0, 8, 1, kAudioUnitErr_PropertyNotInUse},
            {"element-name", "output", 16, kAudioUnitErr_InvalidElement, 0, 0, kAudioUnitErr_InvalidElement},
            {"maximum-frames-per-slice", "global", 0, 0, 4, 1, 0, "", "1024"},
            {"maximum-frames-per-slice", "output", 0, kAudioUnitErr_InvalidScope, 0, 0, kAudioUnitErr_InvalidScope},
            {"class-info", "global", 0, 0, 8, 1, 0, "", "sinedata: data of 8 bytes"},
            {"class-info", "output", 0, kAudioUnitErr_InvalidScope, 0, 0, kAudioUnitErr_InvalidScope},
            {"host-callbacks", "global", 0, 0, 32, 1, 0, "", "beat-and-tempo none"},
            {"parameter-list", "global", 0, 0, 4, 0, 0, "", "1 parameters 0"},
            {"parameter-list", "output", 0, 0, 0, 0, 0},
            {"parameter-info", "global", 0, 0, kInfoSize, 0, 0, "", "\"Volume\" 0 to 1 default 1"},
            {"parameter-info", "global", 5, kAudioUnitErr_InvalidParameter, 0, 0, kAudioUnitErr_InvalidParameter},
            {"parameter-value-strings", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
            {"supported-num-channels", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
            {"ui-component-list", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
            {"icon-location", "global", 0, 0, 8, 0, 0, "", "QDVSineTest.component/Icon.icns"},
            {"cocoa-ui", "global", 0, 0, 16, 0, 0, "", "class \"QDVSineViewFactory\""},
            {"parameter-string-from-value", "global", 0, 0, 24, 0, 0, "param 0 value 0.5", "\"0.50\""},
            {"parameter-string-from-value", "global", 0, 0, 24, 0, 0, "param 0", "\"1.00\""},
            {"parameter-string-from-value", "global", 0, 0, 24, 0, kAudioUnitErr_InvalidParameter, "param 9"},
            {"parameter-clump-name", "global", 0, 0, 16, 0, kAudioUnitErr_InvalidPropertyValue, "clump 1"},
            {"midi-output-callback-info", "global", 0, 0, 8, 0, 0, "", "[\"QDV Sine: MIDI Out\"]"},
            {"midi-output-callback", "global", 0, 0, 16, 1, 0, "", "none"},
            {"64000", "global", 0, 0, 8, 0, 0, "as address", "an address"},
            {"64000", "output", 0, kAudioUnitErr_InvalidScope, 0, 0, kAudioUnitErr_InvalidScope},
            {"64001", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
            {"64003", "global", 0, 0, 8, 1, 0, "", "8 bytes: 40 01 00 00 c8 00 00 00"},
            {"64004", "global", 0, 0, 8, 1, 0, "as f64", "440"},
            {"12345", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
        },
        {},
    };
    // No extra options: the tool runs with the unit and the script alone.
    auhosttest::runUnitTable(kTool, kUnit, table);
}

// After initialize the stream formats report writable 0, and element names can be read, numbered
// from 1: element 0 is "1:Stereo", element 8 is "9:Mono".
TEST(PropertyTable, TheSineDeviceInitialised) {
    // The before row is scripted first, and its answer must start with "0" before any property row
    // is checked.
    const UnitTable table{
        {{"initialize", "0"}},
        {
            {"stream-format", "output", 3, 0, 40, 0, 0},
            {"stream-format", "global", 0, 0, 40, 0, 0},
            {"element-name", "output", 0, 0, 8, 1, 0, "", "\"1:Stereo\""},
            {"element-name", "output", 7, 0, 8, 1, 0, "", "\"8:Stereo\""},
            {"element-name", "output", 8, 0, 8, 1, 0, "", "\"9:Mono\""},
            {"element-name", "output", 15, 0, 8, 1, 0, "", "\"16:Mono\""},
        },
        {},
    };
    auhosttest::runUnitTable(kTool, kUnit, table);
}

// Every call of the entry a host makes, with the unit's answers.
TEST(PropertyTable, TheSineDevicesCalls) {
    // All calls run in one script, so state carries from row to row: "format output 3 2" answers 0
    // before initialize and -10865 after it, and "render 0 256" succeeds while initialised but
    // fails after uninitialize. A row marked false is not sent; its exact line must appear in the
    // report after the line matched before it. The expected answer "" for "open" matches any
    // answer, because every string starts with the empty string.
    const UnitTable table{
        {
            {"version", "0x00010002"},
            {"can-do 1", "1"},
            {"can-do 261", "1"},
            {"can-do 4660", "0"},
            {"format output 3 1", "0"},
            {"format output 3 2", "0"},
            {"format output 16 1", "-10877"},
            {"format output 3 0", "-10868"},
            {"samplerate 48000", "0"},
            {"bus-count output 12", "-10865"},
            {"max-frames 256", "0"},
            {"max-frames 0", "-10851"},
            {"name output 2 Snare", "0"},
            {"name output 2 none", "0"},
            {"listen midi-output-callback", "0"},
            {"notice: midi-output-callback global 0", "", false},
            {"midi-out on", "0"},
            {"midi-out on", "0"},
            {"callbacks all", "0"},
            {"set host-callbacks output 0 hex 00", "-10866"},
            {"parameter 0 global 0 0.5", "0"},
            {"parameter 0 global 0", "0 value 0.5"},
            {"parameter 4 global 0", "-10878"},
            {"initialize", "0"},
            {"format output 3 2", "-10865"},
            {"on 10 1 69 127", "0"},
            {"midi 0 0x80 60 0", "0"},
            {"notice: midi-output-callback global 0", "", false},
            {"midi-out off", "0"},
            {"sysex f0 7e 7f 06 01 f7", "0"},
            {"prepare-instrument 0", "0"},
            {"start-note 2 64 100 0", "0 note 64"},
            {"stop-note 2 64 100", "0"},
            {"release-instrument 0", "0"},
            {"render 0 256", "0 (16 buses, 24 channels, peak 0.125)"},
            {"render 0 300", "status -10874 at bus 0"},
            {"reset", "0"},
            {"remove element-name output 2", "0"},
            {"remove 12345 global 0", "-10879"},
            {"unlisten midi-output-callback", "0"},
            {"uninitialize", "0"},
            {"render 0 256", "status -10867 at bus 0"},
            {"close", "0"},
            {"open", ""},
            {"version", "0x00010002"},
        },
        {},
        {},
    };
    auhosttest::runUnitTable(kTool, kUnit, table);
}

} // namespace
