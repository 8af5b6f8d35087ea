/*
 * Decodes GIF bytes with giflib and replays the images onto one running screen of colour numbers,
 * storing a copy of that screen with each frame. A path is first read whole into a string; giflib
 * then pulls from the string through a callback that keeps its position in a small cursor struct.
 * A separate check shrinks a stored screen by whole-number factors, which works only if each block
 * holds a single colour number.
 */
#include "tests/support/gif_read.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testgif {

int Movie::total_cs() const {
    int sum = 0;
    for (const Frame& f : frames) sum += f.delay_cs;
    return sum;
}

namespace {

struct Source {
    const std::string* bytes;
    std::size_t at;
};

// Called by giflib whenever it wants n bytes. The count is cut to what remains, so with 10 bytes
// left a request for 255 copies 10 and returns 10; giflib sees the short count as a failed read,
// which is how a truncated GIF becomes an error.
int read_some(GifFileType* gif, GifByteType* buf, int n) {
    auto* src = static_cast<Source*>(gif->UserData);
    const std::size_t left = src->bytes->size() - src->at;
    const std::size_t k = std::min(left, static_cast<std::size_t>(n));
    std::memcpy(buf, src->bytes->data() + src->at, k);
    src->at += k;
    return static_cast<int>(k);
}

}  // namespace

bool read_gif_file(const std::string& path, Movie& out, std::string& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = "cannot open " + path;
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return read_gif(bytes, out, err);
}

bool read_gif(const std::string& bytes, Movie& out, std::string& err) {
    out = Movie{};
    int code = 0;
    Source src{&bytes, 0};
    GifFileType* gif = DGifOpen(&src, read_some, &code);
    if (gif == nullptr) {
        err = std::string("not a GIF: ") + GifErrorString(code);
        return false;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        err = std::string("cannot decode the GIF: ") + GifErrorString(gif->Error);
        // Closing frees gif, so its Error has to be turned into text before this call.
        DGifCloseFile(gif, &code);
        return false;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    if (gif->SColorMap != nullptr) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            out.palette.insert(out.palette.end(), {c.Red, c.Green, c.Blue});
        }
    }
    // Lives across the whole frame loop: pixels outside a later frame's box, or transparent in it,
    // keep the colour number left by earlier frames.
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(out.width) * out.height,
                                     static_cast<std::uint8_t>(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        Frame f;
        f.left = im.ImageDesc.Left;
        f.top = im.ImageDesc.Top;
        f.width = im.ImageDesc.Width;
        f.height = im.ImageDesc.Height;
        for (int e = 0; e < im.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = im.ExtensionBlocks[e];
            // giflib keeps the application name and the data after it as separate entries, so the
            // loop count sits in entry e + 1: a 1, then the count, low byte first. Bytes 1,0,0 set
            // loops; 1,5,0 (five times) do not.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < im.ExtensionBlockCount) {
                const ExtensionBlock& sub = im.ExtensionBlocks[e + 1];
                out.loops = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 &&
                            sub.Bytes[2] == 0;
            }
        }
        GraphicsControlBlock gcb{};
        // Without a control block the frame keeps its defaults; transparent stays -1, which no
        // colour number equals, so every pixel is drawn.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            f.delay_cs = gcb.DelayTime;
            f.transparent = gcb.TransparentColor;
            f.disposal = gcb.DisposalMode;
        }
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int v = im.RasterBits[static_cast<std::size_t>(y) * f.width + x];
                const int sx = f.left + x, sy = f.top + y;
                if (v == f.transparent || sx >= out.width || sy >= out.height) continue;
                screen[static_cast<std::size_t>(sy) * out.width + sx] =
                    static_cast<std::uint8_t>(v);
            }
        f.picture = screen;
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &code);
    return true;
}

// The caller must pass factors above zero that divide the screen exactly, or x / sx could run past
// the end of a page row. Rows are scanned from the top, so a block's top-left pixel is stored
// before the others are compared with it: with sx 2 and sy 4, pixel (5, 7) is checked against page
// cell (2, 1), set from (4, 4). On false, page is left partly filled.
bool page_of(const Movie& m, const std::vector<std::uint8_t>& picture, int sx, int sy,
             std::vector<std::uint8_t>& page) {
    const int w = m.width / sx, h = m.height / sy;
    page.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const std::uint8_t v = picture[static_cast<std::size_t>(y) * m.width + x];
            std::uint8_t& p = page[static_cast<std::size_t>(y / sy) * w + x / sx];
            if (x % sx == 0 && y % sy == 0)
                p = v;
            else if (p != v)
                return false;
        }
    return true;
}

}  // namespace testgif
