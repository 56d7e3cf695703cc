// The two live generators: oscillator banks that sound a candidate list inside their output unit's callback,
// ramping every oscillator from the previous callback's values to the new ones across the block.
#pragma once

#include <cstdint>

#include "live/live_state.h"
#include "core/table.h"

constexpr std::uint32_t kMaxBlock = 2048;  // longest block rendered at once; longer callbacks go in chunks

// Set-up of the cursor generator (`wgen`, callback AdditiveNFRenderProc, stream "lumentrove-cursor") and of the
// zone generator (`zgen`, AdditiveNFRenderProc1, "lumentrove-zone"): the output unit, `R` from the device, the
// phase step, and the flags cleared. A failing step ends the program.
void createAdditiveNFToneUnit(LiveGen& g);
void createAdditiveNFToneUnit1(LiveGen& g);

// The render callbacks (context: the generator record). The cursor generator sounds `pcandidates`; the zone
// generator `qcandidates` with its gain, and it advances its time and fades out at the end of the sound.
void AdditiveNFRenderProc(void* context, float* out, std::uint32_t frames);
void AdditiveNFRenderProc1(void* context, float* out, std::uint32_t frames);

// One block of at most kMaxBlock frames of the first m (at most kMaxLiveCandidates) candidates, with the
// envelope of the generator's state times `gain`; advances the envelope state (1 -> 2, 3 -> 0).
void render_bank(LiveGen& g, const Candidate* cands, int m, float* out, std::uint32_t n, float gain);
// The same samples by the plain per-frame, per-candidate loop (the reference of tests and benchmarks).
void render_bank_naive(LiveGen& g, const Candidate* cands, int m, float* out, std::uint32_t n, float gain);
