// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/fft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

// FFTW computes e^(-i) for FFTW_FORWARD and e^(+i) for FFTW_BACKWARD, without
// scaling; its real transforms hold n/2 + 1 complex values R[k] - i I[k]. The
// adapters below copy through aligned work buffers and repack into the
// engine's conventions (see fft.h). Plans are made with FFTW_ESTIMATE so that
// results do not depend on timing measurements taken at start-up.

struct TFFTCache::TSize
{
    int n = 0;
    fftw_complex* complexWork = nullptr;  // n/2 + 1 values
    double* realWork = nullptr;           // n values
    fftw_plan forward = nullptr;          // cdft, isgn = -1
    fftw_plan backward = nullptr;         // cdft, isgn = +1
    fftw_plan realForward = nullptr;      // rdft, isgn = +1
    fftw_plan realBackward = nullptr;     // rdft, isgn = -1

    explicit TSize(int length) : n(length)
    {
        const int half = n / 2;
        complexWork = fftw_alloc_complex(static_cast<size_t>(half) + 1);
        realWork = fftw_alloc_real(static_cast<size_t>(n));
        if (!complexWork || !realWork) throw std::bad_alloc();
        forward = fftw_plan_dft_1d(half, complexWork, complexWork, FFTW_FORWARD, FFTW_ESTIMATE);
        backward = fftw_plan_dft_1d(half, complexWork, complexWork, FFTW_BACKWARD, FFTW_ESTIMATE);
        realForward = fftw_plan_dft_r2c_1d(n, realWork, complexWork, FFTW_ESTIMATE);
        realBackward = fftw_plan_dft_c2r_1d(n, complexWork, realWork, FFTW_ESTIMATE);
        if (!forward || !backward || !realForward || !realBackward)
            throw std::runtime_error("FFT plan could not be made");
    }
    ~TSize()
    {
        for (fftw_plan p : {forward, backward, realForward, realBackward})
            if (p) fftw_destroy_plan(p);
        fftw_free(complexWork);
        fftw_free(realWork);
    }
};

