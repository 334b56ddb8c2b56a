// The frame-rendering load shared by the benchmark and the callgrind driver.
#pragma once

#include "effects/Scene.h"

struct RenderWorkload {
    bool realPictures;  // the built-in pictures were decoded and used
    int fontLit;        // non-zero pixels of FontImage
    int logoLit;        // non-zero pixels of LogoImage
};

// Points the scene's FrameBuffer at static memory, fills its sine table,
// scatters its stars and fills its two pictures: the built-in ones when they
// are linked in and hold a picture, else synthetic ones of similar coverage.
RenderWorkload SetUpRenderWorkload(Scene* scene);
