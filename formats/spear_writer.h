// The SPEAR partials-text exports ("par-text-partials-format"): every partial, or the selection runs.
#pragma once

// Both take the table's time range and highest amplitude (dB); amplitudes are written linear, relative to
// db2amp(peak_db), so the loudest breakpoint of the table is written as 1. Each asks for the file name.
void spear(float start, float end, float peak_db);
// Finds the selection runs first; without any prints the "nothing to export" lines and asks nothing.
void spears(float start, float end, float peak_db);
