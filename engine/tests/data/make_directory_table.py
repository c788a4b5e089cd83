#!/usr/bin/env python3
"""Writes directory.tsv: the drum engine's parameter directory, one line per
id, as the directory tests expect it. The table is written out here from the
directory's layout on its own, apart from the engine code that builds it, so
that the tests compare two independent descriptions.

Columns (tab-separated):
  id        the entry's id (its position)
  name      in double quotes, trailing blanks kept; "" for none
  display   D when a control write refreshes the global display, else -
  code      the instrument code: -1 the edited instrument, i (0..999)
            instrument i and the write selects it, 1000 + i instrument i
  selector  layer selector 0..4
  part      the part that holds the value (names below), - for none
  parameter the parameter index in the part's set, -1 for none
  readonly  R or -
  group     0 pad group edit, 1 slice group edit, -1 none
  callback  the engine operation called after a write, - for none

Part names: ins (per-instrument settings), synGlo, synGloIns, sysGlo, vglo
(engine settings), kit, machine (machine-wide note options), padMapper, ecs,
sampleMemory, groove, loopPlayer.L, slicer.L; voice.X for a module of voice
0 (pitchEnv, filterEnv, ampEnv, lfo.J, filter, drive, crusher, hum, kick1,
kick2, snare1, snare2, tom, openHat, closedHat, claps, ride, plop, cymbal2,
diroRaver); channel.eq, channel.out.O, channel.fx.S.T of instrument channel
0; send.U, send.U.eq, send.U.out, send.U.fx.S.T of send unit U.

Run it from anywhere: python3 make_directory_table.py > directory.tsv
"""

import sys

if len(sys.argv) > 1:
    if sys.argv[1] in ("-h", "--help"):
        print("usage: python3 make_directory_table.py > directory.tsv   (writes the parameter directory's table)")
        sys.exit(0)
    sys.exit("make_directory_table.py takes no arguments; -h or --help for its use")

SIZE = 5576
EDITED = -1
ENGINE = 1000  # instrument 0, not selecting it

rows = {}


def put(id_, name="", part=None, para=-1, code=ENGINE, sel=0, d=False, r=False, group=-1, cb=None):
    assert id_ not in rows, id_
    assert 0 <= id_ < SIZE, id_
    if part is None:
        para = -1
    rows[id_] = (id_, name, "D" if d else "-", code, sel, part or "-", para, "R" if r else "-", group, cb or "-")


def empty(first, last, name=""):
    for i in range(first, last + 1):
        put(i, name)


# ---------------------------------------------------------------------------
# Pad sound page: ids 0..79 (group 0) and again 80..159 (group 1)

page = []  # (name, part, parameter, display, selector)
for name, p in [("Env Pit Pitch 1", 1), ("Env Pit Time 1", 2), ("Env Pit Pitch 2", 3), ("Env Pit Time 2", 4),
                ("Env Pit Curve 1", 5), ("Env Pit Curve 2", 6)]:
    page.append((name, "voice.pitchEnv", p, True, 0))
for name, p in [("Env Amp Attack", 1), ("Env Amp Hold", 2), ("Env Amp Decay", 3), ("Env Amp Sustain", 4),
                ("Env Amp Sust.Time", 9), ("Env Amp Release", 5), ("Env Amp A-Curve", 6), ("Env Amp D-Curve", 7),
                ("Env Amp R-Curve", 8)]:
    page.append((name, "voice.ampEnv", p, True, 0))
page += [("Matrix Screen", "ins", 113, False, 0), ("Channel Volume", "ins", 18, False, 0),
         ("Velocity Volume", "ins", 19, False, 0)]
for m in range(4):
    page += [("Mod-Amount %d" % m, "ins", 43 + m, False, 3), ("Mod-Source %d" % m, "ins", 31 + m, False, 3),
             ("Mod-Destination %d" % m, "ins", 55 + m, False, 3)]
