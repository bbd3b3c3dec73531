/*
 * Checks what gets painted by rendering small stages to pixel images and reading single pixels
 * back, with tolerances where blending or JPEG compression rounds. Most tests add Bitmap children
 * to a Stage and take a Snapshot; one drives a Renderer on a software SDL surface to count uploads
 * and draw calls. Coordinates are in design units, 768 by 1024 across the whole stage, so the
 * stage's pixel size sets the scale. Tests that need files write them to the temporary directory
 * under names holding the process id, so that parallel runs do not collide.
 */
#include "platform/display/Renderer.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Snapshot.hpp"
#include "platform/display/Stage.hpp"

#include "TestPictures.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

TEST(Renderer, ComposesAlphaOfNestedContainers) {
    auto stage = std::make_shared<Stage>();
    stage->resize(100, 100);
    stage->setBackgroundColor(0xFFFFFF);
    auto faded = stage->addChild(std::make_shared<Container>());
    faded->setAlpha(0.5);
    auto inner = faded->addChild(std::make_shared<Container>());
    inner->setAlpha(0.5);
    // The picture covers the full 768 by 1024 design area, so pixel (50, 50) of the 100 by 100
    // stage lies inside it. The two container alphas multiply: 0.5 * 0.5 = 0.25, which leaves 255
    // * 0.75 = 191 of the white background.
    auto pic = inner->addChild(std::make_shared<Bitmap>(solidImage(768, 1024, 0x000000)));
    const PixelImage img = Snapshot::ofStage(*stage);
    const Rgba p = pixelAt(img, 50, 50);
    // 25 % black over white
    EXPECT_NEAR(p.r, 191, 2);
    EXPECT_NEAR(p.g, 191, 2);
    EXPECT_NEAR(p.b, 191, 2);
    // Hiding the outer container must hide the whole subtree, so the plain white background shows
    // again.
    faded->setVisible(false);
    EXPECT_EQ(pixelAt(Snapshot::ofStage(*stage), 50, 50).r, 255);
}

TEST(Renderer, TranslucentPicturesBlendAsPremultiplied) {
    auto stage = std::make_shared<Stage>();
    stage->resize(768, 1024);
    stage->setBackgroundColor(0x000000);
    // 50 % opaque white, premultiplied (128,128,128,128): over black it must be grey 128, not 64.
    stage->addChild(std::make_shared<Bitmap>(solidImage(100, 100, 0xFFFFFF, 128)));
    const Rgba p = pixelAt(Snapshot::ofStage(*stage), 50, 50);
    EXPECT_NEAR(p.r, 128, 2);
    // The opaque background fills in the alpha that the picture lacks, so the result is fully
    // opaque: 128 + 255 * 127 / 255 = 255.
    EXPECT_EQ(p.a, 255);
}

TEST(Renderer, DrawingOrderIsChildOrder) {
    auto stage = std::make_shared<Stage>();
    // Both squares have the same size and position, so the one painted last hides the other
    // completely and a single pixel tells the order.
    auto red = stage->addChild(std::make_shared<Bitmap>(solidImage(50, 50, 0xFF0000)));
    auto blue = stage->addChild(std::make_shared<Bitmap>(solidImage(50, 50, 0x0000FF)));
    EXPECT_EQ(pixelAt(Snapshot::ofStage(*stage), 25, 25).b, 255);
    // Index 0 is painted first. Moving blue there leaves red as the last child and therefore on
    // top.
    stage->setChildIndex(blue, 0);
    EXPECT_EQ(pixelAt(Snapshot::ofStage(*stage), 25, 25).r, 255);
}

TEST(Renderer, UploadsATextureOncePerPictureVersion) {
    // The software renderer draws into this surface without owning it. Locals are destroyed in
    // reverse order, so the surface must be declared before the SDL renderer, and that one before
    // the Renderer using it.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sw(SDL_CreateSoftwareRenderer(surface.get()));
    // Batching is what accelerated renderers get: ask for geometry on the software one.
    Renderer renderer(sw.get(), Renderer::Paths::Geometry);
    auto stage = std::make_shared<Stage>();
    stage->resize(200, 200);
    auto picture = std::make_shared<Picture>(solidImage(10, 10, 0xFF0000));
    for (int i = 0; i < 5; ++i) {
        // All five bitmaps share one Picture, which is what allows one texture and one batch. In
        // design units y = 900 is 900 * 200 / 1024 = 175 pixels down, still on the 200 pixel
        // stage.
        stage->addChild(std::make_shared<Bitmap>(picture))->setPosition(i * 20.0, 900.0);
    }
    renderer.render(*stage);
    renderer.render(*stage);
    // Uploads add up over the renderer's life, while draw calls and quads count the last frame
    // alone: after two frames they are 1 and 5, not 2 and 10.
    EXPECT_EQ(renderer.textureUploads(), 1u);
    EXPECT_EQ(renderer.drawCalls(), 1u); // one texture, one batch
    EXPECT_EQ(renderer.quadsDrawn(), 5u);
    // The new pixels go into the same Picture object, so the bitmaps need no change. The renderer
    // has to notice the new content itself and upload a second time.
    picture->replace(solidImage(10, 10, 0x00FF00), 10, 10, 1.0);
    renderer.render(*stage);
    EXPECT_EQ(renderer.textureUploads(), 2u);
}

