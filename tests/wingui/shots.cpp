/*
 * Captures a shown window's pixels into an RGB buffer so tests can compare drawn colours within a
 * tolerance. TakeShot pushes all pending drawing through to the X server before reading the image
 * back. At packs a pixel's three bytes as 0xRRGGBB, SavePPM writes the buffer as an image file,
 * and ColorDistance measures how far apart two packed colours are.
 */
#include "shots.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>
#include <fstream>

#include "wingui/subwin.h"

uint32_t CShot::At(int x, int y) const
{
    // Points outside the shot, and every point of an empty shot, give 0xFFFFFFFF, which no
    // 0xRRGGBB value equals.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0xFFFFFFFF;
    // Rows run from the top, 3 bytes a pixel. In a 100-wide shot, (2, 1) starts at byte (1 * 100 +
    // 2) * 3 = 306.
    size_t k = (static_cast<size_t>(y) * w + x) * 3;
    return (static_cast<uint32_t>(rgb[k]) << 16) | (static_cast<uint32_t>(rgb[k + 1]) << 8) | rgb[k + 2];
}

bool CShot::SavePPM(const std::string& path) const
{
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(f);
}

CShot TakeShot(CSubWindow& win)
{
    CShot shot;
    Fl_Double_Window* pWin = win.Window();
    if (!pWin || !pWin->shown())
        return shot;
    // Redraw, flush, sync with the server, then check: in this order the drawing is finished on
    // the server before it is read.
    pWin->redraw();
    Fl::flush();
    XSync(fl_display, False);
    Fl::check();
    pWin->make_current();
    shot.w = pWin->w();
    shot.h = pWin->h();
    unsigned char* p = fl_read_image(nullptr, 0, 0, shot.w, shot.h);
    if (!p)
        return CShot{};
    shot.rgb.assign(p, p + static_cast<size_t>(shot.w) * shot.h * 3);
    // fl_read_image allocates with new[], so its buffer is copied into the shot and released with
    // delete[].
    delete[] p;
    return shot;
}

int ColorDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    // Sums the absolute differences of the blue, green and red bytes. For example, 0x102030
    // against 0x0F2233 gives 1 + 2 + 3 = 6.
    for (int shift = 0; shift <= 16; shift += 8)
        d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return d;
}