for j in range(3):
    lfo = "voice.lfo.%d" % j
    page += [("LFO %d Symmetry" % j, lfo, 10, True, 0), ("LFO %d Frequency" % j, lfo, 3, True, 0),
             ("LFO %d Sync" % j, lfo, 5, True, 0), ("LFO %d Waveform" % j, lfo, 2, True, 0),
             ("LFO %d Retrigger" % j, "ins", 73 + j, True, 0)]
page += [("Filter Operation", "ins", 17, False, 0), ("Filter Cutoff", "voice.filter", 3, True, 0),
         ("Filter Resonance", "voice.filter", 4, True, 0), ("Filter Type", "ins", 14, False, 0),
         ("Filter Env Inverse", "ins", 16, False, 0), ("Filter Env-Depth", "ins", 15, True, 0)]
for name, p in [("Env Fil Attack", 1), ("Env Fil Hold", 2), ("Env Fil Decay", 3), ("Env Fil Sustain", 4),
                ("Env Fil Sust.Time", 9), ("Env Fil Release", 5), ("Env Fil A-Curve", 6), ("Env Fil D-Curve", 7),
                ("Env Fil R-Curve", 8)]:
    page.append((name, "voice.filterEnv", p, True, 0))
for name, p in [("EQ Lo Sh Freq", 7), ("EQ Lo Sh Gain", 8), ("EQ LoMid Freq", 1), ("EQ LoMid Gain", 2),
                ("EQ LoMid Q", 3), ("EQ HiMid Freq", 4), ("EQ HiMid Gain", 5), ("EQ HiMid Q", 6),
                ("EQ Hi Sh Freq", 9), ("EQ Hi Sh Gain", 10)]:
    page.append((name, "channel.eq", p, True, 0))
page += [("Drive", "voice.drive", 2, True, 0), ("Crush", "voice.crusher", 2, True, 0)]
# The compressor of insert slot 0 (effect type 7).
for name, p in [("Compr Attack", 5), ("Compr Ratio", 2), ("Compr Threshold", 3), ("Compr Release", 4)]:
    page.append((name, "channel.fx.0.7", p, True, 0))
page += [("Hum On", "ins", 68, True, 0), ("Hum Style", "ins", 25, True, 0), ("Hum Exactness", "ins", 26, True, 0),
         ("Hum Spectrum", "voice.hum", 2, True, 0)]
assert len(page) == 80
for base, group in ((0, 0), (80, 1)):
    for k, (name, part, p, d, sel) in enumerate(page):
        put(base + k, name, part, p, EDITED, sel=sel, d=d, group=group)

put(160, "Slice Group", "ins", 76, EDITED, d=True)

# ---------------------------------------------------------------------------
# Pad strips: 161 + 12 p + k

strip = [("Pad %d Pan", "ins", 2, True), ("Pad %d Out", "synGloIns", 31, False),
         ("Pad %d Trigger", "synGloIns", 17, False), ("Pad %d Tune", "ins", 3, True),
         ("Pad %d Level", "ins", 4, True), ("Pad %d Mute", "synGloIns", 4, False),
         ("Pad %d Solo", "synGloIns", 5, False), ("Pad %d Group", "ins", 76, False),
         ("Pad %d Snd 1 Amt", "channel.out.1", 1, True), ("Pad %d Snd 2 Amt", "channel.out.2", 1, True),
         ("Pad %d Snd 1 Rou", "ins", 122, False), ("Pad %d Snd 2 Rou", "ins", 123, False)]
for p in range(48):
    for k, (name, part, para, d) in enumerate(strip):
        code = 1000 + p if name == "Pad %d Mute" else p
        put(161 + 12 * p + k, name % p, part, para, code, d=d, group=0)

# ---------------------------------------------------------------------------
# Metadata and search fields of the edited instrument: 737..773

