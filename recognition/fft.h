// SPDX-License-Identifier: GPL-3.0-or-later
// Fourier transforms of the recognition engine, the windows applied before
// them, and the circular mean of tuning deviations.
//
// Transform conventions (all lengths are powers of two from 2 to 2^19; other
// lengths are not supported):
//   cdft_c(n, isgn, a): complex DFT in place of n/2 complex values stored as
//     n doubles (a[2j] real, a[2j+1] imaginary part of x[j]).
//     isgn = +1: X[k] = sum_j x[j] e^(+2 pi i jk/(n/2));
//     isgn = -1: X[k] = sum_j x[j] e^(-2 pi i jk/(n/2)).
//     Neither direction scales: +1 then -1 multiplies the data by n/2.
//   rdft_c(n, +1, a): real DFT in place of n real values:
//     a[2k] = R[k] = sum_j a[j] cos(2 pi jk/n), a[2k+1] = I[k] = sum_j a[j]
//     sin(2 pi jk/n) for 0 < k < n/2; a[0] = R[0], a[1] = R[n/2]. No scaling.
//     Note the +sin: I[k] is minus the imaginary part of the usual forward DFT.
//   rdft_c(n, -1, a): the inverse of that packing without the scale:
//     a[k] = (R[0] + R[n/2] cos(pi k)) / 2 + sum_{0<j<n/2} (R[j] cos(2 pi jk/n)
//     + I[j] sin(2 pi jk/n)); rdft_c(+1) then rdft_c(-1) multiplies by n/2.
//
// Threads: the transforms of one size share one work buffer in FFTCache, so
// two transforms of the same size must not run at the same time. The program
// runs them only on the worker thread of the one current long operation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Prepared transform plans and work buffers for every power-of-two length
// from 2 to 2^19, each made on the first transform of its length and kept
// for the process (nothing is planned before main). Making a length's plans
// is safe from any thread.
class TFFTCache
{
public:
    static constexpr int kMinLog2 = 1;
    static constexpr int kMaxLog2 = 19;

    TFFTCache();
    ~TFFTCache();
    TFFTCache(const TFFTCache&) = delete;
    TFFTCache& operator=(const TFFTCache&) = delete;

    // The size class of a length: floor(log4 n) (n shifted right by two bits
    // until zero, counting from -1). Class i would serve n = 2^(2i) and
    // 2^(2i+1): 6 for 4096 and 8192, 7 for 16384 and 32768.
    static int sizeClass(int n);

    void cdft(int n, int isgn, double* a);
    void rdft(int n, int isgn, double* a);

    // How many lengths have their plans made so far (tests, diagnosis).
    int preparedLengths() const;

private:
    struct TSize;
    TSize& sizeOf(int n);
    std::array<std::atomic<TSize*>, kMaxLog2 - kMinLog2 + 1> mSizes{};  // index log2(n) - kMinLog2; owned
};

extern TFFTCache FFTCache;

void cdft_c(int n, int isgn, double* a);
void rdft_c(int n, int isgn, double* a);

// out[i] = (in[i] - mean) * (0.84 - cos(2 pi i/(n-1)) + 0.16 cos(4 pi i/(n-1))),
// twice the classic Blackman window, with 0.84 and 0.16 taken in single
// precision and 2 pi as 6.28318530717958. in and out may be the same array.
// n <= 0 does nothing; n = 1 gives 0 (the mean removed, nothing to window).
void fftapplyBlackmanWindow(const double* in, double* out, int n);
// The same with the factor 1 - cos(2 pi i/(n-1)) (twice the Hann window).
// n < 1 does nothing; n = 1 gives 0.
void fftapplyHanningWindow(const double* in, double* out, int n);

// Mean of values on a circle of period 1 (tuning deviations in semitones):
// C = sum cos(2 pi v), S = sum sin(2 pi v), result arccos(C / sqrt(C^2 + S^2))
// / 2 pi, negated when S < 0; in [-0.5, 0.5]. (0.45, -0.45) gives +-0.5.
double getCircularMean(std::vector<double> values);

// Power spectra through the Hartley transform, single precision. Tables are
// filled by fftinit (once, at start-up); before that they hold zeros.
extern std::int32_t fftPowersOfTwo[31];  // 2^k
extern float sint[8196];                  // sin(x_k), x_k = k x 6.283 / 16384 by repeated addition; sint[0] = 0
extern float cost[8196];                  // cos(x_k); cost[0] = 0
extern std::int32_t rtab1[16384];         // i with its 14 low bits reversed
extern std::int32_t rtab2[8192];          // 13 bits
extern std::int32_t rtab3[4096];          // 12 bits
void fftinit();
// Swaps a[i] and a[rev(i)] (m-bit reversal) once for each pair; n = 2^m.
void fftprep(float* a, int n, int m);
// A Hann-weighted block of n floats in bit-reversed order for fftgo:
// c_i = cost[i x 16384 / n]; position i takes (1 - c_i) x value, position
// n/2 + i takes (1 + c_i) x value. m <= 11: values x[i], x[n/2 + i]; m = 12,
// 13, >= 14: sums of 1, 2 or 4 neighbouring inputs, written through rtab3
// (so these need n = 4096).
void fftexpand(const std::vector<std::int32_t>& x, float* out, int n, int m);
// Hartley transform of n = 2^m values given in bit-reversed order (n up to
// 16384), then a[k] = H[k]^2 + H[n-k]^2 for 0 < k < n/2 (twice the squared
// magnitude of DFT bin k); a[0] keeps H[0]. The twiddles are exact (2 pi),
// not the tables' 6.283 approximation.
void fftgo(float* a, int n, int m);

// Power spectra through the Hartley transform, double precision. Tables are
// prepared by fftinit_r (the transforms prepare them themselves if needed).
void fftinit_r();
// out[i] = x[i] for i < n.
void fftexpand_r(const std::vector<std::int32_t>& x, double* out, int n);
// The Hartley transform H[k] = sum_j a[j] (cos + sin)(2 pi jk/n) in place,
// n = 2^m from 4 to 262144. Throws std::runtime_error("FFT for not power of
// 2 points.") for a length that is no power of two.
void fftgo_r(double* a, int n);
void fftgo_r(double* a, int n, int m);
// a[k] = a[k]^2 + a[n-k]^2 for k = 1 .. n/2 (a[n/2] becomes twice its
// square); a[0] stays; n < 2 does nothing.
void fftgetmodulus(double* a, int n);
