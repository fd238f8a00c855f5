// SPDX-License-Identifier: GPL-3.0-or-later
// The transform adapters against a plain DFT for every length from 2 to
// 2^19, the packing and sign conventions, windows and the circular mean.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "recognition/fft.h"

namespace {

using Real = long double;
const Real kPi = 3.141592653589793238462643383279502884L;

// e^(sign 2 pi i jk/n) from a table of the n roots of unity, with jk
// reduced mod n so that large products keep their precision.
struct Roots
{
    explicit Roots(long long n) : n(n), c(static_cast<size_t>(n)), s(static_cast<size_t>(n))
    {
        for (long long r = 0; r < n; ++r) {
            const Real angle = 2 * kPi * static_cast<Real>(r) / static_cast<Real>(n);
            c[static_cast<size_t>(r)] = std::cos(angle);
            s[static_cast<size_t>(r)] = std::sin(angle);
        }
    }
    void operator()(long long j, long long k, int sign, Real& co, Real& si) const
    {
        const size_t r = static_cast<size_t>((j * k) % n);
        co = c[r];
        si = sign * s[r];
    }
    long long n;
    std::vector<Real> c, s;
};

std::vector<double> randomData(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) x = d(gen);
    return v;
}

// The bins to check: all of them for small lengths, a spread sample otherwise.
std::vector<int> binsToCheck(int count)
{
    std::vector<int> bins;
    if (count <= 1024) {
        for (int k = 0; k < count; ++k) bins.push_back(k);
    } else {
        for (int k : {0, 1, 2, 3, count / 2 - 1, count / 2, count / 2 + 1, count - 2, count - 1}) bins.push_back(k);
        std::mt19937 gen(static_cast<unsigned>(count));
        std::uniform_int_distribution<int> d(0, count - 1);
        for (int i = 0; i < 12; ++i) bins.push_back(d(gen));
    }
    return bins;
}

class FFTLengths : public ::testing::TestWithParam<int>
{
};

TEST_P(FFTLengths, ComplexBothSignsMatchPlainDft)
{
    const int n = 1 << GetParam();  // doubles; n/2 complex values
    const int m = n / 2;
    const std::vector<double> x = randomData(n, 11u + GetParam());
    Real scale = 0;
    for (double v : x) scale += std::fabs(v);
    for (int sign : {+1, -1}) {
        std::vector<double> a = x;
        const Roots twiddle(m);
        cdft_c(n, sign, a.data());
        for (int k : binsToCheck(m)) {
            Real re = 0, im = 0;
            for (int j = 0; j < m; ++j) {
                Real c, s;
                twiddle(j, k, sign, c, s);
                re += x[2 * j] * c - x[2 * j + 1] * s;
                im += x[2 * j] * s + x[2 * j + 1] * c;
            }
            ASSERT_NEAR(a[2 * k], static_cast<double>(re), 1e-13 * scale) << "n=" << n << " sign " << sign << " k=" << k;
            ASSERT_NEAR(a[2 * k + 1], static_cast<double>(im), 1e-13 * scale) << "n=" << n << " sign " << sign << " k=" << k;
        }
    }
}

TEST_P(FFTLengths, RealForwardMatchesPlainDftAndInverseRoundTrips)
{
    const int n = 1 << GetParam();
    const std::vector<double> x = randomData(n, 101u + GetParam());
    Real scale = 0;
    for (double v : x) scale += std::fabs(v);
    std::vector<double> a = x;
    const Roots twiddle(n);
    rdft_c(n, +1, a.data());
    for (int k : binsToCheck(n / 2 + 1)) {
        Real re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            Real c, s;
            twiddle(j, k, +1, c, s);
            re += x[j] * c;
            im += x[j] * s;
        }
        if (k == 0) {
            ASSERT_NEAR(a[0], static_cast<double>(re), 1e-13 * scale);
        } else if (k == n / 2) {
            ASSERT_NEAR(a[1], static_cast<double>(re), 1e-13 * scale) << "n=" << n;
        } else {
            ASSERT_NEAR(a[2 * k], static_cast<double>(re), 1e-13 * scale) << "n=" << n << " k=" << k;
            ASSERT_NEAR(a[2 * k + 1], static_cast<double>(im), 1e-13 * scale) << "n=" << n << " k=" << k;
        }
    }
    // The inverse packing: forward then inverse multiplies by n/2.
    rdft_c(n, -1, a.data());
    for (int j = 0; j < n; ++j) ASSERT_NEAR(a[j], x[j] * (n / 2), 1e-12 * n) << "n=" << n << " j=" << j;
}

INSTANTIATE_TEST_SUITE_P(EveryLength, FFTLengths, ::testing::Range(1, 20),
                         [](const ::testing::TestParamInfo<int>& info) { return "n" + std::to_string(1 << info.param); });