meta = [("Name", 1), ("Type", 77), ("Description", 78), ("Length", 79), ("SampleRate", 80), ("BitDepth", 81),
        ("Channels", 82), ("Rating", 83), ("User1", 84), ("User2", 85), ("User3", 86), ("User4", 87),
        ("SPadName", 88), ("SLength", 92), ("SSampleRate", 93), ("SBitDepth", 94), ("SRating", 96),
        ("SSoundDesc", 90), ("SSoundType", 89), ("SSoundGenType", 91), ("SChannels", 95), ("SUser1", 97),
        ("SUser2", 98), ("SUser3", 99), ("SUser4", 100), ("CPadName", 101), ("CLength", 103),
        ("CSampleRate", 104), ("CBitDepth", 105), ("CRating", 107), ("CSoundDesc", 102), ("CChannels", 106),
        ("CUser1", 108), ("CUser2", 109), ("CUser3", 110), ("CUser4", 111), ("CFulfilAll", 112)]
assert len(meta) == 37
for k, (name, p) in enumerate(meta):
    put(737 + k, name, "ins", p, EDITED)

# ---------------------------------------------------------------------------
# Drum models: 774..877

models = []
for name, p in [("Kick P-EnvDpt", 5), ("Kick P-EnvDec", 6), ("Kick Waveshape", 3), ("Kick A-EnvDec", 9),
                ("Kick BaseFreq", 4), ("Kick P-EnvShp", 7), ("Kick A-EnvAtt", 8), ("Kick N-Volume", 10),
                ("Kick N-Cutoff", 11), ("Kick N-EnvDec", 12), ("Kick Body Delay", 13)]:
    models.append((name, "voice.kick1", p, False))
for name, p in [("Kick P-EnvDpt", 2), ("Kick P-EnvDec", 3), ("Kick N-Volume", 7), ("Kick A-EnvDec", 5),
                ("Kick Waveshape", 0), ("Kick BaseFreq", 1), ("Kick P-EnvShp", 4), ("Kick Body Delay", 8),
                ("Kick Osc Phase", 9)]:
    models.append((name, "voice.kick2", p, False))
for name, p in [("Snare 1 Osc Volume", 2), ("Snare 1 Decay", 7), ("Snare 1 Cutoff", 8), ("Snare 1 Noise Dec", 9),
                ("Snare 1 Waveshape", 3), ("Snare 1 Base Freq", 4), ("Snare 1 Pit Depth", 5), ("Snare 1 Attack", 6),
                ("Snare 1 Resonance", 10), ("Snare 1 Fil Depth", 11), ("Snare 1 HPF", 12)]:
    models.append((name, "voice.snare1", p, False))
for name, p in [("Snare 2 Color", 2), ("Snare 2 Decay", 1), ("Snare 2 Mix", 6), ("Snare 2 Knarks", 7),
                ("Snare 2 Freq", 0), ("Snare 2 N-Dec", 3), ("Snare 2 Reso.", 4), ("Snare 2 Depth", 5),
                ("Snare 2 Body Delay", 8)]:
    models.append((name, "voice.snare2", p, False))
for name, p in [("Tom P-EnvDpt", 4), ("Tom P-EnvShp", 5), ("Tom A-EnvDec", 7), ("Tom N-Volume", 8),
                ("Tom Waveshape", 2), ("Tom BaseFreq", 3), ("Tom A-EnvAtt", 6)]:
    models.append((name, "voice.tom", p, True))
for prefix, part in (("OHH", "voice.openHat"), ("CHH", "voice.closedHat")):
    for name, p in [("Color", 0), ("Decay", 1), ("Shape", 5), ("Resonance", 2), ("Filt-Env", 3), ("Thin", 4)]:
        models.append((prefix + " " + name, part, p, False))
for name, p in [("Claps Decay     ", 3), ("Claps GapScaling", 4), ("Claps Release   ", 5), ("Claps Cutoff    ", 7),
                ("Claps Claps     ", 2), ("Claps EnvShape  ", 6)]:
    models.append((name, "voice.claps", p, False))
