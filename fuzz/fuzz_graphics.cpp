// Random sequences of every graphics call with any 16-bit arguments, page switches and image
// buffers of any size (heap blocks too small or too large, a block the heap never handed out,
// null). AddressSanitizer catches any access outside a page or a buffer; the checks below catch
// what it cannot see.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/graphics.h"
#include "platform/dos/graphics_binding.h"
#include "platform/dos/heap.h"
#include "platform/dos/services.h"
#include "platform/dos/start.h"

namespace {

// Turns the fuzzer's bytes into arguments. Once the input runs out every read gives 0, so a call
// cut off in the middle still gets all its arguments.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // Low byte first, in two statements so that the order of the reads is fixed: bytes 0x34 0x12
    // give 0x1234, and 0xFF 0xFF give -1.
    std::int16_t i16() {
        const std::uint16_t lo = byte();
        const std::uint16_t hi = byte();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }
    // Mostly small coordinates near the screen, sometimes anything at all.
    std::int16_t coord() {
        // About four in five draws take the near range. The remainder keeps the sign of the value,
        // so results run from -879 to 719: 1000 gives 120, -1000 gives -280.
        const std::uint8_t k = byte();
        if (k < 200) return static_cast<std::int16_t>(i16() % 800 - 80);
        return i16();
    }
};

// The fuzzer calls the entry point many times in one process, but the platform and the graphics
// mode are set up only on the first call. What one input draws is therefore still there for the
// next.
void start_once() {
    static bool started = false;
    if (started) return;
    started = true;
    char a0[] = "fuzz", a1[] = "--video=headless";
    char* argv[] = {a0, a1, nullptr};
    plat::start(2, argv);
    std::int16_t d = 9, m = 0;
    initgraph(&d, &m, "");
}

// Every pixel must be one of the 16 colours, and a dirty rectangle that is not empty must lie
// inside the page. Its corners are inclusive, so x1 may reach kWidth - 1 at most.
void check_pages() {
    plat::Screen& s = *plat::graphics_screen();
    for (int p = 0; p < plat::kPages; ++p) {
        const plat::Page& page = s.page(p);
        for (std::uint8_t v : page.px)
            if (v > 15) std::abort();
        const plat::Rect d = s.take_dirty(p);
        if (!d.empty() && (d.x0 < 0 || d.y0 < 0 || d.x1 >= plat::kWidth || d.y1 >= plat::kHeight))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_once();
    Reader r{data, size};
    std::vector<void*> blocks;
    alignas(8) static std::uint8_t foreign[4096];  // never handed out by farmalloc
    // Picks an image buffer from one byte: two values in eight give null or the foreign block, the
    // rest one of the live blocks. With 4 blocks, k = 10 gives blocks[2]; with none it gives null.
    auto buffer = [&](std::uint8_t k) -> void* {
        if (k % 8 == 0) return nullptr;
        if (k % 8 == 1) return foreign;
        if (blocks.empty()) return nullptr;
        return blocks[k % blocks.size()];
    };
    // Each round takes at least the byte that picks the call, so the loop ends with the input.
    while (r.n > 0) {
        switch (r.byte() % 20) {
            case 0:
                setactivepage(r.i16());
                break;
            case 1:
                setvisualpage(r.i16());
                break;
            case 2:
                setcolor(r.i16());
                break;
            case 3:
                setfillstyle(r.i16(), r.i16());
                break;
            case 4:
                // The size runs from -11 to 11, so zero and negative sizes are tried too.
                settextstyle(r.byte() % 3, r.byte() % 2, r.i16() % 12);
                break;
            case 5:
                settextjustify(r.i16() % 4, r.i16() % 4);
                break;
            case 6: {
                char text[16];
                // At most 15, which leaves room for the terminator. A zero byte among the
                // characters just ends the text sooner.
                const std::size_t len = r.byte() % sizeof text;
                for (std::size_t i = 0; i < len; ++i) text[i] = static_cast<char>(r.byte());
                text[len] = '\0';
                outtextxy(r.coord(), r.coord(), text);
                break;
            }
            case 7:
                line(r.coord(), r.coord(), r.coord(), r.coord());
                break;
            case 8:
                putpixel(r.coord(), r.coord(), r.i16());
                break;
            case 9:
                circle(r.coord(), r.coord(), r.coord());
                break;
            case 10:
                pieslice(r.coord(), r.coord(), r.i16(), r.i16(), r.coord());
                break;
            case 11:
                fillellipse(r.coord(), r.coord(), r.coord(), r.coord());
                break;
            case 12:
                bar(r.coord(), r.coord(), r.coord(), r.coord());
                break;
            case 13: {
                const std::uint32_t n = imagesize(r.coord(), r.coord(), r.coord(), r.coord());
                // The size fits the rectangle just drawn from the input, while getimage and
                // putimage later use the block with other coordinates. The limits on size and
                // count bound the memory one input can hold.
                if (n != 0 && n <= 200000 && blocks.size() < 16) blocks.push_back(farmalloc(n));
                break;
            }
            case 14:
                // The mask clears the sign bit, so sizes run from 0 to 32767.
                if (blocks.size() < 16) blocks.push_back(farmalloc(r.i16() & 0x7FFF));
                break;
            case 15:
                getimage(r.coord(), r.coord(), r.coord(), r.coord(), buffer(r.byte()));
                break;
            case 16:
                putimage(r.coord(), r.coord(), buffer(r.byte()), r.i16());
                break;
            case 17: {
                // Scribble over a block, so that putimage meets hostile headers too.
                void* b = buffer(r.byte());
                if (b != nullptr && b != foreign) {
                    const std::uint32_t n = static_cast<std::uint32_t>(plat::heap_block_size(b));
                    // One byte fills all four, so 0x7F makes both 16-bit halves 0x7F7F. Smaller
                    // blocks are left alone, as the fill itself must stay inside the block.
                    if (n >= 4) std::memset(b, r.byte(), 4);
                }
                break;
            }
            case 18:
                if (!blocks.empty()) {
                    const std::size_t k = r.byte() % blocks.size();
                    farfree(blocks[k]);
                    // A freed block leaves the list at once, or buffer() could hand it out again
                    // and the final loop would free it twice.
                    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(k));
                }
                break;
            case 19:
                farfree(foreign);
                break;  // not ours: ignored
        }
    }
    // Blocks still held are freed here, so they do not pile up from one input to the next.
    for (void* b : blocks) farfree(b);
    check_pages();
    return 0;
}
