/*
 * Runs a song tile from building through press, fill and note playing to reuse. init() and then
 * initWithLength() create the parts, reset() clears the play state, and populateWithData()
 * attaches the notes and picks the drawing. One tick is one row, or two half-row parts. While a
 * long tile is held, update() fills its parts from the bottom and advances currentTick, and
 * checkNextTickToPlay() sounds notes up to that tick once their row reaches the guideline.
 * fillingTile points into the tile's own part records, so those must not move.
 */
#include "game/play/Tile.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "game/play/PulseCircle.hpp"
#include "game/play/TileGeometry.hpp"
#include "game/play/TileHost.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace keyrush {

namespace {
bool hasNotesAt(const TileData& data, double offset) {
    return !data.getNotesAt(offset).empty();
}
} // namespace

double Tile::half() const {
    // Read from the host at each call, so the tile follows a change of row height; relayout() must
    // therefore run after the host's geometry has changed.
    return host_.geometry().halfTileHeight;
}

Tile::Tile(TileHost& host)
    : host_(host) {
    setMouseEnabled(false);
    setMouseChildren(false);
    background = addChild(std::make_shared<TileGenerator>(half()));
    highlightImage = addChild(std::make_shared<platform::Container>());
    fillBody_ = highlightImage->addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.TileFill"));
    fillBottom_ =
        highlightImage->addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.TileFillBottom"));
    fillTop_ =
        highlightImage->addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.TileFillTop"));
}

// Must run before initWithLength(), which uses the top part's circle. The bottom part gets no
// circle, which is why some code checks for one.
void Tile::init() {
    topTile.circle = addChild(std::make_shared<PulseCircle>());
    topTile.circle->owner = &topTile;
    bottomTile.y = TileGenerator::partY(0, half());
    topTile.y = TileGenerator::partY(1, half());
    topTile.circle->partY = topTile.y;
    reset();
}

void Tile::initWithLength(double length) {
    length_ = length;
    // The bottom and top parts make up one tick and each middle adds half: length 1 gives 0
    // middles, 1.5 gives 1 and 3 gives 4. Rounding absorbs small floating-point errors in the
    // length.
    const int middles = static_cast<int>(std::lround((length - 1.0) * 2.0));
    for (int k = 0; k < middles; ++k) {
        background->appendMiddle();
        TilePartData part;
        part.index = k;
        part.y = TileGenerator::partY(k + 1, half());
        middleTiles.push_back(part);
    }
    // Records are stable from here on: the circles may point at them.
    for (auto& part : middleTiles) {
        part.circle = addChild(std::make_shared<PulseCircle>());
        part.circle->owner = &part;
        part.circle->partY = part.y;
        part.circle->setVisible(false);
    }
    topTile.y = TileGenerator::partY(middles + 1, half());
    topTile.circle->partY = topTile.y;
    topTile.circle->setVisible(false);
    // A one-row tile carries a second drawing with the long look, which populateWithData() shows
    // when a note falls on its second half. Index 1 puts it above the normal drawing and below the
    // fill.
    if (middles == 0) {
        altBackground = addChildAt(std::make_shared<TileGenerator>(half()), 1);
        altBackground->toggleLongVisibility(true);
        altBackground->setVisible(false);
    }
    // Integer division rounds the length up: 1 middle (length 1.5) gives picture 2, 4 middles
    // (length 3) give 3. This matches getScore() for a finished long tile until the picture number
    // reaches its cap.
    scorePicture_ = std::min(MAX_SCORE_PICTURE, 1 + (middles + 1) / 2);
    scoreBox = addChild(
        std::make_shared<platform::Bitmap>("keyrush.display.bmp.score" + std::to_string(scorePicture_)));
    scoreBox->setVisible(false);
    // Circles above the drawings and the overlay.
    for (auto& part : middleTiles) {
        bringCircleToFront(part);
    }
    bringCircleToFront(topTile);
    reset();
}

