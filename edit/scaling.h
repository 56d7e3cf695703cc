// Scaling and reflections of the selection: time stretch, frequency exponent and level compander, frequency and
// pitch mirrors, internal retrograde and the reversal of whole partials.
#pragma once

// Each acts on breakpoints whose flag is 1 and leaves the selection flags as they are. The caller runs the refresh
// named below, then asks for a redisplay.

// Reference time of the last time stretch (s).
extern float newscale_reft;

// In this order: a time stretch (skipped at 1 and -1; a negative stretch prints the not-implemented notice and
// is skipped), a frequency exponent around each selected run's harmonic mean (skipped at 1) and a level
// compander around each run's mean level, ignoring the sign (skipped at 1). A stretch of magnitude below 0.1 is
// refused with "Time-stretch must be > 0.1" and nothing changes; so is any argument that is not a finite number,
// with "Bad value for scale: ...". A run whose harmonic mean is not a positive number (a breakpoint at 0 Hz), and
// any breakpoint whose result would not be a finite number, keep their values.
// Afterwards: recompute_all_pitch, the log-frequency refresh, then the time refresh.
void newscale(float stretch, float exponent, float compand);

// Maps the selected frequencies below the mirror frequency linearly onto the range above it and the other way
// round (minfreq and maxfreq change places). A mirror frequency outside the range is moved inside and printed.
// Afterwards: the pitch refresh.
void mirror3d(float frequency);

// Mirrors the selected pitches around the mirror frequency M: f becomes M * M / f (breakpoints at 0 Hz keep their
// frequency). The mirror frequency is moved inside the range as mirror3d does. Afterwards: the pitch refresh.
void mirror_pitch(float frequency);

// Plays every selected run's spectral course backwards: frequency, amplitude and logfreq are exchanged end for
// end within the run, while times, phases and flags stay. Afterwards: the time refresh.
void retro();

// Turns the selected partials backwards in time inside the span they occupy together. Refuses with
// "Reverse can work only on selections" / "\tmade of entire partials!" unless every partial holding a selected
// breakpoint is selected from its first to its last breakpoint. Afterwards: the time refresh.
void reverse();
