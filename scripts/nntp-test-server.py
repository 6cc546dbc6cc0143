#!/usr/bin/env python3
"""The news server of Haulwave!'s tests: a throwaway INN 2.7 on 127.0.0.1, set up and filled
by scripts/test-servers (python3 standard library only; run as root).

  configure NEWS PORT CACHE USER PASSWORD
                                 the configuration and empty state of an INN instance
                                 under NEWS: every path of inn.conf points there, so a
                                 start from a new NEWS begins with no articles at all
  post PORT ORIGINALS            posts the test articles through NNTP POST on PORT (as a
                                 newsreader would) and keeps, under ORIGINALS, every file
                                 they carry (by its name), every article body as posted
                                 (articles/GROUP/NUMBER), articles.tsv (group, number,
                                 Message-ID, subject) and groups.txt (every group)
  yenc-check                     checks the yEnc encoder below against python3-yenc's
                                 encoder and decoder and against uudeview's decoder

The news folder is owned by user news, as INN wants; readers.conf lets 127.0.0.1 read and
post without a login on innd's port, and readers-auth.conf (for a standalone nnrpd)
demands the login USER / PASSWORD.
"""

import base64
import binascii
import os
import pwd
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import zlib

DOMAIN = "haulwave.test"
INN_BIN = "/usr/lib/news/bin"

# The groups every start creates. Besides the postings' group, each one stands for a case
# of the program's group-list filters (.BINA with or without the beginner words, pictures,
# images, FIDO, a group that is not binary).
GROUPS = [
    ("alt.binaries.sounds.mp3.test", "Test postings of every encoding."),
    ("alt.binaries.test.fido", "FIDO in the name: never listed."),
    ("comp.lang.test", "Not a binary group."),
    ("alt.binaries.multimedia.test", "Beginner word .BINARIES.MULTIMEDIA; stays empty."),
    ("alt.binaries.mpeg.video.test", "Beginner word .MPEG; stays empty."),
    ("alt.binaries.misc.test", "Binary, no beginner word: complete listing only."),
    ("alt.binaries.pictures.test", ".PICTURE: never listed."),
    ("alt.binaries.images.test", ".IMAG: never listed."),
    ("alt.music.mp3.test", ".MP3 without .BINA: beginner listing only."),
]
# INN's own groups: without them innd exits at start, saying so only to syslog.
INN_GROUPS = ["control", "control.cancel", "junk"]

MAIN = GROUPS[0][0]


# --- configuration ----------------------------------------------------------------------

def news_ids():
    entry = pwd.getpwnam("news")
    return entry.pw_uid, entry.pw_gid


def set_keys(text, values):
    """inn.conf with each key of values set (replacing its line, or appended)."""
    lines = text.splitlines()
    seen = set()
    for i, line in enumerate(lines):
        match = re.match(r"#?\s*([a-z0-9]+):", line)
        if match and match.group(1) in values and match.group(1) not in seen:
            key = match.group(1)
            lines[i] = "%s: %s" % (key, values[key])
            seen.add(key)
    lines += ["%s: %s" % (key, value) for key, value in values.items() if key not in seen]
    return "\n".join(lines) + "\n"


def certificate(cache):
    """A throwaway certificate for 127.0.0.1 and localhost, kept in the cache while it has
    more than a day to live (making one costs a noticeable part of a start)."""
    os.makedirs(cache, exist_ok=True)
    cert = os.path.join(cache, "nntp-cert.pem")
    key = os.path.join(cache, "nntp-key.pem")
    fresh = os.path.exists(key) and subprocess.run(
        ["openssl", "x509", "-checkend", "86400", "-noout", "-in", cert],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not fresh:
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
             "-subj", "/CN=localhost",
             "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
             "-keyout", key + ".part", "-out", cert + ".part"],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(key + ".part", key)
        os.replace(cert + ".part", cert)
    return cert, key


