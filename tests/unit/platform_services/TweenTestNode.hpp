/*
 * Holds plain values that tween tests animate and read back; the setters store what they are given
 * without clamping or rounding, so a test sees exactly what the engine wrote.
 */
#pragma once

// A stand-in for a display object: the accessor names the ready-made properties expect.
struct TweenTestNode {
    // Scale and alpha start at 1 and the frame at 1, so expected halfway values count from there.
    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    int frame_ = 1;

    [[nodiscard]] double x() const { return x_; }
    void setX(double v) { x_ = v; }
    [[nodiscard]] double y() const { return y_; }
    void setY(double v) { y_ = v; }
    [[nodiscard]] double scaleX() const { return scaleX_; }
    void setScaleX(double v) { scaleX_ = v; }
    [[nodiscard]] double scaleY() const { return scaleY_; }
    void setScaleY(double v) { scaleY_ = v; }
    [[nodiscard]] double rotation() const { return rotation_; }
    void setRotation(double v) { rotation_ = v; }
    [[nodiscard]] double alpha() const { return alpha_; }
    void setAlpha(double v) { alpha_ = v; }
    [[nodiscard]] int frame() const { return frame_; }
    void gotoAndStop(int f) { frame_ = f; }
};
