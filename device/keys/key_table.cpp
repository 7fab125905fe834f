// The PC keyboard table: one row per key with its scan code and its codes plain, shifted, with Ctrl and with Alt.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/keys/key_table.h"

#include <strings.h>

namespace {

// One cell of the table.
enum : std::uint16_t {
  // LookUpPcKey turns this cell into a default result, whose kind is None. These short names do
  // not clash with PcKey::N and its like, because PcKey is a scoped enum.
  N = 0,         // no code
  // This value and the S and B below lie above the largest character (0xFF) and the largest X()
  // cell (0x1FF), so comparing the whole cell cannot mistake one for a character or an X() code.
  T = 0x400,     // the character the layout types
  // The scan code is taken from the row itself, so the cell need not repeat it: plain F1, with
  // scan 59, gives the bytes 0, 59.
  S = 0x200,     // NUL and the key's own scan code
  // It becomes a press of length 0 with isBreak set; in this table it stands in the Ctrl column of
  // Pause and ScrollLock.
  B = 0x800,     // Ctrl+Break
  // This is a flag tested as a bit, unlike the four values above, which are compared whole. None
  // of them contains bit 0x100, so the test cannot catch them.
  kExt = 0x100,  // NUL and the code in the low byte
};
// The code must lie within 0 to 255: the lookup takes back the low byte alone, and higher bits
// could turn the cell into one of the special values. X(120) is 0x178 and comes out as the bytes
// 0, 120.
constexpr std::uint16_t X(int code) { return static_cast<std::uint16_t>(kExt | code); }

// The key identifies a row, and each PcKey has one. The scan code does not: Home and Keypad7 share
// 71, Enter and KeypadEnter share 28. The names are string literals, so pointers to them handed to
// callers stay valid for the whole run.
struct Row {
  PcKey key;
  const char* name;  // in key scripts; the names of the keys that type a character are that character
  // Reaches a press through S cells alone. F11 and F12 have none, so their 87 and 88 are not sent
  // and the X() codes go out instead.
  std::uint8_t scan;
  // False also for the keypad's operator keys and its Enter, which Num Lock does not change. True
  // also keeps a key out of the AltGr rule.
  bool keypad;             // columns: cursor key, digit (chosen by Num Lock and Shift), Ctrl, Alt
  // The order must match the column numbers LookUpPcKey picks. Zero is taken by N, so a cell
  // cannot stand for a one-byte NUL character. Digit2 with Ctrl is X(3), the two bytes 0, 3, and
  // not the character 3 that C gives with Ctrl.
  std::uint16_t cells[4];  // plain, Shift, Ctrl, Alt; a number below 0x100 is that character
  const char* x11;         // the key's X11 keysym name (without Num Lock)
  const char* web;         // the browser's KeyboardEvent.code for it
};

// clang-format off
constexpr Row kRows[] = {
    {PcKey::Escape,       "Esc",        1,  false, {27, 27, 27, S},                  "Escape",       "Escape"},
    {PcKey::Digit1,       "1",          2,  false, {T, T, N, X(120)},                "1",            "Digit1"},
    {PcKey::Digit2,       "2",          3,  false, {T, T, X(3), X(121)},             "2",            "Digit2"},
    {PcKey::Digit3,       "3",          4,  false, {T, T, N, X(122)},                "3",            "Digit3"},
    {PcKey::Digit4,       "4",          5,  false, {T, T, N, X(123)},                "4",            "Digit4"},
    {PcKey::Digit5,       "5",          6,  false, {T, T, N, X(124)},                "5",            "Digit5"},
    {PcKey::Digit6,       "6",          7,  false, {T, T, 30, X(125)},               "6",            "Digit6"},
    {PcKey::Digit7,       "7",          8,  false, {T, T, N, X(126)},                "7",            "Digit7"},
    {PcKey::Digit8,       "8",          9,  false, {T, T, N, X(127)},                "8",            "Digit8"},
    {PcKey::Digit9,       "9",          10, false, {T, T, N, X(128)},                "9",            "Digit9"},
    {PcKey::Digit0,       "0",          11, false, {T, T, N, X(129)},                "0",            "Digit0"},
    {PcKey::Minus,        "-",          12, false, {T, T, 31, X(130)},               "minus",        "Minus"},
    {PcKey::Equals,       "=",          13, false, {T, T, N, X(131)},                "equal",        "Equal"},
    {PcKey::Backspace,    "Backspace",  14, false, {8, 8, 127, S},                   "BackSpace",    "Backspace"},
    {PcKey::Tab,          "Tab",        15, false, {9, S, X(148), X(165)},           "Tab",          "Tab"},
    {PcKey::Q,            "Q",          16, false, {T, T, 17, S},                    "q",            "KeyQ"},
    {PcKey::W,            "W",          17, false, {T, T, 23, S},                    "w",            "KeyW"},
    {PcKey::E,            "E",          18, false, {T, T, 5, S},                     "e",            "KeyE"},
    {PcKey::R,            "R",          19, false, {T, T, 18, S},                    "r",            "KeyR"},
    {PcKey::T,            "T",          20, false, {T, T, 20, S},                    "t",            "KeyT"},
    {PcKey::Y,            "Y",          21, false, {T, T, 25, S},                    "y",            "KeyY"},
    {PcKey::U,            "U",          22, false, {T, T, 21, S},                    "u",            "KeyU"},
    {PcKey::I,            "I",          23, false, {T, T, 9, S},                     "i",            "KeyI"},
    {PcKey::O,            "O",          24, false, {T, T, 15, S},                    "o",            "KeyO"},
    {PcKey::P,            "P",          25, false, {T, T, 16, S},                    "p",            "KeyP"},
    {PcKey::LeftBracket,  "[",          26, false, {T, T, 27, S},                    "bracketleft",  "BracketLeft"},
    {PcKey::RightBracket, "]",          27, false, {T, T, 29, S},                    "bracketright", "BracketRight"},
    {PcKey::Enter,        "Enter",      28, false, {13, 13, 10, S},                  "Return",       "Enter"},
    {PcKey::A,            "A",          30, false, {T, T, 1, S},                     "a",            "KeyA"},
    {PcKey::S,            "S",          31, false, {T, T, 19, S},                    "s",            "KeyS"},
    {PcKey::D,            "D",          32, false, {T, T, 4, S},                     "d",            "KeyD"},
    {PcKey::F,            "F",          33, false, {T, T, 6, S},                     "f",            "KeyF"},
    {PcKey::G,            "G",          34, false, {T, T, 7, S},                     "g",            "KeyG"},
    {PcKey::H,            "H",          35, false, {T, T, 8, S},                     "h",            "KeyH"},
    {PcKey::J,            "J",          36, false, {T, T, 10, S},                    "j",            "KeyJ"},
    {PcKey::K,            "K",          37, false, {T, T, 11, S},                    "k",            "KeyK"},
    {PcKey::L,            "L",          38, false, {T, T, 12, S},                    "l",            "KeyL"},
    {PcKey::Semicolon,    ";",          39, false, {T, T, N, S},                     "semicolon",    "Semicolon"},
    {PcKey::Quote,        "'",          40, false, {T, T, N, S},                     "apostrophe",   "Quote"},
    {PcKey::Backquote,    "`",          41, false, {T, T, N, S},                     "grave",        "Backquote"},
    {PcKey::Backslash,    "\\",         43, false, {T, T, 28, S},                    "backslash",    "Backslash"},
    {PcKey::Z,            "Z",          44, false, {T, T, 26, S},                    "z",            "KeyZ"},
    {PcKey::X,            "X",          45, false, {T, T, 24, S},                    "x",            "KeyX"},
    {PcKey::C,            "C",          46, false, {T, T, 3, S},                     "c",            "KeyC"},
    {PcKey::V,            "V",          47, false, {T, T, 22, S},                    "v",            "KeyV"},
    {PcKey::B,            "B",          48, false, {T, T, 2, S},                     "b",            "KeyB"},
    {PcKey::N,            "N",          49, false, {T, T, 14, S},                    "n",            "KeyN"},
    {PcKey::M,            "M",          50, false, {T, T, 13, S},                    "m",            "KeyM"},
    {PcKey::Comma,        ",",          51, false, {T, T, N, S},                     "comma",        "Comma"},
    {PcKey::Period,       ".",          52, false, {T, T, N, S},                     "period",       "Period"},
    {PcKey::Slash,        "/",          53, false, {T, T, N, S},                     "slash",        "Slash"},
    {PcKey::Space,        "Space",      57, false, {T, T, 32, 32},                   "space",        "Space"},
    {PcKey::F1,           "F1",         59, false, {S, X(84), X(94), X(104)},        "F1",           "F1"},
    {PcKey::F2,           "F2",         60, false, {S, X(85), X(95), X(105)},        "F2",           "F2"},
    {PcKey::F3,           "F3",         61, false, {S, X(86), X(96), X(106)},        "F3",           "F3"},
    {PcKey::F4,           "F4",         62, false, {S, X(87), X(97), X(107)},        "F4",           "F4"},
    {PcKey::F5,           "F5",         63, false, {S, X(88), X(98), X(108)},        "F5",           "F5"},
    {PcKey::F6,           "F6",         64, false, {S, X(89), X(99), X(109)},        "F6",           "F6"},
    {PcKey::F7,           "F7",         65, false, {S, X(90), X(100), X(110)},       "F7",           "F7"},
    {PcKey::F8,           "F8",         66, false, {S, X(91), X(101), X(111)},       "F8",           "F8"},
    {PcKey::F9,           "F9",         67, false, {S, X(92), X(102), X(112)},       "F9",           "F9"},
    {PcKey::F10,          "F10",        68, false, {S, X(93), X(103), X(113)},       "F10",          "F10"},
    // The keyboard sends 87 and 88 for these; the BIOS reports them apart from the rest.
    {PcKey::F11,          "F11",        87, false, {X(133), X(135), X(137), X(139)}, "F11",          "F11"},
    {PcKey::F12,          "F12",        88, false, {X(134), X(136), X(138), X(140)}, "F12",          "F12"},
    {PcKey::Home,         "Home",       71, false, {S, S, X(119), X(151)},           "Home",         "Home"},
    {PcKey::Up,           "Up",         72, false, {S, S, X(141), X(152)},           "Up",           "ArrowUp"},
    {PcKey::PageUp,       "PgUp",       73, false, {S, S, X(132), X(153)},           "Prior",        "PageUp"},
    {PcKey::Left,         "Left",       75, false, {S, S, X(115), X(155)},           "Left",         "ArrowLeft"},
    {PcKey::Right,        "Right",      77, false, {S, S, X(116), X(157)},           "Right",        "ArrowRight"},
    {PcKey::End,          "End",        79, false, {S, S, X(117), X(159)},           "End",          "End"},
    {PcKey::Down,         "Down",       80, false, {S, S, X(145), X(160)},           "Down",         "ArrowDown"},
    {PcKey::PageDown,     "PgDn",       81, false, {S, S, X(118), X(161)},           "Next",         "PageDown"},
    {PcKey::Insert,       "Ins",        82, false, {S, S, X(146), X(162)},           "Insert",       "Insert"},
    {PcKey::Delete,       "Del",        83, false, {S, S, X(147), X(163)},           "Delete",       "Delete"},
    // Alt with a keypad digit composes a character code on the PC, which gives nothing on its own.
    {PcKey::Keypad7,      "KP7",        71, true,  {S, T, X(119), N},                "KP_Home",      "Numpad7"},
    {PcKey::Keypad8,      "KP8",        72, true,  {S, T, X(141), N},                "KP_Up",        "Numpad8"},
    {PcKey::Keypad9,      "KP9",        73, true,  {S, T, X(132), N},                "KP_Prior",     "Numpad9"},
    {PcKey::Keypad4,      "KP4",        75, true,  {S, T, X(115), N},                "KP_Left",      "Numpad4"},
    {PcKey::Keypad5,      "KP5",        76, true,  {N, T, X(143), N},                "KP_Begin",     "Numpad5"},
    {PcKey::Keypad6,      "KP6",        77, true,  {S, T, X(116), N},                "KP_Right",     "Numpad6"},
    {PcKey::Keypad1,      "KP1",        79, true,  {S, T, X(117), N},                "KP_End",       "Numpad1"},
    {PcKey::Keypad2,      "KP2",        80, true,  {S, T, X(145), N},                "KP_Down",      "Numpad2"},
    {PcKey::Keypad3,      "KP3",        81, true,  {S, T, X(118), N},                "KP_Next",      "Numpad3"},
    {PcKey::Keypad0,      "KP0",        82, true,  {S, T, X(146), N},                "KP_Insert",    "Numpad0"},
    {PcKey::KeypadPeriod, "KP.",        83, true,  {S, T, X(147), N},                "KP_Delete",    "NumpadDecimal"},
    {PcKey::KeypadSlash,  "KP/",        53, false, {T, T, X(149), X(164)},           "KP_Divide",    "NumpadDivide"},
    {PcKey::KeypadStar,   "KP*",        55, false, {T, T, X(150), S},                "KP_Multiply",  "NumpadMultiply"},
    {PcKey::KeypadMinus,  "KP-",        74, false, {T, T, X(142), S},                "KP_Subtract",  "NumpadSubtract"},
    {PcKey::KeypadPlus,   "KP+",        78, false, {T, T, X(144), S},                "KP_Add",       "NumpadAdd"},
    {PcKey::KeypadEnter,  "KPEnter",    28, false, {13, 13, 10, X(166)},             "KP_Enter",     "NumpadEnter"},
    {PcKey::Pause,        "Pause",      69, false, {N, N, B, N},                     "Pause",        "Pause"},
    {PcKey::ScrollLock,   "ScrollLock", 70, false, {N, N, B, N},                     "Scroll_Lock",  "ScrollLock"},
};
// clang-format on

// Other names a script may give a key: the word the help and README use. A recording keeps writing
// the table's own name, which every reader knows.
struct OtherName {
  // Matched whole and in any case, after the names in kRows, so a name standing in both would go
  // to the table's key.
  const char* name;
  PcKey key;
};
// PcKeyNameHint offers these names too: "Escpe" is too far from "Esc" but one letter short of
// "Escape", so the hint is "Escape", which FindPcKey accepts.
constexpr OtherName kOtherNames[] = {{"Escape", PcKey::Escape}};

// Names other keyboards and programs give keys, for a hint at the table's name when a script uses one.
struct Hint {
  // The foreign name, matched whole and in any case.
  const char* name;
  // Has to be a name found in kRows, since it is handed out unchecked and a script that follows
  // the hint must then be understood.
  const char* tableName;
};
// clang-format off
constexpr Hint kHints[] = {
    {"Return", "Enter"}, {"PageUp", "PgUp"}, {"PageDown", "PgDn"}, {"Insert", "Ins"}, {"Delete", "Del"},
    {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"Spacebar", "Space"}, {"Back", "Backspace"}, {"BackSpace", "Backspace"},
};
// clang-format on

bool SameName(std::string_view name, const char* other) {
  // The whole name, any case: a byte past it (a NUL, say) makes it another name.
  return name.size() == std::char_traits<char>::length(other) && strncasecmp(name.data(), other, name.size()) == 0;
}

// Folds the ASCII letters alone, whatever the locale; other bytes, those above 127 included, come
// back unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares the rest of `a` from aFrom with the rest of `b` from bFrom, in any case. OneSlipFrom
// uses it to skip the slip on each side and see whether what follows agrees.
bool SameFrom(std::string_view a, std::size_t aFrom, std::string_view b, std::size_t bFrom) {
  // A start past the end is answered with false before the subtractions, which would otherwise
  // wrap round as unsigned numbers. Callers can therefore pass i + 2 without checking lengths. A
  // start exactly at the end is an empty rest.
  if (aFrom > a.size() || bFrom > b.size() || a.size() - aFrom != b.size() - bFrom) return false;
  for (; aFrom < a.size(); ++aFrom, ++bFrom)
    if (Lower(a[aFrom]) != Lower(b[bFrom])) return false;
  // Two empty rests count as equal, which lets a slip in the last letter match.
  return true;
}

// Whether `typed` is `name` with one letter wrong, missing or extra, or two neighbours swapped, in any case.
bool OneSlipFrom(std::string_view typed, std::string_view name) {
  // Finds the first place where the two differ. Everything before it agrees, so one slip must lie
  // here and the rests after it must match.
  std::size_t i = 0;
  while (i < typed.size() && i < name.size() && Lower(typed[i]) == Lower(name[i])) ++i;
  if (i == typed.size() && i == name.size()) return false;  // the same name
  // SameFrom has to come first: when it holds, both names have at least i + 2 characters, so the
  // indexes i and i + 1 after it are in range. For "Lfet" and "Left", i is 1, the rests from 3 are
  // both "t", and "fe" mirrors "ef".
  bool swapped = SameFrom(typed, i + 2, name, i + 2) && Lower(typed[i]) == Lower(name[i + 1]) &&
                 Lower(typed[i + 1]) == Lower(name[i]);
  // In turn: a wrong letter skips one on both sides ("Entar", "Enter"), an extra one skips one in
  // `typed` ("Hoome", "Home"), and a missing one skips one in `name` ("Hme", "Home").
  return swapped || SameFrom(typed, i + 1, name, i + 1) || SameFrom(typed, i + 1, name, i) ||
         SameFrom(typed, i, name, i + 1);
}

// Searches by key, so the order of the rows need not follow the order of PcKey.
const Row* RowOf(PcKey key) {
  for (const Row& row : kRows)
    if (row.key == key) return &row;
  // Reached for a value outside the table. A key added to PcKey without a row here would end up so
  // and give None with any modifiers.
  return nullptr;
}

}  // namespace

