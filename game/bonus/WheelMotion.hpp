#pragma once

namespace keyrush {

// Where the disc and its pointer are at a time after the spin started. Computed from the elapsed
// time alone, so the wheel rests at the same angle whatever the frame rate.
//
// The disc turns at 360 degrees per 0.3 s times a speed factor that falls from 1 to 0 over the
// spin's duration T as (1 - t/T)^2; integrated, it travels 400 x T degrees in all.
class WheelMotion {
public:
    static constexpr double FULL_SPEED_DEGREES_PER_SECOND = 360.0 / 0.3;
    static constexpr double POINTER_START_DEGREES = -30.0;
    static constexpr double POINTER_SWING_SECONDS = 0.4;
    // The prize is paid this long before the disc stops, while it still creeps.
    static constexpr double PAY_BEFORE_REST_SECONDS = 0.5;

    explicit WheelMotion(double durationSeconds)
        : duration_(durationSeconds > 0.0 ? durationSeconds : 0.0) {}

    [[nodiscard]] double duration() const { return duration_; }
    // Degrees turned since the start (not wrapped).
    [[nodiscard]] double discDegrees(double elapsedSeconds) const;
    [[nodiscard]] double totalDegrees() const { return FULL_SPEED_DEGREES_PER_SECOND * duration_ / 3.0; }
    [[nodiscard]] double pointerDegrees(double elapsedSeconds) const;
    [[nodiscard]] double payTime() const;
    [[nodiscard]] bool atRest(double elapsedSeconds) const { return elapsedSeconds >= duration_; }

    [[nodiscard]] static double wrapDegrees(double degrees);
    // Where option `index` sits on the disc, clockwise from the pointer at rest: the eight options
    // 45 degrees apart in order, shifted so that each option's spin ends near its centre.
    [[nodiscard]] static double optionLayoutDegrees(int index);
    // Signed distance in degrees (-180 to 180) of an option's centre from the pointer at a disc
    // rotation.
    [[nodiscard]] static double optionOffsetFromPointer(int index, double discRotation);

    // A spin of option 1 ends 8 degrees past a whole number of turns, and each later option's
    // about 45 degrees earlier: the clips sit 8 degrees back so the pointer meets their centres.
    static constexpr double REST_OFFSET_DEGREES = 8.0;

private:
    double duration_;
};

} // namespace keyrush
