#!/usr/bin/env python3
"""Decodes the relay's Opus packets with the system's libopus, as a client would.

Usage: opus_decode.py RATE CHANNELS
stdin: packets, each as a 2-byte little-endian length and the packet's bytes.
stdout: one JSON object: "frames" (samples per channel of each decoded
packet), "packetChannels" (the channel count each packet was coded with),
and "pcm", the decoded interleaved 16-bit samples as base64.
A packet that does not decode ends the program with the libopus error text.
"""
import base64
import ctypes
import ctypes.util
import json
import struct
import sys


def load_opus():
    name = ctypes.util.find_library("opus") or "libopus.so.0"
    lib = ctypes.CDLL(name)
    lib.opus_decoder_create.restype = ctypes.c_void_p
    lib.opus_decoder_create.argtypes = [ctypes.c_int32, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    lib.opus_decode.restype = ctypes.c_int
    lib.opus_decode.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32,
                                ctypes.POINTER(ctypes.c_int16), ctypes.c_int, ctypes.c_int]
    lib.opus_packet_get_nb_channels.restype = ctypes.c_int
    lib.opus_packet_get_nb_channels.argtypes = [ctypes.c_char_p]
    lib.opus_strerror.restype = ctypes.c_char_p
    lib.opus_strerror.argtypes = [ctypes.c_int]
    return lib


def main():
    rate, channels = int(sys.argv[1]), int(sys.argv[2])
    lib = load_opus()
    error = ctypes.c_int(0)
    decoder = lib.opus_decoder_create(rate, channels, ctypes.byref(error))
    if not decoder or error.value != 0:
        sys.exit("opus_decoder_create: " + lib.opus_strerror(error.value).decode())
    data = sys.stdin.buffer.read()
    max_frame = rate * 120 // 1000
    out = (ctypes.c_int16 * (max_frame * channels))()
    frames, packet_channels, pcm = [], [], bytearray()
    at = 0
    while at + 2 <= len(data):
        (length,) = struct.unpack_from("<H", data, at)
        packet = data[at + 2:at + 2 + length]
        at += 2 + length
        got = lib.opus_decode(decoder, packet, len(packet), out, max_frame, 0)
        if got < 0:
            sys.exit("opus_decode: " + lib.opus_strerror(got).decode())
        frames.append(got)
        packet_channels.append(lib.opus_packet_get_nb_channels(packet))
        pcm += bytes(memoryview(out).cast("B")[: got * channels * 2])
    json.dump({"frames": frames, "packetChannels": packet_channels,
               "pcm": base64.b64encode(bytes(pcm)).decode()}, sys.stdout)


if __name__ == "__main__":
    main()
