#!/usr/bin/python3
"""Counts the pixels of the saver's default figure colour (green, 0x00FF00, give or take
the edges' smoothing) in a binary PPM screenshot and prints the count.

    count-pixels.py SHOT.ppm
"""
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
# Header: P6, width, height, maximum value, each separated by white space.
fields = []
pos = 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos) + 1
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
if fields[0] != b"P6" or int(fields[3]) != 255:
    sys.exit("count-pixels.py: not an 8-bit binary PPM")
pixels = data[pos + 1:]
count = sum(1 for i in range(0, len(pixels) - 2, 3)
            if pixels[i + 1] > 200 and pixels[i] < 80 and pixels[i + 2] < 80)
print(count)
