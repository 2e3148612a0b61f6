#!/usr/bin/env bash
# Regenerates the zip archives that the zip reader's tests read, with the
# archivers of this machine: Info-ZIP zip, bsdtar (libarchive-tools) and
# Python's zipfile. The member texts alc.txt and stored.txt stay as they are;
# the tests compare what they unpack with them.
set -euo pipefail
cd "$(dirname "$0")"

for tool in zip bsdtar python3; do
  command -v "$tool" >/dev/null || { echo "make-fixtures: $tool is missing" >&2; exit 1; }
done

export TZ=UTC
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fixed modification times, so that the headers' DOS time and date are known
# (12:00:00 gives 0x6000, 2024-03-01 gives 0x5861).
cp alc.txt stored.txt "$work"/
: >"$work/empty.txt"
touch -d '2024-03-01 12:00:00' "$work"/alc.txt "$work"/stored.txt "$work"/empty.txt
rm -f zip-file.zip zip-stdin.zip zip-stdin-zip64.zip two-members.zip stored.zip bsdtar.zip python.zip

# zip from a file: sizes and CRC in the local header, the UT and ux extra
# fields, and an archive comment.
(cd "$work" && echo 'Room program allocation list' | zip -q -z zip-file.zip alc.txt)

# zip streaming from a pipe to a pipe: it knows no size and cannot seek back,
# so the local header carries zero sizes and CRC and a data descriptor follows
# the data. Without -fz- it writes ZIP64 sizes of 0xFFFFFFFF instead. Both
# take the time of the run, as a pipe has no modification time.
cat "$work/alc.txt" | zip -q -fz- - - | cat >"$work/zip-stdin.zip"
cat "$work/alc.txt" | zip -q - - | cat >"$work/zip-stdin-zip64.zip"

# Two members, the second an empty file (stored, sizes 0, CRC 0).
(cd "$work" && zip -q two-members.zip alc.txt empty.txt)

# A stored member (method 0). Its text starts with 'F', whose low bits read
# as the reserved deflate block type, so inflating it fails at once.
(cd "$work" && zip -q -0 stored.zip stored.txt)

# bsdtar writes deflated members with a data descriptor: the local header has
# the uncompressed size but zero compressed size and CRC.
(cd "$work" && bsdtar --format zip -cf bsdtar.zip alc.txt)

# Python's zipfile on a seekable file: sizes in the local header, no extra
# field, a member comment and an archive comment.
python3 - "$work/alc.txt" "$work/python.zip" <<'EOF'
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with open(src, "rb") as f:
    data = f.read()
with zipfile.ZipFile(dst, "w") as z:
    info = zipfile.ZipInfo("alc.txt", date_time=(2024, 3, 1, 12, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    info.comment = b"allocation"
    z.writestr(info, data)
    z.comment = b"made by zipfile"
EOF

cp "$work"/zip-file.zip "$work"/zip-stdin.zip "$work"/zip-stdin-zip64.zip \
  "$work"/two-members.zip "$work"/stored.zip "$work"/bsdtar.zip "$work"/python.zip .

# The same archives seed the zip reader's fuzz target.
mkdir -p ../../fuzz/corpus/ZipFile
cp zip-file.zip zip-stdin.zip zip-stdin-zip64.zip two-members.zip stored.zip bsdtar.zip \
  python.zip ../../fuzz/corpus/ZipFile/
