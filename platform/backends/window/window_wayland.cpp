/*
 * Puts a software-drawn picture on SDL's Wayland surface through shared memory.
 * WaylandPicture::attach borrows the display and surface from SDL and makes a ShmPicture; the
 * caller draws into canvas() and then calls show(). That picks a buffer the compositor does not
 * hold, copies in the rectangles it missed and the new ones, and commits it. The compositor's
 * release events make buffers free again, and are handled only while show() runs. The remaining
 * functions ask about the connection itself and need no picture.
 */
#include "platform/backends/window/window_wayland.h"

#include <SDL2/SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat::window {
namespace {

// One buffer the compositor reads from: busy from its commit until the compositor releases
// it; what changed in the canvas since it was last filled is copied in before it is used.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = MAP_FAILED;
    std::size_t size = 0;
    int w = 0, h = 0, stride = 0;
    bool busy = false;
    bool whole_stale = true;
    std::vector<SDL_Rect> stale;
};

class ShmPicture final : public WaylandPicture {
  public:
    ShmPicture(wl_display* display, wl_surface* surface) : display_(display), surface_(surface) {
        // Our objects' events go to a queue of our own, so that SDL's dispatching of its own
        // queue never runs our handlers at a moment we do not expect, nor ours SDL's.
        buffers_.reserve(kMaxBuffers);
        queue_ = wl_display_create_queue(display_);
        // The wrapper carries the queue to the registry without moving SDL's display, and objects
        // made through the registry inherit it. Set only after the registry exists, the queue
        // could miss its first events.
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
        registry_ = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        static const wl_registry_listener listener{&ShmPicture::global,
                                                   [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        // Waits until the globals have been announced, which ready() depends on.
        wl_display_roundtrip_queue(display_, queue_);
    }
    // The proxies go before the queue they belong to. The display and surface are SDL's and stay.
    ~ShmPicture() override {
        for (Buffer& b : buffers_) drop(b);
        if (canvas_) SDL_FreeSurface(canvas_);
        if (shm_) wl_shm_destroy(shm_);
        if (registry_) wl_registry_destroy(registry_);
        wl_display_flush(display_);
        if (queue_) wl_event_queue_destroy(queue_);
    }
    bool ready() const { return shm_ != nullptr; }

    SDL_Surface* canvas(int w, int h) override {
        if (canvas_ && canvas_->w == w && canvas_->h == h) return canvas_;
        // The old surface dies here, so a pointer from an earlier call is invalid after a size
        // change.
        if (canvas_) SDL_FreeSurface(canvas_);
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
        return canvas_;
    }

    void show(const SDL_Rect* rects, int n, bool whole) override {
        if (canvas_ == nullptr) return;
        // Takes in releases already read from the socket, without blocking, so that free_buffer
        // sees them.
        wl_display_dispatch_queue_pending(display_, queue_);
        Buffer* b = free_buffer();
        if (b == nullptr) return;
        if (b->w != canvas_->w || b->h != canvas_->h) {
            drop(*b);
            if (!make(*b, canvas_->w, canvas_->h)) return;
        }
        // The others miss this picture's changes; this one catches up on what it missed.
        for (Buffer& o : buffers_) {
            if (&o == b) continue;
            if (whole)
                o.whole_stale = true;
            else
                o.stale.insert(o.stale.end(), rects, rects + n);
        }
        if (whole || b->whole_stale) {
            copy(*b, SDL_Rect{0, 0, b->w, b->h});
        } else {
            for (const SDL_Rect& r : b->stale) copy(*b, r);
            for (int i = 0; i < n; ++i) copy(*b, rects[i]);
        }
        b->stale.clear();
        b->whole_stale = false;
        wl_surface_attach(surface_, b->buffer, 0, 0);
        // wl_surface_damage_buffer exists from version 4 on; on older surfaces, as for a whole
        // picture, everything is damaged.
        if (whole || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) < 4) {
            wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
        } else {
            for (int i = 0; i < n; ++i)
                wl_surface_damage_buffer(surface_, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
        }
        wl_surface_commit(surface_);
        // Nothing dispatches our queue between the commit and this line, so a quick release cannot
        // be overwritten.
        b->busy = true;
        // Without the flush the requests could wait in the client's own buffer.
        wl_display_flush(display_);
    }

  private:
    static constexpr int kMaxBuffers = 3;

    static void global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t) {
        auto* me = static_cast<ShmPicture*>(self);
        if (me->shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
            me->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }

    // A buffer the compositor does not hold: one it released, else a new one (up to three),
    // else the first one it releases.
    Buffer* free_buffer() {
        // Each round trip gives releases a chance to arrive. After 100 of them the picture is
        // given up, so buffers that are never released do not keep this looping.
        for (int tries = 0; tries < 100; ++tries) {
            for (Buffer& b : buffers_)
                if (!b.busy) return &b;
            if (buffers_.size() < kMaxBuffers) {
                buffers_.emplace_back();  // filled whole at its first use
                return &buffers_.back();
            }
            if (wl_display_roundtrip_queue(display_, queue_) < 0) return nullptr;
        }
        return nullptr;
    }

    bool make(Buffer& b, int w, int h) {
        b.w = w;
        b.h = h;
        b.stride = w * 4;
        b.size = static_cast<std::size_t>(b.stride) * h;
        const int fd = memfd_create("whirlbeak-picture", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, static_cast<off_t>(b.size)) != 0) {
            close(fd);
            return false;
        }
        // Shared, so that the compositor's mapping sees what copy() writes.
        b.data = mmap(nullptr, b.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (b.data == MAP_FAILED) {
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b.size));
        b.buffer = wl_shm_pool_create_buffer(pool, 0, w, h, b.stride, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive, and the descriptor has been duplicated for
        // sending, so neither is needed here any longer.
        wl_shm_pool_destroy(pool);
        close(fd);
        static const wl_buffer_listener listener{
            [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};
        b.busy = false;
        b.whole_stale = true;
        b.stale.clear();
        // The handler gets b's address: a Buffer must not move while its wl_buffer exists.
        wl_buffer_add_listener(b.buffer, &listener, &b);
        return true;
    }

    static void drop(Buffer& b) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        if (b.data != MAP_FAILED) munmap(b.data, b.size);
        b = Buffer{};
    }

    void copy(Buffer& b, const SDL_Rect& r) const {
        // Stale rectangles may date from another canvas size, so each is cut to the buffer.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, b.w), y1 = std::min(r.y + r.h, b.h);
        if (x0 >= x1 || y0 >= y1) return;
        const auto* src = static_cast<const std::uint8_t*>(canvas_->pixels);
        auto* dst = static_cast<std::uint8_t*>(b.data);
        const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
        for (int y = y0; y < y1; ++y)
            std::memcpy(dst + static_cast<std::size_t>(y) * b.stride + x0 * 4,
                        src + static_cast<std::size_t>(y) * canvas_->pitch + x0 * 4, bytes);
    }

    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    // Reserved at its largest: the release handlers hold the buffers' addresses.
    std::vector<Buffer> buffers_;
    SDL_Surface* canvas_ = nullptr;
};

// The window's Wayland connection and surface, or false when its display is not Wayland's.
bool wayland_of(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL_GetWindowWMInfo needs the version filled in first. The wl part of its union means
    // something only once the subsystem is known to be Wayland.
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
           info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr &&
           info.info.wl.surface != nullptr;
}

}  // namespace

bool wayland_has_seat() {
    // A connection of its own, closed again before returning, so no SDL window is needed.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return true;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener{
        [](void* seat, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0)
                *static_cast<bool*>(seat) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &seat);
    // The globals' events come before the round trip's answer, so seat is settled when it returns.
    // The handler writes to this local only during that call.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // False takes an answer that names no seat; a failed round trip counts as true, as a failed
    // connection does.
    return seat || !answered;
}

bool wayland_display_broken(SDL_Window* window) {
    SDL_SysWMinfo info;
    return wayland_of(window, info) && wl_display_get_error(info.info.wl.display) != 0;
}

std::unique_ptr<WaylandPicture> WaylandPicture::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!wayland_of(window, info)) return nullptr;
    auto picture = std::make_unique<ShmPicture>(info.info.wl.display, info.info.wl.surface);
    if (!picture->ready()) return nullptr;
    return picture;
}

}  // namespace plat::window
