# Makes the damaged copies of plain.zip: a changed byte in the stored entry's data, and an entry whose
# directory claims a size far beyond what its compressed bytes can hold.
import struct, sys, os

here = sys.argv[1]
data = bytearray(open(os.path.join(here, 'plain.zip'), 'rb').read())

def local_data_offset(name):
    at = data.find(b'PK\x03\x04')
    while at >= 0:
        n, m = struct.unpack_from('<HH', data, at + 26)
        if data[at + 30:at + 30 + n] == name:
            return at + 30 + n + m
        at = data.find(b'PK\x03\x04', at + 4)
    raise SystemExit('no entry ' + name.decode())

changed = bytearray(data)
changed[local_data_offset(b'stored.txt') + 3] ^= 0x20
open(os.path.join(here, 'changed-byte.zip'), 'wb').write(changed)

# deflated.txt claims 40 MB (more than its 5 KB of deflate data can give); icons/map.png claims 2 GB.
# Both the local header and the central directory say so, as a consistent archive would.
claims = {b'deflated.txt': 40 * 1024 * 1024, b'icons/map.png': 0x7FFFFFF0}
huge = bytearray(data)
for signature, size_at, name_len_at, name_at in ((b'PK\x01\x02', 24, 28, 46), (b'PK\x03\x04', 22, 26, 30)):
    at = huge.find(signature)
    while at >= 0:
        n = struct.unpack_from('<H', huge, at + name_len_at)[0]
        name = bytes(huge[at + name_at:at + name_at + n])
        if name in claims:
            struct.pack_into('<I', huge, at + size_at, claims[name])
        at = huge.find(signature, at + 4)
open(os.path.join(here, 'huge-size.zip'), 'wb').write(huge)

# stored.txt marked as compressed with method 12 (bzip2), which this reader does not decompress.
other = bytearray(data)
for signature, method_at, name_len_at, name_at in ((b'PK\x01\x02', 10, 28, 46), (b'PK\x03\x04', 8, 26, 30)):
    at = other.find(signature)
    while at >= 0:
        n = struct.unpack_from('<H', other, at + name_len_at)[0]
        if bytes(other[at + name_at:at + name_at + n]) == b'stored.txt':
            struct.pack_into('<H', other, at + method_at, 12)
        at = other.find(signature, at + 4)
open(os.path.join(here, 'other-method.zip'), 'wb').write(other)