def password_hash(cache, user, password):
    """The ckpasswd line of the test user (openssl passwd -5), cached with its password."""
    path = os.path.join(cache, "nntp-passwd")
    if os.path.exists(path):
        with open(path) as f:
            line = f.read().strip()
        if line.startswith(user + ":") and line.endswith(" " + password):
            return line[: -len(password) - 1]
    hashed = subprocess.run(["openssl", "passwd", "-5", password], check=True,
                            capture_output=True, text=True).stdout.strip()
    line = "%s:%s" % (user, hashed)
    with open(path + ".part", "w") as f:
        f.write("%s %s\n" % (line, password))
    os.replace(path + ".part", path)
    return line


def configure(news, port, cache, user, password):
    etc = os.path.join(news, "etc")
    spool = os.path.join(news, "spool")
    paths = {
        "pathetc": etc,
        "pathdb": os.path.join(news, "db"),
        "pathrun": os.path.join(news, "run"),
        "pathlog": os.path.join(news, "log"),
        "pathhttp": os.path.join(news, "http"),
        "pathfilter": os.path.join(etc, "filter"),
        "pathspool": spool,
        "patharticles": os.path.join(spool, "articles"),
        "pathoverview": os.path.join(spool, "overview"),
        "pathincoming": os.path.join(spool, "incoming"),
        "pathtmp": os.path.join(spool, "incoming", "tmp"),
        "pathoutgoing": os.path.join(spool, "outgoing"),
        "patharchive": os.path.join(spool, "archive"),
    }
    shutil.copytree("/etc/news", etc)
    for path in paths.values():
        os.makedirs(path, exist_ok=True)

    cert, key = certificate(cache)
    shutil.copy(cert, os.path.join(etc, "cert.pem"))
    shutil.copy(key, os.path.join(etc, "key.pem"))

    values = dict(paths)
    values.update({
        "port": port,
        "bindaddress": "127.0.0.1",
        "server": "127.0.0.1",
        "nnrpdpostport": port,
        "domain": "localdomain",
        "pathhost": "news." + DOMAIN,
        "fromhost": DOMAIN,
        "organization": '"Haulwave! tests"',
        # Postings of any size, and no refusals because the machine is busy.
        "maxartsize": 0,
        "localmaxartsize": 0,
        "nnrpdloadlimit": 0,
        "doinnwatch": "false",
        "pgpverify": "false",
        "status": 0,
        "timer": 0,
        "tlscertfile": os.path.join(etc, "cert.pem"),
        "tlskeyfile": os.path.join(etc, "key.pem"),
    })
    conf = os.path.join(etc, "inn.conf")
    with open(conf) as f:
        text = f.read()
    with open(conf, "w") as f:
        f.write(set_keys(text, values))

    # innd answers the peers of incoming.conf itself (transit mode); with none listed,
    # every client on innd's port gets a newsreader (nnrpd).
    with open(os.path.join(etc, "incoming.conf"), "w") as f:
        f.write("streaming: true\nmax-connections: 8\n")
    # No control-message channel: nothing here sends control messages.
    with open(os.path.join(etc, "newsfeeds"), "w") as f:
        f.write("ME:!*/!local::\n")
    with open(os.path.join(etc, "readers.conf"), "w") as f:
        f.write('auth "local" {\n  hosts: "127.0.0.1, localhost, ::1, stdin"\n'
                '  default: "<local>"\n}\n'
                'access "local" {\n  users: "<local>"\n  newsgroups: "*"\n  access: RPA\n'
                '  addcanlockuser: none\n}\n')
    passwd = os.path.join(etc, "passwd.test")
    with open(passwd, "w") as f:
        f.write(password_hash(cache, user, password) + "\n")
    with open(os.path.join(etc, "readers-auth.conf"), "w") as f:
        f.write('auth "users" {\n  hosts: "*"\n  auth: "ckpasswd -f %s"\n}\n'
                'access "users" {\n  users: "%s"\n  newsgroups: "*"\n  access: RPA\n'
                '  addcanlockuser: none\n}\n' % (passwd, user))

    db = paths["pathdb"]
    with open(os.path.join(db, "active"), "w") as f:
        for name in INN_GROUPS:
            f.write("%s 0000000000 0000000001 n\n" % name)
        for name, _ in GROUPS:
            f.write("%s 0000000000 0000000001 y\n" % name)
    with open(os.path.join(db, "active.times"), "w") as f:
        for name, _ in GROUPS:
            f.write("%s 1700000000 haulwave@%s\n" % (name, DOMAIN))
    with open(os.path.join(db, "newsgroups"), "w") as f:
        for name, description in GROUPS:
            f.write("%s\t%s\n" % (name, description))
    open(os.path.join(db, "history"), "w").close()

    uid, gid = news_ids()
    for root, dirs, files in os.walk(news):
        os.chown(root, uid, gid)
        for name in files:
            os.chown(os.path.join(root, name), uid, gid)
    for name in ("cert.pem", "key.pem", "passwd.test"):
        os.chmod(os.path.join(etc, name), 0o600)
    # As news (INN's tools refuse to write as root), and with INNCONF set, or makedbz
    # rebuilds the packaged history instead. The size leaves room for a benchmark group
    # of 200,000 articles; the default size costs a second at every start.
    subprocess.run(["setpriv", "--reuid=news", "--regid=news", "--init-groups",
                    INN_BIN + "/makedbz", "-i", "-o", "-s", "250000"], cwd=db, check=True,
                   env=dict(os.environ, INNCONF=conf))


