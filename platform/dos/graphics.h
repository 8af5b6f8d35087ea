// The graphics calls the game is written against: VGA mode 0, 640 x 200 pixels in 16 colours,
// two pages. Coordinates and sizes are 16-bit signed, as the game computes them; every call clips
// to the page, so no argument can reach outside it.
//
// Images taken by getimage start with a 4-byte header (width - 1 and height - 1, 16 bits each,
// little endian) followed by one byte per pixel, row by row. imagesize gives that byte count,
// which is why it is 32 bits wide here. getimage and putimage only accept buffers that farmalloc
// handed out and that are large enough for the image; anything else is ignored.
#pragma once

#include <cstdint>

// Colour numbers of the 16-colour palette.
enum : std::int16_t {
    BLACK = 0,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE
};

// Result codes of graphresult().
enum : std::int16_t { grOk = 0, grNoInitGraph = -1, grNotDetected = -2 };

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver);
void closegraph();
std::int16_t graphresult();

void setactivepage(std::int16_t page);
void setvisualpage(std::int16_t page);
std::int16_t getmaxx();
std::int16_t getmaxy();

void setcolor(std::int16_t color);
void setfillstyle(std::int16_t pattern, std::int16_t color);
void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t charsize);
void settextjustify(std::int16_t horiz, std::int16_t vert);
void outtextxy(std::int16_t x, std::int16_t y, const char* textstring);

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void putpixel(std::int16_t x, std::int16_t y, std::int16_t color);
void circle(std::int16_t x, std::int16_t y, std::int16_t radius);
void pieslice(std::int16_t x, std::int16_t y, std::int16_t stangle, std::int16_t endangle,
              std::int16_t radius);
void fillellipse(std::int16_t x, std::int16_t y, std::int16_t xradius, std::int16_t yradius);
void bar(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);

std::uint32_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right,
                        std::int16_t bottom);
void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              void* bitmap);
void putimage(std::int16_t left, std::int16_t top, const void* bitmap, std::int16_t op);
