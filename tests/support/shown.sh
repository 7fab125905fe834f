# A value as the game's messages quote it (device/shown.cpp), for the scripts that expect a message naming
# a path of their own, however deep TMPDIR puts it (sourced by them; window.sh sources it).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# shown TEXT prints TEXT as Shown() does: printable ASCII as it is, every other byte as \xHH, and past 80
# characters the rest as "..."; tests/device/shown_script_test.cpp holds it to Shown() itself.
shown() {
  local LC_ALL=C
  local bytes=$1 out="" c i
  for ((i = 0; i < ${#bytes}; i++)); do
    if [ ${#out} -ge 80 ]; then
      printf '%s...' "$out"
      return
    fi
    c=${bytes:i:1}
    if [[ $c == [\ -~] ]]; then
      out+=$c
    else
      printf -v c '\\x%02X' "'$c"
      out+=$c
    fi
  done
  printf '%s' "$out"
}
