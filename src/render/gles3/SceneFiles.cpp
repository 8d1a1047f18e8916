/*
 * Loads the two meshes and every picture into members, gathering each failed path into one
 * message. It then lends them out as a SceneResources of raw pointers into those members.
 */
#include "render/gles3/SceneFiles.h"

#include "assets/JpegLoader.h"

namespace render::gles3 {

namespace {

// The file of each picture, by content::ImageId.
constexpr const char* kPictureFiles[kImageCount] = {
    "data\\fire2d2b.jpg", "data\\firetwirlb2.jpg", "data\\darkpart.jpg", "data\\vorthlogo2b.jpg",
    "data\\parti1.jpg",   "data\\stars4.jpg",      "data\\valo4.jpg",    "data\\blueshift.jpg",
    "data\\roti_2.jpg",   "data\\vorthcredits.jpg"};

}  // namespace

bool SceneFiles::load(std::string* error) {
    std::string failed;
    // Failed paths are joined with commas, so two failures read "cannot load data\ballo.ob3,
    // data\parti1.jpg".
    auto fail = [&](const std::string& path) { failed += (failed.empty() ? "" : ", ") + path; };
    if (!ball_.loadGeometry("data\\ballo.ob3")) fail("data\\ballo.ob3");
    if (!starSphere_.loadGeometry("data\\invsphere.ob3")) fail("data\\invsphere.ob3");
    for (int i = 0; i < kImageCount; ++i) {
        Picture& p = pictures_[i];
        if (!assets::decodeJpegFile(kPictureFiles[i], p.width, p.height, p.pixels)) fail(kPictureFiles[i]);
    }
    if (!failed.empty() && error) *error = "cannot load " + failed;
    return failed.empty();
}

SceneResources SceneFiles::resources() const {
    SceneResources r;
    // Every picture is handed over as 3 bytes a texel, pointing into pictures_, so the views last
    // only while this object lives.
    for (int i = 0; i < kImageCount; ++i) r.images[i] = {pictures_[i].pixels.get(), pictures_[i].width, pictures_[i].height, 3};
    // A mesh that did not load is passed as null, not as an empty object.
    r.starSphere = starSphere_.loaded ? &starSphere_ : nullptr;
    r.ball = ball_.loaded ? &ball_ : nullptr;
    return r;
}

}  // namespace render::gles3
