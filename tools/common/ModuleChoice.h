// Reading a module file that the intro is to play in place of its built-in
// music (`ornavel --module`, `ornavel-capture --module`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest module file taken: far more than the player's song tables and
// sample memory can hold, so that every module it can play fits, and small
// enough that a wrong file (a disk image, /dev/zero) is refused at once.
enum : size_t { MaxModuleFileBytes = 16u << 20 };

// Reads the file at `path` (at most MaxModuleFileBytes) and checks it as the
// player's checked loader does. On failure returns false with *error set to
// one line saying what is wrong, without the file name.
bool ReadModuleForIntro(const std::string& path, std::vector<uint8_t>* module, std::string* error);

// Reads at most `limit` bytes of the file at `path`. False with *error set
// when it cannot be read or holds more than `limit` bytes.
bool ReadFileUpTo(const std::string& path, size_t limit, std::vector<uint8_t>* data,
                  std::string* error);
