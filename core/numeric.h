// Small numeric helpers: the Bessel function, number classifiers, the harmonic-number table, random numbers.
#pragma once

// J0(x), by the classic rational and asymptotic approximation.
double bessj0(double x);
// 0 for 0, 1 for 1, otherwise 1 when n is even.
int is_it_even(int n);
// 1 when the lowest bit is set.
int is_it_odd(int n);
// 0 for n <= 0, 1 for 1..3, otherwise trial division from 3 up (so 4 counts as prime).
int is_it_prime(int n);
// Entry i of the 33 harmonic numbers 1, 3, 5, 7, 11, ... 131; 0 outside the table.
int prime(int i);
// A float in [0, 1) from the C library's generator (never seeded by the program).
float randf();
// Replaces the generator behind randf (tests); nullptr restores the C library's.
void set_random_source(int (*source)());
