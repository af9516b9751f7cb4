/*
 * Converts between sRGB and HCT, which pairs CAM16 hue and chroma with CIE L* as tone. Going
 * forward, a colour is linearized and mapped to XYZ, then cone adaptation and nonlinear
 * compression give hue and chroma, while tone comes straight from Y. Going back, tone fixes the
 * target Y, and a bisection on CAM16 lightness J finds the colour of that hue and chroma with that
 * Y. When that colour falls outside sRGB, a second bisection lowers chroma until it fits. Both
 * directions share one set of viewing conditions, computed on first use.
 */
#include "ui/common/Hct.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrine {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 mul(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Inverts by the adjugate divided by the determinant; the determinant is not checked, and only the
// two constant matrices in this file are inverted.
Mat3 inverse(const Mat3 &m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                       - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            // Cofactor of (j, i), which transposes as it goes.
            const std::size_t r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    }
    return r;
}

// Linear sRGB (0..100) to CIE XYZ (D65, Y of white = 100).
constexpr Mat3 kRgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                          {0.2126, 0.7152, 0.0722},
                          {0.01932141, 0.11916382, 0.95034478}}};
// CIE XYZ to the CAM16 cone space.
constexpr Mat3 kXyzToCam16{{{0.401288, 0.650173, -0.051461},
                            {-0.250268, 1.204414, 0.045854},
                            {-0.002079, 0.048952, 0.953127}}};
constexpr Vec3 kWhiteD65{95.047, 100.0, 108.883};

double yFromLstar(double lstar)
{
    // Inverse of the L* curve below. Example: L* 50 gives ft = 66/116 ≈ 0.569 and ft³ ≈ 0.184, so
    // Y ≈ 18.4.
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
    return 100.0 * (ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa);
}

double lstarFromY(double y)
{
    const double t = y / 100.0;
    constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
    // Below the small threshold the curve is linear. Above it, Y 18.4 gives t ≈ 0.184, a cube root
    // ≈ 0.569, and 116·0.569 − 16 ≈ 50.
    return t <= kEpsilon ? kKappa * t : 116.0 * std::cbrt(t) - 16.0;
}

