#!/usr/bin/env python3
"""Makes large synthetic HKEY_CLASSES_ROOT hives for benchmarks and stress tests.

The output is in the registry export form (UTF-16LE with a byte-order mark, CRLF line ends), ready
to be used as <OLVEX_SANDBOX>/HKEY_CLASSES_ROOT.reg. It holds many top-level groups, most of them with
no context-menu entry (file-extension groups, ProgIDs, CLSID/AppID/Interface/TypeLib noise), plus an
exact number of listed context-menu entries: shell verbs with readable names and shell extension
handlers named by a resolvable class identifier or by a plain name, spread over the places that hold
menus (*, Directory, Directory\\Background, Folder, Drive, AllFilesystemObjects, extension groups,
SystemFileAssociations). Every entry has its own display name "Gen Entry NNNNN".

Usage:
  hivegen.py --groups 30000 --entries 300 -o hive.reg      # 30,000 top-level groups
  hivegen.py --size-mb 50 --entries 1000 -o hive.reg       # grow noise groups to about 50 MB
Options: --seed N (default 1) makes the output reproducible.
"""

import argparse
import random
import sys


class Key:
    __slots__ = ("name", "values", "subkeys")

    def __init__(self, name):
        self.name = name
        self.values = []  # (name or None for the default, kind, data)
        self.subkeys = {}  # lower-case name -> Key, insertion ordered

    def sub(self, path):
        key = self
        for part in path.split("\\"):
            child = key.subkeys.get(part.lower())
            if child is None:
                child = Key(part)
                key.subkeys[part.lower()] = child
            key = child
        return key

    def set(self, name, kind, data):
        self.values.append((name, kind, data))
        return self


def name_order(name):
    """The registry's enumeration order of key names: UTF-16 unit by unit, each in lower case."""
    units = []
    raw = name.encode("utf-16-le")
    for i in range(0, len(raw), 2):
        unit = raw[i] | raw[i + 1] << 8
        lower = chr(unit).lower() if unit < 0xD800 or unit > 0xDFFF else chr(unit)
        units.append(ord(lower) if len(lower) == 1 and ord(lower) <= 0xFFFF else unit)
    return units


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def hex_line(prefix, data):
    # Same wrapping as the export writer: after a comma, break once the line holds 77 characters.
    out = [prefix]
    column = len(prefix)
    for i, byte in enumerate(data):
        out.append("%02x" % byte)
        if i + 1 == len(data):
            break
        out.append(",")
        column += 3
        if column >= 77:
            out.append("\\\r\n  ")
            column = 2
    return "".join(out)


def value_line(name, kind, data):
    prefix = "@=" if name is None else quote(name) + "="
    if kind == "sz":
        return prefix + quote(data)
    if kind == "dword":
        return prefix + "dword:%08x" % data
    if kind == "bin":
        return hex_line(prefix + "hex:", data)
    if kind == "expand":
        return hex_line(prefix + "hex(2):", (data + "\0").encode("utf-16-le"))
    raise ValueError(kind)


def file_chars(root):
    """The characters of the finished file, so --size-mb can stop at the right place."""
    total = 40
    stack = [(root, len(root.name))]
    while stack:
        key, path_length = stack.pop()
        total += path_length + 6
        for name, kind, data in key.values:
            total += len(value_line(name, kind, data)) + 2
        for child in key.subkeys.values():
            stack.append((child, path_length + 1 + len(child.name)))
    return total


def guid(rng):
    return "{%08X-%04X-%04X-%04X-%012X}" % (
        rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(16), rng.getrandbits(16), rng.getrandbits(48))


def add_noise_group(root, rng, i):
    """One group without any menu: most are new top-level groups, some go under CLSID etc."""
    kind = i % 10
    if kind < 5:
        ext = root.sub(".gx%05d" % i)
        progid = "GenApp.Document%05d" % i
        ext.set(None, "sz", progid).set("Content Type", "sz", "application/x-gen-%d" % i)
        ext.set("PerceivedType", "sz", rng.choice(["document", "text", "image", "audio", "video"]))
        ext.sub("OpenWithProgids").set(progid, "sz", "")
    elif kind < 8:
        prog = root.sub("GenApp.Document%05d" % (i - 5))
        prog.set(None, "sz", "Generated Document Type %d" % i)
        prog.set("FriendlyTypeName", "expand", "@%%ProgramFiles%%\\GenApp\\res%d.dll,-%d" % (i % 7, 100 + i))
        prog.set("EditFlags", "dword", rng.getrandbits(32))
        prog.sub("DefaultIcon").set(None, "sz", "C:\\Program Files\\GenApp\\icons.dll,%d" % (i % 40))
    elif kind == 8:
        clsid = guid(rng)
        key = root.sub("CLSID\\" + clsid)
        key.set(None, "sz", "Generated Component %d" % i)
        key.sub("InprocServer32").set(None, "expand", "%%SystemRoot%%\\System32\\gen%d.dll" % i).set(
            "ThreadingModel", "sz", "Apartment")
        key.sub("ProgID").set(None, "sz", "GenComponent.%d" % i)
    else:
        prefix = rng.choice(["AppID", "Interface", "TypeLib", "MIME\\Database\\Content Type"])
        key = root.sub(prefix + "\\" + guid(rng))
        key.set(None, "sz", "Generated %s %d" % (prefix.split("\\")[0], i))
        key.set("Data", "bin", bytes(rng.getrandbits(8) for _ in range(24 + i % 40)))