namespace {

// FFTW's planner is not reentrant: every plan of the process is made under
// this lock (plans are then used without it).
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

TFFTCache FFTCache;

// Nothing is planned when the program loads: each length gets its plans on
// first use and keeps them for the process.
TFFTCache::TFFTCache() = default;

TFFTCache::~TFFTCache()
{
    for (std::atomic<TSize*>& slot : mSizes)
        delete slot.exchange(nullptr);
}

int TFFTCache::preparedLengths() const
{
    int n = 0;
    for (const std::atomic<TSize*>& slot : mSizes)
        n += slot.load(std::memory_order_acquire) != nullptr;
    return n;
}

int TFFTCache::sizeClass(int n)
{
    int i = -1;
    unsigned u = static_cast<unsigned>(n);
    while (u > 0) {
        u >>= 2;
        ++i;
    }
    return i;
}

TFFTCache::TSize& TFFTCache::sizeOf(int n)
{
    if (n < (1 << kMinLog2) || n > (1 << kMaxLog2) || (n & (n - 1)) != 0)
        throw std::invalid_argument("FFT length must be a power of two from 2 to 2^19");
    int l = 0;
    while ((1 << l) < n) ++l;
    std::atomic<TSize*>& slot = mSizes[static_cast<size_t>(l - kMinLog2)];
    if (TSize* ready = slot.load(std::memory_order_acquire))
        return *ready;
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (TSize* ready = slot.load(std::memory_order_relaxed))
        return *ready;
    auto made = std::make_unique<TSize>(n);
    slot.store(made.get(), std::memory_order_release);
    return *made.release();
}

void TFFTCache::cdft(int n, int isgn, double* a)
{
    TSize& s = sizeOf(n);
    std::memcpy(s.complexWork, a, sizeof(double) * static_cast<size_t>(n));
    fftw_execute(isgn >= 0 ? s.backward : s.forward);
    std::memcpy(a, s.complexWork, sizeof(double) * static_cast<size_t>(n));
}

void TFFTCache::rdft(int n, int isgn, double* a)
{
    TSize& s = sizeOf(n);
    const int half = n / 2;
    fftw_complex* c = s.complexWork;
    if (isgn >= 0) {
        std::memcpy(s.realWork, a, sizeof(double) * static_cast<size_t>(n));
        fftw_execute(s.realForward);
        a[0] = c[0][0];
        a[1] = c[half][0];
        for (int k = 1; k < half; ++k) {
            a[2 * k] = c[k][0];
            a[2 * k + 1] = -c[k][1];
        }
    } else {
        // The packed R[0], R[n/2] carry half weight in the inverse; the pairs
        // (R[k], I[k]) stand for R - iI, also at half weight, since FFTW's
        // inverse counts each of them twice through the Hermitian symmetry.
        c[0][0] = 0.5 * a[0];
        c[0][1] = 0.0;
        c[half][0] = 0.5 * a[1];
        c[half][1] = 0.0;
        for (int k = 1; k < half; ++k) {
            c[k][0] = 0.5 * a[2 * k];
            c[k][1] = -0.5 * a[2 * k + 1];
        }
        fftw_execute(s.realBackward);
        std::memcpy(a, s.realWork, sizeof(double) * static_cast<size_t>(n));
    }
}

void cdft_c(int n, int isgn, double* a)
{
    FFTCache.cdft(n, isgn, a);
}

void rdft_c(int n, int isgn, double* a)
{
    FFTCache.rdft(n, isgn, a);
}

namespace {

const double kTwoPi = 6.28318530717958;

template <class Window>
void applyWindow(const double* in, double* out, int n, Window window)
{
    if (n <= 0) return;
    double mean = 0.0;
    for (int i = 0; i < n; ++i) mean += in[i];
    mean /= n;
    if (n == 1) {
        // (in - mean) is exactly 0; the window's 0/0 phase is never formed.
        out[0] = 0.0;
        return;
    }
    const double span = n - 1;
    for (int i = 0; i < n; ++i) out[i] = (in[i] - mean) * window(i / span);
}

}  // namespace

void fftapplyBlackmanWindow(const double* in, double* out, int n)
{
    const double a0 = static_cast<double>(0.84f);
    const double a2 = static_cast<double>(0.16f);
    applyWindow(in, out, n, [&](double x) { return a0 - std::cos(kTwoPi * x) + a2 * std::cos(2.0 * kTwoPi * x); });
}

void fftapplyHanningWindow(const double* in, double* out, int n)
{
    applyWindow(in, out, n, [](double x) { return 1.0 - std::cos(kTwoPi * x); });
}

double getCircularMean(std::vector<double> values)
{
    const double twoPi = 2.0 * M_PI;
    double c = 0.0, s = 0.0;
    for (double v : values) {
        c += std::cos(twoPi * v);
        s += std::sin(twoPi * v);
    }
    double r = std::acos(c / std::sqrt(c * c + s * s)) / twoPi;
    if (s < 0) r = -r;
    return r;
}

// --- Hartley transforms ---------------------------------------------------

std::int32_t fftPowersOfTwo[31];
float sint[8196];
float cost[8196];
std::int32_t rtab1[16384];
std::int32_t rtab2[8192];
std::int32_t rtab3[4096];

namespace {

std::int32_t reverseBits(std::int32_t i, int bits)
{
    std::int32_t r = 0;
    for (int b = 0; b < bits; ++b)
        if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    return r;
}

}  // namespace

void fftinit()
{
    for (int k = 0; k < 31; ++k) fftPowersOfTwo[k] = std::int32_t(1) << k;
    const double step = 6.283 / 16384;
    double x = 0.0;
    sint[0] = 0.0f;
    cost[0] = 0.0f;
    for (int k = 1; k <= 8192; ++k) {
        x += step;
        sint[k] = static_cast<float>(std::sin(x));
        cost[k] = static_cast<float>(std::cos(x));
    }
    for (int i = 0; i < 16384; ++i) rtab1[i] = reverseBits(i, 14);
    for (int i = 0; i < 8192; ++i) rtab2[i] = reverseBits(i, 13);
    for (int i = 0; i < 4096; ++i) rtab3[i] = reverseBits(i, 12);
}

void fftprep(float* a, int n, int m)
{
    for (int i = 0; i < n; ++i) {
        const int r = reverseBits(i, m);
        if (r > i) std::swap(a[i], a[r]);
    }
}

void fftexpand(const std::vector<std::int32_t>& x, float* out, int n, int m)
{
    const int h = n / 2;
    const int group = m <= 12 ? 1 : m == 13 ? 2 : 4;  // inputs summed per value
    auto value = [&](int position) {
        std::int32_t sum = 0;
        for (int j = 0; j < group; ++j) sum += x[static_cast<size_t>(group * position + j)];
        return static_cast<float>(sum);
    };
    for (int i = 0; i < h; ++i) {
        const float c = cost[i * 16384 / n];
        const float low = (2.0f - (1.0f + c)) * value(i);
        const float high = (1.0f + c) * value(h + i);
        if (m <= 11) {
            out[i] = low;
            out[h + i] = high;
        } else {
            out[rtab3[i]] = low;
            out[rtab3[i] ^ 1] = high;
        }
    }
    if (m <= 11) fftprep(out, n, m);
}

namespace {

std::mutex gHartleyMutex;
std::map<int, fftw_plan> gHartleyPlans;  // by length; made on first use, kept for the process
double* gHartleyWork = nullptr;          // 262144 values
constexpr int kHartleyMax = 262144;

fftw_plan hartleyPlan(int n)
{
    std::lock_guard<std::mutex> lock(gHartleyMutex);
    if (!gHartleyWork) {
        gHartleyWork = fftw_alloc_real(kHartleyMax);
        if (!gHartleyWork) throw std::bad_alloc();
    }
    auto it = gHartleyPlans.find(n);
    if (it != gHartleyPlans.end()) return it->second;
    fftw_plan p = nullptr;
    {
        std::lock_guard<std::mutex> planning(plannerMutex());
        p = fftw_plan_r2r_1d(n, gHartleyWork, gHartleyWork, FFTW_DHT, FFTW_ESTIMATE);
    }
    gHartleyPlans[n] = p;
    return p;
}

}  // namespace

void fftinit_r()
{
    for (int n = 4; n <= kHartleyMax; n *= 2) hartleyPlan(n);
}

void fftgo(float* a, int n, int m)
{
    if (n != (1 << m) || n < 1 || n > 16384) throw std::runtime_error("FFT for not power of 2 points.");
    // Back to natural order (the reversal is its own inverse), then the
    // double-precision transform.
    std::vector<double> h(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) h[static_cast<size_t>(reverseBits(i, m))] = a[i];
    fftgo_r(h.data(), n, m);
    a[0] = static_cast<float>(h[0]);
    for (int k = 1; k < n / 2; ++k)
        a[k] = static_cast<float>(h[static_cast<size_t>(k)] * h[static_cast<size_t>(k)] +
                                  h[static_cast<size_t>(n - k)] * h[static_cast<size_t>(n - k)]);
    for (int k = n / 2; k < n; ++k) a[k] = static_cast<float>(h[static_cast<size_t>(k)]);
}

void fftexpand_r(const std::vector<std::int32_t>& x, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = x[static_cast<size_t>(i)];
}

void fftgo_r(double* a, int n)
{
    for (int m = 0; m <= 30; ++m)
        if (n == (1 << m)) {
            fftgo_r(a, n, m);
            return;
        }
    throw std::runtime_error("FFT for not power of 2 points.");
}

void fftgo_r(double* a, int n, int m)
{
    if (n != (1 << m) || n < 1 || n > kHartleyMax)
        throw std::runtime_error("FFT for not power of 2 points.");
    fftw_plan p = hartleyPlan(n);
    std::lock_guard<std::mutex> lock(gHartleyMutex);
    std::memcpy(gHartleyWork, a, sizeof(double) * static_cast<size_t>(n));
    fftw_execute(p);
    std::memcpy(a, gHartleyWork, sizeof(double) * static_cast<size_t>(n));
}

void fftgetmodulus(double* a, int n)
{
    if (n < 2) return;
    for (int k = 1; k <= n / 2; ++k) {
        // a[n - k] lies at or above n/2 and is never rewritten before it is read.
        a[k] = a[k] * a[k] + a[n - k] * a[n - k];
    }
}
