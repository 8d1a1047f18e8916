#pragma once
// Everything the show draws with, loaded once before the first frame as plain data: the two
// program-wide meshes, the outline font's glyphs and fourteen JPEG pictures, in a fixed order. No
// GL: each renderer makes its own GL objects from these (render/Renderer.h); the GL 1.1 renderers
// compile the glyphs into the font's display lists (outlineFont), the others keep them as built.
//
// A picture whose file failed to load stays empty (null): its failure was reported by the loader,
// and every draw that would use it is skipped.
#include <memory>
#include <vector>

#include "assets/Image.h"
#include "assets/Object3D.h"
#include "assets/OutlineFont.h"
#include "assets/OutlineGlyphs.h"
#include "content/FramePlan.h"

namespace content {

// Program-wide objects; they outlive the content.
extern assets::Object3D ballObject;       // "data\ballo.ob3", drawn by the core scene
extern assets::Object3D invsphereObject;  // "data\invsphere.ob3", drawn by the star sphere scene
extern std::unique_ptr<assets::OutlineFont> outlineFont;  // "arial", extrusion 0.25; not drawn

class DemoContent {
public:
    // Loads the meshes (without display lists), builds the outline font's glyphs ("arial",
    // extrusion 0.25) and loads every picture. A file that cannot be loaded
    // is reported (once, by its loader) and loading goes on. Needs no GL context.
    DemoContent();
    DemoContent(const DemoContent&) = delete;
    DemoContent& operator=(const DemoContent&) = delete;

    using ImagePtr = std::unique_ptr<assets::Image>;

    // The picture a plan names; null when it failed to load.
    const assets::Image* image(ImageId id) const;

    std::vector<assets::OutlineGlyph> outlineGlyphs;  // not drawn

    // Declaration order is the show's field order (its textures are made in this order).
    ImagePtr valo2cImage;    // loaded, not drawn
    ImagePtr darkpartImage;  // loaded, not drawn
    ImagePtr valo2cImage2;   // a second decoding of the same file; not drawn
    ImagePtr fireImage;      // not drawn
    ImagePtr fire2d2bImage;
    ImagePtr firetwirlImage;
    ImagePtr darkpartImage2;
    ImagePtr logoImage;
    ImagePtr partiImage;
    ImagePtr starsImage;
    ImagePtr valo4Image;
    ImagePtr blueshiftImage;
    ImagePtr rotiImage;
    ImagePtr creditsImage;
};

}  // namespace content