TEST(FFTConventions, ImpulseSineRoundTripAndClasses)
{
    std::vector<double> a{1, 0, 0, 0, 0, 0, 0, 0};
    rdft_c(8, 1, a.data());
    for (double v : {a[0], a[1], a[2], a[4], a[6]}) EXPECT_DOUBLE_EQ(v, 1.0);
    for (double v : {a[3], a[5], a[7]}) EXPECT_NEAR(v, 0.0, 1e-15);

    // A sine of bin 3: the imaginary part comes out +n/2 (sine sign positive).
    const int n = 64;
    std::vector<double> s(n);
    for (int j = 0; j < n; ++j) s[j] = std::sin(2 * M_PI * 3 * j / n);
    rdft_c(n, 1, s.data());
    EXPECT_NEAR(s[7], n / 2.0, 1e-12);
    EXPECT_NEAR(s[6], 0.0, 1e-12);

    const std::vector<double> x = randomData(4096, 5);
    std::vector<double> c = x;
    cdft_c(4096, 1, c.data());
    cdft_c(4096, -1, c.data());
    for (size_t j = 0; j < x.size(); ++j) ASSERT_NEAR(c[j], x[j] * 2048, 1e-9);

    EXPECT_EQ(TFFTCache::sizeClass(4096), 6);
    EXPECT_EQ(TFFTCache::sizeClass(8192), 6);
    EXPECT_EQ(TFFTCache::sizeClass(16384), 7);
    EXPECT_EQ(TFFTCache::sizeClass(32768), 7);
    EXPECT_EQ(TFFTCache::sizeClass(131072), 8);
}

TEST(FFTWindows, BlackmanAndHanning)
{
    std::vector<double> constant(100, 7.5);
    fftapplyBlackmanWindow(constant.data(), constant.data(), 100);
    for (double v : constant) EXPECT_EQ(v, 0.0);

    // Mean removed, then twice the Blackman window with single-precision
    // coefficients: the ends get 0.84 - 1 + 0.16 in float terms.
    const int n = 9;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = i * i;
    double mean = 0;
    for (double v : x) mean += v;
    mean /= n;
    fftapplyBlackmanWindow(x.data(), y.data(), n);
    for (int i = 0; i < n; ++i) {
        const double p = 6.28318530717958 * i / (n - 1);
        const double w = 0.8399999737739563 - std::cos(p) + 0.1599999964237213 * std::cos(2 * p);
        EXPECT_DOUBLE_EQ(y[i], (x[i] - mean) * w) << i;
    }
    EXPECT_NEAR(y[n / 2], (x[n / 2] - mean) * 2.0, 1e-6);  // twice the classic peak of 1

    fftapplyHanningWindow(x.data(), y.data(), n);
    EXPECT_DOUBLE_EQ(y[0], 0.0);
    EXPECT_DOUBLE_EQ(y[n / 2], (x[n / 2] - mean) * 2.0);

    // A single value: nothing to window, the mean removed leaves 0 (not NaN).
    double one = 3.0;
    fftapplyBlackmanWindow(&one, &one, 1);
    EXPECT_EQ(one, 0.0);
    double untouched = 3.0;
    fftapplyBlackmanWindow(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 3.0);
}

TEST(FFTCircularMean, WrapsAtHalf)
{
    EXPECT_NEAR(std::fabs(getCircularMean({0.45, -0.45})), 0.5, 1e-12);
    EXPECT_NEAR(getCircularMean({0.1, 0.2}), 0.15, 1e-12);
    EXPECT_NEAR(getCircularMean({-0.1, -0.2}), -0.15, 1e-12);
    EXPECT_NEAR(getCircularMean({0.49, -0.49, 0.48}), 0.4933333, 1e-3);
}

TEST(FFTHartley, MatchesDefinitionAndRejectsOtherLengths)
{
    for (int n : {4, 256, 4096}) {
        const std::vector<double> x = randomData(n, 77u + n);
        std::vector<double> a = x;
        const Roots twiddle(n);
        fftgo_r(a.data(), n);
        for (int k : binsToCheck(n)) {
            Real h = 0;
            for (int j = 0; j < n; ++j) {
                Real c, s;
                twiddle(j, k, +1, c, s);
                h += x[j] * (c + s);
            }
            ASSERT_NEAR(a[k], static_cast<double>(h), 1e-11) << n << " " << k;
        }
        std::vector<double> p = a;
        fftgetmodulus(p.data(), n);
        EXPECT_EQ(p[0], a[0]);
        EXPECT_DOUBLE_EQ(p[1], a[1] * a[1] + a[n - 1] * a[n - 1]);
        EXPECT_DOUBLE_EQ(p[n / 2], 2 * a[n / 2] * a[n / 2]);
    }
    std::vector<double> a(12, 1.0);
    try {
        fftgo_r(a.data(), 12);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "FFT for not power of 2 points.");
    }
    std::vector<std::int32_t> ints{1, -2, 3};
    double out[3];
    fftexpand_r(ints, out, 3);
    EXPECT_EQ(out[1], -2.0);
}

}  // namespace