for name, p in [("Ride AEnvDecay", 3), ("Ride Cutoff   ", 6), ("Ride NEnvDecay", 5), ("Ride OVolume  ", 0),
                ("Ride BaseFreq ", 1), ("Ride ModOffset ", 2), ("Ride Mod.Freq", 4), ("Ride Mod.Depth", 7),
                ("Ride PEnvDepth", 8)]:
    models.append((name, "voice.ride", p, False))
for name, p in [("Plop Tim Range", 2), ("Plop Env Depth", 4), ("Plop Bas Range", 6), ("Plop Bas Decay", 7),
                ("Plop Tim Decay", 3), ("Plop Drive ", 5), ("Plop Sound", 8), ("Plop Velocity", 9)]:
    models.append((name, "voice.plop", p, False))
for name, p in [("Cym2 Density", 2), ("Cym2 Decay", 3), ("Cym2 Release", 4), ("Cym2 EnvShape", 5),
                ("Cym2 Tone", 6)]:
    models.append((name, "voice.cymbal2", p, False))
for name, p in [("DS Wave", 1), ("DS Freq", 3), ("DS Phase", 2), ("DS Mix", 18), ("DS Cutoff", 12),
                ("DS Resonance", 13), ("DS Osc Delay", 4), ("DS Osc Decay", 5), ("DS Noise Delay", 14),
                ("DS Noise Attack", 15), ("DS Noise Decay", 16), ("DS Noise Dec.Cur", 17),
                ("DS Pitch Env Amount", 7), ("DS Pitch Env Decay", 6), ("DS Pitch Mod Amount", 10),
                ("DS Pitch Mod Freq", 9), ("DS Pitch Mod Wave", 8)]:
    models.append((name, "voice.diroRaver", p, False))
assert len(models) == 104
for k, (name, part, p, d) in enumerate(models):
    put(774 + k, name, part, p, EDITED, d=d, group=0)

# ---------------------------------------------------------------------------
# Effect rows: 878..4189, 69 n ids per effect type

