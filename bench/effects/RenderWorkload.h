// The frame-rendering load shared by the benchmark and the callgrind driver.
#pragma once

struct RenderWorkload {
    bool realPictures;  // the built-in pictures were decoded and used
    int fontLit;        // non-zero pixels of FontImage
    int logoLit;        // non-zero pixels of LogoImage
};

// Points FrameBuffer at static memory, fills the sine table, scatters the
// stars and fills the two pictures: the built-in ones when they are linked
// in and hold a picture, else synthetic ones of similar coverage.
RenderWorkload SetUpRenderWorkload();
