// Reading back what a window shows: its pixels, as the X server has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSubWindow;

struct CShot {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> rgb;   // 3 bytes a pixel, rows from the top
    // The pixel at a point of the window as 0xRRGGBB.
    uint32_t At(int x, int y) const;
    // Writes a binary PPM image (returns false when it cannot).
    bool SavePPM(const std::string& path) const;
};

// Draws whatever is pending and reads the whole window.
CShot TakeShot(CSubWindow& win);

// Colour distance for the tolerance of antialiased or dithered pixels.
int ColorDistance(uint32_t a, uint32_t b);