# --- encoders ---------------------------------------------------------------------------

YENC_LINE = 128


def yenc_lines(data):
    """data yEnc-encoded, as lines without line ends, YENC_LINE characters each (an
    escape at the last place makes one longer). Always escaped: NUL, LF, CR and "=";
    TAB and space at the start and the end of a line (servers strip trailing blanks);
    "." at the start (NNTP's end mark)."""
    lines, line = [], bytearray()
    last = len(data) - 1
    for i, byte in enumerate(data):
        c = (byte + 42) & 0xFF
        if (c in (0, 10, 13, 61)
                or (c in (9, 32) and (not line or len(line) >= YENC_LINE - 1 or i == last))
                or (c == 46 and not line)):
            line += bytes((61, (c + 64) & 0xFF))
        else:
            line.append(c)
        if len(line) >= YENC_LINE:
            lines.append(bytes(line))
            line = bytearray()
    if line:
        lines.append(bytes(line))
    return lines


def crc_text(data):
    return "%08x" % (zlib.crc32(data) & 0xFFFFFFFF)


def yenc_single(data, name, size=None):
    """One article carrying the whole file. size: what =ybegin and =yend claim, when a
    test wants a truncated file (the CRC stays that of the bytes given)."""
    size = len(data) if size is None else size
    return ([b"=ybegin line=%d size=%d name=%s" % (YENC_LINE, size, name.encode())]
            + yenc_lines(data)
            + [b"=yend size=%d crc32=%s" % (size, crc_text(data).encode())])


def yenc_parts(data, name, part_size):
    """The bodies of a multi-part posting, part 1 first."""
    chunks = [data[i:i + part_size] for i in range(0, len(data), part_size)]
    whole = crc_text(data).encode()
    bodies = []
    for number, chunk in enumerate(chunks, 1):
        begin = (number - 1) * part_size + 1
        bodies.append(
            [b"=ybegin part=%d total=%d line=%d size=%d name=%s"
             % (number, len(chunks), YENC_LINE, len(data), name.encode()),
             b"=ypart begin=%d end=%d" % (begin, begin + len(chunk) - 1)]
            + yenc_lines(chunk)
            + [b"=yend size=%d part=%d pcrc32=%s crc32=%s"
               % (len(chunk), number, crc_text(chunk).encode(), whole)])
    return bodies


def uu_lines(data, name, backtick=True, mode=b"644"):
    """uuencode with a begin and an end line; backtick False writes zeros as spaces, the
    other common form."""
    lines = [b"begin " + mode + b" " + name.encode()]
    for i in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[i:i + 45], backtick=backtick).rstrip(b"\n"))
    lines += [b"`" if backtick else b" ", b"end"]
    return lines