// Positions are computed again from the new half height, while fill amounts are scaled: at ratio
// 1.2 a fill of 50 becomes 60.
void Tile::relayout(double ratio) {
    const double h = half();
    background->layout(h);
    if (altBackground) {
        altBackground->layout(h);
    }
    bottomTile.y = TileGenerator::partY(0, h);
    for (auto& part : middleTiles) {
        part.y = TileGenerator::partY(part.index + 1, h);
        part.circle->partY = part.y;
        part.circle->setY(part.y - PulseCircle::OFFSET_ABOVE_PART);
    }
    topTile.y = TileGenerator::partY(middleCount() + 1, h);
    topTile.circle->partY = topTile.y;
    topTile.circle->setY(topTile.y - PulseCircle::OFFSET_ABOVE_PART);
    if (fillingTile != nullptr) {
        // Finished parts hold a fixed highlight value, so just the part being filled is scaled.
        fillingTile->highlight *= ratio;
    }
    setOverlayHeight(overlayHeight_ * ratio);
    // Once the score has started to rise, its y belongs to the tween.
    if (scoreBox && !didTweenScore) {
        scoreBox->setY(scoreStartY());
    }
}

void Tile::reset() {
    isSpecial = false;
    isHidden = false;
    // Runs before useAlt_ is cleared, so it hides the parts of the drawing that was last in use.
    // initDisplayStatus() turns parts back on by position.
    toggleVisibility(false);
    setVisible(false);
    currentTick = 0.0;
    nextTickToPlay = 0.0;
    filledParts = 0;
    lane = -1;
    touchID = -1;
    isPressed = false;
    hasBeenPressed = false;
    isDone = false;
    brother.reset();
    fillingTile = nullptr;
    setOverlayHeight(0.0);
    highlightImage->setVisible(false);
    for (auto* part : {&bottomTile, &topTile}) {
        part->init();
        if (part->circle) {
            part->circle->reset();
        }
    }
    for (auto& part : middleTiles) {
        part.init();
        part.circle->reset();
    }
    if (scoreBox) {
        // The tween has to stop before alpha and y are restored, or it would go on moving the
        // picture.
        halcyon::Animations::stop(scoreBox);
        scoreBox->setVisible(false);
        scoreBox->setAlpha(1.0);
        scoreBox->setY(scoreStartY());
    }
    didTweenScore = false;
    useAlt_ = false;
    if (altBackground) {
        altBackground->setVisible(false);
    }
    background->setVisible(true);
    // The overlay above the drawings, the circles above the overlay.
    setChildIndex(highlightImage, numChildren() - 1);
    for (auto& part : middleTiles) {
        bringCircleToFront(part);
    }
    if (topTile.circle) {
        bringCircleToFront(topTile);
    }
}

double Tile::scoreStartY() const {
    const auto bounds = scoreBox ? scoreBox->contentBounds() : platform::Rect{};
    return TileGenerator::partY(middleCount() + 1, half()) - half() - bounds.height;
}

void Tile::populateWithData(const TileData& tileData, int id) {
    // Keeps a pointer, so the tile data must outlive its use here; reset() does not clear it.
    data = &tileData;
    uniqueId = id;
    const double len = tileData.lengthInTicks;
    // Circles mark notes after the first: in a tile of length 3 the middles stand for offsets 0.5
    // to 2.0 and the top for 2.5. Notes at offset 0 belong to the bottom part, which has no
    // circle.
    topTile.circle->isActive = len > 1.0 && hasNotesAt(tileData, len - 0.5);
    for (auto& part : middleTiles) {
        part.circle->isActive = hasNotesAt(tileData, part.index / 2.0 + 0.5);
    }
    // Without parallel tiles, a one-row tile can carry a second note at 0.5. It then shows the
    // alternative drawing and the top circle.
    if (!host_.allowParallelTiles() && len == 1.0) {
        useAlt_ = hasNotesAt(tileData, 0.5);
        topTile.circle->isActive = useAlt_;
        background->setVisible(!useAlt_);
        if (altBackground) {
            altBackground->setVisible(useAlt_);
        }
    }
    topTile.circle->setVisible(topTile.circle->isActive);
    for (auto& part : middleTiles) {
        part.circle->setVisible(part.circle->isActive);
    }
}