double linearized(int channel)
{
    const double v = channel / 255.0;
    // Decodes the sRGB transfer curve onto a 0..100 scale: channel 0 gives 0 and channel 255 gives
    // 100.
    return 100.0 * (v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

int delinearized(double linear)
{
    const double v = linear / 100.0;
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    // Out-of-gamut inputs can overshoot either end, and a negative linear value takes the linear
    // branch and stays negative, so the clamp keeps every channel in 0..255.
    return std::clamp(static_cast<int>(std::lround(encoded * 255.0)), 0, 255);
}

QRgb rgbFromLinear(const Vec3 &linear)
{
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

// The default viewing conditions, derived once.
struct ViewingConditions {
    Mat3 xyzToRgb, cam16ToXyz;
    Vec3 rgbD;
    double fl, n, z, nbb, ncb, c, nc, aw, flRoot;

    ViewingConditions()
        : xyzToRgb(inverse(kRgbToXyz)), cam16ToXyz(inverse(kXyzToCam16))
    {
        // The adapting luminance and the background both come from a grey of L* 50 (Y ≈ 18.4),
        // which makes the adapting luminance about 63.66 · 0.184 ≈ 11.7.
        const double adaptingLuminance = (200.0 / M_PI) * yFromLstar(50.0) / 100.0;
        const double backgroundY = yFromLstar(50.0);
        constexpr double surround = 2.0; // average
        // With surround 2, f and nc come out as 1.0 and c as 0.69.
        const double f = 0.8 + surround / 10.0;
        c = 0.59 + (0.69 - 0.59) * (surround - 1.0);
        nc = f;
        const double d = std::clamp(f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
        const Vec3 rgbW = mul(kXyzToCam16, kWhiteD65);
        for (std::size_t i = 0; i < 3; ++i)
            rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        fl = k4 * adaptingLuminance + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * adaptingLuminance);
        flRoot = std::pow(fl, 0.25);
        // n ≈ 0.184 here, so z ≈ 1.91 and nbb ≈ 1.02.
        n = backgroundY / kWhiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbAW;
        for (std::size_t i = 0; i < 3; ++i) {
            const double af = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbAW[i] = 400.0 * af / (af + 27.13);
        }
        // aw is white's achromatic response, computed like p2 in cam16FromXyz. Lightness J is
        // measured against it, so white comes out at J 100.
        aw = (2.0 * rgbAW[0] + rgbAW[1] + 0.05 * rgbAW[2]) * nbb;
    }
};

const ViewingConditions &viewing()
{
    // The function-local static is built once, on the first call, and the language makes that
    // initialisation thread-safe; every conversion reads this same instance.
    static const ViewingConditions conditions;
    return conditions;
}

double eccentricity(double hueRadians) { return 0.25 * (std::cos(hueRadians + 2.0) + 3.8); }

// Hue (degrees) and chroma of an XYZ colour.
Hct cam16FromXyz(const Vec3 &xyz)
{
    const ViewingConditions &vc = viewing();
    const Vec3 cone = mul(kXyzToCam16, xyz);
    Vec3 adapted;
    for (std::size_t i = 0; i < 3; ++i) {
        const double scaled = vc.rgbD[i] * cone[i];
        const double af = std::pow(vc.fl * std::abs(scaled) / 100.0, 0.42);
        // copysign restores the sign of negative cone responses, which raising their absolute
        // value to a fractional power would lose.
        adapted[i] = std::copysign(400.0 * af / (af + 27.13), scaled);
    }
    const auto [ra, ga, ba] = adapted;
    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;
    const double b = (ra + ga - 2.0 * ba) / 9.0;
    const double u = (20.0 * ra + 20.0 * ga + 21.0 * ba) / 20.0;
    const double p2 = (40.0 * ra + 20.0 * ga + ba) / 20.0;
    // atan2 yields (-180, 180] degrees, so the shift brings the hue into [0, 360).
    double hue = qRadiansToDegrees(std::atan2(b, a));
    if (hue < 0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;
    const double j = 100.0 * std::pow(p2 * vc.nbb / vc.aw, vc.c * vc.z);
    const double p1 = 50000.0 / 13.0 * eccentricity(qDegreesToRadians(hue)) * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    // Tone is left at 0 here; hctFromRgb fills it in from Y.
    return Hct{hue, alpha * std::sqrt(j / 100.0), 0};
}

// The linear sRGB (0..100) of the CAM16 colour (J, chroma, hue); may lie outside the gamut.
Vec3 linearFromCam16(double j, double chroma, double hueDegrees)
{
    const ViewingConditions &vc = viewing();
    // Zero chroma or zero lightness gives alpha 0, which also avoids dividing by sqrt(0).
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = qDegreesToRadians(hueDegrees);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / (vc.c * vc.z));
    const double p1 = eccentricity(hRad) * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad), hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos, b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone;
    for (std::size_t i = 0; i < 3; ++i) {
        // A response beyond 400 would give a negative base, so max holds it at 0 before the
        // fractional power.
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        cone[i] = std::copysign(100.0 / vc.fl * std::pow(base, 1.0 / 0.42), adapted[i]) / vc.rgbD[i];
    }
    // Runs the cone space back through XYZ to linear sRGB with the inverted matrices; the result
    // may leave 0..100.
    return mul(vc.xyzToRgb, mul(vc.cam16ToXyz, cone));
}

double luminance(const Vec3 &linear) { return mul(kRgbToXyz, linear)[1]; }

// The linear sRGB of (hue, chroma) at luminance `y`: J found by bisection, as Y grows with J at
// a fixed hue and chroma.
Vec3 linearAtLuminance(double hue, double chroma, double y)
{
    double lo = 0.0, hi = 100.0;
    // The upper bound doubles from 100 until its luminance reaches y, stopping at 1600 at most
    // (100, 200, 400, 800, 1600). The 60 halvings then shrink that range to about 1e-15 of a J
    // unit.
    while (luminance(linearFromCam16(hi, chroma, hue)) < y && hi < 1000.0)
        hi *= 2.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (luminance(linearFromCam16(mid, chroma, hue)) < y)
            lo = mid;
        else
            hi = mid;
    }
    return linearFromCam16((lo + hi) / 2.0, chroma, hue);
}

bool inGamut(const Vec3 &linear)
{
    // The slack accepts values a rounding error outside 0..100, such as 100.00000001.
    constexpr double kSlack = 1e-7;
    return std::all_of(linear.begin(), linear.end(), [](double v) { return v >= -kSlack && v <= 100.0 + kSlack; });
}

} // namespace

Hct hctFromRgb(QRgb rgb)
{
    const Vec3 linear{linearized(qRed(rgb)), linearized(qGreen(rgb)), linearized(qBlue(rgb))};
    const Vec3 xyz = mul(kRgbToXyz, linear);
    Hct hct = cam16FromXyz(xyz);
    // Tone depends only on Y, not on the CAM16 lightness J computed above.
    hct.tone = lstarFromY(xyz[1]);
    return hct;
}

QRgb rgbFromHct(Hct hct)
{
    const double tone = std::clamp(hct.tone, 0.0, 100.0);
    const double y = yFromLstar(tone);
    const Vec3 grey{y, y, y};
    // Near-zero chroma, and tones at either end (black and white), return the grey of that tone
    // directly, since the hue has no effect there.
    if (hct.chroma <= 1e-4 || tone <= 1e-4 || tone >= 100.0 - 1e-4)
        return rgbFromLinear(grey);
    // Double fmod brings any hue into [0, 360): -30 becomes 330 and 725 becomes 5.
    const double hue = std::fmod(std::fmod(hct.hue, 360.0) + 360.0, 360.0);

    Vec3 best = linearAtLuminance(hue, hct.chroma, y);
    if (inGamut(best))
        return rgbFromLinear(best);
    // Outside sRGB: the highest chroma at this hue and tone that fits, by bisection on chroma.
    // Chroma 0 is the grey of this tone, always inside.
    double lo = 0.0, hi = hct.chroma;
    best = grey;
    // Each step runs a full luminance bisection, and halving from chroma 100 down to a 1e-4 window
    // takes about 20 steps. If no candidate fits, best stays the grey.
    while (hi - lo > 1e-4) {
        const double mid = (lo + hi) / 2.0;
        const Vec3 candidate = linearAtLuminance(hue, mid, y);
        if (inGamut(candidate)) {
            lo = mid;
            best = candidate;
        } else {
            hi = mid;
        }
    }
    return rgbFromLinear(best);
}

} // namespace kestrine