// Picks one column from the modifiers, then turns that cell of the key's row into a result. Num
// Lock matters for rows marked keypad alone.
PcKeyResult LookUpPcKey(PcKey key, unsigned modifiers) {
  const Row* row = RowOf(key);
  if (!row) return {};
  bool shift = modifiers & kPcShift, ctrl = modifiers & kPcCtrl, alt = modifiers & kPcAlt;
  // An index into Row::cells. On a keypad row without Ctrl or Alt, exactly one of Num Lock and
  // Shift selects the digit: Keypad8 with Num Lock gives Text, while with both or neither it gives
  // the bytes 0, 72.
  int column;
  if (alt)
    column = 3;
  else if (ctrl)
    column = 2;
  else if (row->keypad)
    column = ((modifiers & kPcNumLock) != 0) != shift ? 1 : 0;
  else
    column = shift ? 1 : 0;
  // AltGr: the layout's own character wherever the key types one.
  if (alt && ctrl && !row->keypad && row->cells[0] == T) return {PcKeyResult::Text, {}};
  // Ctrl and Alt together on a key that types no character still arrive here with the Alt column:
  // F1 then gives the bytes 0, 104.
  std::uint16_t cell = row->cells[column];
  if (cell == N) return {};
  // The press stays empty, as this table does not know the layout; the caller has to supply the
  // character.
  if (cell == T) return {PcKeyResult::Text, {}};
  // The length is 0, as for a modifier alone, so isBreak is what tells the two apart.
  if (cell == B) return {PcKeyResult::Code, KeyPress{0, {0, 0}, true}};
  if (cell == S) return {PcKeyResult::Code, KeyPress{2, {0, row->scan}, false}};
  // The special values have been dealt with above, so the low byte is now simply the second byte
  // of the press.
  if (cell & kExt) return {PcKeyResult::Code, KeyPress{2, {0, static_cast<std::uint8_t>(cell & 0xFF)}, false}};
  // What remains is a character from 1 to 255, sent as one byte: Enter with Ctrl gives 10, Digit6
  // with Ctrl gives 30.
  return {PcKeyResult::Code, KeyPress{1, {static_cast<std::uint8_t>(cell), 0}, false}};
}