double Tile::getHeight() const {
    // With rows of 300 and halves of 150, length 3 gives 300 + 4 * 150 = 900.
    return host_.geometry().tileHeight + middleCount() * half();
}

double Tile::getScore() const {
    if (!isLong()) {
        return 1.0;
    }
    // A finished long tile scores its length rounded up; an unfinished one earns a quarter per
    // filled part. With length 3, two filled parts give 1.5 and completion gives 3.
    if (isDone) {
        return 1.0 + (middleCount() + 1) / 2;
    }
    return 1.0 + filledParts / 4.0;
}

bool Tile::tallScreen() const {
    return halcyon::ViewPort::getInstance().proportion() >= 1.5;
}

void Tile::press(int touch) {
    // -1 means no touch holds the tile; a second finger is ignored until release().
    if (touchID != -1) {
        return;
    }
    isPressed = true;
    hasBeenPressed = true;
    touchID = touch;
    // A one-row tile is filled at once and leaves fillingTile null, so update() returns early for
    // it. A long tile starts empty and is filled by update().
    if (!isLong()) {
        bottomTile.highlight = TileGeometry::ORIGINAL_HALF_TILE_HEIGHT;
        topTile.highlight = TileGeometry::ORIGINAL_HALF_TILE_HEIGHT;
        highlightImage->setVisible(true);
        setOverlayHeight(host_.geometry().tileHeight);
        topTile.circle->pulse(tallScreen());
        bringCircleToFront(topTile);
    } else {
        fillingTile = &bottomTile;
        bottomTile.highlight = 0.0;
    }
}

void Tile::update(double movement) {
    if (!isPressed || isDone || fillingTile == nullptr) {
        return;
    }
    highlightImage->setVisible(true);
    double step = movement;
    while (fillingTile != nullptr && step > 0.0) {
        fillingTile->highlight += step;
        step = 0.0;
        if (fillingTile->highlight >= half()) {
            currentTick += 0.5;
            // Movement beyond the part's end carries into the next one, cut to a whole number.
            // With a half height of 150, a fill of 140 moved by 25 finishes the part and passes on
            // 15. This must be read before shiftTilePart() overwrites the highlight.
            step = std::trunc(fillingTile->highlight - half());
            shiftTilePart(true);
        }
    }
    // When the top part has just been finished, shiftTilePart() has already set the final overlay
    // height.
    if (fillingTile != nullptr) {
        setOverlayHeight(half() * filledParts + fillingTile->highlight);
    }
}

// Parts run bottom, middles, top and are matched by address, so the argument must point at this
// tile's own record. The top part has no successor and gives null.
TilePartData* Tile::partAfter(const TilePartData* part) {
    if (part == &bottomTile) {
        return middleTiles.empty() ? &topTile : &middleTiles.front();
    }
    for (std::size_t k = 0; k < middleTiles.size(); ++k) {
        if (&middleTiles[k] == part) {
            return k + 1 < middleTiles.size() ? &middleTiles[k + 1] : &topTile;
        }
    }
    return nullptr;
}

void Tile::shiftTilePart(bool /*advanceTick*/) {
    if (fillingTile == nullptr) {
        return;
    }
    fillingTile->highlight = TileGeometry::ORIGINAL_HALF_TILE_HEIGHT;
    if (fillingTile == &topTile) {
        // Set before the host is told, so getScore() already returns the full score inside the
        // callback. filledParts is raised after it.
        isDone = true;
        fillingTile = nullptr;
        showScore();
        host_.onLongTileComplete(*this);
        ++filledParts;
        setOverlayHeight(half() * filledParts);
        return;
    }
    fillingTile = partAfter(fillingTile);
    ++filledParts;
    if (fillingTile != nullptr) {
        // partAfter() does not return the bottom part, so there is a circle to pulse here.
        fillingTile->circle->pulse(tallScreen());
        bringCircleToFront(*fillingTile);
        fillingTile->highlight = 0.0;
    }
}

