# Writes Python-made zlib (wbits 15) and raw deflate (wbits -15) streams of the text the inflater tests rebuild:
# lines "record <i>: " followed by "xyz" repeated i % 5 times, for i from 0 to 2999.
import sys, os, zlib

here = sys.argv[1]
plain = ''.join('record %d: %s\n' % (i, 'xyz' * (i % 5)) for i in range(3000)).encode()
for name, wbits in (('zlib15.bin', 15), ('raw15.bin', -15)):
    c = zlib.compressobj(9, zlib.DEFLATED, wbits)
    open(os.path.join(here, name), 'wb').write(c.compress(plain) + c.flush())
