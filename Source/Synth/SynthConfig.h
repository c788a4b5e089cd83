#pragma once
// What a derived engine tells the engine base when it is built: its counts,
// its output layout and its names. Given with designated initialisers, so
// every call site names what it sets:
//
//   Synth(audioMaster, {.instrumentPrograms = 4, .programs = 128, ...})

struct SynthConfig_t {
    // Program memories of the instruments and of the send units.
    int instrumentPrograms = 0;
    int sendPrograms = 0;
    // VST programs; also the program count of the per-instrument globals.
    int programs = 0;
    // Entries of the parameter directory, how many of them carry a host
    // name, and the host index step between instruments (host index =
    // block x idStride + entry).
    int directoryCapacity = 0;
    int visibleEntries = 0;
    int idStride = 0;
    // Instruments (at most Synth::MaxInstruments), voices (also the size of
    // the voice table) and send (effect) units.
    int instruments = 0;
    int voices = 0;
    int sendUnits = 0;
    // Stereo output pairs, mono outputs after the pairs, and audio inputs.
    int stereoOutputs = 0;
    int monoOutputs = 0;
    int audioInputs = 0;
    // Product string, effect name and the stem of the output labels.
    const char* productName = "";
    // Four-character plug-in identifiers, each followed by one separator;
    // program files are accepted only when they carry one of them.
    const char* acceptedIds = "";
    // Version text; the vendor version number is read from it.
    const char* version = "";
    // Key prefix of the machine-wide settings in the preferences.
    const char* prefPrefix = "";
    // Whether the host is told of the parameters.
    bool publishParameters = false;
    // Reported to the host as an instrument.
    bool isSynth = true;
};
