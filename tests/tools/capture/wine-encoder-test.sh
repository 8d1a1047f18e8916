#!/usr/bin/env bash
# The Windows capture tool's video path, run by Wine, against a stand-in encoder (StandInEncoder.cpp,
# which writes into the output file the arguments it got and the frame bytes that reached it), and
# the Linux build's tool with its own stand-in in the same cases:
#   - every frame arrives, into an output folder and file whose names hold spaces, Cyrillic and
#     Japanese (the Windows programs run under a Wine locale whose ANSI code page is not UTF-8);
#   - an encoder that fails, or that exits while frames still come, is reported as such, with the
#     exit status the Linux tool gives, leaving what the Linux tool leaves;
#   - ffmpeg.exe is found through --ffmpeg, beside the tool and on PATH, in that order, and when it
#     is nowhere the message names all three.
# Run by ctest in a Windows build, on a display:
#   wine-encoder-test.sh WINDOWS_CAPTURE WINDOWS_STAND_IN LINUX_BIN RUN_DIR WORK
# LINUX_BIN holds the Linux build's vorthalimex-capture and capture_stand_in_encoder.
set -euo pipefail
fail() { echo "wine-encoder-test: $*" >&2; exit 1; }
[ $# -eq 5 ] || fail "usage: wine-encoder-test.sh WINDOWS_CAPTURE WINDOWS_STAND_IN LINUX_BIN RUN_DIR WORK"
windows_capture=$1 windows_stand_in=$2 linux_bin=$3 run_dir=$4 work=$5
rm -rf "$work"
mkdir -p "$work"
# ANSI code page 1252 under Wine, file names in UTF-8 on the Linux side.
export LC_ALL=C.UTF-8
unset VX_STAND_IN_ENCODER

# 5 frames of 160x120 (music time 400 to 900 ms at 10 frames a second).
frames=(--size 160x120 --fps 10 --from 400 --to 900)
frame_bytes=$((5 * 160 * 120 * 3))
folder="выход 出力"
name="видео ビデオ.mp4"

# run SYSTEM CASE [ARGS...]: the tool of SYSTEM (linux or windows) on the content, its status in
# $work/SYSTEM-CASE.status and what it printed in $work/SYSTEM-CASE.log.
run() {
  local system=$1 label=$2; shift 2
  local status=0
  if [ "$system" = linux ]; then
    "$linux_bin/vorthalimex-capture" --run-dir "$run_dir" "${frames[@]}" "$@" >"$work/$system-$label.log" 2>&1 ||
      status=$?
  else
    wine "$windows_capture" --run-dir "$run_dir" "${frames[@]}" "$@" >"$work/$system-$label.log" 2>&1 || status=$?
  fi
  echo "$status" >"$work/$system-$label.status"
}
stand_in() { if [ "$1" = linux ]; then echo "$linux_bin/capture_stand_in_encoder"; else echo "$windows_stand_in"; fi; }
expect_in_log() {  # SYSTEM-CASE TEXT
  grep -qF -- "$2" "$work/$1.log" || { cat "$work/$1.log" >&2; fail "$1: the tool did not say '$2'"; }
}

for system in linux windows; do
  out=$work/$system/$folder
  mkdir -p "$out"
  # Every frame reaches the encoder, and the output's name arrives whole.
  run "$system" ok --ffmpeg "$(stand_in "$system")" -o "$out/$name"
  [ "$(cat "$work/$system-ok.status")" = 0 ] || { cat "$work/$system-ok.log" >&2; fail "$system: the capture failed"; }
  expect_in_log "$system-ok" "captured 5 frames"
  [ -f "$out/$name" ] || fail "$system: the encoder wrote no '$out/$name'"
  last=$(tail -n 2 "$out/$name" | head -n 1 | tr '\\' /)
  case "$last" in
    *"/$folder/$name") ;;
    *) fail "$system: the encoder was given the output '$last', not '.../$folder/$name'" ;;
  esac
  grep -qxF "frame bytes $frame_bytes" "$out/$name" ||
    fail "$system: $(tail -n 1 "$out/$name") reached the encoder, not $frame_bytes (5 frames)"

  # An encoder that fails at the end, and one that dies at once.
  VX_STAND_IN_ENCODER=fail run "$system" fail --ffmpeg "$(stand_in "$system")" -o "$out/failed.mp4"
  expect_in_log "$system-fail" "the video was not finished: ffmpeg ended with status 1"
  VX_STAND_IN_ENCODER=early run "$system" early --ffmpeg "$(stand_in "$system")" -o "$out/early.mp4"
  expect_in_log "$system-early" "ffmpeg stopped taking frames"
done
for label in fail early; do
  linux=$(cat "$work/linux-$label.status") windows=$(cat "$work/windows-$label.status")
  [ "$linux" != 0 ] || fail "linux: the capture with an encoder that $label succeeded"
  [ "$windows" = "$linux" ] || fail "an encoder that $label: the Windows tool ends with $windows, the Linux one with $linux"
done
for file in failed.mp4 early.mp4; do
  [ -e "$work/linux/$folder/$file" ] && linux=kept || linux=absent
  [ -e "$work/windows/$folder/$file" ] && windows=kept || windows=absent
  [ "$windows" = "$linux" ] || fail "$file: $windows on Windows, $linux on Linux"
done

# Where ffmpeg.exe is looked for: a copy of the tool (and the DLLs beside it) in a folder of its own,
# with and without ffmpeg.exe beside it, and a folder on Wine's PATH (WINEPATH) holding another.
tool=$work/tool
mkdir -p "$tool" "$work/onpath"
cp "$windows_capture" "$(dirname "$windows_capture")"/*.dll "$tool/"
copy=$tool/$(basename "$windows_capture")
cp "$windows_stand_in" "$work/onpath/ffmpeg.exe"
onpath=$(winepath -w "$work/onpath")
probe() {  # LABEL: runs the copy with WINEPATH set, the video into the tool's folder
  local status=0
  WINEPATH="$onpath" wine "$copy" --run-dir "$run_dir" "${frames[@]}" -y -o "$work/$1.mp4" >"$work/where-$1.log" 2>&1 ||
    status=$?
  echo "$status"
}
[ "$(probe path)" = 0 ] || { cat "$work/where-path.log" >&2; fail "ffmpeg.exe on PATH was not used"; }
grep -q "onpath.ffmpeg.exe" "$work/path.mp4" || fail "the encoder on PATH was not the one run"
cp "$windows_stand_in" "$tool/ffmpeg.exe"
[ "$(probe beside)" = 0 ] || { cat "$work/where-beside.log" >&2; fail "ffmpeg.exe beside the tool was not used"; }
grep -q "tool.ffmpeg.exe" "$work/beside.mp4" || fail "ffmpeg.exe beside the tool does not come before the one on PATH"
rm "$tool/ffmpeg.exe" "$work/onpath/ffmpeg.exe"
status=$(probe nowhere)
[ "$status" = 1 ] || { cat "$work/where-nowhere.log" >&2; fail "with no ffmpeg.exe anywhere the tool ended with $status"; }
for part in "beside the capture tool" "nor on PATH" "--ffmpeg FILE" "ffmpeg.exe"; do
  grep -qF -- "$part" "$work/where-nowhere.log" || { cat "$work/where-nowhere.log" >&2; fail "the message names no '$part'"; }
done
[ ! -e "$work/nowhere.mp4" ] || fail "a video was left with no encoder"
echo "wine-encoder-test: every frame arrived, names whole; failures reported as on Linux; ffmpeg.exe found in all three places"
