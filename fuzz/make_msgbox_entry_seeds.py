#!/usr/bin/env python3
# Writes the seeds of the message box entry fuzz target: a skin entry as UTF-8, optionally followed by a 0 byte and
# the message text that replaces the entry's own.
import os
import sys

SEEDS = {
    "ask": "ICON_STOP|Save?|none|BTN_OK,BTN_CANCEL|Modal|BTN_OK",
    "escaped": "none| Done\\u0021 |none|BTN_OK",
    "row": "none|x|NOTE, MID|BTN_NO,btn_cancel,BTN_OK",
    "short": "none",
    "unknown_names": "NOWHERE|x|LBL_NONE,none|BTN_NONE,,BTN_OK|modal|BTN_NONE",
    "bad_escapes": "\\u12|\\uZZZZ\\u0041\\u|\\u002C|BTN\\u005fOK|\\u004dODAL|\\u0042TN_OK",
    "text_with_bars": "none|unused|none|BTN_OK\0First line|second line||fourth",
    "long_text": "none|x|NOTE|BTN_OK,BTN_CANCEL,BTN_NO\0" + "A very long message " * 300,
    "many_buttons": "none|x|none|" + ",".join(["BTN_OK", "BTN_CANCEL", "BTN_NO"] * 400),
    "tabs": "\tnone\t|\t text \t|\t NOTE\t|\tBTN_OK\t|\tMODAL\t|\tBTN_OK\t|extra|tokens",
}

def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "MsgBoxEntryFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode("utf-8"))
    with open(os.path.join(folder, "empty"), "wb") as f:
        pass

if __name__ == "__main__":
    main()
