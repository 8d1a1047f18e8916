#pragma once
// The shader renderer's resources read straight from the show's files (the pictures from data/,
// the meshes from data/ or the archive), for as long as the content does not hand them over as
// plain data itself. Needs no GL context.
#include <array>
#include <memory>
#include <string>

#include "assets/Object3D.h"
#include "render/gles3/Gles3Renderer.h"

namespace render::gles3 {

class SceneFiles {
public:
    // Loads every picture the plan draws and both meshes from the working directory. False, with
    // the files that failed in *error, when one does not load (the rest are loaded anyway).
    bool load(std::string* error);
    // What the renderer is made from; valid while this lives.
    SceneResources resources() const;

private:
    struct Picture {
        std::unique_ptr<unsigned char[]> pixels;
        int width = 0, height = 0;
    };
    std::array<Picture, kImageCount> pictures_;
    assets::Object3D starSphere_, ball_;
};

}  // namespace render::gles3
