#!/usr/bin/env python3
# Writes the seeds of the info bubble's text fuzz target: map-object texts as UTF-16 units, little-endian.
import os
import sys

SEEDS = {
    "breaks": "a<br/>b\n\nc",
    "duplicates": "Zurich\nOld town\nZurich",
    "numbers": "   Inn\n  Tel +41 44 123 45 67\nTel 044 123\n+4\nFax +49 30 1",
    "long_plain": "x" * 95 + "\nTel +41 44 1234",
    "web": "Harbour Inn\nwww.harbour-inn.ch\nhttp://example.com/menu\nwww.a.com -kiosk\n-new-window www.a.com",
    "screen_links": "ui//route\nui_wait//search\nsee ui_detach//menu<br/>ui_overlay//traffic",
    "delimiters": "Open daily, 9-17; closed (Mondays) > see the board | ask inside. " * 4,
    "many_lines": "\n".join("line %d %s" % (i, "y" * (i * 7)) for i in range(40)),
    "pairs": "\U0001F600" * 50 + "\n+1\U0001F600 2 3",
    "controls": "www.a.com\r\n\x00+41\t44\x7f\nhttps://\x01x.com",
    "empty": "",
}

def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "BubbleTextFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode("utf-16-le", "surrogatepass"))
    # An odd byte at the end is no unit.
    with open(os.path.join(folder, "odd_length"), "wb") as f:
        f.write("Tel +41 44".encode("utf-16-le") + b"\x2b")

if __name__ == "__main__":
    main()
