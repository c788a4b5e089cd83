-- Played by ardour7-lua (tools/tests/ardour_channels.sh): a session on the
-- dummy backend, one MIDI track with QDV-VST as its instrument and our
-- note trigger before it. Every General MIDI drum note is sent on the
-- channel QDV_SILENT_CHANNEL first, then on QDV_SOUND_CHANNEL, one at a
-- time; after each the track's peak since the note is printed:
--   level <channel> <key> <peak dB>
local session_folder = os.getenv("QDV_SESSION")
local silent = tonumber(os.getenv("QDV_SILENT_CHANNEL"))
local sound = tonumber(os.getenv("QDV_SOUND_CHANNEL"))

AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(session_folder, "channels", 44100)
local plugin = ARDOUR.LuaAPI.new_plugin_info("QDV", ARDOUR.PluginType.LXVST)
assert(not plugin:isnil(), "Ardour does not know QDV")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, plugin, nil, nil, 1, "drums",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local trigger = ARDOUR.LuaAPI.new_luaproc(s, "QDV Note Trigger")
assert(not trigger:isnil(), "no note trigger")
assert(track:add_processor_by_index(trigger, 0, nil, true) == 0, "the note trigger was not added")
-- The plug-in loads its start-up kit at its first resume.
ARDOUR.LuaAPI.usleep(1000000)

local meter = track:peak_meter()
local serial = 0
-- The track's peak over 120 ms after one note (meter 0 is the track's MIDI,
-- 1 and 2 its audio pair); silence reads -inf, returned as -999 dB.
local function hit(channel, key)
  meter:reset_max()
  serial = serial + 1
  ARDOUR.LuaAPI.set_processor_param(trigger, 0, key)
  ARDOUR.LuaAPI.set_processor_param(trigger, 1, channel)
  ARDOUR.LuaAPI.set_processor_param(trigger, 2, serial)
  ARDOUR.LuaAPI.usleep(120000)
  local peak = math.max(meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak),
                        meter:meter_level(2, ARDOUR.MeterType.MeterMaxPeak))
  if peak < -999 then peak = -999 end
  return peak
end
for _, channel in ipairs({ silent, sound }) do
  for key = 35, 82 do
    local peak = hit(channel, key)
    -- The dummy backend skips cycles on a busy machine: a note that should
    -- sound and did not is sent once more.
    if channel == sound and peak < -40 then
      print(string.format("again %d %d %.1f", channel, key, peak))
      peak = hit(channel, key)
    end
    print(string.format("level %d %d %.1f", channel, key, peak))
  end
end
print("done")
-- Ardour can fall over in its own teardown: stop the engine first.
AudioEngine:stop(false)
close_session()