void Tile::adjustTilePartBasedOnTouchPoint(double distance) {
    if (fillingTile == nullptr || distance <= 0.0) {
        return;
    }
    // Fills up to the touch in one go: a distance of 400 with halves of 150 finishes two parts and
    // leaves 100 in the third. A distance past the last part completes the tile.
    const int whole = static_cast<int>(std::floor(distance / half()));
    for (int i = 0; i < whole && fillingTile != nullptr; ++i) {
        shiftTilePart(false);
    }
    if (fillingTile != nullptr) {
        fillingTile->highlight = std::fmod(distance, half());
        setOverlayHeight(half() * filledParts + fillingTile->highlight);
    }
}

void Tile::soundNotesAt(double offset) {
    // Later notes sit higher, and y grows downward: with y 900 and rows of 300, offset 1.5 is at
    // 450.
    const double rowY = y() - offset * host_.geometry().tileHeight;
    for (const Note* note : data->getNotesAt(offset)) {
        host_.onNoteDidPlay(*note, rowY, data->startsAt + offset);
    }
}

// Sounds at most one half-tick step per call. The tile must have been pressed, the fill must have
// reached the step, and the step's row must be at or below the guideline.
void Tile::checkNextTickToPlay() {
    // A tile hidden by a revival was played before the failure: its remaining notes would come out of order.
    if (data != nullptr && !isHidden && (hasBeenPressed || isDone) && currentTick >= nextTickToPlay &&
        nextTickToPlay < data->lengthInTicks &&
        y() - nextTickToPlay * host_.geometry().tileHeight >= host_.guidelineY()) {
        auto twin = brother.lock();
        if (!host_.allowParallelTiles()) {
            soundNotesAt(nextTickToPlay);
            nextTickToPlay += 0.5;
            // update() does not advance a one-row tile, so its tick is moved here to let the notes
            // at 0.5 sound on a later call. After those, nextTickToPlay is 1.0, the tile's length,
            // and it falls silent.
            if (!isLong() && currentTick == 0.0) {
                currentTick = 0.5;
            }
        } else if (!isLong() && twin) {
            // Two one-row brothers split the row. The first to sound plays offset 0 and moves its
            // twin to 0.5; when the twin's turn comes the ticks differ (0.5 against 1.0), so it
            // plays offset 0.5 and leaves the first alone. The comparison needs this tile's old
            // tick, so it comes before the update below.
            if (twin->currentTick == currentTick) {
                twin->currentTick = 0.5;
                twin->nextTickToPlay = 0.5;
            }
            soundNotesAt(nextTickToPlay);
            nextTickToPlay = 1.0;
            currentTick = 1.0;
        } else {
            soundNotesAt(nextTickToPlay);
            nextTickToPlay += 0.5;
        }
    }
    // Runs even when nothing sounded, so part visibility keeps up with the falling tile.
    updateDisplayStatus();
}

void Tile::showScore() {
    // didTweenScore lets the score rise once until reset() clears it.
    if (didTweenScore || !host_.shouldDisplayScore() || !scoreBox) {
        return;
    }
    didTweenScore = true;
    scoreBox->setVisible(true);
    scoreBox->setAlpha(1.0);
    const double start = scoreStartY();
    scoreBox->setY(start);
    const auto b = scoreBox->contentBounds();
    scoreBox->setX(-b.width / 2.0);
    halcyon::Animations::stop(scoreBox);
    scoreTween =
        halcyon::Animations::engine().to(scoreBox, 0.5, {{halcyon::Animations::y(), start - 0.66 * half()}},
                                         platform::TweenOptions{.ease = platform::Ease::SineOut});
}

// didTweenScore is left as it is, so a score that has already been shown does not return before
// reset().
void Tile::hideScore() {
    if (scoreBox) {
        halcyon::Animations::stop(scoreBox);
        scoreBox->setVisible(false);
    }
}

bool Tile::isScoreShown() const {
    return scoreBox && scoreBox->visible();
}

const std::shared_ptr<TileGenerator>& Tile::shownDrawing() const {
    return useAlt_ && altBackground ? altBackground : background;
}

bool Tile::showsLongLook() const {
    return shownDrawing()->bottom->isLongLook();
}

