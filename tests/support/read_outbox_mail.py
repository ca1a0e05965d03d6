#!/usr/bin/env python3
"""Reads the mails of an outbox folder ("<n>.eml", in number order) with Python's email package and writes what it
finds for the tests (tests/support/OutboxFiles.h), one record per mail:

    MAIL <file name>
    HEAD <name>\t<value>             the store, flags, status and subject headers as decoded; one per recipient
                                     of "To", "Cc" and "Bcc" (its address)
    DEFECT <text>                    each defect the parser found in the message or a part
    BODY <bytes>\n<UTF-8 text>       the plain text part
    ATTACHMENT <file name>\t<content type>\t<status>\t<bytes>\n<bytes>
    END

Values have "\\", line feeds, returns and tabs escaped as "\\\\", "\\n", "\\r", "\\t".

    read_outbox_mail.py FOLDER
"""
import email
import email.policy
import os
import re
import sys


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def main(folder):
    out = sys.stdout.buffer
    names = [n for n in os.listdir(folder) if re.fullmatch(r"[0-9]+\.eml", n)] if os.path.isdir(folder) else []
    for name in sorted(names, key=lambda n: int(n.split(".")[0])):
        with open(os.path.join(folder, name), "rb") as f:
            message = email.message_from_bytes(f.read(), policy=email.policy.default)
        lines = ["MAIL " + name]
        for key in ("X-Message-Store", "X-Message-Flags", "X-Message-Status", "Subject"):
            if message[key] is not None:
                lines.append("HEAD %s\t%s" % (key, escaped(str(message[key]))))
        for key in ("To", "Cc", "Bcc"):
            for header in message.get_all(key, []):
                for address in header.addresses:
                    lines.append("HEAD %s\t%s" % (key, escaped(address.addr_spec)))
        parts = [message] + [p for p in message.walk() if p is not message]
        for part in parts:
            for defect in part.defects:
                lines.append("DEFECT " + escaped(type(defect).__name__))
        out.write(("\n".join(lines) + "\n").encode("utf-8", "surrogateescape"))
        body = message.get_body(("plain",))
        text = body.get_content().encode("utf-8") if body is not None else b""
        out.write(b"BODY %d\n" % len(text) + text + b"\n")
        for part in message.iter_attachments():
            data = part.get_content()
            if isinstance(data, str):
                data = data.encode("utf-8")
            head = "ATTACHMENT %s\t%s\t%s\t%d\n" % (escaped(part.get_filename() or ""), part.get_content_type(),
                                                   escaped(str(part["X-Attachment-Status"] or "")), len(data))
            out.write(head.encode("utf-8") + data + b"\n")
        out.write(b"END\n")


if __name__ == "__main__":
    main(sys.argv[1])
