#pragma once

// What a benchmark draws into, as a headless run draws: an off-screen ARGB surface, SDL's
// software renderer over it and the program's renderer on that; the last frame as a PNG.
#include "platform/display/ImageFile.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace bench {

class SoftwareTarget {
public:
    struct Options {
        int width = 1080;
        int height = 1920;
        platform::Renderer::Paths paths = platform::Renderer::Paths::Copies;
        // Translucent fills and turned pictures blended straight into the surface's pixels, as
        // the headless program draws; off, SDL draws them.
        bool drawIntoSurface = true;
    };

    // `program` names the benchmark in its messages.
    SoftwareTarget(std::string program, const Options& options)
        : program_(std::move(program))
        , surface_(
              SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ARGB8888))
        , sdl_(surface_ ? SDL_CreateSoftwareRenderer(surface_.get()) : nullptr) {
        if (!sdl_) {
            error_ = std::string("no software renderer: ") + SDL_GetError();
            std::fprintf(stderr, "%s: %s\n", program_.c_str(), error_.c_str());
            return;
        }
        renderer_ = std::make_unique<platform::Renderer>(sdl_.get(), options.paths);
        if (options.drawIntoSurface) {
            renderer_->setSoftwareSurface(surface_.get());
        }
    }

    // False (with the reason written) when SDL could not make the surface or its renderer.
    [[nodiscard]] bool ready() const { return renderer_ != nullptr; }
    [[nodiscard]] const std::string& error() const { return error_; }

    // One frame: the stage drawn and presented.
    void draw(platform::Stage& stage) {
        renderer_->render(stage);
        SDL_RenderPresent(sdl_.get());
    }

    [[nodiscard]] platform::Renderer& renderer() { return *renderer_; }

    // The surface as it stands, opaque, as a PNG at `path`; a failure is written, not fatal.
    void savePng(const std::string& path) const {
        const platform::PixelImage shot =
            platform::ImageFile::fromSurface(surface_.get(), platform::ImageFile::SurfaceAlpha::Opaque);
        if (!platform::ImageFile::savePng(shot, path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program_.c_str(), path.c_str());
        }
    }

private:
    std::string program_;
    std::string error_;
    platform::SurfacePtr surface_;
    platform::RendererPtr sdl_;
    std::unique_ptr<platform::Renderer> renderer_;
};

} // namespace bench
