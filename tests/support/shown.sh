# A value as the game's messages quote it (device/shown.cpp), for the scripts that expect a message naming
# a path of their own, however deep TMPDIR puts it (sourced by them; window.sh sources it).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# shown TEXT prints TEXT as Shown() does: printable ASCII as it is, every other byte as \xHH, and a value
# longer than 80 characters as its first and last 40 with "..." between; tests/device/shown_test.cpp holds
# it to Shown() itself.
shown() {
  local LC_ALL=C
  local bytes=$1 c i
  local -a pieces=()
  for ((i = 0; i < ${#bytes}; i++)); do
    c=${bytes:i:1}
    if [[ $c == [\ -~] ]]; then
      pieces+=("$c")
    else
      printf -v c '\\x%02X' "'$c"
      pieces+=("$c")
    fi
  done
  local whole
  whole=$(printf '%s' "${pieces[@]}")
  if [ ${#whole} -le 80 ]; then
    printf '%s' "$whole"
    return
  fi
  local head="" tail="" front=0 back=${#pieces[@]}
  while [ $front -lt $back ] && [ $((${#head} + ${#pieces[front]})) -le 40 ]; do
    head+=${pieces[front]}
    front=$((front + 1))
  done
  while [ $back -gt $front ] && [ $((${#tail} + ${#pieces[back - 1]})) -le 40 ]; do
    back=$((back - 1))
    tail=${pieces[back]}$tail
  done
  printf '%s...%s' "$head" "$tail"
}
