// Level, pitch and time transforms of the selected breakpoints: fades, gain, transposition, time shift.
#pragma once

// Each acts on breakpoints whose flag is 1 and leaves the selection as it is; with nothing selected it changes
// nothing. The caller refuses an empty selection and runs the refresh named below, then asks for a redisplay.

// Fade-in (in == 1) or fade-out of every selected run, a linear ramp of 96 dB over the run's breakpoint indices
// added to the amplitudes. A run of one breakpoint has no length and is left unchanged.
// Afterwards: amplitude range (and recompute_all_phase after a fade-out).
void fade(int in);

// Adds `level` dB to every selected amplitude. A level that is not a finite number is refused with
// "Bad value for gain: ..." and nothing changes. Afterwards: amplitude range.
void gain(float level);

// Multiplies every selected frequency by `factor` (from string2ratio, 0.25 to 4); minfreq and maxfreq follow the
// breakpoints that held them and widen to take in every transposed frequency; logmaxfreq is renewed.
// Afterwards: the pitch refresh.
void pitch(float factor);

// Glides every run of at least three breakpoints flagged 1 from its own pitch at its first breakpoint to
// `factor` times it at its last, exponentially in time. Runs of one or two breakpoints, and runs whose
// breakpoints all share one time, are left unchanged. Runs the pitch recomputation, the log-frequency refresh
// and the averages itself. Afterwards (menu): the pitch refresh.
void va_pitch(float factor);

// Moves, in every partial holding a selection, the first selected breakpoint and everything after it by `shift`
// seconds. A negative shift is reduced so that nothing moves before time 0 or onto an unselected predecessor,
// printing the value it settled on. A shift that is not a finite number is refused with
// "Bad value for time shift: ...". Runs recompute_times and prints "TIME SHIFTING by ...".
// Afterwards: recompute_all_phase.
void timesh(float shift);
