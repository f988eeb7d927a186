"""The data packets and deltas of docs/protocol.md ("Data packets"), read and written
by the end-to-end tests with a reader and writer of their own."""
import base64
import bz2
import json
import struct


# Cell encodings by field type (docs/protocol.md, "Data packets").
TEXT = {1, 23, 24, 38, 35, 16, 18, 39, 31}
BYTES = {12, 13, 15, 17, 21, 30, 19, 20}
INT = {2: "<h", 4: "<H", 3: "<i", 14: "<i", 25: "<q"}
FLOAT = {6, 7, 37}
DATE = {9, 10, 11, 36}


class Reader:
    def __init__(self, data):
        self.b = data
        self.p = 0

    def take(self, n):
        if self.p + n > len(self.b):
            raise ValueError("packet cut at %d" % self.p)
        v = self.b[self.p:self.p + n]
        self.p += n
        return v

    def u(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def str16(self):
        return self.take(self.u("<H")).decode("utf-8")

    def bytes32(self):
        return self.take(self.u("<I"))


def cell(r, ftype):
    if ftype in TEXT:
        return r.bytes32().decode("utf-8")
    if ftype in BYTES:
        return bytes(r.bytes32())
    if ftype in INT:
        return r.u(INT[ftype])
    if ftype == 5:
        return r.u("<B") != 0
    if ftype in FLOAT or ftype in DATE:
        return r.u("<d")
    if ftype == 8:
        return r.u("<q") / 10000.0
    return json.loads(r.bytes32().decode("utf-8"))[0]


def read_packet(data):
    """A packet (plain or BZIP0001) as (flags, fields, rows); fields are dicts,
    rows (status, [values]) with None for Null and "unassigned" for unassigned."""
    if data[:8] == b"BZIP0001":
        data = bz2.decompress(data[8:])
    r = Reader(data)
    assert r.take(4) == b"ZDPK", "not a data packet"
    assert r.u("<H") == 1
    flags = r.u("<H")
    fields = []
    for _ in range(r.u("<H")):
        f = {"name": r.str16(), "type": r.u("<B"), "flags": r.u("<B"), "size": r.u("<i"), "precision": r.u("<H")}
        if flags & 2:
            f["label"], f["width"], f["format"] = r.str16(), r.u("<i"), r.str16()
        fields.append(f)
    for _ in range(r.u("<H")):
        r.str16()
        ptype = r.u("<B")
        r.u("<B")
        if r.u("<B") == 0:
            cell(r, ptype)
    for _ in range(r.u("<H")):
        r.str16()
        r.bytes32()
    rows = []
    nb = (len(fields) + 7) // 8
    for _ in range(r.u("<I")):
        status = r.u("<B") if flags & 1 else 0
        nulls = r.take(nb)
        unassigned = r.take(nb) if flags & 1 else bytes(nb)
        values = []
        for i, f in enumerate(fields):
            bit = 1 << (i % 8)
            if unassigned[i // 8] & bit:
                values.append("unassigned")
            elif nulls[i // 8] & bit:
                values.append(None)
            else:
                values.append(cell(r, f["type"]))
        rows.append((status, values))
    assert r.p == len(data), "bytes left after the rows"
    return flags, fields, rows


def put_cell(ftype, v):
    if ftype in TEXT:
        b = v.encode("utf-8")
        return struct.pack("<I", len(b)) + b
    if ftype in BYTES:
        return struct.pack("<I", len(v)) + v
    if ftype in INT:
        return struct.pack(INT[ftype], v)
    if ftype == 5:
        return struct.pack("<B", 1 if v else 0)
    if ftype in FLOAT or ftype in DATE:
        return struct.pack("<d", v)
    if ftype == 8:
        return struct.pack("<q", round(v * 10000))
    b = json.dumps([v]).encode("utf-8")
    return struct.pack("<I", len(b)) + b


def write_packet(fields, rows):
    """A plain data packet: fields (name, type), rows of values (None for Null)."""
    out = b"ZDPK" + struct.pack("<HHH", 1, 0, len(fields))
    for name, ftype in fields:
        n = name.encode("utf-8")
        out += struct.pack("<H", len(n)) + n + struct.pack("<BBiH", ftype, 0, 20 if ftype == 24 else 0, 0)
    out += struct.pack("<HHI", 0, 0, len(rows))
    nb = (len(fields) + 7) // 8
    for values in rows:
        nulls, body = bytearray(nb), b""
        for i, ((_, ftype), v) in enumerate(zip(fields, values)):
            if v is None:
                nulls[i // 8] |= 1 << (i % 8)
            elif ftype == 24:
                b = v.encode("utf-8")
                body += struct.pack("<I", len(b)) + b
            elif ftype == 3:
                body += struct.pack("<i", v)
            else:
                body += struct.pack("<I", len(v)) + v
        out += bytes(nulls) + body
    return out


def write_delta(fields, records):
    """A delta: records are (status, values) with None for Null, "unassigned" for an
    unchanged field of a modified record."""
    out = b"ZDPK" + struct.pack("<HHH", 1, 1, len(fields))
    for f in fields:
        n = f["name"].encode("utf-8")
        out += struct.pack("<H", len(n)) + n + struct.pack("<BBiH", f["type"], 0, f["size"], f["precision"])
    out += struct.pack("<HHI", 0, 0, len(records))
    nb = (len(fields) + 7) // 8
    for status, values in records:
        nulls, unassigned, body = bytearray(nb), bytearray(nb), b""
        for i, (f, v) in enumerate(zip(fields, values)):
            if v == "unassigned":
                unassigned[i // 8] |= 1 << (i % 8)
            elif v is None:
                nulls[i // 8] |= 1 << (i % 8)
            else:
                body += put_cell(f["type"], v)
        out += struct.pack("<B", status) + bytes(nulls) + bytes(unassigned) + body
    return out


def as_bytes(value):
    assert isinstance(value, dict) and value.get("$type") == "bytes", value
    return base64.b64decode(value["base64"])