void Tile::initDisplayStatus() {
    if (isHidden) {
        setVisible(false);
        return;
    }
    // y is the bottom edge, so each part appears once the tile has come down far enough for it.
    // With visible top 0, tolerance 10 and halves of 150, the bottom shows above y = -10, the
    // first middle above 140, and the top of a two-middle tile above 440.
    const double v = host_.geometry().visibleTop;
    const double m = host_.geometry().heightTolerance;
    const double ty = y();
    const auto& drawing = shownDrawing();
    setVisible(ty > v - m);
    drawing->bottom->setVisible(ty > v - m &&
                                ty < TileGeometry::SCREEN_BOTTOM + host_.geometry().tileHeight + m);
    for (int k = 0; k < middleCount(); ++k) {
        const bool drawn = ty > v - m + (k + 1) * half();
        drawing->middle[static_cast<std::size_t>(k)]->setVisible(drawn);
        auto& part = middleTiles[static_cast<std::size_t>(k)];
        part.circle->setVisible(drawn && part.circle->isActive);
    }
    const bool topDrawn = ty > v - m + (middleCount() + 1) * half();
    drawing->top->setVisible(topDrawn);
    topTile.circle->setVisible(topDrawn && topTile.circle->isActive);
}

void Tile::toggleVisibility(bool on) {
    // isHidden wins over a request to show. The circles and the tile's own visibility are not
    // touched.
    const bool show = on && !isHidden;
    const auto& drawing = shownDrawing();
    drawing->bottom->setVisible(show);
    drawing->top->setVisible(show);
    for (auto& part : drawing->middle) {
        part->setVisible(show);
    }
}

bool Tile::isBottomDrawn() const {
    // A part can keep its visible flag while the whole tile is hidden, so both are checked.
    return visible() && shownDrawing()->bottom->visible();
}
bool Tile::isMiddleDrawn(int k) const {
    return visible() && shownDrawing()->middle[static_cast<std::size_t>(k)]->visible();
}
bool Tile::isTopDrawn() const {
    return visible() && shownDrawing()->top->visible();
}

void Tile::setOverlayHeight(double h) {
    // The value is stored as passed, before negatives are cut to 0 for drawing.
    overlayHeight_ = h;
    h = std::max(h, 0.0);
    // The end pieces are scaled as the tile's end parts are, so their curves meet; the straight
    // body fills between them. The top piece shows once the fill reaches the tile's rounded top.
    const double partScale =
        host_.geometry().halfTileHeight / static_cast<double>(TileGeometry::ORIGINAL_HALF_TILE_HEIGHT);
    const auto place = [](const std::shared_ptr<platform::Bitmap>& piece, double height, double top) {
        const auto b = piece->contentBounds();
        piece->setScaleX(b.width > 0 ? TileGeometry::TILE_WIDTH / b.width : 1.0);
        piece->setScaleY(b.height > 0 ? height / b.height : 0.0);
        piece->setPosition(-TileGeometry::TILE_WIDTH / 2.0, top);
    };
    // The fill rises through bottom, body and top. In a tile of 300 with end pieces of 40, a fill
    // of 20 is all bottom piece, and 280 splits into 40, 220 and 20.
    const double bottomHeight = std::min(h, fillBottom_->contentBounds().height * partScale);
    const double topRoom = fillTop_->contentBounds().height * partScale;
    const double topHeight = std::clamp(h - (getHeight() - topRoom), 0.0, topRoom);
    const double bodyHeight = std::max(0.0, h - bottomHeight - topHeight);
    // Offsets are negative because the fill grows up from the tile's bottom edge at 0; for 280 the
    // pieces meet at -40 and -260.
    place(fillBottom_, bottomHeight, -bottomHeight);
    place(fillBody_, bodyHeight, -bottomHeight - bodyHeight);
    place(fillTop_, topHeight, -h);
}

void Tile::bringCircleToFront(const TilePartData& part) {
    if (part.circle) {
        // The last circle moved ends on top, so the order of calls sets the stacking.
        setChildIndex(part.circle, numChildren() - 1);
    }
}

} // namespace keyrush
