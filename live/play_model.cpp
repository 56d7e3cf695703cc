// Publication of the play model: one atomic pointer, hazard slots for the readers, and a retire list that only
// the window thread frees, once no slot names a model any more.
#include "live/play_model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// One reader's announcement of the model it reads. A slot is claimed for the length of a hold.
struct ReaderSlot {
    std::atomic<bool> claimed{false};
    std::atomic<const PlayModel*> model{nullptr};  // seq_cst: read by the reclaimer after its exchange
};

constexpr int kSlots = 16;  // the window thread, the MIDI thread and the tests' threads, with room to nest
std::array<ReaderSlot, kSlots> gSlots;

const PlayModel gEmpty{};                          // before the first publish, and after a reset
std::atomic<const PlayModel*> gCurrent{&gEmpty};  // what readers take (seq_cst, see the hold)
std::unique_ptr<PlayModel> gOwned;                 // window thread: owns *gCurrent unless it is gEmpty
std::vector<std::unique_ptr<PlayModel>> gRetired;  // window thread: replaced models some reader may still hold

bool held_by_a_reader(const PlayModel* m) {
    return std::any_of(gSlots.begin(), gSlots.end(), [m](const ReaderSlot& s) { return s.model.load() == m; });
}

void free_unheld() {
    std::erase_if(gRetired, [](const std::unique_ptr<PlayModel>& m) { return !held_by_a_reader(m.get()); });
}

void install(std::unique_ptr<PlayModel> next) {
    const PlayModel* shown = next ? next.get() : &gEmpty;
    gCurrent.exchange(shown);
    if (gOwned) gRetired.push_back(std::move(gOwned));
    gOwned = std::move(next);
    free_unheld();
}

std::unique_ptr<PlayModel> take_model() {
    auto m = std::make_unique<PlayModel>();
    const int count = std::clamp(partials, 0, static_cast<int>(parray.size()));
    const int heard = std::min(count, kMaxLiveCandidates - 1);
    std::size_t total = 0;
    for (int i = 0; i < heard; ++i) total += parray[static_cast<std::size_t>(i)].size();
    m->points.resize(total);
    m->first.resize(static_cast<std::size_t>(heard) + 1);
    PlayPoint* out = m->points.data();
    std::uint32_t at = 0;
    for (int i = 0; i < heard; ++i) {
        m->first[static_cast<std::size_t>(i)] = at;
        for (const Breakpoint& b : parray[static_cast<std::size_t>(i)]) *out++ = PlayPoint{b.time, b.freq, b.amp, b.selected};
        at += static_cast<std::uint32_t>(parray[static_cast<std::size_t>(i)].size());
    }
    m->first[static_cast<std::size_t>(heard)] = at;
    m->heard = heard;
    m->partials = count;
    m->sndstart = sndstart;
    m->sndlen = sndlen;
    return m;
}

}  // namespace

namespace {
bool gModelsWanted = true;  // window thread: false in a run that never plays live
}  // namespace

void publish_play_model() {
    if (gModelsWanted) install(take_model());
}

void no_live_playback() { gModelsWanted = false; }

void reset_play_model() { install(nullptr); }

std::size_t retired_play_models() { return gRetired.size(); }

PlayModelHold::PlayModelHold() : slot_(-1), model_(nullptr) {
    // Claim a free slot; with far more slots than reading threads this never has to go round twice.
    for (;;) {
        for (int i = 0; i < kSlots; ++i) {
            if (!gSlots[static_cast<std::size_t>(i)].claimed.exchange(true, std::memory_order_acquire)) {
                slot_ = i;
                break;
            }
        }
        if (slot_ >= 0) break;
        std::this_thread::yield();
    }
    // Announce the model, then check it is still the current one: a model replaced after the check is retired
    // while the slot names it, so the window thread keeps it.
    ReaderSlot& s = gSlots[static_cast<std::size_t>(slot_)];
    const PlayModel* m = gCurrent.load();
    for (;;) {
        s.model.store(m);
        const PlayModel* now = gCurrent.load();
        if (now == m) break;
        m = now;
    }
    model_ = m;
}

PlayModelHold::~PlayModelHold() {
    ReaderSlot& s = gSlots[static_cast<std::size_t>(slot_)];
    s.model.store(nullptr, std::memory_order_release);
    s.claimed.store(false, std::memory_order_release);
}