namespace {

TEST(FFTHartleySingle, TablesExpandAndPowerSpectrum)
{
    fftinit();
    EXPECT_EQ(fftPowersOfTwo[30], 1 << 30);
    EXPECT_EQ(cost[0], 0.0f);
    EXPECT_FLOAT_EQ(cost[8192], static_cast<float>(std::cos(8192 * (6.283 / 16384))));
    EXPECT_EQ(rtab3[1], 2048);
    EXPECT_EQ(rtab1[3], 3 << 12);
    EXPECT_EQ(rtab2[8191], 8191);

    // A sine at bin 5 of 64 samples: after the Hann weighting and the
    // transform, bin 5 holds the power and far bins almost none.
    const int n = 64, m = 6;
    std::vector<std::int32_t> x(n);
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<std::int32_t>(std::lround(1000 * std::sin(2 * M_PI * 5 * i / n)));
    std::vector<float> a(n);
    fftexpand(x, a.data(), n, m);
    // Bit-reversed: a[rev(1)] = a[32] holds position 1 with weight 1 - c_1.
    EXPECT_FLOAT_EQ(a[32], (1.0f - cost[16384 / n]) * x[1]);
    std::vector<float> natural(n);
    for (int i = 0; i < n; ++i) natural[static_cast<size_t>(i)] = a[static_cast<size_t>(i)];
    fftprep(natural.data(), n, m);
    fftprep(natural.data(), n, m);
    EXPECT_EQ(natural, a);  // the permutation is an involution
    fftgo(a.data(), n, m);
    int best = 1;
    for (int k = 1; k < n / 2; ++k)
        if (a[static_cast<size_t>(k)] > a[static_cast<size_t>(best)]) best = k;
    EXPECT_EQ(best, 5);
    EXPECT_LT(a[20], 1e-3f * a[5]);

    // Against the definition on plain data given in bit-reversed order.
    std::vector<float> data(n), rev(n);
    for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = static_cast<float>((i * 37) % 11) - 5.0f;
    rev = data;
    fftprep(rev.data(), n, m);
    fftgo(rev.data(), n, m);
    for (int k = 1; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            re += data[static_cast<size_t>(j)] * std::cos(2 * M_PI * j * k / n);
            im += data[static_cast<size_t>(j)] * std::sin(2 * M_PI * j * k / n);
        }
        EXPECT_NEAR(rev[static_cast<size_t>(k)], 2 * (re * re + im * im), 1e-3 * (1 + re * re + im * im)) << k;
    }

    // 4096 outputs from 16384 inputs: sums of four, written through rtab3.
    std::vector<std::int32_t> big(16384, 1);
    std::vector<float> out(4096);
    fftexpand(big, out.data(), 4096, 14);
    EXPECT_FLOAT_EQ(out[rtab3[1]], (1.0f - cost[4]) * 4);
    EXPECT_FLOAT_EQ(out[rtab3[1] ^ 1], (1.0f + cost[4]) * 4);
}

}  // namespace

// Plans are made on the first transform of each length, not when the
// program loads, and are kept; first uses from several threads at once each
// get the same result as one after the other.
TEST(FFT, PlansAreMadeOnFirstUseOfEachLength)
{
    TFFTCache cache;
    EXPECT_EQ(cache.preparedLengths(), 0);
    std::vector<double> a = randomData(1024, 1);
    std::vector<double> reference = a;
    rdft_c(1024, 1, reference.data());
    cache.rdft(1024, 1, a.data());
    EXPECT_EQ(cache.preparedLengths(), 1);
    EXPECT_EQ(a, reference);
    cache.rdft(1024, -1, a.data());
    EXPECT_EQ(cache.preparedLengths(), 1);

    TFFTCache shared;
    const int lengths[] = {64, 128, 256, 512, 2048, 4096, 8192, 16384};
    std::vector<std::vector<double>> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<double> x = randomData(lengths[t], 7);
            shared.cdft(lengths[t], 1, x.data());
            results[static_cast<size_t>(t)] = std::move(x);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared.preparedLengths(), 8);
    for (int t = 0; t < 8; ++t) {
        std::vector<double> x = randomData(lengths[t], 7);
        cdft_c(lengths[t], 1, x.data());
        EXPECT_EQ(results[static_cast<size_t>(t)], x) << lengths[t];
    }
}
