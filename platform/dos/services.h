// The console, speaker, timer, heap and BIOS services the game is written against.
#pragma once

#include <cstdint>

// Non-zero while a key code waits in the keyboard buffer; consumes nothing.
int kbhit();
// Waits for the next key code (0 to 255) and returns it. An extended keystroke gives 0 on one
// call and its scan code on the next.
int getch();
// Holds the program for ms milliseconds.
void delay(unsigned ms);
// Starts the speaker at hz hertz, or retunes it without a break in the wave.
void sound(unsigned hz);
void nosound();

// Blocks of the far heap. The address space is flat, so a far pointer is an ordinary one.
// farmalloc never returns null: when memory runs out the program ends with a message.
void* farmalloc(std::uint32_t nbytes);
void farfree(void* block);

// The BIOS software interrupt. Only the video service (0x10, function 0: set video mode) does
// anything here; the mode is recorded and the screen keeps showing the graphics pages.
union REGS {
    struct {
        std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
    } x;
    struct {
        std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    } h;
};
int int86(int intno, union REGS* inregs, union REGS* outregs);
