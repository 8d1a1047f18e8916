/*
 * Reads the rendered back buffer into memory and turns it into top-down RGB rows. readFrame does
 * this in one blocking call. PipelinedReader alternates between two pixel pack buffers: start
 * queues the current frame's read into one buffer and hands back the frame queued on the call
 * before, so the copy of one frame overlaps the drawing of the next, and take collects the last
 * one. When pack buffers or their entry points are unavailable, the same calls read directly into
 * a vector instead.
 */
#include "FrameReadback.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "render/GlCapabilities.h"

namespace capture {

RgbImage readFrame(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    // RGBA: the one format every GL reads, OpenGL ES included.
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    // Waits for all queued drawing to finish, so the read sees the whole frame.
    glFinish();
    // Alignment 1 and row length 0 give tightly packed rows of width * 4 bytes, matching the index
    // arithmetic below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // GL returns rows bottom up, so output row y takes source row height - 1 - y; with height
        // 480, row 0 comes from row 479.
        const uint8_t* in = &bottomUp[static_cast<size_t>(height - 1 - y) * width * 4];
        uint8_t* out = &image.pixels[static_cast<size_t>(y) * width * 3];
        // Keeps the first three bytes of each pixel (R, G, B) and drops alpha.
        for (int x = 0; x < width; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
    }
    return image;
}

RgbImage bgraBottomUpToRgb(const uint8_t* bgra, int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    bgraBottomUpToRgb(bgra, width, height, image.pixels.data());
    return image;
}

void bgraBottomUpToRgb(const uint8_t* bgra, int width, int height, uint8_t* rgb) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bgra + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t* out = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            // Source order is B, G, R, A, so bytes 2, 1 and 0 become R, G and B.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

namespace {
// GL 1.5, ES 3.0 or the extension: pixel pack buffers.
bool glHasPixelBuffers() {
    const render::GlCapabilities gl = render::GlCapabilities::ofCurrentContext();
    // ES contexts need 3.0 and desktop contexts need 1.5; otherwise the ARB extension is enough.
    return gl.version.atLeast(gl.version.es ? 3 : 1, gl.version.es ? 0 : 5) ||
           gl.hasExtension("GL_ARB_pixel_buffer_object");
}
}  // namespace

PipelinedReader::PipelinedReader(int width, int height, const ProcAddress& procAddress)
    : width_(width), height_(height), bytes_(static_cast<size_t>(width) * height * 4) {
    if (!procAddress || !glHasPixelBuffers()) return;
    // The core names, else the extension's (the same entry points).
    auto find = [&procAddress](auto* entry, const char* name) {
        void* address = procAddress(name);
        // For example, glGenBuffers falls back to glGenBuffersARB.
        if (!address) address = procAddress((std::string(name) + "ARB").c_str());
        *entry = reinterpret_cast<std::remove_pointer_t<decltype(entry)>>(address);
        return address != nullptr;
    };
    // If any entry point is missing, this returns before any buffer is made.
    if (!find(&genBuffers_, "glGenBuffers") || !find(&deleteBuffers_, "glDeleteBuffers") ||
        !find(&bindBuffer_, "glBindBuffer") || !find(&bufferData_, "glBufferData") ||
        !find(&mapBuffer_, "glMapBuffer") || !find(&unmapBuffer_, "glUnmapBuffer") ||
        !find(&getBufferSubData_, "glGetBufferSubData"))
        return;
    genBuffers_(2, buffers_);
    for (GLuint buffer : buffers_) {
        bindBuffer_(GL_PIXEL_PACK_BUFFER, buffer);
        // Each buffer reserves one full BGRA frame; a null pointer only allocates the storage.
        bufferData_(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes_), nullptr, GL_STREAM_READ);
    }
    // Unbinding makes later direct reads write to client memory rather than into a buffer.
    bindBuffer_(GL_PIXEL_PACK_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {  // out of memory: read directly
        deleteBuffers_(2, buffers_);
        buffers_[0] = buffers_[1] = 0;
    }
}

PipelinedReader::~PipelinedReader() {
    if (pipelined()) deleteBuffers_(2, buffers_);
}

void PipelinedReader::readInto(uint8_t* target) const {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, target);
}

bool PipelinedReader::start(std::vector<uint8_t>* previous) {
    if (!pipelined()) {
        // The direct path returns the previous frame first, then reads the current one
        // synchronously and marks it pending.
        const bool had = take(previous);
        direct_.resize(bytes_);
        readInto(direct_.data());
        pending_ = 0;
        return had;
    }
    bindBuffer_(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
    readInto(nullptr);  // offset 0 into the bound buffer: the GL copies without waiting for us
    bindBuffer_(GL_PIXEL_PACK_BUFFER, 0);
    // Taking the older buffer after queueing the new read lets its mapping overlap the new copy.
    const bool had = take(previous);
    pending_ = next_;
    next_ ^= 1;
    return had;
}

bool PipelinedReader::take(std::vector<uint8_t>* frame) {
    // pending_ is -1 when no frame awaits, as after a take.
    if (pending_ < 0) return false;
    const int buffer = pending_;
    pending_ = -1;
    if (!pipelined()) {
        // The swap hands over the bytes and keeps the caller's old vector, which start resizes
        // before reusing it.
        frame->swap(direct_);
        return true;
    }
    frame->resize(bytes_);
    bindBuffer_(GL_PIXEL_PACK_BUFFER, buffers_[buffer]);
    // Mapping waits for the GL's copy into this buffer to finish.
    const void* mapped = mapBuffer_(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (mapped) {
        std::memcpy(frame->data(), mapped, bytes_);
        unmapBuffer_(GL_PIXEL_PACK_BUFFER);
    } else {  // a map refused (out of memory): the bytes copied out instead
        getBufferSubData_(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes_), frame->data());
    }
    bindBuffer_(GL_PIXEL_PACK_BUFFER, 0);
    return true;
}

}  // namespace capture
