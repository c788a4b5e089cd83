#!/usr/bin/env python3
# tools/tests/ardour/program_names.py <plug-in.so>
# The names a VST 2 plug-in gives its programs, one a line, as a host's
# preset menu lists them (effGetProgramNameIndexed for every program), asked
# of an instance made, opened and resumed as a host does with no project
# (the drum machine then plays the first kit of the user's kit folder). The
# Ardour tests use it to find a name's row in Ardour's preset menu.
import ctypes
import sys

usage = "usage: tools/tests/ardour/program_names.py <plug-in.so>"
if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help"):
    print(usage)
    sys.exit(0)
if len(sys.argv) != 2:
    sys.exit(usage)

# The interface's numbers: host requests and the plug-in's opcodes.
AUDIO_MASTER_VERSION = 1
EFF_OPEN, EFF_CLOSE, EFF_SET_SAMPLE_RATE, EFF_SET_BLOCK_SIZE, EFF_MAINS_CHANGED = 0, 1, 10, 11, 12
EFF_GET_PROGRAM_NAME_INDEXED = 29
# In the plug-in's record (64-bit): the dispatcher's address and the
# program count.
DISPATCHER_OFFSET, PROGRAMS_OFFSET = 8, 40

Request = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_ssize_t,
                           ctypes.c_void_p, ctypes.c_float)


def host(effect, opcode, index, value, ptr, opt):
    return 2400 if opcode == AUDIO_MASTER_VERSION else 0


callback = Request(host)
entry = ctypes.CDLL(sys.argv[1]).VSTPluginMain
entry.restype = ctypes.c_void_p
entry.argtypes = [Request]
effect = entry(callback)
if not effect:
    sys.exit("the plug-in made no instance")
dispatch = Request(ctypes.c_void_p.from_address(effect + DISPATCHER_OFFSET).value)
programs = ctypes.c_int32.from_address(effect + PROGRAMS_OFFSET).value
dispatch(effect, EFF_OPEN, 0, 0, None, 0.0)
dispatch(effect, EFF_SET_SAMPLE_RATE, 0, 0, None, 48000.0)
dispatch(effect, EFF_SET_BLOCK_SIZE, 0, 256, None, 0.0)
dispatch(effect, EFF_MAINS_CHANGED, 0, 1, None, 0.0)
# The interface's names are at most 24 bytes; the buffer leaves room.
name = ctypes.create_string_buffer(256)
names = []
for program in range(programs):
    name.value = b""
    dispatch(effect, EFF_GET_PROGRAM_NAME_INDEXED, program, 0, name, 0.0)
    names.append(name.value.decode("utf-8", "replace"))
dispatch(effect, EFF_MAINS_CHANGED, 0, 0, None, 0.0)
dispatch(effect, EFF_CLOSE, 0, 0, None, 0.0)
print("\n".join(names))
