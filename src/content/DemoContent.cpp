/*
 * Loads every picture, mesh and glyph the show needs in one pass when the content is constructed,
 * keeping each picture behind its own owning pointer. The two meshes are filled into the
 * namespace-level objects declared here, not into the content itself. image then hands out a
 * borrowed pointer by id, so a caller must not keep it past the content's lifetime.
 */
#include "content/DemoContent.h"

#include "assets/JpegLoader.h"

namespace content {

assets::Object3D ballObject;
assets::Object3D invsphereObject;
std::unique_ptr<assets::OutlineFont> outlineFont;

DemoContent::DemoContent() {
    // These are namespace-level objects, so building a second DemoContent loads into the same two
    // meshes again.
    ballObject.loadWithoutList("data\\ballo.ob3");
    invsphereObject.loadWithoutList("data\\invsphere.ob3");
    outlineGlyphs = assets::buildOutlineGlyphs("arial", 0.25f);

    // A file named twice is decoded twice.
    valo2cImage = assets::loadJpegImage("data\\valo2c.jpg");
    darkpartImage = assets::loadJpegImage("data\\darkpart.jpg");
    valo2cImage2 = assets::loadJpegImage("data\\valo2c.jpg");
    fireImage = assets::loadJpegImage("data\\fire.jpg");
    fire2d2bImage = assets::loadJpegImage("data\\fire2d2b.jpg");
    firetwirlImage = assets::loadJpegImage("data\\firetwirlb2.jpg");
    darkpartImage2 = assets::loadJpegImage("data\\darkpart.jpg");
    logoImage = assets::loadJpegImage("data\\vorthlogo2b.jpg");
    partiImage = assets::loadJpegImage("data\\parti1.jpg");
    starsImage = assets::loadJpegImage("data\\stars4.jpg");
    valo4Image = assets::loadJpegImage("data\\valo4.jpg");
    blueshiftImage = assets::loadJpegImage("data\\blueshift.jpg");
    rotiImage = assets::loadJpegImage("data\\roti_2.jpg");
    creditsImage = assets::loadJpegImage("data\\vorthcredits.jpg");
}

// Returns a non-owning pointer: null both when that picture failed to load and when the id matches
// none of the cases below.
const assets::Image* DemoContent::image(ImageId id) const {
    switch (id) {
    case ImageId::Fire2d2b: return fire2d2bImage.get();
    case ImageId::Firetwirl: return firetwirlImage.get();
    case ImageId::Darkpart2: return darkpartImage2.get();
    case ImageId::Logo: return logoImage.get();
    case ImageId::Parti: return partiImage.get();
    case ImageId::Stars: return starsImage.get();
    case ImageId::Valo4: return valo4Image.get();
    case ImageId::Blueshift: return blueshiftImage.get();
    case ImageId::Roti: return rotiImage.get();
    case ImageId::Credits: return creditsImage.get();
    }
    return nullptr;
}

}  // namespace content
