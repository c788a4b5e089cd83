-- Played by ardour7-lua (tools/tests/ardour_install.sh): prints Ardour's
-- Linux VST search path as it stands, then, for each deliverable's name,
-- where Ardour found it among the plug-ins it knows ("found NAME in
-- <file>"), or "NAME not found".
print("lxvst path: " .. ARDOUR.config():get_plugin_path_lxvst())
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(os.getenv("QDV_SESSION"), "find", 44100)
for _, name in ipairs({"QDV", "QDV 32"}) do
  local plugin = ARDOUR.LuaAPI.new_plugin_info(name, ARDOUR.PluginType.LXVST)
  if plugin:isnil() then
    print(name .. " not found")
  else
    print("found " .. name .. " in " .. plugin.path)
  end
end
close_session()