effects = [
    (0, "Delay", 878, [("Wet", 5), ("Time", 2), ("Filter", 10), ("Feedb", 3), ("Sync", 9)]),
    (1, "Ping Pong", 1223, [("Wet", 11), ("Bal", 10), ("Stereo", 8), ("Feedb", 9), ("Left", 4), ("Center", 2),
                            ("Righ", 7)]),
    (2, "Flanger", 1706, [("Wet", 2), ("Time", 4), ("Mod Rate", 9), ("Mod Depth", 10), ("Feedb", 5),
                          ("Inv Fb", 6)]),
    (3, "Filter", 2120, [("Wet", 2), ("Cutoff", 5), ("Mod Rate", 10), ("Mod Depth", 8), ("Reso", 6), ("Type", 3)]),
    (4, "Reverb", 2534, [("Wet", 6), ("Size", 3), ("Mod", 10), ("Damp", 4), ("Predelay", 7)]),
    (5, "Gator", 2879, [("Smooth", 4), ("Sync", 3), ("Left", 1), ("Right", 2)]),
    (6, "WahWah", 3155, [("Cutoff", 3), ("Reso", 4), ("Attack", 7), ("Release", 8), ("Sens.", 6)]),
    (7, "Compr.", 3500, [("Attack", 5), ("Ratio", 2), ("Thesh.", 3), ("Release", 4)]),
    (8, "Crusher", 3776, [("Wet", 11), ("Bits", 2), ("Cutoff", 7), ("Reso", 8), ("S/R", 4), ("Fil.Type", 6)]),
]
for t, tname, first, erows in effects:
    n = len(erows)
    for u in range(21):
        for s in range(3):
            for k, (rname, p) in enumerate(erows):
                # A send unit's rows address its own set and leave the edited
                # instrument as it is.
                put(first + 3 * n * u + n * s + k, "%s %d/%d/%d %s" % (tname, u // 3, u % 3, s, rname),
                    "send.%d.fx.%d.%d" % (u, s, t), p, 1000 + u)
    for g in range(2):
        for s in range(3):
            for k, (rname, p) in enumerate(erows):
                put(first + 63 * n + 3 * n * g + n * s + k, "Ins %s %s" % (tname, rname),
                    "channel.fx.%d.%d" % (s, t), p, EDITED, group=g)

# ---------------------------------------------------------------------------
# Send units' equalisers, volumes, routes and pans

eq = [("Lo Sh Freq", 7), ("Lo Sh Gain", 8), ("LoMid Freq", 1), ("LoMid Gain", 2), ("Lo LoMid Q", 3),
      ("HiMid Freq", 4), ("HiMid Gain", 5), ("HiMid Q", 6), ("Hi Sh Freq", 9), ("Hi Sh Gain", 10)]
for u in range(21):
    for k, (name, p) in enumerate(eq):
        put(4190 + 10 * u + k, "Send-EQ %d %s" % (u, name), "send.%d.eq" % u, p, 1000 + u)

put(4400, "Master Volume", "synGlo", 28, cb="doGroupVolume")
put(4401, "Kit Volume", "vglo", 31, cb="doGroupVolume")
for l in range(6):
    put(4402 + l, "Loop %d Volume" % l, "vglo", 32 + l, cb="doGroupVolume")
put(4408, "Kit Tuning", "vglo", 38)
for l in range(6):
    put(4409 + l, "Loop %d Tuning" % l, "vglo", 39 + l)

for u in range(21):
    put(4415 + 3 * u, "Volume Snd %d" % u, "send.%d.out" % u, 1, 1000 + u)
    put(4416 + 3 * u, "Routing Snd %d" % u, "send.%d" % u, 7, 1000 + u)
    put(4417 + 3 * u, "Pan Snd %d" % u, "send.%d.out" % u, 2, 1000 + u)

# ---------------------------------------------------------------------------
# The edited slice's strip: 4478..4489

put(4478, "-", "synGloIns", 10, EDITED, group=-1)
put(4479, "Slice Group", "ins", 76, EDITED, group=1)
put(4480, "Slice Pan", "ins", 2, EDITED, d=True, group=1)
put(4481, "Slice Trigger", "synGloIns", 17, EDITED, r=True, group=-1)
put(4482, "Slice Output", "synGloIns", 31, EDITED, group=1)
put(4483, "Slice Tuning", "ins", 3, EDITED, d=True, group=1)
put(4484, "Slice Level", "ins", 4, EDITED, d=True, group=1)
put(4485, "Slice Snd 1 Amt", "channel.out.1", 1, EDITED, d=True, group=1)
put(4486, "Slice Snd 2 Amt", "channel.out.2", 1, EDITED, d=True, group=1)
put(4487, "Slice Send 1 Rou", "ins", 122, EDITED, group=1)
put(4488, "Slice Send 2 Rou", "ins", 123, EDITED, group=1)
put(4489, "-", "synGloIns", 6, EDITED, group=1)

# ---------------------------------------------------------------------------
# Hidden ids 4490..5575: filled ones are named "-", empty ones have no name;
# the layer rows and the loops' sample display sets are nameless.

H = "-"
empty(4490, 4496)
put(4497, H, "synGlo", 25)
put(4498, H, "ecs", 1)
put(4499, H, "ecs", 2)
put(4500, H, "vglo", 45)
put(4501, H, "machine", 2)
for k in range(12):
    put(4502 + k, H, "vglo", 79 + k)
put(4514, H, "ins", 72, EDITED, group=0)
put(4515, H, "ins", 72, EDITED, group=1)
put(4516, H, "ins", 125, EDITED, group=0)
put(4517, H, "ins", 125, EDITED, group=1)
for u in range(21):
    put(4518 + u, H, "send.%d" % u, 8, 1000 + u)
for base in (4539, 4608):
    for g in range(2):
        for s in range(3):
            put(base + 3 * g + s, H, "ins", 115 + 2 * s, EDITED, group=g)
for u in range(21):
    for s in range(3):
        put(4545 + 3 * u + s, H, "send.%d" % u, 2 + 2 * s, 1000 + u)
        put(4614 + 3 * u + s, H, "send.%d" % u, 1 + 2 * s, 1000 + u)
for g in range(2):
    for s in range(3):
        put(4677 + 3 * g + s, H, "ins", 114 + 2 * s, EDITED, group=g)
for p in range(48):
    put(4683 + p, H, "ins", 71, p)
empty(4731, 4778)
for p in range(48):
    put(4779 + p, H, "synGloIns", 16, p)
    put(4827 + p, H, "ins", 1, p, d=True)
    put(4875 + p, H, "synGloIns", 6, p)
    put(4923 + p, H, "synGloIns", 10, p)
put(4971, H, "vglo", 68)
put(4972, H, "ins", 7, 0)
for l in range(6):
    put(4973 + l, H, "slicer.%d" % l, 46, 0)
for l in range(6):
    put(4979 + l, H, "vglo", 23 + l)
for k in range(14):
    put(4985 + k, H, "vglo", 48 + k)
put(4999, H, "synGlo", 5)
put(5000, H, "synGloIns", 16, EDITED)
for l in range(6):
    put(5001 + l, H, "slicer.%d" % l, 6)
put(5007, H, "kit", 1)
put(5008, H, "kit", 1)
for k in range(25):
    put(5009 + k, H, "kit", 2 + k)
put(5034, H, "ins", 11, EDITED)
put(5035, H, "synGlo", 8)
put(5036, H, "sysGlo", 3)
put(5037, H, "machine", 1)
put(5038, H, "sysGlo", 4)
put(5039, H, "sysGlo", 5)
put(5040, H, "synGlo", 9)
for p in range(48):
    put(5041 + p, H, "padMapper", 8 + 4 * p, 0, sel=4)
put(5089, H, "padMapper", 1, 0)
empty(5090, 5093)
put(5094, H, "ins", 30, EDITED, r=True)
put(5095, H, "vglo", 78, cb="doAutoVel")

# Layer rows: seven rows of 14 positions; position -> (layer field, selector).
positions = {0: (0, 1), 5: (4, 1), 6: (5, 1), 7: (19, 1), 8: (6, 2), 9: (7, 2), 11: (8, 1), 12: (10, 1),
             13: (17, 2)}
for r in range(7):
    layer = 0 if r == 6 else r
    for q in range(14):
        id_ = 5096 + 14 * r + q
        if q not in positions:
            put(id_)
            continue
        field, sel = positions[q]
        if r == 6 and q == 0:
            sel = 2
        put(id_, "", "sampleMemory", 9 + 20 * layer + field, EDITED, sel=sel)

put(5194, H, "sysGlo", 12, 0, r=True)
empty(5195, 5196)
put(5197, H, "sysGlo", 2)
empty(5198, 5199)
for k, p in enumerate([2, 2, 6, 7, 8, 9, 10, 11, 12, 13]):
    put(5200 + k, H, "groove", p)
empty(5210, 5210)
put(5211, H, "groove", 2)
empty(5212, 5227)
put(5228, H, "synGlo", 21, 0, r=True)
put(5229, H, "synGlo", 23)
put(5230, H, "ins", 23, EDITED, group=0)
put(5231, H, "ins", 23, EDITED, group=0)
put(5232, H, "synGloIns", 7, EDITED, group=0)
put(5233, H, "ins", 67, EDITED, group=0)
empty(5234, 5236)
put(5237, H, "vglo", 29)
put(5238, H, "vglo", 30)

# Sample display sets: set 0 for the pad pages, set l + 1 for loop l.
display = [("voice.pitchEnv", 1, True), ("voice.pitchEnv", 2, True), ("voice.pitchEnv", 3, True),
           ("voice.pitchEnv", 4, True), ("ins", 27, True), ("ins", 28, True),
           ("voice.ampEnv", 1, True), ("voice.ampEnv", 2, True), ("voice.ampEnv", 3, True),
           ("voice.ampEnv", 4, True), ("voice.ampEnv", 5, True),
           ("voice.filterEnv", 1, True), ("voice.filterEnv", 2, True), ("voice.filterEnv", 3, True),
           ("voice.filterEnv", 4, True), ("voice.filterEnv", 5, True), ("ins", 17, True),
           ("sampleMemory", 15, False), ("sampleMemory", 16, False), ("ins", 27, False), ("ins", 28, False),
           ("ins", 29, True)]
display_names = ["Env Pit Pitch 1", "Env Pit Time 1", "Env Pit Pitch 2", "Env Pit Time 2", "SD Zoom", "SD Slider",
                 "Env Amp Attack", "Env Amp Hold", "Env Amp Decay", "Env Amp Sustan", "Env Amp Release",
                 "Env Fil Attack", "Env Fil Hold", "Env Fil Decay", "Env Fil Sustan", "Env Fil Release",
                 "SD Filter Disp", "SD Start", "SD End", "SD Zoom", "SD Scroll", "Scrollbar Size"]
for c in range(7):
    for k, (part, p, ro) in enumerate(display):
        sel = 2 if c == 0 and k in (17, 18) else 0
        group = 1 if c > 0 and (k <= 3 or 6 <= k <= 16) else -1
        put(5239 + 22 * c + k, display_names[k] if c == 0 else "", part, p, EDITED, sel=sel, r=ro, group=group)
empty(5393, 5408)

put(5409, H, "groove", 1)
put(5410, H, "sysGlo", 8, r=True)
put(5411, H, "sysGlo", 8)
put(5412, H, "vglo", 71)
for l in range(6):
    put(5413 + l, H, "vglo", 72 + l)
for l in range(6):
    b = 5419 + 9 * l
    put(b + 0, H, "loopPlayer.%d" % l, 1)
    put(b + 1, H, "slicer.%d" % l, 1, r=True)
    put(b + 2, H, "slicer.%d" % l, 5, r=True)
    put(b + 3, H, "slicer.%d" % l, 4)
    put(b + 4, H, "vglo", 17 + l)
    put(b + 5, H, "slicer.%d" % l, 7)
    put(b + 6, H, "vglo", 11 + l)
    put(b + 7)
    put(b + 8)
slicer_controls = [8, 7, 9, 6] + list(range(10, 22)) + [23, 22] + list(range(24, 46))
assert len(slicer_controls) == 40
for k, p in enumerate(slicer_controls):
    put(5473 + k, H, "slicer.0", p)
put(5513, H, "vglo", 10)
put(5514, H, "vglo", 46)
empty(5515, 5564)
put(5565, H, "vglo", 69)
put(5566, H, "vglo", 47)
put(5567, H, "vglo", 70)
for l in range(6):
    put(5568 + l, H, "vglo", 62 + l, 0)
put(5574, H, "vglo", 62, 0)
put(5575, H, "ins", 71, EDITED)

assert sorted(rows) == list(range(SIZE)), "every id once"

out = sys.stdout
out.write("# id\tname\tdisplay\tcode\tselector\tpart\tparameter\treadonly\tgroup\tcallback\n")
for i in range(SIZE):
    id_, name, d, code, sel, part, para, r, group, cb = rows[i]
    out.write('%d\t"%s"\t%s\t%d\t%d\t%s\t%d\t%s\t%d\t%s\n' % (id_, name, d, code, sel, part, para, r, group, cb))
