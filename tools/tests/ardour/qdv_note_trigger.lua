-- A Lua DSP processor of our Ardour check (tools/tests/ardour_channels.sh):
-- it sends one note-on, and its note-off at the end of the block, whenever
-- its Serial control changes, with the key and channel of its controls.
ardour { ["type"] = "dsp", name = "QDV Note Trigger", category = "Utility", license = "MIT", author = "QDV", description = "Sends one note-on whenever its Note control changes" }
function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } } end
function dsp_has_midi_input () return true end
function dsp_has_midi_output () return true end
function dsp_params ()
  return {
    { ["type"] = "input", name = "Note", min = 0, max = 127, default = 0, integer = true },
    { ["type"] = "input", name = "Channel", min = 1, max = 16, default = 1, integer = true },
    { ["type"] = "input", name = "Serial", min = 0, max = 100000, default = 0, integer = true },
  }
end
local last = 0
function dsp_run (_, _, n_samples)
  local ctrl = CtrlPorts:array ()
  local cnt = 1
  if ctrl[3] ~= last then
    last = ctrl[3]
    if ctrl[1] > 0 then
      midiout[cnt] = { time = 1, data = { 0x90 + math.floor(ctrl[2]) - 1, math.floor(ctrl[1]), 110 } }
      cnt = cnt + 1
      midiout[cnt] = { time = n_samples, data = { 0x80 + math.floor(ctrl[2]) - 1, math.floor(ctrl[1]), 0 } }
    end
  end
end
