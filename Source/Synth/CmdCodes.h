#pragma once
// Every command code of the framework: the codes of the records that travel
// through the two command rings (HoldData_c::code) and the numbered editor
// commands Synth::processGUICmd handles. A derived engine adds its own codes
// and keeps clear of these.

#include <cstdint>

// Records on the editor-to-audio ring, run by Synth::processRTCmd on the
// audio thread.
namespace ToAudio {
// A note played in the editor; the instrument's channel and zones decide
// whether it sounds. The ring's resetMIDI cancels queued ones.
inline constexpr uint8_t EditorNote = 'Q';
// A note played in the editor that bypasses the channel and zone test.
inline constexpr uint8_t EditorNoteUnfiltered = 'X';
inline constexpr uint8_t MidiReset = 'R';
// All notes off of one instrument; instrument AllInstruments: of every one.
inline constexpr uint8_t AllNotesOff = 'S';
inline constexpr int AllInstruments = 255;
// Send a parameter as a MIDI controller (instrument = set, value = entry),
// or with value AllControllers every assigned controller. Never posted
// before the first block has run.
inline constexpr uint8_t ControllerEcho = 'Y';
inline constexpr int AllControllers = -1;
} // namespace ToAudio

// Records on the audio-to-editor ring, run by Synth::processGuiHoldBufferCmd
// on the user-interface thread. Codes it does not know go on to
// processGUICmd as numbered editor commands.
namespace ToEditor {
// A meter value: the part in the first word, a pointer to a double the
// producer keeps in the second; set = instrument, parameter = value.
inline constexpr uint8_t Meter = 28;
// A directory write: entry id in the instrument field, value in the value.
inline constexpr uint8_t DirectoryWrite = 29;
// The host's program change. Records of this code all count as equal, so a
// newer change replaces an older one still queued.
inline constexpr uint8_t HostProgram = 'I';
// Program and bank of an instrument, after a parameter change.
inline constexpr uint8_t InsProgram = 'J';
inline constexpr uint8_t InsBank = 'K';
// Follow-up of a parameter change: the part in the first word, the
// parameter in the value; the second word is FollowUpOfSendUnit when the
// instrument field names a send unit, FollowUpOfSystemPart when the part
// is a machine-wide one whose change the preferences are to store.
inline constexpr uint8_t FollowUp = 'L';
inline constexpr uint64_t FollowUpOfSendUnit = 1;
inline constexpr uint64_t FollowUpOfSystemPart = 2;
// MIDI program change and bank select received (the bank is loaded).
inline constexpr uint8_t MidiProgram = 'M';
inline constexpr uint8_t MidiBank = 'N';
inline constexpr uint8_t EditIns = 'O';
// A slice's lamp: the slice in the instrument field, the note that lit it
// in the value, minus that note when it goes out.
inline constexpr uint8_t SliceLamp = 'X';
// Work of the controller assignment for the editor side: the kind in the
// value field (ECS2_c::executeRecord).
inline constexpr uint8_t ControllerAssignment = 'E';
// A message box: the text in the first word, made with
// HoldData_c::makeText and freed by whoever ends the record's life; the
// title, a constant, in the second.
inline constexpr uint8_t Text = 'P';
// The second word of an editor command (EditorCmd and the derived engine's
// codes) that a control of the window queued: the command runs as the
// user's edit (Synth::WindowEdit_c).
inline constexpr uint64_t FromWindow = 0x57494E44;
} // namespace ToEditor

// Numbered editor commands (Synth::processGUICmd); the audio thread also
// sends some through the audio-to-editor ring.
namespace EditorCmd {
inline constexpr int Key = 5;                  // a key press, value modulo 256
inline constexpr int KeyRelease = 6;           // a key release (the engine may leave it)
inline constexpr int ProgramPathToEntry = 13;  // the last loaded program's path into a directory entry
inline constexpr int NextProgramFile = 15;
inline constexpr int PreviousProgramFile = 16;
inline constexpr int SwitchSetup = 51;
inline constexpr int TriggerNote = 61;         // data: a Note_c; instrument -1 stays -1
inline constexpr int NoAction = 62;            // accepted, nothing to do
inline constexpr int ShowMore = 63;
inline constexpr int ShowLess = 64;
// Modulation wheel received: channel in the instrument field, value in the
// value; accepted, nothing to do in the framework.
inline constexpr int ModWheel = 91;
} // namespace EditorCmd