def split_lines(lines, parts):
    """lines cut into `parts` nearly equal runs, as a poster splits a uuencoded file."""
    size = -(-len(lines) // parts)
    return [lines[i * size:(i + 1) * size] for i in range(parts)]


def base64_lines(data):
    text = base64.b64encode(data)
    return [text[i:i + 76] for i in range(0, len(text), 76)]


def pattern(seed, size):
    return random.Random(seed).randbytes(size)


def yenc_awkward(size):
    """size bytes, random except at the start, where lines of the encoding end and begin
    with every character an encoder must take care of there (TAB, space, ".", "=", NUL,
    CR, LF)."""
    data = bytearray()
    column = 0

    def put(byte):  # the line breaking of yenc_lines
        nonlocal column
        c = (byte + 42) & 0xFF
        escaped = (c in (0, 10, 13, 61)
                   or (c in (9, 32) and (column == 0 or column >= YENC_LINE - 1))
                   or (c == 46 and column == 0))
        data.append(byte)
        column += 2 if escaped else 1
        if column >= YENC_LINE:
            column = 0

    for c in (9, 32, 46, 61, 0, 13, 10):
        while column != YENC_LINE - 1:
            put(1)  # encodes to "+", never escaped
        put((c - 42) & 0xFF)  # the last character of a line
        put((c - 42) & 0xFF)  # the first of the next
    return bytes(data) + pattern("awkward", size - len(data))


# --- postings ---------------------------------------------------------------------------

def mime_base64(data, filename, boundary=b"=_haulwave_test_boundary"):
    """Headers and body of a MIME posting with a text part and one Base64 attachment."""
    disposition = (b'attachment; filename="%s"' % filename.encode() if filename
                   else b"attachment")
    content_type = b"audio/mpeg" if filename else b"application/octet-stream"
    headers = [b"MIME-Version: 1.0",
               b'Content-Type: multipart/mixed; boundary="' + boundary + b'"']
    body = ([b"This is a multi-part message in MIME format.", b"",
             b"--" + boundary, b"Content-Type: text/plain; charset=us-ascii", b"",
             b"The file is attached.", b"",
             b"--" + boundary, b"Content-Type: " + content_type,
             b"Content-Transfer-Encoding: base64",
             b"Content-Disposition: " + disposition, b""]
            + base64_lines(data)
            + [b"", b"--" + boundary + b"--", b""])
    return headers, body


def postings():
    """(group, subject, extra headers, body lines, {file name: original bytes}) in the
    order they are posted; article numbers follow that order within each group."""
    out = []

    def add(group, subject, body, files=None, headers=()):
        out.append((group, subject, list(headers), body, files or {}))

    add(MAIN, "REQ: anyone have the live set from Saturday?",
        [b"Looking for the whole set, thanks.", b"-- ", b"a listener"])

    # 45 * 97 + 14 bytes: the last uuencoded line starts with "." (length 14), so the
    # posting is dot-stuffed on the wire.
    song = pattern("song", 45 * 97 + 14)
    add(MAIN, 'REQ: Live set - "song.mp3" (1/1)',
        [b"Here it is."] + uu_lines(song, "song.mp3"), {"song.mp3": song})

    intro = pattern("intro", 3000)
    add(MAIN, 'Intro "intro.mp3" (1/1)',
        [b"Beginning of file intro.mp3 follows", b""]
        + uu_lines(intro, "intro.mp3", backtick=False), {"intro.mp3": intro})

    # Three parts, posted in the order 3, 1, 2; part 3 ends with lines after "end".
    three = pattern("three", 12000)
    runs = split_lines(uu_lines(three, "three.mp3"), 3)
    runs[2] = runs[2] + [b"", b"-- ", b"posted with a test script"]
    for number in (3, 1, 2):
        add(MAIN, 'RE - POST: "three.mp3" (%d/3)' % number, runs[number - 1],
            {"three.mp3": three} if number == 1 else None)

    ab = pattern("a b", 5000)
    headers, body = mime_base64(ab, "a b.mp3")
    add(MAIN, 'Base64 - "a b.mp3" (1/1)', body, {"a b.mp3": ab}, headers)

    # Ten parts with part 7 never posted.
    gap = pattern("gap", 9000)
    runs = split_lines(uu_lines(gap, "gap.mp3"), 10)
    for number in range(1, 11):
        if number != 7:
            add(MAIN, '"gap.mp3" [%02d/10]' % number, runs[number - 1],
                {"gap.mp3": gap} if number == 1 else None)

    # yEnc, 120 parts, with a part-0 description as posters send.
    clip = yenc_awkward(120 * 1000 - 333)
    add(MAIN, 'Clip - "clip.nfo" yEnc (0/120)', [b"120 parts of clip.mp3 follow."])
    for number, body in enumerate(yenc_parts(clip, "clip.mp3", 1000), 1):
        add(MAIN, 'Clip - "clip.mp3" yEnc (%03d/120)' % number, body,
            {"clip.mp3": clip} if number == 1 else None)

    single = pattern("single", 2500)
    add(MAIN, '"single.bin" yEnc (1/1)', yenc_single(single, "single.bin"),
        {"single.bin": single})

    cover = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + pattern("cover", 2000) + b"\xff\xd9"
    add(MAIN, '"cover.jpg" (1/1)', uu_lines(cover, "cover.jpg"), {"cover.jpg": cover})
    back = b"GIF89a" + pattern("back", 900)
    add(MAIN, 'Back "Back.Gif" (1/1)', uu_lines(back, "Back.Gif"), {"Back.Gif": back})

    # Lines that start with "." reach the reader dot-stuffed.
    notes = [b".hidden line", b"..two dots", b".", b" . ", b"..", b"last line"]
    add(MAIN, 'Dots - "notes.txt" (1/1)', notes)

    # Bad input for the decoder: a name with a path, no file name at all, a file cut
    # short.
    x = pattern("x", 700)
    add(MAIN, 'Traversal - "x.mp3" (1/1)', uu_lines(x, "../../x.mp3"), {"x.mp3": x})
    noname = pattern("noname", 1200)
    headers, body = mime_base64(noname, None)
    # Kept under a name of our own: the posting gives none.
    add(MAIN, "Base64 without a name (1/1)", body, {"noname.bin": noname}, headers)
    cut = pattern("cut", 4000)
    add(MAIN, '"cut.mp3" yEnc (1/1)', yenc_single(cut[:2500], "cut.mp3", size=len(cut)),
        {"cut.mp3": cut})
    # (An article without a body cannot be had: INN answers "441 Article is empty".)

    fido = pattern("fido", 800)
    add("alt.binaries.test.fido", '"fido.mp3" (1/1)', uu_lines(fido, "fido.mp3"),
        {"fido.mp3": fido})

    add("comp.lang.test", "Question about loops",
        [b"How do I stop a loop early?"])
    add("comp.lang.test", "Re: Question about loops",
        [b"> How do I stop a loop early?", b"", b"With break."])
    # One line of 100,000 characters.
    add("comp.lang.test", "A very long line",
        [b"start", bytes(ord("a") + i % 26 for i in range(100000)), b"end"])
    return out


class Poster:
    """A newsreader's POST over one connection."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.reader = self.sock.makefile("rb")
        self.expect(b"20")
        self.command(b"MODE READER", b"20")

    def expect(self, prefix):
        line = self.reader.readline()
        if not line.startswith(prefix):
            raise RuntimeError("news server said %r, wanted %r" % (line, prefix))
        return line

    def command(self, text, prefix):
        self.sock.sendall(text + b"\r\n")
        return self.expect(prefix)

    def post(self, headers, body):
        self.command(b"POST", b"340")
        lines = headers + [b""] + body
        wire = b"".join((b"." + line if line.startswith(b".") else line) + b"\r\n"
                        for line in lines)
        self.sock.sendall(wire + b".\r\n")
        self.expect(b"240")

    def close(self):
        try:
            self.command(b"QUIT", b"205")
        finally:
            self.sock.close()


def post(port, originals):
    articles = os.path.join(originals, "articles")
    os.makedirs(articles, exist_ok=True)
    poster = Poster(port)
    numbers = {}
    table = ["group\tnumber\tmessage-id\tsubject"]
    for group, subject, extra, body, files in postings():
        number = numbers.get(group, 0) + 1
        numbers[group] = number
        message_id = "<%s.%d@%s>" % (group, number, DOMAIN)
        headers = [b"From: Haulwave! tests <poster@" + DOMAIN.encode() + b">",
                   b"Newsgroups: " + group.encode(),
                   b"Subject: " + subject.encode(),
                   b"Message-ID: " + message_id.encode()] + extra
        poster.post(headers, body)
        table.append("%s\t%d\t%s\t%s" % (group, number, message_id, subject))
        os.makedirs(os.path.join(articles, group), exist_ok=True)
        with open(os.path.join(articles, group, str(number)), "wb") as f:
            f.write(b"".join(line + b"\r\n" for line in body))
        for name, data in files.items():
            with open(os.path.join(originals, name), "wb") as f:
                f.write(data)
    # The numbers above are the server's only if it numbered in posting order.
    for group, count in numbers.items():
        reply = poster.command(b"GROUP " + group.encode(), b"211").split()
        if reply[1:4] != [str(count).encode(), b"1", str(count).encode()]:
            raise RuntimeError("%s holds %r, %d articles were posted" % (group, reply, count))
    poster.close()
    with open(os.path.join(originals, "articles.tsv"), "w") as f:
        f.write("\n".join(table) + "\n")
    with open(os.path.join(originals, "groups.txt"), "w") as f:
        f.write("".join(name + "\n" for name in INN_GROUPS + [name for name, _ in GROUPS]))


# --- yEnc cross-check -------------------------------------------------------------------

def yenc_check():
    """Our encoder against two independent implementations. python3-yenc's encoder uses
    the same rules, except that it cannot know which byte is the last and so leaves a
    blank there unescaped: data that ends otherwise must encode to the same lines, and its
    decoder must give the original back. uudeview must decode our multi-part posting
    (parts given out of order) into the original file."""
    try:
        import _yenc
    except ImportError:
        print("yenc-check: python3-yenc is not installed, the encoder was not compared")
        return 0
    samples = [yenc_awkward(3000), pattern("sample", 100000) + b"\x01",
               bytes(range(256)) * 8 + b"\x01"]
    for data in samples:
        theirs, crc, _ = _yenc.encode_string(data, 0xFFFFFFFF, 0)
        if theirs.split(b"\r\n") != yenc_lines(data):
            raise RuntimeError("yEnc lines differ from python3-yenc's")
        if "%08x" % (crc ^ 0xFFFFFFFF) != crc_text(data):
            raise RuntimeError("CRC32 differs from python3-yenc's")
        decoded, _, _ = _yenc.decode_string(b"".join(yenc_lines(data)), 0xFFFFFFFF, 0)
        if decoded != data:
            raise RuntimeError("python3-yenc decodes our encoding differently")
    if not shutil.which("uudeview"):
        print("yenc-check: uudeview is not installed, the decoding was not checked")
        return 0
    with tempfile.TemporaryDirectory() as work:
        data = yenc_awkward(120 * 1000 - 333)
        bodies = yenc_parts(data, "clip.mp3", 1000)
        # One input file, parts out of order: given one file per part, uudeview 0.5.20
        # says "No End found" when the last part is short (checked: 800 of 1000 bytes).
        posting = os.path.join(work, "posting")
        with open(posting, "wb") as f:
            for number in [3, 1, 2] + list(range(4, len(bodies) + 1)):
                f.write(b"".join(line + b"\r\n" for line in bodies[number - 1]))
        out = os.path.join(work, "out")
        os.mkdir(out)
        subprocess.run(["uudeview", "-i", "-q", "-p", out, posting], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(out, "clip.mp3"), "rb") as f:
            if f.read() != data:
                raise RuntimeError("uudeview decodes our yEnc posting differently")
    return 0


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "configure" and len(argv) == 7:
        return configure(argv[2], int(argv[3]), argv[4], argv[5], argv[6])
    if command == "post" and len(argv) == 4:
        return post(int(argv[2]), argv[3])
    if command == "yenc-check" and len(argv) == 2:
        return yenc_check()
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv) or 0)