// Compares exactly, case included, unlike the lookup by script name. `key` is left as it was when
// nothing matches.
bool FindPcKeyByWebCode(std::string_view code, PcKey& key) {
  for (const Row& row : kRows) {
    if (code == row.web) {
      key = row.key;
      return true;
    }
  }
  return false;
}

// Builds a new list on each call, while the strings in it are the table's own literals and need no
// freeing. The extra names in kOtherNames are not listed.
std::vector<PcKeyNames> AllPcKeyNames() {
  std::vector<PcKeyNames> names;
  for (const Row& row : kRows) names.push_back({row.key, row.name, row.x11, row.web});
  return names;
}

// Tries the table's names, then the other names, so "esc" and "ESCAPE" both give PcKey::Escape.
// Case is ignored, so "a" and "A" are the same key and the name says nothing of Shift. `key` is
// written on a match alone.
bool FindPcKey(std::string_view name, PcKey& key) {
  for (const Row& row : kRows) {
    if (SameName(name, row.name)) {
      key = row.key;
      return true;
    }
  }
  for (const OtherName& other : kOtherNames) {
    if (SameName(name, other.name)) {
      key = other.key;
      return true;
    }
  }
  return false;
}

// Meant for a name FindPcKey has refused, since it does not check that itself: "F11" is a key, yet
// would get the hint "F10", one letter away. Known foreign names go first, then slips of the
// table's names, then slips of the other names. The result is a literal the caller must not free.
const char* PcKeyNameHint(std::string_view name) {
  for (const Hint& hint : kHints)
    if (SameName(name, hint.name)) return hint.tableName;
  // A slip of one letter only in a name long enough that one letter does not make another word.
  if (name.size() < 3) return nullptr;
  // Names under three characters are not offered, for the same reason as above. The first row that
  // fits wins, so table order settles ties: "KPx" is one letter from all the three-character
  // keypad names and gets "KP7".
  for (const Row& row : kRows)
    if (std::char_traits<char>::length(row.name) >= 3 && OneSlipFrom(name, row.name)) return row.name;
  // No length test is needed while the one entry is as long as "Escape"; a short name added there
  // would need one.
  for (const OtherName& other : kOtherNames)
    if (OneSlipFrom(name, other.name)) return other.name;
  return nullptr;
}
