#pragma once

#include <cstdint>

// Line speeds through the kernel's termios2 interface, which takes any speed in bit/s. Kept
// apart from <termios.h> users: the kernel's termios headers redefine the same structures.

// Sets input and output speed of the tty `fd` to `baud` bit/s (BOTHER); false on failure.
bool SetAnyLineSpeed(int fd, uint32_t baud);

// Reads the output speed of the tty `fd` in bit/s; false on failure.
bool ReadLineSpeed(int fd, uint32_t& baud);
