#!/usr/bin/env python3
# Writes the seeds of the tracking service's message fuzz target: a flags byte (bits 0-4: the fields "IDENTIFIER",
# "SENDERSID", "LABEL", "TEXT", "PHONENO" present; bit 5: "PHONENO" a number; bit 6: a text-message reply), then
# the field texts and the reply value as UTF-16 units (little-endian), each ended by a 0 unit.
import os
import sys

def seed(flags, *texts):
    return bytes([flags]) + "".join(t + "\0" for t in texts).encode("utf-16-le", "surrogatepass")

SEEDS = {
    "question": seed(0x07, "m17", "u42", "Meet at the<br/>harbour at<br/> six o'clock tonight?", "", "", "YES"),
    "question_without_label": seed(0x03, "m18", "u42", "", "", "", "NO"),
    "message_with_phone": seed(0x5B, "m19", "u7", "", "Running late, call me when you get the message", "+41 44 123 45 67",
                               "On my way"),
    "message_without_phone": seed(0x4B, "m20", "u7", "", "Hi", "", "ok"),
    "phone_as_number": seed(0x7F, "m21", "u7", "x", "Hi", "12345", "ok"),
    "bad_phone": seed(0x5B, "m22", "u7", "", "Hi", "+41 44; rm -rf /", "ok"),
    "long_texts": seed(0x5F, "i" * 300, "s" * 300, "<br/>" * 100 + "a" * 500, "b" * 900, "1" * 40, "r" * 300),
    "nested_tags": seed(0x07, "m23", "u1", "<br<br/>/>x<br/", "", "", "YES"),
    "pairs": seed(0x5F, "m24", "u1", "\U0001F600" * 30, "\U0001F600" * 30, "+\U0001F6001", "\U0001F600"),
    "no_fields": bytes([0x00]),
}

def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "ServerMessageFuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "empty"), "wb") as f:
        pass

if __name__ == "__main__":
    main()
