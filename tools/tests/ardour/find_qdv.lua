-- Played by ardour7-lua (tools/tests/ardour_install.sh): prints Ardour's
-- Linux VST search path as it stands, then where Ardour found QDV among
-- the plug-ins it knows ("found <file>"), or "not found".
print("lxvst path: " .. ARDOUR.config():get_plugin_path_lxvst())
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(os.getenv("QDV_SESSION"), "find", 44100)
local plugin = ARDOUR.LuaAPI.new_plugin_info("QDV", ARDOUR.PluginType.LXVST)
if plugin:isnil() then
  print("not found")
else
  print("found " .. plugin.path)
end
close_session()