TEST(Renderer, SvgArtIsRasterisedOncePerDisplayScale) {
    const auto dir = std::filesystem::temp_directory_path() / ("kr-lib-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the SVG is completely on
    // disk before the library looks for it.
    std::ofstream(dir / "test.solid.Square.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' "
           "fill='#00FF00'/></svg>";
    PictureLibrary library(dir);
    auto a = std::make_shared<Bitmap>(library, "test.solid.Square");
    auto b = std::make_shared<Bitmap>(library, "test.solid.Square");
    // Asking for the same name twice must give the same picture object; the rasterization counts
    // below rely on this sharing.
    EXPECT_EQ(a->pictureData(), b->pictureData());
    EXPECT_EQ(a->width(), 40);
    EXPECT_EQ(a->height(), 20);
    auto stage = std::make_shared<Stage>();
    stage->addChild(a);
    stage->addChild(b)->setX(100);
    (void)Snapshot::ofStage(*stage);
    (void)Snapshot::ofStage(*stage);
    EXPECT_EQ(a->pictureData()->rasterizations(), 1);
    // Twice the design size in both directions, so the art is needed at scale 2 and is rasterised
    // again: 40 units become 80 pixels.
    stage->resize(1536, 2048);
    const PixelImage big = Snapshot::ofStage(*stage);
    EXPECT_EQ(a->pictureData()->rasterizations(), 2);
    EXPECT_EQ(a->pictureData()->pixels().width, 80);
    // At scale 2 the first square covers pixels 0 to 79 by 0 to 39, so (78, 38) sits just inside
    // its far corner.
    EXPECT_EQ(pixelAt(big, 78, 38).g, 255);
    // A name that would lead out of the library directory is refused with the same exception type
    // as a name that has no file.
    EXPECT_THROW((void)library.picture("../escape"), std::runtime_error);
    EXPECT_THROW((void)library.picture("test.solid.Missing"), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST(ImageFile, PngRoundTripKeepsPixels) {
    const PixelImage img = solidImage(8, 4, 0x336699, 255);
    const auto path =
        (std::filesystem::temp_directory_path() / ("kr-img-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(ImageFile::savePng(img, path));
    const auto back = ImageFile::load(path);
    ASSERT_TRUE(back);
    // PNG is lossless, so the bytes must match exactly. The JPEG below is lossy and is held to a
    // tolerance on one channel.
    EXPECT_EQ(back->rgba, img.rgba);
    const auto jpg = path + ".jpg";
    ASSERT_TRUE(ImageFile::saveJpeg(img, jpg, 80));
    const auto fromJpg = ImageFile::load(jpg);
    ASSERT_TRUE(fromJpg);
    EXPECT_NEAR(pixelAt(*fromJpg, 3, 2).b, 0x99, 8);
    std::filesystem::remove(path);
    std::filesystem::remove(jpg);
}

} // namespace

namespace {

TEST(Renderer, VectorArtIsSmoothAtEitherQualityAndRasterisedOnce) {
    const auto dir = std::filesystem::temp_directory_path() / ("kr-aa-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "test.shape.Disc.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
           "<circle cx='32' cy='32' r='27.3' fill='#FF0000'/></svg>";
    PictureLibrary library(dir);
    auto disc = std::make_shared<Bitmap>(library, "test.shape.Disc");
    // Counts partly transparent pixels. Alpha is the fourth byte of each RGBA pixel, hence the
    // start at 3 and the step of 4. Such pixels appear along a smoothed edge; a hard edge would
    // give 0.
    auto partial = [](const PixelImage& img) {
        int n = 0;
        for (std::size_t i = 3; i < img.rgba.size(); i += 4) {
            n += img.rgba[i] != 0 && img.rgba[i] != 255;
        }
        return n;
    };
    const PixelImage high = disc->picture(1.0, StageQuality::High)->pixels();
    EXPECT_GT(partial(high), 20);
    // The low setting only filters textures by the nearest pixel; the art keeps its smooth edge.
    const PixelImage low = disc->picture(1.0, StageQuality::Low)->pixels();
    EXPECT_GT(partial(low), 20);
    EXPECT_EQ(pixelAt(low, 32, 32).r, 255);
    EXPECT_EQ(pixelAt(low, 1, 1).a, 0);
    // Both qualities asked for scale 1.0, so they must share one rasterization.
    EXPECT_EQ(disc->pictureData()->rasterizations(), 1);
    std::filesystem::remove_all(dir);
}

TEST(Snapshot, DrawsAnObjectThroughAMatrixOverABackground) {
    auto holder = std::make_shared<Container>();
    holder->setPosition(500, 500); // its own transform is left out
    holder->addChild(std::make_shared<Bitmap>(solidImage(10, 10, 0x0000FF)))->setPosition(0, 0);
    // The translation puts the 10 by 10 picture at x 5 to 14 and y 30 to 39. Had the holder's own
    // position of (500, 500) counted, nothing would land in the 40 by 60 image.
    const PixelImage img = Snapshot::draw(*holder, 40, 60, Affine::translation(5, 30), 0x00FF00);
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 60);
    EXPECT_EQ(pixelAt(img, 2, 2).g, 255);   // background
    EXPECT_EQ(pixelAt(img, 10, 35).b, 255); // the picture moved by the matrix
    EXPECT_EQ(pixelAt(img, 10, 35).a, 255);
    EXPECT_EQ(pixelAt(img, 10, 45).g, 255);
}

} // namespace