PLACES = ["*", "Directory", "Directory\\Background", "Folder", "Drive", "AllFilesystemObjects",
          ".gentxt", "SystemFileAssociations\\image"]


def add_entry(root, rng, n):
    place = PLACES[n % len(PLACES)]
    label = "Gen Entry %05d" % n
    kind = (n // len(PLACES)) % 10
    if kind < 6:
        verb = root.sub(place + "\\shell\\GenVerb%05d" % n)
        if kind % 2:
            verb.set("MUIVerb", "sz", label)
        else:
            verb.set(None, "sz", label)
        verb.set("Icon", "sz", "C:\\Program Files\\Gen\\gen%d.exe,0" % n)
        verb.sub("command").set(None, "sz", "\"C:\\Program Files\\Gen\\gen%d.exe\" \"%%1\"" % n)
    elif kind < 9:
        clsid = guid(rng)
        root.sub(place + "\\shellex\\ContextMenuHandlers\\" + clsid)
        root.sub("CLSID\\" + clsid).set(None, "sz", label).sub("InprocServer32").set(
            None, "sz", "C:\\Program Files\\Gen\\ext%d.dll" % n).set("ThreadingModel", "sz", "Apartment")
    else:
        clsid = guid(rng)
        root.sub(place + "\\shellex\\ContextMenuHandlers\\" + label).set(None, "sz", clsid)
        root.sub("CLSID\\" + clsid).set(None, "sz", "Gen Handler Component %d" % n)


def write(root, out):
    out.write(b"\xff\xfe")
    buf = ["Windows Registry Editor Version 5.00\r\n\r\n"]
    pending = [0]

    def flush():
        out.write("".join(buf).encode("utf-16-le"))
        buf.clear()
        pending[0] = 0

    stack = [(root, root.name)]
    while stack:
        key, path = stack.pop()
        lines = ["[" + path + "]\r\n"]
        for name, kind, data in key.values:
            lines.append(value_line(name, kind, data) + "\r\n")
        lines.append("\r\n")
        text = "".join(lines)
        buf.append(text)
        pending[0] += len(text)
        if pending[0] > 1 << 20:
            flush()
        for child in sorted(key.subkeys.values(), key=lambda k: name_order(k.name), reverse=True):
            stack.append((child, path + "\\" + child.name))
    flush()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--groups", type=int, help="top-level groups in all (most of them without a menu)")
    parser.add_argument("--size-mb", type=float, help="grow noise groups until the file is about this size")
    parser.add_argument("--entries", type=int, default=300, help="listed context-menu entries (default 300)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args(argv)
    if args.groups is None and args.size_mb is None:
        args.groups = 30000
    rng = random.Random(args.seed)
    root = Key("HKEY_CLASSES_ROOT")
    for place in ["*", "Directory", "Directory\\Background", "Folder", "Drive", "AllFilesystemObjects"]:
        root.sub(place)
    root.sub(".gentxt").set(None, "sz", "txtfile").set("Content Type", "sz", "text/plain")
    root.sub("SystemFileAssociations\\image")
    for n in range(args.entries):
        add_entry(root, rng, n)
    i = 0
    if args.groups is not None:
        while len(root.subkeys) < args.groups:
            add_noise_group(root, rng, i)
            i += 1
    if args.size_mb is not None:
        target = int(args.size_mb * 1024 * 1024 / 2) - 1
        current = file_chars(root)
        while current < target:
            batch = 2000 if i == 0 else max(100, int((target - current) / (current / i) * 1.02))
            for _ in range(batch):
                add_noise_group(root, rng, i)
                i += 1
            current = file_chars(root)
    with open(args.output, "wb") as out:
        write(root, out)
    print("%s: %d noise groups, %d entries, %d top-level groups" % (args.output, i, args.entries,
                                                                    len(root.subkeys)), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
