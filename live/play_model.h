// The play model: an immutable snapshot of what live playback reads from the partial table, published by the
// window thread after every change, so that the MIDI thread never reads the table an edit is changing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/table.h"

// One breakpoint as live playback sees it.
struct PlayPoint {
    float time;              // s
    float freq;              // Hz
    float amp;               // dB
    std::uint16_t selected;  // the breakpoint's selection flag when the model was taken
};

// Never changed once published; freed only after every reader has let go of it.
struct PlayModel {
    std::vector<PlayPoint> points;     // the breakpoints of partials 0 .. heard - 1, partial after partial
    std::vector<std::uint32_t> first;  // partial i's points are points[first[i] .. first[i + 1])
    std::int32_t heard = 0;            // partials held: min(partials, kMaxLiveCandidates - 1)
    std::int32_t partials = 0;         // partials in the table (the wheel band spans them all)
    float sndstart = 0;                // the table's earliest start (s)
    float sndlen = 0;                  // the table's latest end (s)

    std::span<const PlayPoint> partial(int i) const {
        return {points.data() + first[static_cast<std::size_t>(i)], points.data() + first[static_cast<std::size_t>(i) + 1]};
    }
};

// Window thread: takes a new model from the table and publishes it; the one it replaces is freed as soon as no
// reader holds it (here or at a later publish). The input layer calls it after every command.
void publish_play_model();
// For a run that never plays live (a script): publish_play_model does nothing from now on.
void no_live_playback();
// Window thread: publishes the empty model and frees every retired one that no reader holds.
void reset_play_model();
// Models published but not yet freed (the current one excluded); for the tests.
std::size_t retired_play_models();

// A reader's hold on the current model, for any thread: the model stays alive and unchanged until the hold
// ends. Holds may nest; each takes one of a few reader slots, which a thread keeps for the hold's duration.
class PlayModelHold {
public:
    PlayModelHold();
    ~PlayModelHold();
    PlayModelHold(const PlayModelHold&) = delete;
    PlayModelHold& operator=(const PlayModelHold&) = delete;
    const PlayModel& operator*() const { return *model_; }
    const PlayModel* operator->() const { return model_; }

private:
    int slot_;
    const PlayModel* model_;
};
