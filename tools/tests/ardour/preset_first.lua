-- Played by ardour7-lua (tools/tests/ardour_preset_first_qdv.sh), on the
-- dummy backend, in two steps named by QDV_STEP:
--   make    a session with two MIDI tracks, "made" and "fresh", with
--           QDV-VST as their instrument, saved;
--   preset  the session reopened (the test has put a kit of its own into
--           made's stored state): made's plug-in saved as Ardour's preset
--           "Tone"; fresh's plug-in removed and a new QDV-VST made
--           (new_plugin) and added to fresh without being resumed, that
--           preset loaded into it (load_preset, as Ardour loads a preset
--           chosen for a new plug-in) and only then the plug-in resumed;
--           the session saved.
-- Prints "done" when the step is through.
local folder = os.getenv("QDV_SESSION")
local step = os.getenv("QDV_STEP")
local midi = ARDOUR.DataType("midi")
local function midi_track(s, name, instrument)
  local tracks = s:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true,
    instrument, nil, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  assert(tracks:size() == 1, "no track " .. name)
  return tracks:front()
end

AudioEngine:set_backend("None (Dummy)", "", "")
local s
if step == "make" then
  s = create_session(folder, "preset", 44100)
  local qdv = ARDOUR.LuaAPI.new_plugin_info("QDV", ARDOUR.PluginType.LXVST)
  assert(not qdv:isnil(), "Ardour does not know QDV")
  midi_track(s, "made", qdv)
  -- The track the new plug-in will join, its outputs made for QDV-VST.
  midi_track(s, "fresh", qdv)
  ARDOUR.LuaAPI.wait_for_process_callback(100, 10)
else
  s = load_session(folder, "preset")
  assert(s, "the session does not open")
  local made = s:route_by_name("made")
  assert(not made:isnil(), "no track made")
  local plugin = made:nth_plugin(0):to_insert():plugin(0)
  local saved = plugin:save_preset("Tone")
  assert(saved.valid, "Ardour saved no preset")
  local proc = ARDOUR.LuaAPI.new_plugin(s, "QDV", ARDOUR.PluginType.LXVST, "")
  assert(not proc:isnil(), "no new QDV")
  -- The track's own QDV-VST gives way to the new one, which joins it
  -- without being resumed, takes the preset and is resumed only then.
  local fresh = s:route_by_name("fresh")
  assert(not fresh:isnil(), "no track fresh")
  assert(fresh:remove_processor(fresh:nth_plugin(0), nil, true) == 0, "fresh keeps its plug-in")
  -- The backend lets go of the track's ports in its process cycle: the new
  -- plug-in's ports are made after it has.
  ARDOUR.LuaAPI.wait_for_process_callback(100, 10)
  assert(fresh:add_processor_by_index(proc, -1, nil, false) == 0, "the plug-in was not added to fresh")
  ARDOUR.LuaAPI.wait_for_process_callback(100, 10)
  assert(not proc:active(), "the plug-in was resumed before its preset")
  local new = proc:to_insert():plugin(0)
  local preset = new:preset_by_label("Tone")
  assert(preset, "the new QDV does not list the preset")
  assert(new:load_preset(preset), "the preset was not loaded")
  proc:activate()
  ARDOUR.LuaAPI.wait_for_process_callback(100, 10)
end
s:save_state("", false, false, false, false, false)
print("done")
AudioEngine:stop(false)
close_session()
